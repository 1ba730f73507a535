/*
 * Connects a floating-point theory solver to its host: atoms and assumed literals come in, and
 * lemmas, conflicts, proofs, interpolants and model values go out. Each handled atom is walked for
 * arithmetic and symbolic rounding terms, and the lemmas this yields wait in two queues that
 * get_lemma empties one clause per call. Assumptions form one stack in which null literals mark
 * decision levels. Equalities between rounding modes go to a separate E-graph, inside a checkpoint
 * that add_rounding_eq opens and check_rounding_eqs closes. At most one conflict proof is held at
 * a time, until get_conflict_proof hands it over.
 */
#include "qrx/fp/FpAcdclSolver.h"

#include "qrx/euf/Egraph.h"
#include "qrx/fp/FpIntervalInterpolator.h"
#include "qrx/fp/FpTerms.h"
#include "qrx/infrastructure/Logger.h"
#include "qrx/proof/ProofManager.h"
#include "qrx/terms/TermWalk.h"
#include "qrx/theory/TheoryEq.h"

#include <iomanip>
#include <sstream>

namespace qrx::fp {

namespace {

// The default branch takes whatever is not one of the three named modes, so callers must pass one
// of the four real modes; the out-of-range value 4 from mode_of would come back as minus infinity.
const Term_* rounding_constant(TermManager& tm, IEEEFloat::rounding_mode m) {
  switch (m) {
  case IEEEFloat::ROUND_NEAREST_EVEN:
    return tm.make_fprounding_even();
  case IEEEFloat::ROUND_ZERO:
    return tm.make_fprounding_zero();
  case IEEEFloat::ROUND_PLUS_INF:
    return tm.make_fprounding_plus_inf();
  default:
    return tm.make_fprounding_minus_inf();
  }
}

IEEEFloat::rounding_mode mode_of(const TermManager& tm, const Term_* t) {
  const Symbol* s = t->get_symbol();
  if (tm.is_fprounding_even(s)) return IEEEFloat::ROUND_NEAREST_EVEN;
  if (tm.is_fprounding_zero(s)) return IEEEFloat::ROUND_ZERO;
  if (tm.is_fprounding_plus_inf(s)) return IEEEFloat::ROUND_PLUS_INF;
  if (tm.is_fprounding_minus_inf(s)) return IEEEFloat::ROUND_MINUS_INF;
  // 4 lies outside the four modes 0 to 3 and stands for "no concrete mode".
  return static_cast<IEEEFloat::rounding_mode>(4);
}

std::string lit_text(TheoryLit l) {
  return l.negated() ? "(not " + l.atom()->to_str() + ")" : l.atom()->to_str();
}

// What a constant operand is to the identities.
enum class Unit { NONE, ZERO, ONE };

// ZERO for either zero, ONE for +1 of the format (e, s).
Unit unit_of(const TermManager& tm, const Term_* t, unsigned long e, unsigned long s) {
  // The test works on the raw bit pattern: the sign is bit e + s and +1 has the bias in its
  // exponent field and a zero fraction. With e = 8 and s = 23, one is 127 * 2^23 = 0x3F800000 and
  // sign is 2^31.
  QNumber bits;
  if (!tm.is_number(t->get_symbol(), &bits)) return Unit::NONE;
  QNumber sign, one;
  BVNumber::pow2(e + s, sign);
  BVNumber::pow2(s, one);
  one *= IEEEFloat::format(e, s).bias();
  if (bits == one) return Unit::ONE;
  // Dropping the sign bit maps -0 to 0, so both zeros pass the next test. -1 becomes the pattern
  // of +1, which is not zero, and so gives NONE.
  if (!(bits < sign)) bits -= sign;
  return bits.is_zero() ? Unit::ZERO : Unit::NONE;
}

} // namespace

FpAcdclSolver::FpAcdclSolver(Configuration::Theory::Fp* c, TermManager* tm, Services* services)
    : TheorySolver(tm, services), config(c), dec_dep_manager(tm) {}

FpAcdclSolver::~FpAcdclSolver() {
  proof::release(conflict_proof);
}

// Takes ownership of p and releases the proof held before, so an unclaimed conflict proof does not
// outlive the next conflict.
void FpAcdclSolver::set_conflict_proof(FpIntervalProof* p) {
  proof::release(conflict_proof);
  conflict_proof = p;
}

Logger& FpAcdclSolver::log(int lv) {
  return (*logger)("FP") << loglevel(lv) << "FP - ";
}

void FpAcdclSolver::unimplemented() const {
  throw TheorySolver::error("unimplemented");
}

// ---- atoms and assignments ------------------------------------------------------------------

void FpAcdclSolver::collect_symbolic_roundings(const Term_* atom) {
  // atom_scratch is shared with collect_identities, so its contents must be copied into the
  // per-atom map before the other method runs.
  atom_scratch.clear();
  const Type* rtype = term_manager->get_fprounding_type();
  TermWalk walk(marks_);
  walk.run(
      atom, [](const Term_*) { return true; },
      [&](const Term_* t) {
        if (TermManager::type_of(t) != rtype || is_concrete_rounding(*term_manager, t)) return;
        atom_scratch.push_back(t);
        known_roundings.insert(t);
      });
  if (atom_scratch.empty()) return;
  atom_roundings[atom] = atom_scratch;
  // Queues one case-split lemma per symbolic rounding term found, to be built later by get_lemma.
  lemma_queue.insert(lemma_queue.end(), atom_scratch.begin(), atom_scratch.end());
}

void FpAcdclSolver::collect_identities(const Term_* atom) {
  // Identity lemmas carry no handle, and get_lemma_proof can only build a rounding lemma from one,
  // so none are made while proofs are on.
  if (proofs_on()) return;
  TermManager& tm = *term_manager;
  auto lemma = [&](std::vector<TheoryLit> clause) { identity_lemmas.push_back(std::move(clause)); };
  // A comparison of two sums with one rounding mode and a shared operand
  // c: rm(c + p) < rm(c + q) or rm(c + p) <= rm(c + q) is decided by
  // rounding's order wherever q <= p or p <= q (and no sum is NaN).
  const Symbol* cmp = atom->get_symbol();
  if (atom->get_arity() == 2 && (tm.is_fp_lt(cmp) || tm.is_fp_le(cmp))) {
    const Term_ *t = atom->get_child(0), *u = atom->get_child(1);
    if (t != u && t->get_symbol() == u->get_symbol() && tm.is_fp_add(t->get_symbol()) &&
        t->get_child(0) == u->get_child(0)) {
      const Term_ *a = t->get_child(1), *b = t->get_child(2);
      const Term_ *c = u->get_child(1), *d = u->get_child(2);
      // p and q are the operands beside a shared one, of t and of u.
      const Term_ *p = nullptr, *q = nullptr;
      // For t = rm(x + y) and u = rm(z + x), a equals d, so p = y and q = z. All four pairings are
      // tried because the shared operand may stand on either side.
      if (a == c || a == d) {
        p = b;
        q = a == c ? d : c;
      } else if (b == c || b == d) {
        p = a;
        q = b == c ? d : c;
      }
      // A null p means no operand is shared. p == q means both sums have the same two operands, so
      // there is no order between p and q to use.
      if (p != nullptr && p != q) {
        // With p = 3 and q = 2, q <= p holds and the strict comparison must be false. A NaN sum
        // makes it false as well, so that clause needs no NaN literals. The <= clause does: with c
        // = +inf, p = -inf and q = 0, p <= q holds but the first sum is NaN and the atom is false.
        if (tm.is_fp_lt(cmp))
          lemma({TheoryLit(tm.make_fp_le(q, p), true), TheoryLit(atom, true)});
        else
          lemma({TheoryLit(tm.make_fp_le(p, q), true), TheoryLit(tm.make_fp_isnan(t), false),
                 TheoryLit(tm.make_fp_isnan(u), false), TheoryLit(atom, false)});
      }
    }
  }
  atom_scratch.clear();
  TermWalk walk(marks_);
  walk.run(
      atom, [](const Term_*) { return true; },
      [&](const Term_* t) {
        const Symbol* f = t->get_symbol();
        // The insert succeeds only for terms not yet known, so a term is recorded under the atom
        // that brought it in first and its lemmas are not repeated for later atoms.
        if ((tm.is_fp_add(f) || tm.is_fp_sub(f) || tm.is_fp_mul(f) || tm.is_fp_div(f)) &&
            known_arith.insert(t).second)
          atom_scratch.push_back(t);
      });
  if (atom_scratch.empty()) return;
  // Runs after the walk has entered all new terms in known_arith, so a swapped partner within the
  // same atom is found too.
  for (const Term_* t : atom_scratch) {
    const Symbol* f = t->get_symbol();
    unsigned long e = 0, s = 0;
    const bool add = tm.is_fp_add(f, &e, &s), sub = tm.is_fp_sub(f, &e, &s);
    const bool mul = tm.is_fp_mul(f, &e, &s), div = tm.is_fp_div(f, &e, &s);
    const Term_ *rm = t->get_child(0), *a = t->get_child(1), *b = t->get_child(2);
    const Unit ua = unit_of(tm, a, e, s), ub = unit_of(tm, b, e, s);
    // Multiplying or dividing by one is exact and keeps the sign of zero, so plain term equality
    // holds here, NaN included.
    if ((mul || div) && ub == Unit::ONE) lemma({TheoryLit(tm.make_equal(t, a), false)});
    if (mul && ua == Unit::ONE) lemma({TheoryLit(tm.make_equal(t, b), false)});
    // Adding a zero may change the sign of a zero result, as -0 + +0 can give +0, so this uses
    // floating-point equality, which treats both zeros as equal. NaN is not equal to itself, hence
    // the second literal. The x == a test admits x - 0 but keeps out 0 - x.
    for (auto [unit, x] : {std::pair{ub, a}, std::pair{ua, b}})
      if (unit == Unit::ZERO && (add || (sub && x == a)))
        lemma({TheoryLit(tm.make_fp_equal(t, x), false), TheoryLit(tm.make_fp_isnan(x), false)});
    // The same operation on the operands in the other order.
    if ((add || mul) && a != b) {
      const Term_* u =
          (tm.*(add ? &TermManager::make_fp_add : &TermManager::make_fp_mul))(rm, b, a);
      // The swapped term is tied to t only if it already occurs in a known atom, which keeps the
      // lemma from bringing new arithmetic into the problem.
      if (u != t && known_arith.count(u) != 0) lemma({TheoryLit(tm.make_equal(t, u), false)});
    }
  }
  atom_arith[atom] = atom_scratch;
}

std::pair<bool, bool> FpAcdclSolver::tell_atom(const Term_* atom) {
  if (!should_handle(*term_manager, atom)) return {false, false};
  collect_identities(atom);
  collect_symbolic_roundings(atom);
  dec_dep_manager.tell_atom(atom);
  return {true, true};
}

// Undoes the term records of tell_atom. Once its terms leave known_arith, a later atom containing
// them collects them and their lemmas afresh.
void FpAcdclSolver::retract_atom(const Term_* atom) {
  auto arith = atom_arith.find(atom);
  if (arith != atom_arith.end()) {
    for (const Term_* t : arith->second)
      known_arith.erase(t);
    atom_arith.erase(arith);
  }
  auto it = atom_roundings.find(atom);
  if (it == atom_roundings.end()) return;
  for (const Term_* r : it->second)
    known_roundings.erase(r);
  atom_roundings.erase(atom);
}

void FpAcdclSolver::new_decision_level() {
  assumptions.push_back(TheoryLit());
  ++level;
}

// Pops until level equals lv; the last item removed is the marker that opened level lv + 1. With
// [a, null, b, null, c] at level 2, cancel_until(1) removes c and one null and keeps b. This
// relies on the stack holding exactly level null literals.
void FpAcdclSolver::cancel_until(int lv) {
  while (level > lv) {
    const TheoryLit l = assumptions.back();
    assumptions.pop_back();
    if (l.is_null()) {
      --level;
    } else {
      // A result computed with l assumed says nothing about the smaller set, so it is dropped.
      // Popping markers alone leaves the assumed set unchanged and the result stands.
      status = UNKNOWN;
      conflict_lits.clear();
    }
  }
}

// Only records the literal and invalidates the last result; no consistency check happens here, so
// the return value is no verdict.
bool FpAcdclSolver::assume(TheoryLit l) {
  assumptions.push_back(l);
  status = UNKNOWN;
  return true;
}

void FpAcdclSolver::get_conflict(std::vector<TheoryLit>& out) {
  out = conflict_lits;
  if (logger->verbosity >= 2) {
    std::string text = "[ ";
    for (TheoryLit l : out)
      text += lit_text(l) + " ";
    log(2) << "conflict: " << text << "]" << endlog;
  }
}

// Passes ownership to the caller. Clearing the member stops the destructor or the next conflict
// from releasing the proof again, and a second call returns null.
proof::Proof* FpAcdclSolver::get_conflict_proof() {
  FpIntervalProof* p = conflict_proof;
  conflict_proof = nullptr;
  return p;
}

const Term_* FpAcdclSolver::get_theory_interpolant(itp::TheoryAtomClassifier* c, proof::Proof* p) {
  // The interpolator is built on first use and then kept, so a later change of interpolation_mode
  // has no effect.
  if (!interpolator) {
    const int m = config->interpolation_mode;
    interpolator = std::make_unique<FpIntervalInterpolator>(
        term_manager, FpIntervalInterpolator::inlining_of_mode(m),
        FpIntervalInterpolator::algorithm_of_mode(m), get_services());
  }
  return interpolator->get_interpolant(c, p);
}

proof::Proof* FpAcdclSolver::get_lemma_proof(void* handle) {
  return new FpRoundingLemma(static_cast<const Term_*>(handle));
}

// Translates the proof graph bottom-up with an explicit stack, so deep proofs do not exhaust the
// call stack. A node stays on the stack until its subproofs are in the cache, and is then built
// and stored there. An unknown node kind ends the translation with null.
ExternalProof* FpAcdclSolver::get_external_proof(ProofManager* pm, proof::Proof* root) {
  if (root == nullptr) return nullptr;
  auto term_of = [&](const FpBoundLit& l) {
    const TheoryLit t = l.to_lit(term_manager);
    return pm->get_term_proof(t.negated() ? term_manager->make_not(t.atom()) : t.atom());
  };
  std::vector<proof::Proof*> stack{root};
  std::vector<ExternalProof*> premises;
  // Schedules p if it is not translated yet. The null premise pushed in that case is harmless,
  // since premises is cleared and refilled when the parent is visited again.
  auto cached = [&](proof::Proof* p) {
    ExternalProof* e = pm->find_in_cache(p);
    if (e == nullptr) stack.push_back(p);
    premises.push_back(e);
    return e != nullptr;
  };
  // Requires n to be on top of the stack, which holds because it is called only when no subproof
  // was pushed during this visit.
  auto make = [&](proof::Proof* n, const char* rule) {
    stack.pop_back();
    pm->store_in_cache(n, pm->new_ExternalProof(rule, premises.size(), premises.data()));
  };
  while (!stack.empty()) {
    proof::Proof* n = stack.back();
    premises.clear();
    // A shared subproof can be pushed more than once; later copies are dropped here.
    if (pm->find_in_cache(n) != nullptr) {
      stack.pop_back();
    } else if (auto* h = dynamic_cast<FpIntervalHyp*>(n)) {
      premises.push_back(term_of(h->bound_lit()));
      make(n, "fp-hyp");
    } else if (auto* l = dynamic_cast<FpIntervalLemma*>(n)) {
      for (const FpBoundLit& b : l->lits)
        premises.push_back(term_of(b));
      make(n, "fp-icp-lemma");
    } else if (auto* r = dynamic_cast<FpIntervalRes*>(n)) {
      bool all = cached(r->first);
      for (const auto& [pivot, sub] : r->steps) {
        premises.push_back(term_of(pivot));
        // cached is called before all is tested, so every missing subproof is scheduled in one
        // visit. Premises come out as first, pivot 1, sub 1, pivot 2, sub 2 and so on.
        all = cached(sub) && all;
      }
      if (all) make(n, "fp-acdcl-res");
    } else if (auto* k = dynamic_cast<FpRoundingLemma*>(n)) {
      premises.push_back(pm->get_term_proof(k->term));
      make(n, "fp-rounding-lemma");
    } else if (auto* s = dynamic_cast<FpIntervalSymbolicRounding*>(n)) {
      if (cached(s->proof)) {
        for (const Term_* a : s->atoms)
          premises.push_back(pm->get_term_proof(a));
        make(n, "fp-rounding-proof");
      }
    } else if (dynamic_cast<FpRoundingEqProof*>(n) != nullptr) {
      make(n, "fp-rounding-eqproof");
    } else {
      return nullptr;
    }
  }
  return pm->find_in_cache(root);
}

// Expects at least one queue to be non-empty and out to be empty, since the rounding clause is
// appended to it. Identity lemmas go first.
TheoryLemmaInfo FpAcdclSolver::get_lemma(std::vector<TheoryLit>& out) {
  TheoryLemmaInfo info;
  info.flags = tl_permanent | tl_itp_groups | tl_problem_vars;
  if (!identity_lemmas.empty()) {
    out = std::move(identity_lemmas.back());
    identity_lemmas.pop_back();
    return info;
  }
  const Term_* t = lemma_queue.back();
  lemma_queue.pop_back();
  // States that t equals one of the four modes, which lets the search fix a symbolic mode by
  // choosing a literal.
  for (auto m : {IEEEFloat::ROUND_NEAREST_EVEN, IEEEFloat::ROUND_ZERO, IEEEFloat::ROUND_PLUS_INF,
                 IEEEFloat::ROUND_MINUS_INF})
    out.push_back(
        TheoryLit(term_manager->make_equal(t, rounding_constant(*term_manager, m)), false));
  // get_lemma_proof reads this handle back as the rounding term.
  info.handle = const_cast<Term_*>(t);
  return info;
}

// ---- rounding equalities --------------------------------------------------------------------

bool FpAcdclSolver::is_rounding_eq(TheoryLit l, const Term_** term,
                                   IEEEFloat::rounding_mode* mode) const {
  // Returns true for any equality of rounding type, even between two symbolic or two concrete
  // sides; term is then null and mode is 4, so callers must test term. On false the outputs are
  // untouched.
  const Term_* a = l.atom();
  const Type* arg = nullptr;
  if (a->get_arity() != 2 || !term_manager->is_equality(a->get_symbol(), &arg)) return false;
  if (TermManager::type_of(a->get_child(0)) != term_manager->get_fprounding_type()) return false;
  *term = nullptr;
  *mode = static_cast<IEEEFloat::rounding_mode>(4);
  const bool c0 = is_concrete_rounding(*term_manager, a->get_child(0));
  const bool c1 = is_concrete_rounding(*term_manager, a->get_child(1));
  if (c0 != c1) {
    *term = c0 ? a->get_child(1) : a->get_child(0);
    *mode = mode_of(*term_manager, c0 ? a->get_child(0) : a->get_child(1));
  }
  return true;
}

void FpAcdclSolver::init_rounding_solver_if_needed() {
  if (rounding_checkpoint_open_) return;
  if (!rounding_solver) {
    rounding_solver = std::make_unique<euf::Solver>(term_manager);
    rounding_solver->produce_proofs = config->owner->owner->proof_generation;
    const Term_* modes[4];
    for (unsigned m = 0; m < 4; ++m)
      modes[m] = rounding_constant(*term_manager, static_cast<IEEEFloat::rounding_mode>(m));
    // The E-graph does not know that the modes differ, so the six pairwise disequalities are
    // asserted once, below the checkpoint, and survive each backtrack.
    for (unsigned i = 0; i < 4; ++i)
      for (unsigned j = i + 1; j < 4; ++j) {
        const Term_* e = make_interface_equality(term_manager, modes[i], modes[j]);
        rounding_solver->tell_atom(e);
        rounding_solver->push_constraint(e, false);
      }
  }
  rounding_solver->push_checkpoint();
  rounding_checkpoint_open_ = true;
}

void FpAcdclSolver::add_rounding_eq(TheoryLit l) {
  // The E-graph exists before its first equality, whatever retract_atom
  // left of the rounding terms.
  init_rounding_solver_if_needed();
  if (!rounding_solver->has_node(l.atom())) rounding_solver->tell_atom(l.atom());
  rounding_solver->push_constraint(l.atom(), !l.negated());
}

bool FpAcdclSolver::check_rounding_eqs() {
  // No open checkpoint means no rounding equality was added since the last check, so there is
  // nothing to refute.
  if (!rounding_checkpoint_open_) return true;
  bool ok = rounding_solver->check();
  if (!ok) {
    std::vector<TheoryLit> lits;
    bool first_negated = false;
    proof::Proof* why = rounding_solver->get_conflict(lits, first_negated);
    if (proofs_on())
      set_conflict_proof(why == nullptr ? nullptr
                                        : new FpRoundingEqProof(rounding_solver.get(), why));
    else
      proof::release(why);
    for (std::size_t i = 0; i < lits.size(); ++i) {
      const Term_* a = lits[i].atom();
      // Disequalities between two concrete modes are the solver's own facts, not assumptions, and
      // must stay out of the conflict. If t is equated with both even and zero, only those two
      // equalities are reported.
      if (is_concrete_rounding(*term_manager, a->get_child(0)) &&
          is_concrete_rounding(*term_manager, a->get_child(1)))
        continue;
      // Only the first literal of an E-graph conflict can be negated, as first_negated tells; the
      // others are equalities.
      conflict_lits.push_back(TheoryLit(a, i == 0 && first_negated));
    }
  }
  // Removes this round's equalities, after the conflict has been read, and lets the next
  // add_rounding_eq open a new checkpoint.
  rounding_solver->backtrack(1);
  rounding_checkpoint_open_ = false;
  return ok;
}

// ---- models and the rest --------------------------------------------------------------------

const Term_* FpAcdclSolver::get_model_value(const Term_* t) {
  auto it = model.find(t);
  if (it != model.end()) {
    const IEEEFloat::format f = it->second.get_format();
    return term_manager->make_fp_bits_number(it->second.get_bits(), f.exponent_width,
                                             f.mantissa_width);
  }
  if (TermManager::type_of(t) == term_manager->get_fprounding_type()) {
    // The mode a symbolic rounding term was fixed to in the last check.
    if (is_concrete_rounding(*term_manager, t)) return t;
    auto r = rounding_values.find(t);
    if (r != rounding_values.end()) {
      // The stored literal is an equality with t on one side, so its other side is the value.
      const Term_* a = r->second.atom();
      return a->get_child(0) == t ? a->get_child(1) : a->get_child(0);
    }
    // Not fixed by an equality: the first mode that no assumed
    // disequality excludes.
    bool excluded[4] = {false, false, false, false};
    for (TheoryLit l : assumptions) {
      const Term_* term = nullptr;
      IEEEFloat::rounding_mode mode;
      // The comparison with t also skips equalities without a single concrete side: their term is
      // null, and their mode 4 would index past the end of excluded.
      if (l.is_null() || !l.negated() || !is_rounding_eq(l, &term, &mode) || term != t) continue;
      excluded[mode] = true;
    }
    for (unsigned m = 0; m < 4; ++m)
      if (!excluded[m]) return rounding_constant(*term_manager, IEEEFloat::rounding_mode(m));
    // All four modes are excluded, so no value exists.
    return nullptr;
  }
  if (!term_manager->is_fp_type(TermManager::type_of(t))) return nullptr;
  return evaluate_with_model(*term_manager, model, t);
}

// Three-valued: 0 for equal, 1 for different, 2 when either value is unknown. Values are compared
// by pointer, which relies on equal values being the same term object.
int FpAcdclSolver::equal_in_model3(const Term_* a, const Term_* b) {
  const Term_* va = get_model_value(a);
  const Term_* vb = get_model_value(b);
  if (va == nullptr || vb == nullptr) return 2;
  return va == vb ? 0 : 1;
}

bool FpAcdclSolver::is_alien(const Term_* t) {
  return fp::is_alien(*term_manager, t);
}

// Throws for floating-point terms and silently ignores terms of other types.
void FpAcdclSolver::notify_interface_term(const Term_* t) {
  if (term_manager->is_fp_type(TermManager::type_of(t))) unimplemented();
}

void FpAcdclSolver::retract_interface_term(const Term_* t) {
  if (term_manager->is_fp_type(TermManager::type_of(t))) unimplemented();
}

std::pair<proof::Proof*, proof::Proof*>
FpAcdclSolver::split_mixed_proof(itp::TheoryAtomClassifier*, proof::Proof*, itp::EqItpMap&) {
  unimplemented();
}

TheoryStats FpAcdclSolver::get_stats() const {
  auto n = [](std::uint64_t v) { return std::to_string(v); };
  std::ostringstream time;
  // The time is printed with three decimals, while the counters are plain integers.
  time << std::fixed << std::setprecision(3) << generalization_stats.time;
  return {{"acdcl decisions", n(counters.decisions)},
          {"acdcl conflicts", n(counters.conflicts)},
          {"acdcl propagations", n(counters.propagations)},
          {"acdcl learnts", n(counters.learnts)},
          {"acdcl restarts", n(counters.restarts)},
          {"interval propagation calls", n(icp_stats.calls)},
          {"interval propagation attempts", n(icp_stats.attempts)},
          {"interval propagations", n(icp_stats.propagations)},
          {"conflict generalization calls", n(generalization_stats.calls)},
          {"conflict search generalization attempts", n(generalization_stats.attempts)},
          {"conflict search generalizations", n(generalization_stats.generalizations)},
          {"conflict syntactic generalizations", n(generalization_stats.syntactic)},
          {"conflict generalization time", time.str()}};
}

} // namespace qrx::fp
