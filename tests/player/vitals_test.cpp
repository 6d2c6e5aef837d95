// The player state: damage, death and the game-over hand-over, pain feedback, blocking, bullet
// time and the pause key.
#include <cmath>

#include "platform/ui/text.h"
#include "player/hud/health_text.h"
#include "player/game_over_handler.h"
#include "player/pain_fade.h"
#include "tests/player/player_fixture.h"
#include "weapons/weapon_behavior.h"

namespace fl::test {
namespace {

// Stands in for the game layer's screens controller: counts the game-over hand-overs.
class GameOverCounter : public Component, public shooter::GameOverHandler {
 public:
  // Counts calls instead of storing a flag, so a second hand-over for the same death is noticed.
  int gameOvers = 0;
  void GameOver() override { ++gameOvers; }
};

}  // namespace
namespace {

class VitalsTest : public PlayerTest {
 protected:
  void SetUp() override {
    Floor();
    // Made before the rig so that it already exists when the rig starts; the first test expects
    // its object in UIManagerObj.
    screens = engine.CreateObject("Screens")->AddComponent<GameOverCounter>();
    SpawnRig();
    Settle();
  }
  // Runs a frame first so the text can take the new value, which means each call also moves time
  // on. A missing object gives an empty string, and the comparison then fails instead of crashing.
  std::string HealthShown() {
    Steps(1);
    SceneObject* health = engine.FindByPath("/HUD/Health");
    return health ? health->GetComponent<Text>()->text : "";
  }
  // The overlay has to be found while inactive too, since one test fetches it before the hit that
  // switches it on.
  SceneObject* PainOverlay() { return engine.FindByPath("/HUD/PainFade"); }

