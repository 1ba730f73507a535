/*
 * Hands bit-vector atoms to the DPLL solver as clauses, so that the solver's own search decides
 * them. tell_atom encodes an atom through the clausifier and the sink, and assume does the same
 * for equalities between interface terms, using a proxy variable for each. Facts settled during
 * encoding become unit lemmas in lemma_queue_, which get_lemma hands out, retract_lemma refills
 * and pop_backtrack_point prunes. Model queries read the bits back through EagerBVModelEvaluator.
 */
#include "qrx/bv/eager/EagerBVSolverInterface.h"

#include "qrx/bv/BvAtoms.h"
#include "qrx/bv/MakeClausifier.h"
#include "qrx/bv/eager/EagerBVModelEvaluator.h"
#include "qrx/dpll/DpllSolver.h"
#include "qrx/infrastructure/Logger.h"
#include "qrx/terms/TermBank.h"
#include "qrx/terms/TermManager.h"
#include "qrx/theory/TheoryEq.h"

#include <algorithm>

namespace qrx::bv::eager {

namespace {

// Carries the id inside the pointer value itself; retract_lemma casts it back, and nothing is ever
// dereferenced.
void* lemma_handle(int id) {
  return reinterpret_cast<void*>(static_cast<std::intptr_t>(id));
}

} // namespace

EagerBVSolverInterface::EagerBVSolverInterface(Configuration::Theory::Bv* config, TermManager* tm,
                                               DpllSolver* dpll)
    : EagerEqSolver(tm, dpll, "bv"), config_(config), dpll_(dpll),
      clausifier_(make_word_clausifier(tm, config)), sink_(dpll) {}

EagerBVSolverInterface::~EagerBVSolverInterface() = default;

void EagerBVSolverInterface::set_logger(Logger* l) {
  TheorySolver::set_logger(l);
  clausifier_->set_logger(l);
}

void EagerBVSolverInterface::set_termination_test(const TerminationTest* t) {
  clausifier_->set_termination_test(t);
}

// ---------------------------------------------------------------------------
// Atoms and interface terms

bool EagerBVSolverInterface::is_bv_atom(const Term_* t) const {
  return bv::is_bv_atom(term_manager, t, false);
}

std::pair<bool, bool> EagerBVSolverInterface::tell_atom(const Term_* atom) {
  if (!is_bv_atom(atom)) {
    if (logger->verbosity >= 4)
      (*logger)("BV") << loglevel(4) << "BV:Interface - "
                      << "don't have to handle this!: " << TermManager::type_of(atom)->to_str()
                      << endlog;
    return {false, false};
  }
  // Bit-blasting clauses are definitions over fresh variables, which no
  // unsat core names: proof-based cores need no proof of them.
  const Configuration& top = *config_->owner->owner.get();
  if (top.proof_generation && !top.proofs_for_cores_only)
    throw Exception("eager bv solver does not support proof generation");
  // Set before encoding and before the early return, because notify_interface_term records this
  // atom as the one that brought in the first interface term.
  current_atom_ = atom;
  // An atom that already has bits gets no new clauses and no second lemma.
  if (clausifier_->has_bits(atom)) return {true, true};
  const BvLit l = clausifier_->bit_blast(atom, &sink_);
  // The atom's own variable must be the circuit's output. A bit-blaster
  // that gave the output a variable of its own (instead of asking the sink
  // for the atom's proxy) gets the two tie clauses here.
  BvLit p = 0;
  // The constants 1 and -1 have no variable to tie; they are turned into lemmas below.
  if (l != 1 && l != -1 && l != 0 && sink_.get_proxy(atom, &p) && p != l) {
    sink_.clause.assign({-l, p});
    sink_.add_clause();
    sink_.clause.assign({-p, l});
    sink_.add_clause();
  }
  // A circuit that folded to a constant fixes the atom: 1 queues the atom itself, -1 its negation.
  // The trailing false marks an entry for an atom rather than for a theory equality.
  if (l == 1)
    lemma_queue_.push_back({TheoryLit(atom, false), false});
  else if (l == -1)
    lemma_queue_.push_back({TheoryLit(atom, true), false});
  return {true, true};
}

// Drops the bits of the atom and of everything encoded after it. Interface tracking is switched
// off only when the atom under which it began is retracted.
void EagerBVSolverInterface::retract_atom(const Term_* atom) {
  clausifier_->retract_upto(atom);
  current_atom_ = nullptr;
  if (atom == interface_atom_) {
    interface_atom_ = nullptr;
    interface_seen_ = false;
  }
}

bool EagerBVSolverInterface::is_alien(const Term_* t) {
  return is_alien_to_bv(term_manager, t, false);
}

void EagerBVSolverInterface::notify_interface_term(const Term_* t) {
  // Terms of other sorts are ignored and do not switch interface tracking on.
  if (!term_manager->is_bv_type(TermManager::type_of(t))) return;
  clausifier_->notify_interface_term(t, &sink_);
  // Only the first interface term sets the mark, so later ones leave interface_atom_ unchanged.
  if (!interface_seen_) {
    interface_seen_ = true;
    interface_atom_ = current_atom_;
  }
}

// ---------------------------------------------------------------------------
// Levels and scopes

void EagerBVSolverInterface::push_backtrack_point() {
  clausifier_->push_backtrack_point();
}

// An equality lemma's atom is built by make_interface_equality and not passed to bit_blast, so its
// two sides are checked for bits instead of the atom.
bool EagerBVSolverInterface::still_blasted(const LemmaEntry& e) const {
  const Term_* a = e.lit.atom();
  if (!e.teq) return clausifier_->has_bits(a);
  return clausifier_->has_bits(a->get_child(0)) && clausifier_->has_bits(a->get_child(1));
}

void EagerBVSolverInterface::pop_backtrack_point() {
  // The clausifier must pop first: the filter below asks it which terms still have bits, and would
  // otherwise keep lemmas about terms that are about to lose theirs.
  clausifier_->pop_backtrack_point();
  std::deque<LemmaEntry> kept;
  for (const LemmaEntry& e : lemma_queue_)
    if (still_blasted(e)) kept.push_back(e);
  lemma_queue_.swap(kept);
}

// ---------------------------------------------------------------------------
// Theory equalities

bool EagerBVSolverInterface::assume(TheoryEq* e) {
  const Term_* a = e->lhs;
  const Term_* b = e->rhs;
  // Without a bit-vector interface term there is nothing to encode, and the equality is accepted
  // as it is.
  if (!interface_seen_ || !term_manager->is_bv_type(TermManager::type_of(a))) return true;
  if (!check(false)) return false;
  // make_equal may simplify to true or false, which settles the equality without a circuit.
  const Term_* eq = term_manager->make_equal(a, b);
  if (eq == term_manager->get_true_term()) {
    // The lemma needs an equality atom, not the constant true, hence the unsimplified interface
    // equality.
    lemma_queue_.push_back({TheoryLit(make_interface_equality(term_manager, a, b), false), true});
    return true;
  }
  if (eq == term_manager->get_false_term()) {
    eqs_.set_conflict(e, TheoryLit());
    return false;
  }
  const Term_* ie = make_interface_equality(term_manager, a, b);
  const Term_* p = eqs_.proxy(term_manager, ie, ".bvteq");
  // A proxy without a solver variable has not been encoded yet. When the same equality is assumed
  // again, the clauses are already there and only the tie below is made.
  if (dpll_->term_var(p) == -1) {
    BvLit lit = 0;
    sink_.get_proxy(p, &lit);
    // Literals are variables shifted up by 2, as 1 and -1 stand for the constants: variable 5 is
    // literal 7, and its negation is -7.
    const int var = lit - 2;
    dpll_->set_frozen(var, true);
    // False means that the two sides can never be equal, so the assumption itself is the conflict.
    if (!clausifier_->bit_blast_theory_eq(lit, a, b, &sink_)) {
      eqs_.set_conflict(e, TheoryLit());
      return false;
    }
    // The proxy's value follows from the bits through lit <-> (a = b), so the search need not
    // branch on it.
    dpll_->set_decision_var(var, false);
  }
  eqs_.tie(e, TheoryLit(p, false), true);
  return true;
}

bool EagerBVSolverInterface::get_explanation(TheoryLit implied, bool needed,
                                             std::vector<TheoryLit>& out) {
  return eqs_.explanation(implied, needed, config_->delay_propagated_eqs, out);
}

// ---------------------------------------------------------------------------
// Lemmas

TheoryLemmaInfo EagerBVSolverInterface::get_lemma(std::vector<TheoryLit>& out) {
  // The queue must not be empty, since front() on an empty deque is undefined.
  const LemmaEntry e = lemma_queue_.front();
  lemma_queue_.pop_front();
  out.clear();
  out.push_back(e.lit);
  int id = 0;
  // A lemma is remembered for retraction only while a backtrack point is open. Otherwise its id
  // stays 0, which retract_lemma ignores.
  if (clausifier_->num_backtrack_points() != 0) {
    // Ids of retracted lemmas are used again before new ones are drawn.
    if (!free_lemma_ids_.empty()) {
      id = free_lemma_ids_.back();
      free_lemma_ids_.pop_back();
    } else {
      id = next_lemma_id_++;
    }
    issued_lemmas_[id] = e;
  }
  TheoryLemmaInfo info;
  info.handle = lemma_handle(id);
  info.flags = tl_permanent;
  return info;
}

proof::Proof* EagerBVSolverInterface::get_lemma_proof(void*) {
  // An unsat core needs only the lemma's clause, which holds in the theory.
  if (config_->owner->owner->proofs_for_cores_only) return new proof::Proof();
  throw Exception("EagerBVSolverInterface does not support proof generation");
}

proof::Proof* EagerBVSolverInterface::get_conflict_proof() {
  // The clause of a conflict over interface equalities holds in the theory,
  // as a lemma's does.
  return get_lemma_proof(nullptr);
}

proof::Proof* EagerBVSolverInterface::get_implied_proof(TheoryLit) {
  return get_lemma_proof(nullptr);
}

void EagerBVSolverInterface::retract_lemma(void* handle) {
  const int id = static_cast<int>(reinterpret_cast<std::intptr_t>(handle));
  if (id == 0) return;
  auto it = issued_lemmas_.find(id);
  // An id that is no longer on record is ignored, so retracting the same lemma twice in a row
  // queues it once.
  if (it == issued_lemmas_.end()) return;
  // The entry goes back to the queue to be issued again; it is copied before erase invalidates the
  // iterator.
  lemma_queue_.push_back(it->second);
  free_lemma_ids_.push_back(id);
  issued_lemmas_.erase(it);
}

// ---------------------------------------------------------------------------
// Models

void EagerBVSolverInterface::build_model() {
  dpll_->build_model();
}

void EagerBVSolverInterface::build_abstract_model() {
  // Without a preprocessor no model is built here.
  if (dpll_->preprocessor() != nullptr) dpll_->build_model();
}

const Term_* EagerBVSolverInterface::get_model_value(const Term_* t) {
  EagerBVModelEvaluator eval(term_manager, clausifier_.get(), &sink_);
  return eval(t, true, true, false);
}

// Returns 0 for equal, 1 for different and 2 when either side has no value. Values come from the
// current assignment, not the stored model, and are compared as pointers, which relies on equal
// numerals being the same term.
int EagerBVSolverInterface::equal_in_model3(const Term_* a, const Term_* b) {
  EagerBVModelEvaluator eval(term_manager, clausifier_.get(), &sink_);
  const Term_* va = eval(a, true, false, false);
  const Term_* vb = eval(b, true, false, false);
  if (va == nullptr || vb == nullptr) return 2;
  return va == vb ? 0 : 1;
}

// An unknown outcome counts as not equal.
bool EagerBVSolverInterface::equal_in_model(const Term_* a, const Term_* b) {
  return equal_in_model3(a, b) == 0;
}

// The hint is the highest level among the variables behind t's bits, or -1 when t is no bit-vector
// or has no bits. Constant bits are skipped, so a term of constants gives 0. For literals 1, 7 and
// -9 the levels of variables 5 and 7 are compared.
int EagerBVSolverInterface::get_model_value_hint(const Term_* t) {
  std::vector<BvLit> bits;
  if (!term_manager->is_bv_type(TermManager::type_of(t)) || !clausifier_->get_bits(t, bits))
    return -1;
  int level = 0;
  for (BvLit l : bits)
    if (l != 1 && l != -1 && l != 0) level = std::max(level, dpll_->var_level(std::abs(l) - 2));
  return level;
}

// ---------------------------------------------------------------------------
// Optimisation and bit sharing

bool EagerBVSolverInterface::optimization_set(opt::OptSearch*) {
  // No bit-vector objective search exists yet that could steer the phases.
  return true;
}

void EagerBVSolverInterface::set_fp_bv_combination(FpBvCombination* hub) {
  clausifier_->set_fp_combination(hub);
}

// Unlike notify_interface_term, this neither tests the sort nor sets interface_seen_, so on its
// own it does not make assume encode equalities.
void EagerBVSolverInterface::fp_bv_comb_notify_tell(const Term_* t) {
  clausifier_->notify_interface_term(t, &sink_);
}

// May add clauses to the solver, for bits that have no literal yet; t must already have bits.
void EagerBVSolverInterface::fp_bv_comb_get_bits(const Term_* t, std::vector<BvLit>& out) {
  out.clear();
  clausifier_->make_bits(t, out, &sink_);
}

} // namespace qrx::bv::eager
