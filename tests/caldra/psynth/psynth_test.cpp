// Parameter synthesis: the sorting network and the cardinality constraints
// against brute force, and the regions of the SMT parametric IC3 engine on
// generated models against the BDD checker run once per valuation of the
// parameters (each valuation in the region is safe, each outside it has a
// counterexample), with validation of the regions found and of a widened one.
#include "caldra/compile/caldra_env_fixture.h"

#include "caldra/core/prob/CaldraProbPkg.h"
#include "caldra/core/psynth/PSynthProbDbAccessor.h"
#include "caldra/core/psynth/param/PSynthResolve.h"
#include "caldra/core/psynth/param/ParamRegion.h"
#include "caldra/core/psynth/param/ParamSortingNetwork.h"
#include "caldra/core/quorix/enc/QrxEnc.h"

#include "tessel/core/compile/ExprMgr.h"
#include "tessel/core/dd/ddOps.h"
#include "tessel/core/enc/bdd/BddEnc.h"
#include "tessel/core/fsm/sexp/SexpFsm.h"
#include "tessel/core/node/NodeList.h"
#include "tessel/core/node/NodeType.h"
#include "tessel/core/trace/Trace.h"
#include "tessel/core/utils/OptsHandler.h"
#include "tessel/core/utils/StreamMgr.h"
#include "tessel/core/utils/TesselEnvServices.h"

#include <random>
#include <string>
#include <unordered_map>
#include <vector>

