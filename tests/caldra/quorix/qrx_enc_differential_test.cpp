// The SMT encoder against independent oracles, over random expressions of
// generated models: finite types against the framework's BDDs of the same
// expressions; integers and reals against an exact-rational evaluator; z3
// reading the SMT-LIB 2 text of every term; and terms decoded (timed and
// untimed) and encoded again, proved equivalent by z3.
#include "qrx_enc_fixture.h"
#include "qrx_z3.h"

#include "tessel/core/compile/type_checking/TypeChecker.h"
#include "tessel/core/compile/symb_table/SymbType.h"
#include "tessel/core/dd/ddOps.h"
#include "tessel/core/opt/opt.h"

#include <functional>
#include <map>
#include <random>
#include <sstream>

namespace {

using qrx_enc_test::z3_answer;
using qrx_enc_test::z3_equivalent;

// ---- random expressions as model-language text --------------------------------

class Gen {
public:
  explicit Gen(unsigned seed) : rng(seed) {}
  int pick(int n) { return std::uniform_int_distribution<int>(0, n - 1)(rng); }
  template <typename T> const T& one(const std::vector<T>& v) {
    return v[static_cast<size_t>(pick(static_cast<int>(v.size())))];
  }
  std::mt19937 rng;
};

// Finite expressions: Booleans b, c and input i; an enumeration e; a range
// r; 4-bit words u (unsigned) and s (signed); an 8-bit word v.
class FiniteGen : public Gen {
public:
  using Gen::Gen;

