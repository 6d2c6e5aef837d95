// The file store: on-disk layout, durability across a killed process, recovery from damaged files
// and the memory fallback when nothing can be written.
#include <signal.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <bit>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <ostream>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/prefs/prefs.h"
#include "tests/prefs/prefs_test_util.h"

namespace fl {
namespace {

namespace fs = std::filesystem;
using test::LogCapture;
using test::ReadFile;
using test::RunAsOrdinaryUser;
using test::TempDir;
using test::WriteFile;

// Checks the file store from the outside: what it leaves on disk, and how it reacts to files that
// are damaged, foreign, locked or not writable. Most tests prepare a file through the store, with
// raw bytes or over a second SQLite connection, then open the store on it and check persistent(),
// the values and the files left behind. Appending a suffix to the whole file name gives the
// companions, such as prefs.sqlite-wal for SQLite's log and prefs.sqlite.damaged-1 for a copy set
// aside. Stores must be closed before their main file is edited or compared, as recent writes may
// still sit in the log.
fs::path Suffixed(const fs::path& p, const std::string& suffix) {
  fs::path r = p;
  r += suffix;
  return r;
}

// A second, raw connection to a store's file, as another program would have.
class RawDb {
 public:
  // The create flag lets the damage cases build a database from nothing. A failed open is reported
  // without ending the test, and the destructor still releases the handle.
  explicit RawDb(const fs::path& path) {
    if (sqlite3_open_v2(path.c_str(), &db_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr) != SQLITE_OK) {
      ADD_FAILURE() << "cannot open " << path;
    }
  }
  // Closing also rolls back a transaction left open, which releases its locks. SQLite accepts a
  // null handle here.
  ~RawDb() { sqlite3_close_v2(db_); }
  RawDb(const RawDb&) = delete;
  RawDb& operator=(const RawDb&) = delete;

  // Runs several statements separated by semicolons and stops at the first that fails. The failure
  // is non-fatal, so the calling test goes on.
  void Exec(const std::string& sql) {
    char* error = nullptr;
    if (sqlite3_exec(db_, sql.c_str(), nullptr, nullptr, &error) != SQLITE_OK) {
      ADD_FAILURE() << sql << ": " << (error ? error : "?");
    }
    // The message is allocated by SQLite and must be freed by it; freeing null does nothing.
    sqlite3_free(error);
  }
  // Every row of the query, each column as text.
  std::vector<std::vector<std::string>> Query(const std::string& sql) {
    std::vector<std::vector<std::string>> rows;
    sqlite3_stmt* s = nullptr;
    // Prepares a single statement: text after the first semicolon would not run.
    if (sqlite3_prepare_v2(db_, sql.c_str(), -1, &s, nullptr) != SQLITE_OK) {
      ADD_FAILURE() << sql << ": " << sqlite3_errmsg(db_);
      return rows;
    }
    while (sqlite3_step(s) == SQLITE_ROW) {
      std::vector<std::string> row;
      for (int c = 0; c < sqlite3_column_count(s); ++c) {
        const unsigned char* t = sqlite3_column_text(s, c);
        // Copies the text at once, because SQLite's pointer is good only until the next step. An
        // SQL NULL comes back as a null pointer and is shown as the word NULL.
        row.emplace_back(t ? reinterpret_cast<const char*>(t) : "NULL");
      }
      rows.push_back(row);
    }
    sqlite3_finalize(s);
    return rows;
  }

