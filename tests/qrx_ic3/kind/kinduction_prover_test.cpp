// KInductionProver, with and without the implicit abstraction: the depths
// at which the typical properties are decided, and its verdicts on
// generated systems over integers, rationals and both against z3's Horn
// engine, with every counterexample replayed by z3.
#include "qrx/ic3/kind/KInductionProver.h"

#include "qrx_ic3/given_certificate.h"
#include "qrx_ic3/ic3_fixture.h"
#include "qrx_ic3/ic3_horn.h"
#include "qrx_ic3/ic3_z3.h"

#include "qrx/terms/TermOutput.h"

#include <gtest/gtest.h>

#include <random>
#include <sstream>

namespace {

using qrx::Term_;
using qrx::TheoryLit;
using qrx::ic3::KInductionProver;
using qrx::ic3::Property;
using qrx::ic3::Prover;

// One integer state variable x (x.next), an integer input u; the test gives
// init, trans and the properties.
struct OneVar : qrx_ic3_test::SimplifyingTerms {
  OneVar() { ts.add_state_var(x, xn); }
  void finish() { m.init(ts); }
  const Term_* x = ivar("x");
  const Term_* xn = ivar("x.next");
  const Term_* u = ivar("u");
  const Term_* is(const Term_* v, int k) { return eq(v, num(k)); }
  qrx::ic3::TransitionSystem ts{&tm};
  qrx::ic3::ModelManager m{&tm};
  qrx::ic3::OptionsManager options;
  qrx::Logger logger;
};

struct Bounds : Prover::SearchBoundCallback {
  void notify(int bound) const override { seen.push_back(bound); }
  mutable std::vector<int> seen;
};

struct Row {
  const char* name;
  int result;
  int reached_k;
  bool needs_simple_paths;
};

// The trans and property of each row, from x = 0.
void build(OneVar& s, const std::string& row) {
  s.ts.set_init(s.is(s.x, 0));
  const Term_* up = s.eq(s.xn, s.plus(s.x, s.num(1)));
  if (row == "tautology") {
    s.ts.set_trans(up);
    s.ts.add_property(s.lor(s.leq(s.x, s.num(5)), s.leq(s.num(5), s.x)), Property::INVAR);
  } else if (row == "initial violation") {
    s.ts.set_trans(up);
    s.ts.add_property(s.leq(s.num(1), s.x), Property::INVAR);
  } else if (row == "inductive") {
    s.ts.set_trans(up);
    s.ts.add_property(s.leq(s.num(0), s.x), Property::INVAR);
  } else if (row == "unreachable cycle") {
    // 0 stays; 1 -> 2 -> 1 or 3 -> 4 -> 5 ...; below 0 stays: the cycle of
    // 1 and 2 stays inside x <= 3 and reaches 4 through 3, but only
    // paths that repeat a state are longer than three steps.
    const auto from = [&](int a, const Term_* to) { return s.land(s.is(s.x, a), to); };
    s.ts.set_trans(s.lor(
        s.lor(s.lor(from(0, s.is(s.xn, 0)), from(1, s.is(s.xn, 2))),
              s.lor(from(2, s.lor(s.is(s.xn, 1), s.is(s.xn, 3))), from(3, s.is(s.xn, 4)))),
        s.lor(s.land(s.leq(s.num(4), s.x), up), s.land(s.leq(s.x, s.num(-1)), s.eq(s.xn, s.x)))));
    s.ts.add_property(s.leq(s.x, s.num(3)), Property::INVAR);
  } else if (row == "bound") {
    s.ts.set_trans(up);
    s.ts.add_property(s.leq(s.x, s.num(100)), Property::INVAR);
  }
  s.finish();
}

TEST(KInductionProver, DecidesTheTypicalPropertiesAtTheirDepths) {
  const std::vector<Row> rows{{"tautology", 0, 0, false},
                              {"initial violation", 1, 0, false},
                              {"inductive", 0, 1, false},
                              {"unreachable cycle", 0, -1, true},
                              {"bound", 2, 3, false}};
  for (bool abstraction : {false, true})
    for (const Row& row : rows) {
      SCOPED_TRACE(std::string(row.name) + (abstraction ? " with abstraction" : ""));
      OneVar s;
      build(s, row.name);
      s.options.kind.use_abstraction = abstraction;
      if (std::string(row.name) == "bound") s.options.kind.max_k = 2;
      // Over the abstraction the simple paths constrain concrete states that
      // the abstract transitions leave apart: the cycle stays open.
      const bool open_cycle = abstraction && std::string(row.name) == "unreachable cycle";
      if (open_cycle) s.options.kind.max_k = 8;
      KInductionProver kind(&s.logger, &s.m, &s.options);
      Bounds bounds;
      kind.set_search_bound_callback(&bounds);
      EXPECT_EQ(static_cast<int>(kind.prove(0)), open_cycle ? 2 : row.result);
      if (row.reached_k >= 0 && !open_cycle) {
        EXPECT_EQ(kind.reached_k, row.reached_k);
      }
      const Prover::Stats stats = kind.get_stats();
      const auto stat = [&](const std::string& name) {
        for (const auto& [n, v] : stats)
          if (n == name) return v;
        return std::string("(none)");
      };
      std::vector<std::string> names;
      for (const auto& [n, v] : stats)
        names.push_back(n);
      const std::vector<std::string> plain{"reached_k", "num_simple_path_constraints",
                                           "solve_init_time", "solve_step_time", "prove_time"};
      const std::vector<std::string> with_abs{"reached_k",       "num_simple_path_constraints",
                                              "num_refinements", "num_predicates",
                                              "solve_init_time", "solve_step_time",
                                              "refinement_time", "prove_time"};
      EXPECT_EQ(names, abstraction ? with_abs : plain);
      if (row.needs_simple_paths) {
        EXPECT_NE(stat("num_simple_path_constraints"), "0");
      }
      Prover::Cubes out;
      EXPECT_FALSE(kind.get_final_invariant(&out)); // k-induction gives no invariant
      EXPECT_TRUE(out.empty());
      if (row.result == 1) {
        ASSERT_EQ(kind.get_counterexample_trace(&out), -1);
        ASSERT_EQ(out.size(), 1u);
        EXPECT_NE(std::find(out[0].begin(), out[0].end(), TheoryLit(s.is(s.x, 0), false)),
                  out[0].end());
      }
      if (row.result == 2 && !open_cycle) {
        EXPECT_EQ(bounds.seen, (std::vector<int>{0, 1, 2}));
      }
    }
}

// Neither the predicates nor nothing at all is an inductive invariant of the
// property: k-induction answers that it has none.
TEST(KInductionProver, NoInvariantFromKInduction) {
  for (bool abstraction : {false, true}) {
    OneVar s;
    build(s, "inductive");
    s.options.kind.use_abstraction = abstraction;
    KInductionProver kind(&s.logger, &s.m, &s.options);
    ASSERT_EQ(kind.prove(0), qrx::ic3::Verdict::HOLDS);
    Prover::Cubes out;
    EXPECT_FALSE(kind.get_final_invariant(&out));
    EXPECT_TRUE(out.empty());
  }
}

// The prover with its certificate broken as the test asks: one step less,
// or no simple-path constraints.
class BrokenCertificate : public KInductionProver {
public:
  using KInductionProver::KInductionProver;
  Certificate certificate() const override {
    Certificate c = KInductionProver::certificate();
    if (lower) --c.k;
    if (lower || !keep_paths) c.distinct.clear();
    return c;
  }
  bool lower = false;
  bool keep_paths = true;
};

// A "holds" stands on its certificate, checked in a fresh solver over the
// model's own transition relation: the base cases to depth k and the step
// of k transitions with the simple-path constraints in force. A certificate
// one step short, or without the simple paths the cycle needs, is refused,
// and the proof that ends with it is unknown.
TEST(KInductionProver, HoldsStandOnACheckedCertificate) {
  struct Break {
    const char* row;
    bool abstraction;
    bool lower;
  };
  for (const Break& b : {Break{"inductive", false, true}, Break{"inductive", true, true},
                         Break{"unreachable cycle", false, false}}) {
    SCOPED_TRACE(std::string(b.row) + (b.abstraction ? " with abstraction" : ""));
    OneVar s;
    build(s, b.row);
    s.options.kind.use_abstraction = b.abstraction;
    BrokenCertificate kind(&s.logger, &s.m, &s.options);
    ASSERT_EQ(kind.prove(0), qrx::ic3::Verdict::HOLDS);
    EXPECT_EQ(kind.certificate_passes(kind.certificate()), qrx::ic3::CheckOutcome::PASSED);
    kind.lower = b.lower;
    kind.keep_paths = false;
    EXPECT_EQ(kind.certificate_passes(kind.certificate()), qrx::ic3::CheckOutcome::FAILED);
    EXPECT_EQ(qrx_ic3_test::no_answer_reason(kind),
              "the k-induction certificate fails: the prover's answer is unknown");
  }
}

TEST(KInductionProver, RefusesLivenessProperties) {
  OneVar s;
  s.ts.set_init(s.is(s.x, 0));
  s.ts.set_trans(s.eq(s.xn, s.x));
  s.ts.add_property(s.is(s.x, 0), Property::LIVENESS);
  s.finish();
  KInductionProver kind(&s.logger, &s.m, &s.options);
  EXPECT_EQ(qrx_ic3_test::message_of([&] { kind.prove(0); }),
            "K-induction engine supports only INVAR properties");
}

// A random system: integer x, rational y, Boolean b (all three, or the
// numeric ones of one type only), numeric inputs u (integer) and v
// (rational); guarded updates and resets; a property of one or two bounds.
struct RandomSystem : qrx_ic3_test::SimplifyingTerms {
  RandomSystem(unsigned seed, int family) : rng(seed) {
    const qrx::Type* xt = family == 1 ? tm.get_real_type() : tm.get_int_type();
    const qrx::Type* yt = family == 0 ? tm.get_int_type() : tm.get_real_type();
    x = var("x", xt), y = var("y", yt), b = bvar("b");
    u = var("u", xt), v = var("v", yt);
    ts.add_state_var(x, var("x.next", xt));
    ts.add_state_var(y, var("y.next", yt));
    ts.add_state_var(b, bvar("b.next"));
    const Term_* xn = var("x.next", xt);
    const Term_* yn = var("y.next", yt);
    ts.set_init(land(land(eq(x, num(0)), leq(num(0), y)),
                     land(leq(y, num(pick(0, 2))), pick(0, 1) ? b : lnot(b))));
    const Term_* inputs =
        land(land(leq(num(0), u), leq(u, num(pick(1, 2)))), land(leq(num(-1), v), leq(v, num(1))));
    const Term_* limit = leq(num(pick(2, 5)), x);
    const Term_* x_up = pick(0, 1) ? eq(xn, plus(x, u)) : eq(xn, plus(x, num(1)));
    const Term_* x_next = land(lor(lnot(limit), eq(xn, num(pick(0, 1)))), lor(limit, x_up));
    const Term_* guard = pick(0, 1) ? b : leq(x, num(pick(0, 3)));
    const Term_* y_next = land(lor(lnot(guard), eq(yn, plus(y, v))), lor(guard, eq(yn, y)));
    const Term_* b_next = tm.make_iff(bvar("b.next"), pick(0, 1) ? lnot(b) : leq(y, num(1)));
    ts.set_trans(land(land(inputs, x_next), land(y_next, b_next)));
    const Term_* p = pick(0, 1) ? leq(x, num(pick(2, 6))) : leq(y, num(pick(1, 4)));
    if (pick(0, 2) == 0) p = lor(p, b);
    if (pick(0, 2) == 0) p = land(p, leq(num(pick(-3, 0)), y));
    ts.add_property(p, Property::INVAR);
    m.init(ts);
  }
  int pick(int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); }

