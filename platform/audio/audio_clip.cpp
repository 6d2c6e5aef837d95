/*
 * Turns WAV data into 16-bit clips and keeps them in a library by name. LoadFolder finds the files
 * and passes each to LoadWav, which reads it whole into memory and hands the bytes to Decode;
 * DecodeWav enters at that same point with bytes already in memory. Decode walks the chunks, has
 * ParseFormat check the format, and converts the samples once both needed chunks are known.
 * Failures travel back as a result with a null clip and a message, and LoadFolder logs them and
 * goes on with the next file.
 */
#include "platform/audio/audio_clip.h"

#include <algorithm>
#include <atomic>
#include <cctype>
#include <fstream>
#include <optional>
#include <system_error>

#include "platform/core/log.h"

namespace fl {

namespace {

// Atomic, so clips built on different threads still get different ids. Counting starts at 1, which
// leaves 0 unused.
std::atomic<uint64_t> nextClipId{1};

constexpr uint16_t kFormatPcm = 1;
constexpr uint16_t kFormatExtensible = 0xFFFE;
// Longest clip accepted: one hour of 48 kHz stereo. Guards against absurd headers.
constexpr uint64_t kMaxFrames = 48000ull * 3600ull;
constexpr int kMinFrequency = 1000;
constexpr int kMaxFrequency = 192000;

// Little-endian reader over a byte span that never reads past the end.
class ByteReader {
 public:
  explicit ByteReader(std::span<const std::byte> bytes) : bytes_(bytes) {}
  // Can't wrap around, because pos_ moves forward only after a check against this value.
  size_t remaining() const { return bytes_.size() - pos_; }
  size_t position() const { return pos_; }
  bool Skip(size_t n) {
    if (n > remaining()) return false;
    pos_ += n;
    return true;
  }
  std::optional<uint32_t> U32() {
    if (remaining() < 4) return std::nullopt;
    uint32_t v = 0;
    // Starts at the highest byte and shifts down to the lowest, so the bytes 10 01 00 00 (hex)
    // read as 0x0110, or 272.
    for (int i = 3; i >= 0; --i) v = (v << 8) | static_cast<uint8_t>(bytes_[pos_ + i]);
    pos_ += 4;
    return v;
  }
  std::optional<std::string> Tag() {
    if (remaining() < 4) return std::nullopt;
    std::string t;
    for (int i = 0; i < 4; ++i) t.push_back(static_cast<char>(bytes_[pos_ + i]));
    pos_ += 4;
    return t;
  }