 private:
  sqlite3* db_ = nullptr;
};

// A sound store with `count` entries of about 200 bytes each (several pages), closed cleanly.
void WriteStore(const fs::path& path, int count) {
  // The store closes when this function returns, so the damage cases find the data in the main
  // file. An ASSERT in here leaves just this helper, so a caller has to check for a fatal failure
  // itself.
  auto prefs = OpenPrefsFile(path);
  ASSERT_TRUE(prefs->persistent());
  // The filler letter cycles through the alphabet: entry 0 is all a, entry 25 all z, entry 26 all
  // a again. With 400 entries the values alone come to 80,000 bytes.
  for (int i = 0; i < count; ++i) prefs->SetString("entry" + std::to_string(i), std::string(200, 'a' + i % 26));
}

std::string RandomBytes(std::size_t n) {
  // The fixed seed makes each call with the same length return the same bytes, so a test can call
  // it again to get the expected content.
  std::mt19937 rng(1234);
  std::string s(n, '\0');
  for (char& c : s) c = static_cast<char>(rng());
  return s;
}

std::vector<std::string> FolderListing(const fs::path& folder) {
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(folder)) names.push_back(e.path().filename().string());
  // Directory iteration has no defined order, so the names are sorted to make the list comparable.
  std::sort(names.begin(), names.end());
  return names;
}

// ---- Layout ----

TEST(SqlitePrefs, FileHoldsOneTypedRowPerKeyInWalMode) {
  TempDir dir;
  fs::path path = dir / "prefs.sqlite";
  auto prefs = OpenPrefsFile(path);
  prefs->SetInt("TotalCash", 450);
  prefs->SetFloat("Sensitivity", 0.9f);
  prefs->SetString("_Equiped", "M191");

  // Seen from another connection while the store is still open: every write is already committed.
  RawDb raw(path);
  EXPECT_EQ(raw.Query("PRAGMA journal_mode"), (std::vector<std::vector<std::string>>{{"wal"}}));
  // Floats are stored as the integer value of their bit pattern, which keeps them exact: 0.9f is
  // 0x3F666666, so its row reads 1063675494.
  EXPECT_EQ(raw.Query("SELECT key, type, value FROM prefs ORDER BY key"),
            (std::vector<std::vector<std::string>>{
                {"Sensitivity", "float", std::to_string(std::bit_cast<std::uint32_t>(0.9f))},
                {"TotalCash", "int", "450"},
                {"_Equiped", "string", "M191"},
            }));
}

// ---- Durability ----

enum class Death { ExitWithoutCleanup, Sigkill };

void PrintTo(Death d, std::ostream* os) { *os << (d == Death::Sigkill ? "Sigkill" : "ExitWithoutCleanup"); }

class KilledWriter : public ::testing::TestWithParam<Death> {};

// A forked child writes rounds and reports each finished one through a pipe, while the parent
// remembers the last number it received. After the child's death the parent opens the same file
// and expects every reported round to be there.
TEST_P(KilledWriter, LosesNothingThatWasAlreadyWritten) {
  TempDir dir;
  fs::path path = dir / "prefs.sqlite";
  const bool kill = GetParam() == Death::Sigkill;
  const int killAfter = 200;

  int ack[2];
  ASSERT_EQ(pipe(ack), 0);
  // fork copies unflushed output into the child, so the buffer is emptied first to avoid printing
  // it twice.
  std::fflush(stdout);
  pid_t pid = fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    // The writer: after every round of writes has returned, it tells the parent which round it was.
    close(ack[0]);
    auto prefs = OpenPrefsFile(path);
    // The separate exit codes, 3 here and 4 for a failed pipe write, show up in the parent's
    // status message.
    if (!prefs->persistent()) _exit(3);
    // A million rounds keep the child writing until the signal arrives. The other variant ends by
    // itself after rounds 0 to 299.
    const int rounds = kill ? 1000000 : 300;
    for (int i = 0; i < rounds; ++i) {
      std::string n = std::to_string(i);
      prefs->SetInt("count", i);
      prefs->SetInt("int" + n, i);
      prefs->SetFloat("float" + n, static_cast<float>(i) + 0.25f);
      prefs->SetString("string" + n, "value " + n);
      // Sent only after the four writes have returned. A write this small to a pipe is not split,
      // so the parent reads whole numbers.
      if (write(ack[1], &i, sizeof i) != sizeof i) _exit(4);
    }
    _exit(0);  // no destructors: the file is never closed or checkpointed
  }

  // The parent must drop its own write end, or the read loop below would never see the end of the
  // pipe.
  close(ack[1]);
  int last = -1, got = 0;
  // Keeps reading after the kill until the pipe is empty, so last may end above 200 by the rounds
  // finished before the signal took effect.
  while (read(ack[0], &got, sizeof got) == sizeof got) {
    last = got;
    if (kill && last == killAfter) ::kill(pid, SIGKILL);
  }
  close(ack[0]);
  int status = 0;
  ASSERT_EQ(waitpid(pid, &status, 0), pid);
  if (kill) {
    ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << "status " << status;
    ASSERT_GE(last, killAfter);
  } else {
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "status " << status;
    ASSERT_EQ(last, 299);
  }
  // The writer died with its log never folded back into the main file.
  EXPECT_TRUE(fs::exists(Suffixed(path, "-wal")));

