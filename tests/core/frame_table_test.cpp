// The frame table decides the order of the loop's hooks and of service start-up; names and slots
// are taken once.
#include <string>
#include <vector>

#include "platform/core/frame_table.h"
#include "platform/core/registry.h"
#include "platform/core/services.h"
#include "tests/core/engine_fixture.h"

namespace fl::test {
namespace {

// Writes "<name>:<hook>" for every hook it gets.
class HookRecorder : public Subsystem {
 public:
  HookRecorder(std::vector<std::string>& calls, std::string name, FrameSlot slot)
      : calls_(calls), name_(std::move(name)), slot_(slot) {}
  FrameSlot slot() const override { return slot_; }
  void OnFrameBegin(Engine&) override { calls_.push_back(name_ + ":begin"); }
  void OnPhysicsStep(Engine&, float) override { calls_.push_back(name_ + ":physics"); }
  void OnLateFrame(Engine&) override { calls_.push_back(name_ + ":late"); }
  void OnRender(Engine&) override { calls_.push_back(name_ + ":render"); }

 private:
  std::vector<std::string>& calls_;
  std::string name_;
  FrameSlot slot_;
};

struct AudioRecorder : HookRecorder { using HookRecorder::HookRecorder; };
struct PhysicsRecorder : HookRecorder { using HookRecorder::HookRecorder; };
struct RenderRecorder : HookRecorder { using HookRecorder::HookRecorder; };
struct SecondRenderRecorder : HookRecorder { using HookRecorder::HookRecorder; };

using FrameTableTest = EngineTest;

TEST_F(FrameTableTest, HooksRunInSlotOrderWhateverTheOrderOfAdding) {
  std::vector<std::string> calls;
  engine.AddService(std::make_unique<AudioRecorder>(calls, "audio", FrameSlot::Audio));
  engine.AddService(std::make_unique<PhysicsRecorder>(calls, "physics", FrameSlot::Physics));
  engine.AddService(std::make_unique<RenderRecorder>(calls, "render", FrameSlot::Render));
  // A second subsystem in a taken slot runs after the first one added there.
  engine.AddService(std::make_unique<SecondRenderRecorder>(calls, "render2", FrameSlot::Render));
  engine.Frame(engine.time().fixedDeltaTime);  // one physics step
  const std::vector<std::string> expected = {
      "render:begin",   "render2:begin",   "physics:begin", "audio:begin",
      "render:physics", "render2:physics", "physics:physics", "audio:physics",
      "render:late",    "render2:late",    "physics:late",  "audio:late",
      "render:render",  "render2:render",  "physics:render", "audio:render",
  };
  EXPECT_EQ(calls, expected);
}

class FirstNamedType : public Component {};
class SecondNamedType : public Component {};

TEST(ComponentNames, OneTypeMayRegisterTwiceButTwoTypesMayNotShareAName) {
  const TypeInfo& first = RegisterComponent<FirstNamedType>("FrameTableDummy");
  EXPECT_EQ(&RegisterComponent<FirstNamedType>("FrameTableDummy"), &first);
  EXPECT_DEATH(RegisterComponent<SecondNamedType>("FrameTableDummy"), "\"FrameTableDummy\" is registered twice");
}

TEST(ServiceSlots, ASecondInstallerForATakenSlotStopsTheProgram) {
  // core_tests links no service library, so every slot is free here; the death test's child
  // process takes the slot and then tries again.
  auto install = [](Engine&, const RunConfig&) {};
  EXPECT_DEATH(
      {
        RegisterServiceInstaller(ServiceSlot::Prefs, install);
        RegisterServiceInstaller(ServiceSlot::Prefs, install);
      },
      "Two service installers for the slot \"prefs\"");
}

}  // namespace
}  // namespace fl::test
