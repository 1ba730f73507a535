#include "qrx/ic3/smt/SmtCube.h"

#include "qrx/ic3/prover/Prover.h"

namespace qrx::ic3 {

const Term_* literal_term(TermManager& tm, TheoryLit l) {
  return l.negated() ? tm.make_not(l.atom()) : l.atom();
}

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
    const Term_* atom = l.atom();
    if (TermManager::type_of(atom) != tm.get_bool_type() ||
        tm.is_bool_connective(atom->get_symbol()))
      return false;
    if (to_current) l = TheoryLit(model.cur(atom), l.negated());
    out.push_back(l);
  }
  return true;
}

} // namespace qrx::ic3
