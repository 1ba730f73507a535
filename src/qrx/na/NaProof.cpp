// Trivial interpolants of non-linear lemmas, and the clause text.
#include "qrx/na/NaProof.h"

#include "qrx/itp/TheoryAtomClassifier.h"
#include "qrx/infrastructure/QNumber.h"
#include "qrx/terms/TermManager.h"

namespace qrx::na {

std::string clause_text(const Clause& c) {
  std::string s = "[ ";
  for (TheoryLit l : c) {
    if (l.negated())
      s += "(not " + l.atom()->to_str() + ")";
    else
      s += l.atom()->to_str();
    s += ' ';
  }
  return s + "]";
}

const Term_* Interpolator::get_interpolant(itp::TheoryAtomClassifier* c, NaProof* p) {
  return get_trivial_interpolant(c, p->clause);
}

namespace {

// The value of a term without uninterpreted symbols, built of numbers,
// sums, products and divisions by non-zero values; false when it has none
// of that form.
bool ground_value(TermManager* tm, const Term_* t, QNumber& out) {
  const Symbol* s = t->get_symbol();
  if (tm->is_number(s, &out)) return true;
  const SymbolTag::tag tag = tm->get_tag(s);
  if (tag != SymbolTag::PLUS && tag != SymbolTag::TIMES && tag != SymbolTag::DIVIDE) return false;
  if (t->get_arity() != 2) return false;
  QNumber a, b;
  if (!ground_value(tm, t->get_child(0), a) || !ground_value(tm, t->get_child(1), b)) return false;
  if (tag == SymbolTag::DIVIDE && b.is_zero()) return false;
  out = tag == SymbolTag::PLUS ? a + b : tag == SymbolTag::TIMES ? a * b : a / b;
  return true;
}

// 1 when the literal holds whatever the symbols' values, 0 when it never
// does, -1 when its atom is not a ground comparison of numbers.
int ground_truth(TermManager* tm, TheoryLit l) {
  const Term_* t = l.atom();
  const SymbolTag::tag tag = tm->get_tag(t->get_symbol());
  if ((tag != SymbolTag::LEQ && tag != SymbolTag::EQ) || t->get_arity() != 2) return -1;
  QNumber a, b;
  if (!ground_value(tm, t->get_child(0), a) || !ground_value(tm, t->get_child(1), b)) return -1;
  const bool holds = tag == SymbolTag::LEQ ? a <= b : a == b;
  return holds != l.negated() ? 1 : 0;
}

} // namespace

const Term_* Interpolator::get_trivial_interpolant(itp::TheoryAtomClassifier* c,
                                                   const Clause& clause) {
  using S = itp::TheoryAtomClassifier;
  // The side that holds every atom of cl; a mixed atom met while combining
  // is an error when mixed_throws.
  auto status_of = [&](const Clause& cl, bool mixed_throws) {
    S::status s = c->classify_atom(cl.front().atom());
    for (std::size_t i = 1; i < cl.size() && s != S::UNKNOWN && (mixed_throws || s != S::AB_MIXED);
         ++i) {
      s = S::get_common_status(s, c->classify_atom(cl[i].atom()));
      if (mixed_throws && s == S::AB_MIXED) throw error("uncolorable atom found in NA proof: ");
    }
    return s;
  };
  // The trivial interpolant of a clause one side holds, or null.
  auto coloured = [&](S::status s) -> const Term_* {
    if (s == S::A_LOCAL || s == S::AB_COMMON) return tm->get_false_term();
    if (s == S::B_LOCAL) return tm->get_true_term();
    return nullptr;
  };
  if (const Term_* t = coloured(status_of(clause, true))) return t;
  // A lemma over a product with a factor of numbers that was not folded
  // (term simplification off) has literals over ground atoms, held by the
  // side whose formula has them. The interpolant of any valid part of the
  // clause is one of the clause: a literal that never holds is left out,
  // and one that always holds is a valid part alone.
  Clause part;
  for (TheoryLit l : clause) {
    const int truth = ground_truth(tm, l);
    if (truth == 1) {
      part.assign(1, l);
      break;
    }
    if (truth == -1) part.push_back(l);
  }
  if (!part.empty() && part.size() < clause.size())
    if (const Term_* t = coloured(status_of(part, false))) return t;
  throw Exception("uncolorable NA lemma: ") << clause_text(clause);
}

} // namespace qrx::na
