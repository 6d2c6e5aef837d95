// Recoil and shot effects of the real weapons on the real rig, with the game's own pool and impact
// effects templates: the camera kick and view climb, the muzzle flash and its light, shells
// through the pool, the marks a real shot leaves by surface, the weapon light and the shading.
#include <gtest/gtest.h>

#include <cmath>

#include "platform/physics/box_collider.h"
#include "platform/render/light.h"
#include "platform/render/mesh_renderer.h"
#include "platform/render/particle_system.h"
#include "player/smooth_mouse_look.h"
#include "tests/weapons/weapon_fixture.h"
#include "weapons/orsk_object_pool.h"
#include "weapons/shell_ejection.h"
#include "weapons/weapon_effects.h"

namespace fl::test {
namespace {

// Drives the rifle of the spawned rig and reads back what a shot changes: the camera, the flash
// and smoke, the pool's copies, the lights and the materials. SetUp puts the pool and the impact
// effects into the scene first, then the rig, and keeps the weapon in hand as the subject of the
// tests. Some tests press "Fire" and let frames run, so the whole chain from input to pool is
// covered. Others set state and call WeaponKick, MuzzFlash or ApplyLightOn directly, with no frame
// in between that could change that state.
constexpr int kRifleShellEntry = 9;
// Like the shell entry, these are positions in the pool's objRegistry, so they must follow the
// order of the entries in the "ObjectPool" template.
constexpr int kStoneMarkEntry = 1, kDirtMarkEntry = 4;

// Signed difference b - a of two angles in degrees, in -180..180.
float DeltaAngle(float a, float b) {
  // 540 is 180 plus a full turn that keeps fmod's argument positive, since fmod takes the sign of
  // its first operand. From 0 to 350: 890 mod 360 is 170, less 180 gives -10. A difference of
  // exactly 180 comes out as -180.
  float d = std::fmod(b - a + 540.0f, 360.0f) - 180.0f;
  return d;
}

class ShotEffectsTest : public WeaponTest {
 protected:
  // A failed ASSERT here makes gtest skip the test body, so the tests use these pointers without
  // checking them again. The assert on WeaponEffectsComponent shows that the weapon is tied to the
  // same effects object the tests inspect, although nothing here assigns it.
  void SetUp() override {
    Floor();
    std::string error;
    poolObj = engine.scenes().InstantiateTemplate("ObjectPool", nullptr, &error);
    ASSERT_NE(poolObj, nullptr) << error;
    effectsObj = engine.scenes().InstantiateTemplate("ImpactEffects", nullptr, &error);
    ASSERT_NE(effectsObj, nullptr) << error;
    SpawnRig();
    inventory = engine.FindObjectOfType<PlayerWeapons>(true);
    ASSERT_NE(inventory, nullptr);
    Seconds(2.5f);
    rifle = Current();
    ASSERT_NE(rifle, nullptr);
    ASSERT_EQ(rifle->WeaponEffectsComponent.get(), effectsObj->GetComponent<WeaponEffects>());
    // One press must mean one shot for the tests that count shells and marks; the barrel smoke
    // test turns this off again to fire a string.
    rifle->semiAuto = true;
  }

  // One trigger press of the current weapon, and the frames for the shot to leave.
  void FireOnce() {
    input->Press("Fire");
    Steps(3);
  }

  // Returns the copies in pool order, not in the order they were spawned, and passes over
  // references that have gone null. The entry must be an index the registry has.
  std::vector<SceneObject*> ActiveCopies(int entry) const {
    std::vector<SceneObject*> out;
    for (auto& r : OrskObjectPool::instance->objRegistry[static_cast<size_t>(entry)].pooledObjs)
      if (r && r->activeSelf()) out.push_back(r.get());
    return out;
  }

  // The wall takes the camera's rotation, so it squarely faces the shot, with its near side about
  // 5.8 units away (6 less half of 0.4). The tag is what tells the surfaces apart in the hit test.
  SceneObject* WallAhead(const std::string& tag) {
    Transform& cam = camera->transform();
    SceneObject* wall = StaticBox("Wall" + tag, cam.position() + cam.forward() * 6, {5, 5, 0.4f});
    wall->transform().SetRotation(cam.rotation());
    wall->SetTag(tag);
    Steps(1);
    return wall;
  }

