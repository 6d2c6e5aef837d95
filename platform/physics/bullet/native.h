// Backend access for code that must talk to Bullet itself about a World: the benchmarks' raw
// twins, which make the same queries straight through Bullet. Nothing else uses this.
#pragma once

#include <btBulletDynamicsCommon.h>

#include "platform/physics/world.h"

namespace fl::phys::bullet {

btDiscreteDynamicsWorld& NativeWorld(World& world);

}  // namespace fl::phys::bullet
