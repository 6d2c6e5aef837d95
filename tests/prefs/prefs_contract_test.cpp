// The behaviour every preference store shares, run against the memory store, the file store, and
// the file store read back after closing and opening the file again.
#include <algorithm>
#include <bit>
#include <cstdint>
#include <limits>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/prefs/prefs.h"
#include "tests/prefs/prefs_test_util.h"

namespace fl {
namespace {

using test::TempDir;

// Holds the memory store, the file store and the reopened file store to the same answers by
// running one set of tests over each. Tests write through prefs() and check through readback(),
// which in the reopened variant destroys the store and opens the same file again. A Prefs
// reference is therefore dead after the next readback() in that variant, so the tests take a new
// one each time. SetUp picks the backend from the enum value, and the instantiation at the end
// supplies the three values.
enum class Backend { Memory, File, FileReopened };

// Serves both as gtest's name generator and, through PrintTo, as the printed form of the
// parameter. gtest puts the result into the test name, so it must be unique per value and free of
// spaces and punctuation.
std::string BackendName(const ::testing::TestParamInfo<Backend>& info) {
  switch (info.param) {
    case Backend::Memory: return "Memory";
    case Backend::File: return "File";
    case Backend::FileReopened: return "FileReopened";
  }
  return "Unknown";
}

// gtest finds this by argument-dependent lookup, so it has to stay in the enum's namespace. The
// index 0 is a filler, because BackendName reads nothing but the parameter.
void PrintTo(Backend b, std::ostream* os) { *os << BackendName(::testing::TestParamInfo<Backend>(b, 0)); }

class PrefsContract : public ::testing::TestWithParam<Backend> {
 protected:
  void SetUp() override {
    if (GetParam() == Backend::Memory) {
      prefs_ = OpenMemoryPrefs();
    } else {
      dir_ = std::make_unique<TempDir>();
      prefs_ = OpenPrefsFile(path());
    }
  }

  // Dereferences dir_, which stays null for the memory backend, so call it for the file backends
  // alone.
  std::filesystem::path path() const { return *dir_ / "prefs.sqlite"; }

  // The store that writes go to.
  Prefs& prefs() { return *prefs_; }

  // The store to check against: the same one, or the file opened afresh, so that every value is
  // read back from disk rather than from the writer's cache.
  Prefs& readback() {
    if (GetParam() == Backend::FileReopened) {
      // Closes the old store before the new one opens. Plain assignment would evaluate
      // OpenPrefsFile first, and both stores would have the file open at once.
      prefs_.reset();
      prefs_ = OpenPrefsFile(path());
    }
    return *prefs_;
  }

