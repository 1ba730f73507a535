// Parameter synthesis against z3: the final region of good parameter
// valuations is checked valuation by valuation with z3's Horn engine, the
// model restricted to the region is proved by it, and every bad region
// reported is disjoint from the final one. Then the layered search over
// monotone parameters, the callbacks, the progress suffix and the errors.
#include "qrx/ic3/param/IC3SmtParam.h"

#include "qrx_ic3/ic3_z3.h"
#include "qrx_ic3/param/param_families.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace {

using namespace qrx_ic3_test;
using qrx::Term_;
using qrx::ic3::IC3SmtAbsParam;
using qrx::ic3::IC3SmtParam;
using qrx::ic3::ParamCexHandler;
using qrx::ic3::Prover;

using Builder = std::function<void(LinSystem&, const std::vector<int>&)>;

// Records what the prover reports; refuses from the given region or layer
// on (-1: never).
struct Recorder : Prover::ParamRegionCallback {
  // The region is stored before the check, so a refused one still ends up in bad. With
  // refuse_region 1, the first call leaves size 1, 1 < 1 is false, and the first report is already
  // refused.
  bool report_bad_region(const Term_* region) override {
    bad.push_back(region);
    return refuse_region < 0 || static_cast<int>(bad.size()) < refuse_region;
  }
  bool report_layer(int bound) override {
    layers.push_back(bound);
    return refuse_layer < 0 || static_cast<int>(layers.size()) < refuse_layer;
  }
  std::vector<const Term_*> bad;
  std::vector<int> layers;
  int refuse_region = -1;
  int refuse_layer = -1;
};

const std::string& z3_binary() {
  // Looked up once per process; the tests that need the binary skip themselves when the path comes
  // back empty.
  static const std::string z3 = test_support::find_program({"z3"});
  return z3;
}

// z3's Horn engine on the system: 1 holds, 0 violated, 2 neither.
int z3_holds(LinSystem& s) {
  // One directory and one file name serve every call in the process, so calls must follow one
  // another and not overlap.
  static test_support::TempDir dir;
  return z3_horn_binary(z3_binary(), dir.path() + "/horn.smt2", horn_script(s, 20000000));
}

// Every valuation of n Boolean parameters, one entry per parameter.
std::vector<std::vector<int>> valuations(int n) {
  // Bit i of the index is the value of parameter i: for n = 2, index 1 gives {1, 0} and index 2
  // gives {0, 1}. This order is fixed because check_exact_region pairs verdicts and valuations by
  // index. For n = 0 the result is one empty valuation, not an empty list.
  std::vector<std::vector<int>> out;
  for (int bits = 0; bits < (1 << n); ++bits) {
    std::vector<int> v;
    for (int i = 0; i < n; ++i)
      v.push_back((bits >> i) & 1);
    out.push_back(v);
  }
  return out;
}

// Unwraps the region from the prover's final invariant, which must be a single cube holding a
// single positive literal whose atom is the whole region formula. Without an invariant the result
// is null, which callers assert against before using it.
const Term_* final_region(Prover& p) {
  Prover::Cubes inv;
  if (!p.get_final_invariant(&inv)) return nullptr;
  EXPECT_EQ(inv.size(), 1u);
  EXPECT_EQ(inv[0].size(), 1u);
  EXPECT_FALSE(inv[0][0].negated());
  return inv[0][0].atom();
}

// The valuation as a conjunction of parameter literals of the system.
const Term_* valuation_term(LinSystem& s, const std::vector<int>& v) {
  // Starting from true makes an empty v yield true. Entry i goes with the model's i-th parameter,
  // so v must not be longer than that list and must follow the order in which the family added its
  // parameters.
  const Term_* f = s.tm.get_true_term();
  const std::vector<const Term_*>& ps = s.model.parameters();
  for (std::size_t i = 0; i < v.size(); ++i)
    f = s.land(f, v[i] != 0 ? ps[i] : s.lnot(ps[i]));
  return f;
}

// The region is sound: z3 proves the property from init and the region,
// and no reported bad region meets it.
void expect_sound_region(LinSystem& s, const Term_* region, const std::vector<const Term_*>& bad) {
  Z3Session z3;
  // An answer of 0 means unsatisfiable: no valuation lies in both regions.
  for (const Term_* b : bad)
    EXPECT_EQ(z3.solve(s.tm, s.land(b, region)), 0) << "bad region meets the final region";
  // This narrows the init of s itself and rebuilds the model from it, so s no longer has free
  // parameters afterwards. Callers therefore run this check last, after the prover and all
  // membership queries.
  s.ts.add_init(region);
  s.model.init(s.ts);
  EXPECT_EQ(z3_holds(s), 1) << "z3 does not prove the property within the region";
}

