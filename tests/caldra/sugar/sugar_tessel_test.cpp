// PSL formulas as sugar automata: label texts, the documented automata, the
// user errors of the operators that are not translated, and an oracle: on
// lassos u v^omega the expansion of a formula's automaton accepts exactly
// where a direct evaluator of the formula holds, that of its negation's
// automaton exactly where it does not, and a SERE's automaton accepts
// exactly the finite words the SERE matches.
#include "tessel/psl/psl_fixture.h"

#include "tessel/core/node/NodeMgr.h"
#include "tessel/core/node/symbols.h"
#include "tessel/core/utils/TesselEnvServices.h"

#include "caldra/core/compile/CaldraNames.h"
#include "caldra/core/sugar/sugarNormalize.h"
#include "caldra/core/sugar/sugarTessel.h"
#include "lbt_oracle.h"
#include "psl_letters.h"
#include "caldra/core/sugar/sugarUtils.h"
#include "sugar_fixture.h"
#include "support/tests_dir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <map>
#include <sstream>
#include <string>
#include <vector>

using namespace sugar_test;

namespace {

// Checks the translation of PSL into automata against an evaluator that never looks at an
// automaton. A formula and its negation are translated and expanded, and their acceptance of a
// lasso is compared with what Evaluator::eval finds at position 0. SEREs are evaluated as sets of
// matched intervals in the unrolled lasso, temporal operators as fixpoints over its positions.
// Several generators with fixed seeds supply the formulas. Other tests compare printouts, error
// messages and components, and one compares with the external program lbt.
constexpr int kWindow = 40; // letters of the unrolled lasso in which SEREs match

using Row = std::uint64_t;
// Which intervals [i, j) of the window a SERE matches: bit j of row i.
struct Rel {
  // One row per start position from 0 to kWindow inclusive. A letter matched at position 3 is bit
  // 4 of row 3, and an empty match at 3 is bit 3 of row 3. Ends run up to bit 40, so a row fits in
  // 64 bits.
  Row row[kWindow + 1] = {};
};

// Concatenation: for each end m of a match of x from i, the matches of y from m are added. If x
// matches [0, 2) and y matches [2, 5), row 0 gets bit 5. Clearing the lowest bit with m & (m - 1)
// walks the set bits, and the loop condition keeps zero away from ctz, whose result is undefined
// there.
Rel compose(const Rel& x, const Rel& y) {
  Rel r;
  for (int i = 0; i <= kWindow; ++i)
    for (Row m = x.row[i]; m != 0; m &= m - 1)
      r.row[i] |= y.row[__builtin_ctzll(m)];
  return r;
}
Rel unite(const Rel& x, const Rel& y) {
  Rel r;
  for (int i = 0; i <= kWindow; ++i)
    r.row[i] = x.row[i] | y.row[i];
  return r;
}
Rel intersect(const Rel& x, const Rel& y) {
  Rel r;
  for (int i = 0; i <= kWindow; ++i)
    r.row[i] = x.row[i] & y.row[i];
  return r;
}
// The empty match at each position. It is the neutral element of compose, and therefore what zero
// repetitions mean.
Rel identity() {
  Rel r;
  for (int i = 0; i <= kWindow; ++i)
    r.row[i] = Row{1} << i;
  return r;
}
// Rows are filled from the last start downwards. A match never ends before it starts, so the rows
// that row i refers to are complete by then. The empty match of x is masked out: it would refer to
// row i itself, which is not stored yet, and would add nothing.
Rel star(const Rel& x) {
  Rel r;
  for (int i = kWindow; i >= 0; --i) {
    Row row = Row{1} << i;
    for (Row m = x.row[i] & ~(Row{1} << i); m != 0; m &= m - 1)
      row |= r.row[__builtin_ctzll(m)];
    r.row[i] = row;
  }
  return r;
}
// With k equal to 0 the loop does not run and the result is the empty match, as [*0] requires.
Rel power(const Rel& x, int k) {
  Rel r = identity();
  for (int i = 0; i < k; ++i)
    r = compose(r, x);
  return r;
}
// Fusion shares one letter: x matches [s, j) and y has to start at j - 1, the last letter of x.
// Matches [0, 3) and [2, 5) fuse to [0, 5). Both sides must be non-empty, so j starts at s + 1 and
// the empty match of y at j - 1 is masked out.
Rel fuse(const Rel& x, const Rel& y) {
  Rel r;
  for (int s = 0; s <= kWindow; ++s)
    for (int j = s + 1; j <= kWindow; ++j)
      if ((x.row[s] >> j) & 1u) r.row[s] |= y.row[j - 1] & ~(Row{1} << (j - 1));
  return r;
}
// x followed by anything.
Rel thenAnything(const Rel& x) {
  Rel r;
  for (int i = 0; i <= kWindow; ++i)
    if (x.row[i] != 0) {
      // The shortest match is enough, since extending it covers each longer one. With j = 3 the
      // row becomes bits 3 to 40. The special case for a window of 63 avoids a shift by 64, which
      // is undefined.
      const int j = __builtin_ctzll(x.row[i]);
      r.row[i] = (j == 0 ? ~Row{0} : ~((Row{1} << j) - 1)) &
                 (kWindow == 63 ? ~Row{0} : ((Row{1} << (kWindow + 1)) - 1));
    }
  return r;
}

bool holds(node_ptr e, int letter) {
  return pslHolds(e, static_cast<unsigned>(letter));
}

// Relies on the SERE symbols being numbered in one run from PSL_SERE to PSL_SERE_REPEATED. A
// symbol of another kind placed in that range would be evaluated as a SERE.
bool isSere(node_ptr n) {
  return n != Nil && node_get_type(n) >= PSL_SERE && node_get_type(n) <= PSL_SERE_REPEATED;
}

// Evaluates formulas over one lasso. The infinite word has only w.size() distinct positions, so a
// Truth holds one entry for each of them and next wraps from the last back into the loop. The
// object keeps a reference to the lasso, which must outlive it, and psl_true_ has to be set before
// the first evaluation.
class Evaluator {
public:
  explicit Evaluator(const Lasso& w) : w_(w) {}

  // The matches of a SERE in the window of the unrolled lasso.
  Rel sere(node_ptr s) {
    // A boolean expression matches exactly one letter: where it holds at k, the interval [k, k +
    // 1) is entered. Letters of the loop are repeated up to the end of the window.
    auto letters = [&](node_ptr e) {
      Rel r;
      for (int k = 0; k < kWindow; ++k)
        if (holds(e, w_.letter(k))) r.row[k] = Row{1} << (k + 1);
      return r;
    };
    if (s == Nil) return letters(psl_true_);
    const int op = node_get_type(s);
    switch (op) {
    case PSL_SERE:
      // Braces around another SERE add nothing; around a boolean expression they make a one-letter
      // match.
      return isSere(car(s)) ? sere(car(s)) : letters(car(s));
    case PSL_SERE_CONCAT:
      return compose(sere(car(s)), sere(cdr(s)));
    case PSL_SERE_FUSION:
      return fuse(sere(car(s)), sere(cdr(s)));
    case PSL_SERE_COMPOUND: {
      const Rel x = sere(car(car(s))), y = sere(cdr(car(s)));
      switch (node_get_type(car(s))) {
      case OR:
        return unite(x, y);
      case PSL_AMP_AMP:
        return intersect(x, y);
      default:
        // The single & lets either side finish first, so the shorter match is padded with anything
        // until both have the same length. If x matches [0, 2) and y matches [0, 5), the padded x
        // also covers [0, 5) and that interval is kept.
        return unite(intersect(thenAnything(x), y), intersect(x, thenAnything(y)));
      }
    }
    case PSL_SERE_REPEATED: {
      const int kind = node_get_type(car(s));
      node_ptr operand = car(car(s));
      node_ptr count = cdr(s);
      const Rel x = operand == Nil ? letters(psl_true_) : sere(operand);
      int lo = 1, hi = -2; // hi -2: exactly lo; -1: unbounded
      if (count != Nil && node_get_type(count) == NUMBER) lo = node_get_int(count);
      // A range has its lower bound in car and its upper bound in cdr; an upper bound that is not
      // a number counts as infinite. So 2:inf sets lo = 2 and hi = -1, and rep builds two copies
      // followed by a star.
      if (count != Nil && node_get_type(count) == PSL_RANGE) {
        lo = node_get_int(car(count));
        hi = node_get_type(cdr(count)) == NUMBER ? node_get_int(cdr(count)) : -1;
      }
      // Turns the bounds into a relation: a fixed power, a power followed by a star, or the union
      // of the powers from lo to hi. For 1:2 that is the union of one and two copies.
      auto rep = [&](const Rel& y) {
        if (hi == -2) return power(y, lo);
        if (hi == -1) return compose(power(y, lo), star(y));
        Rel r;
        for (int k = lo; k <= hi; ++k)
          r = unite(r, power(y, k));
        return r;
      };
      if (kind == PSL_REPEAT_PLUS) return compose(x, star(x));
      if (kind == PSL_REPEAT_STAR) return count == Nil ? star(x) : rep(x);
      Rel notB;
      for (int k = 0; k < kWindow; ++k)
        if (!holds(operand, w_.letter(k))) notB.row[k] = Row{1} << (k + 1);
      // One occurrence for the goto and the equals repetition: letters where the operand fails,
      // then one where it holds.
      const Rel occ = compose(star(notB), x);
      const Rel r = count == Nil ? occ : rep(occ);
      // Both forms count occurrences; the equals form may also run on over letters without one. On
      // the letters !b b !b b !b, b[->2] matches from the start only [0, 4), while b[=2] matches
      // [0, 5) as well. With b[=0] the power is the empty match and just the run without b
      // remains.
      return kind == PSL_REPEAT_EQ && count != Nil ? compose(r, star(notB)) : r;
    }
    default:
      return letters(s);
    }
  }

