// The LTL checker against an explicit-state oracle: random small models
// (a state variable over a few values, an input on some edges, justice or
// compassion conditions) and random formulas with future and past
// operators. The oracle enumerates the lasso paths of the model from its
// initial states up to a length and evaluates the formula on each. A
// violating lasso the oracle finds means the property must be false; a
// property found false must come with a counterexample that is a fair
// lasso of the model (its transitions, its loopback, its fairness) on
// which the formula is false. Some models run with the single-justice
// tableau, the forward algorithm (verdict only) or the cone of influence.
#include "../compile/model_fixture.h"
#include "tessel/core/compile/build/compileBuild.h"
#include "tessel/core/ltl/ltl.h"
#include "tessel/core/prob/PropDbAccessor.h"
#include "tessel/core/prob/prop/Prop.h"
#include "tessel/core/trace/Trace.h"
#include "tessel/core/trace/TraceMgr.h"

#include <algorithm>
#include <functional>
#include <memory>
#include <random>
#include <set>
#include <string>
#include <vector>

namespace {

// ---- Formulas -----------------------------------------------------------------

enum Op { P, Q, NOT, AND, OR, X, F, G, U, Y, Z, O, H, S };

struct Formula {
  Op op;
  std::shared_ptr<Formula> a, b;
};
using FormulaPtr = std::shared_ptr<Formula>;

FormulaPtr mk(Op op, FormulaPtr a = nullptr, FormulaPtr b = nullptr) {
  return std::make_shared<Formula>(Formula{op, std::move(a), std::move(b)});
}

std::string text(const FormulaPtr& f) {
  switch (f->op) {
  case P:
    return "p";
  case Q:
    return "q";
  case NOT:
    return "!(" + text(f->a) + ")";
  case AND:
    return "(" + text(f->a) + " & " + text(f->b) + ")";
  case OR:
    return "(" + text(f->a) + " | " + text(f->b) + ")";
  case U:
    return "(" + text(f->a) + " U " + text(f->b) + ")";
  case S:
    return "(" + text(f->a) + " S " + text(f->b) + ")";
  default:
    break;
  }
  static const char* const names[] = {"", "", "", "", "", "X", "F", "G", "", "Y", "Z", "O", "H"};
  return std::string(names[f->op]) + " (" + text(f->a) + ")";
}

int past_depth(const FormulaPtr& f) {
  if (f == nullptr) return 0;
  const int below = std::max(past_depth(f->a), past_depth(f->b));
  return below + (f->op == Y || f->op == Z || f->op == O || f->op == H || f->op == S ? 1 : 0);
}

FormulaPtr random_formula(std::mt19937& rng, int depth) {
  std::uniform_int_distribution<int> pick(0, depth <= 0 ? 1 : 13);
  const int k = pick(rng);
  switch (k) {
  case 0:
    return mk(P);
  case 1:
    return mk(Q);
  case 2:
    return mk(NOT, random_formula(rng, depth - 1));
  case 3:
    return mk(AND, random_formula(rng, depth - 1), random_formula(rng, depth - 1));
  case 4:
    return mk(OR, random_formula(rng, depth - 1), random_formula(rng, depth - 1));
  case 5:
    return mk(U, random_formula(rng, depth - 1), random_formula(rng, depth - 1));
  case 6:
    return mk(S, random_formula(rng, depth - 1), random_formula(rng, depth - 1));
  default: {
    static const Op unary[] = {X, F, G, Y, Z, O, H};
    return mk(unary[k - 7], random_formula(rng, depth - 1));
  }
  }
}

// ---- Models -------------------------------------------------------------------

struct Edge {
  int to;
  int input; // 0: when i is false, 1: when i is true, 2: always
};

struct Model {
  int n = 0;
  bool has_input = false;
  std::vector<std::vector<Edge>> edges;
  std::vector<bool> init, p, q;
  std::vector<std::vector<bool>> justice;                                  // sets of states
  std::vector<std::pair<std::vector<bool>, std::vector<bool>>> compassion; // (p, q)

  static std::string set_text(const std::vector<bool>& set) {
    std::string r;
    for (std::size_t s = 0; s < set.size(); ++s) {
      if (!set[s]) continue;
      r += (r.empty() ? "" : " | ") + std::string("s = ") + std::to_string(s);
    }
    return r.empty() ? "FALSE" : "(" + r + ")";
  }

