// Split interface equalities and their announcement to the attached theory
// atom classifier.
#include "qrx/itp/EqItpMap.h"

#include "qrx/itp/TheoryAtomClassifier.h"
#include "qrx/terms/TermManager.h"
#include "qrx/terms/TermOutput.h"
#include "qrx/theory/TheoryEq.h"

#include <iostream>

namespace qrx::itp {

// Both halves go through the same c_term, so a_term = c_term and b_term = c_term together imply
// the split equality.
void EqItpMap::tell(const EqItpInfo& info) {
  classifier_->add_A_atom(make_interface_equality(tm_, info.a_term, info.c_term));
  classifier_->add_B_atom(make_interface_equality(tm_, info.b_term, info.c_term));
}

// A second insert for the same eq replaces its entry, and the new halves are announced too.
void EqItpMap::insert(const Term_* eq, const EqItpInfo& info) {
  entries[eq] = info;
  if (classifier_ != nullptr) tell(info);
}

void EqItpMap::set_classifier(TheoryAtomClassifier* c) {
  // Attaching the same classifier again must not announce every split twice.
  if (c == classifier_) return;
  classifier_ = c;
  if (c == nullptr) return;
  // Splits recorded before the attachment are announced here and later ones by insert, so either
  // may come first.
  for (const auto& e : entries)
    tell(e.second);
}

void EqItpMap::debug_dump() const {
  std::ostream& os = std::cout;
  os << "BEGING EQ ITP MAP\n";
  for (const auto& e : entries)
    os << outshallowterm(*tm_, e.first) << " ->"
       << "\n    A: " << outshallowterm(*tm_, e.second.a_term)
       << "\n    B: " << outshallowterm(*tm_, e.second.b_term)
       << "\n    C: " << outshallowterm(*tm_, e.second.c_term) << "\n";
  os << "END EQ ITP MAP" << std::endl;
}

} // namespace qrx::itp
