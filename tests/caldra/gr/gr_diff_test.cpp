// Guided reachability against an explicit breadth-first search written here:
// generated models of Boolean state variables and one input, with random
// strategies (sequences, unions, stars with and without bounds) and the
// switches -u, -s, -S and -R. With the completion the stored states are exactly
// the explicit reachable states, without it a subset; invariant verdicts
// match the search, none is true without the completion, and every
// counterexample is checked by evaluating the model along it: it ends in a
// violating state or, for a generalised invariant (one over next values),
// with a violating step. The leaf
// machines with implicit frame conditions give the plain images.
#include "../compile/caldra_env_fixture.h"

#include "caldra/core/gr/GRDisjunct.h"
#include "caldra/core/gr/GREnv.h"
#include "caldra/core/gr/gr.h"
#include "caldra/core/gr/grUtils.h"

#include "tessel/core/enc/bdd/BddEnc.h"
#include "tessel/core/fsm/bdd/BddFsm.h"
#include "tessel/core/prob/PropDbAccessor.h"
#include "tessel/core/prob/prop/Prop.h"
#include "tessel/core/trace/Trace.h"
#include "tessel/core/trace/TraceMgr.h"
#include "tessel/core/utils/OptsHandler.h"

#include <gtest/gtest.h>

#include <random>
#include <set>
#include <string>
#include <vector>

