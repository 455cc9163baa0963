// Module loading by name: a shared library opened from a path, an entry point
// found by its exported name, the library closed again. Statuses are the
// platform's OS/2-style numbers. Nothing here knows of REXX, Notes or filters.
#pragma once

#include <string>

#include "platform/status.h"

namespace platform {

inline constexpr ApiRet ERROR_BAD_FORMAT = 11;       // a file that is not a loadable library
inline constexpr ApiRet ERROR_PROC_NOT_FOUND = 127;  // no entry point of that name

// A loaded library; closed when destroyed. Not copyable.
class Module {
 public:
  Module() = default;
  ~Module();
  Module(Module &&other) noexcept;
  Module &operator=(Module &&other) noexcept;
  Module(const Module &) = delete;
  Module &operator=(const Module &) = delete;

  // Loads the library file path (a path: never searched for). NO_ERROR;
  // ERROR_FILE_NOT_FOUND when no file is there; ERROR_BAD_FORMAT when it
  // cannot be loaded (not a library, a missing dependency, a wrong machine).
  // *failure gets the loader's explanation (cut to failureSize - 1 bytes).
  static ApiRet load(const std::string &path, std::string *failure, size_t failureSize, Module *out);

  // The address of the exported symbol name: NO_ERROR, or ERROR_PROC_NOT_FOUND
  // (also for a module that is not loaded).
  ApiRet entry(const char *name, void **address) const;

  bool loaded() const { return handle_ != nullptr; }
  void close();

 private:
  void *handle_ = nullptr;
};

}  // namespace platform
