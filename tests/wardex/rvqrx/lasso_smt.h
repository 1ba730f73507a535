// SMT-LIB 2 queries for lassos of a model with integer and Boolean
// variables: a path through the observations that continues up to a given
// number of steps past the last one and closes a loop, on which an LTL
// property (future operators) holds or fails. Used as the z3 reference of
// the SMT monitor's tests and benchmark.
//
//   lasso_smt::Model m{{"x"}, {"b"}, "(= {x'} (+ {x} 1))"};
//   std::string script = lasso_smt::declarations(m, last + depth) +
//                        lasso_smt::check(m, observations, depth, property, false);
//
// Templates name the current value of a variable {v} and its next value
// {v'}; check() leaves one "sat" or "unsat" per length past the last
// observation (0 to depth) in z3's output.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace lasso_smt {

struct Model {
  std::vector<std::string> ints, bools;
  std::string trans; // template over {v} and {v'}
};

// An LTL formula over atoms given as templates over {v}; the past
// operators are for explicit evaluation only (holds: an atom on a state's
// values).
struct Ltl {
  enum Kind { Atom, Not, And, Or, Next, Globally, Finally, Until, Yesterday, Once, Historically };
  Kind kind = Atom;
  std::string model, smt; // an atom's text in the model and as a template
  std::function<bool(const std::vector<int>&)> holds;
  std::shared_ptr<Ltl> a, b;
  std::string text() const {
    switch (kind) {
    case Atom:
      return "(" + model + ")";
    case Not:
      return "!" + a->text();
    case And:
      return "(" + a->text() + " & " + b->text() + ")";
    case Or:
      return "(" + a->text() + " | " + b->text() + ")";
    case Until:
      return "(" + a->text() + " U " + b->text() + ")";
    case Next:
      return "(X " + a->text() + ")";
    default:
      break;
    }
    static const char* const unary[] = {"", "", "", "", "X", "G", "F", "", "Y", "O", "H"};
    return std::string("(") + unary[kind] + " " + a->text() + ")";
  }
};
using LtlPtr = std::shared_ptr<Ltl>;

// The template with {v} at time cur and {v'} at time next.
inline std::string at(const std::string& tmpl, int cur, int next) {
  std::string out;
  for (std::size_t i = 0; i < tmpl.size(); ++i) {
    if (tmpl[i] != '{') {
      out += tmpl[i];
      continue;
    }
    const std::size_t end = tmpl.find('}', i);
    std::string name = tmpl.substr(i + 1, end - i - 1);
    int time = cur;
    if (!name.empty() && name.back() == '\'') {
      name.pop_back();
      time = next;
    }
    out += name + "_" + std::to_string(time);
    i = end;
  }
  return out;
}

inline std::string declarations(const Model& m, int last_time) {
  std::string out = "(set-logic QF_LIA)\n";
  for (int t = 0; t <= last_time; ++t) {
    for (const std::string& v : m.ints)
      out += "(declare-fun " + v + "_" + std::to_string(t) + " () Int)\n";
    for (const std::string& v : m.bools)
      out += "(declare-fun " + v + "_" + std::to_string(t) + " () Bool)\n";
  }
  return out;
}

// The formula's value at position i of the lasso 0..k whose last position
// steps back to l.
class LassoValue {
public:
  LassoValue(int k, int l) : k_(k), l_(l) {}
  std::string operator()(const Ltl& f, int i) {
    auto key = std::make_pair(&f, i);
    auto it = memo_.find(key);
    if (it != memo_.end()) return it->second;
    std::string v;
    const std::vector<int> order = from(i);
    switch (f.kind) {
    case Ltl::Atom:
      v = at(f.smt, i, i);
      break;
    case Ltl::Not:
      v = "(not " + (*this)(*f.a, i) + ")";
      break;
    case Ltl::And:
      v = "(and " + (*this)(*f.a, i) + " " + (*this)(*f.b, i) + ")";
      break;
    case Ltl::Or:
      v = "(or " + (*this)(*f.a, i) + " " + (*this)(*f.b, i) + ")";
      break;
    case Ltl::Next:
      v = (*this)(*f.a, i == k_ ? l_ : i + 1);
      break;
    case Ltl::Globally:
    case Ltl::Finally:
      v = f.kind == Ltl::Globally ? "(and true" : "(or false";
      for (int j : order)
        v += " " + (*this)(*f.a, j);
      v += ")";
      break;
    case Ltl::Until: {
      // b somewhere along the positions from i, a at each one before it.
      v = "(or false";
      std::string before = "true";
      for (int j : order) {
        v += " (and " + before + " " + (*this)(*f.b, j) + ")";
        before = "(and " + before + " " + (*this)(*f.a, j) + ")";
      }
      v += ")";
      break;
    }
    default:
      throw std::logic_error("lasso_smt: past operators are not unrolled");
    }
    memo_.emplace(key, v);
    return v;
  }

private:
  // The positions reached from i, each once, in the order of the run.
  std::vector<int> from(int i) const {
    std::vector<int> out;
    for (int j = i; j <= k_; ++j)
      out.push_back(j);
    for (int j = l_; j < i; ++j)
      out.push_back(j);
    return out;
  }
  int k_, l_;
  std::map<std::pair<const Ltl*, int>, std::string> memo_;
};

// One check per length past the last observation, 0 to depth: is there a
// lasso through the observations (one per step from time 0) on which the
// property holds (or, negated, fails) at time 0?
inline std::string check(const Model& m, const std::vector<std::string>& observations, int depth,
                         const Ltl& property, bool negated) {
  std::string out;
  const int last = static_cast<int>(observations.size()) - 1;
  for (int extra = 0; extra <= depth; ++extra) {
    const int k = last + extra;
    out += "(push 1)\n";
    for (int t = 0; t < k; ++t)
      out += "(assert " + at(m.trans, t, t + 1) + ")\n";
    for (int t = 0; t <= last; ++t)
      out += "(assert " + at(observations[t], t, t) + ")\n";
    out += "(assert (or false";
    for (int l = 0; l <= k; ++l) {
      LassoValue value(k, l);
      const std::string p = value(property, 0);
      out += "\n (and " + at(m.trans, k, l) + " " + (negated ? "(not " + p + ")" : p) + ")";
    }
    out += "))\n(check-sat)\n(pop 1)\n";
  }
  return out;
}

} // namespace lasso_smt