  // The lasso positions of the last letters of the non-empty matches from i.
  std::vector<int> ends(node_ptr s, int i) { return ends(sere(s), i); }
  // An end in a row is exclusive, so the last letter of a match ending at bit m is letter m - 1.
  // It is folded back onto the lasso, where several window positions may fall together; seen
  // merges them. The empty match, bit i, has no last letter and is left out.
  std::vector<int> ends(const Rel& r, int i) {
    std::vector<char> seen(static_cast<size_t>(w_.size()), 0);
    for (Row m = r.row[i] & ~(Row{1} << i); m != 0; m &= m - 1)
      seen[static_cast<size_t>(w_.at(__builtin_ctzll(m) - 1))] = 1;
    std::vector<int> out;
    for (int p = 0; p < w_.size(); ++p)
      if (seen[static_cast<size_t>(p)] != 0) out.push_back(p);
    return out;
  }
  // Where some match of the SERE starts.
  Truth matches(node_ptr s) {
    // An empty match counts too: a SERE such as a[*] starts at each position.
    Truth t(static_cast<size_t>(w_.size()), 0);
    const Rel r = sere(s);
    for (int i = 0; i < w_.size(); ++i)
      t[static_cast<size_t>(i)] = r.row[i] != 0 ? 1 : 0;
    return t;
  }

  // x U y (strong) or x W y.
  Truth until(const Truth& x, const Truth& y, bool strong) {
    // Strong and weak share one step, y now, or x now and the rest later, and differ only in the
    // flag given to fixpoint. On a loop where x always holds and y never does, the weak form is
    // true and the strong one false.
    return fixpoint(w_, !strong, [&](int i, bool later) {
      return y[static_cast<size_t>(i)] != 0 || (x[static_cast<size_t>(i)] != 0 && later);
    });
  }
  Truth map2(const Truth& x, const Truth& y, bool (*f)(bool, bool)) {
    Truth t(x.size());
    for (size_t i = 0; i < x.size(); ++i)
      t[i] = f(x[i] != 0, y[i] != 0) ? 1 : 0;
    return t;
  }
  static bool andF(bool p, bool q) { return p && q; }
  static bool orF(bool p, bool q) { return p || q; }
  Truth negate(const Truth& x) {
    Truth t(x.size());
    for (size_t i = 0; i < x.size(); ++i)
      t[i] = x[i] != 0 ? 0 : 1;
    return t;
  }

  // Returns the truth of f at each lasso position, not just the first, because the operators above
  // it need the later ones. The tests read entry 0.
  Truth eval(node_ptr f) {
    const size_t n = static_cast<size_t>(w_.size());
    auto sub = [&](node_ptr x) { return eval(x); };
    const int op = node_get_type(f);
    node_ptr a = car(f), b = cdr(f);
    switch (op) {
    case NOT:
      return negate(sub(a));
    case AND:
      return map2(sub(a), sub(b), andF);
    case OR:
      return map2(sub(a), sub(b), orF);
    case IMPLIES:
      return map2(negate(sub(a)), sub(b), orF);
    case IFF:
      return map2(sub(a), sub(b), [](bool p, bool q) { return p == q; });
    case PSL_NEXT:
    case PSL_NEXT_STRONG:
    case PSL_X:
    case PSL_X_STRONG: {
      // The count sits in the car of a COLON node, and without one the step is 1. Count 0 leaves
      // the operand's values as they are. Weak and strong forms share the code, since an infinite
      // word always has a next letter.
      const int k = b == Nil ? 1 : node_get_int(car(b));
      const Truth x = sub(a);
      Truth t(n);
      for (size_t i = 0; i < n; ++i) {
        int p = static_cast<int>(i);
        for (int s = 0; s < k; ++s)
          p = w_.next(p);
        t[i] = x[static_cast<size_t>(p)];
      }
      return t;
    }
    case PSL_ALWAYS:
      // The three unary operators are reduced to until: always x is x W FALSE, eventually! x is
      // TRUE U x, and never x is the negation of x W FALSE. A SERE operand stands for the
      // positions where a match of it starts.
      if (isSere(a)) return until(matches(a), Truth(n, 0), false);
      return until(sub(a), Truth(n, 0), false);
    case PSL_EVENTUALLY_STRONG:
      return until(Truth(n, 1), isSere(a) ? matches(a) : sub(a), true);
    case PSL_NEVER:
      return until(negate(isSere(a) ? matches(a) : sub(a)), Truth(n, 0), false);
    case PSL_UNTIL_STRONG:
    case PSL_UNTIL:
    case PSL_W:
      return until(sub(a), sub(b), op == PSL_UNTIL_STRONG);
    case PSL_UNTIL_STRONG_INCL:
    case PSL_UNTIL_INCL:
      // The inclusive form asks for x and y together at the final position, which the conjunction
      // on the right provides.
      return until(sub(a), map2(sub(a), sub(b), andF), op == PSL_UNTIL_STRONG_INCL);
    case RELEASES:
      // Release is the weak until with its operands exchanged: b has to hold up to and including
      // the position where a holds too, or forever.
      return until(sub(b), map2(sub(a), sub(b), andF), false);
    case PSL_BEFORE_STRONG:
    case PSL_BEFORE:
      // a before b becomes: no b until a holds without b. The inclusive form below drops the
      // second condition, so a and b may occur at the same position.
      return until(negate(sub(b)), map2(sub(a), negate(sub(b)), andF), op == PSL_BEFORE_STRONG);
    case PSL_BEFORE_STRONG_INCL:
    case PSL_BEFORE_INCL:
      return until(negate(sub(b)), sub(a), op == PSL_BEFORE_STRONG_INCL);
    case PSL_SUFFIX_IMPL_OVERLAP:
    case PSL_SUFFIX_IMPL_NEXT:
    case PSL_SUFFIX_IMPL_DIAMOND: {
      node_ptr r = car(a), c = cdr(a);
      const Truth x = isSere(c) ? matches(c) : sub(c);
      Truth t(n);
      for (size_t i = 0; i < n; ++i) {
        // The start values decide a premise without non-empty matches: the implications hold
        // there, because nothing contradicts them, and the diamond fails, because it needs one
        // match.
        bool all = true, some = false;
        // {r} |=> f is {r ; TRUE} |-> f
        const Rel matched =
            op == PSL_SUFFIX_IMPL_NEXT ? compose(sere(r), sere(psl_true_)) : sere(r);
        for (int q : ends(matched, static_cast<int>(i))) {
          all = all && x[static_cast<size_t>(q)] != 0;
          some = some || x[static_cast<size_t>(q)] != 0;
        }
        t[i] = (op == PSL_SUFFIX_IMPL_DIAMOND ? some : all) ? 1 : 0;
      }
      return t;
    }
    default: {
      Truth t(n);
      for (size_t i = 0; i < n; ++i)
        t[i] = holds(f, w_.letter(static_cast<int>(i))) ? 1 : 0;
      return t;
    }
    }
  }

