/*
 * Holds the GLSL text of the GL device's programs as raw strings. The mesh, particle and line
 * vertex stages take positions to clip space through uViewProj and hand world position, uv and
 * colour to a fragment stage. The in and out names and types must match between paired stages, so
 * a rename has to be made in both. kLightingChunk has no main: it declares the uniforms and
 * functions that the lit, terrain and sprite fragments use without declaring, so its text must
 * come before theirs. The sky and overlay stages stand on their own.
 */
#include "platform/render/gl/gl_shaders.h"

namespace fl::shaders {

// Multiplying by the model matrix applies scale once, so the normal is first divided by the
// squared scale, leaving the inverse scale that keeps it perpendicular. With scale (2,1,1), normal
// (1,1,0) becomes (0.25,1,0), then (0.5,1,0). The 1e-8 floor avoids dividing by zero on a
// flattened axis. vNormal leaves here unnormalised; the fragment stages normalise it after
// interpolation.
const char* const kMeshVertex = R"GLSL(
layout(location = 0) in vec3 aPosition;
layout(location = 1) in vec3 aNormal;
layout(location = 2) in vec2 aUv;
layout(location = 3) in vec4 aColor;
layout(location = 4) in vec4 aModel0;
layout(location = 5) in vec4 aModel1;
layout(location = 6) in vec4 aModel2;
layout(location = 7) in vec4 aModel3;

uniform mat4 uViewProj;
uniform vec4 uUvTransform;  // xy tiling, zw offset

out vec3 vWorldPos;
out vec3 vNormal;
out vec2 vUv;
out vec4 vColor;

void main() {
  mat4 model = mat4(aModel0, aModel1, aModel2, aModel3);
  vec4 world = model * vec4(aPosition, 1.0);
  // Inverse transpose for rotation and scale: divide out each axis' squared scale.
  vec3 s2 = vec3(dot(model[0].xyz, model[0].xyz), dot(model[1].xyz, model[1].xyz),
                 dot(model[2].xyz, model[2].xyz));
  vNormal = mat3(model) * (aNormal / max(s2, vec3(1e-8)));
  vWorldPos = world.xyz;
  vUv = aUv * uUvTransform.xy + uUvTransform.zw;
  vColor = aColor;
  gl_Position = uViewProj * world;
}
)GLSL";

// ShadowFactor averages nine depth comparisons and returns 1 (lit) outside the map, fading to 1
// with distance. In Shade, local lights fall to exactly zero at their range: at half range the
// window is 0.9375 squared, divided by 7.25, about 0.12. A spot's full-strength cone starts a
// quarter of the way from its edge cosine to 1, so edge 0.8 gives 0.85; the point marker -2 lies
// below any cosine and skips this. The step on nl stops highlights on faces turned away. The loop
// limit of 16 must match the array sizes. FogFactor returns 1 for no fog.
const char* const kLightingChunk = R"GLSL(
uniform vec3 uCameraPos;
uniform vec3 uAmbient;
uniform vec3 uSunDir;     // direction the sunlight travels
uniform vec3 uSunColor;   // colour times intensity; black without a sun
uniform int uLightCount;
uniform vec4 uLightPosRange[16];
uniform vec4 uLightColor[16];
uniform vec4 uLightSpot[16];   // xyz direction, w cosine of the half angle (-2: point light)
uniform int uShadowOn;
uniform mat4 uShadowMatrix;    // world to shadow-map uv and depth (0..1)
uniform sampler2DShadow uShadowMap;
uniform vec4 uShadowParams;    // x strength, y texel in uv, z normal offset in m, w fade start
uniform float uShadowFadeEnd;
uniform vec4 uFogParams;       // x mode (0 off, 1 linear, 2 exp, 3 exp2), y density, z start, w end
uniform vec3 uFogColor;