namespace {

// The value of a formula over TRUE, FALSE, NOT, AND, OR and the assigned
// variables (memoised: the network's formulas share their sub-formulas).
bool eval(node_ptr e, const std::unordered_map<node_ptr, bool>& values,
          std::unordered_map<node_ptr, bool>& memo) {
  // The memo is valid for one assignment only, because it stores results and not formulas. A
  // caller that changes the values must pass an empty memo, or it gets the answers of the previous
  // assignment.
  auto it = memo.find(e);
  if (it != memo.end()) return it->second;
  bool r = false;
  switch (node_get_type(e)) {
  case TRUEEXP:
    r = true;
    break;
  case FALSEEXP:
    r = false;
    break;
  case NOT:
    r = !eval(car(e), values, memo);
    break;
  case AND:
    r = eval(car(e), values, memo) && eval(cdr(e), values, memo);
    break;
  case OR:
    r = eval(car(e), values, memo) || eval(cdr(e), values, memo);
    break;
  default:
    // Any other node must be an assigned variable. at() throws for a node that is not in the map,
    // so an operator this evaluator does not know stops the test instead of counting as false.
    r = values.at(e);
  }
  memo.emplace(e, r);
  return r;
}

class SortingNetworkTest : public CaldraEnvTest {
protected:
  // The variables p0 to p9 must be declared before params() flattens their names. Ten is also the
  // largest n the network test uses, so raising its limit means declaring more here.
  void SetUp() override {
    CaldraEnvTest::SetUp();
    std::string model = "MODULE main\nVAR";
    for (int i = 0; i < 10; ++i)
      model += " p" + std::to_string(i) + " : boolean;";
    load(model + "\n");
  }
  // Builds the list p0 to p(n-1), empty for n = 0. The caller destroys it.
  Olist_ptr params(int n) {
    Olist_ptr l = Olist_create();
    for (int i = 0; i < n; ++i)
      Olist_append(l, flat("p" + std::to_string(i)));
    return l;
  }
};

TEST_F(SortingNetworkTest, OutputIHoldsExactlyWhenAtLeastIInputsHold) {
  for (int n = 0; n <= 10; ++n) {
    Olist_ptr in = params(n);
    Olist_ptr net = sorting_network(env, in);
    ASSERT_EQ(Olist_get_size(net), n);
    std::vector<node_ptr> vars, outs;
    for (Oiter i = Olist_first(in); !Oiter_is_end(i); i = Oiter_next(i))
      vars.push_back(static_cast<node_ptr>(Oiter_element(i)));
    for (Oiter i = Olist_first(net); !Oiter_is_end(i); i = Oiter_next(i))
      outs.push_back(static_cast<node_ptr>(Oiter_element(i)));
    // Runs through all 2^n assignments, with bit v giving the value of variable v. For n = 0 there
    // is one empty assignment, which still exercises the cardinality constraints on an empty
    // network.
    for (unsigned bits = 0; bits < (1u << n); ++bits) {
      std::unordered_map<node_ptr, bool> values, memo;
      int ones = 0;
      for (int v = 0; v < n; ++v) {
        values[vars[v]] = (bits >> v & 1) != 0;
        ones += (bits >> v) & 1;
      }
      // Outputs are numbered from 1 in the property and from 0 here. With n = 3 and bits = 5, p0
      // and p2 are true and ones is 2, so the first two outputs must hold and the third must not.
      for (int o = 0; o < n; ++o)
        ASSERT_EQ(eval(outs[o], values, memo), ones >= o + 1)
            << "n " << n << " assignment " << bits << " output " << o + 1;
      // Every cardinality constraint, for both monotonicities and bounds
      // outside 0..n: positive counts true parameters, negative false ones.
      for (int mono = 1; mono <= 2; ++mono) {
        // For n = 3 and bits = 5, mono 1 counts the 2 true parameters and mono 2 the 1 false one.
        // At k = -1 "at most" must be false and "at least" true, and at k = n + 1 the other way
        // round.
        const int counted = mono == 1 ? ones : n - ones;
        for (int k = -1; k <= n + 1; ++k) {
          std::unordered_map<node_ptr, bool> m1, m2;
          node_ptr most = param_cardinality_constraint(env, k, true, mono, in, net);
          node_ptr least = param_cardinality_constraint(env, k, false, mono, in, net);
          ASSERT_EQ(eval(most, values, m1), counted <= k) << "at most " << k << " mono " << mono;
          ASSERT_EQ(eval(least, values, m2), counted >= k) << "at least " << k << " mono " << mono;
        }
      }
    }
    EXPECT_EQ(param_cardinality_constraint(env, 1, true, 0, in, net), Nil) << "no monotonicity";
    Olist_destroy(net);
    Olist_destroy(in);
  }
}

TEST_F(SortingNetworkTest, TheCardinalityMachineHoldsTheConstraintAsItsInvariant) {
  Olist_ptr in = params(3);
  Olist_ptr net = sorting_network(env, in);
  SexpFsm_ptr fsm = param_cardinality_fsm(env, 1, true, 1, in, net);
  // This compares node pointers, not meaning: the machine must hold the very node that a second
  // call with the same arguments returns.
  EXPECT_EQ(SexpFsm_get_invar(fsm), param_cardinality_constraint(env, 1, true, 1, in, net));
  SexpFsm_destroy(fsm);
  Olist_destroy(net);
  Olist_destroy(in);
}

// ---- Regions of generated models --------------------------------------------

struct GeneratedModel {
  int params;
  std::string text;
  std::string problem; // the PARSYNTH text after the keyword
  std::string safe;    // the state formula the oracle checks per valuation
  // Set for a SAT F bad problem, whose region collects the valuations that can reach the bad
  // state. A test that compares a region with the verdict on safe must then negate that verdict.
  bool existential;
};

// Builds a small model with 2 to 4 frozen parameters from the seed alone, so a failing seed can be
// run again. Each choice draws from one generator, so adding, removing or moving a pick changes
// the models of the existing seeds.
GeneratedModel generate(unsigned seed) {
  std::mt19937 rng(seed);
  auto pick = [&](int n) { return static_cast<int>(rng() % static_cast<unsigned>(n)); };
  GeneratedModel g;
  g.params = 2 + pick(3);
  auto param = [&] {
    std::string p = "p" + std::to_string(pick(g.params));
    return pick(2) == 0 ? p : "!" + p;
  };
  auto state = [&] {
    const std::string atoms[] = {"y", "!y", "x = 1", "x != 2", "x < 3"};
    return atoms[pick(5)];
  };
  auto guard = [&] {
    switch (pick(3)) {
    case 0:
      return param();
    case 1:
      return param() + " & " + state();
    default:
      return "(" + param() + " | " + param() + ")";
    }
  };
  g.text = "MODULE main\nFROZENVAR";
  for (int i = 0; i < g.params; ++i)
    g.text += " p" + std::to_string(i) + " : boolean;";
  g.text += "\nVAR x : 0..3; y : boolean;\nASSIGN init(x) := 0; init(y) := FALSE;\n";
  // The first guard that holds decides, so the reset to 0 is taken only when the counting guard
  // fails, and the TRUE branch keeps the case total. Counting wraps from 3 to 0, which keeps x in
  // its range.
  g.text +=
      "next(x) := case " + guard() + " : (x + 1) mod 4; " + guard() + " : 0; TRUE : x; esac;\n";
  g.text += "next(y) := case " + guard() + " : !y; TRUE : y; esac;\n";
  // The whole array is built before one entry is picked, so both param() calls draw from the
  // generator even when neither text is used.
  const std::string bads[] = {"x = 3", "x = 2 & y", "x = 2 & " + param(), "y & " + param()};
  const std::string bad = bads[pick(4)];
  g.existential = pick(4) == 0;
  std::string plist;
  for (int i = 0; i < g.params; ++i)
    plist += (i == 0 ? "p" : ", p") + std::to_string(i);
  // VALID G !bad: safe when bad is unreachable. SAT F bad: when reachable.
  g.safe = "!(" + bad + ")";
  // With two parameters and the bad state x = 3 this gives "g := { p0, p1 | G !(x = 3) }", or "g
  // := { p0, p1 | SAT F (x = 3) }" when existential.
  g.problem =
      "g := { " + plist + (g.existential ? " | SAT F (" + bad + ")" : " | G " + g.safe) + " }";
  return g;
}

// A model where a false parameter only adds behaviours (each enables a
// nondeterministic step): safety can only grow with the true parameters,
// the negative monotonicity the engines may assume.
GeneratedModel generate_monotone(unsigned seed) {
  std::mt19937 rng(seed);
  auto pick = [&](int n) { return static_cast<int>(rng() % static_cast<unsigned>(n)); };
  GeneratedModel g;
  g.params = 2 + pick(4);
  g.existential = false;
  // The guards and the bad states take their parameter literals from here alone, so parameters
  // appear only negated. A positive literal in either place could break the monotonicity that the
  // MONONEG option declares.
  auto off = [&] { return "!p" + std::to_string(pick(g.params)); };
  g.text = "MODULE main\nFROZENVAR";
  for (int i = 0; i < g.params; ++i)
    g.text += " p" + std::to_string(i) + " : boolean;";
  g.text += "\nVAR x : 0..3; y : boolean;\nASSIGN init(x) := 0; init(y) := FALSE;\n";
  g.text += "next(x) := case " + off() + " & x < 3 : {x, x + 1}; " + off() + " & " + off() +
            " : {x, 0}; TRUE : x; esac;\n";
  g.text += "next(y) := case " + off() + " | " + off() + " : {y, !y}; TRUE : y; esac;\n";
  const std::string bads[] = {"x = 3", "x = 2 & y", "x = 1 & " + off()};
  g.safe = "!(" + bads[pick(3)] + ")";
  std::string plist;
  for (int i = 0; i < g.params; ++i)
    plist += (i == 0 ? "p" : ", p") + std::to_string(i);
  g.problem = "g := { " + plist + " | G " + g.safe + ", MONONEG }";
  return g;
}

class RegionTest : public CaldraEnvTest {
protected:
  // The flag is set in the constructor because the test framework calls SetUp only afterwards, so
  // it already holds when the first environment is built.
  RegionTest() { extended_commands = true; }
  // The cube of the valuation over the parameters.
  std::string cube(int params, unsigned bits) {
    // Bit i decides the sign of parameter i: three parameters and bits = 5 give "p0 & !p1 & p2".
    // Each parameter appears, so the cube stands for exactly one valuation.
    std::string c;
    for (int i = 0; i < params; ++i)
      c += (i == 0 ? "" : " & ") + std::string(bits >> i & 1 ? "" : "!") + "p" + std::to_string(i);
    return c;
  }
  // The same encoding for the models whose parameters are called a, b and c, with a in the lowest
  // bit: bits = 3 gives "a & b & !c".
  std::string cube_text(unsigned bits) {
    return std::string(bits & 1 ? "" : "!") + "a & " + (bits & 2 ? "" : "!") + "b & " +
           (bits & 4 ? "" : "!") + "c";
  }
  // The BDD checker's verdict on AG (cube -> f).
  bool bdd_holds(const std::string& c, const std::string& f) {
    // Drops whatever earlier commands printed, so that the search below sees the verdict of this
    // command alone.
    printed();
    const std::string cmd = "check_invar -p \"(" + c + ") -> (" + f + ")\"";
    EXPECT_EQ(Cmd_CommandExecute(env, cmd.c_str()), 0);
    const std::string out = printed();
    // Without this check a command that printed no verdict at all would be read as "false" by the
    // line below.
    EXPECT_NE(out.find(" is "), std::string::npos) << out;
    return out.find("is true") != std::string::npos;
  }
  // The BDD checker's verdict on the LTL formula (cube) -> (f).
  bool ltl_holds(const std::string& c, const std::string& f) {
    printed();
    // The cube is tested in the first state only. That is enough because the parameters are frozen
    // and keep their values along the whole run.
    const std::string cmd = "check_ltlspec -p \"(" + c + ") -> (" + f + ")\"";
    EXPECT_EQ(Cmd_CommandExecute(env, cmd.c_str()), 0);
    const std::string out = printed();
    EXPECT_NE(out.find(" is "), std::string::npos) << out;
    return out.find("is true") != std::string::npos;
  }
  // Whether the two formulas have the same BDD.
  bool equivalent(node_ptr a, node_ptr b) {
    BddEnc_ptr enc = TesselEnv_bdd_enc(env);
    DDMgr_ptr dd = BddEnc_get_dd_manager(enc);
    bdd_ptr x = BddEnc_expr_to_bdd(enc, a, Nil);
    bdd_ptr y = BddEnc_expr_to_bdd(enc, b, Nil);
    // BDDs are canonical within one manager, so equal functions share one pointer. Both must still
    // be referenced when they are compared, hence the frees come afterwards.
    const bool same = x == y;
    bdd_free(dd, x);
    bdd_free(dd, y);
    return same;
  }
  // Tests whether region and cube have a common valuation. For a cube that fixes each parameter
  // this is membership. For a partial cube such as "a" it only says that some valuation with a
  // true lies in the region.
  bool in_region(node_ptr region, const std::string& c) {
    BddEnc_ptr enc = TesselEnv_bdd_enc(env);
    DDMgr_ptr dd = BddEnc_get_dd_manager(enc);
    node_ptr both = ExprMgr_and(TesselEnv_exprs(env), region, flat(c));
    bdd_ptr b = BddEnc_expr_to_bdd(enc, both, Nil);
    const bool r = bdd_isnot_false(dd, b);
    bdd_free(dd, b);
    return r;
  }
  // Parses the text as a problem and adds it to the environment's problem database. On a parse
  // failure it records a test failure and returns nullptr, so callers that go on to use the
  // problem should assert on it first.
  PSynthProblem_ptr add(const std::string& text) {
    auto* dba = static_cast<PSynthProbDbAccessor_ptr>(TesselEnv_get_value(env, PSYNTH_PROBLEM_DBA));
    const int i = PSynthProbDbAccessor_parse_and_add(dba, st(), text.c_str());
    EXPECT_GE(i, 0) << text << "\n" << printed();
    return i < 0 ? nullptr
                 : dynamic_cast<PSynthProblem_ptr>(ProblemDbAccessor_get_problem_at_index(dba, i));
  }
};

TEST_F(RegionTest, Ic3RegionsAreExactlyTheSafeValuations) {
  for (unsigned seed = 0; seed < 400; ++seed) {
    // Two consecutive seeds share a model, one per engine. Seeds 6 and 7 both use generate(3) with
    // engines 1 and 0, and both simplify the region because 6 % 4 and 7 % 4 are at least 2.
    const GeneratedModel g = generate(seed / 2);
    // Even seeds: the SMT engine; odd ones: the AIG engine (universal
    // problems only: the negation of F bad is an invariant only over SMT).
    const int engine = seed % 2 == 0 ? 1 : 0;
    SCOPED_TRACE(g.text + g.problem + " engine " + std::to_string(engine));
    // Each iteration gets a fresh environment, because the model, its encodings and the problem
    // database all live in it and the next model declares the same names again.
    TearDown();
    SetUp();
    ASSERT_EQ(run(g.text, "set counter_examples 0; go; build_boolean_model; go_qrx"), 0)
        << printed();
    PSynthProblem_ptr p = add(g.problem);
    ASSERT_NE(p, nullptr);
    PSynthOptions o;
    PSynth_init_options(&o);
    o.engine = engine;
    o.simplify_region = seed % 4 >= 2;
    ASSERT_EQ(PSynth_resolve_problem(p, &o), 0) << printed();
    node_ptr region = PSynthProblem_get_region(p);
    for (unsigned bits = 0; bits < (1u << g.params); ++bits) {
      const std::string c = cube(g.params, bits);
      const bool safe = bdd_holds(c, g.safe);
      // VALID: in the region exactly when safe; SAT: when the bad state is
      // reachable, i.e. not safe.
      EXPECT_EQ(in_region(region, c), g.existential ? !safe : safe)
          << c << " region " << wff(region);
    }
  }
}

TEST_F(RegionTest, BoundedRegionsCoverTheSafeValuations) {
  // SMT (engine 4) and SAT (engine 2) encodings. From the model's diameter
  // on (8 states) the region is exact; below it a superset whose excluded
  // valuations are all unsafe.
  for (unsigned seed = 0; seed < 400; ++seed) {
    // Four consecutive seeds share a model and cover the combinations: 4k is SMT at bound 8, 4k+1
    // SMT at bound 1, 4k+2 SAT at bound 8 and 4k+3 SAT at bound 1.
    GeneratedModel g = generate(seed / 4);
    if (g.existential) continue;
    const int bound = seed % 2 == 0 ? 8 : 1;
    const int engine = seed % 4 < 2 ? 4 : 2;
    SCOPED_TRACE(g.text + g.problem + " bound " + std::to_string(bound) + " engine " +
                 std::to_string(engine));
    TearDown();
    SetUp();
    ASSERT_EQ(run(g.text, "set counter_examples 0; set bmc_length " + std::to_string(bound) +
                              (engine == 4 ? "; go; go_qrx" : "; go; go_bmc")),
              0)
        << printed();
    PSynthProblem_ptr p = add(g.problem);
    ASSERT_NE(p, nullptr);
    PSynthOptions o;
    PSynth_init_options(&o);
    o.engine = engine;
    o.rewrite_property = false;
    ASSERT_EQ(PSynth_resolve_problem(p, &o), 0) << printed();
    node_ptr region = PSynthProblem_get_region(p);
    for (unsigned bits = 0; bits < (1u << g.params); ++bits) {
      const std::string c = cube(g.params, bits);
      const bool safe = bdd_holds(c, g.safe);
      const bool in = in_region(region, c);
      // Only one direction can be checked at bound 1. A violation of !(x = 3) needs three steps
      // from x = 0, so an unsafe valuation may still be in the region, but one that was excluded
      // must have a real counterexample.
      if (bound == 8)
        EXPECT_EQ(in, safe) << c << " region " << wff(region);
      else
        EXPECT_TRUE(in || !safe) << c << " excluded but safe; region " << wff(region);
    }
  }
}

TEST_F(RegionTest, CompletedBoundedRegionsAreExactlyTheSafeValuations) {
  // From bound 1 the IC3 completeness checks raise the bound by 3 until the
  // region is proved; the option holds the last bound, and the stream
  // manager the checks silence is the environment's again.
  for (unsigned seed = 0; seed < 60; ++seed) {
    GeneratedModel g = generate(seed);
    if (g.existential) continue;
    SCOPED_TRACE(g.text + g.problem);
    TearDown();
    SetUp();
    ASSERT_EQ(run(g.text, "set counter_examples 0; set bmc_length 1; go; go_qrx"), 0) << printed();
    PSynthProblem_ptr p = add(g.problem);
    ASSERT_NE(p, nullptr);
    PSynthOptions o;
    PSynth_init_options(&o);
    o.engine = 5;
    o.rewrite_property = false;
    StreamMgr_ptr streams = TesselEnv_streams(env);
    ASSERT_EQ(PSynth_resolve_problem(p, &o), 0) << printed();
    EXPECT_EQ(TesselEnv_streams(env), streams);
    const int k = OptsHandler_get_int_option_value(TesselEnv_options(env), "bmc_length");
    // The bounds tried are 1, 4, 7 and so on, so k - 1 is a multiple of 3. It is 0 when the first
    // region is already proved.
    EXPECT_EQ((k - 1) % 3, 0) << k;
    node_ptr region = PSynthProblem_get_region(p);
    for (unsigned bits = 0; bits < (1u << g.params); ++bits) {
      const std::string c = cube(g.params, bits);
      EXPECT_EQ(in_region(region, c), bdd_holds(c, g.safe)) << c << " region " << wff(region);
    }
  }
}

TEST_F(RegionTest, MonotonicRegionsAreExactlyTheSafeValuations) {
  // The IC3 engines, and the bounded SMT (4, 5) and SAT (2, 3) searches
  // from the diameter (8 states) or with completeness checks, with and
  // without layers.
  for (unsigned seed = 0; seed < 480; ++seed) {
    // Twelve consecutive seeds share a model and run the six engines without and then with layers.
    // Seed 21 takes generate_monotone(1), engine 5 (21 % 6 = 3) and layers (21 % 12 = 9), and
    // checks after each layer because 21 % 24 is at least 12.
    const GeneratedModel g = generate_monotone(seed / 12);
    const int engines[] = {1, 0, 4, 5, 2, 3};
    const int engine = engines[seed % 6];
    const bool layering = seed % 12 >= 6;
    SCOPED_TRACE(g.text + g.problem + " engine " + std::to_string(engine) +
                 (layering ? " layered" : "") + (seed % 24 >= 12 ? " each" : ""));
    TearDown();
    SetUp();
    // Engines 3 and 5 start from bound 1 and must raise it themselves. The others get bound 8,
    // which the bounded engines 2 and 4 need for an exact region, since they have no completeness
    // check.
    ASSERT_EQ(run(g.text, std::string("set counter_examples 0; set bmc_length ") +
                              (engine == 5 || engine == 3 ? "1" : "8") +
                              "; go; build_boolean_model; go_qrx" +
                              (engine == 2 || engine == 3 ? "; go_bmc" : "")),
              0)
        << printed();
    PSynthProblem_ptr p = add(g.problem);
    ASSERT_NE(p, nullptr);
    PSynthOptions o;
    PSynth_init_options(&o);
    o.engine = engine;
    o.layering = layering;
    // Half the completed layered searches check after every layer.
    o.complete_each_layer = layering && (engine == 3 || engine == 5) && seed % 24 >= 12;
    o.rewrite_property = engine < 2;
    // The result is not asserted at once: engine 0 may refuse when no valuation is safe, and that
    // is known only after the checker has been run on each of them.
    const int r = PSynth_resolve_problem(p, &o);
    bool all_bad = true;
    std::vector<bool> safe;
    for (unsigned bits = 0; bits < (1u << g.params); ++bits) {
      // The verdicts are kept because they are used twice, first to decide whether a refusal is
      // acceptable and then to compare with the region.
      safe.push_back(bdd_holds(cube(g.params, bits), g.safe));
      all_bad = all_bad && !safe.back();
    }
    if (r != 0 && all_bad && engine == 0) continue; // the AIG session's no-trace refusal
    ASSERT_EQ(r, 0) << printed();
    node_ptr region = PSynthProblem_get_region(p);
    for (unsigned bits = 0; bits < (1u << g.params); ++bits)
      EXPECT_EQ(in_region(region, cube(g.params, bits)), safe[bits])
          << cube(g.params, bits) << " region " << wff(region);
  }
}

TEST_F(RegionTest, ValidationProvesFoundRegionsAndRefutesAWidenedOne) {
  for (int engine : {1, 0}) {
    SCOPED_TRACE(engine);
    TearDown();
    SetUp();
    // With a true, x goes 0, 1, 2 and breaks G x < 2. With a false nothing increases x, whatever b
    // is. The safe valuations are therefore exactly those of !a.
    ASSERT_EQ(run("MODULE main\nFROZENVAR a : boolean; b : boolean;\nVAR x : 0..3;\n"
                  "ASSIGN init(x) := 0;\n"
                  "next(x) := case a & x < 3 : x + 1; b : 0; TRUE : x; esac;\n",
                  "go; build_boolean_model; go_qrx"),
              0)
        << printed();
    PSynthOptions o;
    PSynth_init_options(&o);
    o.engine = engine;
    PSynthProblem_ptr p = add("p := { a, b | G x < 2 }");
    ASSERT_EQ(PSynth_resolve_problem(p, &o), 0) << printed();
    printed();
    // The return value only says that the validation ran: it is 0 for the wrong region further
    // down as well. The verdict itself has to be read from the printed text.
    EXPECT_EQ(PSynth_validate_result(p, &o), 0);
    EXPECT_NE(printed().find("The region for \"p\" is CORRECT\n"), std::string::npos);
    node_ptr region = PSynthProblem_get_region(p);
    EXPECT_EQ(PSynth_resolve_problem(p, &o), 0) << "already solved";
    EXPECT_EQ(PSynthProblem_get_region(p), region) << "the region is set once";
    PSynthProblem_ptr q = add("q := { a, b | G x < 2 }");
    // Adding a to the region !a admits all valuations, including those that reach x = 2, so
    // validation has to find a counterexample.
    PSynthProblem_set_region(q, ExprMgr_or(TesselEnv_exprs(env), region, flat("a")));
    printed();
    EXPECT_EQ(PSynth_validate_result(q, &o), 0);
    EXPECT_NE(printed().find("The region for \"q\" is WRONG\n"), std::string::npos);
    PSynthProblem_ptr r = add("r := { a, b | G x < 2 }");
    EXPECT_EQ(PSynth_validate_result(r, &o), -1) << "no region yet";
  }
}

// Records the cubes an engine reports; refuses the one numbered stop_at.
struct CubeRecorder {
  std::vector<std::vector<node_ptr>> cubes;
  // Index of the cube to refuse, counted from 0. The default -1 matches no index, so nothing is
  // refused.
  int stop_at = -1;
  static bool on_region(const std::vector<node_ptr>& cube, void* data) {
    auto* self = static_cast<CubeRecorder*>(data);
    self->cubes.push_back(cube);
    // Returning true lets the search go on. The cube is recorded before the decision, so with
    // stop_at = 0 the first cube has index 1 - 1 = 0, is refused and still appears in the list.
    return static_cast<int>(self->cubes.size()) - 1 != self->stop_at;
  }
};

TEST_F(RegionTest, ReportedCubesAreBadAndARefusalStopsTheSearch) {
  // x reaches 2 either in two steps with a, or in one step with b and c when a is false. The
  // unsafe valuations are therefore a | (b & c), which no single cube can cover.
  const char* model = "MODULE main\nFROZENVAR a : boolean; b : boolean; c : boolean;\n"
                      "VAR x : 0..3;\nASSIGN init(x) := 0;\n"
                      "next(x) := case a & x < 3 : x + 1; b & c & x < 2 : x + 2; TRUE : x; esac;\n";
  for (int engine : {0, 1, 2, 4, 5}) {
    for (int stop_at : {-1, 0}) {
      SCOPED_TRACE(std::to_string(engine) + " stop " + std::to_string(stop_at));
      TearDown();
      SetUp();
      ASSERT_EQ(run(model, "set counter_examples 0; go; build_boolean_model; go_qrx; go_bmc"), 0)
          << printed();
      PSynthProblem_ptr p = add("p := { a, b, c | G x < 2 }");
      PSynthOptions o;
      PSynth_init_options(&o);
      o.engine = engine;
      o.rewrite_property = engine < 2;
      CubeRecorder rec;
      rec.stop_at = stop_at;
      PSynthCallbacks cb{CubeRecorder::on_region, nullptr, &rec};
      const int r = PSynth_resolve_problem_w_callbacks(p, &o, &cb);
      ASSERT_FALSE(rec.cubes.empty());
      // After a refusal neither the return value nor a region is checked, only that no second cube
      // was reported.
      if (stop_at == 0) {
        EXPECT_EQ(rec.cubes.size(), 1u) << "the refusal ends the search";
        continue;
      }
      ASSERT_EQ(r, 0) << printed();
      ExprMgr_ptr em = TesselEnv_exprs(env);
      // Starting from false and or-ing in each cube gives the set of reported valuations. Within a
      // cube the conjunction starts from true, so a parameter that the cube leaves out is
      // unconstrained: the cube a alone stands for four valuations.
      node_ptr reported = ExprMgr_false(em);
      for (const std::vector<node_ptr>& cube : rec.cubes) {
        node_ptr conj = ExprMgr_true(em);
        for (node_ptr l : cube)
          conj = ExprMgr_and(em, conj, l);
        reported = ExprMgr_or(em, reported, conj);
        // Every valuation of the cube is unsafe.
        for (unsigned bits = 0; bits < 8; ++bits) {
          if (in_region(conj, cube_text(bits))) {
            EXPECT_FALSE(bdd_holds(cube_text(bits), "x < 2"));
          }
        }
      }
      // The bounded searches report each disjunct of what they exclude.
      if (engine < 2) continue;
      node_ptr region = PSynthProblem_get_region(p);
      for (unsigned bits = 0; bits < 8; ++bits) {
        // Inequality of the two booleans means that each valuation is in exactly one of the sets,
        // so the reported cubes must be the complement of the region.
        EXPECT_NE(in_region(reported, cube_text(bits)), in_region(region, cube_text(bits)))
            << cube_text(bits);
      }
    }
  }
}

TEST_F(RegionTest, AccessorCountLines) {
  ASSERT_EQ(run("MODULE main\nFROZENVAR a : boolean;\nVAR x : boolean; k : 0..3;\n", "go_qrx"), 0);
  auto* dba = static_cast<PSynthProbDbAccessor_ptr>(TesselEnv_get_value(env, PSYNTH_PROBLEM_DBA));
  const char* expected[] = {
      "There are no param synth problems\n",
      "There is 1 param synth problem:\n000: SYNTH p := { a | VALID  G x }, region: [N/A]\n",
      "There are 2 param synth problems:\n"};
  for (int n = 0; n < 3; ++n) {
    // The first round prints the empty database, and each later round adds one problem, so n is
    // also the number of problems at the time of printing.
    if (n > 0) add(n == 1 ? "p := { a | G x }" : "q := { a | SAT F x, MIN(k) }");
    printed();
    PSynthProbDbAccessor_print(dba, StreamMgr_get_output_stream(TesselEnv_streams(env)));
    // rfind with position 0 can match only at the start, so this is a prefix test. For two
    // problems only the count line is compared and the lines of the problems are left open.
    EXPECT_EQ(printed().rfind(expected[n], 0), 0u) << n;
  }
}

} // namespace