  LogCapture log;
  auto prefs = OpenPrefsFile(path);
  ASSERT_TRUE(prefs->persistent());
  EXPECT_TRUE(log.warnings().empty()) << log.All();
  // The round in flight when the writer died may or may not have landed; every acknowledged one has.
  EXPECT_GE(prefs->GetInt("count", -1), last);
  // The counter is the first write of a round, so an unfinished round can put it one ahead: with
  // last at 205, the file may say 205 or 206.
  EXPECT_LE(prefs->GetInt("count", -1), last + 1);
  for (int i = 0; i <= last; ++i) {
    std::string n = std::to_string(i);
    ASSERT_EQ(prefs->GetInt("int" + n, -1), i);
    // Adding a quarter to numbers this small is exact in a float, so equality is a fair test.
    ASSERT_EQ(prefs->GetFloat("float" + n, -1.0f), static_cast<float>(i) + 0.25f);
    ASSERT_EQ(prefs->GetString("string" + n), "value " + n);
  }
  // Replaying the log of a dead writer is normal recovery and must not count as damage.
  EXPECT_FALSE(fs::exists(Suffixed(path, ".damaged-1")));
}

INSTANTIATE_TEST_SUITE_P(Deaths, KilledWriter, ::testing::Values(Death::ExitWithoutCleanup, Death::Sigkill),
                         [](const ::testing::TestParamInfo<Death>& p) {
                           return p.param == Death::Sigkill ? std::string("Sigkill") : std::string("ExitWithoutCleanup");
                         });

// ---- Damaged files ----

struct DamageCase {
  const char* name;
  // Receives a path in an empty folder and must leave a file there.
  std::function<void(const fs::path&)> damage;
};

void PrintTo(const DamageCase& c, std::ostream* os) { *os << c.name; }

const DamageCase kDamageCases[] = {
    {"GarbageBytes",
     [](const fs::path& p) {
       WriteFile(p, RandomBytes(8192));
       // The stray log checks that companion files move together with the main file.
       WriteFile(Suffixed(p, "-wal"), "not a log");
     }},
    {"TruncatedToHalf",
     [](const fs::path& p) {
       WriteStore(p, 400);
       // The start of the file stays intact, so the loss lies in the pages that should follow.
       fs::resize_file(p, fs::file_size(p) / 2);
     }},
    {"TruncatedInsideTheHeader",
     [](const fs::path& p) {
       WriteStore(p, 400);
       // An SQLite header is 100 bytes long, so 60 bytes cut it in the middle.
       fs::resize_file(p, 60);
     }},
    {"OverwrittenPages",
     [](const fs::path& p) {
       WriteStore(p, 400);
       std::string bytes = ReadFile(p);
       ASSERT_GT(bytes.size(), 4u * 4096);
       // Overwrites bytes 4096 to 12287, the second and third blocks of 4096. The first block with
       // the file header stays as it was, so the header alone does not reveal the damage.
       std::fill(bytes.begin() + 4096, bytes.begin() + 3 * 4096, '\xA5');
       WriteFile(p, bytes);
     }},
    {"AnotherProgramsDatabase",
     [](const fs::path& p) { RawDb(p).Exec("CREATE TABLE scores(x); INSERT INTO scores VALUES (1);"); }},
    {"UnknownSchemaVersion",
     [](const fs::path& p) {
       WriteStore(p, 3);
       // The rows are intact and only the version number has changed, yet the store must not use
       // the file.
       RawDb(p).Exec("PRAGMA user_version = 7");
     }},
    {"PrefsTableWithoutTypes",
     [](const fs::path& p) {
       // The table has the right name and a key column but lacks the type column that the store's
       // rows need.
       RawDb(p).Exec(
           "CREATE TABLE prefs(key TEXT PRIMARY KEY, value);"
           "PRAGMA application_id = 1179406406; PRAGMA user_version = 1;");
     }},
};

class DamagedFile : public ::testing::TestWithParam<DamageCase> {};

