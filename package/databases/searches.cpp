// DatabaseSearch and DatabaseSearchByUNID: the selection formula compiled by
// LNFormula, the Notes search whose matches become a list of NOTEIDs, the
// note-ID stem written from it, and the look-up of one document by its
// universal ID.
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "notes/api/search.h"
#include "package/core/error_context.h"
#include "package/core/flag_names.h"
#include "package/core/rexx_variables.h"
#include "package/databases/ln_database.h"
#include "package/databases/ln_formula.h"
#include "package/databases/note_id_stem.h"
#include "package/databases/operation_support.h"
#include "package/databases/search_operations.h"
#include "package/documents/ln_doc.h"

namespace talvorin {

using namespace databases;

namespace {

constexpr size_t kMaxSearchStemLength = 230;
constexpr int32_t kDefaultClasses = NOTE_CLASS_DOCUMENT;
constexpr const char *kSearchViewTitle = "Search";

// What the match callback works with.
struct SearchContext {
  STATUS status = NOERROR;  // what the callback returns (and records)
  bool outOfMemory = false;
  std::vector<NOTEID> *notes = nullptr;
};

// Collects the notes the formula selects: a match whose return flags are
// SE_FMATCH alone.
STATUS collectMatch(void *context, const SEARCH_MATCH *match, const ITEM_TABLE *) {
  auto *search = static_cast<SearchContext *>(context);
  if (match->SERetFlags != SE_FMATCH) return search->status;
  try {
    search->notes->push_back(match->ID);
  } catch (const std::bad_alloc &) {
    // No exception may cross the runtime: end the search instead.
    search->outOfMemory = true;
    search->status = ERR_MEMORY;
  }
  return search->status;
}

// Algorithm of the search: the notes of the classes changed since the time
// that the formula (when there is one) selects, appended to notes.
int32_t runSearch(LNDatabase &database, const LNFormula *formula, WORD classes, const TIMEDATE &since,
                  std::vector<NOTEID> &notes) {
  if (const int32_t status = database.checkUsable(); status != 0) return status;
  SearchContext context;
  context.notes = &notes;
  TIMEDATE until{};
  STATUS status = NSFSearch(database.handle(), formula != nullptr ? formula->handle() : NULLHANDLE, kSearchViewTitle,
                            0, classes, &since, collectMatch, &context, &until);
  if (context.outOfMemory) return kMemoryFailure;
  if (status != NOERROR) reportNotesStatus(status);
  return context.status != NOERROR ? context.status : status;
}

}  // namespace

int16_t opDatabaseSearch(int16_t argc, RXSTRING *argv, RXSTRING *result) {
  return guarded(result, [&] {
    if (argc < 3) return finish(kTooFewArguments, result);
    uint16_t id = 0;
    if (!readDatabaseId(argv[1], &id)) return finish(kBadArgumentBase + 1, result);
    TIMEDATE since{{0xFFFFFFFFu, 0xFFFFFFFFu}};
    if (given(argc, argv, 4) && !readTimeDate(argv[4], &since)) return finish(kBadArgumentBase + 4, result);
    const std::string stem = trimmedText(argv[2]);
    if (stem.size() > kMaxSearchStemLength) {
      addErrorText("Variable name is too long");
      return finish(kBadArgumentBase + 2, result);
    }
    std::unique_ptr<LNFormula> formula;
    if (given(argc, argv, 3)) {
      formula = std::make_unique<LNFormula>(argv[3].strptr, argv[3].strlength);
      if (formula->compileStatus() != 0) return finish(kBadArgumentBase + 3, result);
    }
    int32_t classes = kDefaultClasses;
    if (given(argc, argv, 5)) {
      const std::string list = trimmedText(argv[5]);
      if (parseFlagList(kDocClassFlags, list.c_str(), &classes) != 0) return finish(kBadArgumentBase + 5, result);
    }

    LNDatabase database;
    if (const int32_t status = database.adopt(id); status != 0) return finish(status, result);
    std::vector<NOTEID> notes;
    const int32_t status = runSearch(database, formula.get(), static_cast<WORD>(classes), since, notes);
    if (status != 0) return finish(status, result);
    if (setNoteIdStem(stem.c_str(), notes) != 0) return finish(kSetFailedBase + 2, result);
    return finish(0, result);
  });
}

int16_t opDatabaseSearchByUnid(int16_t argc, RXSTRING *argv, RXSTRING *result) {
  return guarded(result, [&] {
    if (argc < 5) return finish(kTooFewArguments, result);
    uint16_t id = 0;
    if (!readDatabaseId(argv[1], &id)) return finish(kBadArgumentBase + 1, result);
    UNID unid{};
    if (!readTimeDate(argv[2], &unid.File)) return finish(kBadArgumentBase + 2, result);
    if (!readTimeDate(argv[3], &unid.Note)) return finish(kBadArgumentBase + 3, result);

    {
      // A database ID that is not open: the database object's text, then the document's.
      LNDatabase database;
      if (database.adopt(id) != 0 || database.checkUsable() != 0) {
        addErrorText(kDbInvalidIdText);
        return finish(kDbInvalidId, result);
      }
    }
    LNDoc doc;
    int32_t status = doc.bindDatabase(id);
    if (status == 0) status = doc.openByUnid(unid);
    if (status == 0 && callErrorCode() != 0) status = callErrorCode();
    if (status != 0) return finish(status, result);
    const NOTEID noteId = doc.noteId();
    const unsigned char bytes[4] = {static_cast<unsigned char>(noteId), static_cast<unsigned char>(noteId >> 8),
                                    static_cast<unsigned char>(noteId >> 16), static_cast<unsigned char>(noteId >> 24)};
    if (setArgNamedVar(argv[4], reinterpret_cast<const char *>(bytes), sizeof bytes) != 0)
      return finish(kSetFailedBase + 4, result);
    return finish(0, result);
  });
}

}  // namespace talvorin
