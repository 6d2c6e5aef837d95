// Runs the sound generator into a temporary folder (twice, for determinism) and checks every
// file it wrote: a valid PCM header, the length the manifest states, levels that neither clip
// nor vanish, one-shots that start and end in silence, and loops that join without a click.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <map>
#include <memory>
#include <set>

#include "tests/gen/generator_run.h"

namespace fl::gen::test {
namespace {

// A manifest line with its decoded file. seconds and loop are what the manifest claims, not what
// the samples show, so the tests can hold one against the other.
struct Clip {
  ManifestEntry entry;
  Wav wav;
  double seconds = 0;
  bool loop = false;
};

// Generates the sounds once for the whole suite, because all its tests only read the results. The
// first folder supplies the clips; the second is there for the byte comparison between runs. Both
// folders stay on disk until the suite ends, since some tests read the files again.
class GeneratedSounds : public testing::Test {
 protected:
  static void SetUpTestSuite() {
    first_ = std::make_unique<ScratchFolder>("sounds_a");
    second_ = std::make_unique<ScratchFolder>("sounds_b");
    status_ = RunGenerator(FL_GEN_SOUNDS_EXE, first_->path().string());
    secondStatus_ = RunGenerator(FL_GEN_SOUNDS_EXE, second_->path().string());
    for (const ManifestEntry& e : ReadManifest(first_->path() / "manifest.txt")) {
      Clip c;
      c.entry = e;
      c.wav = ParseWav(ReadBytes(first_->path() / e.file));
      // The kind is the fifth column. A shorter line keeps 0 seconds and loop = false, and the
      // column count check in ManifestListsExactlyTheFilesWritten reports it.
      if (e.columns.size() >= 5) {
        c.seconds = std::stod(e.columns[3]);
        c.loop = e.columns[4] == "loop";
      }
      // Keyed by file name, so iteration is in sorted order, which the comparison with the folder
      // listing relies on.
      clips_[e.file] = std::move(c);
    }
  }
  // Resetting the pointers here deletes the folders at the end of the suite instead of during
  // static destruction.
  static void TearDownTestSuite() {
    clips_.clear();
    first_.reset();
    second_.reset();
  }

  // A failed ASSERT here keeps the test body from running. Without the check for an empty map, the
  // tests that loop over the clips would pass without checking anything.
  void SetUp() override {
    ASSERT_EQ(status_, 0) << "fl_gen_sounds failed";
    ASSERT_FALSE(clips_.empty()) << "the manifest lists no sounds";
  }

  // at throws for a file that the manifest does not list.
  static const Clip& Get(const std::string& file) { return clips_.at(file); }

