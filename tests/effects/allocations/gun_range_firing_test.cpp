// The gun range under automatic fire with every shot effect on (kick, flash and light, smoke,
// tracers, shell cases from the pool bouncing in Bullet, impacts, pooled sounds and marks), and the
// same range with the trigger up: after warm-up no frame allocates, the rig, HUD, renderer and
// engine loop included. Allocations are counted by a replaced global operator new plus the blocks
// the physics engine takes from the heap.
#include <gtest/gtest.h>

#include <cstdlib>
#include <new>
#include <sstream>
#include <string>
#include <vector>

#include "platform/anim/animation_system.h"
#include "platform/audio/audio.h"
#include "platform/core/engine.h"
#include "platform/core/log.h"
#include "platform/core/loop/engine_loop.h"
#include "platform/core/scene.h"
#include "platform/core/services.h"
#include "platform/input/input_system.h"
#include "platform/physics/physics_world.h"
#include "platform/physics/world.h"
#include "platform/prefs/prefs.h"
#include "platform/render/render.h"
#include "platform/ui/ui_system.h"
#include "weapons/player_weapons.h"
#include "weapons/weapon_behavior.h"

namespace {
long long g_allocations = 0;
}  // namespace

void* operator new(std::size_t n) {
  ++g_allocations;
  if (void* p = std::malloc(n ? n : 1)) return p;
  throw std::bad_alloc();
}
void* operator new(std::size_t n, const std::nothrow_t&) noexcept {
  ++g_allocations;
  return std::malloc(n ? n : 1);
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete(void* p, const std::nothrow_t&) noexcept { std::free(p); }

namespace fl {
namespace {

constexpr float kFrame = 1.0f / 60;
constexpr int kWarmUpFrames = 600;  // 10 s: every pooled copy, case and buffer used
constexpr int kMeasuredFrames = 120;

long long Allocations() { return g_allocations + phys::PhysicsHeapBlocks(); }

// The allocations of each measured frame of the gun range, trigger held or up.
std::vector<long long> AllocationsPerFrame(bool firing) {
  EngineLoop engine;
  Engine::SetCurrent(&engine);
  SetLogToStderr(false);
  PhysicsWorld::Install(engine);
  InputSystem& input = InstallInput(engine, false, 1280, 720, FL_CONTENT_ROOT);
  AnimationSystem::Install(engine);
  AudioSystem& audio = InstallAudioSystem(engine, CreateAudioSystem(AudioBackend::Null));
  audio.clips().LoadFolder(DefaultGeneratedRoot() + "/audio");
  InstallRenderSystem(engine, CreateRenderSystem(RenderBackend::Null, WindowSettings{}));
  InstallUI(engine, false, {});
  engine.AddService<Prefs>(OpenMemoryPrefs());
  engine.scenes().SetContentRoot(FL_CONTENT_ROOT);
  std::string error;
  EXPECT_TRUE(engine.scenes().LoadNow("GunRange", &error)) << error;
  for (int i = 0; i < 160; ++i) engine.Frame(kFrame);  // the level-start timers
  auto* inventory = engine.FindObjectOfType<PlayerWeapons>();
  WeaponBehavior* rifle = inventory ? inventory->CurrentWeaponBehaviorComponent.get() : nullptr;
  EXPECT_NE(rifle, nullptr) << "the rig holds no weapon";
  if (!rifle) return {};
  rifle->bulletsPerClip = rifle->bulletsLeft = 1000000;  // no reload in the string
  rifle->useViewClimb = false;                           // the string stays on the wall
  if (firing) input.Hold("Fire");
  for (int i = 0; i < kWarmUpFrames; ++i) engine.Frame(kFrame);

  int roundsBefore = rifle->bulletsLeft;
  int shellsBefore = rifle->shellsEjected;
  std::vector<long long> perFrame;
  perFrame.reserve(kMeasuredFrames);
  for (int i = 0; i < kMeasuredFrames; ++i) {
    long long before = Allocations();
    engine.Frame(kFrame);
    perFrame.push_back(Allocations() - before);
  }
  if (firing) {
    EXPECT_GE(roundsBefore - rifle->bulletsLeft, 15) << "the rifle fires on automatic";
    EXPECT_GE(rifle->shellsEjected - shellsBefore, 15) << "every shot throws a case";
  } else {
    EXPECT_EQ(roundsBefore, rifle->bulletsLeft);
  }
  engine.DestroyAllObjects();
  return perFrame;
}

std::string Describe(const std::vector<long long>& perFrame) {
  std::ostringstream out;
  for (long long n : perFrame) out << n << ' ';
  return out.str();
}

TEST(GunRangeFiringAllocations, NoFrameAllocatesAfterWarmUpWithTheTriggerHeldOrUp) {
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "the address sanitizer build takes every routine and physics block afresh";
#endif
  for (bool firing : {false, true}) {
    std::vector<long long> perFrame = AllocationsPerFrame(firing);
    ASSERT_EQ(perFrame.size(), static_cast<size_t>(kMeasuredFrames));
    long long total = 0;
    for (long long n : perFrame) total += n;
    EXPECT_EQ(total, 0) << (firing ? "firing" : "trigger up") << ", allocations a frame: " << Describe(perFrame);
  }
}

}  // namespace
}  // namespace fl