// z3's verdict per valuation (1 good, 0 bad), found once for both provers.
const std::vector<int>& z3_verdicts(const std::string& name, const Builder& build, int n) {
  // The cache key is the name alone, so two cases that share a name but differ in builder or n
  // would share the first one's verdicts. An empty entry means not computed yet, which works
  // because valuations never returns an empty list.
  static std::map<std::string, std::vector<int>> verdicts;
  std::vector<int>& good = verdicts[name];
  if (good.empty())
    for (const std::vector<int>& v : valuations(n)) {
      // Each valuation gets its own system, because the builder declares its variables and fixes
      // the parameters in init.
      LinSystem one(true);
      build(one, v);
      good.push_back(z3_holds(one));
    }
  return good;
}

// Runs prover P with the parameters left free and compares its region with z3's separate answers
// for the fixed valuations. The prover has to find the region exactly: a good valuation left out
// fails just like a bad one let in.
template <class P>
void check_exact_region(const char* name, const Builder& build, int n, bool monotonic) {
  SCOPED_TRACE(name);
  const std::vector<int>& good = z3_verdicts(name, build, n);
  // A 2 is neither good nor bad and could not be compared with the 0 or 1 of the membership
  // queries below.
  ASSERT_EQ(std::count(good.begin(), good.end(), 2), 0) << "z3 gave no answer";
  LinSystem s(true);
  build(s, {});
  qrx::ic3::OptionsManager opts;
  opts.ic3param.region.param_monotonic = monotonic;
  qrx::Logger logger;
  Recorder rec;
  // The prover receives the addresses of logger, model, options and recorder, so all of them are
  // declared before it and are destroyed after it.
  P prover(&logger, &s.model, &opts, qrx::l_Undef, -1);
  ASSERT_TRUE(prover.set_param_region_callback(&rec));
  const bool any_good = std::find(good.begin(), good.end(), 1) != good.end();
  const qrx::ic3::Verdict r = prover.prove(0);
  // With free parameters, HOLDS means that some valuation is good; VIOLATED is expected only when
  // none is, and then there is no region left to compare.
  ASSERT_EQ(r, any_good ? qrx::ic3::Verdict::HOLDS : qrx::ic3::Verdict::VIOLATED);
  if (!any_good) return;
  const Term_* region = final_region(prover);
  ASSERT_NE(region, nullptr);
  Z3Session z3;
  const std::vector<std::vector<int>> vals = valuations(n);
  // A valuation fixes every parameter, so its conjunction with the region is satisfiable (1)
  // exactly when the region contains it, and the answer can be compared directly with the 0 or 1
  // in good.
  for (std::size_t i = 0; i < vals.size(); ++i)
    EXPECT_EQ(z3.solve(s.tm, s.land(region, valuation_term(s, vals[i]))), good[i])
        << "valuation " << i;
  expect_sound_region(s, region, rec.bad);
}

struct BoolCase {
  const char* name;
  Builder build;
  int n;
  bool monotonic;
};

// Weights 1..4 with limit 4: p0 and p2 false sum to 4 and are good, p1 and p2 false sum to 5 and
// are bad. The chain of 5 is bad only for the two alternating valuations; from 1,0,1,0,1, turning
// p0 false makes it good, so it must not be marked monotonic. Limit -1 fails already at y = 0,
// which covers the VIOLATED outcome.
std::vector<BoolCase> bool_cases() {
  return {
      {"weights 1..4 limit 4",
       [](LinSystem& s, const std::vector<int>& v) {
         weighted_family(s, {1, 2, 3, 4}, 4, v);
       },
       4, false},
      {"weights monotonic",
       [](LinSystem& s, const std::vector<int>& v) {
         weighted_family(s, {2, 1, 2, 1}, 3, v);
       },
       4, true},
      {"boolean chain 5", [](LinSystem& s, const std::vector<int>& v) { chain_family(s, 5, v); }, 5,
       false},
      {"nothing good",
       [](LinSystem& s, const std::vector<int>& v) { weighted_family(s, {1}, -1, v); }, 1, false},
  };
}

TEST(IC3SmtParam, FinalRegionIsExactlyTheGoodValuations) {
  if (z3_binary().empty()) GTEST_SKIP() << "no z3 binary";
  for (const BoolCase& c : bool_cases())
    check_exact_region<IC3SmtParam>(c.name, c.build, c.n, c.monotonic);
}

TEST(IC3SmtAbsParam, FinalRegionIsExactlyTheGoodValuations) {
  if (z3_binary().empty()) GTEST_SKIP() << "no z3 binary";
  for (const BoolCase& c : bool_cases())
    check_exact_region<IC3SmtAbsParam>(c.name, c.build, c.n, c.monotonic);
}

