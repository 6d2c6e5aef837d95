#pragma once
// The content check of land mines (run by --check-content on every scene and template): a mine
// whose own collider would set off its proximity sphere goes off the moment the level starts.
// The sphere reacts to non-trigger colliders on layer 11 (the player) or 13 (NPCs) and to any
// collider with a rigid body, so a mine whose solid collider sits on one of those layers, or
// belongs to a rigid body, is reported with the file and the object's path.
#include <string>
#include <vector>

namespace fl {
class SceneObject;
}

void CheckMineTriggerMasks(const std::string& file, const std::vector<fl::SceneObject*>& roots,
                           std::vector<std::string>& problems);
