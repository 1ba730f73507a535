// The executors of infinite traces over small untimed models: the edge
// cases with their messages, a differential of the complete executor
// against z3 on generated lassos (every loop pass quantified in the
// query), and the properties of the partial executor's completions.
#include "timed_trace_fixture.h"

#include "caldra/core/quorix/enc/QrxEnc.h"
#include "caldra/core/time/infinite_trace/exec/InfiniteTraceExecutors.h"

#include "tessel/core/compile/symb_table/SymbTable.h"
#include "tessel/core/enc/bdd/BddEnc.h"
#include "tessel/core/trace/exec/CompleteTraceExecutor.h"
#include "tessel/core/trace/exec/PartialTraceExecutor.h"

#include <algorithm>
#include <cstdio>
#include <random>
#include <regex>
#include <string>
#include <vector>

#include <z3++.h>

namespace {

// The text against a literal pattern in which "%L" stands for a number
// from 1 on.
bool matches(const std::string& text, const std::string& pattern) {
  std::string re;
  for (char c : pattern) {
    if (std::string("\\^$.|?*+()[]{}").find(c) != std::string::npos) re += '\\';
    re += c;
  }
  for (std::size_t at; (at = re.find("%L")) != std::string::npos;)
    re.replace(at, 2, "[1-9][0-9]*");
  return std::regex_match(text, std::regex(re));
}

class InfiniteExecTest : public TimedTraceTest {
public:
  void load(const std::string& model) {
    ASSERT_EQ(read(model, "flatten_hierarchy; encode_variables; build_flat_model"), 0) << printed();
    enc = QrxEnc_create(static_cast<BddEnc_ptr>(TesselEnv_get_value(env, ENV_BDD_ENCODER)), true);
    BaseEnc_commit_layer(BASE_ENC(enc), "model");
    SexpFsm_ptr fsm = TesselEnv_sexp_fsm(env);
    complete = CompleteInfiniteTraceExecutor_create(fsm, enc);
    partial = PartialInfiniteTraceExecutor_create(fsm, enc, false);
    partial_r = PartialInfiniteTraceExecutor_create(fsm, enc, true);
    for (BaseTraceExecutor_ptr e : executors()) {
      BaseTraceExecutor_set_output_stream(e, out);
      BaseTraceExecutor_set_error_stream(e, out);
    }
    printed();
  }
  void TearDown() override {
    for (BaseTraceExecutor_ptr e : executors())
      if (e != nullptr) BaseTraceExecutor_destroy(e);
    complete = nullptr;
    partial = partial_r = nullptr;
    if (enc != nullptr) QrxEnc_destroy(enc);
    enc = nullptr;
    TimedTraceTest::TearDown();
  }
  std::vector<BaseTraceExecutor_ptr> executors() { return {complete, partial, partial_r}; }
  // What the executors wrote since the last call.
  std::string written() {
    std::fflush(out);
    std::rewind(out);
    std::string text;
    for (int c; (c = std::fgetc(out)) != EOF;)
      text += static_cast<char>(c);
    std::fclose(out);
    out = std::tmpfile();
    for (BaseTraceExecutor_ptr e : executors())
      if (e != nullptr) {
        BaseTraceExecutor_set_output_stream(e, out);
        BaseTraceExecutor_set_error_stream(e, out);
      }
    return text;
  }
  bool run(Trace_ptr t, int* steps = nullptr) {
    return CompleteTraceExecutor_execute(complete, t, steps);
  }
  Trace_ptr complete_it(Trace_ptr t, bool restart, int* steps = nullptr) {
    return PartialTraceExecutor_execute(restart ? partial_r : partial, t, nullptr, steps);
  }
  // A lasso over the symbols with the values' texts per step ("" leaves a
  // symbol unassigned) and the loopback at `loop` (0: none).
  InfiniteTrace_ptr lasso(std::initializer_list<const char*> names, NodeList_ptr diverging,
                          const std::vector<std::vector<std::string>>& steps, int loop) {
    std::vector<const char*> ns(names);
    InfiniteTrace_ptr t = InfiniteTrace_create(st(), "l", TRACE_TYPE_COUNTEREXAMPLE, symbols(names),
                                               diverging, false, false);
    for (std::size_t k = 0; k < steps.size(); ++k) {
      if (k > 0) Trace_append_step(TRACE(t));
      for (std::size_t j = 0; j < ns.size(); ++j)
        if (!steps[k][j].empty()) put(TRACE(t), static_cast<int>(k) + 1, ns[j], steps[k][j]);
    }
    if (loop != 0) Trace_step_force_loopback(TRACE(t), step(TRACE(t), loop));
    return t;
  }

