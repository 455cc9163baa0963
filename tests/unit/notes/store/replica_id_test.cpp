// Replica IDs are how databases are recognised as replicas of each other (the
// ACL manager looks definitions up by them), so databases created at the same
// moment by different processes must not share one, nor may any two of a
// large number made anywhere.
#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <set>
#include <string>
#include <utility>

#include "notes/store/database_file.h"
#include "notes/time/timedate_encoding.h"
#include "tests/unit/notes/store/store_fixture.h"

namespace storetest {
namespace {

class ReplicaIdTest : public DataDirectoryTest {};

TEST_F(ReplicaIdTest, DatabasesMadeAtOnceByTwoProcessesGetTheirOwnReplicaIds) {
  constexpr int kProcesses = 2;
  constexpr int kDatabases = 60;
  NotesTerm();  // each process runs its own runtime
  int fds[2];
  ASSERT_EQ(pipe(fds), 0);
  for (int p = 0; p < kProcesses; ++p) {
    if (fork() == 0) {
      close(fds[0]);
      if (NotesInit() != NOERROR) _exit(2);
      for (int i = 0; i < kDatabases; ++i) {
        const std::string path = "p" + std::to_string(p) + "_" + std::to_string(i) + ".nsf";
        DBHANDLE db = 0;
        DBREPLICAINFO info{};
        if (NSFDbCreate(path.c_str(), DBCLASS_NOTEFILE, 0) || NSFDbOpen(path.c_str(), &db) ||
            NSFDbReplicaInfoGet(db, &info))
          _exit(3);
        NSFDbClose(db);
        if (write(fds[1], &info.ID, sizeof info.ID) != sizeof info.ID) _exit(4);
      }
      _exit(0);
    }
  }
  close(fds[1]);
  std::set<std::pair<uint32_t, uint32_t>> ids;
  TIMEDATE id{};
  int count = 0;
  while (read(fds[0], &id, sizeof id) == sizeof id) {
    ids.insert({id.Innards[0], id.Innards[1]});
    ++count;
  }
  close(fds[0]);
  for (int p = 0; p < kProcesses; ++p) {
    int status = 0;
    wait(&status);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  }
  EXPECT_EQ(count, kProcesses * kDatabases);
  EXPECT_EQ(ids.size(), static_cast<size_t>(count));  // no two alike
  ASSERT_EQ(NotesInit(), NOERROR);
}

TEST_F(ReplicaIdTest, ReplicaIdsDrawnByManyProcessesAreDistinctAndWellFormed) {
  constexpr int kProcesses = 8;
  constexpr int kEach = 5000;
  int fds[2];
  ASSERT_EQ(pipe(fds), 0);
  fflush(nullptr);
  for (int p = 0; p < kProcesses; ++p) {
    if (fork() == 0) {
      close(fds[0]);
      for (int i = 0; i < kEach; ++i) {
        const TIMEDATE id = notesrt::store::newReplicaId();
        if (write(fds[1], &id, sizeof id) != sizeof id) _exit(4);
      }
      _exit(0);
    }
  }
  close(fds[1]);
  std::set<std::pair<uint32_t, uint32_t>> ids;
  TIMEDATE id{};
  int count = 0, malformed = 0;
  while (read(fds[0], &id, sizeof id) == sizeof id) {
    ids.insert({id.Innards[0], id.Innards[1]});
    ++count;
    notesrt::td::Decoded decoded;
    if (!notesrt::td::decodeWords(id, &decoded) || decoded.kind != notesrt::td::Kind::Full) ++malformed;
  }
  close(fds[0]);
  for (int p = 0; p < kProcesses; ++p) {
    int status = 0;
    wait(&status);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  }
  EXPECT_EQ(count, kProcesses * kEach);
  EXPECT_EQ(malformed, 0);  // each a complete time-date
  EXPECT_EQ(ids.size(), static_cast<size_t>(count));  // no two alike
}

}  // namespace
}  // namespace storetest
