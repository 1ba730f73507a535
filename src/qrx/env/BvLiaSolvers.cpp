/*
 * Answers two questions for the lazy bit-vector code with throwaway solvers: an interpolant of two
 * integer formulas, and whether a bit-vector formula is refuted within a propagation limit. Each
 * call folds constants first, then builds its own configuration, solver, theory manager and clause
 * converter, so no solver state passes between calls. A null interpolant or a false answer only
 * means that nothing was found.
 */
#include "qrx/env/BvLiaSolvers.h"

#include "qrx/dpll/DpllClauseSink.h"
#include "qrx/dpll/DpllSolver.h"
#include "qrx/env/TseitinCNFGenerator.h"
#include "qrx/infrastructure/Configuration.h"
#include "qrx/itp/AtomClassifier.h"
#include "qrx/itp/AtomClassifierSink.h"
#include "qrx/itp/Interpolator.h"
#include "qrx/la/Interpolator.h"
#include "qrx/simplification/TermAigSimplifier.h"
#include "qrx/terms/TermManager.h"
#include "qrx/tmanager/TheoryManager.h"

namespace qrx {

namespace {

// The converter refuses the constants true and false anywhere in a
// formula: folding the Boolean skeleton leaves them only as the whole.
const Term_* without_constants(TermManager* tm, const Term_* f) {
  TermAigSimplifier simplifier(*tm);
  return simplifier(f);
}

class BvLiaSolvers : public bv::lazy::LiaSolverSource {
public:
  // The result follows from a_part and contradicts b_part. That is why a false a_part gives false
  // and a false b_part gives true, both without a solver.
  const Term_* lia_interpolant(TermManager* lia, const Term_* a_part,
                               const Term_* b_part) override {
    a_part = without_constants(lia, a_part);
    b_part = without_constants(lia, b_part);
    // The converter refuses the constant false: its side decides at once.
    if (a_part == lia->get_false_term()) return lia->get_false_term();
    if (b_part == lia->get_false_term()) return lia->get_true_term();
    // The solver and the theory manager receive pointers into config, so it is declared first and
    // destroyed last.
    Configuration config;
    config.proof_generation = true;
    config.interpolation = true;
    config.theory.bv.enabled = false;
    config.theory.arr.enabled = false;
    config.theory.la.interpolation_laz_use_floor = true;
    DpllSolver solver(&config.dpll, lia);
    TheoryManager theories(&config.theory, lia, &solver);
    solver.set_theory_manager(&theories);
    itp::AtomClassifier classifier;
    classifier.engine = &solver;
    theories.set_classifier(&classifier);
    DpllClauseSink clauses(lia, &solver, nullptr, false);
    itp::AtomClassifierSink sink(lia, &classifier, &clauses);
    TseitinCNFGenerator<itp::AtomClassifierSink> cnf(lia, &sink, 0);
    const int group_a = classifier.new_group_index();
    const int group_b = classifier.new_group_index();
    // The group must be current before its part is converted, because the sink shares this
    // classifier and the two parts are told apart by group. A part that folded to true adds no
    // clauses and is skipped, as the converter refuses constants.
    classifier.current_group = group_a;
    if (a_part != lia->get_true_term()) cnf.convert(a_part);
    classifier.current_group = group_b;
    if (b_part != lia->get_true_term()) cnf.convert(b_part);
    // A satisfiable pair has no interpolant.
    if (solver.solve()) return nullptr;
    // The frontier puts group_a on the A side and has to be set before the interpolator walks the
    // refutation.
    classifier.set_frontier(group_a);
    proof::Proof* refutation = solver.get_unsat_proof();
    if (refutation == nullptr) return nullptr;
    itp::Interpolator interpolator(&solver, &theories, &classifier);
    // Only this error type becomes a null answer; any other exception passes on to the caller.
    try {
      return interpolator.get_interpolant(refutation, itp::Interpolator::MCMILLAN);
    } catch (const la::Interpolator::error&) {
      // The integer interpolation has limits of its own (the number of
      // disjuncts of a tightening, for one): then this technique finds
      // nothing, and the next one answers.
      return nullptr;
    }
  }

  // True is a proof that f is unsatisfiable. False covers both a satisfiable f and a search that
  // ended at the propagation limit, so a caller must not read it as satisfiable.
  bool bv_refutes(TermManager* tm, const Term_* f, std::uint64_t propagations) override {
    f = without_constants(tm, f);
    if (f == tm->get_false_term()) return true;
    if (f == tm->get_true_term()) return false;
    Configuration config;
    config.theory.bv.enabled = true;
    config.theory.arr.enabled = false;
    config.theory.la.enabled = false;
    config.preprocessor.simplification = 3;
    config.preprocessor.free_input_propagation = true;
    DpllSolver solver(&config.dpll, tm);
    TheoryManager theories(&config.theory, tm, &solver);
    solver.set_theory_manager(&theories);
    DpllClauseSink clauses(tm, &solver, nullptr, false);
    TseitinCNFGenerator<DpllClauseSink> cnf(tm, &clauses, 0);
    cnf.convert(f);
    // Only l_False counts as a refutation; every other outcome maps to false.
    return solver.solve_limited({}, 0, propagations, 0, false) == l_False;
  }
};

} // namespace

// The caller owns the result. The object has no data members, so one instance can serve any number
// of calls.
std::unique_ptr<bv::lazy::LiaSolverSource> make_bv_lia_solvers() {
  return std::make_unique<BvLiaSolvers>();
}

} // namespace qrx
