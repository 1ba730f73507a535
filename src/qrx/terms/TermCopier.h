// The copier behind a term manager's copy operations: it rebuilds terms,
// symbols and types of a source manager in a destination manager through
// the destination's own makers, so that the copies are hash-consed, checked
// and simplified as the destination's switches say. One copier serves one
// copy operation and remembers what it has translated:
//
//   qrx::TermManager::TermMap none;
//   qrx::TermCopier copier(&dest, &src, none);
//   std::vector<bool> marks;
//   const qrx::Term_* t2 = copier.copy(t, marks);   // a term of dest
//
// Interpreted and parametric symbols become the destination's symbols of
// the same operator and parameters; every other symbol is matched by name
// (a bound variable, a number or a user symbol is made there when absent).
// Errors of the destination's makers pass through; what was made stays.
#pragma once

#include "qrx/terms/TermManager.h"

#include <vector>

namespace qrx {

class TermCopier {
public:
  TermCopier(TermManager* dest, const TermManager* src, const TermManager::TermMap& subst);
  TermCopier(const TermCopier&) = delete;
  TermCopier& operator=(const TermCopier&) = delete;

  // The destination term of a source term; marks (two bits per source term
  // identifier) are clear before and after.
  const Term_* copy(const Term_* t, std::vector<bool>& marks);
  // The walk's step before (before = true) and after the arguments of t:
  // 1 when the arguments are not to be visited (t is substituted), else 2.
  int visit(const Term_* t, bool before);
  const Symbol* copy_symbol(const Symbol* s);
  const Type* copy_type(const Type* t);

private:
  // The destination's symbol of an interpreted or parametric operator, or
  // null for the symbols matched by name.
  const Symbol* copy_operator(const Symbol* s);
  const Symbol* copy_by_name(const Symbol* s);

  TermManager* dest_;                                  // where the copies are made
  TypeUniverse* dest_universe_;                        // its type universe
  const TermManager* src_;                             // owner of what is copied
  TypeUniverse* src_universe_;                         // its type universe
  const TermManager::TermMap& subst_;                  // source term -> destination term
  TermManager::TermMap terms_;                         // source term -> its copy
  hsh::HashMap<const Type*, const Type*> types_;       // source type -> its copy
  hsh::HashMap<const Symbol*, const Symbol*> symbols_; // source symbol -> its copy
  std::vector<const Term_*> args_;                     // the copied arguments of a term
};

} // namespace qrx
