#include "platform/prefs/sqlite/sqlite_prefs.h"

#include <sqlite3.h>

#include <bit>
#include <cerrno>
#include <cstdio>
#include <cstdint>
#include <cstring>
#include <limits>
#include <optional>
#include <string>
#include <system_error>
#include <utility>

#include "platform/core/log.h"

namespace fl {
namespace {

namespace fs = std::filesystem;

// "FLPF" in the database header marks a file as ours.
constexpr std::int64_t kApplicationId = 0x464C5046;
constexpr std::int64_t kSchemaVersion = 1;
// Another process may hold the write lock for a moment; wait that long before giving up a write.
constexpr int kBusyTimeoutMs = 200;

const char* const kTypeNames[] = {"int", "float", "string"};

const char* const kCreateSchema =
    "BEGIN;"
    "CREATE TABLE prefs("
    "  key TEXT PRIMARY KEY NOT NULL,"
    "  type TEXT NOT NULL CHECK (type IN ('int', 'float', 'string')),"
    "  value NOT NULL"
    ") WITHOUT ROWID;"
    "PRAGMA application_id = 1179406406;"  // kApplicationId
    "PRAGMA user_version = 1;"             // kSchemaVersion
    "COMMIT;";
static_assert(kApplicationId == 1179406406);

const char* const kSelectAll = "SELECT key, type, value FROM prefs";
const char* const kUpsert =
    "INSERT INTO prefs(key, type, value) VALUES (?1, ?2, ?3) "
    "ON CONFLICT(key) DO UPDATE SET type = excluded.type, value = excluded.value";
const char* const kDelete = "DELETE FROM prefs WHERE key = ?1";

// The sidecar files SQLite keeps beside a database; they belong to it and move with it.
const char* const kSidecars[] = {"-wal", "-shm", "-journal"};

fs::path WithSuffix(const fs::path& path, std::string_view suffix) {
  fs::path p = path;
  p += std::string(suffix);
  return p;
}

bool Exists(const fs::path& path) {
  std::error_code ec;
  return fs::exists(fs::symlink_status(path, ec));
}

// Only a regular file (or nothing at all) is ever opened, moved or created: a device, FIFO,
// socket or folder given as the preference file is left alone.
bool NothingOrRegularFile(const fs::path& path) {
  std::error_code ec;
  fs::file_status st = fs::status(path, ec);
  if (ec || !fs::exists(st)) return !fs::is_symlink(fs::symlink_status(path, ec));  // a dangling link is refused
  return fs::is_regular_file(st);
}

// The first 16 bytes of every SQLite database.
bool HasDatabaseHeader(const fs::path& path) {
  std::FILE* f = std::fopen(path.c_str(), "rb");
  if (!f) return false;
  char head[16] = {};
  size_t n = std::fread(head, 1, sizeof head, f);
  std::fclose(f);
  return n == sizeof head && std::memcmp(head, "SQLite format 3\0", 16) == 0;
}

bool AnyFileAt(const fs::path& path) {
  if (Exists(path)) return true;
  for (const char* s : kSidecars) {
    if (Exists(WithSuffix(path, s))) return true;
  }
  return false;
}

// What stopped an open, which decides what may be done with the file.
enum class Failure {
  None,
  Damaged,     // not a database, corrupt, or not ours: move it aside
  Unwritable,  // readable perhaps, but it cannot be written here (read-only, cannot open)
  Transient,   // busy, locked, disk full, out of memory: the file is fine, leave it alone
};

Failure Classify(int rc) {
  switch (rc & 0xff) {
    case SQLITE_OK:
      return Failure::None;
    case SQLITE_BUSY:
    case SQLITE_LOCKED:
    case SQLITE_FULL:
    case SQLITE_NOMEM:
    case SQLITE_INTERRUPT:
      return Failure::Transient;
    case SQLITE_READONLY:
    case SQLITE_CANTOPEN:
    case SQLITE_PERM:
    case SQLITE_AUTH:
      return Failure::Unwritable;
    default:
      return Failure::Damaged;
  }
}

struct Status {
  int rc = SQLITE_OK;
  std::string reason;
  bool ok() const { return rc == SQLITE_OK; }
};

Status Fail(int rc, std::string reason) { return Status{rc == SQLITE_OK ? SQLITE_ERROR : rc, std::move(reason)}; }

// A file cut short passes SQLite's quick check when the lost bytes held values only: its size
// must be a whole number of pages, and without a log beside it the page count of its header.
Status CheckFileSize(const fs::path& path) {
  std::error_code ec;
  uintmax_t size = fs::file_size(path, ec);
  if (ec || size == 0) return {};
  std::FILE* f = std::fopen(path.c_str(), "rb");
  if (!f) return {};
  unsigned char head[100] = {};
  size_t n = std::fread(head, 1, sizeof head, f);
  std::fclose(f);
  if (n < sizeof head) return Fail(SQLITE_CORRUPT, "the file is cut short (" + std::to_string(size) + " bytes)");
  auto be32 = [&](int at) {
    return (uint32_t{head[at]} << 24) | (uint32_t{head[at + 1]} << 16) | (uint32_t{head[at + 2]} << 8) | head[at + 3];
  };
  uint32_t pageSize = (uint32_t{head[16]} << 8) | head[17];
  if (pageSize == 1) pageSize = 65536;
  if (pageSize < 512 || (pageSize & (pageSize - 1)) != 0) return Fail(SQLITE_CORRUPT, "bad page size in the header");
  if (size % pageSize != 0)
    return Fail(SQLITE_CORRUPT, "the file size " + std::to_string(size) + " is not a whole number of " +
                                    std::to_string(pageSize) + "-byte pages");
  // The header's page count holds when its "valid for" counter matches the change counter.
  uint32_t pages = be32(28);
  bool countValid = pages != 0 && be32(92) == be32(24);
  if (countValid && !Exists(WithSuffix(path, "-wal")) && uintmax_t{pages} * pageSize != size)
    return Fail(SQLITE_CORRUPT, "the file holds " + std::to_string(size / pageSize) + " pages, its header says " +
                                    std::to_string(pages));
  return {};
}

Status FailFrom(sqlite3* db, int rc) {
  std::string reason = db ? sqlite3_errmsg(db) : sqlite3_errstr(rc);
  // For a failed read or write, what the system said is the useful part.
  if (db && (rc & 0xff) == SQLITE_IOERR && sqlite3_system_errno(db) != 0) {
    reason += ": " + std::generic_category().message(sqlite3_system_errno(db));
  }
  return Fail(rc, reason);
}

struct StatementDeleter {
  void operator()(sqlite3_stmt* s) const { sqlite3_finalize(s); }
};
using Statement = std::unique_ptr<sqlite3_stmt, StatementDeleter>;

Status Prepare(sqlite3* db, const char* sql, Statement& out) {
  sqlite3_stmt* s = nullptr;
  int rc = sqlite3_prepare_v3(db, sql, -1, SQLITE_PREPARE_PERSISTENT, &s, nullptr);
  out.reset(s);
  return rc == SQLITE_OK ? Status{} : FailFrom(db, rc);
}

// Runs a statement that yields one row and returns its first column (text or integer).
Status QueryOne(sqlite3* db, const char* sql, std::string* text, std::int64_t* number) {
  Statement s;
  if (Status st = Prepare(db, sql, s); !st.ok()) return st;
  int rc = sqlite3_step(s.get());
  if (rc != SQLITE_ROW) return rc == SQLITE_DONE ? Fail(SQLITE_ERROR, std::string(sql) + " gave no row") : FailFrom(db, rc);
  if (text) {
    const unsigned char* t = sqlite3_column_text(s.get(), 0);
    *text = t ? reinterpret_cast<const char*>(t) : "";
  }
  if (number) *number = sqlite3_column_int64(s.get(), 0);
  return {};
}

Status Exec(sqlite3* db, const char* sql) {
  int rc = sqlite3_exec(db, sql, nullptr, nullptr, nullptr);
  return rc == SQLITE_OK ? Status{} : FailFrom(db, rc);
}

std::string ColumnBytes(sqlite3_stmt* s, int column) {
  // Text pointer first, then its length: the documented order that avoids a conversion.
  const unsigned char* p = sqlite3_column_text(s, column);
  int n = sqlite3_column_bytes(s, column);
  return p ? std::string(reinterpret_cast<const char*>(p), static_cast<std::size_t>(n)) : std::string();
}

// Reads one row's value; nothing when the row does not hold what its type column says.
std::optional<PrefValue> RowValue(sqlite3_stmt* s) {
  std::string type = ColumnBytes(s, 1);
  int storage = sqlite3_column_type(s, 2);
  if (type == "int" && storage == SQLITE_INTEGER) {
    std::int64_t v = sqlite3_column_int64(s, 2);
    if (v < std::numeric_limits<std::int32_t>::min() || v > std::numeric_limits<std::int32_t>::max()) return {};
    return PrefValue(static_cast<std::int32_t>(v));
  }
  if (type == "float" && storage == SQLITE_INTEGER) {
    std::int64_t v = sqlite3_column_int64(s, 2);
    if (v < 0 || v > std::numeric_limits<std::uint32_t>::max()) return {};
    return PrefValue(std::bit_cast<float>(static_cast<std::uint32_t>(v)));
  }
  if (type == "string" && (storage == SQLITE_TEXT || storage == SQLITE_BLOB)) return PrefValue(ColumnBytes(s, 2));
  return {};
}

// Checks that the open database is sound and ours and reads every row. `empty` is set for a file
// that holds no database yet (new or zero-length), which is fine to initialise.
Status Inspect(sqlite3* db, const fs::path& path, PrefMap& entries, bool& empty) {
  std::string check;
  if (Status st = QueryOne(db, "PRAGMA quick_check(1)", &check, nullptr); !st.ok()) return st;
  if (check != "ok") return Fail(SQLITE_CORRUPT, "integrity check failed: " + check);

  std::int64_t tables = 0, appId = 0, version = 0;
  if (Status st = QueryOne(db, "SELECT count(*) FROM sqlite_schema", nullptr, &tables); !st.ok()) return st;
  if (Status st = QueryOne(db, "PRAGMA application_id", nullptr, &appId); !st.ok()) return st;
  if (Status st = QueryOne(db, "PRAGMA user_version", nullptr, &version); !st.ok()) return st;
  empty = tables == 0 && appId == 0 && version == 0;
  if (empty) return {};
  if (appId != kApplicationId) return Fail(SQLITE_CORRUPT, "not a preference store (application id " + std::to_string(appId) + ")");
  if (version != kSchemaVersion) return Fail(SQLITE_CORRUPT, "unknown schema version " + std::to_string(version));

  Statement select;
  if (Status st = Prepare(db, kSelectAll, select); !st.ok()) return Fail(SQLITE_CORRUPT, "wrong schema: " + st.reason);
  int skipped = 0;
  int rc;
  while ((rc = sqlite3_step(select.get())) == SQLITE_ROW) {
    std::optional<PrefValue> value = RowValue(select.get());
    if (!value) {
      ++skipped;
      continue;
    }
    entries.insert_or_assign(ColumnBytes(select.get(), 0), std::move(*value));
  }
  if (rc != SQLITE_DONE) return FailFrom(db, rc);
  if (skipped > 0) {
    LogWarning("Prefs: skipped " + std::to_string(skipped) + " malformed entries in " + path.string());
  }
  return {};
}

// A rollback journal left by a writer killed mid-transaction must be rolled back before the file
// is read, which only a connection that may write can do: open one, read the schema (SQLite
// rolls the journal back on that first read) and close it.
void RollBackHotJournal(const fs::path& path);

struct DatabaseCloser {
  void operator()(sqlite3* db) const { sqlite3_close_v2(db); }
};
using Database = std::unique_ptr<sqlite3, DatabaseCloser>;

Status OpenDatabase(const std::string& filename, int flags, Database& out) {
  sqlite3* raw = nullptr;
  int rc = sqlite3_open_v2(filename.c_str(), &raw, flags | SQLITE_OPEN_NOMUTEX, nullptr);
  out.reset(raw);
  if (rc != SQLITE_OK) return FailFrom(raw, rc);
  sqlite3_extended_result_codes(raw, 1);
  sqlite3_busy_timeout(raw, kBusyTimeoutMs);
  return {};
}

// A file: URI for `path`, with everything but unreserved characters and '/' percent-encoded.
std::string FileUri(const fs::path& path, std::string_view query) {
  std::error_code ec;
  fs::path abs = fs::absolute(path, ec);
  std::string uri = "file:";
  const char* hex = "0123456789ABCDEF";
  for (unsigned char c : (ec ? path : abs).string()) {
    bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '/' ||
                 c == '-' || c == '_' || c == '.' || c == '~';
    if (plain) {
      uri += static_cast<char>(c);
    } else {
      uri += '%';
      uri += hex[c >> 4];
      uri += hex[c & 15];
    }
  }
  uri += '?';
  uri += query;
  return uri;
}

void RollBackHotJournal(const fs::path& path) {
  if (!Exists(WithSuffix(path, "-journal")) || !HasDatabaseHeader(path)) return;
  Database db;
  if (!OpenDatabase(path.string(), SQLITE_OPEN_READWRITE, db).ok()) return;
  sqlite3_exec(db.get(), "SELECT count(*) FROM sqlite_schema", nullptr, nullptr, nullptr);
}

// Checks and reads a file through a read-only connection. Unlike a writable one, it never
// checkpoints or deletes a -wal file on closing, so a damaged file and its log stay as they were.
Status InspectReadOnly(const std::string& filename, int extraFlags, const fs::path& path, PrefMap& entries, bool& empty) {
  Database db;
  if (Status st = OpenDatabase(filename, SQLITE_OPEN_READONLY | extraFlags, db); !st.ok()) return st;
  return Inspect(db.get(), path, entries, empty);
}

// Reads the values of a file that cannot be opened for writing, so that a run that cannot keep
// progress still shows what was kept before. Empty when even that fails.
PrefMap ReadOnlyLoad(const fs::path& path) {
  std::vector<std::string> uris = {FileUri(path, "mode=ro")};
  // Without a -wal file the main file is complete, and opening it as immutable needs no -shm
  // (which an unwritable folder cannot get).
  if (!Exists(WithSuffix(path, "-wal"))) uris.push_back(FileUri(path, "immutable=1"));
  for (const std::string& uri : uris) {
    PrefMap entries;
    bool empty = false;
    if (InspectReadOnly(uri, SQLITE_OPEN_URI, path, entries, empty).ok()) return entries;
  }
  return {};
}

}  // namespace

struct SqlitePrefs::Connection {
  Database db;
  Statement upsert;
  Statement erase;
};

namespace {

// The outcome of trying to open a file for use.
struct Attempt {
  std::unique_ptr<SqlitePrefs::Connection> connection;  // set on success
  PrefMap entries;      // the file's values
  bool loaded = false;  // entries were read from a sound file (also when the open failed later)
  Failure failure = Failure::None;
  std::string reason;
};

Attempt Connect(const fs::path& path) {
  Attempt a;
  auto fail = [&](const Status& st) {
    a.failure = Classify(st.rc);
    a.reason = st.reason;
    return std::move(a);
  };
  // An existing file is checked and read first without the right to change it; only a sound file
  // is then opened for writing.
  bool empty = true;
  if (AnyFileAt(path)) {
    RollBackHotJournal(path);
    if (Status st = InspectReadOnly(path.string(), 0, path, a.entries, empty); !st.ok()) return fail(st);
    a.loaded = !empty;
    if (Status st = CheckFileSize(path); !empty && !st.ok()) return fail(st);  // damaged, its values still read
  }
  auto c = std::make_unique<SqlitePrefs::Connection>();
  if (Status st = OpenDatabase(path.string(), SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, c->db); !st.ok()) return fail(st);
  sqlite3* db = c->db.get();
  if (sqlite3_db_readonly(db, "main") == 1) return fail(Fail(SQLITE_READONLY, "the file is read-only"));
  std::string mode;
  if (Status st = QueryOne(db, "PRAGMA journal_mode = WAL", &mode, nullptr); !st.ok()) return fail(st);
  if (mode != "wal") return fail(Fail(SQLITE_CANTOPEN, "cannot keep a write-ahead log (journal mode " + mode + ")"));
  if (Status st = Exec(db, "PRAGMA synchronous = NORMAL"); !st.ok()) return fail(st);
  if (empty) {
    if (Status st = Exec(db, kCreateSchema); !st.ok()) {
      sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
      return fail(st);
    }
  }
  for (auto [sql, statement] : {std::pair{kUpsert, &c->upsert}, std::pair{kDelete, &c->erase}}) {
    if (Status st = Prepare(db, sql, *statement); !st.ok()) {
      a.loaded = false;  // not our table after all: nothing in it is trusted
      return fail(Fail(SQLITE_CORRUPT, "wrong schema: " + st.reason));
    }
  }
  a.connection = std::move(c);
  return a;
}

// Renames the file and its sidecars to `<path>.damaged-<n>` (with the same suffixes, so SQLite
// still finds the log of the set-aside copy), n being the first number not yet used.
std::optional<fs::path> MoveAside(const fs::path& path, std::string& error) {
  fs::path aside;
  for (int n = 1;; ++n) {
    if (n > 100000) {
      error = "too many set-aside copies";
      return std::nullopt;
    }
    aside = WithSuffix(path, ".damaged-" + std::to_string(n));
    if (!AnyFileAt(aside)) break;
  }
  std::error_code ec;
  if (Exists(path)) {
    fs::rename(path, aside, ec);
    if (ec) {
      error = ec.message();
      return std::nullopt;
    }
  }
  for (const char* s : kSidecars) {
    fs::path from = WithSuffix(path, s);
    if (!Exists(from)) continue;
    fs::rename(from, WithSuffix(aside, s), ec);
    // A log left behind would be replayed into the fresh file: remove it, or give up.
    if (ec) fs::remove_all(from, ec);
    if (ec) {
      error = "cannot move " + from.string() + ": " + ec.message();
      return std::nullopt;
    }
  }
  return aside;
}

// SQLite says only "unable to open database file" when it cannot create one; the system's reason
// (permission denied, read-only file system...) comes from trying to create the file directly.
std::string WhyNoNewFile(const fs::path& path, const std::string& reason) {
  errno = 0;
  if (std::FILE* f = std::fopen(path.c_str(), "wx")) {
    std::fclose(f);
    std::error_code ec;
    fs::remove(path, ec);
    return reason;
  }
  return errno != 0 ? reason + ": " + std::generic_category().message(errno) : reason;
}

std::unique_ptr<Prefs> MemoryFallback(const fs::path& path, const std::string& why, PrefMap values) {
  std::string line = "Prefs: " + why + "; progress will not be kept after this run (using memory instead of " +
                     path.string() + ")";
  if (!values.empty()) line += "; the " + std::to_string(values.size()) + " values read from it stay in use";
  LogWarning(line);
  return std::make_unique<MemoryPrefs>(std::move(values));
}

}  // namespace

SqlitePrefs::SqlitePrefs(fs::path path, std::unique_ptr<Connection> connection, PrefMap entries)
    : MemoryPrefs(std::move(entries)), path_(std::move(path)), connection_(std::move(connection)) {}

SqlitePrefs::~SqlitePrefs() = default;

void SqlitePrefs::Import(const PrefMap& values) {
  for (const auto& [key, value] : values) Set(key, value);
}

bool SqlitePrefs::Store(std::string_view key, const PrefValue& value) {
  sqlite3_stmt* s = connection_->upsert.get();
  sqlite3_bind_text(s, 2, kTypeNames[value.index()], -1, SQLITE_STATIC);
  if (const std::int32_t* i = std::get_if<std::int32_t>(&value)) {
    sqlite3_bind_int64(s, 3, *i);
  } else if (const float* f = std::get_if<float>(&value)) {
    sqlite3_bind_int64(s, 3, std::bit_cast<std::uint32_t>(*f));
  } else {
    const std::string& text = std::get<std::string>(value);
    // A null pointer would bind SQL NULL, so an empty string binds "" explicitly.
    sqlite3_bind_text64(s, 3, text.empty() ? "" : text.data(), text.size(), SQLITE_STATIC, SQLITE_UTF8);
  }
  return Run(s, key, "save");
}

bool SqlitePrefs::Erase(std::string_view key) { return Run(connection_->erase.get(), key, "delete"); }

// Binds the key as parameter 1, runs the statement as its own transaction and resets it.
bool SqlitePrefs::Run(sqlite3_stmt* s, std::string_view key, const char* what) {
  sqlite3_bind_text64(s, 1, key.empty() ? "" : key.data(), key.size(), SQLITE_STATIC, SQLITE_UTF8);
  int rc = sqlite3_step(s);
  std::string error = rc == SQLITE_DONE ? std::string() : sqlite3_errmsg(connection_->db.get());
  sqlite3_reset(s);
  sqlite3_clear_bindings(s);
  if (rc == SQLITE_DONE) return true;
  LogWarning("Prefs: could not " + std::string(what) + " \"" + std::string(key) + "\" in " + path_.string() + " (" +
             error + "); the change holds for this run only");
  return false;
}

std::string PrefsPathProblem(const fs::path& path) {
  if (!NothingOrRegularFile(path)) return path.string() + " is not a regular file";
  for (const char* s : kSidecars)
    if (!NothingOrRegularFile(WithSuffix(path, s))) return WithSuffix(path, s).string() + " is not a regular file";
  return {};
}

std::unique_ptr<Prefs> OpenPrefsFile(const fs::path& path, bool gamesOwnPath) {
  if (std::string problem = PrefsPathProblem(path); !problem.empty())
    return MemoryFallback(path, "will not use " + problem + " (left untouched)", {});
  std::error_code ec;
  if (path.has_parent_path() && !fs::is_directory(path.parent_path(), ec)) {
    fs::create_directories(path.parent_path(), ec);
    if (ec) return MemoryFallback(path, "cannot create the folder " + path.parent_path().string() + " (" + ec.message() + ")", {});
  }

  bool existed = AnyFileAt(path);
  Attempt first = Connect(path);
  if (first.connection) return std::make_unique<SqlitePrefs>(path, std::move(first.connection), std::move(first.entries));

  if (fs::is_directory(path, ec)) first.reason = "a folder is in the way";
  std::string problem = "cannot use " + path.string() + " (" + first.reason + ")";
  if (!existed) return MemoryFallback(path, "cannot create " + path.string() + " (" + WhyNoNewFile(path, first.reason) + ")", {});
  if (first.failure == Failure::Transient) return MemoryFallback(path, problem, std::move(first.entries));

  // A file that is not a database at all is someone else's, named by mistake: never move it,
  // unless it sits where the game keeps its own.
  if (!gamesOwnPath && Exists(path) && fs::file_size(path, ec) > 0 && !HasDatabaseHeader(path))
    return MemoryFallback(path, problem + "; it is not a database, so it is left as it is", {});

  // The file is damaged or cannot be written here: set it aside and start a fresh one. Values read
  // from it (a sound but unwritable file, or a damaged one that still reads) are carried over.
  bool carry = first.loaded;
  std::string moveError;
  std::optional<fs::path> aside = MoveAside(path, moveError);
  if (!aside) {
    PrefMap values = carry ? std::move(first.entries) : ReadOnlyLoad(path);
    return MemoryFallback(path, problem + " and cannot be moved aside (" + moveError + ")", std::move(values));
  }
  Attempt fresh = Connect(path);
  if (!fresh.connection) {
    LogWarning("Prefs: moved " + path.string() + " (" + first.reason + ") to " + aside->string());
    return MemoryFallback(path, "cannot create " + path.string() + " (" + fresh.reason + ")",
                          carry ? std::move(first.entries) : PrefMap{});
  }
  auto store = std::make_unique<SqlitePrefs>(path, std::move(fresh.connection), std::move(fresh.entries));
  if (carry) {
    store->Import(first.entries);
    const char* what = first.failure == Failure::Damaged ? " is damaged (" : " cannot be written (";
    LogWarning("Prefs: " + path.string() + what + first.reason + "); moved it to " + aside->string() +
               " and copied its " + std::to_string(first.entries.size()) + " readable values into a fresh file");
  } else {
    const char* what = first.failure == Failure::Damaged ? " is damaged (" : " cannot be opened (";
    LogWarning("Prefs: " + path.string() + what + first.reason + "); moved it to " + aside->string() +
               " and started with fresh progress");
  }
  return store;
}

}  // namespace fl
