#pragma once
// `Footsteps`: on the look object; plays one footstep per step by what the player walks on. The
// movement component writes the ground's tag (`materialType`) and whether it is the active terrain
// (`onTerrain`) after every ground ray, and takes its landing sounds. The footstep sounds
// themselves come with the footsteps issue.
#include <string>

#include "platform/audio/audio.h"
#include "platform/core/component.h"
#include "platform/core/registry.h"

class Footsteps : public fl::Component {
 public:
  fl::Asset<fl::AudioClip> dirtLand, metalLand, woodLand, waterLand, stoneLand;
  std::string materialType;
  bool onTerrain = false;

  static void Describe(fl::TypeBuilder<Footsteps>& t) {
    t.Field("dirtLand", &Footsteps::dirtLand);
    t.Field("metalLand", &Footsteps::metalLand);
    t.Field("woodLand", &Footsteps::woodLand);
    t.Field("waterLand", &Footsteps::waterLand);
    t.Field("stoneLand", &Footsteps::stoneLand);
    t.Field("materialType", &Footsteps::materialType);
    t.Field("onTerrain", &Footsteps::onTerrain);
  }
};
