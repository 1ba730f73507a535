// Range extraction and the range-reduced model against the BDD machine, on
// generated models with wide words (sums, differences and shifts),
// enumerations, integer enumerations, inputs, relational bounds and init,
// next and invariant assignments. Every value a state or frozen variable
// takes in a reachable state (found by enumerating the values of its type
// against the reachable states) lies in its extracted domain for the limits
// 0, 3 and 20, and every initial value in its domain for limit -1; the
// reachable values extracted from the BDD are exactly those. Each reduced
// model, read afresh, gives every property the original's verdict, and no
// command leaves a layer behind.
#include "../fsm/simp_fsm_fixture.h"

#include "../model_generator.h"

#include "caldra/core/simp/range_red/simpVarRanges.h"

#include "tessel/core/compile/ExprMgr.h"
#include "tessel/core/compile/symb_table/SymbLayer.h"
#include "tessel/core/compile/symb_table/SymbTable.h"
#include "tessel/core/compile/symb_table/SymbType.h"
#include "tessel/core/enc/bdd/BddEnc.h"
#include "tessel/core/fsm/bdd/BddFsm.h"
#include "tessel/core/node/NodeList.h"
#include "tessel/core/prob/PropDbAccessor.h"
#include "tessel/core/prob/prop/Prop.h"
#include "tessel/core/utils/WordNumberMgr.h"

#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>
#include <unistd.h>

namespace {

class RangeOracleTest : public SimpFsmTest {
public:
  // GoogleTest builds the fixture before it calls SetUp, so the flag is already set when any
  // set-up step runs.
  RangeOracleTest() { extended_commands = true; }
  // Every value of the variable's type.
  std::vector<node_ptr> type_values(node_ptr v) {
    SymbType_ptr t = SymbTable_get_var_type(st(), v);
    std::vector<node_ptr> out;
    if (SymbType_is_boolean(t)) {
      out.push_back(ExprMgr_false(TesselEnv_exprs(env)));
      out.push_back(ExprMgr_true(TesselEnv_exprs(env)));
    } else if (SymbType_is_enum(t)) {
      for (node_ptr l = SymbType_get_enum_type_values(t); l != Nil; l = cdr(l))
        out.push_back(car(l));
    } else {
      // Whatever is neither boolean nor an enumeration is taken to be an unsigned word here, so
      // the tested variables must have one of these three types.
      const int w = SymbType_get_word_width(t);
      // A word of width w has 2^w values, so w = 8 gives 0 to 255. The shift works on a 32-bit
      // constant and the loop is exponential in w, so the widths must stay small.
      for (std::uint64_t k = 0; k < (1u << w); ++k) {
        out.push_back(NodeMgr_find_node(
            nm(), NUMBER_UNSIGNED_WORD,
            NODE_PTR(WordNumberMgr_integer_to_word_number(TesselEnv_words(env), k, w)), Nil));
      }
    }
    return out;
  }

  // The values v takes in the states.
  std::vector<node_ptr> values_in(node_ptr v, bdd_ptr states) {
    BddEnc_ptr enc = TesselEnv_bdd_enc(env);
    DDMgr_ptr dd = BddEnc_get_dd_manager(enc);
    std::vector<node_ptr> out;
    for (node_ptr c : type_values(v)) {
      // The value c occurs in the set when the BDD of v = c meets it in at least one state. Both
      // BDDs are references of their own and are released in every round, whether or not c is
      // kept.
      bdd_ptr is = BddEnc_expr_to_bdd(enc, NodeMgr_find_node(nm(), EQUAL, v, c), Nil);
      bdd_ptr both = bdd_and(dd, is, states);
      if (bdd_isnot_false(dd, both)) out.push_back(c);
      bdd_free(dd, both);
      bdd_free(dd, is);
    }
    return out;
  }

  static bool holds(VarDomain_ptr d, node_ptr c) {
    // A missing or undefined domain puts no limit on the variable, so it holds every value. A
    // range that was given up therefore passes the check, while one that is too narrow does not.
    if (d == nullptr || VarDomain_is_undef(d)) return true;
    // There is no membership test for a single value in use here, so c is wrapped in a domain of
    // its own and compared by containment.
    VarDomain_ptr one = VarDomain_create(d->environment);
    VarDomain_add_value(one, c);
    const bool in = VarDomain_contains(d, one);
    VarDomain_destroy(one);
    return in;
  }

