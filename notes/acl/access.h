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
  std::string name;                // the ID's canonical name ("" when held to -Default-)
  WORD level = ACL_LEVEL_NOACCESS;
  WORD flags = 0;
  std::vector<std::string> roles;  // names of the role slots the entries held
  // The entries that gave the access, as the ACL names them: the ID's own,
  // the matching groups, one wildcard, or ACL_DEFAULT_NAME.
  std::vector<std::string> entries;
  // The directory's groups the ID belongs to: an author or readers item that
  // names one of them names the ID (none for an ID held to -Default-).
  std::vector<std::string> groups;
};

// What is known of an ID besides its name, for taking its access from an ACL.
struct Standing {
  // The groups the ID belongs to (the directory's, nested groups included).
  std::vector<std::string> groups;
  // An uncertified ID through the server path of a server that has a
  // certifier: whatever name it claims, it gets the -Default- entry only.
  bool heldToDefault = false;
};

// The access acl gives the ID idName with standing, the first of these that
// applies (docs/guide/04-access-control.md has the table of cases):
//  1. held to default: the -Default- entry;
//  2. an entry naming the ID itself;
//  3. the entries naming groups the ID belongs to: the highest level among
//     them; the roles of all of them joined; of the flags word, the bits that
//     every entry at that highest level has (a right one of them gives is given);
//  4. the wildcard entries ("*/OU=Sales/O=Acme") that match the name: the one
//     with the longest organization path;
//  5. the -Default- entry.
Access resolveAccess(const Acl &acl, const std::string &idName, const Standing &standing);

// The access acl gives the ID idName through a server path of the running
// runtime: resolveAccess with the standing the server gives it (its groups
// in the directory, whether it is held to -Default-; notes/server).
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
// ACL names compare), a group the ID belongs to, or "[role]" for a role the
// access holds (case ignored).
bool namesAccess(const Access &access, std::string_view authorEntry);

}  // namespace notesrt::acl
