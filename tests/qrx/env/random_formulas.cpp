/*
 * Builds random formulas in several logics, piece by piece in two forms, a solver term and its
 * SMT-LIB text, so that two solvers can be given the same problem. A call of next creates a
 * Builder, lets the routine for the logic declare constants and fill a pool of atoms, joins random
 * literals over that pool into clauses, and returns term, text and declarations together. The
 * random state lives in the generator and carries over between calls; the rest of the Builder
 * lasts for one formula. In the other direction, pin_model_values writes a model's values as
 * assertions over the formula's constants, and z3_answer runs a script and reads the verdict from
 * its output.
 */
#include "qrx/env/random_formulas.h"

#include <z3.h>

#include <gmp.h>
#include <map>
#include <memory>
#include <utility>

namespace qrx_test {

using qrx::QNumber;
using qrx::Term_;
using qrx::TermManager;
using qrx::Type;

namespace {

// A formula piece twice: the term and its SMT-LIB text.
struct E {
  // Both halves must mean the same. Whoever adds an operator has to add it to the term and to the
  // text, or the two solvers are asked different questions.
  const Term_* t;
  std::string s;
};

// With no arguments the result is still parenthesised, as in "(f)", so constants are written as
// bare names and do not go through here.
std::string app(const std::string& op, const std::vector<std::string>& args) {
  std::string r = "(" + op;
  for (const std::string& a : args)
    r += " " + a;
  return r + ")";
}

// SMT-LIB has no negative numerals, so -3 is written as the negation (- 3).
std::string int_text(const QNumber& n) {
  if (n.sign() < 0) return "(- " + (-n).to_str() + ")";
  return n.to_str();
}

// The sign is taken off first so that it wraps the whole value: -3/2 becomes (- (/ 3.0 2.0)) and 2
// becomes 2.0. The added .0 makes the parts decimals, which SMT-LIB reads as Real.
std::string real_text(const QNumber& q) {
  const QNumber a = QNumber::abs(q);
  const std::string num = QNumber::num(a).to_str() + ".0";
  const std::string den = QNumber::den(a).to_str() + ".0";
  const std::string body = QNumber::den(a) == QNumber(1) ? num : "(/ " + num + " " + den + ")";
  return q.sign() < 0 ? "(- " + body + ")" : body;
}

// The low `width` bits of a non-negative integer, most significant first.
std::string bits_text(const QNumber& n, unsigned long width) {
  // The two GMP integers belong to this function: they are initialised before get_mpz fills them
  // and cleared before the return. The bits are read from num alone.
  mpz_t num, den;
  mpz_init(num);
  mpz_init(den);
  n.get_mpz(num, den);
  std::string s(width, '0');
  // Bit i goes to position width - 1 - i. For 5 at width 4, bits 0 and 2 are set and land at s[3]
  // and s[1], which gives 0101.
  for (unsigned long i = 0; i < width; ++i)
    if (mpz_tstbit(num, i)) s[width - 1 - i] = '1';
  mpz_clear(num);
  mpz_clear(den);
  return s;
}

// Cuts the bit pattern into sign, exponent and fraction. With e = 3 and m = 4, the number 112 is
// 01110000 and becomes (fp #b0 #b111 #b0000), which is plus infinity.
std::string fp_literal_text(const QNumber& bits, unsigned long e, unsigned long m) {
  const std::string b = bits_text(bits, 1 + e + m);
  return "(fp #b" + b.substr(0, 1) + " #b" + b.substr(1, e) + " #b" + b.substr(1 + e) + ")";
}

} // namespace

// The result goes into set-logic unchanged, so it must be spelt the way SMT-LIB spells the logic.
// A value without a case of its own gets ALL.
const char* logic_name(Logic logic) {
  switch (logic) {
  case Logic::QF_UF:
    return "QF_UF";
  case Logic::QF_LRA:
    return "QF_LRA";
  case Logic::QF_LIA:
    return "QF_LIA";
  case Logic::QF_BV:
    return "QF_BV";
  case Logic::QF_FP:
    return "QF_FP";
  case Logic::QF_UFLIA:
    return "QF_UFLIA";
  case Logic::QF_UFLRA:
    return "QF_UFLRA";
  case Logic::QF_UFBV:
    return "QF_UFBV";
  case Logic::QF_AX:
    return "QF_AX";
  case Logic::QF_AUFLIA:
    return "QF_AUFLIA";
  }
  return "ALL";
}

// The order matters: SMT-LIB wants a symbol declared before it is used, and extra comes after the
// declarations so that it may name the formula's constants, as the text from pin_model_values
// does.
std::string RandomFormula::script(const std::string& extra) const {
  return "(set-logic " + std::string(logic_name(logic)) + ")\n" + declarations + "(assert " + text +
         ")\n" + extra + "(check-sat)\n";
}

// One formula under construction: the random source, the term manager and
// the declarations made so far.
struct FormulaGenerator::Builder {
  // The builder draws through gen and so advances the generator's own state, which is why the next
  // formula differs from this one.
  Builder(FormulaGenerator& g, TermManager& tm) : gen(g), tm(tm) { out.logic = g.logic_; }

  FormulaGenerator& gen;
  TermManager& tm;
  RandomFormula out;
  // The pool is read while it is still growing: cond takes earlier atoms as ite conditions, so a
  // later atom can contain whole earlier ones.
  std::vector<E> atoms;     // the pool the literals draw from
  std::vector<E> leaves;    // the constants of the theory sort
  // Runs parallel to leaves and is resized by declare_leaves.
  std::vector<bool> used;   // which leaves occur
  // formula puts these in front of the random clauses, and they are not counted in its clauses
  // argument.
  std::vector<E> conjuncts; // side conditions (bounds) conjoined at the end
  unsigned long width = 0, exp = 0, man = 0;

  // splitmix64
  std::uint64_t next64() {
    // The addition is the step of the sequence and is stored in the generator; the lines below
    // only scramble a copy. Unsigned arithmetic wraps modulo 2^64, so overflow is well defined
    // here.
    std::uint64_t z = (gen.state_ += 0x9e3779b97f4a7c15ULL);
    z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ULL;
    z = (z ^ (z >> 27)) * 0x94d049bb133111ebULL;
    return z ^ (z >> 31);
  }
  // The result lies in 0 to n - 1. As n is the divisor it must be positive, so a pool has to be
  // filled before anything is picked from it.
  int rnd(int n) { return static_cast<int>(next64() % static_cast<std::uint64_t>(n)); }
  // Both ends are included: range(1, 4) asks for rnd(4) and yields 1, 2, 3 or 4.
  int range(int lo, int hi) { return lo + rnd(hi - lo + 1); }