TEST_P(DamagedFile, IsMovedAsideAndPlayStartsFresh) {
  TempDir dir;
  fs::path path = dir / "prefs.sqlite";
  GetParam().damage(path);
  // An ASSERT that fails inside the damage function returns from that function alone, so the test
  // has to stop itself here.
  ASSERT_FALSE(::testing::Test::HasFatalFailure());
  const bool folder = fs::is_directory(path);
  // Taken before the store opens the file, so that the copy set aside can be compared byte for
  // byte.
  const std::string before = folder ? "" : ReadFile(path);
  const fs::path aside = Suffixed(path, ".damaged-1");

  LogCapture log;
  auto prefs = OpenPrefsFile(path, /*gamesOwnPath=*/true);
  EXPECT_TRUE(prefs->persistent());
  EXPECT_TRUE(prefs->Keys().empty());
  // The space after the path makes the match fit the original name itself, not just the beginning
  // of the longer .damaged-1 name.
  EXPECT_NE(log.WarningWith({path.string() + " ", aside.string()}), "") << log.All();

  // The damaged copy is kept as it was, beside the fresh file.
  if (folder) {
    EXPECT_TRUE(fs::is_directory(aside / "inside"));
  } else {
    EXPECT_EQ(ReadFile(aside), before);
  }
  if (std::string(GetParam().name) == "GarbageBytes") {
    EXPECT_EQ(ReadFile(Suffixed(aside, "-wal")), "not a log");
  }

  prefs->SetInt("TotalCash", 450);
  prefs->SetString("_Equiped", "M191");
  prefs.reset();

  // Drops the warning from the first open, so the check below sees only what the second open logs.
  log.Clear();
  prefs = OpenPrefsFile(path);
  EXPECT_TRUE(prefs->persistent());
  EXPECT_EQ(prefs->GetInt("TotalCash"), 450);
  EXPECT_EQ(prefs->GetString("_Equiped"), "M191");
  EXPECT_TRUE(log.warnings().empty()) << log.All();
  // A second copy would mean that the fresh file had itself been taken for damaged.
  EXPECT_FALSE(fs::exists(Suffixed(path, ".damaged-2")));
}

INSTANTIATE_TEST_SUITE_P(Cases, DamagedFile, ::testing::ValuesIn(kDamageCases),
                         [](const ::testing::TestParamInfo<DamageCase>& p) { return std::string(p.param.name); });

TEST(SqlitePrefs, SetAsideCopiesAreNeverOverwritten) {
  TempDir dir;
  fs::path path = dir / "prefs.sqlite";
  WriteFile(Suffixed(path, ".damaged-1"), "first");
  WriteFile(Suffixed(path, ".damaged-2-wal"), "log of the second");  // any part of a copy takes its number
  WriteFile(path, RandomBytes(4096));

  LogCapture log;
  auto prefs = OpenPrefsFile(path, /*gamesOwnPath=*/true);
  EXPECT_TRUE(prefs->persistent());
  EXPECT_EQ(ReadFile(Suffixed(path, ".damaged-1")), "first");
  EXPECT_EQ(ReadFile(Suffixed(path, ".damaged-2-wal")), "log of the second");
  // Numbers 1 and 2 are taken, the second merely by a log file, so this copy gets 3. RandomBytes
  // repeats the same bytes, which makes the comparison possible.
  EXPECT_EQ(ReadFile(Suffixed(path, ".damaged-3")), RandomBytes(4096));
  EXPECT_NE(log.WarningWith({Suffixed(path, ".damaged-3").string()}), "") << log.All();
}