  GameOverCounter* screens = nullptr;
};

TEST_F(VitalsTest, RigStartsAliveWithItsHudFilled) {
  EXPECT_EQ(player->hitPoints, 100);
  EXPECT_EQ(HealthShown(), " 100");
  EXPECT_EQ(engine.time().timeScale, 1);
  EXPECT_EQ(player->UIManagerObj.get(), &screens->object());
  // The rig's root went; its parts are roots of the scene now.
  EXPECT_EQ(body->transform().parent(), nullptr);
  EXPECT_EQ(engine.FindByPath("/PlayerRig"), nullptr);
}

TEST_F(VitalsTest, HitBelowOneHitPointKillsAndStartsTheGameOver) {
  // Leaves 0.5, which is above zero but below the 1 hit point needed to live.
  player->ApplyDamage(99.5f, nullptr, false);
  EXPECT_FLOAT_EQ(player->hitPoints, 0.5f);
  // No frame has run since the hit, so the hand-over happens inside ApplyDamage itself.
  EXPECT_EQ(screens->gameOvers, 1);
  EXPECT_EQ(HealthShown(), " 0");  // 0.5 rounds to the even neighbour
  // The dead player is not steered and no longer looks around.
  input->SetAxis("Vertical", 1);
  Seconds(0.5f);
  EXPECT_FALSE(look->enabled());
  EXPECT_NEAR(rigidbody->velocity().z, 0.0f, 0.05f);
}

TEST_F(VitalsTest, DeadPlayerIgnoresFurtherHits) {
  player->ApplyDamage(100, nullptr, false);
  ASSERT_FLOAT_EQ(player->hitPoints, 0);
  // A value that no hit produced shows whether a later hit subtracts (-15), clamps (0) or leaves
  // it alone.
  player->hitPoints = -5;
  player->ApplyDamage(10, nullptr, false);
  EXPECT_FLOAT_EQ(player->hitPoints, -5);
  EXPECT_EQ(screens->gameOvers, 1);
  // With this off, a hit on a dead player still takes nothing away but brings the negative value
  // up to 0.
  player->showHpUnderZero = false;
  player->ApplyDamage(10, nullptr, false);
  EXPECT_FLOAT_EQ(player->hitPoints, 0);
  EXPECT_EQ(screens->gameOvers, 1);
}

TEST_F(VitalsTest, DamageArrivesByMessage) {
  body->SendMessage("ApplyDamage", 12.5);
  EXPECT_FLOAT_EQ(player->hitPoints, 87.5f);
  // The array carries the arguments in ApplyDamage's order: amount, attacker, melee.
  body->SendMessage("ApplyDamageEmerald", Value::Array{20.0, nullptr, false});
  EXPECT_FLOAT_EQ(player->hitPoints, 67.5f);
  // An array with too few entries must change nothing and leave a log entry, so the hit points
  // stay at 87.5 - 20 = 67.5.
  body->SendMessage("ApplyDamageEmerald", Value::Array{20.0});
  EXPECT_FLOAT_EQ(player->hitPoints, 67.5f);
  EXPECT_TRUE(Logged("ApplyDamageEmerald"));
}

TEST_F(VitalsTest, InvulnerablePlayerKeepsHitPointsButFeelsTheHit) {
  player->invulnerable = true;
  player->ApplyDamage(50, nullptr, false);
  EXPECT_EQ(player->hitPoints, 100);
  // Only the loss of hit points is skipped; the pain feedback still runs.
  EXPECT_TRUE(PainOverlay()->activeSelf());
}

TEST_F(VitalsTest, HealthTextTurnsYellowThenRed) {
  Text* text = engine.FindByPath("/HUD/Health")->GetComponent<Text>();
  // The colour is checked straight after each hit with no frame between, so ApplyDamage has to set
  // it. The steps are 41 white, 40 yellow and 25 red.
  player->ApplyDamage(59, nullptr, false);
  EXPECT_EQ(text->color, Color::White());  // 41 left
  player->ApplyDamage(1, nullptr, false);
  EXPECT_EQ(text->color, Color::Yellow());
  player->ApplyDamage(15, nullptr, false);
  EXPECT_EQ(text->color, Color::Red());
  EXPECT_EQ(HealthShown(), " 25");
}

TEST_F(VitalsTest, PainSoundBySizeOfTheHitAndNotTwiceWithinHalfASecond) {
  player->ApplyDamage(31, nullptr, false);
  Steps(1);
  EXPECT_EQ(StartsOf("pain_player_big"), 1);
  EXPECT_EQ(StartsOf("pain_player_1"), 0);
  // Gets past the half second in which a new pain sound is held back.
  Seconds(0.8f);

  // Set by hand so that the next hit is small and leaves enough hit points for the ordinary sound.
  player->hitPoints = 50;
  player->ApplyDamage(10, nullptr, false);  // 40 left: not below 40
  Steps(1);
  EXPECT_EQ(StartsOf("pain_player_1"), 1);
  player->ApplyDamage(5, nullptr, false);  // within 0.5 s of the last pain sound
  Steps(1);
  // The last hit leaves 35 and might pick either clip, so both are counted: one start from each of
  // the two earlier hits and none from this one.
  EXPECT_EQ(StartsOf("pain_player_1") + StartsOf("pain_player_big"), 2);
}

TEST_F(VitalsTest, HitFlashesThePainOverlay) {
  SceneObject* overlay = PainOverlay();
  ASSERT_FALSE(overlay->activeSelf());
  player->ApplyDamage(10, nullptr, false);
  EXPECT_TRUE(overlay->activeSelf());
  Image* image = overlay->GetComponent<Image>();
  // The hit only activates the overlay; its alpha is read after a frame has run, when it may have
  // begun to fade from at most 0.5.
  Steps(1);
  float first = image->color.a;
  EXPECT_GT(first, 0.3f);
  EXPECT_LE(first, 0.5f);
  Seconds(0.3f);
  EXPECT_LT(image->color.a, first);
  Seconds(0.5f);
  EXPECT_EQ(image->color.a, 0);
}

TEST_F(VitalsTest, HitKicksTheCamera) {
  Quaternion before = camera->transform().localRotation();
  player->ApplyDamage(10, nullptr, false);
  // The kick is applied within ApplyDamage, so it shows before the next frame.
  EXPECT_GT(Quaternion::Angle(before, camera->transform().localRotation()), 1.0f);
}

TEST_F(VitalsTest, BlockedMeleeHitTakesAQuarterAndNoPain) {
  SceneObject* weaponObj = engine.CreateObject("Knife");
  auto* knife = weaponObj->AddComponent<WeaponBehavior>();
  // Makes zooming count as blocking, which is why setting zoomed below is enough to raise the
  // guard.
  knife->zoomIsBlock = true;
  knife->blockDefenseAmt = 0.75f;
  knife->onlyBlockMelee = true;
  player->WeaponBehaviorComponent = knife;
  player->zoomed = true;
  SceneObject* attacker = engine.CreateObject("Attacker");
  // Two units along the body's forward direction, because where the attacker stands matters to the
  // block.
  attacker->transform().SetPosition(BodyPosition() + body->transform().forward() * 2);
  Steps(1);

  player->ApplyDamage(20, &attacker->transform(), true);
  // The block takes off 0.75 of the damage: 20 x 0.25 = 5, and 100 - 5 = 95.
  EXPECT_FLOAT_EQ(player->hitPoints, 95);
  EXPECT_FALSE(PainOverlay()->activeSelf());
  Steps(1);
  EXPECT_EQ(StartsOf("pain_player_1") + StartsOf("pain_player_big"), 0);
  EXPECT_FALSE(player->blockState);  // a hit that does not cancel the block clears the held state
  EXPECT_TRUE(player->zoomed);

  // From behind, or not as a melee hit, the block does not help.
  player->ApplyDamage(20, &attacker->transform(), false);
  // The full 20 comes off 95. The attacker has not moved, so it is onlyBlockMelee that refuses the
  // block here.
  EXPECT_FLOAT_EQ(player->hitPoints, 75);
}

TEST_F(VitalsTest, PauseKeyStopsAndRestoresTheTimeScale) {
  input->Press("Pause");
  Steps(1);
  EXPECT_TRUE(player->paused);
  EXPECT_EQ(engine.time().timeScale, 0);
  float t = engine.time().time;
  Seconds(0.5f);
  // Frames keep running during a pause, but game time must not advance at all.
  EXPECT_EQ(engine.time().time, t);
  input->Press("Pause");
  Steps(1);
  EXPECT_FALSE(player->paused);
  EXPECT_EQ(engine.time().timeScale, 1);
}

TEST_F(VitalsTest, BulletTimeEasesInAndBackToExactlyOne) {
  input->Press("Bullet Time");
  Steps(1);
  ASSERT_TRUE(player->bulletTimeActive);
  EXPECT_EQ(walker->moveSpeedMult, 2);
  float real = 0;
  // Ends just above the 0.35 target because the scale eases toward it; the two-second bound stops
  // the loop if it never gets there.
  while (engine.time().timeScale > 0.35f + 1e-4f && real < 2) {
    Steps(1);
    real += kStep;
  }
  EXPECT_NEAR(real, 0.3f, 0.1f);
  // The physics step shrinks with the time scale, to about 0.007, so physics runs as many steps
  // per real second as before.
  EXPECT_NEAR(engine.time().fixedDeltaTime, 0.02f * 0.35f, 0.002f);
  EXPECT_EQ(StartsOf("bullet_time_enter"), 1);

  input->Press("Bullet Time");
  Steps(1);
  EXPECT_FALSE(player->bulletTimeActive);
  Seconds(1.0f);
  // Compared exactly, because a scale left at 0.999 would keep the game slightly slow for good.
  EXPECT_EQ(engine.time().timeScale, 1.0f);
  EXPECT_FLOAT_EQ(engine.time().fixedDeltaTime, 0.02f);
  EXPECT_EQ(walker->moveSpeedMult, 1);
  EXPECT_EQ(StartsOf("bullet_time_exit"), 1);
}

TEST_F(VitalsTest, TimedBulletTimeEndsByItself) {
  player->ActivateBulletTime(1.0f);
  EXPECT_TRUE(player->bulletTimeActive);
  Seconds(1.0f);
  EXPECT_TRUE(player->bulletTimeActive);  // game time runs slow meanwhile
  // One second of game time at a scale of 0.35 lasts almost 2.9 real seconds, so it is still
  // running after 1 and over after 4.
  Seconds(3.0f);
  EXPECT_FALSE(player->bulletTimeActive);
}

TEST_F(VitalsTest, HealingRaisesHitPointsUpToTheMaximumWhileAlive) {
  player->ApplyDamage(30, nullptr, false);
  player->HealPlayer(25, false);
  EXPECT_FLOAT_EQ(player->hitPoints, 95);
  EXPECT_EQ(HealthShown(), " 95");
  // 95 + 1000 is cut to the maximum, and the negative amount after it is ignored instead of
  // subtracted.
  player->HealPlayer(1000, false);
  EXPECT_FLOAT_EQ(player->hitPoints, player->maximumHitPoints);
  player->HealPlayer(-40, false);  // healing never hurts
  EXPECT_FLOAT_EQ(player->hitPoints, player->maximumHitPoints);
}

TEST_F(VitalsTest, HealingDoesNotRaiseTheDead) {
  player->ApplyDamage(500, nullptr, false);
  ASSERT_LT(player->hitPoints, 1);
  // The value is remembered because how far a fatal hit goes below zero depends on
  // showHpUnderZero.
  float dead = player->hitPoints;
  player->HealPlayer(50, false);
  EXPECT_FLOAT_EQ(player->hitPoints, dead);
}

TEST_F(VitalsTest, HungerAddsUpToItsMaximumAndNeverBelowZero) {
  player->usePlayerHunger = true;
  player->UpdateHunger(30);
  EXPECT_EQ(player->hungerPoints, 30);
  // 30 - 50 stops at 0 instead of leaving -20, which would delay the next rise.
  player->UpdateHunger(-50);
  EXPECT_EQ(player->hungerPoints, 0);
  player->UpdateHunger(500);
  EXPECT_EQ(player->hungerPoints, player->maxHungerPoints);
}

TEST_F(VitalsTest, RestartFadesOutAndStopsInput) {
  player->RestartMap();
  EXPECT_TRUE(player->restarting);
  SceneObject* fade = engine.FindByPath("/HUD/LevelFade");
  ASSERT_TRUE(fade->activeSelf());
  // The stick is held during the whole fade, so a zero inputY shows that the walker ignores it.
  input->SetAxis("Vertical", 1);
  Seconds(0.6f);
  EXPECT_EQ(walker->inputY, 0);
  // The fade is about half done after 0.6 s, which shows it is gradual and not a sudden switch.
  EXPECT_NEAR(fade->GetComponent<Image>()->color.a, 0.5f, 0.05f);
}

}  // namespace
}  // namespace fl::test
