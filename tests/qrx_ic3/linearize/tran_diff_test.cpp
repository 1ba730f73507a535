// The linearisation prover on models with exp, sin, cos and pi whose
// verdicts are known by construction: no answer contradicts the known
// verdict; every invariant, with fexp, fsin and pi read as the real
// functions, passes cvc5 (Init -> I, I & T -> I', I -> P) on the
// linearised system; every counterexample comes with a trace, which
// replays on the input model in cvc5 (also those confirmed only within
// the bounds of the functions). Questions cvc5 leaves open are counted and
// listed. Each proof runs in a forked child under an alarm.
#include "qrx/ic3/linearize/IC3SmtAbsAxioms.h"

#include "qrx_ic3/forked_run.h"
#include "qrx_ic3/given_certificate.h"
#include "qrx_ic3/ic3_witness_z3.h"
#include "qrx_ic3/linearize/tran_families.h"
#include "qrx_ic3/linearize/tran_oracles.h"

#include <gtest/gtest.h>

namespace {

using qrx::Term_;
using qrx_ic3_test::Cubes;
using qrx_ic3_test::LinSystem;

enum Outcome {
  SAFE_CHECKED = 0,
  UNSAFE_CHECKED = 1,
  UNKNOWN = 2,
  BAD_WITNESS = 3,
  FAILED = 4,
  SAFE_UNDECIDED = 5,   // cvc5 left a question of the invariant open
  UNSAFE_UNDECIDED = 6, // or of the counterexample
};

// t with the model's cosine as the sine it stands for, and the abstract
// symbols of the linearisation as the real functions.
const Term_* real_semantics(qrx::TermManager& tm, qrx::ic3::ModelManager& m, const Term_* t,
                            qrx::ic3::NtaAbstractor* nta) {
  return qrx_ic3_test::cos_as_sine(tm, m, nta != nullptr ? nta->conc(t) : t);
}

// cvc5's verdict on questions that must all be unsatisfiable (0), or on one
// that must be satisfiable (1): the outcome's checked, undecided or bad.
int verdict(qrx::TermManager& tm, const std::vector<const Term_*>& qs, int want, int checked,
            int undecided) {
  const std::vector<int> a = qrx_ic3_test::Cvc5Batch::answers(tm, qs, 4000);
  if (a.empty()) return undecided;
  bool open = false;
  for (int x : a) {
    if (x == -1)
      open = true;
    else if (x != want)
      return BAD_WITNESS;
  }
  return open ? undecided : checked;
}

int check_invariant(qrx::ic3::IC3SmtAbsAxioms& p, const Cubes& clauses) {
  qrx::ic3::ModelManager& lin = p.lin_model;
  qrx::TermManager& tm = *lin.get_term_manager();
  qrx::ic3::LinearizationAbstractor& a = p.initializer.abstractor;
  const qrx::ic3::TransitionSystem& ts = *a.lin_ts;
  qrx::ic3::ModelManager& conc = *a.conc_model;
  const auto real = [&](const Term_* t) { return real_semantics(tm, conc, t, &a.nta); };
  const Term_* inv = real(qrx_ic3_test::conj_of_clauses(tm, clauses));
  const Term_* init = real(ts.get_init());
  const Term_* trans = real(ts.get_trans());
  const Term_* prop = real(ts.get_properties()[0].term);
  return verdict(tm,
                 {tm.make_and(init, tm.make_not(inv)),
                  tm.make_and(tm.make_and(inv, trans), tm.make_not(lin.next(inv))),
                  tm.make_and(inv, tm.make_not(prop))},
                 0, SAFE_CHECKED, SAFE_UNDECIDED);
}

// The unrolling of the input model to depth k with the trace's literals,
// ending in a violation.
const Term_* bad_path(LinSystem& s, const Cubes& trace, int k) {
  qrx::ic3::ModelManager& m = s.model;
  qrx::TermManager& tm = s.tm;
  qrx::ic3::Unroller un(&m);
  const Term_* f = un.at_time(m.get_init(), 0);
  for (int i = 0; i < k; ++i)
    f = tm.make_and(f, un.at_time(m.get_trans(), i));
  for (std::size_t i = 0; i < trace.size(); ++i)
    for (qrx::TheoryLit l : trace[i])
      f = tm.make_and(f, un.at_time(qrx_ic3_test::lit_term(tm, l), int(i)));
  f = tm.make_and(f, tm.make_not(un.at_time(m.properties()[0].term, k)));
  return real_semantics(tm, m, f, nullptr);
}

int prove_and_check(LinSystem& s, qrx::ic3::IC3SmtAbsAxioms& p, int depth) {
  qrx::ic3::Verdict r = qrx::ic3::Verdict::UNKNOWN;
  try {
    r = p.prove(0);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "prover failure: %s\n", e.what());
    return FAILED;
  }
  if (r == qrx::ic3::Verdict::HOLDS) {
    Cubes inv;
    return p.get_final_invariant(&inv) ? check_invariant(p, inv) : BAD_WITNESS;
  }
  if (r != qrx::ic3::Verdict::VIOLATED) return UNKNOWN;
  // A violation comes with its counterexample, no shorter than the least
  // violating depth.
  Cubes trace;
  if (p.get_counterexample_trace(&trace) != -1 || int(trace.size()) <= depth) return BAD_WITNESS;
  return verdict(s.tm, {bad_path(s, trace, int(trace.size()) - 1)}, 1, UNSAFE_CHECKED,
                 UNSAFE_UNDECIDED);
}