  // ---- Boolean skeleton -------------------------------------------------------
  E mk_not(const E& a) { return {tm.make_not(a.t), app("not", {a.s})}; }
  E mk_and(const E& a, const E& b) { return {tm.make_and(a.t, b.t), app("and", {a.s, b.s})}; }
  E mk_or(const E& a, const E& b) { return {tm.make_or(a.t, b.t), app("or", {a.s, b.s})}; }

  // Of the twelve outcomes six give an atom as it is, four its negation and two a Boolean
  // combination of atoms. The atoms are picked independently, so the same one may appear twice in
  // a combination.
  E literal() {
    const E& a = atoms[static_cast<std::size_t>(rnd(static_cast<int>(atoms.size())))];
    const int r = rnd(12);
    if (r < 6) return a;
    if (r < 10) return mk_not(a);
    const E& b = atoms[static_cast<std::size_t>(rnd(static_cast<int>(atoms.size())))];
    switch (rnd(4)) {
    case 0:
      return {tm.make_iff(a.t, b.t), app("=", {a.s, b.s})};
    case 1:
      // The term side is made from not, and, or and iff, while the text names the operator itself.
      // Here xor is the negation of iff.
      return {tm.make_not(tm.make_iff(a.t, b.t)), app("xor", {a.s, b.s})};
    case 2:
      return {tm.make_or(tm.make_not(a.t), b.t), app("=>", {a.s, b.s})};
    default: {
      const E& c = atoms[static_cast<std::size_t>(rnd(static_cast<int>(atoms.size())))];
      // "if c then a else b" as two clauses: the first forces a when c holds, the second forces b
      // when it does not.
      return {tm.make_and(tm.make_or(tm.make_not(c.t), a.t), tm.make_or(c.t, b.t)),
              app("ite", {c.s, a.s, b.s})};
    }
    }
  }

  // Conjoins the side conditions and the given number of clauses. There must be at least one part,
  // because parts[0] seeds the term.
  E formula(int clauses) {
    std::vector<E> parts = conjuncts;
    for (int i = 0; i < clauses; ++i) {
      E c = literal();
      // Adds zero, one or two further literals, so a clause has one to three.
      for (int k = rnd(3); k > 0; --k)
        c = mk_or(c, literal());
      parts.push_back(c);
    }
    E f = parts[0];
    std::string text = "(and";
    for (std::size_t i = 0; i < parts.size(); ++i) {
      // The term nests to the left while the text is one flat "and". They agree because
      // conjunction is associative.
      if (i > 0) f.t = tm.make_and(f.t, parts[i].t);
      text += "\n  " + parts[i].s;
    }
    // A single part is used bare, since "and" in SMT-LIB takes two or more arguments.
    f.s = parts.size() == 1 ? parts[0].s : text + ")";
    return f;
  }

  // ---- declarations -----------------------------------------------------------
  E constant(const std::string& name, const Type* type, const std::string& sort) {
    // Term, declaration and list entry are made together. The order in out.constants is the order
    // in which pin_model_values expects the model's values.
    const Term_* c = tm.make_constant(tm.make_symbol(name, type));
    out.declarations += "(declare-fun " + name + " () " + sort + ")\n";
    out.constants.push_back(c);
    return {c, name};
  }
  // Names are the prefix and a running index, so the prefix "u" with n = 4 gives u0 to u3. The
  // usage marks are cleared after the list has its final size.
  void declare_leaves(const std::string& prefix, const Type* type, const std::string& sort, int n) {
    for (int i = 0; i < n; ++i)
      leaves.push_back(constant(prefix + std::to_string(i), type, sort));
    used.assign(leaves.size(), false);
  }
  // A leaf counts as used from the moment it is drawn for some term, even if literal never picks
  // the atom built from it. The result refers into leaves, so that vector must not grow while a
  // caller holds it.
  const E& leaf() {
    const std::size_t i = static_cast<std::size_t>(rnd(static_cast<int>(leaves.size())));
    used[i] = true;
    return leaves[i];
  }
  // Keeps only the constants that occur (Boolean constants always occur
  // through the atom pool).
  void drop_unused() {
    // Works on the list of constants alone; the declarations in the script stay as they are. The
    // order of the remaining constants is kept.
    std::vector<const Term_*> kept;
    for (const Term_* c : out.constants) {
      // A constant found in none of the three groups, such as the Booleans b0 and b1, keeps this
      // at false and stays in the list.
      bool unused = false;
      for (std::size_t i = 0; i < leaves.size(); ++i)
        if (leaves[i].t == c && !used[i]) unused = true;
      for (std::size_t i = 0; i < others.size(); ++i)
        if (others[i].t == c && !others_used[i]) unused = true;
      for (std::size_t i = 0; i < arrays.size(); ++i)
        if (arrays[i].t == c && !arrays_used[i]) unused = true;
      if (!unused) kept.push_back(c);
    }
    out.constants = kept;
  }
  // The first atom of a logic may need a condition while the pool is still empty; an equality of
  // two leaves then stands in for it.
  E cond() {
    return atoms.empty() ? leaf_compare()
                         : atoms[static_cast<std::size_t>(rnd(static_cast<int>(atoms.size())))];
  }
  E leaf_compare() {
    // Both draws may give the same leaf, in which case the equality is trivially true.
    const E& a = leaf();
    const E& b = leaf();
    return {tm.make_equal(a.t, b.t), app("=", {a.s, b.s})};
  }
  E ite(const E& c, const E& a, const E& b) {
    return {tm.make_term_ite(c.t, a.t, b.t), app("ite", {c.s, a.s, b.s})};
  }

  // ---- QF_UF --------------------------------------------------------------------
  const qrx::Symbol *f = nullptr, *g = nullptr, *p = nullptr;
  // Each recursive call lowers depth and depth 0 returns a leaf, so the recursion ends. When it
  // does go deeper, f is twice as likely as g or ite.
  E uf_term(int depth) {
    if (depth == 0 || rnd(3) == 0) return leaf();
    switch (rnd(4)) {
    case 0:
    case 1: {
      E a = uf_term(depth - 1);
      return {tm.make_uninterpreted_function(f, {a.t}), app("f", {a.s})};
    }
    case 2: {
      E a = uf_term(depth - 1), b = uf_term(depth - 1);
      return {tm.make_uninterpreted_function(g, {a.t, b.t}), app("g", {a.s, b.s})};
    }
    default: {
      // The condition and branches are drawn in separate statements. C++ leaves the evaluation
      // order of function arguments open, so drawing them inside the call to ite could give
      // different formulas for one seed under different compilers.
      E c = cond();
      E a = uf_term(depth - 1), b = uf_term(depth - 1);
      return ite(c, a, b);
    }
    }
  }
  void uf() {
    // The sort has to be declared ahead of the constants and functions that mention it.
    out.declarations += "(declare-sort U 0)\n";
    const Type* U = tm.get_simple_type("U");
    declare_leaves("u", U, "U", 4);
    // The Booleans enter the pool before any other atom, so cond finds something to pick from the
    // start.
    for (int i = 0; i < 2; ++i)
      atoms.push_back(constant("b" + std::to_string(i), tm.get_bool_type(), "Bool"));
    f = tm.make_symbol("f", tm.get_function_type({U}, U));
    g = tm.make_symbol("g", tm.get_function_type({U, U}, U));
    p = tm.make_symbol("p", tm.get_function_type({U}, tm.get_bool_type()));
    out.declarations +=
        "(declare-fun f (U) U)\n(declare-fun g (U U) U)\n(declare-fun p (U) Bool)\n";
    // Roughly one atom in four applies the predicate p; the others equate two terms. With the two
    // Booleans the pool ends up with ten entries.
    for (int i = 0; i < 8; ++i) {
      if (rnd(4) == 0) {
        E a = uf_term(2);
        atoms.push_back({tm.make_uninterpreted_function(p, {a.t}), app("p", {a.s})});
      } else {
        E a = uf_term(2), b = uf_term(2);
        atoms.push_back({tm.make_equal(a.t, b.t), app("=", {a.s, b.s})});
      }
    }
  }

