// The transform tree's cached world poses and versions: after any sequence of local changes,
// reparenting and reads (in any order), every world matrix and rotation equals the one composed
// from scratch along the parent chain, bit for bit, and every transform whose world pose changed
// reports a version other than the one last read.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <random>

#include "engine_fixture.h"

namespace fl::test {
namespace {

Matrix4x4 ComposedWorld(const Transform& t) {
  Matrix4x4 local = Matrix4x4::TRS(t.localPosition(), t.localRotation(), t.localScale());
  return t.parent() ? ComposedWorld(*t.parent()) * local : local;
}

Quaternion ComposedRotation(const Transform& t) {
  return t.parent() ? ComposedRotation(*t.parent()) * t.localRotation() : t.localRotation();
}

bool SameBits(const Matrix4x4& a, const Matrix4x4& b) { return std::memcmp(a.m, b.m, sizeof a.m) == 0; }

class TransformCacheTest : public EngineTest {
 protected:
  // A chain root - a - b - c with a side branch a - d, as a soldier's hips, torso, arm and hand.
  void SetUp() override {
    EngineTest::SetUp();
    for (const char* name : {"Root", "A", "B", "C", "D"}) nodes.push_back(&engine.CreateObject(name)->transform());
    nodes[1]->SetParent(nodes[0]);
    nodes[2]->SetParent(nodes[1]);
    nodes[3]->SetParent(nodes[2]);
    nodes[4]->SetParent(nodes[1]);
  }
  std::vector<Transform*> nodes;
};

TEST_F(TransformCacheTest, AVersionReadOnADirtyDescendantStillChangesWhenAnAncestorMovesAgain) {
  Transform& root = *nodes[0];
  Transform& a = *nodes[1];
  Transform& c = *nodes[3];
  root.SetLocalPosition({1, 0, 0});
  a.SetLocalRotation(Quaternion::Euler(0, 30, 0));  // a dirty subtree, dirtied twice
  uint64_t seen = c.version();                       // read while its pose is out of date
  root.SetLocalPosition({2, 0, 0});
  EXPECT_NE(c.version(), seen);
  seen = c.version();
  a.SetLocalPosition({0, 1, 0});
  a.SetLocalPosition({0, 2, 0});
  EXPECT_NE(c.version(), seen);
  EXPECT_TRUE(SameBits(c.localToWorld(), ComposedWorld(c)));
}

TEST_F(TransformCacheTest, RandomEditsAndReadsMatchTheComposedPoseAndVersionsFollowEveryMove) {
  std::mt19937 rng(7);
  std::uniform_real_distribution<float> u(-3, 3);
  std::uniform_int_distribution<int> pick(0, static_cast<int>(nodes.size()) - 1);
  std::vector<uint64_t> seenVersion(nodes.size());
  std::vector<Matrix4x4> seenWorld(nodes.size());
  for (size_t i = 0; i < nodes.size(); ++i) {
    seenVersion[i] = nodes[i]->version();
    seenWorld[i] = ComposedWorld(*nodes[i]);
  }
  for (int step = 0; step < 4000; ++step) {
    Transform& t = *nodes[static_cast<size_t>(pick(rng))];
    switch (rng() % 9) {
      case 0: t.SetLocalPosition({u(rng), u(rng), u(rng)}); break;
      case 1: t.SetLocalRotation(Quaternion::Euler(u(rng) * 60, u(rng) * 60, u(rng) * 60)); break;
      case 2: t.SetLocalScale({1 + u(rng) * 0.2f, 1, 1 + u(rng) * 0.1f}); break;
      case 3: t.SetPositionAndRotation({u(rng), u(rng), u(rng)}, Quaternion::Euler(0, u(rng) * 60, 0)); break;
      case 4: {
        Transform& p = *nodes[static_cast<size_t>(pick(rng))];
        if (!p.IsChildOf(t)) t.SetParent(rng() % 4 == 0 ? nullptr : &p, rng() % 2 == 0);
        break;
      }
      case 5: (void)t.position(); break;
      case 6: (void)t.rotation(); break;
      default: {
        // An observer (a physics body, a nav agent) checks for moves by version.
        size_t i = static_cast<size_t>(std::find(nodes.begin(), nodes.end(), &t) - nodes.begin());
        Matrix4x4 now = ComposedWorld(t);
        uint64_t v = t.version();
        if (!SameBits(now, seenWorld[i])) {
          EXPECT_NE(v, seenVersion[i]) << "step " << step << ": a move was missed";
        }
        seenVersion[i] = v;
        seenWorld[i] = now;
      }
    }
  }
  for (Transform* t : nodes) {
    EXPECT_TRUE(SameBits(t->localToWorld(), ComposedWorld(*t))) << t->object().name();
    Quaternion q = t->rotation(), expected = ComposedRotation(*t);
    EXPECT_EQ(std::memcmp(&q, &expected, sizeof q), 0) << t->object().name();
  }
}

}  // namespace
}  // namespace fl::test
