// Packed observation keys: labels packed over the observable variables in
// base 2 and 3 read back digit by digit, the 30-digit word boundary, the
// order of keys and binary search over tables of them, and keys packed
// against an explicit list of observables.
#include "codegen_support.h"
#include "tessel/dd/dd_fixture.h"

#include "wardex-lite/core/codegen/codegen.h"

#include <algorithm>
#include <random>
#include <vector>

namespace {

constexpr char kAbsent = 2;

class KeysTest : public DdEnvTest {
protected:
  // 80 variables; the observable ones are those not divisible by 5 (64 of
  // them: three key words).
  KeysTest() {
    for (int i = 0; i < kVars; ++i)
      vars.push_back(bdd_new_var_with_index(dd, i));
    obs_cube.assign(static_cast<std::size_t>(dd_get_size(dd)), kAbsent);
    for (int i = 0; i < kVars; ++i)
      if (i % 5 != 0) {
        obs_cube[i] = 1;
        obs_index.push_back(i);
      }
  }
  ~KeysTest() override {
    for (bdd_ptr v : vars)
      bdd_free(dd, v);
  }

  // The cube of the digits (base 3: 1 true, 2 false, 0 absent; base 2:
  // 1 true, 0 false) over the observable variables, with some hidden
  // variables assigned too.
  bdd_ptr label(const std::vector<int>& digits, int base) {
    bdd_ptr c = bdd_true(dd);
    auto conj = [&](int index, bool value) {
      bdd_ptr lit = value ? bdd_dup(vars[index]) : bdd_not(dd, vars[index]);
      bdd_ptr next = bdd_and(dd, c, lit);
      bdd_free(dd, lit);
      bdd_free(dd, c);
      c = next;
    };
    for (std::size_t k = 0; k < digits.size(); ++k) {
      const int d = digits[k];
      if (base == 2) conj(obs_index[k], d == 1);
      if (base == 3 && d != 0) conj(obs_index[k], d == 1);
    }
    conj(0, true);
    conj(5, false);
    return c;
  }

  std::vector<std::int64_t> key_of(const std::vector<int>& digits, int base) {
    bdd_ptr l = label(digits, base);
    std::int64_t* key =
        RV_generate_labels_with_masks(dd, l, obs_cube.data(), obs_index.size(), base);
    std::vector<std::int64_t> words(key, key + RV_codegen_width(obs_index.size()));
    std::free(key);
    bdd_free(dd, l);
    return words;
  }

