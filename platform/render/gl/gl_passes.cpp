// The GL render device: one frame's camera passes (sun shadow map, sky, instanced opaque batches,
// terrains, the sorted transparent queue of meshes, particles and lines).
#include "platform/render/gl/gl_device_internal.h"

namespace fl::gl {

// Must run before the frame's DrawPass calls: it stores the quality settings they read and decides
// whether cameras without a target texture draw into the scaled scene target or straight into the
// window.
void GlDevice::BeginFrame(const QualitySettings& q) {
  quality_ = q;
  SDL_GL_MakeCurrent(window_, context_);
  RestoreState();
  int w = drawableWidth(), h = drawableHeight();
  // Scales within 0.01 of 1 count as native size, so 1.005 draws directly into the window and
  // needs no scene target.
  useSceneTarget_ = std::fabs(q.renderScale - 1.0f) > 0.01f;
  if (useSceneTarget_) {
    // A 1920 pixel wide window at scale 0.75 gets a 1440 pixel wide target. The lower bound of 1
    // keeps a tiny window or scale from asking for an empty texture.
    EnsureSceneTarget(std::max(1, static_cast<int>(std::lround(w * q.renderScale))),
                      std::max(1, static_cast<int>(std::lround(h * q.renderScale))));
    glBindFramebuffer(GL_FRAMEBUFFER, sceneFbo_);
    glViewport(0, 0, sceneW_, sceneH_);
  } else {
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glViewport(0, 0, w, h);
  }
  // Parts of the window that no camera covers show black.
  glClearColor(0, 0, 0, 1);
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  // Stays after the clear, because EnsureShadowMap leaves framebuffer 0 bound when it has to build
  // the map. DrawPass binds its own framebuffer later, so the lost binding does no harm.
  if (q.shadows) EnsureShadowMap(std::clamp(q.shadowResolution, 256, 4096));
}

// Packs the matrices of the whole pass into one buffer: first pass.instances, which the batches
// address through their first index, then one matrix per transparent mesh. DrawPass relies on this
// order when it computes transparentBase.
void GlDevice::UploadInstances(const CameraPass& pass) {
  instanceScratch_.assign(pass.instances.begin(), pass.instances.end());
  for (const TransparentMesh& t : pass.transparentMeshes) instanceScratch_.push_back(t.localToWorld);
  if (instanceScratch_.empty()) return;
  size_t bytes = instanceScratch_.size() * sizeof(Matrix4x4);
  glBindBuffer(GL_ARRAY_BUFFER, instanceVbo_);
  if (bytes > instanceCapacity_) {
    // Grows to at least double, so a slowly rising instance count does not change the capacity
    // every frame. With 6400 bytes held, a need of 7000 gives 12800, while a need of 20000 gives
    // exactly 20000.
    instanceCapacity_ = std::max(bytes, instanceCapacity_ * 2);
    glBufferData(GL_ARRAY_BUFFER, instanceCapacity_, nullptr, GL_STREAM_DRAW);
  } else {
    glBufferData(GL_ARRAY_BUFFER, instanceCapacity_, nullptr, GL_STREAM_DRAW);  // orphan the old storage
  }
  glBufferSubData(GL_ARRAY_BUFFER, 0, bytes, instanceScratch_.data());
}

// Points attributes 4 to 7 at the four 16-byte rows of the matrix numbered first, so instance 0 of
// the next draw reads that matrix. With 64-byte matrices, first = 3 and i = 2 give byte 3 * 64 +
// 32 = 224. The pointers are stored in the bound vertex array, so the mesh's own must be bound
// before this call.
void GlDevice::BindInstances(size_t first) {
  glBindBuffer(GL_ARRAY_BUFFER, instanceVbo_);
  for (int i = 0; i < 4; ++i)
    glVertexAttribPointer(4 + i, 4, GL_FLOAT, GL_FALSE, sizeof(Matrix4x4),
                          reinterpret_cast<const void*>(first * sizeof(Matrix4x4) + i * 16));
}

// The glUniform calls write to the program in use, so p must already be current. The callers run
// glUseProgram just before this.
void GlDevice::SetSceneUniforms(Program& p, const CameraPass& pass, bool fog) {
  const RenderSettings& s = *pass.settings;
  glUniformMatrix4fv(p["uViewProj"], 1, GL_FALSE, pass.viewProjection.Data());
  glUniform3f(p["uCameraPos"], pass.cameraPosition.x, pass.cameraPosition.y, pass.cameraPosition.z);
  glUniform3f(p["uAmbient"], s.ambientLight.r, s.ambientLight.g, s.ambientLight.b);
  if (pass.sun) {
    Vector3 d = pass.sun->direction.Normalized();
    Color c = pass.sun->color * pass.sun->intensity;
    glUniform3f(p["uSunDir"], d.x, d.y, d.z);
    glUniform3f(p["uSunColor"], c.r, c.g, c.b);
  } else {
    // Without a sun the colour is black, so the light adds nothing, and the direction is still a
    // unit vector.
    glUniform3f(p["uSunDir"], 0, -1, 0);
    glUniform3f(p["uSunColor"], 0, 0, 0);
  }
  // Fixed-size arrays with four floats per light: pass.lights may hold at most kMaxPassLights
  // entries.
  float posRange[kMaxPassLights * 4] = {}, color[kMaxPassLights * 4] = {}, spot[kMaxPassLights * 4] = {};
  int n = static_cast<int>(pass.lights.size());
  for (int i = 0; i < n; ++i) {
    const LightDesc& l = *pass.lights[i];
    Color c = l.color * l.intensity;
    Vector3 dir = l.direction.Normalized();
    posRange[i * 4 + 0] = l.position.x;
    posRange[i * 4 + 1] = l.position.y;
    posRange[i * 4 + 2] = l.position.z;
    posRange[i * 4 + 3] = l.range;
    color[i * 4 + 0] = c.r;
    color[i * 4 + 1] = c.g;
    color[i * 4 + 2] = c.b;
    spot[i * 4 + 0] = dir.x;
    spot[i * 4 + 1] = dir.y;
    spot[i * 4 + 2] = dir.z;
    // Stores the cosine of half the cone angle, so a 60 degree spot gives cos 30 = 0.866. Other
    // lights get -2, a value no cosine can reach, which marks them as having no cone.
    spot[i * 4 + 3] = l.type == LightType::Spot ? std::cos(l.spotAngle * 0.5f * kDeg2Rad) : -2.0f;
  }
  glUniform1i(p["uLightCount"], n);
  if (n > 0) {
    glUniform4fv(p["uLightPosRange"], n, posRange);
    glUniform4fv(p["uLightColor"], n, color);
    glUniform4fv(p["uLightSpot"], n, spot);
  }
  glUniform1i(p["uShadowOn"], pass.shadow.enabled ? 1 : 0);
  if (pass.shadow.enabled) {
    Matrix4x4 bias;
    // Maps clip space from -1..1 to the 0..1 range of texture coordinates and stored depth: -1
    // becomes -0.5 + 0.5 = 0, and 1 becomes 0.5 + 0.5 = 1.
    bias.m[0][0] = bias.m[1][1] = bias.m[2][2] = 0.5f;
    bias.m[3][0] = bias.m[3][1] = bias.m[3][2] = 0.5f;
    Matrix4x4 m = bias * pass.shadow.viewProjection;
    glUniformMatrix4fv(p["uShadowMatrix"], 1, GL_FALSE, m.Data());
    float dist = quality_.shadowDistance;
    // The second value is the size of one shadow texel in texture coordinates, so shadowRes_ must
    // match the map in use. RenderShadowMap runs earlier in the pass and sets it. The last value
    // is 80 percent of the shadow distance: for 50 units it is 40, and uShadowFadeEnd gets 50.
    glUniform4f(p["uShadowParams"], pass.shadow.strength, 1.0f / static_cast<float>(shadowRes_),
                pass.shadow.texelWorldSize * 1.5f, dist * 0.8f);
    glUniform1f(p["uShadowFadeEnd"], dist);
  }
  // Mode 0 means no fog, 1 linear, 2 exponential and 3 any other fog mode. ApplyMaterial repeats
  // this mapping, so change both together.
  float mode = 0;
  if (fog && s.fog)
    mode = s.fogMode == FogMode::Linear ? 1.0f : (s.fogMode == FogMode::Exponential ? 2.0f : 3.0f);
  glUniform4f(p["uFogParams"], mode, s.fogDensity, s.fogStartDistance, s.fogEndDistance);
  glUniform3f(p["uFogColor"], s.fogColor.r, s.fogColor.g, s.fogColor.b);
}

// Sets depth writing along with blending: blended surfaces must not hide what is drawn after them,
// so they leave the depth buffer alone. As glClear also obeys the depth mask, Opaque has to be
// restored before depth is cleared again.
void GlDevice::SetBlend(BlendMode mode) {
  switch (mode) {
    case BlendMode::Opaque:
    case BlendMode::Cutout:
      glDisable(GL_BLEND);
      glDepthMask(GL_TRUE);
      break;
    case BlendMode::Transparent:
      glEnable(GL_BLEND);
      // Alpha has its own factors so that coverage adds up properly in the target. Drawing alpha
      // 0.5 over an empty pixel leaves 0.5, where the colour factors would leave 0.25.
      glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
      glDepthMask(GL_FALSE);
      break;
    case BlendMode::Additive:
      glEnable(GL_BLEND);
      // Adds light to the colour and keeps the target's alpha as it was.
      glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE, GL_ZERO, GL_ONE);
      glDepthMask(GL_FALSE);
      break;
  }
}

