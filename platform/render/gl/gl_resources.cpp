// The GL render device: caches of GPU meshes, textures, terrains, the shadow map and render targets.
#include "platform/render/gl/gl_device_internal.h"

namespace fl::gl {

namespace {
// Attributes 0..3 of the bound vertex array: position, normal, uv and colour of a MeshVertex.
void SetMeshVertexLayout() {
  // With a buffer bound, glVertexAttribPointer takes a byte offset disguised as a pointer, which
  // this cast provides.
  auto off = [](size_t o) { return reinterpret_cast<const void*>(o); };
  glEnableVertexAttribArray(0);
  glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, sizeof(MeshVertex), off(offsetof(MeshVertex, position)));
  glEnableVertexAttribArray(1);
  glVertexAttribPointer(1, 3, GL_FLOAT, GL_FALSE, sizeof(MeshVertex), off(offsetof(MeshVertex, normal)));
  glEnableVertexAttribArray(2);
  glVertexAttribPointer(2, 2, GL_FLOAT, GL_FALSE, sizeof(MeshVertex), off(offsetof(MeshVertex, uv)));
  glEnableVertexAttribArray(3);
  // GL_TRUE maps the bytes to 0..1, so 255 reaches the shader as 1.0.
  glVertexAttribPointer(3, 4, GL_UNSIGNED_BYTE, GL_TRUE, sizeof(MeshVertex), off(offsetof(MeshVertex, color)));
}
}  // namespace

// Returns the mesh's GPU copy, uploading it again when the version differs from the one last sent.
// The mesh owns the copy through its gpu pointer, so no table is kept here. The GL names are
// created once and reused for later versions.
GlMesh& GlDevice::EnsureMesh(const Mesh& mesh) {
  auto* res = dynamic_cast<GlMesh*>(mesh.gpu.get());
  if (res && mesh.gpuVersion == mesh.version()) return *res;
  if (!res) {
    res = new GlMesh;
    mesh.gpu.reset(res);
    res->ctx = token_;
    glGenVertexArrays(1, &res->vao);
    glGenBuffers(1, &res->vbo);
    glGenBuffers(1, &res->ibo);
    glBindVertexArray(res->vao);
    glBindBuffer(GL_ARRAY_BUFFER, res->vbo);
    SetMeshVertexLayout();
    // Turns on the instance matrix attributes and makes them advance once per instance, not per
    // vertex. Their pointers are left to BindInstances, which has to run before each instanced
    // draw.
    for (int i = 0; i < 4; ++i) {
      glEnableVertexAttribArray(4 + i);
      glVertexAttribDivisor(4 + i, 1);
    }
    // The index buffer binding is part of the vertex array, so binding the array later brings it
    // back. This is why the upload below needs only the array bound.
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, res->ibo);
  }
  const MeshData& d = mesh.data();
  std::vector<MeshVertex> verts(d.positions.size());
  for (size_t i = 0; i < verts.size(); ++i) {
    MeshVertex& v = verts[i];
    Vector3 p = d.positions[i];
    // Normals, uvs and colours may be missing or shorter than the positions. The gaps get an
    // upward normal, a zero uv and white, so reads stay within the arrays.
    Vector3 n = i < d.normals.size() ? d.normals[i] : Vector3::Up();
    Vector2 uv = i < d.uvs.size() ? d.uvs[i] : Vector2{};
    Color c = i < d.colors.size() ? d.colors[i] : Color::White();
    v = {{p.x, p.y, p.z}, {n.x, n.y, n.z}, {uv.x, uv.y}, {Byte(c.r), Byte(c.g), Byte(c.b), Byte(c.a)}};
  }
  glBindVertexArray(res->vao);
  glBindBuffer(GL_ARRAY_BUFFER, res->vbo);
  glBufferData(GL_ARRAY_BUFFER, verts.size() * sizeof(MeshVertex), verts.data(), GL_STATIC_DRAW);
  glBufferData(GL_ELEMENT_ARRAY_BUFFER, d.indices.size() * sizeof(uint32_t), d.indices.data(), GL_STATIC_DRAW);
  res->indexCount = static_cast<GLsizei>(d.indices.size());
  mesh.gpuVersion = mesh.version();
  return *res;
}