TEST_F(RegionTest, SatEnumeratorCubesBlockingAndStops) {
  const std::string model = "MODULE main\nFROZENVAR a : boolean; b : boolean;\n"
                            "VAR x : 0..3; y : 0..3;\nASSIGN init(x) := 0; init(y) := 0;\n"
                            "next(x) := case a & x < 3 : x + 1; TRUE : x; esac;\n"
                            "next(y) := case !a & y < 3 : y + 1; TRUE : y; esac;\n";
  struct Case {
    const char* invariant;
    int monotonicity, start, bound;
    bool stop_at_first;
    const char* cubes; // what the cubes found are equivalent to
    // Number of cubes the search must have added to the caller's blocked vector, which starts
    // empty in each case.
    std::size_t blocked;
  };
  // x reaches 2 after two steps when a is true, and y reaches 3 after three steps when a is false,
  // so bound 4 suffices for both. Positive monotonicity collects only true parameters and negative
  // only false ones. If a counterexample has none of the wanted sign, the cube is empty, which is
  // the formula TRUE.
  const Case cases[] = {
      {"x < 2", 0, 3, 2, false, "FALSE", 0}, // start beyond the bound: no solving
      {"x < 2", 0, 0, 4, false, "a", 1},     // b has no value: the cube a, blocked
      {"x < 2", 1, 0, 4, false, "a", 1},     // positive monotonicity: the cube a
      {"x < 2", 2, 0, 4, false, "TRUE", 0},  // no false parameter is collected
      {"y < 3", 1, 0, 4, false, "TRUE", 0},  // a false in the counterexample
      {"y < 3", 2, 0, 4, false, "!a", 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.invariant) + " monotonicity " + std::to_string(c.monotonicity) +
                 " from " + std::to_string(c.start));
    TearDown();
    SetUp();
    ASSERT_EQ(run(model, "set counter_examples 0; go; go_bmc"), 0) << printed();
    Prop_ptr prop = Prop_create_partial(env, flat(c.invariant), Prop_Invar);
    std::vector<node_ptr> blocked;
    const std::vector<node_ptr> params{flat("a"), flat("b")};
    node_ptr cubes = param_bmc_incr(env, prop, c.monotonicity, c.start, c.bound, blocked, params,
                                    c.stop_at_first);
    ASSERT_NE(cubes, Nil);
    EXPECT_TRUE(equivalent(cubes, flat(c.cubes))) << wff(cubes);
    EXPECT_EQ(blocked.size(), c.blocked);
    Prop_destroy(prop);
  }
  // The first cube ends the search unblocked.
  TearDown();
  SetUp();
  ASSERT_EQ(run(model, "set counter_examples 0; go; go_bmc"), 0) << printed();
  Prop_ptr prop = Prop_create_partial(env, flat("x < 2"), Prop_Invar);
  std::vector<node_ptr> blocked;
  // The same search as the second case, but stopping at the first cube: the cube comes back in the
  // result and the blocked vector stays empty.
  node_ptr first = param_bmc_incr(env, prop, 0, 0, 4, blocked, {flat("a"), flat("b")}, true);
  EXPECT_TRUE(blocked.empty());
  EXPECT_FALSE(in_region(first, "!a")) << wff(first);
  Prop_destroy(prop);
}

