// Random PSL formulas (propositions, not, and, or, weak and strong next,
// always, eventually, weak and strong until, suffix implications and
// "followed by" of random SEREs) against a direct evaluator on
// lasso words u v^omega: the breakpoint expansion of the formula's automaton
// accepts a lasso exactly when the formula holds on it, and that of the
// negation's automaton exactly when it does not.
#include "caldra/core/sugar/sugarExpression.h"
#include "sere_oracle.h"
#include "sugar_fixture.h"

#include <gtest/gtest.h>

#include <deque>
#include <map>
#include <string>
#include <vector>

using namespace sugar_test;

namespace {

class Formulas {
public:
  explicit Formulas(unsigned seed) : seed_(seed) {}

  // A random formula of the depth over a (bit 0) and b. An until has no
  // until below it: one of the two automata of nested untils has a weak
  // until below a weak until, whose expansion grows too large for a test of
  // this size.
  SugarExpression_ptr make(int depth, bool untils = true) {
    unsigned pick = depth <= 0 ? 0 : rnd(12);
    if ((pick == 7 || pick == 8) && !untils) pick = 5;
    switch (pick) {
    case 0:
      return node(SUGAR_PROP, const_cast<char*>(rnd(2) == 0 ? "a" : "b"), nullptr, 1);
    case 1:
      return node(SUGAR_NOT, make(depth - 1, untils), nullptr);
    case 2:
      return node(SUGAR_AND, make(depth - 1, untils), make(depth - 1, untils));
    case 3:
      return node(SUGAR_OR, make(depth - 1, untils), make(depth - 1, untils));
    case 4:
      return node(SUGAR_NEXT, make(depth - 1, untils), nullptr, rnd(2));
    case 5:
      return node(SUGAR_ALWAYS, make(depth - 1, untils), nullptr);
    case 6:
      return node(SUGAR_EVENTUALLY, make(depth - 1, untils), nullptr);
    case 7:
    case 8:
      return node(SUGAR_UNTIL, make(depth - 1, false), make(depth - 1, false), rnd(2));
    default: {
      // {r} |-> f, {r} |=> f or {r} <>-> f, a SERE of depth 0 or 1 over a
      // and b.
      seres_.emplace_back(rnd(1u << 30), 2, static_cast<int>(rnd(2)));
      const unsigned kind = pick == 9    ? SUGAR_SUFFIX_IMPL
                            : pick == 10 ? SUGAR_SUFFIX_IMPL_NEXT
                                         : SUGAR_SERE_FOLLOWED_BY;
      SugarExpression_ptr e = node(kind, seres_.back().tree(), make(depth - 1, untils), rnd(2));
      premise_[e] = &seres_.back();
      return e;
    }
    }
  }

  // Where on the lasso the formula holds.
  Truth eval(SugarExpression_ptr e, const Lasso& w) {
    auto sub = [&](void* x) { return eval(static_cast<SugarExpression_ptr>(x), w); };
    const size_t n = static_cast<size_t>(w.size());
    Truth t(n, 0);
    switch (e->kind) {
    case SUGAR_PROP: {
      const int bit = static_cast<const char*>(e->left)[0] - 'a';
      for (size_t i = 0; i < n; ++i)
        t[i] = ((w.letter(static_cast<int>(i)) >> bit) & 1) != 0 ? 1 : 0;
      return t;
    }
    case SUGAR_NOT: {
      const Truth x = sub(e->left);
      for (size_t i = 0; i < n; ++i)
        t[i] = x[i] != 0 ? 0 : 1;
      return t;
    }
    case SUGAR_AND:
    case SUGAR_OR: {
      const Truth x = sub(e->left), y = sub(e->right);
      for (size_t i = 0; i < n; ++i)
        t[i] = e->kind == SUGAR_AND ? (x[i] && y[i]) : (x[i] || y[i]);
      return t;
    }
    case SUGAR_NEXT: {
      const Truth x = sub(e->left);
      for (size_t i = 0; i < n; ++i)
        t[i] = x[static_cast<size_t>(w.next(static_cast<int>(i)))];
      return t;
    }
    case SUGAR_ALWAYS:
    case SUGAR_EVENTUALLY: {
      const Truth x = sub(e->left);
      const bool always = e->kind == SUGAR_ALWAYS;
      return fixpoint(w, always, [&](int i, bool later) {
        return always ? (x[static_cast<size_t>(i)] && later) : (x[static_cast<size_t>(i)] || later);
      });
    }
    case SUGAR_SUFFIX_IMPL:
    case SUGAR_SUFFIX_IMPL_NEXT:
    case SUGAR_SERE_FOLLOWED_BY: {
      // Whenever the SERE matches from i, the consequence holds from the
      // match's last letter (|->) or the letter after it (|=>, where an
      // empty match counts); for <>->, some non-empty match ends on a
      // letter where it holds. The matches are those on a prefix of the
      // unrolled suffix long enough to show every end a lasso allows.
      const Truth x = sub(e->right);
      const int next = e->kind == SUGAR_SUFFIX_IMPL_NEXT ? 1 : 0;
      const bool some = e->kind == SUGAR_SERE_FOLLOWED_BY;
      for (size_t i = 0; i < n; ++i) {
        std::vector<int> word;
        for (int k = 0; k < sere_oracle::kMaxLen; ++k)
          word.push_back(w.letter(static_cast<int>(i) + k));
        const unsigned ends = premise_.at(e)->matches(word).row[0];
        t[i] = some ? 0 : 1;
        for (int j = 1 - next; j <= sere_oracle::kMaxLen; ++j) {
          if (((ends >> j) & 1u) == 0) continue;
          const bool holds = x[static_cast<size_t>(w.at(static_cast<int>(i) + j - 1 + next))] != 0;
          if (some && holds) t[i] = 1;
          if (!some && !holds) t[i] = 0;
        }
      }
      return t;
    }
    default: { // until: the weak one a greatest fixpoint
      const Truth x = sub(e->left), y = sub(e->right);
      return fixpoint(w, e->flag == 0, [&](int i, bool later) {
        return y[static_cast<size_t>(i)] || (x[static_cast<size_t>(i)] && later);
      });
    }
    }
  }

