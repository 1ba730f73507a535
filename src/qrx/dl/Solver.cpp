/*
 * Turns bounds into edges of the constraint graph and forwards activation, checks and lemmas to
 * it. A bound has to be told before it can be pushed: the set of told ids filters every later
 * push, pop and retraction, so ids that belong elsewhere pass through without effect. Pushing does
 * not report a conflict; check does, and its verdict is remembered until a pop or the next check.
 * Lemmas come out of the graph as terms and are split here into signed literals.
 */
#include "qrx/dl/Solver.h"

#include "qrx/infrastructure/Logger.h"
#include "qrx/la/Equation.h"
#include "qrx/terms/TermBank.h"
#include "qrx/terms/TermManager.h"

#include <ostream>

namespace qrx::dl {

// The graph works with the same mapper and term manager. The solver's own pointers are borrowed,
// as its destructor frees none of them.
Solver::Solver(const Configuration::Theory::La* opts, la::LinearTermMapper* mapper, TermManager* tm)
    : opts_(opts), tm_(tm), graph_(opts, mapper, tm) {}

Solver::~Solver() = default;

void Solver::set_logger(Logger* l) {
  logger_ = l;
  graph_.set_logger(l);
}

void Solver::do_tell_bound(int c, int var, const la::Equation* eq, const la::DNumber& b, int kind) {
  // A disequality's halves p − n > b and p − n < b together form a cycle
  // of weight −2δ that would fail every check; the simplex decides it.
  if (kind == DISEQ) return;
  int p = -1, n = -1;
  if (eq != nullptr) {
    // Only the sign of a coefficient is read, not its size, so the equation must have the form p −
    // n with one monomial of each sign.
    for (const la::Equation::VarCoeff& m : eq->monomials())
      (m.coeff.sign() < 0 ? n : p) = m.var;
  } else {
    p = var;
    // Node 0 stands for the constant 0, so var <= b becomes the edge 0 -> var with weight b.
    n = 0;
  }
  // An edge can only state an upper bound, so a lower bound is turned round: p − n >= 3 becomes n
  // − p <= −3, the edge p -> n with weight −3.
  const la::DNumber minus_b = b * QNumber(-1);
  Edge first, second;
  bool pair = false;
  switch (kind) {
  case UPPER:
    first = Edge(n, p, b, c);
    graph_.tell_edge(c, first);
    break;
  case LOWER:
    first = Edge(p, n, minus_b, c);
    graph_.tell_edge(c, first);
    break;
  default:
    first = Edge(n, p, b, c);
    second = Edge(p, n, minus_b, c);
    graph_.tell_bi_edge(c, first, second);
    pair = true;
    break;
  }
  if (logger_ != nullptr && logger_->enabled(log_level_, "DL")) {
    Logger& log = (*logger_)("DL") << loglevel(log_level_) << "DL - "
                                   << "tell constraint: " << c << " -- " << first.to_str();
    if (pair) log << ", " << second.to_str();
    log << endlog;
  }
  constraints_.insert(c);
}

void Solver::retract_bound(int c) {
  if (constraints_.count(c) == 0) return;
  // If the graph refuses the retraction, the id stays in the set and the constraint still counts
  // as owned.
  if (!graph_.retract_edge(c)) return;
  constraints_.erase(c);
  if (logger_ != nullptr)
    (*logger_)("DL") << loglevel(log_level_) << "DL - "
                     << "retract constraint: " << c << endlog;
}

bool Solver::push_constraint(int c) {
  // A constraint the graph does not hold, such as a disequality, is accepted without effect.
  if (constraints_.count(c) == 0) return true;
  graph_.push_edge(c);
  if (logger_ != nullptr)
    (*logger_)("DL") << loglevel(log_level_ + 2) << "DL - "
                     << "push constraint: " << c << endlog;
  return true;
}

void Solver::pop_constraint(int c) {
  if (constraints_.count(c) == 0) return;
  graph_.pop_edge(c);
  if (logger_ != nullptr)
    (*logger_)("DL") << loglevel(log_level_ + 2) << "DL - "
                     << "pop constraint: " << c << endlog;
  // Taking an edge away may break the negative cycle, so the old verdict no longer holds. A pop of
  // an unowned id returns earlier and leaves it standing.
  unsat_ = false;
}

bool Solver::check(bool approx) {
  const bool ok = graph_.check(approx);
  unsat_ = !ok;
  if (logger_ != nullptr)
    (*logger_)("DL") << loglevel(log_level_ + 1) << "DL - "
                     << "check: " << (ok ? "sat" : "unsat") << endlog;
  return ok;
}

bool Solver::get_conflict_set(std::vector<int>* out) {
  const bool ok = graph_.get_conflict_set(out);
  if (logger_ != nullptr) {
    Logger& log = (*logger_)("DL") << loglevel(log_level_) << "DL - "
                                   << "conflict set: { ";
    for (int c : *out)
      log << c << " ";
    log << "}" << endlog;
  }
  return ok;
}

TheoryLemmaInfo Solver::get_lemma(std::vector<TheoryLit>& out) {
  Graph::Lemma l = graph_.get_next_lemma();
  out.clear();
  for (const Term_* t : l.literals) {
    // Only the outermost negation is stripped. The literal of a strict implied bound is itself a
    // negated <= atom, so it too comes out as that atom with a negative sign.
    if (tm_->get_tag(t->get_symbol()) == SymbolTag::NOT)
      out.emplace_back(t->get_child(0), true);
    else
      out.emplace_back(t, false);
  }
  TheoryLemmaInfo info;
  info.handle = const_cast<Term_*>(l.clause);
  info.flags = tl_permanent | tl_no_interface_scan | tl_itp_groups;
  return info;
}

void Solver::dump_debug_status(std::ostream& out) const {
  // "sat" is also shown before the first check and after a pop, when no verdict is known.
  out << "DL - last status: " << (unsat_ ? "unsat" : "sat") << "\n";
  graph_.dump_debug_status(out);
}

} // namespace qrx::dl
