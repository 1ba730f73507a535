// Differential: generated models over variables kept in small ranges, LTL
// properties with future and past operators, and observation streams with
// hard and soft resets, monitored once by the SMT monitor (integer
// variables bounded by INVAR) and once by the finite-state monitor (the
// same variables declared as ranges); both give the same verdicts.
#include "rvqrx_fixture.h"

#include <cstdint>
#include <string>
#include <vector>

namespace {

struct Case {
  std::string trans, property;
  std::vector<std::string> steps; // observations; "!hard", "!soft" reset
};

std::vector<Case> generate(unsigned n) {
  // Every state has a successor inside the ranges.
  const std::vector<std::string> trans = {
      "next(x) = y & (next(y) = x | next(y) = 0)",
      "(next(x) = x | next(x) = x + 1) & next(y) = y",
      "next(y) = x & (b -> next(x) = x)",
      "(b -> next(x) = 0) & (!b -> next(y) = x)",
  };
  const std::vector<std::string> atoms = {"x = 0", "y = 2", "b", "x = y", "x > y"};
  const std::vector<std::string> shapes = {
      "G (%a)",
      "F (%a)",
      "(%a) U (%b)",
      "X (%a)",
      "G ((%a) -> O (%b))",
      "F ((%a) & Y (%b))",
      "G ((%a) -> X (%b))",
      "F G (%a)",
      "G F (%a)",
      "G (H (%a) | (%b))",
      "X X (%a) | G (%b)",
  };
  RvLcg g{12345};
  std::vector<Case> cases;
  for (unsigned i = 0; i < n; ++i) {
    Case c;
    c.trans = g.of(trans);
    std::string p = g.of(shapes);
    for (const char* hole : {"%a", "%b"}) {
      const std::size_t at = p.find(hole);
      if (at != std::string::npos) p.replace(at, 2, g.of(atoms));
    }
    c.property = p;
    const unsigned length = 3 + g.pick(3);
    for (unsigned k = 0; k < length; ++k) {
      const unsigned r = g.pick(12);
      if (k > 0 && r == 0) c.steps.push_back("!hard");
      if (k > 0 && r == 1) c.steps.push_back("!soft");
      const std::string x = std::to_string(g.pick(3)), y = std::to_string(g.pick(3));
      const std::string b = g.pick(2) ? "b" : "!b";
      switch (g.pick(4)) {
      case 0:
        c.steps.push_back("x = " + x);
        break;
      case 1:
        c.steps.push_back(b + " & y = " + y);
        break;
      default:
        c.steps.push_back("x = " + x + " & y = " + y + " & " + b);
      }
    }
    cases.push_back(c);
  }
  return cases;
}

class RvQrxDifferentialBase : public RvQrxTest {
protected:
  std::vector<std::string> smt(const Case& c) {
    model("MODULE main VAR x : integer; y : integer; b : boolean;\n"
          "INVAR x >= 0 & x <= 2 & y >= 0 & y <= 2;\nTRANS " +
          c.trans + ";\nLTLSPEC " + c.property + "\n");
    return smt_verdicts(3, c.steps);
  }
  std::vector<std::string> finite(const Case& c) {
    EXPECT_EQ(run("MODULE main VAR x : 0..2; y : 0..2; b : boolean;\nTRANS " + c.trans +
                      ";\nLTLSPEC " + c.property + "\n",
                  "go"),
              0)
        << printed();
    return finite_verdicts(c.steps);
  }
};

// A soft reset carries the run's history in the past operators' variables
// into the restarted property: those streams are checked on their own.
bool soft_reset_with_past(const Case& c) {
  bool soft = false;
  for (const std::string& s : c.steps)
    soft = soft || s == "!soft";
  return soft && (c.property.find("O (") != std::string::npos ||
                  c.property.find("H (") != std::string::npos ||
                  c.property.find("Y (") != std::string::npos);
}

class RvQrxDifferentialTest : public RvQrxDifferentialBase {
protected:
  void check(bool with_soft_past) {
    int checked = 0;
    for (const Case& c : generate(400)) {
      if (soft_reset_with_past(c) != with_soft_past) continue;
      ++checked;
      std::string trace = c.trans + " / " + c.property + " /";
      for (const std::string& s : c.steps)
        trace += " [" + s + "]";
      SCOPED_TRACE(trace);
      const std::vector<std::string> a = smt(c);
      TearDown();
      SetUp();
      const std::vector<std::string> b = finite(c);
      TearDown();
      SetUp();
      EXPECT_EQ(a, b);
    }
    EXPECT_GT(checked, 0);
  }
};

TEST_F(RvQrxDifferentialTest, SmtAndFiniteStateMonitorsAgree) {
  check(false);
}

TEST_F(RvQrxDifferentialTest, SmtAndFiniteStateMonitorsAgreeAfterSoftResetsWithPast) {
  check(true);
}

} // namespace
