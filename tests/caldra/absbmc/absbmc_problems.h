// Generated invariant problems for abstract BMC, each with its Horn form for
// z3's Horn engine: 1 to 4 integer (LIA) or real (LRA) variables with
// constant initial values and linear updates, some guarded by a comparison
// or by a toggling Boolean, one linear property, and in some problems
// declared predicates (PRED) and a mirrored Boolean (MIRROR). Shared by the
// differential test and the benchmark.
//
//   AbsBmcProblem p = absbmc_problem(17);   // the same problem for a seed
//   ... go_qrx on p.model; ic3_z3_horn(dir, p.horn) ...
#pragma once

#include "../ic3/ic3_families.h"

#include <random>
#include <string>
#include <vector>

struct AbsBmcProblem {
  std::string model; // one INVARSPEC
  std::string horn;  // logic HORN: sat when the property holds
  bool real = false;
  int vars = 0;
};

namespace absbmc_gen {

// An expression printed both ways.
struct Text {
  std::string smv, smt;
};

class Generator {
public:
  explicit Generator(unsigned seed) : rng(seed) {}

  AbsBmcProblem make() {
    AbsBmcProblem p;
    p.real = pick(2) == 1;
    p.vars = 1 + pick(4);
    real = p.real;
    n = p.vars;
    toggle = pick(3) == 0;
    const bool preds = pick(3) == 0;
    std::string decl = "MODULE main\nVAR ", init, next, sinit = "(and true", strans = "(and true";
    for (int i = 0; i < n; ++i) {
      decl += name(i) + (real ? " : real; " : " : integer; ");
      const int c = pick(5) - 2;
      start.push_back(c);
      init += "init(" + name(i) + ") := " + std::to_string(c) + "; ";
      sinit += " (= " + name(i) + " " + num(c) + ")";
      const Text u = update(i);
      next += "next(" + name(i) + ") := " + u.smv + ";\n";
      strans += " (= " + name(i) + "_n " + u.smt + ")";
    }
    if (toggle) {
      decl += "b : boolean;";
      init += "init(b) := FALSE; ";
      next += "next(b) := !b;\n";
      sinit += " (not b)";
      strans += " (= b_n (not b))";
    }
    sinit += ")";
    strans += ")";
    // Most properties hold initially, so that a fair share of them hold.
    const Text prop = comparison(pick(4) != 0);
    std::string extra;
    if (preds) {
      extra += "PRED " + comparison().smv + ";\n";
      if (pick(2) == 0) extra += "PRED " + comparison().smv + ";\n";
    }
    if (toggle && pick(2) == 0) extra += "MIRROR b;\n";
    p.model = decl + "\nASSIGN " + init + "\n" + next + extra + "INVARSPEC " + prop.smv + ";\n";
    p.horn = horn(sinit, strans, prop.smt);
    return p;
  }

private:
  int pick(int k) { return static_cast<int>(rng() % static_cast<unsigned>(k)); }
  static std::string name(int i) { return "v" + std::to_string(i); }
  std::string num(int c) const {
    const std::string a = std::to_string(c < 0 ? -c : c) + (real ? ".0" : "");
    return c < 0 ? "(- " + a + ")" : a;
  }
  Text var(int i) { return {name(i), name(i)}; }
  // v + c, v - w, v + w or c, over the variables.
  Text term(int self) {
    const int j = pick(n);
    const int c = pick(5) - 2;
    switch (pick(4)) {
    case 0:
      return {name(self) + " + " + std::to_string(c), "(+ " + name(self) + " " + num(c) + ")"};
    case 1:
      return {name(self) + " - " + name(j), "(- " + name(self) + " " + name(j) + ")"};
    case 2:
      return {name(j) + " + " + std::to_string(c), "(+ " + name(j) + " " + num(c) + ")"};
    default:
      return {std::to_string(c), num(c)};
    }
  }
  Text guard() {
    if (toggle && pick(2) == 0) return {"b", "b"};
    const int j = pick(n);
    const int c = pick(7) - 3;
    const bool less = pick(2) == 0;
    return {name(j) + (less ? " < " : " >= ") + std::to_string(c),
            std::string("(") + (less ? "<" : ">=") + " " + name(j) + " " + num(c) + ")"};
  }
  Text update(int i) {
    if (pick(3) != 0) return term(i);
    const Text g = guard(), a = term(i), b = term(i);
    return {"case " + g.smv + " : " + a.smv + "; TRUE : " + b.smv + "; esac",
            "(ite " + g.smt + " " + a.smt + " " + b.smt + ")"};
  }
  // a*v + b*w op c; with initially, one that holds in the initial state.
  Text comparison(bool initially = false) {
    const int i = pick(n), j = pick(n);
    const int a = 1 + pick(2), b = pick(3) - 1, c = pick(9) - 3;
    static const char* const ops[][2] = {{"<=", "<="}, {">=", ">="}, {"<", "<"}, {">", ">"}};
    int o = pick(4);
    if (initially) {
      const int lhs = a * start[i] + (j != i ? b * start[j] : 0);
      const bool holds[] = {lhs <= c, lhs >= c, lhs<c, lhs> c};
      if (!holds[o]) o ^= 1; // the opposite direction holds
      if (!holds[o]) o = lhs <= c ? 0 : 1;
    }
    std::string smv = std::to_string(a) + " * " + name(i);
    std::string smt = "(* " + num(a) + " " + name(i) + ")";
    if (b != 0 && j != i) {
      smv += (b > 0 ? " + " : " - ") + name(j);
      smt = std::string("(") + (b > 0 ? "+" : "-") + " " + smt + " " + name(j) + ")";
    }
    return {smv + " " + ops[o][0] + " " + std::to_string(c),
            std::string("(") + ops[o][1] + " " + smt + " " + num(c) + ")"};
  }
  std::string horn(const std::string& init, const std::string& trans, const std::string& prop) {
    std::string sorts, cur, both, args, nargs;
    const std::string sort = real ? "Real" : "Int";
    for (int i = 0; i < n; ++i) {
      sorts += " " + sort;
      cur += "(" + name(i) + " " + sort + ")";
      both += "(" + name(i) + " " + sort + ")(" + name(i) + "_n " + sort + ")";
      args += " " + name(i);
      nargs += " " + name(i) + "_n";
    }
    if (toggle) {
      sorts += " Bool";
      cur += "(b Bool)";
      both += "(b Bool)(b_n Bool)";
      args += " b";
      nargs += " b_n";
    }
    return "(set-logic HORN)\n(declare-fun inv (" + sorts + ") Bool)\n(assert (forall (" + cur +
           ") (=> " + init + " (inv" + args + "))))\n(assert (forall (" + both + ") (=> (and (inv" +
           args + ") " + trans + ") (inv" + nargs + "))))\n(assert (forall (" + cur +
           ") (=> (and (inv" + args + ") (not " + prop + ")) false)))\n(check-sat)\n";
  }

  std::mt19937 rng;
  std::vector<int> start; // the initial values
  bool real = false, toggle = false;
  int n = 1;
};

} // namespace absbmc_gen

inline AbsBmcProblem absbmc_problem(unsigned seed) {
  return absbmc_gen::Generator(seed).make();
}
