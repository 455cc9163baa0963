// Writing a list of NOTEIDs as a note-ID stem through the stem setters.
#include "package/databases/note_id_stem.h"

#include "package/core/rexx_variables.h"

namespace talvorin {

int setNoteIdStem(const char *stem, const std::vector<NOTEID> &notes) {
  char element[kVariableNameBufferSize];
  uint32_t written = 0;
  for (const NOTEID id : notes) {
    // Low byte first whatever the machine's own order: 0x00000902 becomes 02 09 00 00.
    const unsigned char bytes[kNoteIdSize] = {
        static_cast<unsigned char>(id),
        static_cast<unsigned char>(id >> 8),
        static_cast<unsigned char>(id >> 16),
        static_cast<unsigned char>(id >> 24),
    };
    // Incremented before use, so the elements start at 1.
    if (stemElementName(element, stem, ++written) != 0) return 1;
    if (setVarBytes(element, reinterpret_cast<const char *>(bytes), sizeof bytes) != 0) return 1;
  }
  // Element 0 goes last, so a failure above leaves the count untouched; an empty list sets just
  // this one, to 0.
  if (stemElementName(element, stem, 0) != 0 || setVarULong(element, written) != 0) return 1;
  return 0;
}

}  // namespace talvorin
