// Checks of models against ABW files, against the framework's BDD PSL
// checker: the automaton of the negation of a generated PSL formula is
// printed as an ABW file and read back by the ABW checks. Incremental SBMC
// finds a path within 30 steps exactly for the properties the checker finds
// false; BMC reports a path only for properties the checker finds false;
// the Miyano-Hayashi graph of the formula's own automaton has an accepting
// run exactly when the formula is satisfiable, the graph built through
// clustered relations is the graph built through the relation itself, and
// an accepting run, when printed, is an accepting lasso of the graph. ABW
// files of small random alternating automata are checked against an
// explicit search of the model's product with the automaton's expansion,
// which all three checks agree with. After each check the layer of the
// location variables is gone, so every check runs again in the same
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
#include <map>
#include <sstream>
#include <string>
#include <tuple>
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

  // A small explicit model over s: initial states, successors and the
  // values of a and b in each state.
  struct Model {
    std::vector<bool> init;
    std::vector<std::vector<int>> next;
    std::vector<bool> a, b;
    std::string text;
  };
  Model explicitModel(bool free) {
    Model m;
    const int n = free ? 4 : 2 + static_cast<int>(rnd(3));
    auto some = [&](bool all) {
      std::vector<bool> in(n);
      for (int i = 0; i < n; ++i)
        in[i] = all || rnd(2) == 0;
      if (std::none_of(in.begin(), in.end(), [](bool x) { return x; })) in[rnd(n)] = true;
      return in;
    };
    auto list = [&](const std::vector<bool>& in) {
      std::string out;
      for (int i = 0; i < n; ++i)
        if (in[i]) out += (out.empty() ? "" : ", ") + std::to_string(i);
      return out;
    };
    m.init = some(free);
    std::ostringstream t;
    t << "MODULE main\nVAR s : 0.." << n - 1 << ";\nASSIGN init(s) := {" << list(m.init)
      << "};\nnext(s) := case\n";
    for (int i = 0; i < n; ++i) {
      const std::vector<bool> to = some(free);
      m.next.emplace_back();
      for (int j = 0; j < n; ++j)
        if (to[j]) m.next.back().push_back(j);
      t << "  s = " << i << " : {" << list(to) << "};\n";
    }
    t << "esac;\nDEFINE\n";
    for (auto* v : {&m.a, &m.b}) {
      // the free model's four states are the four valuations of a and b
      for (int i = 0; i < n; ++i)
        v->push_back(free ? ((v == &m.a ? i : i >> 1) & 1) != 0 : rnd(2) == 0);
      const std::string in = list(*v);
      t << "  " << (v == &m.a ? "a" : "b") << " := " << (in.empty() ? "FALSE" : "s in {" + in + "}")
        << ";\n";
    }
    m.text = t.str();
    return m;
  }

  // A random alternating automaton over a and b: its edges (source,
  // destinations, label), initial conjunctions and accepting states.
  struct Labelled {
    const char* text;
    bool (*holds)(bool a, bool b);
  };
  static const std::vector<Labelled>& labels() {
    static const std::vector<Labelled> all = {
        {"TRUE", [](bool, bool) { return true; }},
        {"a", [](bool a, bool) { return a; }},
        {"!a", [](bool a, bool) { return !a; }},
        {"b", [](bool, bool b) { return b; }},
        {"!b", [](bool, bool b) { return !b; }},
        {"a & !b", [](bool a, bool b) { return a && !b; }},
        {"a | b", [](bool a, bool b) { return a || b; }},
        {"!a -> b", [](bool a, bool b) { return a || b; }},
    };
    return all;
  }
  struct Edge {
    int from;
    std::vector<int> to;
    int label;
  };
  struct Alternating {
    int states = 0;
    std::vector<Edge> edges;
    std::vector<std::vector<int>> initial;
    std::vector<bool> accepting;
  };
  Alternating randomAlternating() {
    Alternating x;
    x.states = 2 + static_cast<int>(rnd(2));
    auto some = [&](int most) {
      std::vector<int> out;
      const int k = 1 + static_cast<int>(rnd(static_cast<unsigned>(most)));
      for (int i = 0; i < k; ++i) {
        const int q = static_cast<int>(rnd(static_cast<unsigned>(x.states)));
        if (std::find(out.begin(), out.end(), q) == out.end()) out.push_back(q);
      }
      return out;
    };
    for (int q = 0; q < x.states; ++q)
      for (int e = static_cast<int>(rnd(3)) + (q == 0 ? 1 : 0); e > 0; --e) {
        const Edge edge{q, some(2), static_cast<int>(rnd(static_cast<unsigned>(labels().size())))};
        // the reader refuses an edge equal to an earlier one
        if (std::none_of(x.edges.begin(), x.edges.end(), [&](const Edge& o) {
              return o.from == q && o.to == edge.to && o.label == edge.label;
            }))
          x.edges.push_back(edge);
      }
    for (int i = 1 + static_cast<int>(rnd(2)); i > 0; --i)
      x.initial.push_back(some(2));
    x.accepting.assign(x.states, false);
    for (int q : some(x.states))
      x.accepting[q] = true;
    return x;
  }
  static std::string abwText(const Alternating& x) {
    std::ostringstream t;
    auto name = [](int q) { return "q" + std::to_string(q); };
    for (const auto& c : x.initial) {
      t << "->";
      for (size_t i = 0; i < c.size(); ++i)
        t << (i == 0 ? " " : " & ") << name(c[i]);
      t << "\n";
    }
    for (const Edge& e : x.edges) {
      t << name(e.from) << " ->";
      for (size_t i = 0; i < e.to.size(); ++i)
        t << (i == 0 ? " " : ", ") << name(e.to[i]);
      t << " Label \"" << labels()[e.label].text << "\"\n";
    }
    t << "AcceptStates";
    bool first = true;
    for (int q = 0; q < x.states; ++q)
      if (x.accepting[q]) {
        t << (first ? " " : ", ") << name(q);
        first = false;
      }
    t << "\n";
    return t.str();
  }

  // Whether the automaton accepts some path of the model: a search of the
  // product of the model with the automaton's subset-and-obligation
  // expansion (a set S of states every branch is in, the subset O of them
  // that still owe a visit to an accepting state) for a reachable node
  // with O empty that lies on a cycle.
  static bool acceptsSomePath(const Model& m, const Alternating& x) {
    using Node = std::tuple<int, unsigned, unsigned>; // model state, S, O
    std::map<Node, int> index;
    std::vector<Node> nodes;
    std::vector<std::vector<int>> succ;
    unsigned acc = 0;
    for (int q = 0; q < x.states; ++q)
      if (x.accepting[q]) acc |= 1u << q;
    auto add = [&](const Node& n) {
      auto [it, fresh] = index.emplace(n, static_cast<int>(nodes.size()));
      if (fresh) {
        nodes.push_back(n);
        succ.emplace_back();
      }
      return it->second;
    };
    for (int s = 0; s < static_cast<int>(m.init.size()); ++s)
      if (m.init[s])
        for (const auto& c : x.initial) {
          unsigned set = 0;
          for (int q : c)
            set |= 1u << q;
          add({s, set, set & ~acc});
        }
    for (size_t i = 0; i < nodes.size(); ++i) {
      const auto [s, S, O] = nodes[i];
      // the edges each member of S can take on the letter of s
      std::vector<int> members;
      std::vector<std::vector<const Edge*>> options;
      for (int q = 0; q < x.states; ++q)
        if (S & (1u << q)) {
          members.push_back(q);
          options.emplace_back();
          for (const Edge& e : x.edges)
            if (e.from == q && labels()[e.label].holds(m.a[s], m.b[s]))
              options.back().push_back(&e);
        }
      std::vector<size_t> pick(members.size(), 0);
      if (std::any_of(options.begin(), options.end(), [](const auto& o) { return o.empty(); }))
        continue; // a branch dies
      for (;;) {
        unsigned S2 = 0, O2 = 0;
        for (size_t k = 0; k < members.size(); ++k) {
          unsigned to = 0;
          for (int q : options[k][pick[k]]->to)
            to |= 1u << q;
          S2 |= to;
          if (O & (1u << members[k])) O2 |= to;
        }
        O2 = (O == 0 ? S2 : O2) & ~acc;
        for (int s2 : m.next[s]) {
          const int j = add({s2, S2, O2});
          succ[i].push_back(j);
        }
        size_t k = 0;
        while (k < pick.size() && ++pick[k] == options[k].size())
          pick[k++] = 0;
        if (k == pick.size()) break;
      }
    }
    // an accepting node that reaches itself
    for (size_t i = 0; i < nodes.size(); ++i) {
      if (std::get<2>(nodes[i]) != 0) continue;
      std::vector<bool> seen(nodes.size(), false);
      std::vector<int> stack(succ[i].begin(), succ[i].end());
      while (!stack.empty()) {
        const int j = stack.back();
        stack.pop_back();
        if (j == static_cast<int>(i)) return true;
        if (seen[j]) continue;
        seen[j] = true;
        stack.insert(stack.end(), succ[j].begin(), succ[j].end());
      }
    }
    return false;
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

TEST_F(AbwCheckOracle, ChecksOfRandomAlternatingAutomataAgreeWithAnExplicitSearch) {
  int compared = 0, accepted = 0, bmcFound = 0, graphs = 0, sbmcFalse = 0, sbmcTrue = 0;
  for (int i = 0; i < 300; ++i) {
    // every fourth model is free, so the graph of the automaton alone is compared too
    const bool free = i % 4 == 0;
    const Model m = explicitModel(free);
    const Alternating x = randomAlternating();
    write("m.smv", m.text);
    write("f.abw", abwText(x));
    exec("reset");
    ASSERT_EQ(exec("read_model -i " + path("m.smv") + "; go; build_boolean_model; bmc_setup"), 0)
        << m.text << printed();
    const bool want = acceptsSomePath(m, x);
    const std::string what = abwText(x) + "on\n" + m.text;
    ++compared;
    accepted += want;
    printed();
    exec("abw_zigzag_inc_bmc -k 12 -o " + path("f.abw"));
    const std::string sbmc = printed();
    ASSERT_NE(sbmc.find("-- terminating with bound"), std::string::npos) << what << sbmc;
    // a verdict when the completeness check or a path ends the search
    // within the bound
    const bool sbmcFound = sbmc.find("  is false") != std::string::npos;
    if (sbmcFound) {
      EXPECT_TRUE(want) << "SBMC found a path no accepting run follows " << what << sbmc;
      ++sbmcFalse;
    }
    if (sbmc.find("  is true") != std::string::npos) {
      EXPECT_FALSE(want) << "SBMC proved no path carries an accepting run " << what << sbmc;
      ++sbmcTrue;
    }
    EXPECT_TRUE(layerGone());
    ASSERT_EQ(exec("abw_check_bmc -k 8 -o " + path("f.abw")), 0) << what;
    const std::string bmc = printed();
    if (bmc.find("  is false") != std::string::npos) {
      EXPECT_TRUE(want) << "BMC found a path no accepting run follows " << what << bmc;
      // the incremental search reaches every bound the classic one does
      EXPECT_TRUE(sbmcFound) << "SBMC missed the path BMC found " << what << bmc << sbmc;
      ++bmcFound;
    }
    EXPECT_TRUE(layerGone());
    if (free) {
      exec("abw_mh_makegraph -o " + path("f.abw"));
      const std::string out = printed();
      ASSERT_NE(out.find("done\n"), std::string::npos) << what << out;
      EXPECT_EQ(out.find("The path is:") != std::string::npos, want) << "graph " << what << out;
      EXPECT_TRUE(layerGone());
      ++graphs;
    }
    if (HasFailure()) break;
  }
  EXPECT_GE(accepted, compared / 5);
  EXPECT_LE(accepted, compared * 4 / 5);
  EXPECT_GE(bmcFound * 10, accepted * 8) << bmcFound << " of " << accepted;
  EXPECT_GE(sbmcFalse, bmcFound);
  EXPECT_GE(sbmcTrue * 10, (compared - accepted) * 7) << sbmcTrue << " of " << compared - accepted;
  EXPECT_EQ(graphs, 75);
}

} // namespace