// Returns the GL name for a texture, or the white one for null, and uploads when the version has
// changed. Callers still have to bind the result, because an up-to-date texture returns early
// without binding. An upload does bind it, on whichever unit is active.
GLuint GlDevice::EnsureTexture(const Texture* t) {
  if (!t) t = white_.get();
  auto* res = dynamic_cast<GlTexture*>(t->gpu.get());
  if (res && t->gpuVersion == t->version()) return res->tex;
  if (!res) {
    res = new GlTexture;
    t->gpu.reset(res);
    res->ctx = token_;
    glGenTextures(1, &res->tex);
  }
  glBindTexture(GL_TEXTURE_2D, res->tex);
  // New storage is allocated only when the size changes; otherwise the pixels are replaced in
  // place.
  if (res->width != t->width() || res->height != t->height()) {
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, t->width(), t->height(), 0, GL_RGBA, GL_UNSIGNED_BYTE, t->pixels().data());
    res->width = t->width();
    res->height = t->height();
  } else {
    glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, t->width(), t->height(), GL_RGBA, GL_UNSIGNED_BYTE, t->pixels().data());
  }
  // Textures that cameras draw into change every frame: no mipmaps for them.
  bool mip = t->filtered && res->fbo == 0;
  if (mip) glGenerateMipmap(GL_TEXTURE_2D);
  res->mipmapped = mip;
  GLint wrap = t->repeat ? GL_REPEAT : GL_CLAMP_TO_EDGE;
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, wrap);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, wrap);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, t->filtered ? GL_LINEAR : GL_NEAREST);
  // A mipmap filter without mipmaps makes a texture incomplete, so the filter depends on whether
  // they were generated just above.
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER,
                  mip ? GL_LINEAR_MIPMAP_LINEAR : (t->filtered ? GL_LINEAR : GL_NEAREST));
  if (mip && maxAnisotropy_ > 1) glTexParameterf(GL_TEXTURE_2D, kTextureMaxAnisotropy, std::min(4.0f, maxAnisotropy_));
  t->gpuVersion = t->version();
  return res->tex;
}

// Gives a texture a framebuffer with a depth buffer, so that a camera can draw into it. These are
// set up on first use and again when the size changes. The framebuffer stays bound after a setup
// but not otherwise, so callers must bind it themselves.
GlTexture& GlDevice::EnsureRenderTarget(Texture& t) {
  auto* res = dynamic_cast<GlTexture*>(t.gpu.get());
  if (!res) {
    EnsureTexture(&t);
    res = static_cast<GlTexture*>(t.gpu.get());
  }
  if (!res->fbo || res->width != t.width() || res->height != t.height()) {
    EnsureTexture(&t);
    glBindTexture(GL_TEXTURE_2D, res->tex);
    // Drawing into the texture does not refresh any mipmaps made before it had a framebuffer, so
    // sampling is kept to the base level.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    if (!res->fbo) glGenFramebuffers(1, &res->fbo);
    if (!res->depth) glGenRenderbuffers(1, &res->depth);
    glBindRenderbuffer(GL_RENDERBUFFER, res->depth);
    glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH_COMPONENT24, t.width(), t.height());
    glBindFramebuffer(GL_FRAMEBUFFER, res->fbo);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, res->tex, 0);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, res->depth);
    if (glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE)
      LogError("Renderer: the render target \"" + t.name() + "\" is incomplete");
  } else if (t.gpuVersion != t.version()) {
    // The CPU pixels were changed since the last upload, so they are sent before the camera draws
    // over them.
    EnsureTexture(&t);
  }
  return *res;
}

// Builds one vertex per heightmap sample and two triangles per cell, plus a texture of layer
// weights. A version change rebuilds all of it. The code divides by n - 1, so the heightmap needs
// at least two samples per side.
GlTerrain& GlDevice::EnsureTerrain(const TerrainData& d) {
  auto* res = dynamic_cast<GlTerrain*>(d.gpu.get());
  if (res && d.gpuVersion == d.version()) return *res;
  if (!res) {
    res = new GlTerrain;
    d.gpu.reset(res);
    res->ctx = token_;
    glGenVertexArrays(1, &res->vao);
    glGenBuffers(1, &res->vbo);
    glGenBuffers(1, &res->ibo);
    glGenTextures(1, &res->splat);
    glBindVertexArray(res->vao);
    glBindBuffer(GL_ARRAY_BUFFER, res->vbo);
    SetMeshVertexLayout();
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, res->ibo);
  }
  int n = d.heightmapResolution();
  Vector3 size = d.size();
  std::vector<MeshVertex> verts(static_cast<size_t>(n) * n);
  for (int z = 0; z < n; ++z)
    for (int x = 0; x < n; ++x) {
      // Grid position as 0..1, with both edges included: for n = 5 the steps are 0, 0.25, 0.5,
      // 0.75 and 1. It serves as the uv and, times the size, as the local position.
      float u = static_cast<float>(x) / (n - 1), v = static_cast<float>(z) / (n - 1);
      float lx = u * size.x, lz = v * size.z;
      Vector3 nn = d.SampleNormal(lx, lz);
      verts[static_cast<size_t>(z) * n + x] = {
          {lx, d.GetHeight(x, z) * size.y, lz}, {nn.x, nn.y, nn.z}, {u, v}, {255, 255, 255, 255}};
    }
  std::vector<uint32_t> idx;
  idx.reserve(static_cast<size_t>(n - 1) * (n - 1) * 6);
  for (int z = 0; z + 1 < n; ++z)
    for (int x = 0; x + 1 < n; ++x) {
      // Corners of one cell, with rows n vertices apart. For n = 3, x = 1 and z = 0 they are 1, 2,
      // 4 and 5, giving triangles 1-4-5 and 1-5-2. Both wind the same way, which matters because
      // DrawTerrain culls back faces.
      uint32_t a = z * n + x, b = a + 1, c = a + n, e = c + 1;
      idx.insert(idx.end(), {a, c, e, a, e, b});
    }
  glBindVertexArray(res->vao);
  glBindBuffer(GL_ARRAY_BUFFER, res->vbo);
  glBufferData(GL_ARRAY_BUFFER, verts.size() * sizeof(MeshVertex), verts.data(), GL_STATIC_DRAW);
  glBufferData(GL_ELEMENT_ARRAY_BUFFER, idx.size() * sizeof(uint32_t), idx.data(), GL_STATIC_DRAW);
  res->indexCount = static_cast<GLsizei>(idx.size());

  int aw = d.alphamapWidth(), ah = d.alphamapHeight(), layers = d.layerCount();
  // One colour channel per layer, so layers past the fourth are left out. Channels without a layer
  // stay 0.
  std::vector<uint8_t> splat(static_cast<size_t>(aw) * ah * 4, 0);
  for (int z = 0; z < ah; ++z)
    for (int x = 0; x < aw; ++x)
      for (int l = 0; l < std::min(layers, 4); ++l)
        splat[(static_cast<size_t>(z) * aw + x) * 4 + l] = Byte(d.GetAlpha(x, z, l));
  glBindTexture(GL_TEXTURE_2D, res->splat);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, aw, ah, 0, GL_RGBA, GL_UNSIGNED_BYTE, splat.data());
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
  d.gpuVersion = d.version();
  return *res;
}