  // ---- QF_LRA and QF_LIA -----------------------------------------------------------
  bool ints = false;
  E number(const QNumber& q) { return {tm.make_number(q), ints ? int_text(q) : real_text(q)}; }
  // Yields a number from 1 to 4 with a random sign or, for reals in about one case of four, a
  // fraction from the table. It is never zero, so a product keeps its variable.
  QNumber coefficient() {
    if (!ints && rnd(4) == 0) {
      static const int fractions[][2] = {{1, 2}, {-1, 2}, {2, 3}, {-3, 2}, {5, 4}};
      const auto& fr = fractions[rnd(5)];
      return QNumber(fr[0]) / QNumber(fr[1]);
    }
    const int c = range(1, 4);
    return QNumber(rnd(2) == 0 ? c : -c);
  }
  // A leaf of a linear term: a constant, or with uninterpreted functions
  // over the arithmetic sort sometimes an application of one.
  std::vector<E> apps; // the applications arith_leaf made
  // Reads arrays and f to learn which theories are mixed in. Both are empty or null in plain
  // linear arithmetic, and the result is then simply a leaf.
  E arith_leaf() {
    if (!arrays.empty() && rnd(4) == 0) {
      E a = array_term(1);
      const E& i = leaf();
      // Applications are recorded in apps as they are made, because ufla later gives them bounds
      // in the integer case.
      apps.push_back({tm.make_array_read(a.t, i.t), app("select", {a.s, i.s})});
      return apps.back();
    }
    // A null f means that no function symbols were declared. Otherwise about one leaf in three
    // becomes an application of f or g.
    if (f == nullptr || rnd(3) != 0) return leaf();
    const E& a = leaf();
    if (rnd(2) == 0) {
      apps.push_back({tm.make_uninterpreted_function(f, {a.t}), app("f", {a.s})});
    } else {
      const E& b = leaf();
      apps.push_back({tm.make_uninterpreted_function(g, {a.t, b.t}), app("g", {a.s, b.s})});
    }
    return apps.back();
  }
  E product() {
    const QNumber c = coefficient();
    const E x = arith_leaf();
    // A coefficient of 1 is left out of both forms, while -1 is written as a real multiplication.
    if (c == QNumber(1)) return x;
    const E n = number(c);
    return {tm.make_times(n.t, x.t), app("*", {n.s, x.s})};
  }
  // Sums one to three products. About one summand in eight is an ite between two products, which
  // forces a case split inside the arithmetic.
  E linear() {
    std::vector<E> terms;
    for (int k = range(1, 3); k > 0; --k) {
      if (rnd(8) == 0) {
        E c = cond();
        E a = product(), b = product();
        terms.push_back(ite(c, a, b));
      } else {
        terms.push_back(product());
      }
    }
    if (terms.size() == 1) return terms[0];
    E sum = terms[0];
    // The term is built from nested binary sums, while the texts are gathered for a single "+"
    // with all the arguments.
    std::vector<std::string> texts{terms[0].s};
    for (std::size_t i = 1; i < terms.size(); ++i) {
      sum.t = tm.make_plus(sum.t, terms[i].t);
      texts.push_back(terms[i].s);
    }
    sum.s = app("+", texts);
    return sum;
  }
  // Strict relations are made from make_leq alone: l < r is the negation of r <= l, and l > r the
  // negation of l <= r. This is right because the order on numbers is total.
  E compare(const E& l, const E& r) {
    switch (rnd(5)) {
    case 0:
      return {tm.make_leq(l.t, r.t), app("<=", {l.s, r.s})};
    case 1:
      return {tm.make_not(tm.make_leq(r.t, l.t)), app("<", {l.s, r.s})};
    case 2:
      return {tm.make_leq(r.t, l.t), app(">=", {l.s, r.s})};
    case 3:
      return {tm.make_not(tm.make_leq(l.t, r.t)), app(">", {l.s, r.s})};
    default:
      return {tm.make_equal(l.t, r.t), app("=", {l.s, r.s})};
    }
  }
  // Builds eight atoms over four constants. When functions or arrays are wanted, they must be set
  // up before this call, since arith_leaf looks for them here.
  void la(bool integers) {
    ints = integers;
    declare_leaves(ints ? "n" : "x", ints ? tm.get_int_type() : tm.get_real_type(),
                   ints ? "Int" : "Real", 4);
    const int n_atoms = 8;
    for (int i = 0; i < n_atoms; ++i) {
      E l = linear();
      // Three times out of four the right side is a constant from -10 to 10; otherwise it is a
      // second linear term.
      E r = rnd(4) == 0 ? linear() : number(QNumber(range(-10, 10)));
      if (ints && rnd(6) == 0) {
        // l and r congruent modulo a small number.
        const int q = range(2, 5);
        // The text says that q divides l - r. SMT-LIB's mod gives a result from 0 to q - 1 even
        // for negative arguments, so -6 mod 3 is 0 and the test does not depend on the sign of the
        // difference.
        atoms.push_back({tm.make_int_modular_congruence(QNumber(q), l.t, r.t),
                         "(= (mod (- " + l.s + " " + r.s + ") " + std::to_string(q) + ") 0)"});
      } else {
        atoms.push_back(compare(l, r));
      }
    }
    if (ints) {
      // Bounds keep every integer search finite.
      for (std::size_t i = 0; i < leaves.size(); ++i) {
        // A leaf that was not drawn gets no bounds, so it does not enter the formula through them.
        if (!used[i]) continue;
        // The lower bound lies in -20 to -3 and the upper in 3 to 20, so the interval is never
        // empty.
        const E lo = number(QNumber(-range(3, 20))), hi = number(QNumber(range(3, 20)));
        conjuncts.push_back({tm.make_leq(lo.t, leaves[i].t), app("<=", {lo.s, leaves[i].s})});
        conjuncts.push_back({tm.make_leq(leaves[i].t, hi.t), app("<=", {leaves[i].s, hi.s})});
      }
    }
  }

