// Enforcement of the ACL on a database opened through the local server's
// path ("Srv1!!file"), for the current ID CN=Ann Lee/O=Acme: one case per
// access level and per flag, each call either allowed or refused with its
// status, and every refused call leaving the database as it was. The same
// database opened by its local path is never checked.
#include <cstring>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/unit/notes/acl/acl_fixture.h"

namespace {

using acltest::AclOf;
using acltest::Db;
using acltest::fingerprint;
using acltest::kAdmin;
using acltest::kMe;

// The notes every case starts with.
struct Notes {
  NOTEID own = 0;    // an author item names the ID
  NOTEID other = 0;  // an author item names someone else
  NOTEID role = 0;   // an author item names the role [Editors]
  NOTEID plain = 0;  // no author item
  NOTEID retype = 0; // an author item names the ID; made into a form by an op
  NOTEID form = 0;   // a design note
};

// The slot ties the two halves of a role together: prepare() names this slot "Editors" and sets
// the same slot in the privileges of the entry that holds the role.
constexpr WORD kEditorsRole = 5;

// One call through the server handle: its status.
struct Op {
  const char *name;
  std::function<STATUS(DBHANDLE db, const Notes &notes)> call;
};

// Stores the ACL just as it was read, so an allowed call leaves the ID's level alone and the ops
// after it still run with the access of the case. A failed read is returned as the op's status.
STATUS storeUnchangedAcl(DBHANDLE db) {
  AclOf acl(db);
  return acl.status != NOERROR ? acl.status : NSFDbStoreACL(db, acl.handle);
}

STATUS setTitle(DBHANDLE db) {
  char info[NSF_INFO_SIZE] = {};
  // NOERROR is 0, so a failing step returns its own status at once and nothing is written.
  // Starting from the current info keeps its other fields; only the title is replaced.
  if (STATUS s = NSFDbInfoGet(db, info)) return s;
  if (STATUS s = NSFDbInfoModify(info, INFOPARSE_TITLE, "Changed")) return s;
  return NSFDbInfoSet(db, info);
}

STATUS setReplicaFlags(DBHANDLE db) {
  DBREPLICAINFO replica{};
  // Reads the current replica info first, so that the call adds one flag and writes the other
  // fields back unchanged.
  if (STATUS s = NSFDbReplicaInfoGet(db, &replica)) return s;
  replica.Flags |= REPLFLG_DISABLE;
  return NSFDbReplicaInfoSet(db, &replica);
}

// Documents a search of the server handle delivers.
STATUS searchFindsDocuments(DBHANDLE db) {
  int found = 0;
  // The class mask leaves the form out, and the callback counts each match through the context
  // pointer.
  const STATUS s = NSFSearch(
      db, NULLHANDLE, nullptr, 0, NOTE_CLASS_DOCUMENT, nullptr,
      [](void *context, const SEARCH_MATCH *, const ITEM_TABLE *) -> STATUS {
        ++*static_cast<int *>(context);
        return NOERROR;
      },
      &found, nullptr);
  if (s != NOERROR) return s;
  // 5 is the number of documents prepare() saves: own, other, role, plain and retype. A search
  // that succeeds but delivers nothing is reported as a refused read, so it can be compared like
  // the other ops. A count such as 3 or 6 gives a status that no case expects. The op has to run
  // before "create", which adds a sixth document.
  return found == 5 ? NOERROR : found == 0 ? ERR_NOT_AUTHORIZED_READ : ERR_BAD_PARAMETER;
}

// Opens a document and saves it as a design note (a form).
STATUS makeForm(DBHANDLE db, NOTEID id) {
  NOTEHANDLE note = NULLHANDLE;
  // The open comes first, so who may not read the document gets the read status here and never
  // reaches the change of class. That is why the Depositor case expects kRead for this op and not
  // kDesign.
  STATUS s = NSFNoteOpen(db, id, 0, &note);
  if (s != NOERROR) return s;
  const WORD form = NOTE_CLASS_FORM;
  s = NSFNoteSetInfo(note, _NOTE_CLASS, &form);
  // The class is changed on the open note, and this call saves it. It is skipped if the change was
  // refused, but the note is closed either way.
  if (s == NOERROR) s = NSFNoteUpdate(note, 0);
  NSFNoteClose(note);
  return s;
}

STATUS readNote(DBHANDLE db, NOTEID id) {
  NOTEHANDLE note = NULLHANDLE;
  const STATUS s = NSFNoteOpen(db, id, 0, &note);
  if (s == NOERROR) NSFNoteClose(note);
  return s;
}

// In this order: the deletions come last, since they change what follows.
const std::vector<Op> &ops() {
  // Built once and shared by the tests. The order matters earlier in the list too: "search" counts
  // documents before "create" adds one, and the form is read and edited before it is deleted.
  // "make a form" has a note of its own, because turning "own" into a form would make "delete own"
  // a deletion of design.
  static const std::vector<Op> list = {
      {"read", [](DBHANDLE db, const Notes &n) { return readNote(db, n.own); }},
      {"read design", [](DBHANDLE db, const Notes &n) { return readNote(db, n.form); }},
      {"search", [](DBHANDLE db, const Notes &) { return searchFindsDocuments(db); }},
      {"create", [](DBHANDLE db, const Notes &) {
         STATUS s = NOERROR;
         acltest::saveDocument(db, "new", {}, NOTE_CLASS_DOCUMENT, &s);
         return s;
       }},
      {"edit own", [](DBHANDLE db, const Notes &n) { return acltest::changeNote(db, n.own, "x"); }},
      {"edit other", [](DBHANDLE db, const Notes &n) { return acltest::changeNote(db, n.other, "x"); }},
      {"edit by role", [](DBHANDLE db, const Notes &n) { return acltest::changeNote(db, n.role, "x"); }},
      {"edit without authors", [](DBHANDLE db, const Notes &n) { return acltest::changeNote(db, n.plain, "x"); }},
      {"create design", [](DBHANDLE db, const Notes &) {
         STATUS s = NOERROR;
         acltest::saveDocument(db, "form", {}, NOTE_CLASS_FORM, &s);
         return s;
       }},
      {"edit design", [](DBHANDLE db, const Notes &n) { return acltest::changeNote(db, n.form, "x"); }},
      {"make a form", [](DBHANDLE db, const Notes &n) { return makeForm(db, n.retype); }},
      {"store ACL", [](DBHANDLE db, const Notes &) { return storeUnchangedAcl(db); }},
      {"set title", [](DBHANDLE db, const Notes &) { return setTitle(db); }},
      {"set replica", [](DBHANDLE db, const Notes &) { return setReplicaFlags(db); }},
      {"delete design", [](DBHANDLE db, const Notes &n) { return NSFNoteDelete(db, n.form, 0); }},
      {"delete other", [](DBHANDLE db, const Notes &n) { return NSFNoteDelete(db, n.other, 0); }},
      {"delete own", [](DBHANDLE db, const Notes &n) { return NSFNoteDelete(db, n.own, 0); }},
  };
  return list;
}

struct Case {
  const char *what;
  WORD level;
  WORD flags;
  bool holdsEditorsRole;
  std::map<std::string, STATUS> refused;  // every op not named here is allowed
};

constexpr STATUS kRead = ERR_NOT_AUTHORIZED_READ;
constexpr STATUS kCreate = ERR_NOT_AUTHORIZED_CREATE;
constexpr STATUS kEdit = ERR_NOT_AUTHORIZED_EDIT;
constexpr STATUS kDelete = ERR_NOT_AUTHORIZED_DELETE;
constexpr STATUS kDesign = ERR_NOT_AUTHORIZED_DESIGN;
constexpr STATUS kAcl = ERR_NOT_AUTHORIZED_ACL;
constexpr STATUS kSettings = ERR_NOT_AUTHORIZED_SETTINGS;

// What Manager access alone allows. The Designer case uses this map as it stands, and the lower
// levels build on it.
const std::map<std::string, STATUS> kNotManager = {
    {"store ACL", kAcl}, {"set title", kSettings}, {"set replica", kSettings}};
// The ops on design notes that need Designer access. Reading design is not among them: even a
// Depositor may do that.
const std::map<std::string, STATUS> kNotDesigner = {
    {"create design", kDesign}, {"edit design", kDesign}, {"make a form", kDesign}, {"delete design", kDesign}};

std::map<std::string, STATUS> merged(std::initializer_list<std::map<std::string, STATUS>> parts) {
  std::map<std::string, STATUS> all;
  // insert() keeps a key that is already there, so the first part that names an op decides. In the
  // Reader map "make a form" comes as kEdit ahead of kNotDesigner, which has it as kDesign, and
  // kEdit stays; with the two swapped, the map would expect the wrong status.
  for (const auto &part : parts) all.insert(part.begin(), part.end());
  return all;
}

std::vector<Case> cases() {
  // A Reader is stopped at the right to edit before design is looked at, hence kEdit for "make a
  // form". "read", "read design" and "search" are left out because they are allowed.
  const auto reader = merged({kNotManager,
                              {{"make a form", kEdit}},
                              kNotDesigner,
                              {{"create", kCreate},
                               {"edit own", kEdit},
                               {"edit other", kEdit},
                               {"edit by role", kEdit},
                               {"edit without authors", kEdit},
                               {"delete other", kDelete},
                               {"delete own", kDelete}}});
  // An Author may create, and may edit and delete the document whose author item names the ID.
  // "make a form" works on such a document, so it passes the edit check and is refused as design,
  // with kDesign.
  const auto author = merged({kNotManager, kNotDesigner,
                              {{"edit other", kEdit},
                               {"edit by role", kEdit},
                               {"edit without authors", kEdit},
                               {"delete other", kDelete}}});
  const auto editor = merged({kNotManager, kNotDesigner});
  // Unlike merged(), the later status wins here. The base is a copy, so the shared maps stay as
  // they are for the next case.
  auto with = [](std::map<std::string, STATUS> base, std::map<std::string, STATUS> more) {
    for (auto &[op, status] : more) base[op] = status;
    return base;
  };
  // Takes refusals out of the map, which means that the op is expected to succeed.
  auto without = [](std::map<std::string, STATUS> base, std::initializer_list<const char *> ops) {
    for (const char *op : ops) base.erase(op);
    return base;
  };
  // A Depositor may create documents and read design, but read no document. The edits of documents
  // therefore fail with kRead, while the deletions, which open nothing first, give kDelete. The
  // flag against deleting covers documents only: a Designer who has it may still delete the form.
  // It also takes from an Author the right to delete the own document. Holding the role lifts just
  // one refusal, "edit by role".
  return {
      {"Depositor", ACL_LEVEL_DEPOSITOR, 0, false,
       merged({kNotManager,
               {{"read", kRead},
                {"search", kRead},
                {"edit own", kRead},
                {"edit other", kRead},
                {"edit by role", kRead},
                {"edit without authors", kRead},
                {"create design", kDesign},
                {"edit design", kDesign},
                {"make a form", kRead},
                {"delete design", kDesign},
                {"delete other", kDelete},
                {"delete own", kDelete}}})},
      {"Reader", ACL_LEVEL_READER, 0, false, reader},
      {"Author", ACL_LEVEL_AUTHOR, 0, false, author},
      {"Author in the role", ACL_LEVEL_AUTHOR, 0, true, without(author, {"edit by role"})},
      {"Author, no create", ACL_LEVEL_AUTHOR, ACL_FLAG_NOCREATE, false, with(author, {{"create", kCreate}})},
      {"Author, no delete", ACL_LEVEL_AUTHOR, ACL_FLAG_NODELETE, false, with(author, {{"delete own", kDelete}})},
      {"Editor", ACL_LEVEL_EDITOR, 0, false, editor},
      {"Editor, no create", ACL_LEVEL_EDITOR, ACL_FLAG_NOCREATE, false, with(editor, {{"create", kCreate}})},
      {"Editor, no delete", ACL_LEVEL_EDITOR, ACL_FLAG_NODELETE, false,
       with(editor, {{"delete other", kDelete}, {"delete own", kDelete}})},
      {"Designer", ACL_LEVEL_DESIGNER, 0, false, kNotManager},
      {"Designer, no delete", ACL_LEVEL_DESIGNER, ACL_FLAG_NODELETE, false,
       with(kNotManager, {{"delete other", kDelete}, {"delete own", kDelete}})},
      {"Manager", ACL_LEVEL_MANAGER, 0, false, {}},
  };
}

class AclEnforcementTest : public acltest::AclDataDirectoryTest {
 protected:
  // A database made and filled by its local path, with Admin as Manager and
  // the ID's own entry at level (or none: the default entry at level).
  Notes prepare(const std::string &path, WORD level, WORD flags, bool holdsRole, bool ownEntry = true) {
    // The checks in here are EXPECT and not ASSERT, because ASSERT can only be used in functions
    // that return void.
    EXPECT_EQ(NSFDbCreate(path.c_str(), DBCLASS_NOTEFILE, 0), NOERROR);
    Db db(path);
    Notes notes;
    notes.own = acltest::saveDocument(db.handle, "own", {"Ann Lee/Acme"});
    notes.other = acltest::saveDocument(db.handle, "other", {"Bob/Acme"});
    // Carol is someone else, so an Author can edit this one only by holding the role. The item
    // writes the role in brackets; the role table has it without them.
    notes.role = acltest::saveDocument(db.handle, "role", {"Carol/Acme", "[Editors]"});
    notes.plain = acltest::saveDocument(db.handle, "plain");
    // The canonical name here and the abbreviated one on "own" have to be taken for the same
    // person.
    notes.retype = acltest::saveDocument(db.handle, "retype", {"CN=Ann Lee/O=Acme"});
    notes.form = acltest::saveDocument(db.handle, "form", {}, NOTE_CLASS_FORM);
    AclOf acl(db.handle);
    ACL_PRIVILEGES roles{};
    if (holdsRole) ACL_SET_PRIV(roles, kEditorsRole);
    EXPECT_EQ(ACLSetPrivName(acl.handle, kEditorsRole, "Editors"), NOERROR);
    // Without another Manager the store below would be refused for each level under Manager, since
    // the ID's own entry, the creator's, would no longer be one.
    EXPECT_EQ(ACLAddEntry(acl.handle, kAdmin, ACL_LEVEL_MANAGER, nullptr, 0), NOERROR);
    if (ownEntry) {
      // Updates rather than adds, because creating the database already made an entry for the ID.
      // Level, flags and roles are replaced together, so nothing of the creator's access is left.
      EXPECT_EQ(ACLUpdateEntry(acl.handle, kMe, ACL_UPDATE_LEVEL | ACL_UPDATE_FLAGS | ACL_UPDATE_PRIVILEGES, nullptr,
                               level, &roles, flags),
                NOERROR);
    } else {
      // With the own entry gone the ID falls back to the default entry, which the empty name
      // addresses. holdsRole has no effect on this path, as the default entry gets level and flags
      // but no roles.
      EXPECT_EQ(ACLDeleteEntry(acl.handle, kMe), NOERROR);
      EXPECT_EQ(ACLUpdateEntry(acl.handle, "", ACL_UPDATE_LEVEL | ACL_UPDATE_FLAGS, nullptr, level, nullptr, flags),
                NOERROR);
    }
    EXPECT_EQ(NSFDbStoreACL(db.handle, acl.handle), NOERROR);
    return notes;
  }

