// Opening a sound database while other processes write it, or compact it, or
// open and close it: every open either succeeds or answers busy, never that
// the file is damaged. Writers grow the file, so that checkpoints write pages
// past its old end while the opens look at it.
#include <sys/mman.h>
#include <sys/wait.h>

#include <atomic>
#include <functional>
#include <map>
#include <string>

#include "notes/api/status.h"
#include "tests/unit/notes/store/store_fixture.h"

namespace {

using namespace storetest;

constexpr const char *kName = "busy.nsf";

// A flag shared with forked children.
class SharedStop {
 public:
  SharedStop() {
    void *memory = mmap(nullptr, sizeof(std::atomic<int>), PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS, -1, 0);
    flag_ = new (memory) std::atomic<int>(0);
  }
  ~SharedStop() { munmap(flag_, sizeof *flag_); }
  void raise() { flag_->store(1); }
  bool raised() const { return flag_->load() != 0; }

 private:
  std::atomic<int> *flag_;
};

// Saves notes of a few KB until stopped, closing and opening its handle now
// and then (the last handle to close moves the log into the file).
int writeUntilStopped(const SharedStop &stop, int reopenEvery) {
  const std::string body(3000, 'w');
  for (int round = 0; !stop.raised() && round < 100000; ++round) {
    DBHANDLE db = 0;
    if (NSFDbOpen(kName, &db) != NOERROR) return 2;
    for (int n = 0; n < reopenEvery && !stop.raised(); ++n) {
      const NOTEID id = saveNote(db, {{"Body", TYPE_TEXT, 0, body}, {"N", TYPE_TEXT, ITEM_SUMMARY, std::to_string(n)}});
      if (id == 0) return 3;
      if (n % 4 == 3 && NSFNoteDelete(db, id, 0) != NOERROR) return 4;
    }
    NSFDbClose(db);
  }
  return 0;
}

int compactUntilStopped(const SharedStop &stop) {
  for (int round = 0; !stop.raised() && round < 100000; ++round) {
    const STATUS status = NSFDbCompact(kName, 0, nullptr);
    if (status != NOERROR && ERR(status) != ERR_DB_BUSY) return 5;
  }
  return 0;
}

class ConcurrentOpenTest : public DataDirectoryTest {
 protected:
  // Opens (and reads the header of) the database `opens` times while the
  // children run; the statuses other than success, by number.
  std::map<STATUS, int> openWhile(const std::vector<std::function<int(const SharedStop &)>> &children, int opens) {
    SharedStop stop;
    std::vector<pid_t> pids;
    for (const auto &child : children) pids.push_back(spawn([&] { return child(stop); }));
    std::map<STATUS, int> failures;
    for (int i = 0; i < opens; ++i) {
      DBHANDLE db = 0;
      STATUS status = NSFDbOpen(kName, &db);
      if (status == NOERROR) {
        char info[NSF_INFO_SIZE] = {};
        status = NSFDbInfoGet(db, info);
        NSFDbClose(db);
      }
      if (status != NOERROR) ++failures[ERR(status)];
    }
    stop.raise();
    for (pid_t pid : pids) EXPECT_EQ(exitCodeOf(pid), 0) << "a child process failed";
    return failures;
  }
};

TEST_F(ConcurrentOpenTest, OpensBesideWritersAndCompactionNeverSeeDamage) {
  DBHANDLE db = createAndOpen(kName);
  for (int i = 0; i < 50; ++i) saveNote(db, {{"Body", TYPE_TEXT, 0, std::string(3000, 'x')}});
  NSFDbClose(db);
  struct Case {
    const char *what;
    std::vector<std::function<int(const SharedStop &)>> children;
  };
  const Case cases[] = {
      {"a writer keeping its handle", {[](const SharedStop &s) { return writeUntilStopped(s, 1000000); }}},
      {"a writer closing its handle often", {[](const SharedStop &s) { return writeUntilStopped(s, 20); }}},
      {"a writer and a compaction",
       {[](const SharedStop &s) { return writeUntilStopped(s, 200); }, compactUntilStopped}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    const std::map<STATUS, int> failures = openWhile(c.children, 2000);
    for (const auto &[status, count] : failures) {
      EXPECT_EQ(status, ERR_DB_BUSY) << count << " opens gave " << status;
    }
    EXPECT_EQ(failures.count(ERR_DAMAGED_DB), 0u);
  }
  // The file is sound after it all.
  ASSERT_EQ(NSFDbOpenExtended(kName, DBOPEN_FORCE_FIXUP, 0, nullptr, &db, nullptr, nullptr), NOERROR);
  NSFDbClose(db);
}

}  // namespace