namespace {

// A Boolean expression over the state bits (and the input, bit n).
struct Expr {
  int op = 0; // 0 var, 1 not, 2 and, 3 or, 4 xor, 5 const
  int var = 0;
  bool value = false;
  std::vector<Expr> args;
  bool eval(unsigned s) const {
    switch (op) {
    case 0:
      return (s >> var) & 1u;
    case 1:
      return !args[0].eval(s);
    case 2:
      return args[0].eval(s) && args[1].eval(s);
    case 3:
      return args[0].eval(s) || args[1].eval(s);
    case 4:
      return args[0].eval(s) != args[1].eval(s);
    default:
      return value;
    }
  }
  std::string text(int n) const {
    switch (op) {
    case 0:
      if (var == n) return "i";
      if (var > n) return "next(b" + std::to_string(var - n - 1) + ")";
      return "b" + std::to_string(var);
    case 1:
      return "!(" + args[0].text(n) + ")";
    case 2:
      return "(" + args[0].text(n) + " & " + args[1].text(n) + ")";
    case 3:
      return "(" + args[0].text(n) + " | " + args[1].text(n) + ")";
    case 4:
      return "(" + args[0].text(n) + " xor " + args[1].text(n) + ")";
    default:
      return value ? "TRUE" : "FALSE";
    }
  }
};

struct Model {
  int n = 0;
  std::vector<Expr> next;   // over state bits and the input
  std::vector<int> init;    // -1 free, else the value
  std::vector<Expr> invars; // over state bits
  std::vector<Expr> steps;  // generalised: state bits, the input and next bits
  std::vector<Expr> guards; // over state bits and the input
  std::string text;
  unsigned successor(unsigned s, bool i) const {
    const unsigned si = s | (i ? 1u << n : 0u);
    unsigned t = 0;
    for (int k = 0; k < n; ++k)
      if (next[k].eval(si)) t |= 1u << k;
    return t;
  }
  bool initial(unsigned s) const {
    for (int k = 0; k < n; ++k)
      if (init[k] >= 0 && static_cast<int>((s >> k) & 1u) != init[k]) return false;
    return true;
  }
};

class Gen {
public:
  explicit Gen(unsigned seed) : rng_(seed) {}
  int pick(int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng_); }
  Expr expr(int vars, int depth) {
    Expr e;
    if (depth == 0 || pick(0, 3) == 0) {
      e.op = pick(0, 9) == 0 ? 5 : 0;
      e.var = pick(0, vars - 1);
      e.value = pick(0, 1) == 1;
      return e;
    }
    e.op = pick(1, 4);
    e.args.push_back(expr(vars, depth - 1));
    if (e.op != 1) e.args.push_back(expr(vars, depth - 1));
    return e;
  }
  Model model() {
    Model m;
    m.n = pick(3, 7);
    std::string t = "MODULE main\nVAR\n";
    for (int k = 0; k < m.n; ++k)
      t += "  b" + std::to_string(k) + " : boolean;\n";
    t += "IVAR i : boolean;\nASSIGN\n";
    for (int k = 0; k < m.n; ++k) {
      m.init.push_back(pick(0, 3) == 0 ? -1 : pick(0, 1));
      if (m.init[k] >= 0)
        t += "  init(b" + std::to_string(k) + ") := " + (m.init[k] ? "TRUE" : "FALSE") + ";\n";
      // Some bits keep their value under some guards.
      Expr e = pick(0, 2) == 0 ? var(k) : expr(m.n + 1, 3);
      if (pick(0, 2) == 0) {
        Expr keep;
        keep.op = 3;
        Expr both;
        both.op = 2;
        both.args = {var(m.n), e};
        Expr other;
        other.op = 2;
        Expr ni;
        ni.op = 1;
        ni.args = {var(m.n)};
        other.args = {ni, var(k)};
        keep.args = {both, other};
        e = keep;
      }
      m.next.push_back(e);
      t += "  next(b" + std::to_string(k) + ") := " + e.text(m.n) + ";\n";
    }
    const int ninv = pick(1, 3);
    for (int k = 0; k < ninv; ++k) {
      m.invars.push_back(expr(m.n, 2));
      t += "INVARSPEC " + m.invars.back().text(m.n) + "\n";
    }
    if (pick(0, 1) == 1) {
      m.steps.push_back(expr(2 * m.n + 1, 2));
      t += "INVARSPEC " + m.steps.back().text(m.n) + "\n";
    }
    for (int k = 0; k < 3; ++k)
      m.guards.push_back(expr(m.n + 1, 2));
    m.text = t;
    return m;
  }
  std::string strategy(const Model& m, int depth) {
    const int c = depth == 0 ? 0 : pick(0, 4);
    switch (c) {
    case 1:
      return strategy(m, depth - 1) + " ; " + strategy(m, depth - 1);
    case 2:
      return "{" + strategy(m, depth - 1) + "} | {" + strategy(m, depth - 1) + "}";
    case 3:
      return "{" + strategy(m, depth - 1) + "}[*]";
    case 4:
      return "{" + strategy(m, depth - 1) + "}[*" + std::to_string(pick(1, 3)) + "]";
    default:
      return "{" + m.guards[pick(0, 2)].text(m.n) + "}";
    }
  }

private:
  static Expr var(int v) {
    Expr e;
    e.var = v;
    return e;
  }
  std::mt19937 rng_;
};

std::set<unsigned> explicit_reachable(const Model& m) {
  std::set<unsigned> seen;
  std::vector<unsigned> todo;
  for (unsigned s = 0; s < (1u << m.n); ++s)
    if (m.initial(s) && seen.insert(s).second) todo.push_back(s);
  while (!todo.empty()) {
    const unsigned s = todo.back();
    todo.pop_back();
    for (bool i : {false, true}) {
      const unsigned t = m.successor(s, i);
      if (seen.insert(t).second) todo.push_back(t);
    }
  }
  return seen;
}

class GrDiffTest : public CaldraEnvTest {
public:
  GrDiffTest() { extended_commands = true; }

