// The theory manager's construction from the settings: the six solvers,
// which of them take part, the parts across theories, and the ownership of
// the logger; failing construction releases what was built.
#include "qrx/bv/FpBvDpllCombination.h"
#include "qrx/euf/CardinalityChecker.h"
#include "qrx/laz/LaSolverInterface.h"
#include "qrx/na/NaSolverInterface.h"
#include "qrx/tmanager/tmanager_rig.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace {

using qrx::Configuration;
using qrx_test::ManagerRig;

const char* const kNames[] = {"euf", "la", "bv", "fp", "arr", "na"};

struct Case {
  const char* name;
  std::function<void(Configuration&)> setup;
  std::vector<std::string> found; // names get_tsolver finds
  bool cardinality;
  bool combination;
  bool combination_supported;
  int subscribers; // -1: no equality propagator
  std::int64_t batch;
};

void disable_all(Configuration& c) {
  c.theory.euf.enabled = c.theory.la.enabled = c.theory.bv.enabled = false;
  c.theory.fp.enabled = c.theory.arr.enabled = c.theory.na.enabled = false;
}

TEST(TheoryManagerConstruction, SettingsShapeTheSolverGraph) {
  const std::vector<std::string> all{"euf", "la", "bv", "fp", "arr", "na"};
  const std::vector<Case> cases{
      {"defaults", [](Configuration&) {}, all, true, true, true, 6, 100},
      {"all disabled", disable_all, {}, false, false, false, 0, 100},
      {"na disabled",
       [](Configuration& c) { c.theory.na.enabled = false; },
       {"euf", "la", "bv", "fp", "arr"},
       true,
       true,
       true,
       5,
       100},
      {"euf disabled",
       [](Configuration& c) { c.theory.euf.enabled = false; },
       {"la", "bv", "fp", "arr", "na"},
       false,
       true,
       true,
       5,
       100},
      {"lazy bit-vectors", [](Configuration& c) { c.theory.bv.eager = false; }, all, true, true,
       false, 6, 100},
      {"fp disabled",
       [](Configuration& c) { c.theory.fp.enabled = false; },
       {"euf", "la", "bv", "arr", "na"},
       true,
       false,
       false,
       5,
       100},
      {"combination off", [](Configuration& c) { c.theory.fp.bv_combination_enabled = false; }, all,
       true, false, false, 6, 100},
      {"no propagation", [](Configuration& c) { c.theory.eq_propagation = false; }, all, true, true,
       true, -1, 100},
      {"unlimited batch", [](Configuration& c) { c.theory.interface_eq_batch_size = 0; }, all, true,
       true, true, 6, -1},
      {"batch of 7", [](Configuration& c) { c.theory.interface_eq_batch_size = 7; }, all, true,
       true, true, 6, 7},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    ManagerRig rig(k.setup);
    qrx::TheoryManager& m = *rig.manager;
    ASSERT_EQ(m.num_solvers(), 6u);
    for (std::size_t i = 0; i < 6; ++i)
      EXPECT_STREQ(m.solver(i)->get_name(), kNames[i]);
    for (const char* name : kNames) {
      const bool expected = std::find(k.found.begin(), k.found.end(), name) != k.found.end();
      qrx::TheorySolver* s = m.get_tsolver(name);
      EXPECT_EQ(s != nullptr, expected) << name;
      if (s != nullptr) {
        EXPECT_STREQ(s->get_name(), name);
      }
    }
    EXPECT_EQ(m.get_tsolver("EUF"), nullptr);
    // The typed accessors give the arithmetic solvers the names would.
    EXPECT_EQ(static_cast<qrx::TheorySolver*>(m.la_solver()), m.get_tsolver("la"));
    EXPECT_EQ(static_cast<qrx::TheorySolver*>(m.na_solver()), m.get_tsolver("na"));
    EXPECT_EQ(m.get_cardinality_checker() != nullptr, k.cardinality);
    ASSERT_EQ(m.get_fp_bv_combination() != nullptr, k.combination);
    if (k.combination) {
      EXPECT_EQ(m.get_fp_bv_combination()->enabled, k.combination_supported);
    }
    if (k.subscribers < 0) {
      EXPECT_EQ(m.get_eq_propagator(), nullptr);
    } else {
      ASSERT_NE(m.get_eq_propagator(), nullptr);
      EXPECT_EQ(m.get_eq_propagator()->subscribers().size(),
                static_cast<std::size_t>(k.subscribers));
    }
    EXPECT_EQ(m.get_interface_eq_batch_size(), k.batch);
    ASSERT_NE(m.get_model_computer(), nullptr);
    EXPECT_EQ(m.get_model_computer()->array_solver_index, 4u);
  }
}

TEST(TheoryManagerConstruction, UnsupportedCombinationRefusesSharedTerms) {
  ManagerRig rig([](Configuration& c) { c.theory.bv.eager = false; });
  const qrx::Term_* x = rig.var("x", rig.tm.get_bv_type(8));
  try {
    rig.manager->get_fp_bv_combination()->tell_term(x);
    FAIL() << "a shared term was taken";
  } catch (const qrx::Exception& e) {
    EXPECT_STREQ(e.what(), "FP<->BV combination unsupported by the current configuration");
  }
}

TEST(TheoryManagerConstruction, LoggerIsOwnedUntilOneIsInstalled) {
  ManagerRig rig;
  qrx::Logger second;
  std::ostringstream text;
  second.out = &text;
  second.verbosity = 1;
  // The rig installed one logger already: the own one is gone, and the
  // installed one is not deleted when replaced.
  rig.manager->set_logger(&second);
  EXPECT_EQ(rig.manager->get_logger(), &second);
  rig.manager->set_logger(&rig.logger);
  EXPECT_EQ(rig.manager->get_logger(), &rig.logger);
  rig.logger << "still alive" << qrx::endlog;
  EXPECT_NE(rig.log_text.str().find("still alive"), std::string::npos);
}

TEST(TheoryManagerConstruction, FailingSolverReleasesWhatWasBuilt) {
  // The floating-point solver refuses a mode without an engine; the
  // solvers made before it are released (the sanitizer build checks it).
  qrx::Configuration config;
  config.theory.fp.mode = 7;
  qrx::TermManager tm;
  qrx::DpllSolver engine(&config.dpll, &tm);
  EXPECT_THROW(qrx::TheoryManager(&config.theory, &tm, &engine), qrx::Exception);
}

TEST(TheoryManagerConstruction, RepeatedBuildAndTeardown) {
  // Building and tearing down repeatedly, with everything disabled and
  // with everything on, leaves nothing behind.
  for (int round = 0; round < 3; ++round) {
    ManagerRig off(disable_all);
    ManagerRig on;
    EXPECT_EQ(off.manager->get_tsolver("euf"), nullptr);
    EXPECT_NE(on.manager->get_tsolver("euf"), nullptr);
  }
}

} // namespace
