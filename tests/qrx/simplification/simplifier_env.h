// Shared by the simplification tests: does with the standard simplifier what
// the solver environment does with it. It makes one for the term manager,
// installs it, switches simplification on unless the configuration's
// debug.term_simplifications is false, gives it the environment's logger,
// and after every collection of unreachable terms installs a new one in
// place of the old, which it deletes, so no simplifier cache outlives the
// terms it refers to.
#pragma once

#include "qrx/infrastructure/Configuration.h"
#include "qrx/infrastructure/Logger.h"
#include "qrx/simplification/StdTermSimplifier.h"
#include "qrx/terms/TermManager.h"
#include "qrx/terms/term_fixture.h"

#include <memory>
#include <vector>

namespace qrx_test {

class SimplifierEnv {
public:
  explicit SimplifierEnv(qrx::TermManager& tm, const qrx::Configuration& config = {})
      : tm_(tm), simplifier_(std::make_unique<qrx::StdTermSimplifier>(tm)) {
    config.copy_to(&config_);
    tm_.set_simplifier(simplifier_.get());
    if (config_.term_simplifications) tm_.set_simplification(true);
    simplifier_->set_logger(&logger);
  }
  ~SimplifierEnv() { tm_.set_simplifier(nullptr); }
  SimplifierEnv(const SimplifierEnv&) = delete;
  SimplifierEnv& operator=(const SimplifierEnv&) = delete;

  // Collects what the roots do not reach and replaces the simplifier.
  void gc(const std::vector<const qrx::Term_*>& roots) {
    tm_.gc(roots, {}, {});
    auto fresh = std::make_unique<qrx::StdTermSimplifier>(tm_);
    tm_.set_simplifier(fresh.get());
    fresh->set_logger(&logger);
    simplifier_ = std::move(fresh); // deletes the old one
  }
  qrx::StdTermSimplifier& simplifier() { return *simplifier_; }

  qrx::Logger logger; // the environment's logger, lent to the simplifier

private:
  qrx::TermManager& tm_;
  qrx::Configuration config_;
  std::unique_ptr<qrx::StdTermSimplifier> simplifier_;
};

// A term manager with the standard simplifier installed and switched on.
struct SimplifiedTermTest : TermManagerTest {
  SimplifierEnv env{tm};
};

} // namespace qrx_test