// With no initial condition and no transition constraint, the INVAR alone limits the states. x < 3
// fails only at x = 3, which the INVAR allows only when a is false, so the expected region is a.
TEST_F(RegionTest, InvariantsOfModelsWithoutTransitionsNeedNoIc3Check) {
  // Every state the model admits is reached at bound 1.
  const std::string model = "MODULE main\nFROZENVAR a : boolean; b : boolean;\n"
                            "VAR x : 0..3;\nINVAR a -> x < 2\n";
  for (bool smt : {false, true}) {
    SCOPED_TRACE(smt ? "smt" : "sat");
    TearDown();
    SetUp();
    ASSERT_EQ(run(model, "set counter_examples 0; set bmc_length 1; go; go_qrx; go_bmc"), 0)
        << printed();
    Prop_ptr prop = Prop_create_partial(env, flat("x < 3"), Prop_Invar);
    ParamConfig config;
    Param_init_config(&config);
    config.bmc_enabled = true;
    printed();
    node_ptr region =
        param_compute_region_bmc_klive_ltl(env, prop, {flat("a"), flat("b")}, 1, smt, config);
    ASSERT_NE(region, Nil) << printed();
    EXPECT_NE(printed().find("(SC!)"), std::string::npos);
    // The cubes leave b open. The first half asks for some valuation with a in the region, and the
    // second for none with !a.
    EXPECT_TRUE(in_region(region, "a") && !in_region(region, "!a")) << wff(region);
    Prop_destroy(prop);
  }
}

