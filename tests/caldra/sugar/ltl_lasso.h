// A direct evaluator of core LTL formulas on lasso words u v^omega over two
// Boolean variables a, b and an enumeration s of values idle and busy (a
// third constant, done, is never a value of s), with a generator of random
// formulas and lassos. The oracle of the LTL simplification tests.
#pragma once

#include "tessel/core/node/NodeMgr.h"
#include "tessel/core/node/NodeType.h"
#include "tessel/core/node/node.h"

#include <string>
#include <vector>

namespace ltl_lasso {

// The identifiers the formulas are written over.
struct Letters {
  node_ptr a, b, s, idle, busy, done = Nil;
};

// A letter: bit 0 a, bit 1 b, bit 2 s = busy (else s = idle).
struct Lasso {
  std::vector<int> u, v;
  int size() const { return static_cast<int>(u.size() + v.size()); }
  int next(int i) const { return i + 1 < size() ? i + 1 : static_cast<int>(u.size()); }
  int letter(int i) const {
    return i < static_cast<int>(u.size()) ? u[static_cast<size_t>(i)]
                                          : v[static_cast<size_t>(i) - u.size()];
  }
  std::string text() const {
    std::string t;
    for (int i = 0; i < size(); ++i) {
      if (i == static_cast<int>(u.size())) t += "(";
      const int l = letter(i);
      t += std::string((l & 1) ? "a" : "!a") + ((l & 2) ? "b" : "!b") + ((l & 4) ? "B " : "I ");
    }
    return t + ")^w";
  }
};

class Evaluator {
public:
  Evaluator(const Letters& letters, const Lasso& w) : l_(letters), w_(w) {}

  // Where on the lasso the formula holds.
  std::vector<char> eval(node_ptr f) {
    const int n = w_.size();
    std::vector<char> out(static_cast<size_t>(n), 0);
    auto at = [](const std::vector<char>& x, int i) { return x[static_cast<size_t>(i)] != 0; };
    switch (node_get_type(f)) {
    case TRUEEXP:
      out.assign(static_cast<size_t>(n), 1);
      return out;
    case FALSEEXP:
      return out;
    case NUMBER:
      out.assign(static_cast<size_t>(n), node_get_int(f) != 0);
      return out;
    case CONTEXT:
      return eval(cdr(f));
    case ATOM:
    case DOT:
      for (int i = 0; i < n; ++i)
        out[static_cast<size_t>(i)] = var(f, i);
      return out;
    case EQUAL:
    case NOTEQUAL:
      for (int i = 0; i < n; ++i) {
        const bool e = value(car(f), i) == value(cdr(f), i);
        out[static_cast<size_t>(i)] = node_get_type(f) == EQUAL ? e : !e;
      }
      return out;
    case NOT: {
      auto x = eval(car(f));
      for (int i = 0; i < n; ++i)
        out[static_cast<size_t>(i)] = !at(x, i);
      return out;
    }
    case AND:
    case OR:
    case IMPLIES:
    case IFF:
    case XOR:
    case XNOR: {
      auto x = eval(car(f)), y = eval(cdr(f));
      for (int i = 0; i < n; ++i) {
        const bool a = at(x, i), b = at(y, i);
        bool r = false;
        switch (node_get_type(f)) {
        case AND:
          r = a && b;
          break;
        case OR:
          r = a || b;
          break;
        case IMPLIES:
          r = !a || b;
          break;
        case IFF:
        case XNOR:
          r = a == b;
          break;
        default:
          r = a != b;
        }
        out[static_cast<size_t>(i)] = r;
      }
      return out;
    }
    case OP_NEXT:
    case NEXT: {
      auto x = eval(car(f));
      for (int i = 0; i < n; ++i)
        out[static_cast<size_t>(i)] = at(x, w_.next(i));
      return out;
    }
    case OP_GLOBAL:
      return fix({}, eval(car(f)), false);
    case OP_FUTURE:
      return fix({}, eval(car(f)), true);
    case UNTIL:
      return fix(eval(car(f)), eval(cdr(f)), true);
    case RELEASES: {
      // a V b: b holds until and including a position where a holds
      auto a = eval(car(f)), b = eval(cdr(f));
      std::vector<char> x(static_cast<size_t>(n), 1);
      for (bool again = true; again;) {
        again = false;
        for (int i = n - 1; i >= 0; --i) {
          const bool v = at(b, i) && (at(a, i) || at(x, w_.next(i)));
          if (v != at(x, i)) {
            x[static_cast<size_t>(i)] = v;
            again = true;
          }
        }
      }
      return x;
    }
    default:
      return out;
    }
  }

private:
  const Letters& l_;
  const Lasso& w_;
  bool var(node_ptr f, int i) {
    const int letter = w_.letter(i);
    if (f == l_.a) return (letter & 1) != 0;
    if (f == l_.b) return (letter & 2) != 0;
    return false;
  }
  // The value of a term: 0/1 for a and b, 2 idle, 3 busy, 4 done.
  int value(node_ptr t, int i) {
    if (t == l_.s) return (w_.letter(i) & 4) != 0 ? 3 : 2;
    if (t == l_.idle) return 2;
    if (t == l_.busy) return 3;
    if (t == l_.done) return 4;
    if (node_get_type(t) == NEXT) return value(car(t), w_.next(i));
    if (node_get_type(t) == TRUEEXP) return 1;
    if (node_get_type(t) == FALSEEXP) return 0;
    return var(t, i) ? 1 : 0;
  }
  // With until: the least fixpoint of x = goal | (keep & X x); without: the
  // greatest fixpoint of x = goal & X x (keep ignored, G).
  std::vector<char> fix(const std::vector<char>& keep, const std::vector<char>& goal, bool until) {
    const int n = w_.size();
    std::vector<char> x(static_cast<size_t>(n), until ? 0 : 1);
    auto at = [](const std::vector<char>& v, int i) { return v[static_cast<size_t>(i)] != 0; };
    for (bool again = true; again;) {
      again = false;
      for (int i = n - 1; i >= 0; --i) {
        const bool k = keep.empty() || at(keep, i);
        const bool v =
            until ? (at(goal, i) || (k && at(x, w_.next(i)))) : (at(goal, i) && at(x, w_.next(i)));
        if (v != at(x, i)) {
          x[static_cast<size_t>(i)] = v;
          again = true;
        }
      }
    }
    return x;
  }
};

inline bool holds(const Letters& l, node_ptr f, const Lasso& w) {
  Evaluator e(l, w);
  return e.eval(f)[0] != 0;
}

// Random formulas (X, U, V, F, G, Boolean connectives, equalities over s)
// and random lassos of up to three letters before and in the loop.
class Random {
public:
  Random(NodeMgr_ptr nodes, const Letters& l, unsigned seed) : nodes_(nodes), l_(l), seed_(seed) {}

