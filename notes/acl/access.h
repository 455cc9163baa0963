// What an ACL allows one ID: its access (level, flags, roles) as taken from
// the ACL, and the table of rights each level has, with the status a refusal
// gives. Used by notes/db for handles opened through a server path; handles
// opened by a local path are never checked (docs/guide/04-access-control.md).
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "notes/acl/acl_model.h"

namespace notesrt::acl {

struct Access {
  std::string name;                // the ID's canonical name
  WORD level = ACL_LEVEL_NOACCESS;
  WORD flags = 0;
  std::vector<std::string> roles;  // names of the role slots the entry holds
};

// The access acl gives the ID idName: its own entry, else the default entry.
Access accessFor(const Acl &acl, const std::string &idName);

enum class Right {
  Open,            // open the database at all
  ReadDocument,    // open, search or copy out documents (and read objects)
  CreateDocument,  // save a new document
  EditDocument,    // save a changed document
  DeleteDocument,  // delete a document
  ChangeDesign,    // create, change or delete any note that is not a document
  ChangeAcl,       // store an ACL
  ChangeSettings,  // information buffer, replica information
  DeleteDatabase,  // delete the file
};

// 0 when access has right; otherwise the refusal status (ERR_NOACCESS,
// ERR_NOT_AUTHORIZED_...). For EditDocument and DeleteDocument namedAuthor
// says whether an author item of the stored document names the ID or one of
// its roles (what Author access needs).
STATUS refusal(const Access &access, Right right, bool namedAuthor = false);

// Whether the text of one author item entry names the ID: the same name (as
// ACL names compare), or "[role]" for a role the entry holds (case ignored).
bool namesAccess(const Access &access, std::string_view authorEntry);

}  // namespace notesrt::acl
