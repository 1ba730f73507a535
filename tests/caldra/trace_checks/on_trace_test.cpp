// The on-trace checks against an explicit evaluation: generated models over
// free variables, generated traces (complete, with unassigned values,
// lassos with several loopbacks) and formulas. check_invar_on_trace and
// check_ltlspec_on_trace (SAT, -i, each loopback, -F) must agree with the
// evaluation over every completion of the unassigned values;
// check_ltlebr_on_trace must report the first state after which no
// continuation of the prefix satisfies the formula, as the BDD LTL checker
// finds on a model that follows the prefix and is free afterwards.
#include "../support/scratch_test.h"
#include "support/subprocess.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <random>
#include <set>
#include <functional>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

// The variables: a, b Boolean, c in 0..2 (state); i Boolean (input).
const char* const kStateVars[] = {"a", "b", "c"};
int domain(const std::string& v) {
  return v == "c" ? 3 : 2;
}
std::string text_of(const std::string& v, int x) {
  if (v == "c") return std::to_string(x);
  return x ? "TRUE" : "FALSE";
}

// A step: var -> value, a missing entry being unassigned.
using Step = std::map<std::string, int>;

// Formulas as trees, printed in the model language and evaluated on lassos.
struct F {
  enum Op { Atom, Not, And, Or, X, G, Fut, U } op;
  std::string atom; // "a", "b", "c=1", ...
  std::vector<F> kids;
};

std::string text(const F& f) {
  switch (f.op) {
  case F::Atom:
    return f.atom;
  case F::Not:
    return "!(" + text(f.kids[0]) + ")";
  case F::And:
    return "(" + text(f.kids[0]) + " & " + text(f.kids[1]) + ")";
  case F::Or:
    return "(" + text(f.kids[0]) + " | " + text(f.kids[1]) + ")";
  case F::X:
    return "X (" + text(f.kids[0]) + ")";
  case F::G:
    return "G (" + text(f.kids[0]) + ")";
  case F::Fut:
    return "F (" + text(f.kids[0]) + ")";
  case F::U:
    return "(" + text(f.kids[0]) + " U " + text(f.kids[1]) + ")";
  }
  return "";
}

bool atom_holds(const std::string& atom, const Step& s) {
  const auto eq = atom.find('=');
  if (eq == std::string::npos) return s.at(atom) != 0;
  return s.at(atom.substr(0, eq)) == std::stoi(atom.substr(eq + 1));
}

// The truth of f at each position of the word: positions 0..n-1, the
// successor of n-1 being loop (or none with loop < 0: finite semantics, X
// false at the end).
std::vector<bool> truth(const F& f, const std::vector<Step>& w, int loop) {
  const int n = static_cast<int>(w.size());
  std::vector<bool> r(n);
  auto succ = [&](int p) { return p + 1 < n ? p + 1 : loop; };
  if (f.op == F::Atom) {
    for (int p = 0; p < n; ++p)
      r[p] = atom_holds(f.atom, w[p]);
    return r;
  }
  std::vector<bool> x = truth(f.kids[0], w, loop);
  std::vector<bool> y = f.kids.size() > 1 ? truth(f.kids[1], w, loop) : std::vector<bool>();
  switch (f.op) {
  case F::Not:
    for (int p = 0; p < n; ++p)
      r[p] = !x[p];
    return r;
  case F::And:
  case F::Or:
    for (int p = 0; p < n; ++p)
      r[p] = f.op == F::And ? (x[p] && y[p]) : (x[p] || y[p]);
    return r;
  case F::X:
    for (int p = 0; p < n; ++p)
      r[p] = succ(p) >= 0 && x[succ(p)];
    return r;
  default:
    break;
  }
  // G, F and U as fixpoints: G starts true, F and U false; 2n rounds settle
  // every lasso.
  const bool greatest = f.op == F::G;
  for (int p = 0; p < n; ++p)
    r[p] = greatest;
  for (int round = 0; round < 2 * n + 2; ++round)
    for (int p = n - 1; p >= 0; --p) {
      const int q = succ(p);
      const bool next = q >= 0 && r[q];
      if (f.op == F::G) r[p] = x[p] && (q < 0 || next);
      if (f.op == F::Fut) r[p] = x[p] || next;
      if (f.op == F::U) r[p] = y[p] || (x[p] && next);
    }
  return r;
}

