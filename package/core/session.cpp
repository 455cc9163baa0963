// The Notes session of the worker: NOTESINIT, NOTESTERM, RXVERSION, the two
// flags and the registry of open databases (in insertion order; duplicates
// allowed, look-ups find the first).
#include "package/core/session.h"

#include <string.h>
#include <strings.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "notes/api/database.h"
#include "notes/api/runtime.h"
#include "package/core/error_context.h"
#include "package/core/rexx_variables.h"

namespace talvorin {

namespace {

bool initDone = false;
bool layerReady = false;
// Never destroyed: the worker's exit routine closes what it still holds, and
// exit routines run after the destructors of statics made since they were added.
std::vector<uint16_t> &registry() {
  static auto *ids = new std::vector<uint16_t>;
  return *ids;
}

constexpr const char *kBanner =
    "TALVORIN REXX function package for Notes databases.\n"
    "Provided as is, without warranty of any kind; use it at your own risk.\n"
    "\n"
    "\n"
    "1.2\n"
    "\n";

bool isQuietOption(const RXSTRING &argument) {
  const std::string option(argument.strptr, strnlen(argument.strptr, argument.strlength));
  if (option.empty()) return false;
  return strncasecmp(option.c_str(), "QUIET", std::min<size_t>(option.size(), 5)) == 0;
}

}  // namespace

bool notesInitDone() { return initDone; }
bool notesLayerReady() { return layerReady; }

int32_t requireNotesInit() {
  if (layerReady) return 0;
  setErrorCode(70000);
  addErrorText("Must use NotesINIT before any other functions");
  return 70000;
}

void registerDbId(uint16_t id) { registry().push_back(id); }

void unregisterDbId(uint16_t id) {
  auto &ids = registry();
  auto it = std::find(ids.begin(), ids.end(), id);
  if (it != ids.end()) ids.erase(it);
}

bool isRegisteredDbId(uint16_t id) {
  const auto &ids = registry();
  return std::find(ids.begin(), ids.end(), id) != ids.end();
}

bool closeRegisteredDatabases() {
  auto &ids = registry();
  const bool any = !ids.empty();
  // A handle Notes refuses to close is dropped all the same.
  for (const uint16_t id : ids) NSFDbClose(id);
  ids.clear();
  return any;
}

int16_t opNotesInit(int16_t argc, RXSTRING *argv, RXSTRING *result) {
  const bool quiet = argc > 1 && argv[1].strlength != 0 && isQuietOption(argv[1]);
  if (initDone) {
    addErrorText("NOTES has already been Initialized");
    setResultCode(70001, result);
    return 0;
  }
  if (!quiet) {
    std::fputs(kBanner, stdout);
    std::fflush(stdout);
  }
  int32_t outcome = 0;
  if (layerReady) {
    setErrorCode(70001);
    addErrorText("Notes Already Initialized.");
    outcome = 70001;
  } else {
    STATUS status = NotesInit();
    if (status == NOERROR) layerReady = true;
    reportNotesStatus(status);
    outcome = status;
  }
  if (outcome == 0) initDone = true;
  setResultCode(outcome, result);
  return 0;
}

int16_t opNotesTerm(int16_t /*argc*/, RXSTRING * /*argv*/, RXSTRING *result) {
  if (!initDone) {
    setResultCode(0, result);
    return 0;
  }
  initDone = false;
  int32_t outcome = requireNotesInit();
  if (outcome == 0) {
    if (!registry().empty()) closeRegisteredDatabases();
    NotesTerm();
    layerReady = false;
  }
  setResultCode(outcome, result);
  return 0;
}

int16_t opRxVersion(int16_t argc, RXSTRING *argv, RXSTRING *result) {
  if (argc < 2) {
    setResultCode(100000, result);
    return 0;
  }
  setResultCode(0, result);
  if (setArgNamedVar(argv[1], kPackageVersion, 3) != 0)
    setResultCode(200001, result);
  return 0;
}

}  // namespace talvorin
