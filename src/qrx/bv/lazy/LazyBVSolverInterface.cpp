// The lazy bit-vector engine: atoms into the inner solver, assumptions
// collected per decision level, complete checks as inner solves under
// assumptions, conflicts from the failed assumptions with their proofs.
// Model values and statistics live in LazyBVModel.cpp.
#include "qrx/bv/lazy/LazyBVSolverInterface.h"

#include "qrx/bv/BvAtoms.h"
#include "qrx/bv/MakeClausifier.h"
#include "qrx/bv/lazy/Interpolator.h"
#include "qrx/dpll/DpllSolver.h"
#include "qrx/infrastructure/Logger.h"
#include "qrx/proof/ProofManager.h"
#include "qrx/terms/TermBank.h"
#include "qrx/terms/TermManager.h"
#include "qrx/theory/TheoryEq.h"

#include <cstdlib>

namespace qrx::bv::lazy {

namespace {

int assumption_of(BvLit l) {
  return bvlit_to_dpll(l);
}

} // namespace

LazyBVSolverInterface::LazyBVSolverInterface(Configuration::Theory::Bv* config, TermManager* tm,
                                             Services* services)
    : TheorySolver(tm, services), config_(config), clausifier_(make_word_clausifier(tm, config)) {
  // The inner solver keeps a pointer to this copy of the lazydpll settings, so the copy is filled
  // before the solver is built.
  config_->lazydpll.copy_to(&inner_config_.dpll);
  inner_dpll_ = std::make_unique<DpllSolver>(&inner_config_.dpll, tm);
  inner_dpll_->set_logger(logger, log_prefix_, log_prefix_ + ": ");
  lazy_sink_ = std::make_unique<LazyClauseSink>(inner_dpll_.get());
  // The constant true of the bit-blaster holds in the inner solver.
  const BvLit t = clausifier_->bit_blast(tm->get_true_term(), lazy_sink_.get());
  // Literal 1 already stands for true; any other literal needs a unit clause to force it.
  if (t != 1) {
    lazy_sink_->clause.assign({t});
    lazy_sink_->add_clause();
  }
}

LazyBVSolverInterface::~LazyBVSolverInterface() {
  // The interpolator was given the address of atom_map_, so it goes while the map still exists.
  interpolator_.reset();
  // These are the clones made by assume, owned here; teq_by_atom_ only points at them.
  for (TheoryEq* e : assumed_eqs_)
    e->destroy();
  if (conflict_eq_ != nullptr) conflict_eq_->destroy();
  proof::release(conflict_proof_);
}

bool LazyBVSolverInterface::log_on(int level) const {
  return logger->verbosity >= level;
}

Logger& LazyBVSolverInterface::log(int level) {
  return TheorySolver::log(level, log_prefix_.c_str());
}

void LazyBVSolverInterface::set_logger(Logger* l) {
  TheorySolver::set_logger(l);
  inner_dpll_->set_logger(l, log_prefix_, "");
  clausifier_->set_logger(l);
}

void LazyBVSolverInterface::set_logger(Logger* l, const std::string& prefix) {
  // Stored first, because set_logger passes the prefix on to the inner solver.
  log_prefix_ = prefix;
  set_logger(l);
}

void LazyBVSolverInterface::set_termination_test(const TerminationTest* t) {
  TheorySolver::set_termination_test(t);
  clausifier_->set_termination_test(t);
  inner_dpll_->set_termination_test(t);
}

// ---------------------------------------------------------------------------
// Atoms and interface terms

std::pair<bool, bool> LazyBVSolverInterface::tell_atom(const Term_* atom) {
  if (log_on(4)) log(4) << "tell_atom: " << atom->to_str() << endlog;
  if (!is_bv_atom(term_manager, atom, handle_boolean_connectives_)) {
    if (log_on(4))
      log(4) << "don't have to handle this!: " << TermManager::type_of(atom)->to_str() << endlog;
    return {false, false};
  }
  // Remembered so that notify_interface_term can tie an interface term to the atom being told.
  current_atom_ = atom;
  // A repeated atom is not translated again. Its entry in retold_atoms_ lets the matching
  // retract_atom undo the repeat alone.
  if (atom_map_.has(atom))
    retold_atoms_.push_back(atom);
  else
    do_tell_atom(atom);
  return {true, true};
}

void LazyBVSolverInterface::do_tell_atom(const Term_* t) {
  if (atom_map_.has(t)) return;
  // The result is a signed literal: 1 and -1 are the constants true and false, and any other l
  // uses variable |l| - 2, so 7 and -7 both refer to variable 5.
  BvLit l = clausifier_->bit_blast(t, lazy_sink_.get());
  if (log_on(4))
    log(4) << "   is represented by " << bvlit_text(l) << ": " << (std::abs(l) - 2) << endlog;
  // Circuits are shared, so another atom may already own the output: this
  // one gets a fresh variable tied to it.
  if (l != 1 && l != -1 && atom_map_.var_atoms.count(std::abs(l) - 2) != 0) {
    const BvLit a = lazy_sink_->new_atom();
    // The clauses (-a or l) and (a or -l) make a equivalent to l. Giving each atom its own
    // variable keeps var_atoms one to one, which check needs to turn a failed assumption back into
    // its atom.
    lazy_sink_->clause.assign({-a, l});
    lazy_sink_->add_clause();
    lazy_sink_->clause.assign({a, -l});
    lazy_sink_->add_clause();
    l = a;
  }
  atom_map_.add_atom(t, l);
}

void LazyBVSolverInterface::retract_atom(const Term_* atom) {
  if (log_on(4)) log(4) << "retract_atom: " << atom->to_str() << endlog;
  if (!atom_map_.has(atom)) return;
  // When the latest repeat is this atom, only that repeat is dropped and the first telling keeps
  // its literal and its circuit. This expects atoms to be retracted in the reverse order of
  // telling.
  if (!retold_atoms_.empty() && retold_atoms_.back() == atom) {
    retold_atoms_.pop_back();
  } else {
    atom_map_.remove_atom(atom);
    clausifier_->retract_upto(atom);
  }
  current_atom_ = nullptr;
  if (atom == interface_atom_) {
    interface_atom_ = nullptr;
    interface_seen_ = false;
  }
}

void LazyBVSolverInterface::tell_unlabeled_atom(TheoryLit l) {
  do_tell_atom(l.atom());
  const BvLit a = atom_map_.atom_lits.at(l.atom());
  // A unit clause, not an assumption: the literal takes part in every later solve of its scope,
  // and cancel_until does not withdraw it.
  lazy_sink_->clause.assign({l.negated() ? -a : a});
  lazy_sink_->add_clause();
}

bool LazyBVSolverInterface::is_alien(const Term_* t) {
  return is_alien_to_bv(term_manager, t, handle_boolean_connectives_);
}

void LazyBVSolverInterface::notify_interface_term(const Term_* t) {
  if (!term_manager->is_bv_type(TermManager::type_of(t))) return;
  clausifier_->notify_interface_term(t, lazy_sink_.get());
  // Only the first interface term sets the flag. While it is unset, assume(TheoryEq*) accepts
  // equalities without recording them.
  if (!interface_seen_) {
    interface_seen_ = true;
    interface_atom_ = current_atom_;
  }
}

// ---------------------------------------------------------------------------
// Levels and scopes

void LazyBVSolverInterface::new_decision_level() {
  if (log_on(2)) log(2) << "creating new level: " << level_marks_.size() + 1 << endlog;
  // Each mark is the length of assumed_ when its level was opened. With marks {0, 3} and five
  // assumptions, cancel_until(1) keeps the first three and leaves one level open.
  level_marks_.push_back(assumed_.size());
}

void LazyBVSolverInterface::cancel_until(int level) {
  if (log_on(2)) log(2) << "canceling until: " << level << endlog;
  // A negative level, or one not below the current number of levels, leaves everything unchanged.
  if (level < 0 || level_marks_.size() <= static_cast<std::size_t>(level)) return;
  const std::size_t keep = level_marks_[static_cast<std::size_t>(level)];
  while (assumed_.size() > keep) {
    // A null literal stands for an equality. The nulls in assumed_ and the entries of assumed_eqs_
    // correspond in order, so both must be popped together.
    if (assumed_.back().is_null()) {
      TheoryEq* e = assumed_eqs_.back();
      assumed_eqs_.pop_back();
      // The map does not own the clone, so an entry pointing at it has to go before the clone is
      // destroyed.
      auto it = teq_by_atom_.find(make_interface_equality(term_manager, e->lhs, e->rhs));
      if (it != teq_by_atom_.end() && it->second == e) teq_by_atom_.erase(it);
      e->destroy();
    }
    assumed_.pop_back();
  }
  level_marks_.resize(static_cast<std::size_t>(level));
}

void LazyBVSolverInterface::push_backtrack_point() {
  atom_map_.push_backtrack_point();
  clausifier_->push_backtrack_point();
  inner_dpll_->push_backtrack_point();
}

void LazyBVSolverInterface::pop_backtrack_point() {
  // Undoes push_backtrack_point in reverse order; the three must always hold the same number of
  // scopes.
  inner_dpll_->pop_backtrack_point();
  clausifier_->pop_backtrack_point();
  atom_map_.pop_backtrack_point();
}

// ---------------------------------------------------------------------------
// Assumptions and checks

bool LazyBVSolverInterface::assume(TheoryLit l) {
  if (log_on(2))
    log(2) << "Assumming: (" << l.atom()->get_id() << ") " << (l.negated() ? "~" : "")
           << l.atom()->to_str() << endlog;
  // Recording is all that happens here, so a contradiction shows up only in check.
  assumed_.push_back(l);
  return true;
}

bool LazyBVSolverInterface::assume(TheoryEq* e) {
  const Term_* a = e->lhs;
  const Term_* b = e->rhs;
  if (!interface_seen_) return true;
  if (!term_manager->is_bv_type(TermManager::type_of(a))) {
    if (log_on(2)) log(2) << "not my problem .." << endlog;
    return true;
  }
  if (log_on(2)) log(2) << "Asserting theory eq: " << a->get_id() << " = " << b->get_id() << endlog;
  // The equality may fold to a constant, as a term or later as a literal. True needs no record;
  // false is a conflict by itself and is kept in conflict_eq_, where check and get_conflict look
  // for it.
  const Term_* ie = make_interface_equality(term_manager, a, b);
  bool impossible = ie == term_manager->get_false_term();
  if (ie == term_manager->get_true_term()) return true;
  if (!impossible) {
    do_tell_atom(ie);
    const BvLit l = atom_map_.atom_lits.at(ie);
    if (l == 1) return true;
    impossible = l == -1;
  }
  if (impossible) {
    if (conflict_eq_ != nullptr) conflict_eq_->destroy();
    conflict_eq_ = e->clone();
    return false;
  }
  TheoryEq* copy = e->clone();
  assumed_eqs_.push_back(copy);
  // The null placeholder holds the equality's place among the literals, so that cancel_until can
  // undo both kinds by length alone.
  assumed_.push_back(TheoryLit());
  // In this mode the map is filled by check, once the equalities are really needed.
  if (config_->delay_propagated_eqs) return true;
  teq_by_atom_[ie] = copy;
  if (log_on(2)) {
    log(2) << "Assuming the following tlit:" << endlog;
    log(2) << "\tTheoryLit: " << ie->to_str() << endlog;
    log(2) << "\tSatlit: " << (std::abs(atom_map_.atom_lits.at(ie)) - 2) << endlog;
  }
  return true;
}

BvLit LazyBVSolverInterface::assumed_lit(TheoryLit l) const {
  auto it = atom_map_.atom_lits.find(l.atom());
  if (it == atom_map_.atom_lits.end())
    throw error("bv: assumed atom was never told: " + l.atom()->to_shallow_str());
  return l.negated() ? -it->second : it->second;
}

bool LazyBVSolverInterface::add_assumption(TheoryLit l) {
  const BvLit v = assumed_lit(l);
  // A constant never reaches the solver: true needs no assumption, and false is a complete
  // conflict of one literal, which check returns without solving.
  if (v == 1) return true;
  if (v == -1) {
    conflict_.assign({l});
    return false;
  }
  assumptions_.push_back(assumption_of(v));
  return true;
}

bool LazyBVSolverInterface::check(bool approx) {
  if (log_on(2)) log(2) << "Checking theory, approximation:" << approx << endlog;
  if (conflict_eq_ != nullptr) return false;
  // An approximate check answers true without looking at the assumptions, so only false is
  // conclusive there.
  if (approx || atom_map_.empty()) return true;
  conflict_.clear();
  assumptions_.clear();
  const bool delay = config_->delay_propagated_eqs;
  bool consistent = true;
  std::size_t next_eq = 0;
  for (TheoryLit l : assumed_) {
    if (l.is_null()) {
      // The index advances even when the equality is then skipped, which keeps it in step with the
      // nulls.
      const TheoryEq* e = assumed_eqs_[next_eq++];
      if (delay) continue;
      l = TheoryLit(make_interface_equality(term_manager, e->lhs, e->rhs), false);
    }
    if (!add_assumption(l)) {
      consistent = false;
      break;
    }
  }
  if (consistent) consistent = inner_dpll_->solve(assumptions_);
  // With delayed equalities the first solve covers the literals alone, so a conflict found there
  // involves no equality. Only if it succeeds are the equalities added to the same assumptions and
  // solved again.
  if (consistent && delay && !assumed_eqs_.empty()) {
    for (TheoryEq* e : assumed_eqs_) {
      const Term_* ie = make_interface_equality(term_manager, e->lhs, e->rhs);
      teq_by_atom_[ie] = e;
      if (!add_assumption(TheoryLit(ie, false))) {
        consistent = false;
        break;
      }
    }
    if (consistent) consistent = inner_dpll_->solve(assumptions_);
  }
  if (consistent) return true;
  if (log_on(2)) log(2) << "Found conflict" << endlog;
  // Already filled by add_assumption, in which case final_conflict_ does not belong to this check
  // and must not be read.
  if (!conflict_.empty()) return false;
  for (int f : inner_dpll_->final_conflict_) {
    const Term_* atom = atom_map_.var_atoms.at(dpll::var(f));
    const BvLit l = atom_map_.atom_lits.at(atom);
    // The solver's literal f is the negation of the failed assumption. Suppose sign(f) is true:
    // for l = 7 the test true == false gives a positive literal, and for l = -7 true == true gives
    // a negated one, in each case the literal that was assumed.
    conflict_.emplace_back(atom, dpll::sign(f) == (l < 0));
  }
  return false;
}

// ---------------------------------------------------------------------------
// Conflicts and proofs

void LazyBVSolverInterface::clear_conflict_proof() {
  proof::release(conflict_proof_);
  conflict_proof_ = nullptr;
}

void LazyBVSolverInterface::get_conflict(std::vector<TheoryLit>& out) {
  clear_conflict_proof();
  const bool proofs = config_->owner->owner->proof_generation;
  out.clear();
  dpll::proof::TheoryProof* why = nullptr;
  // An impossible equality takes precedence and is explained by its own reason, so conflict_ is
  // not used on that path.
  if (explain_impossible_equality(conflict_eq_, out, proofs ? &why : nullptr, "bv")) {
    conflict_proof_ = why;
    return;
  }
  // Made from conflict_ as check left it, with the interface equalities still in it, before the
  // loop below works on their reasons.
  if (proofs) conflict_proof_ = new BvProof(conflict_);
  EqReasonedConflict reasoned(this, out, conflict_proof_);
  for (TheoryLit c : conflict_)
    reasoned.add(c, teq_by_atom_);
  // Safe to empty only after the loop has used it; the next check that needs the equalities enters
  // them again.
  if (config_->delay_propagated_eqs) teq_by_atom_.clear();
}

proof::Proof* LazyBVSolverInterface::get_conflict_proof() {
  // Ownership passes to the caller: the member is cleared so that it is not released here as well,
  // and a second call returns null.
  proof::Proof* p = conflict_proof_;
  conflict_proof_ = nullptr;
  return p;
}

ExternalProof* LazyBVSolverInterface::get_external_proof(ProofManager* pm, proof::Proof* p) {
  if (ExternalProof* e = pm->find_in_cache(p)) return e;
  // The proof of an impossible assumed equality is its reason's, made by
  // the theory that propagated it.
  if (auto* tp = dynamic_cast<dpll::proof::TheoryProof*>(p))
    return tp->solver == nullptr ? nullptr : tp->solver->get_external_proof(pm, tp->proof);
  auto* bv_proof = dynamic_cast<BvProof*>(p);
  if (bv_proof == nullptr) return nullptr;
  std::vector<ExternalProof*> kids;
  // One child per literal, in conflict order, with a negative literal given as the negation of its
  // atom.
  for (TheoryLit l : bv_proof->literals)
    kids.push_back(pm->get_term_proof(l.negated() ? term_manager->make_not(l.atom()) : l.atom()));
  ExternalProof* e = pm->new_ExternalProof("bv-conflict", kids.size(), kids.data());
  pm->store_in_cache(p, e);
  return e;
}

// ---------------------------------------------------------------------------
// Interpolation

Interpolator& LazyBVSolverInterface::interpolator() {
  // Built on first use, so the mode and the simplification setting are those in force at that
  // moment; later changes to config_ do not reach it.
  if (interpolator_ == nullptr) {
    interpolator_ = std::make_unique<Interpolator>(
        term_manager, &atom_map_, Interpolator::mode_of_option(config_->interpolation_mode),
        config_->proof_simplification, get_services());
    interpolator_->set_lia_solvers(lia_solvers_);
  }
  return *interpolator_;
}

void LazyBVSolverInterface::set_lia_solvers(LiaSolverSource* s) {
  // Kept for an interpolator that is built later; one that exists is told at once.
  lia_solvers_ = s;
  if (interpolator_ != nullptr) interpolator_->set_lia_solvers(s);
}

static const BvProof* as_bv_proof(proof::Proof* p) {
  // The cast gives null for a null pointer as well as for another kind of proof, so both end in
  // the exception.
  const auto* bp = dynamic_cast<const BvProof*>(p);
  if (bp == nullptr) throw Interpolator::error("bv: not a bit-vector conflict proof");
  return bp;
}

const Term_* LazyBVSolverInterface::get_theory_interpolant(itp::TheoryAtomClassifier* c,
                                                           proof::Proof* p) {
  return interpolator().get_interpolant(c, as_bv_proof(p));
}

std::pair<proof::Proof*, proof::Proof*>
LazyBVSolverInterface::split_mixed_proof(itp::TheoryAtomClassifier* c, proof::Proof* p,
                                         itp::EqItpMap& map) {
  return {interpolator().split_mixed_proof(c, as_bv_proof(p), map), nullptr};
}

// ---------------------------------------------------------------------------
// Bit sharing with floating point

void LazyBVSolverInterface::set_fp_bv_combination(FpBvCombination* hub) {
  clausifier_->set_fp_combination(hub);
}

// The hub is passed to the clausifier only. These three callbacks throw for every term, so this
// engine cannot be the side the hub calls.
void LazyBVSolverInterface::fp_bv_comb_notify_tell(const Term_*) {
  throw Exception("unsupported");
}

void LazyBVSolverInterface::fp_bv_comb_notify_retract(const Term_*) {
  throw Exception("unsupported");
}

void LazyBVSolverInterface::fp_bv_comb_get_bits(const Term_*, std::vector<BvLit>&) {
  throw Exception("unsupported");
}

} // namespace qrx::bv::lazy
