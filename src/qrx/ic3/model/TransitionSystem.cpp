// Transition systems and properties: the parts of a system, each addition
// also recording the variables and function applications it makes visible;
// the copy and swap of a system, a property's witness, and a clause list as
// one term.
#include "qrx/ic3/model/TransitionSystem.h"

#include "qrx/ic3/model/TermCollectors.h"

#include <utility>

namespace qrx::ic3 {

// Builds the formula from the neutral elements, so the empty cases need no branch: no clauses
// gives true, and an empty clause stays false and makes the whole conjunction false. For the
// clauses {a, not b} and {c} the result is (a or not b) and c.
const Term_* clauses_term(TermManager& tm, const Witness& clauses) {
  const Term_* f = tm.get_true_term();
  for (const std::vector<TheoryLit>& clause : clauses) {
    const Term_* c = tm.get_false_term();
    for (TheoryLit l : clause)
      c = tm.make_or(c, l.negated() ? tm.make_not(l.atom()) : l.atom());
    f = tm.make_and(f, c);
  }
  return f;
}

Property::Property(const Term_* t, kind k) : term(t), prop_kind(k) {}

// The witness is cloned, so the two properties never share one; a null witness stays null.
Property::Property(const Property& other)
    : term(other.term), prop_kind(other.prop_kind), prop_status(other.prop_status),
      witness(other.witness ? std::make_unique<Witness>(*other.witness) : nullptr) {}

Property& Property::operator=(const Property& other) {
  if (this == &other) return *this;
  term = other.term;
  prop_kind = other.prop_kind;
  prop_status = other.prop_status;
  // The new copy is complete before the old witness is released.
  witness = other.witness ? std::make_unique<Witness>(*other.witness) : nullptr;
  loop_index = other.loop_index;
  return *this;
}

// An existing witness is overwritten in place, so a pointer obtained from get_witness stays valid
// but shows the new contents.
void Property::set_witness(const Witness& w, int loop) {
  if (witness)
    *witness = w;
  else
    witness = std::make_unique<Witness>(w);
  loop_index = loop;
}

// Both formulas start as true, the neutral element of the conjunctions that add_init and add_trans
// build. tm is dereferenced here and must not be null.
TransitionSystem::TransitionSystem(TermManager* tm)
    : tm_(tm), init_(tm->get_true_term()), trans_(tm->get_true_term()) {}

TransitionSystem::~TransitionSystem() = default;

// The copy refers to the same terms in the same manager. scratch_ and marks_ are left out because
// they carry nothing from one walk to the next. Members are listed by hand, so a new one has to be
// added both here and in swap.
TransitionSystem* TransitionSystem::clone() const {
  auto* c = new TransitionSystem(tm_);
  c->init_ = init_;
  c->trans_ = trans_;
  c->kzeno_time_var_ = kzeno_time_var_;
  c->statevars_ = statevars_;
  c->visible_vars_ = visible_vars_;
  c->visible_functions_ = visible_functions_;
  c->properties_ = properties_;
  c->parameters_ = parameters_;
  c->predicates_ = predicates_;
  c->kzeno_bounds_ = kzeno_bounds_;
  c->diverging_preds_ = diverging_preds_;
  return c;
}

void TransitionSystem::swap(TransitionSystem& other) {
  std::swap(tm_, other.tm_);
  std::swap(init_, other.init_);
  std::swap(trans_, other.trans_);
  std::swap(kzeno_time_var_, other.kzeno_time_var_);
  statevars_.swap(other.statevars_);
  std::swap(visible_vars_, other.visible_vars_);
  std::swap(visible_functions_, other.visible_functions_);
  properties_.swap(other.properties_);
  parameters_.swap(other.parameters_);
  predicates_.swap(other.predicates_);
  kzeno_bounds_.swap(other.kzeno_bounds_);
  std::swap(diverging_preds_, other.diverging_preds_);
  scratch_.swap(other.scratch_);
  marks_.swap(other.marks_);
}

// Both variables are entered directly, without a walk. A pair added twice is listed twice.
void TransitionSystem::add_state_var(const Term_* v, const Term_* next) {
  statevars_.emplace_back(v, next);
  visible_vars_.insert(v);
  visible_vars_.insert(next);
}

void TransitionSystem::set_init(const Term_* f) {
  init_ = f;
  update_visible_vars(f);
}

void TransitionSystem::set_trans(const Term_* f) {
  trans_ = f;
  update_visible_vars(f);
}

void TransitionSystem::add_init(const Term_* f) {
  init_ = tm_->make_and(init_, f);
  update_visible_vars(init_);
}

void TransitionSystem::add_trans(const Term_* f) {
  trans_ = tm_->make_and(trans_, f);
  update_visible_vars(trans_);
}

void TransitionSystem::add_property(const Term_* f, Property::kind k) {
  properties_.emplace_back(f, k);
  update_visible_vars(f);
}

void TransitionSystem::add_parameter(const Term_* v) {
  parameters_.push_back(v);
  visible_vars_.insert(v);
}

void TransitionSystem::add_predicate(const Term_* f) {
  predicates_.push_back(f);
  update_visible_vars(f);
}

// Null takes the time variable away again and must not get into the visible set.
void TransitionSystem::set_kzeno_time_var(const Term_* v) {
  kzeno_time_var_ = v;
  if (v != nullptr) visible_vars_.insert(v);
}

// prop_idx is a position in properties_; it is stored without a range check.
void TransitionSystem::add_kzeno_bound(std::size_t prop_idx, const Term_* bound) {
  kzeno_bounds_.emplace_back(prop_idx, bound);
  update_visible_vars(bound);
}

// The first predicate of v creates its set, and a repeated one changes nothing.
void TransitionSystem::add_diverging_var_predicate(const Term_* v, const Term_* pred) {
  diverging_preds_[v].insert(pred);
}

// Two walks share marks_, so the first must clear its marks: otherwise the second would pass over
// the terms already entered and list no applications. For f(x) <= y the visible variables gain x,
// y and f(x), and the visible functions gain f.
void TransitionSystem::update_visible_vars(const Term_* t) {
  scratch_.clear();
  collect_vars(*tm_, t, scratch_, marks_, true);
  for (const Term_* v : scratch_)
    visible_vars_.insert(v);
  scratch_.clear();
  collect_ufs(*tm_, t, scratch_, marks_, true);
  for (const Term_* a : scratch_) {
    visible_vars_.insert(a);
    visible_functions_.insert(a->get_symbol());
  }
}

void TransitionSystem::remove_properties() {
  properties_.clear();
}

void TransitionSystem::remove_predicates() {
  predicates_.clear();
}

void TransitionSystem::remove_kzeno_bounds() {
  kzeno_bounds_.clear();
}

} // namespace qrx::ic3