  // Stands for a letter that always matches, both for a missing SERE operand and for the extra
  // step of |=>. Each user assigns it after construction, as the evaluator has no environment to
  // make the node from.
  node_ptr psl_true_ = Nil;

private:
  const Lasso& w_;
};

class RandomPsl;

// The fixture for the translation tests. RandomPsl is a friend because it builds its formulas with
// the fixture's protected node helpers, and environment() gives the free functions below the same
// environment.
class TesselTest : public PslTest {
  friend class RandomPsl;

protected:
  TesselTest() { psl_true_ = T(); }

public:
  TesselEnv_ptr environment() { return env; }

protected:
  // Label literals read back through the PSL reader.
  LabelTest labels() {
    // The returned test captures this, so it must not outlive the fixture. Label texts are parsed
    // once and kept in parsed_, since the same few texts are asked for at each step of each lasso.
    return [this](array_t* label, int letter) {
      for (int i = 0; i < array_n(label); ++i) {
        SugarLabel_ptr l = array_fetch(SugarLabel_ptr, label, i);
        bool v = true;
        if (l->name != nullptr) {
          auto it = parsed_.find(l->name);
          if (it == parsed_.end()) {
            node_ptr e = psl_get_formula_from_string(env, l->name);
            EXPECT_NE(e, Nil) << "label text " << l->name;
            it = parsed_.emplace(l->name, e).first;
          }
          v = it->second != Nil && holds(it->second, letter);
        }
        // A label is a conjunction, so one failing literal decides. For !b on a letter with b,
        // negated is set and v is true; the two agree and the edge cannot be taken. A literal
        // without a name leaves v true.
        if ((l->negated != 0) == v) return false;
      }
      return true;
    };
  }

  bool lasso(SugarAutomaton_ptr a, const Lasso& w) {
    SugarAutomaton_ptr x = Sugar_AutomatonExpand(a);
    const bool ok = acceptsLasso(x, w.u, w.v, labels());
    Sugar_AutomatonFree(x);
    return ok;
  }

  std::string text(node_ptr e) {
    char* t = psl_node_sprint_expr(env, e);
    std::string s = t == nullptr ? "<null>" : t;
    std::free(t);
    return s;
  }

  node_ptr a = atom("a"), b = atom("b");
  node_ptr psl_true_;
  std::map<std::string, node_ptr> parsed_;
};

TEST_F(TesselTest, LabelTextsReadBackAsTheirExpressions) {
  node_ptr m = atom("m"), v = atom("v");
  struct Case {
    node_ptr e;
    const char* text;
  } cases[] = {
      {n(EQUAL, atom("x"), num(3)), "((x = 3))"},
      {n(ARRAY, n(DOT, m, v), num(2)), "m.v[2]"},
      {n(NOT, n(AND, a, n(OR, b, T()))), "!((a & (b | TRUE)))"},
      {n(IMPLIES, a, n(IFF, b, F())), "(a -> (b <-> FALSE))"},
      {n(LE, n(PLUS, atom("x"), num(1)), num(7)), "((((x + 1)) <= 7))"},
  };
  // Checked in both directions. The second comparison is one of pointers: the node manager returns
  // the same node for the same expression, so reading the text back must give the very node that
  // was printed.
  for (const Case& c : cases) {
    EXPECT_EQ(text(c.e), c.text);
    EXPECT_EQ(psl_get_formula_from_string(env, c.text), c.e) << c.text;
  }
  EXPECT_EQ(psl_node_sprint_expr(env, Nil), nullptr);
}

TEST_F(TesselTest, DocumentedAutomata) {
  auto arcsOf = [&](node_ptr f, bool negated = false) {
    SugarAutomaton_ptr x =
        negated ? SugarTesselAutomatonNot(env, f) : Sugar_TesselAutomatonGenerate(env, f);
    std::string s = arcs(x);
    // the structure, whatever the node ids
    s.erase(std::remove_if(s.begin(), s.end(), [](char c) { return std::isdigit(c) != 0; }),
            s.end());
    Sugar_AutomatonFree(x);
    return s;
  };
  const std::string trueArcs = arcsOf(T());
  EXPECT_EQ(trueArcs, " -> q()\n    q -> q  Label: TRUE\n    q -> q  Label: TRUE\n\nAccept "
                      "States:\n  {q()}\n");
  EXPECT_NE(trueArcs.find("TRUE"), std::string::npos) << trueArcs;
  EXPECT_NE(arcsOf(F()).find("FALSE"), std::string::npos);
  // The comparisons are between listings without digits, so they say that the shapes and labels
  // agree. A next with count 0 must add no step, and two nested X must equal one next with count
  // 2.
  EXPECT_EQ(arcsOf(n(PSL_NEXT, a, n(COLON, num(0), Nil))), arcsOf(a));
  EXPECT_EQ(arcsOf(n(PSL_X, n(PSL_X, a))), arcsOf(n(PSL_NEXT, a, n(COLON, num(2), Nil))));
  EXPECT_EQ(arcsOf(n(NOT, n(NOT, a))), arcsOf(a));
}

TEST_F(TesselTest, UntranslatedOperatorsAreUserErrors) {
  // The expected messages contain the numbers of the operator symbols, so renumbering the symbols
  // changes them. The last case has the refused operator below an always, to show that the error
  // is raised from inside a subformula as well.
  struct Case {
    node_ptr f;
    const char* message;
  } cases[] = {
      {n(PSL_WITHIN, a, b), "within_* \"1018\" operator not yet handled"},
      {n(PSL_WHILENOT, a, b), "whilenot_* \"1022\" operator not yet handled"},
      {n(PSL_NEXT_EVENT, a, b), "next_* \"1030\" operator not yet handled"},
      {n(PSL_ABORT, a, b), "unknown PSL operator 1045"},
      {n(PSL_REPL_PROP, n(PSL_FORALL, atom("i"), n(SETIN, Nil, n(BOOLEAN))), a),
       "Unexpected \"forall\" construct"},
      {n(PSL_ALWAYS, n(OP_NEXT, a)), "unknown PSL operator 194"},
  };
  for (const Case& c : cases)
    for (bool negated : {false, true}) {
      SugarAutomaton_ptr x = nullptr;
      const int status = capture([&] {
        x = negated ? SugarTesselAutomatonNot(env, c.f) : Sugar_TesselAutomatonGenerate(env, c.f);
      });
      EXPECT_EQ(status, 2) << c.message;
      // The error leaves the captured call before the assignment is done, so x keeps the null it
      // was given and there is no automaton to free.
      EXPECT_EQ(x, nullptr);
      EXPECT_NE(err.find(std::string("Sugar_TesselAutomatonGenerate: ") + c.message),
                std::string::npos)
          << err;
    }
  // the process goes on
  SugarAutomaton_ptr x = Sugar_TesselAutomatonGenerate(env, a);
  EXPECT_NE(x, nullptr);
  Sugar_AutomatonFree(x);
}

TEST_F(TesselTest, DeepFormulasCostNoCallStack) {
  // concatenating onto an automaton moves its locations: the cost grows with
  // the square of the depth, so the test stays at a few thousand
  const int depth = 3000;
  node_ptr f = a;
  for (int i = 0; i < depth; ++i)
    f = n(PSL_NEXT_STRONG, f);
  SugarAutomaton_ptr x = Sugar_TesselAutomatonGenerate(env, f);
  // Each next adds one location to the two of the automaton for a, which makes 3002 at this depth.
  EXPECT_EQ(lsLength(x->nodes), depth + 2);
  Sugar_AutomatonFree(x);
  node_ptr s = br(a);
  // Each round puts a new first element in front, so the nesting grows in the right operand.
  for (int i = 0; i < depth; ++i)
    s = cat(br(i % 2 == 0 ? b : a), s);
  x = SugarTesselAutomatonSere(env, s);
  EXPECT_GE(lsLength(x->nodes), depth + 2);
  Sugar_AutomatonFree(x);
}

// Random formulas over a and b using every operator of the translation.
class RandomPsl {
public:
  // The formula follows from the seed, so the index printed by a failing test leads back to it.
  RandomPsl(TesselTest& t, unsigned seed) : t_(t), seed_(seed) {}