  static std::string slurp(const std::string& path) {
    std::ifstream f(path);
    std::stringstream s;
    s << f.rdbuf();
    return s.str();
  }
};

TEST_F(RangeOracleTest, DomainsHoldTheReachableValuesAndReducedModelsKeepTheVerdicts) {
  ModelGenerator gen(20261228u, true);
  // The model number modulo 7 picks the flags. Over 300 models the first six entries are used 43
  // times and the last one 42 times.
  const char* flags[] = {"-f 20", "-f 0", "-f 3", "-d -c", "-c", "-g", ""};
  // The process id keeps test runs going on at the same time from overwriting one another's file.
  const std::string out_path = "/tmp/wardex_range_oracle_" + std::to_string(getpid()) + ".smv";
  int models = 0;
  int values = 0;
  int compared = 0;
  int recoded = 0;
  // The loop stops after the first model with a failure, so the output stays about that one model.
  for (int k = 0; k < 300 && !HasFailure(); ++k) {
    const std::string model = gen.model();
    std::string error;
    const auto original = verdicts(model, &error);
    ASSERT_TRUE(error.empty()) << model << "\n" << error;
    ++models;
    // The commands work on the model that verdicts() has left loaded. The BMC set-up is needed for
    // the flags with -c, since counter guesses cannot be proved without it.
    ASSERT_EQ(Cmd_CommandExecute(env, "build_boolean_model; bmc_setup"), 0) << printed();
    printed();

    BddFsm_ptr bdd = TesselEnv_bdd_fsm(env);
    bdd_ptr reach = BddFsm_get_reachable_states(bdd);
    bdd_ptr init = BddFsm_get_reachable_states_at_distance(bdd, 0);
    std::vector<node_ptr> vars;
    SymbTableIter it;
    for (SymbTable_gen_iter(st(), &it, STT_STATE_FROZEN_VAR); !SymbTable_iter_is_end(st(), &it);
         SymbTable_iter_next(st(), &it)) {
      node_ptr v = SymbTable_iter_get_symbol(st(), &it);
      // The bits that encode a wider variable are symbols too, but they have no domain of their
      // own.
      if (node_get_type(v) != BIT) vars.push_back(v);
    }

    const std::vector<std::string> before = layers();
    // A limit of -1 covers just the initial values, so it is compared with the states at distance
    // 0. The other limits must cover all reachable states, and a domain may be wider than the set
    // found there.
    for (int limit : {0, 3, 20, -1}) {
      hash_ptr m = Simp_RangeRed_extract_var_ranges(env, fsm(), limit);
      for (node_ptr v : vars) {
        for (node_ptr c : values_in(v, limit < 0 ? init : reach)) {
          EXPECT_TRUE(holds(Simp_RangeRed_get_var_range(m, v), c))
              << wff(v) << " = " << wff(c) << " with limit " << limit << "\n"
              << model;
          ++values;
        }
      }
      Simp_RangeRed_free_var_ranges(m);
    }
    printed();
    hash_ptr exact = Simp_RangeRed_extract_var_ranges_reachable(TesselEnv_bdd_enc(env), reach);
    for (node_ptr v : vars) {
      VarDomain_ptr expected = VarDomain_create(env);
      for (node_ptr c : values_in(v, reach))
        VarDomain_add_value(expected, c);
      VarDomain_ptr got = Simp_RangeRed_get_var_range(exact, v);
      ASSERT_NE(got, nullptr) << wff(v);
      // Containment in both directions means equality, so here, unlike above, a domain that is too
      // wide fails as well.
      EXPECT_TRUE(VarDomain_contains(got, expected) && VarDomain_contains(expected, got))
          << wff(v) << "\n"
          << model;
      VarDomain_destroy(expected);
    }
    Simp_RangeRed_free_var_ranges(exact);
    // The command prints exactly the enumerated values of every variable.
    std::map<std::string, std::string> lines;
    // This walk takes in the input variables, which the list above leaves out, because the command
    // lists them too.
    for (SymbTable_gen_iter(st(), &it, STT_VAR); !SymbTable_iter_is_end(st(), &it);
         SymbTable_iter_next(st(), &it)) {
      node_ptr v = SymbTable_iter_get_symbol(st(), &it);
      if (node_get_type(v) == BIT) continue;
      VarDomain_ptr expected = VarDomain_create(env);
      for (node_ptr c : values_in(v, reach))
        VarDomain_add_value(expected, c);
      // The map sorts the entries by printed name, and the listing compared below has to come in
      // that same order.
      lines[wff(v)] = written([&](FILE* f) { VarDomain_print(expected, f); });
      VarDomain_destroy(expected);
    }
    std::string listing = "Detected ranges:\n";
    for (const auto& [name, domain] : lines)
      listing += "\n" + name + domain;
    ASSERT_EQ(Cmd_CommandExecute(env, "_extract_reachable_values"), 0);
    EXPECT_EQ(printed(), listing) << model;
    DDMgr_ptr dd = BddEnc_get_dd_manager(TesselEnv_bdd_enc(env));
    // Both state sets are released before verdicts() reads the reduced model into the same
    // environment.
    bdd_free(dd, reach);
    bdd_free(dd, init);

    const std::string flag = flags[k % 7];
    const std::string cmd = "write_range_reduced_model " + flag + " -o " + out_path;
    ASSERT_EQ(Cmd_CommandExecute(env, cmd.c_str()), 0) << cmd << "\n" << printed();
    printed();
    EXPECT_EQ(layers(), before) << cmd;
    const std::string reduced = slurp(out_path);
    // A quoted name with a leading underscore marks a recoded variable. The comparison adds 0 or
    // 1, so this counts models and not variables.
    recoded += reduced.find("\"_") != std::string::npos;
    const auto got = verdicts(reduced, &error);
    ASSERT_TRUE(error.empty()) << model << "\n--- " << cmd << ":\n" << reduced << "\n" << error;
    for (const auto& [name, verdict] : original) {
      // The verdicts are matched by property name, so the reduction must keep the names as well as
      // the results.
      auto hit = got.find(name);
      ASSERT_NE(hit, got.end()) << name << "\n" << model << "\n--- reduced:\n" << reduced;
      EXPECT_EQ(hit->second, verdict) << name << " after " << cmd << "\n"
                                      << model << "\n--- reduced:\n"
                                      << reduced;
      ++compared;
    }
  }
  std::remove(out_path.c_str());
  // The totals guard against a run that passes because it compared nothing: 300 models with four
  // properties give 1200 verdicts, and more than 50 models must really have been recoded.
  EXPECT_EQ(models, 300);
  EXPECT_GT(values, 300 * 10);
  EXPECT_EQ(compared, 300 * 4);
  EXPECT_GT(recoded, 50);
}

} // namespace