namespace {

// An LTL property over the generated models' state, with a liveness part.
std::string ltl_property(unsigned seed) {
  const std::string atoms[] = {"y", "!y", "x = 1", "x != 2", "x < 3", "x = 0"};
  // The lowest two bits of the seed choose the formula's shape and the rest shift the atoms. Seed
  // 5 has shape 1 and shift 1, so atom(2) is atoms[3] and the result is "G F x != 2". The formulas
  // repeat after 24 seeds.
  auto atom = [&](unsigned i) { return atoms[(seed / 4 + i) % 6]; };
  switch (seed % 4) {
  case 0:
    return "G (" + atom(0) + " -> F " + atom(1) + ")";
  case 1:
    return "G F " + atom(2);
  case 2:
    return "F G " + atom(3);
  default:
    return "G (" + atom(0) + " -> X " + atom(4) + ")";
  }
}

} // namespace

TEST_F(RegionTest, LtlRegionsOfTheSmtSbmcSearch) {
  // Completed (engine 5) from bound 1: exactly the valuations under which
  // the BDD checker proves the formula; without completeness (engine 4)
  // at bound 2 a superset whose excluded valuations all fail. Half the
  // models are the monotone ones, MONONEG and searched in layers.
  for (unsigned seed = 0; seed < 96; ++seed) {
    // Seeds 4k and 4k+1 take the general model k, and 4k+2 and 4k+3 the monotone one, each pair
    // sharing a formula and running engine 5 and then 4. Layering follows seed % 8 instead, so
    // both kinds of model run with it on and off.
    const bool monotone = seed % 4 >= 2;
    GeneratedModel g = monotone ? generate_monotone(seed / 4) : generate(seed / 4);
    const std::string f = ltl_property(seed / 2);
    std::string plist;
    for (int i = 0; i < g.params; ++i)
      plist += (i == 0 ? "p" : ", p") + std::to_string(i);
    // The generator's own problem and safe formula are not used here. The LTL formula takes their
    // place, with the parameter list rebuilt to match the model.
    const std::string problem = "g := { " + plist + " | " + f + (monotone ? ", MONONEG }" : " }");
    const int engine = seed % 2 == 0 ? 5 : 4;
    SCOPED_TRACE(g.text + problem + " engine " + std::to_string(engine));
    TearDown();
    SetUp();
    ASSERT_EQ(run(g.text, std::string("set counter_examples 0; set bmc_length ") +
                              (engine == 5 ? "1" : "2") + "; go; go_qrx"),
              0)
        << printed();
    PSynthProblem_ptr p = add(problem);
    ASSERT_NE(p, nullptr);
    PSynthOptions o;
    PSynth_init_options(&o);
    o.engine = engine;
    o.rewrite_property = false;
    o.layering = seed % 8 >= 4;
    ASSERT_EQ(PSynth_resolve_problem(p, &o), 0) << printed();
    node_ptr region = PSynthProblem_get_region(p);
    for (unsigned bits = 0; bits < (1u << g.params); ++bits) {
      const std::string c = cube(g.params, bits);
      const bool holds = ltl_holds(c, f);
      if (engine == 5)
        EXPECT_EQ(in_region(region, c), holds) << c << " region " << wff(region);
      else
        EXPECT_TRUE(in_region(region, c) || !holds) << c << " excluded; region " << wff(region);
    }
  }
}

