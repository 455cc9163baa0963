// The conversion runs: talvohst started once more, in its Import2RT or
// ExportRT2File mode, to call one filter library; both sides live here. The
// calling worker starts the run with a time limit and learns its outcome;
// the run starts the runtime, loads the library, calls its entry point
// (include/talvorin/filter.h) and ends with the filter's status.
#pragma once

#include <cstdint>
#include <string>

namespace talvorin {

// NOTES.INI variable: the seconds a conversion run may take before it is
// ended (a positive whole number; anything else gives the default).
inline constexpr const char *kFilterTimeLimitVariable = "FilterTimeLimit";
inline constexpr uint32_t kDefaultFilterTimeLimitSeconds = 60;
// Result of a run that passed its time limit (the platform's time-out status).
inline constexpr int32_t kConversionTimedOut = 640;
// Result of a run ended by a signal: this plus the signal number.
inline constexpr int32_t kConversionSignalBase = 128;

// --- In the conversion run (talvohst) --------------------------------------

// The conversion modes of CHILDPROCSTART: argv[1] "Import2RT" or
// "ExportRT2File", then the library, two file names and optional options. 1
// for fewer than five arguments or another mode name, 2 when the runtime does
// not start, otherwise the routine's status (0 success).
uint16_t runConversionMode(int argc, char **argv);

// The routines themselves (the runtime started): import reads foreignFile and
// has the filter write intermediateFile; export has it read intermediateFile
// and write foreignFile. The library load status (2 no file, 11 not a
// library), 127 when the entry point is missing, or the filter's status; the
// texts go to this process's error text list.
uint16_t importRoutine(const std::string &library, const std::string &foreignFile,
                       const std::string &intermediateFile, const std::string &options);
uint16_t exportRoutine(const std::string &library, const std::string &intermediateFile,
                       const std::string &foreignFile, const std::string &options);

// --- In the calling worker ------------------------------------------------

// Runs talvohst mode library first second [options] and waits for it, at
// most the FilterTimeLimit. 0 when the run ended with status 0. Otherwise
// the texts of the run's own failure (the library, "Error locating conversion
// DLL." ...) are added, then "Error durring conversion" and, when the run
// was stopped or crashed, a text that says so; the result is the start
// status, 640 past the time limit, the run's status, or 128 + the signal
// that ended it. The caller removes the files.
int32_t runConversion(const char *mode, const std::string &library, const std::string &first,
                      const std::string &second, const std::string &options);

}  // namespace talvorin
