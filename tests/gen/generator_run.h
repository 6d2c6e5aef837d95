// Test support for the content generators: runs a generator into a fresh temporary folder,
// reads its manifest, and decodes the files it wrote (a minimal WAV parser of our own; PNGs
// through stb_image).
#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

namespace fl::gen::test {

// A fresh, empty folder under the test temp directory, removed when the object dies.
class ScratchFolder {
 public:
  explicit ScratchFolder(const std::string& tag);
  ~ScratchFolder();
  ScratchFolder(const ScratchFolder&) = delete;
  ScratchFolder& operator=(const ScratchFolder&) = delete;
  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_;
};

// Runs `exe outDir` (outDir may be empty to run without arguments); returns the exit status.
// `quiet` also discards the generator's error output (for runs that are meant to fail).
int RunGenerator(const std::string& exe, const std::string& outDir, bool quiet = false);

// One manifest line split at tabs; `file` is the first column.
struct ManifestEntry {
  std::string file;
  std::vector<std::string> columns;  // all columns, file first
};
std::vector<ManifestEntry> ReadManifest(const std::filesystem::path& manifest);

std::vector<uint8_t> ReadBytes(const std::filesystem::path& file);

// Files directly in `folder` with the extension (".wav"), by file name.
std::vector<std::string> FilesWithExtension(const std::filesystem::path& folder, const std::string& ext);

struct Wav {
  bool valid = false;
  std::string error;
  int channels = 0, sampleRate = 0, bitsPerSample = 0, formatTag = 0;
  std::vector<int16_t> samples;
};
Wav ParseWav(const std::vector<uint8_t>& bytes);

struct Png {
  int width = 0, height = 0, channels = 0;  // channels as stored in the file
  std::vector<uint8_t> rgba;                // decoded to 4 channels
  uint8_t Alpha(int x, int y) const { return rgba[(static_cast<size_t>(y) * width + x) * 4 + 3]; }
};
bool LoadPng(const std::filesystem::path& file, Png& out);

// How much the colour changes across the wrap seam compared with the steps between
// neighbouring columns (or rows) inside the image. A seamless texture's seam looks like one of
// its inner steps; when the edges do not match, the seam is far larger than any inner step.
// (A pattern may put a feature such as a mortar joint right on the seam, so the seam is
// compared with the largest inner step, not the average.)
struct SeamReport {
  double seam;     // mean colour difference between the last and the first column (or row)
  double largest;  // the largest such mean difference between neighbours inside
  bool Seamless() const { return seam <= 1.25 * largest + 3.0; }
};
SeamReport HorizontalSeam(const Png& img);  // right edge against left edge
SeamReport VerticalSeam(const Png& img);    // bottom edge against top edge

}  // namespace fl::gen::test