  SceneObject* poolObj = nullptr;
  SceneObject* effectsObj = nullptr;
  WeaponBehavior* rifle = nullptr;
};

// ---- Camera kick and view climb -----------------------------------------------------------------

TEST_F(ShotEffectsTest, TheKickGrowsFromTheHipAndMostWhenCrouchedAndMovingAndTheViewClimbsWithIt) {
  // Zoomed or prone gives the plain kick, the hip 1.75 times as much, and crouched movement adds
  // another 1 to that. The roll goes the other way and is halved from the hip. With kickUp 2 the
  // expected amounts are 2, 3.5 and 5.5.
  struct Case {
    const char* what;
    bool zoomed, prone, crouched, moving;
    float factor;  // of kickUp and kickSide
    float roll;    // of kickRoll
  } cases[] = {
      {"zoomed", true, false, false, false, 1, 1},
      {"prone", false, true, false, false, 1, 1},
      {"standing at the hip", false, false, false, false, 1.75f, 0.5f},
      {"crouched and still", false, false, true, false, 1.75f, 0.5f},
      {"crouched and moving", false, false, true, true, 2.75f, 0.5f},
  };
  SmoothMouseLook& look = *rifle->MouseLookComponent;
  // Known climb factors let the expected recoil be worked out from the drawn kick alone, whatever
  // the weapon's own settings are.
  rifle->useViewClimb = true;
  rifle->viewClimbUp = 1;
  rifle->viewClimbSide = 1;
  rifle->viewClimbRight = 0.5f;
  Transform& cam = camera->transform();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    player->zoomed = c.zoomed;
    walker->prone = c.prone;
    walker->crouched = c.crouched;
    walker->inputX = c.moving ? 1.0f : 0.0f;
    // The checks below read absolute angles and recoil, so what the previous case left behind has
    // to be cleared first.
    cam.SetLocalRotation(Quaternion::Identity());
    look.recoilX = look.recoilY = 0;
    rifle->WeaponKick();
    EXPECT_FLOAT_EQ(rifle->kickUpAmt, rifle->kickUp * c.factor);
    EXPECT_FLOAT_EQ(rifle->kickSideAmt, rifle->kickSide * c.factor);
    EXPECT_FLOAT_EQ(rifle->kickRollAmt, rifle->kickRoll * c.roll);
    // The drawn kick, read back from its target rotation.
    Vector3 target = rifle->kickRotation.EulerAngles();
    // Looking up is a negative turn about x, and Euler angles may come back as 354 instead of -6;
    // DeltaAngle folds both to -6, which makes up 6.
    float up = -DeltaAngle(0, target.x);
    float side = -DeltaAngle(0, target.y);
    // The upward draw is random between 1.5 and 2 times the amount, so an amount of 4 gives 6 to 8
    // degrees. The sideways draw may go either way and may be near zero, hence a limit on its size
    // but no lower bound.
    EXPECT_GE(up, 1.5f * rifle->kickUpAmt - 1e-3f);
    EXPECT_LE(up, 2.0f * rifle->kickUpAmt + 1e-3f);
    EXPECT_LE(std::abs(side), 2.0f * rifle->kickSideAmt + 1e-3f);
    EXPECT_GE(std::abs(rifle->randZkick), 0.75f * rifle->kickRollAmt - 1e-3f);
    // The camera turns a tenth of the way up; the view climbs by the same draw.
    EXPECT_NEAR(-DeltaAngle(0, cam.localEulerAngles().x), 0.1f * up, 0.05f * up);
    // An upward draw of 8 degrees gives a climb of 1.
    EXPECT_NEAR(look.recoilY, up * 0.125f, 1e-3f);
    // The constant 0.5 matches viewClimbRight and does not depend on the draw; a side draw of 2
    // degrees adds 0.5 to it.
    EXPECT_NEAR(look.recoilX, 0.5f + side * 0.25f, 1e-3f);
  }
  walker->prone = walker->crouched = false;
  walker->inputX = 0;
  player->zoomed = false;
}

TEST_F(ShotEffectsTest, WithRecoilIncreaseTheClimbHoldsUntilTheStringIsLongThenGrowsAndProneStaysLow) {
  rifle->useViewClimb = true;
  rifle->useRecoilIncrease = true;
  rifle->shotsBeforeRecoil = 4;
  rifle->viewKickIncrease = 1.75f;
  rifle->viewClimbSide = rifle->viewClimbRight = 0;
  SmoothMouseLook& look = *rifle->MouseLookComponent;
  // Up to shotsBeforeRecoil the factor stays at 1.2. Beyond it the factor is (shots - 4 + 1) to
  // the power 1.2 / 1.75: 2 to that power is about 1.61 at five shots, and 5 to that power about
  // 3.02 at eight. Prone stays at 0.5 however long the string is.
  struct Case {
    int bulletsJustFired;
    bool prone;
    float c;
  } cases[] = {{1, false, 1.2f}, {4, false, 1.2f}, {5, false, std::pow(2.0f, 1.2f / 1.75f)},
               {8, false, std::pow(5.0f, 1.2f / 1.75f)}, {8, true, 0.5f}, {2, true, 0.5f}};
  for (const Case& k : cases) {
    SCOPED_TRACE(k.bulletsJustFired);
    walker->prone = k.prone;
    // Writing the counter stands in for a real string of shots; no frame runs before WeaponKick
    // reads it.
    rifle->bulletsJustFired = k.bulletsJustFired;
    camera->transform().SetLocalRotation(Quaternion::Identity());
    look.recoilX = look.recoilY = 0;
    rifle->WeaponKick();
    float up = -DeltaAngle(0, rifle->kickRotation.EulerAngles().x);
    // With five shots and a draw of 8 degrees: 1.61 / 6 × 8 × 0.125 is about 0.27, times
    // viewClimbUp.
    EXPECT_NEAR(look.recoilY, (k.c / 6) * up * 0.125f * rifle->viewClimbUp, 1e-4f);
    EXPECT_FLOAT_EQ(look.recoilX, 0) << "no side climb without its factors";
  }
  walker->prone = false;
}

TEST_F(ShotEffectsTest, ARealShotKicksTheCameraUpAndItReturns) {
  Transform& cam = camera->transform();
  FireOnce();
  // The local pitch is measured from 0 in signed form, so a camera turned upwards reads as
  // negative even if the engine reports an angle near 360.
  float pitch = DeltaAngle(0, cam.localEulerAngles().x);
  EXPECT_LT(pitch, -0.2f) << "the camera looks up after the shot";
  Seconds(1.0f);
  EXPECT_NEAR(DeltaAngle(0, cam.localEulerAngles().x), 0, 0.1f) << "the kick returns";
}

// ---- Muzzle flash, light, smoke, tracers ---------------------------------------------------------

TEST_F(ShotEffectsTest, TheMuzzleFlashAndItsLightShowForTheShotThenFade) {
  Renderer* flash = rifle->muzzleRendererComponent.get();
  Light* light = rifle->muzzleLightComponent.get();
  ASSERT_NE(flash, nullptr);
  ASSERT_NE(light, nullptr);
  // Both must start switched off, or finding them on after the shot would prove nothing.
  EXPECT_FALSE(flash->enabled());
  EXPECT_FALSE(light->enabled());
  auto* smoke = rifle->muzzleSmokeParticles.get();
  auto* tracer = effectsObj->GetComponent<WeaponEffects>()->playerTracerParticles.get();
  ASSERT_NE(smoke, nullptr);
  ASSERT_NE(tracer, nullptr);

  input->Press("Fire");
  // A single step instead of FireOnce, because the flash fades so fast that its starting alpha can
  // only be bounded within the first frame.
  Steps(1);
  float shotAt = rifle->shootStartTime;
  ASSERT_GT(shotAt, 0);
  EXPECT_TRUE(flash->enabled());
  float alpha = flash->MaterialInstance().GetColor("_TintColor").a;
  EXPECT_GE(alpha, 0.4f - 6.5f * 0.02f) << "0.4 to 0.5, less one frame's fade";
  EXPECT_LE(alpha, 0.5f);
  EXPECT_TRUE(light->enabled());
  EXPECT_FLOAT_EQ(light->intensity, 8) << "the light holds for muzzleLightDelay";
  EXPECT_GT(smoke->particleCount(), 0);
  EXPECT_GT(tracer->particleCount(), 0);

  // Alpha 0.5 at 6.5 per second is gone within about 0.077 s; the light fades at 100 per second
  // after its 0.1 s and is off by 0.2 s.
  Seconds(0.1f);
  EXPECT_FALSE(flash->enabled());
  // At 100 per second an intensity of 8 needs 0.08 s, so the light is out about 0.18 s after the
  // shot; by now at least 0.22 s have passed.
  Seconds(0.12f);
  EXPECT_FALSE(light->enabled());
  EXPECT_FLOAT_EQ(light->intensity, 0);

  // With the head under water: no flash, light or smoke (the walker sets the flag every step, so
  // the shot's effects run right after it is set).
  smoke->Clear();
  walker->holdingBreath = true;
  // Flash and light are off and the smoke is cleared at this point, so whatever shows afterwards
  // could only come from this call.
  rifle->MuzzFlash();
  walker->holdingBreath = false;
  EXPECT_FALSE(flash->enabled());
  EXPECT_FALSE(light->enabled());
  EXPECT_EQ(smoke->particleCount(), 0);
}

TEST_F(ShotEffectsTest, BarrelSmokeWaitsForTheTriggerToRestAfterAString) {
  ParticleSystem* barrel = rifle->barrelSmokeParticles.get();
  ASSERT_NE(barrel, nullptr);
  rifle->semiAuto = false;
  // The threshold lies below the roughly five shots fired, so the string is long enough to arm the
  // smoke.
  rifle->barrelSmokeShots = 3;
  rifle->barrelSmokeDuration = 1.5f;
  input->Hold("Fire");
  Seconds(0.5f);  // a string of about five shots
  EXPECT_TRUE(rifle->barrelSmokeActive);
  EXPECT_EQ(barrel->particleCount(), 0) << "no barrel smoke while the gun keeps firing";
  input->Release("Fire");
  // Long enough after the last shot for the smoke to begin, yet well inside barrelSmokeDuration.
  // The next wait brings the total to 2.1 s, past the 1.5 s.
  Seconds(0.6f);
  EXPECT_GT(barrel->particleCount(), 0);
  Seconds(1.5f);
  EXPECT_FALSE(rifle->barrelSmokeActive);
}

// ---- Shells --------------------------------------------------------------------------------------

TEST_F(ShotEffectsTest, AShellLeavesThePoolRidesWithTheWeaponFallsFreeAndReturns) {
  ASSERT_TRUE(rifle->spawnShell);
  // Ties the constant to the weapon's own setting, so that ActiveCopies looks at the entry this
  // rifle really draws from.
  ASSERT_EQ(rifle->shellRBPoolIndex, kRifleShellEntry);
  EXPECT_TRUE(ActiveCopies(kRifleShellEntry).empty());
  FireOnce();
  std::vector<SceneObject*> out = ActiveCopies(kRifleShellEntry);
  ASSERT_EQ(out.size(), 1u);
  SceneObject* shell = out[0];
  EXPECT_EQ(rifle->shell.get(), shell);
  Transform* port = &rifle->shellEjectPosition->transform();
  EXPECT_EQ(shell->transform().parent(), port->parent()) << "the case rides with the model";
  auto* ejection = shell->GetComponent<ShellEjection>();
  ASSERT_NE(ejection, nullptr);
  EXPECT_EQ(ejection->WeaponBehaviorComponent.get(), rifle);
  EXPECT_EQ(ejection->RBPoolIndex, kRifleShellEntry);
  Seconds(0.7f);
  EXPECT_EQ(shell->transform().parent(), nullptr) << "free after the ride";
  // Together with the 0.7 s above this outlasts shellDuration. The pointer may still be read
  // afterwards because a returned copy is switched off, not destroyed.
  Seconds(static_cast<float>(rifle->shellDuration));
  EXPECT_FALSE(shell->activeSelf());
  EXPECT_EQ(shell->transform().parent(), &poolObj->transform()) << "back in the pool";
}

TEST_F(ShotEffectsTest, AShellEjectPointWithoutAParentIsSkipped) {
  // The case is hung on the parent of the eject point, and an object created at the root has none.
  // The second half of the test covers the other way to have no parent, a null eject point.
  SceneObject* loose = engine.CreateObject("LoosePort");
  rifle->shellEjectPosition = loose;
  int before = rifle->shellsEjected;
  FireOnce();
  EXPECT_EQ(rifle->shellsEjected, before);
  EXPECT_TRUE(ActiveCopies(kRifleShellEntry).empty());
  rifle->shellEjectPosition = nullptr;
  Seconds(0.3f);
  FireOnce();
  EXPECT_TRUE(ActiveCopies(kRifleShellEntry).empty());
  EXPECT_GT(rifle->bulletsJustFired + rifle->shootStartTime, 0) << "the shots themselves went";
}

// ---- Hits through the real weapon ---------------------------------------------------------------

TEST_F(ShotEffectsTest, AShotIntoStoneLeavesAStoneMarkAndIntoDirtADirtMark) {
  struct Case {
    const char* tag;
    int markEntry;
    int otherEntry;
  } cases[] = {{"Stone", kStoneMarkEntry, kDirtMarkEntry}, {"Dirt", kDirtMarkEntry, kStoneMarkEntry}};
  WeaponEffects* effects = effectsObj->GetComponent<WeaponEffects>();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.tag);
    SceneObject* wall = WallAhead(c.tag);
    // Marks from the previous case may still be active, so the test compares counts before and
    // after instead of expecting a fixed number.
    size_t before = ActiveCopies(c.markEntry).size();
    size_t otherBefore = ActiveCopies(c.otherEntry).size();
    FireOnce();
    std::vector<SceneObject*> marks = ActiveCopies(c.markEntry);
    ASSERT_EQ(marks.size(), before + 1);
    EXPECT_EQ(ActiveCopies(c.otherEntry).size(), otherBefore);
    EXPECT_EQ(marks.back()->transform().parent(), &wall->transform()) << "the mark hangs on the wall";
    // The tag is a plain C string; wrapping the literal in std::string compares the text and not
    // two addresses.
    EXPECT_EQ(effects->impactObj.get(), c.tag == std::string("Stone") ? effects->stoneImpact.get()
                                                                        : effects->dirtImpact.get());
    int particles = 0;
    // The particle systems sit on the children of the impact object, so their counts are added up;
    // which of them emits does not matter.
    for (Transform* child : effects->impactObj->transform().children())
      if (auto* ps = child->object().GetComponent<ParticleSystem>()) particles += ps->particleCount();
    EXPECT_GT(particles, 0) << "the surface's impact fired";
    // The next wall goes up in about the same place, so this one has to be gone before the next
    // shot.
    engine.Destroy(wall);
    Seconds(0.3f);
  }
}

