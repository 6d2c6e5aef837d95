#include "platform/core/routine.h"

#include "platform/core/engine.h"

namespace fl {
namespace {
RoutineState& StateOf(std::coroutine_handle<Routine::promise_type> h) { return *h.promise().state; }
Engine& EngineOf(RoutineState& s) { return s.owner->engine(); }
}  // namespace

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

void RoutineHandle::await_suspend(std::coroutine_handle<Routine::promise_type> h) {
  RoutineState& s = StateOf(h);
  s.leaf = h;
  s.wait = WaitKind::Routine;
  s.awaited = state_;
  s.resumeFrame = EngineOf(s).frameCount() + 1;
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
  s.condition = condition;
  s.resumeFrame = EngineOf(s).frameCount() + 1;
}

}  // namespace fl
