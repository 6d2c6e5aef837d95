/*
 * Turns float samples into the bytes of a WAV file and stores them on disk. WriteWav runs the
 * chain: ToPcm16 quantises the samples, EncodeWav builds header and data with the Put helpers, and
 * one fwrite saves the result.
 */
#include "wav_writer.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace fl::gen {
namespace {

// Shifting out the low byte first gives the little-endian order RIFF needs on any host: 44100
// (0xAC44) becomes 44 AC 00 00.
void PutU32(std::vector<uint8_t>& out, uint32_t v) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(v >> (8 * i)));
}

void PutU16(std::vector<uint8_t>& out, uint16_t v) {
  out.push_back(static_cast<uint8_t>(v));
  out.push_back(static_cast<uint8_t>(v >> 8));
}

void PutTag(std::vector<uint8_t>& out, const char* tag) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(tag[i]));
}

}  // namespace

std::vector<int16_t> ToPcm16(std::span<const float> samples) {
  std::vector<int16_t> pcm(samples.size());
  for (size_t i = 0; i < samples.size(); ++i) {
    float s = std::clamp(samples[i], -1.0f, 1.0f);
    // Scaling by 32767 keeps +1.0 inside int16_t; -1.0 becomes -32767.
    pcm[i] = static_cast<int16_t>(std::lround(s * 32767.0f));
  }
  return pcm;
}

std::vector<uint8_t> EncodeWav(std::span<const int16_t> pcm, int sampleRate) {
  const uint32_t dataBytes = static_cast<uint32_t>(pcm.size() * 2);
  std::vector<uint8_t> out;
  out.reserve(44 + dataBytes);
  PutTag(out, "RIFF");
  // The RIFF size omits its own tag and size field: 44 - 8 = 36, plus the data.
  PutU32(out, 36 + dataBytes);
  PutTag(out, "WAVE");
  PutTag(out, "fmt ");
  PutU32(out, 16);  // chunk size
  PutU16(out, 1);   // PCM
  PutU16(out, 1);   // mono
  PutU32(out, static_cast<uint32_t>(sampleRate));
  PutU32(out, static_cast<uint32_t>(sampleRate) * 2);  // byte rate
  PutU16(out, 2);                                      // block align
  PutU16(out, 16);                                     // bits per sample
  PutTag(out, "data");
  PutU32(out, dataBytes);
  for (int16_t s : pcm) PutU16(out, static_cast<uint16_t>(s));
  return out;
}

bool WriteWav(const std::string& path, std::span<const float> samples, int sampleRate) {
  std::vector<uint8_t> bytes = EncodeWav(ToPcm16(samples), sampleRate);
  std::FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) return false;
  bool ok = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
  // fclose stands first so that it runs even after a short write; a failed final flush also makes
  // the result false.
  ok = (std::fclose(f) == 0) && ok;
  return ok;
}

}  // namespace fl::gen
