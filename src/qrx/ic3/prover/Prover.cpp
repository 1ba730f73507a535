#include "qrx/ic3/prover/Prover.h"

#include <sstream>

namespace qrx::ic3 {

namespace {

template <class T> void append_stat(Prover::Stats& stats, const std::string& name, T value) {
  std::ostringstream out;
  out.setf(std::ios::fixed, std::ios::floatfield);
  out.precision(3);
  out << value;
  stats.emplace_back(name, out.str());
}

} // namespace

TheoryLit literal_of(const TermManager& tm, const Term_* t) {
  bool negated = false;
  while (tm.get_tag(t->get_symbol()) == SymbolTag::NOT) {
    t = t->get_child(0);
    negated = !negated;
  }
  return TheoryLit(t, negated);
}

void add_stat(Prover::Stats& stats, const std::string& name, int value) {
  append_stat(stats, name, value);
}

void add_stat(Prover::Stats& stats, const std::string& name, unsigned long value) {
  append_stat(stats, name, value);
}

void add_stat(Prover::Stats& stats, const std::string& name, double value) {
  append_stat(stats, name, value);
}

} // namespace qrx::ic3
