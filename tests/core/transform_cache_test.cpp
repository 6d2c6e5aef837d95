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

// Random local changes, reparenting and reads over `nodes`: every observer that checks by version
// sees every move, and at the end every world pose is the composed one, bit for bit.
void CheckRandomEditsAndReads(const std::vector<Transform*>& nodes, unsigned seed, int steps) {
  std::mt19937 rng(seed);
  std::uniform_real_distribution<float> u(-3, 3);
  std::uniform_int_distribution<int> pick(0, static_cast<int>(nodes.size()) - 1);
  std::vector<uint64_t> seenVersion(nodes.size());
  std::vector<Matrix4x4> seenWorld(nodes.size());
  for (size_t i = 0; i < nodes.size(); ++i) {
    seenVersion[i] = nodes[i]->version();
    seenWorld[i] = ComposedWorld(*nodes[i]);
  }
  std::vector<Transform*> pending;
  for (int step = 0; step < steps; ++step) {
    Transform& t = *nodes[static_cast<size_t>(pick(rng))];
    switch (rng() % 10) {
      case 0: t.SetLocalPosition({u(rng), u(rng), u(rng)}); break;
      case 1: t.SetLocalRotation(Quaternion::Euler(u(rng) * 60, u(rng) * 60, u(rng) * 60)); break;
      case 2: t.SetLocalScale({1 + u(rng) * 0.2f, 1, 1 + u(rng) * 0.1f}); break;
      case 3: t.SetPositionAndRotation({u(rng), u(rng), u(rng)}, Quaternion::Euler(0, u(rng) * 60, 0)); break;
      case 4: {
        Transform& p = *nodes[static_cast<size_t>(pick(rng))];
        if (!p.IsChildOf(t)) t.SetParent(rng() % 4 == 0 ? nullptr : &p, rng() % 2 == 0);
        break;
      }
      case 9: {
        // An animator's pose pass: a few local writes, in any order, marked out of date together.
        Transform::LocalPoseBatch batch(pending);
        for (int k = 1 + static_cast<int>(rng() % 4); k > 0; --k) {
          Transform& w = *nodes[static_cast<size_t>(pick(rng))];
          switch (rng() % 3) {
            case 0: batch.SetLocalPosition(w, {u(rng), u(rng), u(rng)}); break;
            case 1: batch.SetLocalUnitRotation(w, Quaternion::Euler(u(rng) * 60, u(rng) * 60, 0)); break;
            default: batch.SetLocalScale(w, {1, 1 + u(rng) * 0.1f, 1}); break;
          }
        }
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

// A soldier's shape: a root, hips, torso, head, arms and legs at depths 1 to 3, a gun in the right
// hand, and mesh leaves under most of them (34 transforms, six levels deep).
std::vector<Transform*> MakeSoldierShapedTree(Engine& engine) {
  std::vector<Transform*> t;
  auto add = [&](const char* name, int parent, Vector3 at) {
    Transform& c = engine.CreateObject(name)->transform();
    if (parent >= 0) c.SetParent(t[static_cast<size_t>(parent)], false);
    c.SetLocalPosition(at);
    t.push_back(&c);
    return static_cast<int>(t.size()) - 1;
  };
  int root = add("Soldier", -1, {});
  int hips = add("Hips", root, {0, 1, 0});
  int torso = add("Torso", hips, {0, 0.3f, 0});
  int head = add("Head", torso, {0, 0.5f, 0});
  int leftArm = add("LeftArm", torso, {-0.3f, 0.4f, 0});
  int rightArm = add("RightArm", torso, {0.3f, 0.4f, 0});
  int leftLeg = add("LeftLeg", hips, {-0.15f, -0.1f, 0});
  int rightLeg = add("RightLeg", hips, {0.15f, -0.1f, 0});
  int gun = add("Gun", rightArm, {0, -0.3f, 0.2f});
  int flash = add("MuzzleFlash", gun, {0, 0, 0.6f});
  const std::pair<int, int> leaves[] = {{hips, 1}, {torso, 4}, {head, 4}, {leftArm, 2}, {rightArm, 2},
                                        {gun, 4},  {flash, 1}, {leftLeg, 2}, {rightLeg, 2}, {root, 2}};
  for (auto [parent, n] : leaves)
    for (int i = 0; i < n; ++i) add("Mesh", parent, {0.01f * static_cast<float>(i), 0.05f, 0});
  return t;
}

TEST_F(TransformCacheTest, RandomEditsAndReadsMatchTheComposedPoseAndVersionsFollowEveryMove) {
  CheckRandomEditsAndReads(nodes, 7, 4000);
}

TEST_F(TransformCacheTest, RandomEditsAndReadsOnASoldierShapedTreeMatchTheComposedPose) {
  for (unsigned seed : {1u, 2u, 3u}) {
    std::vector<Transform*> soldier = MakeSoldierShapedTree(engine);
    CheckRandomEditsAndReads(soldier, seed, 3000);
  }
}

// A frame in combat: the navigation agent moves the root, then the animator turns the bones from
// the hips down, and only then are the poses read. The same edits with every pose read between
// them (as if they came in separate frames), or with the bones written as one batch, give the same
// versions seen and the same poses.
TEST_F(TransformCacheTest, ARootAndItsBonesChangedTogetherGiveThePosesOfChangesReadOneByOne) {
  std::vector<Transform*> together = MakeSoldierShapedTree(engine);
  std::vector<Transform*> apart = MakeSoldierShapedTree(engine);
  std::vector<Transform*> batched = MakeSoldierShapedTree(engine);
  std::vector<Transform*> pending;
  const size_t bones[] = {1, 2, 3, 4, 5, 6, 7, 8};  // hips to gun, parents before children
  auto readAll = [](const std::vector<Transform*>& tree, std::vector<uint64_t>& versions) {
    versions.clear();
    for (Transform* t : tree) versions.push_back(t->version());
  };
  std::vector<uint64_t> before, after, scratch;
  for (int frame = 1; frame <= 3; ++frame) {
    float f = static_cast<float>(frame);
    Vector3 rootAt{0.3f * f, 0, 0.1f * f};
    Quaternion rootTurn = Quaternion::Euler(0, 7 * f, 0);
    auto boneTurn = [&](size_t b) { return Quaternion::Euler(3 * f + static_cast<float>(b), 0, -2 * f); };

    readAll(together, before);
    together[0]->SetPositionAndRotation(rootAt, rootTurn);
    for (size_t b : bones) together[b]->SetLocalRotation(boneTurn(b));
    readAll(together, after);
    for (size_t i = 0; i < together.size(); ++i)
      EXPECT_NE(after[i], before[i]) << "frame " << frame << ": " << together[i]->object().name() << " did not report its move";

    // The same bones written as one batch, children first: the walks wait for the commit.
    readAll(batched, before);
    batched[0]->SetPositionAndRotation(rootAt, rootTurn);
    readAll(batched, scratch);  // the root's move seen first, so the bones find their subtrees clean
    {
      Transform::LocalPoseBatch batch(pending);
      for (auto b = std::rbegin(bones); b != std::rend(bones); ++b)
        batch.SetLocalUnitRotation(*batched[*b], Quaternion::Normalize(boneTurn(*b)));
    }
    readAll(batched, after);
    for (size_t i = 0; i < batched.size(); ++i) {
      if (!batched[i]->IsChildOf(*batched[1])) continue;  // the hips' subtree holds every bone
      EXPECT_NE(after[i], scratch[i]) << "frame " << frame << ": " << batched[i]->object().name() << " did not report its pose";
    }

    apart[0]->SetPositionAndRotation(rootAt, rootTurn);
    readAll(apart, scratch);
    for (size_t b : bones) {
      apart[b]->SetLocalRotation(boneTurn(b));
      readAll(apart, scratch);
    }
    for (size_t i = 0; i < together.size(); ++i) {
      EXPECT_TRUE(SameBits(together[i]->localToWorld(), apart[i]->localToWorld())) << together[i]->object().name();
      EXPECT_TRUE(SameBits(batched[i]->localToWorld(), apart[i]->localToWorld())) << batched[i]->object().name();
      EXPECT_TRUE(SameBits(together[i]->localToWorld(), ComposedWorld(*together[i]))) << together[i]->object().name();
      Quaternion a = together[i]->rotation(), b = apart[i]->rotation();
      EXPECT_EQ(std::memcmp(&a, &b, sizeof a), 0) << together[i]->object().name();
    }
  }
}

}  // namespace
}  // namespace fl::test