// The model and the trace live in a scratch directory of the test.
class OnTraceTest : public CaldraScratchTest {
protected:
  OnTraceTest() : CaldraScratchTest(20261229u) {}
  std::string trace_text() {
    std::ifstream in((dir / "t.xml").string());
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }

  std::string atom() {
    switch (rnd(4)) {
    case 0:
      return "a";
    case 1:
      return "b";
    default:
      return "c=" + std::to_string(rnd(3));
    }
  }
  F prop(int depth) {
    if (depth == 0 || rnd(3) == 0) return F{F::Atom, atom(), {}};
    switch (rnd(3)) {
    case 0:
      return F{F::Not, "", {prop(depth - 1)}};
    case 1:
      return F{F::And, "", {prop(depth - 1), prop(depth - 1)}};
    default:
      return F{F::Or, "", {prop(depth - 1), prop(depth - 1)}};
    }
  }
  F ltl(int depth) {
    if (depth == 0 || rnd(4) == 0) return F{F::Atom, atom(), {}};
    const int op = static_cast<int>(rnd(7));
    if (op == 0) return F{F::Not, "", {ltl(depth - 1)}};
    if (op == 1) return F{F::And, "", {ltl(depth - 1), ltl(depth - 1)}};
    if (op == 2) return F{F::Or, "", {ltl(depth - 1), ltl(depth - 1)}};
    if (op == 3) return F{F::X, "", {ltl(depth - 1)}};
    if (op == 4) return F{F::G, "", {ltl(depth - 1)}};
    if (op == 5) return F{F::Fut, "", {ltl(depth - 1)}};
    return F{F::U, "", {ltl(depth - 1), ltl(depth - 1)}};
  }

  // Steps with each state value missing with probability 1/holes (never
  // with holes 0) and an input i from the second step on.
  std::vector<Step> steps(int n, int holes, bool inputs) {
    std::vector<Step> w(n);
    for (int p = 0; p < n; ++p) {
      for (const char* v : kStateVars)
        if (holes == 0 || rnd(holes) != 0) w[p][v] = static_cast<int>(rnd(domain(v)));
      if (inputs && p > 0 && (holes == 0 || rnd(holes) != 0)) w[p]["i"] = static_cast<int>(rnd(2));
    }
    return w;
  }
  void write_trace(const std::vector<Step>& w, const std::vector<int>& loops) {
    std::ofstream x((dir / "t.xml").string());
    x << "<?xml version=\"1.0\"?>\n<counter-example type=\"3\" desc=\"t\">\n";
    for (std::size_t p = 0; p < w.size(); ++p) {
      x << "<node>\n";
      if (w[p].count("i"))
        x << "<input id=\"" << p + 1 << "\"><value variable=\"i\">" << text_of("i", w[p].at("i"))
          << "</value></input>\n";
      x << "<state id=\"" << p + 1 << "\">\n";
      for (const char* v : kStateVars)
        if (w[p].count(v))
          x << "<value variable=\"" << v << "\">" << text_of(v, w[p].at(v)) << "</value>\n";
      x << "</state>\n</node>\n";
    }
    if (!loops.empty()) {
      x << "<loops>";
      for (std::size_t j = 0; j < loops.size(); ++j)
        x << (j ? "," : "") << loops[j] + 1;
      x << "</loops>\n";
    }
    x << "</counter-example>\n";
  }
  void load_model(const std::string& extra = "") {
    std::ofstream((dir / "m.smv").string())
        << "MODULE main\nVAR a : boolean; b : boolean; c : 0..2;\n"
           "IVAR i : boolean;\n"
        << extra;
    exec("reset");
    ASSERT_EQ(exec("read_model -i " + (dir / "m.smv").string() + "; go; go_bmc; go_qrx"), 0)
        << printed();
    printed();
  }
  // The verdict line the command printed: 1 for the negative texts.
  int verdict(const std::string& cmd) {
    EXPECT_EQ(exec(cmd), 0) << cmd << "\n" << printed();
    const std::string out = printed();
    if (out.find("is not satisfied") != std::string::npos) return 1;
    if (out.find("is satisfied") != std::string::npos) return 0;
    ADD_FAILURE() << cmd << "\n" << out;
    return -1;
  }

