// check_ltlspec_compositional on generated models (a nondeterministic
// machine over s with two defines) with two to five invariants and
// G-properties and proof graphs (circular pairs through unit-delay arcs,
// zero-delay chains, assumed nodes), by BDD, SAT and SMT: every sub-goal
// reported true holds on the whole model by the BDD LTL checker; every node
// reported false has a counterexample that is a run of the whole model and
// violates its objective; when every asserted node is true and the assumed
// properties hold, every property holds; a second run decides nothing
// again.
#include "../support/scratch_test.h"
#include "../support/finite_models.h"

#include "caldra/core/crmc/Crmc.h"
#include "caldra/core/crmc/ParsePGraph.h"
#include "caldra/core/crmc/ProofGraph.h"

#include "tessel/core/compile/ExprMgr.h"
#include "tessel/core/prob/PropDbAccessor.h"
#include "tessel/core/trace/TraceMgr.h"
#include "tessel/core/prob/prop/Prop.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {

class CompositionalTest : public CaldraScratchTest {
protected:
  CompositionalTest() : CaldraScratchTest(20261230u) {}

  std::string atom(int n) {
    switch (rnd(4)) {
    case 0:
      return "p";
    case 1:
      return "q";
    case 2:
      return "s != " + std::to_string(rnd(n));
    default:
      return "!p | q";
    }
  }
  // The property's formula and whether it is an invariant.
  std::pair<std::string, bool> property(int n) {
    switch (rnd(4)) {
    case 0:
      return {atom(n), true};
    case 1:
      return {"G (" + atom(n) + ")", false};
    case 2:
      return {"G ((" + atom(n) + ") -> X (" + atom(n) + "))", false};
    default:
      return {"G (" + atom(n) + " | " + atom(n) + ")", false};
    }
  }
  Prop_ptr prop(const std::string& name) {
    PropDbAccessor_ptr dba = TesselEnv_prop_db(env);
    return PropDbAccessor_get_prop_at_index(dba, PropDbAccessor_prop_parse_name(dba, name.c_str()));
  }
  bool holds(const std::string& formula, bool invariant) {
    printed();
    exec(std::string(invariant ? "check_invar -p \"" : "check_ltlspec -p \"") + formula + "\"");
    const std::string out = printed();
    EXPECT_NE(out.find(" is "), std::string::npos) << formula << "\n" << out;
    return out.find("is true") != std::string::npos;
  }
  // The sub-goals (Gamma -> problem) of the unassumed nodes, in node order.
  std::vector<std::string> subgoals(const std::string& text) {
    std::vector<std::string> out;
    ParsePGraph_ptr pg = ParsePGraph_create(env);
    EXPECT_TRUE(ParsePGraph_parse_from_string(pg, text.c_str()));
    ProofGraph_ptr g = ParsePGraph2ProofGraph(env, pg);
    if (g == nullptr) { // refused, as the command will refuse it
      ParsePGraph_destroy(pg);
      return {};
    }
    for (ProofNode_ptr n : ProofGraph_get_nodes(g)) {
      CrmcData_ptr d = CrmcData_create(env, prop(wff(ProofNode_get_id(n))), g);
      if (CrmcData_get_status(d) == CRMC_GENERATED) {
        node_ptr gamma = CrmcData_get_Gamma(d);
        out.push_back(node_get_type(gamma) == TRUEEXP
                          ? wff(CrmcData_get_problem_expression(d))
                          : "(" + wff(gamma) + ") -> (" + wff(CrmcData_get_problem_expression(d)) +
                                ")");
      }
      CrmcData_destroy(d);
    }
    ProofGraph_destroy(g);
    ParsePGraph_destroy(pg);
    return out;
  }
};

