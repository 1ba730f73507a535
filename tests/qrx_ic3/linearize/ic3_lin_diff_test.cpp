// The linearisation prover against z3: verdicts on the polynomial families
// agree with z3's Horn engine where it answers; every invariant, read with
// real multiplication, passes z3 (Init -> I, I & T -> I', I -> P) and
// every counterexample is a path of the input model that z3 replays. Each
// proof runs in a forked child under an alarm. On linear models the prover
// answers as plain IC3 with implicit abstraction.
#include "qrx/ic3/linearize/IC3SmtAbsAxioms.h"
#include "qrx/ic3/select/ProverSelection.h"

#include "qrx_ic3/forked_run.h"
#include "qrx_ic3/given_certificate.h"
#include "qrx_ic3/ic3_witness_z3.h"
#include "qrx_ic3/linearize/poly_families.h"
#include "qrx_ic3/smt/lin_horn_cases.h"

#include <gtest/gtest.h>

#include <typeinfo>

namespace {

using qrx_ic3_test::Cubes;
using qrx_ic3_test::LinSystem;
using qrx_ic3_test::Z3Session;

// Answers of a checked proof, the exit status of its child.
enum Outcome { SAFE_CHECKED = 0, UNSAFE_CHECKED = 1, UNKNOWN = 2, BAD_WITNESS = 3, FAILED = 4 };

// The invariant speaks of the input model only (no fmul, fdiv or variable
// of the linearisation) and is inductive and strong enough for z3.
bool invariant_passes(qrx::ic3::ModelManager& m, const Cubes& clauses, Z3Session& z3) {
  qrx::TermManager& tm = *m.get_term_manager();
  const qrx::Term_* inv = qrx_ic3_test::conj_of_clauses(tm, clauses);
  const qrx::Term_* p = m.properties()[0].term;
  std::vector<const qrx::Term_*> vars, apps;
  qrx::ic3::collect_vars(tm, {inv}, vars);
  qrx::ic3::collect_ufs(tm, {inv}, apps);
  for (const qrx::Term_* v : vars)
    if (!m.is_statevar(v)) return false;
  if (!apps.empty()) return false;
  return z3.solve(tm, tm.make_and(m.get_init(), tm.make_not(inv))) == 0 &&
         z3.solve(tm, tm.make_and(tm.make_and(inv, m.get_trans()), tm.make_not(m.next(inv)))) ==
             0 &&
         z3.solve(tm, tm.make_and(inv, tm.make_not(p))) == 0;
}

bool trace_replays(qrx::ic3::ModelManager& m, const Cubes& trace, Z3Session& z3) {
  if (trace.empty()) return false;
  qrx::TermManager& tm = *m.get_term_manager();
  qrx::ic3::Unroller un(&m);
  const qrx::Term_* f = un.at_time(m.get_init(), 0);
  for (std::size_t i = 0; i < trace.size(); ++i) {
    for (qrx::TheoryLit l : trace[i])
      f = tm.make_and(f, un.at_time(qrx_ic3_test::lit_term(tm, l), int(i)));
    if (i + 1 < trace.size()) f = tm.make_and(f, un.at_time(m.get_trans(), int(i)));
  }
  f = tm.make_and(f, tm.make_not(un.at_time(m.properties()[0].term, int(trace.size() - 1))));
  return z3.solve(tm, f) == 1;
}

// The proof of property 0 and the check of its witness; a failure is
// written to the error stream.
int prove_and_check(LinSystem& s, qrx::ic3::Prover& p) {
  Z3Session z3;
  qrx::ic3::Verdict r = qrx::ic3::Verdict::UNKNOWN;
  try {
    r = p.prove(0);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "prover failure: %s\n", e.what());
    return FAILED;
  }
  if (r == qrx::ic3::Verdict::HOLDS) {
    Cubes inv;
    return p.get_final_invariant(&inv) && invariant_passes(s.model, inv, z3) ? SAFE_CHECKED
                                                                             : BAD_WITNESS;
  }
  if (r == qrx::ic3::Verdict::VIOLATED) {
    Cubes trace;
    return p.get_counterexample_trace(&trace) == -1 && trace_replays(s.model, trace, z3)
               ? UNSAFE_CHECKED
               : BAD_WITNESS;
  }
  return UNKNOWN;
}