  // An until-like operator has none below it: the expansions of nested ones
  // grow too large for a test of this size.
  node_ptr formula(int depth, bool untils = true) {
    // At depth 0 only the leaves 0 to 2 can be drawn. Above that the pick runs from 3 to 28; 25 to
    // 28 fall into the default case, which goes one level down without adding an operator.
    unsigned pick = depth <= 0 ? rnd(3) : 3 + rnd(26);
    // Cases 12 to 21 are the until-like operators. Below one of them such a pick turns into a
    // conjunction, and the flag handed down stays false for the whole subtree.
    if (!untils && pick >= 12 && pick <= 21) pick = 4;
    const bool below = untils && !(pick >= 12 && pick <= 21);
    auto f = [&] { return formula(depth - 1, below); };
    auto bin = [&](int op) {
      // The left operand is built in a statement of its own. C++ does not fix the order in which
      // arguments are evaluated, and both operands draw from the same seed.
      node_ptr l = f();
      return t_.n(op, l, f());
    };
    switch (pick) {
    case 0:
      return t_.a;
    case 1:
      return t_.b;
    case 2:
      return rnd(2) == 0 ? t_.n(NOT, t_.a) : (rnd(2) == 0 ? t_.T() : t_.F());
    case 3:
      return t_.n(NOT, f());
    case 4:
      return bin(AND);
    case 5:
      return bin(OR);
    case 6:
      return bin(IMPLIES);
    case 7:
      return bin(IFF);
    case 8: {
      static const int nexts[] = {PSL_NEXT, PSL_NEXT_STRONG, PSL_X, PSL_X_STRONG};
      const int op = nexts[rnd(4)];
      // Only the two next operators take a count; it is absent half of the time and otherwise 0, 1
      // or 2, so next[0] is covered too.
      node_ptr count = op == PSL_NEXT || op == PSL_NEXT_STRONG
                           ? (rnd(2) == 0 ? Nil : t_.n(COLON, t_.num(static_cast<int>(rnd(3)))))
                           : Nil;
      return t_.n(op, f(), count);
    }
    case 9:
      return t_.n(PSL_ALWAYS, rnd(3) == 0 ? sere(1) : f());
    case 10:
      return t_.n(PSL_EVENTUALLY_STRONG, rnd(3) == 0 ? sere(1) : f());
    case 11:
      return t_.n(PSL_NEVER, rnd(2) == 0 ? sere(1) : f());
    case 12:
      return bin(PSL_UNTIL_STRONG);
    case 13:
      return bin(PSL_UNTIL);
    case 14:
      return bin(RELEASES);
    case 15:
      return bin(PSL_BEFORE_STRONG);
    case 16:
      return bin(PSL_BEFORE);
    case 17:
      return bin(PSL_BEFORE_STRONG_INCL);
    case 18:
      return bin(PSL_BEFORE_INCL);
    case 19:
      return bin(PSL_UNTIL_STRONG_INCL);
    case 20:
      return bin(PSL_UNTIL_INCL);
    case 21:
      return bin(PSL_W);
    case 22:
    case 23:
    case 24: {
      static const int ops[] = {PSL_SUFFIX_IMPL_OVERLAP, PSL_SUFFIX_IMPL_NEXT,
                                PSL_SUFFIX_IMPL_DIAMOND};
      const int op = ops[pick - 22];
      node_ptr premise = sere(1);
      node_ptr consequence = rnd(3) == 0 ? sere(1) : f();
      // The third part is the optional strength marker of the suffix operators, a bare NOT node.
      return t_.n(op, t_.n(COLON, premise, consequence), rnd(2) == 0 ? Nil : t_.n(NOT));
    }
    default:
      return f();
    }
  }

  node_ptr sere(int depth) {
    const unsigned pick = depth <= 0 ? 0 : rnd(12);
    auto s = [&] { return sere(depth - 1); };
    // Takes the constructor of the pair as an argument, so the two operands are drawn left first
    // for each binary SERE operator.
    auto pair = [&](auto make) {
      node_ptr l = s();
      return make(l, s());
    };
    switch (pick) {
    case 0:
    case 1:
      return t_.br(letter());
    case 2:
      return pair([&](node_ptr l, node_ptr r) { return t_.cat(l, r); });
    case 3:
      return pair([&](node_ptr l, node_ptr r) { return t_.fus(l, r); });
    case 4:
      return pair([&](node_ptr l, node_ptr r) { return t_.comp(l, OR, r); });
    case 5:
      return pair([&](node_ptr l, node_ptr r) { return t_.comp(l, PSL_AMP_AMP, r); });
    case 6:
      return pair([&](node_ptr l, node_ptr r) { return t_.comp(l, AND, r); });
    case 7:
      return t_.star(s());
    case 8:
      return t_.plus(s());
    case 9: {
      // Counts stay small because each copy multiplies the size of the automaton: the lower bound
      // is 0 to 2, and the upper one is infinite, equal to it or one more.
      const int lo = static_cast<int>(rnd(3));
      return t_.star(s(), rnd(2) == 0 ? t_.num(lo)
                                      : t_.n(PSL_RANGE, t_.num(lo),
                                             rnd(3) == 0 ? t_.n(PSL_INF)
                                                         : t_.num(lo + static_cast<int>(rnd(2)))));
    }
    default: {
      const int kind = pick == 10 ? PSL_REPEAT_GOTO : PSL_REPEAT_EQ;
      // A goto repetition starts from a count of 1 and the equals form from 0. The operand is a
      // plain a or b, since both forms count the letters where a boolean expression holds.
      const int lo = static_cast<int>(rnd(3)) + (kind == PSL_REPEAT_GOTO ? 1 : 0);
      node_ptr count =
          rnd(3) == 0 ? t_.n(PSL_RANGE, t_.num(lo), rnd(2) == 0 ? t_.n(PSL_INF) : t_.num(lo + 1))
                      : t_.num(lo);
      return t_.n(PSL_SERE_REPEATED, t_.n(kind, rnd(2) == 0 ? t_.a : t_.b), count);
    }
    }
  }

private:
  unsigned rnd(unsigned n) {
    seed_ = seed_ * 1103515245u + 12345u;
    return (seed_ >> 16) % n;
  }
  node_ptr letter() {
    switch (rnd(5)) {
    case 0:
      return t_.T();
    case 1:
      return t_.n(NOT, t_.b);
    case 2:
      return t_.n(AND, t_.a, t_.b);
    default:
      return rnd(2) == 0 ? t_.a : t_.b;
    }
  }