  std::mt19937 rng;
  const Term_ *x, *y, *b, *u, *v;
  qrx::ic3::TransitionSystem ts{&tm};
  qrx::ic3::ModelManager m{&tm};
  qrx::ic3::OptionsManager options;
  qrx::Logger logger;
};

// z3 replays a counterexample: Init(0), the transitions, the trace's
// literals at their steps and the failed property at the last step.
bool z3_replays(RandomSystem& s, const Prover::Cubes& trace) {
  static qrx_ic3_test::Z3Session z3;
  qrx::ic3::Unroller un(&s.m);
  qrx::TermManager& tm = s.tm;
  const int k = int(trace.size()) - 1;
  const Term_* f = tm.make_and(un.at_time(s.m.get_init(), 0),
                               tm.make_not(un.at_time(s.m.properties()[0].term, k)));
  for (int t = 0; t <= k; ++t) {
    if (t < k) f = tm.make_and(f, un.at_time(s.m.get_trans(), t));
    for (TheoryLit l : trace[t]) {
      const Term_* a = un.at_time(l.atom(), t);
      f = tm.make_and(f, l.negated() ? tm.make_not(a) : a);
    }
  }
  return z3.solve(tm, f) == 1;
}

TEST(KInductionProverZ3, AgreesWithTheHornEngineOnGeneratedSystems) {
  int proved = 0, violated = 0, abs_decided = 0;
  for (unsigned seed = 1; seed <= 30 && !::testing::Test::HasFailure(); ++seed)
    for (int family = 0; family < 3; ++family) {
      const bool abstraction = seed % 2 == 0;
      SCOPED_TRACE("seed " + std::to_string(seed) + " family " + std::to_string(family) +
                   (abstraction ? " with abstraction" : ""));
      RandomSystem s(seed, family);
      std::string error;
      const int horn = qrx_ic3_test::z3_horn(s.m, s.m.properties()[0].term, 10000, &error);
      ASSERT_NE(horn, -1) << error;
      s.options.kind.max_k = 6;
      s.options.kind.use_abstraction = abstraction;
      KInductionProver kind(&s.logger, &s.m, &s.options);
      const qrx::ic3::Verdict r = kind.prove(0);
      if (r == qrx::ic3::Verdict::UNKNOWN) continue;
      abs_decided += abstraction;
      EXPECT_EQ(r == qrx::ic3::Verdict::HOLDS, horn == 1);
      if (r == qrx::ic3::Verdict::HOLDS) {
        ++proved;
        continue;
      }
      ++violated;
      Prover::Cubes trace;
      ASSERT_EQ(kind.get_counterexample_trace(&trace), -1);
      EXPECT_EQ(int(trace.size()), kind.reached_k + 1);
      EXPECT_TRUE(z3_replays(s, trace)) << "z3 refuses the counterexample";
    }
  EXPECT_GT(proved, 8);
  EXPECT_GT(violated, 30);
  EXPECT_GT(abs_decided, 25);
}

// Two runs on systems built the same way: the same verdict, predicates and
// counterexample, printed term by term.
TEST(KInductionProver, RunsOnEqualSystemsGiveEqualAnswers) {
  for (unsigned seed = 1; seed <= 6; ++seed) {
    std::vector<std::string> runs;
    for (int run = 0; run < 2; ++run) {
      RandomSystem s(seed, 2);
      s.options.kind.max_k = 6;
      s.options.kind.use_abstraction = true;
      KInductionProver kind(&s.logger, &s.m, &s.options);
      std::ostringstream out;
      out << int(kind.prove(0));
      for (const auto& [name, value] : kind.get_stats())
        if (name.find("time") == std::string::npos) out << " " << name << "=" << value;
      Prover::Cubes trace;
      kind.get_counterexample_trace(&trace);
      for (const auto& step : trace)
        for (TheoryLit l : step)
          out << " " << l.negated() << qrx::outterm(s.tm, l.atom());
      runs.push_back(out.str());
    }
    EXPECT_EQ(runs[0], runs[1]) << "seed " << seed;
  }
}

} // namespace