  static inline std::unique_ptr<ScratchFolder> first_, second_;
  // -1 stands until the generator has run, so a run that never happened cannot look like success.
  static inline int status_ = -1, secondStatus_ = -1;
  static inline std::map<std::string, Clip> clips_;
};

// Largest magnitude as a fraction of full scale: a sample of -32768 gives 1.0, and 16384 gives
// 0.5. A clip without samples gives 0 and fails the lower limit in LevelsNeitherClipNorVanish.
double Peak(const Wav& w) {
  int p = 0;
  for (int16_t s : w.samples) p = std::max(p, std::abs(static_cast<int>(s)));
  return p / 32768.0;
}

// Average sample as a fraction of full scale, which is the clip's DC offset. Without samples it is
// 0 / 0, a NaN, and every limit it is compared with then fails.
double Mean(const Wav& w) {
  double sum = 0;
  for (int16_t s : w.samples) sum += s;
  return sum / static_cast<double>(w.samples.size()) / 32768.0;
}

TEST_F(GeneratedSounds, ManifestListsExactlyTheFilesWritten) {
  std::vector<std::string> listed;
  for (const auto& [file, clip] : clips_) listed.push_back(file);
  // Both sides are sorted by name, so a file missing from the manifest and a listed file missing
  // on disk both show up as a difference.
  EXPECT_EQ(FilesWithExtension(first_->path(), ".wav"), listed);
  for (const auto& [file, clip] : clips_) {
    EXPECT_EQ(clip.entry.columns.size(), 6u)
        << file << ": expected file, rate, samples, seconds, kind, purpose";
  }
}

TEST_F(GeneratedSounds, TheClipsTheGameNeedsExist) {
  const std::vector<std::string> required = {
      "ui_click",       "jingle_game_over", "jingle_level_clear", "music_menu",     "music_ingame",
      "gunshot_pistol", "gunshot_rifle",    "gunshot_shotgun",    "gunshot_sniper", "gunshot_smg",
      "gunshot_lmg",    "gunshot_rocket",   "gunshot_silenced",   "explosion",      "empty_click",
      "reload_mag_out", "reload_mag_in",    "reload_bolt",        "reload_slide",   "reload_shell_insert",
      "shotgun_pump",   "weapon_switch",    "weapon_draw",        "melee_swing_1",  "jump",
      "landing_dirt",   "landing_metal",    "landing_wood",       "landing_water",  "landing_stone",
      "pain_player_1",  "pain_player_2",    "pain_player_3",      "death_player",   "pain_npc_1",
      "pain_npc_2",     "pain_npc_3",       "death_npc_1",        "death_npc_2",    "heartbeat_loop",
      "breathing_loop", "pickup_item",      "grenade_bounce_1",   "shell_drop_1",   "underwater_loop",
      "splash"};
  // EXPECT instead of ASSERT lets one run name every missing clip.
  for (const std::string& name : required) EXPECT_TRUE(clips_.count(name + ".wav")) << name;
  // Footsteps need three variations for each of six surfaces, 18 files in all.
  for (std::string surface : {"dirt", "wood", "metal", "stone", "water", "concrete"}) {
    for (int v = 1; v <= 3; ++v) {
      EXPECT_TRUE(clips_.count("footstep_" + surface + "_" + std::to_string(v) + ".wav"))
          << surface << " " << v;
    }
  }
  // Impacts need only variation 1 here, and their surfaces have flesh where the footsteps have
  // concrete.
  for (std::string surface : {"dirt", "wood", "metal", "stone", "water", "flesh"}) {
    EXPECT_TRUE(clips_.count("impact_" + surface + "_1.wav")) << surface;
  }
}

TEST_F(GeneratedSounds, EveryFileIsMono16BitPcmOfTheListedLength) {
  for (const auto& [file, clip] : clips_) {
    SCOPED_TRACE(file);
    // Stops at the first invalid file, because the fields checked below are not all filled in when
    // parsing fails.
    ASSERT_TRUE(clip.wav.valid) << clip.wav.error;
    EXPECT_EQ(clip.wav.formatTag, 1);
    EXPECT_EQ(clip.wav.channels, 1);
    EXPECT_EQ(clip.wav.bitsPerSample, 16);
    EXPECT_TRUE(clip.wav.sampleRate == 44100 || clip.wav.sampleRate == 22050) << clip.wav.sampleRate;
    EXPECT_EQ(std::to_string(clip.wav.sampleRate), clip.entry.columns[1]);
    // The sample count equals the length in frames only because the clip is mono. At 22050 Hz,
    // 11025 samples must be listed as 0.5 seconds, give or take a millisecond.
    EXPECT_EQ(std::to_string(clip.wav.samples.size()), clip.entry.columns[2]);
    EXPECT_NEAR(static_cast<double>(clip.wav.samples.size()) / clip.wav.sampleRate, clip.seconds, 0.001);
  }
}

TEST_F(GeneratedSounds, LengthsSuitWhatEachClipIsFor) {
  struct Range {
    std::string prefix;
    double lo, hi;
  };
  // Limits in seconds, both ends included, for file names that begin with the prefix. A name that
  // matches no prefix has only the general limits in the loop to meet.
  const Range ranges[] = {{"music_", 15.0, 30.0},  {"jingle_", 2.0, 10.0}, {"footstep_", 0.1, 1.0},
                          {"ui_click", 0.02, 0.3}, {"gunshot_", 0.2, 3.0}, {"impact_", 0.1, 1.5},
                          {"reload_", 0.2, 4.0},   {"pain_", 0.2, 2.5},    {"explosion", 1.5, 6.0}};
  for (const auto& [file, clip] : clips_) {
    SCOPED_TRACE(file);
    EXPECT_GT(clip.seconds, 0.02);
    EXPECT_LT(clip.seconds, 30.0);
    for (const Range& r : ranges) {
      // rfind with position 0 can match only at the start, so this is a prefix test.
      if (file.rfind(r.prefix, 0) != 0) continue;
      EXPECT_GE(clip.seconds, r.lo);
      EXPECT_LE(clip.seconds, r.hi);
    }
  }
}

TEST_F(GeneratedSounds, LevelsNeitherClipNorVanish) {
  for (const auto& [file, clip] : clips_) {
    SCOPED_TRACE(file);
    double peak = Peak(clip.wav);
    // In sample units the peak must lie between about 3277 and 32735, and the mean within about
    // 328 of zero.
    EXPECT_LT(peak, 0.999) << "samples reach full scale";
    EXPECT_GT(peak, 0.1) << "the clip is nearly silent";
    EXPECT_LT(std::abs(Mean(clip.wav)), 0.01) << "DC offset";
  }
}

TEST_F(GeneratedSounds, OneShotsStartAndEndInSilence) {
  for (const auto& [file, clip] : clips_) {
    if (clip.loop) continue;
    SCOPED_TRACE(file);
    // The start may be at about 1% of full scale, 330 of 32768, but the end only at about 0.1%.
    // Loops are left out because their ends have to match each other, not silence.
    EXPECT_LE(std::abs(clip.wav.samples.front()), 330) << "starts with a click";
    EXPECT_LE(std::abs(clip.wav.samples.back()), 33) << "ends with a click";
  }
}

TEST_F(GeneratedSounds, LoopsJoinWithoutAClick) {
  int loops = 0;
  for (const auto& [file, clip] : clips_) {
    if (!clip.loop) continue;
    ++loops;
    SCOPED_TRACE(file);
    const auto& s = clip.wav.samples;
    // Guarantees at least four steps, so the percentile index and the two last samples read below
    // exist.
    ASSERT_GT(s.size(), 4u);
    // The step from the last sample back to the first must be an ordinary step of the clip,
    // not an outlier: compare it with the 99th percentile of all sample-to-sample steps.
    std::vector<int> steps;
    for (size_t i = 1; i < s.size(); ++i) steps.push_back(std::abs(s[i] - s[i - 1]));
    // Puts the value that sorting would place at this index there without sorting everything: with
    // 100000 steps, index 99000.
    std::nth_element(steps.begin(), steps.begin() + steps.size() * 99 / 100, steps.end());
    int typical = steps[steps.size() * 99 / 100];
    int seam = std::abs(s.front() - s.back());
    // The floor of 8 keeps a very quiet clip, whose typical step may be 0 or 1, from failing over
    // a tiny seam.
    EXPECT_LE(seam, std::max(typical, 8)) << "seam step " << seam << ", typical step " << typical;
    // The slope carries on too: the seam step is close to the steps on either side of it.
    int before = s[s.size() - 1] - s[s.size() - 2];
    int across = s[0] - s[s.size() - 1];
    // Catches a kink that the step size alone would miss: a step of -40 before the seam and +40
    // across it differ by 80, which passes only if the typical step is at least 40.
    EXPECT_LE(std::abs(across - before), std::max(2 * typical, 16));
    // Stricter than the 0.01 allowed for clips in general: about 65 sample units.
    EXPECT_LT(std::abs(Mean(clip.wav)), 0.002) << "loops must have no DC offset";
  }
  // Also keeps the test from passing when no clip is marked as a loop.
  EXPECT_GE(loops, 2) << "the two music tracks are loops";
  EXPECT_TRUE(Get("music_menu.wav").loop);
  EXPECT_TRUE(Get("music_ingame.wav").loop);
}

TEST_F(GeneratedSounds, VariationsOfAClipDiffer) {
  const std::vector<std::pair<std::string, std::string>> pairs = {
      {"footstep_wood_1.wav", "footstep_wood_2.wav"},
      {"footstep_dirt_2.wav", "footstep_dirt_3.wav"},
      {"pain_player_1.wav", "pain_player_2.wav"},
      {"impact_metal_1.wav", "impact_metal_2.wav"}};
  for (const auto& [a, b] : pairs) {
    // Reads the whole files from the first folder again, so any differing byte is enough.
    EXPECT_NE(ReadBytes(first_->path() / a), ReadBytes(first_->path() / b)) << a << " and " << b;
  }
}

TEST_F(GeneratedSounds, TwoRunsWriteIdenticalFiles) {
  ASSERT_EQ(secondStatus_, 0);
  std::vector<std::string> files = FilesWithExtension(first_->path(), ".wav");
  files.push_back("manifest.txt");
  // files also holds the manifest, hence the + 1. Equal counts rule out extra sounds in the second
  // folder, and the loop finds missing or changed ones.
  EXPECT_EQ(FilesWithExtension(second_->path(), ".wav").size() + 1, files.size());
  for (const std::string& f : files) {
    EXPECT_TRUE(ReadBytes(first_->path() / f) == ReadBytes(second_->path() / f))
        << f << " differs between runs";
  }
}

// Outside the fixture, because it needs no generated sounds. The generator's error output is
// discarded since these runs are meant to fail.
TEST(GeneratedSoundsErrors, MissingOrUnwritableFolderFails) {
  EXPECT_NE(RunGenerator(FL_GEN_SOUNDS_EXE, "", true), 0) << "no folder given";
  ScratchFolder scratch("sounds_blocked");
  // A plain file where the output folder should be: the folder cannot be created.
  std::filesystem::path blocked = scratch.path() / "not_a_folder";
  { std::ofstream(blocked) << "x"; }
  EXPECT_NE(RunGenerator(FL_GEN_SOUNDS_EXE, (blocked / "audio").string(), true), 0);
  // exists returns false, without throwing, when a parent in the path is a plain file.
  EXPECT_FALSE(std::filesystem::exists(blocked / "audio" / "manifest.txt"));
}

}  // namespace
}  // namespace fl::gen::test