  std::string boolean(int d) {
    if (d == 0)
      return one<std::string>(
          {"b", "c", "i", "next(b)", "TRUE", "e = green", "next(e) != red", "r in (0 union 3)"});
    switch (pick(16)) {
    case 14:
      return "(" + boolean(d - 1) + " xnor " + boolean(d - 1) + ")";
    case 15:
      return "(sizeof(" + word(d - 1, pick(2) == 0) + ") < " + one<std::string>({"4", "5"}) + ")";
    case 0:
      return "!(" + boolean(d - 1) + ")";
    case 1:
      return "(" + boolean(d - 1) + " & " + boolean(d - 1) + ")";
    case 2:
      return "(" + boolean(d - 1) + " | " + boolean(d - 1) + ")";
    case 3:
      return "(" + boolean(d - 1) + " xor " + boolean(d - 1) + ")";
    case 4:
      return "(" + boolean(d - 1) + " -> " + boolean(d - 1) + ")";
    case 5:
      return "(" + boolean(d - 1) + " <-> " + boolean(d - 1) + ")";
    case 6:
      return "(" + word(d - 1, false) +
             one<std::string>({" = ", " != ", " < ", " <= ", " > ", " >= "}) + word(d - 1, false) +
             ")";
    case 7:
      return "(" + word(d - 1, true) + one<std::string>({" = ", " < ", " <= ", " > ", " >= "}) +
             word(d - 1, true) + ")";
    case 8:
      return "(" + range(d - 1) + one<std::string>({" = ", " != ", " < ", " >= "}) + range(d - 1) +
             ")";
    case 9:
      return "(case " + boolean(d - 1) + " : " + boolean(d - 1) + "; " + boolean(d - 1) + " : " +
             boolean(d - 1) + "; TRUE : " + boolean(d - 1) + "; esac)";
    case 10:
      return "bool(" + one<std::string>({"u", "s"}) + "[" + one<std::string>({"0:0", "3:3"}) + "])";
    case 11:
      return "(e = " + one<std::string>({"red", "green", "blue"}) + " | next(r) = " + range(0) +
             ")";
    case 12:
      return "(" + word(d - 1, false) + " << " +
             one<std::string>({"(v & 0ud8_3)", "(next(v) & 0ud8_2)", "0ud8_3"}) + " = " +
             word(0, false) + ")";
    default:
      return "(toint(" + word(d - 1, false) + ") < " + range(d - 1) + " + 2)";
    }
  }
  std::string word(int d, bool sgn) {
    if (d == 0)
      return sgn ? one<std::string>({"s", "next(s)", "0sd4_3", "(-0sd4_2)", "swconst(-3, 4)"})
                 : one<std::string>({"u", "next(u)", "0ud4_5", "0ud4_15", "uwconst(6, 4)"});
    const std::string a = word(d - 1, sgn), b = word(d - 1, sgn);
    const std::string cast = sgn ? "signed" : "";
    switch (pick(18)) {
    case 14:
      return "(-(" + a + "))";
    case 15:
      return "resize(extend(" + a + ", 2), 4)";
    case 16:
      return "extend(resize(" + a + ", 2), 2)";
    case 17:
      return cast + "(" + one<std::string>({"u", "s"}) + "[3:1] :: word1(" + boolean(d - 1) + "))";
    case 0:
      return "(" + a + " + " + b + ")";
    case 1:
      return "(" + a + " - " + b + ")";
    case 2:
      return "(" + a + " * " + b + ")";
    case 3:
      return "(" + a + " & " + b + ")";
    case 4:
      return "(" + a + " | " + b + ")";
    case 5:
      return "(" + a + " xor " + b + ")";
    case 6:
      return "(!(" + a + "))";
    case 7:
      return "(" + a + " >> " + one<std::string>({"1", "3", "r", "0ud2_2", "(v & 0ud8_3)"}) + ")";
    case 8:
      return "(" + a + " << " + one<std::string>({"2", "r", "0ud4_1"}) + ")";
    case 9:
      return "(case " + boolean(d - 1) + " : " + a + "; TRUE : " + b + "; esac)";
    case 10:
      return sgn ? "signed(" + word(d - 1, false) + ")" : "unsigned(" + word(d - 1, true) + ")";
    case 11:
      return "(" + a + " / (" + b + " | " + std::string(sgn ? "0sd4_1" : "0ud4_1") + "))";
    case 12:
      return "(" + a + " mod (" + b + " | " + std::string(sgn ? "0sd4_1" : "0ud4_1") + "))";
    default: {
      // Bits are selected from variables (the grammar selects no constant).
      const std::string cat = "(" + one<std::string>({"u", "s"}) +
                              "[3:2] :: " + one<std::string>({"u", "s"}) + "[1:0])";
      return sgn ? "signed" + cat : cat;
    }
    }
  }
  std::string range(int d) {
    if (d == 0) return one<std::string>({"r", "next(r)", "1", "3"});
    switch (pick(5)) {
    case 0:
      return "(" + range(d - 1) + " + " + range(d - 1) + ")";
    case 1:
      return "(" + range(d - 1) + " - " + range(d - 1) + ")";
    case 2:
      return "(" + range(d - 1) + " * 2)";
    case 3:
      return "(" + range(d - 1) + " / 2)";
    default:
      return "(case " + boolean(d - 1) + " : " + range(d - 1) + "; TRUE : " + range(d - 1) +
             "; esac)";
    }
  }
};

const char* const FINITE_MODEL =
    "MODULE main\n"
    "VAR b : boolean; c : boolean; e : {red, green, blue}; r : 0..3;\n"
    "    u : unsigned word[4]; s : signed word[4]; v : unsigned word[8];\n"
    "IVAR i : boolean;\n";

// The values of each variable of the finite model.
std::vector<std::string> values_of(const std::string& var) {
  if (var == "b" || var == "c" || var == "i") return {"TRUE", "FALSE"};
  if (var == "e") return {"red", "green", "blue"};
  if (var == "r") return {"0", "1", "2", "3"};
  std::vector<std::string> out;
  if (var == "v") {
    for (int k = 0; k < 256; k += 17)
      out.push_back("0ud8_" + std::to_string(k));
    return out;
  }
  for (int k = 0; k < 16; ++k)
    out.push_back(var == "s"
                      ? (k < 8 ? "0sd4_" + std::to_string(k) : "-0sd4_" + std::to_string(16 - k))
                      : "0ud4_" + std::to_string(k));
  return out;
}

// Every expression's answer by the solver, by z3 (SMT-LIB 2 text) and, on
// the decoded forms encoded again, z3's equivalence proof.
struct Oracles {
  QrxEncTest& t;
  QrxEnc_ptr enc;
  int round_trips = 0;

  // z3 agrees with the solver on term and its negation.
  void z3_agrees(qrx_term term, const std::string& text) {
    qrx_env env = QrxEnc_get_environment(enc);
    for (qrx_term f : {term, qrx_make_not(env, term)}) {
      qrx_push_backtrack_point(env);
      qrx_assert_formula(env, f);
      const int ours = qrx_solve(env);
      qrx_pop_backtrack_point(env);
      std::string error;
      EXPECT_EQ(z3_answer(env, f, &error), ours) << text << "\n" << error;
    }
  }