  QrxEnc_ptr enc = nullptr;
  CompleteTraceExecutor_ptr complete = nullptr;
  PartialTraceExecutor_ptr partial = nullptr, partial_r = nullptr;
  std::FILE* out = std::tmpfile();
};

TEST_F(InfiniteExecTest, EdgeCasesAndTheirMessages) {
  load("MODULE main\nVAR d : integer; x : 0..2;\nIVAR u : 0..1;\n"
       "INIT d = 0 & x = 0\n"
       "TRANS next(d) = case d < 6 : d + 2; TRUE : d; esac\n"
       "TRANS next(x) = x\n");
  NodeList_ptr div = symbols({"d"});
  struct Case {
    std::vector<std::vector<std::string>> steps; // d, x, u
    int loop;
    bool accepted;
    std::string message; // %L: some loop pass from 1 on
  } cases[] = {
      {{{"0", "0", ""}}, 0, true, "-- Trace execution completed succesfully(1 steps performed).\n"},
      {{{"1", "0", ""}}, 0, false, "-- Trace execution failed!(0 steps performed).\n"},
      {{{"0", "0", ""}, {"d + 2", "0", "1"}, {"d + 2", "1", "0"}},
       0,
       false,
       "-- Trace execution failed!(2 steps performed).\n"},
      // The loop adds 2 in every pass, but d stops growing at 6.
      {{{"0", "0", ""}, {"d + 2", "0", "1"}, {"d + 2", "0", "0"}},
       2,
       false,
       "-- Trace execution failed!loop iteration %L failed, transition from 3 to 4.\n"},
      // A loop that keeps d is a run once d has reached 6.
      {{{"0", "0", ""},
        {"d + 2", "0", "1"},
        {"d + 2", "0", "0"},
        {"d + 2", "0", "0"},
        {"d", "0", "0"}},
       4,
       true,
       "-- Trace execution completed succesfully(5 steps performed).\n"},
      // The last step is never a loopback: a mark there leaves a finite trace.
      {{{"0", "0", ""}, {"d + 2", "0", "1"}},
       2,
       true,
       "-- Trace execution completed succesfully(2 steps performed).\n"},
      // A loop transition broken already in the first pass.
      {{{"0", "0", ""}, {"d + 2", "0", "1"}, {"d + 2", "0", "0"}, {"d + 2", "1", "0"}},
       2,
       false,
       "-- Trace execution failed!loop iteration 0 failed, transition from 3 to 4.\n"},
      // A partial trace is refused.
      {{{"0", "", ""}}, 0, false, "This executor does not support partial traces.\n"},
  };
  for (const Case& c : cases) {
    InfiniteTrace_ptr t = lasso({"d", "x", "u"}, div, c.steps, c.loop);
    EXPECT_EQ(run(TRACE(t)), c.accepted) << c.message;
    const std::string text = written();
    EXPECT_TRUE(matches(text, c.message)) << text << " vs " << c.message;
    Trace_destroy(TRACE(t));
  }
  // The layer of the loop index is gone after every check.
  EXPECT_EQ(SymbTable_get_layer(st(), "infinite_trace_loop_idx_layer"), nullptr);
}

} // namespace

namespace {

// A generated model: d diverges (an integer, or a real counted in halves),
// x : 0..2 moves by its own rule, the input u : 0..1 may drive d.
struct GenModel {
  bool real = false;
  int d_rule = 0; // 0: d + a, 1: d + a while d < k, 2: d + a when u = 1
  int a = 1, k = 4;
  int x_rule = 0; // 0: x kept, 1: x cycles, 2: x free