TEST(SqlitePrefs, OnlyARegularFileOrNothingIsEverOpenedMovedOrCreated) {
  TempDir dir;
  fs::path fifo = dir / "fifo.sqlite";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);  // opening it would wait for a writer forever
  fs::path device = dir / "null.sqlite";
  // Following this link leads to a device, which must be neither opened as a database nor renamed.
  fs::create_symlink("/dev/null", device);
  fs::path folder = dir / "folder.sqlite";
  fs::create_directories(folder / "inside");
  fs::path dangling = dir / "dangling.sqlite";
  // Opening through this link with creation allowed could make a file at the far end, outside the
  // name that was asked for.
  fs::create_symlink(dir / "nowhere" / "x", dangling);
  fs::path fifoJournal = dir / "withlog.sqlite";
  // The main file does not exist here; only its log name is occupied, by a pipe. The path check
  // has to cover companion names too.
  ASSERT_EQ(::mkfifo((fifoJournal.string() + "-wal").c_str(), 0600), 0);
  for (const fs::path& path : {fifo, device, folder, dangling, fifoJournal}) {
    // Owning the path does not change the outcome: such objects stay where they are in both modes.
    for (bool own : {false, true}) {
      EXPECT_NE(PrefsPathProblem(path), "") << path;
      LogCapture log;
      auto prefs = OpenPrefsFile(path, own);
      EXPECT_FALSE(prefs->persistent()) << path;
      EXPECT_NE(log.WarningWith({"left untouched"}), "") << log.All();
      EXPECT_FALSE(fs::exists(Suffixed(path, ".damaged-1"))) << path;
    }
  }
  EXPECT_TRUE(fs::is_fifo(fifo));
  EXPECT_TRUE(fs::is_symlink(device));
  EXPECT_TRUE(fs::is_directory(folder / "inside"));
  EXPECT_FALSE(fs::exists(fifoJournal));
  // An empty answer means the path is usable, and a file that does not exist yet is usable.
  EXPECT_EQ(PrefsPathProblem(dir / "new.sqlite"), "");
}

TEST(SqlitePrefs, AFileThatIsNoDatabaseIsMovedOnlyFromTheGamesOwnPath) {
  TempDir dir;
  fs::path notes = dir / "notes.txt";
  WriteFile(notes, "my notes, not a game file\n");
  LogCapture log;
  auto prefs = OpenPrefsFile(notes);
  EXPECT_FALSE(prefs->persistent());
  EXPECT_EQ(ReadFile(notes), "my notes, not a game file\n");
  EXPECT_FALSE(fs::exists(Suffixed(notes, ".damaged-1")));
  EXPECT_NE(log.WarningWith({"not a database, so it is left as it is"}), "") << log.All();

  // The same file with the flag set: now it may be moved aside, and a persistent store takes its
  // place.
  prefs = OpenPrefsFile(notes, /*gamesOwnPath=*/true);
  EXPECT_TRUE(prefs->persistent());
  EXPECT_EQ(ReadFile(Suffixed(notes, ".damaged-1")), "my notes, not a game file\n");
}

TEST(SqlitePrefs, AFileCutShortIsDamageAndItsReadableValuesAreCarriedOver) {
  // Each cut is smaller than a page, so the last page is left incomplete while the earlier ones
  // are whole.
  for (int cut : {1, 2, 100}) {
    TempDir dir;
    fs::path path = dir / "prefs.sqlite";
    {
      auto prefs = OpenPrefsFile(path);
      prefs->SetInt("TotalCash", 500);
      for (int i = 0; i < 40; ++i) prefs->SetString("entry" + std::to_string(i), std::string(300, 'a'));
    }
    // A leftover log could still hold the pages about to be cut off, and the test would then not
    // be about a short file.
    ASSERT_FALSE(fs::exists(Suffixed(path, "-wal"))) << "a clean close checkpoints the log";
    fs::resize_file(path, fs::file_size(path) - cut);
    LogCapture log;
    // Opened without the own-path flag: unlike a text file, a damaged store is set aside here too.
    auto prefs = OpenPrefsFile(path);
    EXPECT_TRUE(prefs->persistent());
    EXPECT_TRUE(fs::exists(Suffixed(path, ".damaged-1"))) << cut;
    EXPECT_NE(log.WarningWith({"is damaged", "readable values"}), "") << cut << "\n" << log.All();
    EXPECT_TRUE(prefs->HasKey("TotalCash")) << cut;
  }
}

