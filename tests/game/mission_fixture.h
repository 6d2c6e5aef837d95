// Fixtures for the mission flow and the in-level screens: the shell's headless engine plus the
// gameplay scene's objects built in code — the screens controller with its three screens and the
// gameplay buttons, a level with its watcher, texts, start point and civilians, the level manager,
// and a player body (rigid body, capsule, PlayerController) on a physics floor.
#pragma once

#include <string>
#include <vector>

#include "game/mission/level.h"
#include "game/mission/level_manager.h"
#include "game/mission/player_controller.h"
#include "game/screens/game_over_ui.h"
#include "game/screens/level_compelte_ui.h"
#include "game/screens/pause_ui.h"
#include "game/screens/ui_manager.h"
#include "platform/anim/animation_system.h"
#include "platform/anim/animator.h"
#include "platform/paths/path_follower.h"
#include "platform/physics/box_collider.h"
#include "platform/physics/capsule_collider.h"
#include "platform/physics/physics_world.h"
#include "platform/physics/rigidbody.h"
#include "shell_fixture.h"

namespace mission_test {

struct ScreensRig {
  UIManager* ui = nullptr;
  fl::SceneObject* pause = nullptr;
  fl::SceneObject* gameOver = nullptr;
  fl::SceneObject* complete = nullptr;
  fl::SceneObject* buttons = nullptr;
  PauseUI* pauseUI = nullptr;
  GameOverUI* gameOverUI = nullptr;
  LevelCompelteUI* completeUI = nullptr;
  fl::Text* cashBonus = nullptr;
  fl::Text* timeBonus = nullptr;
};

struct LevelRig {
  fl::SceneObject* object = nullptr;
  Level* level = nullptr;
  fl::Text* timeText = nullptr;
  fl::Text* enemyText = nullptr;
  fl::SceneObject* start = nullptr;
  std::vector<fl::SceneObject*> civilians;
};

class MissionTest : public shell_test::ShellTest {
 protected:
  // The screens controller on "UIManager", its screens (hidden) and the gameplay buttons (shown)
  // on "Canvas".
  ScreensRig BuildScreens() {
    ScreensRig rig;
    fl::SceneObject* canvas = Make("Canvas");
    rig.pause = Make("PauseScreen", canvas, false);
    rig.pauseUI = rig.pause->AddComponent<PauseUI>();
    rig.gameOver = Make("GameOverScreen", canvas, false);
    rig.gameOverUI = rig.gameOver->AddComponent<GameOverUI>();
    rig.complete = Make("LevelCompleteScreen", canvas, false);
    rig.completeUI = rig.complete->AddComponent<LevelCompelteUI>();
    rig.cashBonus = Make("Cash", rig.complete)->AddComponent<fl::Text>();
    rig.timeBonus = Make("Time", rig.complete)->AddComponent<fl::Text>();
    rig.completeUI->cashBonus = rig.cashBonus;
    rig.completeUI->timeBonus = rig.timeBonus;
    rig.buttons = Make("GameplayButtons", canvas);
    fl::SceneObject* holder = Make("UIManager", nullptr, false);
    rig.ui = holder->AddComponent<UIManager>();
    rig.ui->pauseUI = rig.pause;
    rig.ui->gameOver = rig.gameOver;
    rig.ui->levelComplete = rig.complete;
    rig.ui->GameplayButtons = rig.buttons;
    holder->SetActive(true);
    return rig;
  }

  // A level object holding a watcher with the given time limit and enemies; inactive unless
  // `active` (LevelManager activates it), so that the watcher's creation finds the screens.
  LevelRig BuildLevel(const std::string& name, float time, int enemies, int civilians = 0, bool active = true) {
    LevelRig rig;
    rig.object = Make(name, nullptr, false);
    rig.level = rig.object->AddComponent<Level>();
    rig.level->time = time;
    rig.level->enemyleft = enemies;
    rig.timeText = Make("TimeText", rig.object)->AddComponent<fl::Text>();
    rig.enemyText = Make("EnemyText", rig.object)->AddComponent<fl::Text>();
    rig.level->Timetext = rig.timeText;
    rig.level->EnemyLefttext = rig.enemyText;
    rig.start = Make("PlayerPOS", rig.object);
    rig.level->PlayerPOS = rig.start;
    if (civilians > 0 && !engine.Find<fl::AnimationSystem>()) fl::AnimationSystem::Install(engine);
    for (int i = 0; i < civilians; ++i) {
      fl::SceneObject* c = Make("Civilian" + std::to_string(i + 1), rig.object);
      c->AddComponent<fl::Animator>()->SetController("civilian");
      auto* mover = c->AddComponent<fl::PathFollower>();
      mover->SetEnabled(false);
      mover->waypoints.push_back(Make("Waypoint", rig.object));
      rig.level->Civilians.push_back(c);
      rig.civilians.push_back(c);
    }
    if (active) rig.object->SetActive(true);
    return rig;
  }

  // ---- Physics ---------------------------------------------------------------------------------

  void InstallPhysics() {
    if (!engine.Find<fl::PhysicsWorld>()) fl::PhysicsWorld::Install(engine);
  }
  fl::SceneObject* StaticBox(const std::string& name, fl::Vector3 position, fl::Vector3 size, const std::string& tag = "Untagged") {
    fl::SceneObject* o = Make(name, nullptr, false);
    o->SetTag(tag);
    o->transform().SetPosition(position);
    o->AddComponent<fl::BoxCollider>()->size = size;
    o->SetActive(true);
    return o;
  }
  fl::SceneObject* Floor() { return StaticBox("Floor", {0, -0.5f, 0}, {60, 1, 60}); }
  // A static trigger volume.
  fl::SceneObject* Trigger(const std::string& name, fl::Vector3 position, fl::Vector3 size, const std::string& tag) {
    fl::SceneObject* o = StaticBox(name, position, size, tag);
    o->GetComponent<fl::BoxCollider>()->isTrigger = true;
    return o;
  }
  // The player's body as the rig has it: tag "Player", a rigid body with frozen rotation and a
  // 2 m capsule, standing on the floor at `position` (x, z).
  fl::SceneObject* PlayerBody(fl::Vector3 position = {0, 1, 0}) {
    InstallPhysics();
    fl::SceneObject* p = Make("Player", nullptr, false);
    p->SetTag("Player");
    p->transform().SetPosition(position);
    auto* body = p->AddComponent<fl::Rigidbody>();
    body->freezeRotation = true;
    auto* capsule = p->AddComponent<fl::CapsuleCollider>();
    capsule->radius = 0.5f;
    capsule->height = 2;
    p->SetActive(true);
    return p;
  }
  // Frames of one physics step each (the default fixed step is 0.02 s).
  void PhysicsFrames(int n) { Step(n, engine.time().fixedDeltaTime); }

  // The ad manager's operations that the screens call (the panel's own banner calls left out).
  std::vector<std::string> AdMoments() const {
    std::vector<std::string> out;
    for (const std::string& call : AdCalls())
      if (call == "Show_Banners_Panel" || call == "Hide_Banners_Panel" || call == "Show_Interstitial" ||
          call == "Show_Video_Skippable")
        out.push_back(call);
    return out;
  }

  // How often a one-shot of `clip` started on the mixer.
  int OneShots(const std::string& clip) {
    int n = 0;
    for (auto& e : engine.Get<fl::AudioSystem>().mixer().history())
      if (e.kind == fl::AudioEventKind::Start && e.clip == clip) ++n;
    return n;
  }
};

}  // namespace mission_test