  // Runs every op through the server path; checks each outcome, and that a
  // refused op changed nothing.
  void runOps(const std::string &path, const Notes &notes, const std::map<std::string, STATUS> &refused,
              const std::string &what) {
    Db server("Srv1!!" + path);
    ASSERT_EQ(server.status, NOERROR) << what;
    for (const Op &op : ops()) {
      // Ops are matched by name alone. A key in refused that no op carries is passed over in
      // silence, so the names in the maps have to be spelled exactly as in ops().
      const auto found = refused.find(op.name);
      const STATUS wanted = found == refused.end() ? NOERROR : found->second;
      // Taken anew before each op, because the allowed ones change the database and an earlier
      // fingerprint would no longer match.
      const std::string before = fingerprint(path);
      EXPECT_EQ(op.call(server.handle, notes), wanted) << what << ": " << op.name;
      if (wanted != NOERROR) {
        EXPECT_EQ(fingerprint(path), before) << what << ": " << op.name << " changed something";
      }
    }
  }
};

TEST_F(AclEnforcementTest, EveryLevelAndFlagThroughTheServerPath) {
  int n = 0;
  for (const Case &c : cases()) {
    // Each case needs its own file: the ops add, change and delete notes, and the next case counts
    // on the full starting set.
    const std::string path = "case" + std::to_string(++n) + ".nsf";
    const Notes notes = prepare(path, c.level, c.flags, c.holdsEditorsRole);
    runOps(path, notes, c.refused, c.what);
  }
}

TEST_F(AclEnforcementTest, NoAccessCannotOpenAndTheDefaultEntryCountsForNamesWithoutOne) {
  prepare("none.nsf", ACL_LEVEL_NOACCESS, 0, false);
  DBHANDLE db = NULLHANDLE;
  EXPECT_EQ(NSFDbOpen("Srv1!!none.nsf", &db), ERR_NOACCESS);
  // A refused open leaves the handle null.
  EXPECT_EQ(db, NULLHANDLE);
  // The canonical server name leads to the same check as the short one.
  EXPECT_EQ(NSFDbOpen("CN=Srv1/O=Acme!!none.nsf", &db), ERR_NOACCESS);
  // Deleting has a status of its own, apart from the one for opening and compacting. The local
  // open further down shows that the file is still there.
  EXPECT_EQ(NSFDbDelete("Srv1!!none.nsf"), ERR_NOT_AUTHORIZED_DBDELETE);
  EXPECT_EQ(NSFDbCompact("Srv1!!none.nsf", 0, nullptr), ERR_NOACCESS);
  Db local("none.nsf");
  EXPECT_EQ(local.status, NOERROR);

  // Without an entry of its own the ID has the default entry's access.
  const Notes notes = prepare("default.nsf", ACL_LEVEL_READER, 0, false, false);
  // The same expectations as for the Reader in cases(), repeated because that map is local to the
  // function. If the rules for Readers change, both have to follow.
  const auto reader = merged({kNotManager,
                              {{"make a form", kEdit}},
                              kNotDesigner,
                              {{"create", kCreate},
                               {"edit own", kEdit},
                               {"edit other", kEdit},
                               {"edit by role", kEdit},
                               {"edit without authors", kEdit},
                               {"delete other", kDelete},
                               {"delete own", kDelete}}});
  runOps("default.nsf", notes, reader, "default entry Reader");
  // The last argument removes the own entry again, so here the default entry is what keeps the ID
  // out.
  prepare("closed.nsf", ACL_LEVEL_NOACCESS, 0, false, false);
  EXPECT_EQ(NSFDbOpen("Srv1!!closed.nsf", &db), ERR_NOACCESS);
}

TEST_F(AclEnforcementTest, ALocalPathIsNeverChecked) {
  // Through the server this level with both flags would be refused nearly everything, so an op
  // that was checked by mistake would show up below.
  const Notes notes = prepare("local.nsf", ACL_LEVEL_DEPOSITOR, ACL_FLAG_NOCREATE | ACL_FLAG_NODELETE, false);
  Db db("local.nsf");
  ASSERT_EQ(db.status, NOERROR);
  for (const Op &op : ops()) EXPECT_EQ(op.call(db.handle, notes), NOERROR) << op.name;
  prepare("gone.nsf", ACL_LEVEL_NOACCESS, 0, false);
  EXPECT_EQ(NSFDbDelete("gone.nsf"), NOERROR);
}

TEST_F(AclEnforcementTest, OnlyAManagerChangesTheAclAndTheNewAclCountsAtOnce) {
  prepare("a.nsf", ACL_LEVEL_MANAGER, 0, false);
  prepare("b.nsf", ACL_LEVEL_EDITOR, 0, false);
  Db managed("Srv1!!a.nsf");
  Db edited("Srv1!!b.nsf");
  ASSERT_EQ(managed.status, NOERROR);
  ASSERT_EQ(edited.status, NOERROR);
  // Copying into a database needs Manager access there, not in the source.
  const std::string before = fingerprint("b.nsf");
  // The ID manages the source and is only Editor of the destination, so this is refused; the copy
  // the other way round succeeds.
  EXPECT_EQ(NSFDbCopyACL(managed.handle, edited.handle), ERR_NOT_AUTHORIZED_ACL);
  EXPECT_EQ(fingerprint("b.nsf"), before);
  EXPECT_EQ(NSFDbCopyACL(edited.handle, managed.handle), NOERROR);
  // The copied ACL still has Admin as Manager, so it may be stored although it lowers the ID to
  // Editor.
  EXPECT_EQ(acltest::storedAcl("a.nsf"), acltest::storedAcl("b.nsf"));
  // The copy made the ID Editor of a.nsf: its handle has Editor access now.
  EXPECT_EQ(storeUnchangedAcl(managed.handle), ERR_NOT_AUTHORIZED_ACL);
  EXPECT_EQ(setTitle(managed.handle), ERR_NOT_AUTHORIZED_SETTINGS);
}

TEST_F(AclEnforcementTest, CopiesNeedReadingOutOfTheSourceAndEditingInTheDestination) {
  prepare("depositor.nsf", ACL_LEVEL_DEPOSITOR, 0, false);
  prepare("reader.nsf", ACL_LEVEL_READER, 0, false);
  prepare("editor.nsf", ACL_LEVEL_EDITOR, 0, false);
  // Here the ID keeps the Manager entry it got as creator, so a refused copy into this database
  // can only be due to the source.
  ASSERT_EQ(NSFDbCreate("empty.nsf", DBCLASS_NOTEFILE, 0), NOERROR);
  Db depositor("Srv1!!depositor.nsf"), reader("Srv1!!reader.nsf"), editor("Srv1!!editor.nsf"),
      empty("Srv1!!empty.nsf");
  TIMEDATE all;
  all.Innards[0] = all.Innards[1] = 0xFFFFFFFFu;
  struct Copy {
    const char *what;
    DBHANDLE from, to;
    WORD classes;
    STATUS status;
  } copies[] = {
      {"documents out of Depositor access", depositor.handle, empty.handle, NOTE_CLASS_DOCUMENT, kRead},
      {"design out of Depositor access", depositor.handle, empty.handle, NOTE_CLASS_FORM, NOERROR},
      {"into Reader access", editor.handle, reader.handle, NOTE_CLASS_DOCUMENT, kCreate},
      {"design into Editor access", reader.handle, editor.handle, NOTE_CLASS_ALL, kDesign},
      {"documents into Editor access", reader.handle, editor.handle, NOTE_CLASS_DOCUMENT, NOERROR},
  };
  for (const Copy &c : copies) {
    // Taken in each round, because the last copy does change editor.nsf. For the refused copy of
    // all classes it also shows that no document went across before the form was refused.
    const std::string before = fingerprint("reader.nsf") + fingerprint("editor.nsf");
    EXPECT_EQ(NSFDbCopy(c.from, c.to, all, c.classes), c.status) << c.what;
    if (c.status != NOERROR) {
      EXPECT_EQ(fingerprint("reader.nsf") + fingerprint("editor.nsf"), before) << c.what;
    }
  }
}

TEST_F(AclEnforcementTest, ObjectsBelowEditorAreOnlyThoseMadeThroughTheHandle) {
  const Notes notes = prepare("objects.nsf", ACL_LEVEL_AUTHOR, 0, false);
  DWORD foreign = 0;
  {
    Db local("objects.nsf");
    // Made through the local path, so the handle opened below did not create this object.
    ASSERT_EQ(NSFDbAllocObject(local.handle, 10, 0, 0, &foreign), NOERROR);
  }
  Db author("Srv1!!objects.nsf");
  DWORD mine = 0;
  ASSERT_EQ(NSFDbAllocObject(author.handle, 10, 0, 0, &mine), NOERROR);
  DHANDLE buffer = NULLHANDLE;
  // The 4 bytes are never filled in, as only the status of the writes matters. The buffer serves
  // both writes and remains the test's to free.
  ASSERT_EQ(OSMemAlloc(0, 4, &buffer), NOERROR);
  EXPECT_EQ(NSFDbWriteObject(author.handle, mine, buffer, 0, 4), NOERROR);
  EXPECT_EQ(NSFDbWriteObject(author.handle, foreign, buffer, 0, 4), kEdit);
  EXPECT_EQ(NSFDbFreeObject(author.handle, foreign), kEdit);
  // Freed last, after the write to it, and allowed because this handle made the object.
  EXPECT_EQ(NSFDbFreeObject(author.handle, mine), NOERROR);
  OSMemFree(buffer);
  (void)notes;

  prepare("reader-objects.nsf", ACL_LEVEL_READER, 0, false);
  Db reader("Srv1!!reader-objects.nsf");
  DWORD none = 0;
  // A Reader may not make objects at all, and gets the edit status for it.
  EXPECT_EQ(NSFDbAllocObject(reader.handle, 10, 0, 0, &none), kEdit);
  prepare("depositor-objects.nsf", ACL_LEVEL_DEPOSITOR, 0, false);
  DWORD object = 0;
  {
    Db local("depositor-objects.nsf");
    // The object has to exist, so that the failing read below is due to the access level and not
    // to a wrong object ID.
    ASSERT_EQ(NSFDbAllocObject(local.handle, 10, 0, 0, &object), NOERROR);
  }
  Db depositor("Srv1!!depositor-objects.nsf");
  DHANDLE read = NULLHANDLE;
  EXPECT_EQ(NSFDbReadObject(depositor.handle, object, 0, 10, &read), kRead);
}

}  // namespace
