// The player's scripted moments (first point, finish point, obstacles), the objects that vanish on
// touch, and the trigger volumes that call the moments.
#include <gtest/gtest.h>

#include "game/mission/destroy.h"
#include "game/mission/player_trigger.h"
#include "mission_fixture.h"

namespace mission_test {
namespace {

// Runs the real chain with physics: the manager activates the level and gives the player its
// PlayerController, which the tests then reach through messages, contacts and triggers. One
// physics frame is 0.02 s, so 50 frames make a second.
class PlayerControllerTest : public MissionTest {
 protected:
  PlayerControllerTest() {
    MakeAdsManager();
    screens = BuildScreens();
    InstallPhysics();
    Floor();
    level = BuildLevel("Level", 100, 3, 0, false);
    manager = Make("LevelManager", nullptr, false)->AddComponent<LevelManager>();
    // The level sits at index 1 because the manager starts the selected level, which is 1 in a
    // fresh run.
    manager->LevelList = {nullptr, level.object};
    player = PlayerBody({0, 1, 0});
    body = player->GetComponent<fl::Rigidbody>();
    manager->playerObj = player;
    manager->object().SetActive(true);
    PhysicsFrames(1);
    // Valid only after the frame above, since the manager adds this component during its start.
    hooks = player->GetComponent<PlayerController>();
  }