TEST_F(CompositionalTest, VerdictsAgreeWithTheWholeModel) {
  const char* const techniques[] = {"bdd", "bmc", "smt"};
  int checked = 0;
  for (int model = 0; checked < 120 && model < 600; ++model) {
    const unsigned n_states = 2 + rnd(4);
    std::string m = random_finite_model([&](unsigned k) { return rnd(k); }, "p", "q", 5);
    const int n_vals = static_cast<int>(
        m.find("0..") != std::string::npos ? std::stoi(m.substr(m.find("0..") + 3)) + 1 : n_states);
    const int count = 2 + static_cast<int>(rnd(4));
    std::vector<std::pair<std::string, bool>> props;
    for (int i = 0; i < count; ++i) {
      props.push_back(property(n_vals));
      m += std::string(props.back().second ? "INVARSPEC" : "LTLSPEC") + " NAME p" +
           std::to_string(i) + " := " + props.back().first + ";\n";
    }
    // The graph: every property asserted, some assumed; zero-delay arcs from
    // lower to higher numbers; a circular pair through unit delays between
    // two properties that are invariants or G formulas.
    std::ostringstream pg;
    std::vector<bool> assumed(count, false);
    for (int i = 0; i < count; ++i)
      pg << "assert p" << i << ";\n";
    for (int i = 0; i < count; ++i)
      if (rnd(4) == 0) {
        pg << "assume p" << i << ";\n";
        assumed[i] = true;
      }
    for (int i = 0; i < count; ++i)
      for (int j = i + 1; j < count; ++j)
        if (rnd(3) == 0) pg << "using p" << j << " prove p" << i << ";\n";
    if (rnd(2) == 0) {
      const int a = static_cast<int>(rnd(count)), b = static_cast<int>(rnd(count));
      if (a != b)
        pg << "using (p" << b << ") prove p" << a << ";\nusing (p" << a << ") prove p" << b
           << ";\n";
    }
    std::ofstream(path("m.smv")) << m;
    std::ofstream(path("proof.pg")) << pg.str();
    const char* technique = techniques[model % 3];
    exec("reset");
    ASSERT_EQ(exec("read_model -i " + path("m.smv") + "; go; go_bmc; go_qrx"), 0) << printed();
    printed();
    std::vector<std::string> goals = subgoals(pg.str());
    std::filesystem::remove(path("sub_1.smv"));
    exec("_crmc_print_problems -f " + path("proof.pg") + " -o " + path("sub"));
    printed();
    const int r = exec(std::string("check_ltlspec_compositional -t ") + technique + " -f " +
                       path("proof.pg"));
    const std::string log = printed();
    if (r != 0) continue; // a graph the checks refuse
    ++checked;
    std::vector<int> checked_nodes;
    for (int i = 0; i < count; ++i)
      if (!assumed[i]) checked_nodes.push_back(i);
    ASSERT_EQ(goals.size(), checked_nodes.size()) << log;
    std::vector<Prop_Status> status(count);
    std::vector<int> traces(count);
    for (int i = 0; i < count; ++i) {
      status[i] = Prop_get_status(prop("p" + std::to_string(i)));
      traces[i] = Prop_get_trace(prop("p" + std::to_string(i)));
    }
    // A second run decides nothing again: no status and no trace changes.
    const int trace_count = TraceMgr_get_size(TesselEnv_traces(env));
    exec(std::string("check_ltlspec_compositional -t ") + technique + " -f " + path("proof.pg"));
    printed();
    for (int i = 0; i < count; ++i) {
      if (status[i] != Prop_Unchecked) {
        EXPECT_EQ(Prop_get_status(prop("p" + std::to_string(i))), status[i]);
      }
    }
    if (technique != std::string("smt")) {
      EXPECT_EQ(TraceMgr_get_size(TesselEnv_traces(env)), trace_count) << technique;
    }

    bool all_true = true;
    for (std::size_t k = 0; k < checked_nodes.size(); ++k) {
      const int i = checked_nodes[k];
      const std::string objective = props[i].second ? "G (" + props[i].first + ")" : props[i].first;
      if (status[i] == Prop_True) {
        EXPECT_TRUE(holds(goals[k], false)) << goals[k] << " (" << technique << ")\n"
                                            << m << pg.str();
      } else {
        all_true = false;
      }
      if (status[i] == Prop_False && traces[i] > 0) {
        printed();
        const int replay = exec("execute_partial_traces " + std::to_string(traces[i]));
        const std::string replayed = printed();
        EXPECT_EQ(replay, 0) << replayed;
        EXPECT_NE(replayed.find("successfully completed"), std::string::npos)
            << objective << " (" << technique << ")\n"
            << replayed << m << pg.str();
        // A lasso violates the objective forever; a finite trace (a safety
        // counterexample) on its steps.
        exec("check_ltlspec_on_trace -i -p \"" + objective + "\" " + std::to_string(traces[i]));
        std::string verdict = printed();
        if (verdict.find("is finite") != std::string::npos) {
          exec("check_ltlspec_on_trace -i -F -p \"" + objective + "\" " +
               std::to_string(traces[i]));
          verdict = printed();
        }
        exec("show_traces " + std::to_string(traces[i]));
        EXPECT_NE(verdict.find("is not satisfied"), std::string::npos)
            << objective << " (" << technique << ")\n"
            << verdict << printed() << m;
      }
    }
    // Each written sub-goal gets from check_ltlspec the node's verdict (an
    // assumed node's stub holds). Only BDD verdicts are compared: Gamma's
    // transition constraints may leave states without successors, and the
    // bounded engines take a finite violating path for a counterexample
    // there, where the BDD check sees no infinite path at all.
    if (technique == std::string("bdd") && std::filesystem::exists(path("sub_1.smv")))
      for (int i = 0; i < count; ++i) {
        if (!assumed[i] && status[i] == Prop_Unchecked) continue;
        const std::string file = path("sub") + "_" + std::to_string(i + 1) + ".smv";
        exec("reset");
        ASSERT_EQ(exec("read_model -i " + file + "; go"), 0) << printed();
        printed();
        exec(assumed[i] ? "check_ctlspec" : "check_ltlspec");
        const std::string out = printed();
        const bool expect_true = assumed[i] || status[i] == Prop_True;
        EXPECT_NE(out.find(expect_true ? "is true" : "is false"), std::string::npos)
            << file << " (" << technique << ")\n"
            << out << m << pg.str();
      }
    exec("reset");
    ASSERT_EQ(exec("read_model -i " + path("m.smv") + "; go"), 0) << printed();
    printed();
    if (all_true) {
      bool assumptions_hold = true;
      for (int i = 0; i < count; ++i)
        if (assumed[i])
          assumptions_hold = assumptions_hold && holds(props[i].first, props[i].second);
      if (assumptions_hold) {
        for (int i = 0; i < count; ++i) {
          EXPECT_TRUE(holds(props[i].first, props[i].second)) << props[i].first << "\n"
                                                              << m << pg.str();
        }
      }
    }
  }
  EXPECT_GE(checked, 100);
}

