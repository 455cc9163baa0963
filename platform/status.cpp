// errno to platform status: one table, so that every platform file reports a
// failing POSIX call the same way.
#include "platform/status.h"

#include <cerrno>

namespace platform {

namespace {
struct ErrnoRow {
  int error;
  ApiRet status;
};
constexpr ErrnoRow kErrnoRows[] = {
    {0, NO_ERROR},
    {ENOENT, ERROR_FILE_NOT_FOUND},
    {ENOTDIR, ERROR_PATH_NOT_FOUND},
    {EMFILE, ERROR_TOO_MANY_OPEN_FILES},
    {ENFILE, ERROR_TOO_MANY_OPEN_FILES},
    {EACCES, ERROR_ACCESS_DENIED},
    {EPERM, ERROR_ACCESS_DENIED},
    {EBADF, ERROR_INVALID_HANDLE},
    {ENOMEM, ERROR_NOT_ENOUGH_MEMORY},
    {ENOSPC, ERROR_NOT_ENOUGH_MEMORY},
    {EINVAL, ERROR_INVALID_PARAMETER},
    {ENAMETOOLONG, ERROR_INVALID_NAME},
    {EINTR, ERROR_INTERRUPT},
    {EEXIST, ERROR_DUPLICATE_NAME},
    {ETIMEDOUT, ERROR_TIMEOUT},
};
}  // namespace

ApiRet fromErrno(int error) {
  for (const ErrnoRow &row : kErrnoRows)
    if (row.error == error) return row.status;
  return ERROR_GEN_FAILURE;
}

}  // namespace platform