// Real values cannot be enumerated, so this checks soundness and the boundary instead of exact
// equality. With limit 5, p = 6 lets x step from 5 to 6 and break the property, while any p below
// 6 stops x at 5 or earlier.
TEST(IC3SmtParam, RealParameterInAGuard) {
  if (z3_binary().empty()) GTEST_SKIP() << "no z3 binary";
  for (bool minreg : {true, false}) {
    SCOPED_TRACE(minreg ? "minimised" : "raw");
    LinSystem s(true);
    guard_family(s, 5);
    qrx::ic3::OptionsManager opts;
    opts.ic3param.region.param_minreg = minreg;
    qrx::Logger logger;
    Recorder rec;
    IC3SmtParam prover(&logger, &s.model, &opts, qrx::l_Undef, -1);
    prover.set_param_region_callback(&rec);
    ASSERT_EQ(prover.prove(0), qrx::ic3::Verdict::HOLDS);
    const Term_* region = final_region(prover);
    ASSERT_NE(region, nullptr);
    // With p free some values are bad, so at least one region must have been reported; an empty
    // list would also leave the disjointness check below with nothing to test.
    EXPECT_FALSE(rec.bad.empty());
    const Term_* p = s.model.parameters()[0];
    Z3Session z3;
    // Blocked values are bad: every p >= 6 is outside; p = 6 itself must go.
    EXPECT_EQ(z3.solve(s.tm, s.land(region, s.eq(p, s.num(6)))), 0);
    expect_sound_region(s, region, rec.bad);
  }
}

// ---- layers over monotone parameters ------------------------------------------------------

struct LayerCase {
  // The highest layer to visit, or -1 for no bound.
  int bound;
  std::vector<int> layers; // empty: 0, 1, ... up to some layer
};

TEST(IC3SmtParam, LayersRunUpToTheBound) {
  // Four unit weights, limit 2: good exactly with at most two false
  // parameters, and bad regions first appear in layer 3.
  const std::vector<LayerCase> cases = {{0, {0}}, {3, {1, 2, 3}}, {-1, {}}};
  for (const LayerCase& c : cases)
    for (int abs = 0; abs < 2; ++abs) {
      SCOPED_TRACE("bound " + std::to_string(c.bound) + (abs ? " ipa" : " smt"));
      LinSystem s(true);
      weighted_family(s, {1, 1, 1, 1}, 2, {});
      qrx::ic3::OptionsManager opts;
      opts.ic3param.region.param_monotonic = true;
      qrx::Logger logger;
      Recorder rec;
      std::unique_ptr<Prover> prover;
      // The 0 switches layering on, where the tests without layers pass 1.
      if (abs)
        prover = std::make_unique<IC3SmtAbsParam>(&logger, &s.model, &opts, 0, c.bound);
      else
        prover = std::make_unique<IC3SmtParam>(&logger, &s.model, &opts, 0, c.bound);
      prover->set_param_region_callback(&rec);
      ASSERT_EQ(prover->prove(0), qrx::ic3::Verdict::HOLDS);
      Prover::Cubes trace;
      EXPECT_EQ(prover->get_counterexample_trace(&trace), -2);
      if (!c.layers.empty()) {
        EXPECT_EQ(rec.layers, c.layers);
      } else {
        // Without a bound the last layer is left open; the layers must only start at 0 and rise by
        // one with no gap.
        ASSERT_GE(rec.layers.size(), 2u);
        for (std::size_t i = 0; i < rec.layers.size(); ++i)
          EXPECT_EQ(rec.layers[i], static_cast<int>(i));
      }
      const Term_* region = final_region(*prover);
      ASSERT_NE(region, nullptr);
      Z3Session z3;
      for (const std::vector<int>& v : valuations(4)) {
        const int false_count = 4 - v[0] - v[1] - v[2] - v[3];
        // Bound 0 looks at no false parameter: nothing is found bad.
        const int expect = c.bound == 0 ? 1 : false_count <= 2;
        EXPECT_EQ(z3.solve(s.tm, s.land(region, valuation_term(s, v))), expect);
      }
    }
}

TEST(IC3SmtParam, MonotoneBoundWithoutLayersKeepsTheProperty) {
  // Limit 0: every false parameter is bad; bound 1 looks at most at one.
  LinSystem s(true);
  weighted_family(s, {1, 1, 1}, 0, {});
  // Kept to compare by pointer after the proof, which must leave the model's own property term in
  // place.
  const Term_* prop = s.model.properties()[0].term;
  qrx::ic3::OptionsManager opts;
  opts.ic3param.region.param_monotonic = true;
  qrx::Logger logger;
  IC3SmtParam prover(&logger, &s.model, &opts, 1, 1);
  ASSERT_EQ(prover.prove(0), qrx::ic3::Verdict::HOLDS);
  EXPECT_EQ(s.model.properties()[0].term, prop);
  const Term_* region = final_region(prover);
  ASSERT_NE(region, nullptr);
  Z3Session z3;
  for (const std::vector<int>& v : valuations(3)) {
    const int false_count = 3 - v[0] - v[1] - v[2];
    // One false parameter already adds 1 to a limit of 0 and is within the bound, so it must be
    // excluded. Two or three false parameters are past the bound, and -1 leaves their membership
    // unchecked.
    const int expect = false_count == 0 ? 1 : false_count == 1 ? 0 : -1;
    if (expect >= 0) {
      EXPECT_EQ(z3.solve(s.tm, s.land(region, valuation_term(s, v))), expect);
    }
  }
}

