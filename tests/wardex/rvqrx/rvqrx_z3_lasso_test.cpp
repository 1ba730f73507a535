// The SMT monitor's decided verdicts on models over unbounded integers
// against z3 on the unrolling: after a verdict true no lasso through the
// observations that continues up to the monitor's depth past the last one
// violates the property, after false none satisfies it, after error none
// does either. Every generated transition lets a variable keep its value:
// a side whose only runs never repeat a state (x growing at every step)
// gets no answer from the IC3-IPA fallback.
#include "lasso_smt.h"
#include "rvqrx_fixture.h"

#include "support/subprocess.h"

#include <cstdint>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

using lasso_smt::Ltl;
using lasso_smt::LtlPtr;

const char* const kNames[] = {"x", "y", "z"};

struct Case {
  lasso_smt::Model smt;
  std::string trans; // the model's text
  // The steps as set-valued assignments ({a, b}, a range in a case branch,
  // a set through a define) and the transition they give.
  lasso_smt::Model assign_smt;
  std::string assign, defines;
  LtlPtr property;
  std::vector<std::pair<std::string, std::string>> stream; // model text, template
};

LtlPtr atom(Lcg& g, unsigned ints) {
  auto f = std::make_shared<Ltl>();
  const unsigned i = g.pick(ints), j = (i + 1) % ints;
  const std::string v = kNames[i], u = kNames[j], c = std::to_string(g.pick(3));
  switch (g.pick(4)) {
  case 0:
    f->model = v + " = " + c, f->smt = "(= {" + v + "} " + c + ")";
    break;
  case 1:
    f->model = v + " > " + u, f->smt = "(> {" + v + "} {" + u + "})";
    break;
  case 2:
    f->model = v + " >= 2", f->smt = "(>= {" + v + "} 2)";
    break;
  default:
    f->model = "b", f->smt = "{b}";
  }
  return f;
}

LtlPtr formula(Lcg& g, unsigned ints, int depth) {
  if (depth == 0 || g.pick(4) == 0) return atom(g, ints);
  auto f = std::make_shared<Ltl>();
  static const Ltl::Kind kinds[] = {Ltl::Not,   Ltl::And,      Ltl::Or,
                                    Ltl::Next,  Ltl::Globally, Ltl::Finally,
                                    Ltl::Until, Ltl::Globally, Ltl::Finally};
  f->kind = kinds[g.pick(9)];
  f->a = formula(g, ints, depth - 1);
  if (f->kind == Ltl::And || f->kind == Ltl::Or || f->kind == Ltl::Until)
    f->b = formula(g, ints, depth - 1);
  return f;
}

std::vector<Case> generate(unsigned n) {
  Lcg g{777};
  std::vector<Case> cases;
  for (unsigned k = 0; k < n; ++k) {
    Case c;
    const unsigned ints = 2 + g.pick(2);
    std::string smt = "(and true", assign_smt = "(and true";
    for (unsigned i = 0; i < ints; ++i) {
      const std::string v = kNames[i], u = kNames[(i + 1) % ints];
      const std::string now = "{" + v + "}", then = "{" + v + "'}";
      c.smt.ints.push_back(v);
      std::string text, t, value, a;
      switch (g.pick(5)) {
      case 0:
        text = "(next(" + v + ") = " + v + " | next(" + v + ") = " + v + " + 1)";
        t = "(or (= {" + v + "'} {" + v + "}) (= {" + v + "'} (+ {" + v + "} 1)))";
        value = "{" + v + ", " + v + " + 1}", a = t;
        break;
      case 1:
        text = "(next(" + v + ") = " + v + " | next(" + v + ") = " + v + " - 1)";
        t = "(or (= {" + v + "'} {" + v + "}) (= {" + v + "'} (- {" + v + "} 1)))";
        c.defines += " d_" + v + " := {" + v + ", " + v + " - 1};";
        value = "d_" + v, a = t;
        break;
      case 2:
        text = "next(" + v + ") = " + u, t = "(= {" + v + "'} {" + u + "})";
        value = u, a = t;
        break;
      case 3:
        text = "(b -> next(" + v + ") = 0)", t = "(=> {b} (= {" + v + "'} 0))";
        value = "case b : 0; " + v + " > 1 : " + v + "; TRUE : -1..1; esac";
        a = "(ite {b} (= " + then + " 0) (ite (> " + now + " 1) (= " + then + " " + now +
            ") (and (>= " + then + " (- 1)) (<= " + then + " 1))))";
        break;
      default:
        text = "next(" + v + ") >= " + v, t = "(>= {" + v + "'} {" + v + "})";
        value = "case " + v + " < 2 : {" + v + ", " + v + " + 2}; TRUE : " + v + "; esac";
        a = "(ite (< " + now + " 2) (or (= " + then + " " + now + ") (= " + then + " (+ " + now +
            " 2))) (= " + then + " " + now + "))";
      }
      c.trans += (c.trans.empty() ? "" : " & ") + text;
      c.assign += " next(" + v + ") := " + value + ";";
      smt += " " + t;
      assign_smt += " " + a;
    }
    c.smt.bools.push_back("b");
    c.smt.trans = smt + ")";
    c.assign_smt = c.smt;
    c.assign_smt.trans = assign_smt + ")";
    c.property = formula(g, ints, 3);
    const unsigned length = 2 + g.pick(3);
    for (unsigned s = 0; s < length; ++s) {
      std::string text, t = "(and true";
      for (unsigned i = 0; i < ints; ++i) {
        if (g.pick(2) == 0) continue;
        const std::string v = kNames[i];
        const int value = static_cast<int>(g.pick(5)) - 1;
        text += (text.empty() ? "" : " & ") + v + " = " + std::to_string(value);
        t += " (= {" + v + "} " + std::to_string(value) + ")";
      }
      if (text.empty()) {
        const bool b = g.pick(2) != 0;
        text = b ? "b" : "!b", t += b ? " {b}" : " (not {b})";
      }
      c.stream.emplace_back(text, t + ")");
    }
    cases.push_back(std::move(c));
  }
  return cases;
}

