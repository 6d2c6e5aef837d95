// The world-state hash: equal states hash equal whatever the addresses, every covered piece of
// state moves the hash, and what is not state (wall-clock time, the sign of zero, NaN payloads,
// inactive objects) leaves it alone.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <memory>

#include "platform/app/world_hash.h"
#include "platform/core/engine.h"
#include "platform/core/loop/engine_loop.h"
#include "platform/core/log.h"
#include "platform/core/registry.h"
#include "platform/prefs/prefs.h"

namespace fl::test {

// Builds small worlds in the same fixed way, changes one thing in one of them, and compares the
// hashes of the pair. The probe component carries fields of different kinds and lists them by name
// in Describe, so a table row can move one field at a time. A row also says whether its change has
// to show in the hash. The last tests leave the engine out and check the byte hasher itself, the
// marks it puts between values and the text of the log line.
class HashProbe : public Component {
 public:
  float value = 1.5f;
  int count = 3;
  std::string label = "probe";
  bool armed = false;
  std::vector<float> samples{1, 2, 3};
  Ref<SceneObject> target;
  static void Describe(TypeBuilder<HashProbe>& t) {
    t.Field("value", &HashProbe::value);
    t.Field("count", &HashProbe::count);
    t.Field("label", &HashProbe::label);
    t.Field("armed", &HashProbe::armed);
    t.Field("samples", &HashProbe::samples);
    t.Field("target", &HashProbe::target);
  }
};
FL_REGISTER_COMPONENT(HashProbe)

namespace {

// Puts a NaN together from its bits. The exponent bits are all set, and the 0x00400000 bit keeps
// the mantissa non-zero, since a payload of 0 would otherwise make an infinity. The payload is cut
// to the 22 bits below that one: NanWithPayload(7, true) gives 0xFFC00007.
float NanWithPayload(uint32_t payload, bool negative = false) {
  uint32_t bits = (negative ? 0xFF800000u : 0x7F800000u) | 0x00400000u | (payload & 0x003FFFFFu);
  float f;
  std::memcpy(&f, &bits, sizeof f);
  return f;
}

// A small world: a player with a look child, a crate and a switched-off box, a probe component on
// the player and on the box, three preferences and a few frames run.
struct World {
  EngineLoop engine;
  SceneObject* player = nullptr;
  SceneObject* look = nullptr;
  SceneObject* crate = nullptr;
  SceneObject* box = nullptr;
  HashProbe* probe = nullptr;
  HashProbe* boxProbe = nullptr;
  Prefs* prefs = nullptr;

