// Audio clips: decoded PCM sounds, loaded from the WAV files the content tools generate, and the
// library that holds them by name for the whole run.
//
// Contract:
// - A clip is immutable once built: 16-bit signed samples, interleaved when stereo, at its own
//   sample rate. 8-bit files are widened to 16 bits on load. Clips are shared (shared_ptr); a
//   playing sound keeps its clip alive.
// - The WAV reader accepts RIFF/WAVE files with "fmt " and "data" chunks in any order among other
//   chunks, plain PCM or extensible PCM, 1 or 2 channels, 8 or 16 bits. Anything else, or a
//   damaged file, yields an error naming the file and what is wrong; it never crashes and never
//   throws. A data chunk that claims more bytes than the file holds is cut to the whole frames
//   present (a warning is logged), since some writers leave the size unset.
// - Library names: a clip loaded from a folder is named by its path relative to that folder,
//   without the extension, with '/' separators ("click", "footsteps/dirt1"). Names are unique; a
//   later clip of the same name replaces the earlier one.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <span>
#include <string>
#include <vector>

namespace fl {

class AudioClip;

// Result of decoding one WAV file: a clip, or an error that names the file.
struct WavLoadResult {
  std::shared_ptr<const AudioClip> clip;
  std::string error;
  explicit operator bool() const { return clip != nullptr; }
};

class AudioClip {
 public:
  // Asset kind for scene files ("unknown audio clip \"x\"").
  static constexpr const char* kAssetKind = "audio clip";

  // `samples` holds frameCount * channels interleaved values; channels is 1 or 2.
  AudioClip(std::string name, int frequency, int channels, std::vector<int16_t> samples);

  const std::string& name() const { return name_; }
  int frequency() const { return frequency_; }
  int channels() const { return channels_; }
  // Sample frames per channel.
  int samples() const { return frameCount_; }
  // Duration in seconds.
  float length() const { return static_cast<float>(lengthSeconds()); }
  double lengthSeconds() const { return static_cast<double>(frameCount_) / frequency_; }
  std::span<const int16_t> data() const { return data_; }
  // Process-unique id; backends key their uploaded copies by it.
  uint64_t id() const { return id_; }

  // Reads and decodes a WAV file; the clip is named `name`, or after the file's stem when empty.
  static WavLoadResult LoadWav(const std::filesystem::path& path, const std::string& name = {});
  // Decodes WAV bytes; `name` names the clip and appears in errors.
  static WavLoadResult DecodeWav(std::span<const std::byte> bytes, const std::string& name);

 private:
  std::string name_;
  int frequency_;
  int channels_;
  int frameCount_;
  std::vector<int16_t> data_;
  uint64_t id_;
};

// The run's clips by name.
class AudioClipLibrary {
 public:
  struct FolderReport {
    int loaded = 0;
    std::vector<std::string> errors;  // one line per file that failed, naming the file
  };

  // Loads every .wav file under `folder` (recursively). Files that fail are logged and skipped.
  FolderReport LoadFolder(const std::filesystem::path& folder);
  // Adds (or replaces) a clip under its own name.
  void Add(std::shared_ptr<const AudioClip> clip);
  // nullptr when there is no clip of that name.
  std::shared_ptr<const AudioClip> Find(const std::string& name) const;
  std::vector<std::string> Names() const;
  size_t size() const { return clips_.size(); }

 private:
  std::map<std::string, std::shared_ptr<const AudioClip>, std::less<>> clips_;
};

}  // namespace fl
