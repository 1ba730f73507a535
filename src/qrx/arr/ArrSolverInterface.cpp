// The array solver's refusal of array atoms.
#include "qrx/arr/ArrSolverInterface.h"

#include "qrx/terms/TermManager.h"

namespace qrx {

ArrSolverInterface::ArrSolverInterface(Configuration::Theory::Arr* config, TermManager* tm,
                                       EufSolverInterface* euf)
    : TheorySolver(tm), config(config), euf(euf) {}

std::pair<bool, bool> ArrSolverInterface::tell_atom(const Term_* atom) {
  TermManager* tm = term_manager;
  const Term_* hit =
      scan.find(atom, [tm](const Term_* t) { return tm->is_array_type(TermManager::type_of(t)); });
  if (hit != nullptr)
    throw error("array theory solver not available: array atoms are not supported yet");
  return {false, false};
}

} // namespace qrx