TEST(IC3SmtParam, RefusingCallbacksStopTheSearch) {
  struct Case {
    const char* name;
    bool layered;
    int refuse_region;
    int refuse_layer;
    int expect; // the result, or -1 for ParamCexHandler::interrupted
  };
  // With unit weights and limit 1, any two false parameters sum to 2 and are bad, so the search
  // has a region to report in the cases that refuse one. Without layers a refusal surfaces as an
  // exception from prove; in the layered search it becomes an ordinary return value.
  const std::vector<Case> cases = {
      {"region refused without layers", false, 1, -1, -1},
      {"region refused in layers", true, 1, -1, 2},
      {"layer refused", true, -1, 1, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    LinSystem s(true);
    weighted_family(s, {1, 1, 1}, 1, {});
    qrx::ic3::OptionsManager opts;
    opts.ic3param.region.param_monotonic = true;
    qrx::Logger logger;
    Recorder rec;
    rec.refuse_region = c.refuse_region;
    rec.refuse_layer = c.refuse_layer;
    IC3SmtParam prover(&logger, &s.model, &opts, c.layered ? 0 : 1, -1);
    prover.set_param_region_callback(&rec);
    if (c.expect < 0) {
      EXPECT_THROW(prover.prove(0), ParamCexHandler::interrupted);
      // The refused region must not have been added to the blocked ones.
      EXPECT_EQ(prover.cex_handler.param_handler.blocked_regions.size(), 0u);
    } else {
      EXPECT_EQ(static_cast<int>(prover.prove(0)), c.expect);
    }
  }
}

TEST(IC3SmtParam, ProgressSuffix) {
  LinSystem s(true);
  weighted_family(s, {1}, 1, {});
  qrx::ic3::OptionsManager opts;
  struct Case {
    bool ptrace;
    int bound;
    const char* text;
  };
  // The suffix reads regions/traces<bound>, here 3, 2 and 1; with the trace option off and no
  // bound, only the region count remains.
  for (const Case& c : {Case{true, 1, " [3/2<1>]"}, Case{false, -1, " [3]"}}) {
    opts.ic3param.param_blk_ptrace = c.ptrace;
    qrx::Logger logger;
    std::ostringstream out;
    logger.out = &out;
    logger.verbosity = 3;
    logger.enable_section("IC3");
    IC3SmtParam prover(&logger, &s.model, &opts, 1, c.bound);
    // prove is never called here, so the test connects the state to the handler and the printer
    // itself and sets the counters by hand. They differ, so swapped numbers would show.
    qrx::ic3::IC3State st;
    st.opts = &opts;
    prover.cex_handler.state = &st;
    prover.progress_printer.init(&st);
    prover.cex_handler.param_handler.num_regions = 3;
    prover.cex_handler.param_handler.num_traces = 2;
    // Selects the section and a level that verbosity 3 lets through. The output is compared as a
    // whole, so this statement must print nothing itself.
    logger("IC3") << qrx::loglevel(3);
    prover.progress_printer.print(&logger);
    EXPECT_EQ(out.str(), c.text);
  }
}

TEST(IC3SmtParam, ParameterErrors) {
  struct Case {
    bool abs;
    bool monotonic;
    const char* text;
  };
  // The guard family has a real parameter, and each case sets only one of the two conditions that
  // reject it, so each message is tied to its own cause.
  for (const Case& c :
       {Case{true, false, "Only Boolean parameters allowed with implicit abstraction"},
        Case{false, true, "non-Boolean parameters incompatible with monotonic option"}}) {
    LinSystem s(true);
    guard_family(s, 5);
    qrx::ic3::OptionsManager opts;
    opts.ic3param.region.param_monotonic = c.monotonic;
    qrx::Logger logger;
    std::unique_ptr<Prover> prover;
    if (c.abs)
      prover = std::make_unique<IC3SmtAbsParam>(&logger, &s.model, &opts, qrx::l_Undef, -1);
    else
      prover = std::make_unique<IC3SmtParam>(&logger, &s.model, &opts, qrx::l_Undef, -1);
    // Only prove is wrapped, so the error has to come from there: construction must accept the
    // model and the options.
    EXPECT_EQ(message_of([&] { prover->prove(0); }), c.text);
  }
}

} // namespace
