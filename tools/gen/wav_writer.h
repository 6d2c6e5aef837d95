// Writes 16-bit PCM mono WAV files.
//
// Contract:
// - Samples are floats in -1..1; values outside are clamped to full scale, so the writer never
//   wraps around. Conversion rounds to the nearest 16-bit step.
// - The file is a canonical 44-byte-header RIFF/WAVE: one "fmt " chunk (PCM, 16 bytes) and one
//   "data" chunk. The sample rate is whatever the caller passes (the generators use 44100 Hz).
// - WriteWav returns false when the file cannot be written; the caller reports the error.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace fl::gen {

// Converts float samples to 16-bit PCM with clamping and rounding.
std::vector<int16_t> ToPcm16(std::span<const float> samples);

// Encodes a complete WAV file image in memory.
std::vector<uint8_t> EncodeWav(std::span<const int16_t> pcm, int sampleRate);

bool WriteWav(const std::string& path, std::span<const float> samples, int sampleRate);

}  // namespace fl::gen
