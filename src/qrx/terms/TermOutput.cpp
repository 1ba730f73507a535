// The term manipulators: one term in its full text ("<NULL>" for none),
// and lists, sets and maps of terms between brackets or braces.
#include "qrx/terms/TermOutput.h"

#include <ostream>

namespace qrx {

std::ostream& operator<<(std::ostream& out, const outterm& o) {
  if (o.term == nullptr) return out << "<NULL>";
  return out << o.term->to_str();
}

std::ostream& operator<<(std::ostream& out, const outshallowterm& o) {
  return out << outterm(o.tm, o.term);
}

std::ostream& operator<<(std::ostream& out, const outtermlist& o) {
  out << "[ ";
  for (const Term_* t : o.terms)
    out << outterm(o.tm, t) << ' ';
  return out << "]";
}

std::ostream& operator<<(std::ostream& out, const outtermset& o) {
  out << "{ ";
  for (const Term_* t : o.terms)
    out << outterm(o.tm, t) << ' ';
  return out << "}";
}

std::ostream& operator<<(std::ostream& out, const outtermmap& o) {
  out << "{ ";
  for (const auto& [key, value] : o.terms)
    out << '(' << outterm(o.tm, key) << ", " << outterm(o.tm, value) << ") ";
  return out << "}";
}

} // namespace qrx