// Creates the depth texture and its framebuffer, or resizes them under the same GL names. It
// returns at once when the resolution already fits.
void GlDevice::EnsureShadowMap(int res) {
  if (res == shadowRes_ && shadowTex_) return;
  if (!shadowTex_) glGenTextures(1, &shadowTex_);
  if (!shadowFbo_) glGenFramebuffers(1, &shadowFbo_);
  // Works on the shadow map's own unit, so the texture bound to unit 0 is not disturbed.
  glActiveTexture(GL_TEXTURE0 + kShadowUnit);
  glBindTexture(GL_TEXTURE_2D, shadowTex_);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_DEPTH_COMPONENT24, res, res, 0, GL_DEPTH_COMPONENT, GL_UNSIGNED_INT, nullptr);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
  // Sampling returns the result of comparing a reference depth with the stored one, not the depth
  // itself: it passes when the reference is less or equal. With linear filtering, neighbouring
  // results can be blended into softer edges.
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_MODE, GL_COMPARE_REF_TO_TEXTURE);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_FUNC, GL_LEQUAL);
  glActiveTexture(GL_TEXTURE0);
  glBindFramebuffer(GL_FRAMEBUFFER, shadowFbo_);
  glFramebufferTexture2D(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_TEXTURE_2D, shadowTex_, 0);
  // The framebuffer has no colour attachment, so drawing and reading of colour are switched off;
  // some GL versions call it incomplete otherwise.
  GLenum none = GL_NONE;
  glDrawBuffers(1, &none);
  glReadBuffer(GL_NONE);
  if (glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE)
    LogError("Renderer: the shadow map framebuffer is incomplete");
  glBindFramebuffer(GL_FRAMEBUFFER, 0);
  shadowRes_ = res;
}

// Prepares the colour texture and depth buffer for a scaled scene, keeping their names when the
// size changes. An unchanged size returns without binding anything, which is why BeginFrame binds
// the framebuffer itself.
void GlDevice::EnsureSceneTarget(int w, int h) {
  if (sceneFbo_ && w == sceneW_ && h == sceneH_) return;
  if (!sceneFbo_) {
    glGenFramebuffers(1, &sceneFbo_);
    glGenTextures(1, &sceneColor_);
    glGenRenderbuffers(1, &sceneDepth_);
  }
  glBindTexture(GL_TEXTURE_2D, sceneColor_);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, w, h, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
  // The default minifying filter expects mipmaps, which this texture never gets, so a plain linear
  // one must be set.
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  glBindRenderbuffer(GL_RENDERBUFFER, sceneDepth_);
  glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH_COMPONENT24, w, h);
  glBindFramebuffer(GL_FRAMEBUFFER, sceneFbo_);
  glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, sceneColor_, 0);
  glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, sceneDepth_);
  if (glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE)
    LogError("Renderer: the scaled scene framebuffer is incomplete");
  sceneW_ = w;
  sceneH_ = h;
}

}  // namespace fl::gl
