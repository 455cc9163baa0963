// The texts of the runtime's statuses, one row per error number, sorted by
// number. OSLoadString looks them up; a status the runtime returns must have
// a row here (a unit test checks the ones status.h names).
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <iterator>

#include "notes/api/status.h"

namespace {

struct StatusText {
  STATUS number;
  const char *text;
};

constexpr StatusText kStatusTexts[] = {
    {ERR_MEMORY, "Insufficient memory"},
    {ERR_BAD_HANDLE, "Invalid or freed memory handle"},
    {ERR_HANDLE_LOCKED, "Memory handle is still locked"},
    {ERR_NOT_INITIALIZED, "The Notes runtime has not been started"},
    {ERR_ALREADY_INITIALIZED, "The Notes runtime has already been started"},
    {ERR_TOO_MANY_HANDLES, "Too many memory handles are in use"},
    {ERR_BAD_SIZE, "Invalid memory size requested"},
    {ERR_NOTES_INI, "NOTES.INI cannot be found, read or written"},
    {ERR_DATA_DIRECTORY, "The Notes data directory cannot be made or reached"},
    {ERR_BAD_PARAMETER, "Invalid parameter"},
    {ERR_ITEM_NOT_FOUND, "Note item not found"},
    {ERR_NOTE_DELETED, "Document has been deleted"},
    {ERR_NO_MODIFIED_NOTES, "No documents have been modified since the specified time."},
    {ERR_NOT_FOUND, "Entry not found in index"},
    {ERR_NO_SUCH_PRIVILEGE, "No such privilege name has been defined"},
    {ERR_FORMULA_COMPILATION, "Formula compilation error"},
};

static_assert(std::is_sorted(std::begin(kStatusTexts), std::end(kStatusTexts),
                             [](const StatusText &a, const StatusText &b) { return a.number < b.number; }));

}  // namespace

NOTESAPI WORD OSLoadString(DHANDLE /*hModule*/, STATUS code, char *buffer, WORD bufferLength) {
  if (buffer == nullptr || bufferLength == 0) return 0;
  const STATUS number = ERR(code);
  const auto row = std::lower_bound(std::begin(kStatusTexts), std::end(kStatusTexts), number,
                                    [](const StatusText &entry, STATUS n) { return entry.number < n; });
  char unknown[48];
  const char *text = unknown;
  if (row != std::end(kStatusTexts) && row->number == number) text = row->text;
  else std::snprintf(unknown, sizeof unknown, "Unknown Notes status %u", static_cast<unsigned>(number));
  const size_t length = std::min<size_t>(std::strlen(text), bufferLength - 1u);
  std::memcpy(buffer, text, length);
  buffer[length] = '\0';
  return static_cast<WORD>(length);
}