  // The BDD of one explicit state.
  bdd_ptr state_bdd(const Model& m, unsigned s) {
    std::string t = "TRUE";
    for (int k = 0; k < m.n; ++k)
      t += std::string(" & ") + ((s >> k) & 1u ? "" : "!") + "b" + std::to_string(k);
    return BddEnc_expr_to_bdd(TesselEnv_bdd_enc(env), flat(t), Nil);
  }
  // Whether the set holds exactly (or, with subset, only) the explicit states.
  ::testing::AssertionResult matches(const Model& m, bdd_ptr set, const std::set<unsigned>& ref,
                                     bool subset) {
    DDMgr_ptr dd = TesselEnv_dd(env);
    for (unsigned s = 0; s < (1u << m.n); ++s) {
      bdd_ptr b = state_bdd(m, s);
      const bool in = bdd_intersected(dd, b, set);
      bdd_free(dd, b);
      if (in && ref.count(s) == 0) return ::testing::AssertionFailure() << "extra state " << s;
      if (!in && !subset && ref.count(s) != 0)
        return ::testing::AssertionFailure() << "missing state " << s;
    }
    return ::testing::AssertionSuccess();
  }
  // The state of one trace step as bits.
  unsigned step_state(const Model& m, Trace_ptr t, TraceIter step) {
    unsigned s = 0;
    for (int k = 0; k < m.n; ++k) {
      node_ptr v = Trace_step_get_value(t, step, flat("b" + std::to_string(k)));
      if (v != Nil && node_get_type(v) == TRUEEXP) s |= 1u << k;
    }
    return s;
  }
  bool step_input(const Model& m, Trace_ptr t, TraceIter step, bool previous) {
    (void)m;
    node_ptr v = Trace_step_get_value(t, step, flat("i"));
    return v == Nil ? previous : node_get_type(v) == TRUEEXP;
  }
};

