// Builds small WAV files byte by byte for the audio tests, including deliberately broken ones.
#pragma once

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "platform/audio/audio_clip.h"

namespace fl::test {

// Builds WAV images in memory as little-endian bytes, for decoding directly or writing to disk.
// The builder's methods append to one public vector and return the builder, so a chain of calls
// reads in file order. The free functions stack on it: format and sample bodies go into chunks,
// and the RIFF header is made last because it needs the body's size. MakeClip bypasses WAV and
// builds a clip straight from samples.
class WavBytes {
 public:
  WavBytes& Raw(const std::string& text) {
    for (char c : text) bytes.push_back(static_cast<std::byte>(c));
    return *this;
  }
  // Low byte first; bits above 16 are dropped.
  WavBytes& U16(uint32_t v) {
    bytes.push_back(static_cast<std::byte>(v & 0xFF));
    bytes.push_back(static_cast<std::byte>((v >> 8) & 0xFF));
    return *this;
  }
  WavBytes& U32(uint32_t v) { return U16(v & 0xFFFF).U16(v >> 16); }
  WavBytes& Byte(uint8_t v) {
    bytes.push_back(static_cast<std::byte>(v));
    return *this;
  }
  // A whole chunk: tag, size, body, pad byte when odd.
  WavBytes& Chunk(const std::string& tag, const std::vector<std::byte>& body, int64_t claimedSize = -1) {
    // A claimedSize of 0 or more goes into the header as given, while the whole body is still
    // appended.
    Raw(tag).U32(claimedSize < 0 ? static_cast<uint32_t>(body.size()) : static_cast<uint32_t>(claimedSize));
    bytes.insert(bytes.end(), body.begin(), body.end());
    // The pad byte keeps the next chunk on an even offset and is not counted in the size.
    if (body.size() % 2) bytes.push_back(std::byte{0});
    return *this;
  }
  std::vector<std::byte> bytes;
};

inline std::vector<std::byte> FmtBody(int channels, int frequency, int bits, int formatTag = 1) {
  WavBytes b;
  // Bytes per frame: 2 channels of 16 bits give 4.
  int blockAlign = channels * bits / 8;
  b.U16(formatTag).U16(channels).U32(frequency).U32(frequency * blockAlign).U16(blockAlign).U16(bits);
  return b.bytes;
}

inline std::vector<std::byte> Pcm16Body(const std::vector<int16_t>& samples) {
  WavBytes b;
  for (int16_t s : samples) b.U16(static_cast<uint16_t>(s));
  return b.bytes;
}

// A complete, ordinary 16-bit file.
inline std::vector<std::byte> MakeWav16(int channels, int frequency, const std::vector<int16_t>& samples) {
  WavBytes body;
  body.Raw("WAVE").Chunk("fmt ", FmtBody(channels, frequency, 16)).Chunk("data", Pcm16Body(samples));
  WavBytes file;
  file.Raw("RIFF").U32(static_cast<uint32_t>(body.bytes.size()));
  file.bytes.insert(file.bytes.end(), body.bytes.begin(), body.bytes.end());
  return file.bytes;
}

inline void WriteFile(const std::filesystem::path& path, const std::vector<std::byte>& bytes) {
  // Lets tests write into subfolders that do not exist yet.
  std::filesystem::create_directories(path.parent_path());
  std::ofstream out(path, std::ios::binary);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// A mono clip of `seconds` at `frequency`: a sine tone when `tone`, else a constant level.
inline std::shared_ptr<const AudioClip> MakeClip(const std::string& name, double seconds, int frequency = 1000,
                                                 bool tone = false, int channels = 1) {
  // Rounds, so a product just under a whole number does not lose a frame.
  auto frames = static_cast<size_t>(std::llround(seconds * frequency));
  std::vector<int16_t> samples(frames * static_cast<size_t>(channels));
  for (size_t i = 0; i < frames; ++i) {
    // At 44100 Hz, 441 Hz is exactly 100 frames per cycle.
    double v = tone ? 16000.0 * std::sin(2.0 * 3.14159265358979 * 441.0 * static_cast<double>(i) / frequency) : 8000.0;
    for (int c = 0; c < channels; ++c) samples[i * channels + c] = static_cast<int16_t>(v);
  }
  return std::make_shared<AudioClip>(name, frequency, channels, std::move(samples));
}

}  // namespace fl::test