  ScreensRig screens;
  LevelRig level;
  LevelManager* manager = nullptr;
  fl::SceneObject* player = nullptr;
  fl::Rigidbody* body = nullptr;
  PlayerController* hooks = nullptr;
};

TEST_F(PlayerControllerTest, FirstPointFreezesThePlayerAndHidesTheButtonsForThreeSeconds) {
  ASSERT_NE(hooks, nullptr);
  player->SendMessage("FirstPoint");
  EXPECT_TRUE(body->isKinematic);
  EXPECT_FALSE(screens.buttons->activeSelf());
  PhysicsFrames(145);  // 2.9 s
  EXPECT_TRUE(body->isKinematic);
  EXPECT_FALSE(screens.buttons->activeSelf());
  // 155 frames in total, or 3.1 s, just past the end of the freeze.
  PhysicsFrames(10);
  EXPECT_FALSE(body->isKinematic);
  EXPECT_TRUE(screens.buttons->activeSelf());
}

TEST_F(PlayerControllerTest, FinalDestinationStopsTheWatcherAndShowsTheLevelCompleteScreenLater) {
  // Starts at 1 so that a single unlock is visible as 2 at the end.
  prefs().SetInt("TotalLevelsUnlock_1", 1);
  player->SendMessage("FinalDestination");
  EXPECT_TRUE(Logged("Levelcomplete"));
  EXPECT_TRUE(body->isKinematic);
  EXPECT_FALSE(level.level->enabled());
  // Taken right after the message. An equal value 2.1 s later proves that the countdown has
  // stopped.
  float stopped = level.level->time;
  // 1.9 s, then 2.1 s with the next ten frames: the screen opens two seconds after the finish
  // point.
  PhysicsFrames(95);
  EXPECT_FALSE(screens.complete->activeSelf());
  PhysicsFrames(10);
  EXPECT_TRUE(screens.complete->activeSelf());
  EXPECT_EQ(level.level->time, stopped);
  EXPECT_FALSE(Logged("Levelccomplete")) << "the watcher's own step does not run";
  EXPECT_EQ(prefs().GetInt("TotalLevelsUnlock_1"), 2) << "the screen pays and unlocks when shown";
}

TEST_F(PlayerControllerTest, StandingInAFinishTriggerSwitchesItOffButOnlyWithTheGamesSpelling) {
  // Both volumes enclose the player's starting place and differ only in their tag. The match is on
  // the exact spelling, so correcting it in one place alone would break the finish.
  fl::SceneObject* finish = Trigger("Finish", {0, 1, 0}, {3, 3, 3}, "FinalDestinatin");
  fl::SceneObject* other = Trigger("Other", {0, 1, 0}, {3, 3, 3}, "FinalDestination");
  PhysicsFrames(3);
  EXPECT_FALSE(finish->activeSelf());
  EXPECT_TRUE(other->activeSelf());
}

TEST_F(PlayerControllerTest, TouchingAHurdleStopsTheWatcherAndEndsTheMissionTwoSecondsLater) {
  player->transform().SetPosition({0, 3, 0});  // falls onto the wire
  StaticBox("Wire", {0, 0.5f, 0}, {4, 1, 1}, "Hurdle");
  // 0.8 s: long enough to fall and touch the wire, too short for the two-second delay to end.
  PhysicsFrames(40);
  EXPECT_TRUE(Logged("i am enter"));
  EXPECT_FALSE(level.level->enabled());
  EXPECT_FALSE(screens.gameOver->activeSelf());
  PhysicsFrames(105);
  EXPECT_TRUE(screens.gameOver->activeSelf());
}

TEST_F(PlayerControllerTest, RepeatedHurdleContactsFreezeThePlayerAndRunOneSequence) {
  StaticBox("Wire", {0, 0.5f, 0}, {4, 1, 1}, "Hurdle");
  // The wire's top is at y = 1, so the player is lifted clear of it before the next physics frame
  // and the contact comes from a fall.
  player->transform().SetPosition({0, 3, 0});
  PhysicsFrames(40);
  EXPECT_TRUE(body->isKinematic) << "the obstacle freezes the player";
  // Three more contacts after the first one, each given 0.8 s.
  for (int contact = 1; contact < 4; ++contact) {
    // Take the player off the wire and drop it on again: a new contact each time.
    body->isKinematic = false;
    player->transform().SetPosition({0, 3, 0});
    // Each drop starts from rest, without speed left over from the one before.
    body->SetVelocity({});
    PhysicsFrames(40);
  }
  PhysicsFrames(120);
  EXPECT_TRUE(screens.gameOver->activeSelf());
  int interstitials = 0;
  // Each match adds 1, so a second sequence started by a later contact would show up as 2.
  for (auto& moment : AdMoments()) interstitials += moment == "Show_Interstitial";
  EXPECT_EQ(interstitials, 1);
}

TEST_F(PlayerControllerTest, TheFinishPointAfterALossNeitherPaysNorUnlocks) {
  prefs().SetInt("TotalLevelsUnlock_1", 1);
  // Read with the same default before and after, so a key that was never written compares as 0
  // with 0.
  int cash = prefs().GetInt("TotalCash", 0);
  screens.ui->GameOver();  // lost first (the player died, the time ran out or a wire was hit)
  player->SendMessage("FinalDestination");
  // Four seconds, enough for either screen to appear if its sequence had been started.
  PhysicsFrames(200);
  EXPECT_FALSE(screens.complete->activeSelf());
  EXPECT_TRUE(screens.gameOver->activeSelf());
  EXPECT_EQ(prefs().GetInt("TotalLevelsUnlock_1"), 1);
  EXPECT_EQ(prefs().GetInt("TotalCash", 0), cash);
}

TEST_F(PlayerControllerTest, OtherContactsEndNothing) {
  player->transform().SetPosition({0, 3, 0});
  // The same kind of fall as onto the wire, but with another tag: the tag decides, not the
  // contact.
  StaticBox("Crate", {0, 0.5f, 0}, {2, 1, 2}, "Wood");
  PhysicsFrames(200);
  EXPECT_FALSE(Logged("i am enter"));
  EXPECT_TRUE(level.level->enabled());
  EXPECT_FALSE(screens.gameOver->activeSelf());
}

TEST_F(PlayerControllerTest, ObjectsThatVanishOnTouchReactToThePlayerOnly) {
  // Two equal objects, each hit from above: this one by the player, the one at x = 5 by a plain
  // crate.
  fl::SceneObject* pickup = StaticBox("Pickup", {0, 0.25f, 0}, {1, 0.5f, 1});
  pickup->AddComponent<Destroy>();
  fl::SceneObject* other = StaticBox("Other", {5, 0.25f, 0}, {1, 0.5f, 1});
  other->AddComponent<Destroy>();
  player->transform().SetPosition({0, 2.5f, 0});
  // Created inactive so that its position, body and collider are in place before it becomes
  // active.
  fl::SceneObject* crate = Make("Crate", nullptr, false);
  crate->transform().SetPosition({5, 2, 0});
  crate->AddComponent<fl::Rigidbody>();
  crate->AddComponent<fl::BoxCollider>()->size = {0.5f, 0.5f, 0.5f};
  crate->SetActive(true);
  PhysicsFrames(60);
  EXPECT_FALSE(pickup->activeSelf());
  EXPECT_FALSE(pickup->IsDestroyed()) << "deactivated, not destroyed";
  EXPECT_TRUE(other->activeSelf());
}

TEST_F(PlayerControllerTest, APlayerTriggerSendsItsMessageToThePlayerOnce) {
  // Placed at z = 6, away from the player at z = 0, so nothing fires during the setup.
  fl::SceneObject* zone = Trigger("BriefingZone", {0, 1, 6}, {2, 2, 2}, "Untagged");
  auto* trigger = zone->AddComponent<PlayerTrigger>();
  trigger->message = "FirstPoint";
  // Something else passing through does nothing.
  fl::SceneObject* crate = Make("Crate", nullptr, false);
  crate->transform().SetPosition({0, 4, 6});
  crate->AddComponent<fl::Rigidbody>();
  crate->AddComponent<fl::BoxCollider>()->size = {0.5f, 0.5f, 0.5f};
  crate->SetActive(true);
  // In 1.2 s the crate drops from y = 4 through the zone, which spans y = 0 to 2.
  PhysicsFrames(60);
  EXPECT_FALSE(trigger->fired());
  EXPECT_FALSE(body->isKinematic);

  player->transform().SetPosition({0, 1, 6});
  // No target is set on this trigger, so the message goes to the player who entered.
  PhysicsFrames(2);
  EXPECT_TRUE(trigger->fired());
  EXPECT_TRUE(body->isKinematic);
  EXPECT_FALSE(screens.buttons->activeSelf());
  // Leaving and coming back after the freeze does not call it again.
  PhysicsFrames(160);
  // 160 frames are 3.2 s, so the three-second freeze is over and a new one would be noticed below.
  EXPECT_FALSE(body->isKinematic);
  player->transform().SetPosition({0, 1, 0});
  PhysicsFrames(5);
  player->transform().SetPosition({0, 1, 6});
  PhysicsFrames(5);
  EXPECT_FALSE(body->isKinematic);
}

TEST_F(PlayerControllerTest, APlayerTriggerWithATargetSendsThere) {
  fl::SceneObject* zone = Trigger("FinishZone", {0, 1, 6}, {2, 2, 2}, "Untagged");
  auto* trigger = zone->AddComponent<PlayerTrigger>();
  trigger->message = "FinalDestination";
  // With a target set, the message is addressed to this object rather than found through the
  // contact.
  trigger->target = player;
  player->transform().SetPosition({0, 1, 6});
  PhysicsFrames(2);
  EXPECT_TRUE(Logged("Levelcomplete"));
  EXPECT_FALSE(level.level->enabled());
}

}  // namespace
}  // namespace mission_test
