/*
 * Forwards a component's routine, delayed-call and enable requests to the engine with the
 * component as owner, and dispatches messages by name. A delayed call is itself a routine, marked
 * by a final true where ordinary ones pass false, so each kind is stopped and queried separately.
 * Its handler is looked up only when the wait ends.
 */
#include "platform/core/component.h"

#include "platform/core/engine.h"
#include "platform/core/registry.h"

namespace fl {

const Time& Component::time() const { return engine().time(); }

void Component::SetEnabled(bool on) {
  if (enabled_ == on) return;
  enabled_ = on;
  // With no object attached only the flag changes, since engine() goes through object_.
  if (object_) object_->engine().SetComponentEnabled(*this, on);
}

RoutineHandle Component::StartRoutine(Routine routine, std::string name) {
  return engine().StartRoutine(*this, std::move(routine), std::move(name), false);
}

void Component::StopRoutine(const RoutineHandle& handle) { engine().StopRoutine(handle); }
void Component::StopRoutine(std::string_view name) { engine().StopRoutines(*this, name, true, false); }
void Component::StopAllRoutines() { engine().StopRoutines(*this, {}, false, false); }
bool Component::IsRoutineRunning(std::string_view name) const { return engine().IsRunning(*this, name, false); }

namespace {
// Owns its copy of the message because the coroutine outlives the caller's string_view.
Routine DelayedCall(Component* self, std::string message, float delay, float repeatRate) {
  co_await WaitSeconds{delay};
  for (;;) {
    self->ReceiveMessage(message, {});
    if (repeatRate <= 0) co_return;
    co_await WaitSeconds{repeatRate};
  }
}
}  // namespace

void Component::Invoke(std::string_view message, float delay) {
  // The routine is named after the message so CancelInvoke and IsInvoking can find it; rate 0 ends
  // it after one call.
  engine().StartRoutine(*this, DelayedCall(this, std::string(message), delay, 0), std::string(message), true);
}

void Component::InvokeRepeating(std::string_view message, float delay, float repeatRate) {
  engine().StartRoutine(*this, DelayedCall(this, std::string(message), delay, repeatRate), std::string(message), true);
}

void Component::CancelInvoke() { engine().StopRoutines(*this, {}, false, true); }
void Component::CancelInvoke(std::string_view message) { engine().StopRoutines(*this, message, true, true); }
bool Component::IsInvoking(std::string_view message) const { return engine().IsRunning(*this, message, true); }

void Component::AnswerMessage(std::string message, std::function<void(const Value&)> handler) {
  runtimeHandlers_[std::move(message)] = std::move(handler);
}

// A handler added at run time takes precedence over the type's own for the same message.
bool Component::ReceiveMessage(std::string_view message, const Value& arg) {
  if (!runtimeHandlers_.empty()) {
    auto it = runtimeHandlers_.find(std::string(message));
    if (it != runtimeHandlers_.end()) {
      it->second(arg);
      return true;
    }
  }
  if (type_) {
    if (auto* fn = type_->FindMessage(message)) {
      (*fn)(*this, arg);
      return true;
    }
  }
  return false;
}

}  // namespace fl
