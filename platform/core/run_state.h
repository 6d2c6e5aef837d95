// Run-wide state: the few values that outlive scene loads (a selection made in the menu, the
// instance of a single controller) held by the engine of the run instead of by process globals.
//
// Contract:
// - Every Engine owns one RunState. A state record (a plain struct with default member values) is
//   made on first use, once per engine, so a new engine always starts from those defaults; nothing
//   has to be reset by hand between runs or tests.
// - RunWide<&Record::field> is a static name for one field of such a record in the running engine's
//   RunState (Engine::Current()). It reads and writes like the field itself:
//     static inline fl::RunWide<&ProgressSelection::SelectedMission> SelectedMission;
//     Constant::SelectedMission = 2;  int m = Constant::SelectedMission;  if (Instance) ...
//   Ref-like fields keep get() and reset(). Without a running engine the values live in one
//   process-wide fallback RunState (tools and static initialisers only).
// - Main thread only, like the rest of the engine.
#pragma once

#include <memory>
#include <ostream>
#include <type_traits>
#include <typeindex>
#include <unordered_map>
#include <utility>

namespace fl {

class RunState {
 public:
  template <class Record>
  Record& Get() {
    std::shared_ptr<void>& slot = records_[typeid(Record)];
    if (!slot) slot = std::make_shared<Record>();
    return *static_cast<Record*>(slot.get());
  }
  // The RunState of Engine::Current(), or the process-wide fallback without one.
  static RunState& OfCurrentEngine();

 private:
  std::unordered_map<std::type_index, std::shared_ptr<void>> records_;
};

namespace detail {
template <class M>
struct RunWideMember;
template <class Record, class T>
struct RunWideMember<T Record::*> {
  using RecordType = Record;
  using ValueType = T;
};
}  // namespace detail

template <auto Member>
class RunWide {
  using Record = typename detail::RunWideMember<decltype(Member)>::RecordType;

 public:
  using ValueType = typename detail::RunWideMember<decltype(Member)>::ValueType;

  RunWide() = default;
  RunWide(const RunWide&) = delete;
  RunWide& operator=(const RunWide&) = delete;

  ValueType& value() const { return RunState::OfCurrentEngine().Get<Record>().*Member; }
  operator ValueType&() const { return value(); }
  template <class U>
  RunWide& operator=(U&& v) {
    value() = std::forward<U>(v);
    return *this;
  }
  explicit operator bool() const
    requires(!std::is_arithmetic_v<ValueType>) && requires(const ValueType& v) { static_cast<bool>(v); }
  {
    return static_cast<bool>(value());
  }
  // Ref-like values: the same calls as on the value itself.
  auto get() const
    requires requires(const ValueType& v) { v.get(); }
  {
    return value().get();
  }
  void reset() const
    requires requires(ValueType& v) { v.reset(); }
  {
    value().reset();
  }
  auto operator->() const
    requires requires(const ValueType& v) { v.get(); }
  {
    return value().get();
  }
  friend std::ostream& operator<<(std::ostream& os, const RunWide& r)
    requires requires(std::ostream& o, const ValueType& v) { o << v; }
  {
    return os << r.value();
  }
};

}  // namespace fl