// Must follow SetSceneUniforms for the same program, because it overwrites uFogParams with the
// material's own choice about fog. It also sets culling and blending, which stay in force until
// the next material or an explicit reset.
void GlDevice::ApplyMaterial(Program& p, const Material& m, bool receiveShadows, const CameraPass& pass) {
  Color c = Mul(m.color, m.tint);
  glUniform4f(p["uColor"], c.r, c.g, c.b, c.a);
  glUniform3f(p["uEmission"], m.emission.r, m.emission.g, m.emission.b);
  // A cutoff of -1 lies below any alpha from 0 up, so materials other than Cutout lose no pixels
  // to the test.
  glUniform1f(p["uAlphaCutoff"], m.blend == BlendMode::Cutout ? m.alphaCutoff : -1.0f);
  glUniform1i(p["uLit"], m.lit ? 1 : 0);
  glUniform1i(p["uAdditive"], m.blend == BlendMode::Additive ? 1 : 0);
  glUniform1f(p["uSmoothness"], Mathf::Clamp01(m.smoothness));
  glUniform1f(p["uReceiveShadows"], receiveShadows ? 1.0f : 0.0f);
  glUniform4f(p["uUvTransform"], m.tiling.x, m.tiling.y, m.offset.x, m.offset.y);
  const RenderSettings& s = *pass.settings;
  float mode = 0;
  if (m.receiveFog && s.fog)
    mode = s.fogMode == FogMode::Linear ? 1.0f : (s.fogMode == FogMode::Exponential ? 2.0f : 3.0f);
  glUniform4f(p["uFogParams"], mode, s.fogDensity, s.fogStartDistance, s.fogEndDistance);
  glActiveTexture(GL_TEXTURE0);
  glBindTexture(GL_TEXTURE_2D, EnsureTexture(m.texture.get()));
  if (m.doubleSided) glDisable(GL_CULL_FACE);
  else glEnable(GL_CULL_FACE);
  SetBlend(m.blend);
}

