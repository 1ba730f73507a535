// The Boolean abstraction of PSL properties: atoms of each kind, shared
// atoms of repeated subformulas, constants kept, the path quantifier, the
// layer of the atom variables, the stored timeouts and the node count.
#include "../compile/caldra_env_fixture.h"

#include "caldra/core/bapsl/BaPsl.h"
#include "caldra/core/bapsl/BaPslPsl2Smv.h"
#include "tessel/core/prob/PropDbAccessor.h"
#include "tessel/core/utils/UStringMgr.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <dirent.h>
#include <string>
#include <sys/resource.h>
#include <unistd.h>
#include <vector>

namespace {

// Drives the Boolean abstraction of PSL properties on small models and reads its results back
// through the accessors and a few open fields. Tests that need a property load model text, run
// "go" and fetch it by index. An abstraction object is then created, given the property, asked to
// generate, read and destroyed, in that order. The object's layer lives in the shared symbol
// table, so it has to be gone before the next object is made. The CPU limit and TEMPDIR belong to
// the whole process, so the tests that change them put them back.
class BaPslBa : public CaldraEnvTest {
protected:
  // An atom node keeps its name as a string in its left child, hence the cast of car.
  std::string name(node_ptr atom) {
    return UStringMgr_get_string_text(reinterpret_cast<string_ptr>(car(atom)));
  }
  // Keeps the order of the atoms, so comparing the result with a list also checks their numbering
  // order.
  std::vector<std::string> names(const std::vector<node_ptr>& atoms) {
    std::vector<std::string> out;
    for (node_ptr a : atoms)
      out.push_back(name(a));
    return out;
  }
  Prop_ptr prop(int i) { return PropDbAccessor_get_prop_at_index(TesselEnv_prop_db(env), i); }
  bool layerExists() { return SymbTable_get_layer(st(), BAPSL_BA_LAYER_NAME) != nullptr; }
};

// The numbers come from one counter shared by both kinds and start again for each object. In
// property 1, x = 1 takes SAT00000 and the eventually! part THEORY00001. In property 2 both uses
// of always p share THEORY00000, and in property 4 p, y and x = 2 take three numbers.
TEST_F(BaPslBa, AtomsOfEachKindAndTheirLayer) {
  load("MODULE main\nVAR p : boolean; y : boolean; x : 0..3;\n"
       "PSLSPEC always p;\n"
       "PSLSPEC (x = 1) & eventually! y;\n"
       "PSLSPEC (always p) | !(always p);\n"
       "PSLSPEC (1 = 1) & eventually! y;\n"
       "PSLSPEC p -> (y | x = 2);\n");
  ASSERT_EQ(Cmd_CommandExecute(env, "go"), 0) << printed();
  struct Case {
    int index;
    std::vector<std::string> sat, theory;
  } cases[] = {
      {0, {}, {"__BAPSL_BA__THEORY00000"}},
      {1, {"__BAPSL_BA__SAT00000"}, {"__BAPSL_BA__THEORY00001"}},
      {2, {}, {"__BAPSL_BA__THEORY00000"}},
      {3, {}, {"__BAPSL_BA__THEORY00000"}},
      {4, {"__BAPSL_BA__SAT00000", "__BAPSL_BA__SAT00001", "__BAPSL_BA__SAT00002"}, {}},
  };
  for (const Case& c : cases) {
    BaPsl_Ba_ptr ba = BaPsl_Ba_create(env);
    BaPsl_Ba_set_psl_prop(ba, prop(c.index));
    BaPsl_Ba_generate_ba(ba);
    EXPECT_EQ(names(BaPsl_Ba_get_ba_sat_atoms(ba)), c.sat) << c.index;
    EXPECT_EQ(names(BaPsl_Ba_get_ba_theory_atoms(ba)), c.theory) << c.index;
    // One map entry per atom of either kind, for instance 1 + 1 = 2 for property 1.
    EXPECT_EQ(BaPsl_Ba_get_ba_map_atom_expr(ba).size(), c.sat.size() + c.theory.size());
    // universal: the negation of the body's abstraction
    node_ptr a = BaPsl_Ba_get_ba_formula(ba);
    // The right child is read as the formula below, so the root has to be a CONTEXT node first.
    ASSERT_EQ(node_get_type(a), CONTEXT);
    EXPECT_EQ(node_get_type(cdr(a)), NOT) << c.index;
    // every atom is a Boolean state variable of the layer
    ASSERT_TRUE(layerExists());
    // The lists hold bare atoms. The context in car(a) is joined to them with DOT to get the full
    // symbol name.
    for (const auto* list : {&BaPsl_Ba_get_ba_sat_atoms(ba), &BaPsl_Ba_get_ba_theory_atoms(ba)})
      for (node_ptr atom : *list)
        EXPECT_TRUE(
            SymbTable_is_symbol_state_var(st(), NodeMgr_find_node(nm(), DOT, car(a), atom)));
    // Destroying the object takes the layer out of the symbol table, which the next round relies
    // on.
    BaPsl_Ba_destroy(ba);
    EXPECT_FALSE(layerExists());
  }
  // 1 = 1 is kept as it is
  BaPsl_Ba_ptr ba = BaPsl_Ba_create(env);
  BaPsl_Ba_set_psl_prop(ba, prop(3));
  BaPsl_Ba_generate_ba(ba);
  // cdr drops the context and car drops the outer negation, which leaves the conjunction.
  node_ptr conj = car(cdr(BaPsl_Ba_get_ba_formula(ba)));
  // Compares node pointers: the left operand is the same node as in the property itself.
  EXPECT_EQ(car(conj), car(cdr(Prop_get_expr(prop(3)))));
  BaPsl_Ba_destroy(ba);
}

TEST_F(BaPslBa, ThePathQuantifierSwitchesTheOuterNegation) {
  load("MODULE main\nVAR p : boolean;\nPSLSPEC always p;\n");
  ASSERT_EQ(Cmd_CommandExecute(env, "go"), 0) << printed();
  node_ptr body = cdr(Prop_get_expr(prop(0)));
  BaPsl_Ba_ptr ba = BaPsl_Ba_create(env);
  BaPsl_Ba_set_psl_prop(ba, prop(0));
  // No quantifier has been set yet, so this shows that the universal form is the default.
  EXPECT_EQ(node_get_type(cdr(ba->checked_formula)), NOT);
  EXPECT_EQ(car(cdr(ba->checked_formula)), body);
  BaPsl_Ba_set_path_quantifier(ba, 0);
  EXPECT_EQ(cdr(ba->checked_formula), body);
  // Setting the same value again must leave the formula alone, neither adding nor stripping a
  // negation.
  BaPsl_Ba_set_path_quantifier(ba, 0);
  EXPECT_EQ(cdr(ba->checked_formula), body);
  BaPsl_Ba_set_path_quantifier(ba, 1);
  EXPECT_EQ(car(cdr(ba->checked_formula)), body);
  BaPsl_Ba_destroy(ba);
}

// For example 10 gives 10.1 and so 11, 100 gives exactly 101, and 0 stays 0.
TEST_F(BaPslBa, TimeoutsAreStoredWithOnePercentMoreRoundedUp) {
  BaPsl_Ba_ptr ba = BaPsl_Ba_create(env);
  const unsigned cases[][2] = {{0, 0}, {1, 2}, {10, 11}, {100, 101}, {3600, 3636}};
  for (const auto& c : cases) {
    // The search timeout is one higher, so a mix-up of the two values would show: for 10 the
    // construction value is 11, the search value 12.
    BaPsl_Ba_set_timeouts(ba, c[0], c[0] + 1);
    EXPECT_EQ(ba->construction_timeout, c[1]);
    BaPsl_Ba_set_search_timeout(ba, c[0]);
    EXPECT_EQ(ba->search_timeout, c[1]);
  }
  BaPsl_Ba_destroy(ba);
  EXPECT_TRUE(TesselEnv_has_flag(env, "ba_psl_initialized"));
}

// A construction timeout of 10 limits the process to its whole CPU seconds
// plus 11; without a search timeout the search keeps that limit, and the
// reset raises it back to the hard limit.
TEST_F(BaPslBa, CpuLimitsFollowTheTimeouts) {
  // The limit holds for the whole test process, so the old values are kept for the end.
  struct rlimit saved {};
  ASSERT_EQ(getrlimit(RLIMIT_CPU, &saved), 0);
  BaPsl_Ba_ptr ba = BaPsl_Ba_create(env);
  BaPsl_Ba_set_timeouts(ba, 10, 0);
  BaPsl_Ba_activate_construction_timeout(ba);
  struct rlimit now {};
  getrlimit(RLIMIT_CPU, &now);
  // The limit counts CPU time since the process began, so the start value is added: a start of 3
  // gives 14.
  EXPECT_EQ(now.rlim_cur, static_cast<rlim_t>(ba->timer_start) + 11);
  // The hard limit must stay, since an unprivileged process cannot raise it again.
  EXPECT_EQ(now.rlim_max, saved.rlim_max);
  const rlim_t construction = now.rlim_cur;
  BaPsl_Ba_activate_search_timeout(ba);
  getrlimit(RLIMIT_CPU, &now);
  EXPECT_EQ(now.rlim_cur, construction);
  BaPsl_Ba_reset_timeout();
  getrlimit(RLIMIT_CPU, &now);
  EXPECT_EQ(now.rlim_cur, saved.rlim_max);
  BaPsl_Ba_destroy(ba);
  // The reset goes up to the hard limit, which may lie above the soft limit found at the start.
  setrlimit(RLIMIT_CPU, &saved);
}

TEST_F(BaPslBa, NodeCountModes) {
  // AND(a, a): a shared child counts 0, 1 or its own count when met again
  node_ptr a = NodeMgr_find_node(nm(), ATOM, Nil, Nil);
  node_ptr n = NodeMgr_find_node(nm(), NOT, a, Nil);
  node_ptr e = NodeMgr_find_node(nm(), AND, n, n);
  // AND counts 1 and the first NOT with its ATOM 2, which makes 3. The second visit to NOT adds 0,
  // 1 or 2 for modes 0, 1 and 2.
  EXPECT_EQ(bapsl_node_count(env, e, 0), 3);
  EXPECT_EQ(bapsl_node_count(env, e, 1), 4);
  EXPECT_EQ(bapsl_node_count(env, e, 2), 5);
  EXPECT_EQ(bapsl_node_count(env, Nil, 0), 0);
}

// The tableau module comes through a private temporary file that is gone
// after reading, and also after the printers refuse the formula.
TEST_F(BaPslBa, TableauModulesLeaveNoTemporaryFile) {
  load("MODULE main\nVAR p : boolean; q : boolean;\nPSLSPEC always (p -> next q);\n"
       "PSLSPEC AG p;\n");
  ASSERT_EQ(Cmd_CommandExecute(env, "go"), 0) << printed();
  char dir[] = "/tmp/wardex_psl2smvXXXXXX";
  // A fresh directory makes every entry found in it a leftover of the calls below.
  ASSERT_NE(mkdtemp(dir), nullptr);
  const char* old = std::getenv("TEMPDIR");
  // Copied, because the setenv below may invalidate the pointer that getenv returned.
  const std::string saved = old != nullptr ? old : "";
  setenv("TEMPDIR", dir, 1);
  auto entries = [&] {
    int n = 0;
    DIR* d = opendir(dir);
    // Names that begin with a dot are not counted, which leaves out "." and "..".
    for (dirent* e; (e = readdir(d)) != nullptr;)
      n += e->d_name[0] != '.';
    closedir(d);
    return n;
  };
  node_ptr module = Nil;
  EXPECT_EQ(ErrorMgr_protect(TesselEnv_errors(env),
                             [&] {
                               module = bapsl_sugar_psl2smv(env, 7, Prop_get_expr(prop(0)), false,
                                                            true, false, false);
                             }),
            0)
      << printed();
  ASSERT_NE(module, Nil);
  EXPECT_EQ(node_get_type(module), MODULE);
  EXPECT_EQ(entries(), 0);
  // AG is a CTL operator, so this property takes the error path. A nonzero result means the error
  // was raised and caught.
  EXPECT_NE(ErrorMgr_protect(TesselEnv_errors(env),
                             [&] {
                               bapsl_sugar_psl2smv(env, 8, Prop_get_expr(prop(1)), false, true,
                                                   false, false);
                             }),
            0);
  EXPECT_NE(printed().find("bapsl_sugar_psl2smv: the formula has no tableau module"),
            std::string::npos);
  EXPECT_EQ(entries(), 0);
  if (old != nullptr)
    setenv("TEMPDIR", saved.c_str(), 1);
  else
    unsetenv("TEMPDIR");
  // rmdir removes only an empty directory, so it comes after the checks for leftovers.
  rmdir(dir);
}

} // namespace