TEST_F(RegionTest, EnumerativeParametersThroughEveryEngine) {
  // The IC3 engines run over the parameters' bits and the region comes back
  // over the parameters; the bounded searches read the values through the
  // bits. Each valuation against the BDD checker.
  const char* values[] = {"lo", "mid", "hi"};
  for (unsigned seed = 0; seed < 60; ++seed) {
    // Seeding with seed / 5 gives the five engines the same model and property, so 60 seeds cover
    // 12 models.
    std::mt19937 rng(seed / 5);
    auto pick = [&](int n) { return static_cast<int>(rng() % static_cast<unsigned>(n)); };
    auto guard = [&] {
      std::string g = "m = " + std::string(values[pick(3)]);
      // The parentheses are needed because the guard is joined with "& x < 3" below. Without them
      // "m = lo | !a & x < 3" would limit only the !a part, and x + 1 could leave the range of x.
      return "(" + (pick(2) == 0 ? g : g + (pick(2) == 0 ? " & a" : " | !a")) + ")";
    };
    const std::string model = "MODULE main\nFROZENVAR m : {lo, mid, hi}; a : boolean;\n"
                              "VAR x : 0..3;\nASSIGN init(x) := 0;\n"
                              "next(x) := case " +
                              guard() + " & x < 3 : x + 1; " + guard() + " : 0; TRUE : x; esac;\n";
    const std::string bads[] = {"x = 3", "x = 2 & a", "x = 2"};
    const std::string safe = "!(" + bads[pick(3)] + ")";
    const int engines[] = {0, 1, 2, 4, 5};
    const int engine = engines[seed % 5];
    SCOPED_TRACE(model + safe + " engine " + std::to_string(engine));
    TearDown();
    SetUp();
    ASSERT_EQ(run(model, std::string("set counter_examples 0; set bmc_length ") +
                             (engine == 5 ? "1" : "8") +
                             "; go; build_boolean_model; go_qrx; go_bmc"),
              0)
        << printed();
    PSynthProblem_ptr p = add("g := { m, a | G " + safe + " }");
    ASSERT_NE(p, nullptr);
    PSynthOptions o;
    PSynth_init_options(&o);
    o.engine = engine;
    o.rewrite_property = engine < 2;
    ASSERT_EQ(PSynth_resolve_problem(p, &o), 0) << printed();
    node_ptr region = PSynthProblem_get_region(p);
    // Runs over the three declared values of m and both values of a, six valuations in all,
    // written over the parameters themselves and not over their bits.
    for (const char* v : values)
      for (const char* a : {"a", "!a"}) {
        const std::string c = std::string("m = ") + v + " & " + a;
        EXPECT_EQ(in_region(region, c), bdd_holds(c, safe)) << c << " region " << wff(region);
      }
  }
}