  // The decoded forms of the term encode to terms z3 proves equal to it;
  // decoded forms the framework does not type (rational constants) are
  // left out.
  void round_trip(qrx_term term, const std::string& text) {
    qrx_env env = QrxEnc_get_environment(enc);
    TypeChecker_ptr tc = SymbTable_get_type_checker(t.st());
    for (bool timed : {true, false}) {
      node_ptr d = timed ? QrxEnc_term_to_timed_expr(enc, term)
                         : QrxEnc_term_to_untimed_expr_optimized(enc, term);
      SymbType_ptr ty = TypeChecker_get_expression_type(tc, d, Nil);
      if (ty == nullptr || SymbType_is_error(ty)) continue;
      qrx_term again = QrxEnc_expr_to_term(enc, d);
      std::string error;
      EXPECT_TRUE(z3_equivalent(env, term, again, &error))
          << text << "\n decoded " << (timed ? "timed: " : "untimed: ") << t.print(d) << "\n"
          << error;
      ++round_trips;
    }
  }
};

TEST_F(QrxEncTest, FiniteExpressionsAgreeWithBddsAndZ3) {
  load(FINITE_MODEL, true);
  for (bool native : {true, false}) {
    if (native)
      set_qrx_native_word_support(TesselEnv_options(env));
    else
      unset_qrx_native_word_support(TesselEnv_options(env));
    QrxEnc_ptr enc = make();
    qrx_env qenv = QrxEnc_get_environment(enc);
    BddEnc_ptr be = bdd();
    DDMgr_ptr dd = BddEnc_get_dd_manager(be);
    Oracles o{*this, enc};
    FiniteGen g(native ? 11 : 12);
    int checked = 0;
    for (int n = 0; n < 25; ++n) {
      const std::string text = g.boolean(1 + g.pick(3));
      node_ptr e = expr(text);
      ASSERT_NE(e, Nil) << text;
      qrx_term term = QrxEnc_expr_to_term(enc, e);
      ASSERT_NE(term, nullptr) << text;
      bdd_ptr f = BddEnc_expr_to_bdd(be, e, Nil);
      // Random full assignments of times 0 and 1.
      for (int k = 0; k < 8; ++k) {
        std::string assign = "TRUE";
        for (const char* v : {"b", "c", "e", "r", "u", "s", "v"}) {
          assign += " & " + std::string(v) + " = " + g.one(values_of(v));
          assign += " & next(" + std::string(v) + ") = " + g.one(values_of(v));
        }
        assign += " & i = " + g.one(values_of("i"));
        node_ptr a = expr(assign);
        // (The framework's BDDs refuse shifts by the operand's width or more,
        // so the generated amounts stay below it.)
        bdd_ptr ab = BddEnc_expr_to_bdd(be, a, Nil);
        bdd_ptr both = bdd_and(dd, f, ab);
        const bool expected = !bdd_is_false(dd, both);
        bdd_free(dd, both);
        bdd_free(dd, ab);
        QrxEnc_push_backtrack_point(enc);
        qrx_assert_formula(qenv, term);
        QrxEnc_assert_expr(enc, a);
        const int ours = QrxEnc_solve(enc);
        QrxEnc_pop_backtrack_point(enc);
        ASSERT_EQ(ours == 1, expected)
            << (native ? "native " : "bits ") << text << "\nunder " << assign;
        ++checked;
      }
      bdd_free(dd, f);
      o.z3_agrees(term, text);
      o.round_trip(term, text);
      // At explicit time 0 the expression is the same formula.
      qrx_term at0 = QrxEnc_expr_to_term(enc, QrxEnc_expr_to_timed_expr(enc, e, 0));
      EXPECT_TRUE(z3_equivalent(qenv, term, at0)) << "@0 " << text;
    }
    EXPECT_GT(o.round_trips, 25);
    EXPECT_GT(checked, 0);
  }
}

// ---- integers and reals ------------------------------------------------------

// Exact rationals over 128 bits, normalised.
struct Q {
  __int128 n = 0, d = 1;
  static __int128 gcd(__int128 a, __int128 b) {
    if (a < 0) a = -a;
    if (b < 0) b = -b;
    while (b != 0) {
      __int128 t = a % b;
      a = b;
      b = t;
    }
    return a == 0 ? 1 : a;
  }
  static Q make(__int128 n, __int128 d) {
    if (d < 0) n = -n, d = -d;
    const __int128 g = gcd(n, d);
    return {n / g, d / g};
  }
  Q operator+(Q o) const { return make(n * o.d + o.n * d, d * o.d); }
  Q operator-(Q o) const { return make(n * o.d - o.n * d, d * o.d); }
  Q operator*(Q o) const { return make(n * o.n, d * o.d); }
  Q operator/(Q o) const { return make(n * o.d, d * o.n); }
  bool operator<(Q o) const { return n * o.d < o.n * d; }
  bool operator==(Q o) const { return n == o.n && d == o.d; }
  Q floor() const {
    __int128 q = n / d;
    if (n % d != 0 && n < 0) --q;
    return {q, 1};
  }
  Q trunc() const { return {n / d, 1}; }
  std::string text() const {
    auto str = [](__int128 v) {
      std::string s = std::to_string(static_cast<long long>(v));
      return s;
    };
    return d == 1 ? str(n) : str(n) + "/" + str(d);
  }
};

// A random expression with its evaluator over an assignment of i, j
// (integers) and x, y (reals) at times 0 and 1.
struct Env01 {
  std::map<std::string, Q> v; // "i", "next(i)", ...
};
struct Arith {
  std::string text;
  std::function<Q(const Env01&)> eval;
};
struct Pred {
  std::string text;
  std::function<bool(const Env01&)> eval;
};

// The solver's answer on the term under an assignment of i, j (integers)
// and x, y (reals) at times 0 and 1 whose values draw(real) gives: the
// assignment as values, as a formula and as text.
template <typename Draw>
int solve_under(QrxEncTest& t, QrxEnc_ptr enc, qrx_term term, Env01& a, qrx_term& assign,
                std::string& shown, Draw draw) {
  qrx_env qenv = QrxEnc_get_environment(enc);
  assign = qrx_make_true(qenv);
  for (const char* v : {"i", "j", "x", "y"}) {
    const bool real = v[0] == 'x' || v[0] == 'y';
    for (int at = 0; at <= 1; ++at) {
      const Q q = draw(real);
      a.v[at == 0 ? v : "next(" + std::string(v) + ")"] = q;
      qrx_term vt = QrxEnc_term_from_timed_var(enc, t.var(v), at);
      assign = qrx_make_and(qenv, assign,
                            qrx_make_equal(qenv, vt, qrx_make_number(qenv, q.text().c_str())));
    }
  }
  qrx_push_backtrack_point(qenv);
  qrx_assert_formula(qenv, qrx_make_and(qenv, term, assign));
  const int ours = qrx_solve(qenv);
  qrx_pop_backtrack_point(qenv);
  for (auto& [name, q] : a.v)
    shown += " " + name + "=" + q.text();
  return ours;
}

class ArithGen : public Gen {
public:
  using Gen::Gen;

