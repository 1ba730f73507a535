// Checks of models against ABW files, against the framework's BDD PSL
// checker: the automaton of the negation of a generated PSL formula is
// printed as an ABW file and read back by the ABW checks. Incremental SBMC
// finds a path within 30 steps exactly for the properties the checker
// finds false; BMC
// reports a path only for properties the checker finds false; the
// Miyano-Hayashi graph of the formula's own automaton has an accepting run
// exactly when the formula is satisfiable, the graph built through clustered
// relations is the graph built through the relation itself, and an
// accepting run, when printed, is an accepting lasso of the graph. After
// each check the layer of
// the location variables is gone, so every check runs again in the same
// environment.
#include "../compile/caldra_env_fixture.h"
#include "caldra/core/sugar/abw.h"
#include "caldra/core/sugar/sugarTessel.h"
#include "caldra/core/sugar/sugarTesselMH.h"
#include "random_models.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

class AbwCheckOracle : public CaldraEnvTest {
public:
  AbwCheckOracle() { extended_commands = true; }

protected:
  RandomModels gen{1291229u};
  unsigned rnd(unsigned k) { return gen.rnd(k); }
  std::string model() { return gen.model(4); }

  std::string prop() {
    switch (rnd(5)) {
    case 0:
      return "a";
    case 1:
      return "b";
    case 2:
      return "!a";
    case 3:
      return "(a & !b)";
    default:
      return "(a | b)";
    }
  }
  std::string sere(int d) {
    switch (d <= 0 ? 0 : rnd(5)) {
    case 0:
      return "{" + prop() + "}";
    case 1:
      return "{" + sere(d - 1) + " ; " + sere(d - 1) + "}";
    case 2:
      return "{" + sere(d - 1) + " | " + sere(d - 1) + "}";
    case 3:
      return "{" + prop() + "[*]}";
    default:
      return "{" + prop() + "[+]}";
    }
  }
  // Suffix implications, always, eventually, until and their Boolean
  // combinations.
  std::string formula(int d) {
    return gen.temporal(
        d, [&] { return prop(); },
        [&](int) { return "always (" + sere(1) + " |-> {" + prop() + "})"; });
  }

  int verdict(const std::string& text) {
    if (text.find(" is true") != std::string::npos) return 1;
    if (text.find("is false") != std::string::npos) return 0;
    return -1;
  }

  std::string path(const char* name) { return dir + "/" + name; }
  int exec(const std::string& cmd) { return Cmd_CommandExecute(env, cmd.c_str()); }
  void write(const char* name, const std::string& text) { std::ofstream(path(name)) << text; }
  // Writes the ABW of the formula's automaton; false when it is refused.
  bool writeAbw(const std::string& f) {
    printed();
    if (exec("abw_psl_to_aut -p \"" + f + "\"") != 0) return false;
    const std::string text = printed();
    // an automaton without accepting states is not an ABW file
    if (text.find("AcceptStates  \n") != std::string::npos) return false;
    write("f.abw", text);
    return true;
  }
  bool layerGone() {
    return SymbTable_get_layer(TesselEnv_symb_table(env), "ABW translation vars") == nullptr;
  }

  // What the tests compare of one graph: each node's sons and acceptance,
  // the printed accepting run (node numbers) and whether a fair lasso of at
  // most nodes + 1 steps exists.
  struct Graph {
    std::vector<std::vector<int>> sons;
    std::vector<bool> accepting;
    std::vector<int> run;
    bool printedRun = false;
    bool fairLasso = false;
  };
  Graph graphOf(bool clusterized) {
    Graph out;
    FILE* file = std::fopen(path("f.abw").c_str(), "r");
    SugarAutomaton_ptr a = ABW_ReadFromFile(env, file);
    std::fclose(file);
    Sugar_Automaton_SMV_ptr smv = Sugar_AutomatonGetSMVD(env, a);
    Sugar_AutomatonFree(a);
    SugarMH_WithGraph(env, smv, Nil, SYMB_LAYER_POS_DEFAULT, clusterized, nullptr,
                      [&](MH_Graph_ptr g, bdd_ptr rempty) {
                        const std::vector<MH_Node_ptr>& nodes = MH_Graph_get_nodes(g);
                        // the root owes nothing: its obligations are the graph's empty level
                        bdd_ptr empty = MH_Graph_get_root(g)->Rn();
                        for (MH_Node_ptr n : nodes) {
                          std::vector<int> sons;
                          for (MH_Node_ptr s : n->sons)
                            sons.push_back(s->number);
                          std::sort(sons.begin(), sons.end());
                          out.sons.push_back(sons);
                          out.accepting.push_back(n->Rn() == empty);
                        }
                        for (int k = 1; k <= static_cast<int>(nodes.size()) + 1 && !out.fairLasso;
                             ++k)
                          out.fairLasso = !MH_Graph_FairLassos(g, rempty, k).empty();
                        printed();
                        MH_Graph_ComputeAccRun(g, env, rempty);
                        const std::string text = printed();
                        const size_t at = text.find("The path is: ");
                        out.printedRun = at != std::string::npos;
                        if (out.printedRun) {
                          std::istringstream in(text.substr(at + 13));
                          for (int x = 0; in >> x;)
                            out.run.push_back(x);
                        }
                      });
    Sugar_Automaton_SMVFree(env, smv);
    return out;
  }
  // The run starts at the root, follows edges, and ends on a node met
  // earlier, with an accepting node in the loop.
  static bool isAcceptingLasso(const Graph& g) {
    const std::vector<int>& r = g.run;
    if (r.size() < 2 || r[0] != 0) return false;
    for (size_t i = 0; i + 1 < r.size(); ++i) {
      const std::vector<int>& sons = g.sons.at(r[i]);
      if (!std::binary_search(sons.begin(), sons.end(), r[i + 1])) return false;
    }
    const auto loop = std::find(r.begin(), r.end() - 1, r.back());
    return loop != r.end() - 1 &&
           std::any_of(loop, r.end(), [&](int n) { return g.accepting.at(n); });
  }

