// Which server is the local one: NOTES.INI ServerName compared with a given
// name in canonical form, or by common name for a lone common name.
#include "notes/server/local_server.h"

#include "notes/api/environment.h"
#include "notes/api/netpath.h"
#include "notes/names/distinguished_name.h"

namespace notesrt {

std::string localServerName() {
  char value[MAXENVVALUE + 1];
  return OSGetEnvironmentString("ServerName", value, sizeof value) ? std::string(value) : std::string();
}

bool isLocalServer(std::string_view serverName) { return namesServer(serverName, localServerName()); }

bool namesServer(std::string_view serverName, std::string_view local) {
  if (nameComponents(local).empty()) return false;
  const std::vector<NameComponent> given = nameComponents(serverName);
  if (given.empty()) return true;
  if (sameName(serverName, local)) return true;
  const bool loneCommonName = given.size() == 1 && (given[0].label.empty() || given[0].label == "CN");
  return loneCommonName && sameName(given[0].value, commonName(local));
}

}  // namespace notesrt

NOTESAPI BOOL OSIsLocalServer(const char *serverName) {
  try {
    return notesrt::isLocalServer(serverName ? serverName : "") ? 1 : 0;
  } catch (...) {
    return 0;
  }
}