TEST(SqlitePrefs, AHotRollbackJournalIsRolledBackNotDropped) {
  TempDir dir;
  fs::path path = dir / "prefs.sqlite";
  {
    auto prefs = OpenPrefsFile(path);
    prefs->SetInt("TotalCash", 500);
    for (int i = 0; i < 40; ++i) prefs->SetString("entry" + std::to_string(i), std::string(300, 'a'));
  }
  // A writer in rollback-journal mode killed mid-transaction: its changes reached the file, the
  // journal holding the old pages stays behind.
  pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    sqlite3* db = nullptr;
    sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr);
    // A one-page cache forces changed pages out to the main file before any commit, and the old
    // pages go to the journal first. That leaves the file half changed, with the journal as the
    // only way back.
    sqlite3_exec(db,
                 "PRAGMA journal_mode = DELETE; PRAGMA cache_size = 1; BEGIN;"
                 "UPDATE prefs SET value = 1 WHERE key = 'TotalCash';"
                 "UPDATE prefs SET value = 'x' WHERE key LIKE 'entry%';",
                 nullptr, nullptr, nullptr);
    ::_exit(0);  // no commit, no close
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  // Confirms that the child really left a journal; its SQLite calls are not checked one by one.
  ASSERT_TRUE(fs::exists(Suffixed(path, "-journal")));
  LogCapture log;
  auto prefs = OpenPrefsFile(path);
  EXPECT_TRUE(prefs->persistent());
  // Ignoring or deleting the journal could leave the uncommitted 1 here and x in the entries.
  // Rolling it back restores 500 and the long strings.
  EXPECT_EQ(prefs->GetInt("TotalCash"), 500);
  EXPECT_EQ(prefs->GetString("entry3"), std::string(300, 'a'));
  EXPECT_FALSE(fs::exists(Suffixed(path, ".damaged-1"))) << log.All();
}

TEST(SqlitePrefs, MalformedRowsAreSkippedAndTheRestKept) {
  TempDir dir;
  fs::path path = dir / "prefs.sqlite";
  OpenPrefsFile(path)->SetInt("TotalCash", 300);
  // Each row breaks one rule: text under int, 5000000000 above the 32-bit maximum of 2147483647, a
  // negative number where a float's unsigned bit pattern belongs, and a number under string.
  RawDb(path).Exec(
      "INSERT INTO prefs VALUES ('textAsInt', 'int', 'abc'), ('tooBig', 'int', 5000000000),"
      "                         ('negativeBits', 'float', -1), ('intAsString', 'string', 5)");

  LogCapture log;
  auto prefs = OpenPrefsFile(path);
  EXPECT_TRUE(prefs->persistent());
  EXPECT_EQ(prefs->Keys(), std::vector<std::string>{"TotalCash"});
  EXPECT_EQ(prefs->GetInt("TotalCash"), 300);
  EXPECT_NE(log.WarningWith({"skipped 4 malformed", path.string()}), "") << log.All();
  // Bad rows alone do not make the file damaged, so it stays in place.
  EXPECT_FALSE(fs::exists(Suffixed(path, ".damaged-1")));
}

// ---- Files that cannot be written ----

TEST(SqlitePrefs, FolderThatCannotBeCreatedFallsBackToMemory) {
  TempDir dir;
  // A file in the folder's place makes creation fail even for root, so this test needs no change
  // of user.
  WriteFile(dir / "blocker", "a file where the folder should be");
  fs::path path = dir / "blocker" / "prefs.sqlite";

  LogCapture log;
  auto prefs = OpenPrefsFile(path);
  EXPECT_FALSE(prefs->persistent());
  EXPECT_NE(log.WarningWith({path.string(), "will not be kept"}), "") << log.All();
  prefs->SetInt("TotalCash", 450);
  EXPECT_EQ(prefs->GetInt("TotalCash"), 450);
  EXPECT_EQ(ReadFile(dir / "blocker"), "a file where the folder should be");
}

TEST(SqlitePrefs, UnwritableFolderWithoutAFileFallsBackToMemory) {
  TempDir dir;
  RunAsOrdinaryUser(dir.path(), [&] {
    fs::path folder = dir / "locked";
    fs::create_directory(folder);
    // Read and search permission without write: the folder can be listed, but nothing can be
    // created in it.
    fs::permissions(folder, fs::perms::owner_read | fs::perms::owner_exec);
    fs::path path = folder / "prefs.sqlite";

    LogCapture log;
    auto prefs = OpenPrefsFile(path);
    EXPECT_FALSE(prefs->persistent());
    EXPECT_NE(log.WarningWith({path.string(), "will not be kept"}), "") << log.All();
    prefs->SetFloat("Sensitivity", 0.9f);
    EXPECT_EQ(prefs->GetFloat("Sensitivity"), 0.9f);
    // A failed attempt must not leave a database or companion file behind.
    EXPECT_TRUE(fs::is_empty(folder));
  });
}

