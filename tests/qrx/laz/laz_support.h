// Test-only rig for the integer layer: integer variables x0.., the term and
// constraint mappers, the simplex and the integer solver over them, and
// literals told and pushed the way the theory solver does it.
#pragma once

#include "qrx/infrastructure/Configuration.h"
#include "qrx/infrastructure/Logger.h"
#include "qrx/la/la_support.h"
#include "qrx/laz/Solver.h"

#include <memory>
#include <sstream>

namespace qrx_test {

struct LazRig {
  qrx::Configuration cfg;
  qrx::TermManager tm;
  LaVocabulary v;
  std::ostringstream log_text;
  qrx::Logger logger;
  qrx::la::LinearTermMapper lm;
  qrx::la::ConstraintMapper cm;
  qrx::la::Solver s;
  std::unique_ptr<qrx::laz::Solver> z;

  // n integer variables; the configuration can be changed before make().
  explicit LazRig(int n, int reals = 0) : v(tm, 0), lm(&tm), cm(&lm), s(false, 0) {
    // The first n variables are integers, the rest reals.
    v.vars.clear();
    for (int i = 0; i < n + reals; ++i)
      v.vars.push_back(tm.make_constant(
          tm.make_symbol("i" + std::to_string(i), i < n ? tm.get_int_type() : tm.get_real_type())));
    logger.out = &log_text;
    lm.set_logger(&logger);
    cfg.random_seed = 91648253;
  }
  void make() {
    s.proof_logging = cfg.proof_generation;
    cm.set_proof_logging(cfg.proof_generation);
    z = std::make_unique<qrx::laz::Solver>(&cfg.theory.la, &tm, &logger, &s, &lm, &cm);
  }
  const qrx::Term_* x(int i) const { return v.vars[static_cast<std::size_t>(i)]; }
  int var(int i) { return lm.variable(x(i), false); }
  // Maps and tells the literal; its constraint id.
  int tell(const qrx::Term_* atom, bool negated = false) {
    qrx::la::LinearTerm lt;
    const int id = lm.map_term(atom, negated, &lt, true);
    if (!s.knows(id)) cm.tell_constraint(&s, id, lt);
    return id;
  }
  // Pushes a told constraint as the theory solver does; false on a conflict.
  bool push(int id) {
    const bool ok = s.push_constraint(id);
    z->notify_pushed_constraint(id);
    return ok;
  }
  void pop() { z->pop_constraint(s.pop_constraint()); }
  const qrx::Term_* n(long k) { return tm.make_number(qrx::QNumber(k)); }
  const qrx::Term_* times(long c, int i) { return tm.make_times(n(c), x(i)); }
};

} // namespace qrx_test