  // Everything set here is a constant, so two worlds differ in their addresses but not in their
  // state. Anything that varies from run to run, added here, would break each comparison that
  // expects equal hashes.
  World() {
    prefs = &engine.AddService<Prefs>(OpenMemoryPrefs());
    prefs->SetInt("Cash", 250);
    prefs->SetFloat("Sensitivity", 0.5f);
    prefs->SetString("Gun", "Rifle");
    engine.random().Seed(42);
    player = engine.CreateObject("Player");
    player->SetTag("Player");
    player->transform().SetLocalPosition({1, 2, 3});
    probe = player->AddComponent<HashProbe>();
    look = engine.CreateObject("Look");
    look->transform().SetParent(&player->transform(), false);
    crate = engine.CreateObject("Crate");
    crate->transform().SetParent(&player->transform(), false);
    // Look and Crate are both children of the player with untouched poses, so pointing this at
    // Look changes which object is named and little else.
    probe->target = crate;
    box = engine.CreateObject("Box");
    boxProbe = box->AddComponent<HashProbe>();
    // Switched off but still holding a probe: one row changes that probe and expects no effect,
    // another switches the box on and expects one.
    box->SetActive(false);
    for (int i = 0; i < 3; ++i) engine.Frame(1.0f / 60.0f);
  }
  uint64_t Hash() { return WorldHash(engine); }
};

class WorldHashTest : public ::testing::Test {
 protected:
  // The log switch belongs to no engine, so the destructor turns it back on for the tests that run
  // afterwards.
  WorldHashTest() { SetLogToStderr(false); }
  ~WorldHashTest() override { SetLogToStderr(true); }
};

TEST_F(WorldHashTest, TwoWorldsBuiltAlikeHashAlikeAndHashingChangesNothing) {
  auto a = std::make_unique<World>();
  auto filler = std::make_unique<World>();  // other addresses for the second world's objects
  auto b = std::make_unique<World>();
  EXPECT_EQ(a->Hash(), b->Hash());
  // A hash that altered what it reads, for instance by drawing a random number, would give two
  // different values here.
  EXPECT_EQ(a->Hash(), a->Hash());
  // By now a has been hashed three times and b once. If hashing left a trace, the worlds would
  // drift apart over this frame.
  a->engine.Frame(1.0f / 60.0f);
  b->engine.Frame(1.0f / 60.0f);
  EXPECT_EQ(a->Hash(), b->Hash());
}

// One row of the table below: a single change, and whether the hash has to notice it.
struct Case {
  const char* what;
  std::function<void(World&)> change;  // applied to the second of two like worlds
  bool changesHash;
  // Left empty, the function converts to false and the loop skips it.
  std::function<void(World&)> both = {};  // applied to both first
};

TEST_F(WorldHashTest, CoveredStateMovesTheHashAndOtherStateDoesNot) {
  const Case cases[] = {
      // Component fields, one of each kind.
      {"a float field by one step", [](World& w) { w.probe->value = std::nextafter(1.5f, 2.0f); }, true},
      {"an int field", [](World& w) { w.probe->count = 4; }, true},
      {"a string field", [](World& w) { w.probe->label = "probe "; }, true},
      {"a bool field", [](World& w) { w.probe->armed = true; }, true},
      {"an element of a list field", [](World& w) { w.probe->samples[2] = 4; }, true},
      {"a list field's length", [](World& w) { w.probe->samples.push_back(0); }, true},
      {"the object a reference names", [](World& w) { w.probe->target = w.look; }, true},
      {"a component switched off", [](World& w) { w.probe->SetEnabled(false); }, true},
      // Objects and their poses.
      {"a position by a hair", [](World& w) { w.look->transform().SetLocalPosition({0, 0, 1e-6f}); }, true},
      {"a rotation", [](World& w) { w.look->transform().SetLocalEulerAngles({1, 0, 0}); }, true},
      {"a scale", [](World& w) { w.crate->transform().SetLocalScale({1, 2, 1}); }, true},
      {"a name", [](World& w) { w.crate->SetName("Crate2"); }, true},
      {"a tag", [](World& w) { w.crate->SetTag("Wood"); }, true},
      {"a layer", [](World& w) { w.crate->SetLayer(1); }, true},
      {"an object switched off", [](World& w) { w.crate->SetActive(false); }, true},
      {"an object switched on", [](World& w) { w.box->SetActive(true); }, true},
      {"a child moved to the root", [](World& w) { w.crate->transform().SetParent(nullptr, false); }, true},
      // The random generator, the clock and the preferences.
      {"one random draw", [](World& w) { w.engine.random().NextU32(); }, true},
      {"one more frame", [](World& w) { w.engine.Frame(1.0f / 60.0f); }, true},
      {"the time scale", [](World& w) { w.engine.time().timeScale = 0; }, true},
      {"an int preference", [](World& w) { w.prefs->SetInt("Cash", 251); }, true},
      {"a float preference", [](World& w) { w.prefs->SetFloat("Sensitivity", 0.6f); }, true},
      {"a string preference", [](World& w) { w.prefs->SetString("Gun", "Pistol"); }, true},
      {"a preference's type alone", [](World& w) { w.prefs->SetFloat("Cash", 250); }, true},
      {"a new preference", [](World& w) { w.prefs->SetInt("Level2", 1); }, true},
      // Not state, or not the state of an active object.
      {"-0 for 0", [](World& w) { w.probe->samples[0] = -0.0f; }, false,
       [](World& w) { w.probe->samples[0] = 0.0f; }},
      {"real time and frame durations",
       [](World& w) {
         // All four are changed in one row, so a failure says that one of them reaches the hash
         // but not which.
         w.engine.time().unscaledTimeExact += 12.5;
         w.engine.time().unscaledTime += 12.5f;
         w.engine.time().unscaledDeltaTime = 0.5f;
         w.engine.time().smoothDeltaTime = 0.25f;
       },
       false},
      {"a field of a switched-off object", [](World& w) { w.boxProbe->count = 99; }, false},
  };
  for (const Case& c : cases) {
    // New worlds for each row keep one row's change out of the next; a stays as the unchanged
    // reference.
    World a;
    World b;
    // This has to come before the change. The -0 row needs it: samples[0] starts as 1, so without
    // setting it to 0 in both worlds the row would compare 1 with -0.
    if (c.both) {
      c.both(a);
      c.both(b);
    }
    c.change(b);
    if (c.changesHash)
      EXPECT_NE(a.Hash(), b.Hash()) << c.what;
    else
      EXPECT_EQ(a.Hash(), b.Hash()) << c.what;
  }
}

TEST_F(WorldHashTest, EveryNanHashesAsOne) {
  World a;
  World b;
  World c;
  a.probe->value = std::numeric_limits<float>::quiet_NaN();
  // The bits are 0x7FC01234, which differ from those of the next one in both sign and payload.
  b.probe->value = NanWithPayload(0x1234);
  c.probe->value = NanWithPayload(7, true);
  EXPECT_EQ(a.Hash(), b.Hash());
  EXPECT_EQ(a.Hash(), c.Hash());
  World d;
  d.probe->value = std::numeric_limits<float>::infinity();
  EXPECT_NE(a.Hash(), d.Hash());  // infinity is a number, not a NaN
}

TEST_F(WorldHashTest, RegisteredPartsAddStateFromOutsideTheObjects) {
  World w;
  uint64_t without = w.Hash();
  // Static, so the lambda can read it without a capture and sees its value at the time of hashing,
  // not at registration.
  static int counter = 0;
  RegisterWorldHashPart("test counter", [](Engine&, StateHash& h) { h.Signed(counter); });
  // The counter is still 0 here, so this also shows that a part holding zero is told apart from no
  // part at all.
  uint64_t with = w.Hash();
  counter = 1;
  uint64_t counted = w.Hash();
  // Registering an empty function under the same name takes the part out again. The registration
  // is not tied to w, so leaving it in would affect later tests.
  RegisterWorldHashPart("test counter", {});
  EXPECT_NE(with, without);
  EXPECT_NE(counted, with);
  EXPECT_EQ(w.Hash(), without);
}

TEST(StateHash, IsFnv1aOverLittleEndianPieces) {
  // The published FNV-1a 64 test values: the hash is the same on every machine and build.
  struct Known {
    const char* text;
    uint64_t hash;
  };
  // The empty text gives the starting value of FNV-1a, as no byte has been mixed in yet.
  for (const Known& k : {Known{"", 0xcbf29ce484222325ull}, Known{"a", 0xaf63dc4c8601ec8cull},
                         Known{"foobar", 0x85944171f73967e8ull}}) {
    StateHash h;
    // The length leaves out the terminating zero, which would change the result.
    h.Bytes(k.text, std::strlen(k.text));
    EXPECT_EQ(h.value(), k.hash) << k.text;
  }
  StateHash number, bytes;
  number.Unsigned(0x0102030405060708ull);
  // The lowest byte of the number, 08, comes first whatever the byte order of the machine.
  const unsigned char littleEndian[] = {8, 7, 6, 5, 4, 3, 2, 1};
  bytes.Bytes(littleEndian, sizeof littleEndian);
  EXPECT_EQ(number.value(), bytes.value());
}

TEST(StateHash, StructureIsPartOfTheHash) {
  // Pieces that would run together as plain bytes stay apart.
  auto hashOf = [](const Value& v) {
    StateHash h;
    h.Hash(v);
    return h.value();
  };
  // Both sides are "abc" as plain bytes; they differ only if the hash also takes in where each
  // string ends.
  EXPECT_NE(hashOf(Value::Array{"ab", "c"}), hashOf(Value::Array{"a", "bc"}));
  EXPECT_NE(hashOf(Value::Array{Value::Array{1}, 2}), hashOf(Value::Array{1, Value::Array{2}}));
  // Both could be stored as the number 1, so the kind of the value has to be hashed along with it.
  EXPECT_NE(hashOf(Value(1)), hashOf(Value(true)));
  EXPECT_NE(hashOf(Value("1")), hashOf(Value(1)));
  // Neither value has any content, which leaves the kind as the one difference.
  EXPECT_NE(hashOf(Value()), hashOf(Value(Value::Array{})));
  EXPECT_NE(hashOf(Value::Object{{"a", 1}}), hashOf(Value::Object{{"b", 1}}));
}

TEST(WorldHashLine, SixteenHexDigitsAfterTheFixedPrefix) {
  // Short values are filled up with zeros, so lines from two runs can be compared as text.
  EXPECT_EQ(WorldHashLine(0xab), "World hash: 00000000000000ab");
  EXPECT_EQ(WorldHashLine(0xfedcba9876543210ull), "World hash: fedcba9876543210");
}

}  // namespace
}  // namespace fl::test