// Draws depth from the sun's view into the shadow map and leaves it bound on its own texture unit
// for the programs that follow. The instance matrices must be uploaded first, and the caller has
// to set framebuffer and viewport again afterwards.
void GlDevice::RenderShadowMap(const CameraPass& pass, FrameStats& stats) {
  // Run before the viewport is set, since it updates shadowRes_. It costs nothing when the
  // resolution is unchanged.
  EnsureShadowMap(pass.shadow.resolution);
  glBindFramebuffer(GL_FRAMEBUFFER, shadowFbo_);
  glViewport(0, 0, shadowRes_, shadowRes_);
  // glClear is limited by the scissor box and the depth mask, so both are reset first; otherwise
  // old depth from an earlier pass could survive.
  glDisable(GL_SCISSOR_TEST);
  glDepthMask(GL_TRUE);
  glClear(GL_DEPTH_BUFFER_BIT);
  glDisable(GL_CULL_FACE);  // planes and quads cast from both sides
  glDisable(GL_BLEND);
  glEnable(GL_POLYGON_OFFSET_FILL);
  // Pushes the stored depth slightly away from the light, more on steep slopes, so that lit
  // surfaces do not shadow themselves.
  glPolygonOffset(1.5f, 4.0f);
  glUseProgram(shadow_.id);
  glUniformMatrix4fv(shadow_["uViewProj"], 1, GL_FALSE, pass.shadow.viewProjection.Data());
  for (const InstanceBatch& b : pass.shadow.casters) {
    GlMesh& gm = EnsureMesh(*b.mesh);
    glBindVertexArray(gm.vao);
    BindInstances(b.first);
    glDrawElementsInstanced(GL_TRIANGLES, gm.indexCount, GL_UNSIGNED_INT, nullptr, b.count);
    ++stats.drawCalls;
  }
  for (const TerrainDraw* t : pass.shadow.terrainCasters) {
    GlTerrain& gt = EnsureTerrain(*t->data);
    glBindVertexArray(gt.vao);
    // A terrain's vertex array never enables attributes 4 to 7, so the shader reads these constant
    // values instead. Together they form a matrix that only moves the terrain to its position.
    glVertexAttrib4f(4, 1, 0, 0, 0);
    glVertexAttrib4f(5, 0, 1, 0, 0);
    glVertexAttrib4f(6, 0, 0, 1, 0);
    glVertexAttrib4f(7, t->position.x, t->position.y, t->position.z, 1);
    glDrawElements(GL_TRIANGLES, gt.indexCount, GL_UNSIGNED_INT, nullptr);
    ++stats.drawCalls;
  }
  glDisable(GL_POLYGON_OFFSET_FILL);
  glEnable(GL_CULL_FACE);
  // Later texture binds expect unit 0 to be active, so it is selected again after the map is
  // bound.
  glActiveTexture(GL_TEXTURE0 + kShadowUnit);
  glBindTexture(GL_TEXTURE_2D, shadowTex_);
  glActiveTexture(GL_TEXTURE0);
}