TEST_F(CompositionalTest, CommandResults) {
  std::ofstream(path("m.smv")) << "MODULE main\nVAR a : boolean; b : boolean;\n"
                                  "ASSIGN init(a) := TRUE; next(a) := b; init(b) := TRUE; "
                                  "next(b) := a;\nINVARSPEC NAME pa := a;\nINVARSPEC NAME pb := "
                                  "b;\nLTLSPEC NAME pf := F a;\n";
  const std::pair<const char*, const char*> files[] = {
      {"ok.pg", "assert pa; assert pb; using (pb) prove pa; using (pa) prove pb;"},
      {"syntax.pg", "assert pa"},
      {"unknown.pg", "assert nosuch;"},
      {"zero.pg", "assert pa; assert pb; using pb prove pa; using pa prove pb;"},
      {"unit.pg", "assert pa; assert pb; using (pb) prove pa;"},
      {"assumed.pg", "assert pa; assert pb; assume pa; assume pb;"},
  };
  for (const auto& [name, text] : files)
    std::ofstream(path(name)) << text;
  ASSERT_EQ(exec("read_model -i " + path("m.smv") + "; go"), 0) << printed();
  const std::pair<std::string, int> cases[] = {
      {"check_ltlspec_compositional -f " + path("syntax.pg"), 1},
      {"check_ltlspec_compositional -f " + path("unknown.pg"), 1},
      {"check_ltlspec_compositional -f " + path("zero.pg"), 1},
      {"check_ltlspec_compositional -f " + path("unit.pg"), 1},
      {"check_ltlspec_compositional -f " + path("nosuch.pg"), 1},
      {"check_ltlspec_compositional -t smv -f " + path("ok.pg"), 1},
      {"check_ltlspec_compositional -t bmc -f " + path("ok.pg"), 1}, // no BMC model
      {"check_ltlspec_compositional -f " + path("ok.pg") + " -n nosuch", 1},
      {"check_ltlspec_compositional -f " + path("assumed.pg"), 0},
      {"_crmc_check_proof_graph -f " + path("syntax.pg"), 1},
      {"_crmc_check_proof_graph -f " + path("unknown.pg"), 1},
      {"_crmc_check_proof_graph -f " + path("zero.pg"), 1},
      {"_crmc_check_proof_graph -f " + path("unit.pg"), 0},
      {"_crmc_check_proof_graph -f " + path("ok.pg") + " -f " + path("ok.pg"), 1},
      {"_crmc_print_problems -f " + path("unit.pg"), 1},
      {"_crmc_print_problems -f " + path("zero.pg"), 1},
      {"_crmc_print_problems -f " + path("ok.pg"), 0},
      {"check_ltlspec_compositional -f " + path("ok.pg") + " -n pa", 0},
  };
  for (const auto& [cmd, result] : cases)
    EXPECT_EQ(exec(cmd), result) << cmd << "\n" << printed();
  printed();
  // -n checks only the node named.
  EXPECT_EQ(Prop_get_status(prop("pa")), Prop_True);
  EXPECT_EQ(Prop_get_status(prop("pb")), Prop_Unchecked);
}

} // namespace
