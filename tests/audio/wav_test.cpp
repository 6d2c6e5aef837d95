// The WAV reader and the clip library, on files written byte by byte in the test.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include <unistd.h>

#include "platform/audio/audio_clip.h"
#include "platform/core/log.h"
#include "tests/audio/wav_writer.h"

namespace fl::test {
namespace {

// Feeds hand-built WAV images to AudioClip::DecodeWav and a temporary folder to AudioClipLibrary,
// then checks samples, error texts and log lines. This fixture turns off stderr logging and
// gathers the log lines in a vector, so a test can assert on a warning. Both suites are aliases of
// it and differ only in name. Rejected inputs sit in one table of labelled byte vectors that a
// single test loops over.
class QuietLog : public ::testing::Test {
 protected:
  QuietLog() {
    SetLogToStderr(false);
    // Copies the view into a string, so the stored line does not depend on the logger's buffer.
    sink = AddLogSink([this](LogLevel, std::string_view line) { lines.emplace_back(line); });
  }
  // The sink captured this object, so it must be removed here, before the members it writes to are
  // destroyed.
  ~QuietLog() override {
    RemoveLogSink(sink);
    SetLogToStderr(true);
  }
  std::vector<std::string> lines;
  int sink = 0;
};

using WavReader = QuietLog;

TEST_F(WavReader, ReadsMono16BitSamplesAndDescribesTheClip) {
  // Includes both ends of the int16 range, so a clamp or a sign error would show.
  auto bytes = MakeWav16(1, 8000, {0, 1000, -1000, 32767, -32768, 7, 8, 9});
  WavLoadResult r = AudioClip::DecodeWav(bytes, "beep");
  ASSERT_TRUE(r) << r.error;
  EXPECT_EQ(r.clip->name(), "beep");
  EXPECT_EQ(r.clip->frequency(), 8000);
  EXPECT_EQ(r.clip->channels(), 1);
  EXPECT_EQ(r.clip->samples(), 8);
  EXPECT_FLOAT_EQ(r.clip->length(), 8.0f / 8000.0f);
  std::vector<int16_t> got(r.clip->data().begin(), r.clip->data().end());
  EXPECT_EQ(got, (std::vector<int16_t>{0, 1000, -1000, 32767, -32768, 7, 8, 9}));
}

TEST_F(WavReader, CountsStereoFramesNotSamples) {
  auto bytes = MakeWav16(2, 22050, {1, -1, 2, -2, 3, -3});
  WavLoadResult r = AudioClip::DecodeWav(bytes, "stereo");
  ASSERT_TRUE(r) << r.error;
  EXPECT_EQ(r.clip->channels(), 2);
  EXPECT_EQ(r.clip->samples(), 3);
  // samples() counts frames but data() is indexed per sample: index 3 is the right channel of the
  // second frame.
  EXPECT_EQ(r.clip->data()[3], -2);
}

TEST_F(WavReader, WidensUnsigned8BitSamplesAroundTheMidpoint) {
  WavBytes body;
  std::vector<std::byte> pcm = {std::byte{128}, std::byte{255}, std::byte{0}};  // odd size: padded
  body.Raw("WAVE").Chunk("fmt ", FmtBody(1, 11025, 8)).Chunk("data", pcm);
  WavBytes file;
  // The RIFF size covers "WAVE" and the chunks, not the eight bytes of tag and size before them.
  file.Raw("RIFF").U32(static_cast<uint32_t>(body.bytes.size()));
  file.bytes.insert(file.bytes.end(), body.bytes.begin(), body.bytes.end());
  WavLoadResult r = AudioClip::DecodeWav(file.bytes, "eight");
  ASSERT_TRUE(r) << r.error;
  ASSERT_EQ(r.clip->samples(), 3);
  EXPECT_EQ(r.clip->data()[0], 0);
  // A byte v becomes (v - 128) * 256, so 255 gives 32512 and 0 gives -32768.
  EXPECT_EQ(r.clip->data()[1], 127 * 256);
  EXPECT_EQ(r.clip->data()[2], -128 * 256);
}

TEST_F(WavReader, FindsChunksInAnyOrderAndSkipsUnknownOnesWithPadding) {
  WavBytes body;
  std::vector<std::byte> odd = {std::byte{1}, std::byte{2}, std::byte{3}};  // padded to 4
  // The samples come before their format, so the reader must locate both chunks before it decodes.
  // If the pad byte after the 3-byte LIST body were not skipped, every later tag would be read one
  // byte off.
  body.Raw("WAVE")
      .Chunk("LIST", odd)
      .Chunk("data", Pcm16Body({5, 6, 7, 8}))
      .Chunk("junk", {})
      .Chunk("fmt ", FmtBody(1, 16000, 16));
  WavBytes file;
  file.Raw("RIFF").U32(0);  // a wrong overall size is not trusted
  file.bytes.insert(file.bytes.end(), body.bytes.begin(), body.bytes.end());
  WavLoadResult r = AudioClip::DecodeWav(file.bytes, "ordered");
  ASSERT_TRUE(r) << r.error;
  EXPECT_EQ(r.clip->samples(), 4);
  EXPECT_EQ(r.clip->frequency(), 16000);
  EXPECT_EQ(r.clip->data()[3], 8);
}

TEST_F(WavReader, ReadsExtensiblePcm) {
  WavBytes fmt;
  // FmtBody writes only the 16 basic bytes, so the 40-byte extensible form is spelled out here.
  fmt.U16(0xFFFE).U16(1).U32(8000).U32(16000).U16(2).U16(16);
  // cbSize counts what follows it: 2 bytes of valid bits, 4 of mask and 16 of GUID make 22.
  fmt.U16(22).U16(16).U32(4);                 // cbSize, valid bits, channel mask
  fmt.U16(1).U16(0).U32(0x00100000).U32(0xAA000080).U32(0x719B3800);  // PCM sub-format GUID
  WavBytes body;
  body.Raw("WAVE").Chunk("fmt ", fmt.bytes).Chunk("data", Pcm16Body({9, 9}));
  WavBytes file;
  file.Raw("RIFF").U32(static_cast<uint32_t>(body.bytes.size()));
  file.bytes.insert(file.bytes.end(), body.bytes.begin(), body.bytes.end());
  WavLoadResult r = AudioClip::DecodeWav(file.bytes, "ext");
  ASSERT_TRUE(r) << r.error;
  EXPECT_EQ(r.clip->samples(), 2);
}

TEST_F(WavReader, CutsADataChunkThatOverrunsTheFileToWholeFramesWithAWarning) {
  WavBytes body;
  auto pcm = Pcm16Body({1, 2, 3});
  pcm.push_back(std::byte{0x7F});  // half a frame at the end
  body.Raw("WAVE").Chunk("fmt ", FmtBody(1, 8000, 16));
  // Written without Chunk, which would pad the 7 bytes to 8 and turn the half frame into a fourth
  // whole one. As it stands, 7 / 2 leaves 3 frames.
  body.Raw("data").U32(0xFFFFFFFFu);  // size left unset by a streaming writer
  body.bytes.insert(body.bytes.end(), pcm.begin(), pcm.end());
  WavBytes file;
  file.Raw("RIFF").U32(0xFFFFFFFFu);
  file.bytes.insert(file.bytes.end(), body.bytes.begin(), body.bytes.end());
  WavLoadResult r = AudioClip::DecodeWav(file.bytes, "stream");
  ASSERT_TRUE(r) << r.error;
  EXPECT_EQ(r.clip->samples(), 3);
  // Must stop the test here, since back() on an empty vector is undefined.
  ASSERT_FALSE(lines.empty());
  EXPECT_NE(lines.back().find("\"stream\""), std::string::npos) << lines.back();
}

// One input that must be rejected. The label only identifies the case in failure output; expected
// is matched as a substring.
struct BadCase {
  const char* label;
  std::vector<std::byte> bytes;
  const char* expected;  // part of the error message
};

// Wraps a body in a correct RIFF header, so a case is wrong only in what its body sets out to
// break.
std::vector<std::byte> WithBody(const WavBytes& body) {
  WavBytes file;
  file.Raw("RIFF").U32(static_cast<uint32_t>(body.bytes.size()));
  file.bytes.insert(file.bytes.end(), body.bytes.begin(), body.bytes.end());
  return file.bytes;
}

// Cases with a bad outer header are written by hand; the others go through WithBody. Keep the rest
// of each file valid, or a different check may reject it first and the expected text will not
// match.
std::vector<BadCase> BadCases() {
  std::vector<BadCase> cases;
  cases.push_back({"empty", {}, "not a RIFF file"});
  {
    WavBytes b;
    b.Raw("RIFX").U32(4).Raw("WAVE");
    cases.push_back({"big-endian RIFX", b.bytes, "not a RIFF file"});
  }
  {
    WavBytes b;
    b.Raw("RIFF").U32(4).Raw("AVI ");
    cases.push_back({"not WAVE", b.bytes, "not of type WAVE"});
  }
  {
    WavBytes body;
    body.Raw("WAVE").Chunk("data", Pcm16Body({1}));
    cases.push_back({"no fmt", WithBody(body), "no \"fmt \" chunk"});
  }
  {
    WavBytes body;
    body.Raw("WAVE").Chunk("fmt ", FmtBody(1, 8000, 16));
    cases.push_back({"no data", WithBody(body), "no \"data\" chunk"});
  }
  {
    WavBytes body;
    // The chunk exists but holds nothing, which has its own message, distinct from a missing
    // chunk.
    body.Raw("WAVE").Chunk("fmt ", FmtBody(1, 8000, 16)).Chunk("data", {});
    cases.push_back({"empty data", WithBody(body), "no sample frames"});
  }
  {
    WavBytes body;
    // Two int16 values fill exactly one 32-bit frame, so the size is right and only format tag 3
    // is at issue.
    body.Raw("WAVE").Chunk("fmt ", FmtBody(1, 8000, 32, 3)).Chunk("data", Pcm16Body({1, 2}));
    cases.push_back({"float samples", WithBody(body), "unsupported sample format 3"});
  }
  {
    WavBytes body;
    body.Raw("WAVE").Chunk("fmt ", FmtBody(6, 8000, 16)).Chunk("data", Pcm16Body({1, 2, 3, 4, 5, 6}));
    cases.push_back({"5.1 channels", WithBody(body), "unsupported channel count 6"});
  }
  {
    WavBytes body;
    // Three int16 values are 6 bytes, or two whole 24-bit frames.
    body.Raw("WAVE").Chunk("fmt ", FmtBody(1, 8000, 24)).Chunk("data", Pcm16Body({1, 2, 3}));
    cases.push_back({"24-bit", WithBody(body), "24 bits"});
  }
  {
    WavBytes body;
    body.Raw("WAVE").Chunk("fmt ", FmtBody(1, 0, 16)).Chunk("data", Pcm16Body({1}));
    cases.push_back({"zero sample rate", WithBody(body), "sample rate 0"});
  }
  {
    WavBytes fmt;
    // FmtBody would derive a matching alignment, so the fields are written out: 2 channels * 16
    // bits / 8 is 4, not 2.
    fmt.U16(1).U16(2).U32(8000).U32(32000).U16(2).U16(16);  // block align should be 4
    WavBytes body;
    body.Raw("WAVE").Chunk("fmt ", fmt.bytes).Chunk("data", Pcm16Body({1, 2}));
    cases.push_back({"bad block align", WithBody(body), "block alignment 2"});
  }
  {
    WavBytes body;
    // Ten bytes are fewer than the 16 of a basic fmt body.
    std::vector<std::byte> shortFmt(10, std::byte{0});
    body.Raw("WAVE").Chunk("fmt ", shortFmt).Chunk("data", Pcm16Body({1}));
    cases.push_back({"short fmt", WithBody(body), "too short"});
  }
  {
    WavBytes body;
    // The header claims 16 bytes but only 4 follow.
    body.Raw("WAVE").Raw("fmt ").U32(16).U16(1).U16(1);  // file ends inside the fmt chunk
    cases.push_back({"truncated fmt", WithBody(body), "cut short"});
  }
  {
    WavBytes body;
    body.Raw("WAVE")
        .Chunk("fmt ", FmtBody(1, 8000, 16))
        .Chunk("data", Pcm16Body({1}))
        .Chunk("data", Pcm16Body({2}));
    cases.push_back({"two data chunks", WithBody(body), "more than one \"data\""});
  }
  return cases;
}

TEST_F(WavReader, RejectsDamagedAndUnsupportedFilesWithAnErrorNamingTheFile) {
  for (const BadCase& c : BadCases()) {
    WavLoadResult r = AudioClip::DecodeWav(c.bytes, "sounds/bad.wav");
    EXPECT_FALSE(r) << c.label;
    EXPECT_NE(r.error.find("sounds/bad.wav"), std::string::npos) << c.label << ": " << r.error;
    EXPECT_NE(r.error.find(c.expected), std::string::npos) << c.label << ": " << r.error;
  }
}

TEST_F(WavReader, SurvivesEveryTruncationOfAGoodFile) {
  auto good = MakeWav16(2, 8000, {1, 2, 3, 4, 5, 6, 7, 8});
  // The file is 44 header bytes plus 16 of samples. A cut at 48 keeps one 4-byte frame, while one
  // at 47 keeps none. Either outcome is accepted, as long as a success has 1 to 4 frames and a
  // failure has a message.
  for (size_t n = 0; n < good.size(); ++n) {
    std::vector<std::byte> cut(good.begin(), good.begin() + static_cast<std::ptrdiff_t>(n));
    WavLoadResult r = AudioClip::DecodeWav(cut, "cut");
    if (r) {
      EXPECT_GE(r.clip->samples(), 1);
      EXPECT_LE(r.clip->samples(), 4);
    } else {
      EXPECT_FALSE(r.error.empty());
    }
  }
}

TEST_F(WavReader, NamesTheMissingFile) {
  WavLoadResult r = AudioClip::LoadWav("/nonexistent/dir/gone.wav");
  EXPECT_FALSE(r);
  EXPECT_NE(r.error.find("/nonexistent/dir/gone.wav"), std::string::npos) << r.error;
}

using ClipLibrary = QuietLog;

TEST_F(ClipLibrary, LoadsAFolderByRelativeNameAndReportsBadFiles) {
  // The process id keeps test processes running side by side out of each other's folder.
  auto dir = std::filesystem::temp_directory_path() / ("fl_audio_lib_" + std::to_string(::getpid()));
  // Clears leftovers, for example from a run where a failed ASSERT returned before the cleanup at
  // the end.
  std::filesystem::remove_all(dir);
  WriteFile(dir / "click.wav", MakeWav16(1, 8000, {1, 2}));
  // Covers a subfolder and an upper-case extension at once.
  WriteFile(dir / "footsteps" / "dirt1.WAV", MakeWav16(1, 8000, {3, 4, 5}));
  WriteFile(dir / "broken.wav", {std::byte{'R'}, std::byte{'I'}});
  // Must be ignored: it counts neither as loaded nor as an error.
  WriteFile(dir / "readme.txt", {std::byte{'x'}});

  AudioClipLibrary lib;
  AudioClipLibrary::FolderReport report = lib.LoadFolder(dir);
  EXPECT_EQ(report.loaded, 2);
  ASSERT_EQ(report.errors.size(), 1u);
  EXPECT_NE(report.errors[0].find("broken.wav"), std::string::npos) << report.errors[0];
  // Names are relative paths without extension, and the vector comparison also fixes their order.
  EXPECT_EQ(lib.Names(), (std::vector<std::string>{"click", "footsteps/dirt1"}));
  ASSERT_TRUE(lib.Find("footsteps/dirt1"));
  EXPECT_EQ(lib.Find("footsteps/dirt1")->samples(), 3);
  EXPECT_EQ(lib.Find("footsteps/dirt1")->name(), "footsteps/dirt1");
  // The bare file name is not a key; the folder part is required.
  EXPECT_EQ(lib.Find("dirt1"), nullptr);
  bool logged = false;
  for (auto& l : lines) logged |= l.find("broken.wav") != std::string::npos;
  EXPECT_TRUE(logged);
  std::filesystem::remove_all(dir);
}

TEST_F(ClipLibrary, AMissingFolderIsAnError) {
  AudioClipLibrary lib;
  // A folder that cannot be read yields one error entry holding its path, not an empty report.
  auto report = lib.LoadFolder("/nonexistent/sounds");
  EXPECT_EQ(report.loaded, 0);
  ASSERT_EQ(report.errors.size(), 1u);
  EXPECT_NE(report.errors[0].find("/nonexistent/sounds"), std::string::npos);
}

}  // namespace
}  // namespace fl::test
