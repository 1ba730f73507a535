// The values the initial formula forces: conjuncts read into fixed values of
// variables until nothing more is fixed, a small evaluator of Boolean and
// arithmetic terms over them, and the test that a cube holds no initial
// state.
#include "qrx/ic3/core/InitValues.h"

#include "qrx/ic3/prover/Prover.h"

namespace qrx::ic3 {

// The three containers empty together because each is derived from the one before: values_ from
// conjuncts_, atoms_ from values_.
void InitValues::clear() {
  conjuncts_.clear();
  values_.clear();
  atoms_.clear();
}

void InitValues::add(const TermManager& tm, const Term_* f) {
  split_conjuncts(tm, f, conjuncts_);
  // Runs over all conjuncts gathered so far, since a new formula may supply the value an earlier
  // conjunct was waiting for.
  propagate(tm);
}

void InitValues::propagate(const TermManager& tm) {
  // A cached "unknown" may become decided once more variables are fixed, so cached atom results
  // can't outlive a propagation.
  atoms_.clear();
  const auto fix = [&](const Term_* v, const Value& x) {
    if (x.kind == 0 || v->get_arity() != 0 || !tm.is_constant(v->get_symbol())) return false;
    // The first value stays. If x = 0 and x = 1 are both conjuncts, no state meets them, so
    // excluding a cube by either value is still right. True is returned just for a new entry,
    // which is what ends the loop below.
    return values_.insert({v, x}).second;
  };
  bool changed = true;
  // Repeats because conjunct order is arbitrary: with y = x before x = 0, the first pass fixes x
  // to 0 and the second y to 0.
  while (changed) {
    changed = false;
    for (const Term_* c : conjuncts_) {
      const TheoryLit l = literal_of(tm, c);
      const Term_* a = l.atom();
      if (a->get_arity() == 0) {
        if (TermManager::type_of(a) == tm.get_bool_type()) {
          Value x;
          x.kind = 1;
          x.truth = !l.negated();
          changed |= fix(a, x);
        }
        continue;
      }
      const SymbolTag::tag tag = tm.get_tag(a->get_symbol());
      if (l.negated() || a->get_arity() != 2 || (tag != SymbolTag::EQ && tag != SymbolTag::IFF))
        continue;
      for (int side = 0; side < 2; ++side) {
        const Term_* v = a->get_child(static_cast<std::uint64_t>(side));
        if (values_.count(v) != 0) continue;
        changed |= fix(v, eval(tm, a->get_child(static_cast<std::uint64_t>(1 - side))));
      }
    }
  }
}

// Kind 0 in the result means undecided, not false; callers must test kind before reading truth or
// number.
InitValues::Value InitValues::eval(const TermManager& tm, const Term_* t) const {
  Value r;
  const Symbol* s = t->get_symbol();
  const std::uint64_t n = t->get_arity();
  if (t == tm.get_true_term() || t == tm.get_false_term()) {
    r.kind = 1;
    r.truth = t == tm.get_true_term();
    return r;
  }
  if (n == 0) {
    if (tm.is_number(s, &r.number)) {
      r.kind = 2;
      return r;
    }
    auto it = values_.find(t);
    return it != values_.end() ? it->second : r;
  }
  std::vector<Value> args;
  args.reserve(n);
  bool known = true;
  for (std::uint64_t i = 0; i < n; ++i) {
    args.push_back(eval(tm, t->get_child(i)));
    known = known && args.back().kind != 0;
  }
  switch (tm.get_tag(s)) {
  case SymbolTag::NOT:
    if (known && args[0].kind == 1) {
      r.kind = 1;
      r.truth = !args[0].truth;
    }
    return r;
  case SymbolTag::AND:
  case SymbolTag::OR: {
    // A false argument decides a conjunction, a true one a disjunction.
    const bool conj = tm.get_tag(s) == SymbolTag::AND;
    for (const Value& a : args)
      if (a.kind == 1 && a.truth != conj) {
        r.kind = 1;
        r.truth = !conj;
        return r;
      }
    if (known) {
      r.kind = 1;
      r.truth = conj;
    }
    return r;
  }
  case SymbolTag::ITE:
    // Handled before the check that all arguments are known: the branch not taken may stay
    // undecided.
    if (args[0].kind == 1) return args[args[0].truth ? 1 : 2];
    return r;
  default:
    break;
  }
  if (!known) return r;
  switch (tm.get_tag(s)) {
  case SymbolTag::IFF:
  case SymbolTag::EQ:
    if (n != 2 || args[0].kind != args[1].kind) return r;
    r.kind = 1;
    r.truth = args[0].kind == 1 ? args[0].truth == args[1].truth : args[0].number == args[1].number;
    return r;
  case SymbolTag::LEQ:
    if (n != 2 || args[0].kind != 2 || args[1].kind != 2) return r;
    r.kind = 1;
    r.truth = args[0].number <= args[1].number;
    return r;
  case SymbolTag::PLUS:
  case SymbolTag::TIMES: {
    const bool plus = tm.get_tag(s) == SymbolTag::PLUS;
    r.number = plus ? QNumber(0) : QNumber(1);
    for (const Value& a : args) {
      // A fresh Value drops the partial sum or product.
      if (a.kind != 2) return Value();
      if (plus)
        r.number += a.number;
      else
        r.number *= a.number;
    }
    r.kind = 2;
    return r;
  }
  default:
    return r;
  }
}

bool InitValues::excludes(const TermManager& tm, const std::vector<TheoryLit>& cube) {
  if (values_.empty()) return false;
  for (TheoryLit l : cube) {
    // Keyed by atom, so a literal and its negation share one evaluation; 2 stays stored if the
    // atom is undecided.
    auto [it, fresh] = atoms_.insert({l.atom(), 2});
    if (fresh) {
      const Value v = eval(tm, l.atom());
      if (v.kind == 1) it->second = v.truth ? 1 : 0;
    }
    // With x fixed to 0, atom x = 1 caches 0: the positive literal is false and excludes the cube,
    // while its negation holds and the scan goes on.
    if (it->second != 2 && (it->second == 1) == l.negated()) return true;
  }
  return false;
}

} // namespace qrx::ic3
