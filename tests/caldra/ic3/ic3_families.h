// Generated model-language families for the SMT IC3 front end, each with
// its Horn form for z3's Horn engine: counters, two-variable LIA and LRA
// systems, Boolean control over integer data, frozen parameters, DEFINEs,
// inputs and enumerations, at a size n, safe or unsafe. Shared by the
// differential test and the benchmark.
//
//   for (const Ic3Family& f : ic3_families()) {
//     Ic3System s = f.make(3, true);
//     ... go_qrx on s.model; z3's Horn engine on ic3_horn_script(s) ...
//   }
#pragma once

#include "support/subprocess.h"

#include <fstream>
#include <functional>
#include <string>
#include <utility>
#include <vector>

// The model text and the Horn form are two hand-written descriptions of one system. An edit to one
// needs the matching edit in the other, or z3 answers about a different system from the one the
// engine checks.
struct Ic3System {
  std::string model; // one INVARSPEC
  // The Horn form: state variables (the next copy of v is v_n) and inputs
  // with their sorts, and the initial, transition and property formulas.
  std::vector<std::pair<std::string, std::string>> state, inputs;
  // init and prop may use the plain state names alone, while trans may also use the _n copies and
  // the inputs: ic3_horn_script binds those two in the transition clause and nowhere else.
  std::string init, trans, prop;
};

struct Ic3Family {
  const char* name;
  std::function<Ic3System(int n, bool safe)> make;
};

