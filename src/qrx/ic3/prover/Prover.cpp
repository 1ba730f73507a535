// What every prover shares: literals and conjuncts of terms, the statistics'
// values as text, and the error of a solver query left undecided.
#include "qrx/ic3/prover/Prover.h"

#include <sstream>

namespace qrx::ic3 {

namespace {

// The fixed format and the precision affect floating-point values only: 1.5 becomes "1.500", while
// the integer 7 stays "7".
template <class T> void append_stat(Prover::Stats& stats, const std::string& name, T value) {
  std::ostringstream out;
  out.setf(std::ios::fixed, std::ios::floatfield);
  out.precision(3);
  out << value;
  stats.emplace_back(name, out.str());
}

} // namespace

// Each negation flips the sign, so not (not a) gives a unnegated and not (not (not a)) gives a
// negated.
TheoryLit literal_of(const TermManager& tm, const Term_* t) {
  bool negated = false;
  while (tm.get_tag(t->get_symbol()) == SymbolTag::NOT) {
    t = t->get_child(0);
    negated = !negated;
  }
  return TheoryLit(t, negated);
}

// Children are pushed last to first so that the first is popped first: ((a and b) and c) appends
// a, b, c. A conjunct that occurs twice is appended twice.
void split_conjuncts(const TermManager& tm, const Term_* t, std::vector<const Term_*>& out) {
  std::vector<const Term_*> stack{t};
  while (!stack.empty()) {
    const Term_* u = stack.back();
    stack.pop_back();
    if (tm.get_tag(u->get_symbol()) == SymbolTag::AND) {
      for (std::uint64_t i = u->get_arity(); i-- > 0;)
        stack.push_back(u->get_child(i));
    } else {
      out.push_back(u);
    }
  }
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

// Only 1 (satisfiable) and 0 (unsatisfiable) count as answers; throwing on anything else keeps an
// undecided query from being read as unsatisfiable.
bool decided_sat(int answer, const char* query) {
  if (answer == 1 || answer == 0) return answer == 1;
  throw Prover::error(std::string("unknown: the solver left ") + query + " undecided",
                      QRX_IC3_NO_ANSWER);
}

// Builds the error without throwing it; the caller throws, as IC3QrxSolver::solve does. Both
// "unknown (limit)" and "limit" end the message with "(limit)".
Prover::error undecided_query(const std::string& reason) {
  // "unknown (R)" is the solver's form: its "unknown" is the proof's too.
  const std::string prefix = "unknown ";
  const std::string why = reason.rfind(prefix, 0) == 0 ? reason.substr(prefix.size()) : reason;
  const bool bracketed = !why.empty() && why.front() == '(';
  return Prover::error("unknown: the solver left a query undecided " +
                           (bracketed ? why : "(" + why + ")"),
                       QRX_IC3_NO_ANSWER);
}

} // namespace qrx::ic3