  TesselTest& t_;
  unsigned seed_;
};

std::vector<Lasso> someLassos(unsigned seed, int count) {
  std::vector<Lasso> out;
  for (int k = 0; k < count; ++k) {
    Lasso w;
    seed = seed * 1103515245u + 12345u;
    // The stem has 0 to 3 letters and the loop 1 to 3. The loop must not be empty, or the word
    // would not be infinite. A letter from 0 to 3 gives the values of the two propositions.
    const int lu = static_cast<int>((seed >> 16) % 4);
    seed = seed * 1103515245u + 12345u;
    const int lv = 1 + static_cast<int>((seed >> 16) % 3);
    for (int i = 0; i < lu + lv; ++i) {
      seed = seed * 1103515245u + 12345u;
      (i < lu ? w.u : w.v).push_back(static_cast<int>((seed >> 16) % 4));
    }
    out.push_back(w);
  }
  return out;
}

// Whether both automata of the formula agree with the evaluator on the lasso.
bool agrees(TesselTest& t, node_ptr f, const Lasso& w, const LabelTest& labels, node_ptr tru) {
  SugarAutomaton_ptr pos = Sugar_TesselAutomatonGenerate(t.environment(), f);
  SugarAutomaton_ptr neg = SugarTesselAutomatonNot(t.environment(), f);
  SugarAutomaton_ptr xp = Sugar_AutomatonExpand(pos), xn = Sugar_AutomatonExpand(neg);
  Evaluator e(w);
  e.psl_true_ = tru;
  const bool want = e.eval(f)[0] != 0;
  // Both directions are needed: the automaton of the formula must accept exactly when the formula
  // holds, and the automaton of the negation exactly when it does not.
  const bool ok =
      acceptsLasso(xp, w.u, w.v, labels) == want && acceptsLasso(xn, w.u, w.v, labels) == !want;
  for (SugarAutomaton_ptr x : {pos, neg, xp, xn})
    Sugar_AutomatonFree(x);
  return ok;
}

TEST_F(TesselTest, AutomataAcceptExactlyTheLassosOfTheirFormulas) {
  const std::vector<Lasso> lassos = someLassos(99u, 24);
  for (unsigned i = 0; i < 2000; ++i) {
    RandomPsl gen(*this, 31u * i + 5u);
    node_ptr f = gen.formula(1 + static_cast<int>(i % 3));
    // The four automata are built once per formula and then run on each of the lassos, as
    // translating and expanding do not depend on the word.
    SugarAutomaton_ptr pos = Sugar_TesselAutomatonGenerate(env, f);
    SugarAutomaton_ptr neg = SugarTesselAutomatonNot(env, f);
    SugarAutomaton_ptr xp = Sugar_AutomatonExpand(pos), xn = Sugar_AutomatonExpand(neg);
    for (const Lasso& w : lassos) {
      Evaluator e(w);
      e.psl_true_ = psl_true_;
      const bool want = e.eval(f)[0] != 0;
      if (acceptsLasso(xp, w.u, w.v, labels()) != want) {
        // the smallest disagreeing subformula on the lasso
        node_ptr g = f;
        // Walks down as long as some operand still disagrees by itself, and so ends at a formula
        // whose examined operands all agree. SEREs and COLON pairs are passed over because eval
        // takes formulas; NOT nodes are passed over too, as they may be mere strength markers.
        for (bool deeper = true; deeper;) {
          deeper = false;
          for (node_ptr c : {car(g), cdr(g)})
            if (c != Nil && !isSere(c) && node_get_type(c) != COLON && node_get_type(c) != NOT &&
                !agrees(*this, c, w, labels(), psl_true_)) {
              g = c;
              deeper = true;
              break;
            }
        }
        std::string letters;
        // The bar follows the last letter of the stem: stem 1 2 and loop 3 print as "1 2|3 ". With
        // an empty stem no bar appears.
        for (int j = 0; j < w.size(); ++j)
          letters +=
              std::to_string(w.letter(j)) + (j + 1 == static_cast<int>(w.u.size()) ? "|" : " ");
        Evaluator e(w);
        e.psl_true_ = psl_true_;
        ADD_FAILURE() << "smallest: " << wff(g) << " on " << letters << " holds "
                      << static_cast<int>(e.eval(g)[0]);
      }
      // Asserted after the diagnosis, so the smaller formula is reported before the test stops.
      ASSERT_EQ(acceptsLasso(xp, w.u, w.v, labels()), want) << wff(f) << " formula " << i;
      ASSERT_EQ(acceptsLasso(xn, w.u, w.v, labels()), !want) << wff(f) << " negation " << i;
    }
    for (SugarAutomaton_ptr x : {pos, neg, xp, xn})
      Sugar_AutomatonFree(x);
  }
}

// The text of Sugar_FormulaRandom in the reader's dialect: p0, p1, p2 as
// a, b, c; the ranges lo..hi, ..hi and lo.. as lo:hi, with the lowest count
// and inf for the missing bounds; the bracketed [(f)U(g)] as f until! g and
// [(f)V(g)] as its dual.
std::string inReaderDialect(const std::string& t) {
  std::string out;
  // Finds the parenthesis that closes the one at open by counting depth, or the length of the text
  // if there is none.
  auto closing = [&](size_t open) {
    int depth = 0;
    for (size_t k = open; k < t.size(); ++k) {
      depth += t[k] == '(' ? 1 : (t[k] == ')' ? -1 : 0);
      if (depth == 0) return k;
    }
    return t.size();
  };
  for (size_t i = 0; i < t.size();) {
    if (t[i] == 'p' && i + 1 < t.size() && std::isdigit(static_cast<unsigned char>(t[i + 1]))) {
      // The digit is turned into a letter counted from a, so p2 becomes c. Exactly two characters
      // are consumed.
      out += static_cast<char>('a' + (t[i + 1] - '0'));
      i += 2;
    } else if (t.compare(i, 2, "[(") == 0) {
      // In [(p0)U(p1)] the first operand closes at l = 4, the operator is at 5 and the second
      // operand closes at r = 9. The operands p0 and p1 are converted recursively, the result is
      // ((a) until! (b)), and reading goes on at r + 2 = 11, behind the bracket.
      const size_t l = closing(i + 1), r = closing(l + 2);
      const std::string f = inReaderDialect(t.substr(i + 2, l - i - 2));
      const std::string g = inReaderDialect(t.substr(l + 3, r - l - 3));
      out += t[l + 1] == 'U' ? "((" + f + ") until! (" + g + "))"
                             : "(!((!(" + f + ")) until! (!(" + g + "))))";
      i = r + 2;
    } else if (t[i] == '[' && t.find("..", i) < t.find(']', i)) {
      // The dots count only when they come before the next closing bracket, so a bracket without a
      // range is copied unchanged. [*2..] becomes [*2:inf].
      const size_t dots = t.find("..", i), end = t.find(']', i);
      const size_t opEnd = t.compare(i, 3, "[->") == 0 ? i + 3 : i + 2;
      std::string lo = t.substr(opEnd, dots - opEnd), hi = t.substr(dots + 2, end - dots - 2);
      // The lowest count depends on the operator: [->..2] becomes [->1:2], while [*..2] becomes
      // [*0:2].
      if (lo.empty()) lo = opEnd == i + 3 ? "1" : "0";
      out += t.substr(i, opEnd - i) + lo + ":" + (hi.empty() ? "inf" : hi) + "]";
      i = end + 1;
    } else {
      out += t[i++];
    }
  }
  return out;
}

// The same oracle on formulas drawn from Sugar_FormulaRandom over two
// propositions, read through the PSL reader. Counted repetitions make some
// automata too large to expand in a test; they are left out.
TEST_F(TesselTest, AutomataOfGeneratedFormulasAcceptExactlyTheirLassos) {
  constexpr int kMaxLocations = 12;
  const std::vector<Lasso> lassos = someLassos(17u, 24);
  std::srand(4242);
  int checked = 0;
  for (int i = 0; i < 1500; ++i) {
    char* raw = Sugar_FormulaRandom(2 + i % 7, 2, i % 5 == 0 ? -1 : 1);
    const std::string text = inReaderDialect(raw);
    std::free(raw);
    node_ptr f = Nil;
    ASSERT_EQ(capture([&] { f = psl_get_formula_from_string(env, text.c_str()); }), 0) << text;
    ASSERT_NE(f, Nil) << text << "\n" << err;
    // Declared outside the captured call so that whatever was finished before an error can still
    // be freed: if the negation is refused, pos is set and neg is null.
    SugarAutomaton_ptr pos = nullptr;
    SugarAutomaton_ptr neg = nullptr;
    // A formula whose SEREs rewrite into more elements than a property may
    // have is refused with a message: nothing to compare.
    const int refused = capture([&] {
      pos = Sugar_TesselAutomatonGenerate(env, f);
      neg = SugarTesselAutomatonNot(env, f);
    });
    // The order of the conditions matters. After a refusal one or both pointers may be null, so
    // their sizes are read only when refused is 0.
    if (refused != 0 || lsLength(pos->nodes) > kMaxLocations ||
        lsLength(neg->nodes) > kMaxLocations) {
      EXPECT_TRUE(refused == 0 || err.find("rewrite into more than") != std::string::npos)
          << text << "\n"
          << err;
      if (pos != nullptr) Sugar_AutomatonFree(pos);
      if (neg != nullptr) Sugar_AutomatonFree(neg);
      continue;
    }
    SugarAutomaton_ptr xp = Sugar_AutomatonExpand(pos), xn = Sugar_AutomatonExpand(neg);
    for (const Lasso& w : lassos) {
      Evaluator e(w);
      e.psl_true_ = psl_true_;
      const bool want = e.eval(f)[0] != 0;
      ASSERT_EQ(acceptsLasso(xp, w.u, w.v, labels()), want) << text << " formula " << i;
      ASSERT_EQ(acceptsLasso(xn, w.u, w.v, labels()), !want) << text << " negation " << i;
    }
    for (SugarAutomaton_ptr x : {pos, neg, xp, xn})
      Sugar_AutomatonFree(x);
    ++checked;
  }
  // Guards against a test that passes because nearly everything was left out: more than 1000 of
  // the 1500 formulas must really have been compared.
  EXPECT_GT(checked, 1000);
}

// Both automata of each formula, with either simulation relation, accept
// exactly the lassos where the formula holds, and where it does not: every
// lasso of up to two letters over a, b and c, and some longer ones. With
// the relation of passes only the formulas of small automata are expanded
// (nested untils and releases expand past a test's size with it).
TEST_F(TesselTest, AutomataOfLargeLtlFormulasAcceptExactlyTheirLassos) {
  // Three propositions give 8 letters. The loops add 8 lassos of one letter, 64 with a loop of two
  // and 64 with one letter before a loop of one, 136 in all; 24 longer ones follow.
  std::vector<Lasso> lassos;
  for (int x = 0; x < 8; ++x) {
    lassos.push_back(Lasso{{}, {x}});
    for (int y = 0; y < 8; ++y) {
      lassos.push_back(Lasso{{}, {x, y}});
      lassos.push_back(Lasso{{x}, {y}});
    }
  }
  unsigned seed = 2027;
  for (int k = 0; k < 24; ++k) {
    Lasso w;
    // Five letters are split between stem and loop: the stem gets 1 to 3 of them depending on k,
    // which leaves at least two for the loop.
    for (int i = 0; i < 5; ++i) {
      seed = seed * 1103515245u + 12345u;
      (i < 1 + k % 3 ? w.u : w.v).push_back(static_cast<int>((seed >> 16) % 8));
    }
    lassos.push_back(w);
  }
  // LTL formulas as the PSL automata benchmark draws them: exactly `size`
  // operators and propositions over a, b and c; not, X, G, F, and, or,
  // implies, strong until and release.
  unsigned formulas = 1;
  auto rnd = [&](unsigned n) {
    formulas = formulas * 1103515245u + 12345u;
    return (formulas >> 16) % n;
  };
  // A std::function, because a lambda held in an auto variable cannot call itself by name.
  std::function<node_ptr(int)> largeLtl = [&](int size) {
    if (size <= 1) {
      static const char* const names[] = {"a", "b", "c"};
      return atom(names[rnd(3)]);
    }
    static const int unary[] = {NOT, PSL_X, PSL_ALWAYS, PSL_EVENTUALLY_STRONG};
    static const int binary[] = {AND, OR, IMPLIES, PSL_UNTIL_STRONG, RELEASES};
    // A binary operator needs itself and two operands, so below size 3 only the four unary ones
    // can be drawn.
    const unsigned pick = rnd(size >= 3 ? 9 : 4);
    if (pick < 4) return n(unary[pick], largeLtl(size - 1));
    // Shares out size - 1 between the operands with at least 1 for each. For size 5 the left one
    // gets 1 to 3 and the right one the remaining 3 to 1.
    const int left = 1 + static_cast<int>(rnd(static_cast<unsigned>(size - 2)));
    node_ptr l = largeLtl(left);
    return n(binary[pick - 4], l, largeLtl(size - 1 - left));
  };
  constexpr int kPassesLocations = 16;
  int passesChecked = 0;
  for (int i = 0; i < 250; ++i) {
    node_ptr f = largeLtl(15 + i % 11);
    for (const SugarSimulationKind kind : {SUGAR_SIMULATION_GREATEST, SUGAR_SIMULATION_PASSES}) {
      // Lives for one pass of the inner loop, so the chosen relation covers the translation and
      // also the expansion further down.
      const SimulationSetting setting(kind);
      SugarAutomaton_ptr pos = Sugar_TesselAutomatonGenerate(env, f);
      SugarAutomaton_ptr neg = SugarTesselAutomatonNot(env, f);
      if (kind == SUGAR_SIMULATION_PASSES &&
          std::max(lsLength(pos->nodes), lsLength(neg->nodes)) > kPassesLocations) {
        Sugar_AutomatonFree(pos);
        Sugar_AutomatonFree(neg);
        continue;
      }
      passesChecked += kind == SUGAR_SIMULATION_PASSES ? 1 : 0;
      SugarAutomaton_ptr xp = Sugar_AutomatonExpand(pos), xn = Sugar_AutomatonExpand(neg);
      for (const Lasso& w : lassos) {
        Evaluator e(w);
        e.psl_true_ = psl_true_;
        const bool want = e.eval(f)[0] != 0;
        ASSERT_EQ(acceptsLasso(xp, w.u, w.v, labels()), want)
            << wff(f) << " formula " << i << " relation " << kind << " on " << w.text();
        ASSERT_EQ(acceptsLasso(xn, w.u, w.v, labels()), !want)
            << wff(f) << " negation " << i << " relation " << kind << " on " << w.text();
      }
      for (SugarAutomaton_ptr x : {pos, neg, xp, xn})
        Sugar_AutomatonFree(x);
    }
  }
  // The size limit may drop formulas under the relation of passes; this makes sure that a number
  // of them were still checked.
  EXPECT_GT(passesChecked, 20);
}

TEST_F(TesselTest, SereAutomataAcceptTheMatchedWords) {
  const std::vector<std::vector<int>> words = wordsUpTo(4, 0);
  for (unsigned i = 0; i < 600; ++i) {
    RandomPsl gen(*this, 977u * i + 3u);
    node_ptr s = gen.sere(1 + static_cast<int>(i % 3));
    SugarAutomaton_ptr x = SugarTesselAutomatonSere(env, s);
    for (const std::vector<int>& word : words) {
      // The loop of one letter is there only because a lasso needs one. Whether the word is
      // matched depends on the letters before its end, so the added letter has no influence.
      Lasso w{word, {0}};
      Evaluator e(w);
      e.psl_true_ = psl_true_;
      // Row 0 holds the matches from the start, and the bit at the word's length says whether the
      // whole word is one. For the empty word that is bit 0, the empty match.
      const bool want = ((e.sere(s).row[0] >> word.size()) & 1u) != 0;
      ASSERT_EQ(acceptsFinite(x, word, labels()), want) << wff(s) << " sere " << i;
    }
    Sugar_AutomatonFree(x);
  }
}

} // namespace

