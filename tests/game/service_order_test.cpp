// The game's services start in the order of the frame table, and their loop hooks run in it.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/app/build_settings.h"
#include "platform/core/frame_table.h"
#include "platform/core/loop/engine_loop.h"
#include "platform/core/scene.h"
#include "platform/core/services.h"

namespace service_order_test {
namespace {

// Installs the game's services on a bare headless engine and compares two separate orders: the
// names in the order they start, and the frame slots in the order the engine holds its subsystems.
// The build settings are added before the services are installed. The engine is a local object, so
// it is made current first and unset at the end.
TEST(ServiceOrder, EveryServiceOfTheGameStartsInTableOrderAndItsHooksRunInSlotOrder) {
  fl::EngineLoop engine;
  fl::Engine::SetCurrent(&engine);
  engine.AddService<fl::BuildSettings>(std::make_unique<fl::BuildSettings>(
      fl::BuildSettings::Load(engine.scenes().contentRoot() + "/build_settings.json")));
  fl::RunConfig config;
  config.headless = true;
  const std::vector<std::string> expected = {"prefs", "render", "physics", "nav", "nav-colliders",
                                             "anim",  "audio",  "input",   "ui",  "ads"};
  EXPECT_EQ(fl::InstallServices(engine, config), expected);
  std::vector<std::string> slots;
  for (const fl::Subsystem* s : engine.subsystems()) slots.push_back(fl::FrameSlotName(s->slot()));
  // The two orders differ: physics starts third but holds the seventh slot, and ten names start
  // against nine slots.
  const std::vector<std::string> expectedSlots = {"render",  "animation", "input", "ui",
                                                  "navigation", "ad-network", "physics", "audio",
                                                  "ad-placeholders"};
  EXPECT_EQ(slots, expectedSlots);
  engine.DestroyAllObjects();
  fl::Engine::SetCurrent(nullptr);
}

}  // namespace
}  // namespace service_order_test