float ShadowFactor(vec3 worldPos, vec3 normal) {
  if (uShadowOn == 0) return 1.0;
  vec4 sc = uShadowMatrix * vec4(worldPos + normal * uShadowParams.z, 1.0);
  vec3 p = sc.xyz / sc.w;
  if (p.x <= 0.0 || p.x >= 1.0 || p.y <= 0.0 || p.y >= 1.0 || p.z >= 1.0) return 1.0;
  float t = uShadowParams.y;
  float sum = 0.0;
  for (int y = -1; y <= 1; ++y)
    for (int x = -1; x <= 1; ++x)
      sum += texture(uShadowMap, vec3(p.xy + vec2(float(x), float(y)) * t, p.z - 0.00005));
  float lit = sum / 9.0;
  float dist = length(worldPos - uCameraPos);
  float fade = clamp((dist - uShadowParams.w) / max(uShadowFadeEnd - uShadowParams.w, 0.001), 0.0, 1.0);
  return mix(1.0, lit, uShadowParams.x * (1.0 - fade));
}

vec3 Shade(vec3 albedo, vec3 worldPos, vec3 N, float smoothness, float receiveShadows) {
  vec3 V = normalize(uCameraPos - worldPos);
  float hemi = 0.8 + 0.2 * N.y;  // a little more light from the sky than from the ground
  vec3 diffuse = uAmbient * hemi;
  vec3 specular = vec3(0.0);
  float shininess = mix(6.0, 96.0, smoothness);
  float specStrength = smoothness * 0.5;
  vec3 L = -uSunDir;
  float ndl = dot(N, L);
  if (ndl > 0.0) {
    float sh = receiveShadows > 0.5 ? ShadowFactor(worldPos, N) : 1.0;
    diffuse += uSunColor * (ndl * sh);
    vec3 H = normalize(L + V);
    specular += uSunColor * (pow(max(dot(N, H), 0.0), shininess) * specStrength * sh);
  }
  for (int i = 0; i < 16; ++i) {
    if (i >= uLightCount) break;
    vec3 toLight = uLightPosRange[i].xyz - worldPos;
    float d = length(toLight);
    float range = uLightPosRange[i].w;
    if (d >= range) continue;
    vec3 l = toLight / max(d, 1e-4);
    float x = d / range;
    float window = clamp(1.0 - x * x * x * x, 0.0, 1.0);
    float att = window * window / (1.0 + 25.0 * x * x);
    if (uLightSpot[i].w > -1.5) {
      float c = dot(-l, uLightSpot[i].xyz);
      float outer = uLightSpot[i].w;
      float inner = mix(outer, 1.0, 0.25);
      att *= clamp((c - outer) / max(inner - outer, 1e-4), 0.0, 1.0);
    }
    float nl = max(dot(N, l), 0.0);
    diffuse += uLightColor[i].rgb * (nl * att);
    vec3 H = normalize(l + V);
    specular += uLightColor[i].rgb * (pow(max(dot(N, H), 0.0), shininess) * specStrength * att * step(0.001, nl));
  }
  return albedo * diffuse + specular;
}

float FogFactor(vec3 worldPos) {
  int mode = int(uFogParams.x + 0.5);
  if (mode == 0) return 1.0;
  float dist = length(worldPos - uCameraPos);
  if (mode == 1) return clamp((uFogParams.w - dist) / max(uFogParams.w - uFogParams.z, 1e-4), 0.0, 1.0);
  float k = uFogParams.y * dist;
  if (mode == 2) return clamp(exp(-k), 0.0, 1.0);
  return clamp(exp(-k * k), 0.0, 1.0);
}
)GLSL";

// The cutoff tests alpha after texture, material and vertex colour are multiplied, and discards
// before any lighting work. Back faces flip the normal so both sides of a sheet are lit. Emission
// is added before fog, so distance hides it too. Additive surfaces fade towards black instead of
// the fog colour, since adding fog colour over an already fogged background would brighten it.
const char* const kLitFragment = R"GLSL(
in vec3 vWorldPos;
in vec3 vNormal;
in vec2 vUv;
in vec4 vColor;

