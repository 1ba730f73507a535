#include "qrx/ic3/smt/SmtCube.h"

#include "qrx/ic3/prover/Prover.h"

namespace qrx::ic3 {

const Term_* literal_term(TermManager& tm, TheoryLit l) {
  return l.negated() ? tm.make_not(l.atom()) : l.atom();
}

namespace {

bool is_atom(const TermManager& tm, const Term_* a) {
  return TermManager::type_of(a) == tm.get_bool_type() && !tm.is_bool_connective(a->get_symbol());
}

} // namespace

bool conj_to_cube(ModelManager& model, const Term_* t, bool to_current,
                  std::vector<TheoryLit>& out) {
  TermManager& tm = *model.get_term_manager();
  std::vector<const Term_*> stack{t};
  hsh::HashSet<const Term_*> seen;
  while (!stack.empty()) {
    const Term_* cur = stack.back();
    stack.pop_back();
    if (!seen.insert(cur).second) continue;
    if (tm.get_tag(cur->get_symbol()) == SymbolTag::AND) {
      for (std::uint64_t i = cur->get_arity(); i-- > 0;)
        stack.push_back(cur->get_child(i));
      continue;
    }
    TheoryLit l = literal_of(tm, cur);
    if (!is_atom(tm, l.atom())) return false;
    if (to_current) {
      // The atom over state variables may simplify to a constant or a
      // connective: a true conjunct drops out, anything else is no literal.
      const Term_* a = model.cur(l.atom());
      l = literal_of(tm, l.negated() ? tm.make_not(a) : a);
      if (l.atom() == (l.negated() ? tm.get_false_term() : tm.get_true_term())) continue;
      if (!is_atom(tm, l.atom())) return false;
    }
    out.push_back(l);
  }
  return true;
}

} // namespace qrx::ic3
