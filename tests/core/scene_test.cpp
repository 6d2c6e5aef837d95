/*
 * Runs the scene loader against files on disk and checks what reaches the engine: the object tree,
 * component fields, load progress and error text. The first two tests read the fixed test data
 * folder, while the error fixture writes a small content folder of its own and points the loader
 * there. LoadNow gives its result and error string at once; Load and LoadAsync are checked after
 * Step has run frames. A test that rewrites a file and loads it again clears the loader's cache in
 * between.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>

#include "engine_fixture.h"
#include "platform/core/registry.h"
#include "platform/core/scene.h"

namespace fl::test {

class Health;  // registered in object_test.cpp

namespace {

namespace fs = std::filesystem;

class SceneTest : public EngineTest {
 protected:
  // Set in the constructor, which runs before SetUp, so a derived fixture can still replace the
  // root there.
  SceneTest() { engine.scenes().SetContentRoot(FL_TEST_DATA); }
};

TEST_F(SceneTest, LoadsObjectsComponentsTemplatesAndReferences) {
  std::string error;
  ASSERT_TRUE(engine.scenes().LoadNow("Basic", &error)) << error;
  EXPECT_EQ(engine.scenes().activeScene(), "Basic");
  SceneObject* crate = engine.FindByPath("/World/Crate");
  ASSERT_NE(crate, nullptr);
  EXPECT_EQ(crate->tag(), "Wood");
  EXPECT_EQ(crate->layer(), 1);
  EXPECT_NEAR(crate->transform().localScale().y, 2.0f, 1e-6f);
  EXPECT_FALSE(engine.FindByPath("/World/Hidden")->activeSelf());

  Component* manager = engine.FindByPath("/Manager")->GetComponentByName("Health");
  ASSERT_NE(manager, nullptr);
  // The component is reached by type name alone, so its fields are read through the registry:
  // write turns the current value into one that can be compared.
  EXPECT_EQ(manager->type()->FindField("hitPoints")->write(manager).AsNumber(), 55);
  EXPECT_EQ(manager->type()->FindField("buddy")->write(manager).AsString(), "/World/Crate");

  // Template instances: own name, pose, overrides; relative references stay inside the instance.
  SceneObject* g1 = engine.FindByPath("/Guard1");
  SceneObject* g2 = engine.FindByPath("/Guard2");
  ASSERT_TRUE(g1 && g2);
  EXPECT_EQ(g1->tag(), "Enemy");
  EXPECT_NEAR(g1->transform().position().x, 5.0f, 1e-6f);
  Component* head1 = engine.FindByPath("/Guard1/Head")->GetComponentByName("Health");
  Component* head2 = engine.FindByPath("/Guard2/Head")->GetComponentByName("Health");
  // 7 on one head and 100 on the other shows that an override on one instance does not leak into
  // its sibling.
  EXPECT_EQ(head1->type()->FindField("hitPoints")->write(head1).AsNumber(), 7);
  EXPECT_EQ(head2->type()->FindField("hitPoints")->write(head2).AsNumber(), 100);
  Component* guard2 = g2->GetComponentByName("Health");
  EXPECT_EQ(guard2->type()->FindField("buddy")->write(guard2).AsString(), "/Guard2/Head");
}

TEST_F(SceneTest, BackgroundLoadHoldsAtNinetyPercentUntilAllowed) {
  ASSERT_TRUE(engine.scenes().LoadNow("Basic"));
  SceneObject* keeper = engine.CreateObject("Keeper");
  engine.KeepAcrossScenes(keeper);
  // A Ref tests false once its object is destroyed, where a plain pointer would dangle after the
  // scene change.
  Ref<SceneObject> oldCrate(engine.FindByPath("/World/Crate"));

  auto load = engine.scenes().LoadAsync("Basic");
  // Must be cleared before the first Step, or the load could activate while the loop below is
  // still sampling.
  load->allowSceneActivation = false;
  std::vector<float> progress;
  // Progress is sampled before each step, so the first entry is the value before any frame ran.
  // The cap of 30 frames ends the loop if the load gets stuck.
  for (int i = 0; i < 30 && load->progress() < 0.9f; ++i) {
    progress.push_back(load->progress());
    Step();
  }
  EXPECT_EQ(progress.front(), 0.0f);
  EXPECT_TRUE(std::is_sorted(progress.begin(), progress.end()));
  EXPECT_FLOAT_EQ(load->progress(), 0.9f);
  Step(5);
  EXPECT_FALSE(load->isDone());
  EXPECT_TRUE(oldCrate);  // the old scene runs on
  load->allowSceneActivation = true;
  // One frame is enough to finish a held load. Old and new scene are both "Basic", so the path
  // alone cannot prove the swap; the dead oldCrate does.
  Step();
  EXPECT_TRUE(load->isDone());
  EXPECT_FALSE(oldCrate);
  EXPECT_NE(engine.FindByPath("/World/Crate"), nullptr);
  EXPECT_EQ(engine.FindByPath("/Keeper"), keeper);
  EXPECT_EQ(engine.time().timeSinceLevelLoad, 0.0f);
}

class SceneErrorTest : public SceneTest {
 protected:
  void SetUp() override {
    // The process id keeps test processes running side by side out of each other's folders.
    dir = fs::temp_directory_path() / ("fl_scene_errors_" + std::to_string(::getpid()));
    fs::create_directories(dir / "scenes");
    fs::create_directories(dir / "templates");
    // Each stream is a temporary that closes at the end of its statement, so the file is complete
    // before any load reads it.
    std::ofstream(dir / "templates" / "Guard.json") << R"({"name": "Guard"})";
    std::ofstream(dir / "templates" / "Loop.json") << R"({"name": "Loop", "children": [{"template": "Loop"}]})";
    engine.scenes().SetContentRoot(dir.string());
  }
  void TearDown() override { fs::remove_all(dir); }
  // Writes the text as scene "Bad", expects the load to fail and returns the message. The name is
  // the same for every call, hence the cleared cache: the text just written must be the one
  // parsed.
  std::string LoadError(const std::string& text) {
    std::ofstream(dir / "scenes" / "Bad.json") << text;
    std::string error;
    engine.scenes().ClearCache();
    EXPECT_FALSE(engine.scenes().LoadNow("Bad", &error));
    return error;
  }
  fs::path dir;
};

TEST_F(SceneErrorTest, EveryErrorNamesTheFileAndThePlace) {
  struct Case {
    const char* text;
    const char* expected;  // part of the message
  };
  // Matching is by fragment, so the wording around it may change. Keys are case-sensitive:
  // "hitpoints" is refused where "hitPoints" is a field.
  const Case cases[] = {
      {R"({"objects": [ {"name": "A",} ]})", "Bad.json: line 1, column"},
      {R"({"objects": [ {"name": "A", "components": [{"type": "Nope"}]} ]})",
       "objects[0] \"A\" > components[0]: unknown component type \"Nope\""},
      {R"({"objects": [ {"name": "A", "components": [{"type": "Health", "hitpoints": 3}]} ]})",
       "unknown field \"hitpoints\" of Health"},
      {R"({"objects": [ {"name": "A", "components": [{"type": "Health", "hitPoints": "lots"}]} ]})",
       "field \"hitPoints\": expected a number, got a string \"lots\""},
      {R"({"objects": [ {"name": "A", "components": [{"type": "Health", "buddy": "/Nobody"}]} ]})",
       "no object at path \"/Nobody\""},
      {R"({"objects": [ {"template": "Missing"} ]})", "missing template \"Missing\""},
      {R"({"objects": [ {"template": "Loop", "name": "L"} ]})", "contains itself"},
      {R"({"objects": [ {"name": "A", "layer": 40} ]})", "layer 40 is outside 0..31"},
      {R"({"objects": [ {"name": "A", "positon": [0, 0, 0]} ]})", "unknown key \"positon\""},
      {R"({"objects": [ {"name": "A", "position": [0, 0]} ]})", "\"position\": expected a vector [x, y, z]"},
      {R"({"objects": [ {"template": "Guard", "overrides": {"Arm:Health.hitPoints": 1}} ]})", "no object \"Arm\""},
      {R"({"objects": {}})", "\"objects\" must be an array"},
      {R"({"settings": {"weather": 1}, "objects": []})", "settings: unknown key \"weather\""},
  };
  for (const Case& c : cases) {
    std::string error = LoadError(c.text);
    EXPECT_NE(error.find("Bad.json"), std::string::npos) << error;
    EXPECT_NE(error.find(c.expected), std::string::npos) << "expected: " << c.expected << "\n got: " << error;
  }
}

TEST_F(SceneErrorTest, AFailedLoadKeepsTheCurrentSceneAndBadNamesAreRefused) {
  std::ofstream(dir / "scenes" / "Good.json") << R"({"objects": [{"name": "Alive"}]})";
  ASSERT_TRUE(engine.scenes().LoadNow("Good"));
  std::ofstream(dir / "scenes" / "Bad.json") << R"({"objects": [{"name": 3}]})";
  engine.scenes().Load("Bad");
  Step();
  EXPECT_EQ(engine.scenes().activeScene(), "Good");
  EXPECT_NE(engine.FindByPath("/Alive"), nullptr);
  EXPECT_TRUE(Logged("Scene \"Bad\" failed to load"));
  std::string error;
  // This path leads back to the existing Good.json, so the refusal has to come from the name
  // itself and not from a file that cannot be found.
  EXPECT_FALSE(engine.scenes().LoadNow("../scenes/Good", &error));
  EXPECT_NE(error.find("bad scene name"), std::string::npos);
  EXPECT_FALSE(engine.scenes().LoadNow("Nowhere", &error));
  EXPECT_NE(error.find("no scene named \"Nowhere\""), std::string::npos);
}

TEST_F(SceneErrorTest, DeepNestingIsAnErrorNotAStackOverflow) {
  // The brackets balance, so depth is the only thing wrong with this value.
  std::string deep = std::string(40000, '[') + std::string(40000, ']');
  std::string error = LoadError(R"({"objects": [ {"name": "A", "components": [{"type": "Health", "hitPoints": )" + deep +
                                "}]} ]})");
  EXPECT_NE(error.find("Bad.json: bad JSON: nested deeper than"), std::string::npos) << error.substr(0, 200);
  std::string parseError;
  EXPECT_FALSE(ParseJson(std::string(40000, '{'), parseError));
  // One level below the limit must still parse, which pins the bound from the accepted side.
  std::string shallow = std::string(kMaxJsonDepth - 1, '[') + std::string(kMaxJsonDepth - 1, ']');
  EXPECT_TRUE(ParseJson(shallow, parseError)) << parseError;
}

TEST_F(SceneErrorTest, NestedTemplatesLoadInLinearTimeUpToABound) {
  // Level k holds ten instances of level k+1: five levels make 111,111 objects, seven would make
  // eleven million.
  auto writeLevels = [&](int levels) {
    for (int k = 0; k < levels; ++k) {
      std::string children;
      // The deepest level gets no children, which ends the chain. With 5 levels, L0 to L4 expand
      // to 1 + 10 + 100 + 1,000 + 10,000 = 11,111 objects.
      for (int i = 0; k + 1 < levels && i < 10; ++i)
        children += std::string(i ? ", " : "") + R"({"template": "L)" + std::to_string(k + 1) + R"("})";
      std::ofstream(dir / "templates" / ("L" + std::to_string(k) + ".json"))
          << R"({"name": "L)" << k << R"(", "children": [)" << children << "]}";
    }
  };
  writeLevels(5);
  std::ofstream(dir / "scenes" / "Wide.json") << R"({"objects": [{"template": "L0"}]})";
  auto started = std::chrono::steady_clock::now();
  std::string error;
  ASSERT_TRUE(engine.scenes().LoadNow("Wide", &error)) << error;
  EXPECT_NE(engine.FindByPath("/L0/L1/L2/L3/L4"), nullptr);
  EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(60));

  // Rewrites L0 to L4 and adds L5 and L6, so L4 now has children and the same scene expands to
  // 1,111,111 objects. The cache is cleared so that the new files are read.
  writeLevels(7);
  engine.scenes().ClearCache();
  EXPECT_FALSE(engine.scenes().LoadNow("Wide", &error));
  EXPECT_NE(error.find("more than " + std::to_string(kMaxObjectsPerLoad) + " objects in one load"), std::string::npos)
      << error;
}

TEST_F(SceneErrorTest, CheckAllReportsEveryBadFile) {
  std::ofstream(dir / "scenes" / "Good.json") << R"({"objects": [{"template": "Guard"}]})";
  std::ofstream(dir / "scenes" / "Bad.json") << R"({"objects": [{"name": "A", "components": [{"type": "X"}]}]})";
  auto problems = engine.scenes().CheckAll();
  // Stops the test on a wrong count, since the lines below index both entries. They also fix the
  // order: the scene's problem comes before the template's.
  ASSERT_EQ(problems.size(), 2u);  // Bad.json and the Loop template
  EXPECT_NE(problems[0].find("Bad.json"), std::string::npos);
  EXPECT_NE(problems[1].find("contains itself"), std::string::npos);
}

}  // namespace
}  // namespace fl::test