inline std::vector<Ic3Family> ic3_families() {
  using S = std::string;
  // The [=] captures below copy num into the stored functions, so these stay valid after
  // ic3_families returns; a capture by reference would dangle.
  auto num = [](int n) { return std::to_string(n); };
  return {
      {"counter",
       [=](int n, bool safe) {
         // x climbs to n and wraps to 0. For n = 2 it runs 0, 1, 2, 0, so x <= 2 holds and x < 2
         // fails after two steps.
         return Ic3System{"MODULE main\nVAR x : integer;\n"
                          "ASSIGN init(x) := 0; next(x) := x < " +
                              num(n) + " ? x + 1 : 0;\nINVARSPEC x " + (safe ? "<=" : "<") + " " +
                              num(n) + ";\n",
                          {{"x", "Int"}},
                          {},
                          "(= x 0)",
                          "(= x_n (ite (< x " + num(n) + ") (+ x 1) 0))",
                          S("(") + (safe ? "<=" : "<") + " x " + num(n) + ")"};
       }},
      {"lia2",
       [=](int n, bool safe) {
         // After k steps x = k and y = 2k. The safe equality is preserved by the transition as it
         // stands; the unsafe bound fails after n steps, for n = 2 at x = 2, y = 4.
         return Ic3System{"MODULE main\nVAR x : integer; y : integer;\n"
                          "ASSIGN init(x) := 0; init(y) := 0; next(x) := x + 1; next(y) := y + 2;\n"
                          "INVARSPEC " +
                              S(safe ? "y = 2 * x" : "y < 2 * " + num(n)) + ";\n",
                          {{"x", "Int"}, {"y", "Int"}},
                          {},
                          "(and (= x 0) (= y 0))",
                          "(and (= x_n (+ x 1)) (= y_n (+ y 2)))",
                          safe ? "(= y (* 2 x))" : "(< y (* 2 " + num(n) + "))"};
       }},
      {"lra2",
       [=](int n, bool safe) {
         // x + y grows by 1.5 a step: for n = 2 it is 0, 1.5, 3, which breaks the bound at the
         // second step. The Horn side writes decimals, hence the ".0" after n, because its sorts
         // are Real.
         return Ic3System{"MODULE main\nVAR x : real; y : real;\n"
                          "ASSIGN init(x) := 0; init(y) := 0; next(x) := x + f'1/2;\n"
                          "  next(y) := y + 1;\nINVARSPEC " +
                              S(safe ? "y = 2 * x" : "x + y < " + num(n)) + ";\n",
                          {{"x", "Real"}, {"y", "Real"}},
                          {},
                          "(and (= x 0.0) (= y 0.0))",
                          "(and (= x_n (+ x 0.5)) (= y_n (+ y 1.0)))",
                          safe ? "(= y (* 2.0 x))" : "(< (+ x y) " + num(n) + ".0)"};
       }},
      {"boolctl",
       [=](int n, bool safe) {
         // x grows only in steps that start with b true, that is every other one, so x = n takes
         // 2n steps. For n = 2 the states (b, x) are (F,0), (T,0), (F,1), (T,1), (F,2).
         return Ic3System{"MODULE main\nVAR b : boolean; x : integer;\n"
                          "ASSIGN init(b) := FALSE; init(x) := 0; next(b) := !b;\n"
                          "  next(x) := b ? x + 1 : x;\nINVARSPEC " +
                              S(safe ? "x >= 0" : "x < " + num(n)) + ";\n",
                          {{"b", "Bool"}, {"x", "Int"}},
                          {},
                          "(and (not b) (= x 0))",
                          "(and (= b_n (not b)) (= x_n (ite b (+ x 1) x)))",
                          safe ? "(>= x 0)" : "(< x " + num(n) + ")"};
       }},
      {"frozen",
       [=](int n, bool safe) {
         // The Horn form has no notion of a frozen variable, so trans must say p_n = p; without it
         // p could change at each step and x >= p would no longer hold. The initial p is
         // arbitrary.
         return Ic3System{"MODULE main\nFROZENVAR p : integer;\nVAR x : integer;\n"
                          "ASSIGN init(x) := p; next(x) := x + 1;\nINVARSPEC " +
                              S(safe ? "x >= p" : "x < p + " + num(n)) + ";\n",
                          {{"p", "Int"}, {"x", "Int"}},
                          {},
                          "(= x p)",
                          "(and (= p_n p) (= x_n (+ x 1)))",
                          safe ? "(>= x p)" : "(< x (+ p " + num(n) + "))"};
       }},
      {"define",
       [=](int n, bool safe) {
         // The sum stays n while y falls by one a step, so y >= 0 fails after n + 1 steps: for n =
         // 2, y is 2, 1, 0, -1. The Horn form spells the DEFINE out as (+ x y).
         return Ic3System{"MODULE main\nVAR x : integer; y : integer;\nDEFINE d := x + y;\n"
                          "ASSIGN init(x) := 0; init(y) := " +
                              num(n) + "; next(x) := x + 1; next(y) := y - 1;\nINVARSPEC " +
                              S(safe ? "d = " + num(n) : "d = " + num(n) + " & y >= 0") + ";\n",
                          {{"x", "Int"}, {"y", "Int"}},
                          {},
                          "(and (= x 0) (= y " + num(n) + "))",
                          "(and (= x_n (+ x 1)) (= y_n (- y 1)))",
                          safe ? "(= (+ x y) " + num(n) + ")"
                               : "(and (= (+ x y) " + num(n) + ") (>= y 0))"};
       }},
      {"input",
       [=](int n, bool safe) {
         // i is free in each step, so a counterexample has to choose i true n times. It is listed
         // under inputs, not state, and so is no argument of inv.
         return Ic3System{"MODULE main\nIVAR i : boolean;\nVAR x : integer;\n"
                          "ASSIGN init(x) := 0; next(x) := i ? x + 1 : x;\nINVARSPEC " +
                              S(safe ? "x >= 0" : "x < " + num(n)) + ";\n",
                          {{"x", "Int"}},
                          {{"i", "Bool"}},
                          "(= x 0)",
                          "(= x_n (ite i (+ x 1) x))",
                          safe ? "(>= x 0)" : "(< x " + num(n) + ")"};
       }},
      {"enum",
       [=](int n, bool safe) {
         // idle 0, run 1, stop 2: x counts while running and is reset on
         // stopping, so it never exceeds n + 1.
         return Ic3System{
             "MODULE main\nVAR m : {idle, run, stop}; x : integer;\n"
             "ASSIGN init(m) := idle; init(x) := 0;\n"
             "  next(m) := case m = idle : run; m = run & x < " +
                 num(n) +
                 " : run; m = run : stop; TRUE : idle; esac;\n"
                 "  next(x) := case m = run : x + 1; m = stop : 0; TRUE : x; esac;\n"
                 "INVARSPEC x <= " +
                 num(safe ? n + 1 : n) + ";\n",
             {{"m", "Int"}, {"x", "Int"}},
             {},
             "(and (= m 0) (= x 0))",
             "(and (= m_n (ite (= m 0) 1 (ite (and (= m 1) (< x " + num(n) +
                 ")) 1 (ite (= m 1) 2 0)))) (= x_n (ite (= m 1) (+ x 1) (ite (= m 2) 0 x))))",
             "(<= x " + num(safe ? n + 1 : n) + ")"};
       }},
  };
}

