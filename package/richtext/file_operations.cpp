// File2RichText (filter lookup, temporary name, the Import2RT run, reading
// the intermediate file into the receiving variable) and RichText2File (the
// intermediate file, the ExportRT2File run into a new file beside the target,
// renamed over the target only when the run succeeded: a failed export
// leaves the old file as it was).
#include "package/richtext/file_operations.h"

#include <stdio.h>
#include <sys/stat.h>

#include <cerrno>
#include <memory>
#include <string>

#include "package/core/error_context.h"
#include "package/core/rexx_variables.h"
#include "package/databases/operation_support.h"
#include "package/richtext/filter_files.h"
#include "package/richtext/filter_lookup.h"
#include "package/richtext/filter_run.h"
#include "package/richtext/ln_rich.h"

namespace talvorin {

namespace {

using databases::finish;
using databases::given;
using databases::guarded;
using databases::kBadArgumentBase;
using databases::kSetFailedBase;
using databases::kTooFewArguments;

constexpr size_t kExportFileNameLimit = 100;  // characters of RichText2File's file name

std::string argumentText(const RXSTRING &argument) { return std::string(argument.strptr, argument.strlength); }

// The filter: given by the caller (arguments 3 and 4) or found in NOTES.INI.
// 0, or 300001 after "Error, could not find a matching reference in NOTES.INI".
int32_t chooseFilter(int16_t argc, RXSTRING *argv, const std::string &file, FilterKind kind, FilterChoice *choice) {
  if (given(argc, argv, 3)) {
    choice->library = callerFilterLibrary(argumentText(argv[3]));
    choice->options = given(argc, argv, 4) ? argumentText(argv[4]) : std::string();
    return 0;
  }
  if (findFilter(file, kind, choice) == 0) return 0;
  addErrorText("Error, could not find a matching reference in NOTES.INI");
  return kBadArgumentBase + 1;
}

bool holdsNul(const std::string &text) { return text.find('\0') != std::string::npos; }

// The process's umask, read without changing it: the worker shares its umask
// with the REXX process, whose other threads must never see it at 0, not even
// for an instant. Where the kernel does not tell it, the usual 022.
mode_t currentUmask() {
  std::unique_ptr<FILE, int (*)(FILE *)> status(fopen("/proc/self/status", "re"), fclose);
  if (status) {
    char line[256];
    unsigned mask = 0;
    while (fgets(line, sizeof line, status.get()) != nullptr)
      if (sscanf(line, "Umask: %o", &mask) == 1) return static_cast<mode_t>(mask & 0777);
  }
  return 022;
}

// The mode new output files get: what the process's umask allows of 0666.
mode_t newFileMode() { return 0666 & ~currentUmask(); }

}  // namespace

int16_t opFile2RichText(int16_t argc, RXSTRING *argv, RXSTRING *result) {
  return guarded(result, [&] {
    if (argc < 3) return finish(kTooFewArguments, result);
    if (!given(argc, argv, 1)) return finish(kBadArgumentBase + 1, result);
    const std::string file = argumentText(argv[1]);
    if (holdsNul(file)) return finish(kBadArgumentBase + 1, result);
    if (!given(argc, argv, 2)) {
      addErrorText("Variable name is too long or is NULL");
      return finish(kBadArgumentBase + 2, result);
    }
    FilterChoice filter;
    if (const int32_t code = chooseFilter(argc, argv, file, FilterKind::importer, &filter); code != 0)
      return finish(code, result);
    if (holdsNul(filter.library) || holdsNul(filter.options)) return finish(kBadArgumentBase + 3, result);
    TemporaryFile intermediate;
    if (makeTemporaryFile(&intermediate) != 0) return finish(kBadArgumentBase + 2, result);

    if (const int32_t code = runConversion("Import2RT", filter.library, file, intermediate.name(), filter.options))
      return finish(code, result);
    std::unique_ptr<LNRich> rich;
    LNRich::create("", nullptr, 0, 1, false, 0, &rich);
    if (const int32_t code = readIntermediateFile(*rich, intermediate.name()); code != 0) {
      addErrorText("Error loading data from intermediate file");
      return finish(code, result);
    }
    std::string stream;
    for (uint32_t n = 1; n <= rich->valueCount(); ++n) stream += *rich->value(n);

    int32_t form = 0;
    if (given(argc, argv, 5)) readLong(argv[5], kFetchOk, true, 0, &form);
    uint32_t failed = 0;
    if (form == 1) {
      failed = setArgNamedVar(argv[2], stream.data(), stream.size());
    } else {
      char name[kVariableNameBufferSize] = {};
      if (stemElementName(name, argv[2], 0) != 0 || setRexxVar(name, "1", 1) != 0)
        return finish(kSetFailedBase + 2, result);
      stemElementName(name, argv[2], 1);
      failed = setRexxVar(name, stream.data(), stream.size());
    }
    if (failed != 0) {
      addErrorText("Error returning field value");
      return finish(kSetFailedBase + 2, result);
    }
    return finish(0, result);
  });
}

int16_t opRichText2File(int16_t argc, RXSTRING *argv, RXSTRING *result) {
  return guarded(result, [&] {
    if (argc < 3) return finish(kTooFewArguments, result);
    if (!given(argc, argv, 1)) {
      addErrorText("Value to convert is NULL");
      return finish(kBadArgumentBase + 1, result);
    }
    if (!given(argc, argv, 2) || argv[2].strlength > kExportFileNameLimit) return finish(kBadArgumentBase + 2, result);
    const std::string file = argumentText(argv[2]);
    if (holdsNul(file)) return finish(kBadArgumentBase + 2, result);
    FilterChoice filter;
    if (const int32_t code = chooseFilter(argc, argv, file, FilterKind::exporter, &filter); code != 0)
      return finish(code, result);
    if (holdsNul(filter.library) || holdsNul(filter.options)) return finish(kBadArgumentBase + 3, result);
    TemporaryFile intermediate;
    if (makeTemporaryFile(&intermediate) != 0) return finish(kBadArgumentBase + 2, result);
    std::unique_ptr<LNRich> rich;
    LNRich::create("", argv[1].strptr, argv[1].strlength, 1, false, 0, &rich);
    if (writeIntermediateFile(*rich, intermediate.name()) != 0) return finish(kBadArgumentBase + 1, result);

    // The filter writes a new file beside the target; the target is replaced
    // only by a finished export.
    TemporaryFile output;
    if (makeFileBeside(file, &output) != 0) {
      addErrorText(file.c_str());
      addErrorText("Unable to create a unique tempfile.");
      return finish(kBadArgumentBase + 2, result);
    }
    const int32_t code = runConversion("ExportRT2File", filter.library, intermediate.name(), output.name(),
                                       filter.options);
    intermediate.remove();
    if (code != 0) return finish(code, result);
    struct stat old{};
    chmod(output.name().c_str(), stat(file.c_str(), &old) == 0 ? (old.st_mode & 07777) : newFileMode());
    if (rename(output.name().c_str(), file.c_str()) != 0) {
      addErrorText(file.c_str());
      addErrorText("Unable to replace the output file");
      return finish(kBadArgumentBase + 2, result);
    }
    output.release();
    return finish(0, result);
  });
}

}  // namespace talvorin