  // ---- QF_UFLIA and QF_UFLRA ----------------------------------------------------------
  void ufla(bool integers) {
    const Type* sort = integers ? tm.get_int_type() : tm.get_real_type();
    const std::string name = integers ? "Int" : "Real";
    // The symbols are set before la runs, because arith_leaf makes applications only once f is
    // non-null. The literal text below has to declare the same signatures.
    f = tm.make_symbol("f", tm.get_function_type({sort}, sort));
    g = tm.make_symbol("g", tm.get_function_type({sort, sort}, sort));
    p = tm.make_symbol("p", tm.get_function_type({sort}, tm.get_bool_type()));
    out.declarations += "(declare-fun f (" + name + ") " + name + ")\n(declare-fun g (" + name +
                        " " + name + ") " + name + ")\n(declare-fun p (" + name + ") Bool)\n";
    la(integers);
    for (int i = 0; i < 3; ++i) {
      if (rnd(2) == 0) {
        E a = linear();
        atoms.push_back({tm.make_uninterpreted_function(p, {a.t}), app("p", {a.s})});
      } else {
        // Equating leaves or applications directly gives the function theory equalities to
        // exchange with the arithmetic.
        E a = arith_leaf(), b = arith_leaf();
        atoms.push_back({tm.make_equal(a.t, b.t), app("=", {a.s, b.s})});
      }
    }
    if (integers) {
      // The applications are bounded like the constants.
      for (const E& a : apps) {
        // An application can be recorded more than once and then gets several intervals. Each
        // contains -3 to 3, so these intervals do not exclude one another.
        const E lo = number(QNumber(-range(3, 20))), hi = number(QNumber(range(3, 20)));
        conjuncts.push_back({tm.make_leq(lo.t, a.t), app("<=", {lo.s, a.s})});
        conjuncts.push_back({tm.make_leq(a.t, hi.t), app("<=", {a.s, hi.s})});
      }
    }
  }

  // ---- QF_BV ----------------------------------------------------------------------
  E bv_number(std::uint64_t v, unsigned long w) {
    // v should be below 2^w; bv_term ensures it by reducing modulo 2^w.
    return {tm.make_bv_number(QNumber(static_cast<long>(v)), w),
            "(_ bv" + std::to_string(v) + " " + std::to_string(w) + ")"};
  }
  // Whatever operator is chosen, the result has the full width again. This lets any term serve as
  // an operand of any other without a check of widths.
  E bv_term(int depth) {
    const unsigned long w = width;
    // This comes before the depth test, so an application can appear even at depth 0; bv_app then
    // uses leaves and the recursion still ends.
    if (f != nullptr && rnd(6) == 0) return bv_app(depth);
    if (depth == 0 || rnd(4) == 0)
      return rnd(4) == 0 ? bv_number(next64() % (1ULL << w), w) : leaf();
    using Bin = const Term_* (TermManager::*)(const Term_*, const Term_*);
    // Each row pairs a constructor with its SMT-LIB name. The row is chosen by the random number
    // itself, so a new row also means changing the bound 13, the range of rnd and the case labels
    // below.
    static const std::pair<Bin, const char*> binary[] = {
        {&TermManager::make_bv_and, "bvand"},   {&TermManager::make_bv_or, "bvor"},
        {&TermManager::make_bv_xor, "bvxor"},   {&TermManager::make_bv_add, "bvadd"},
        {&TermManager::make_bv_sub, "bvsub"},   {&TermManager::make_bv_mul, "bvmul"},
        {&TermManager::make_bv_udiv, "bvudiv"}, {&TermManager::make_bv_urem, "bvurem"},
        {&TermManager::make_bv_sdiv, "bvsdiv"}, {&TermManager::make_bv_srem, "bvsrem"},
        {&TermManager::make_bv_lshl, "bvshl"},  {&TermManager::make_bv_lshr, "bvlshr"},
        {&TermManager::make_bv_ashr, "bvashr"},
    };
    // 0 to 12 select a row of the table, 13 to 18 the cases of the switch, and 19 falls to the
    // default ite.
    const int r = rnd(20);
    if (r < 13) {
      E a = bv_term(depth - 1), b = bv_term(depth - 1);
      return {(tm.*binary[r].first)(a.t, b.t), app(binary[r].second, {a.s, b.s})};
    }
    E a = bv_term(depth - 1);
    switch (r) {
    case 13:
      return {tm.make_bv_not(a.t), app("bvnot", {a.s})};
    case 14:
      return {tm.make_bv_neg(a.t), app("bvneg", {a.s})};
    case 15:
    case 16: {
      // The low (r = 15) or high bits, extended back to the width.
      const unsigned long k = static_cast<unsigned long>(range(1, static_cast<int>(w) - 1));
      // Both choices keep w - k bits, and the extension adds k. With w = 4 and k = 1, bits 2 to 0
      // or bits 3 to 1 are taken and one bit is put in front.
      const unsigned long hi = r == 15 ? w - 1 - k : w - 1, lo = r == 15 ? 0 : k;
      const std::string ex =
          "((_ extract " + std::to_string(hi) + " " + std::to_string(lo) + ") " + a.s + ")";
      const Term_* et = tm.make_bv_extract(hi, lo, a.t);
      const bool sign = rnd(2) == 0;
      return {sign ? tm.make_bv_sign_extend(k, et) : tm.make_bv_zero_extend(k, et),
              "((_ " + std::string(sign ? "sign_extend " : "zero_extend ") + std::to_string(k) +
                  ") " + ex + ")"};
    }
    case 17: {
      E b = bv_term(depth - 1);
      // The upper w - k bits of a are joined to the lower k bits of b, which again makes w bits.
      // The range of k keeps both slices non-empty.
      const unsigned long k = static_cast<unsigned long>(range(1, static_cast<int>(w) - 1));
      const std::string ks = std::to_string(k);
      return {
          tm.make_bv_concat(tm.make_bv_extract(w - 1, k, a.t), tm.make_bv_extract(k - 1, 0, b.t)),
          "(concat ((_ extract " + std::to_string(w - 1) + " " + ks + ") " + a.s +
              ") ((_ extract " + std::to_string(k - 1) + " 0) " + b.s + "))"};
    }
    case 18: {
      // Unlike the slices above, a rotation by 0 is allowed here.
      const unsigned long k = static_cast<unsigned long>(rnd(static_cast<int>(w)));
      const bool left = rnd(2) == 0;
      return {left ? tm.make_bv_rotate_left(k, a.t) : tm.make_bv_rotate_right(k, a.t),
              "((_ " + std::string(left ? "rotate_left " : "rotate_right ") + std::to_string(k) +
                  ") " + a.s + ")"};
    }
    default: {
      E c = cond();
      E b = bv_term(depth - 1);
      return ite(c, a, b);
    }
    }
  }
  // An application of f or g over smaller bit-vector terms.
  E bv_app(int depth) {
    // The depth is clamped at 0 and the first argument becomes a leaf there, which stops the
    // mutual recursion with bv_term.
    const int d = depth > 0 ? depth - 1 : 0;
    E a = d == 0 ? leaf() : bv_term(d);
    if (rnd(2) == 0) return {tm.make_uninterpreted_function(f, {a.t}), app("f", {a.s})};
    E b = leaf();
    return {tm.make_uninterpreted_function(g, {a.t, b.t}), app("g", {a.s, b.s})};
  }
  void bv() {
    // Width 8 comes up about once in three formulas, width 4 otherwise.
    width = rnd(3) == 0 ? 8 : 4;
    const std::string sort = "(_ BitVec " + std::to_string(width) + ")";
    // The width is part of the name, as in v4_0 and v8_0, so formulas of different widths in one
    // term manager do not use one name for two sorts.
    declare_leaves("v" + std::to_string(width) + "_", tm.get_bv_type(width), sort, 4);
    using Rel = const Term_* (TermManager::*)(const Term_*, const Term_*);
    static const std::pair<Rel, const char*> relations[] = {
        {&TermManager::make_equal, "="},      {&TermManager::make_bv_ult, "bvult"},
        {&TermManager::make_bv_ule, "bvule"}, {&TermManager::make_bv_slt, "bvslt"},
        {&TermManager::make_bv_sle, "bvsle"},
    };
    for (int i = 0; i < 7; ++i) {
      // The left side may be one level deeper than the right.
      E a = bv_term(3), b = bv_term(2);
      const auto& rel = relations[rnd(5)];
      atoms.push_back({(tm.*rel.first)(a.t, b.t), app(rel.second, {a.s, b.s})});
    }
  }

