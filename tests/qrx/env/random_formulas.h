// Random quantifier-free formulas for the differential tests of the solver
// environment. Each formula is built twice from the same random choices: as
// a term of a qrx term manager, through the term makers, and as SMT-LIB 2
// text written here operator by operator, so that an oracle reads the
// formula without going through any part of the solver.
//
//   qrx_test::FormulaGenerator gen(qrx_test::Logic::QF_BV, seed);
//   qrx_test::RandomFormula f = gen.next(tm);    // f.term in tm, f.script() for z3
//   qrx_test::z3_answer(f.script());             // 1 sat, 0 unsat, -1 unknown
//
// Logics and what their formulas contain:
// - QF_UF: an uninterpreted sort U, constants of U and Bool, f: U -> U,
//   g: U U -> U, p: U -> Bool, equalities, term if-then-else;
// - QF_LRA, QF_LIA: linear sums over four Real (Int) constants with small
//   coefficients, compared with <=, <, >=, >, =, and for the integers also
//   congruence modulo 2 to 5; the integers are bounded;
// - QF_BV: terms of one width (4 or 8) over the bit-vector operators,
//   including division and remainder by possibly zero divisors, shifts,
//   extraction with extension, concatenation and rotation;
// - QF_UFLIA, QF_UFLRA: the linear atoms of QF_LIA (QF_LRA) whose leaves
//   may also be applications f(x), g(x, y) of uninterpreted functions over
//   the arithmetic sort, beside atoms p(t) and equalities between such
//   applications, so that the theories share terms;
// - QF_UFBV: the bit-vector terms of QF_BV whose leaves may also be
//   applications f(x), g(x, y) of uninterpreted functions over the
//   bit-vector sort, beside atoms p(t) and equalities between such
//   applications;
// - QF_AX: arrays from an uninterpreted index sort I to an element sort E,
//   built by store and if-then-else over three array constants, read by
//   select, compared as elements, indices and whole arrays;
// - QF_AUFLIA: the formulas of QF_UFLIA whose leaves may also be reads of
//   integer arrays (store chains over three array constants), bounded like
//   the constants, beside equalities between arrays;
// - QF_FP: terms of one small format over the rounding operators (every
//   rounding mode), negation, absolute value, square root, rounding to an
//   integral, conversion from constants of a second format, the
//   comparisons and the classification predicates.
// The Boolean skeleton is a conjunction of clauses whose literals are atoms
// from a shared pool, their negations, or small combinations of two atoms
// (equivalence, exclusive or, implication, if-then-else). Generation is
// deterministic: the same logic and seed give the same formulas.
#pragma once

#include "qrx/terms/TermManager.h"

#include <cstdint>
#include <string>
#include <vector>

namespace qrx_test {

enum class Logic {
  QF_UF,
  QF_LRA,
  QF_LIA,
  QF_BV,
  QF_FP,
  QF_UFLIA,
  QF_UFLRA,
  QF_UFBV,
  QF_AX,
  QF_AUFLIA
};

// "QF_UF", "QF_LRA", ...
const char* logic_name(Logic logic);

struct RandomFormula {
  Logic logic = Logic::QF_UF;
  const qrx::Term_* term = nullptr;
  // The declare-sort and declare-fun lines.
  std::string declarations;
  // The formula as an SMT-LIB term of sort Bool.
  std::string text;
  // The constants (not the functions), in declaration order.
  std::vector<const qrx::Term_*> constants;

  // set-logic, the declarations, the assertion, the extra lines, check-sat.
  std::string script(const std::string& extra = "") const;
};

class FormulaGenerator {
public:
  FormulaGenerator(Logic logic, std::uint64_t seed);
  // A new formula in tm; the symbols it declares are the same in every
  // formula of the logic, so a term manager can hold many of them.
  RandomFormula next(qrx::TermManager& tm);

  // The number of clauses of the next formulas (the default suits each
  // logic for an even sat/unsat mix).
  void set_clauses(int n) { clauses_ = n; }

private:
  struct Builder;
  std::uint64_t state_;
  Logic logic_;
  int clauses_;
};

// The SMT-LIB text of a model value of a constant of type `type`: true and
// false, integer and real numerals, bit-vector and floating-point literals.
// Empty when the value is none of those (values of uninterpreted sorts are
// written by pin_model_values).
std::string value_text(qrx::TermManager& tm, const qrx::Type* type, const qrx::Term_* value);

// The lines that fix each constant of f to its value: one assertion
// (= constant value) each; the values of an uninterpreted sort become
// fresh constants of that sort that are pairwise distinct, and array values
// (chains of writes over a constant array) become store chains over
// ((as const (Array I E)) v), their indices and elements written alike.
// values[i] is
// the value of f.constants[i]. Sets *unknown (when not null) to the text
// of the first value it cannot write; then the result is incomplete.
std::string pin_model_values(qrx::TermManager& tm, const RandomFormula& f,
                             const std::vector<const qrx::Term_*>& values,
                             std::string* unknown = nullptr);

// z3's answer on a script, in process: 1 sat, 0 unsat, -1 anything else
// (unknown, timeout after timeout_ms, or an error, whose text goes to
// *error when not null).
int z3_answer(const std::string& script, unsigned timeout_ms = 20000, std::string* error = nullptr);

} // namespace qrx_test