TEST_F(GrDiffTest, StoredStatesVerdictsAndCounterexamplesMatchAnExplicitSearch) {
  Gen gen(20261228);
  const char* switches[] = {"", "-u -S", "-R", "-s", "-s -S -u -R"};
  for (int round = 0; round < 300; ++round) {
    TearDown();
    SetUp();
    const Model m = gen.model();
    ASSERT_EQ(run(m.text, "go"), 0) << m.text << printed();
    const std::set<unsigned> ref = explicit_reachable(m);
    const std::string strategy = gen.strategy(m, 3);
    const std::string sw = switches[round % 5];
    SCOPED_TRACE(m.text + "strategy " + strategy + " " + sw);
    DDMgr_ptr dd = TesselEnv_dd(env);

    if (round % 3 == 0) {
      // The stored states of a complete plain run.
      ASSERT_EQ(Cmd_CommandExecute(
                    env, ("compute_reachable_guided " + sw + " -e \"" + strategy + "\"").c_str()),
                0)
          << printed();
      bdd_ptr r = BddFsm_get_reachable_states(TesselEnv_bdd_fsm(env));
      EXPECT_TRUE(matches(m, r, ref, false));
      bdd_free(dd, r);
      continue;
    }
    if (round % 3 == 1) {
      // Without the completion: a subset, through the engine directly.
      OptsHandler_ptr opts = OptsHandler_create();
      GREnv_ptr genv = GREnv_create(env, TesselEnv_sexp_fsm(env), TesselEnv_bdd_fsm(env));
      genv->complete = false;
      genv->sequence_is_union = sw.find("-u") != std::string::npos;
      genv->use_ifc_leaf = sw.find("-R") != std::string::npos;
      genv->use_simp_leaf = sw.find("-S") != std::string::npos;
      node_ptr s = Nil;
      ASSERT_EQ(gr_utils_read_psl_strategy_from_string(env, strategy.c_str(), &s), 0);
      gr_utils_normalize_and_check_strategy(env, &s, st());
      ASSERT_NE(s, Nil) << printed();
      GRNode_ptr tree = GRNode_create(genv, genv->sexp_fsm_top, s);
      bdd_ptr r = nullptr;
      GRNode_compute_reachable(tree, genv, &r);
      EXPECT_TRUE(matches(m, r, ref, true));
      // Each leaf's implicit-frame-condition image is its plain image, from
      // the reached set and from every single state.
      for (auto& [guard, d] : genv->disjunct_mgr->disjuncts) {
        GRDisjunct_compute_ifc(d);
        for (unsigned x = 0; x <= (1u << m.n); ++x) {
          bdd_ptr from = x == (1u << m.n) ? bdd_dup(r) : state_bdd(m, x);
          bdd_ptr a = BddFsm_get_forward_image(d->bdd_fsm_efc, from);
          bdd_ptr b = BddFsm_get_forward_image(d->bdd_fsm_ifc, from);
          EXPECT_EQ(a, b) << "guard " << wff(guard) << " from " << x;
          for (bdd_ptr y : {from, a, b})
            bdd_free(dd, y);
        }
      }
      bdd_free(dd, r);
      GRNode_destroy(tree);
      GREnv_destroy(genv);
      OptsHandler_destroy(opts);
      continue;
    }
    // Invariant verdicts and counterexamples.
    const bool complete = (round / 3) % 2 == 0;
    const std::string cmd =
        "check_invar_guided " + sw + (complete ? "" : " -d") + " -e \"" + strategy + "\"";
    ASSERT_EQ(Cmd_CommandExecute(env, cmd.c_str()), 0) << printed();
    PropDbAccessor_ptr dba =
        static_cast<PropDbAccessor_ptr>(TesselEnv_get_value(env, ENV_PROP_DBA));
    // A step (s, i, t) as the bits of a generalised invariant.
    auto step_bits = [&](unsigned s, bool i, unsigned t) {
      return s | (i ? 1u << m.n : 0u) | (t << (m.n + 1));
    };
    const std::size_t plain = m.invars.size();
    for (std::size_t k = 0; k < plain + m.steps.size(); ++k) {
      Prop_ptr p = PropDbAccessor_get_prop_at_index(dba, static_cast<int>(k));
      // The expression of the property; one over neither next values nor
      // the input is a plain invariant whatever list it came from.
      const Expr& e = k < plain ? m.invars[k] : m.steps[k - plain];
      const std::string text = e.text(m.n);
      // (No other word of the texts has an "i" in it.)
      const bool general =
          text.find("next(") != std::string::npos || text.find('i') != std::string::npos;
      bool holds = true;
      for (unsigned s : ref) {
        if (!general) {
          holds = holds && e.eval(s);
          continue;
        }
        for (bool i : {false, true})
          holds = holds && e.eval(step_bits(s, i, m.successor(s, i)));
      }
      const Prop_Status status = Prop_get_status(p);
      if (complete) {
        EXPECT_EQ(status, holds ? Prop_True : Prop_False) << "property " << k;
      } else {
        EXPECT_NE(status, Prop_True) << "property " << k;
        if (holds) {
          EXPECT_NE(status, Prop_False) << "property " << k;
        }
      }
      if (status != Prop_False) continue;
      ASSERT_GT(Prop_get_trace(p), 0);
      Trace_ptr t = TraceMgr_get_trace_at_index(TesselEnv_traces(env), Prop_get_trace(p) - 1);
      TraceIter step = Trace_first_iter(t);
      unsigned s = step_state(m, t, step);
      EXPECT_TRUE(m.initial(s)) << "trace starts in " << s;
      bool input = false;
      unsigned before = s;
      for (TraceIter nx = TraceIter_get_next(step); !TraceIter_is_end(nx);
           nx = TraceIter_get_next(nx)) {
        input = step_input(m, t, nx, input);
        const unsigned u = step_state(m, t, nx);
        EXPECT_EQ(m.successor(s, input), u) << "step from " << s;
        before = s;
        s = u;
      }
      if (general) {
        ASSERT_GE(Trace_get_length(t), 1) << "no violating step";
        EXPECT_FALSE(e.eval(step_bits(before, input, s)))
            << "trace ends with the step " << before << " -> " << s;
      } else {
        EXPECT_FALSE(e.eval(s)) << "trace ends in " << s;
      }
    }
  }
}

} // namespace