  // ---- arrays ------------------------------------------------------------------------
  std::vector<E> arrays;
  // Has the same role for arrays as used has for leaves; drop_unused reads it.
  std::vector<bool> arrays_used;
  void declare_arrays(const Type* type, const std::string& sort) {
    // Filling arrays also switches arith_leaf over to making selects.
    for (int i = 0; i < 3; ++i)
      arrays.push_back(constant("a" + std::to_string(i), type, sort));
    arrays_used.assign(arrays.size(), false);
  }
  const E& array_leaf() {
    const std::size_t i = static_cast<std::size_t>(rnd(static_cast<int>(arrays.size())));
    arrays_used[i] = true;
    return arrays[i];
  }
  // An element to store: an element constant (QF_AX) or a small integer.
  E array_element() {
    // others holds element constants in QF_AX and is empty in QF_AUFLIA, so this test tells the
    // two logics apart. An element has to have the arrays' element sort.
    if (!others.empty()) {
      const std::size_t i = static_cast<std::size_t>(rnd(static_cast<int>(others.size())));
      others_used[i] = true;
      return others[i];
    }
    return rnd(2) == 0 ? leaf() : number(QNumber(range(-5, 5)));
  }
  // Builds store chains and ites over array constants. Indices come from leaves, so the leaves
  // must have the index sort.
  E array_term(int depth) {
    if (depth == 0 || rnd(3) == 0) return array_leaf();
    if (rnd(4) == 0) {
      E c = cond();
      E a = array_term(depth - 1), b = array_term(depth - 1);
      return ite(c, a, b);
    }
    E a = array_term(depth - 1);
    const E& i = leaf();
    E e = array_element();
    return {tm.make_array_write(a.t, i.t, e.t), app("store", {a.s, i.s, e.s})};
  }
  E array_equality() {
    // The sides may nest to different depths, one level on the left and two on the right.
    E a = array_term(1), b = array_term(2);
    return {tm.make_equal(a.t, b.t), app("=", {a.s, b.s})};
  }
  void ax() {
    out.declarations += "(declare-sort I 0)\n(declare-sort E 0)\n";
    const Type* index = tm.get_simple_type("I");
    const Type* element = tm.get_simple_type("E");
    declare_leaves("i", index, "I", 4);
    // The element constants have to exist before any store is built, since array_element would
    // otherwise fall back to a leaf, which has the index sort here.
    for (int i = 0; i < 3; ++i)
      others.push_back(constant("e" + std::to_string(i), element, "E"));
    others_used.assign(others.size(), false);
    declare_arrays(tm.get_array_type(index, element), "(Array I E)");
    // Gives an element constant or a read from an array term, so that reads over writes meet in
    // equalities.
    auto element_term = [&]() -> E {
      if (rnd(2) == 0) return array_element();
      E a = array_term(2);
      const E& i = leaf();
      return {tm.make_array_read(a.t, i.t), app("select", {a.s, i.s})};
    };
    for (int i = 0; i < 8; ++i) {
      const int r = rnd(6);
      // Of six outcomes four compare elements, one compares whole arrays and one compares indices.
      // The index equalities decide whether a read hits an earlier write.
      if (r < 4) {
        E a = element_term(), b = element_term();
        atoms.push_back({tm.make_equal(a.t, b.t), app("=", {a.s, b.s})});
      } else if (r == 4) {
        atoms.push_back(array_equality());
      } else {
        atoms.push_back(leaf_compare());
      }
    }
  }
  void auflia() {
    // The arrays are indexed by the integer constants that ufla declares
    // before it builds any term.
    declare_arrays(tm.get_array_type(tm.get_int_type(), tm.get_int_type()), "(Array Int Int)");
    ufla(true);
    // These come last because array terms need the integer leaves that ufla has declared by now.
    for (int i = 0; i < 2; ++i)
      atoms.push_back(array_equality());
  }

