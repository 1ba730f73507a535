// Test-only rig for the linear-arithmetic theory solver: the CDCL engine,
// the theory manager and the solver (with the EUF solver beside it when
// asked, the two exchanging equalities), clauses given as theory literals,
// and a log of the solver's lines.
#pragma once

#include "qrx/dpll/DpllSolver.h"
#include "qrx/euf/EufSolverInterface.h"
#include "qrx/infrastructure/Configuration.h"
#include "qrx/infrastructure/Logger.h"
#include "qrx/laz/LaSolverInterface.h"
#include "qrx/terms/TermBank.h"
#include "qrx/terms/TermManager.h"
#include "qrx/tmanager/TheoryManager.h"

#include <functional>
#include <memory>
#include <sstream>
#include <vector>

namespace qrx_test {

struct LaRigOptions {
  bool proofs = false;
  bool with_euf = false;
  int verbosity = 0; // of the solver's log lines, kept in log_text
  // Applied to the configuration before anything is made from it.
  std::function<void(qrx::Configuration&)> configure = [](qrx::Configuration&) {};
  // Makes the LA solver (a subclass, say); null: the plain one.
  std::function<std::unique_ptr<qrx::LaSolverInterface>(const qrx::Configuration&,
                                                        qrx::TermManager*)>
      make_la;
};

struct LaRig {
  qrx::Configuration config;
  bool configured;
  qrx::TermManager tm;
  qrx::DpllSolver engine{&config.dpll, &tm};
  qrx::TheoryManager manager{&config.theory, &tm, &engine, qrx::TheoryManager::no_solvers};
  std::ostringstream log_text;
  qrx::Logger logger;
  qrx::EufSolverInterface* euf = nullptr;
  qrx::LaSolverInterface* la = nullptr;

  explicit LaRig(const LaRigOptions& o = {}) : configured(configure(config, o)) {
    tm.set_simplification(false);
    logger.out = &log_text;
    logger.verbosity = o.verbosity;
    logger.enable_all_sections(true);
    if (o.with_euf) {
      auto e = std::make_unique<qrx::EufSolverInterface>(&tm, o.proofs, config.theory.euf);
      euf = e.get();
      manager.add_solver(std::move(e));
    }
    std::unique_ptr<qrx::LaSolverInterface> l =
        o.make_la ? o.make_la(config, &tm)
                  : std::make_unique<qrx::LaSolverInterface>(&config.theory.la, &tm);
    la = l.get();
    la->set_logger(&logger);
    manager.add_solver(std::move(l));
    engine.set_theory_manager(&manager);
  }

  static bool configure(qrx::Configuration& c, const LaRigOptions& o) {
    c.proof_generation = o.proofs;
    c.theory.eq_propagation = o.with_euf;
    c.model_generation = true;
    o.configure(c);
    return true;
  }

  int atom_var(const qrx::Term_* atom) {
    int v = -1;
    engine.make_proxy(atom, &v);
    return v;
  }
  qrx::dpll::Lit lit(qrx::TheoryLit l) {
    return qrx::dpll::mk_lit(atom_var(l.atom()), l.negated());
  }
  void add_clause(const std::vector<qrx::TheoryLit>& clause) {
    std::vector<qrx::dpll::Lit> lits;
    for (qrx::TheoryLit l : clause)
      lits.push_back(lit(l));
    engine.add_clause_inplace(lits, false, false);
  }
  // The theory literal of an engine literal.
  qrx::TheoryLit theory_lit(qrx::dpll::Lit l) const {
    return qrx::TheoryLit(engine.var_term(qrx::dpll::var(l)), qrx::dpll::sign(l));
  }
  const qrx::Term_* constant(const char* name, bool is_int) {
    return tm.make_constant(tm.make_symbol(name, is_int ? tm.get_int_type() : tm.get_real_type()));
  }
  const qrx::Term_* num(long k) { return tm.make_number(qrx::QNumber(k)); }
};

} // namespace qrx_test
