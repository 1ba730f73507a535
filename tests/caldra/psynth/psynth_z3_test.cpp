// Regions of real and Boolean parameters by the SMT parametric IC3 engine,
// checked by z3's Horn engine: the model with its parameters frozen and
// restricted to the region is safe, and each sampled valuation outside the
// region has a counterexample.
#include "caldra/compile/caldra_env_fixture.h"

#include "caldra/core/psynth/PSynthProbDbAccessor.h"
#include "caldra/core/psynth/param/PSynthResolve.h"

#include "caldra/ic3/ic3_families.h"
#include "support/subprocess.h"

#include "tessel/core/node/NodeType.h"

#include <fstream>
#include <string>
#include <vector>

namespace {

// Each case states one system twice, as model text for the engine under test and as Horn terms for
// z3, so an edit to one form must be mirrored in the other or the two checks compare different
// systems.
struct RealCase {
  const char* name;
  const char* model; // FROZENVAR parameters, one invariant problem g
  Ic3System horn;    // its Horn form, parameters among the state variables
  // Each inner vector holds one value per entry of params, at the same index.
  std::vector<std::vector<std::string>> samples; // parameter values, in order
  std::vector<std::string> params;
};

// The samples straddle each region's border. In bounded_counter, t = 3.5 lets w step 0, 1, 2, 3, 4
// and stop within the bound, while t = 4.5 still allows the step from 4 to 5. In two_bounds, t = 1
// and u = -2 make v alternate between 1 and 0, which is safe, while t = 3.5 and u = 1 let it climb
// to 4. The conjuncts such as (= t_n t) keep the parameters frozen in the Horn form.
std::vector<RealCase> cases() {
  return {
      {"bounded_counter",
       "MODULE main\nFROZENVAR t : real;\nVAR w : real;\n"
       "ASSIGN init(w) := 0; next(w) := case w < t : w + 1; TRUE : w; esac;\n"
       "PARSYNTH g := { t | G w <= 4 }\n",
       {"",
        {{"w", "Real"}, {"t", "Real"}},
        {},
        "(= w 0)",
        "(and (= w_n (ite (< w t) (+ w 1) w)) (= t_n t))",
        "(<= w 4)"},
       {{"-1"}, {"3.5"}, {"4"}, {"4.5"}, {"7"}},
       {"t"}},
      {"guarded_by_boolean",
       "MODULE main\nFROZENVAR t : real; b : boolean;\nVAR w : real;\n"
       "ASSIGN init(w) := 0; next(w) := case w < t & b : w + 2; TRUE : w; esac;\n"
       "PARSYNTH g := { t, b | G w <= 5 }\n",
       {"",
        {{"w", "Real"}, {"t", "Real"}, {"b", "Bool"}},
        {},
        "(= w 0)",
        "(and (= w_n (ite (and (< w t) b) (+ w 2) w)) (= t_n t) (= b_n b))",
        "(<= w 5)"},
       {{"3", "true"}, {"4.5", "true"}, {"9", "false"}, {"9", "true"}},
       {"t", "b"}},
      {"two_bounds",
       "MODULE main\nFROZENVAR t : real; u : real;\nVAR v : real;\n"
       "ASSIGN init(v) := 1;\n"
       "next(v) := case v < t : v + 1; v > u : v - 1; TRUE : v; esac;\n"
       "PARSYNTH g := { t, u | G (v <= 3 & v >= 0) }\n",
       {"",
        {{"v", "Real"}, {"t", "Real"}, {"u", "Real"}},
        {},
        "(= v 1)",
        "(and (= v_n (ite (< v t) (+ v 1) (ite (> v u) (- v 1) v))) (= t_n t) (= u_n u))",
        "(and (<= v 3) (>= v 0))"},
       {{"0", "0"}, {"2", "5"}, {"5", "0"}, {"3.5", "1"}, {"1", "-2"}},
       {"t", "u"}},
  };
}

// The region as an SMT-LIB term; an operator it does not know fails the
// test.
std::string smt(CaldraEnvTest& t, node_ptr e) {
  // Both operands are translated recursively, so nested operators come out fully parenthesised in
  // prefix form.
  auto bin = [&](const char* op) {
    return std::string("(") + op + " " + smt(t, car(e)) + " " + smt(t, cdr(e)) + ")";
  };
  switch (node_get_type(e)) {
  case TRUEEXP:
    return "true";
  case FALSEEXP:
    return "false";
  case NOT:
    return "(not " + smt(t, car(e)) + ")";
  case UMINUS:
    return "(- " + smt(t, car(e)) + ")";
  case AND:
    return bin("and");
  case OR:
    return bin("or");
  case IMPLIES:
    return bin("=>");
  // SMT-LIB's = applies to Bool as well as Real, so both node types share it.
  case IFF:
  case EQUAL:
    return bin("=");
  case NOTEQUAL:
    return "(not " + bin("=") + ")";
  case LT:
    return bin("<");
  case LE:
    return bin("<=");
  case GT:
    return bin(">");
  case GE:
    return bin(">=");
  case PLUS:
    return bin("+");
  case MINUS:
    return bin("-");
  case TIMES:
    return bin("*");
  // SMT-LIB numerals carry no sign, so -3 is written as (- 3).
  case NUMBER:
    return node_get_int(e) < 0 ? "(- " + std::to_string(-node_get_int(e)) + ")"
                               : std::to_string(node_get_int(e));
  // The printed fraction is split at its slash, so 7/2 becomes (/ 7 2).
  case NUMBER_FRAC: {
    const std::string s = t.wff(e);
    const auto slash = s.find('/');
    return "(/ " + s.substr(0, slash) + " " + s.substr(slash + 1) + ")";
  }
  case NUMBER_REAL:
  case ATOM:
  case DOT:
    return t.wff(e);
  default:
    // The failure is non-fatal, so a placeholder term is still returned to the caller.
    ADD_FAILURE() << "no SMT-LIB form for " << t.wff(e);
    return "false";
  }
}

class PSynthZ3Test : public CaldraEnvTest {
protected:
  // The constructor runs before SetUp, so the flag is already set when the environment is built.
  PSynthZ3Test() { extended_commands = true; }
  test_support::TempDir dir;
};

// z3's answer on a plain satisfiability query: "sat" or "unsat".
std::string z3_sat(const std::string& dir, const std::string& script) {
  const std::string z3 = test_support::find_program({"z3"});
  const std::string file = dir + "/q.smt2";
  // The temporary stream is closed at the end of this statement, so the script is on disk before
  // z3 starts. Each call overwrites the same file.
  std::ofstream(file) << script;
  // The run is capped at 20 seconds; the caller rejects any first line other than sat or unsat.
  const std::string out = test_support::run_program({z3, "-T:20", file}).output;
  return out.substr(0, out.find('\n'));
}

TEST_F(PSynthZ3Test, RegionsAreSafeAndValuationsOutsideThemFail) {
  if (test_support::find_program({"z3"}).empty()) GTEST_SKIP() << "no z3";
  for (const RealCase& c : cases()) {
    SCOPED_TRACE(c.name);
    // The framework has already called SetUp once, so each case tears down first and rebuilds; the
    // last SetUp is matched by the framework's own TearDown. Index 0 below relies on this fresh
    // state.
    TearDown();
    SetUp();
    ASSERT_EQ(run(c.model, "go_qrx"), 0) << printed();
    auto* dba = static_cast<PSynthProbDbAccessor_ptr>(TesselEnv_get_value(env, PSYNTH_PROBLEM_DBA));
    auto* p = dynamic_cast<PSynthProblem_ptr>(ProblemDbAccessor_get_problem_at_index(dba, 0));
    ASSERT_NE(p, nullptr);
    PSynthOptions o;
    // Defaults are filled in first, so that they cannot overwrite the engine choice.
    PSynth_init_options(&o);
    o.engine = 1;
    ASSERT_EQ(PSynth_resolve_problem(p, &o), 0) << printed();
    const std::string region = smt(*this, PSynthProblem_get_region(p));
    Ic3System restricted = c.horn;
    // Constraining only the initial states is enough, because the transition relation carries the
    // parameters unchanged into every later state.
    restricted.init = "(and " + c.horn.init + " " + region + ")";
    EXPECT_EQ(ic3_z3_horn(dir.path(), ic3_horn_script(restricted)), 1)
        << "z3 does not prove the property within " << region;
    int outside = 0;
    for (const auto& sample : c.samples) {
      std::string fix = "(and";
      std::string decls;
      for (std::size_t i = 0; i < c.params.size(); ++i) {
        fix += " (= " + c.params[i] + " " + sample[i] + ")";
        decls += "(declare-const " + c.params[i] + " " +
                 (sample[i] == "true" || sample[i] == "false" ? "Bool" : "Real") + ")\n";
      }
      fix += ")";
      // With every parameter pinned to a constant, sat means the sample lies inside the region and
      // unsat means outside.
      const std::string in = z3_sat(dir.path(), decls + "(assert " + fix + ")\n(assert " + region +
                                                    ")\n(check-sat)\n");
      ASSERT_TRUE(in == "sat" || in == "unsat") << in;
      // Samples inside are already covered by the proof for the whole region.
      if (in == "sat") continue;
      ++outside;
      Ic3System fixed = c.horn;
      fixed.init = "(and " + c.horn.init + " " + fix + ")";
      // This catches a region that is too small: a region of false would pass the safety proof,
      // but t = 3.5 in bounded_counter would then count as outside and have no counterexample.
      EXPECT_EQ(ic3_z3_horn(dir.path(), ic3_horn_script(fixed)), 0)
          << "no counterexample for a valuation outside " << region;
    }
    // Without a sample outside, the counterexample check would never have run for this case.
    EXPECT_GT(outside, 0) << "every sample falls in " << region;
  }
}

} // namespace
