// The AIG model: import from AIGER records, export as ASCII AIGER, copies.
#include <gtest/gtest.h>

#include <random>
#include <sstream>

#include "tenic3/model/model_fixture.h"
#include "tenic3/aig/AigManager.h"
#include "tenic3/model/Model.h"
#include "support/tests_dir.h"

using tenic3::AigManager;
using tenic3::Model;
using tenic3::Property;
using namespace tenic3_test;

namespace {

// Literals are tied to one manager, so the cases ask the model under test for them instead of
// storing them in the table.
unsigned long var(Model& m, int i) {
  return m.aig_mgr->aig_var(i);
}

// One AIGER text with the checks for its model. The checks are a function because expected
// literals can be formed only once the model and its manager exist.
struct ImportCase {
  const char* name;
  const char* aag;
  // Expectations on the imported model; literals built in its manager.
  std::function<void(Model&)> check;
};

// Each case loads its text and hands the model to its own check. An ASSERT that fails inside a
// check leaves that lambda alone, which protects the indexing after it, and the loop still goes on
// to the next case.
TEST(ModelImport, RulesOfTheRecord) {
  const ImportCase cases[] = {
      {"one output is one safety property", "aag 3 2 0 1 1\n2\n4\n6\n6 2 4\n",
       [](Model& m) {
         ASSERT_EQ(m.properties().size(), 1u);
         EXPECT_EQ(m.properties()[0].kind, Property::SAFETY);
         // The output literal 6 is read as the bad condition, so the property is its negation,
         // !(v1 & v2).
         EXPECT_EQ(m.properties()[0].formula,
                   AigManager::aig_not(m.aig_mgr->aig_and(var(m, 1), var(m, 2))));
         // The first free index follows the header's maximum variable: 3 + 1 = 4. No latch is
         // present to take a further one.
         EXPECT_EQ(m.next_var_index, 4);
       }},
      {"two outputs give no property", "aag 3 2 0 2 1\n2\n4\n6\n7\n6 2 4\n",
       [](Model& m) { EXPECT_TRUE(m.properties().empty()); }},
      {"a bad-state property hides the output", "aag 3 2 0 1 1 1\n2\n4\n6\n7\n6 2 4\n",
       [](Model& m) {
         ASSERT_EQ(m.properties().size(), 1u);
         // The bad literal is 7, the negation of gate 6, so negating it again gives the plain
         // conjunction. Had output 6 been used, the formula would be negated.
         EXPECT_EQ(m.properties()[0].formula, m.aig_mgr->aig_and(var(m, 1), var(m, 2)));
       }},
      {"justice of one literal without fairness", "aag 1 0 1 0 0 0 0 1\n2 3\n1\n2\n",
       [](Model& m) {
         ASSERT_EQ(m.properties().size(), 1u);
         const Property& p = m.properties()[0];
         EXPECT_EQ(p.kind, Property::LIVENESS);
         EXPECT_EQ(p.formula, AigManager::aig_not(var(m, 1)));
         ASSERT_TRUE(p.fairness);
         // A single literal needs no monitor latch, so the second member of the pair stays 0.
         EXPECT_EQ(*p.fairness, Property::Fairness({{var(m, 1), 0}}));
         EXPECT_EQ(m.statevars().size(), 1u);
         EXPECT_EQ(m.next_var_index, 3); // maxvar + 1, then one next-state variable
       }},
      {"justice of two literals with one fairness constraint",
       "aag 2 1 1 0 0 0 0 1 1\n2\n4 2\n2\n2\n5\n4\n",
       [](Model& m) {
         ASSERT_EQ(m.properties().size(), 1u);
         const Property& p = m.properties()[0];
         ASSERT_TRUE(p.fairness);
         ASSERT_EQ(p.fairness->size(), 3u);
         // fairness first, then the justice literals
         EXPECT_EQ((*p.fairness)[0].first, var(m, 2));
         EXPECT_EQ((*p.fairness)[1].first, var(m, 1));
         EXPECT_EQ((*p.fairness)[2].first, AigManager::aig_not(var(m, 2)));
         for (auto& f : *p.fairness)
           EXPECT_TRUE(m.is_statevar(f.second));
         // The record's own latch plus one monitor for each of the three fairness entries. The
         // second input below is the reset input added next to them.
         EXPECT_EQ(m.statevars().size(), 4u);
         EXPECT_EQ(m.inputs().size(), 2u);
         // 3 + one next-state variable + 3 monitors + reset input + 3 next-state variables
         EXPECT_EQ(m.next_var_index, 11);
       }},
      {"an uninitialised latch constrains nothing", "aag 1 0 1 0 0 1\n2 3 2\n2\n",
       [](Model& m) {
         // The third field of the latch line, 2, is the latch's own literal, which is how AIGER
         // marks a latch without a reset value. Its initial value is then the latch itself, and
         // the initial condition is true.
         EXPECT_EQ(m.init_value(var(m, 1)), var(m, 1));
         EXPECT_EQ(m.init_formula(var(m, 1)), m.aig_mgr->aig_true());
         EXPECT_EQ(m.init_relation(), m.aig_mgr->aig_true());
       }},
      {"constants as reset, next state and gate inputs",
       "aag 4 1 1 0 2 1\n2\n4 1 1\n7\n6 2 1\n8 4 0\n",
       [](Model& m) {
         EXPECT_EQ(m.init_value(var(m, 2)), m.aig_mgr->aig_true());
         EXPECT_EQ(m.next_value(var(m, 2)), m.aig_mgr->aig_true());
         ASSERT_EQ(m.properties().size(), 1u);
         // Gate 6 is v1 & true, which folds to v1. The bad literal 7 is its negation, so the
         // property is v1 itself.
         EXPECT_EQ(m.properties()[0].formula, var(m, 1));
       }},
      {"constraints are conjoined", "aag 3 3 0 0 0 1 2\n2\n4\n6\n6\n2\n4\n",
       [](Model& m) {
         EXPECT_EQ(m.constraint(), m.aig_mgr->aig_and(var(m, 1), var(m, 2)));
         // prop_formula weakens the property by the constraint: it is false only where the
         // constraint holds and the property's own formula fails.
         EXPECT_EQ(m.prop_formula(0),
                   AigManager::aig_not(m.aig_mgr->aig_and(
                       m.constraint(), AigManager::aig_not(m.properties()[0].formula))));
       }},
  };
  for (const ImportCase& c : cases) {
    SCOPED_TRACE(c.name);
    LoadedModel loaded = load_model(c.aag);
    Model& m = *loaded.model;
    c.check(m);
  }
}

// Records built by hand that the reader would refuse are refused, and the
// model stays empty.
TEST(ModelImport, RefusesUndefinedAndCyclicRecords) {
  struct Case {
    const char* name;
    std::function<void(aiger*)> build;
  } cases[] = {
      {"undefined gate input",
       [](aiger* a) {
         aiger_add_input(a, 2, nullptr);
         // Literal 4 is neither an input, a latch nor a gate here, so this gate has an operand
         // without a definition.
         aiger_add_and(a, 6, 2, 4);
         aiger_add_bad(a, 6, nullptr);
       }},
      {"cyclic gates",
       [](aiger* a) {
         aiger_add_input(a, 2, nullptr);
         // Gate 4 reads gate 6 and gate 6 reads gate 4, so no order exists in which both operands
         // are built first.
         aiger_add_and(a, 4, 2, 6);
         aiger_add_and(a, 6, 2, 4);
         aiger_add_bad(a, 6, nullptr);
       }},
      {"undefined latch function",
       [](aiger* a) {
         aiger_add_latch(a, 2, 8, nullptr);
         aiger_add_bad(a, 2, nullptr);
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    AigerPtr a(aiger_init());
    c.build(a.get());
    Model m(nullptr);
    EXPECT_FALSE(m.init_from_aiger(a.get()));
    EXPECT_TRUE(m.properties().empty());
    EXPECT_TRUE(m.inputs().empty());
    EXPECT_TRUE(m.statevars().empty());
  }
  Model m(nullptr);
  EXPECT_FALSE(m.init_from_aiger(std::string(WARDEX_TESTS_DIR) + "/no/such/file.aig"));
}

TEST(ModelExport, WritesNodeIdsAndEverySection) {
  Model m(nullptr);
  // Indices 1 and 2 are used by x and l, so the next-state variable of the latch must start at 3.
  m.next_var_index = 3;
  // The order of creation matters in this test, because the expected text is written in node ids:
  // a literal is twice the id, plus one if negated. Thus x is 4, l is 6 and !x is 5.
  unsigned long x = var(m, 1), l = var(m, 2); // ids 2, 3
  m.add_aiger_input(x);
  m.add_aiger_latch(l, m.aig_mgr->aig_false(), AigManager::aig_not(x)); // next-state var: id 4
  unsigned long g = m.aig_mgr->aig_and(x, l);                           // id 5
  // The export writes the negation of the formula as the bad literal, so !g comes out as g, 2 * 5
  // = 10. The liveness formulas !l and !x likewise come out as justice literals 6 and 4, each in a
  // set of size one.
  m.add_aiger_property(AigManager::aig_not(g), Property::SAFETY);
  m.add_aiger_constraint(x);
  m.add_aiger_property(AigManager::aig_not(l), Property::LIVENESS);
  m.add_aiger_property(AigManager::aig_not(x), Property::LIVENESS);
  std::ostringstream out;
  m.to_aiger(out);
  EXPECT_EQ(out.str(), "aag 6 1 1 0 1 1 1 2\n"
                       "4\n"
                       "6 5 0\n"
                       "10\n"
                       "4\n"
                       "1\n1\n"
                       "6\n4\n"
                       "10 4 6\n");
}

// Runs two records side by side, 64 runs at once, under the same random
// inputs (matched by position) and the same values of uninitialised
// latches; every bad-state literal and the conjunction of the constraints
// (the export writes them as one) must agree at every step.
std::string same_behaviour(aiger* a, aiger* b, std::mt19937_64& rng) {
  // The loop below feeds both simulators the same vector and compares words by position, so the
  // counts must match first. The number of constraints is left out, since the export joins them.
  if (a->num_inputs != b->num_inputs || a->num_latches != b->num_latches ||
      a->num_bad != b->num_bad)
    return "different interfaces";
  test_support::AigerSim sa(a), sb(b);
  uint64_t undefined = rng();
  sa.reset(undefined);
  sb.reset(undefined);
  // An empty list gives all ones, so a record without constraints agrees with one whose single
  // constraint is constantly true.
  auto all = [](const std::vector<uint64_t>& words) {
    uint64_t w = ~0ull;
    for (uint64_t x : words)
      w &= x;
    return w;
  };
  for (int t = 0; t < 16; ++t) {
    std::vector<uint64_t> in = test_support::random_inputs(a, rng);
    sa.step(in);
    sb.step(in);
    if (sa.bad() != sb.bad()) return "a bad state differs at step " + std::to_string(t);
    if (all(sa.constraints()) != all(sb.constraints()))
      return "the constraints differ at step " + std::to_string(t);
  }
  // An empty string means agreement; otherwise the text names the first difference, which the
  // caller's EXPECT_EQ prints.
  return "";
}

// The model of a record, written back, read by the AIGER library and
// imported again behaves as the record; so does a copy of the model.
TEST(ModelExport, ExportAndCopyBehaveAsTheRecord) {
  std::mt19937 rng(7);
  // The simulation draws from a generator of its own, so the number of words it consumes does not
  // change which records are generated.
  std::mt19937_64 runs(8);
  for (int round = 0; round < 60; ++round) {
    std::string text = random_aag(rng, 1 + rng() % 4, rng() % 5, 1 + rng() % 12);
    SCOPED_TRACE(text);
    LoadedModel loaded = load_model(text);
    AigerPtr& a = loaded.aig;
    Model& m = *loaded.model;
    Model copy(nullptr);
    // The copy is taken before either model is exported, and both exports are compared with the
    // original record, not with each other.
    m.copy_to(copy);
    for (Model* which : {&m, &copy}) {
      std::ostringstream out;
      which->to_aiger(out);
      AigerPtr back = read_aiger_text(out.str());
      ASSERT_EQ(back->num_bad, a->num_bad) << out.str();
      EXPECT_EQ(same_behaviour(a.get(), back.get(), runs), "") << out.str();
    }
  }
}

TEST(ModelCopy, KeepsIndicesOrderKindsAndFairness) {
  // The record has a bad-state property and a justice property with a fairness constraint, so the
  // loop below meets properties both with and without a fairness list.
  LoadedModel loaded = load_model("aag 2 1 1 0 0 1 0 1 1\n2\n4 2\n5\n2\n2\n5\n4\n");
  Model& m = *loaded.model;
  Model c(nullptr);
  m.copy_to(c);
  // The two models have different managers, so their literals are compared through variable
  // indices.
  auto indices = [](const std::vector<unsigned long>& v) {
    std::vector<int> r;
    for (unsigned long l : v)
      r.push_back(AigManager::aig_var_index(l));
    return r;
  };
  EXPECT_EQ(indices(c.inputs()), indices(m.inputs()));
  EXPECT_EQ(indices(c.statevars()), indices(m.statevars()));
  // Copying uses up one fresh next-state variable per state variable, so the copy's next index is
  // higher by their number, while inputs and state variables keep theirs.
  EXPECT_EQ(c.next_var_index, m.next_var_index + static_cast<int>(m.statevars().size()));
  ASSERT_EQ(c.properties().size(), m.properties().size());
  for (size_t i = 0; i < m.properties().size(); ++i) {
    const Property &p = m.properties()[i], &q = c.properties()[i];
    EXPECT_EQ(q.kind, p.kind);
    ASSERT_EQ(static_cast<bool>(q.fairness), static_cast<bool>(p.fairness));
    if (!p.fairness) continue;
    ASSERT_EQ(q.fairness->size(), p.fairness->size());
    for (size_t j = 0; j < p.fairness->size(); ++j)
      EXPECT_EQ(AigManager::aig_var_index((*q.fairness)[j].second),
                AigManager::aig_var_index((*p.fairness)[j].second));
  }
  // The copy lives in its own manager: the source may go.
  Model moved(nullptr);
  // The transfer hands over the manager and leaves c without one, so from here on the checks
  // compare moved with m.
  c.transfer_to(moved);
  EXPECT_EQ(c.aig_mgr, nullptr);
  EXPECT_EQ(moved.properties().size(), m.properties().size());
  EXPECT_EQ(indices(moved.statevars()), indices(m.statevars()));
  // Copying or moving a model onto itself leaves it as it was (its manager
  // is not destroyed under it).
  std::ostringstream before, after;
  moved.to_aiger(before);
  moved.copy_to(moved);
  moved.transfer_to(moved);
  ASSERT_NE(moved.aig_mgr, nullptr);
  moved.to_aiger(after);
  EXPECT_EQ(after.str(), before.str());
}

// Three fairness entries get three monitors in every mode, and mode 0 alone adds a reset input.
// The next index is therefore 4 + 3 + 1 + 3 = 11 in mode 0 and 4 + 3 + 3 = 10 in modes 1 and 2.
TEST(ModelFairness, MonitorsAndIndicesPerMode) {
  for (int mode : {0, 1, 2}) {
    SCOPED_TRACE(mode);
    Model m(nullptr);
    m.next_var_index = 4;
    Property::Fairness f = {{var(m, 1), 0}, {var(m, 2), 0}, {var(m, 3), 0}};
    m.multi_fairness_degeneralisation(f, mode);
    EXPECT_EQ(m.statevars().size(), 3u);
    EXPECT_EQ(m.inputs().size(), mode == 0 ? 1u : 0u);
    EXPECT_EQ(m.next_var_index, 4 + 3 + (mode == 0 ? 1 : 0) + 3);
    for (auto& p : f)
      EXPECT_EQ(m.init_value(p.second), m.aig_mgr->aig_false());
  }
  Model m(nullptr);
  // The 7 is a marker: with a single entry the call returns that literal unchanged, adds no
  // monitor, and must overwrite the second member with 0.
  Property::Fairness one = {{var(m, 1), 7}};
  EXPECT_EQ(m.multi_fairness_degeneralisation(one, 0), var(m, 1));
  EXPECT_EQ(one[0].second, 0u);
  EXPECT_TRUE(m.statevars().empty());
}

} // namespace