  // Every completion of the holes of w (the positions in tie taking the
  // values of their partner), handed to body until it returns true.
  bool any_completion(std::vector<Step> w, const std::vector<std::string>& vars,
                      const std::function<int(int)>& partner,
                      const std::function<bool(const std::vector<Step>&)>& body) {
    std::vector<std::pair<int, std::string>> holes;
    for (int p = 0; p < static_cast<int>(w.size()); ++p)
      if (partner(p) == p)
        for (const std::string& v : vars)
          if (!w[p].count(v)) holes.emplace_back(p, v);
    std::vector<int> val(holes.size(), 0);
    while (true) {
      for (std::size_t h = 0; h < holes.size(); ++h)
        w[holes[h].first][holes[h].second] = val[h];
      for (int p = 0; p < static_cast<int>(w.size()); ++p)
        if (partner(p) != p)
          for (const std::string& v : vars)
            w[p][v] = w[partner(p)][v];
      if (body(w)) return true;
      std::size_t h = 0;
      while (h < holes.size() && ++val[h] == domain(holes[h].second))
        val[h++] = 0;
      if (h == holes.size()) return false;
    }
  }
};

TEST_F(OnTraceTest, InvariantsAgreeWithEveryCompletion) {
  for (int model = 0; model < 150; ++model) {
    load_model();
    const int n = 1 + static_cast<int>(rnd(4));
    const std::vector<Step> w = steps(n, model % 3 == 0 ? 0 : 3, true);
    write_trace(w, {});
    ASSERT_EQ(exec("read_trace " + (dir / "t.xml").string()), 0) << printed();
    printed();
    F inv = prop(3);
    if (rnd(2)) inv = F{F::Or, "", {inv, F{F::Atom, "i", {}}}};
    int expected = 0;
    for (int p = 0; p < n && expected == 0; ++p) {
      std::vector<Step> one{w[p]};
      if (any_completion(
              one, {"a", "b", "c", "i"}, [](int q) { return q; },
              [&](const std::vector<Step>& c) -> bool { return !truth(inv, c, -1)[0]; }))
        expected = 1;
    }
    EXPECT_EQ(verdict("check_invar_on_trace -p \"" + text(inv) + "\" 1"), expected)
        << text(inv) << " on " << n << " steps, model " << model;
  }
}

TEST_F(OnTraceTest, LtlOnLassosAgreesWithEveryCompletion) {
  for (int model = 0; model < 250; ++model) {
    load_model();
    // States 0..n-1, then the copy of the first loop target; every earlier
    // state equal to it is a loopback as well.
    const int n = 1 + static_cast<int>(rnd(4));
    std::vector<Step> w = steps(n, model % 2 == 0 ? 0 : 3, false);
    const int l0 = static_cast<int>(rnd(n));
    w.push_back(w[l0]);
    std::vector<int> loops;
    for (int p = 0; p < n; ++p)
      if (w[p] == w[l0]) loops.push_back(p);
    write_trace(w, loops);
    ASSERT_EQ(exec("read_trace " + (dir / "t.xml").string()), 0) << printed();
    printed();
    const F f = ltl(3);
    for (int l : loops) {
      const std::vector<Step> word(w.begin(), w.begin() + n);
      // Every loopback has the end state's values and holes, so the loop
      // condition leaves each completion of the word a lasso closing at l.
      const bool expected = any_completion(
          word, {"a", "b", "c"}, [](int p) { return p; },
          [&](const std::vector<Step>& c) -> bool { return truth(f, c, l)[0]; });
      for (const char* mode : {"", "-i "}) {
        const std::string cmd = std::string("check_ltlspec_on_trace ") + mode + "-l " +
                                std::to_string(l) + " -p \"" + text(f) + "\" 1";
        EXPECT_EQ(verdict(cmd), expected ? 0 : 1) << cmd << ", model " << model << "\n"
                                                  << trace_text();
      }
    }
    exec("reset");
  }
}