namespace {

// The text a printer writes on a file.
template <class Print> std::string printed(Print print) {
  FILE* f = std::tmpfile();
  // The printer leaves the stream at its end, in writing mode; the flush and the rewind that
  // follow make the text readable from the start.
  print(f);
  std::fflush(f);
  std::rewind(f);
  std::string out;
  char buf[512];
  std::size_t k;
  while ((k = std::fread(buf, 1, sizeof buf, f)) > 0)
    out.append(buf, k);
  std::fclose(f);
  return out;
}

TEST_F(TesselTest, PrintersWriteTheThreeForms) {
  // q0 -a-> q1 (accepting, TRUE loop), q0 -!b & a-> q2, q2 -FALSE-> q3; q3
  // has no edge
  SugarAutomaton_ptr x =
      build(4, {{0, {1}, {"a"}}, {1, {1}, {"TRUE"}}, {0, {2, 3}, {"!b", "a"}}, {2, {3}, {"FALSE"}}},
            {{0}}, {1});
  EXPECT_EQ(printed([&](FILE* f) { Sugar_AutomatonTesselPrint(f, x); }),
            "\n -> q0\n"
            "q0 -> q1\t\t Label \"a\"\n"
            "q1 -> q1\t\t Label \"TRUE\"\n"
            "q0 -> q2,q3\t\t Label \"!b & a\"\n"
            "q2 -> q3\t\t Label \"FALSE\"\n"
            "AcceptStates  q1\n");
  // In this form destinations and literals become one conjunction. TRUE disappears from it, so s1
  // lists just itself, and the edge labelled FALSE is left out, which gives s2 an empty block. The
  // location without edges gets a loop on itself and does not accept.
  EXPECT_EQ(printed([&](FILE* f) { Sugar_AutomatonTesselPrintWABA(env, f, x); }),
            "\naba {\n"
            "  state $s0 {\n   $s1 & a,\n   $s2 & $s3 & ~b & a\n  };\n"
            "  state $s1 accepting {\n   $s1\n  };\n"
            "  state $s2 {\n  };\n"
            "  state $s3 {\n   $s3\n  };\n"
            "  initial {\n     $s0\n  };\n}\n");
  // Read before the first printing, because each printing moves the offset on by the number of
  // locations, here 4. The expected text is built from it, so the test does not depend on what was
  // printed earlier in the process.
  const int o = CaldraNames_of(env).alaska_offset;
  const std::string first = printed([&](FILE* f) { Sugar_AutomatonAlaskaPrint(env, f, x); });
  const std::string want = "\n(\n\tautomaton_type = \"sABW\",\n\tlocations = range(" +
                           std::to_string(o) + "," + std::to_string(o + 4) +
                           "),\n\tpropositions = [\"b\", \"a\"],\n\tinitial_contraint = \"((" +
                           std::to_string(o) + "))\",\n\taccepting_locations = [" +
                           std::to_string(o + 1) + "],\n\ttransition_function = {\n\t   " +
                           std::to_string(o) + " : \"(" + std::to_string(o + 1) + " & a)\"";
  EXPECT_EQ(first.substr(0, want.size()), want) << first;
  EXPECT_NE(first.find(" : \"(" + std::to_string(o + 1) + " & true)\""), std::string::npos);
  EXPECT_NE(first.find(" & ~b & a)\""), std::string::npos) << first;
  EXPECT_NE(first.find(" & false)\"\n\t}\n)\n"), std::string::npos) << first;
  // the next automaton is numbered from where this one ended
  const std::string second = printed([&](FILE* f) { Sugar_AutomatonAlaskaPrint(env, f, x); });
  EXPECT_NE(second.find("locations = range(" + std::to_string(o + 4) + ","), std::string::npos)
      << second;
  Sugar_AutomatonFree(x);
}

TEST_F(TesselTest, FormulaPrintoutsAndTheDeterministicFlagWinning) {
  node_ptr f = n(PSL_ALWAYS, n(PSL_EVENTUALLY_STRONG, a));
  // The two trailing flags ask for the nondeterministic and the deterministic automaton. The third
  // text must differ from the first two, otherwise the equality would not show which flag wins.
  const std::string both = printed([&](FILE* out) { PSLToAut(env, out, f, 1, 1); });
  const std::string det = printed([&](FILE* out) { PSLToAut(env, out, f, 0, 1); });
  const std::string nondet = printed([&](FILE* out) { PSLToAut(env, out, f, 1, 0); });
  EXPECT_EQ(both, det);
  EXPECT_NE(both, nondet);
  const std::string waba = printed([&](FILE* out) {
    // PSLToWABA also writes a listing to standard output, so that stream is captured separately
    // from the file.
    testing::internal::CaptureStdout();
    PSLToWABA(env, out, f, 0, 0);
    EXPECT_NE(testing::internal::GetCapturedStdout().find("AcceptStates"), std::string::npos);
  });
  EXPECT_EQ(waba.rfind("\naba {\n", 0), 0u) << waba;
}

} // namespace

