// The bake cache: one file per caller-chosen path holding the key, a checksum and the Detour tile.
//
// File layout (little-endian, as written by this machine):
//   CacheHeader (40 bytes) | Detour tile data (dataSize bytes)
// A file is used only when the magic, format, key, size and checksum all match and the tile data
// passes ValidateDetourTile; anything else is rebaked and the file rewritten (via a temporary file
// and a rename, so an interrupted write never leaves a half file under the real name).
#include <DetourAlloc.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>

#include "platform/core/log.h"
#include "platform/nav/recast/nav_mesh_impl.h"

namespace fl {

namespace {

// Exactly eight characters without a terminator, so it is compared and copied by size, not as a
// string.
constexpr char kCacheMagic[8] = {'F', 'L', 'N', 'A', 'V', 'M', 'S', 'H'};
constexpr uint32_t kCacheFormat = 1;

struct CacheHeader {
  char magic[8];
  uint32_t format;
  uint32_t dataSize;
  uint64_t key;
  uint64_t checksum;
  uint32_t polygonCount;
  // Fills the struct to a multiple of 8. Without it the compiler would pad the end, and those
  // unset bytes would go into the file.
  uint32_t reserved;
};
static_assert(sizeof(CacheHeader) == 40);

uint64_t Checksum(const unsigned char* data, size_t size) {
  NavHasher h(0x6a09e667f3bcc908ull);
  if (size) h.Add(data, size);
  return h.Finish();
}

// All but Loaded lead to a bake; they differ in what is logged: nothing for Missing, a note for
// Stale, a warning with the reason for Damaged.
enum class CacheRead { Loaded, Missing, Stale, Damaged };

// Checks run from cheap to costly, and nothing from the file is used before its check. The out
// pointer is set only for Loaded.
CacheRead ReadCache(const std::string& path, uint64_t key, const NavMeshSettings& settings,
                    std::unique_ptr<NavMesh::Impl>* out, std::string* why) {
  std::error_code ec;
  // The overloads with an error code do not throw, so a path that cannot be examined counts as
  // Missing.
  if (!std::filesystem::is_regular_file(path, ec)) return CacheRead::Missing;
  auto fileSize = std::filesystem::file_size(path, ec);
  if (ec) return CacheRead::Missing;
  std::ifstream in(path, std::ios::binary);
  if (!in) return CacheRead::Missing;
  CacheHeader h;
  if (fileSize < sizeof(h) || !in.read(reinterpret_cast<char*>(&h), sizeof(h))) {
    *why = "truncated header";
    return CacheRead::Damaged;
  }
  if (std::memcmp(h.magic, kCacheMagic, sizeof(kCacheMagic)) != 0) {
    *why = "not a navigation mesh cache";
    return CacheRead::Damaged;
  }
  // A different format or key is the normal result of a changed level or pipeline, so it is not
  // reported as damage.
  if (h.format != kCacheFormat) return CacheRead::Stale;
  if (h.key != key) return CacheRead::Stale;
  // Also bounds dataSize before it sizes an allocation: a 1 KB file whose header claims 3 GB stops
  // here. The sum is 64-bit so that it cannot wrap.
  if (fileSize != sizeof(h) + uint64_t(h.dataSize)) {
    *why = "size does not match its header";
    return CacheRead::Damaged;
  }
  // Detour frees tile data with dtFree, so the buffer comes from dtAlloc.
  unsigned char* data = nullptr;
  // Zero is valid: it is how a mesh without walkable surface is stored, and data then stays null.
  if (h.dataSize) {
    data = static_cast<unsigned char*>(dtAlloc(h.dataSize, DT_ALLOC_PERM));
    if (!data) {
      *why = "out of memory";
      return CacheRead::Damaged;
    }
    if (!in.read(reinterpret_cast<char*>(data), h.dataSize)) {
      dtFree(data);
      *why = "truncated data";
      return CacheRead::Damaged;
    }
  }
  if (Checksum(data, h.dataSize) != h.checksum) {
    dtFree(data);
    *why = "checksum mismatch";
    return CacheRead::Damaged;
  }
  if (data && !ValidateDetourTile(data, static_cast<int>(h.dataSize), why)) {
    dtFree(data);
    return CacheRead::Damaged;
  }
  auto impl = std::make_unique<NavMesh::Impl>();
  if (!impl->Init(settings, data, static_cast<int>(h.dataSize), why)) return CacheRead::Damaged;
  // The checksum covers only the tile data, so this header field needs a check of its own.
  if (impl->polyCount != static_cast<int>(h.polygonCount)) {
    *why = "polygon count does not match its header";
    return CacheRead::Damaged;
  }
  impl->key = key;
  *out = std::move(impl);
  return CacheRead::Loaded;
}

// Returns false on failure and then removes the temporary file if it got as far as writing it; an
// existing cache file stays until the rename replaces it.
bool WriteCache(const std::string& path, const NavMesh::Impl& mesh) {
  int size = 0;
  const unsigned char* data = mesh.TileData(&size);
  CacheHeader h;
  std::memcpy(h.magic, kCacheMagic, sizeof(kCacheMagic));
  h.format = kCacheFormat;
  h.dataSize = static_cast<uint32_t>(size);
  h.key = mesh.key;
  h.checksum = Checksum(data, static_cast<size_t>(size));
  h.polygonCount = static_cast<uint32_t>(mesh.polyCount);
  h.reserved = 0;
  std::error_code ec;
  std::filesystem::path target(path);
  // The error is not looked at, because a directory that could not be made shows up as a failure
  // to open the file below.
  if (target.has_parent_path()) std::filesystem::create_directories(target.parent_path(), ec);
  std::filesystem::path temp = target;
  // The suffix keeps the temporary file in the target's directory, so the rename stays within one
  // file system.
  temp += ".tmp";
  {
    std::ofstream out(temp, std::ios::binary | std::ios::trunc);
    if (!out) return false;
    out.write(reinterpret_cast<const char*>(&h), sizeof(h));
    if (size) out.write(reinterpret_cast<const char*>(data), size);
    // Writes are buffered, so a full disk may show only at the flush; the stream is tested after
    // it. The enclosing block then closes the file before the rename.
    out.flush();
    if (!out) {
      // Windows does not remove a file that is still open, so it is closed first.
      out.close();
      std::filesystem::remove(temp, ec);
      return false;
    }
  }
  std::filesystem::rename(temp, target, ec);
  if (ec) {
    std::filesystem::remove(temp, ec);
    return false;
  }
  return true;
}

}  // namespace

// An empty cachePath turns caching off, for reading and writing alike. The result is null only
// when the bake fails; source, if given, is then already set to Baked.
NavMeshPtr NavMesh::LoadOrBake(const NavMeshBuildInput& input, const NavMeshSettings& settings,
                               const std::string& cachePath, NavMeshSource* source) {
  auto t0 = std::chrono::steady_clock::now();
  uint64_t key = CacheKey(input, settings);
  if (!cachePath.empty()) {
    std::unique_ptr<Impl> impl;
    std::string why;
    switch (ReadCache(cachePath, key, settings, &impl, &why)) {
      case CacheRead::Loaded: {
        double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        char line[128];
        std::snprintf(line, sizeof(line), "Navigation mesh loaded from cache in %.3f s (%d polygons)", seconds,
                      impl->polyCount);
        LogTiming(line);
        if (source) *source = NavMeshSource::Cache;
        return NavMeshFactory::Make(std::move(impl));
      }
      case CacheRead::Stale:
        Log("Navigation mesh cache " + cachePath + " is out of date; baking");
        break;
      case CacheRead::Damaged:
        LogWarning("Navigation mesh cache " + cachePath + " is damaged (" + why + "); baking");
        break;
      case CacheRead::Missing:
        break;
    }
  }
  if (source) *source = NavMeshSource::Baked;
  NavMeshPtr mesh = BakeNavMesh(input, settings, key);
  // A cache that cannot be written costs only a new bake next time, so the mesh is returned all
  // the same.
  if (mesh && !cachePath.empty() && !WriteCache(cachePath, mesh->impl())) {
    LogWarning("Navigation mesh cache could not be written to " + cachePath);
  }
  return mesh;
}

}  // namespace fl
