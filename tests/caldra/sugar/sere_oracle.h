// Random SEREs over the propositions a, b (and c) in three forms: a sugar
// expression tree, the text the framework's PSL reader takes (when the SERE
// stays in the framework's fragment), and a matching evaluator that computes,
// for one word, which intervals of it the SERE matches. Beside them the
// finite-word languages of sugar automata, enumerated up to a length over
// the valuations of the propositions (letter k: a is bit 0, b bit 1, c bit 2).
#pragma once

#include "caldra/core/sugar/sugarExpression.h"

#include <cstdint>
#include <deque>
#include <string>
#include <vector>

namespace sere_oracle {

constexpr int kMaxLen = 15; // positions 0..kMaxLen in the match relation

// Which intervals [i, j) of a word a SERE matches: bit j of row i.
struct Relation {
  std::uint16_t row[kMaxLen + 1] = {};
};

inline Relation identity(int n) {
  Relation r;
  for (int i = 0; i <= n; ++i)
    r.row[i] = static_cast<std::uint16_t>(1u << i);
  return r;
}

inline Relation compose(const Relation& x, const Relation& y, int n) {
  Relation r;
  for (int i = 0; i <= n; ++i)
    for (unsigned m = x.row[i]; m != 0; m &= m - 1)
      r.row[i] = static_cast<std::uint16_t>(r.row[i] | y.row[__builtin_ctz(m)]);
  return r;
}

inline Relation unite(const Relation& x, const Relation& y, int n) {
  Relation r;
  for (int i = 0; i <= n; ++i)
    r.row[i] = static_cast<std::uint16_t>(x.row[i] | y.row[i]);
  return r;
}

inline Relation intersect(const Relation& x, const Relation& y, int n) {
  Relation r;
  for (int i = 0; i <= n; ++i)
    r.row[i] = static_cast<std::uint16_t>(x.row[i] & y.row[i]);
  return r;
}

// Rows are filled from the last position down: the ends reachable from i
// in one or more steps, then i itself.
inline Relation star(const Relation& x, int n) {
  Relation r;
  for (int i = n; i >= 0; --i) {
    unsigned row = 1u << i;
    for (unsigned m = x.row[i] & ~(1u << i); m != 0; m &= m - 1)
      row |= r.row[__builtin_ctz(m)];
    r.row[i] = static_cast<std::uint16_t>(row);
  }
  return r;
}

inline Relation power(const Relation& x, int k, int n) {
  Relation r = identity(n);
  for (int i = 0; i < k; ++i)
    r = compose(r, x, n);
  return r;
}

// Every interval end from some match end on: x followed by anything.
inline Relation thenAnything(const Relation& x, int n) {
  Relation r;
  for (int i = 0; i <= n; ++i)
    for (int j = i; j <= n; ++j)
      if ((x.row[i] >> j) & 1u) {
        r.row[i] =
            static_cast<std::uint16_t>(r.row[i] | (((1u << (n + 1)) - 1) & ~((1u << j) - 1)));
        break;
      }
  return r;
}

// A random SERE: the tree (its nodes kept here), its text for the framework
// (empty when it uses an operator the framework lacks) and its evaluator.
class Sere {
public:
  enum Op { Letter, Concat, Fusion, Or, AndLen, And, Star, Plus, Repeat, Goto, EqRepeat };

  struct Item {
    Op op;
    int prop; // Letter, Goto, EqRepeat: 0 a, 1 b, 2 c; 3 TRUE
    bool neg; // Letter: negated proposition
    int low, high;
    int left, right; // indices of the operands in items
  };

  Sere(unsigned seed, int props, int depth) : seed_(seed), props_(props) {
    root_ = make(depth);
    framework_ = true;
    description_ = textOf(root_);
    if (framework_) text_ = description_;
    tree_ = treeOf(root_);
  }

  SugarExpression_ptr tree() { return tree_; }
  // The framework's text, or empty.
  const std::string& text() const { return text_; }
  // The SERE in PSL notation.
  const std::string& description() const { return description_; }