  std::string smv() const {
    std::string m = "MODULE main\nVAR s : 0.." + std::to_string(n - 1) + ";\n";
    if (has_input) m += "IVAR i : boolean;\n";
    m += "DEFINE p := " + set_text(p) + "; q := " + set_text(q) + ";\n";
    m += "INIT " + set_text(init) + "\nTRANS\n";
    std::string t;
    for (int s = 0; s < n; ++s) {
      for (const Edge& e : edges[s]) {
        std::string c = "(s = " + std::to_string(s);
        if (e.input == 0) c += " & !i";
        if (e.input == 1) c += " & i";
        c += " & next(s) = " + std::to_string(e.to) + ")";
        t += (t.empty() ? "  " : "  | ") + c + "\n";
      }
    }
    m += t;
    for (const auto& j : justice)
      m += "JUSTICE " + set_text(j) + "\n";
    for (const auto& c : compassion)
      m += "COMPASSION (" + set_text(c.first) + ", " + set_text(c.second) + ")\n";
    return m;
  }

  bool step(int from, int to, int input) const {
    for (const Edge& e : edges[from])
      if (e.to == to && (e.input == 2 || e.input == input || input < 0)) return true;
    return false;
  }
};

std::vector<bool> random_set(std::mt19937& rng, int n, bool non_empty) {
  std::vector<bool> set(n);
  std::bernoulli_distribution coin(0.4);
  for (int s = 0; s < n; ++s)
    set[s] = coin(rng);
  if (non_empty && std::find(set.begin(), set.end(), true) == set.end())
    set[std::uniform_int_distribution<int>(0, n - 1)(rng)] = true;
  return set;
}

Model random_model(std::mt19937& rng) {
  Model m;
  m.n = std::uniform_int_distribution<int>(2, 4)(rng);
  m.has_input = std::bernoulli_distribution(0.5)(rng);
  m.edges.resize(m.n);
  for (int s = 0; s < m.n; ++s) {
    const int k = std::uniform_int_distribution<int>(1, 2)(rng);
    std::set<int> seen;
    for (int e = 0; e < k; ++e) {
      const int to = std::uniform_int_distribution<int>(0, m.n - 1)(rng);
      if (!seen.insert(to).second) continue;
      const int input = m.has_input ? std::uniform_int_distribution<int>(0, 2)(rng) : 2;
      m.edges[s].push_back({to, input});
    }
  }
  m.init = random_set(rng, m.n, true);
  m.p = random_set(rng, m.n, false);
  m.q = random_set(rng, m.n, false);
  switch (std::uniform_int_distribution<int>(0, 3)(rng)) {
  case 1:
    m.justice.push_back(random_set(rng, m.n, true));
    break;
  case 2:
    m.justice.push_back(random_set(rng, m.n, true));
    m.justice.push_back(random_set(rng, m.n, true));
    break;
  case 3:
    m.compassion.emplace_back(random_set(rng, m.n, true), random_set(rng, m.n, true));
    break;
  default:
    break;
  }
  return m;
}

// ---- The oracle ---------------------------------------------------------------

// An ultimately periodic run: states[0..n), then back to states[loop].
struct Lasso {
  std::vector<int> states;
  int loop;
};

// The formula at the start of the run. Past operators see the run unrolled
// until their values repeat with the loop.
bool holds(const Model& m, const FormulaPtr& f, const Lasso& run) {
  const int n = static_cast<int>(run.states.size());
  const int period = n - run.loop;
  const int copies = past_depth(f) + 2;
  const int len = run.loop + copies * period;
  auto state = [&](int i) { return run.states[i < n ? i : run.loop + (i - run.loop) % period]; };
  auto succ = [&](int i) { return i + 1 < len ? i + 1 : len - period; };

  std::function<std::vector<bool>(const FormulaPtr&)> eval = [&](const FormulaPtr& g) {
    std::vector<bool> v(len);
    std::vector<bool> a, b;
    if (g->a) a = eval(g->a);
    if (g->b) b = eval(g->b);
    auto until = [&](const std::vector<bool>& l, const std::vector<bool>& r) {
      std::vector<bool> u = r;
      for (bool changed = true; changed;) {
        changed = false;
        for (int i = len - 1; i >= 0; --i) {
          if (!u[i] && l[i] && u[succ(i)]) u[i] = changed = true;
        }
      }
      return u;
    };
    auto since = [&](const std::vector<bool>& l, const std::vector<bool>& r) {
      std::vector<bool> s(len);
      for (int i = 0; i < len; ++i)
        s[i] = r[i] || (i > 0 && l[i] && s[i - 1]);
      return s;
    };
    const std::vector<bool> all(len, true);
    for (int i = 0; i < len; ++i) {
      switch (g->op) {
      case P:
        v[i] = m.p[state(i)];
        break;
      case Q:
        v[i] = m.q[state(i)];
        break;
      case NOT:
        v[i] = !a[i];
        break;
      case AND:
        v[i] = a[i] && b[i];
        break;
      case OR:
        v[i] = a[i] || b[i];
        break;
      case X:
        v[i] = a[succ(i)];
        break;
      case Y:
        v[i] = i > 0 && a[i - 1];
        break;
      case Z:
        v[i] = i == 0 || a[i - 1];
        break;
      default:
        break;
      }
    }
    switch (g->op) {
    case F:
      return until(all, a);
    case G: {
      std::vector<bool> na(len);
      for (int i = 0; i < len; ++i)
        na[i] = !a[i];
      std::vector<bool> r = until(all, na);
      for (int i = 0; i < len; ++i)
        r[i] = !r[i];
      return r;
    }
    case U:
      return until(a, b);
    case O:
      return since(all, a);
    case H: {
      std::vector<bool> na(len);
      for (int i = 0; i < len; ++i)
        na[i] = !a[i];
      std::vector<bool> r = since(all, na);
      for (int i = 0; i < len; ++i)
        r[i] = !r[i];
      return r;
    }
    case S:
      return since(a, b);
    default:
      return v;
    }
  };
  return eval(f)[0];
}

bool fair(const Model& m, const Lasso& run) {
  auto on_loop = [&](const std::vector<bool>& set) {
    for (std::size_t i = run.loop; i < run.states.size(); ++i)
      if (set[run.states[i]]) return true;
    return false;
  };
  for (const auto& j : m.justice)
    if (!on_loop(j)) return false;
  for (const auto& c : m.compassion)
    if (on_loop(c.first) && !on_loop(c.second)) return false;
  return true;
}

// A fair lasso from an initial state with at most max_len states on which
// the formula is false, if there is one.
bool find_violation(const Model& m, const FormulaPtr& f, int max_len, Lasso* found) {
  std::vector<int> path;
  std::function<bool()> extend = [&]() {
    const int last = path.back();
    for (int loop = 0; loop < static_cast<int>(path.size()); ++loop) {
      if (!m.step(last, path[loop], -1)) continue;
      Lasso run{path, loop};
      if (fair(m, run) && !holds(m, f, run)) {
        *found = run;
        return true;
      }
    }
    if (static_cast<int>(path.size()) == max_len) return false;
    std::set<int> succ;
    for (const Edge& e : m.edges[last])
      succ.insert(e.to);
    for (int t : succ) {
      path.push_back(t);
      if (extend()) return true;
      path.pop_back();
    }
    return false;
  };
  for (int s = 0; s < m.n; ++s) {
    if (!m.init[s]) continue;
    path = {s};
    if (extend()) return true;
  }
  return false;
}

// ---- The checks ---------------------------------------------------------------

class LtlCheckTest : public ModelTest, public ::testing::WithParamInterface<int> {
protected:
  // The model read and its BDD machine built as the pipeline builds it.
  bool build(const Model& m) {
    if (!read_model(m.smv())) return false;
    dba = TesselEnv_prop_db(env);
    return Compile_encode_variables(env, nullptr, false) == 0 &&
           Compile_create_flat_model(env) == 0 && Compile_build_model(env, -1) == 0;
  }

