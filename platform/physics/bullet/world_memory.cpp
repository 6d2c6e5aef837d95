// Bullet backend of fl::phys::World: the memory Bullet takes for itself.
//
// Bullet allocates through one hook (btAlignedAllocSetCustom). Besides the pools of manifolds and
// pair algorithms it allocates freely: every new pair of compound shapes builds a pair cache and
// child algorithm arrays, and frees them when the pair ends, so bouncing bodies allocate every
// frame. The hook here keeps the blocks Bullet gives back in per-thread lists by size (powers of
// two, 32 B to 1 MB) and hands them out again; larger blocks go straight to the heap. Each block
// carries a 16-byte header with its size class. The address sanitizer build takes every block
// afresh, so that it still sees every misuse.
#include <LinearMath/btAlignedAllocator.h>

#include <atomic>
#include <cstdint>
#include <cstdlib>

#include "platform/core/free_lists.h"
#include "platform/physics/bullet/world_internal.h"

namespace fl::phys {
namespace {

constexpr std::size_t kHeader = 16;
constexpr int kMinShift = 5, kMaxShift = 20;
constexpr uint32_t kUnpooled = 0xffffffffu;

#if defined(__SANITIZE_ADDRESS__)
constexpr bool kRecycle = false;
#else
constexpr bool kRecycle = true;
#endif

std::atomic<long long> gHeapBlocks{0};

void ReleaseBlock(void* block) { std::free(static_cast<char*>(block) - kHeader); }
using BlockLists = ThreadFreeLists<kMaxShift + 1, ReleaseBlock>;

int SizeClass(std::size_t size) {
  for (int shift = kMinShift; shift <= kMaxShift; ++shift)
    if (size <= (std::size_t(1) << shift)) return shift;
  return -1;
}

void* AllocateBlock(std::size_t size) {
  int c = kRecycle ? SizeClass(size) : -1;
  if (c >= 0)
    if (void* b = BlockLists::Pop(static_cast<std::size_t>(c))) return b;
  std::size_t payload = c >= 0 ? std::size_t(1) << c : size;
  auto* raw = static_cast<char*>(std::malloc(payload + kHeader));
  if (!raw) return nullptr;
  gHeapBlocks.fetch_add(1, std::memory_order_relaxed);
  *reinterpret_cast<uint32_t*>(raw) = c >= 0 ? static_cast<uint32_t>(c) : kUnpooled;
  return raw + kHeader;
}

void FreeBlockOf(void* block) {
  if (!block) return;
  char* raw = static_cast<char*>(block) - kHeader;
  uint32_t c = *reinterpret_cast<uint32_t*>(raw);
  if (c == kUnpooled || !BlockLists::Push(c, block)) std::free(raw);
}

// At start-up, before any Bullet object exists: a block must be freed by the hook that made it.
const bool gInstalled = [] {
  btAlignedAllocSetCustom(AllocateBlock, FreeBlockOf);
  return true;
}();

}  // namespace

bool BulletMemoryInstalled() { return gInstalled; }

long long PhysicsHeapBlocks() { return gHeapBlocks.load(std::memory_order_relaxed); }

}  // namespace fl::phys
