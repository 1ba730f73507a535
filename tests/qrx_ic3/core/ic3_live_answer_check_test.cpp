// The check of every liveness "holds" of the IC3 provers: the core's
// invariant of the safety question the property became (the k-liveness
// system, the liveness-to-safety product, k-zeno's system with its retired
// conditions, the property itself with live.mode 0) is checked on that
// system in a fresh solver before the answer is given. A valid proof passes
// it; "true" in place of the invariant does not bound the question, and
// the check refuses it and the answer with it.
#include "qrx/ic3/abs/IC3SmtAbs.h"
#include "qrx/ic3/sat/IC3Sat.h"
#include "qrx/ic3/smt/IC3Smt.h"

#include "qrx_ic3/given_certificate.h"
#include "qrx_ic3/smt/live_families.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace {

using qrx::ic3::OptionsManager;
using qrx_ic3_test::GivenCertificate;
using qrx_ic3_test::LiveSys;

struct Case {
  const char* name;
  char prover;                         // 's' IC3Smt, 'a' IC3SmtAbs, 'b' IC3Sat
  std::function<void(LiveSys&)> build; // a system whose property holds
  std::function<void(OptionsManager&)> set;
  const char* reduction;
};

void line(LiveSys& s) {
  qrx_ic3_test::live_families()[1].build(s);
}

void counter(LiveSys& s) {
  qrx_ic3_test::live_families()[2].build(s);
}

void capped_time(LiveSys& s) {
  qrx_ic3_test::build_timed(s, qrx_ic3_test::timed()[1]);
}

// x stays 4 from the start: the property x >= 4 is an invariant.
void constant(LiveSys& s) {
  const qrx::Term_* x = s.state("x");
  s.finish_live(s.eq(x, s.num(4)), s.eq(s.nx(x), x), s.leq(s.num(4), x));
}

// b turns true after one step and stays (Boolean only).
void settling(LiveSys& s) {
  const qrx::Term_* b = s.state("b", s.tm.get_bool_type());
  s.finish_live(s.lnot(b), s.nx(b), b);
}

// k-zeno with n raised at every bound: a new condition per bound, the
// earlier ones retired.
void raising(OptionsManager& o) {
  o.live.kzeno_increment = 2;
  o.live.kzeno_increment_frequency = 0;
}

const Case cases[] = {
    {"l2s line", 's', line, [](OptionsManager& o) { o.live.mode = 1; }, "liveness-to-safety"},
    {"l2s counter", 's', counter, [](OptionsManager& o) { o.live.mode = 1; }, "liveness-to-safety"},
    {"abstract l2s line", 'a', line, [](OptionsManager& o) { o.live.mode = 1; },
     "liveness-to-safety"},
    {"abstract l2s counter", 'a', counter, [](OptionsManager& o) { o.live.mode = 1; },
     "liveness-to-safety"},
    {"mode 3 untimed", 's', counter, [](OptionsManager& o) { o.live.mode = 3; }, "k-liveness"},
    {"k-zeno", 's', capped_time, raising, "k-zeno"},
    {"abstract k-zeno", 'a', capped_time, raising, "k-zeno"},
    {"boolean l2s", 'b', settling, [](OptionsManager& o) { o.live.mode = 1; },
     "liveness-to-safety"},
    {"boolean k-liveness", 'b', settling, [](OptionsManager&) {}, "k-liveness"},
    {"mode 0", 's', constant, [](OptionsManager& o) { o.live.mode = 0; }, "liveness"},
};

template <class P> void run(const Case& c) {
  LiveSys s;
  c.build(s);
  OptionsManager opts;
  c.set(opts);
  qrx::Logger logger;
  GivenCertificate<P> p(&logger, &s.model, &opts);
  ASSERT_EQ(p.prove(0), qrx::ic3::Verdict::HOLDS);
  const qrx::ic3::IC3LiveHandler::Reduction r = p.reduction();
  EXPECT_EQ(std::string(r.name), c.reduction);
  if (std::string(c.reduction) == "liveness-to-safety") {
    EXPECT_NE(r.init, nullptr);
    EXPECT_NE(r.trans, nullptr);
  }
  // The retired k-zeno conditions bound the system the core proved.
  if (std::string(c.reduction) == "k-zeno") {
    EXPECT_NE(r.states, nullptr);
  }
  EXPECT_EQ(p.klive_invariant_passes(), qrx::ic3::CheckOutcome::PASSED);
  p.replace = true;
  EXPECT_EQ(p.klive_invariant_passes(), qrx::ic3::CheckOutcome::FAILED);

  LiveSys t;
  c.build(t);
  OptionsManager opts2;
  c.set(opts2);
  GivenCertificate<P> q(&logger, &t.model, &opts2);
  q.replace = true;
  EXPECT_EQ(qrx_ic3_test::no_answer_reason(q),
            std::string("the ") + c.reduction + " invariant fails: the prover's answer is unknown");
}

TEST(IC3LiveAnswerCheck, EachReductionsInvariantIsCheckedOnItsOwnSystem) {
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    if (c.prover == 'a')
      run<qrx::ic3::IC3SmtAbs>(c);
    else if (c.prover == 'b')
      run<qrx::ic3::IC3Sat>(c);
    else
      run<qrx::ic3::IC3Smt>(c);
  }
}

} // namespace