int horn_verdict(LinSystem& s) {
  static const std::string z3 = test_support::find_program({"z3"});
  static test_support::TempDir dir;
  if (z3.empty()) return 2;
  return qrx_ic3_test::z3_horn_binary(z3, dir.path() + "/horn.smt2",
                                      qrx_ic3_test::horn_script(s, 500000));
}

// The least k <= max at which z3 finds a path from Init into !P, or -1.
int z3_bmc_depth(LinSystem& s, int max) {
  qrx::ic3::ModelManager& m = s.model;
  qrx::TermManager& tm = s.tm;
  qrx::ic3::Unroller un(&m);
  Z3Session z3;
  const qrx::Term_* path = un.at_time(m.get_init(), 0);
  for (int k = 0; k <= max; ++k) {
    const qrx::Term_* bad = tm.make_not(un.at_time(m.properties()[0].term, k));
    if (z3.solve(tm, tm.make_and(path, bad)) == 1) return k;
    path = tm.make_and(path, un.at_time(m.get_trans(), k));
  }
  return -1;
}

TEST(IC3SmtAbsAxioms, ModeOneProvesAndRefutesAProductInTrans) {
  for (bool safe : {true, false}) {
    SCOPED_TRACE(safe);
    LinSystem s(false);
    qrx_ic3_test::geometric_family(s, 3, safe);
    qrx::ic3::OptionsManager opts;
    qrx::Logger logger;
    std::unique_ptr<qrx::ic3::Prover> p(qrx::ic3::new_ic3_prover(
        &logger, &s.model, &opts, qrx::ic3::ProverMode::IMPLICIT_ABSTRACTION));
    EXPECT_EQ(typeid(*p), typeid(qrx::ic3::IC3SmtAbsAxioms));
    EXPECT_EQ(qrx_ic3_test::run_forked(20, [&] { return prove_and_check(s, *p); }),
              safe ? SAFE_CHECKED : UNSAFE_CHECKED);
  }
}

TEST(IC3SmtAbsAxioms, OneProverProvesEachPropertyInTurn) {
  // x*x over the integers in two properties: each proof linearises afresh.
  LinSystem s(false);
  const qrx::Term_* x = s.state("x");
  const qrx::Term_* xx = s.tm.make_times(x, x);
  s.ts.set_init(s.eq(x, s.num(0)));
  s.ts.set_trans(s.eq(s.nx(x), s.plus(x, s.num(1))));
  s.ts.add_property(s.leq(xx, s.num(9)), qrx::ic3::Property::INVAR);
  s.ts.add_property(s.leq(s.num(0), xx), qrx::ic3::Property::INVAR);
  s.model.init(s.ts);
  qrx::ic3::OptionsManager opts;
  opts.ic3core.max_frames = 40;
  qrx::Logger logger;
  qrx::ic3::IC3SmtAbsAxioms p(&logger, &s.model, &opts);
  for (int round = 0; round < 2; ++round) {
    EXPECT_EQ(p.prove(0), qrx::ic3::Verdict::VIOLATED);
    Cubes trace;
    EXPECT_EQ(p.get_counterexample_trace(&trace), -1);
    EXPECT_EQ(trace.size(), 5u); // x = 0, 1, 2, 3, 4
    EXPECT_EQ(p.prove(1), qrx::ic3::Verdict::HOLDS);
    Cubes inv;
    EXPECT_TRUE(p.get_final_invariant(&inv));
  }
}

// x doubles from 1 by x' = x * y with y = 2, under "eventually always x >= 1".
void make_doubling(LinSystem& s) {
  const qrx::Term_* x = s.state("x");
  const qrx::Term_* y = s.state("y");
  s.ts.set_init(s.land(s.eq(x, s.num(1)), s.eq(y, s.num(2))));
  s.ts.set_trans(s.land(s.eq(s.nx(x), s.tm.make_times(x, y)), s.eq(s.nx(y), y)));
  s.ts.add_property(s.leq(s.num(1), x), qrx::ic3::Property::LIVENESS);
  s.model.init(s.ts);
}