  // The match relation on the word (letters as valuations).
  Relation matches(const std::vector<int>& word) const { return eval(root_, word); }

private:
  unsigned rnd(unsigned n) {
    seed_ = seed_ * 1103515245u + 12345u;
    return (seed_ >> 16) % n;
  }

  int add(Item it) {
    items_.push_back(it);
    return static_cast<int>(items_.size()) - 1;
  }

  int make(int depth) {
    const unsigned pick = depth <= 0 ? 0 : rnd(14);
    Item it{Letter, static_cast<int>(rnd(static_cast<unsigned>(props_) + 1)), false, -1, -1, -1,
            -1};
    if (it.prop < props_) it.neg = rnd(3) == 0;
    switch (pick) {
    case 0:
    case 1:
    case 2:
      return add(it);
    case 3:
    case 4:
      it.op = Concat;
      break;
    case 5:
      it.op = Fusion;
      break;
    case 6:
      it.op = Or;
      break;
    case 7:
      it.op = AndLen;
      break;
    case 8:
      it.op = And;
      break;
    case 9:
      it.op = Star;
      break;
    case 10:
      it.op = Plus;
      break;
    case 11:
      it.op = Repeat;
      it.low = static_cast<int>(rnd(3));
      it.high =
          rnd(4) == 0 ? -1 : (rnd(4) == 0 ? SUGAR_INFINITE : it.low + static_cast<int>(rnd(3)));
      break;
    default:
      it.op = rnd(2) == 0 ? Goto : EqRepeat;
      it.prop = static_cast<int>(rnd(static_cast<unsigned>(props_)));
      it.low = static_cast<int>(rnd(3));
      it.high =
          rnd(3) == 0 ? -1 : (rnd(4) == 0 ? SUGAR_INFINITE : it.low + static_cast<int>(rnd(2)));
      return add(it);
    }
    it.left = make(depth - 1);
    if (it.op <= And) it.right = make(depth - 1);
    return add(it);
  }

  std::string letterText(const Item& it) const {
    if (it.prop >= props_) return "TRUE";
    return std::string(it.neg ? "!" : "") + static_cast<char>('a' + it.prop);
  }

  std::string textOf(int i) {
    const Item& it = items_[static_cast<size_t>(i)];
    auto sub = [&](int k) { return "{" + textOf(k) + "}"; };
    switch (it.op) {
    case Letter:
      return letterText(it);
    case Concat:
      return sub(it.left) + " ; " + sub(it.right);
    case Fusion:
      return sub(it.left) + " : " + sub(it.right);
    case Or:
      return sub(it.left) + " | " + sub(it.right);
    case AndLen:
      return sub(it.left) + " && " + sub(it.right);
    case And:
      return sub(it.left) + " & " + sub(it.right);
    case Star:
      return sub(it.left) + "[*]";
    case Plus:
      return sub(it.left) + "[+]";
    default:
      break;
    }
    framework_ = false;
    auto bounds = [&](const char* op) {
      std::string t = std::string("[") + op + (it.low < 0 ? "" : std::to_string(it.low));
      if (it.high == SUGAR_INFINITE)
        t += ":inf";
      else if (it.high >= 0)
        t += ":" + std::to_string(it.high);
      return t + "]";
    };
    const std::string name(1, static_cast<char>('a' + it.prop));
    if (it.op == Repeat) return sub(it.left) + bounds("*");
    return name + bounds(it.op == Goto ? "->" : "=");
  }

  SugarExpression_ptr node(unsigned kind, void* left, void* right, int low = -1, int high = -1) {
    nodes_.push_back(SugarExpression{kind, left, right, low, high, 0});
    return &nodes_.back();
  }

  SugarExpression_ptr prop(int p) {
    static const char* const names[] = {"a", "b", "c"};
    return node(SUGAR_PROP, const_cast<char*>(names[p]), nullptr);
  }