// Fills the viewport from three vertices with no vertex buffer, which leaves the shader to place
// them by vertex number. A vertex array must still be bound for a core profile draw, hence
// emptyVao_.
void GlDevice::DrawSky(const CameraPass& pass, FrameStats& stats) {
  const RenderSettings& s = *pass.settings;
  glUseProgram(sky_.id);
  Matrix4x4 inv = pass.viewProjection.Inverse();
  glUniformMatrix4fv(sky_["uInvViewProj"], 1, GL_FALSE, inv.Data());
  glUniform3f(sky_["uCameraPos"], pass.cameraPosition.x, pass.cameraPosition.y, pass.cameraPosition.z);
  Color zenith = s.skyColor, horizon = s.skyHorizonColor, ground = s.groundColor;
  if (s.fog) {
    // The horizon melts into the fog, and what lies below it is fog.
    horizon = Color::Lerp(horizon, s.fogColor, 0.8f);
    ground = s.fogColor;
  }
  glUniform3f(sky_["uZenith"], zenith.r, zenith.g, zenith.b);
  glUniform3f(sky_["uHorizon"], horizon.r, horizon.g, horizon.b);
  glUniform3f(sky_["uGround"], ground.r, ground.g, ground.b);
  // Without a disc the sun's colour is sent as black as well, so turning sunDisc off removes the
  // sun's whole contribution to the sky.
  bool sun = s.sunDisc && pass.sun;
  Vector3 d = sun ? pass.sun->direction.Normalized() : Vector3{0, -1, 0};
  Color c = sun ? pass.sun->color * pass.sun->intensity : Color::Black();
  glUniform3f(sky_["uSunDir"], d.x, d.y, d.z);
  glUniform3f(sky_["uSunColor"], c.r, c.g, c.b);
  glUniform1i(sky_["uSunDisc"], sun ? 1 : 0);
  // The sky neither tests nor writes depth. It has to come before the scene, which then draws over
  // it against the freshly cleared depth. The three states are switched back on below for the
  // opaque draws.
  glDisable(GL_DEPTH_TEST);
  glDisable(GL_CULL_FACE);
  glDepthMask(GL_FALSE);
  glDisable(GL_BLEND);
  glBindVertexArray(emptyVao_);
  glDrawArrays(GL_TRIANGLES, 0, 3);
  ++stats.drawCalls;
  glEnable(GL_DEPTH_TEST);
  glEnable(GL_CULL_FACE);
  glDepthMask(GL_TRUE);
}