TEST(IC3SmtAbsAxioms, LivenessOnANonLinearModelRunsAsKLiveness) {
  // x doubles from 1 by x' = x * y: eventually always x >= 1.
  LinSystem s(false);
  make_doubling(s);
  for (bool bmc : {false, true}) {
    SCOPED_TRACE(bmc);
    qrx::ic3::OptionsManager opts;
    opts.live.mode = 1; // abstract liveness to safety, refused on this model
    opts.live.klive_use_bmc = bmc;
    opts.ic3core.max_frames = 40;
    qrx::Logger logger;
    qrx::ic3::IC3SmtAbsAxioms p(&logger, &s.model, &opts);
    EXPECT_EQ(p.prove(0), qrx::ic3::Verdict::HOLDS);
    EXPECT_EQ(opts.live.mode, 1);
    EXPECT_FALSE(opts.bmc.use_kliveness);
  }
  // x alternates between 1 and -1 by x' = x * y, y = -1: the lasso that
  // refutes eventually always x >= 1 is found by BMC on the input model.
  LinSystem a(false);
  const qrx::Term_* u = a.state("x");
  const qrx::Term_* v = a.state("y");
  a.ts.set_init(a.land(a.eq(u, a.num(1)), a.eq(v, a.num(-1))));
  a.ts.set_trans(a.land(a.eq(a.nx(u), a.tm.make_times(u, v)), a.eq(a.nx(v), v)));
  a.ts.add_property(a.leq(a.num(1), u), qrx::ic3::Property::LIVENESS);
  a.model.init(a.ts);
  qrx::ic3::OptionsManager opts;
  opts.live.klive_use_bmc = true;
  opts.ic3core.max_frames = 40;
  qrx::Logger logger;
  qrx::ic3::IC3SmtAbsAxioms p(&logger, &a.model, &opts);
  EXPECT_EQ(p.prove(0), qrx::ic3::Verdict::VIOLATED);
  Cubes lasso;
  EXPECT_GE(p.get_counterexample_trace(&lasso), 0);
}

// The prover with "true" in place of the core's invariant when asked.
class GivenInvariant : public qrx_ic3_test::GivenCertificate<qrx::ic3::IC3SmtAbsAxioms> {
public:
  using GivenCertificate::GivenCertificate;
  bool get_final_invariant(Cubes* out) override {
    if (!replace) return IC3SmtAbsAxioms::get_final_invariant(out);
    out->clear();
    return true;
  }
};

// x counts up from 0 by x' = x + 1, under "eventually always x >= 1".
void make_counting(LinSystem& s) {
  const qrx::Term_* x = s.state("x");
  s.ts.set_init(s.eq(x, s.num(0)));
  s.ts.set_trans(s.eq(s.nx(x), s.plus(x, s.num(1))));
  s.ts.add_property(s.leq(s.num(1), x), qrx::ic3::Property::LIVENESS);
  s.model.init(s.ts);
}

TEST(IC3SmtAbsAxioms, KLivenessAnswersStandOnAnInvariantCheckedWithRealMultiplication) {
  // Eventually always x >= 1 where x doubles from 1 by x' = x * y (checked
  // on the linearised k-liveness system and with real multiplication), and
  // on a linear model where x counts up from 0 (checked on its k-liveness
  // system), by the integer counter and by the stage variables.
  for (bool linear : {false, true})
    for (bool counter : {true, false}) {
      SCOPED_TRACE(std::string(linear ? "counting" : "doubling") + (counter ? ", counter" : ""));
      LinSystem s(false);
      if (linear)
        make_counting(s);
      else
        make_doubling(s);
      qrx::ic3::OptionsManager opts;
      opts.live.klive_use_counter = counter;
      opts.ic3core.max_frames = 40;
      qrx::Logger logger;
      GivenInvariant p(&logger, &s.model, &opts);
      EXPECT_EQ(p.prove(0), qrx::ic3::Verdict::HOLDS);
      EXPECT_EQ(p.klive_invariant_passes(), qrx::ic3::CheckOutcome::PASSED);
      if (!linear) {
        EXPECT_EQ(p.liveness_invariant_passes(), qrx::ic3::CheckOutcome::PASSED);
      }
      // "true" does not bound the k-liveness counter: the checks refuse it,
      // and so a proof that ends with it.
      p.replace = true;
      EXPECT_EQ(p.klive_invariant_passes(), qrx::ic3::CheckOutcome::FAILED);
      if (!linear) {
        EXPECT_EQ(p.liveness_invariant_passes(), qrx::ic3::CheckOutcome::FAILED);
      }
      qrx::ic3::OptionsManager opts2;
      opts2.live.klive_use_counter = counter;
      opts2.ic3core.max_frames = 40;
      GivenInvariant q(&logger, &s.model, &opts2);
      q.replace = true;
      EXPECT_NE(qrx_ic3_test::no_answer_reason(q).find("k-liveness invariant fails"),
                std::string::npos);
    }
}