TEST_F(OnTraceTest, LtlOnFiniteTracesAgreesWithEveryCompletion) {
  for (int model = 0; model < 150; ++model) {
    load_model();
    const int n = 1 + static_cast<int>(rnd(4));
    const std::vector<Step> w = steps(n, model % 2 == 0 ? 0 : 3, false);
    write_trace(w, {});
    ASSERT_EQ(exec("read_trace " + (dir / "t.xml").string()), 0) << printed();
    printed();
    const F f = ltl(3);
    const bool expected = any_completion(
        w, {"a", "b", "c"}, [](int p) { return p; },
        [&](const std::vector<Step>& c) -> bool { return truth(f, c, -1)[0]; });
    for (const char* mode : {"", "-i "}) {
      const std::string cmd =
          std::string("check_ltlspec_on_trace -F ") + mode + "-p \"" + text(f) + "\" 1";
      EXPECT_EQ(verdict(cmd), expected ? 0 : 1) << cmd << ", model " << model << "\n"
                                                << trace_text();
    }
  }
}

TEST_F(OnTraceTest, EbrReportsTheFirstPrefixWithoutAContinuation) {
  const char* const shapes[] = {"G (P -> X Q)", "G P", "P & X Q", "G (P | X X Q)",
                                "G (P -> X (Q | X P))"};
  for (int model = 0; model < 60; ++model) {
    const int n = 1 + static_cast<int>(rnd(4));
    const std::vector<Step> w = steps(n, 0, false);
    std::string f = shapes[rnd(std::size(shapes))];
    // Single atoms keep every obligation satisfiable: the monitor reports a
    // violation when an obligation falls due, not when it becomes unsatisfiable.
    const std::string p = text(prop(0)), q = text(prop(0));
    f.replace(f.find('P'), 1, "(" + p + ")");
    for (auto at = f.find('Q'); at != std::string::npos; at = f.find('Q'))
      f.replace(at, 1, "(" + q + ")");
    for (auto at = f.find('P'); at != std::string::npos; at = f.find('P'))
      f.replace(at, 1, "(" + p + ")");
    // The oracle: the first prefix after which no run of a model that
    // follows it and is free afterwards satisfies the formula.
    int expected = 0;
    for (int s = 1; s <= n && expected == 0; ++s) {
      std::ostringstream m;
      m << "VAR pc : 0.." << n << ";\nASSIGN init(pc) := 0;\n"
        << "next(pc) := case pc < " << n << " : pc + 1; TRUE : pc; esac;\nINVAR TRUE";
      for (int j = 0; j < s; ++j) {
        m << " & (pc = " << j << " -> (";
        for (const char* v : kStateVars)
          m << (v[0] == 'a' ? "" : " & ") << v << " = " << text_of(v, w[j].at(v));
        m << "))";
      }
      m << ";\nLTLSPEC !(" << f << ");\n";
      load_model(m.str());
      ASSERT_EQ(exec("check_ltlspec"), 0) << printed();
      if (printed().find("is true") != std::string::npos) expected = s;
    }
    load_model();
    write_trace(w, {});
    ASSERT_EQ(exec("read_trace " + (dir / "t.xml").string()), 0) << printed();
    printed();
    ASSERT_EQ(exec("check_ltlebr_on_trace -p \"" + f + "\" 1"), 0) << printed();
    const std::string out = printed();
    const std::string want =
        expected == 0
            ? "is not violated on trace \"1\" within \"" + std::to_string(n) + "\" states."
            : "is violated on trace \"1\" at state \"" + std::to_string(expected) + "\".";
    EXPECT_NE(out.find(want), std::string::npos) << f << "\n" << out << trace_text();
    // The monitor's layer is gone: no variable of it is left in the table.
    exec("show_vars");
    EXPECT_EQ(printed().find("EBR_"), std::string::npos);
  }
}

