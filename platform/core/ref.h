// Safe references to scene objects and components.
//
// Contract:
// - Every SceneObject and Component carries a life token. A Ref<T> holds the pointer and the token;
//   get() returns the pointer while the target lives and nullptr once it has been destroyed (at the
//   end of the frame in which Destroy was called), so a kept reference never dangles.
// - A Ref does not keep its target alive; the engine owns all objects and components.
// - Ref<T> compares equal to another Ref or pointer by target identity; a dead Ref equals nullptr.
#pragma once

#include <memory>

namespace fl {

struct LifeToken {
  bool alive = true;
};

// Base of everything a Ref can point to.
class Tracked {
 public:
  Tracked() : life_(std::make_shared<LifeToken>()) {}
  Tracked(const Tracked&) = delete;
  Tracked& operator=(const Tracked&) = delete;
  virtual ~Tracked() { life_->alive = false; }
  const std::shared_ptr<LifeToken>& lifeToken() const { return life_; }
  bool alive() const { return life_->alive; }

  // Engine use: the target is gone from now on.
  void MarkDead() { life_->alive = false; }

 private:
  std::shared_ptr<LifeToken> life_;
};

template <class T>
class Ref {
 public:
  Ref() = default;
  Ref(std::nullptr_t) {}
  Ref(T* p) : ptr_(p), life_(p ? p->lifeToken() : nullptr) {}
  template <class U>
  Ref(const Ref<U>& o) : Ref(static_cast<T*>(o.get())) {}

  T* get() const { return life_ && life_->alive ? ptr_ : nullptr; }
  T* operator->() const { return get(); }
  T& operator*() const { return *get(); }
  explicit operator bool() const { return get() != nullptr; }
  operator T*() const { return get(); }
  void reset() { ptr_ = nullptr; life_.reset(); }

  friend bool operator==(const Ref& a, const Ref& b) { return a.get() == b.get(); }
  friend bool operator==(const Ref& a, std::nullptr_t) { return a.get() == nullptr; }
  friend bool operator==(const Ref& a, const T* b) { return a.get() == b; }

 private:
  T* ptr_ = nullptr;
  std::shared_ptr<LifeToken> life_;
};

}  // namespace fl
