// Resumable routines on C++20 coroutines.
//
// A routine is a member function returning Routine that awaits the things the behaviour waits for:
//
//   Routine Loading::LoadAsync() {
//     co_await NextFrame();
//     auto op = engine().scenes().LoadAsync(SceneName);
//     while (!op->isDone()) { ...; co_await NextFrame(); }
//   }
//
// Contract:
// - Component::StartRoutine runs the routine at once until its first wait, then the engine resumes
//   it in the "due routines" phase of the frame (after the frame steps), or right after a physics
//   step for NextPhysicsStep.
// - WaitSeconds counts game time, so it stands still at time scale 0; WaitRealSeconds counts
//   unscaled time. NextFrame resumes in the next frame. WaitUntil / WaitWhile test their condition
//   once per frame. Awaiting a RoutineHandle waits until that routine ends (at once if it has);
//   the ending routine tells its waiters, which resume at their own place in the frame's pass
//   over routines (in the same pass when it ended before their turn).
//   Awaiting a Routine runs it as a nested step of this one and continues when it returns.
// - A routine belongs to the component that started it: stopped by handle, by name, all at once,
//   and when its object is deactivated or destroyed. Stopping destroys the coroutine frame at the
//   next safe point; a stopped routine never resumes.
// - An exception escaping a routine is logged with the routine's name and ends that routine only.
// - Coroutine frames and routine states take their memory from per-thread lists of blocks that
//   earlier routines gave back (by size, up to 2 KB), so a routine started every shot allocates
//   nothing once one of its size has run before.
#pragma once

#include <cstddef>
#include <coroutine>
#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <string>
#include <utility>

namespace fl {

class Component;

// The block lists behind routine frames and states (see the contract above).
void* AllocateRoutineBlock(std::size_t size);
void FreeRoutineBlock(void* block, std::size_t size);
struct RoutineState;

class Routine {
 public:
  struct promise_type {
    RoutineState* state = nullptr;
    std::coroutine_handle<> continuation;  // the routine that awaits this one, if nested
    std::exception_ptr error;

    static void* operator new(std::size_t size) { return AllocateRoutineBlock(size); }
    static void operator delete(void* frame, std::size_t size) { FreeRoutineBlock(frame, size); }

    Routine get_return_object() { return Routine(std::coroutine_handle<promise_type>::from_promise(*this)); }
    std::suspend_always initial_suspend() noexcept { return {}; }
    struct FinalAwaiter {
      bool await_ready() noexcept { return false; }
      std::coroutine_handle<> await_suspend(std::coroutine_handle<promise_type> h) noexcept;
      void await_resume() noexcept {}
    };
    FinalAwaiter final_suspend() noexcept { return {}; }
    void return_void() {}
    void unhandled_exception() { error = std::current_exception(); }
  };
  using Handle = std::coroutine_handle<promise_type>;

  Routine() = default;
  explicit Routine(Handle h) : h_(h) {}
  Routine(Routine&& o) noexcept : h_(std::exchange(o.h_, {})) {}
  Routine& operator=(Routine&& o) noexcept {
    if (this != &o) {
      if (h_) h_.destroy();
      h_ = std::exchange(o.h_, {});
    }
    return *this;
  }
  ~Routine() {
    if (h_) h_.destroy();
  }
  Handle Release() { return std::exchange(h_, {}); }
  bool valid() const { return static_cast<bool>(h_); }

  // Awaiting a Routine runs it nested inside the awaiting one.
  bool await_ready() const noexcept { return !h_ || h_.done(); }
  std::coroutine_handle<> await_suspend(std::coroutine_handle<promise_type> parent) noexcept;
  void await_resume();

 private:
  Handle h_;
};

// Identifies a running routine; stays valid (and reports done) after the routine has ended.
class RoutineHandle {
 public:
  RoutineHandle() = default;
  explicit RoutineHandle(std::shared_ptr<RoutineState> s) : state_(std::move(s)) {}
  bool running() const;
  uint64_t id() const;
  bool await_ready() const noexcept { return !running(); }
  void await_suspend(std::coroutine_handle<Routine::promise_type> h);
  void await_resume() const noexcept {}
  const std::shared_ptr<RoutineState>& state() const { return state_; }

 private:
  std::shared_ptr<RoutineState> state_;
};

enum class WaitKind { None, Seconds, RealSeconds, NextFrame, PhysicsStep, Until, While, Routine };

struct WaitSeconds {
  float seconds;
  bool await_ready() const noexcept { return false; }
  void await_suspend(std::coroutine_handle<Routine::promise_type> h) const;
  void await_resume() const noexcept {}
};
struct WaitRealSeconds {
  float seconds;
  bool await_ready() const noexcept { return false; }
  void await_suspend(std::coroutine_handle<Routine::promise_type> h) const;
  void await_resume() const noexcept {}
};
struct NextFrame {
  bool await_ready() const noexcept { return false; }
  void await_suspend(std::coroutine_handle<Routine::promise_type> h) const;
  void await_resume() const noexcept {}
};
struct NextPhysicsStep {
  bool await_ready() const noexcept { return false; }
  void await_suspend(std::coroutine_handle<Routine::promise_type> h) const;
  void await_resume() const noexcept {}
};
struct WaitUntil {
  std::function<bool()> condition;
  bool await_ready() const { return condition(); }
  void await_suspend(std::coroutine_handle<Routine::promise_type> h) const;
  void await_resume() const noexcept {}
};
struct WaitWhile {
  std::function<bool()> condition;
  bool await_ready() const { return !condition(); }
  void await_suspend(std::coroutine_handle<Routine::promise_type> h) const;
  void await_resume() const noexcept {}
};

// Book-keeping of one started routine (engine-internal; exposed for the handle).
struct RoutineState;
// A new routine state, its memory from the routine block lists.
std::shared_ptr<RoutineState> NewRoutineState();

struct RoutineState {
  // What the frame's pass over every routine reads comes first.
  WaitKind wait = WaitKind::None;
  bool running = false;  // inside resume right now
  bool done = false;
  bool stopped = false;
  // The routine it awaits has ended (see firstWaiter).
  bool awaitedEnded = false;
  int64_t resumeFrame = 0;      // for NextFrame
  double resumeAt = 0;          // game or unscaled time, by wait kind
  int64_t resumePhysicsStep = 0;
  std::coroutine_handle<> leaf;  // innermost suspended frame: where to resume
  std::shared_ptr<RoutineState> awaited;
  // The routines awaiting this one, linked through their nextWaiter; each is told (awaitedEnded)
  // the moment this one ends, so that a waiting routine reads only its own state every frame.
  RoutineState* firstWaiter = nullptr;
  RoutineState* nextWaiter = nullptr;
  uint64_t id = 0;
  Component* owner = nullptr;
  std::coroutine_handle<> top;
  std::function<bool()> condition;
  std::string name;
  bool isDelayedCall = false;  // started by Invoke; cancelled by CancelInvoke
};

// Marks the routine as ended (done or stopped) and tells the routines awaiting it.
void EndRoutine(RoutineState& s, bool stopped);
// Takes the routine out of the waiters of the routine it awaits, if any, and lets go of that one.
void StopAwaiting(RoutineState& s);

}  // namespace fl
