// NPCRegistry: the registry of living NPCs, one per scene on the object named "NPC Manager".
//
// Contract:
// - Each AI adds itself to `Npcs` at start; CharacterDamage removes it at death (UnregisterNPC).
//   Nothing else changes the list.
// - FindClosestTarget picks, for one searching NPC, the nearest NPC it may attack by faction
//   (1 attacks 2 and 3; 2 attacks 1 and 3; 3 attacks everyone but 3; other factions no NPC), or
//   the player when nearer (never for faction 1). A crouching player is noticed only within
//   `sneakRangeMod` x the distance, a prone one within 0.75 x that, unless the NPC heard the
//   player. The result is written into the searching AI as a candidate target; perception decides
//   next pass whether it is seen.
#pragma once

#include <vector>

#include "platform/core/component.h"
#include "platform/core/math.h"
#include "platform/core/ref.h"
#include "platform/core/registry.h"

class AI;
class FPSRigidBodyWalker;

class NPCRegistry : public fl::Component {
 public:
  std::vector<fl::Ref<AI>> Npcs;
  fl::Ref<fl::SceneObject> playerObj;
  fl::Ref<fl::SceneObject> playerTransform;
  fl::Ref<FPSRigidBodyWalker> FPSWalker;
  float nearestNpcDist = 0, NpcDist = 0, playerDist = 0, playerDistMod = 0;

  void OnStart() override;

  // Faction table: may an NPC of `searcher` attack an NPC of `other`?
  static bool MayTarget(int searcher, int other);

  void FindClosestTarget(fl::SceneObject* NPC, AI* NpcAIcomponent, fl::Vector3 myPos, float distance, int myFaction);
  // Removes every entry of this NPC.
  void UnregisterNPC(AI* NpcAI);

  static void Describe(fl::TypeBuilder<NPCRegistry>& t);

 private:
  void FindPlayer();
  bool playerSearched_ = false;  // the scene was searched for the player once
};