  Arith integer(int d) {
    if (d == 0) {
      switch (pick(4)) {
      case 0:
        return var("i");
      case 1:
        return var("j");
      case 2:
        return var("next(i)");
      default: {
        const int k = pick(11) - 5;
        return {k < 0 ? "(-" + std::to_string(-k) + ")" : std::to_string(k), [k](const Env01&) {
                  return Q{k, 1};
                }};
      }
      }
    }
    Arith a = integer(d - 1), b = integer(d - 1);
    switch (pick(7)) {
    case 0:
    case 1:
    case 2:
    case 5:
      return shared(pick(4), a, b, d);
    case 3: {
      const int k = one<int>({2, 3, -2, -5});
      return {"(" + a.text + " / " + (k < 0 ? "(-" + std::to_string(-k) + ")" : std::to_string(k)) +
                  ")",
              [a, k](const Env01& e) {
                return (a.eval(e) / Q{k, 1}).trunc();
              }};
    }
    case 4:
      return {"(-" + a.text + ")", [a](const Env01& e) { return Q{0, 1} - a.eval(e); }};
    default: {
      Arith r = real(d - 1);
      return {"floor(" + r.text + ")", [r](const Env01& e) { return r.eval(e).floor(); }};
    }
    }
  }
  Arith real(int d) {
    if (d == 0)
      return one<std::function<Arith()>>(
          {[&] { return var("x"); }, [&] { return var("y"); }, [&] { return var("next(x)"); }})();
    Arith a = real(d - 1), b = pick(3) == 0 ? integer(d - 1) : real(d - 1);
    if (pick(5) != 0) return shared(pick(4), a, b, d);
    const int k = one<int>({2, 3, 7});
    return {"(" + a.text + " / " + std::to_string(k) + ")", [a, k](const Env01& e) {
              return a.eval(e) / Q{k, 1};
            }};
  }
  // The forms integers and reals share: sum, difference, a multiple, a case.
  Arith shared(int form, const Arith& a, const Arith& b, int d) {
    switch (form) {
    case 0:
      return {"(" + a.text + " + " + b.text + ")",
              [a, b](const Env01& e) { return a.eval(e) + b.eval(e); }};
    case 1:
      return {"(" + a.text + " - " + b.text + ")",
              [a, b](const Env01& e) { return a.eval(e) - b.eval(e); }};
    case 2: {
      const int k = pick(7) - 3;
      return {"(" + a.text + " * " + std::to_string(k) + ")", [a, k](const Env01& e) {
                return a.eval(e) * Q{k, 1};
              }};
    }
    default: {
      Pred c = pred(d - 1);
      return {"(case " + c.text + " : " + a.text + "; TRUE : " + b.text + "; esac)",
              [a, b, c](const Env01& e) { return c.eval(e) ? a.eval(e) : b.eval(e); }};
    }
    }
  }
  Pred pred(int d) {
    const bool reals = pick(2) == 0;
    Arith a = reals ? real(d) : integer(d), b = reals ? real(d) : integer(d);
    switch (pick(d == 0 ? 4 : 7)) {
    case 0:
      return {"(" + a.text + " < " + b.text + ")",
              [a, b](const Env01& e) { return a.eval(e) < b.eval(e); }};
    case 1:
      return {"(" + a.text + " <= " + b.text + ")",
              [a, b](const Env01& e) { return !(b.eval(e) < a.eval(e)); }};
    case 2:
      return {"(" + a.text + " = " + b.text + ")",
              [a, b](const Env01& e) { return a.eval(e) == b.eval(e); }};
    case 3:
      return {"(" + a.text + " != " + b.text + ")",
              [a, b](const Env01& e) { return !(a.eval(e) == b.eval(e)); }};
    case 4: {
      Pred p = pred(d - 1), q = pred(d - 1);
      return {"(" + p.text + " & " + q.text + ")",
              [p, q](const Env01& e) { return p.eval(e) && q.eval(e); }};
    }
    case 5: {
      Pred p = pred(d - 1), q = pred(d - 1);
      return {"(" + p.text + " | " + q.text + ")",
              [p, q](const Env01& e) { return p.eval(e) || q.eval(e); }};
    }
    default: {
      Pred p = pred(d - 1);
      return {"!" + p.text, [p](const Env01& e) { return !p.eval(e); }};
    }
    }
  }

private:
  static Arith var(const std::string& name) {
    return {name, [name](const Env01& e) { return e.v.at(name); }};
  }
};

// The solver's floor of an exact quotient of integers by a variable divisor
// (a constant divisor becomes a rational factor), as the engines make it,
// decodes to the floor and not to the model language's integer division,
// which rounds toward zero (they differ on -7 / 2: -4 against -3). Each
// term is decoded timed and untimed, encoded again and proved equal to the
// original by z3; and the decoded form, encoded again, fixes k to the floor
// computed here on dividends and divisors of both signs.
TEST_F(QrxEncTest, FloorOfAnIntegerQuotientDecodesAsTheFloor) {
  load("MODULE main\nVAR i : integer; j : integer; k : integer;\n");
  QrxEnc_ptr enc = make();
  qrx_env qenv = QrxEnc_get_environment(enc);
  Oracles o{*this, enc};
  const qrx_term i = QrxEnc_term_from_timed_var(enc, var("i"), 0);
  const qrx_term j = QrxEnc_term_from_timed_var(enc, var("j"), 0);
  const qrx_term k = QrxEnc_term_from_timed_var(enc, var("k"), 0);
  const qrx_term i1 = QrxEnc_term_from_timed_var(enc, var("i"), 1);
  auto num = [&](int n) { return qrx_make_number(qenv, std::to_string(n).c_str()); };
  const struct {
    const char* text;
    qrx_term dividend, divisor;
    int (*value)(int i, int j); // the dividend and the divisor at i, j (next(i) = 1)
    int (*by)(int j);
  } quotients[] = {
      {"i / j", i, j, [](int a, int) { return a; }, [](int b) { return b; }},
      {"(i + next(i)) / j", qrx_make_plus(qenv, i, i1), j, [](int a, int) { return a + 1; },
       [](int b) { return b; }},
      {"(-1 * i) / j", qrx_make_times(qenv, num(-1), i), j, [](int a, int) { return -a; },
       [](int b) { return b; }},
      {"(i - 7) / (-1 * j)", qrx_make_plus(qenv, i, num(-7)), qrx_make_times(qenv, num(-1), j),
       [](int a, int) { return a - 7; }, [](int b) { return -b; }},
  };
  // Bounded operands (and no division by zero), so that z3 decides the
  // non-linear equivalences at once.
  qrx_term outside = qrx_make_eq(qenv, j, num(0));
  for (const qrx_term v : {i, j, i1})
    outside = qrx_make_or(qenv, outside,
                          qrx_make_or(qenv, qrx_make_not(qenv, qrx_make_leq(qenv, num(-12), v)),
                                      qrx_make_not(qenv, qrx_make_leq(qenv, v, num(12)))));
  for (const auto& q : quotients) {
    const qrx_term fl = qrx_make_floor(qenv, qrx_make_divide(qenv, q.dividend, q.divisor));
    const std::string text = "floor(" + std::string(q.text) + ")";
    const qrx_term eq = qrx_make_or(qenv, outside, qrx_make_eq(qenv, k, fl));
    o.round_trip(eq, text + " = k");
    o.round_trip(qrx_make_or(qenv, outside, qrx_make_leq(qenv, fl, k)), text + " <= k");
    node_ptr decoded = QrxEnc_term_to_untimed_expr(enc, eq);
    const qrx_term again = QrxEnc_expr_to_term(enc, decoded);
    for (int a : {-7, -1, 0, 5})
      for (int b : {-2, 3}) {
        const int n = q.value(a, b), m = q.by(b);
        const int floor = n / m - ((n % m != 0 && (n < 0) != (m < 0)) ? 1 : 0);
        for (int off : {0, 1}) {
          qrx_push_backtrack_point(qenv);
          qrx_assert_formula(qenv, qrx_make_eq(qenv, i, num(a)));
          qrx_assert_formula(qenv, qrx_make_eq(qenv, i1, num(1)));
          qrx_assert_formula(qenv, qrx_make_eq(qenv, j, num(b)));
          qrx_assert_formula(qenv, qrx_make_eq(qenv, k, num(floor + off)));
          qrx_assert_formula(qenv, again);
          EXPECT_EQ(qrx_solve(qenv), off == 0 ? 1 : 0)
              << text << " at i = " << a << ", j = " << b << ", k = " << floor + off << ": "
              << print(decoded);
          qrx_pop_backtrack_point(qenv);
        }
      }
  }
  EXPECT_EQ(o.round_trips, 16);
}

// Integer `/` and `mod` by divisors that are no constants, as the model
// language defines them (the quotient rounds toward zero and the remainder
// has the sign of the dividend; under -old_div_op a negative remainder is
// raised by the divisor and the quotient lowered by one): at every pair of
// values with a divisor other than 0, the term fixes k to the value computed
// here, and z3 reading the term agrees.
TEST_F(QrxEncTest, QuotientsAndRemaindersByVariablesAgreeWithExactEvaluation) {
  load("MODULE main\nVAR i : integer; j : integer; k : integer;\n");
  const struct {
    const char* text;
    bool quotient;
    int (*dividend)(int i);
    int (*divisor)(int j);
  } forms[] = {
      {"i / j = k", true, [](int a) { return a; }, [](int b) { return b; }},
      {"i mod j = k", false, [](int a) { return a; }, [](int b) { return b; }},
      {"(i + 3) mod (j * 2) = k", false, [](int a) { return a + 3; }, [](int b) { return 2 * b; }},
      {"-i / (j = 0 ? 1 : j) = k", true, [](int a) { return -a; }, [](int b) { return b; }},
      {"i mod (1 - j) = k", false, [](int a) { return a; }, [](int b) { return 1 - b; }},
  };
  int checked = 0;
  for (bool ansi : {true, false}) {
    if (!ansi) unset_use_ansi_c_div_op(TesselEnv_options(env));
    QrxEnc_ptr enc = make();
    qrx_env qenv = QrxEnc_get_environment(enc);
    auto num = [&](int n) { return qrx_make_number(qenv, std::to_string(n).c_str()); };
    const qrx_term vars[] = {QrxEnc_term_from_timed_var(enc, var("i"), 0),
                             QrxEnc_term_from_timed_var(enc, var("j"), 0),
                             QrxEnc_term_from_timed_var(enc, var("k"), 0)};
    for (const auto& f : forms) {
      node_ptr e = expr(f.text);
      ASSERT_NE(e, Nil) << f.text;
      const qrx_term term = QrxEnc_expr_to_term(enc, e);
      ASSERT_NE(term, nullptr) << f.text;
      for (int a : {-7, -2, 0, 3, 7})
        for (int b : {-3, -1, 2, 3}) {
          const int n = f.dividend(a), m = f.divisor(b);
          if (m == 0) continue;
          int q = n / m, r = n % m; // C++ rounds toward zero
          if (!ansi && r < 0) {
            r += m;
            q -= 1;
          }
          const int want = f.quotient ? q : r;
          for (int off : {0, 1}) {
            const int values[] = {a, b, want + off};
            qrx_term assign = term;
            for (int v = 0; v < 3; ++v)
              assign = qrx_make_and(qenv, assign, qrx_make_eq(qenv, vars[v], num(values[v])));
            qrx_push_backtrack_point(qenv);
            qrx_assert_formula(qenv, assign);
            const int ours = qrx_solve(qenv);
            qrx_pop_backtrack_point(qenv);
            const std::string at = std::string(f.text) + (ansi ? "" : " (old division)") +
                                   " at i = " + std::to_string(a) + ", j = " + std::to_string(b) +
                                   ", k = " + std::to_string(want + off);
            EXPECT_EQ(ours, off == 0 ? 1 : 0) << at;
            std::string error;
            EXPECT_EQ(z3_answer(qenv, assign, &error), off == 0 ? 1 : 0) << at << error;
            ++checked;
          }
        }
    }
  }
  EXPECT_EQ(checked, 2 * 5 * 20 * 2);
}

TEST_F(QrxEncTest, IntegerAndRealExpressionsAgreeWithExactEvaluation) {
  load("MODULE main\nVAR i : integer; j : integer; x : real; y : real;\n");
  QrxEnc_ptr enc = make();
  qrx_env qenv = QrxEnc_get_environment(enc);
  Oracles o{*this, enc};
  ArithGen g(7);
  int agreed = 0;
  for (int n = 0; n < 40; ++n) {
    Pred p = g.pred(1 + g.pick(2));
    node_ptr e = expr(p.text);
    ASSERT_NE(e, Nil) << p.text;
    qrx_term term = QrxEnc_expr_to_term(enc, e);
    for (int k = 0; k < 6; ++k) {
      Env01 a;
      qrx_term assign = nullptr;
      std::string shown;
      const int ours = solve_under(*this, enc, term, a, assign, shown, [&](bool real) {
        return real ? Q::make(g.pick(41) - 20, 1 + g.pick(4)) : Q{g.pick(41) - 20, 1};
      });
      ASSERT_EQ(ours == 1, p.eval(a)) << p.text << "\nunder" << shown;
      if (k == 0) {
        std::string error;
        EXPECT_EQ(z3_answer(qenv, qrx_make_and(qenv, term, assign), &error), ours)
            << p.text << error;
      }
      ++agreed;
    }
    o.z3_agrees(term, p.text);
    o.round_trip(term, p.text);
  }
  EXPECT_EQ(agreed, 240);
  EXPECT_GT(o.round_trips, 10);
}

// Memberships of integer and real values in sets of values, in integer
// ranges and in cases of sets, alone, negated and beside other relations:
// a membership holds when the value equals some element, and a set on the
// left is included in the right one.
class SetGen : public ArithGen {
public:
  using ArithGen::ArithGen;

