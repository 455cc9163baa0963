// Enforcement of the ACL on database handles opened through a server path
// ("SERVER!!file"): the current ID's access taken at open, and one check per
// kind of call, each throwing its refusal status (store::fail) before anything
// is changed. Handles of local paths carry no access and pass every check.
// The rules are docs/guide/04-access-control.md's; the table notes/acl's.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "notes/db/handles.h"

namespace notesrt::db {

// The names a names item holds (an author or readers item): its one text, or
// each entry of its text list (count, lengths, texts); a list that does not
// fit its length names nobody. The views point into item.
std::vector<std::string_view> nameEntries(const store::StoredItem &item);

// The canonical name of the ID the runtime runs under ("" when none is loaded).
std::string currentIdName();
// The current ID's access to file from its stored ACL; throws ERR_NOACCESS
// when that access is No Access.
acl::Access openingAccess(store::DatabaseFile &file);
// Takes the access anew from the stored ACL (after an ACL store through the handle).
void refreshAccess(OpenDatabase &database);

// Throws the refusal when the handle is checked and its access lacks right.
void requireRight(const OpenDatabase &database, acl::Right right);
// Whether a note of noteClass may be read (design notes always may).
bool mayRead(const OpenDatabase &database, WORD noteClass);
void requireRead(const OpenDatabase &database, WORD noteClass);
// Before saving note: a new document needs CreateDocument, a changed one
// EditDocument (Author: an author item of the stored note names the ID), any
// other class, stored or new, ChangeDesign. A note that is no longer there
// is left to the save to refuse.
void requireSave(OpenDatabase &database, const store::NoteRecord &note);
// Before deleting note id: DeleteDocument (Author as for editing), or
// ChangeDesign for a note that is not a document.
void requireDelete(OpenDatabase &database, NOTEID id);
// Copies (NSFDbCopy): reading documents out of source; writing into
// destination, which may create, replace and delete documents (Editor
// without the no-create and no-delete flags) and design notes (Designer).
void requireCopyFrom(const OpenDatabase &source, WORD classMask);
void requireCopyInto(const OpenDatabase &destination, WORD classMask);
// Objects: allocating needs a right to write some note; writing and freeing
// an object needs Editor access, or that the object was allocated through
// this handle; reading needs ReadDocument.
void requireObjectAlloc(const OpenDatabase &database);
void requireObjectChange(const OpenDatabase &database, DWORD objectId);

}  // namespace notesrt::db