  node_ptr formula(int depth) {
    const unsigned pick = depth <= 0 ? rnd(8) : rnd(19);
    switch (pick) {
    case 0:
    case 1:
      return l_.a;
    case 2:
    case 3:
      return l_.b;
    case 4:
      return n(EQUAL, l_.s, rnd(2) == 0 ? l_.idle : l_.busy);
    case 5:
      return l_.done != Nil && rnd(2) == 0 ? n(EQUAL, l_.s, l_.done) : n(NOTEQUAL, l_.s, l_.busy);
    case 6:
      return n(rnd(2) == 0 ? TRUEEXP : FALSEEXP);
    case 7:
      return n(NOT, l_.a);
    case 8:
    case 9:
      return n(AND, formula(depth - 1), formula(depth - 1));
    case 10:
      return n(OR, formula(depth - 1), formula(depth - 1));
    case 11:
      return n(NOT, formula(depth - 1));
    case 12:
      return n(rnd(2) == 0 ? IMPLIES : IFF, formula(depth - 1), formula(depth - 1));
    case 13:
      return n(OP_NEXT, formula(depth - 1));
    case 14:
      return n(UNTIL, formula(depth - 1), formula(depth - 1));
    case 15:
      return n(RELEASES, formula(depth - 1), formula(depth - 1));
    case 16:
      return n(OP_FUTURE, formula(depth - 1));
    case 17:
      return n(OP_GLOBAL, formula(depth - 1));
    default:
      return n(OP_GLOBAL, n(IFF, n(NEXT, l_.a), formula(0)));
    }
  }

  Lasso lasso() {
    Lasso w;
    const unsigned nu = rnd(4), nv = 1 + rnd(3);
    for (unsigned i = 0; i < nu; ++i)
      w.u.push_back(static_cast<int>(rnd(8)));
    for (unsigned i = 0; i < nv; ++i)
      w.v.push_back(static_cast<int>(rnd(8)));
    return w;
  }

  unsigned rnd(unsigned k) {
    seed_ = seed_ * 1103515245u + 12345u;
    return (seed_ >> 16) % k;
  }

private:
  NodeMgr_ptr nodes_;
  const Letters& l_;
  unsigned seed_;

  node_ptr n(int k, node_ptr a = Nil, node_ptr b = Nil) {
    return NodeMgr_find_node(nodes_, k, a, b);
  }
};

} // namespace ltl_lasso