// check_traces_properties in SAT and SMT mode against an explicit evaluation
// of each invariant on each complete trace: without an input the invariant
// is read on every state; with one (the property is then rewritten) on each
// state with the input of the transition leaving it, the first state also
// with every input value.
TEST_F(OnTraceTest, StoredTracePairsAgreeInBothModesAndWithTheEvaluation) {
  const std::string xmllint = test_support::find_program({"xmllint"});
  for (int model = 0; model < 120; ++model) {
    std::vector<F> invs;
    std::string specs;
    const int count = 2 + static_cast<int>(rnd(3));
    for (int k = 0; k < count; ++k) {
      F inv = prop(2);
      if (rnd(3) == 0) inv = F{F::Or, "", {inv, F{F::Atom, "i", {}}}};
      invs.push_back(inv);
      specs += "INVARSPEC " + text(inv) + ";\n";
    }
    std::vector<std::vector<Step>> traces;
    const int tcount = 1 + static_cast<int>(rnd(3));
    for (int t = 0; t < tcount; ++t)
      traces.push_back(steps(1 + static_cast<int>(rnd(4)), 0, true));
    std::set<std::pair<int, int>> expected;
    for (int t = 0; t < tcount; ++t)
      for (int k = 0; k < count; ++k) {
        const std::vector<Step>& w = traces[t];
        const bool input = text(invs[k]).find(" i)") != std::string::npos;
        auto fails = [&](Step st, int i) {
          st["i"] = i;
          return !truth(invs[k], {st}, -1)[0];
        };
        bool violated = false;
        if (!input) {
          for (const Step& st : w)
            violated = violated || fails(st, 0);
        } else {
          violated = fails(w[0], 0) || fails(w[0], 1);
          for (std::size_t p = 0; p + 1 < w.size(); ++p)
            violated = violated || fails(w[p], w[p + 1].at("i"));
        }
        if (violated) expected.insert({t + 1, k});
      }
    for (const char* mode : {"", " -i"}) {
      load_model(specs);
      for (const std::vector<Step>& w : traces) {
        write_trace(w, {});
        ASSERT_EQ(exec("read_trace " + (dir / "t.xml").string()), 0) << printed();
      }
      printed();
      ASSERT_EQ(exec(std::string("check_traces_properties") + mode), 0) << printed();
      std::set<std::pair<int, int>> found;
      std::istringstream out(printed());
      std::string line;
      int t = 0, k = 0;
      while (std::getline(out, line))
        if (std::sscanf(line.c_str(), "Trace %d falsifies Property %d", &t, &k) == 2)
          found.insert({t, k});
      EXPECT_EQ(found, expected) << specs << mode << ", model " << model;
      // The XML report of the same pairs is a well-formed document.
      if (model % 10 == 0 && !xmllint.empty()) {
        const std::string xml = (dir / "ctp.xml").string();
        ASSERT_EQ(exec("check_traces_properties -F xml -o " + xml), 0) << printed();
        printed();
        const test_support::RunResult r = test_support::run_program({xmllint, "--noout", xml});
        EXPECT_EQ(r.status, 0) << r.output;
      }
    }
  }
}

} // namespace