  // ---- QF_UFBV --------------------------------------------------------------------
  void ufbv() {
    // bv_term reads this width, and a non-null f makes it produce applications, so both are set
    // before the first term.
    width = 4;
    const Type* sort = tm.get_bv_type(width);
    const std::string name = "(_ BitVec 4)";
    f = tm.make_symbol("f", tm.get_function_type({sort}, sort));
    g = tm.make_symbol("g", tm.get_function_type({sort, sort}, sort));
    p = tm.make_symbol("p", tm.get_function_type({sort}, tm.get_bool_type()));
    out.declarations += "(declare-fun f (" + name + ") " + name + ")\n(declare-fun g (" + name +
                        " " + name + ") " + name + ")\n(declare-fun p (" + name + ") Bool)\n";
    declare_leaves("w4_", sort, name, 4);
    using Rel = const Term_* (TermManager::*)(const Term_*, const Term_*);
    static const std::pair<Rel, const char*> relations[] = {
        {&TermManager::make_equal, "="},
        {&TermManager::make_bv_ult, "bvult"},
        {&TermManager::make_bv_sle, "bvsle"},
    };
    for (int i = 0; i < 8; ++i) {
      const int r = rnd(4);
      if (r == 0) {
        E a = bv_term(2);
        atoms.push_back({tm.make_uninterpreted_function(p, {a.t}), app("p", {a.s})});
      } else if (r == 1) {
        // Depth 1 gives f or g applied to plain leaves, so these atoms are small equalities
        // between applications.
        E a = bv_app(1), b = bv_app(1);
        atoms.push_back({tm.make_equal(a.t, b.t), app("=", {a.s, b.s})});
      } else {
        E a = bv_term(2), b = bv_term(2);
        const auto& rel = relations[rnd(3)];
        atoms.push_back({(tm.*rel.first)(a.t, b.t), app(rel.second, {a.s, b.s})});
      }
    }
  }

