// The option records and the option manager: defaults, what set_option and
// loaded text may set and how they rank, the range checks, the five solver
// configurations built for a model's theories, and the help text.
#include "qrx/ic3/options/OptionsManager.h"

#include "qrx_ic3/ic3_fixture.h"

#include <gtest/gtest.h>

#include <sstream>

namespace {

using qrx::ic3::OptionsManager;
using qrx_ic3_test::message_of;

// Feeds text to the stream form of load and passes on its result, which is false when the text is
// refused.
bool load_text(OptionsManager& om, const std::string& text) {
  std::istringstream in(text);
  return om.load(in);
}

TEST(OptionRecords, DefaultsAreTheEnginesBehaviour) {
  const qrx::ic3::IC3CoreOptions core;
  EXPECT_TRUE(core.use_relind);
  EXPECT_EQ(core.genmodel_maxfail, 2);
  EXPECT_EQ(core.genmodel_maxiter, 32);
  EXPECT_EQ(core.indgen_down_maxfail, 3);
  EXPECT_EQ(core.solver, "quorix");
  EXPECT_FALSE(core.try_norelind || core.short_cex || core.use_ctg || core.genmodel_dr ||
               core.debug_check_witness);
  // One sum stands for four defaults of 0; it is enough as long as none of them is negative.
  EXPECT_EQ(core.max_frames + core.solve_approx_limit + core.indgen_maxiter + core.reduce_inv, 0);
  const qrx::ic3::LivenessOptions live;
  EXPECT_EQ(live.mode, 2);
  EXPECT_EQ(live.l2s_max_unroll, 10);
  EXPECT_EQ(live.l2s_max_lassos, 20);
  EXPECT_EQ(live.kzeno_increment, -1);
  EXPECT_EQ(live.kzeno_increment_frequency, -1);
  EXPECT_EQ(qrx::ic3::SmtPreimageOptions().preimage_qelim_maxpivots, 1000);
  EXPECT_EQ(qrx::ic3::QuorixOptions().reset_frequency, 1000);
  EXPECT_EQ(qrx::ic3::IC3SatSolverOptions().reset_frequency, 250);
  EXPECT_EQ(qrx::ic3::MinisatOptions().reset_frequency, 250);
  EXPECT_EQ(qrx::ic3::MinisatOptions().rnd_seed, 42.0f);
  EXPECT_EQ(qrx::ic3::LinearizationOptions().refine_add_initial_axioms, 8191);
  EXPECT_EQ(qrx::ic3::ParamRegionOptions().param_monotonic_atmost, -1);
  EXPECT_EQ(qrx::ic3::IC3SmtAbsOptions().max_frame_queries, 15000);
}

TEST(OptionsManager, SectionsKeysAndValuesAreChecked) {
  OptionsManager om;
  // 4294967295 must be refused before it is narrowed, since as a 32-bit int it would turn into -1.
  // Negative numbers are not wrong everywhere: max_frames refuses -1, but kzeno_increment takes
  // -3.
  const struct {
    const char *section, *key, *value;
    std::string message;
  } cases[] = {
      {"nosuch", "k", "v", "unknown options section nosuch"},
      {"quorix-foo", "k", "v", "unknown options section quorix-foo"},
      {"ic3core", "max_frames", "-1",
       "bad value for option: ic3core.max_frames, value: -1 (an integer from 0 to 2147483647)"},
      {"bmc", "max_k", "4294967295",
       "bad value for option: bmc.max_k, value: 4294967295 (an integer from 0 to 2147483647)"},
      {"kind", "max_k", "4294967295",
       "bad value for option: kind.max_k, value: 4294967295 (an integer from 0 to 2147483647)"},
      {"bmc", "incremental", "yes",
       "bad value for option: bmc.incremental, value: yes (true or false)"},
      {"ic3core", "nosuch", "1", "unknown option: nosuch, value: 1"},
      {"live", "kzeno_increment", "-3", "(no error)"},
      {"quorix-itp", "interpolation", "false", "(no error)"},
      {"quorix", "no_such_solver_key", "1", "(no error)"}, // checked at the update
  };
  for (const auto& k : cases)
    EXPECT_EQ(message_of([&] { om.set_option(k.section, k.key, k.value); }), k.message)
        << k.section << "." << k.key;
  // The unknown solver key stored by the last case surfaces only now. The test asks for some
  // error, not for a particular text.
  EXPECT_NE(message_of([&] { om.update_options(0); }), "(no error)");
}

TEST(OptionsManager, ValuesSetByCallOutrankLoadedText) {
  OptionsManager om;
  om.set_option("bmc", "max_k", "5");
  // The call came first and the text second, so it is rank and not order that keeps max_k at 5;
  // incremental was not set by a call and takes the loaded value.
  EXPECT_TRUE(load_text(om, "[bmc]\nmax_k = 9\nincremental = true\n[kind]\nmax_k = 7\n"));
  EXPECT_EQ(om.bmc.max_k, 5);
  EXPECT_TRUE(om.bmc.incremental);
  EXPECT_EQ(om.kind.max_k, 7);
  // A file that does not open reads as empty text; stored values stay.
  EXPECT_TRUE(om.load("/nonexistent/engine.cfg"));
  EXPECT_EQ(om.bmc.max_k, 5);
  EXPECT_EQ(om.kind.max_k, 7);
  om.set_option("live", "kzeno_increment", "-3");
  om.update_options(0);
  // Checked after the update, which must not put the default -1 back over the value set by call.
  EXPECT_EQ(om.live.kzeno_increment, -3);
  // The unnamed section belongs to the solver: an engine key there fails.
  EXPECT_FALSE(load_text(om, "use_relind = false\n"));
}

TEST(OptionsManager, RangeChecksRefuseAndKeepWhatTheySay) {
  OptionsManager om;
  om.set_option("live", "mode", "3");
  om.update_options(0);
  EXPECT_EQ(om.live.mode, 3);
  // set_option takes 5 because it is an integer; the allowed modes are checked in update_options,
  // which throws and leaves the record at the last good mode, 3.
  om.set_option("live", "mode", "5");
  EXPECT_EQ(message_of([&] { om.update_options(0); }), "invalid liveness mode: 5");
  EXPECT_EQ(om.live.mode, 3);

  OptionsManager other;
  other.set_option("ic3core", "solver", "nosuch");
  EXPECT_EQ(message_of([&] { other.update_options(0); }), "unknown solver: nosuch");
  // The solver name behaves the other way: the record holds the unknown name even though the
  // update threw.
  EXPECT_EQ(other.ic3core.solver, "nosuch");

  const struct {
    const char *section, *key, *value;
    std::string message;
  } cases[] = {
      {"ic3smt", "preimage_diseq_mode", "3", "invalid value for ic3smt.preimage_diseq_mode"},
      {"ic3ipa", "refinement_mode", "3", "invalid value for ic3ipa.refinement_mode"},
      {"linearization", "refine_mode", "2", "invalid value for linearization.refine_mode: 2"},
      {"linearization", "refine_trig_initial_precision", "0",
       "invalid value for linearization.refine_trig_initial_precision: 0"},
      {"linearization", "refine_exp_initial_precision", "0",
       "invalid value for linearization.refine_exp_initial_precision: 0"},
  };
  for (const auto& k : cases) {
    // A manager of its own for each case, because a refused value stays stored and would make the
    // next update fail too.
    OptionsManager m;
    m.set_option(k.section, k.key, k.value);
    EXPECT_EQ(message_of([&] { m.update_options(0); }), k.message);
  }
}

TEST(OptionsManager, ConfigurationsFollowTheModelsTheories) {
  OptionsManager om;
  const qrx::Configuration defaults;
  // 0x46 is 0x42 plus the bit that applying an uninterpreted function brings. Without that bit the
  // EUF solver is switched off; with it, the solver's own default stands.
  for (unsigned features : {0x42u, 0x46u}) {
    om.update_options(features);
    for (auto mode : {OptionsManager::SOLVER, OptionsManager::ITP, OptionsManager::ITPGEN,
                      OptionsManager::IC3SOLVER})
      EXPECT_EQ(om.get_config(mode)->theory.euf.enabled,
                features == 0x42u ? false : defaults.theory.euf.enabled)
          << features << " mode " << mode;
    // Quantifier elimination runs without EUF whichever features the model has.
    EXPECT_FALSE(om.get_config(OptionsManager::QELIM)->theory.euf.enabled);
  }
  // The array solver is left out of the prover's and the interpolation's
  // solvers of a model without arrays (0x42), not of the others, and stays
  // when the model has arrays (0x52) or its theories are unknown (0).
  for (unsigned features : {0x42u, 0x52u, 0u}) {
    om.update_options(features);
    for (auto mode : {OptionsManager::SOLVER, OptionsManager::ITP, OptionsManager::ITPGEN,
                      OptionsManager::IC3SOLVER})
      EXPECT_EQ(om.get_config(mode)->theory.arr.enabled,
                features == 0x42u && mode != OptionsManager::SOLVER ? false
                                                                    : defaults.theory.arr.enabled)
          << features << " mode " << mode;
  }
  // A section's value beats the setting forced before the user's values.
  om.set_option("quorix-solver", "theory.euf.enabled", "true");
  om.set_option("quorix-ic3solver", "theory.arr.enabled", "true");
  // set_option only stores the values; the configurations are derived again by this call.
  om.update_options(0x42);
  EXPECT_TRUE(om.get_config(OptionsManager::SOLVER)->theory.euf.enabled);
  EXPECT_TRUE(om.get_config(OptionsManager::IC3SOLVER)->theory.arr.enabled);

  const qrx::Configuration* itp = om.get_config(OptionsManager::ITP);
  // Interpolants are drawn from proofs, so both settings must be on in this configuration.
  EXPECT_TRUE(itp->interpolation && itp->proof_generation);
  EXPECT_FALSE(itp->preprocessor.toplevel_propagation);
  EXPECT_EQ(om.get_config(OptionsManager::ITPGEN)->theory.la.interpolation_mode, 2);
  EXPECT_TRUE(om.get_config(OptionsManager::SOLVER)->theory.bv.eager);
  const qrx::Configuration* ic3 = om.get_config(OptionsManager::IC3SOLVER);
  EXPECT_FALSE(ic3->dpll.remove_satisfied_clauses);
  // 17 is 16 + 1, so this asks that those two bits be clear and says nothing of the others.
  EXPECT_EQ(ic3->preprocessor.simplification & 17, 0);
  const qrx::Configuration* qelim = om.get_config(OptionsManager::QELIM);
  EXPECT_TRUE(qelim->model_generation && qelim->theory.la.split_rat_eq);
  EXPECT_FALSE(qelim->theory.bv.enabled || qelim->theory.arr.enabled);

  // Some settings are forced after the user's values. Here the stored false is overruled, whereas
  // the EUF setting above let the section win.
  om.set_option("quorix-itp", "interpolation", "false");
  om.update_options(0);
  EXPECT_TRUE(om.get_config(OptionsManager::ITP)->interpolation);
}

// What a configuration says, as configuration text.
std::string text_of(const qrx::Configuration* config) {
  std::ostringstream out;
  // Dumping the configuration as text compares every option it writes at once, and a mismatch
  // shows both texts.
  qrx::ConfigurationSetter().dump(config, out, "");
  return out.str();
}

TEST(OptionsManager, ConfigurationsWithoutEntriesAreThoseDerivedWithEntries) {
  // A manager given no solver value derives what one given only the
  // defaults derives, for every use and theories, before and after other
  // managers derived configurations from values of their own.
  const auto check = [](const char* when) {
    for (unsigned features : {0u, 0x42u, 0x46u, 0x52u, 0x104u}) {
      OptionsManager plain;
      OptionsManager given;
      // These two values have to equal the defaults. Their only effect is that the second manager
      // has entries to apply, so both ways of deriving a configuration are compared.
      given.set_option("quorix", "verbosity", "0");
      given.set_option("quorix-itp", "random_seed", "91648253");
      plain.update_options(features);
      given.update_options(features);
      for (auto mode : {OptionsManager::SOLVER, OptionsManager::QELIM, OptionsManager::ITP,
                        OptionsManager::ITPGEN, OptionsManager::IC3SOLVER})
        EXPECT_EQ(text_of(plain.get_config(mode)), text_of(given.get_config(mode)))
            << when << ": features " << features << " mode " << mode;
      EXPECT_EQ(plain.quorixopts(OptionsManager::SOLVER)->reset_frequency, 1000);
    }
  };
  // Run once before and once after another manager has used values of its own; anything shared
  // between managers that those values had altered would show in the second run.
  check("first");
  OptionsManager other;
  EXPECT_TRUE(load_text(other, "[quorix]\nreset_frequency = 7\nverbosity = 3\n"
                               "[quorix-qelim]\ntheory.la.split_rat_eq = false\n"));
  other.update_options(0x42);
  // A value from the general section reaches the configuration of each use, here quantifier
  // elimination, and so does the reset frequency.
  EXPECT_EQ(other.get_config(OptionsManager::QELIM)->verbosity, 3u);
  EXPECT_EQ(other.quorixopts(OptionsManager::QELIM)->reset_frequency, 7);
  check("after values");
  // Help registers the solver's options without giving any a value.
  OptionsManager helped;
  std::ostringstream help;
  helped.print_help(help, false, true);
  helped.update_options(0);
  OptionsManager fresh;
  fresh.update_options(0);
  // The manager that printed help must derive the same configuration as one that did not.
  EXPECT_EQ(text_of(helped.get_config(OptionsManager::ITP)),
            text_of(fresh.get_config(OptionsManager::ITP)));
}

TEST(OptionsManager, QuorixOptionsAreOneSharedRecord) {
  OptionsManager om;
  EXPECT_EQ(om.quorixopts(OptionsManager::SOLVER)->reset_frequency, 1000);
  EXPECT_TRUE(load_text(om, "[quorix]\nreset_frequency = 50\n"));
  qrx::ic3::QuorixOptions* a = om.quorixopts(OptionsManager::SOLVER);
  EXPECT_EQ(a->reset_frequency, 50);
  EXPECT_FALSE(a->config.interpolation);
  // Asking for another use refills the same record. From here on a also shows the interpolation
  // configuration, so a caller has to finish with one use before requesting the next.
  qrx::ic3::QuorixOptions* b = om.quorixopts(OptionsManager::ITP);
  EXPECT_EQ(a, b);
  EXPECT_TRUE(b->config.interpolation);
}

TEST(OptionsManager, HelpListsEverySectionUnderItsTitle) {
  OptionsManager om;
  std::ostringstream out;
  om.print_help(out, true, true);
  const std::string help = out.str();
  // rfind with position 0 matches only at the start, so this tests how the text begins.
  EXPECT_EQ(help.rfind("\n* IC3 OPTIONS:\n", 0), 0u);
  for (const char* text :
       {"Core IC3 options (section [ic3core]):",
        "SAT or SMT solver to use. Available solvers: "
        "quorix.",
        "Linearization options (section [linearization]):", "- 3 : k-zeno",
        "* Quorix OPTIONS (sections [quorix], [quorix-solver], [quorix-qelim], [quorix-itp], "
        "[quorix-itpgen], [quorix-ic3solver]):",
        "Solver reset frequency in IC3."})
    EXPECT_NE(help.find(text), std::string::npos) << text;
  std::ostringstream none;
  // With both parts switched off, a single newline is still printed.
  om.print_help(none, false, false);
  EXPECT_EQ(none.str(), "\n");
}

} // namespace
