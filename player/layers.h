#pragma once
// The layers the shooter core uses by number. Scenes put colliders on them; shots, sight rays and
// explosions choose whom to hurt and how by the layer of the collider they hit.

namespace fl::shooter {

inline constexpr int kWorldLayer = 0;        // the world
inline constexpr int kBreakableLayer = 1;    // breakable and explosive scene objects
inline constexpr int kNoMarkLayer = 9;       // surfaces that take no bullet marks
inline constexpr int kPlayerLayer = 11;      // the player's body
inline constexpr int kNpcLayer = 13;         // NPC body parts
inline constexpr int kNoWaterExitLayer = 18; // left out of the cast that continues past water
inline constexpr int kLeanLayer = 20;        // the player's lean capsule

}  // namespace fl::shooter