  // ---- QF_FP ----------------------------------------------------------------------
  E fp_literal() {
    const unsigned long n = 1 + exp + man;
    QNumber bits;
    // The magnitude is chosen below without its sign, and top is added at the end, so each kind of
    // value occurs with either sign.
    const QNumber sign = rnd(2) == 0 ? QNumber(0) : QNumber(1);
    QNumber top;
    qrx::BVNumber::pow2(n - 1, top);
    QNumber exp_ones;
    qrx::BVNumber::pow2(exp, exp_ones);
    // With exp = 3 and man = 4 this is 7, three ones. Shifted left by 4 it is 112, the pattern
    // with a full exponent and zero fraction.
    exp_ones -= 1;
    QNumber shifted_ones;
    qrx::BVNumber::shl(exp_ones, man, shifted_ones);
    switch (rnd(6)) {
    case 0:
      bits = QNumber(0);
      break; // zero
    case 1:
      bits = shifted_ones;
      break; // infinity
    case 2:
      // A full exponent with a non-zero fraction is a NaN: 113 in the 3/4 format.
      bits = shifted_ones + QNumber(1);
      break; // a NaN
    case 3:
      // The exponent field stays zero, because 3 fits into the fraction of both formats.
      bits = QNumber(range(1, 3));
      break; // subnormal
    default:
      // Any pattern below the sign bit, so the special values can also turn up here.
      bits = QNumber(static_cast<long>(next64() % (1ULL << (n - 1))));
      break;
    }
    // For the 3/4 format top is 128, which turns infinity 112 into minus infinity 240, and 0 into
    // negative zero.
    if (sign == QNumber(1)) bits += top;
    return {tm.make_fp_bits_number(bits, exp, man), fp_literal_text(bits, exp, man)};
  }
  // Draws four of the five SMT-LIB rounding modes; rounding to nearest with ties away from zero is
  // not among them.
  E rounding() {
    switch (rnd(4)) {
    case 0:
      return {tm.make_fprounding_even(), "RNE"};
    case 1:
      return {tm.make_fprounding_zero(), "RTZ"};
    case 2:
      return {tm.make_fprounding_plus_inf(), "RTP"};
    default:
      return {tm.make_fprounding_minus_inf(), "RTN"};
    }
  }
  // Constants of the other format, used through conversions to this one.
  std::vector<E> others;
  std::vector<bool> others_used;
  E fp_cast() {
    const std::size_t i = static_cast<std::size_t>(rnd(static_cast<int>(others.size())));
    others_used[i] = true;
    const E m = rounding();
    // SMT-LIB counts the hidden bit in the significand while man does not, hence man + 1 in the
    // text: exp = 3 and man = 4 read as "to_fp 3 5".
    return {tm.make_fp_cast(exp, man, m.t, others[i].t), "((_ to_fp " + std::to_string(exp) + " " +
                                                             std::to_string(man + 1) + ") " + m.s +
                                                             " " + others[i].s + ")"};
  }
  // The constants of both formats have to be declared first, because even depth 0 may call
  // fp_cast.
  E fp_term(int depth) {
    if (depth == 0 || rnd(4) == 0) {
      const int r = rnd(8);
      // Of eight outcomes two are literals, one a conversion and five plain constants.
      return r < 2 ? fp_literal() : r == 2 ? fp_cast() : leaf();
    }
    using Rm2 = const Term_* (TermManager::*)(const Term_*, const Term_*, const Term_*);
    static const std::pair<Rm2, const char*> binary[] = {
        {&TermManager::make_fp_add, "fp.add"},
        {&TermManager::make_fp_sub, "fp.sub"},
        {&TermManager::make_fp_mul, "fp.mul"},
        {&TermManager::make_fp_div, "fp.div"},
    };
    // 0 to 3 index the table, 4 to 7 are the cases below and 8 is the ite.
    const int r = rnd(9);
    if (r < 4) {
      E m = rounding();
      E a = fp_term(depth - 1), b = fp_term(depth - 1);
      return {(tm.*binary[r].first)(m.t, a.t, b.t), app(binary[r].second, {m.s, a.s, b.s})};
    }
    E a = fp_term(depth - 1);
    switch (r) {
    case 4:
      return {tm.make_fp_neg(a.t), app("fp.neg", {a.s})};
    case 5:
      return {tm.make_fp_abs(a.t), app("fp.abs", {a.s})};
    case 6: {
      E m = rounding();
      return {tm.make_fp_sqrt(m.t, a.t), app("fp.sqrt", {m.s, a.s})};
    }
    case 7: {
      E m = rounding();
      return {tm.make_fp_round_to_int(m.t, a.t), app("fp.roundToIntegral", {m.s, a.s})};
    }
    default: {
      E c = cond();
      E b = fp_term(depth - 1);
      return ite(c, a, b);
    }
    }
  }
  E fp_atom() {
    using Rel = const Term_* (TermManager::*)(const Term_*, const Term_*);
    using Pred = const Term_* (TermManager::*)(const Term_*);
    // fp.eq and "=" are both listed because they differ: a NaN is not fp.eq to itself and the two
    // zeros are, while "=" holds for NaN and separates the zeros.
    static const std::pair<Rel, const char*> relations[] = {
        {&TermManager::make_fp_equal, "fp.eq"},
        {&TermManager::make_fp_lt, "fp.lt"},
        {&TermManager::make_fp_le, "fp.leq"},
        {&TermManager::make_equal, "="},
    };
    static const std::pair<Pred, const char*> predicates[] = {
        {&TermManager::make_fp_isnan, "fp.isNaN"},
        {&TermManager::make_fp_isinf, "fp.isInfinite"},
        {&TermManager::make_fp_iszero, "fp.isZero"},
        {&TermManager::make_fp_issubnormal, "fp.isSubnormal"},
        {&TermManager::make_fp_isnormal, "fp.isNormal"},
        {&TermManager::make_fp_isneg, "fp.isNegative"},
        {&TermManager::make_fp_ispos, "fp.isPositive"},
    };
    // Thirteen outcomes: 0 to 3 index relations, 4 and 5 are the swapped comparisons, and 6 to 12
    // index the seven predicates after subtracting 6.
    const int r = rnd(13);
    if (r < 4) {
      E a = fp_term(2), b = fp_term(2);
      return {(tm.*relations[r].first)(a.t, b.t), app(relations[r].second, {a.s, b.s})};
    }
    if (r < 6) {
      // fp.gt and fp.geq: the swapped fp.lt and fp.leq.
      E a = fp_term(2), b = fp_term(2);
      // The operands are swapped and nothing is negated. With a NaN operand the comparisons are
      // all false, so the negation of a <= b would wrongly hold where a > b does not.
      return {r == 4 ? tm.make_fp_lt(b.t, a.t) : tm.make_fp_le(b.t, a.t),
              app(r == 4 ? "fp.gt" : "fp.geq", {a.s, b.s})};
    }
    E a = fp_term(2);
    const auto& pr = predicates[r - 6];
    return {(tm.*pr.first)(a.t), app(pr.second, {a.s})};
  }
  void fp() {
    // Two formulas in three use the 3/4 format, the rest the 5/10 format.
    const bool small = rnd(3) != 0;
    exp = small ? 3 : 5;
    man = small ? 4 : 10;
    const std::string sort =
        "(_ FloatingPoint " + std::to_string(exp) + " " + std::to_string(man + 1) + ")";
    // h stands for the 3/4 format and q for the 5/10 one whichever is the main format. The leaves
    // end at index 3 and the others start at 4, so q0 and q4 have one sort in all formulas.
    declare_leaves(small ? "h" : "q", tm.get_fp_type(exp, man), sort, 4);
    // Two constants of the other format (Float16 or the 3/5 format).
    const unsigned long oe = small ? 5 : 3, om = small ? 10 : 4;
    const std::string other_sort =
        "(_ FloatingPoint " + std::to_string(oe) + " " + std::to_string(om + 1) + ")";
    for (int i = 0; i < 2; ++i)
      others.push_back(constant((small ? "q" : "h") + std::to_string(4 + i), tm.get_fp_type(oe, om),
                                other_sort));
    others_used.assign(others.size(), false);
    for (int i = 0; i < 6; ++i)
      atoms.push_back(fp_atom());
  }
};

// Multiplying by an odd constant keeps different seeds apart modulo 2^64, and adding the logic
// starts the logics at different points for one seed.
FormulaGenerator::FormulaGenerator(Logic logic, std::uint64_t seed)
    : state_(seed * 0x2545f4914f6cdd1dULL + static_cast<std::uint64_t>(logic)), logic_(logic) {
  // These count the random clauses alone; bounds are added on top of them.
  switch (logic) {
  case Logic::QF_UF:
    clauses_ = 12;
    break;
  case Logic::QF_LRA:
    clauses_ = 10;
    break;
  case Logic::QF_LIA:
    clauses_ = 9;
    break;
  case Logic::QF_BV:
    clauses_ = 8;
    break;
  case Logic::QF_FP:
    clauses_ = 6;
    break;
  case Logic::QF_UFLIA:
    clauses_ = 9;
    break;
  case Logic::QF_UFLRA:
    clauses_ = 13;
    break;
  case Logic::QF_UFBV:
    clauses_ = 11;
    break;
  case Logic::QF_AX:
    clauses_ = 10;
    break;
  case Logic::QF_AUFLIA:
    clauses_ = 9;
    break;
  }
}

// Successive calls give different formulas but reuse names such as x0. The draws depend on the
// seed and the logic, not on the term manager, so a sequence can be repeated in a new one.
RandomFormula FormulaGenerator::next(TermManager& tm) {
  Builder b(*this, tm);
  switch (logic_) {
  case Logic::QF_UF:
    b.uf();
    break;
  case Logic::QF_LRA:
    b.la(false);
    break;
  case Logic::QF_LIA:
    b.la(true);
    break;
  case Logic::QF_BV:
    b.bv();
    break;
  case Logic::QF_FP:
    b.fp();
    break;
  case Logic::QF_UFLIA:
  case Logic::QF_UFLRA:
    b.ufla(logic_ == Logic::QF_UFLIA);
    break;
  case Logic::QF_UFBV:
    b.ufbv();
    break;
  case Logic::QF_AX:
    b.ax();
    break;
  case Logic::QF_AUFLIA:
    b.auflia();
    break;
  }
  // This has to follow the switch, which fills the pool that literal draws from.
  const E f = b.formula(clauses_);
  b.drop_unused();
  b.out.term = f.t;
  b.out.text = f.s;
  return b.out;
}

// Returns an empty string when the value is not a literal of the given type, and the caller takes
// that as "cannot be written".
std::string value_text(TermManager& tm, const Type* type, const Term_* value) {
  if (type == tm.get_bool_type()) {
    if (value == tm.get_true_term()) return "true";
    if (value == tm.get_false_term()) return "false";
    return "";
  }
  QNumber q;
  if (!tm.is_number(value->get_symbol(), &q)) return "";
  unsigned long w = 0, e = 0, m = 0;
  // A fraction given for an Int constant is refused, because the text would not have that sort.
  if (type == tm.get_int_type()) return q.is_integer() ? int_text(q) : "";
  if (type == tm.get_real_type()) return real_text(q);
  if (tm.is_bv_type(type, &w)) return "(_ bv" + q.to_str() + " " + std::to_string(w) + ")";
  // The number is read as a bit pattern, the form in which fp_literal hands it to
  // make_fp_bits_number, and not as the numeric value.
  if (tm.is_fp_type(type, &e, &m)) return fp_literal_text(q, e, m);
  return "";
}

namespace {

// Decided by elimination: a simple type that is none of the built-in ones listed here.
bool is_uninterpreted(TermManager& tm, const Type* type) {
  return type->is_simple() && type != tm.get_bool_type() && type != tm.get_int_type() &&
         type != tm.get_real_type() && !tm.is_bv_type(type) && !tm.is_fp_type(type);
}

// The SMT-LIB name of a sort the generators use.
std::string sort_text(TermManager& tm, const Type* type) {
  unsigned long w = 0;
  const Type* index = nullptr;
  const Type* element = nullptr;
  if (type == tm.get_bool_type()) return "Bool";
  if (type == tm.get_int_type()) return "Int";
  if (type == tm.get_real_type()) return "Real";
  if (tm.is_bv_type(type, &w)) return "(_ BitVec " + std::to_string(w) + ")";
  // The element may be an array again; the recursion follows the nesting of the sort.
  if (tm.is_array_type(type, &index, &element))
    return "(Array " + sort_text(tm, index) + " " + sort_text(tm, element) + ")";
  return type->get_name();
}

// Writes model values as SMT-LIB text; each value of an uninterpreted sort
// becomes a fresh constant of that sort, distinct from the others.
struct ValueWriter {
  TermManager& tm;
  // Per sort, the values met so far with their names. Looking a value up here gives equal values
  // one name across all constants and array entries.
  std::map<const Type*, std::vector<std::pair<const Term_*, std::string>>> abstract;
  // Grows as text meets new values, so it is complete only after the last call.
  std::string decls;