// ---- The weapon light and the shading ------------------------------------------------------------

TEST_F(ShotEffectsTest, TheFlashlightKeySwitchesConeSpotAndPointTogether) {
  // The cone and lights are made here and swapped in, so the test does not depend on what the
  // rifle itself carries.
  SceneObject* cone = engine.CreateObject("Cone");
  Light* spot = engine.CreateObject("Spot")->AddComponent<Light>();
  Light* pointLight = engine.CreateObject("Point")->AddComponent<Light>();
  rifle->useLight = true;
  rifle->lightConeMesh = cone;
  rifle->spot = spot;
  rifle->point = pointLight;
  rifle->lightOn = false;
  // Setting lightOn changes just the flag; this call carries it over to the cone and the lights.
  rifle->ApplyLightOn();
  EXPECT_FALSE(cone->activeSelf());
  EXPECT_FALSE(spot->enabled());
  input->Press("Toggle Flashlight");
  Steps(2);
  EXPECT_TRUE(rifle->lightOn);
  EXPECT_TRUE(cone->activeSelf());
  EXPECT_TRUE(spot->enabled());
  EXPECT_TRUE(pointLight->enabled());
  // The spot is a root object with no tie to the camera, so it can only be here if the weapon
  // moved it.
  EXPECT_LT(Vector3::Distance(spot->transform().position(), camera->transform().position()), 1e-3f)
      << "the spot sits at the camera in first person";
  input->Press("Toggle Flashlight");
  Steps(2);
  EXPECT_FALSE(rifle->lightOn);
  EXPECT_FALSE(cone->activeSelf());
  EXPECT_FALSE(pointLight->enabled());
}