uniform sampler2D uTexture;
uniform vec4 uColor;          // material colour times tint
uniform vec3 uEmission;
uniform float uAlphaCutoff;   // below 0: nothing is cut
uniform int uLit;
uniform int uAdditive;
uniform float uSmoothness;
uniform float uReceiveShadows;

layout(location = 0) out vec4 fragColor;

void main() {
  vec4 base = texture(uTexture, vUv) * uColor * vColor;
  if (base.a < uAlphaCutoff) discard;
  vec3 N = normalize(vNormal);
  if (!gl_FrontFacing) N = -N;
  vec3 c = uLit == 1 ? Shade(base.rgb, vWorldPos, N, uSmoothness, uReceiveShadows) : base.rgb;
  c += uEmission;
  float f = FogFactor(vWorldPos);
  c = uAdditive == 1 ? c * f : mix(uFogColor, c, f);
  fragColor = vec4(c, base.a);
}
)GLSL";

// Splat weights are divided by their sum, so (0.4, 0.4, 0, 0) blends two layers at 0.5 each; the
// floor keeps an empty splat texel from dividing by zero. vUv only addresses the splat map. Layer
// textures use metres from the terrain origin, so a tiling of 0.25 repeats every 4 m whatever the
// mesh uvs are.
const char* const kTerrainFragment = R"GLSL(
in vec3 vWorldPos;
in vec3 vNormal;
in vec2 vUv;
in vec4 vColor;

uniform sampler2D uSplat;
uniform sampler2D uLayer0;
uniform sampler2D uLayer1;
uniform sampler2D uLayer2;
uniform sampler2D uLayer3;
uniform vec4 uLayerTiling;    // repeats per metre of each layer
uniform vec4 uLayerColor[4];
uniform vec3 uTerrainOrigin;

layout(location = 0) out vec4 fragColor;

void main() {
  vec4 w = texture(uSplat, vUv);
  w /= max(w.r + w.g + w.b + w.a, 1e-4);
  vec2 p = vWorldPos.xz - uTerrainOrigin.xz;
  vec3 albedo = w.r * texture(uLayer0, p * uLayerTiling.x).rgb * uLayerColor[0].rgb
              + w.g * texture(uLayer1, p * uLayerTiling.y).rgb * uLayerColor[1].rgb
              + w.b * texture(uLayer2, p * uLayerTiling.z).rgb * uLayerColor[2].rgb
              + w.a * texture(uLayer3, p * uLayerTiling.w).rgb * uLayerColor[3].rgb;
  vec3 N = normalize(vNormal);
  vec3 c = Shade(albedo, vWorldPos, N, 0.08, 1.0);
  fragColor = vec4(mix(uFogColor, c, FogFactor(vWorldPos)), 1.0);
}
)GLSL";

// Attribute locations match kMeshVertex, so the same vertex and instance layout serves both
// passes. uViewProj must be the light's matrix here and agree with uShadowMatrix, or ShadowFactor
// compares against the wrong texel.
const char* const kShadowVertex = R"GLSL(
layout(location = 0) in vec3 aPosition;
layout(location = 4) in vec4 aModel0;
layout(location = 5) in vec4 aModel1;
layout(location = 6) in vec4 aModel2;
layout(location = 7) in vec4 aModel3;
uniform mat4 uViewProj;
void main() {
  gl_Position = uViewProj * (mat4(aModel0, aModel1, aModel2, aModel3) * vec4(aPosition, 1.0));
}
)GLSL";

// Depth is written without any shader output, but GLSL ES programs still need a fragment stage. No
// alpha is read, so coverage is purely geometric.
const char* const kShadowFragment = R"GLSL(
void main() {}
)GLSL";