  // The counterexample of the property read back as a lasso over s, with
  // the input values of its transitions (-1 when there is no input).
  Lasso counterexample(Prop_ptr prop, std::vector<int>* inputs) {
    Lasso run{{}, -1};
    const int id = Prop_get_trace(prop);
    EXPECT_GT(id, 0);
    if (id <= 0) return run;
    Trace_ptr trace = TraceMgr_get_trace_at_index(TesselEnv_traces(env), id - 1);
    node_ptr s = name("s");
    node_ptr i = name("i");
    int pos = 0;
    for (TraceIter step = Trace_first_iter(trace); !TraceIter_is_end(step);
         step = TraceIter_get_next(step), ++pos) {
      node_ptr v = Trace_step_get_value(trace, step, s);
      EXPECT_NE(nullptr, v);
      run.states.push_back(v == nullptr ? 0 : node_get_int(v));
      if (pos > 0) {
        node_ptr iv =
            Trace_symbol_in_language(trace, i) ? Trace_step_get_value(trace, step, i) : nullptr;
        inputs->push_back(iv == nullptr ? -1 : (ExprMgr_is_true(exprs, iv) ? 1 : 0));
      }
      if (Trace_step_is_loopback(trace, step) && run.loop < 0) run.loop = pos;
    }
    // The last state repeats the loop's first: the run proper ends before.
    if (run.loop >= 0 && !run.states.empty()) {
      EXPECT_EQ(run.states[run.loop], run.states.back());
      run.states.pop_back();
    }
    return run;
  }

