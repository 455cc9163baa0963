// Network paths ("port!!server!!file") taken apart and put together, as
// netpath.h states; the local-server test is local_server.cpp's. Pure text
// work: nothing here opens a file or reaches a server.
#include <cstring>
#include <string>
#include <string_view>

#include "notes/api/netpath.h"
#include "notes/api/status.h"

namespace {

constexpr std::string_view kSeparator = "!!";

void clear(char *buffer, WORD size) {
  if (buffer != nullptr && size != 0) buffer[0] = '\0';
}

// Copies part into the buffer when wanted; false when it does not fit.
bool copyPart(std::string_view part, char *buffer, WORD size) {
  if (buffer == nullptr) return true;
  if (part.size() >= size) return false;
  // An absent part has no data pointer at all, and memcpy may not be given null.
  if (!part.empty()) std::memcpy(buffer, part.data(), part.size());
  buffer[part.size()] = '\0';
  return true;
}

}  // namespace

NOTESAPI STATUS OSPathNetParse(const char *path, char *retPort, WORD portSize, char *retServer,
                               WORD serverSize, char *retFile, WORD fileSize) {
  clear(retPort, portSize);
  clear(retServer, serverSize);
  clear(retFile, fileSize);
  if (path == nullptr) return ERR_BAD_PARAMETER;
  std::string_view parts[3];
  size_t count = 0;
  std::string_view rest(path);
  for (size_t at = rest.find(kSeparator); at != std::string_view::npos; at = rest.find(kSeparator)) {
    if (count == 2) return ERR_NETPATH_INVALID;  // a fourth part follows
    parts[count++] = rest.substr(0, at);
    rest.remove_prefix(at + kSeparator.size());
  }
  parts[count++] = rest;
  const std::string_view none;
  const std::string_view port = count == 3 ? parts[0] : none;
  const std::string_view server = count >= 2 ? parts[count - 2] : none;
  const std::string_view file = parts[count - 1];
  if (!copyPart(port, retPort, portSize) || !copyPart(server, retServer, serverSize) ||
      !copyPart(file, retFile, fileSize)) {
    clear(retPort, portSize);
    clear(retServer, serverSize);
    clear(retFile, fileSize);
    return ERR_NETPATH_TOO_LONG;
  }
  return NOERROR;
}

NOTESAPI STATUS OSPathNetConstruct(const char *port, const char *server, const char *file, char *retPath,
                                   WORD pathSize) {
  if (retPath == nullptr || pathSize == 0) return ERR_BAD_PARAMETER;
  retPath[0] = '\0';
  const std::string_view parts[] = {port ? port : "", server ? server : "", file ? file : ""};
  for (std::string_view part : parts)
    if (part.find(kSeparator) != std::string_view::npos) return ERR_BAD_PARAMETER;
  // A "!" next to a separator would move it when the path is taken apart again.
  const bool withServer = !parts[1].empty();
  const bool withPort = withServer && !parts[0].empty();
  if ((withPort && (parts[0].back() == '!' || parts[1].front() == '!')) ||
      (withServer && (parts[1].back() == '!' || (!parts[2].empty() && parts[2].front() == '!'))))
    return ERR_BAD_PARAMETER;
  try {
    std::string path;
    if (withServer) {
      if (withPort) path.append(parts[0]).append(kSeparator);
      path.append(parts[1]).append(kSeparator);
    }
    path.append(parts[2]);
    if (!copyPart(path, retPath, pathSize)) return ERR_NETPATH_TOO_LONG;
    return NOERROR;
  } catch (...) {
    return ERR_MEMORY;
  }
}