// Corners run from -1 to 1, hence the half size. uSimToWorld moves the centre and turns the
// velocity, but does not scale the size. Stretched mode ignores rotation: k.y = 1 lands on the
// particle and k.y = -1 a full length behind it. Size 0.2, speed 10 and uStretch (2, 0.05) give
// 0.4 + 0.5 = 0.9. The 1e-4 tests replace directions that vanish when the particle is still or
// flies straight at the camera. The uv uses the unrotated corner, so the image turns with the
// quad.
const char* const kParticleVertex = R"GLSL(
layout(location = 0) in vec3 aCenter;
layout(location = 1) in vec3 aVelocity;
layout(location = 2) in vec4 aCornerSizeRotation;  // corner xy (-1..1), size, rotation (radians)
layout(location = 3) in vec4 aColor;

uniform mat4 uViewProj;
uniform mat4 uSimToWorld;
uniform vec3 uCameraPos;
uniform vec3 uCamRight;
uniform vec3 uCamUp;
uniform int uMode;        // 0 billboard, 1 stretched along the velocity, 2 lying flat
uniform vec2 uStretch;    // length scale, velocity scale

out vec3 vWorldPos;
out vec2 vUv;
out vec4 vColor;

void main() {
  vec3 c = (uSimToWorld * vec4(aCenter, 1.0)).xyz;
  vec2 k = aCornerSizeRotation.xy;
  float size = aCornerSizeRotation.z;
  float r = aCornerSizeRotation.w;
  vec2 rk = vec2(k.x * cos(r) - k.y * sin(r), k.x * sin(r) + k.y * cos(r));
  vec3 p;
  if (uMode == 1) {
    vec3 vel = mat3(uSimToWorld) * aVelocity;
    float speed = length(vel);
    vec3 dir = speed > 1e-4 ? vel / speed : uCamUp;
    vec3 side = cross(dir, normalize(uCameraPos - c));
    float sl = length(side);
    side = sl > 1e-4 ? side / sl : uCamRight;
    float len = size * uStretch.x + speed * uStretch.y;
    // The head sits at the particle, the tail trails behind it.
    p = c + side * (k.x * 0.5 * size) + dir * ((k.y - 1.0) * 0.5 * len);
  } else if (uMode == 2) {
    p = c + (vec3(1.0, 0.0, 0.0) * rk.x + vec3(0.0, 0.0, 1.0) * rk.y) * (0.5 * size);
  } else {
    p = c + (uCamRight * rk.x + uCamUp * rk.y) * (0.5 * size);
  }
  vWorldPos = p;
  vUv = k * 0.5 + 0.5;
  vColor = aColor;
  gl_Position = uViewProj * vec4(p, 1.0);
}
)GLSL";

// Positions and tangents must already be in world space, as no model matrix is applied. Sides -1
// and 1 move a point half the width each way and give v = 0 and 1. A tangent pointing at the
// camera has no usable cross product, so uCamRight takes over.
const char* const kLineVertex = R"GLSL(
layout(location = 0) in vec3 aPosition;
layout(location = 1) in vec3 aTangent;
layout(location = 2) in vec4 aSideWidthUv;  // side (-1 or 1), width, u, unused
layout(location = 3) in vec4 aColor;

uniform mat4 uViewProj;
uniform vec3 uCameraPos;
uniform vec3 uCamRight;

out vec3 vWorldPos;
out vec2 vUv;
out vec4 vColor;

void main() {
  vec3 side = cross(aTangent, normalize(uCameraPos - aPosition));
  float sl = length(side);
  side = sl > 1e-4 ? side / sl : uCamRight;
  vec3 p = aPosition + side * (aSideWidthUv.x * 0.5 * aSideWidthUv.y);
  vWorldPos = p;
  vUv = vec2(aSideWidthUv.z, aSideWidthUv.x * 0.5 + 0.5);
  vColor = aColor;
  gl_Position = uViewProj * vec4(p, 1.0);
}
)GLSL";

