// Building lemma clauses against the current model.
#include "qrx/na/AxiomsProvider.h"

#include "qrx/terms/NoSimplification.h"
#include "qrx/terms/TermManager.h"

namespace qrx::na {

void LemmaBuilder::lit(const Term_* atom, bool negated) {
  const bool is_true = atom == tm->get_true_term();
  const bool is_false = atom == tm->get_false_term();
  if (is_true || is_false) {
    // A plain true atom and a negated false atom are both true literals, hence the comparison with
    // negated; the other two combinations add nothing to the clause.
    if (is_true != negated) void_ = true;
    return;
  }
  lits.emplace_back(atom, negated);
}

// Only tallies the outcome for holds to judge later. A test counts even when lit dropped its
// literal as constant.
void LemmaBuilder::test(const Term_* u, const Term_* v, CmpOp op, bool want) {
  if (!check) return;
  ++tests;
  const lbool r = ev->cmp_model(u, v, op, false);
  if (r == l_Undef)
    ++undefined;
  else if ((r == l_True) != want)
    failed = true;
}

void LemmaBuilder::leq(const Term_* u, const Term_* v, bool negated, bool with_test) {
  lit(tm->make_leq(u, v), negated);
  // u <= v is false exactly when u > v, so a plain literal wants GT true and a negated one wants
  // it false.
  if (with_test) test(u, v, CmpOp::GT, !negated);
}

void LemmaBuilder::eq(const Term_* u, const Term_* v, bool negated, bool with_test) {
  lit(tm->make_equal(u, v), negated);
  if (with_test) test(u, v, CmpOp::EQ, negated);
}

bool LemmaBuilder::holds() const {
  if (void_) return false;
  if (!check) return true;
  if (failed || undefined > 1) return false;
  // One undefined test beside a met one passes; an undefined test standing alone passes only with
  // strict_single off.
  return !(undefined == 1 && tests == 1 && strict_single);
}

const Term_* AxiomsProvider::make_mul(const Term_* a, const Term_* b) {
  NoSimplification plain(tm);
  return tm->make_times(a, b);
}

// Turns 3*x + y into -3*x + -1*y. The done map ensures that a summand shared by several sums is
// negated once.
const Term_* AxiomsProvider::make_neg(const Term_* t) {
  // Post-order over the sums, without recursion: a sum is negated
  // summand by summand.
  hsh::HashMap<const Term_*, const Term_*> done;
  std::vector<std::pair<const Term_*, bool>> stack{{t, false}};
  while (!stack.empty()) {
    auto [u, expanded] = stack.back();
    stack.pop_back();
    if (done.count(u) != 0) continue;
    const SymbolTag::tag tag = tm->get_tag(u->get_symbol());
    if (tag == SymbolTag::PLUS) {
      if (!expanded) {
        // The sum goes back beneath its children, so both negations are in done when it is popped
        // again.
        stack.emplace_back(u, true);
        stack.emplace_back(u->get_child(1), false);
        stack.emplace_back(u->get_child(0), false);
        continue;
      }
      done[u] = tm->make_plus(done[u->get_child(0)], done[u->get_child(1)]);
    } else if (tag == SymbolTag::TIMES && tm->is_number(u->get_child(0)->get_symbol())) {
      QNumber c;
      tm->is_number(u->get_child(0)->get_symbol(), &c);
      done[u] = make_mul(tm->make_number(-c), u->get_child(1));
    } else {
      done[u] = tm->make_times(tm->make_number(-1), u);
    }
  }
  return done[t];
}

} // namespace qrx::na