  PropDbAccessor_ptr dba = nullptr;
};

TEST_P(LtlCheckTest, VerdictsAgreeWithLassoOracle) {
  std::mt19937 rng(1000 + GetParam());
  const Model m = random_model(rng);
  ASSERT_TRUE(build(m)) << m.smv();
  const int variant = GetParam() % 4;
  if (variant == 1) set_ltl2smv_single_justice(opts);
  if (variant == 2) set_oreg_justice_emptiness_bdd_algorithm(opts, 1);
  if (variant == 3) set_cone_of_influence(opts);
  // Without compassion the forward algorithm gives the verdict only.
  const bool expect_trace = variant != 2 || !m.compassion.empty();

  const int layers = NodeList_get_length(SymbTable_get_layers(st));
  for (int k = 0; k < 8; ++k) {
    const FormulaPtr f = random_formula(rng, 3);
    SCOPED_TRACE(m.smv() + "LTLSPEC " + text(f));
    const int index = PropDbAccessor_prop_parse_and_add(dba, st, text(f).c_str(), Prop_Ltl, Nil);
    ASSERT_GE(index, 0) << errors_text();
    Prop_ptr prop = PropDbAccessor_get_prop_at_index(dba, index);
    ASSERT_EQ(0, protect([&] { Prop_verify(prop); })) << errors_text();
    const std::string out = output();
    Lasso violation;
    const bool oracle_false = find_violation(m, f, 7, &violation);
    if (oracle_false) {
      EXPECT_EQ(Prop_False, Prop_get_status(prop))
          << "violated on a lasso of " << violation.states.size() << " states looping to "
          << violation.loop;
    }
    if (Prop_get_status(prop) == Prop_True) {
      EXPECT_NE(std::string::npos, out.find("is true\n")) << out;
      continue;
    }
    ASSERT_EQ(Prop_False, Prop_get_status(prop));
    EXPECT_NE(std::string::npos, out.find("is false\n")) << out;
    if (!expect_trace) {
      EXPECT_EQ(0, Prop_get_trace(prop));
      continue;
    }
    std::vector<int> inputs;
    const Lasso run = counterexample(prop, &inputs);
    ASSERT_GE(run.loop, 0) << "no loopback";
    ASSERT_LT(run.loop, static_cast<int>(run.states.size()));
    EXPECT_TRUE(m.init[run.states[0]]);
    for (std::size_t t = 0; t + 1 < run.states.size(); ++t)
      EXPECT_TRUE(m.step(run.states[t], run.states[t + 1], inputs[t])) << "step " << t;
    EXPECT_TRUE(m.step(run.states.back(), run.states[run.loop], inputs.back())) << "loop";
    EXPECT_TRUE(fair(m, run));
    EXPECT_FALSE(holds(m, f, run));
  }
  // Every tableau layer has gone again.
  EXPECT_EQ(layers, NodeList_get_length(SymbTable_get_layers(st)));
}

INSTANTIATE_TEST_SUITE_P(RandomModels, LtlCheckTest, ::testing::Range(0, 40));

// The oracle itself on runs whose values are known.
TEST(LtlLassoOracle, PastAndFutureOnKnownRuns) {
  Model m;
  m.n = 3;
  m.p = {true, false, false};
  m.q = {false, true, false};
  // 0 1 (2 1)^w
  const Lasso run{{0, 1, 2}, 1};
  EXPECT_TRUE(holds(m, mk(P), run));
  EXPECT_TRUE(holds(m, mk(X, mk(Q)), run));
  EXPECT_TRUE(holds(m, mk(G, mk(F, mk(Q))), run));
  EXPECT_FALSE(holds(m, mk(F, mk(G, mk(Q))), run));
  EXPECT_TRUE(holds(m, mk(G, mk(O, mk(P))), run));         // p once, at 0
  EXPECT_TRUE(holds(m, mk(F, mk(H, mk(P))), run));         // at 0
  EXPECT_FALSE(holds(m, mk(G, mk(F, mk(H, mk(P)))), run)); // never again from 1
  EXPECT_TRUE(holds(m, mk(G, mk(OR, mk(P), mk(Y, mk(O, mk(P))))), run));
  EXPECT_FALSE(holds(m, mk(G, mk(OR, mk(P), mk(Y, mk(NOT, mk(P))))), run));
  EXPECT_TRUE(holds(m, mk(Z, mk(Q)), run)); // no previous state
  EXPECT_FALSE(holds(m, mk(Y, mk(Q)), run));
  EXPECT_TRUE(holds(m, mk(U, mk(NOT, mk(Q)), mk(Q)), run));
  EXPECT_TRUE(holds(m, mk(G, mk(OR, mk(NOT, mk(Q)), mk(S, mk(NOT, mk(P)), mk(P)))), run));
  EXPECT_TRUE(holds(m, mk(F, mk(AND, mk(Q), mk(Y, mk(Y, mk(Q))))), run));
}

} // namespace