 private:
  std::span<const std::byte> bytes_;
  size_t pos_ = 0;
};

// No bounds check: the caller must make sure that at + 1 lies inside the span. The casts through
// uint8_t keep bytes of 0x80 and above from turning negative.
uint16_t ReadU16(std::span<const std::byte> b, size_t at) {
  return static_cast<uint16_t>(static_cast<uint8_t>(b[at]) | (static_cast<uint8_t>(b[at + 1]) << 8));
}
uint32_t ReadU32(std::span<const std::byte> b, size_t at) {
  return static_cast<uint32_t>(ReadU16(b, at)) | (static_cast<uint32_t>(ReadU16(b, at + 2)) << 16);
}

struct Format {
  uint16_t tag = 0;
  int channels = 0;
  int frequency = 0;
  int blockAlign = 0;
  int bits = 0;
};

WavLoadResult Fail(const std::string& where, const std::string& what) {
  return {nullptr, "audio clip \"" + where + "\": " + what};
}

// Checks a "fmt " chunk body; returns an empty string when it describes PCM we can play.
std::string ParseFormat(std::span<const std::byte> body, Format& f) {
  if (body.size() < 16) return "the \"fmt \" chunk is too short (" + std::to_string(body.size()) + " bytes)";
  f.tag = ReadU16(body, 0);
  f.channels = ReadU16(body, 2);
  // Capped at the largest int so that a huge rate can't become negative in the cast; the range
  // check below then rejects it.
  f.frequency = static_cast<int>(std::min<uint32_t>(ReadU32(body, 4), 0x7FFFFFFF));
  f.blockAlign = ReadU16(body, 12);
  f.bits = ReadU16(body, 14);
  if (f.tag == kFormatExtensible) {
    // WAVEFORMATEXTENSIBLE: cbSize(2) validBits(2) channelMask(4) subFormat GUID(16); the GUID's
    // first two bytes carry the plain format tag.
    if (body.size() < 40) return "the extensible \"fmt \" chunk is too short";
    // Replacing the tag lets the PCM check below serve plain and extensible headers alike.
    f.tag = ReadU16(body, 24);
  }
  if (f.tag != kFormatPcm) return "unsupported sample format " + std::to_string(f.tag) + " (only PCM is read)";
  if (f.channels != 1 && f.channels != 2)
    return "unsupported channel count " + std::to_string(f.channels) + " (mono or stereo only)";
  if (f.bits != 8 && f.bits != 16)
    return "unsupported sample size of " + std::to_string(f.bits) + " bits (8 or 16 only)";
  if (f.frequency < kMinFrequency || f.frequency > kMaxFrequency)
    return "implausible sample rate " + std::to_string(f.frequency) + " Hz";
  // 16-bit stereo needs 2 * 16 / 8 = 4 bytes per frame. With channels and bits already checked,
  // this also guarantees a nonzero blockAlign, by which Decode divides.
  if (f.blockAlign != f.channels * f.bits / 8)
    return "block alignment " + std::to_string(f.blockAlign) + " does not match " + std::to_string(f.channels) +
           " channel(s) of " + std::to_string(f.bits) + " bits";
  return {};
}

WavLoadResult Decode(std::span<const std::byte> bytes, const std::string& clipName, const std::string& where) {
  ByteReader r(bytes);
  auto riff = r.Tag();
  if (!riff || *riff != "RIFF") return Fail(where, "not a RIFF file");
  if (!r.U32()) return Fail(where, "truncated RIFF header");  // overall size: not trusted
  auto wave = r.Tag();
  if (!wave || *wave != "WAVE") return Fail(where, "RIFF file is not of type WAVE");

  std::optional<Format> format;
  std::span<const std::byte> data;
  bool haveData = false;
  bool dataTruncated = false;
  // Eight bytes cover a tag and a size, so both optionals below hold a value. Fewer leftover bytes
  // are ignored.
  while (r.remaining() >= 8) {
    std::string tag = *r.Tag();
    uint32_t size = *r.U32();
    size_t start = r.position();
    // The declared size may exceed what is left in the file; subspan needs the smaller number.
    size_t available = std::min<size_t>(size, r.remaining());
    if (tag == "fmt ") {
      // A partial format can't be interpreted, so it is an error, whereas a partial "data" chunk
      // below still yields its whole frames.
      if (available < size) return Fail(where, "the \"fmt \" chunk is cut short");
      if (format) return Fail(where, "more than one \"fmt \" chunk");
      Format f;
      std::string err = ParseFormat(bytes.subspan(start, size), f);
      if (!err.empty()) return Fail(where, err);
      format = f;
    } else if (tag == "data") {
      if (haveData) return Fail(where, "more than one \"data\" chunk");
      haveData = true;
      dataTruncated = available < size;
      // Only a view is kept here. Conversion waits until after the loop, so "data" may come before
      // "fmt ".
      data = bytes.subspan(start, available);
    }
    // Chunks are padded to an even size.
    size_t advance = static_cast<size_t>(size) + (size & 1u);
    // A size of 5 advances by 6. The limit to the remaining bytes accepts a last chunk whose
    // padding byte is absent.
    if (!r.Skip(std::min(advance, r.remaining()))) break;
    if (available < size) break;  // the file ends inside this chunk
  }
  if (!format) return Fail(where, "no \"fmt \" chunk");
  if (!haveData) return Fail(where, "no \"data\" chunk");

  size_t bytesPerFrame = static_cast<size_t>(format->blockAlign);
  // Rounds down: 10 bytes at 4 per frame give 2 frames, and the last 2 bytes are left out.
  uint64_t frames = data.size() / bytesPerFrame;
  if (frames == 0) return Fail(where, "the \"data\" chunk holds no sample frames");
  if (frames > kMaxFrames) return Fail(where, "the clip is longer than one hour");
  if (dataTruncated || data.size() % bytesPerFrame != 0)
    LogWarning("audio clip \"" + where + "\": the \"data\" chunk is cut short; reading the " + std::to_string(frames) +
               " whole frames present");

  std::vector<int16_t> samples(frames * format->channels);
  // 16-bit samples are copied as they are. 8-bit ones are centred on zero and scaled by 256, so 0
  // becomes -32768, 128 becomes 0 and 255 becomes 32512.
  if (format->bits == 16) {
    for (size_t i = 0; i < samples.size(); ++i) samples[i] = static_cast<int16_t>(ReadU16(data, i * 2));
  } else {
    // 8-bit WAV samples are unsigned with 128 as silence.
    for (size_t i = 0; i < samples.size(); ++i)
      samples[i] = static_cast<int16_t>((static_cast<int>(static_cast<uint8_t>(data[i])) - 128) * 256);
  }
  return {std::make_shared<AudioClip>(clipName, format->frequency, format->channels, std::move(samples)), {}};
}

bool IsWavFile(const std::filesystem::path& p) {
  std::string ext = p.extension().string();
  // The lambda takes an unsigned char because tolower is undefined for negative values other than
  // EOF, which a plain char may hold. Names such as "Shot.WAV" therefore match.
  std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char c) { return std::tolower(c); });
  return ext == ".wav";
}

}  // namespace

