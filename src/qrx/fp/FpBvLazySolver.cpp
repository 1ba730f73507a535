/*
 * Decides sets of floating-point literals by translating their atoms to bit-vector terms in a
 * separate term manager and running a lazy bit-vector solver on them. Told atoms wait in a queue
 * and assigned literals on a trail; a full check encodes the queue, replays the trail on a
 * temporary level of the inner solver and then takes that level back. Conflicts and model values
 * return through maps between encodings and original atoms, so the encoder's cache, these maps and
 * the inner solver's atoms have to change together. Equalities between interface terms join the
 * same queue and trail as positive literals.
 */
#include "qrx/fp/FpBvLazySolver.h"

#include "qrx/bv/lazy/LazyBVSolverInterface.h"
#include "qrx/fp/FpIntervalInterpolator.h"
#include "qrx/fp/FpLazyBvInterpolator.h"
#include "qrx/fp/FpTerms.h"
#include "qrx/infrastructure/Logger.h"
#include "qrx/proof/ProofManager.h"
#include "qrx/terms/TermOutput.h"
#include "qrx/theory/TheoryEq.h"

namespace qrx::fp {

// The encoder is built in its two-manager mode: input terms stay in tm, encodings live in bv_tm_.
// A term of one manager must therefore not be passed where the other is expected.
FpBvLazySolver::FpBvLazySolver(Configuration::Theory::Fp* options, TermManager* tm,
                               Services* services)
    : TheorySolver(tm, services), options_(options), simplifier_(bv_tm_),
      encoder_(tm, &bv_tm_, options) {
  bv_tm_.set_simplifier(&simplifier_);
  bv_tm_.set_simplification(true);
  inner_ = std::make_unique<bv::lazy::LazyBVSolverInterface>(&options->bv, &bv_tm_, get_services());
  // Encodings are Boolean terms that may contain connectives, and side_conjunction builds
  // conjunctions too, so the inner solver has to accept more than plain bit-vector atoms.
  inner_->set_handle_boolean_connectives(true);
  inner_->set_logger(logger, "FP");
  encoder_.set_logger(logger);
}

FpBvLazySolver::~FpBvLazySolver() {
  inner_.reset();
  // The clones in asserted_eqs_ are owned here; eq_by_atom_ only borrows the same pointers and
  // must not destroy them.
  for (TheoryEq* e : asserted_eqs_)
    e->destroy();
  if (conflict_eq_ != nullptr) conflict_eq_->destroy();
  proof::release(conflict_proof_);
}

Logger& FpBvLazySolver::log() {
  return (*logger)("FP") << loglevel(4) << "FP:BV - ";
}

bool FpBvLazySolver::log_on() const {
  return logger->verbosity >= 4;
}

void FpBvLazySolver::set_logger(Logger* l) {
  TheorySolver::set_logger(l);
  inner_->set_logger(l, "FP");
  encoder_.set_logger(l);
}

void FpBvLazySolver::set_termination_test(const TerminationTest* t) {
  TheorySolver::set_termination_test(t);
  inner_->set_termination_test(t);
  encoder_.set_termination_test(t);
}

// ---------------------------------------------------------------------------
// Atoms

std::pair<bool, bool> FpBvLazySolver::tell_atom(const Term_* atom) {
  if (log_on()) log() << "tell_atom: " << atom->to_shallow_str() << endlog;
  if (!should_handle(*term_manager, atom)) {
    if (log_on())
      log() << "don't have to handle this!: " << TermManager::type_of(atom)->to_str() << endlog;
    return {false, false};
  }
  last_atom_ = atom;
  // Only queued here: the circuit is built at the next full check or backtrack point, so an atom
  // retracted before that is never encoded.
  pending_.push_back(atom);
  return {true, true};
}

// Joins what the last encoding left in side_ into one term. Null means there were no constraints,
// which lets callers skip the inner solver. Since side_ is a shared scratch vector, it has to be
// cleared before each encoding, or old constraints would be told again.
const Term_* FpBvLazySolver::side_conjunction() {
  if (side_.empty()) return nullptr;
  const Term_* all = bv_tm_.get_true_term();
  for (const Term_* c : side_)
    all = bv_tm_.make_and(all, c);
  return all;
}

void FpBvLazySolver::do_tell_atom(const Term_* atom) {
  side_.clear();
  const Term_* e = encoder_.get_bv_encoding(atom, &side_);
  inner_->tell_atom(e);
  const Term_* side = side_conjunction();
  if (side != nullptr) {
    inner_->tell_atom(side);
    // Side constraints define the fresh constants of the encoding, so they must hold whether the
    // atom is true or false. Hence they are asserted here, apart from the trail.
    inner_->tell_unlabeled_atom(TheoryLit(side, false));
  }
  // Two atoms may get the same encoding, so each encoding keeps a stack of records, the latest on
  // top.
  records_[e].push_back({atom, side});
}

void FpBvLazySolver::tell_pending() {
  while (!pending_.empty()) {
    const Term_* a = pending_.front();
    pending_.pop_front();
    // An atom can be queued more than once, for instance when the same interface equality is
    // assumed again; one with a cached encoding is not told a second time.
    if (encoder_.get_cached(a) == nullptr) do_tell_atom(a);
  }
}

// Undoes either state an atom can be in, encoded or still queued. The cached encoding is the key
// to records_, so the encoder may forget it only after the inner solver and the records are done
// with it.
void FpBvLazySolver::retract_atom(const Term_* atom) {
  if (log_on()) log() << "retract_atom: " << atom->to_shallow_str() << endlog;
  if (const Term_* e = encoder_.get_cached(atom)) {
    auto it = records_.find(e);
    if (it != records_.end() && it->second.back().atom == atom) {
      // The reverse of the order in do_tell_atom, where the encoding is told first and its side
      // constraint second.
      if (it->second.back().side != nullptr) inner_->retract_atom(it->second.back().side);
      inner_->retract_atom(e);
      it->second.pop_back();
      if (it->second.empty()) records_.erase(it);
    }
    last_atom_ = nullptr;
    // Interface equalities were switched on while this atom was the latest one told; taking it
    // back switches them off until another interface term arrives.
    if (atom == anchor_atom_) {
      anchor_atom_ = nullptr;
      interface_seen_ = false;
    }
    encoder_.retract_upto(atom);
  }
  // Retraction runs in the reverse order of telling: a pending atom is
  // the last one pending.
  while (!pending_.empty()) {
    const Term_* a = pending_.back();
    pending_.pop_back();
    if (a == atom) break;
  }
}

void FpBvLazySolver::push_backtrack_point() {
  // Queued atoms were told before this point, so the inner solver must have them before its own
  // point is set; otherwise a later pop could remove them.
  tell_pending();
  inner_->push_backtrack_point();
}

void FpBvLazySolver::pop_backtrack_point() {
  inner_->pop_backtrack_point();
}

// ---------------------------------------------------------------------------
// Assignments

bool FpBvLazySolver::assume(TheoryLit l) {
  if (log_on())
    log() << "Assumming: (" << l.atom()->get_id() << ") "
          << (l.negated() ? "~" + l.atom()->to_str() : l.atom()->to_str()) << "\n"
          << endlog;
  // No propagation or inner call happens here, so a clash between literals shows up only in a full
  // check.
  trail_.push_back(l);
  assumed_atoms_.insert(l.atom());
  return true;
}

// Turns an equality from outside into a literal of this solver. It is ignored until an interface
// term has been seen, and for types other than floating-point and rounding mode. False is returned
// only if the equality simplifies to false, for example between two different constants; the trail
// is then left as it was.
bool FpBvLazySolver::assume(TheoryEq* eq) {
  if (!interface_seen_) return true;
  const Term_* a = eq->lhs;
  const Term_* b = eq->rhs;
  if (!is_fp_or_rounding_type(*term_manager, TermManager::type_of(a))) {
    if (log_on()) log() << "not my problem .." << endlog;
    return true;
  }
  if (log_on()) log() << "Asserting theory eq: " << a->get_id() << " = " << b->get_id() << endlog;
  const Term_* e = make_interface_equality(term_manager, a, b);
  if (e == term_manager->get_true_term()) return true;
  if (e == term_manager->get_false_term()) {
    if (conflict_eq_ != nullptr) conflict_eq_->destroy();
    conflict_eq_ = eq->clone();
    return false;
  }
  pending_.push_back(e);
  trail_.push_back(TheoryLit(e, false));
  assumed_atoms_.insert(e);
  // The clone outlives the caller's object and is kept so that get_conflict can replace the
  // made-up atom e by the reasons of the equality.
  TheoryEq* copy = eq->clone();
  asserted_eqs_.push_back(copy);
  eq_by_atom_[e] = copy;
  return true;
}

void FpBvLazySolver::new_decision_level() {
  if (log_on()) log() << "creating new level" << endlog;
  level_marks_.push_back(trail_.size());
  eq_marks_.push_back(asserted_eqs_.size());
}

// Returns to the state in which exactly level levels are open. With marks {2, 5} and 7 literals on
// the trail, cancel_until(1) pops down to 5 literals and keeps one mark; cancel_until(0) pops down
// to 2. A level that is not below the number of open ones changes nothing.
void FpBvLazySolver::cancel_until(int level) {
  if (log_on()) log() << "canceling until: " << level << endlog;
  const std::size_t l = std::size_t(level);
  if (level < 0 || level_marks_.size() < l + 1) return;
  while (trail_.size() > level_marks_[l]) {
    auto it = assumed_atoms_.find(trail_.back().atom());
    if (it != assumed_atoms_.end()) assumed_atoms_.erase(it);
    trail_.pop_back();
  }
  level_marks_.resize(l);
  while (asserted_eqs_.size() > eq_marks_[l]) {
    TheoryEq* e = asserted_eqs_.back();
    asserted_eqs_.pop_back();
    // The map entry has to go before the clone is destroyed, or a later conflict would follow a
    // dangling pointer.
    for (auto it = eq_by_atom_.begin(); it != eq_by_atom_.end(); ++it)
      if (it->second == e) {
        eq_by_atom_.erase(it);
        break;
      }
    e->destroy();
  }
  eq_marks_.resize(l);
}

// Needs an encoded atom, which check ensures by calling tell_pending first. The inner literal is
// remembered with its polarity so that a conflict can be mapped back to l.
bool FpBvLazySolver::do_assume(TheoryLit l) {
  const Term_* e = encoder_.get_cached(l.atom());
  const TheoryLit inner(e, l.negated());
  assumed_by_inner_.insert({inner.word(), l});
  return inner_->assume(inner);
}

bool FpBvLazySolver::check(bool approx) {
  if (log_on()) log() << "Checking theory, approximation:" << approx << endlog;
  // An equality that simplified to false is already a conflict, so even an approximate check
  // reports it; otherwise an approximate check does no work.
  if (conflict_eq_ != nullptr) return false;
  if (approx) return true;
  ++calls_;
  tell_pending();
  assumed_by_inner_.clear();
  inner_->new_decision_level();
  for (TheoryLit l : trail_) {
    if (do_assume(l)) continue;
    // Equalities enter the trail only as positive literals, so a negated one cannot stem from
    // eq_by_atom_.
    auto it = l.negated() ? eq_by_atom_.end() : eq_by_atom_.find(l.atom());
    if (it != eq_by_atom_.end()) {
      if (conflict_eq_ != nullptr) conflict_eq_->destroy();
      conflict_eq_ = it->second->clone();
    }
    inner_->cancel_until(0);
    return false;
  }
  const bool ok = inner_->check(false);
  // The inner solver keeps no assignments between checks. Its conflict and model are read only
  // after this call, so they have to survive the backtracking.
  inner_->cancel_until(0);
  return ok;
}

// ---------------------------------------------------------------------------
// Conflicts and proofs

void FpBvLazySolver::clear_conflict_proof() {
  proof::release(conflict_proof_);
  conflict_proof_ = nullptr;
}

void FpBvLazySolver::get_conflict(std::vector<TheoryLit>& out) {
  clear_conflict_proof();
  const bool proofs = options_->owner->owner->proof_generation;
  out.clear();
  dpll::proof::TheoryProof* why = nullptr;
  // An equality that is impossible by itself is explained first, without asking the inner solver
  // for a conflict.
  if (explain_impossible_equality(conflict_eq_, out, proofs ? &why : nullptr, "fp")) {
    conflict_proof_ = why;
    return;
  }
  conflict_.clear();
  inner_->get_conflict(conflict_);
  proof::release(inner_->get_conflict_proof());
  FpBvProof* fp_proof = proofs ? new FpBvProof() : nullptr;
  conflict_proof_ = fp_proof;
  EqReasonedConflict reasoned(this, out, conflict_proof_);
  for (TheoryLit x : conflict_) {
    TheoryLit l;
    // The replayed literals are looked up first, as they give the exact literal that was assumed;
    // records_ knows only the atom, so there the polarity is taken from x.
    auto by_inner = assumed_by_inner_.find(x.word());
    if (by_inner != assumed_by_inner_.end()) {
      l = by_inner->second;
    } else {
      auto rec = records_.find(x.atom());
      if (rec == records_.end()) {
        out.push_back(x);
        if (fp_proof != nullptr) fp_proof->literals.push_back(x);
        continue;
      }
      l = TheoryLit(rec->second.back().atom, x.negated());
    }
    if (fp_proof != nullptr) fp_proof->literals.push_back(l);
    // Literals that came from an interface equality are looked up in eq_by_atom_, since their
    // atoms were made here.
    reasoned.add(l, eq_by_atom_);
  }
}

// Hands the proof over to the caller and clears the field, so a second call returns null and the
// destructor does not release it again.
proof::Proof* FpBvLazySolver::get_conflict_proof() {
  proof::Proof* p = conflict_proof_;
  conflict_proof_ = nullptr;
  return p;
}

ExternalProof* FpBvLazySolver::get_external_proof(ProofManager* pm, proof::Proof* p) {
  auto* fp_proof = dynamic_cast<FpBvProof*>(p);
  if (fp_proof == nullptr) return nullptr;
  if (ExternalProof* e = pm->find_in_cache(p)) return e;
  std::vector<ExternalProof*> kids;
  for (TheoryLit l : fp_proof->literals)
    kids.push_back(pm->get_term_proof(l.negated() ? term_manager->make_not(l.atom()) : l.atom()));
  ExternalProof* e = pm->new_ExternalProof("fp-conflict", kids.size(), kids.data());
  pm->store_in_cache(p, e);
  return e;
}

const Term_* FpBvLazySolver::get_theory_interpolant(itp::TheoryAtomClassifier* c, proof::Proof* p) {
  auto* fp_proof = dynamic_cast<FpBvProof*>(p);
  if (fp_proof == nullptr) throw FpLazyBvInterpolator::error("not a proof of the lazy fp engine");
  // Built on first use, so the interpolation mode is read once and later changes to the option
  // have no effect.
  if (!interpolator_) {
    const int m = options_->interpolation_mode;
    interpolator_ = std::make_unique<FpLazyBvInterpolator>(
        term_manager, FpIntervalInterpolator::inlining_of_mode(m),
        FpIntervalInterpolator::algorithm_of_mode(m));
  }
  return interpolator_->get_interpolant(c, fp_proof);
}

std::pair<proof::Proof*, proof::Proof*>
FpBvLazySolver::split_mixed_proof(itp::TheoryAtomClassifier*, proof::Proof*, itp::EqItpMap&) {
  throw TheorySolver::error("FpBvLazySolver::split_mixed_proof unimplemented");
}

// ---------------------------------------------------------------------------
// Models

void FpBvLazySolver::build_model() {
  inner_->build_model();
}

void FpBvLazySolver::build_abstract_model() {
  inner_->build_abstract_model();
}

const Term_* FpBvLazySolver::get_model_value(const Term_* t) {
  const Type* type = TermManager::type_of(t);
  unsigned long e = 0, s = 0;
  if (term_manager->is_fp_type(type, &e, &s)) {
    // A numeral is its own value and needs no encoding. Other terms must be encoded already; null
    // means that no value is known.
    if (term_manager->is_number(t->get_symbol())) return t;
    const Term_* enc = encoder_.get_cached(t);
    if (enc == nullptr) return nullptr;
    const Term_* v = inner_->get_model_value(enc);
    QNumber bits;
    if (v == nullptr || !bv_tm_.is_number(v->get_symbol(), &bits)) return nullptr;
    return term_manager->make_fp_bits_number(bits, e, s);
  }
  if (type == term_manager->get_fprounding_type()) {
    const Term_* enc = encoder_.get_cached(t);
    if (enc == nullptr) return nullptr;
    const Term_* v = inner_->get_model_value(enc);
    if (v == nullptr) return nullptr;
    const Term_* modes[4] = {
        term_manager->make_fprounding_even(), term_manager->make_fprounding_zero(),
        term_manager->make_fprounding_plus_inf(), term_manager->make_fprounding_minus_inf()};
    for (const Term_* m : modes) {
      side_.clear();
      // Values are compared by address, which relies on bv_tm_ sharing equal terms. A model value
      // #b10, for example, matches the third entry, rounding toward positive infinity.
      if (encoder_.get_bv_encoding(m, &side_) == v) return m;
    }
  }
  return nullptr;
}

// Three-valued, with 0 for equal, 1 for different and 2 for unknown, when a term has no encoding
// or no model value. Do not read the result as a Boolean.
int FpBvLazySolver::equal_in_model3(const Term_* a, const Term_* b) {
  const Term_* ea = encoder_.get_cached(a);
  const Term_* eb = encoder_.get_cached(b);
  if (ea == nullptr || eb == nullptr) return 2;
  const Term_* va = inner_->get_model_value(ea);
  const Term_* vb = inner_->get_model_value(eb);
  if (va == nullptr || vb == nullptr) return 2;
  return va == vb ? 0 : 1;
}

bool FpBvLazySolver::is_alien(const Term_* t) {
  return fp::is_alien(*term_manager, t);
}

void FpBvLazySolver::notify_interface_term(const Term_* t) {
  const bool is_fp = term_manager->is_fp_type(TermManager::type_of(t));
  if (const Term_* e = encoder_.get_cached(t)) {
    inner_->notify_interface_term(e);
  } else if (is_fp) {
    side_.clear();
    const Term_* enc = encoder_.get_bv_encoding(t, &side_);
    if (const Term_* side = side_conjunction()) {
      inner_->tell_atom(side);
      inner_->tell_unlabeled_atom(TheoryLit(side, false));
    }
    inner_->notify_interface_term(enc);
  }
  if (is_fp && !interface_seen_) {
    interface_seen_ = true;
    // Remembers the atom after which interface equalities began to count, so that retract_atom can
    // tell when to stop accepting them.
    anchor_atom_ = last_atom_;
  }
}

TheoryStats FpBvLazySolver::get_stats() const {
  TheoryStats out{{"fpbv calls", std::to_string(calls_)}};
  for (const auto& [name, v] : inner_->get_stats())
    out.push_back({"fpbv " + name, v});
  return out;
}

// ---------------------------------------------------------------------------
// Bit sharing: refused

void FpBvLazySolver::set_fp_bv_combination(FpBvCombination*) {
  throw Exception("Lazy FPBV solver doesn't support FP<->BV combination");
}

void FpBvLazySolver::fp_bv_comb_notify_tell(const Term_*) {
  throw Exception("unsupported");
}

void FpBvLazySolver::fp_bv_comb_notify_retract(const Term_*) {
  throw Exception("unsupported");
}

void FpBvLazySolver::fp_bv_comb_get_bits(const Term_*, std::vector<bv::BvLit>&) {
  throw Exception("unsupported");
}

} // namespace qrx::fp
