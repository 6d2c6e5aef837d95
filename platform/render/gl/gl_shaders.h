// GLSL sources of the GL render device. Every source is written for both GLSL 3.30 core and
// GLSL ES 3.00: the device puts the matching "#version" line (and, for ES, default precisions)
// in front at run time, then any "#define" lines of the variant.
#pragma once

namespace fl::shaders {

// Meshes and terrains: instanced model matrix in attributes 4..7.
extern const char* const kMeshVertex;
// Lighting, shadows and fog, shared by the lit and terrain fragment shaders.
extern const char* const kLightingChunk;
extern const char* const kLitFragment;
extern const char* const kTerrainFragment;
// Depth only, for the sun's shadow map.
extern const char* const kShadowVertex;
extern const char* const kShadowFragment;
// Camera-facing quads of particles and ribbons of lines; one fragment shader for both.
extern const char* const kParticleVertex;
extern const char* const kLineVertex;
extern const char* const kSpriteFragment;
// Full-screen sky gradient with the sun.
extern const char* const kSkyVertex;
extern const char* const kSkyFragment;
// Flat 2D triangles in pixels (the frame-time overlay).
extern const char* const kOverlayVertex;
extern const char* const kOverlayFragment;

}  // namespace fl::shaders
