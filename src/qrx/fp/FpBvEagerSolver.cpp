/*
 * Turns floating-point atoms into clauses of the main CDCL solver. An atom gets a SAT variable
 * there, encoder_ rewrites the atom as a term of bv_tm_, and clausifier_ bit-blasts that term
 * through sink_, with two clauses tying variable and circuit output. Atoms, interface terms and
 * interface equalities all pass through ensure_encoded, which also links shared bit-vector inputs
 * and asserts side constraints before the caller bit-blasts the result. Retraction follows the
 * encoder's trail: cutting back to an atom also drops what was encoded after it, so atoms have to
 * be retracted last told, first retracted.
 */
#include "qrx/fp/FpBvEagerSolver.h"

#include "qrx/bv/FpBvCombination.h"
#include "qrx/bv/MakeClausifier.h"
#include "qrx/bv/eager/EagerBVModelEvaluator.h"
#include "qrx/dpll/DpllSolver.h"
#include "qrx/fp/FpTerms.h"
#include "qrx/infrastructure/Logger.h"
#include "qrx/terms/TermBank.h"
#include "qrx/terms/TermOutput.h"
#include "qrx/theory/TheoryEq.h"

namespace qrx::fp {

FpBvEagerSolver::FpBvEagerSolver(Configuration::Theory::Fp* options, TermManager* tm,
                                 DpllSolver* dpll)
    : EagerEqSolver(tm, dpll, "fp"), options_(options), dpll_(dpll), sink_(dpll),
      simplifier_(bv_tm_), encoder_(tm, &bv_tm_, options),
      clausifier_(bv::make_word_clausifier(&bv_tm_, &options->bv)) {
  bv_tm_.set_simplifier(&simplifier_);
  bv_tm_.set_simplification(true);
  // The encoder's constructor made a logger of its own; this call deletes it and lends the encoder
  // the solver's logger instead.
  encoder_.set_logger(logger);
  sink_.enable_proxy(false);
  // Bit-blasts the true term once, ahead of any atom, and fixes its literal to true with a unit
  // clause.
  const bv::BvLit t = clausifier_->bit_blast(bv_tm_.get_true_term(), &sink_);
  sink_.clause.assign({t});
  sink_.add_clause();
}

FpBvEagerSolver::~FpBvEagerSolver() = default;

void FpBvEagerSolver::set_logger(Logger* l) {
  TheorySolver::set_logger(l);
  clausifier_->set_logger(l);
  encoder_.set_logger(l);
}

void FpBvEagerSolver::set_termination_test(const TerminationTest* t) {
  TheorySolver::set_termination_test(t);
  clausifier_->set_termination_test(t);
  encoder_.set_termination_test(t);
}

// ---------------------------------------------------------------------------
// Atoms

void FpBvEagerSolver::tie(bv::BvLit lit, bv::BvLit b) {
  // The first clause says b implies lit, the second says lit implies b, so neither side can be
  // assigned without forcing the other.
  sink_.clause.assign({lit, -b});
  sink_.add_clause();
  sink_.clause.assign({-lit, b});
  sink_.add_clause();
}

void FpBvEagerSolver::assert_all(const std::vector<const Term_*>& side) {
  for (const Term_* c : side) {
    if (clausifier_->has_bits(c)) continue;
    sink_.clause.assign({clausifier_->bit_blast(c, &sink_)});
    sink_.add_clause();
  }
}

std::pair<bool, bool> FpBvEagerSolver::tell_atom(const Term_* atom) {
  if (!should_handle(*term_manager, atom)) {
    if (logger->verbosity >= 4)
      (*logger)("FP") << loglevel(4) << "FP:BV - "
                      << "don't have to handle this!: " << TermManager::type_of(atom)->to_str()
                      << endlog;
    return {false, false};
  }
  last_atom_ = atom;
  int v = -1;
  dpll_->make_proxy(atom, &v);
  // SAT variable v is passed on as the literal v + 2, and assume() uses the same mapping for its
  // proxies. The two places must stay in step.
  do_tell_atom(atom, v + 2);
  return {true, true};
}

void FpBvEagerSolver::do_tell_atom(const Term_* atom, bv::BvLit lit) {
  if (options_->owner->owner->proof_generation)
    throw Exception("eager fp solver does not support proof generation");
  const Term_* e = ensure_encoded(atom);
  // This has to be asked before bit_blast gives e its bits. If two atoms share the encoding e,
  // only the first one is recorded in blasted_by_, so retracting the second leaves the bits in
  // place.
  const bool fresh = !clausifier_->has_bits(e);
  tie(lit, clausifier_->bit_blast(e, &sink_));
  if (fresh) blasted_by_[atom] = e;
}

const Term_* FpBvEagerSolver::ensure_encoded(const Term_* t) {
  std::vector<const Term_*> side;
  const Term_* e = encoder_.get_bv_encoding(t, &side);
  // The bit-vector inputs first: their proxies must take the shared bits
  // before anything bit-blasts them.
  std::vector<const Term_*> shared;
  // Without the hub nothing would give such a term's proxy the bits of the
  // term: the atom is refused rather than decided over free bits.
  if (encoder_.get_new_bv_terms(shared) && hub_ == nullptr)
    throw Exception("floating-point solver not available: bit-vector terms in floating-point "
                    "atoms need the bit-vector theory with theory.fp.bv_combination_enabled");
  if (hub_ != nullptr)
    for (const Term_* u : shared) {
      // The hub hears of u before do_tell_fpbv_term asks it for u's bits. The proxy from
      // get_cached is present, because encoding the term above has just created it.
      hub_->tell_term(u);
      do_tell_fpbv_term(u, encoder_.get_cached(u));
    }
  assert_all(side);
  return e;
}

void FpBvEagerSolver::do_tell_fpbv_term(const Term_* u, const Term_* p) {
  std::vector<bv::BvLit> bits;
  hub_->get_bits(u, bits);
  // An empty answer means the hub has no bits to share for u; the proxy p is then left as it is.
  if (!bits.empty()) clausifier_->set_bits(p, &sink_, bits);
}

void FpBvEagerSolver::retract_atom(const Term_* atom) {
  if (logger->verbosity >= 4)
    (*logger)("FP") << loglevel(4) << "FP:BV - "
                    << "retract_atom: " << outterm(*term_manager, atom) << endlog;
  // An atom that has no encoding left no trace here, and passing it to the encoder's retract_upto
  // would empty the whole trail in search of it.
  if (encoder_.get_cached(atom) == nullptr) return;
  // Only what this atom made new is forgotten: an encoding bit-blasted
  // before (shared with an earlier atom) keeps its bits.
  auto it = blasted_by_.find(atom);
  if (it != blasted_by_.end()) {
    clausifier_->retract_upto(it->second);
    blasted_by_.erase(it);
  }
  last_atom_ = nullptr;
  // The anchor is the atom told last when the first interface term arrived. Once it is retracted,
  // assume() goes back to ignoring equalities until another interface term comes. If no atom was
  // current at that time the anchor is null, and the flag stays set.
  if (atom == anchor_atom_) {
    anchor_atom_ = nullptr;
    interface_seen_ = false;
  }
  encoder_.retract_upto(atom);
}

bool FpBvEagerSolver::is_alien(const Term_* t) {
  return fp::is_alien(*term_manager, t);
}

void FpBvEagerSolver::notify_interface_term(const Term_* t) {
  if (!term_manager->is_fp_type(TermManager::type_of(t))) return;
  clausifier_->notify_interface_term(ensure_encoded(t), &sink_);
  if (!interface_seen_) {
    interface_seen_ = true;
    anchor_atom_ = last_atom_;
  }
}

void FpBvEagerSolver::push_backtrack_point() {
  clausifier_->push_backtrack_point();
  if (hub_ != nullptr) hub_->push_backtrack_point();
}

void FpBvEagerSolver::pop_backtrack_point() {
  // Undoes the levels in the reverse order of push_backtrack_point, so the hub's level stays
  // nested inside the clausifier's.
  if (hub_ != nullptr) hub_->pop_backtrack_point();
  clausifier_->pop_backtrack_point();
}

// ---------------------------------------------------------------------------
// Theory equalities

bool FpBvEagerSolver::assume(TheoryEq* eq) {
  const Term_* a = eq->lhs;
  const Term_* b = eq->rhs;
  // Without an interface term no equality matters to this solver, so it is accepted without any
  // work.
  if (!interface_seen_) return true;
  if (!is_fp_or_rounding_type(*term_manager, TermManager::type_of(a))) {
    if (logger->verbosity >= 4)
      (*logger)("FP") << loglevel(4) << "FP:BV - "
                      << "not my problem: " << outterm(*term_manager, a) << " = "
                      << outterm(*term_manager, b) << endlog;
    return true;
  }
  if (!check(false)) return false;
  if (logger->verbosity >= 4)
    (*logger)("FP") << loglevel(4) << "FP:BV - "
                    << "Asserting theory eq: " << outterm(*term_manager, a) << " = "
                    << outterm(*term_manager, b) << endlog;
  const Term_* e = make_interface_equality(term_manager, a, b);
  // A trivially true equality needs no clause. A trivially false one is a conflict whose only
  // cause is eq itself.
  if (e == term_manager->get_true_term()) return true;
  if (e == term_manager->get_false_term()) {
    eqs_.set_conflict(eq, TheoryLit());
    return false;
  }
  const Term_* q = eqs_.proxy(term_manager, e, ".fpteq");
  // A negative variable number means q is new. When the same equality is assumed again the proxy
  // already has its variable, so the circuit is not built a second time.
  if (dpll_->term_var(q) < 0) {
    int v = -1;
    dpll_->make_proxy(q, &v);
    dpll_->set_frozen(v, true);
    if (!do_tell_teq(e, v + 2)) {
      eqs_.set_conflict(eq, TheoryLit());
      return false;
    }
    dpll_->set_decision_var(v, false);
  }
  eqs_.tie(eq, TheoryLit(q, false), false);
  return true;
}

bool FpBvEagerSolver::do_tell_teq(const Term_* e, bv::BvLit lit) {
  const Term_* enc = ensure_encoded(e);
  // The encoding folded to false, so the sides differ under every assignment and the caller
  // reports a conflict.
  if (enc == bv_tm_.get_false_term()) return false;
  if (enc == bv_tm_.get_true_term()) return true;
  // The encoding of an equality is an equality of the sides' encodings,
  // unless the simplifier rewrote it: then its circuit output is tied.
  if (bv_tm_.get_tag(enc->get_symbol()) == SymbolTag::EQ && enc->get_arity() == 2)
    return clausifier_->bit_blast_theory_eq(lit, enc->get_child(0), enc->get_child(1), &sink_);
  tie(lit, clausifier_->bit_blast(enc, &sink_));
  return true;
}

bool FpBvEagerSolver::get_explanation(TheoryLit implied, bool needed, std::vector<TheoryLit>& out) {
  return eqs_.explanation(implied, needed, options_->bv.delay_propagated_eqs, out);
}

// ---------------------------------------------------------------------------
// Models

void FpBvEagerSolver::build_model() {
  dpll_->build_model();
}

const Term_* FpBvEagerSolver::value_of(const Term_* encoding, bool use_model) {
  if (encoding == nullptr) return nullptr;
  bv::eager::EagerBVModelEvaluator eval(&bv_tm_, clausifier_.get(), &sink_);
  return eval(encoding, true, use_model, false);
}

const Term_* FpBvEagerSolver::get_model_value(const Term_* t) {
  const Type* type = TermManager::type_of(t);
  unsigned long e = 0, s = 0;
  if (term_manager->is_fp_type(type, &e, &s)) {
    const Term_* v = value_of(encoder_.get_cached(t), true);
    QNumber bits;
    // A missing encoding or a value that is not a numeral yields null instead of a made-up number.
    if (v == nullptr || !bv_tm_.is_number(v->get_symbol(), &bits)) return nullptr;
    return term_manager->make_fp_bits_number(bits, e, s);
  }
  if (type == term_manager->get_fprounding_type()) {
    const Term_* v = value_of(encoder_.get_cached(t), true);
    if (v == nullptr) return nullptr;
    // Compares by pointer with the cached encodings of the four modes, which the encoder enters at
    // construction. A value of 2 in two bits, for example, comes back as rounding toward plus
    // infinity.
    const Term_* modes[4] = {
        term_manager->make_fprounding_even(), term_manager->make_fprounding_zero(),
        term_manager->make_fprounding_plus_inf(), term_manager->make_fprounding_minus_inf()};
    for (const Term_* m : modes)
      if (encoder_.get_cached(m) == v) return m;
  }
  return nullptr;
}

int FpBvEagerSolver::equal_in_model3(const Term_* a, const Term_* b) {
  const Term_* va = value_of(encoder_.get_cached(a), false);
  const Term_* vb = value_of(encoder_.get_cached(b), false);
  if (va == nullptr || vb == nullptr) return 2;
  // Values are compared as bit patterns, so +0 and -0 count as different. NaNs compare equal,
  // since the encoder admits a single NaN pattern for its variables.
  return va == vb ? 0 : 1;
}

// ---------------------------------------------------------------------------
// Bit sharing

void FpBvEagerSolver::fp_bv_comb_notify_tell(const Term_* t) {
  const Term_* e = encoder_.get_cached(t);
  // Remembers that the encoding was there before the hub asked for it. Only a term encoded here is
  // taken off the encoder's trail by fp_bv_comb_notify_retract; cutting back to an older one would
  // drop the encodings made since.
  if (e != nullptr)
    told_encoded_.insert(t);
  else
    e = ensure_encoded(t);
  clausifier_->notify_interface_term(e, &sink_);
}

void FpBvEagerSolver::fp_bv_comb_notify_retract(const Term_* t) {
  if (told_encoded_.erase(t) == 0) encoder_.retract_upto(t);
}

void FpBvEagerSolver::fp_bv_comb_get_bits(const Term_* t, std::vector<bv::BvLit>& out) {
  // Cleared first, so a term without an encoding gives an empty vector and not the caller's old
  // bits.
  out.clear();
  if (const Term_* e = encoder_.get_cached(t)) clausifier_->make_bits(e, out, &sink_);
}

} // namespace qrx::fp
