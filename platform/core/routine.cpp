/*
 * Keeps track of what each coroutine routine is waiting for and passes control between nested
 * routines, with frames and states drawn from a recycling allocator. A wait writes its kind, its
 * due point and the innermost frame into the shared RoutineState. A nested Routine takes over its
 * parent's state, so a whole chain has one leaf to resume. Routines awaiting another routine hang
 * in a linked list on it, which EndRoutine empties and StopAwaiting can leave early.
 */
#include "platform/core/routine.h"

#include <algorithm>

#include "platform/core/engine.h"
#include "platform/core/free_lists.h"

namespace fl {
namespace {

// Free blocks by size class (multiples of 64 bytes), linked through their first bytes. A thread's
// lists are given back to the heap when the thread ends; blocks freed after that go straight back.
// The address sanitizer build allocates every block afresh, so that it still sees every misuse.
constexpr std::size_t kBlockGranule = 64;
constexpr std::size_t kBlockClasses = 33;  // up to 32 granules, 2 KB

void ReleaseBlock(void* block) { ::operator delete(block); }
using BlockLists = ThreadFreeLists<kBlockClasses, ReleaseBlock>;

#if defined(__SANITIZE_ADDRESS__)
constexpr bool kRecycleBlocks = false;
#else
constexpr bool kRecycleBlocks = true;
#endif

// Rounds up to whole granules: 64 bytes give class 1, 65 give 2, 2048 give 32, and 2049 give 33,
// which is past the lists and goes to the heap. Size 0 counts as class 1.
std::size_t BlockClass(std::size_t size) { return std::max<std::size_t>(1, (size + kBlockGranule - 1) / kBlockGranule); }

// Routine states are shared (handles hold them), so they come with their control block from here.
template <class T>
struct RoutineBlockAllocator {
  using value_type = T;
  RoutineBlockAllocator() = default;
  template <class U>
  RoutineBlockAllocator(const RoutineBlockAllocator<U>&) {}
  T* allocate(std::size_t n) { return static_cast<T*>(AllocateRoutineBlock(n * sizeof(T))); }
  void deallocate(T* p, std::size_t n) { FreeRoutineBlock(p, n * sizeof(T)); }
  template <class U>
  bool operator==(const RoutineBlockAllocator<U>&) const {
    return true;
  }
};

}  // namespace

void* AllocateRoutineBlock(std::size_t size) {
  std::size_t c = BlockClass(size);
  if (!kRecycleBlocks || c >= kBlockClasses) return ::operator new(size);
  if (void* b = BlockLists::Pop(c)) return b;
  // Always the class's full size, so that any thread's list may take the block back.
  return ::operator new(c * kBlockGranule);
}

// The size must be the one given to AllocateRoutineBlock, since the class is worked out from it
// again and a wrong one could put a short block in a longer class's list.
void FreeRoutineBlock(void* block, std::size_t size) {
  if (!block) return;
  std::size_t c = BlockClass(size);
  if (!kRecycleBlocks || c >= kBlockClasses || !BlockLists::Push(c, block)) ::operator delete(block);
}

std::shared_ptr<RoutineState> NewRoutineState() {
  return std::allocate_shared<RoutineState>(RoutineBlockAllocator<RoutineState>{});
}

namespace {
RoutineState& StateOf(std::coroutine_handle<Routine::promise_type> h) { return *h.promise().state; }
Engine& EngineOf(RoutineState& s) { return s.owner->engine(); }
}  // namespace

// A nested routine makes its parent the leaf again and returns the parent's handle, which resumes
// it directly without deepening the stack. The outermost one marks the state done and returns the
// no-op handle, so control goes back to whoever resumed it; telling the waiters is left to
// EndRoutine.
std::coroutine_handle<> Routine::promise_type::FinalAwaiter::await_suspend(
    std::coroutine_handle<promise_type> h) noexcept {
  promise_type& p = h.promise();
  if (p.continuation) {
    p.state->leaf = p.continuation;
    return p.continuation;
  }
  if (p.state) p.state->done = true;
  return std::noop_coroutine();
}

std::coroutine_handle<> Routine::await_suspend(std::coroutine_handle<promise_type> parent) noexcept {
  promise_type& child = h_.promise();
  child.state = parent.promise().state;
  child.continuation = parent;
  child.state->leaf = h_;
  return h_;
}

void Routine::await_resume() {
  if (h_ && h_.promise().error) std::rethrow_exception(h_.promise().error);
}

bool RoutineHandle::running() const { return state_ && !state_->done && !state_->stopped; }
uint64_t RoutineHandle::id() const { return state_ ? state_->id : 0; }

// Needs a non-null state_, which await_ready ensures by not suspending on an empty handle. The
// awaited state links to its waiters by raw pointer, so a waiter not yet told of the end must
// leave through StopAwaiting before its state is freed.
void RoutineHandle::await_suspend(std::coroutine_handle<Routine::promise_type> h) {
  RoutineState& s = StateOf(h);
  s.leaf = h;
  s.wait = WaitKind::Routine;
  s.awaited = state_;
  s.awaitedEnded = false;
  s.nextWaiter = state_->firstWaiter;
  state_->firstWaiter = &s;
  s.resumeFrame = EngineOf(s).frameCount() + 1;
}

void EndRoutine(RoutineState& s, bool stopped) {
  if (stopped)
    s.stopped = true;
  else
    s.done = true;
  // Each link is cleared as its waiter is told, because awaitedEnded means to StopAwaiting that
  // there is no list left to search.
  for (RoutineState* w = std::exchange(s.firstWaiter, nullptr); w;) {
    w->awaitedEnded = true;
    w = std::exchange(w->nextWaiter, nullptr);
  }
}

void StopAwaiting(RoutineState& s) {
  if (!s.awaited) return;
  if (!s.awaitedEnded) {
    // Walks the links themselves rather than the states, so taking out the first waiter needs no
    // special case.
    for (RoutineState** link = &s.awaited->firstWaiter; *link; link = &(*link)->nextWaiter) {
      if (*link == &s) {
        *link = s.nextWaiter;
        break;
      }
    }
  }
  s.nextWaiter = nullptr;
  s.awaitedEnded = false;
  s.awaited.reset();
}

void WaitSeconds::await_suspend(std::coroutine_handle<Routine::promise_type> h) const {
  RoutineState& s = StateOf(h);
  s.leaf = h;
  s.wait = WaitKind::Seconds;
  s.resumeAt = EngineOf(s).time().timeExact + seconds;
  s.resumeFrame = EngineOf(s).frameCount() + 1;
}

void WaitRealSeconds::await_suspend(std::coroutine_handle<Routine::promise_type> h) const {
  RoutineState& s = StateOf(h);
  s.leaf = h;
  s.wait = WaitKind::RealSeconds;
  s.resumeAt = EngineOf(s).time().unscaledTimeExact + seconds;
  s.resumeFrame = EngineOf(s).frameCount() + 1;
}

void NextFrame::await_suspend(std::coroutine_handle<Routine::promise_type> h) const {
  RoutineState& s = StateOf(h);
  s.leaf = h;
  s.wait = WaitKind::NextFrame;
  s.resumeFrame = EngineOf(s).frameCount() + 1;
}

void NextPhysicsStep::await_suspend(std::coroutine_handle<Routine::promise_type> h) const {
  RoutineState& s = StateOf(h);
  s.leaf = h;
  s.wait = WaitKind::PhysicsStep;
  s.resumePhysicsStep = EngineOf(s).physicsStepCount() + 1;
}

void WaitUntil::await_suspend(std::coroutine_handle<Routine::promise_type> h) const {
  RoutineState& s = StateOf(h);
  s.leaf = h;
  s.wait = WaitKind::Until;
  s.condition = condition;
  s.resumeFrame = EngineOf(s).frameCount() + 1;
}

void WaitWhile::await_suspend(std::coroutine_handle<Routine::promise_type> h) const {
  RoutineState& s = StateOf(h);
  s.leaf = h;
  s.wait = WaitKind::While;
  // Stored as given, not negated; the wait kind alone tells it from WaitUntil.
  s.condition = condition;
  s.resumeFrame = EngineOf(s).frameCount() + 1;
}

}  // namespace fl
