// The pseudo-Boolean sums: the checks and literals every sum shares, the
// penalty-variable encoding and the circuit encoding. The naming counters
// of the fresh constants are the environment's (its services);
// make_unique_symbol keeps names unique in a term manager shared with
// another environment.
#include "qrx/opt/PBSum.h"

#include "qrx/opt/OptEnvironment.h"
#include "qrx/preprocessing/ToplevelPropagator.h"

#include <cstdint>
#include <string>

namespace qrx::opt {

namespace {

// Only the top symbol is looked at. A formula that passes serves as its own literal, with no fresh
// constant and no definition.
bool uninterpreted(const TermManager* tm, const Term_* t) {
  return tm->get_tag(t->get_symbol()) == SymbolTag::UNKNOWN;
}

} // namespace

// lower_ and upper_ are copied from zero_, which the declaration order of the fields initialises
// before them; reordering the fields would break this.
PBSum::PBSum(OptEnvironment* env, const Term_* id)
    : env_(env), tm_(env->get_term_manager()), zero_(tm_->make_number(0)),
      minus_one_(tm_->make_number(-1)), id_(id), lower_(zero_), upper_(zero_) {
  const int flags = env->get_config().optimization.soft_encoding_flags;
  direct_literal_ = (flags & 0x20) != 0;
  equivalence_ = (flags & 0x08) != 0;
  branching_preference_ = (flags & 0x10) != 0;
}

void PBSum::do_check_clause_type(const Term_* f) {
  if (!tm_->is_subtype(TermManager::type_of(f), tm_->get_bool_type()))
    throw Environment::error("assert_soft: soft clause must be of Boolean type");
}

// The zero and sign tests below rely on comparisons of numerals folding to the true term, so this
// check has to run before them.
void PBSum::do_check_weight_type(const Term_* w) {
  if (!tm_->is_subtype(TermManager::type_of(w), tm_->get_real_type()))
    throw Environment::error("assert_soft: all weights must be of Real or Int type");
  if (!tm_->is_number(w->get_symbol()))
    throw Environment::error("assert_soft: weight must be a constant value");
}

bool PBSum::is_zero_weight(const Term_* w) {
  return tm_->make_equal(w, zero_) == tm_->get_true_term();
}

// Holds for 0 as well, since it tests 0 <= w; do_assert_soft_formula drops zero weights before the
// sign matters.
bool PBSum::is_positive_weight(const Term_* w) {
  return tm_->make_leq(zero_, w) == tm_->get_true_term();
}

bool PBSum::is_negative_weight(const Term_* w) {
  return !is_positive_weight(w);
}

// Does the part both encodings share: it fills the out parameters and records the clause, but
// leaves asserting def to the caller. Both checks run before the counter moves or a name is made,
// so a throw leaves the sum unchanged. On false the out parameters keep the values they came in
// with.
bool PBSum::do_assert_soft_formula(const Term_* f, const Term_* w, const Term_*& lit,
                                   const Term_*& neg, const Term_*& penalty, const Term_*& def) {
  do_check_clause_type(f);
  do_check_weight_type(w);
  if (is_zero_weight(w) || f == tm_->get_true_term()) return false;
  // With n = 4 the constants are requested as .pb_w_4 and .pb_b_5; the prefixes keep the two kinds
  // apart.
  const std::uint64_t n = env_->get_services().names.pb_soft++;
  penalty = tm_->make_constant(
      tm_->make_unique_symbol(".pb_w_" + std::to_string(n), TermManager::type_of(w)));
  if (direct_literal_ || f == tm_->get_false_term() || uninterpreted(tm_, f)) {
    lit = f;
    neg = tm_->make_not(f);
    def = tm_->get_true_term();
  } else {
    lit = tm_->make_constant(
        tm_->make_unique_symbol(".pb_b_" + std::to_string(n + 1), tm_->get_bool_type()));
    neg = tm_->make_not(lit);
    // Says that lit implies f: lit true forces f, yet f may hold while lit is false. Under
    // equivalence_ the second clause adds the other direction.
    def = tm_->make_or(neg, f);
    if (equivalence_) def = tm_->make_and(def, tm_->make_or(lit, tm_->make_not(f)));
  }
  if (branching_preference_) {
    const Term_* atom = lit;
    // One negation is stripped, so for f = not x the preference goes to x. A compound formula that
    // direct_literal_ made its own literal gets no preference.
    if (tm_->get_tag(atom->get_symbol()) == SymbolTag::NOT) atom = atom->get_child(0);
    if (uninterpreted(tm_, atom) && atom != tm_->get_true_term() && atom != tm_->get_false_term())
      env_->add_preferred_for_branching(atom, l_Undef);
  }
  // A virtual call: in PBCompositeSum it also feeds the circuit of this weight.
  do_push_soft_clause(lit, w);
  return true;
}

// Weights 3 and -2 on undecided literals give the range [-2, 3]. A clause whose literal is the
// false term is paid in every model, so with weight 5 it moves both ends, to [3, 8]. Popping
// passes -w as the amount but still the original w, because the sign of w picks the bound.
void PBSum::shift_bounds(const Term_* lit, const Term_* w, const Term_* by) {
  const bool both = lit == tm_->get_false_term();
  if (both || is_positive_weight(w)) upper_ = tm_->make_plus(upper_, by);
  if (both || !is_positive_weight(w)) lower_ = tm_->make_plus(lower_, by);
}

void PBSum::do_push_soft_clause(const Term_* lit, const Term_* w) {
  if (lit == tm_->get_true_term()) return;
  shift_bounds(lit, w, w);
  clauses_.emplace_back(lit, w);
}

void PBSum::do_pop_soft_clause(const Term_* lit, const Term_* w) {
  shift_bounds(lit, w, tm_->make_times(minus_one_, w));
}

// A missing sum is not saved; pop reads an empty saved_sums_ as no sum. Push, p1, push, p2 and
// then two pops give p1 and then null.
void PBSum::push() {
  saved_.push_back(clauses_.size());
  if (sum_ != nullptr) saved_sums_.push_back(sum_);
}

// Clauses are undone newest first, which PBCompositeSum depends on, as it takes inputs off the
// last circuit of a weight. The list is cut only after the loop has read its entries.
void PBSum::pop() {
  if (!saved_.empty()) {
    const std::size_t keep = saved_.back();
    for (std::size_t i = clauses_.size(); i > keep; --i)
      do_pop_soft_clause(clauses_[i - 1].first, clauses_[i - 1].second);
    clauses_.resize(keep);
    saved_.pop_back();
  }
  if (saved_sums_.empty()) {
    sum_ = nullptr;
  } else {
    sum_ = saved_sums_.back();
    saved_sums_.pop_back();
  }
}

// ---------------------------------------------------------------------------
// One penalty variable per soft formula

PBSimpleSum::PBSimpleSum(OptEnvironment* env, const Term_* id) : PBSum(env, id) {
  // The mask 0x03 makes implication mode carry the range bounds too. It needs them because its
  // implications bound p on one side only: with w = 3 and lit true, p <= 0 alone would admit p =
  // -10.
  const int flags = env->get_config().optimization.soft_encoding_flags;
  implication_ = (flags & 0x02) != 0;
  range_bounds_ = (flags & 0x03) != 0;
  exclusion_ = (flags & 0x04) != 0;
}

void PBSimpleSum::assert_soft_formula(const Term_* f, const Term_* w) {
  const Term_ *lit = nullptr, *neg = nullptr, *p = nullptr, *def = nullptr;
  if (!do_assert_soft_formula(f, w, lit, neg, p, def)) return;
  const bool positive = is_positive_weight(w);
  // A: the penalty is paid; Z: nothing is paid.
  const Term_* a = positive ? tm_->make_leq(w, p) : tm_->make_leq(p, w);
  const Term_* z = positive ? tm_->make_leq(p, zero_) : tm_->make_leq(zero_, p);
  const Term_* all = def;
  // For w = 3, lit false gives 3 <= p and lit true gives p <= 0, and the range 0 <= p <= 3 then
  // pins p to 3 or 0. For w = -2 the comparisons turn round: p <= -2 or 0 <= p, within -2 <= p <=
  // 0.
  if (implication_) {
    all = tm_->make_and(all, tm_->make_or(lit, a));
    all = tm_->make_and(all, tm_->make_or(neg, z));
  } else {
    all = tm_->make_and(all, tm_->make_equal(p, tm_->make_term_ite(lit, zero_, w)));
  }
  if (exclusion_) all = tm_->make_and(all, tm_->make_or(tm_->make_not(a), tm_->make_not(z)));
  if (range_bounds_)
    all =
        tm_->make_and(all, positive ? tm_->make_and(tm_->make_leq(p, w), tm_->make_leq(zero_, p))
                                    : tm_->make_and(tm_->make_leq(w, p), tm_->make_leq(p, zero_)));
  env_->assert_formula(all);
  sum_ = sum_ == nullptr ? p : tm_->make_plus(sum_, p);
}

// Ties id_ to the sum as it stands now. Equations from two stages must not hold together: id = p1
// with id = p1 + p2 would force p2 to 0.
bool PBSimpleSum::has_pending_push(const Term_*& out) {
  out = tm_->make_equal(id_, sum_ == nullptr ? zero_ : sum_);
  return true;
}

// ---------------------------------------------------------------------------
// Circuits per weight

PBCompositeSum::PBCompositeSum(OptEnvironment* env, const Term_* id, int kind, int limit)
    : PBSum(env, id), kind_(kind), limit_(limit < 0 ? 0 : static_cast<std::size_t>(limit)),
      bounded_(limit != 0 && kind == 1) {}

PBCompositeSum::~PBCompositeSum() = default;

const std::vector<std::unique_ptr<Circuit>>* PBCompositeSum::circuits_of(const Term_* w) const {
  auto it = circuits_.find(w);
  return it == circuits_.end() ? nullptr : &it->second;
}

void PBCompositeSum::assert_soft_formula(const Term_* f, const Term_* w) {
  const Term_ *lit = nullptr, *neg = nullptr, *p = nullptr, *def = nullptr;
  if (do_assert_soft_formula(f, w, lit, neg, p, def)) env_->assert_formula(def);
}

// A circuit adds its constant k to sum_ once, on creation; later inputs go into the circuit and
// leave sum_ alone. Without a limit, weights 2, 2 and 5 give two circuits and a sum of two
// constants.
Circuit* PBCompositeSum::new_circuit(const Term_* w) {
  const Term_* k = tm_->make_constant(
      tm_->make_unique_symbol(".pb_circ_" + std::to_string(env_->get_services().names.pb_circuit++),
                              TermManager::type_of(w)));
  if (ToplevelPropagator* tp = env_->get_toplevel_propagator()) tp->set_protected(k);
  std::unique_ptr<Circuit> c;
  if (kind_ == 1)
    c = std::make_unique<SeqCounter>(env_, k, w);
  else
    c = std::make_unique<CardConstr>(env_, k, w);
  sum_ = sum_ == nullptr ? k : tm_->make_plus(sum_, k);
  auto& list = circuits_[w];
  list.push_back(std::move(c));
  return list.back().get();
}

void PBCompositeSum::do_push_soft_clause(const Term_* lit, const Term_* w) {
  PBSum::do_push_soft_clause(lit, w);
  if (lit == tm_->get_true_term()) return;
  Circuit* into = nullptr;
  auto it = circuits_.find(w);
  // Popping can leave a weight in the map with an empty list, hence the second test.
  if (it != circuits_.end() && !it->second.empty()) {
    Circuit* last = it->second.back().get();
    into = !bounded_ || last->size() <= limit_ ? last : new_circuit(w);
  } else {
    into = new_circuit(w);
  }
  // The input is the negated literal, so a violated formula is what counts.
  into->push_clause(tm_->make_not(lit));
}

void PBCompositeSum::do_pop_soft_clause(const Term_* lit, const Term_* w) {
  PBSum::do_pop_soft_clause(lit, w);
  if (lit == tm_->get_true_term()) return;
  auto it = circuits_.find(w);
  if (it == circuits_.end() || it->second.empty()) return;
  // Clauses leave in reverse order, so the one being undone is the newest input of the last
  // circuit. A circuit left without inputs is destroyed here, while its constant leaves sum_ when
  // PBSum::pop restores the saved term.
  it->second.back()->pop_clause();
  if (it->second.back()->is_empty()) it->second.pop_back();
}

bool PBCompositeSum::has_pending_push(const Term_*& out) {
  if (sum_ == nullptr) {
    out = tm_->make_equal(id_, zero_);
    return true;
  }
  out = tm_->make_equal(id_, sum_);
  for (auto& [w, list] : circuits_)
    for (auto& c : list) {
      const Term_* def = nullptr;
      if (c->has_pending_push(def)) out = tm_->make_and(out, def);
    }
  return true;
}

} // namespace qrx::opt
