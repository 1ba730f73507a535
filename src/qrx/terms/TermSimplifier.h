// The slot through which a term manager offers every new application to a
// simplifier. The manager holds a pointer and never owns or deletes it:
//
//   struct Mine : qrx::TermSimplifier {
//     const qrx::Term_* operator()(const qrx::Symbol* s,
//                                  const std::vector<const qrx::Term_*>& args) override;
//   };
//   Mine simpl;
//   tm.set_simplifier(&simpl);
//   tm.set_simplification(true);   // make_term now asks simpl first
//
// The call answers the term to use for the application of s to args, or
// null to let the term manager make the plain application in its bank.
#pragma once

#include <vector>

namespace qrx {

class Symbol;
class Term_;

class TermSimplifier {
public:
  virtual ~TermSimplifier() = default;
  virtual const Term_* operator()(const Symbol* s, const std::vector<const Term_*>& args) = 0;
};

} // namespace qrx
