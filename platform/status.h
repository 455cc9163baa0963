// Platform status codes: the numbers of the OS/2 control program services, so
// that messages that end with "rc=%u" keep their meaning. Every platform call
// returns one of these (0 = success); fromErrno maps a POSIX errno onto them.
#pragma once

#include <cstdint>

namespace platform {

using ApiRet = uint32_t;

inline constexpr ApiRet NO_ERROR = 0;
inline constexpr ApiRet ERROR_FILE_NOT_FOUND = 2;
inline constexpr ApiRet ERROR_PATH_NOT_FOUND = 3;
inline constexpr ApiRet ERROR_TOO_MANY_OPEN_FILES = 4;
inline constexpr ApiRet ERROR_ACCESS_DENIED = 5;
inline constexpr ApiRet ERROR_INVALID_HANDLE = 6;
inline constexpr ApiRet ERROR_NOT_ENOUGH_MEMORY = 8;
inline constexpr ApiRet ERROR_INVALID_PARAMETER = 87;
inline constexpr ApiRet ERROR_INTERRUPT = 95;
inline constexpr ApiRet ERROR_SEM_NOT_FOUND = 187;
inline constexpr ApiRet ERROR_INVALID_NAME = 123;
inline constexpr ApiRet ERROR_DUPLICATE_NAME = 285;
inline constexpr ApiRet ERROR_ALREADY_POSTED = 299;
inline constexpr ApiRet ERROR_ALREADY_RESET = 300;
inline constexpr ApiRet ERROR_TIMEOUT = 640;
inline constexpr ApiRet ERROR_GEN_FAILURE = 31;

// Maps errno values onto the codes above (ERROR_GEN_FAILURE for the rest).
ApiRet fromErrno(int error);

}  // namespace platform
