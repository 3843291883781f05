#include "config/id_book.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <map>
#include <string>

#include <gtest/gtest.h>

#include "kept_files_fixture.h"
#include "platform/dos/critical_error.h"
#include "platform/dos/fault_plan.h"
#include "platform/dos/system_paths.h"
#include "support/sjis_convert.h"
#include "support/temp_dir.h"

namespace kiro {
namespace {

constexpr std::size_t R = idrec::recordSize;

// The 226 stored bytes of an entry, written out from the layout: the ID at
// 0, the handles at 9 and 40, the memos from 71 on, 31 bytes each.
std::string storedEntry(const std::string& id, const std::string& handle1, const std::string& memo5 = "") {
  std::string b(R, '\0');
  b.replace(0, id.size(), id);
  b.replace(9, handle1.size(), handle1);
  b.replace(195, memo5.size(), memo5);
  return b;
}

class IdBook : public test::KeptFilesTest {
 protected:
  void SetUp() override {
    KeptFilesTest::SetUp();
    programDir() = dir.path() + "/";
    path = dir.file("KIRO.ID");
  }
  std::string book() const { return test::TempDir::read(path); }
  // Looks `id` up, fills the form's first handle and saves it.
  Result<IdSaved> store(const std::string& id, const std::string& handle) {
    auto found = lookupIdEntry(id);
    if (!found) return Fail{found.error()};
    IdRecord edit = found->edit;
    std::strcpy(edit.handle1, handle.c_str());
    return saveIdEntry(*found, edit);
  }
  std::string path;
};

TEST_F(IdBook, ANewIdIsAppendedAndAKnownOneOverwrittenInPlace) {
  ASSERT_TRUE(openIdBook());
  EXPECT_EQ(book(), std::string(R, '\0'));
  struct stat st;
  ASSERT_EQ(::stat(path.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);

  // A new ID: the form is record 0 holding the ID, the entry goes after the
  // last record.
  auto look = lookupIdEntry("pcs12345");
  ASSERT_TRUE(look);
  EXPECT_FALSE(look->found);
  EXPECT_EQ(look->entryNumber, 1u);
  EXPECT_EQ(look->stored, IdRecord{});
  EXPECT_STREQ(look->edit.memberId, "PCS12345");
  IdRecord edit = look->edit;
  std::string handle = test::sjis("ハンドル");
  std::strcpy(edit.handle1, handle.c_str());
  std::strcpy(edit.memo[4], "last memo");
  auto saved = saveIdEntry(*look, edit);
  ASSERT_TRUE(saved);
  EXPECT_EQ(saved->entryNumber, 1u);
  EXPECT_TRUE(saved->written);
  std::string one = std::string(R, '\0') + storedEntry("PCS12345", handle, "last memo");
  EXPECT_EQ(book(), one);

  // Found again (by a prefix, as the window looks up); unchanged, nothing is
  // written; a changed memo overwrites the record where it is.
  look = lookupIdEntry("PCS1");
  ASSERT_TRUE(look);
  EXPECT_TRUE(look->found);
  EXPECT_EQ(look->entryNumber, 1u);
  EXPECT_EQ(look->edit, edit);
  saved = saveIdEntry(*look, look->edit);
  ASSERT_TRUE(saved);
  EXPECT_FALSE(saved->written);
  EXPECT_EQ(book(), one);
  IdRecord changed = look->edit;
  std::strcpy(changed.memo[4], "new memo");
  ASSERT_TRUE(saveIdEntry(*look, changed));
  EXPECT_EQ(book(), std::string(R, '\0') + storedEntry("PCS12345", handle, "new memo"));

  auto read = readIdRecord(1);
  ASSERT_TRUE(read);
  EXPECT_EQ(*read, changed);
  auto end = readIdRecord(2);
  ASSERT_FALSE(end);
  EXPECT_EQ(end.error().code, ErrorCode::NothingFound);
}

TEST_F(IdBook, AnEmptyIdIsNeverSaved) {
  ASSERT_TRUE(openIdBook());
  ASSERT_TRUE(store("AAA", "first"));
  const std::string before = book();
  // An empty ID finds record 0, the blank form.
  auto look = lookupIdEntry("");
  ASSERT_TRUE(look);
  EXPECT_TRUE(look->found);
  EXPECT_EQ(look->entryNumber, 0u);
  // The blank form saved again at once: nothing to write, and no notice.
  auto same = saveIdEntry(*look, look->edit);
  ASSERT_TRUE(same);
  EXPECT_FALSE(same->written);
  // Text typed with no ID: refused, record 0 stays blank.
  IdRecord edit = look->edit;
  std::strcpy(edit.handle1, "someone");
  auto refused = saveIdEntry(*look, edit);
  ASSERT_FALSE(refused);
  EXPECT_EQ(test::utf8(idBookSaveNotice(refused.error())), "ＩＤが空のため保存しません");
  EXPECT_EQ(book(), before);
}

// The ID row edited without a lookup: the save looks the typed ID up
// itself instead of writing to the record of the last lookup.
TEST_F(IdBook, ASaveUnderAnotherIdGoesToThatIdsRecordOrANewOne) {
  ASSERT_TRUE(openIdBook());
  ASSERT_TRUE(store("AAA", "a"));
  ASSERT_TRUE(store("CCC", "c"));
  auto look = lookupIdEntry("AAA");
  ASSERT_TRUE(look);
  ASSERT_EQ(look->entryNumber, 1u);

  IdRecord edit = look->edit;
  std::strcpy(edit.memberId, "bbb");
  std::strcpy(edit.handle1, "b");
  auto saved = saveIdEntry(*look, edit);
  ASSERT_TRUE(saved);
  EXPECT_EQ(saved->entryNumber, 3u);  // new: appended

  std::strcpy(edit.memberId, "CCC");
  std::strcpy(edit.handle1, "c2");
  saved = saveIdEntry(*look, edit);
  ASSERT_TRUE(saved);
  EXPECT_EQ(saved->entryNumber, 2u);  // known: its own record

  // "AAA1" begins like no stored ID and is not "AAA": a record of its own.
  std::strcpy(edit.memberId, "AAA1");
  saved = saveIdEntry(*look, edit);
  ASSERT_TRUE(saved);
  EXPECT_EQ(saved->entryNumber, 4u);

  EXPECT_EQ(book(), std::string(R, '\0') + storedEntry("AAA", "a") + storedEntry("CCC", "c2") +
                        storedEntry("BBB", "b") + storedEntry("AAA1", "c2"));
}

// Record numbers are 32-bit: a book past 65,535 records is looked up to
// its end and appended to at the right offset.
TEST_F(IdBook, RecordNumbersPast65535) {
  constexpr std::uint32_t records = 70000;
  {
    int fd = ::open(path.c_str(), O_RDWR | O_CREAT, 0600);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::ftruncate(fd, off_t{records} * R), 0);  // blank records, a sparse file
    std::string last = storedEntry("FAR", "far away");
    ASSERT_EQ(::pwrite(fd, last.data(), R, off_t{records - 1} * R), static_cast<ssize_t>(R));
    ::close(fd);
  }
  ASSERT_TRUE(openIdBook());
  auto look = lookupIdEntry("FAR");
  ASSERT_TRUE(look);
  EXPECT_TRUE(look->found);
  EXPECT_EQ(look->entryNumber, records - 1);
  auto saved = store("NEAR", "new");
  ASSERT_TRUE(saved);
  EXPECT_EQ(saved->entryNumber, records);
  std::string all = book();
  ASSERT_EQ(all.size(), std::size_t{records + 1} * R);
  EXPECT_EQ(all.substr(std::size_t{records} * R), storedEntry("NEAR", "new"));
}

TEST_F(IdBook, ABookThatIsNotWholeRecordsOrReadOnlyIsLookedUpButNotWritten) {
  struct Case {
    const char* name;
    std::string bytes;
    unsigned mode;
    const char* notice;
  } cases[] = {
      {"a part record at the end", std::string(R, '\0') + storedEntry("AAA", "a") + std::string(100, 'x'), 0600,
       "KIRO.ID の長さが違うため保存しません"},
      {"no write bit", std::string(R, '\0') + storedEntry("AAA", "a"), 0444, "KIRO.ID は書込禁止のため保存しません"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    closeIdBook();
    ::unlink(path.c_str());
    dir.write("KIRO.ID", c.bytes);
    ::chmod(path.c_str(), c.mode);
    ASSERT_TRUE(openIdBook());
    auto look = lookupIdEntry("AAA");
    ASSERT_TRUE(look);
    EXPECT_TRUE(look->found);
    EXPECT_EQ(readIdRecord(2).error().code, ErrorCode::NothingFound);  // a part record is the end
    auto saved = store("BBB", "b");
    ASSERT_FALSE(saved);
    EXPECT_EQ(test::utf8(idBookSaveNotice(saved.error())), c.notice);
    EXPECT_EQ(book(), c.bytes);
    ::chmod(path.c_str(), 0600);
  }
}

TEST_F(IdBook, AnEmptyBookGetsItsBlankRecord) {
  dir.write("KIRO.ID", "");
  ASSERT_TRUE(openIdBook());
  EXPECT_EQ(book(), std::string(R, '\0'));
  ASSERT_TRUE(store("AAA", "a"));
  EXPECT_EQ(book(), std::string(R, '\0') + storedEntry("AAA", "a"));
}

TEST_F(IdBook, AFailedWriteLeavesWholeRecordsAsTheyWere) {
  ASSERT_TRUE(openIdBook());
  ASSERT_TRUE(store("AAA", "a"));
  const std::string before = book();
  struct Case {
    const char* name;
    FaultPlan plan;
  } cases[] = {
      {"write fault", FaultPlan{}.failNth(FaultOp::Write, 1, EIO)},
      {"disk full", FaultPlan{}.failNth(FaultOp::Write, 1, ENOSPC)},
      {"short write", FaultPlan{}.shortWriteNth(1, 100)},
      {"flush", FaultPlan{}.failNth(FaultOp::Fsync, 1, EIO)},
  };
  for (const Case& c : cases) {
    for (const char* id : {"NEW", "AAA"}) {  // an append, an overwrite
      SCOPED_TRACE(std::string(c.name) + " " + id);
      ScopedFaultPlan guard(c.plan);
      auto saved = store(id, "changed");
      ASSERT_FALSE(saved);
      EXPECT_EQ(test::utf8(idBookSaveNotice(saved.error())), "KIRO.ID に保存できませんでした");
      EXPECT_EQ(book(), before);
    }
  }
  ASSERT_TRUE(store("NEW", "n"));
  EXPECT_EQ(book(), before + storedEntry("NEW", "n"));
}

TEST_F(IdBook, ALookupThatCannotReadSaysSoInsteadOfTakingTheIdForNew) {
  ASSERT_TRUE(openIdBook());
  ASSERT_TRUE(store("AAA", "a"));
  ScopedFaultPlan guard(FaultPlan{}.failNth(FaultOp::Read, 2, EIO));
  auto look = lookupIdEntry("AAA");
  ASSERT_FALSE(look);
  EXPECT_EQ(test::utf8(idBookReadNotice()), "KIRO.ID を読み込めませんでした");
}

// Two running programs save into one book at the same time: every ID
// ends up in exactly one whole record, the one they both save included.
TEST_F(IdBook, TwoProcessesSavingAtOnceNeverInterleave) {
  ASSERT_TRUE(openIdBook());
  closeIdBook();
  constexpr int perChild = 60;
  pid_t children[2];
  for (int c = 0; c < 2; ++c) {
    children[c] = ::fork();
    ASSERT_GE(children[c], 0);
    if (children[c] == 0) {
      bool good = bool(openIdBook());
      for (int i = 0; good && i < perChild; ++i) {
        good = bool(store(std::string(1, static_cast<char>('A' + c)) + std::to_string(i), "h"));
        if (i == perChild / 2) good = good && bool(store("SHARED", std::string(1, static_cast<char>('a' + c))));
      }
      ::_exit(good ? 0 : 1);
    }
  }
  for (pid_t child : children) {
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  }
  std::string all = book();
  ASSERT_EQ(all.size(), (1 + 2 * perChild + 1) * R);
  EXPECT_EQ(all.substr(0, R), std::string(R, '\0'));
  std::map<std::string, int> seen;
  for (std::size_t off = R; off < all.size(); off += R) {
    std::string entry = all.substr(off, R);
    std::string id(entry.c_str());
    ++seen[id];
    std::string handle(entry.c_str() + 9);
    EXPECT_TRUE(entry == storedEntry(id, handle)) << "record " << off / R << " is not whole";
  }
  EXPECT_EQ(seen.size(), std::size_t{2 * perChild + 1});
  for (const auto& [id, count] : seen) EXPECT_EQ(count, 1) << id;
}

}  // namespace
}  // namespace kiro