// Draws the whole terrain in one call, mixing up to four layers by the splat texture. That texture
// sits on unit 0 and the layers on units 1 to 4.
void GlDevice::DrawTerrain(const CameraPass& pass, const TerrainDraw& t, FrameStats& stats) {
  GlTerrain& gt = EnsureTerrain(*t.data);
  glUseProgram(terrain_.id);
  SetSceneUniforms(terrain_, pass, true);
  glUniform4f(terrain_["uUvTransform"], 1, 1, 0, 0);
  glUniform3f(terrain_["uTerrainOrigin"], t.position.x, t.position.y, t.position.z);
  float tiling[4] = {0.1f, 0.1f, 0.1f, 0.1f};
  float colors[16];
  const auto& layers = t.data->layers();
  for (int l = 0; l < 4; ++l) {
    const TerrainLayer* layer = l < static_cast<int>(layers.size()) ? &layers[l] : nullptr;
    // Turns a tile size into repeats per unit: 10 gives 0.1. The floor of 0.01 limits a zero or
    // negative size to 100 repeats instead of dividing by zero. Unused layers get neutral values.
    tiling[l] = layer ? 1.0f / std::max(0.01f, layer->tileSize) : 0.1f;
    Color c = layer ? layer->color : Color::White();
    colors[l * 4 + 0] = c.r;
    colors[l * 4 + 1] = c.g;
    colors[l * 4 + 2] = c.b;
    colors[l * 4 + 3] = c.a;
    // The unit is chosen before EnsureTexture runs, because an upload there binds the texture to
    // the active unit and would otherwise replace another layer's binding.
    glActiveTexture(GL_TEXTURE1 + l);
    glBindTexture(GL_TEXTURE_2D, EnsureTexture(t.layerTextures[l]));
  }
  glUniform4f(terrain_["uLayerTiling"], tiling[0], tiling[1], tiling[2], tiling[3]);
  glUniform4fv(terrain_["uLayerColor"], 4, colors);
  glActiveTexture(GL_TEXTURE0);
  glBindTexture(GL_TEXTURE_2D, gt.splat);
  SetBlend(BlendMode::Opaque);
  glEnable(GL_CULL_FACE);
  glBindVertexArray(gt.vao);
  glVertexAttrib4f(4, 1, 0, 0, 0);
  glVertexAttrib4f(5, 0, 1, 0, 0);
  glVertexAttrib4f(6, 0, 0, 1, 0);
  glVertexAttrib4f(7, t.position.x, t.position.y, t.position.z, 1);
  glDrawElements(GL_TRIANGLES, gt.indexCount, GL_UNSIGNED_INT, nullptr);
  ++stats.drawCalls;
  stats.triangles += gt.indexCount / 3;
}