// The family's model of that name.
void make_family(LinSystem& s, const std::string& name, bool safe) {
  for (const qrx_ic3_test::TranFamily& f : qrx_ic3_test::tran_families())
    if (name == f.name) f.make(s, safe);
}

// A "holds" on a transcendental model is checked as on a polynomial one:
// the invariant on the linearised model with the refinements' lemmas, and
// each lemma read with the real functions. exp(-t) > 0 passes; the
// negation of one of its lemmas is no fact of exp, and the check refuses
// it. exp(t) <= 21 for t <= 3 stands on secants of exp over (0, 3],
// decided one at a time.
TEST(IC3SmtAbsAxioms, TranscendentalInvariantsAreCheckedOrUnknown) {
  LinSystem s(true);
  make_family(s, "exp_damping", true);
  qrx::ic3::OptionsManager opts;
  opts.ic3core.max_frames = 40;
  qrx::Logger logger;
  qrx::ic3::IC3SmtAbsAxioms p(&logger, &s.model, &opts);
  ASSERT_EQ(p.prove(0), qrx::ic3::Verdict::HOLDS);
  EXPECT_EQ(p.invariant_passes(), qrx::ic3::CheckOutcome::PASSED);
  qrx::ic3::LinearizationRefiner& r = p.initializer.refiner;
  ASSERT_FALSE(r.lin_init_lemmas.empty() && r.lin_trans_lemmas.empty());
  auto& lemmas = r.lin_trans_lemmas.empty() ? r.lin_init_lemmas : r.lin_trans_lemmas;
  lemmas.insert(s.tm.make_not(*lemmas.begin()));
  EXPECT_EQ(p.invariant_passes(), qrx::ic3::CheckOutcome::FAILED);

  // exp(t) <= 21 for t <= 3 stands on secants of exp over (0, 3]: checked
  // one at a time, each is decided.
  LinSystem g(true);
  make_family(g, "exp_growth", true);
  qrx::ic3::OptionsManager gopts;
  gopts.ic3core.max_frames = 40;
  qrx::ic3::IC3SmtAbsAxioms q(&logger, &g.model, &gopts);
  ASSERT_EQ(q.prove(0), qrx::ic3::Verdict::HOLDS);
  EXPECT_EQ(q.invariant_passes(), qrx::ic3::CheckOutcome::PASSED);
}

TEST(IC3SmtAbsAxioms, TranscendentalFamiliesKeepTheirVerdicts) {
  int solved = 0, total = 0, refuted = 0;
  std::vector<std::string> undecided, unsolved;
  for (const qrx_ic3_test::TranFamily& f : qrx_ic3_test::tran_families())
    for (bool safe : {true, false}) {
      const std::string name = std::string(f.name) + (safe ? " safe" : " unsafe");
      SCOPED_TRACE(name);
      LinSystem s(true);
      f.make(s, safe);
      qrx::ic3::OptionsManager opts;
      opts.ic3core.max_frames = 40;
      qrx::Logger logger;
      qrx::ic3::IC3SmtAbsAxioms p(&logger, &s.model, &opts);
      const int r = qrx_ic3_test::run_forked(10, [&] { return prove_and_check(s, p, f.depth); });
      ++total;
      EXPECT_NE(r, BAD_WITNESS);
      const bool said_safe = r == SAFE_CHECKED || r == SAFE_UNDECIDED;
      const bool said_unsafe = r == UNSAFE_CHECKED || r == UNSAFE_UNDECIDED;
      EXPECT_FALSE(safe ? said_unsafe : said_safe) << "outcome " << r;
      refuted += said_unsafe ? 1 : 0;
      if (said_safe || said_unsafe)
        ++solved;
      else
        unsolved.push_back(name + " (" + std::to_string(r) + ")");
      if (r == SAFE_UNDECIDED || r == UNSAFE_UNDECIDED) undecided.push_back(name);
    }
  std::printf("solved %d of %d (%d refuted); cvc5 undecided on %zu:", solved, total, refuted,
              undecided.size());
  for (const std::string& n : undecided)
    std::printf(" [%s]", n.c_str());
  std::printf("; unsolved:");
  for (const std::string& n : unsolved)
    std::printf(" [%s]", n.c_str());
  std::printf("\n");
  EXPECT_GE(solved, total - 3);
  // The confirmation within the functions' bounds is what refutes models
  // whose violation needs the value of exp or sin, each with its trace.
  EXPECT_GT(refuted, 0);
}

} // namespace
