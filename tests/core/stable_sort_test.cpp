// StableSort against std::stable_sort: the same order for short lists (insertion only) and long
// ones (merged through the kept buffer), ties in their first order, with a buffer reused across
// lists of other lengths, and elements that own memory (moved, never copied into the buffer).
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "platform/core/stable_sort.h"

namespace fl::test {
namespace {

struct Item {
  int key = 0;
  std::string tag;  // the first position, long enough to live on the heap
  bool operator==(const Item&) const = default;
};

std::vector<Item> MakeItems(int count, int keyRange, unsigned seed) {
  std::mt19937 rng(seed);
  std::vector<Item> items;
  for (int i = 0; i < count; ++i)
    items.push_back({static_cast<int>(rng() % static_cast<unsigned>(keyRange)), "item number " + std::to_string(i) + " of the list"});
  return items;
}

TEST(StableSort, OrdersAsTheStandardStableSortForEveryLengthAndTieRate) {
  struct Case {
    int count, keyRange;
  };
  const Case cases[] = {{0, 1},  {1, 1},   {2, 1},   {15, 3},   {16, 3},   {17, 3},    {31, 2},
                        {33, 5}, {64, 64}, {100, 4}, {257, 10}, {1000, 7}, {1000, 1000}};
  std::vector<Item> scratch;  // shared by all cases, as a caller's kept buffer is
  auto less = [](const Item& a, const Item& b) { return a.key < b.key; };
  for (const Case& c : cases) {
    for (unsigned seed : {1u, 2u}) {
      std::vector<Item> items = MakeItems(c.count, c.keyRange, seed);
      std::vector<Item> expected = items;
      std::stable_sort(expected.begin(), expected.end(), less);
      StableSort(items, scratch, less);
      EXPECT_EQ(items, expected) << c.count << " items, keys 0.." << c.keyRange - 1 << ", seed " << seed;
    }
  }
}

TEST(StableSort, SortsAlreadyOrderedAndReversedListsInPlace) {
  std::vector<int> scratch;
  auto less = [](int a, int b) { return a < b; };
  for (int n : {16, 40, 129}) {
    std::vector<int> ascending(n), descending(n);
    for (int i = 0; i < n; ++i) ascending[i] = i, descending[i] = n - 1 - i;
    StableSort(ascending, scratch, less);
    StableSort(descending, scratch, less);
    EXPECT_TRUE(std::is_sorted(ascending.begin(), ascending.end())) << n;
    EXPECT_EQ(descending, ascending) << n;
  }
}

}  // namespace
}  // namespace fl::test
