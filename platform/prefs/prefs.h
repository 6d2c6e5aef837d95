// Prefs: the persistent key-value preference store that holds the player's progress.
//
// Contract:
// - An entry is addressed by a string key (any bytes, UTF-8 in practice; the empty key is a key
//   like any other) and holds exactly one of: a 32-bit signed int, a 32-bit float or a string.
//   Writing a key replaces whatever it held, whatever its type.
// - Reading an absent key, or a key that holds a value of another type, returns the caller's
//   default. An int is never read as a float or the other way round.
// - Floats round-trip bit for bit (-0, infinities, NaN payloads included); strings keep every byte
//   (embedded NULs too).
// - Every Set/Delete has reached the store's backing when it returns; there is nothing to flush.
//   How durable that is depends on the backend (the file store's header says what it survives).
//   A write that fails is logged with fl::LogWarning and still holds for the rest of the run; the
//   next write of that key tries again.
// - Reads are cheap (served from memory), so callers may read every frame.
// - Failures never throw and never reach the player: a damaged or unusable file is replaced by a
//   fresh store (or, failing that, a memory-only one), with a log line saying what happened.
// - The store is main-thread only, like the rest of the engine. It does not see changes made to
//   its file by another process while it is open; run one game at a time per file.
// - The store is owned by whoever opened it (normally the Engine, as a service); callers hold it by
//   reference and must not use it after it is destroyed.
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace fl {

// The kind of value a key holds.
enum class PrefType { Int, Float, String };

class Prefs {
 public:
  virtual ~Prefs() = default;

  virtual std::int32_t GetInt(std::string_view key, std::int32_t defaultValue = 0) const = 0;
  virtual float GetFloat(std::string_view key, float defaultValue = 0.0f) const = 0;
  virtual std::string GetString(std::string_view key, std::string_view defaultValue = "") const = 0;

  virtual void SetInt(std::string_view key, std::int32_t value) = 0;
  virtual void SetFloat(std::string_view key, float value) = 0;
  virtual void SetString(std::string_view key, std::string_view value) = 0;

  // True when the key holds a value of any type.
  virtual bool HasKey(std::string_view key) const = 0;
  // Removes the key; removing an absent key does nothing.
  virtual void DeleteKey(std::string_view key) = 0;

  // Every key, in byte order (for debug dumps).
  virtual std::vector<std::string> Keys() const = 0;
  // The type the key holds, or nothing when it is absent.
  virtual std::optional<PrefType> TypeOf(std::string_view key) const = 0;

  // False when writes live only in memory and end with the run (the memory store, or a file store
  // that had to fall back to memory).
  virtual bool persistent() const = 0;
};

// An empty store that lives only in memory (unit tests, headless runs that must not touch disk).
std::unique_ptr<Prefs> OpenMemoryPrefs();

// The store kept in the SQLite file at `path` (created when absent). Never fails: a damaged file is
// moved aside and a fresh one started; if no file can be written, a memory store is returned.
// Only a regular file, or a path where nothing is yet, is ever opened, moved or created (anything
// else gives a memory store, the path untouched). A damaged file is moved aside only when it
// starts with the database header or `gamesOwnPath` says it is the game's own default file: an
// unrelated file named by mistake is never moved. A file whose size does not match its pages is
// damaged; the values still readable from it are carried into the fresh file.
std::unique_ptr<Prefs> OpenPrefsFile(const std::filesystem::path& path, bool gamesOwnPath = false);
// Why `path` cannot be a preference file (it exists and is not a regular file), or "".
std::string PrefsPathProblem(const std::filesystem::path& path);

// $XDG_DATA_HOME/frontline/prefs.sqlite when XDG_DATA_HOME is an absolute path, else
// $HOME/.local/share/frontline/prefs.sqlite. Creates the folder (a failure is logged and left for
// OpenPrefsFile to handle).
std::filesystem::path DefaultPrefsPath();

}  // namespace fl