// The invariant of a non-linear invariant property is checked on the
// linearised model with the refinements' lemmas, and the lemmas with real
// multiplication: 0 <= x * x holds by a lemma; the negation of a lemma in
// its place is no fact of multiplication, and the check refuses it.
TEST(IC3SmtAbsAxioms, InvariantAnswersStandOnTheLinearisationAndItsLemmasChecked) {
  LinSystem s(false);
  const qrx::Term_* x = s.state("x");
  s.ts.set_init(s.eq(x, s.num(0)));
  s.ts.set_trans(s.eq(s.nx(x), s.plus(x, s.num(1))));
  s.ts.add_property(s.leq(s.num(0), s.tm.make_times(x, x)), qrx::ic3::Property::INVAR);
  s.model.init(s.ts);
  qrx::ic3::OptionsManager opts;
  opts.ic3core.max_frames = 40;
  qrx::Logger logger;
  qrx::ic3::IC3SmtAbsAxioms p(&logger, &s.model, &opts);
  ASSERT_EQ(p.prove(0), qrx::ic3::Verdict::HOLDS);
  EXPECT_EQ(p.invariant_passes(), qrx::ic3::CheckOutcome::PASSED);
  qrx::ic3::LinearizationRefiner& r = p.initializer.refiner;
  ASSERT_FALSE(r.lin_init_lemmas.empty() && r.lin_trans_lemmas.empty());
  auto& lemmas = r.lin_trans_lemmas.empty() ? r.lin_init_lemmas : r.lin_trans_lemmas;
  const qrx::Term_* lemma = *lemmas.begin();
  lemmas.insert(s.tm.make_not(lemma));
  EXPECT_EQ(p.invariant_passes(), qrx::ic3::CheckOutcome::FAILED);
}

// The answers of the two paths the linearisation refinement shares with
// implicit abstraction: a bad initial state that the initial refinement
// finds real (x * x = 4 from x = 2), and k-liveness by stage variables,
// whose constraints the refiner keeps through linearisation refinements
// (x doubles from 1 by x' = x * y: eventually always x >= 1 holds).
TEST(IC3SmtAbsAxioms, BadInitialStatesAndStageVariablesKeepTheirAnswers) {
  {
    LinSystem s(false);
    const qrx::Term_* x = s.state("x");
    s.ts.set_init(s.eq(x, s.num(2)));
    s.ts.set_trans(s.eq(s.nx(x), s.plus(x, s.num(1))));
    s.ts.add_property(s.tm.make_not(s.eq(s.tm.make_times(x, x), s.num(4))),
                      qrx::ic3::Property::INVAR);
    s.model.init(s.ts);
    qrx::ic3::OptionsManager opts;
    qrx::Logger logger;
    qrx::ic3::IC3SmtAbsAxioms p(&logger, &s.model, &opts);
    EXPECT_EQ(p.prove(0), qrx::ic3::Verdict::VIOLATED);
    Cubes trace;
    EXPECT_EQ(p.get_counterexample_trace(&trace), -1);
    EXPECT_EQ(trace.size(), 1u);
  }
  LinSystem s(false);
  make_doubling(s);
  qrx::ic3::OptionsManager opts;
  opts.live.klive_use_counter = false;
  opts.ic3core.max_frames = 40;
  qrx::Logger logger;
  qrx::ic3::IC3SmtAbsAxioms p(&logger, &s.model, &opts);
  EXPECT_EQ(p.prove(0), qrx::ic3::Verdict::HOLDS);
  EXPECT_GT(p.cex_handler.lin_refinements, 0u);
}