TEST(SqlitePrefs, UnwritableFolderStillShowsTheStoredProgress) {
  TempDir dir;
  RunAsOrdinaryUser(dir.path(), [&] {
    fs::path folder = dir / "locked";
    fs::create_directory(folder);
    fs::path path = folder / "prefs.sqlite";
    {
      auto prefs = OpenPrefsFile(path);
      prefs->SetInt("TotalCash", 450);
      prefs->SetFloat("Sensitivity", 0.5f);
    }
    const std::string before = ReadFile(path);
    fs::permissions(folder, fs::perms::owner_read | fs::perms::owner_exec);

    LogCapture log;
    // A database in WAL mode normally wants companion files beside it, which the folder now
    // forbids. The stored values must be shown all the same, though the store cannot persist.
    auto prefs = OpenPrefsFile(path);
    EXPECT_FALSE(prefs->persistent());
    EXPECT_NE(log.WarningWith({path.string(), "will not be kept"}), "") << log.All();
    EXPECT_EQ(prefs->GetInt("TotalCash"), 450);
    EXPECT_EQ(prefs->GetFloat("Sensitivity"), 0.5f);
    // The change lives in memory for this run, and the checks below confirm that the file keeps
    // its old bytes.
    prefs->SetInt("TotalCash", 600);
    EXPECT_EQ(prefs->GetInt("TotalCash"), 600);
    EXPECT_EQ(FolderListing(folder), std::vector<std::string>{"prefs.sqlite"});
    EXPECT_EQ(ReadFile(path), before);
  });
}

TEST(SqlitePrefs, ReadOnlyFileIsReplacedByAWritableCopyOfItsValues) {
  TempDir dir;
  RunAsOrdinaryUser(dir.path(), [&] {
    fs::path path = dir / "prefs.sqlite";
    {
      auto prefs = OpenPrefsFile(path);
      prefs->SetInt("TotalLevelsUnlock_1", 5);
      prefs->SetString("_Equiped", "M191");
    }
    // Only the file is locked, not its folder. Renaming needs permission on the folder, so the
    // original can be moved aside and a writable copy made under its name.
    fs::permissions(path, fs::perms::owner_read);

    LogCapture log;
    auto prefs = OpenPrefsFile(path);
    EXPECT_TRUE(prefs->persistent());
    EXPECT_NE(log.WarningWith({path.string() + " ", Suffixed(path, ".damaged-1").string()}), "") << log.All();
    EXPECT_EQ(prefs->GetInt("TotalLevelsUnlock_1"), 5);
    EXPECT_EQ(prefs->GetString("_Equiped"), "M191");
    prefs->SetInt("TotalCash", 100);
    prefs.reset();

    // Opening once more shows that both the carried-over values and the new one reached the
    // replacement file.
    prefs = OpenPrefsFile(path);
    EXPECT_EQ(prefs->GetInt("TotalLevelsUnlock_1"), 5);
    EXPECT_EQ(prefs->GetInt("TotalCash"), 100);
  });
}

// ---- Another process using the file ----

TEST(SqlitePrefs, AWriteBlockedByAnotherConnectionHoldsForTheRunAndIsRetried) {
  TempDir dir;
  fs::path path = dir / "prefs.sqlite";
  auto prefs = OpenPrefsFile(path);
  prefs->SetInt("TotalCash", 100);
  prefs->SetInt("IsSoundOn", 1);

  LogCapture log;
  {
    RawDb other(path);
    other.Exec("BEGIN IMMEDIATE");  // holds the write lock
    prefs->SetInt("TotalCash", 450);
    prefs->DeleteKey("IsSoundOn");
    EXPECT_NE(log.WarningWith({"\"TotalCash\"", path.string()}), "") << log.All();
    EXPECT_NE(log.WarningWith({"\"IsSoundOn\"", path.string()}), "") << log.All();
    // The failed write still counts for this run: memory has 450 while the file has 100.
    EXPECT_EQ(prefs->GetInt("TotalCash"), 450);
    EXPECT_FALSE(prefs->HasKey("IsSoundOn"));
    other.Exec("ROLLBACK");
  }

  // The same writes again: nothing changes in memory, but the file still needs them.
  log.Clear();
  // A store that skipped values already equal in memory would leave 100 and IsSoundOn in the file,
  // and the reopened store below would show them.
  prefs->SetInt("TotalCash", 450);
  prefs->DeleteKey("IsSoundOn");
  EXPECT_TRUE(log.warnings().empty()) << log.All();
  prefs.reset();
  prefs = OpenPrefsFile(path);
  EXPECT_EQ(prefs->GetInt("TotalCash"), 450);
  EXPECT_FALSE(prefs->HasKey("IsSoundOn"));
}