TEST_F(RegionTest, SmtEnumeratorsCubesBlockingAndStops) {
  const std::string model = "MODULE main\nFROZENVAR a : boolean;\n"
                            "VAR x : 0..3;\nASSIGN init(x) := 0;\n"
                            "next(x) := case a & x < 3 : x + 1; TRUE : x; esac;\n";
  struct Case {
    bool sbmc;
    int monotonicity, start, bound;
    bool stop_at_first;
    const char* cubes; // what the cubes found are equivalent to
    std::size_t blocked;
    // The bound is passed by address only to the SBMC search, which may change it. In the BMC rows
    // it must simply equal the bound given.
    int bound_after; // the SBMC bound reported back
  };
  // With a true, x reaches 2 at bound 2, and with a false it never does, so a is the only cube to
  // find. In the long SBMC row the bounds 2 to 11 are the ten without a new cube, which is why the
  // search reports 11 and not the limit 30.
  const Case cases[] = {
      {false, 0, 3, 2, false, "FALSE", 0, 2}, // start beyond the end: no solving
      {false, 0, 0, 4, false, "a", 1, 4},
      {false, 1, 0, 4, false, "a", 1, 4},     // positive monotonicity: the cube a
      {false, 2, 0, 4, false, "TRUE", 0, 4},  // no false parameter is collected
      {false, 0, 0, 4, true, "a", 0, 4},      // the first cube is not blocked
      {false, 0, 0, 1, false, "FALSE", 0, 1}, // x = 2 needs bound 2
      {true, 0, 0, 30, false, "a", 1, 11},    // dry: 10 exhausted bounds from the cube's, 2
      {true, 0, 0, 1, false, "FALSE", 0, 1},
      {true, 1, 0, 4, true, "a", 0, 4},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.sbmc ? "sbmc" : "bmc") + " monotonicity " +
                 std::to_string(c.monotonicity) + " bound " + std::to_string(c.bound));
    TearDown();
    SetUp();
    ASSERT_EQ(run(model, "set counter_examples 0; go; go_qrx"), 0) << printed();
    Prop_ptr prop = Prop_create_partial(env, flat(c.sbmc ? "G x < 2" : "x < 2"),
                                        c.sbmc ? Prop_Ltl : Prop_Invar);
    std::vector<node_ptr> blocked;
    QrxEnc_ptr enc = Qrx_get_qrx_encoding(env);
    // A copy is needed because the case table is const and the SBMC search writes its final bound
    // back through the pointer.
    int bound = c.bound;
    node_ptr cubes =
        c.sbmc ? param_qrx_sbmc_zigzag_incr(env, enc, prop, c.monotonicity, c.start, &bound,
                                            blocked, c.stop_at_first, !c.stop_at_first, {flat("a")})
               : param_qrx_bmc_invar(env, enc, blocked, prop, nullptr, c.monotonicity, c.start,
                                     c.bound, {flat("a")}, c.stop_at_first);
    ASSERT_NE(cubes, Nil);
    EXPECT_TRUE(equivalent(cubes, flat(c.cubes))) << wff(cubes);
    EXPECT_EQ(blocked.size(), c.blocked);
    EXPECT_EQ(bound, c.bound_after);
    Prop_destroy(prop);
  }
}

