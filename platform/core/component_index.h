// ComponentIndex: the engine's index of live components by concrete type, for lookups by type
// ("the first WeaponEffects in the scene") that would otherwise cast every component of the scene.
//
// Contract:
// - The engine adds a component when it (or its object) enters the world and removes it before it
//   is freed; a component is indexed under its most derived type with its object's scene order
//   (the creation order of objects in the world, which is the order of Engine::AllObjects).
// - Each concrete type has one bucket of entries sorted by scene order. Removal leaves a hole that
//   Compact closes (the engine compacts at the end of a frame), so removing many components costs
//   no more than walking them once.
// - A query type (a base class, an interface, a concrete type) is matched against the buckets by
//   a cast of one live member: the result of a cast depends only on the concrete type. Matches are
//   kept per query type, new buckets checked as they appear.
// - The index knows nothing of activity or destruction flags: callers filter the entries.
#pragma once

#include <cstdint>
#include <typeindex>
#include <unordered_map>
#include <vector>

namespace fl {

class Component;

class ComponentIndex {
 public:
  struct Entry {
    uint64_t order;        // the object's scene order
    Component* component;  // null: a hole left by a removal
  };
  using Bucket = std::vector<Entry>;
  // Whether a component is of the query type.
  using IsA = bool (*)(const Component&);

  // `bucketId` is where the engine keeps the component's bucket (-1 while not indexed).
  void Add(Component& c, int& bucketId, uint64_t order);
  void Remove(Component& c, int& bucketId, uint64_t order);
  // Closes the holes left by removals.
  void Compact();

  // The buckets whose type is `query`; `isA` tests one member of a bucket not yet decided.
  const std::vector<int>& Matching(std::type_index query, IsA isA);
  const Bucket& bucket(int id) const { return buckets_[static_cast<size_t>(id)]; }
  // Number of entries (holes included) in the matching buckets.
  size_t CountMatching(std::type_index query, IsA isA);

 private:
  struct Query {
    std::vector<int> matching;
    std::vector<int> undecided;  // buckets that were empty when last looked at
    size_t bucketsSeen = 0;
  };
  std::unordered_map<std::type_index, int> bucketOfType_;
  std::vector<Bucket> buckets_;
  std::vector<int> holes_;  // holes per bucket
  std::vector<int> bucketsWithHoles_;
  std::unordered_map<std::type_index, Query> queries_;
};

}  // namespace fl