  // The formula in PSL notation.
  std::string text(SugarExpression_ptr e) {
    auto sub = [&](void* x) { return text(static_cast<SugarExpression_ptr>(x)); };
    switch (e->kind) {
    case SUGAR_PROP:
      return static_cast<const char*>(e->left);
    case SUGAR_NOT:
      return "!(" + sub(e->left) + ")";
    case SUGAR_AND:
      return "(" + sub(e->left) + " & " + sub(e->right) + ")";
    case SUGAR_OR:
      return "(" + sub(e->left) + " | " + sub(e->right) + ")";
    case SUGAR_NEXT:
      return std::string(e->flag != 0 ? "X!" : "X") + "(" + sub(e->left) + ")";
    case SUGAR_ALWAYS:
      return "G(" + sub(e->left) + ")";
    case SUGAR_EVENTUALLY:
      return "F(" + sub(e->left) + ")";
    case SUGAR_SUFFIX_IMPL:
    case SUGAR_SUFFIX_IMPL_NEXT:
    case SUGAR_SERE_FOLLOWED_BY:
      return "({" + premise_.at(e)->description() +
             (e->kind == SUGAR_SUFFIX_IMPL        ? "} |-> "
              : e->kind == SUGAR_SUFFIX_IMPL_NEXT ? "} |=> "
                                                  : "} <>-> ") +
             sub(e->right) + ")";
    default:
      return "(" + sub(e->left) + (e->flag != 0 ? " U! " : " U ") + sub(e->right) + ")";
    }
  }

private:
  unsigned rnd(unsigned n) {
    seed_ = seed_ * 1103515245u + 12345u;
    return (seed_ >> 16) % n;
  }
  SugarExpression_ptr node(unsigned kind, void* l, void* r, unsigned flag = 0) {
    nodes_.push_back(SugarExpression{kind, l, r, -1, -1, flag});
    return &nodes_.back();
  }

  unsigned seed_;
  std::deque<SugarExpression> nodes_;
  std::deque<sere_oracle::Sere> seres_;
  std::map<SugarExpression_ptr, const sere_oracle::Sere*> premise_;
};

TEST(SugarPslOracle, AutomataOfRandomFormulasAcceptTheLassosTheyHoldOn) {
  unsigned seed = 99;
  auto rnd = [&](unsigned n) {
    seed = seed * 1103515245u + 12345u;
    return (seed >> 16) % n;
  };
  for (int round = 0; round < 1000; ++round) {
    Formulas fs(static_cast<unsigned>(round) * 104729u + 7u);
    SugarExpression_ptr f = fs.make(3);
    SugarAutomaton_ptr g = Sugar_AutomatonGenerate(nullptr, f);
    SugarAutomaton_ptr n = SugarAutomatonNot(nullptr, f);
    SugarAutomaton_ptr xg = Sugar_AutomatonExpand(g);
    SugarAutomaton_ptr xn = Sugar_AutomatonExpand(n);
    for (int k = 0; k < 40; ++k) {
      Lasso w;
      for (unsigned i = 0, len = rnd(4); i < len; ++i)
        w.u.push_back(static_cast<int>(rnd(4)));
      for (unsigned i = 0, len = 1 + rnd(3); i < len; ++i)
        w.v.push_back(static_cast<int>(rnd(4)));
      const bool holds = fs.eval(f, w)[0] != 0;
      ASSERT_EQ(holds, acceptsLasso(xg, w.u, w.v))
          << fs.text(f) << " on " << w.text() << Sugar_AutomatonToText(g, 2);
      ASSERT_NE(holds, acceptsLasso(xn, w.u, w.v))
          << "not " << fs.text(f) << " on " << w.text() << Sugar_AutomatonToText(n, 2);
    }
    Sugar_AutomatonFree(xn);
    Sugar_AutomatonFree(xg);
    Sugar_AutomatonFree(n);
    Sugar_AutomatonFree(g);
  }
}

} // namespace
