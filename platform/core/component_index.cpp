/*
 * Groups components into one bucket per concrete type, sorted by the order given to Add, and
 * answers type queries with the ids of matching buckets. Remove only blanks an entry, so readers
 * must skip null components until Compact erases them.
 */
#include "platform/core/component_index.h"

#include <algorithm>

#include "platform/core/component.h"

namespace fl {

namespace {
bool OrderLess(const ComponentIndex::Entry& a, const ComponentIndex::Entry& b) { return a.order < b.order; }
}  // namespace

void ComponentIndex::Add(Component& c, int& bucketId, uint64_t order) {
  if (bucketId >= 0) return;
  auto [it, isNew] = bucketOfType_.try_emplace(std::type_index(typeid(c)), static_cast<int>(buckets_.size()));
  if (isNew) {
    buckets_.emplace_back();
    holes_.push_back(0);
  }
  bucketId = it->second;
  Bucket& b = buckets_[static_cast<size_t>(bucketId)];
  // Equal orders keep their arrival order: adding 3 to 1, 3, 3, 5 puts it just before the 5.
  Entry e{order, &c};
  // Objects enter the world in scene order, so this is almost always the end.
  if (b.empty() || b.back().order <= order) b.push_back(e);
  else b.insert(std::upper_bound(b.begin(), b.end(), e, OrderLess), e);
}

void ComponentIndex::Remove(Component& c, int& bucketId, uint64_t order) {
  if (bucketId < 0) return;
  Bucket& b = buckets_[static_cast<size_t>(bucketId)];
  // The order must equal the one given to Add, since only entries with that order are searched.
  auto [first, last] = std::equal_range(b.begin(), b.end(), Entry{order, nullptr}, OrderLess);
  for (auto it = first; it != last; ++it) {
    if (it->component != &c) continue;
    it->component = nullptr;
    // Only the first hole lists the bucket, so Compact visits it once.
    if (holes_[static_cast<size_t>(bucketId)]++ == 0) bucketsWithHoles_.push_back(bucketId);
    break;
  }
  bucketId = -1;
}

void ComponentIndex::Compact() {
  for (int id : bucketsWithHoles_) {
    std::erase_if(buckets_[static_cast<size_t>(id)], [](const Entry& e) { return e.component == nullptr; });
    holes_[static_cast<size_t>(id)] = 0;
  }
  bucketsWithHoles_.clear();
}

const std::vector<int>& ComponentIndex::Matching(std::type_index query, IsA isA) {
  Query& q = queries_[query];
  for (; q.bucketsSeen < buckets_.size(); ++q.bucketsSeen) q.undecided.push_back(static_cast<int>(q.bucketsSeen));
  std::erase_if(q.undecided, [&](int id) {
    // The first live member decides for the whole bucket, as all share one concrete type; isA is
    // not asked about that bucket again for this query.
    for (const Entry& e : buckets_[static_cast<size_t>(id)]) {
      if (!e.component) continue;
      if (isA(*e.component)) q.matching.push_back(id);
      return true;
    }
    return false;  // empty: it has nothing to give now, decide when it has a member
  });
  return q.matching;
}

size_t ComponentIndex::CountMatching(std::type_index query, IsA isA) {
  // Blanked entries count too until Compact runs.
  size_t n = 0;
  for (int id : Matching(query, isA)) n += buckets_[static_cast<size_t>(id)].size();
  return n;
}

}  // namespace fl
