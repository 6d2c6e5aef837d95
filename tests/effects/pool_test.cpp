// The object pool's strict rotation, recycling, and what it does with entries it cannot serve;
// one-shot sounds through its sound objects.
#include "player/one_shot_sound.h"
#include "tests/effects/effects_fixture.h"

namespace fl::test {
namespace {

// Exercises the pool through its own calls and through the one-shot sound functions that borrow
// its objects. Copies are made up front, and SpawnPooledObj hands them out in a fixed order per
// entry, whether or not they are in use. RecyclePooledObj switches a copy off and brings it back
// under the pool without changing that order. The marks use an entry with three copies, and entry
// 0 holds the sound objects.
class PoolTest : public EffectsTest {
 protected:
  void SetUp() override { MakePool(); }
};

TEST_F(PoolTest, CopiesAreMadeOnceInactiveUnderThePool) {
  ASSERT_EQ(Copies(kStoneMark).size(), 3u);
  for (SceneObject* copy : Copies(kStoneMark)) {
    EXPECT_FALSE(copy->activeSelf());
    EXPECT_EQ(copy->transform().parent(), &pool->transform());
  }
  EXPECT_EQ(OrskObjectPool::instance, pool);
}

// Four requests meet three copies, so the fourth takes copy 0 away from its first place and moves
// it to x = 3.
TEST_F(PoolTest, RotationHandsOutTheOldestCopyAgainEvenWhileInUse) {
  std::vector<SceneObject*> copies = Copies(kStoneMark);
  std::vector<SceneObject*> handed;
  for (int i = 0; i < 4; ++i)
    handed.push_back(pool->SpawnPooledObj(kStoneMark, {static_cast<float>(i), 0, 0}, Quaternion::Identity()));
  EXPECT_EQ(handed, (std::vector<SceneObject*>{copies[0], copies[1], copies[2], copies[0]}));
  EXPECT_TRUE(copies[0]->activeSelf());
  EXPECT_EQ(copies[0]->transform().position(), Vector3(3, 0, 0));  // moved to the newest place
}

TEST_F(PoolTest, RecyclingLeavesItsPlaceAndKeepsTheRotation) {
  SceneObject* first = pool->SpawnPooledObj(kStoneMark, {1, 2, 3}, Quaternion::Identity());
  SceneObject* host = StaticBox("Host", {1, 2, 3}, {1, 1, 1});
  first->transform().SetParent(&host->transform(), true);
  EXPECT_EQ(pool->RecyclePooledObj(kStoneMark, first), first);
  EXPECT_FALSE(first->activeSelf());
  EXPECT_EQ(first->transform().parent(), &pool->transform());
  // The recycled copy 0 does not go to the front again: the next request still gets copy 1.
  EXPECT_EQ(pool->SpawnPooledObj(kStoneMark, {}, Quaternion::Identity()), Copies(kStoneMark)[1]);
}

TEST_F(PoolTest, RecyclingAnObjectOfAnotherEntryLeavesItAlone) {
  SceneObject* dirt = pool->SpawnPooledObj(kDirtMark, {}, Quaternion::Identity());
  // Detached from the pool, so that a wrong recycle would show up as a changed parent as well as a
  // switched-off object.
  dirt->transform().SetParent(nullptr, true);
  pool->RecyclePooledObj(kStoneMark, dirt);
  EXPECT_TRUE(dirt->activeSelf());
  EXPECT_EQ(dirt->transform().parent(), nullptr);
}

TEST_F(PoolTest, EntriesThatCannotServeGiveNothingAndDoNotCrash) {
  MultiDimensionalPool empty;  // no prefab
  empty.poolSize = 4;
  pool->objRegistry.push_back(empty);
  int emptyIndex = static_cast<int>(pool->objRegistry.size()) - 1;
  // Three ways to fail: an entry without a prefab, a negative index, and an index past the end.
  // Each gives null.
  for (int index : {emptyIndex, -1, 99})
    EXPECT_EQ(pool->SpawnPooledObj(index, {}, Quaternion::Identity()), nullptr) << index;
  EXPECT_TRUE(Logged("has no copies"));

  // A copy destroyed together with the object it was stuck to skips its turn.
  SceneObject* stuck = pool->SpawnPooledObj(kStoneMark, {}, Quaternion::Identity());
  SceneObject* host = StaticBox("Crate", {}, {1, 1, 1});
  stuck->transform().SetParent(&host->transform(), true);
  // Destroying the crate also destroys copy 0, its child. The next two requests get copies 1 and
  // 2, the third reaches the empty slot and returns null, and the fourth moves on to copy 1. The
  // slot is neither refilled nor skipped over.
  engine.Destroy(host);
  Steps(1);
  pool->SpawnPooledObj(kStoneMark, {}, Quaternion::Identity());
  pool->SpawnPooledObj(kStoneMark, {}, Quaternion::Identity());
  EXPECT_EQ(pool->SpawnPooledObj(kStoneMark, {}, Quaternion::Identity()), nullptr);
  EXPECT_NE(pool->SpawnPooledObj(kStoneMark, {}, Quaternion::Identity()), nullptr);
}

TEST_F(PoolTest, PlayClipAtPlaysThroughASoundObjectThatSwitchesOffAfterTheClip) {
  Asset<AudioClip> clip = Clip("impact_stone_1");
  AudioSource* source = PlayAudioAtPos::PlayClipAt(clip, {4, 1, 2}, 0.6f, 1, 1.5f, 3, 400);
  ASSERT_NE(source, nullptr);
  EXPECT_EQ(&source->object(), Copies(0)[0]);
  EXPECT_TRUE(source->object().activeSelf());
  EXPECT_EQ(source->object().transform().position(), Vector3(4, 1, 2));
  EXPECT_FLOAT_EQ(source->volume, 0.6f);
  EXPECT_FLOAT_EQ(source->spatialBlend, 1);
  EXPECT_FLOAT_EQ(source->pitch, 1.5f);
  EXPECT_FLOAT_EQ(source->minDistance, 3);
  EXPECT_FLOAT_EQ(source->maxDistance, 400);
  EXPECT_EQ(StartsOf("impact_stone_1"), 1);

  // At a pitch of 1.5 the clip plays one and a half times as fast, so its object must switch off
  // after two thirds of the clip's length. The checks fall at half that time and 0.1 seconds after
  // it.
  float played = clip->length() / 1.5f;
  Seconds(played * 0.5f);
  EXPECT_TRUE(source->object().activeSelf());
  Seconds(played * 0.5f + 0.1f);
  EXPECT_FALSE(source->object().activeSelf());
  EXPECT_EQ(source->object().transform().position(), Vector3(4, 1, 2));  // stays where it played
}

TEST_F(PoolTest, PlayersOneShotSoundsUseThePoolAndCreateNothing) {
  // The count is taken after the pool has made its copies, so an equal count afterwards means that
  // the sound borrowed one of them.
  size_t objects = engine.AllObjects().size();
  PlayClipAt(engine, Clip("jump"), {0, 1, 0}, 1, 1, 1, 1, 500);
  EXPECT_EQ(engine.AllObjects().size(), objects);
  EXPECT_TRUE(Copies(0)[0]->activeSelf());
  EXPECT_EQ(StartsOf("jump"), 1);
}

TEST_F(PoolTest, PlayClipAtWithoutAClipOrAPoolPlaysNothing) {
  EXPECT_EQ(PlayAudioAtPos::PlayClipAt({}, {}, 1, 1, 1, 1, 500), nullptr);
  // Destroying the pool also clears the static instance, so a later sound finds no pool and
  // returns null instead of using a dead object.
  engine.Destroy(&pool->object());
  Steps(1);
  EXPECT_EQ(OrskObjectPool::instance, nullptr);
  EXPECT_EQ(PlayAudioAtPos::PlayClipAt(Clip("jump"), {}, 1, 1, 1, 1, 500), nullptr);
}

}  // namespace
}  // namespace fl::test
