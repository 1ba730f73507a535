// The relational-encoding pattern finder on small hand-built encodings:
// the latch-to-input pairs, the initialised flag and its copy, and the
// guarded property, with the variants that must not be recognised.
#include <gtest/gtest.h>

#include <map>
#include <string>

#include "tenic3/aig/AigManager.h"
#include "tenic3/model/PatternRel2Fn.h"
#include "tenic3/model/model_fixture.h"
#include "tenic3/options/Options.h"
#include "tenic3/model/relenc_fixture.h"

using tenic3::AigManager;
using tenic3::Options;
using tenic3::PatternRel2Fn;
using namespace tenic3_test;

namespace {

struct Case {
  const char* what;
  std::string aag;
  std::map<int, int> pairs; // input index -> latch index
  int init;                 // index of the initialised flag, 0: none
  int del_init;             // index of its copy, 0: none
  int valid;                // index of the guarding latch, 0: not found
  bool valid_negated;       // the guarding latch occurs negated in the property
  int prop_idx;
};

// The fixture with a second bad-state property (i1 & i3).
std::string with_second_property() {
  std::string s = relenc_variant("0 4 1\n", "0 4 2\n");
  s.replace(s.find("\n24\n"), 4, "\n24\n18\n");
  return s;
}

TEST(PatternRel2FnTest, FindsTheRelationalEncodingShape) {
  const std::map<int, int> pairs{{1, 4}, {2, 5}};
  const Case cases[] = {
      {"the whole pattern, latch as right operand", kRelencAag, pairs, 6, 7, 8, false, 0},
      {"latch as left operand", relenc_variant("24 6 16", "24 16 18"), pairs, 6, 7, 8, false, 0},
      {"negated latch operand", relenc_variant("24 6 16", "24 17 18"), pairs, 6, 7, 8, true, 0},
      {"two properties", with_second_property(), pairs, 6, 7, 0, false, -1},
      {"no initialised flag", relenc_variant("12 1\n", "12 0\n"), pairs, 0, 0, 0, false, 0},
      {"no copy of the flag", relenc_variant("14 12\n", "14 0\n"), pairs, 6, 0, 8, false, 0},
      {"a later latch takes the input",
       relenc_variant("10 5\n", "10 2\n"),
       {{1, 5}},
       6,
       7,
       8,
       false,
       0},
      {"property over a latch alone", relenc_variant("\n24\n", "\n16\n"), pairs, 6, 7, 0, false, 0},
      {"guard's function a conjunction", relenc_variant("16 23\n", "16 22\n"), pairs, 6, 7, 0,
       false, 0},
      {"guard's disjunct a leaf", relenc_variant("22 19 21", "22 19 5"), pairs, 6, 7, 0, false, 0},
      {"property without a latch operand", relenc_variant("24 6 16", "24 6 18"), pairs, 6, 7, 0,
       false, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Options o;
    LoadedModel l = load_model(c.aag, &o);
    PatternRel2Fn p(o, *l.model);
    EXPECT_EQ(p.prop_idx, c.prop_idx);
    std::map<int, int> found;
    for (const auto& [input, latch] : p.l2i_pairs) {
      EXPECT_FALSE(AigManager::aig_is_negated(input));
      EXPECT_FALSE(AigManager::aig_is_negated(latch));
      found[AigManager::aig_var_index(input)] = AigManager::aig_var_index(latch);
    }
    EXPECT_EQ(found, c.pairs);
    EXPECT_EQ(p.has_init, c.init != 0);
    if (c.init) {
      EXPECT_EQ(p.init_latch, l.model->aig_mgr->aig_var(c.init));
    }
    EXPECT_EQ(p.has_del_init, c.del_init != 0);
    if (c.del_init) {
      EXPECT_EQ(p.del_init_latch, l.model->aig_mgr->aig_var(c.del_init));
    }
    EXPECT_EQ(p.valid, c.valid != 0);
    if (c.valid) {
      const unsigned long v = l.model->aig_mgr->aig_var(c.valid);
      EXPECT_EQ(p.valid_latch, c.valid_negated ? AigManager::aig_not(v) : v);
    }
  }
}

} // namespace