// Expands each particle into four vertices that differ only in their corner, and leaves the
// placing of the corners to the shader. Positions stay in simulation space and uSimToWorld moves
// them, so the CPU does no matrix work per particle.
void GlDevice::DrawParticles(const CameraPass& pass, const ParticleDraw& d, FrameStats& stats) {
  const auto& ps = *d.particles;
  particleScratch_.resize(ps.size() * 4);
  static const float corners[4][2] = {{-1, -1}, {1, -1}, {1, 1}, {-1, 1}};
  for (size_t i = 0; i < ps.size(); ++i) {
    const Particle& p = ps[i];
    uint8_t c[4] = {Byte(p.color.r), Byte(p.color.g), Byte(p.color.b), Byte(p.color.a)};
    for (int k = 0; k < 4; ++k) {
      ParticleVertex& v = particleScratch_[i * 4 + k];
      v = {{p.position.x, p.position.y, p.position.z},
           {p.velocity.x, p.velocity.y, p.velocity.z},
           {corners[k][0], corners[k][1], p.size, p.rotation * kDeg2Rad},
           {c[0], c[1], c[2], c[3]}};
    }
  }
  // The draw below reads six indices per particle, so the index buffer must cover this many quads
  // first.
  EnsureQuadIndices(static_cast<int>(ps.size()));
  glBindVertexArray(particleVao_);
  glBindBuffer(GL_ARRAY_BUFFER, particleVbo_);
  glBufferData(GL_ARRAY_BUFFER, particleScratch_.size() * sizeof(ParticleVertex), particleScratch_.data(),
               GL_STREAM_DRAW);
  glUseProgram(particle_.id);
  SetSceneUniforms(particle_, pass, true);
  glUniformMatrix4fv(particle_["uSimToWorld"], 1, GL_FALSE, d.simulationToWorld.Data());
  // The camera's right and up axes in world space, from which the shader can build quads that face
  // the camera.
  Vector3 r = pass.camera.rotation * Vector3::Right(), u = pass.camera.rotation * Vector3::Up();
  glUniform3f(particle_["uCamRight"], r.x, r.y, r.z);
  glUniform3f(particle_["uCamUp"], u.x, u.y, u.z);
  int mode = d.renderMode == ParticleRenderMode::Stretched ? 1 : (d.renderMode == ParticleRenderMode::Horizontal ? 2 : 0);
  glUniform1i(particle_["uMode"], mode);
  glUniform2f(particle_["uStretch"], d.lengthScale, d.velocityScale);
  const Material& m = *d.material;
  Color c = Mul(m.color, m.tint);
  glUniform4f(particle_["uColor"], c.r, c.g, c.b, c.a);
  glUniform4f(particle_["uUvTransform"], m.tiling.x, m.tiling.y, m.offset.x, m.offset.y);
  glUniform1i(particle_["uAdditive"], m.blend == BlendMode::Additive ? 1 : 0);
  glActiveTexture(GL_TEXTURE0);
  // A particle material without a texture uses the built-in dot_, not the white texture
  // EnsureTexture would pick for null.
  glBindTexture(GL_TEXTURE_2D, EnsureTexture(m.texture ? m.texture.get() : dot_.get()));
  glDisable(GL_CULL_FACE);
  // Any blend mode but Additive is drawn as Transparent, so particles never write depth even with
  // an Opaque or Cutout material.
  SetBlend(m.blend == BlendMode::Additive ? BlendMode::Additive : BlendMode::Transparent);
  glDrawElements(GL_TRIANGLES, static_cast<GLsizei>(ps.size() * 6), GL_UNSIGNED_INT, nullptr);
  ++stats.drawCalls;
  stats.triangles += static_cast<int>(ps.size() * 2);
}