  static constexpr int kVars = 80;
  std::vector<bdd_ptr> vars;
  std::string obs_cube;
  std::vector<int> obs_index;
};

TEST_F(KeysTest, LabelsPackDigitByDigitInBothBases) {
  std::mt19937 rng(11);
  for (int base : {2, 3}) {
    for (int round = 0; round < 30; ++round) {
      std::vector<int> digits(obs_index.size());
      for (int& d : digits)
        d = static_cast<int>(rng() % base);
      if (round == 0) std::fill(digits.begin(), digits.end(), base == 2 ? 1 : 2); // largest
      const std::vector<std::int64_t> key = key_of(digits, base);
      EXPECT_EQ(codegen_test::pack(digits, base), key) << "base " << base;
      for (std::int64_t w : key)
        EXPECT_LE(w, base == 2 ? (1LL << 30) - 1 : 205891132094648LL);
    }
  }
}

TEST_F(KeysTest, TheThirtyFirstDigitStartsTheNextWord) {
  for (int base : {2, 3}) {
    std::vector<int> digits(obs_index.size(), 0);
    digits[30] = 1;
    EXPECT_EQ(key_of(digits, base), (std::vector<std::int64_t>{0, 1, 0}));
    digits[30] = 0;
    digits[29] = 1;
    const std::int64_t top = base == 2 ? 1LL << 29 : 68630377364883LL; // base^29
    EXPECT_EQ(key_of(digits, base), (std::vector<std::int64_t>{top, 0, 0}));
  }
  // under partial observability false is 2 and unknown 0
  std::vector<int> digits(obs_index.size(), 0);
  digits[0] = 2;
  EXPECT_EQ(key_of(digits, 3), (std::vector<std::int64_t>{2, 0, 0}));
}

TEST_F(KeysTest, TablesSortedByKeyAreSearchedByBinarySearch) {
  // Base-3 one-word keys around 3^30 - 1: a difference returned as an int
  // orders some of them wrongly.
  const std::vector<std::int64_t> words = {
      205891132094648LL, 1, 4294967296LL + 5, 5, 102945566047324LL, 0, 3};
  bool truncation_errs = false;
  for (std::int64_t a : words)
    for (std::int64_t b : words) {
      const int truncated = static_cast<int>(a - b);
      truncation_errs |= (truncated < 0) != (a < b);
      const int c = RV_codegen_compare_keys(&a, &b, 1);
      EXPECT_EQ(c, a < b ? -1 : a > b ? 1 : 0) << a << " " << b;
    }
  EXPECT_TRUE(truncation_errs);

  std::mt19937 rng(5);
  for (int base : {2, 3}) {
    std::vector<std::vector<std::int64_t>> keys;
    for (std::int64_t w : words)
      if (base == 3 || w < (1LL << 30)) keys.push_back({w, 0, 0});
    keys.push_back({0, 1, 0}); // differ only in word 1
    keys.push_back({0, 2, 0});
    keys.push_back({1, 0, 0});
    while (keys.size() < 60) {
      std::vector<int> digits(obs_index.size());
      for (int& d : digits)
        d = static_cast<int>(rng() % base);
      keys.push_back(key_of(digits, base));
    }
    std::sort(keys.begin(), keys.end());
    keys.erase(std::unique(keys.begin(), keys.end()), keys.end());
    std::shuffle(keys.begin(), keys.end(), rng);
    std::vector<RV_trans_entry> table;
    for (std::size_t i = 0; i < keys.size(); ++i)
      table.push_back({keys[i].data(), 3, static_cast<RV_Verdict>(i % 4), static_cast<int>(i)});
    std::sort(table.begin(), table.end(), [](const RV_trans_entry& a, const RV_trans_entry& b) {
      return RV_codegen_compare_keys(a.key, b.key, a.width) < 0;
    });
    for (std::size_t i = 1; i < table.size(); ++i)
      EXPECT_LT(RV_codegen_compare_keys(table[i - 1].key, table[i].key, 3), 0);
    for (std::size_t i = 0; i < keys.size(); ++i) {
      const RV_trans_entry* found =
          RV_codegen_find_transition(table.data(), table.size(), keys[i].data());
      ASSERT_NE(found, nullptr);
      EXPECT_EQ(found->next, static_cast<int>(i));
    }
    const std::int64_t missing[3] = {7, 7, 7};
    EXPECT_EQ(RV_codegen_find_transition(table.data(), table.size(), missing), nullptr);
    EXPECT_EQ(RV_codegen_find_transition(table.data(), 0, missing), nullptr);
  }
}

TEST_F(KeysTest, KeysAgainstExplicitObservablesMarkTheObservablesALabelMeets) {
  // observables: x1, x2 | x3, x4; label x1 & !x2 & !x3
  bdd_ptr x2_or_x3 = bdd_or(dd, vars[2], vars[3]);
  const std::vector<bdd_ptr> obs = {vars[1], x2_or_x3, vars[4]};
  std::vector<int> digits(obs_index.size(), 0);
  digits[0] = 1; // x1
  digits[1] = 2; // !x2
  digits[2] = 2; // !x3
  bdd_ptr l = label(digits, 3);
  std::int64_t* key = RV_generate_labels_with_observables(env, dd, l, obs, 3, 2);
  EXPECT_EQ(key[0], 1 + 4); // x1 and x4 are met, x2 | x3 is not
  std::free(key);
  EXPECT_EXIT((StreamMgr_set_error_stream(streams(), stderr),
               RV_generate_labels_with_observables(env, dd, l, obs, 3, 3)),
              testing::ExitedWithCode(1), "base 3L later is not supported yet");
  bdd_free(dd, l);
  bdd_free(dd, x2_or_x3);
}

} // namespace