namespace {

// Every text of the generator is read: its ranges lo..hi, ..hi and lo..,
// the bracketed until and release, {r}(f) and the suffix implications.
TEST_F(TesselTest, RandomTextsAreRead) {
  std::srand(12345);
  int constants = 0, read = 0;
  for (int i = 0; i < 10000; ++i) {
    // The three parameters cycle at different rates: sizes 1 to 20, 0 to 3 propositions and
    // contexts -1 to 1 give 240 combinations, each drawn more than forty times.
    const int size = 1 + i % 20, props = (i / 20) % 4, ctx = (i / 80) % 3 - 1;
    char* t = Sugar_FormulaRandom(size, props, ctx);
    const std::string text = t;
    std::free(t);
    // With one element and no proposition to choose, just the two constants are possible.
    if (size == 1 && props == 0) {
      EXPECT_TRUE(text == "TRUE" || text == "FALSE") << text;
      ++constants;
    }
    // Counts the three kinds of bracket together. The depth may never fall below 0 and must end at
    // 0, which gives a clearer failure than an error of the reader would.
    int depth = 0;
    for (char ch : text) {
      depth += ch == '(' || ch == '{' || ch == '[' ? 1 : 0;
      depth -= ch == ')' || ch == '}' || ch == ']' ? 1 : 0;
      ASSERT_GE(depth, 0) << text;
    }
    ASSERT_EQ(depth, 0) << text;
    // a SERE is read as the premise of a suffix implication
    const std::string whole = ctx == 0 ? "{" + text + "} |-> {p0}" : text;
    node_ptr tree = Nil;
    const int status = capture([&] { tree = psl_get_formula_from_string(env, whole.c_str()); });
    ASSERT_EQ(status, 0) << whole << "\n" << err;
    ASSERT_NE(tree, Nil) << whole << "\n" << err;
    ++read;
  }
  EXPECT_GT(constants, 0);
  EXPECT_EQ(read, 10000);
}

} // namespace

namespace {

// The components of the automata of random formulas against a brute-force
// closure: two locations share a component exactly when each reaches the
// other; the lists classify single locations by acceptance and self-loop.
TEST_F(TesselTest, StronglyConnectedComponentsMatchTheReachabilityClosure) {
  for (unsigned i = 0; i < 200; ++i) {
    RandomPsl gen(*this, 131u * i + 7u);
    SugarAutomaton_ptr x = SugarTesselAutomatonNot(env, gen.formula(1 + static_cast<int>(i % 3)));
    const std::vector<SugarAutomatonNode_ptr> locs = listItemsOf(x->nodes);
    const size_t n = locs.size();
    std::map<SugarAutomatonNode_ptr, size_t> index;
    for (size_t k = 0; k < n; ++k)
      index[locs[k]] = k;
    std::vector<std::vector<char>> reach(n, std::vector<char>(n, 0));
    // Each location reaches itself from the outset. A universal edge counts as a step to each one
    // of its destinations.
    for (size_t k = 0; k < n; ++k) {
      reach[k][k] = 1;
      for (lsElem* e = locs[k]->out_edges->top; e != nullptr; e = e->nextPtr)
        for (SugarAutomatonNode_ptr d :
             listItemsOf(static_cast<SugarAutomatonEdge_ptr>(e->userData)->dests))
          reach[k][index[d]] = 1;
    }
    // Warshall's closure: the middle location has to be the outermost loop, or paths with several
    // inner steps could be missed.
    for (size_t m = 0; m < n; ++m)
      for (size_t k = 0; k < n; ++k)
        for (size_t j = 0; j < n; ++j)
          if (reach[k][m] != 0 && reach[m][j] != 0) reach[k][j] = 1;
    SugarAutomatonSCCs_ptr sccs = SugarAutomatonFindSCCs(x);
    for (size_t k = 0; k < n; ++k) {
      // A location is alone in its component if no other one both reaches it and is reached by it.
      // Self-loops are looked up among the incoming edges, because reach[k][k] was set to 1 for
      // each location and says nothing about them.
      bool single = true, loop = false;
      for (size_t j = 0; j < n; ++j)
        single = single && (j == k || reach[k][j] == 0 || reach[j][k] == 0);
      for (lsElem* e = locs[k]->in_edges->top; e != nullptr; e = e->nextPtr)
        loop = loop || static_cast<SugarAutomatonEdge_ptr>(e->userData)->source == locs[k];
      // Mode 3 is a component of several locations, mode 1 a single non-accepting location with a
      // loop on itself, and mode 2 any other single one, accepting or without a loop.
      const int want =
          !single ? 3 : (SugarAutomatonLocIsAccepting(x, locs[k]) == 0 && loop ? 1 : 2);
      ASSERT_EQ(SugarAutomatonDetermineVertexSCCMode(sccs, locs[k]), want) << "formula " << i;
      ASSERT_EQ(SugarAutomatonDetermineVertexSCCModeByID(sccs, locs[k]->id), want);
    }
    // The lists are destroyed with a null free function because their locations belong to x, which
    // is freed last.
    lsDestroy(sccs->loops, nullptr);
    lsDestroy(sccs->single, nullptr);
    lsDestroy(sccs->multi, nullptr);
    delete sccs;
    Sugar_AutomatonFree(x);
  }
}

} // namespace