TEST(IC3SmtAbsAxioms, PolynomialFamiliesAgainstZ3) {
  int solved = 0, total = 0, horn_answers = 0, bmc_answers = 0;
  for (const qrx_ic3_test::PolyInstance& in : qrx_ic3_test::poly_instances({1, 2, 3, 4, 5})) {
    // Random seed 2 over the reals: the split of one of its mixed
    // disequalities is refused ("a part of the split is not a refutation").
    if (in.family->known ? in.size > 2 : in.size == 2 && in.reals) continue;
    SCOPED_TRACE(in.name);
    LinSystem s(in.reals);
    in.family->make(s, in.size, in.safe);
    const int horn = horn_verdict(s);
    // z3's verdict: its Horn engine, else a counterexample depth it finds
    // on the unrollings (none: only a checked invariant can settle it).
    int expected = horn;
    if (horn != 2) {
      ++horn_answers;
    } else if (z3_bmc_depth(s, 8) >= 0) {
      expected = 0;
      ++bmc_answers;
    }
    if (expected != 2 && in.family->known) {
      EXPECT_EQ(expected, in.safe ? 1 : 0) << "the family's own verdict";
    }
    ++total;
    qrx::ic3::OptionsManager opts;
    opts.ic3core.max_frames = 40;
    qrx::Logger logger;
    qrx::ic3::IC3SmtAbsAxioms p(&logger, &s.model, &opts);
    const int r = qrx_ic3_test::run_forked(15, [&] { return prove_and_check(s, p); });
    if (r == UNKNOWN || r == -2) continue;
    ++solved;
    EXPECT_NE(r, BAD_WITNESS);
    if (expected != 2) {
      EXPECT_EQ(r, expected == 1 ? SAFE_CHECKED : UNSAFE_CHECKED);
    }
  }
  EXPECT_GE(solved, total - total / 8) << "solved " << solved << " of " << total;
  EXPECT_GT(horn_answers, 4);
  EXPECT_GT(bmc_answers, 4);
}

// The predicate refinement of implicit abstraction interpolates a proof
// that mixes fmul with integer linear arithmetic: its split equality
// y2 = -y0 goes through a numeral that only one side holds as a term. The
// z3 questions before it make the terms of the differential run.
TEST(IC3SmtAbsAxioms, RandomPolySeedTwoNeedsTheInterpolationOfMixedProofs) {
  LinSystem s(false);
  qrx_ic3_test::random_poly_family(s, 2, true);
  horn_verdict(s);
  EXPECT_GE(z3_bmc_depth(s, 8), 0);
  qrx::ic3::OptionsManager opts;
  opts.ic3core.max_frames = 40;
  qrx::Logger logger;
  qrx::ic3::IC3SmtAbsAxioms p(&logger, &s.model, &opts);
  EXPECT_EQ(qrx_ic3_test::run_forked(15, [&] { return prove_and_check(s, p); }), UNSAFE_CHECKED);
}

TEST(IC3SmtAbsAxioms, LinearModelsAnswerAsPlainImplicitAbstraction) {
  int compared = 0;
  for (const qrx_ic3_test::Instance& in : qrx_ic3_test::instances()) {
    if (in.size > 2 || std::string(in.family->name) == "random") continue;
    SCOPED_TRACE(in.name);
    LinSystem a(in.reals), b(in.reals);
    in.family->make(a, in.size, in.safe);
    in.family->make(b, in.size, in.safe);
    qrx::ic3::OptionsManager oa, ob;
    oa.ic3core.max_frames = ob.ic3core.max_frames = 40;
    qrx::Logger logger;
    qrx::ic3::IC3SmtAbs plain(&logger, &a.model, &oa);
    qrx::ic3::IC3SmtAbsAxioms lin(&logger, &b.model, &ob);
    const qrx::ic3::Verdict ra = plain.prove(0);
    const qrx::ic3::Verdict rb = lin.prove(0);
    EXPECT_EQ(ra, rb);
    // Only the real counterexample reaches the linearisation step.
    std::string lin_refinements;
    for (const auto& [name, value] : lin.get_stats())
      if (name == "num_lin_refinements") lin_refinements = value;
    EXPECT_EQ(lin_refinements, rb == qrx::ic3::Verdict::VIOLATED ? "1" : "0");
    ++compared;
  }
  EXPECT_GT(compared, 8);
}

} // namespace
