// The ACL in memory through the C API of acl.h: names compared as Notes
// compares them, the -Default- entry that cannot go, role slots and their
// names, update masks, the rights table of every level, and ACL handles that
// are no ACL. No database and no NotesInit: these calls work on memory only.
#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "notes/acl/access.h"
#include "notes/acl/acl_block.h"
#include "notes/api/acl.h"
#include "notes/api/status.h"

namespace {

// An ACL handle freed with the object.
class AclHandle {
 public:
  // A constructor cannot use ASSERT_, which returns from its function, so a failed create is only
  // recorded. The handle then keeps the NULLHANDLE of its member initializer, which runs before
  // this body.
  AclHandle() { EXPECT_EQ(ACLCreate(&handle), NOERROR); }
  ~AclHandle() {
    if (handle != NULLHANDLE) OSMemFree(handle);
  }
  // A copy would hold the same handle, and the second destructor would free it again.
  AclHandle(const AclHandle &) = delete;
  AclHandle &operator=(const AclHandle &) = delete;
  DHANDLE handle = NULLHANDLE;
};

// One entry as the enumeration reports it, without its roles. The name is a copy, so it does not
// depend on how long the callback's pointer stays valid.
struct Listed {
  std::string name;
  WORD level;
  WORD flags;
};

// Lists the entries in the order the ACL keeps them. The tests rely on that order: index 0 is the
// default entry, and added entries follow in the order they were added.
std::vector<Listed> entriesOf(DHANDLE acl) {
  std::vector<Listed> entries;
  EXPECT_EQ(ACLEnumEntries(
                acl,
                [](void *context, const char *name, WORD level, const ACL_PRIVILEGES *, WORD flags) -> STATUS {
                  // The callback captures nothing, so that it converts to a plain function
                  // pointer; the vector to fill reaches it through the context argument.
                  static_cast<std::vector<Listed> *>(context)->push_back({name, level, flags});
                  return NOERROR;
                },
                &entries),
            NOERROR);
  return entries;
}

// Builds a role mask by setting one bit per slot number on a zeroed mask. Slots run from 0 to
// ACL_PRIVCOUNT - 1, so 79 is the last.
ACL_PRIVILEGES roles(std::initializer_list<int> slots) {
  ACL_PRIVILEGES privileges{};
  for (int slot : slots) ACL_SET_PRIV(privileges, slot);
  return privileges;
}

TEST(AclModel, ANewAclHoldsOnlyTheDefaultEntryAtNoAccess) {
  AclHandle acl;
  const std::vector<Listed> entries = entriesOf(acl.handle);
  ASSERT_EQ(entries.size(), 1u);
  EXPECT_EQ(entries[0].name, ACL_DEFAULT_NAME);
  EXPECT_EQ(entries[0].level, ACL_LEVEL_NOACCESS);
  // The buffer starts with "x" so that the check after the loop proves something: the call has to
  // write an empty string even when it reports that the slot has no name.
  char name[ACL_PRIVNAMEMAX + 1] = "x";
  for (WORD slot = 0; slot < ACL_PRIVCOUNT; ++slot) EXPECT_EQ(ACLGetPrivName(acl.handle, slot, name), ERR_NO_SUCH_PRIVILEGE);
  EXPECT_STREQ(name, "");
}

TEST(AclModel, AbbreviatedAndCanonicalFormsOfOneNameAreOneEntry) {
  AclHandle acl;
  ASSERT_EQ(ACLAddEntry(acl.handle, "Ann Lee/Sales/Acme", ACL_LEVEL_EDITOR, nullptr, 0), NOERROR);
  struct Case {
    const char *name;
    STATUS lookup;
  } cases[] = {
      {"CN=Ann Lee/OU=Sales/O=Acme", NOERROR},
      {"ann lee/sales/acme", NOERROR},
      {"  Ann Lee/Sales/Acme  ", NOERROR},
      {"cn=ANN LEE/ou=sales/o=ACME", NOERROR},
      {"Ann Lee/Acme", ERR_ACL_ENTRY_NOT_FOUND},  // another name: another organization path
      {"Ann Lee", ERR_ACL_ENTRY_NOT_FOUND},
  };
  for (const Case &c : cases) {
    // 99 is no level, so a lookup that succeeds without filling in the level fails the comparison
    // below.
    WORD level = 99;
    EXPECT_EQ(ACLLookupEntry(acl.handle, c.name, &level, nullptr, nullptr), c.lookup) << c.name;
    if (c.lookup == NOERROR) {
      EXPECT_EQ(level, ACL_LEVEL_EDITOR) << c.name;
      // The refused add asks for Reader on purpose. Later rows still expect Editor, so an add that
      // overwrote the existing entry before reporting the duplicate would be noticed.
      EXPECT_EQ(ACLAddEntry(acl.handle, c.name, ACL_LEVEL_READER, nullptr, 0), ERR_ACL_ENTRY_EXISTS) << c.name;
    }
  }
  const std::vector<Listed> entries = entriesOf(acl.handle);
  ASSERT_EQ(entries.size(), 2u);
  EXPECT_EQ(entries[1].name, "CN=Ann Lee/OU=Sales/O=Acme");  // kept canonical
}

TEST(AclModel, TheDefaultEntryIsNamedByTheEmptyNameAndCannotGo) {
  AclHandle acl;
  // Four spellings of one entry: empty, blanks only, and the literal name in either case. Adding
  // is refused because the entry already exists, deleting because it has to stay.
  for (const char *name : {"", "  ", "-Default-", "-DEFAULT-"}) {
    EXPECT_EQ(ACLAddEntry(acl.handle, name, ACL_LEVEL_READER, nullptr, 0), ERR_ACL_ENTRY_EXISTS) << name;
    EXPECT_EQ(ACLDeleteEntry(acl.handle, name), ERR_ACL_DEFAULT_ENTRY) << name;
  }
  EXPECT_EQ(ACLDeleteEntry(acl.handle, nullptr), ERR_ACL_DEFAULT_ENTRY);
  EXPECT_EQ(ACLUpdateEntry(acl.handle, "", ACL_UPDATE_NAME, "Someone", 0, nullptr, 0), ERR_ACL_DEFAULT_ENTRY);
  // Level and flags of the default entry may change, only its name and existence are fixed. The
  // new name can be null here because the mask does not include ACL_UPDATE_NAME.
  EXPECT_EQ(ACLUpdateEntry(acl.handle, "", ACL_UPDATE_LEVEL | ACL_UPDATE_FLAGS, nullptr, ACL_LEVEL_AUTHOR, nullptr,
                           ACL_FLAG_NODELETE),
            NOERROR);
  WORD level = 0, flags = 0;
  ASSERT_EQ(ACLLookupEntry(acl.handle, "-Default-", &level, nullptr, &flags), NOERROR);
  EXPECT_EQ(level, ACL_LEVEL_AUTHOR);
  EXPECT_EQ(flags, ACL_FLAG_NODELETE);
}

// Runs a table of changes that must be refused against one shared ACL, then checks that the ACL is
// as before, and only then makes a rename and a delete that succeed. A row that wrongly succeeded
// would therefore also upset the checks after the table.
TEST(AclModel, EntryChangesFollowTheirRules) {
  AclHandle acl;
  ASSERT_EQ(ACLAddEntry(acl.handle, "Bob/Acme", ACL_LEVEL_READER, nullptr, 0), NOERROR);
  ASSERT_EQ(ACLAddEntry(acl.handle, "Carol/Acme", ACL_LEVEL_READER, nullptr, 0), NOERROR);
  const std::string tooLong(256, 'n');
  struct Case {
    const char *what;
    STATUS status;
    // A plain function pointer, so the lambdas in the table cannot capture; the long name is
    // handed to each of them as a parameter instead.
    STATUS (*call)(DHANDLE acl, const std::string &tooLong);
  } cases[] = {
      {"add level 7", ERR_ACL_BAD_LEVEL,
       [](DHANDLE a, const std::string &) { return ACLAddEntry(a, "Dan", ACL_LEVEL_COUNT, nullptr, 0); }},
      {"add empty-ish name with a line end", ERR_ACL_BAD_NAME,
       [](DHANDLE a, const std::string &) { return ACLAddEntry(a, "Dan\nX", ACL_LEVEL_READER, nullptr, 0); }},
      {"add a 256-byte name", ERR_ACL_BAD_NAME,
       [](DHANDLE a, const std::string &n) { return ACLAddEntry(a, n.c_str(), ACL_LEVEL_READER, nullptr, 0); }},
      {"update a missing entry", ERR_ACL_ENTRY_NOT_FOUND,
       [](DHANDLE a, const std::string &) { return ACLUpdateEntry(a, "Nobody", ACL_UPDATE_LEVEL, nullptr, 1, nullptr, 0); }},
      {"update to level 7", ERR_ACL_BAD_LEVEL,
       [](DHANDLE a, const std::string &) { return ACLUpdateEntry(a, "Bob/Acme", ACL_UPDATE_LEVEL, nullptr, 7, nullptr, 0); }},
      {"rename onto another entry", ERR_ACL_ENTRY_EXISTS,
       [](DHANDLE a, const std::string &) {
         // The entry was added as "Carol/Acme". Giving the canonical form here shows that the
         // clash is found by comparing names in one form, not by comparing the text as typed.
         return ACLUpdateEntry(a, "Bob/Acme", ACL_UPDATE_NAME, "CN=Carol/O=Acme", 0, nullptr, 0);
       }},
      {"rename onto the default entry", ERR_ACL_ENTRY_EXISTS,
       [](DHANDLE a, const std::string &) { return ACLUpdateEntry(a, "Bob/Acme", ACL_UPDATE_NAME, "", 0, nullptr, 0); }},
      {"unknown update bits", ERR_BAD_PARAMETER,
       [](DHANDLE a, const std::string &) { return ACLUpdateEntry(a, "Bob/Acme", 0x10, nullptr, 0, nullptr, 0); }},
      {"delete a missing entry", ERR_ACL_ENTRY_NOT_FOUND,
       [](DHANDLE a, const std::string &) { return ACLDeleteEntry(a, "Nobody"); }},
  };
  for (const Case &c : cases) EXPECT_EQ(c.call(acl.handle, tooLong), c.status) << c.what;
  // None of the refused changes changed anything.
  const std::vector<Listed> entries = entriesOf(acl.handle);
  // The default entry, Bob and Carol: none of the attempts to add Dan or the long name left an
  // entry behind.
  ASSERT_EQ(entries.size(), 3u);
  EXPECT_EQ(entries[1].name, "CN=Bob/O=Acme");
  EXPECT_EQ(entries[1].level, ACL_LEVEL_READER);

  // The first slot, the last slot and one between, so that both ends of the mask are covered.
  const ACL_PRIVILEGES held = roles({0, 9, 79});
  // Level 6 and flags 4 are passed although the mask leaves them out. They must be ignored: the
  // entry keeps level Reader and flags 0, while its name and roles change in the same call.
  ASSERT_EQ(ACLUpdateEntry(acl.handle, "bob/acme", ACL_UPDATE_NAME | ACL_UPDATE_PRIVILEGES, "Robert/Acme", 6, &held, 4),
            NOERROR);
  WORD level = 0, flags = 0;
  ACL_PRIVILEGES got{};
  ASSERT_EQ(ACLLookupEntry(acl.handle, "Robert/Acme", &level, &got, &flags), NOERROR);
  EXPECT_EQ(level, ACL_LEVEL_READER);  // only name and roles were asked for
  EXPECT_EQ(flags, 0);
  EXPECT_EQ(std::memcmp(got.BitMask, held.BitMask, sizeof held.BitMask), 0);
  // The rename moved the entry rather than copying it. All three outputs may be null when only the
  // status matters.
  EXPECT_EQ(ACLLookupEntry(acl.handle, "Bob/Acme", nullptr, nullptr, nullptr), ERR_ACL_ENTRY_NOT_FOUND);
  ASSERT_EQ(ACLDeleteEntry(acl.handle, "CN=Carol/O=Acme"), NOERROR);
  EXPECT_EQ(entriesOf(acl.handle).size(), 2u);
}

// Unlike ACLLookupEntry, which reports a missing entry, ACLLookupAccess succeeds for a name
// without an entry and answers with the default entry's level. Its last argument receives the name
// of the entry that decided.
TEST(AclModel, AccessComesFromTheOwnEntryElseTheDefault) {
  AclHandle acl;
  ASSERT_EQ(ACLUpdateEntry(acl.handle, "", ACL_UPDATE_LEVEL, nullptr, ACL_LEVEL_READER, nullptr, 0), NOERROR);
  ASSERT_EQ(ACLAddEntry(acl.handle, "Ann Lee/Acme", ACL_LEVEL_EDITOR, nullptr, ACL_FLAG_NODELETE), NOERROR);
  struct Case {
    const char *name;
    WORD level;
    const char *entry;
  } cases[] = {
      {"CN=Ann Lee/O=Acme", ACL_LEVEL_EDITOR, "CN=Ann Lee/O=Acme"},
      {"Ann Lee/Acme", ACL_LEVEL_EDITOR, "CN=Ann Lee/O=Acme"},
      {"CN=Bob/O=Acme", ACL_LEVEL_READER, "-Default-"},
      {"", ACL_LEVEL_READER, "-Default-"},
  };
  for (const Case &c : cases) {
    WORD level = 99;
    char entry[MAXUSERNAME] = {};
    ASSERT_EQ(ACLLookupAccess(acl.handle, c.name, &level, nullptr, nullptr, entry), NOERROR) << c.name;
    EXPECT_EQ(level, c.level) << c.name;
    EXPECT_STREQ(entry, c.entry) << c.name;
  }
}

TEST(AclModel, RoleNamesAreAtMostSixteenCharactersWithoutBrackets) {
  AclHandle acl;
  struct Case {
    WORD slot;
    const char *given;
    STATUS status;
    // The name expected in the slot afterwards: empty when the slot must still be nameless, null
    // when the slot itself does not exist and cannot be read back. The refused names all go to
    // slot 4, which therefore stays nameless throughout.
    const char *kept;
  } cases[] = {
      {0, "Sales", NOERROR, "Sales"},
      {1, "[Admin]", NOERROR, "Admin"},
      {2, "  [Sixteen chars!!]  ", NOERROR, "Sixteen chars!!"},
      {3, "[ABCDEFGHIJKLMNOP]", NOERROR, "ABCDEFGHIJKLMNOP"},  // 18 with the brackets
      {4, "ABCDEFGHIJKLMNOPQ", ERR_ACL_BAD_ROLE_NAME, ""},     // 17
      {4, "ABCDEFGHIJKLMNOPQR", ERR_ACL_BAD_ROLE_NAME, ""},    // 18 without brackets
      {4, "[]", ERR_ACL_BAD_ROLE_NAME, ""},
      {4, "a]b", ERR_ACL_BAD_ROLE_NAME, ""},
      {4, "tab\there", ERR_ACL_BAD_ROLE_NAME, ""},
      {79, "Last", NOERROR, "Last"},
      {80, "Beyond", ERR_ACL_BAD_ROLE_SLOT, nullptr},
  };
  for (const Case &c : cases) {
    EXPECT_EQ(ACLSetPrivName(acl.handle, c.slot, c.given), c.status) << c.given;
    // Slot 80 has no name to compare; reading it is checked on its own after the loop.
    if (c.kept == nullptr) continue;
    char name[ACL_PRIVNAMEMAX + 1];
    EXPECT_EQ(ACLGetPrivName(acl.handle, c.slot, name), *c.kept ? NOERROR : ERR_NO_SUCH_PRIVILEGE) << c.given;
    EXPECT_STREQ(name, c.kept) << c.given;
  }
  char name[ACL_PRIVNAMEMAX + 1];
  EXPECT_EQ(ACLGetPrivName(acl.handle, 80, name), ERR_ACL_BAD_ROLE_SLOT);
  // Slots 0 and 1 hold "Sales" and "Admin" from the table. An empty name and a null name both
  // clear a slot.
  ASSERT_EQ(ACLSetPrivName(acl.handle, 0, ""), NOERROR);
  EXPECT_EQ(ACLGetPrivName(acl.handle, 0, name), ERR_NO_SUCH_PRIVILEGE);
  ASSERT_EQ(ACLSetPrivName(acl.handle, 1, nullptr), NOERROR);
  EXPECT_EQ(ACLGetPrivName(acl.handle, 1, name), ERR_NO_SUCH_PRIVILEGE);
}

TEST(AclModel, StoringNeedsAManagerAndDistinctRoleNames) {
  using notesrt::acl::Acl;
  struct Case {
    const char *what;
    STATUS status;
    // Builds a fresh ACL for the row, so that no row sees the entries or roles of another.
    Acl (*make)();
  } cases[] = {
      {"only the default entry, No Access", ERR_ACL_NO_MANAGER, [] { return Acl(ACL_LEVEL_NOACCESS); }},
      {"the default entry as Manager", NOERROR, [] { return Acl(ACL_LEVEL_MANAGER); }},
      {"a Manager entry", NOERROR,
       [] {
         Acl acl(ACL_LEVEL_READER);
         // The result of add is not checked here, but a failed add would leave only the Reader
         // default and show up as ERR_ACL_NO_MANAGER.
         acl.add("Ann/Acme", ACL_LEVEL_MANAGER, {}, 0);
         return acl;
       }},
      {"Designers only", ERR_ACL_NO_MANAGER,
       [] {
         Acl acl(ACL_LEVEL_DESIGNER);
         acl.add("Ann/Acme", ACL_LEVEL_DESIGNER, {}, 0);
         return acl;
       }},
      {"two roles of one name, case aside", ERR_ACL_DUPLICATE_ROLE,
       [] {
         // The default entry is Manager so that the duplicate role is the only reason to refuse.
         // The second name loses its brackets and then equals "Sales" apart from case. The clash
         // is reported by checkStorable, not by this row when it sets the roles.
         Acl acl(ACL_LEVEL_MANAGER);
         acl.setRole(3, "Sales");
         acl.setRole(40, "[SALES]");
         return acl;
       }},
  };
  for (const Case &c : cases) EXPECT_EQ(c.make().checkStorable(), c.status) << c.what;
}

TEST(AclModel, ANewDatabaseGivesItsCreatorManagerAndTheDefaultAuthor) {
  const notesrt::acl::Acl acl = notesrt::acl::newDatabaseAcl("Ann Lee/Acme");
  ASSERT_EQ(acl.entries().size(), 2u);
  EXPECT_EQ(acl.entries()[0].level, ACL_LEVEL_AUTHOR);
  EXPECT_EQ(acl.entries()[1].name, "CN=Ann Lee/O=Acme");
  EXPECT_EQ(acl.entries()[1].level, ACL_LEVEL_MANAGER);
  // Without a creator nobody would be Manager: the default entry is.
  const notesrt::acl::Acl unknown = notesrt::acl::newDatabaseAcl("");
  ASSERT_EQ(unknown.entries().size(), 1u);
  EXPECT_EQ(unknown.entries()[0].level, ACL_LEVEL_MANAGER);
}

TEST(AclModel, HandlesThatHoldNoAclAreRefused) {
  DHANDLE plain = NULLHANDLE;
  // This block is allocated before the other one is freed, so it cannot be given the freed
  // handle's value, and the three bad handles stay three different cases.
  ASSERT_EQ(OSMemAlloc(0, 64, &plain), NOERROR);
  DHANDLE freed = NULLHANDLE;
  ASSERT_EQ(ACLCreate(&freed), NOERROR);
  ASSERT_EQ(OSMemFree(freed), NOERROR);
  for (DHANDLE bad : {NULLHANDLE, plain, freed}) {
    EXPECT_EQ(ACLAddEntry(bad, "Ann", ACL_LEVEL_READER, nullptr, 0), ERR_ACL_BAD_HANDLE) << bad;
    EXPECT_EQ(ACLDeleteEntry(bad, "Ann"), ERR_ACL_BAD_HANDLE) << bad;
    EXPECT_EQ(ACLSetPrivName(bad, 0, "R"), ERR_ACL_BAD_HANDLE) << bad;
    char name[ACL_PRIVNAMEMAX + 1];
    EXPECT_EQ(ACLGetPrivName(bad, 0, name), ERR_ACL_BAD_HANDLE) << bad;
    EXPECT_EQ(ACLLookupEntry(bad, "", nullptr, nullptr, nullptr), ERR_ACL_BAD_HANDLE) << bad;
    EXPECT_EQ(ACLEnumEntries(bad, [](void *, const char *, WORD, const ACL_PRIVILEGES *, WORD) { return NOERROR; },
                             nullptr),
              ERR_ACL_BAD_HANDLE)
        << bad;
  }
  // A block marked as an ACL whose counts do not fit it is refused, not read beyond its end.
  struct Damage {
    const char *what;
    size_t offset;
    DWORD value;
  } damages[] = {{"bytes used below the header", 8, 4},
                 {"bytes used beyond the block", 8, 0x10000},
                 {"no entries", 4, 0},
                 {"more entries than bytes", 4, 1000}};
  for (const Damage &d : damages) {
    // A new ACL for each damage, so that every refusal comes from one changed field alone.
    AclHandle acl;
    auto *bytes = static_cast<unsigned char *>(OSLock(acl.handle));
    // Writes the value with its lowest byte first: 1000, which is 0x3E8, becomes E8 03 00 00 at
    // the given offset.
    for (int i = 0; i < 4; ++i) bytes[d.offset + i] = static_cast<unsigned char>(d.value >> (8 * i));
    OSUnlock(acl.handle);
    // The empty name finds the default entry in any intact ACL, so a failure here can only come
    // from the damaged counts.
    EXPECT_EQ(ACLLookupEntry(acl.handle, "", nullptr, nullptr, nullptr), ERR_ACL_BAD_HANDLE) << d.what;
  }
  // A foreign block is never written to.
  const char *bytes = static_cast<const char *>(OSLock(plain));
  // The length is given explicitly because the block is all zeros, and a string built from the
  // pointer alone would end at the first byte.
  EXPECT_EQ(std::string(bytes, 64), std::string(64, '\0'));
  OSUnlock(plain);
  OSMemFree(plain);
}

TEST(AclModel, ABlockGrowsWithItsEntriesAndKeepsThem) {
  AclHandle acl;
  std::vector<std::string> names;
  for (int i = 0; i < 300; ++i) {
    // The running number keeps the names distinct while levels and departments repeat every seven
    // entries. For i = 10 the name is "User 10/Department 3/Acme", with level 3 and flags 0, and
    // it is found at index 11, after the default entry.
    names.push_back("User " + std::to_string(i) + "/Department " + std::to_string(i % 7) + "/Acme");
    ASSERT_EQ(ACLAddEntry(acl.handle, names.back().c_str(), static_cast<WORD>(i % 7), nullptr,
                          static_cast<WORD>(i % 2 ? ACL_FLAG_NOCREATE : 0)),
              NOERROR);
  }
  const std::vector<Listed> entries = entriesOf(acl.handle);
  ASSERT_EQ(entries.size(), 301u);
  for (int i = 0; i < 300; ++i) {
    EXPECT_EQ(entries[i + 1].level, i % 7);
    EXPECT_EQ(entries[i + 1].flags, i % 2 ? ACL_FLAG_NOCREATE : 0);
  }
  // A caller holding the block locked keeps its address: the ACL may not grow then.
  OSLock(acl.handle);
  const std::string wide(200, 'w');
  STATUS status = NOERROR;
  // The first adds may still fit into spare room in the block, so the loop goes on until one
  // fails. Each name has 191 or 192 characters, below the length refused elsewhere, so the block
  // has to run out of room within 50 adds.
  for (int i = 0; i < 50 && status == NOERROR; ++i)
    status = ACLAddEntry(acl.handle, (wide.substr(0, 190) + std::to_string(i)).c_str(), 1, nullptr, 0);
  EXPECT_EQ(status, ERR_HANDLE_LOCKED);
  OSUnlock(acl.handle);
}

TEST(AclAccess, EveryLevelHasItsRights) {
  using notesrt::acl::Right;
  // Columns: open, read, create, edit own, edit other, delete own, delete other, design, ACL and settings.
  struct Row {
    WORD level;
    bool open, read, create, editOwn, editOther, deleteOwn, deleteOther, design, manage;
  } rows[] = {
      {ACL_LEVEL_NOACCESS, false, false, false, false, false, false, false, false, false},
      {ACL_LEVEL_DEPOSITOR, true, false, true, false, false, false, false, false, false},
      {ACL_LEVEL_READER, true, true, false, false, false, false, false, false, false},
      {ACL_LEVEL_AUTHOR, true, true, true, true, false, true, false, false, false},
      {ACL_LEVEL_EDITOR, true, true, true, true, true, true, true, false, false},
      {ACL_LEVEL_DESIGNER, true, true, true, true, true, true, true, true, false},
      {ACL_LEVEL_MANAGER, true, true, true, true, true, true, true, true, true},
  };
  for (const Row &row : rows) {
    notesrt::acl::Access access;
    access.level = row.level;
    // refusal gives 0 when the right is granted. The named argument says whether the document
    // names the user as an author, which separates the "own" columns from the "other" ones. Access
    // is captured by reference, so the flags set later in the loop take effect here too.
    auto allowed = [&](Right right, bool named = false) { return notesrt::acl::refusal(access, right, named) == 0; };
    EXPECT_EQ(allowed(Right::Open), row.open) << row.level;
    EXPECT_EQ(allowed(Right::ReadDocument), row.read) << row.level;
    EXPECT_EQ(allowed(Right::CreateDocument), row.create) << row.level;
    EXPECT_EQ(allowed(Right::EditDocument, true), row.editOwn) << row.level;
    EXPECT_EQ(allowed(Right::EditDocument), row.editOther) << row.level;
    EXPECT_EQ(allowed(Right::DeleteDocument, true), row.deleteOwn) << row.level;
    EXPECT_EQ(allowed(Right::DeleteDocument), row.deleteOther) << row.level;
    EXPECT_EQ(allowed(Right::ChangeDesign), row.design) << row.level;
    for (Right right : {Right::ChangeAcl, Right::ChangeSettings, Right::DeleteDatabase})
      EXPECT_EQ(allowed(right), row.manage) << row.level;
    // The two flags take their right away at every level.
    access.flags = ACL_FLAG_NOCREATE | ACL_FLAG_NODELETE;
    // Checked even for Manager, which otherwise has both rights. Editing is checked again
    // afterwards to show that the flags take away nothing else.
    EXPECT_FALSE(allowed(Right::CreateDocument)) << row.level;
    EXPECT_FALSE(allowed(Right::DeleteDocument, true)) << row.level;
    EXPECT_EQ(allowed(Right::EditDocument, true), row.editOwn) << row.level;
  }
}

TEST(AclAccess, AuthorItemsNameTheIdOrOneOfItsRoles) {
  notesrt::acl::Acl acl(ACL_LEVEL_READER);
  acl.setRole(5, "Editors");
  acl.setRole(6, "Unused");
  // Ann holds slot 5, which has a name, and slot 7, which has none; slot 6 has a name but is not
  // hers. Only "Editors" can therefore become one of her roles.
  ASSERT_EQ(acl.add("Ann Lee/Acme", ACL_LEVEL_AUTHOR, roles({5, 7}), 0), NOERROR);
  const notesrt::acl::Access access = notesrt::acl::accessFor(acl, "CN=Ann Lee/O=Acme");
  EXPECT_EQ(access.level, ACL_LEVEL_AUTHOR);
  ASSERT_EQ(access.roles, std::vector<std::string>{"Editors"});  // slot 7 has no name
  struct Case {
    const char *entry;
    bool names;
  } cases[] = {
      {"CN=Ann Lee/O=Acme", true}, {"Ann Lee/Acme", true}, {" ann lee/acme ", true}, {"[Editors]", true},
      {"[editors]", true},         {"Editors", false},     {"[Unused]", false},      {"Ann Lee", false},
      {"CN=Bob/O=Acme", false},    {"", false},
  };
  // Brackets mark a role: "[editors]" matches her role whatever the case, while "Editors" without
  // them is compared as a user name and fails. "Ann Lee" fails because the organization is part of
  // the name, and an empty entry names nobody.
  for (const Case &c : cases) EXPECT_EQ(notesrt::acl::namesAccess(access, c.entry), c.names) << c.entry;
}

}  // namespace