namespace {

using lbt_oracle::LbtAutomaton;
using lbt_oracle::lbtGuard;
using lbt_oracle::lbtRead;

bool lbtAccepts(const LbtAutomaton& a, const Lasso& w) {
  const int n = static_cast<int>(a.states.size()), m = w.size();
  // Numbers the pairs of automaton state and lasso position: with m = 3, state 2 at position 1 is
  // 7. Dividing by m gives the state back.
  auto id = [&](int q, int i) { return q * m + i; };
  const int size = n * m;
  std::vector<std::vector<char>> reach(static_cast<size_t>(size),
                                       std::vector<char>(static_cast<size_t>(size), 0));
  for (int q = 0; q < n; ++q)
    for (int i = 0; i < m; ++i)
      for (const auto& [d, g] : a.states[static_cast<size_t>(q)].edges) {
        // The reading position in the guard starts at 0 for each edge, since lbtGuard advances it.
        size_t at = 0;
        if (lbtGuard(g, at, w.letter(i)))
          reach[static_cast<size_t>(id(q, i))][static_cast<size_t>(id(d, w.next(i)))] = 1;
      }
  // Here pairs do not reach themselves to begin with, so after the closure reach[x][x] means that
  // x lies on a real cycle.
  for (int k = 0; k < size; ++k)
    for (int x = 0; x < size; ++x)
      if (reach[static_cast<size_t>(x)][static_cast<size_t>(k)] != 0)
        for (int y = 0; y < size; ++y)
          if (reach[static_cast<size_t>(k)][static_cast<size_t>(y)] != 0)
            reach[static_cast<size_t>(x)][static_cast<size_t>(y)] = 1;
  for (int q0 = 0; q0 < n; ++q0) {
    if (!a.states[static_cast<size_t>(q0)].initial) continue;
    const int start = id(q0, 0);
    for (int x = 0; x < size; ++x) {
      // A candidate must be the start or reachable from it, and must lie on a cycle; otherwise no
      // infinite run can stay around it.
      if ((x != start && reach[static_cast<size_t>(start)][static_cast<size_t>(x)] == 0) ||
          reach[static_cast<size_t>(x)][static_cast<size_t>(x)] == 0)
        continue;
      // the component of x must meet every acceptance set
      std::vector<char> met(static_cast<size_t>(a.setCount), 0);
      for (int y = 0; y < size; ++y)
        if (reach[static_cast<size_t>(x)][static_cast<size_t>(y)] != 0 &&
            reach[static_cast<size_t>(y)][static_cast<size_t>(x)] != 0)
          for (int s : a.states[static_cast<size_t>(y / m)].sets)
            met[static_cast<size_t>(s)] = 1;
      // An automaton without acceptance sets leaves met empty, and all_of is then true: any
      // reachable cycle accepts.
      if (std::all_of(met.begin(), met.end(), [](char c) { return c != 0; })) return true;
    }
  }
  return false;
}

// A random LTL formula over a (p0) and b (p1), with its text for lbt.
std::pair<node_ptr, std::string> randomLtl(TesselTest& t, unsigned& seed, int depth,
                                           bool untils = true) {
  // The seed is a reference, so the draws go on through the recursion and from one formula to the
  // next.
  auto rnd = [&](unsigned k) {
    seed = seed * 1103515245u + 12345u;
    return (seed >> 16) % k;
  };
  // Depth 0 gives one of the two atoms. Otherwise 2 to 5 select a unary operator and 6 to 10 a
  // binary one.
  const unsigned pick = depth <= 0 ? rnd(2) : 2 + rnd(9);
  auto n = [&](int op, node_ptr l, node_ptr r = Nil) {
    return NodeMgr_find_node(TesselEnv_nodes(t.environment()), op, l, r);
  };
  auto atomNode = [&](const char* s) { return sym_intern(t.environment(), s); };
  if (pick < 2) return {atomNode(pick == 0 ? "a" : "b"), pick == 0 ? "p0" : "p1"};
  // Each operator table and the text table after it are read with the same index, so their entries
  // must stay in the same order.
  static const int unary[] = {NOT, PSL_X, PSL_ALWAYS, PSL_EVENTUALLY_STRONG};
  static const char* const unaryText[] = {"!", "X", "G", "F"};
  static const int binary[] = {AND, OR, PSL_UNTIL_STRONG, RELEASES, IMPLIES};
  static const char* const binaryText[] = {"&", "|", "U", "V", "i"};
  if (pick < 6) {
    auto [f, s] = randomLtl(t, seed, depth - 1, untils);
    return {n(unary[pick - 2], f), std::string(unaryText[pick - 2]) + " " + s};
  }
  int k = static_cast<int>(pick) - 6;
  // Below an until or a release these two are replaced by a conjunction, which keeps the
  // expansions small.
  if (!untils && (k == 2 || k == 3)) k = 0;
  const bool below = untils && k != 2 && k != 3;
  auto [l, ls] = randomLtl(t, seed, depth - 1, below);
  auto [r, rs] = randomLtl(t, seed, depth - 1, below);
  // The text is in prefix form, as lbt reads it: a until! b gives "U p0 p1".
  return {n(binary[k], l, r), std::string(binaryText[k]) + " " + ls + " " + rs};
}

TEST_F(TesselTest, LtlAutomataAgreeWithLbt) {
  if (std::system("command -v lbt > /dev/null 2>&1") != 0) GTEST_SKIP() << "no lbt";
  const std::vector<Lasso> lassos = someLassos(7u, 24);
  unsigned seed = 2024u;
  int accepted = 0, rejected = 0;
  for (int i = 0; i < 150; ++i) {
    auto [f, text] = randomLtl(*this, seed, 1 + i % 3);
    LbtAutomaton peer;
    ASSERT_TRUE(lbtRead(text, peer)) << text;
    SugarAutomaton_ptr a = Sugar_TesselAutomatonGenerate(env, f);
    SugarAutomaton_ptr x = Sugar_AutomatonExpand(a);
    for (const Lasso& w : lassos) {
      const bool peerAccepts = lbtAccepts(peer, w);
      ASSERT_EQ(acceptsLasso(x, w.u, w.v, labels()), peerAccepts)
          << wff(f) << " / " << text << " formula " << i;
      ++(peerAccepts ? accepted : rejected);
    }
    Sugar_AutomatonFree(x);
    Sugar_AutomatonFree(a);
  }
  // Of the 150 times 24 comparisons more than 500 must fall on either side, so agreement cannot
  // come from formulas that nearly always or nearly never hold.
  EXPECT_GT(accepted, 500);
  EXPECT_GT(rejected, 500);
}

} // namespace

namespace {

// The listing and WABA forms of the automaton of one formula of each
// operator kind, against the files in golden/psl/ (the Alaska form's
// numbers depend on what was printed before in the process: its test is
// above).
TEST_F(TesselTest, PrintoutsOfEachOperatorKind) {
  // The automata exactly as the simulation relation of passes makes them.
  const SimulationSetting passes(SUGAR_SIMULATION_PASSES);
  // The name is also the name of the golden file, so it has to be unique and changes together with
  // the file.
  struct Case {
    const char* name;
    const char* formula;
  } cases[] = {
      {"implies", "a -> b"},
      {"iff", "a <-> b"},
      {"or", "a | b"},
      {"and", "a & b"},
      {"not", "!(a & b)"},
      {"until_strong", "a until! b"},
      {"until", "a until b"},
      {"until_incl", "a until_ b"},
      {"before_strong", "a before! b"},
      {"before_incl", "a before_ b"},
      {"always", "always a"},
      {"eventually", "eventually! a"},
      {"never_sere", "never {a ; b}"},
      {"next", "next[2] (a)"},
      {"next_strong", "next! a"},
      {"suffix", "{a; b[*]; c} |-> {c}"},
      {"suffix_next", "{a[->2]} |=> {b ; c}"},
      {"sere_ops", "{{{{a}[+]} && {{b}[*2]}} & {{c[=1]} | {a}}} |-> {b}"},
  };
  for (const Case& c : cases) {
    node_ptr f = psl_get_formula_from_string(env, c.formula);
    ASSERT_NE(f, Nil) << c.formula;
    SugarAutomaton_ptr x = Sugar_TesselAutomatonGenerate(env, f);
    const std::string got = printed([&](FILE* out) {
      std::fprintf(out, "%s\n", c.formula);
      Sugar_AutomatonTesselPrint(out, x);
      Sugar_AutomatonTesselPrintWABA(env, out, x);
    });
    Sugar_AutomatonFree(x);
    const std::string path =
        std::string(WARDEX_TESTS_DIR) + "/caldra/sugar/golden/psl/" + c.name + ".txt";
    // With this variable set the test writes the files and compares nothing.
    if (std::getenv("WARDEX_WRITE_GOLDEN") != nullptr) {
      std::ofstream(path) << got;
      continue;
    }
    // A golden file that does not exist reads as the empty text and so fails the comparison.
    std::ifstream in(path);
    std::stringstream want;
    want << in.rdbuf();
    EXPECT_EQ(got, want.str()) << path;
  }
}

} // namespace
