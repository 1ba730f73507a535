// Random SEREs against a matching evaluator and against the framework's SERE
// automata, on every word up to a length: the sugar automaton of a SERE
// accepts exactly the words the SERE matches, as the framework's automaton
// does; its determinisation reads as a finite-word automaton what its
// expansion reads; the dual of the automaton with TRUE loops on its
// accepting nodes accepts exactly the words no prefix of which matches.
#include "../../tessel/automata/automata_oracle.h"
#include "sere_oracle.h"
#include "sugar_fixture.h"

#include "caldra/core/sugar/sugarAutomaton.h"
#include "caldra/core/sugar/sugarExpression.h"
#include "caldra/core/sugar/sugarUtils.h"
#include "tessel/core/automata/AutomatonSere.h"

#include <algorithm>
#include <map>
#include <set>
#include <vector>

using namespace sugar_test;

namespace {

// Words of up to maxLen letters over k letters, numbered by length then
// value (first letter most significant).
struct WordSpace {
  int letters;
  int maxLen;
  int offset(int len) const {
    int o = 0, p = 1;
    for (int i = 0; i < len; ++i, p *= letters)
      o += p;
    return o;
  }
  int size() const { return offset(maxLen + 1); }
};

using Lang = std::vector<char>;
using NodeSet = std::vector<SugarAutomatonNode_ptr>;

bool accepting(SugarAutomaton_ptr a, SugarAutomatonNode_ptr n) {
  return SugarAutomatonLocIsAccepting(a, n) != 0;
}

// The finite-word language read forwards. An existential reading takes
// every enabled edge of every current node (an ordinary nondeterministic
// automaton); a universal one needs an enabled edge at every current node
// and accepts when every current node accepts (an automaton with one initial
// conjunction whose nodes have at most one enabled edge per letter).
Lang sugarLanguage(SugarAutomaton_ptr a, const WordSpace& ws, bool universal) {
  // The sets of current nodes met so far, each with its successors by letter
  // (-1: none or dead) and its acceptance, built as the words need them.
  std::map<NodeSet, int> index;
  std::vector<NodeSet> sets;
  std::vector<std::vector<int>> next;
  std::vector<char> acc;
  auto stateOf = [&](NodeSet s) {
    std::sort(s.begin(), s.end());
    s.erase(std::unique(s.begin(), s.end()), s.end());
    auto [it, fresh] = index.emplace(s, static_cast<int>(sets.size()));
    if (fresh) {
      bool ok = universal;
      for (auto* n : s)
        ok = universal ? ok && accepting(a, n) : ok || accepting(a, n);
      sets.push_back(s);
      next.emplace_back();
      acc.push_back(ok ? 1 : 0);
    }
    return it->second;
  };
  auto successor = [&](int state, int letter) {
    if (next[static_cast<size_t>(state)].empty()) {
      std::vector<int> row;
      for (int l = 0; l < ws.letters; ++l) {
        NodeSet to;
        bool alive = true;
        for (auto* n : sets[static_cast<size_t>(state)]) {
          bool enabled = false;
          for (lsElem* e = n->out_edges->top; e != nullptr; e = e->nextPtr) {
            auto* edge = static_cast<SugarAutomatonEdge_ptr>(e->userData);
            if (!labelHolds(edge->label, l)) continue;
            enabled = true;
            for (auto* d : listItemsOf(edge->dests))
              to.push_back(d);
          }
          alive = alive && enabled;
        }
        const bool dead = universal ? !alive : to.empty();
        row.push_back(dead ? -1 : stateOf(to));
      }
      next[static_cast<size_t>(state)] = row;
    }
    return next[static_cast<size_t>(state)][static_cast<size_t>(letter)];
  };
  NodeSet start;
  for (int i = 0; i < array_n(a->initial); ++i) {
    array_t* c = array_fetch(array_t*, a->initial, i);
    for (int j = 0; j < array_n(c); ++j)
      start.push_back(array_fetch(SugarAutomatonNode_ptr, c, j));
  }
  Lang out(static_cast<size_t>(ws.size()), 0);
  struct Item {
    int state, len, value;
  };
  std::vector<Item> work{{stateOf(start), 0, 0}};
  while (!work.empty()) {
    const Item it = work.back();
    work.pop_back();
    out[static_cast<size_t>(ws.offset(it.len) + it.value)] = acc[static_cast<size_t>(it.state)];
    if (it.len == ws.maxLen) continue;
    for (int letter = 0; letter < ws.letters; ++letter) {
      const int to = successor(it.state, letter);
      if (to >= 0) work.push_back({to, it.len + 1, it.value * ws.letters + letter});
    }
  }
  return out;
}

// At most one enabled edge per node and letter, each with one destination.
bool deterministic(SugarAutomaton_ptr a, int letters) {
  for (lsElem* it = a->nodes->top; it != nullptr; it = it->nextPtr) {
    auto* n = static_cast<SugarAutomatonNode_ptr>(it->userData);
    for (int letter = 0; letter < letters; ++letter) {
      std::set<SugarAutomatonNode_ptr> targets;
      for (lsElem* e = n->out_edges->top; e != nullptr; e = e->nextPtr) {
        auto* edge = static_cast<SugarAutomatonEdge_ptr>(e->userData);
        if (lsLength(edge->dests) != 1) return false;
        if (labelHolds(edge->label, letter))
          targets.insert(static_cast<SugarAutomatonNode_ptr>(edge->dests->top->userData));
      }
      if (targets.size() > 1) return false;
    }
  }
  return array_n(a->initial) == 1;
}

bool nondeterministicShape(SugarAutomaton_ptr a) {
  for (int i = 0; i < array_n(a->initial); ++i)
    if (array_n(array_fetch(array_t*, a->initial, i)) != 1) return false;
  for (lsElem* it = a->edges->top; it != nullptr; it = it->nextPtr)
    if (lsLength(static_cast<SugarAutomatonEdge_ptr>(it->userData)->dests) != 1) return false;
  return true;
}

// What the evaluator says: the words the SERE matches, and the words some
// prefix of which it matches.
void expected(const sere_oracle::Sere& s, const WordSpace& ws, Lang& match, Lang& prefix) {
  match.assign(static_cast<size_t>(ws.size()), 0);
  prefix.assign(static_cast<size_t>(ws.size()), 0);
  int total = 1;
  for (int i = 0; i < ws.maxLen; ++i)
    total *= ws.letters;
  for (int v = 0; v < total; ++v) {
    std::vector<int> w(static_cast<size_t>(ws.maxLen));
    for (int i = ws.maxLen - 1, x = v; i >= 0; --i, x /= ws.letters)
      w[static_cast<size_t>(i)] = x % ws.letters;
    const sere_oracle::Relation r = s.matches(w);
    bool seen = false;
    for (int j = 0, value = 0; j <= ws.maxLen; ++j) {
      const bool m = ((r.row[0] >> j) & 1u) != 0;
      seen = seen || m;
      const size_t k = static_cast<size_t>(ws.offset(j) + value);
      match[k] = m ? 1 : 0;
      prefix[k] = seen ? 1 : 0;
      if (j < ws.maxLen) value = value * ws.letters + w[static_cast<size_t>(j)];
    }
  }
}

class SugarSereOracle : public AutomataLangTest {
protected:
  // The framework's words as a language over the same numbering.
  Lang frameworkLanguage(const std::string& text, const WordSpace& ws) {
    Automaton_ptr a = keep(Automaton_create_from_sere(manager, psl_sere(text)));
    Lang out(static_cast<size_t>(ws.size()), 0);
    for (const std::string& w : language(a, ws.maxLen)) {
      int value = 0;
      for (char c : w)
        value = value * ws.letters + (c - '0');
      out[static_cast<size_t>(ws.offset(static_cast<int>(w.size())) + value)] = 1;
    }
    return out;
  }
};

TEST_F(SugarSereOracle, AutomataOfRandomSeresAcceptTheirWords) {
  int framework = 0;
  for (unsigned round = 0; round < 2000; ++round) {
    const int props = round % 10 < 7 ? 2 : 3;
    const WordSpace ws{1 << props, props == 2 ? 6 : 4};
    sere_oracle::Sere s(round * 7919u + 13u, props, 3);
    Lang match, prefix;
    expected(s, ws, match, prefix);
    SugarAutomaton_ptr g = Sugar_AutomatonGenerate(env, s.tree());
    SCOPED_TRACE(testing::Message()
                 << "round " << round << " " << s.description() << Sugar_AutomatonToText(g, 2));
    ASSERT_TRUE(nondeterministicShape(g));
    ASSERT_EQ(match, sugarLanguage(g, ws, false));
    if (props == 2 && !s.text().empty()) {
      ASSERT_EQ(match, frameworkLanguage(s.text(), ws));
      ++framework;
    }
    // The complement: exactly the words that do not match.
    SugarAutomaton_ptr complement = SugarAutomatonNegate(g);
    Lang others = match;
    for (char& c : others)
      c = c != 0 ? 0 : 1;
    ASSERT_EQ(others, sugarLanguage(complement, ws, false)) << Sugar_AutomatonToText(complement, 2);
    Sugar_AutomatonFree(complement);
    SugarAutomaton_ptr x = Sugar_AutomatonExpand(g);
    SugarAutomaton_ptr d = Sugar_AutomatonDeterministic(g);
    ASSERT_TRUE(deterministic(d, ws.letters)) << Sugar_AutomatonToText(d, 2);
    ASSERT_EQ(sugarLanguage(x, ws, false), sugarLanguage(d, ws, false))
        << Sugar_AutomatonToText(d, 2);
    for (int i = 0; i < array_n(g->accepting); ++i)
      SugarAutomatonNewEdgeLoop(g, array_fetch(SugarAutomatonNode_ptr, g->accepting, i));
    SugarAutomaton_ptr dual = SugarAutomatonNegateNFA(env, g);
    Lang rest = prefix;
    for (char& c : rest)
      c = c != 0 ? 0 : 1;
    ASSERT_EQ(rest, sugarLanguage(dual, ws, true)) << Sugar_AutomatonToText(dual, 2);
    Sugar_AutomatonFree(dual);
    Sugar_AutomatonFree(d);
    Sugar_AutomatonFree(x);
    Sugar_AutomatonFree(g);
    for (Automaton_ptr a : owned)
      Automaton_destroy(a);
    owned.clear();
  }
  EXPECT_GT(framework, 300);
}

} // namespace
