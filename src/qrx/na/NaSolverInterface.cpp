// The non-linear solver's refusal of non-linear atoms.
#include "qrx/na/NaSolverInterface.h"

#include "qrx/terms/TermManager.h"

namespace qrx {

NaSolverInterface::NaSolverInterface(Configuration::Theory::Na* config, TermManager* tm,
                                     LaSolverInterface* la)
    : TheorySolver(tm), config(config), la(la) {}

bool NaSolverInterface::is_nonlinear(const Term_* t) const {
  const TermManager* tm = term_manager;
  const Symbol* s = t->get_symbol();
  switch (tm->get_tag(s)) {
  case SymbolTag::TIMES:
    return t->get_arity() == 2 && !tm->is_number(t->get_child(0)->get_symbol()) &&
           !tm->is_number(t->get_child(1)->get_symbol());
  case SymbolTag::DIVIDE:
    return t->get_arity() == 2 && !tm->is_number(t->get_child(1)->get_symbol());
  case SymbolTag::EXP:
  case SymbolTag::SIN:
  case SymbolTag::LOG:
  case SymbolTag::POW:
  case SymbolTag::ASIN:
  case SymbolTag::PI:
    return true;
  default:
    return false;
  }
}

std::pair<bool, bool> NaSolverInterface::tell_atom(const Term_* atom) {
  if (scan.find(atom, [this](const Term_* t) { return is_nonlinear(t); }) != nullptr)
    throw error("non-linear arithmetic solver not available: non-linear atoms are not "
                "supported yet");
  return {false, false};
}

} // namespace qrx