// Builds a ribbon with two vertices per point, both at the point itself. They carry a side of -1
// or 1, the width and the tangent, so that the shader can push them apart.
void GlDevice::DrawLine(const CameraPass& pass, const LineDraw& d, FrameStats& stats) {
  const auto& pts = d.points;
  size_t n = pts.size();
  float total = 0;
  for (size_t i = 1; i < n; ++i) total += Vector3::Distance(pts[i - 1].position, pts[i].position);
  lineScratch_.resize(n * 2);
  float along = 0;
  for (size_t i = 0; i < n; ++i) {
    if (i > 0) along += Vector3::Distance(pts[i - 1].position, pts[i].position);
    // The tangent runs from the previous point to the next, which smooths the bend at inner
    // points. At the ends the missing neighbour is replaced by the point itself, giving the
    // direction of the first or last segment.
    Vector3 a = pts[i > 0 ? i - 1 : 0].position, b = pts[i + 1 < n ? i + 1 : n - 1].position;
    Vector3 t = (b - a).Normalized();
    // Texture coordinate by distance, not by point number: points at 0, 3 and 4 units get 0, 0.75
    // and 1. If all points coincide the total is 0 and u stays 0.
    float u = total > 0 ? along / total : 0;
    const LinePoint& p = pts[i];
    uint8_t c[4] = {Byte(p.color.r), Byte(p.color.g), Byte(p.color.b), Byte(p.color.a)};
    for (int s = 0; s < 2; ++s)
      lineScratch_[i * 2 + s] = {{p.position.x, p.position.y, p.position.z}, {t.x, t.y, t.z},
                                 {s == 0 ? -1.0f : 1.0f, p.width, u, 0}, {c[0], c[1], c[2], c[3]}};
  }
  glBindVertexArray(lineVao_);
  glBindBuffer(GL_ARRAY_BUFFER, lineVbo_);
  glBufferData(GL_ARRAY_BUFFER, lineScratch_.size() * sizeof(LineVertex), lineScratch_.data(), GL_STREAM_DRAW);
  glUseProgram(line_.id);
  SetSceneUniforms(line_, pass, true);
  Vector3 r = pass.camera.rotation * Vector3::Right();
  glUniform3f(line_["uCamRight"], r.x, r.y, r.z);
  const Material& m = *d.material;
  Color c = Mul(m.color, m.tint);
  glUniform4f(line_["uColor"], c.r, c.g, c.b, c.a);
  glUniform4f(line_["uUvTransform"], m.tiling.x, m.tiling.y, m.offset.x, m.offset.y);
  glUniform1i(line_["uAdditive"], m.blend == BlendMode::Additive ? 1 : 0);
  glActiveTexture(GL_TEXTURE0);
  glBindTexture(GL_TEXTURE_2D, EnsureTexture(m.texture ? m.texture.get() : ribbon_.get()));
  glDisable(GL_CULL_FACE);
  SetBlend(m.blend == BlendMode::Additive ? BlendMode::Additive : BlendMode::Transparent);
  // Each point after the first adds two triangles to the strip, so three points give 6 vertices
  // and 4 triangles.
  glDrawArrays(GL_TRIANGLE_STRIP, 0, static_cast<GLsizei>(n * 2));
  ++stats.drawCalls;
  stats.triangles += static_cast<int>(2 * (n - 1));
}

