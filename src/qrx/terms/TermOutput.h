// Stream manipulators that write terms into logs and messages:
//
//   out << qrx::outterm(tm, t);                  // one term
//   out << qrx::outtermlist(tm, terms);          // "[ a b ]"
//   out << qrx::outtermset(tm, set);             // "{ a b }", in the set's order
//   out << qrx::outtermmap(tm, map);             // "{ (a, b) (c, d) }"
//
// A null term is written "<NULL>". A term is written in the term's own full
// text (Term_::to_str: the symbol name, and for an application the
// parenthesised arguments); outshallowterm writes the same text. Each
// manipulator borrows the manager and the terms for one output expression.
#pragma once

#include "qrx/terms/TermManager.h"

#include <iosfwd>
#include <vector>

namespace qrx {

struct outterm {
  outterm(const TermManager& m, const Term_* t) : tm(m), term(t) {}
  const TermManager& tm; // the manager of the term
  const Term_* term;     // the term, or null
};

struct outshallowterm {
  outshallowterm(const TermManager& m, const Term_* t) : tm(m), term(t) {}
  const TermManager& tm; // the manager of the term
  const Term_* term;     // the term, or null
};

struct outtermlist {
  outtermlist(const TermManager& m, const std::vector<const Term_*>& l) : tm(m), terms(l) {}
  const TermManager& tm;                  // the manager of the terms
  const std::vector<const Term_*>& terms; // written in order
};

struct outtermset {
  outtermset(const TermManager& m, const hsh::HashSet<const Term_*>& s) : tm(m), terms(s) {}
  const TermManager& tm;                   // the manager of the terms
  const hsh::HashSet<const Term_*>& terms; // written in the set's iteration order
};

struct outtermmap {
  outtermmap(const TermManager& m, const TermManager::TermMap& t) : tm(m), terms(t) {}
  const TermManager& tm;             // the manager of the terms
  const TermManager::TermMap& terms; // written in the map's iteration order
};

std::ostream& operator<<(std::ostream& out, const outterm& o);
std::ostream& operator<<(std::ostream& out, const outshallowterm& o);
std::ostream& operator<<(std::ostream& out, const outtermlist& o);
std::ostream& operator<<(std::ostream& out, const outtermset& o);
std::ostream& operator<<(std::ostream& out, const outtermmap& o);

} // namespace qrx
