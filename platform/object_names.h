// Names of system objects. The package names its semaphores and shared memory
// as "\sem32\TALVORIN\Main\1a2b" and "\sharemem\TALVORIN\1a2b"; here they map
// onto POSIX shared-memory names ("/sem32.TALVORIN.Main.1a2b"). Only the
// mapping lives here; the objects are in event_semaphore and shared_memory.
#pragma once

#include <string>
#include <string_view>

#include "platform/status.h"

namespace platform {

// Maps a backslash-separated object name onto a POSIX name: leading
// backslashes dropped, inner ones become dots, "/" prefixed. Letters, digits,
// "_", "-", "." and "\" are allowed; anything else, an empty name or one
// longer than 200 characters gives ERROR_INVALID_NAME.
ApiRet posixObjectName(std::string_view objectName, std::string *posixName);

}  // namespace platform