TEST_F(ShotEffectsTest, TheViewModelDarkensUnderARoofAndBrightensInTheSun) {
  ASSERT_FALSE(rifle->materialList.empty());
  SceneObject* sun = engine.CreateObject("Sun");
  // The sun is straight overhead, so the roof added later, 3 units up, cuts the line between it
  // and the camera.
  sun->transform().SetPosition(camera->transform().position() + Vector3{0, 40, 0});
  rifle->shadeWeapon = true;
  rifle->sunLightObj = sun;
  rifle->shadeColor = {0.3f, 0.3f, 0.3f, 1};
  // The colour is smoothed over time, so each change of light gets 1.5 s before the material is
  // compared.
  Seconds(1.5f);
  EXPECT_FALSE(rifle->shaded);
  EXPECT_NEAR(rifle->materialList[0]->GetColor("_Color").r, 1, 0.02f);

  SceneObject* roof = StaticBox("Roof", camera->transform().position() + Vector3{0, 3, 0}, {10, 0.3f, 10});
  Seconds(1.5f);
  EXPECT_TRUE(rifle->shaded);
  EXPECT_NEAR(rifle->materialList[0]->GetColor("_Color").r, 0.3f, 0.05f);

  engine.Destroy(roof);
  Seconds(1.5f);
  EXPECT_FALSE(rifle->shaded);
  EXPECT_NEAR(rifle->smoothedColor.r, 1, 0.05f);
}

}  // namespace
}  // namespace fl::test
