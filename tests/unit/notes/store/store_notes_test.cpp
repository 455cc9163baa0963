// Notes in the storage engine: identifiers as Notes makes them (NOTEIDs in
// steps of 4, UNIDs, sequence numbers and times), items kept whole and in
// order, conflicts between two savers, deletion stubs, and handle checks.
#include <cstring>

#include "notes/api/memory.h"
#include "tests/unit/notes/store/store_fixture.h"

namespace {

using namespace storetest;

// Checks note handling through the public C API, against a new notes.nsf for each test. Setup
// starts the runtime and opens the database as db_, the tests save and reopen notes through it,
// and teardown closes it before the runtime ends. Because the database starts empty, tests can
// expect exact NOTEIDs and sequence numbers. Results are mostly read back through a new handle or
// a database query, so they show what was stored and not what an open note holds.
class StoreNotesTest : public DataDirectoryTest {
 protected:
  // The base runs first because it sets NOTES_DATA and starts the runtime, which the relative file
  // name depends on.
  void SetUp() override {
    DataDirectoryTest::SetUp();
    db_ = createAndOpen("notes.nsf");
  }
  // Runs in the reverse order of SetUp: the handle is closed while the runtime is still up. A test
  // that closes db_ itself must set it to 0, so that it is not closed twice.
  void TearDown() override {
    if (db_) NSFDbClose(db_);
    DataDirectoryTest::TearDown();
  }
  // Expects a live note; for a deleted one the status is ERR_NOTE_DELETED and the test fails here.
  ORIGINATORID oidOf(NOTEID id) {
    ORIGINATORID oid{};
    EXPECT_EQ(NSFDbGetNoteInfo(db_, id, &oid, nullptr, nullptr), NOERROR);
    return oid;
  }
  // Saves a note unchanged through a handle of its own. As it opens the current version each time,
  // it does not run into a conflict with earlier saves. A failed open is returned as the result,
  // which is how the stub test sees ERR_NOTE_DELETED.
  STATUS resave(NOTEID id, WORD flags = 0) {
    NOTEHANDLE note = 0;
    STATUS status = NSFNoteOpen(db_, id, 0, &note);
    if (status) return status;
    status = NSFNoteUpdate(note, flags);
    NSFNoteClose(note);
    return status;
  }
  DBHANDLE db_ = 0;
};

bool sameTime(const TIMEDATE &a, const TIMEDATE &b) {
  return a.Innards[0] == b.Innards[0] && a.Innards[1] == b.Innards[1];
}
// Orders by the low 24 bits of Innards[1], then by Innards[0]. The top byte is masked off:
// 0x01000002 counts as 2 and sorts before 0x00000003. sameTime, in contrast, compares all the
// bits.
int compareTimes(const TIMEDATE &a, const TIMEDATE &b) {
  const uint64_t ka = (uint64_t(a.Innards[1] & 0xFFFFFF) << 32) | a.Innards[0];
  const uint64_t kb = (uint64_t(b.Innards[1] & 0xFFFFFF) << 32) | b.Innards[0];
  return ka < kb ? -1 : ka > kb ? 1 : 0;
}

TEST_F(StoreNotesTest, NoteIdsAreGivenInStepsOfFour) {
  std::vector<NOTEID> ids;
  for (int i = 0; i < 6; ++i) ids.push_back(saveNote(db_, {{"N", TYPE_TEXT, 0, std::to_string(i)}}));
  // The first note gets 4 and the sixth 24.
  for (size_t i = 0; i < ids.size(); ++i) EXPECT_EQ(ids[i], 4u * (i + 1)) << i;
  // A deleted note's ID is never given again.
  ASSERT_EQ(NSFNoteDelete(db_, ids.back(), 0), NOERROR);
  // With 24 deleted, the next ID is 28, although 24 no longer belongs to a live note.
  EXPECT_EQ(saveNote(db_, {{"N", TYPE_TEXT, 0, "after"}}), 4u * 7);
}

TEST_F(StoreNotesTest, SequenceAdvancesOnEverySaveAndUnidStays) {
  TIMEDATE dbId{};
  ASSERT_EQ(NSFDbIDGet(db_, &dbId), NOERROR);
  const NOTEID id = saveNote(db_, {{"Subject", TYPE_TEXT, ITEM_SUMMARY, "first"}});
  ASSERT_NE(id, 0u);
  ORIGINATORID previous = oidOf(id);
  EXPECT_EQ(previous.Sequence, 1u);
  EXPECT_TRUE(sameTime(previous.File, dbId));
  // The first save gave sequence 1, so three more lead to 2, 3 and 4. Each pass compares with the
  // save just before it, and the time must be strictly later even when two saves follow each other
  // at once.
  for (DWORD expected = 2; expected <= 4; ++expected) {
    ASSERT_EQ(resave(id), NOERROR);
    const ORIGINATORID now = oidOf(id);
    EXPECT_EQ(now.Sequence, expected);
    EXPECT_GT(compareTimes(now.SequenceTime, previous.SequenceTime), 0);
    EXPECT_TRUE(sameTime(now.File, previous.File));
    EXPECT_TRUE(sameTime(now.Note, previous.Note));
    previous = now;
  }
  // UPDATE_NOREVISION keeps sequence number and time.
  ASSERT_EQ(resave(id, UPDATE_NOREVISION), NOERROR);
  const ORIGINATORID kept = oidOf(id);
  EXPECT_EQ(kept.Sequence, previous.Sequence);
  EXPECT_TRUE(sameTime(kept.SequenceTime, previous.SequenceTime));
}

TEST_F(StoreNotesTest, UnidsDifferAndFindTheirNotes) {
  const NOTEID a = saveNote(db_, {{"A", TYPE_TEXT, 0, "a"}});
  const NOTEID b = saveNote(db_, {{"B", TYPE_TEXT, 0, "b"}});
  const ORIGINATORID oa = oidOf(a), ob = oidOf(b);
  EXPECT_FALSE(sameTime(oa.Note, ob.Note));
  for (auto [id, oid] : {std::pair{a, oa}, std::pair{b, ob}}) {
    // A UNID is the File and Note parts of the originator ID, without the sequence fields, so it
    // still finds the note after later saves.
    UNID unid{oid.File, oid.Note};
    NOTEID found = 0;
    WORD noteClass = 0;
    EXPECT_EQ(NSFDbGetNoteInfoByUNID(db_, &unid, &found, nullptr, nullptr, &noteClass), NOERROR);
    EXPECT_EQ(found, id);
    EXPECT_EQ(noteClass, NOTE_CLASS_DOCUMENT);
  }
  // Puts the database's ID in both halves, a pair that neither note has. The lookup must also cope
  // with null for all its outputs.
  UNID unknown{oa.File, oa.File};
  EXPECT_EQ(NSFDbGetNoteInfoByUNID(db_, &unknown, nullptr, nullptr, nullptr, nullptr), ERR_INVALID_NOTE);
}

TEST_F(StoreNotesTest, ItemsComeBackWholeAndInOrder) {
  // Longer than a WORD can hold: a length cut to 16 bits would come back as 70000 - 65536 = 4464
  // bytes.
  std::string binary(70000, '\0');
  // The pattern runs through all 256 byte values, zero included, before it repeats, so text
  // handling or a shifted block would show.
  for (size_t i = 0; i < binary.size(); ++i) binary[i] = static_cast<char>(i * 7);
  // Body occurs three times with other items in between, so merging or sorting by name would be
  // noticed. The Readers value is given an explicit length of 7, because it contains zero bytes
  // and would otherwise end after its first byte.
  const std::vector<Item> items = {
      {"Subject", TYPE_TEXT, ITEM_SUMMARY, "Hello"},
      {"Body", TYPE_COMPOSITE, 0, "part one"},
      {"Body", TYPE_COMPOSITE, 0, "part two"},
      {"Empty", TYPE_TEXT, ITEM_SUMMARY, ""},
      {"Readers", TYPE_TEXT_LIST, ITEM_READERS | ITEM_NAMES | ITEM_SUMMARY, std::string("\x01\x00\x03\x00Bob", 7)},
      {"Big", TYPE_USERDATA, ITEM_SEAL, binary},
      {"Body", TYPE_COMPOSITE, 0, "part three"},
  };
  const NOTEID id = saveNote(db_, items);
  ASSERT_NE(id, 0u);
  const auto back = readNote(db_, id);
  ASSERT_TRUE(back);
  EXPECT_EQ(*back, items);
}

TEST_F(StoreNotesTest, HeaderMembersRoundTrip) {
  NOTEHANDLE note = 0;
  ASSERT_EQ(NSFNoteCreate(db_, &note), NOERROR);
  const WORD form = NOTE_CLASS_FORM, privileges = 0x0005;
  EXPECT_EQ(NSFNoteSetInfo(note, _NOTE_CLASS, &form), NOERROR);
  EXPECT_EQ(NSFNoteSetInfo(note, _NOTE_PRIVILEGES, &privileges), NOERROR);
  // Starts at 1 so that the 0 expected below proves the call wrote it.
  NOTEID id = 1;
  EXPECT_EQ(NSFNoteGetInfo(note, _NOTE_ID, &id), NOERROR);
  EXPECT_EQ(id, 0u);  // not saved yet
  struct Refused {
    WORD member;
  };
  // These members cannot be set by a caller, and 99 is not a known member. The pointer to id only
  // serves as a valid argument.
  for (Refused r : {Refused{_NOTE_ID}, Refused{_NOTE_MODIFIED}, Refused{_NOTE_DB}, Refused{99}})
    EXPECT_EQ(NSFNoteSetInfo(note, r.member, &id), ERR_BAD_PARAMETER) << r.member;
  ASSERT_EQ(NSFNoteUpdate(note, 0), NOERROR);
  EXPECT_EQ(NSFNoteGetInfo(note, _NOTE_ID, &id), NOERROR);
  DBHANDLE owner = 0;
  EXPECT_EQ(NSFNoteGetInfo(note, _NOTE_DB, &owner), NOERROR);
  EXPECT_EQ(owner, db_);
  NSFNoteClose(note);

  // Reopens the note so that class and privileges come from the database and not from the handle
  // that set them.
  ASSERT_EQ(NSFNoteOpen(db_, id, 0, &note), NOERROR);
  WORD cls = 0, priv = 0;
  TIMEDATE modified{};
  EXPECT_EQ(NSFNoteGetInfo(note, _NOTE_CLASS, &cls), NOERROR);
  EXPECT_EQ(NSFNoteGetInfo(note, _NOTE_PRIVILEGES, &priv), NOERROR);
  EXPECT_EQ(NSFNoteGetInfo(note, _NOTE_MODIFIED, &modified), NOERROR);
  EXPECT_EQ(cls, NOTE_CLASS_FORM);
  EXPECT_EQ(priv, 0x0005);
  EXPECT_NE(modified.Innards[1], 0u);
  NSFNoteClose(note);
}

TEST_F(StoreNotesTest, SecondSaverOfOneVersionGetsAConflict) {
  const NOTEID id = saveNote(db_, {{"V", TYPE_TEXT, 0, "0"}});
  NOTEHANDLE first = 0, second = 0;
  ASSERT_EQ(NSFNoteOpen(db_, id, 0, &first), NOERROR);
  ASSERT_EQ(NSFNoteOpen(db_, id, 0, &second), NOERROR);
  // Both handles hold sequence 1. Saving the first moves the note to 2, so the second is out of
  // date and gets ERR_CONFLICT.
  EXPECT_EQ(NSFItemAppend(first, 0, "W", 1, TYPE_TEXT, "1", 1), NOERROR);
  EXPECT_EQ(NSFNoteUpdate(first, 0), NOERROR);
  EXPECT_EQ(NSFItemAppend(second, 0, "W", 1, TYPE_TEXT, "2", 1), NOERROR);
  EXPECT_EQ(NSFNoteUpdate(second, 0), ERR_CONFLICT);
  EXPECT_EQ(readNote(db_, id)->back().value, "1");  // the refused save changed nothing
  // UPDATE_FORCE skips the conflict check, and the second handle's items replace the stored ones:
  // the last item changes from "1" to "2".
  EXPECT_EQ(NSFNoteUpdate(second, UPDATE_FORCE), NOERROR);
  EXPECT_EQ(readNote(db_, id)->back().value, "2");
  // After its own save a handle may save again.
  EXPECT_EQ(NSFNoteUpdate(second, 0), NOERROR);
  NSFNoteClose(first);
  NSFNoteClose(second);
}

TEST_F(StoreNotesTest, DeletionLeavesAStub) {
  const NOTEID id = saveNote(db_, {{"Subject", TYPE_TEXT, 0, "going"}});
  const ORIGINATORID before = oidOf(id);
  ASSERT_EQ(NSFNoteDelete(db_, id, 0), NOERROR);
  STATUS status = NOERROR;
  EXPECT_FALSE(readNote(db_, id, &status));
  EXPECT_EQ(status, ERR_NOTE_DELETED);
  ORIGINATORID stub{};
  WORD noteClass = 0;
  // The outputs are filled in although the status is an error, so a caller can still learn the
  // stub's identity and class.
  EXPECT_EQ(NSFDbGetNoteInfo(db_, id, &stub, nullptr, &noteClass), ERR_NOTE_DELETED);
  EXPECT_EQ(noteClass, NOTE_CLASS_DOCUMENT);
  EXPECT_TRUE(sameTime(stub.Note, before.Note));
  // Deleting counts as a change: the note saved once at sequence 1 leaves a stub at 2.
  EXPECT_EQ(stub.Sequence, before.Sequence + 1);
  EXPECT_EQ(NSFNoteDelete(db_, id, 0), ERR_NOTE_DELETED);
  EXPECT_EQ(resave(id), ERR_NOTE_DELETED);
}

TEST_F(StoreNotesTest, MissingNotesAndBadItemsAreStatuses) {
  struct Case {
    NOTEID id;
  };
  // The database is empty, so 4 is a well-formed ID that was not given out yet; that is
  // ERR_INVALID_NOTE, not ERR_NOTE_DELETED. The value 6 is no multiple of 4, and the last case
  // sets the deletion flag on an ID.
  for (Case c : {Case{0}, Case{4}, Case{6}, Case{0x7FFFFFFC}, Case{RRV_DELETED | 4}}) {
    STATUS status = NOERROR;
    EXPECT_FALSE(readNote(db_, c.id, &status));
    EXPECT_EQ(status, ERR_INVALID_NOTE) << c.id;
    EXPECT_EQ(NSFNoteDelete(db_, c.id, 0), ERR_INVALID_NOTE) << c.id;
  }
  NOTEHANDLE note = 0;
  ASSERT_EQ(NSFNoteCreate(db_, &note), NOERROR);
  // One character over the limit: the same buffer is refused with length 256 and accepted with
  // 255.
  const std::string longName(256, 'n');
  struct NameCase {
    const char *name;
    WORD length;
    STATUS expected;
  };
  for (NameCase c : {NameCase{"", 0, ERR_BAD_ITEM_NAME}, NameCase{nullptr, 3, ERR_BAD_ITEM_NAME},
                     NameCase{longName.c_str(), 256, ERR_BAD_ITEM_NAME},
                     NameCase{longName.c_str(), 255, NOERROR}})
    EXPECT_EQ(NSFItemAppend(note, 0, c.name, c.length, TYPE_TEXT, "v", 1), c.expected) << c.length;
  NSFNoteClose(note);
}

TEST_F(StoreNotesTest, BadStaleAndForeignHandlesAreRefused) {
  // No other database is opened before the loop below, so this number cannot have become a valid
  // database handle again.
  DBHANDLE closed = 0;
  ASSERT_EQ(NSFDbOpen("notes.nsf", &closed), NOERROR);
  ASSERT_EQ(NSFDbClose(closed), NOERROR);
  // The memory and note handles are live but of the wrong kind, so checking that a handle is in
  // use is not enough to refuse them.
  DHANDLE memory = 0;
  ASSERT_EQ(OSMemAlloc(0, 16, &memory), NOERROR);
  NOTEHANDLE note = 0;
  ASSERT_EQ(NSFNoteCreate(db_, &note), NOERROR);
  struct Case {
    const char *what;
    DBHANDLE handle;
  };
  for (Case c : {Case{"zero", 0}, Case{"closed", closed}, Case{"memory handle", memory},
                 Case{"note handle", note}, Case{"never given", 0x8FFF}, Case{"all ones", 0xFFFF}}) {
    TIMEDATE t{};
    char info[NSF_INFO_SIZE];
    EXPECT_EQ(NSFDbClose(c.handle), ERR_BAD_DBHANDLE) << c.what;
    EXPECT_EQ(NSFDbIDGet(c.handle, &t), ERR_BAD_DBHANDLE) << c.what;
    EXPECT_EQ(NSFDbInfoGet(c.handle, info), ERR_BAD_DBHANDLE) << c.what;
    NOTEHANDLE created = 0;
    EXPECT_EQ(NSFNoteCreate(c.handle, &created), ERR_BAD_DBHANDLE) << c.what;
  }
  for (NOTEHANDLE bad : {NOTEHANDLE(0), NOTEHANDLE(db_), NOTEHANDLE(memory)})
    EXPECT_EQ(NSFNoteUpdate(bad, 0), ERR_BAD_NOTEHANDLE) << bad;
  // Closing a database closes the notes opened through it.
  DBHANDLE other = 0;
  // A second handle to the same file. The orphan note belongs to this handle, not to the file, and
  // goes when it is closed.
  ASSERT_EQ(NSFDbOpen("notes.nsf", &other), NOERROR);
  NOTEHANDLE orphan = 0;
  ASSERT_EQ(NSFNoteCreate(other, &orphan), NOERROR);
  ASSERT_EQ(NSFDbClose(other), NOERROR);
  EXPECT_EQ(NSFNoteUpdate(orphan, 0), ERR_BAD_NOTEHANDLE);
  // The note made through db_ still closes normally: neither the refused calls nor closing the
  // other handle touched it.
  EXPECT_EQ(NSFNoteClose(note), NOERROR);
  EXPECT_EQ(OSMemFree(memory), NOERROR);
}

TEST_F(StoreNotesTest, CallsBeforeNotesInitAreRefused) {
  ASSERT_EQ(NSFDbClose(db_), NOERROR);
  // Keeps TearDown from closing the handle again once the runtime has ended.
  db_ = 0;
  ASSERT_EQ(NotesTerm(), NOERROR);
  DBHANDLE db = 0;
  // The file exists, so the refusal comes from the ended runtime and not from a missing database.
  EXPECT_EQ(NSFDbOpen("notes.nsf", &db), ERR_NOT_INITIALIZED);
  EXPECT_EQ(NSFDbCreate("other.nsf", 0, 0), ERR_NOT_INITIALIZED);
}

TEST_F(StoreNotesTest, EveryStatusHasAText) {
  // Walks the codes one by one, so a status added between these two needs its text as well, and a
  // gap in the numbering would fail.
  for (STATUS status = ERR_BAD_DBHANDLE; status <= ERR_SEARCH_FLAGS; ++status) {
    char text[256];
    OSLoadString(0, status, text, sizeof text);
    EXPECT_GT(std::strlen(text), 10u) << status;
    // The fallback text is itself longer than 10 characters and passes the length check, so its
    // beginning is tested separately.
    EXPECT_EQ(std::string(text).rfind("Unknown Notes status", 0), std::string::npos) << status;
  }
}

}  // namespace
