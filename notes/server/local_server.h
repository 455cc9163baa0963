// The local server of the running runtime: its name (NOTES.INI ServerName)
// and whether a name given by a caller means it. Used by the server console
// and by OSIsLocalServer; reads NOTES.INI on every call, so a ServerName set
// meanwhile counts at once. Thread-safe.
#pragma once

#include <string>
#include <string_view>

namespace notesrt {

// ServerName as NOTES.INI holds it; "" when it names none or before NotesInit.
std::string localServerName();

// The rule itself, for callers that hold the local server's name already:
// whether serverName ("" included) names localServer.
bool namesServer(std::string_view serverName, std::string_view localServer);

// Whether serverName names the local server, by the rule of OSIsLocalServer
// (netpath.h): "" means it; the same name in canonical form; or a lone common
// name equal to the local server's. false when NOTES.INI names no server.
bool isLocalServer(std::string_view serverName);

}  // namespace notesrt