// Serves both kParticleVertex and kLineVertex, which output the same three varyings with
// untransformed uvs; tiling and offset are therefore applied here. Fog changes only the colour,
// leaving alpha as it was.
const char* const kSpriteFragment = R"GLSL(
in vec3 vWorldPos;
in vec2 vUv;
in vec4 vColor;

uniform sampler2D uTexture;
uniform vec4 uColor;
uniform vec4 uUvTransform;
uniform int uAdditive;

layout(location = 0) out vec4 fragColor;

void main() {
  vec4 c = texture(uTexture, vUv * uUvTransform.xy + uUvTransform.zw) * uColor * vColor;
  float f = FogFactor(vWorldPos);
  c.rgb = uAdditive == 1 ? c.rgb * f : mix(uFogColor, c.rgb, f);
  fragColor = c;
}
)GLSL";

// Needs no vertex buffer: ids 0, 1 and 2 give (-1,-1), (3,-1) and (-1,3), one triangle that covers
// the whole screen. Depth is 1, the far plane, so a strict less-than test against a buffer cleared
// to 1 would reject it.
const char* const kSkyVertex = R"GLSL(
out vec2 vNdc;
void main() {
  vec2 p = vec2(float((gl_VertexID << 1) & 2), float(gl_VertexID & 2)) * 2.0 - 1.0;
  vNdc = p;
  gl_Position = vec4(p, 1.0, 1.0);
}
)GLSL";

// Subtracting the unprojected near point from the far one gives the view ray without using the
// camera position. Both gradients meet at the horizon colour when y is 0; the ground colour is
// reached at y = -0.25. The disc limits are cosines: solid within about 1.4 degrees of the sun,
// gone by about 2.1. The max keeps the disc from being darker than the sky behind it.
const char* const kSkyFragment = R"GLSL(
in vec2 vNdc;
uniform mat4 uInvViewProj;
uniform vec3 uCameraPos;
uniform vec3 uZenith;
uniform vec3 uHorizon;
uniform vec3 uGround;
uniform vec3 uSunDir;
uniform vec3 uSunColor;
uniform int uSunDisc;
layout(location = 0) out vec4 fragColor;

void main() {
  vec4 far = uInvViewProj * vec4(vNdc, 1.0, 1.0);
  vec4 near = uInvViewProj * vec4(vNdc, -1.0, 1.0);
  vec3 dir = normalize(far.xyz / far.w - near.xyz / near.w);
  float y = dir.y;
  vec3 c = y >= 0.0 ? mix(uHorizon, uZenith, pow(clamp(y, 0.0, 1.0), 0.45))
                    : mix(uHorizon, uGround, pow(clamp(-y * 4.0, 0.0, 1.0), 0.6));
  if (uSunDisc == 1) {
    float d = max(dot(dir, -uSunDir), 0.0);
    float glow = pow(d, 48.0) * 0.45 + pow(d, 6.0) * 0.12;
    c += uSunColor * glow;
    float disc = smoothstep(0.99935, 0.9997, d);
    c = mix(c, max(uSunColor * 1.4, c), disc);
  }
  fragColor = vec4(c, 1.0);
}
)GLSL";

// Flips y because clip space points up: on an 800 x 600 screen, pixel (0,0) maps to (-1,1) and
// (800,600) to (1,-1). uScreen must not be zero.
const char* const kOverlayVertex = R"GLSL(
layout(location = 0) in vec2 aPosition;   // pixels, origin top-left
layout(location = 1) in vec4 aColor;
uniform vec2 uScreen;
out vec4 vColor;
void main() {
  vColor = aColor;
  gl_Position = vec4(aPosition.x / uScreen.x * 2.0 - 1.0, 1.0 - aPosition.y / uScreen.y * 2.0, 0.0, 1.0);
}
)GLSL";

const char* const kOverlayFragment = R"GLSL(
in vec4 vColor;
layout(location = 0) out vec4 fragColor;
void main() { fragColor = vColor; }
)GLSL";

}  // namespace fl::shaders
