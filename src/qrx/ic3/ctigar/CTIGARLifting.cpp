// CTIGAR's lifting of a concrete state by evaluating the step under its
// values, before any query to the generalisation solver.
#include "qrx/ic3/ctigar/CTIGAR.h"

#include <algorithm>

namespace qrx::ic3 {

namespace {

// Deeper terms are left to the solver.
constexpr int max_depth = 2048;

// The bound of a node's estimated support.
constexpr std::uint32_t max_cost = 1u << 20;

} // namespace

// Works through the conjunction with an explicit stack, so a deeply nested AND uses no call stack.
// Only conjuncts at the top level define a variable, since those under an OR need not hold in
// every step. Conjuncts of other shapes are passed over here and count only when step_meets
// evaluates trans_ as a whole.
void CTIGARStepLifter::init(ModelManager* m) {
  model_ = m;
  trans_ = m->get_trans();
  defs_.clear();
  const TermManager& tm = *m->get_term_manager();
  std::vector<const Term_*> todo = {trans_};
  while (!todo.empty()) {
    const Term_* c = todo.back();
    todo.pop_back();
    const SymbolTag::tag g = tm.get_tag(c->get_symbol());
    if (g == SymbolTag::AND) {
      for (std::uint64_t i = 0; i < c->get_arity(); ++i)
        todo.push_back(c->get_child(i));
    } else if (m->is_nextstatevar(c)) {
      // A bare Boolean conjunct fixes its variable: b' alone gives b' the definition true, and not
      // b' gives false.
      defs_.insert({c, tm.get_true_term()});
    } else if (g == SymbolTag::NOT && m->is_nextstatevar(c->get_child(0))) {
      defs_.insert({c->get_child(0), tm.get_false_term()});
    } else if ((g == SymbolTag::EQ || g == SymbolTag::IFF) && c->get_arity() == 2) {
      // A variable defined twice takes either: both hold in every step.
      if (m->is_nextstatevar(c->get_child(0)))
        defs_.insert({c->get_child(0), c->get_child(1)});
      else if (m->is_nextstatevar(c->get_child(1)))
        defs_.insert({c->get_child(1), c->get_child(0)});
    }
  }
}

// The literal x = 3 stores 3 for x, and a negated Boolean variable stores false. A negated
// equality stores nothing, because x != 3 leaves the value of x open.
const Term_* CTIGARStepLifter::read_value(TheoryLit l) {
  const TermManager& tm = *model_->get_term_manager();
  const Term_* a = l.atom();
  auto is_var = [&](const Term_* t) { return model_->is_statevar(t) || model_->is_inputvar(t); };
  if (is_var(a)) {
    values_[a] = l.negated() ? tm.get_false_term() : tm.get_true_term();
    return a;
  }
  const SymbolTag::tag g = tm.get_tag(a->get_symbol());
  if (l.negated() || (g != SymbolTag::EQ && g != SymbolTag::IFF) || a->get_arity() != 2)
    return nullptr;
  auto is_value = [&](const Term_* t) {
    return t == tm.get_true_term() || t == tm.get_false_term() || tm.is_number(t->get_symbol());
  };
  // The variable may stand on either side, so 3 = x reads like x = 3; x = y is no value, as
  // neither side is a constant.
  for (int side = 0; side < 2; ++side) {
    const Term_* v = a->get_child(static_cast<std::uint64_t>(side));
    const Term_* value = a->get_child(static_cast<std::uint64_t>(1 - side));
    if (is_var(v) && is_value(value)) {
      values_[v] = value;
      return v;
    }
  }
  return nullptr;
}

// Memoised for one valuation: the result is an index into nodes_, not a reference, because the
// vector may reallocate while children are valued. A term first met below max_depth stays
// undecided until read_values clears the nodes, even when it is reached again by a shorter path.
std::size_t CTIGARStepLifter::eval(const Term_* t, int depth) {
  auto it = index_.find(t);
  if (it != index_.end()) return it->second;
  // The node is in place (undecided) before its parts are valued, so that a
  // definition that reaches itself reads it undecided.
  const std::size_t i = nodes_.size();
  nodes_.emplace_back();
  index_[t] = i;
  if (depth > max_depth) return i;
  const TermManager& tm = *model_->get_term_manager();
  auto decide = [&](const QNumber& v, std::uint32_t cost) {
    nodes_[i].known = 1;
    nodes_[i].value = v;
    nodes_[i].cost = cost;
    return i;
  };
  auto constant = [&](const Term_* u, std::uint32_t cost) {
    QNumber v;
    if (u == tm.get_true_term()) return decide(1, cost);
    if (u == tm.get_false_term()) return decide(0, cost);
    if (tm.is_number(u->get_symbol(), &v)) return decide(v, cost);
    return i;
  };
  auto vit = values_.find(t);
  // An input costs nothing: lifting takes every input as given, so only state variables make a
  // support larger.
  if (vit != values_.end()) return constant(vit->second, model_->is_statevar(t) ? 1 : 0);
  const std::uint64_t n = t->get_arity();
  if (n == 0) {
    if (model_->is_nextstatevar(t)) {
      auto d = defs_.find(t);
      // A next-state variable without a definition stays undecided, and so does whatever needs its
      // value.
      if (d == defs_.end()) return i;
      const std::size_t j = eval(d->second, depth + 1);
      if (nodes_[j].known != 0) decide(QNumber(nodes_[j].value), nodes_[j].cost);
      return i;
    }
    return constant(t, 0);
  }
  const SymbolTag::tag g = tm.get_tag(t->get_symbol());
  // The children's nodes, valued first: nodes_ grows while they are.
  std::vector<std::size_t> kids(n);
  for (std::uint64_t k = 0; k < n; ++k)
    kids[k] = eval(t->get_child(k), depth + 1);
  auto known = [&](std::uint64_t k) { return nodes_[kids[k]].known != 0; };
  auto value = [&](std::uint64_t k) -> const QNumber& { return nodes_[kids[k]].value; };
  auto all_known = [&] {
    for (std::uint64_t k = 0; k < n; ++k)
      if (!known(k)) return false;
    return true;
  };
  // The state variables of the children's supports, counted with
  // repetitions (an estimate), at most max_cost.
  auto sum = [&](std::uint64_t from, std::uint64_t to) {
    // Added in 64 bits so that many large costs cannot wrap round before the bound is applied.
    std::uint64_t c = 0;
    for (std::uint64_t k = from; k < to; ++k)
      c += nodes_[kids[k]].cost;
    return static_cast<std::uint32_t>(std::min<std::uint64_t>(c, max_cost));
  };
  switch (g) {
  case SymbolTag::NOT:
    if (n == 1 && known(0)) return decide(value(0).is_zero() ? 1 : 0, sum(0, 1));
    return i;
  case SymbolTag::AND:
  case SymbolTag::OR: {
    // A child of the controlling value decides (the cheapest counts); else
    // every child must.
    const bool controlling = g == SymbolTag::OR;
    std::uint32_t best = max_cost + 1;
    // Undecided siblings do no harm here: an AND with false children of costs 5 and 2 and one
    // undecided child is false at cost 2.
    for (std::uint64_t k = 0; k < n; ++k)
      if (known(k) && value(k).is_zero() != controlling)
        best = std::min(best, nodes_[kids[k]].cost);
    if (best <= max_cost) return decide(controlling ? 1 : 0, best);
    if (all_known()) return decide(controlling ? 0 : 1, sum(0, n));
    return i;
  }
  case SymbolTag::IFF:
  case SymbolTag::EQ:
  case SymbolTag::LEQ:
    if (n != 2 || !all_known()) return i;
    if (g == SymbolTag::LEQ) return decide(value(0) <= value(1) ? 1 : 0, sum(0, n));
    // IFF compares truth values, while EQ below compares the numbers themselves.
    if (g == SymbolTag::IFF)
      return decide(value(0).is_zero() == value(1).is_zero() ? 1 : 0, sum(0, n));
    return decide(value(0) == value(1) ? 1 : 0, sum(0, n));
  case SymbolTag::PLUS:
  case SymbolTag::TIMES: {
    // Every operand must be known, even beside a zero factor: 0 * y with y undecided stays
    // undecided. This matches justify, which takes the support of every operand.
    if (!all_known()) return i;
    QNumber a = value(0);
    for (std::uint64_t k = 1; k < n; ++k)
      if (g == SymbolTag::PLUS)
        a += value(k);
      else
        a *= value(k);
    return decide(a, sum(0, n));
  }
  case SymbolTag::DIVIDE: {
    // Division of rationals only; an integer quotient rounds.
    if (n != 2 || !all_known() || value(1).is_zero() ||
        TermManager::type_of(t) != tm.get_real_type())
      return i;
    QNumber a = value(0);
    a /= value(1);
    return decide(a, sum(0, n));
  }
  case SymbolTag::ITE:
    if (n != 3) return i;
    if (known(0)) {
      const std::uint64_t b = value(0).is_zero() ? 2 : 1;
      if (known(b)) return decide(QNumber(value(b)), sum(0, 1) + sum(b, b + 1));
      return i;
    }
    // With the condition undecided, equal branches still give the value, and the support then
    // comes from both branches instead of the condition.
    if (known(1) && known(2) && value(1) == value(2)) return decide(QNumber(value(1)), sum(1, 3));
    return i;
  default:
    return i;
  }
}

// Needs a term that eval has already decided under the current values, as the node is looked up
// without a check. The mark is set before descending, so a shared subterm is collected once.
void CTIGARStepLifter::justify(const Term_* t) {
  const std::size_t i = index_.find(t)->second;
  if (nodes_[i].justified != 0) return;
  nodes_[i].justified = 1;
  // Tested before the arity, in the same order as eval, so a valued variable ends the descent.
  // Inputs end it too but add nothing to the support.
  if (values_.count(t) != 0) {
    if (model_->is_statevar(t)) support_.insert(t);
    return;
  }
  const std::uint64_t n = t->get_arity();
  if (n == 0) {
    auto d = defs_.find(t);
    if (model_->is_nextstatevar(t) && d != defs_.end()) justify(d->second);
    return;
  }
  const TermManager& tm = *model_->get_term_manager();
  const SymbolTag::tag g = tm.get_tag(t->get_symbol());
  auto node = [&](std::uint64_t k) -> const Node& {
    return nodes_[index_.find(t->get_child(k))->second];
  };
  if (g == SymbolTag::AND || g == SymbolTag::OR) {
    const bool controlling = g == SymbolTag::OR;
    // A true AND or a false OR rests on all its children, so each one is justified.
    if (nodes_[i].value.is_zero() == controlling) {
      for (std::uint64_t k = 0; k < n; ++k)
        justify(t->get_child(k));
      return;
    }
    // One child of the controlling value is enough: one whose support is
    // already taken if there is one, else the one of the fewest state
    // variables.
    std::uint64_t pick = n;
    std::uint32_t best = 0;
    for (std::uint64_t k = 0; k < n; ++k) {
      const Node& c = node(k);
      if (c.known == 0 || c.value.is_zero() == controlling) continue;
      // A child already justified adds no new variable and so counts as free; on equal costs the
      // earlier child is kept.
      const std::uint32_t cost = c.justified != 0 ? 0 : c.cost;
      if (pick == n || cost < best) pick = k, best = cost;
    }
    if (pick < n) justify(t->get_child(pick));
    return;
  }
  if (g == SymbolTag::ITE && n == 3) {
    // Must choose the branch as eval did, since the other branch may be undecided.
    if (node(0).known != 0) {
      justify(t->get_child(0));
      justify(t->get_child(node(0).value.is_zero() ? 2 : 1));
    } else {
      justify(t->get_child(1));
      justify(t->get_child(2));
    }
    return;
  }
  // The remaining operators were decided from all their operands, so all of them belong to the
  // support.
  for (std::uint64_t k = 0; k < n; ++k)
    justify(t->get_child(k));
}

// index_ holds positions in nodes_, so the two are cleared together. vars_ gets one entry per
// literal of cube, null included, to stay aligned with it for lift.
void CTIGARStepLifter::read_values(const Cube& cube, const Cube& inputs) {
  values_.clear();
  index_.clear();
  nodes_.clear();
  support_.clear();
  vars_.clear();
  for (TheoryLit l : inputs)
    read_value(l);
  for (TheoryLit l : cube)
    vars_.push_back(read_value(l));
}

// False also means undecided, so a failed test for true does not show that the term is false.
bool CTIGARStepLifter::decided(const Term_* t, bool truth) {
  const Node& v = nodes_[eval(t, 0)];
  return v.known != 0 && v.value.is_zero() != truth;
}

bool CTIGARStepLifter::step_meets(const Cube& cube, const Cube& inputs, const Term_* now,
                                  const Cube& target) {
  read_values(cube, inputs);
  // Every variable valued: the transition relation is evaluated at one
  // state, one choice of the inputs and the successor the definitions give.
  if (values_.size() != model_->statevars().size() + model_->inputs().size()) return false;
  // A conjunct that supplied a definition holds by construction once its value is known; this test
  // is about the other conjuncts, among them a second definition of the same variable.
  if (!decided(trans_, true) || (now != nullptr && !decided(now, true))) return false;
  return std::all_of(target.begin(), target.end(),
                     [&](TheoryLit l) { return decided(l.atom(), !l.negated()); });
}

// With x' = x + i, the state x = 3, y = 5, the input i = 1 and the target x' = 4, the sum
// evaluates to 4, the support is x alone, and out becomes x = 3. On false, out is left as it was.
// It must not be the same object as cube, which is read after out is cleared.
bool CTIGARStepLifter::lift(const Cube& cube, const Cube& inputs, const Cube* target,
                            const Term_* prop, Cube* out) {
  read_values(cube, inputs);
  // The literals whose values must be decided, and those values.
  if (target != nullptr) {
    // All literals are checked before the first is justified, because justify relies on decided
    // nodes. The supports then gather in one set, so a later literal can reuse what an earlier one
    // took.
    for (TheoryLit l : *target)
      if (!decided(l.atom(), !l.negated())) return false;
    for (TheoryLit l : *target)
      justify(l.atom());
  } else {
    if (!decided(prop, false)) return false;
    justify(prop);
  }
  out->clear();
  // A literal that read_value could not turn into a value is kept, since nothing shows that the
  // step does not depend on it.
  for (std::size_t k = 0; k < cube.size(); ++k)
    if (vars_[k] == nullptr || support_.count(vars_[k]) != 0) out->push_back(cube[k]);
  return true;
}

} // namespace qrx::ic3
