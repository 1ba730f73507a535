// The engine that optimises a sum of weighted soft formulas with an outside
// MaxSAT solver (qrx::dpll::MaxSatInterface) handed over by the client.
// The MaxSAT solver sees the Boolean skeleton of the problem: every clause
// the environment's CNF conversion makes (through MaxSATDpllClauseSink) and
// one weighted unit clause per soft literal. It proposes an optimal
// assignment of the soft literals; the CDCL engine checks it, as
// assumptions, against the theories. When the check fails, the theory
// lemmas the engine has stored since the last hand-over and the clause that
// excludes the failed assumptions go to the MaxSAT solver, which is asked
// again. The first proposal that the theories accept is optimal.
//
// The MaxSAT solver hears of no pop and keeps every clause it was given;
// a soft unit that is no longer soft gets weight 0 at the next check.
// Clauses made inside a backtrack point carry the point's literal, which
// the MaxSAT solver does not know to be true, so for it they are relaxed;
// but engine variables freed by a pop are used again for other atoms, so
// a later check whose problem a pop has weakened may see constraints that
// no longer hold.
//
//   ClientMaxSat maxsat;                  // a client's MaxSatInterface
//   env.set_maxsat_interface(&maxsat);    // before any assertion
//   env.assert_soft_formula(a, two, "cost");
//   ... minimise the constant "cost" with maxsat_engine 2 ...
#pragma once

#include "qrx/dpll/MaxSatInterface.h"
#include "qrx/infrastructure/QNumber.h"
#include "qrx/opt/Engine.h"
#include "qrx/opt/PBSum.h"

#include <cstdint>
#include <map>
#include <utility>
#include <vector>

namespace qrx::opt {

class LemLiftEngine : public Engine {
public:
  explicit LemLiftEngine(OptEnvironment* env) : Engine(env) {}

  // Forgets how many lemmas went to the MaxSAT solver.
  void reset() override;
  // The search's objective is a tracked sum of soft formulas and the
  // setting maxsat_engine is 2.
  bool should_handle(OptSearch* const* pos) override;
  // Optimises the first search of the range: 1, 0 or -1.
  int check(OptSearch* const* first, OptSearch* const* last) override;
  using Engine::check;
  // With an interface, puts a MaxSATDpllClauseSink in the place of the
  // environment's clause sink.
  virtual void init();

  // Not owned; the environment is reset and initialised by the caller.
  void set_maxsat_interface(dpll::MaxSatInterface* maxsat) { maxsat_ = maxsat; }
  dpll::MaxSatInterface* get_maxsat_interface() const { return maxsat_; }

  // The optimisation of s over its soft clauses, inside the caller's
  // backtrack point.
  int do_lemma_lifting_search(OptSearch* s, const std::vector<SoftClause>& softs);
  // A check in which the MaxSAT loop takes the place of the CDCL search:
  // 1 with the least violated weight in cost and the model installed, 0
  // when the hard clauses have no model, -1 when the solver is disabled.
  int do_check_with_external_maxsat_solver(const std::vector<SoftClause>& softs,
                                           std::int64_t& cost);

private:
  bool maxsat_loop(const std::vector<SoftClause>& softs, std::int64_t& cost);
  // The engine literal that stands for the Boolean formula f.
  int soft_literal(const Term_* f);
  void give_clause(const std::vector<int>& clause, bool problem_clause);

  dpll::MaxSatInterface* maxsat_ = nullptr;
  std::size_t lemma_count_ = 0;
  QNumber accumulator_;
  int goal_ = 0;
  // Every soft unit handed to the MaxSAT solver, with its weight there:
  // those no longer soft get weight 0 at the next check.
  std::map<int, std::int64_t> given_softs_;
  // Constants standing for soft formulas that have no engine variable.
  std::map<const Term_*, const Term_*> stand_ins_;
  std::vector<int> buf_;
};

} // namespace qrx::opt
