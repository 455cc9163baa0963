// The server's view of the current ID for its server paths: the directory's
// groups and the certification rule, gathered for the ACL evaluation.
#include "notes/server/server_access.h"

#include "notes/api/identity.h"
#include "notes/api/status.h"
#include "notes/directory/directory.h"

namespace notesrt {

acl::Standing serverStanding(const std::string &idName) {
  acl::Standing standing;
  BOOL certified = 0, serverHasCertifier = 0;
  if (SECKFMGetCertification(&certified, nullptr, &serverHasCertifier) == NOERROR)
    standing.heldToDefault = serverHasCertifier && !certified;
  if (!standing.heldToDefault) standing.groups = directory::groupsOf("", idName);
  return standing;
}

}  // namespace notesrt