  Pred member(int d) {
    const bool reals = pick(2) == 0;
    Arith a = reals ? real(d) : integer(d);
    Pred m = pick(5) == 0 ? inclusion(reals, d) : in(a, reals, d);
    switch (pick(4)) {
    case 0:
      return {"!(" + m.text + ")", [m](const Env01& e) { return !m.eval(e); }};
    case 1: {
      Pred q = pred(0);
      return {"(" + m.text + " | " + q.text + ")",
              [m, q](const Env01& e) { return m.eval(e) || q.eval(e); }};
    }
    case 2: {
      Pred q = pick(2) == 0 ? pred(0) : member(0);
      return {"(" + m.text + " & " + q.text + ")",
              [m, q](const Env01& e) { return m.eval(e) && q.eval(e); }};
    }
    default:
      return m;
    }
  }

private:
  using Set = std::pair<std::string, std::function<bool(const Env01&, Q)>>;

  // A set of one to six elements; over the reals its first element is a
  // real, so that it is a set of reals.
  Set elements(bool reals, int d) {
    std::vector<Arith> es;
    const int n = 1 + pick(6);
    for (int k = 0; k < n; ++k)
      es.push_back(reals && (k == 0 || pick(2) == 0) ? real(d) : integer(d));
    std::string text = "{";
    for (std::size_t k = 0; k < es.size(); ++k)
      text += (k == 0 ? "" : ", ") + es[k].text;
    return {text + "}", [es](const Env01& e, Q v) {
              for (const Arith& x : es)
                if (x.eval(e) == v) return true;
              return false;
            }};
  }
  // A set, a range of integers (over the integers), or a case of sets.
  Set set(bool reals, int d) {
    const int form = pick(reals ? 3 : 4);
    if (form == 3) {
      const int lo = pick(9) - 6, hi = lo + pick(5);
      return {std::to_string(lo) + ".." + std::to_string(hi), [lo, hi](const Env01&, Q v) {
                return !(v < Q{lo, 1}) && !(Q{hi, 1} < v);
              }};
    }
    if (form != 2) return elements(reals, d);
    Pred c = pred(0);
    Set s = elements(reals, d), t = elements(reals, d);
    return {"(case " + c.text + " : " + s.first + "; TRUE : " + t.first + "; esac)",
            [c, s, t](const Env01& e, Q v) { return c.eval(e) ? s.second(e, v) : t.second(e, v); }};
  }
  Pred in(const Arith& a, bool reals, int d) {
    Set s = set(reals, d);
    return {"(" + a.text + " in " + s.first + ")",
            [a, s](const Env01& e) { return s.second(e, a.eval(e)); }};
  }
  // {a, b} in S: both lie in S.
  Pred inclusion(bool reals, int d) {
    Arith a = reals ? real(d) : integer(d), b = reals ? real(d) : integer(d);
    Set s = set(reals, d);
    return {"({" + a.text + ", " + b.text + "} in " + s.first + ")",
            [a, b, s](const Env01& e) { return s.second(e, a.eval(e)) && s.second(e, b.eval(e)); }};
  }
};

// The assignments are drawn from few values, so that elements meet the
// value often; z3 reads every term and its decoded forms encode again to
// equivalent terms.
TEST_F(QrxEncTest, SetMembershipAgreesWithExactEvaluation) {
  load("MODULE main\nVAR i : integer; j : integer; x : real; y : real;\n");
  QrxEnc_ptr enc = make();
  Oracles o{*this, enc};
  SetGen g(206);
  int held = 0, failed = 0;
  for (int n = 0; n < 60; ++n) {
    Pred p = g.member(g.pick(2));
    node_ptr e = expr(p.text);
    ASSERT_NE(e, Nil) << p.text;
    qrx_term term = QrxEnc_expr_to_term(enc, e);
    for (int k = 0; k < 8; ++k) {
      Env01 a;
      qrx_term assign = nullptr;
      std::string shown;
      const int ours = solve_under(*this, enc, term, a, assign, shown, [&](bool real) {
        return real ? Q::make(g.pick(13) - 6, 2) : Q{g.pick(7) - 3, 1};
      });
      const bool expected = p.eval(a);
      ASSERT_EQ(ours == 1, expected) << p.text << "\nunder" << shown;
      ++(expected ? held : failed);
    }
    o.z3_agrees(term, p.text);
    o.round_trip(term, p.text);
  }
  EXPECT_GT(held, 60);
  EXPECT_GT(failed, 60);
  EXPECT_GT(o.round_trips, 20);
}

} // namespace

