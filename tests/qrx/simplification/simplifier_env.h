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

#include <gtest/gtest.h>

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
  const qrx::Term_* T = tm.get_true_term();
  const qrx::Term_* F = tm.get_false_term();

  const qrx::Term_* num(long n, long d = 1) {
    return tm.make_number(qrx::QNumber(n) / qrx::QNumber(d));
  }
  // The plain application of the standard symbol `name`, made unsimplified.
  const qrx::Term_* plain(const char* name, std::vector<const qrx::Term_*> args) {
    return tm.do_make_term(std_symbol(name), args);
  }
  // t rebuilt bottom-up through make_term, so with the simplifier when it
  // is on; memo keeps the rebuilt subterms of one call.
  const qrx::Term_* rebuild(const qrx::Term_* t) {
    qrx::hsh::HashMap<const qrx::Term_*, const qrx::Term_*> memo;
    return rebuild(t, memo);
  }
  const qrx::Term_* rebuild(const qrx::Term_* t,
                            qrx::hsh::HashMap<const qrx::Term_*, const qrx::Term_*>& memo) {
    if (t->get_arity() == 0) return t;
    auto it = memo.find(t);
    if (it != memo.end()) return it->second;
    std::vector<const qrx::Term_*> args;
    for (std::uint64_t i = 0; i < t->get_arity(); ++i)
      args.push_back(rebuild(t->get_child(i), memo));
    const qrx::Term_* r = tm.make_term(t->get_symbol(), args);
    memo.insert({t, r});
    return r;
  }
};

// One simplification: what a maker answered and what was expected.
struct SimplCase {
  const char* what;
  const qrx::Term_* got;
  const qrx::Term_* expected;
};

inline void expect_cases(const std::vector<SimplCase>& cases) {
  for (const SimplCase& c : cases)
    EXPECT_EQ(c.got, c.expected) << c.what << ": got " << c.got->to_str() << ", expected "
                                 << c.expected->to_str();
}

} // namespace qrx_test
