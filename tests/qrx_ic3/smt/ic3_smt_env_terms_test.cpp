// IC3 over the terms of an environment made by the solver's C interface,
// with the options of a model without uninterpreted functions, run in a
// forked child under an alarm.
#include "qrx/api/Records.h"
#include "qrx/api/quorix.h"
#include "qrx/ic3/smt/IC3Smt.h"
#include "qrx/terms/TermCopier.h"

#include "qrx_ic3/forked_run.h"
#include "qrx_ic3/smt/lin_families.h"

#include <gtest/gtest.h>

namespace {

using qrx::Term_;

// The verdict of IC3 on the integer two counter of size 2 (unsafe), copied
// into the term manager of a fresh C interface environment, with the
// options updated for the feature bits; -2 when the run did not end.
int prove_in_env(unsigned features) {
  return qrx_ic3_test::run_forked(20, [features] {
    qrx_ic3_test::LinSystem s(false);
    qrx_ic3_test::twocounter_family(s, 2, false);
    qrx_config cfg = qrx_create_config();
    qrx_env env = qrx_create_env(cfg);
    int r = 0;
    {
      qrx::TermManager* tm = env->environment->get_term_manager();
      qrx::TermManager::TermMap none;
      qrx::TermCopier copier(tm, &s.tm, none);
      std::vector<bool> marks;
      const auto cp = [&](const Term_* t) { return copier.copy(t, marks); };
      qrx::ic3::TransitionSystem ts(tm);
      for (const auto& [v, vn] : s.ts.get_statevars())
        ts.add_state_var(cp(v), cp(vn));
      ts.set_init(cp(s.ts.get_init()));
      ts.set_trans(cp(s.ts.get_trans()));
      ts.add_property(cp(s.ts.get_properties()[0].term), qrx::ic3::Property::INVAR);
      qrx::ic3::ModelManager model(tm);
      model.init(ts);
      qrx::ic3::OptionsManager opts;
      opts.update_options(features);
      qrx::Logger logger;
      qrx::ic3::IC3Smt prover(&logger, &model, &opts);
      r = static_cast<int>(prover.prove(0));
    }
    qrx_destroy_env(env);
    qrx_destroy_config(cfg);
    return r;
  });
}

TEST(IC3SmtEnvTerms, FindsTheCounterexampleWithUninterpretedFunctionsOn) {
  EXPECT_EQ(prove_in_env(0), 1);
}

// With uninterpreted functions off (feature bits 0x42) the solver's choices
// lead to the predecessors on the unreachable line x + y = 3 (x = 1 - k,
// y = k + 2): the interpolant of each against the initial step, x <= 0,
// holds the initial state, and the region it blocks must be cut off from
// the initial states rather than dropped for the point.
TEST(IC3SmtEnvTerms, FindsTheCounterexampleWithUninterpretedFunctionsOff) {
  EXPECT_EQ(prove_in_env(0x42), 1);
}

} // namespace
