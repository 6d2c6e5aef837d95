/*
 * Runs a generator executable through the shell and turns what it leaves on disk into values the
 * tests can compare: manifest lines into columns, WAV bytes into 16-bit samples, PNGs into RGBA
 * pixels and seam measurements. A test creates a ScratchFolder, passes its path to RunGenerator,
 * then reads the manifest and loads the files it names, so the folder must outlive those reads. An
 * unreadable file comes back as an empty vector, a bad WAV as an error text and a bad PNG as
 * false, which leaves the reporting to the tests.
 */
#include "tests/gen/generator_run.h"

#include <gtest/gtest.h>
#include <stb_image.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <sstream>

namespace fl::gen::test {

ScratchFolder::ScratchFolder(const std::string& tag) {
  // The tag separates folders within one process and the process id separates test processes
  // running side by side; two live objects with one tag would share a folder.
  path_ = std::filesystem::path(testing::TempDir()) /
          ("fl_gen_" + tag + "_" + std::to_string(static_cast<long>(getpid())));
  // Leftovers from an earlier process with the same id would otherwise appear in the folder
  // listings.
  std::filesystem::remove_all(path_);
  std::filesystem::create_directories(path_);
}

ScratchFolder::~ScratchFolder() {
  // A destructor must not throw, so a failed removal ends up in ec and is dropped.
  std::error_code ec;
  std::filesystem::remove_all(path_, ec);
}

int RunGenerator(const std::string& exe, const std::string& outDir, bool quiet) {
  std::string cmd = "'" + exe + "'";
  if (!outDir.empty()) cmd += " '" + outDir + "'";
  // The order matters: 2>&1 before the stdout redirect would leave error output on the terminal.
  cmd += quiet ? " > /dev/null 2>&1" : " > /dev/null";
  int status = std::system(cmd.c_str());
  if (status == -1) return -1;
  // system returns an encoded wait status, so the exit code has to be unpacked; a process that did
  // not exit normally has none and gives -1.
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

std::vector<ManifestEntry> ReadManifest(const std::filesystem::path& manifest) {
  std::vector<ManifestEntry> entries;
  std::ifstream in(manifest);
  std::string line;
  while (std::getline(in, line)) {
    if (line.empty() || line[0] == '#') continue;
    ManifestEntry e;
    // Two tabs in a row give an empty column, which keeps later columns in place, but a tab at the
    // end of the line adds none.
    std::stringstream ss(line);
    std::string col;
    while (std::getline(ss, col, '\t')) e.columns.push_back(col);
    if (e.columns.empty()) continue;
    e.file = e.columns[0];
    entries.push_back(std::move(e));
  }
  return entries;
}

std::vector<uint8_t> ReadBytes(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::vector<std::string> FilesWithExtension(const std::filesystem::path& folder, const std::string& ext) {
  std::vector<std::string> names;
  for (const auto& e : std::filesystem::directory_iterator(folder)) {
    if (e.is_regular_file() && e.path().extension() == ext) names.push_back(e.path().filename().string());
  }
  // Directory order is unspecified; sorted names can be compared directly with the keys of the
  // tests' maps.
  std::sort(names.begin(), names.end());
  return names;
}

namespace {

// Little-endian, with no bounds check, so the caller makes sure that at + 4 bytes exist. Bytes 44
// AC 00 00 (hex) give 68 + 172 * 256 = 44100. The top byte is cast first because shifting it as an
// int could reach the sign bit.
uint32_t U32(const std::vector<uint8_t>& b, size_t at) {
  return b[at] | (b[at + 1] << 8) | (b[at + 2] << 16) | (static_cast<uint32_t>(b[at + 3]) << 24);
}
uint16_t U16(const std::vector<uint8_t>& b, size_t at) {
  return static_cast<uint16_t>(b[at] | (b[at + 1] << 8));
}
bool Tag(const std::vector<uint8_t>& b, size_t at, const char* t) {
  return b.size() >= at + 4 && std::equal(t, t + 4, b.begin() + static_cast<long>(at));
}

}  // namespace

Wav ParseWav(const std::vector<uint8_t>& b) {
  Wav w;
  auto fail = [&](const char* why) {
    w.error = why;
    return w;
  };
  if (b.size() < 12 || !Tag(b, 0, "RIFF") || !Tag(b, 8, "WAVE")) return fail("not a RIFF/WAVE file");
  // The size field does not count the 8 bytes of tag and size before it: a 1044-byte file states
  // 1036.
  if (U32(b, 4) != b.size() - 8) return fail("RIFF size does not match the file size");
  size_t at = 12;
  bool haveFormat = false;
  while (at + 8 <= b.size()) {
    uint32_t size = U32(b, at + 4);
    size_t body = at + 8;
    if (body + size > b.size()) return fail("chunk runs past the end of the file");
    if (Tag(b, at, "fmt ")) {
      if (size < 16) return fail("fmt chunk too short");
      w.formatTag = U16(b, body);
      w.channels = U16(b, body + 2);
      w.sampleRate = static_cast<int>(U32(b, body + 4));
      uint32_t byteRate = U32(b, body + 8);
      uint16_t blockAlign = U16(b, body + 12);
      w.bitsPerSample = U16(b, body + 14);
      // For mono 16-bit sound at 44100 Hz the block align is 1 * 16 / 8 = 2 and the byte rate
      // 88200.
      if (blockAlign != w.channels * w.bitsPerSample / 8) return fail("block align inconsistent");
      if (byteRate != static_cast<uint32_t>(w.sampleRate) * blockAlign) return fail("byte rate inconsistent");
      haveFormat = true;
    } else if (Tag(b, at, "data")) {
      if (!haveFormat) return fail("data chunk before fmt chunk");
      if (size % 2 != 0) return fail("odd data size for 16-bit samples");
      w.samples.resize(size / 2);
      for (size_t i = 0; i < w.samples.size(); ++i) w.samples[i] = static_cast<int16_t>(U16(b, body + 2 * i));
      w.valid = true;
      return w;
    }
    // Chunks start at even offsets, so an odd size is followed by a pad byte: body 44 with size 5
    // puts the next chunk at 50.
    at = body + size + (size & 1);
  }
  return fail("no data chunk");
}

bool LoadPng(const std::filesystem::path& file, Png& out) {
  int w = 0, h = 0, n = 0;
  // The 4 forces RGBA pixels, while n still receives the channel count stored in the file.
  unsigned char* data = stbi_load(file.c_str(), &w, &h, &n, 4);
  if (!data) return false;
  out.width = w;
  out.height = h;
  out.channels = n;
  out.rgba.assign(data, data + static_cast<size_t>(w) * h * 4);
  stbi_image_free(data);
  return true;
}

namespace {

// Sums the red, green and blue differences, 0 to 765, and ignores alpha.
double PixelDifference(const Png& img, int x0, int y0, int x1, int y1) {
  const uint8_t* a = &img.rgba[(static_cast<size_t>(y0) * img.width + x0) * 4];
  const uint8_t* b = &img.rgba[(static_cast<size_t>(y1) * img.width + x1) * 4];
  double d = 0;
  for (int k = 0; k < 3; ++k) d += std::abs(static_cast<int>(a[k]) - static_cast<int>(b[k]));
  return d;
}

}  // namespace

SeamReport HorizontalSeam(const Png& img) {
  auto column = [&](int x0, int x1) {
    double d = 0;
    for (int y = 0; y < img.height; ++y) d += PixelDifference(img, x0, y, x1, y);
    return d / img.height;
  };
  double largest = 0;
  // A width of 64 gives 63 inner steps; the wrap from column 63 to 0 is measured separately below.
  for (int x = 0; x + 1 < img.width; ++x) largest = std::max(largest, column(x, x + 1));
  return {column(img.width - 1, 0), largest};
}

SeamReport VerticalSeam(const Png& img) {
  auto row = [&](int y0, int y1) {
    double d = 0;
    for (int x = 0; x < img.width; ++x) d += PixelDifference(img, x, y0, x, y1);
    return d / img.width;
  };
  double largest = 0;
  for (int y = 0; y + 1 < img.height; ++y) largest = std::max(largest, row(y, y + 1));
  return {row(img.height - 1, 0), largest};
}

}  // namespace fl::gen::test