TEST(SqlitePrefs, AFileLockedByAnotherProgramIsNotTreatedAsDamaged) {
  TempDir dir;
  fs::path path = dir / "prefs.sqlite";
  OpenPrefsFile(path)->SetInt("TotalCash", 450);
  {
    RawDb other(path);
    // Takes the file exclusively, so the store cannot read it at all, unlike the write lock in the
    // previous test.
    other.Exec("PRAGMA locking_mode = EXCLUSIVE; BEGIN EXCLUSIVE; SELECT count(*) FROM prefs;");

    LogCapture log;
    auto prefs = OpenPrefsFile(path);
    EXPECT_FALSE(prefs->persistent());
    EXPECT_NE(log.WarningWith({path.string(), "will not be kept"}), "") << log.All();
    // Being locked out says nothing about the content, so the file must not be moved from under
    // the other program.
    EXPECT_FALSE(fs::exists(Suffixed(path, ".damaged-1")));
    other.Exec("COMMIT");
  }
  // With the other connection closed, the same file opens normally and still has its value.
  auto prefs = OpenPrefsFile(path);
  EXPECT_TRUE(prefs->persistent());
  EXPECT_EQ(prefs->GetInt("TotalCash"), 450);
}

// ---- Default location ----

class EnvGuard {
 public:
  // Keeps the pointer, not a copy, so the name must outlive the guard; the string literals used
  // here do.
  explicit EnvGuard(const char* name) : name_(name) {
    if (const char* v = std::getenv(name)) saved_ = v;
  }
  ~EnvGuard() {
    if (saved_) setenv(name_, saved_->c_str(), 1);
    else unsetenv(name_);
  }
  // No value removes the variable, while an empty string sets it to empty. The test needs both
  // states.
  void Set(const std::optional<std::string>& value) {
    if (value) setenv(name_, value->c_str(), 1);
    else unsetenv(name_);
  }

 private:
  const char* name_;
  std::optional<std::string> saved_;
};

TEST(DefaultPrefsPath, FollowsXdgDataHomeElseHome) {
  struct Case {
    std::optional<std::string> xdg;  // relative to the temp folder when it starts with '/'
    std::string expected;            // relative to the temp folder
  };
  const Case cases[] = {
      {"/xdg", "xdg/frontline/prefs.sqlite"},
      {std::nullopt, "home/.local/share/frontline/prefs.sqlite"},
      {"", "home/.local/share/frontline/prefs.sqlite"},
      {"relative/data", "home/.local/share/frontline/prefs.sqlite"},  // not absolute: ignored
  };
  for (const Case& c : cases) {
    TempDir dir;
    // Declared after the folder, so both variables are restored before the folder is deleted.
    EnvGuard xdg("XDG_DATA_HOME"), home("HOME");
    // HOME is set in the first case as well, which shows that an absolute XDG_DATA_HOME wins over
    // it.
    home.Set((dir / "home").string());
    std::optional<std::string> xdgValue = c.xdg;
    // Turns "/xdg" into a folder inside the temporary one. The empty and the relative value are
    // passed on unchanged, as they are what those cases test.
    if (xdgValue && xdgValue->starts_with("/")) xdgValue = dir.path().string() + *xdgValue;
    xdg.Set(xdgValue);

    fs::path got = DefaultPrefsPath();
    EXPECT_EQ(got, dir / c.expected) << "XDG_DATA_HOME=" << xdgValue.value_or("(unset)");
    // The temporary folder starts out empty, so the parent folder can exist only because
    // DefaultPrefsPath created it.
    EXPECT_TRUE(fs::is_directory(got.parent_path())) << got;
  }
}

}  // namespace
}  // namespace fl