  std::string dir;
  void SetUp() override {
    CaldraEnvTest::SetUp();
    char t[] = "/tmp/wardex_abworacleXXXXXX";
    dir = mkdtemp(t);
  }
  void TearDown() override {
    for (const char* f : {"m.smv", "f.abw"})
      std::remove(path(f).c_str());
    rmdir(dir.c_str());
    CaldraEnvTest::TearDown();
  }
};

TEST_F(AbwCheckOracle, BoundedChecksOfAbwFilesAgreeWithTheBddChecker) {
  int compared = 0, falses = 0, bmcFound = 0;
  for (int i = 0; i < 320; ++i) {
    const std::string m = model();
    const std::string f = formula(1 + static_cast<int>(rnd(2)));
    write("m.smv", m);
    exec("reset");
    ASSERT_EQ(exec("read_model -i " + path("m.smv") + "; go; build_boolean_model; bmc_setup"), 0)
        << m << printed();
    printed();
    if (exec("check_pslspec -p \"" + f + "\"") != 0) {
      printed();
      continue; // a formula the BDD checker does not take
    }
    const int want = verdict(printed());
    if (want < 0 || !writeAbw("!(" + f + ")")) continue;
    ++compared;
    falses += want == 0;
    const std::string what = f + "\non\n" + m;
    exec("abw_zigzag_inc_bmc -k 30 -o " + path("f.abw"));
    const std::string sbmc = printed();
    ASSERT_NE(sbmc.find("-- terminating with bound"), std::string::npos) << what << sbmc;
    // a path within 30 steps exactly for a false property
    EXPECT_EQ(sbmc.find("  is false") == std::string::npos ? 1 : 0, want)
        << "SBMC " << what << sbmc;
    EXPECT_TRUE(layerGone());
    ASSERT_EQ(exec("abw_check_bmc -k 8 -o " + path("f.abw")), 0) << what;
    const std::string bmc = printed();
    if (bmc.find("  is false") != std::string::npos) {
      EXPECT_EQ(want, 0) << "BMC found a path of a true property " << what << bmc;
      ++bmcFound;
    }
    EXPECT_TRUE(layerGone());
    if (HasFailure()) break;
  }
  EXPECT_GE(compared, 250);
  EXPECT_GE(falses, 60);
  EXPECT_GE(bmcFound * 10, falses * 8) << bmcFound << " of " << falses;
}

TEST_F(AbwCheckOracle, AcceptingRunsOfTheGraphExistExactlyForSatisfiableFormulas) {
  write("m.smv", "MODULE main\nVAR a : boolean; b : boolean;\n");
  ASSERT_EQ(exec("read_model -i " + path("m.smv") + "; go; build_boolean_model; bmc_setup"), 0)
      << printed();
  int compared = 0, satisfiable = 0;
  for (int i = 0; i < 300; ++i) {
    const std::string f = formula(1 + static_cast<int>(rnd(2)));
    printed();
    if (exec("check_pslspec -p \"!(" + f + ")\"") != 0) continue;
    const int negation = verdict(printed());
    if (negation < 0 || !writeAbw(f)) continue;
    exec("abw_mh_makegraph -o " + path("f.abw"));
    const std::string out = printed();
    ASSERT_NE(out.find("done\n"), std::string::npos) << f << out;
    ++compared;
    satisfiable += negation == 0;
    EXPECT_EQ(out.find("The path is:") != std::string::npos, negation == 0) << f << out;
    EXPECT_TRUE(layerGone());
    if (HasFailure()) break;
  }
  EXPECT_GE(compared, 200);
  EXPECT_GE(satisfiable, 60);
}

TEST_F(AbwCheckOracle, ClusteredGraphsAndAcceptingRunsAgreeWithTheRelationsGraph) {
  write("m.smv", "MODULE main\nVAR a : boolean; b : boolean;\n");
  ASSERT_EQ(exec("read_model -i " + path("m.smv") + "; go; build_boolean_model; bmc_setup"), 0)
      << printed();
  int compared = 0, satisfiable = 0;
  for (int i = 0; i < 200; ++i) {
    const std::string f = formula(1 + static_cast<int>(rnd(2)));
    printed();
    if (exec("check_pslspec -p \"!(" + f + ")\"") != 0) continue;
    const int negation = verdict(printed());
    if (negation < 0 || !writeAbw(f)) continue;
    const Graph plain = graphOf(false), clustered = graphOf(true);
    EXPECT_TRUE(layerGone());
    ++compared;
    satisfiable += negation == 0;
    EXPECT_EQ(clustered.sons, plain.sons) << f;
    EXPECT_EQ(clustered.accepting, plain.accepting) << f;
    EXPECT_EQ(clustered.run, plain.run) << f;
    EXPECT_EQ(plain.fairLasso, negation == 0) << f;
    EXPECT_EQ(plain.printedRun, plain.fairLasso) << f;
    if (plain.printedRun) {
      EXPECT_TRUE(isAcceptingLasso(plain)) << f;
    }
    if (HasFailure()) break;
  }
  EXPECT_GE(compared, 120);
  EXPECT_GE(satisfiable, 40);
}

} // namespace
