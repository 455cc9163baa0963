// Both sides of a conversion run. The run reports its status and its error
// texts to the calling worker on a pipe (descriptor 3, named in the
// environment variable TALVORIN_CONVERSION_REPORT), so that the texts of a
// library that does not load reach the REXX program; a run that crashes or
// hangs reports nothing, and the caller says what became of it.
#include "package/richtext/filter_run.h"

#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <string_view>
#include <vector>

#include "include/talvorin/filter.h"
#include "notes/api/environment.h"
#include "notes/api/runtime.h"
#include "package/core/error_context.h"
#include "package/relay/worker_side.h"
#include "package/richtext/filter_library.h"
#include "platform/module_loader.h"
#include "platform/process.h"
#include "platform/timed_program.h"

namespace talvorin {

namespace {

constexpr int kReportDescriptor = 3;
constexpr const char *kReportVariable = "TALVORIN_CONVERSION_REPORT";
constexpr size_t kLoadFailureLength = 80;

// The second value is not called export because that is a reserved word in C++.
enum class Arrangement { import, exportation };

// Shared body of both directions. The two file names come in the order source, then target, so the
// foreign file is second on import and third on export; foreign and intermediate sort that out
// below. A non-zero status has its texts already added.
uint16_t conversionRoutine(Arrangement arrangement, const std::string &library, const std::string &second,
                           const std::string &third, const std::string &options) {
  auto fail = [&](platform::ApiRet status, const char *text) {
    addErrorText(library.c_str());
    addErrorText(text);
    setErrorCode(static_cast<int32_t>(status));
    return static_cast<uint16_t>(status);
  };
  // Declared at function level so that the module object is still alive when the entry address
  // taken from it is called.
  platform::Module module;
  std::string failure;
  const std::string path = resolveFilterLibrary(library);
  if (platform::ApiRet rc = platform::Module::load(path, &failure, kLoadFailureLength, &module))
    return fail(rc, "Error locating conversion DLL.");
  void *address = nullptr;
  if (platform::ApiRet rc = module.entry(TALVORIN_FILTER_ENTRY_NAME, &address))
    return fail(rc, "Error finding conversion DLL entry point.");
  const auto entry = reinterpret_cast<TalvorinFilterFunction>(address);

  TalvorinImportBlock importBlock;
  TalvorinExportBlock exportBlock;
  // The zero fill also terminates the file names: strncpy copies at most one byte less than the
  // array holds and adds no NUL when it stops at that limit.
  std::memset(&importBlock, 0, sizeof importBlock);
  std::memset(&exportBlock, 0, sizeof exportBlock);
  const std::string &foreign = arrangement == Arrangement::import ? second : third;
  const std::string &intermediate = arrangement == Arrangement::import ? third : second;
  void *block = nullptr;
  if (arrangement == Arrangement::import) {
    std::strncpy(importBlock.intermediateFile, intermediate.c_str(), sizeof importBlock.intermediateFile - 1);
    importBlock.defaultFont = TALVORIN_FILTER_DEFAULT_FONT;
    block = &importBlock;
  } else {
    std::strncpy(exportBlock.intermediateFile, intermediate.c_str(), sizeof exportBlock.intermediateFile - 1);
    block = &exportBlock;
  }
  // The filter gets a null pointer, not an empty string, when there are no options.
  const uint16_t status = entry(foreign.c_str(), options.empty() ? nullptr : options.c_str(), 0, 3, block);
  if (status != 0) {
    addErrorText(library.c_str());
    addErrorText(second.c_str());
    addErrorText(third.c_str());
    if (!options.empty()) addErrorText(options.c_str());
    addErrorText("Conversion routine returned a non-zero return code.");
    setErrorCode(status);
  }
  return status;
}

// Writes the status and the error texts, one a line, to the report pipe.
void writeReport(uint16_t status) {
  const char *named = getenv(kReportVariable);
  // Without the variable, descriptor 3 may be closed or belong to something else, so nothing is
  // written to it. A value that is not a number reads as 0 and is refused too.
  if (named == nullptr || std::atoi(named) != kReportDescriptor) return;
  std::string report = std::to_string(status) + "\n";
  for (int i = 0; i < errorTextCount(); ++i) {
    std::string text = errorTextAt(i);
    // The reader splits the report at line ends, so a line end inside a text would turn one text
    // into two.
    for (char &c : text)
      if (c == '\n' || c == '\r') c = ' ';
    report += text + "\n";
  }
  size_t written = 0;
  // write may take fewer bytes than offered, so the loop goes on from where it stopped; on an
  // error the rest of the report is given up.
  while (written < report.size()) {
    const ssize_t n = write(kReportDescriptor, report.data() + written, report.size() - written);
    if (n <= 0) break;
    written += static_cast<size_t>(n);
  }
  close(kReportDescriptor);
}

// Blanks after the number are accepted, other characters are not: "90 " gives 90, while "90s",
// "0", "-5" and "86401" give the default of 60. The upper bound also keeps the milliseconds that
// runConversion computes, at most 86400000, within 32 bits.
uint32_t timeLimitSeconds() {
  char value[32] = {};
  if (!OSGetEnvironmentString(kFilterTimeLimitVariable, value, sizeof value)) return kDefaultFilterTimeLimitSeconds;
  char *end = nullptr;
  const long seconds = std::strtol(value, &end, 10);
  while (end != nullptr && *end == ' ') ++end;
  if (end == value || (end != nullptr && *end != '\0') || seconds <= 0 || seconds > 86400)
    return kDefaultFilterTimeLimitSeconds;
  return static_cast<uint32_t>(seconds);
}

// The program of the conversion run: the worker's own, else talvohst on PATH.
platform::ApiRet conversionProgram(std::string *path) {
  if (!relay::workerProgramPath().empty()) {
    *path = relay::workerProgramPath();
    return platform::NO_ERROR;
  }
  return platform::findProgram("talvohst", {}, path);
}

}  // namespace

uint16_t importRoutine(const std::string &library, const std::string &foreignFile,
                       const std::string &intermediateFile, const std::string &options) {
  return conversionRoutine(Arrangement::import, library, foreignFile, intermediateFile, options);
}

uint16_t exportRoutine(const std::string &library, const std::string &intermediateFile,
                       const std::string &foreignFile, const std::string &options) {
  return conversionRoutine(Arrangement::exportation, library, intermediateFile, foreignFile, options);
}

// A wrong call returns 1 without a report, so the caller has only the exit code to go by. Failing
// to start the runtime is reported, with its text.
uint16_t runConversionMode(int argc, char **argv) {
  if (argc < 5) return 1;
  const std::string_view mode = argv[1];
  const bool importing = mode == "Import2RT";
  if (!importing && mode != "ExportRT2File") return 1;
  if (NotesInit() != 0) {
    addErrorText("Unable to start the Notes runtime for the conversion");
    writeReport(2);
    return 2;
  }
  const std::string options = argc > 5 ? argv[5] : "";
  const uint16_t status = importing ? importRoutine(argv[2], argv[3], argv[4], options)
                                    : exportRoutine(argv[2], argv[3], argv[4], options);
  // The report follows the end of the runtime, so a run that dies inside NotesTerm leaves no
  // report and shows up in the caller as a signal or an exit code.
  NotesTerm();
  writeReport(status);
  return status;
}

int32_t runConversion(const char *mode, const std::string &library, const std::string &first,
                      const std::string &second, const std::string &options) {
  std::string program;
  std::vector<std::string> args = {"talvohst", mode, library, first, second};
  // Empty options are left off the command line; the run then sees five arguments and takes the
  // options as empty itself.
  if (!options.empty()) args.push_back(options);
  platform::TimedRunOutcome outcome;
  const uint32_t seconds = timeLimitSeconds();
  platform::ApiRet rc = conversionProgram(&program);
  if (rc == platform::NO_ERROR) {
    // The child learns of the pipe through the inherited environment. The variable is removed
    // right after the run so that programs this worker starts later do not take their own
    // descriptor 3 for a report pipe.
    setenv(kReportVariable, std::to_string(kReportDescriptor).c_str(), 1);
    rc = platform::runProgramTimed(program, args, seconds * 1000, kReportDescriptor, &outcome);
    unsetenv(kReportVariable);
  }
  // This branch is for a program that was not found or could not be run; there is no outcome to
  // read, and the platform status is the result.
  if (rc != platform::NO_ERROR) {
    addErrorText("Error durring conversion");
    setErrorCode(static_cast<int32_t>(rc));
    return static_cast<int32_t>(rc);
  }
  int32_t code = 0;
  std::string note;
  if (outcome.timedOut) {
    code = kConversionTimedOut;
    note = "Conversion run stopped after its time limit of " + std::to_string(seconds) + " seconds";
  } else if (outcome.signalled) {
    // Signal 11 gives 128 + 11 = 139.
    code = kConversionSignalBase + outcome.signal;
    note = "Conversion run ended by signal " + std::to_string(outcome.signal);
  } else {
    // The report's first line is the full status; the exit code holds only its low byte.
    const size_t lineEnd = outcome.report.find('\n');
    // A status of 512 has a low byte of 0 and would pass for success by exit code alone; the
    // report line "512" keeps it a failure.
    if (lineEnd != std::string::npos) code = std::atoi(outcome.report.substr(0, lineEnd).c_str());
    else code = outcome.exitCode;
    // A run can report 0 and still end badly afterwards; its exit code then decides.
    if (code == 0 && outcome.exitCode != 0) code = outcome.exitCode;
    if (code == 0) return 0;
    if (lineEnd != std::string::npos) {
      size_t start = lineEnd + 1;
      while (start < outcome.report.size()) {
        const size_t end = outcome.report.find('\n', start);
        // A last line without its line end may be cut short, so it is dropped.
        if (end == std::string::npos) break;
        addErrorText(outcome.report.substr(start, end - start).c_str());
        start = end + 1;
      }
    } else {
      note = "Conversion run ended with exit code " + std::to_string(outcome.exitCode);
    }
  }
  // The run's own texts are already in the list here, so the cause comes before this general text,
  // and the note on a time limit, signal or bare exit code comes after it.
  addErrorText("Error durring conversion");
  if (!note.empty()) addErrorText(note.c_str());
  setErrorCode(code);
  return code;
}

}  // namespace talvorin