namespace {

// Word arrays and integer arrays, which have no BDDs: z3 reads every term
// and its decoded forms encode again to equivalent terms.
TEST_F(QrxEncTest, ArrayExpressionsAgreeWithZ3) {
  load("MODULE main\n"
       "VAR a : array word[2] of unsigned word[4]; ba : array word[2] of boolean;\n"
       "    ia : array integer of integer; u : unsigned word[4]; k : unsigned word[2];\n"
       "    i : integer; j : integer; b : boolean;\n");
  QrxEnc_ptr enc = make();
  Oracles o{*this, enc};
  const char* const table[] = {
      "READ(WRITE(a, k, u), k) = u",
      "READ(WRITE(a, k, u), 0ud2_1) != u",
      "READ(a, k) = READ(next(a), k)",
      "READ(ba, k) -> READ(WRITE(ba, 0ud2_1, b), k)",
      "READ(WRITE(ba, k, !READ(ba, k)), k) = READ(ba, k)",
      "READ(ia, i) + 1 > READ(WRITE(ia, j, i), i)",
      "a = next(a) & READ(a, 0ud2_3) = 0ud4_9",
      "READ(WRITE(WRITE(a, k, u), 0ud2_0, 0ud4_1), 0ud2_0) = 0ud4_1",
      "(case b : READ(a, k); TRUE : u; esac) != u",
      "READ(CONSTARRAY(typeof(a), 0ud4_3), k) = u",
      "READ(CONSTARRAY(typeof(ia), 7), i) = i + j",
      "WRITE(a, k, u) = WRITE(next(a), k, u + 0ud4_1)",
      // (The framework's BDDs have no conversion of integers to words.)
      "unsigned word[4](i) = u & toint(u) < j",
      "signed(unsigned word[4](i + j)) < signed(u)",
  };
  for (const char* text : table) {
    qrx_term term = QrxEnc_expr_to_term(enc, expr(text));
    ASSERT_NE(term, nullptr) << text;
    o.z3_agrees(term, text);
    o.round_trip(term, text);
  }
  EXPECT_GE(o.round_trips, 18);
}

} // namespace
