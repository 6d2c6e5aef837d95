// SqlitePrefs: the preference store kept in one SQLite file (what OpenPrefsFile returns when the
// file is usable).
//
// File layout: one table, `prefs(key TEXT PRIMARY KEY, type TEXT, value)`, with `type` one of
// 'int', 'float', 'string'. Ints are stored as integers; floats as the integer value of their 32
// IEEE bits (so -0, infinities and NaN payloads survive, which a REAL column would not keep);
// strings as text of their exact bytes. The file is marked with its own application id and schema
// version; a file without them (another program's database) counts as damaged.
//
// Contract:
// - All rows are read into the MemoryPrefs cache at open; reads never touch the file.
// - Every Set/Delete is one autocommit transaction, committed before the call returns. Keys and
//   values are always bound parameters; the two statements are prepared once and reused.
// - Durability: WAL journal with synchronous=NORMAL. A committed write is in the -wal file (handed
//   to the operating system) when the call returns, so it survives the process crashing, exiting
//   without clean-up or being killed at any point.
//   It is NOT safe against power loss or an operating-system crash before the system writes its
//   cache back: the most recent commits may then be lost (the file stays consistent, never half a
//   write). It is not safe against another process writing the same file while this store is open
//   (the cache goes stale and the last writer wins per key), nor against the file being deleted or
//   replaced while open, nor on file systems without working POSIX locks and shared memory (some
//   network mounts), which WAL needs.
// - A write that fails (disk full, the file locked by another process for longer than a short
//   busy wait) is logged and holds in memory for the run; the next write of that key retries.
#pragma once

#include <filesystem>
#include <memory>
#include <string_view>

#include "platform/prefs/memory/memory_prefs.h"

struct sqlite3;
struct sqlite3_stmt;

namespace fl {

class SqlitePrefs final : public MemoryPrefs {
 public:
  // An open, checked database and its cached statements; made by OpenPrefsFile.
  struct Connection;

  SqlitePrefs(std::filesystem::path path, std::unique_ptr<Connection> connection, PrefMap entries);
  ~SqlitePrefs() override;

  bool persistent() const override { return true; }
  const std::filesystem::path& path() const { return path_; }

  // Writes every entry of `values` through the normal write path (used to carry values over from
  // a file that could be read but not written).
  void Import(const PrefMap& values);

 protected:
  bool Store(std::string_view key, const PrefValue& value) override;
  bool Erase(std::string_view key) override;

 private:
  bool Run(sqlite3_stmt* statement, std::string_view key, const char* what);

  std::filesystem::path path_;
  std::unique_ptr<Connection> connection_;
};

}  // namespace fl
