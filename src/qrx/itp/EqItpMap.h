// The record of split interface equalities: an equality between an
// A-local and a B-local term, split through a term both sides may use,
// maps to its A-side term, B-side term and shared term. While a theory
// atom classifier is attached, every recorded split is told to it as an
// A atom (a_term = c_term) and a B atom (b_term = c_term).
//
//   qrx::itp::EqItpMap map(&tm);
//   map.set_classifier(&tc);
//   map.insert(eq, {a_side, b_side, shared});
#pragma once

#include "qrx/infrastructure/Hashtable.h"
#include "qrx/terms/TermBank.h"

namespace qrx {

class TermManager;

namespace itp {

class TheoryAtomClassifier;

struct EqItpInfo {
  const Term_* a_term = nullptr;
  const Term_* b_term = nullptr;
  const Term_* c_term = nullptr;
};

class EqItpMap {
public:
  explicit EqItpMap(TermManager* tm) : tm_(tm) {}

  void insert(const Term_* eq, const EqItpInfo& info);
  void set_classifier(TheoryAtomClassifier* c);
  void debug_dump() const;

  hsh::HashMap<const Term_*, EqItpInfo> entries;

private:
  void tell(const EqItpInfo& info);

  TermManager* tm_;
  TheoryAtomClassifier* classifier_ = nullptr;
};

} // namespace itp
} // namespace qrx