// Draws one camera: shadow map, clear or sky, opaque batches, terrains, then the transparent
// queue. BeginFrame must have run, as it sets the scene target used here. A camera with a target
// texture draws into that instead, and its picture is copied back to the CPU at the end.
void GlDevice::DrawPass(const CameraPass& pass, FrameStats& stats) {
  SDL_GL_MakeCurrent(window_, context_);
  Texture* targetTex = pass.camera.targetTexture.get();
  GLuint fbo = useSceneTarget_ ? sceneFbo_ : 0;
  int tw = useSceneTarget_ ? sceneW_ : drawableWidth();
  int th = useSceneTarget_ ? sceneH_ : drawableHeight();
  if (targetTex) {
    fbo = EnsureRenderTarget(*targetTex).fbo;
    tw = targetTex->width();
    th = targetTex->height();
  }
  // Comes before the shadow pass, because the casters read their matrices from the same buffer as
  // the visible batches.
  UploadInstances(pass);
  if (pass.shadow.enabled) RenderShadowMap(pass, stats);

  // Bound only now, since the shadow pass and the setup of a render target leave other
  // framebuffers bound.
  glBindFramebuffer(GL_FRAMEBUFFER, fbo);
  Rect r = PixelViewport(pass.camera, tw, th);
  int vx = static_cast<int>(std::lround(r.x)), vy = static_cast<int>(std::lround(r.y));
  int vw = static_cast<int>(std::lround(r.width)), vh = static_cast<int>(std::lround(r.height));
  if (vw <= 0 || vh <= 0) return;
  glViewport(vx, vy, vw, vh);
  glScissor(vx, vy, vw, vh);
  // The viewport does not limit glClear. The scissor box does, so one camera's clear cannot wipe
  // the area of another camera in the same target.
  glEnable(GL_SCISSOR_TEST);
  glDepthMask(GL_TRUE);
  glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
  const Color& cc = pass.camera.clearColor;
  switch (pass.camera.clearFlags) {
    case ClearFlags::Skybox:
      // Colour needs no clear here, since the sky covers the whole viewport.
      glClear(GL_DEPTH_BUFFER_BIT);
      DrawSky(pass, stats);
      break;
    case ClearFlags::SolidColor:
      glClearColor(cc.r, cc.g, cc.b, cc.a);
      glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
      break;
    case ClearFlags::Depth:
      glClear(GL_DEPTH_BUFFER_BIT);
      break;
    case ClearFlags::Nothing:
      break;
  }

  // Opaque batches, one instanced draw each; decals (sorted last) pulled towards the camera.
  glUseProgram(lit_.id);
  SetSceneUniforms(lit_, pass, true);
  for (const InstanceBatch& b : pass.opaque) {
    GlMesh& gm = EnsureMesh(*b.mesh);
    ApplyMaterial(lit_, *b.material, b.receiveShadows, pass);
    if (b.decal) {
      glEnable(GL_POLYGON_OFFSET_FILL);
      glPolygonOffset(-1.0f, -4.0f);
    }
    glBindVertexArray(gm.vao);
    BindInstances(b.first);
    // One call draws b.count copies: 10 instances of a 36-index mesh count as 1 draw call and 120
    // triangles.
    glDrawElementsInstanced(GL_TRIANGLES, gm.indexCount, GL_UNSIGNED_INT, nullptr, b.count);
    if (b.decal) glDisable(GL_POLYGON_OFFSET_FILL);
    ++stats.drawCalls;
    stats.triangles += b.count * gm.indexCount / 3;
  }
  for (const TerrainDraw* t : pass.terrains) DrawTerrain(pass, *t, stats);

  // Transparent queue, far to near.
  size_t transparentBase = pass.instances.size();
  for (const TransparentItem& item : pass.transparent) {
    switch (item.kind) {
      case TransparentItem::Kind::Mesh: {
        const TransparentMesh& tm = pass.transparentMeshes[item.index];
        GlMesh& gm = EnsureMesh(*tm.mesh);
        glUseProgram(lit_.id);
        SetSceneUniforms(lit_, pass, true);
        ApplyMaterial(lit_, *tm.material, tm.receiveShadows, pass);
        if (tm.decal) {
          glEnable(GL_POLYGON_OFFSET_FILL);
          glPolygonOffset(-1.0f, -4.0f);
        }
        glBindVertexArray(gm.vao);
        // Transparent matrices follow the batch instances in the buffer. With 100 batch instances,
        // transparent mesh 2 uses matrix 102. These meshes are drawn singly, because the depth
        // order may place particles or lines between them.
        BindInstances(transparentBase + item.index);
        glDrawElementsInstanced(GL_TRIANGLES, gm.indexCount, GL_UNSIGNED_INT, nullptr, 1);
        if (tm.decal) glDisable(GL_POLYGON_OFFSET_FILL);
        ++stats.drawCalls;
        stats.triangles += gm.indexCount / 3;
        break;
      }
      case TransparentItem::Kind::Particles:
        DrawParticles(pass, *pass.particles[item.index], stats);
        break;
      case TransparentItem::Kind::Line:
        DrawLine(pass, *pass.lines[item.index], stats);
        break;
    }
  }
  // The last transparent item can leave blending on, depth writes off and culling off. This puts
  // them back for whatever draws next.
  SetBlend(BlendMode::Opaque);
  glEnable(GL_CULL_FACE);
  glDisable(GL_SCISSOR_TEST);
  glBindVertexArray(0);

  if (targetTex) {
    // Hand the picture back to the CPU copy, so gameplay can read what the camera saw.
    glReadPixels(0, 0, targetTex->width(), targetTex->height(), GL_RGBA, GL_UNSIGNED_BYTE,
                 targetTex->mutablePixels().data());
    // The GPU already holds these pixels, so the version left after Apply is recorded as uploaded.
    // Without that, the next EnsureTexture could send the same picture back.
    targetTex->Apply();
    targetTex->gpuVersion = targetTex->version();
    glBindFramebuffer(GL_FRAMEBUFFER, useSceneTarget_ ? sceneFbo_ : 0);
  }
  CheckErrors("a camera pass");
}

}  // namespace fl::gl
