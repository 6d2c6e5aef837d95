/*
 * Keeps the list of NPCs and chooses a target for one of them at a time. FindPlayer reaches the
 * player through the main camera's CameraControl and caches the links that FindClosestTarget
 * measures against. FindClosestTarget then compares the nearest permitted NPC with the player and
 * writes the winner straight into the searching AI.
 */
#include "npc/npc_registry.h"

#include <algorithm>

#include "npc/ai.h"
#include "platform/core/engine.h"
#include "player/camera_control.h"
#include "player/fps_rigid_body_walker.h"

FL_REGISTER_COMPONENT(NPCRegistry)

using fl::Vector3;

void NPCRegistry::Describe(fl::TypeBuilder<NPCRegistry>&) {}

void NPCRegistry::OnStart() { FindPlayer(); }

void NPCRegistry::FindPlayer() {
  // Set before the search, so a scene without a player is not searched again on every
  // FindClosestTarget call.
  playerSearched_ = true;
  fl::SceneObject* cameraObj = engine().FindWithTag("MainCamera");
  CameraControl* camera = cameraObj ? cameraObj->GetComponent<CameraControl>() : nullptr;
  if (!camera || !camera->playerObj) return;
  playerObj = camera->playerObj;
  playerTransform = camera->playerObj;
  FPSWalker = camera->playerObj->GetComponent<FPSRigidBodyWalker>();
}

bool NPCRegistry::MayTarget(int searcher, int other) {
  switch (searcher) {
    case 1: return other == 2 || other == 3;
    case 2: return other == 1 || other == 3;
    // Wider than the other rows: faction 3 also attacks numbers outside 1 to 3, which do not
    // attack back.
    case 3: return other != 3;
    default: return false;
  }
}

void NPCRegistry::FindClosestTarget(fl::SceneObject*, AI* NpcAIcomponent, Vector3 myPos, float distance, int myFaction) {
  if (!NpcAIcomponent) return;
  if (!playerSearched_) FindPlayer();
  nearestNpcDist = distance;
  playerDist = playerTransform ? Vector3::Distance(myPos, playerTransform->transform().position()) : INFINITY;

  // With a distance of 50 and a sneakRangeMod of 0.4, a crouching player is noticed within 20 and
  // a prone one within 15.
  playerDistMod = distance;
  if (!NpcAIcomponent->heardPlayer && FPSWalker) {
    if (FPSWalker->crouched) playerDistMod = NpcAIcomponent->sneakRangeMod * distance;
    else if (FPSWalker->prone) playerDistMod = NpcAIcomponent->sneakRangeMod * 0.75f * distance;
  }

  AI* nearest = nullptr;
  for (const fl::Ref<AI>& entry : Npcs) {
    AI* other = entry.get();
    if (!other || other == NpcAIcomponent) continue;
    NpcDist = Vector3::Distance(myPos, other->transform().position());
    // The strict comparison keeps the earlier entry when two NPCs are equally far.
    if (NpcDist < distance && NpcDist < nearestNpcDist && MayTarget(myFaction, other->factionNum)) {
      nearestNpcDist = NpcDist;
      nearest = other;
    }
  }

  // huntPlayer overrides both distance and faction. Otherwise the player must be inside the
  // stealth range and nearer than the best NPC; with no NPC found, nearestNpcDist is still the
  // full distance.
  bool choosePlayer = playerTransform && (NpcAIcomponent->huntPlayer ||
                                          (myFaction != 1 && playerDist < playerDistMod && playerDist < nearestNpcDist));
  if (choosePlayer) {
    NpcAIcomponent->target = playerTransform;
    NpcAIcomponent->targetEyeHeight = NpcAIcomponent->PlayerAimHeight();
    // A null here is how NPCAttack tells the player from an NPC target.
    NpcAIcomponent->TargetAIComponent = nullptr;
  } else if (nearest) {
    NpcAIcomponent->TargetAIComponent = nearest;
    NpcAIcomponent->targetEyeHeight = nearest->eyeHeight;
    NpcAIcomponent->target = &nearest->object();
    NpcAIcomponent->lastVisibleTargetPosition = nearest->transform().position() + nearest->transform().up() * nearest->eyeHeight;
  }
}

void NPCRegistry::UnregisterNPC(AI* NpcAI) {
  // Every entry of this NPC goes, including one right after another (and any dead leftovers).
  std::erase_if(Npcs, [NpcAI](const fl::Ref<AI>& entry) { return !entry || entry.get() == NpcAI; });
}