// Any channel count other than 2 is treated as mono, and a frequency below 1 becomes 1. Members
// are initialised in the order the class declares them, so frameCount_ must be declared before
// data_, which moves the samples away.
AudioClip::AudioClip(std::string name, int frequency, int channels, std::vector<int16_t> samples)
    : name_(std::move(name)),
      frequency_(std::max(1, frequency)),
      channels_(channels == 2 ? 2 : 1),
      frameCount_(static_cast<int>(samples.size() / static_cast<size_t>(channels == 2 ? 2 : 1))),
      data_(std::move(samples)),
      id_(nextClipId.fetch_add(1)) {
  // Drops a trailing partial frame: 5 stereo samples make 2 frames, so 4 samples stay.
  data_.resize(static_cast<size_t>(frameCount_) * channels_);
}

WavLoadResult AudioClip::DecodeWav(std::span<const std::byte> bytes, const std::string& name) {
  return Decode(bytes, name, name);
}

WavLoadResult AudioClip::LoadWav(const std::filesystem::path& path, const std::string& name) {
  std::string where = path.string();
  std::error_code ec;
  // The error_code form reports a file system error as false instead of throwing.
  if (!std::filesystem::is_regular_file(path, ec)) return Fail(where, "no such file");
  std::ifstream in(path, std::ios::binary);
  if (!in) return Fail(where, "cannot be opened");
  std::vector<std::byte> bytes;
  in.seekg(0, std::ios::end);
  std::streamoff size = in.tellg();
  // tellg returns -1 when the seek or the stream failed.
  if (size < 0) return Fail(where, "cannot be read");
  // 1 GiB is far beyond any clip this game uses; refuse rather than exhaust memory.
  if (size > (std::streamoff{1} << 30)) return Fail(where, "file is too large");
  bytes.resize(static_cast<size_t>(size));
  in.seekg(0, std::ios::beg);
  in.read(reinterpret_cast<char*>(bytes.data()), size);
  // A read that comes up short sets the fail bit, so a half-filled buffer never reaches Decode.
  if (!in) return Fail(where, "cannot be read");
  return Decode(bytes, name.empty() ? path.stem().string() : name, where);
}

AudioClipLibrary::FolderReport AudioClipLibrary::LoadFolder(const std::filesystem::path& folder) {
  FolderReport report;
  std::error_code ec;
  if (!std::filesystem::is_directory(folder, ec)) {
    report.errors.push_back("audio clip folder \"" + folder.string() + "\" does not exist");
    LogError(report.errors.back());
    return report;
  }
  std::vector<std::filesystem::path> files;
  // Errors go into ec instead of being thrown; one that stops the walk leaves the files found so
  // far to be loaded.
  for (auto it = std::filesystem::recursive_directory_iterator(folder, ec);
       !ec && it != std::filesystem::recursive_directory_iterator(); it.increment(ec)) {
    if (it->is_regular_file(ec) && IsWavFile(it->path())) files.push_back(it->path());
  }
  std::sort(files.begin(), files.end());  // a stable order whatever the file system does
  for (const auto& file : files) {
    std::filesystem::path rel = std::filesystem::relative(file, folder, ec);
    if (ec) rel = file.filename();
    // The clip's name is its path below the folder without the extension, with forward slashes on
    // every platform: "ui/click.wav" becomes "ui/click". Equal file names in different subfolders
    // thus stay apart.
    rel.replace_extension();
    WavLoadResult r = AudioClip::LoadWav(file, rel.generic_string());
    if (!r) {
      report.errors.push_back(r.error);
      LogError(r.error);
      continue;
    }
    Add(std::move(r.clip));
    ++report.loaded;
  }
  return report;
}

void AudioClipLibrary::Add(std::shared_ptr<const AudioClip> clip) {
  if (!clip) return;
  std::string name = clip->name();
  // A clip with a name already in use replaces the earlier one here; holders of a shared pointer
  // to the old clip keep it alive.
  clips_[name] = std::move(clip);
}

// An unknown name gives null, which callers must check for.
std::shared_ptr<const AudioClip> AudioClipLibrary::Find(const std::string& name) const {
  auto it = clips_.find(name);
  return it == clips_.end() ? nullptr : it->second;
}

std::vector<std::string> AudioClipLibrary::Names() const {
  std::vector<std::string> out;
  for (const auto& [name, clip] : clips_) out.push_back(name);
  return out;
}

}  // namespace fl