TEST_F(RegionTest, RegionsAlongATrace) {
  // x counts while a holds: a trace that reaches x = 2 makes a bad, one
  // that stays at 0 makes no valuation bad. Only the bounded SMT engine
  // searches along a trace.
  const std::string model = "MODULE main\nFROZENVAR a : boolean; b : boolean;\n"
                            "VAR x : 0..3;\nASSIGN init(x) := 0;\n"
                            "next(x) := case a & x < 3 : x + 1; TRUE : x; esac;\n";
  struct Case {
    // The value of x at each step of the trace, and so also the trace's length.
    std::vector<int> xs;
    int engine;
    const char* region; // Nil: refused
  };
  // x can follow 0, 1, 2 only with a true, and the last value breaks G x < 2, so a is excluded and
  // b does not matter. The traces 0, 0, 0 and 0, 1 never reach 2, so they exclude nothing. Engine
  // 4 is refused whatever the trace says.
  const Case cases[] = {
      {{0, 1, 2}, 5, "!a"},
      {{0, 0, 0}, 5, "TRUE"},
      {{0, 1}, 5, "TRUE"},
      {{0, 1, 2}, 4, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.xs.size()) + " steps, engine " + std::to_string(c.engine));
    TearDown();
    SetUp();
    ASSERT_EQ(run(model, "set counter_examples 0; go; go_qrx"), 0) << printed();
    NodeList_ptr symbols = NodeList_create();
    NodeList_append(symbols, flat("x"));
    // Only x is a symbol of the trace. The parameters a and b get no value from it, which leaves
    // them for the search to decide.
    Trace_ptr trace = Trace_create(st(), "along", TRACE_TYPE_UNSPECIFIED, symbols, false);
    for (std::size_t i = 0; i < c.xs.size(); ++i) {
      // A new trace has its first step.
      TraceIter step = i == 0 ? Trace_first_iter(trace) : Trace_append_step(trace);
      const int v = c.xs[i];
      Trace_step_put_value(trace, step, flat("x"), flat(std::to_string(v)));
    }
    Prop_ptr prop = Prop_create_partial(env, flat("G x < 2"), Prop_Ltl);
    PSynthProblem_ptr p = PSynthPTraceProblem_create(env, parse("t"), Nil, {flat("a"), flat("b")},
                                                     0, 0, prop, PSYNTH_OPT_NONE, Nil, trace);
    PSynthOptions o;
    PSynth_init_options(&o);
    o.engine = c.engine;
    const int r = PSynth_resolve_problem(p, &o);
    if (c.region == nullptr) {
      EXPECT_EQ(r, 1);
      EXPECT_NE(printed().find("regions along a trace"), std::string::npos);
    } else {
      ASSERT_EQ(r, 0) << printed();
      for (const char* v : {"a & b", "a & !b", "!a & b", "!a & !b"})
        EXPECT_EQ(in_region(PSynthProblem_get_region(p), v), in_region(flat(c.region), v))
            << v << " region " << wff(PSynthProblem_get_region(p));
    }
    // The problem was created from the property and the trace, so it is destroyed before them. The
    // test still frees both itself, together with the symbol list.
    PSynthProblem_destroy(p);
    Prop_destroy(prop);
    Trace_destroy(trace);
    NodeList_destroy(symbols);
  }
}

TEST_F(RegionTest, Ic3RegionOutsideExcludedValuations) {
  const std::string model = "MODULE main\nFROZENVAR a : boolean; b : boolean; c : boolean;\n"
                            "VAR x : 0..3;\nASSIGN init(x) := 0;\n"
                            "next(x) := case a & x < 3 : x + 1; b & c & x < 2 : x + 2; "
                            "TRUE : x; esac;\n";
  // The unsafe valuations are a | (b & c). "FALSE" excludes nothing, "a & b" only unsafe
  // valuations, "!c" safe ones too, and "a" leaves !a & b & c as the one unsafe valuation still to
  // be found.
  for (const char* excluded : {"FALSE", "a & b", "!c", "a"}) {
    SCOPED_TRACE(excluded);
    TearDown();
    SetUp();
    ASSERT_EQ(run(model, "set counter_examples 0; go; build_boolean_model"), 0) << printed();
    Prop_ptr prop = Prop_create_partial(env, flat("x < 2"), Prop_Invar);
    ParamConfig config;
    Param_init_config(&config);
    // Remembered so that the check after the call can tell whether the environment has the same
    // stream manager again.
    StreamMgr_ptr streams = TesselEnv_streams(env);
    node_ptr region =
        get_region_with_ic3(env, flat(excluded), prop, {flat("a"), flat("b"), flat("c")}, config);
    ASSERT_NE(region, Nil) << printed();
    EXPECT_EQ(TesselEnv_streams(env), streams);
    EXPECT_EQ(Prop_get_status(prop), Prop_True);
    for (unsigned bits = 0; bits < 8; ++bits) {
      const std::string v = cube_text(bits);
      // Excluded valuations are skipped, since the region is compared with the checker only
      // outside them.
      if (in_region(flat(excluded), v)) continue;
      EXPECT_EQ(in_region(region, v), bdd_holds(v, "x < 2")) << v << " region " << wff(region);
    }
    Prop_destroy(prop);
  }
}