  // Declared before prefs_ so that it is destroyed after it: the store closes its file first, then
  // the folder is removed.
  std::unique_ptr<TempDir> dir_;
  std::unique_ptr<Prefs> prefs_;
};

TEST_P(PrefsContract, AbsentKeysReadAsTheCallersDefault) {
  Prefs& p = readback();
  EXPECT_EQ(p.GetInt("TotalCash"), 0);
  EXPECT_EQ(p.GetInt("TotalLevelsUnlock_1", 1), 1);
  EXPECT_EQ(p.GetFloat("Sensitivity"), 0.0f);
  EXPECT_EQ(p.GetFloat("Sensitivity", 0.9f), 0.9f);
  EXPECT_EQ(p.GetString("_Equiped"), "");
  EXPECT_EQ(p.GetString("_Equiped", "NON"), "NON");
  EXPECT_FALSE(p.HasKey("TotalCash"));
  EXPECT_EQ(p.TypeOf("TotalCash"), std::nullopt);
  EXPECT_TRUE(p.Keys().empty());
}

TEST_P(PrefsContract, EachTypeIsKeptApart) {
  // The same digits under three types: each key answers only to its own type.
  prefs().SetInt("asInt", 42);
  prefs().SetFloat("asFloat", 42.0f);
  prefs().SetString("asString", "42");
  Prefs& p = readback();

  // The stored 42 cannot turn into -1 or "default" by conversion, so getting those back shows that
  // a read under the wrong type took the caller's default.
  EXPECT_EQ(p.GetInt("asInt", -1), 42);
  EXPECT_EQ(p.GetFloat("asInt", -1.0f), -1.0f);
  EXPECT_EQ(p.GetString("asInt", "default"), "default");
  EXPECT_EQ(p.TypeOf("asInt"), PrefType::Int);

  EXPECT_EQ(p.GetFloat("asFloat", -1.0f), 42.0f);
  EXPECT_EQ(p.GetInt("asFloat", -1), -1);
  EXPECT_EQ(p.GetString("asFloat", "default"), "default");
  EXPECT_EQ(p.TypeOf("asFloat"), PrefType::Float);

  EXPECT_EQ(p.GetString("asString", "default"), "42");
  EXPECT_EQ(p.GetInt("asString", -1), -1);
  EXPECT_EQ(p.GetFloat("asString", -1.0f), -1.0f);
  EXPECT_EQ(p.TypeOf("asString"), PrefType::String);

  for (const char* key : {"asInt", "asFloat", "asString"}) EXPECT_TRUE(p.HasKey(key)) << key;
}

TEST_P(PrefsContract, WritingAKeyReplacesItsValueAndType) {
  prefs().SetInt("k", 1);
  prefs().SetInt("k", 2);
  EXPECT_EQ(readback().GetInt("k"), 2);

  prefs().SetString("k", "Purchase");
  Prefs& p = readback();
  EXPECT_EQ(p.GetInt("k", -1), -1);
  EXPECT_EQ(p.GetString("k"), "Purchase");

  // p is still the live store here and may be written through. The readback() that follows can
  // destroy it, which is why the later checks go through q.
  p.SetFloat("k", 0.5f);
  Prefs& q = readback();
  EXPECT_EQ(q.GetString("k", "gone"), "gone");
  EXPECT_EQ(q.GetFloat("k"), 0.5f);
  EXPECT_EQ(q.Keys(), std::vector<std::string>{"k"});
}

TEST_P(PrefsContract, IntsKeepTheWhole32BitRange) {
  const std::int32_t values[] = {0, 1, -1, 300, std::numeric_limits<std::int32_t>::max(),
                                 std::numeric_limits<std::int32_t>::min()};
  for (std::size_t i = 0; i < std::size(values); ++i) prefs().SetInt("i" + std::to_string(i), values[i]);
  Prefs& p = readback();
  // The default 7 is not among the stored values, so a lost entry cannot pass for a kept one.
  for (std::size_t i = 0; i < std::size(values); ++i) EXPECT_EQ(p.GetInt("i" + std::to_string(i), 7), values[i]);
}

TEST_P(PrefsContract, FloatsRoundTripBitForBit) {
  const std::uint32_t bits[] = {
      0x00000000,                          // +0
      0x80000000,                          // -0
      0x7f800000, 0xff800000,              // +inf, -inf
      0x7fc00000, 0xffc12345, 0x7fa00001,  // quiet NaN, negative NaN with payload, signalling NaN
      0x00000001, 0x807fffff,              // smallest denormal, largest negative denormal
      0x7f7fffff,                          // largest finite
      std::bit_cast<std::uint32_t>(0.9f), std::bit_cast<std::uint32_t>(1.0f / 3.0f),
  };
  for (std::size_t i = 0; i < std::size(bits); ++i) prefs().SetFloat("f" + std::to_string(i), std::bit_cast<float>(bits[i]));
  Prefs& p = readback();
  for (std::size_t i = 0; i < std::size(bits); ++i) {
    // Compares bit patterns, since a NaN is unequal even to itself and +0 equals -0 as floats. The
    // default 123.0f matches none of the patterns, so a missing key fails too.
    EXPECT_EQ(std::bit_cast<std::uint32_t>(p.GetFloat("f" + std::to_string(i), 123.0f)), bits[i]) << "entry " << i;
  }
}

TEST_P(PrefsContract, ChangingOnlyTheSignOfZeroIsAWrite) {
  // +0 and -0 compare equal as floats; the store must still see them as different values.
  prefs().SetFloat("Sensitivity", 0.0f);
  // A store that skipped writes by comparing floats with == would drop this one and read back
  // 0x00000000 instead of 0x80000000.
  prefs().SetFloat("Sensitivity", -0.0f);
  EXPECT_EQ(std::bit_cast<std::uint32_t>(readback().GetFloat("Sensitivity", 1.0f)), 0x80000000u);
}

TEST_P(PrefsContract, StringsKeepEveryByte) {
  const std::vector<std::string> values = {
      "",
      "NON",
      "Ünïcødé — 日本語 — עברית — 🔫",
      std::string("before\0after", 12),
      "\xff\xfe\x80 not UTF-8",
      "it's \"quoted\"; DROP TABLE prefs;--",
      std::string(1 << 20, 'x') + "end",
  };
  for (std::size_t i = 0; i < values.size(); ++i) prefs().SetString("s" + std::to_string(i), values[i]);
  Prefs& p = readback();
  for (std::size_t i = 0; i < values.size(); ++i) {
    // The default "absent" keeps entry 0, the empty string, apart from a key that was lost.
    std::string got = p.GetString("s" + std::to_string(i), "absent");
    EXPECT_EQ(got.size(), values[i].size()) << "entry " << i;
    // Compares inside EXPECT_TRUE because EXPECT_EQ would print both strings on a mismatch, and
    // the last one is over a million bytes long.
    EXPECT_TRUE(got == values[i]) << "entry " << i;
  }
  // An empty string is a value, not an absent key.
  EXPECT_TRUE(p.HasKey("s0"));
}

TEST_P(PrefsContract, KeysAreDataNeverSql) {
  const std::vector<std::string> keys = {
      "a'); DROP TABLE prefs;--",
      "\"; DELETE FROM prefs; --",
      "' OR '1'='1",
      "?1",
      ":key",
      "%s%n",
      "",
      "  padded  ",
      "ключ",
      "🔑 key",
      std::string("nul\0inside", 10),
      "key",
      "Key",
      "TotalLevelsUnlock_1",
  };
  // Gives each key its own number, 100 to 113, so two keys folded into one, such as "key" and
  // "Key", would show up as a wrong value.
  for (std::size_t i = 0; i < keys.size(); ++i) prefs().SetInt(keys[i], static_cast<std::int32_t>(i) + 100);
  Prefs& p = readback();
  for (std::size_t i = 0; i < keys.size(); ++i) EXPECT_EQ(p.GetInt(keys[i], -1), static_cast<std::int32_t>(i) + 100) << i;
  std::vector<std::string> sorted = keys;
  // std::string orders by unsigned byte value, which is the order Keys() has to deliver. Comparing
  // the full lists also catches extra or missing keys.
  std::sort(sorted.begin(), sorted.end());
  EXPECT_EQ(p.Keys(), sorted);
  // A key that is only a prefix of a stored one is absent.
  EXPECT_FALSE(p.HasKey("nul"));
}

TEST_P(PrefsContract, DeleteKeyRemovesOnlyThatKey) {
  prefs().SetInt("ProductPurchased0", 1);
  prefs().SetString("M191", "Purchase");
  prefs().DeleteKey("ProductPurchased0");
  // Deleting a key that does not exist must leave the store unchanged.
  prefs().DeleteKey("never-written");
  Prefs& p = readback();
  EXPECT_FALSE(p.HasKey("ProductPurchased0"));
  EXPECT_EQ(p.GetInt("ProductPurchased0", 9), 9);
  EXPECT_EQ(p.GetString("M191"), "Purchase");
  EXPECT_EQ(p.Keys(), std::vector<std::string>{"M191"});

  p.SetInt("ProductPurchased0", 1);
  EXPECT_EQ(readback().GetInt("ProductPurchased0"), 1);
}

TEST_P(PrefsContract, KeysListsEveryKeyInByteOrder) {
  prefs().SetString("_Equiped", "M191");
  prefs().SetInt("TotalCash", 450);
  prefs().SetFloat("Sensitivity", 0.9f);
  prefs().SetInt("Game Type", 2);
  // The first bytes decide the order: G (0x47), S (0x53), T (0x54), then underscore (0x5F). The
  // keys were written in a different order, so insertion order would fail.
  EXPECT_EQ(readback().Keys(), (std::vector<std::string>{"Game Type", "Sensitivity", "TotalCash", "_Equiped"}));
}

TEST_P(PrefsContract, OnlyTheFileStoreIsPersistent) {
  EXPECT_EQ(prefs().persistent(), GetParam() != Backend::Memory);
}

INSTANTIATE_TEST_SUITE_P(Backends, PrefsContract,
                         ::testing::Values(Backend::Memory, Backend::File, Backend::FileReopened), BackendName);

}  // namespace
}  // namespace fl
