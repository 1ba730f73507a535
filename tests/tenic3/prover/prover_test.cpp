// The engine interface: the algorithm names, the base defaults of the
// optional operations, and the exception.
#include "tenic3/prover/Prover.h"

#include <gtest/gtest.h>

using tenic3::Verdict;

namespace {

// An engine that keeps every default of the base.
class Minimal : public tenic3::Prover {
public:
  tenic3::Verdict prove() override { return tenic3::Verdict::UNDECIDED; }
  tenic3::Stats get_stats() override { return {}; }
  int get_counterexample_trace(Trace* out) override {
    (void)out;
    return -2;
  }
  bool get_final_invariant(Clauses* out) override {
    (void)out;
    return false;
  }
};

struct CountingBound : tenic3::Prover::SearchBoundCallback {
  // Mutable because on_bound is const in the interface and still has to count.
  mutable int calls = 0;
  void on_bound(unsigned) const override { ++calls; }
};

struct CountingRegion : tenic3::Prover::ParamRegionCallback {
  int calls = 0;
  // The comma operator counts the call first and then yields true.
  bool on_region(const std::vector<unsigned long>&) override { return ++calls, true; }
  bool on_layer(std::uint32_t) override { return ++calls, true; }
};

TEST(Prover, AlgorithmNamesInOrder) {
  // Vector equality compares length and position, so adding, dropping or moving a name in
  // getnames() fails here until this list follows.
  const std::vector<std::string> expected = {
      "ic3",     "aic3",     "bmc",      "ind",         "itp",          "itps",    "dar",
      "avy",     "paramic3", "parambmc", "parambmcic3", "l2s-paramic3", "l2s-ic3", "l2s-ind",
      "l2s-itp", "l2s-avy",  "l2s-aic3", "l2s-itps",    "l2s-dar",      "rarity",  "rlive"};
  EXPECT_EQ(tenic3::Prover::getnames(), expected);
}

TEST(Prover, BaseDefaultsRefuseAndNeverCall) {
  CountingBound bound;
  CountingRegion region;
  {
    // The inner block destroys the engine before the counters are read, so a callback made from
    // prove() or from the destructor would show. The counters are declared outside because the
    // engine is handed their addresses.
    std::unique_ptr<tenic3::Prover> p(new Minimal);
    EXPECT_FALSE(p->set_search_bound_callback(&bound));
    EXPECT_FALSE(p->set_param_region_callback(&region));
    EXPECT_FALSE(p->set_initial_clauses({{2, 5}}));
    EXPECT_EQ(p->prove(), Verdict::UNDECIDED);
  }
  EXPECT_EQ(bound.calls, 0);
  EXPECT_EQ(region.calls, 0);
}

TEST(Prover, ErrorKeepsItsMessage) {
  std::string text = "no proof generation available";
  const tenic3::Prover::error e(text);
  // Emptying the source string shows that the exception holds its own copy of the text.
  text.clear();
  EXPECT_STREQ(e.what(), "no proof generation available");
  // Binding to the standard base needs public inheritance, and the call through it must reach the
  // same message.
  const std::exception& base = e;
  EXPECT_STREQ(base.what(), "no proof generation available");
}

} // namespace
