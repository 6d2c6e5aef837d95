/*
 * Turns the program's argument list into a CommandLine, and supplies the strict number parsers
 * that scripts use as well. ParseCommandLine walks the arguments once from left to right, writes
 * values straight into the result and stops at the first bad one with a message. Rules that tie
 * several flags together run after the walk, so the order of the flags does not matter to them. On
 * failure the result may be half filled, so use it only after a true return.
 */
#include <charconv>
#include <cmath>
#include <cstdlib>

#include "platform/app/app.h"

namespace fl {
namespace {

// The whole text must be consumed and the number finite, so "1.5s", "inf" and "nan" are refused.
// out can be written even when the result is false, so callers must test the result first.
bool ParseNumber(const std::string& s, double& out) {
  if (s.empty()) return false;
  char* end = nullptr;
  out = std::strtod(s.c_str(), &end);
  return end && *end == '\0' && std::isfinite(out);
}

}  // namespace

// from_chars skips no spaces and reports overflow through ec, and the end check refuses trailing
// text, so " 12" and "12x" both fail. Both bounds are inclusive, and out keeps its old value on
// failure.
bool ParseWholeNumber(std::string_view s, int64_t min, int64_t max, int64_t& out) {
  if (s.empty() || s.front() == '+') return false;
  int64_t v = 0;
  auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
  if (ec != std::errc() || end != s.data() + s.size() || v < min || v > max) return false;
  out = v;
  return true;
}

std::string UsageText() {
  return "Usage: frontline [options]\n"
         "  --headless          run without a window or sound, at a fixed frame time, as fast as possible\n"
         "  --scene NAME        first scene to load (default Start)\n"
         "  --frames N          stop after N frames\n"
         "  --seconds S         stop after S seconds of frames\n"
         "  --dt S              frame time of a headless run (default 1/60)\n"
         "  --seed N            seed of the random generator\n"
         "  --prefs FILE        preference file to use instead of the one in the user's data folder\n"
         "  --log FILE          also write the log to FILE\n"
         "  --script FILE       run a script of waits, inputs, clicks and expectations\n"
         "  --record FILE       write the run's input to FILE (a script that replays it)\n"
         "  --replay FILE       replay a recorded run\n"
         "  --hash              print a hash of the world's state at the end of the run\n"
         "  --timedemo FILE     replay a recording as fast as possible; print frame times and the hash\n"
         "  --screenshot FILE[@SECONDS]  write a PNG of the window (after SECONDS, default 1)\n"
         "  --size WxH          window size (default 1280x720)\n"
         "  --fullscreen        start in full screen\n"
         "  --no-ads            switch ads off\n"
         "  --check-content     check every scene and template file, then exit\n"
         "  --bot               an autoplay bot plays the level (scene GamePlay unless --scene is given)\n"
         "  --bot-skill NAME    the bot's skill: easy, normal, hard (default) or idle (presses nothing)\n"
         "  --level N           the level (1-10) the gameplay scene starts\n"
         "  --help              show this text\n"
         "  --version           show the version\n"
         "Exit status: 0 ok, 1 a script expectation failed, 2 bad flag, script line or file.\n";
}

// Splits at the first "x": "1280x720" gives 1280 and 720, while "1280x720x2" fails because "720x2"
// is not a whole number. width and height change only when both halves pass.
bool ParseWindowSize(std::string_view v, int& width, int& height) {
  size_t x = v.find('x');
  int64_t w = 0, h = 0;
  if (x == std::string_view::npos || !ParseWholeNumber(v.substr(0, x), 160, 16384, w) ||
      !ParseWholeNumber(v.substr(x + 1), 120, 16384, h))
    return false;
  width = static_cast<int>(w);
  height = static_cast<int>(h);
  return true;
}

// The text must be a plain number: "0.02" is accepted, but reading "1/60" stops at the slash and
// it is refused. A frame time of exactly 1 is allowed, and out is untouched on failure.
bool ParseFrameTime(const std::string& v, float& out) {
  double d = 0;
  if (!ParseNumber(v, d) || d <= 0 || d > 1) return false;
  out = static_cast<float>(d);
  return true;
}

bool ParseCommandLine(const std::vector<std::string>& args, CommandLine& out, std::string& error) {
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    // Takes the next argument as the flag's value and moves i past it, so the loop does not read
    // it as a flag. Text starting with "--" counts as the next flag, so "--log --hash" reports a
    // missing value; "-5" passes and is left to the range checks.
    auto value = [&](std::string& v) {
      if (i + 1 >= args.size() || args[i + 1].rfind("--", 0) == 0) {
        error = a + " needs a value";
        return false;
      }
      v = args[++i];
      return true;
    };
    std::string v;
    double d = 0;
    int64_t n = 0;
    if (a == "--headless") {
      out.run.headless = true;
    } else if (a == "--help" || a == "-h") {
      out.help = true;
    } else if (a == "--version") {
      out.version = true;
    } else if (a == "--check-content") {
      out.checkContent = true;
    } else if (a == "--fullscreen") {
      out.run.fullscreen = true;
    } else if (a == "--no-ads") {
      out.run.adsEnabled = false;
    } else if (a == "--scene") {
      if (!value(out.scene)) return false;
      out.sceneGiven = true;
    } else if (a == "--bot") {
      out.bot = true;
    } else if (a == "--bot-skill") {
      if (!value(out.botSkill)) return false;
      if (out.botSkill != "easy" && out.botSkill != "normal" && out.botSkill != "hard" && out.botSkill != "idle") {
        error = "--bot-skill needs easy, normal, hard or idle, got \"" + out.botSkill + "\"";
        return false;
      }
    } else if (a == "--level") {
      if (!value(v)) return false;
      // ParseNumber lets fractions through, so the floor test turns away 2.5; "3.0" still counts
      // as level 3.
      if (!ParseNumber(v, d) || d < 1 || d > 10 || d != std::floor(d)) {
        error = "--level needs a level number from 1 to 10, got \"" + v + "\"";
        return false;
      }
      out.level = static_cast<int>(d);
    } else if (a == "--frames") {
      if (!value(v)) return false;
      if (!ParseWholeNumber(v, 0, kMaxFrames, n)) {
        error = "--frames needs a whole number of frames up to " + std::to_string(kMaxFrames) + ", got \"" + v + "\"";
        return false;
      }
      out.frames = n;
    } else if (a == "--seconds") {
      if (!value(v)) return false;
      if (!ParseNumber(v, d) || d < 0) {
        error = "--seconds needs a number of seconds, got \"" + v + "\"";
        return false;
      }
      out.seconds = d;
    } else if (a == "--dt") {
      if (!value(v)) return false;
      if (!ParseFrameTime(v, out.run.fixedFrameTime)) {
        error = "--dt needs a frame time between 0 and 1 second, got \"" + v + "\"";
        return false;
      }
    } else if (a == "--seed") {
      if (!value(v)) return false;
      // These are the bounds of uint32_t, so the cast below cannot lose bits.
      if (!ParseWholeNumber(v, 0, 4294967295, n)) {
        error = "--seed needs a whole number from 0 to 4294967295, got \"" + v + "\"";
        return false;
      }
      out.run.seed = static_cast<uint32_t>(n);
      out.run.seedGiven = true;
    } else if (a == "--prefs") {
      if (!value(out.run.prefsPath)) return false;
    } else if (a == "--log") {
      if (!value(out.logFile)) return false;
    } else if (a == "--script") {
      if (!value(out.scriptFile)) return false;
    } else if (a == "--record") {
      if (!value(out.recordFile)) return false;
    } else if (a == "--replay") {
      if (!value(out.replayFile)) return false;
    } else if (a == "--hash") {
      out.hash = true;
    } else if (a == "--timedemo") {
      if (!value(out.timedemoFile)) return false;
    } else if (a == "--screenshot") {
      if (!value(v)) return false;
      size_t at = v.rfind('@');
      out.screenshotFile = v.substr(0, at);
      out.screenshotAt = 1.0;
      if (at != std::string::npos && (!ParseNumber(v.substr(at + 1), out.screenshotAt) || out.screenshotAt < 0)) {
        error = "--screenshot needs FILE or FILE@SECONDS, got \"" + v + "\"";
        return false;
      }
      // Catches a value such as "@2", where nothing stands before the separator.
      if (out.screenshotFile.empty()) {
        error = "--screenshot needs a file name";
        return false;
      }
    } else if (a == "--size") {
      if (!value(v)) return false;
      int w = 0, h = 0;
      if (!ParseWindowSize(v, w, h)) {
        error = "--size needs WIDTHxHEIGHT (160x120 to 16384x16384), got \"" + v + "\"";
        return false;
      }
      out.run.width = w;
      out.run.height = h;
      out.sizeGiven = true;
    } else {
      error = "unknown option \"" + a + "\"";
      return false;
    }
  }
  if (!out.timedemoFile.empty()) {
    // Must come before replayFile is overwritten below, or a --replay given by the user could not
    // be told from the timedemo's own file.
    if (!out.scriptFile.empty() || !out.replayFile.empty()) {
      error = "--timedemo replays its own recording: it cannot be used with --script or --replay";
      return false;
    }
    // A timedemo is a replay that is timed, hashed and not held back by the display's refresh.
    out.replayFile = out.timedemoFile;
    out.hash = true;
    out.run.vsync = false;
  }
  // Decided after the loop so that --scene wins whether it stands before or after --bot.
  if (out.bot && !out.sceneGiven) out.scene = "GamePlay";
  // A timedemo gets here with scriptFile known to be empty, so this only catches the two flags
  // given directly.
  if (!out.scriptFile.empty() && !out.replayFile.empty()) {
    error = "--script and --replay cannot be used together";
    return false;
  }
  return true;
}

}  // namespace fl