  SugarExpression_ptr treeOf(int i) {
    const Item& it = items_[static_cast<size_t>(i)];
    static const unsigned kinds[] = {0,
                                     SUGAR_SERE_CONCAT,
                                     SUGAR_SERE_FUSION,
                                     SUGAR_SERE_OR,
                                     SUGAR_SERE_AND_LEN,
                                     SUGAR_SERE_AND,
                                     SUGAR_SERE_REPEAT,
                                     SUGAR_SERE_PLUS,
                                     SUGAR_SERE_REPEAT,
                                     SUGAR_SERE_GOTO,
                                     SUGAR_SERE_EQ_REPEAT};
    switch (it.op) {
    case Letter:
      if (it.prop >= props_) return node(SUGAR_TRUE, nullptr, nullptr);
      return it.neg ? node(SUGAR_NOT, prop(it.prop), nullptr) : prop(it.prop);
    case Goto:
    case EqRepeat:
      return node(kinds[it.op], prop(it.prop), nullptr, it.low, it.high);
    case Star:
      return node(SUGAR_SERE_REPEAT, treeOf(it.left), nullptr);
    case Plus:
      return node(SUGAR_SERE_PLUS, treeOf(it.left), nullptr);
    case Repeat:
      return node(SUGAR_SERE_REPEAT, treeOf(it.left), nullptr, it.low, it.high);
    default: {
      SugarExpression_ptr l = treeOf(it.left);
      return node(kinds[it.op], l, treeOf(it.right));
    }
    }
  }

  bool holds(const Item& it, int letter) const {
    if (it.prop >= props_) return true;
    const bool v = ((letter >> it.prop) & 1) != 0;
    return v != it.neg;
  }

  // Repetitions low..high of x (high -1: exactly low; SUGAR_INFINITE: at
  // least low).
  static Relation repeat(const Relation& x, int low, int high, int n) {
    if (high == -1) return power(x, low, n);
    if (high == SUGAR_INFINITE) return compose(power(x, low, n), star(x, n), n);
    Relation r{};
    for (int k = low; k <= high; ++k)
      r = unite(r, power(x, k, n), n);
    return r;
  }

  Relation eval(int i, const std::vector<int>& w) const {
    const Item& it = items_[static_cast<size_t>(i)];
    const int n = static_cast<int>(w.size());
    auto letters = [&](auto pred) {
      Relation r;
      for (int k = 0; k < n; ++k)
        if (pred(w[static_cast<size_t>(k)])) r.row[k] = static_cast<std::uint16_t>(1u << (k + 1));
      return r;
    };
    switch (it.op) {
    case Letter:
      return letters([&](int l) { return holds(it, l); });
    case Goto:
    case EqRepeat: {
      const Relation b = letters([&](int l) { return ((l >> it.prop) & 1) != 0; });
      const Relation notB = star(letters([&](int l) { return ((l >> it.prop) & 1) == 0; }), n);
      const Relation occ = compose(notB, b, n);
      if (it.low < 0 && it.high < 0) return occ;
      const Relation r = repeat(occ, it.low, it.high, n);
      return it.op == EqRepeat ? compose(r, notB, n) : r;
    }
    case Star:
      return star(eval(it.left, w), n);
    case Plus: {
      const Relation x = eval(it.left, w);
      return compose(x, star(x, n), n);
    }
    case Repeat:
      return repeat(eval(it.left, w), it.low, it.high, n);
    default:
      break;
    }
    const Relation x = eval(it.left, w);
    const Relation y = eval(it.right, w);
    switch (it.op) {
    case Concat:
      return compose(x, y, n);
    case Fusion: {
      Relation r;
      for (int s = 0; s <= n; ++s)
        for (int j = s + 1; j <= n; ++j)
          if ((x.row[s] >> j) & 1u)
            r.row[s] = static_cast<std::uint16_t>(r.row[s] | (y.row[j - 1] & ~(1u << (j - 1))));
      return r;
    }
    case Or:
      return unite(x, y, n);
    case AndLen:
      return intersect(x, y, n);
    default: // And: the shorter may end first
      return unite(intersect(thenAnything(x, n), y, n), intersect(x, thenAnything(y, n), n), n);
    }
  }

  unsigned seed_;
  int props_;
  std::vector<Item> items_;
  int root_;
  bool framework_ = true;
  std::string text_;
  std::string description_;
  std::deque<SugarExpression> nodes_;
  SugarExpression_ptr tree_ = nullptr;
};

} // namespace sere_oracle
