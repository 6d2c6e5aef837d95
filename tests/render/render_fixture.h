// A headless engine with the null renderer installed, for the component tests.
#pragma once

#include <unistd.h>

#include <filesystem>
#include <unistd.h>
#include <fstream>
#include <string>

#include "platform/render/render.h"
#include "tests/core/engine_fixture.h"

namespace fl::test {

class RenderEngineTest : public EngineTest {
 protected:
  RenderEngineTest() {
    WindowSettings w;
    w.width = 1280;
    w.height = 720;
    render = &InstallRenderSystem(engine, CreateRenderSystem(RenderBackend::Null, w));
    render->SetQuality(QualitySettings::High());
  }

  // A new active object at `position` with one component of type T.
  template <class T>
  T* Make(const std::string& name, Vector3 position = {}) {
    SceneObject* o = engine.CreateObject(name);
    o->transform().SetPosition(position);
    return o->AddComponent<T>();
  }

  Asset<Mesh> MeshAsset(const std::string& name) { return {name, render->FindMesh(name)}; }
  Asset<Material> MaterialAsset(const std::string& name) { return {name, render->FindMaterial(name)}; }

  RenderSystem* render = nullptr;
};

// A scratch folder removed with the fixture.
struct ScratchDir {
  std::filesystem::path path;
  ScratchDir() {
    path = std::filesystem::temp_directory_path() /
           ("fl_render_" + std::to_string(::getpid()) + "_" +
            ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::remove_all(path);
    std::filesystem::create_directories(path);
  }
  ~ScratchDir() { std::filesystem::remove_all(path); }
  void Write(const std::string& relative, const std::string& text) const {
    std::filesystem::create_directories((path / relative).parent_path());
    std::ofstream(path / relative) << text;
  }
};

}  // namespace fl::test