class RvQrxZ3LassoTest : public RvQrxTest {
protected:
  // The decided verdicts of the cases' models (TRANS, or the set-valued
  // assignments) against z3 on the unrolling.
  void check(bool assigned) {
    const std::string z3 = test_support::find_program({"z3"});
    if (z3.empty()) GTEST_SKIP() << "z3 is not installed";
    test_support::TempDir dir;
    ASSERT_FALSE(dir.path().empty());
    const int depth = 3;
    int decided = 0;
    for (const Case& c : generate(60)) {
      const std::string head =
          "MODULE main VAR x : integer; y : integer; z : integer; b : boolean;\n";
      const std::string text =
          assigned ? head + (c.defines.empty() ? "" : "DEFINE" + c.defines + "\n") + "ASSIGN" +
                         c.assign + "\nLTLSPEC " + c.property->text() + "\n"
                   : head + "TRANS " + c.trans + ";\nLTLSPEC " + c.property->text() + "\n";
      const lasso_smt::Model& smt = assigned ? c.assign_smt : c.smt;
      SCOPED_TRACE(text);
      model(text);
      std::vector<std::string> observations, texts;
      for (const auto& step : c.stream)
        texts.push_back(step.first);
      const std::vector<std::string> verdicts = smt_verdicts(depth, texts);
      ASSERT_EQ(verdicts.size(), c.stream.size());
      fresh();
      for (const std::string& v : verdicts)
        EXPECT_EQ(v.find("__det_"), std::string::npos) << v;
      // One script: per decided verdict, the checks its verdict rules out.
      std::string script =
          lasso_smt::declarations(smt, static_cast<int>(c.stream.size()) - 1 + depth);
      std::vector<std::string> expect; // the verdict each check belongs to
      for (std::size_t t = 0; t < verdicts.size(); ++t) {
        observations.push_back(c.stream[t].second);
        const std::string& v = verdicts[t];
        for (bool negated : {true, false}) {
          if (v == "unknown" || (v == "true" && !negated) || (v == "false" && negated)) continue;
          script += lasso_smt::check(smt, observations, depth, *c.property, negated);
          for (int k = 0; k <= depth; ++k)
            expect.push_back(v + " after " + std::to_string(t + 1) + " observations" +
                             (negated ? ", violating" : ", satisfying") + " lasso of length +" +
                             std::to_string(k));
        }
      }
      if (expect.empty()) continue;
      decided += static_cast<int>(expect.size());
      const std::string file = dir.path() + "/lasso.smt2";
      std::ofstream(file) << script;
      const test_support::RunResult r = test_support::run_program({z3, file});
      std::istringstream answers(r.output);
      std::string a;
      for (const std::string& what : expect) {
        ASSERT_TRUE(static_cast<bool>(answers >> a)) << r.output;
        EXPECT_EQ(a, "unsat") << what;
      }
    }
    EXPECT_GT(decided, 100);
  }
};

TEST_F(RvQrxZ3LassoTest, DecidedVerdictsHaveNoContradictingLassoWithinTheDepth) {
  check(false);
}

// The same over unbounded integers stepped by set-valued assignments.
TEST_F(RvQrxZ3LassoTest, SetValuedAssignmentsHaveNoContradictingLassoWithinTheDepth) {
  check(true);
}

} // namespace