  // A number of units as a constant of d's type.
  std::string num(int v) const {
    if (!real) return std::to_string(v);
    return (v < 0 ? "-" : "") + std::to_string(std::abs(v) / 2) + (v % 2 != 0 ? ".5" : ".0");
  }
  std::string text() const {
    std::string m = std::string("MODULE main\nVAR d : ") + (real ? "real" : "integer") +
                    "; x : 0..2;\nIVAR u : 0..1;\nINIT x = 0 & d >= " + num(0) +
                    "\nTRANS next(d) = ";
    const std::string grown = "d + " + num(a);
    if (d_rule == 0) m += grown;
    if (d_rule == 1) m += "case d < " + num(k) + " : " + grown + "; TRUE : d; esac";
    if (d_rule == 2) m += "case u = 1 : " + grown + "; TRUE : d; esac";
    m += "\n";
    if (x_rule == 0) m += "TRANS next(x) = x\n";
    if (x_rule == 1) m += "TRANS next(x) = (x + 1) mod 3\n";
    return m;
  }
  // The transition in units (u is the input of the transition).
  bool trans(int x, int d, int u, int x2, int d2) const {
    int expected = d + a;
    if (d_rule == 1 && !(d < k)) expected = d;
    if (d_rule == 2 && u != 1) expected = d;
    if (d2 != expected) return false;
    if (x_rule == 0) return x2 == x;
    if (x_rule == 1) return x2 == (x + 1) % 3;
    return true;
  }
  template <typename Expr>
  Expr trans(z3::context& c, Expr x, Expr d, Expr u, Expr x2, Expr d2) const {
    auto unit = [&](int v) { return real ? c.real_val(v, 2) : c.int_val(v); };
    Expr grown = d + unit(a);
    Expr next_d = d_rule == 0   ? grown
                  : d_rule == 1 ? z3::ite(d < unit(k), grown, d)
                                : z3::ite(u == 1, grown, d);
    Expr rule = x_rule == 0 ? x2 == x : x_rule == 1 ? x2 == (x + 1) % 3 : c.bool_val(true);
    return d2 == next_d && rule;
  }
};

// A lasso in units: the first value of d, then what each step adds to
// d, x and u per step (u of step 1 unused), the loopback step (0: none).
struct GenLasso {
  int base = 0;
  std::vector<int> adds, x, u;
  int loop = 0;
  int n() const { return static_cast<int>(x.size()); }
  // d at step k (1-based) in loop pass p (p counts only in the loop).
  int d_at(int k, int p) const {
    int v = base;
    for (int j = 2; j <= k; ++j)
      v += adds[j - 1];
    if (loop != 0 && k > loop) {
      int inc = 0;
      for (int j = loop + 1; j <= n(); ++j)
        inc += adds[j - 1];
      v += p * inc;
    }
    return v;
  }
};

GenModel generate_model(std::mt19937& rng) {
  auto pick = [&](int n) { return static_cast<int>(rng() % static_cast<unsigned>(n)); };
  GenModel m;
  m.real = pick(2) == 0;
  m.d_rule = pick(3);
  m.a = pick(3);
  m.k = 2 + pick(6);
  m.x_rule = pick(3);
  return m;
}

// Half the lassos follow the model in their first pass, the others take
// random values; a few of the first are broken at one step.
GenLasso generate_lasso(std::mt19937& rng, const GenModel& m) {
  auto pick = [&](int n) { return static_cast<int>(rng() % static_cast<unsigned>(n)); };
  GenLasso l;
  const int n = 1 + pick(5);
  const bool follow = pick(2) == 0;
  l.base = follow ? 0 : pick(3);
  int d = l.base, x = 0;
  for (int k = 1; k <= n; ++k) {
    const int u = pick(2);
    int add = pick(4), x2 = pick(3);
    if (follow && k > 1) {
      for (int cand = 0; cand < 3; ++cand) {
        const int xc = (x2 + cand) % 3;
        bool found = false;
        for (int dd : {0, m.a})
          if (m.trans(x, d, u, xc, d + dd)) {
            add = dd, x2 = xc, found = true;
            break;
          }
        if (found) break;
      }
    }
    if (k == 1) x2 = follow ? 0 : x2;
    l.adds.push_back(k == 1 ? 0 : add);
    l.x.push_back(x2);
    l.u.push_back(u);
    if (k > 1) d += add;
    x = x2;
  }
  if (follow && pick(5) == 0) l.x[pick(n)] = (l.x[pick(n)] + 1) % 3;
  l.loop = n > 1 && pick(4) != 0 ? 1 + pick(n - 1) : 0;
  return l;
}

// Whether the lasso is a run for z3: the stem holds, and for every pass
// L >= 0 the loop's transitions hold. `x_free` steps leave x to z3.
bool oracle(const GenModel& m, const GenLasso& l, const std::vector<bool>& x_free = {}) {
  z3::context c;
  z3::solver s(c);
  z3::expr L = c.int_const("L");
  auto unit = [&](int v) { return m.real ? c.real_val(v, 2) : c.int_val(v); };
  std::vector<z3::expr> xs;
  for (int k = 1; k <= l.n(); ++k) {
    if (!x_free.empty() && x_free[k - 1]) {
      z3::expr v = c.int_const(("x" + std::to_string(k)).c_str());
      s.add(v >= 0 && v <= 2);
      xs.push_back(v);
    } else {
      xs.push_back(c.int_val(l.x[k - 1]));
    }
  }
  // d at step k in pass p, as a term.
  auto d = [&](int k, const z3::expr& p) {
    int inc = 0;
    if (l.loop != 0)
      for (int j = l.loop + 1; j <= l.n(); ++j)
        inc += l.adds[j - 1];
    z3::expr v = unit(l.d_at(k, 0));
    if (l.loop != 0 && k > l.loop) v = v + (m.real ? z3::to_real(p) : p) * unit(inc);
    return v;
  };
  z3::expr zero = c.int_val(0);
  s.add(xs[0] == 0 && d(1, zero) >= unit(0));
  const int stem_end = l.loop != 0 ? l.loop + 1 : l.n();
  for (int k = 2; k <= stem_end; ++k)
    s.add(m.trans(c, xs[k - 2], d(k - 1, zero), c.int_val(l.u[k - 1]), xs[k - 1], d(k, zero)));
  if (l.loop != 0) {
    z3::expr passes = c.bool_val(true);
    for (int k = l.loop + 2; k <= l.n(); ++k)
      passes =
          passes && m.trans(c, xs[k - 2], d(k - 1, L), c.int_val(l.u[k - 1]), xs[k - 1], d(k, L));
    passes = passes && m.trans(c, xs[l.n() - 1], d(l.n(), L), c.int_val(l.u[l.loop]), xs[l.loop],
                               d(l.loop + 1, L + 1));
    s.add(z3::forall(L, z3::implies(L >= 0, passes)));
  }
  const z3::check_result r = s.check();
  EXPECT_NE(r, z3::unknown);
  return r == z3::sat;
}

class InfiniteExecDiffTest : public InfiniteExecTest {
public:
  // The lasso as a trace of the loaded model (x at the `x_free` steps
  // left out).
  InfiniteTrace_ptr build(const GenModel& m, const GenLasso& l,
                          const std::vector<bool>& x_free = {}) {
    std::vector<std::vector<std::string>> steps;
    for (int k = 1; k <= l.n(); ++k) {
      const int add = l.adds[k - 1];
      const std::string dv = k == 1 ? m.num(l.base) : add == 0 ? "d" : "d + " + m.num(add);
      const bool free = !x_free.empty() && x_free[k - 1];
      steps.push_back(
          {dv, free ? "" : std::to_string(l.x[k - 1]), k == 1 ? "" : std::to_string(l.u[k - 1])});
    }
    return lasso({"d", "x", "u"}, symbols({"d"}), steps, l.loop);
  }
  void fresh(bool& first) {
    if (!first) {
      TearDown();
      SetUp();
    }
    first = false;
  }
};

TEST_F(InfiniteExecDiffTest, CompleteExecutorAcceptsWhatZ3Accepts) {
  std::mt19937 rng(20261229);
  int lassos = 0, accepted = 0, loop_refusals = 0;
  bool first = true;
  for (int round = 0; round < 60; ++round) {
    const GenModel m = generate_model(rng);
    fresh(first);
    load(m.text());
    for (int j = 0; j < 10; ++j) {
      const GenLasso l = generate_lasso(rng, m);
      InfiniteTrace_ptr t = build(m, l);
      const bool ran = run(TRACE(t));
      const std::string text = written();
      ++lassos;
      accepted += ran ? 1 : 0;
      EXPECT_EQ(ran, oracle(m, l)) << m.text() << text;
      std::smatch what;
      static const std::regex loop_failure(
          "-- Trace execution failed!loop iteration ([0-9]+) failed, transition from ([0-9]+) to "
          "([0-9]+)\\.\n");
      if (std::regex_match(text, what, loop_failure)) {
        // The reported pass's values break the transition.
        ++loop_refusals;
        const int p = std::stoi(what[1]), from = std::stoi(what[2]), to = std::stoi(what[3]);
        ASSERT_EQ(to, from + 1) << text;
        const bool closing = to == l.n() + 1;
        const int target = closing ? l.loop + 1 : to;
        EXPECT_FALSE(m.trans(l.x[from - 1], l.d_at(from, p), l.u[target - 1], l.x[target - 1],
                             l.d_at(target, closing ? p + 1 : p)))
            << m.text() << text;
      }
      Trace_destroy(TRACE(t));
    }
  }
  EXPECT_EQ(lassos, 600);
  EXPECT_GT(accepted, 100);
  EXPECT_GT(lassos - accepted, 100);
  EXPECT_GT(loop_refusals, 30);
  EXPECT_EQ(SymbTable_get_layer(st(), "infinite_trace_loop_idx_layer"), nullptr);
}

// Completions of the generated lassos with x left out at random steps, on
// models where x follows a rule (so a completion is unique): with and
// without restart the same trace, keeping every given value, accepted by
// the complete executor; and none exactly when z3 finds no values for the
// missing x over the stem and every loop pass.
TEST_F(InfiniteExecDiffTest, PartialExecutorCompletesWhatZ3Completes) {
  std::mt19937 rng(1229);
  int lassos = 0, completed = 0, cut = 0;
  bool first = true;
  for (int round = 0; round < 30; ++round) {
    GenModel m = generate_model(rng);
    m.x_rule = static_cast<int>(rng() % 2);
    fresh(first);
    load(m.text());
    for (int j = 0; j < 10; ++j) {
      const GenLasso l = generate_lasso(rng, m);
      std::vector<bool> x_free;
      for (int k = 0; k < l.n(); ++k)
        x_free.push_back(rng() % 2 == 0);
      InfiniteTrace_ptr t = build(m, l, x_free);
      const bool expected = oracle(m, l, x_free);
      int steps = -1;
      Trace_ptr plain = complete_it(TRACE(t), false, &steps);
      const std::string said = written();
      Trace_ptr restarted = complete_it(TRACE(t), true);
      const std::string said_r = written();
      ++lassos;
      ASSERT_EQ(plain != nullptr, expected) << m.text() << said;
      ASSERT_EQ(restarted != nullptr, expected) << m.text() << said_r;
      const std::string verdict =
          expected ? "-- Trace was succesfully completed.\n" : "-- Trace could not be completed.\n";
      EXPECT_TRUE(said.size() >= verdict.size() &&
                  said.compare(said.size() - verdict.size(), verdict.size(), verdict) == 0)
          << said;
      EXPECT_TRUE(said_r.size() >= verdict.size() &&
                  said_r.compare(said_r.size() - verdict.size(), verdict.size(), verdict) == 0)
          << said_r;
      if (expected) {
        ++completed;
        EXPECT_EQ(steps, l.n() - 1);
        cut += std::count(x_free.begin(), x_free.end(), false) > 1 ? 1 : 0;
        ASSERT_EQ(Trace_get_length(plain), Trace_get_length(TRACE(t)));
        ASSERT_EQ(Trace_get_length(restarted), Trace_get_length(TRACE(t)));
        for (int k = 1; k <= l.n(); ++k)
          for (const char* name : {"d", "x", "u"}) {
            node_ptr v = e(name);
            node_ptr given = Trace_symbol_is_assigned(TRACE(t), step(TRACE(t), k), v)
                                 ? Trace_step_get_value(TRACE(t), step(TRACE(t), k), v)
                                 : Nil;
            node_ptr got = Trace_step_get_value(plain, step(plain, k), v);
            if (given != Nil) {
              EXPECT_EQ(got, given) << name << " at " << k;
            }
            EXPECT_EQ(Trace_step_get_value(restarted, step(restarted, k), v), got)
                << name << " at " << k;
          }
        for (Trace_ptr c : {plain, restarted}) {
          EXPECT_TRUE(run(c)) << m.text() << written();
          written();
        }
      }
      if (plain != nullptr) Trace_destroy(plain);
      if (restarted != nullptr) Trace_destroy(restarted);
      Trace_destroy(TRACE(t));
    }
  }
  EXPECT_EQ(lassos, 300);
  EXPECT_GT(completed, 60);
  EXPECT_GT(lassos - completed, 60);
  EXPECT_GT(cut, 30);
}

TEST_F(InfiniteExecTest, PartialTraceFromAStateThatIsNotInitial) {
  load("MODULE main\nVAR x : 0..2;\nINIT x = 0\n");
  InfiniteTrace_ptr t = lasso({"x"}, nullptr, {{"1"}, {""}}, 0);
  int steps = -1;
  EXPECT_EQ(complete_it(TRACE(t), true, &steps), nullptr);
  EXPECT_EQ(steps, 0);
  EXPECT_EQ(written(),
            "Error: starting state is not initial state\n-- Trace could not be completed.\n");
  Trace_destroy(TRACE(t));
}

} // namespace