  // Empty when the value cannot be written.
  std::string text(const Type* type, const Term_* value) {
    if (value == nullptr) return "";
    if (is_uninterpreted(tm, type)) {
      auto& known = abstract[type];
      // Values are compared by pointer, so two different term objects count as different values.
      for (const auto& [term, name] : known)
        if (term == value) return name;
      // The count makes the name unique within its sort and the sort name makes it unique across
      // sorts: the first value of U is value!0!U.
      std::string v = "value!" + std::to_string(known.size()) + "!" + type->get_name();
      known.emplace_back(value, v);
      decls += "(declare-fun " + v + " () " + type->get_name() + ")\n";
      return v;
    }
    const Type* index = nullptr;
    const Type* element = nullptr;
    if (!tm.is_array_type(type, &index, &element)) return value_text(tm, type, value);
    // A chain of writes over a constant array, written from the inside out;
    // nested array sorts go no deeper than the sort itself.
    std::vector<const Term_*> writes;
    const Term_* base = value;
    // Walks from the outermost write down to the base, so writes holds the last write first.
    while (tm.is_array_write(base->get_symbol())) {
      writes.push_back(base);
      base = base->get_child(0);
    }
    // Without a constant array at the bottom the remaining entries are not known, and the value
    // cannot be written.
    if (!tm.is_array_const(base->get_symbol())) return "";
    std::string r = text(element, base->get_child(0));
    if (r.empty()) return "";
    r = "((as const " + sort_text(tm, type) + ") " + r + ")";
    // Goes backwards so that the innermost write is printed first and a later write to the same
    // index wins. Writing 5 at 1 and then 7 at 2 gives (store (store base 1 5) 2 7). Testing
    // before the decrement ends the unsigned loop at 0.
    for (std::size_t n = writes.size(); n-- > 0;) {
      const std::string i = text(index, writes[n]->get_child(1));
      const std::string e = text(element, writes[n]->get_child(2));
      // One entry that cannot be written spoils the whole array, since leaving it out would
      // describe another array.
      if (i.empty() || e.empty()) return "";
      r = "(store " + r + " " + i + " " + e + ")";
    }
    return r;
  }
};

} // namespace

// values[i] belongs to f.constants[i]. Constants beyond the shorter of the two lists are ignored.
std::string pin_model_values(TermManager& tm, const RandomFormula& f,
                             const std::vector<const Term_*>& values, std::string* unknown) {
  ValueWriter writer{tm, {}, {}};
  std::string asserts;
  for (std::size_t i = 0; i < f.constants.size() && i < values.size(); ++i) {
    const Term_* c = f.constants[i];
    const std::string v = writer.text(TermManager::type_of(c), values[i]);
    // A value that cannot be written leaves its constant free. Only the first such case is
    // reported, and only if unknown points to an empty string.
    if (v.empty()) {
      if (unknown && unknown->empty())
        *unknown = c->to_str() + " := " + (values[i] ? values[i]->to_str() : "(null)");
      continue;
    }
    asserts += "(assert (= " + c->get_symbol()->get_name() + " " + v + "))\n";
  }
  // Taken after the loop, when the declarations are complete, and placed before the assertions
  // that use the names.
  std::string decls = writer.decls;
  for (const auto& [type, known] : writer.abstract) {
    // "distinct" needs at least two arguments. Without it z3 could give two abstract values the
    // same meaning, and the pinned model would be weaker than the one reported.
    if (known.size() < 2) continue;
    decls += "(assert (distinct";
    for (const auto& kv : known)
      decls += " " + kv.second;
    decls += "))\n";
  }
  return decls + asserts;
}

// Returns 1 for sat, 0 for unsat and -1 for anything else, such as unknown or a script that z3
// rejects. The contexts are shared without a lock, so calls must not overlap.
int z3_answer(const std::string& script, unsigned timeout_ms, std::string* error) {
  // One context per time limit for the whole run, reset before each script
  // (the expected status too, which z3 keeps across a reset): making a
  // context costs z3 more than reading and deciding most scripts.
  static std::map<unsigned, Z3_context> contexts;
  // A first use of a time limit inserts a null pointer, and the reference lets the new context be
  // stored in the map directly. The contexts stay alive until the process ends.
  Z3_context& ctx = contexts[timeout_ms];
  if (ctx == nullptr) {
    Z3_config cfg = Z3_mk_config();
    // A limit of 0 sets no timeout at all.
    if (timeout_ms != 0) Z3_set_param_value(cfg, "timeout", std::to_string(timeout_ms).c_str());
    ctx = Z3_mk_context(cfg);
    Z3_del_config(cfg);
    // With no handler installed, errors are read from the error code below.
    Z3_set_error_handler(ctx, nullptr);
  }
  Z3_eval_smtlib2_string(ctx, "(reset)\n(set-info :status unknown)");
  const char* raw = Z3_eval_smtlib2_string(ctx, script.c_str());
  // The returned string belongs to z3 and may be overwritten by a later call, so it is copied at
  // once.
  std::string out = raw ? raw : "";
  if (Z3_get_error_code(ctx) != Z3_OK && error)
    *error = Z3_get_error_msg(ctx, Z3_get_error_code(ctx));
  // Trailing newlines are removed first; otherwise the last line would be the empty one after the
  // final newline.
  while (!out.empty() && (out.back() == '\n' || out.back() == ' '))
    out.pop_back();
  // Only the last line decides, so output printed before the verdict is skipped:
  // "warning\nunsat\n" is read as unsat.
  const std::size_t nl = out.rfind('\n');
  const std::string last = nl == std::string::npos ? out : out.substr(nl + 1);
  if (last == "sat") return 1;
  if (last == "unsat") return 0;
  // Keeps a message stored above and otherwise hands back the full output, for instance "unknown"
  // after a timeout.
  if (error && error->empty()) *error = out;
  return -1;
}

} // namespace qrx_test
