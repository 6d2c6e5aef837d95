// Helpers shared by the preference store tests: a temporary folder, a log capture, and a way to
// run a test body as an ordinary (non-root) user so that file permissions apply.
#pragma once

#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/core/log.h"

namespace fl::test {

namespace fs = std::filesystem;

// A fresh folder under the system temp folder, removed with everything in it.
class TempDir {
 public:
  TempDir() {
    std::string pattern = (fs::temp_directory_path() / "fl-prefs-XXXXXX").string();
    std::vector<char> buf(pattern.begin(), pattern.end());
    buf.push_back('\0');
    if (!mkdtemp(buf.data())) std::abort();
    path_ = buf.data();
  }
  ~TempDir() {
    std::error_code ec;
    // Give back write permission taken away by a test so that everything can be removed.
    for (auto it = fs::recursive_directory_iterator(path_, ec); !ec && it != fs::recursive_directory_iterator();
         it.increment(ec)) {
      fs::permissions(it->path(), fs::perms::owner_all, fs::perm_options::add, ec);
    }
    fs::remove_all(path_, ec);
  }
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  const fs::path& path() const { return path_; }
  fs::path operator/(const std::string& name) const { return path_ / name; }

 private:
  fs::path path_;
};

// Collects log lines (and keeps them off standard error) while alive.
class LogCapture {
 public:
  LogCapture() {
    SetLogToStderr(false);
    id_ = AddLogSink([this](LogLevel level, std::string_view line) {
      lines_.emplace_back(line);
      if (level == LogLevel::Warning) warnings_.emplace_back(line);
    });
  }
  ~LogCapture() {
    RemoveLogSink(id_);
    SetLogToStderr(true);
  }
  LogCapture(const LogCapture&) = delete;
  LogCapture& operator=(const LogCapture&) = delete;

  const std::vector<std::string>& warnings() const { return warnings_; }
  void Clear() {
    lines_.clear();
    warnings_.clear();
  }
  // The first warning that contains every one of `parts`, or "" when none does.
  std::string WarningWith(const std::vector<std::string>& parts) const {
    for (const std::string& w : warnings_) {
      bool all = true;
      for (const std::string& p : parts) all = all && w.find(p) != std::string::npos;
      if (all) return w;
    }
    return "";
  }
  std::string All() const {
    std::string s;
    for (const std::string& l : lines_) s += l + "\n";
    return s;
  }

 private:
  int id_ = 0;
  std::vector<std::string> lines_;
  std::vector<std::string> warnings_;
};

inline std::string ReadFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

inline void WriteFile(const fs::path& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// Runs `body` where file permissions are enforced. Root ignores them, so under root the body runs
// in a forked child that has switched to the unprivileged "nobody" user (65534); its gtest failures
// print there and turn into a failing exit status here. `folder` is opened up for that user.
inline void RunAsOrdinaryUser(const fs::path& folder, const std::function<void()>& body) {
  if (geteuid() != 0) {
    body();
    return;
  }
  fs::permissions(folder, fs::perms::all);
  std::fflush(stdout);
  pid_t pid = fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    if (setgid(65534) != 0 || setuid(65534) != 0) _exit(77);
    body();
    std::fflush(stdout);
    _exit(::testing::Test::HasFailure() ? 1 : 0);
  }
  int status = 0;
  ASSERT_EQ(waitpid(pid, &status, 0), pid);
  ASSERT_TRUE(WIFEXITED(status)) << "the unprivileged run died";
  if (WEXITSTATUS(status) == 77) GTEST_SKIP() << "cannot switch to an unprivileged user";
  EXPECT_EQ(WEXITSTATUS(status), 0) << "the unprivileged run failed (see its messages above)";
}

}  // namespace fl::test