// The system as an SMT-LIB 2 script of logic HORN: sat when the property
// holds.
inline std::string ic3_horn_script(const Ic3System& s) {
  // The quantifier list of a clause. For the counter it is ((x Int)) over one state and ((x
  // Int)(x_n Int)) over a transition.
  auto binders = [&](bool next) {
    std::string b = "(";
    for (const auto& [v, sort] : s.state)
      b += "(" + v + " " + sort + ")";
    if (next) {
      for (const auto& [v, sort] : s.state)
        b += "(" + v + "_n " + sort + ")";
      for (const auto& [v, sort] : s.inputs)
        b += "(" + v + " " + sort + ")";
    }
    return b + ")";
  };
  // inv applied to the current or the next copy of the state, for lia2 (inv x y) or (inv x_n y_n).
  // Arguments are positional, so the order must be that of the sorts in the declaration; all three
  // loops follow s.state.
  auto inv = [&](bool next) {
    std::string r = "(inv";
    for (const auto& [v, sort] : s.state)
      r += " " + v + (next ? "_n" : "");
    return r + ")";
  };
  std::string sorts;
  for (const auto& [v, sort] : s.state)
    sorts += " " + sort;
  // Three clauses: the initial states lie in inv, a transition from inv stays in inv, and no state
  // of inv violates the property. An interpretation of inv that satisfies them is an inductive
  // invariant, which is why sat means that the property holds.
  return "(set-logic HORN)\n(declare-fun inv (" + sorts + ") Bool)\n" + "(assert (forall " +
         binders(false) + " (=> " + s.init + " " + inv(false) + ")))\n" + "(assert (forall " +
         binders(true) + " (=> (and " + inv(false) + " " + s.trans + ") " + inv(true) + ")))\n" +
         "(assert (forall " + binders(false) + " (=> (and " + inv(false) + " (not " + s.prop +
         ")) false)))\n(check-sat)\n";
}

// z3's Horn engine as the z3 binary on the script (limit in seconds): 1
// holds, 0 violated, 2 unknown or no z3.
inline int ic3_z3_horn(const std::string& dir, const std::string& script, int timeout_s = 20) {
  // Looked up on the first call and kept for the rest of the process.
  static const std::string z3 = test_support::find_program({"z3"});
  if (z3.empty()) return 2;
  const std::string file = dir + "/horn.smt2";
  // The temporary stream is closed at the end of this statement, so the script is complete on disk
  // before z3 opens it. The fixed file name means that a later call with the same dir overwrites
  // it.
  std::ofstream(file) << script;
  const std::string out =
      test_support::run_program({z3, "-T:" + std::to_string(timeout_s), file}).output;
  // Compares the start of the output, so a trailing newline does no harm, and "unsat" cannot match
  // here. Other output, such as a timeout or an error message, falls through to 2.
  if (out.rfind("sat", 0) == 0) return 1;
  if (out.rfind("unsat", 0) == 0) return 0;
  return 2;
}
