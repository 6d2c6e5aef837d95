// The WAV writer's encoding: header fields a reader depends on, and the conversion of float
// samples to 16-bit PCM (rounding, and clamping instead of wrapping around).
#include <gtest/gtest.h>

#include "tests/gen/generator_run.h"
#include "tools/gen/wav_writer.h"

namespace fl::gen {
namespace {

TEST(WavWriter, HeaderDescribesMono16BitPcm) {
  const std::vector<int16_t> pcm = {0, 1000, -1000};
  std::vector<uint8_t> bytes = EncodeWav(pcm, 22050);
  ASSERT_EQ(bytes.size(), 44u + 6u);
  test::Wav w = test::ParseWav(bytes);
  ASSERT_TRUE(w.valid) << w.error;
  EXPECT_EQ(w.formatTag, 1);
  EXPECT_EQ(w.channels, 1);
  EXPECT_EQ(w.sampleRate, 22050);
  EXPECT_EQ(w.bitsPerSample, 16);
  EXPECT_EQ(w.samples, pcm);
}

TEST(WavWriter, EmptyClipIsStillAValidFile) {
  test::Wav w = test::ParseWav(EncodeWav({}, 44100));
  EXPECT_TRUE(w.valid) << w.error;
  EXPECT_TRUE(w.samples.empty());
}

TEST(WavWriter, FloatSamplesRoundAndClampToSixteenBits) {
  struct Case {
    float in;
    int16_t out;
  };
  const Case cases[] = {{0.0f, 0},       {1.0f, 32767},        {-1.0f, -32767},
                        {0.5f, 16384},   {-0.5f, -16384},      {1.7f, 32767},
                        {-3.0f, -32767}, {1.0f / 32767.0f, 1}, {0.4f / 32767.0f, 0}};
  for (const Case& c : cases) {
    std::vector<float> in = {c.in};
    EXPECT_EQ(ToPcm16(in)[0], c.out) << "input " << c.in;
  }
}

}  // namespace
}  // namespace fl::gen
