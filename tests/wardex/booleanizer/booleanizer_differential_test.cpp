// Differential: generated booleanizable models over an integer, a real and
// a Boolean variable, LTL properties over their atoms and fully assigned
// observation streams with hard resets, monitored once by the SMT monitor
// and once by the finite-state monitor of the booleanized model (each
// heartbeat translated by the booleanizer); both give the same verdicts.
#include "wardex/rvqrx/rvqrx_fixture.h"

#include "wardex/core/booleanizer/MonitorBooleanizer.h"

#include "tessel/core/enc/bdd/BddEnc.h"
#include "tessel/core/utils/ErrorMgr.h"
#include "tessel/core/utils/TesselEnvServices.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace {

struct Case {
  std::string model;
  std::vector<std::string> steps; // full observations; "!hard" a hard reset
};

std::string fill(std::string p, RvLcg& g, const std::vector<std::string>& atoms) {
  for (const char* hole : {"%a", "%b"}) {
    const std::size_t at = p.find(hole);
    if (at != std::string::npos) p.replace(at, 2, g.of(atoms));
  }
  return p;
}

std::vector<Case> generate(unsigned n) {
  const std::vector<std::string> atoms = {"x > 1",      "x + y < 2", "b",
                                          "y >= 1 / 2", "x = 2 * y", "1 < x"};
  const std::vector<std::string> invars = {"TRUE", "x >= 0", "b -> x > 1", "x + y < 2 | b"};
  const std::vector<std::string> trans = {"TRUE", "next(b) = !b", "b -> next(b)"};
  const std::vector<std::string> shapes = {
      "G (%a)",
      "F (%a)",
      "(%a) U (%b)",
      "X (%a)",
      "G ((%a) -> O (%b))",
      "F ((%a) & Y (%b))",
      "G ((%a) -> X (%b))",
      "G F (%a)",
      "G (H (%a) | (%b))",
  };
  const std::vector<std::string> xs = {"0", "1", "2", "3", "-1"};
  const std::vector<std::string> ys = {"0", "1", "1/2", "3/2", "-1"};
  RvLcg g{2718};
  std::vector<Case> cases;
  for (unsigned i = 0; i < n; ++i) {
    Case c;
    c.model = "MODULE main VAR x : integer; y : real; b : boolean;\nINVAR " +
              fill(g.of(invars), g, atoms) + ";\nTRANS " + g.of(trans) + ";\nLTLSPEC " +
              fill(g.of(shapes), g, atoms) + "\n";
    const unsigned length = 3 + g.pick(3);
    for (unsigned k = 0; k < length; ++k) {
      if (k > 0 && g.pick(8) == 0) c.steps.push_back("!hard");
      c.steps.push_back("x = " + g.of(xs) + " & y = " + g.of(ys) +
                        " & b = " + (g.pick(2) ? "TRUE" : "FALSE"));
    }
    cases.push_back(c);
  }
  return cases;
}

// The same kind of models with set-valued assignments: a Boolean stepped
// by sets and by cases with sets (directly or through a define), the
// integer started in a range or a set.
std::vector<Case> generate_assigned(unsigned n) {
  const std::vector<std::string> atoms = {"x > 1", "x + y < 2", "b", "y >= 1 / 2", "x = 0"};
  const std::vector<std::string> invars = {"TRUE", "x >= 0", "b -> x > 1", "x + y < 2 | b"};
  const std::vector<std::string> inits = {"", "init(x) := 0..2;", "init(x) := {0, 3};",
                                          "init(b) := {TRUE, FALSE}; init(x) := 1..1;"};
  const std::vector<std::string> nexts = {
      "next(b) := {TRUE, FALSE};",
      "next(b) := case x > 1 : {TRUE, b}; TRUE : !b; esac;",
      "next(b) := pick;",
      "next(b) := case b : pick; TRUE : {FALSE, x + y < 2}; esac;",
  };
  const std::vector<std::string> shapes = {"G (%a)", "F (%a)", "(%a) U (%b)", "G ((%a) -> X (%b))",
                                           "G F (%a)"};
  const std::vector<std::string> xs = {"0", "1", "2", "3", "-1"};
  const std::vector<std::string> ys = {"0", "1", "1/2", "3/2", "-1"};
  RvLcg g{31415};
  std::vector<Case> cases;
  for (unsigned i = 0; i < n; ++i) {
    Case c;
    c.model = "MODULE main VAR x : integer; y : real; b : boolean;\n"
              "DEFINE pick := case x + y < 2 : {TRUE, FALSE}; TRUE : x > 1; esac;\nINVAR " +
              fill(g.of(invars), g, atoms) + ";\nASSIGN " + g.of(inits) + " " + g.of(nexts) +
              "\nLTLSPEC " + fill(g.of(shapes), g, atoms) + "\n";
    const unsigned length = 3 + g.pick(3);
    for (unsigned k = 0; k < length; ++k) {
      if (k > 0 && g.pick(8) == 0) c.steps.push_back("!hard");
      c.steps.push_back("x = " + g.of(xs) + " & y = " + g.of(ys) +
                        " & b = " + (g.pick(2) ? "TRUE" : "FALSE"));
    }
    cases.push_back(c);
  }
  return cases;
}

class BooleanizerDifferentialBase : public RvQrxTest {
protected:
  void TearDown() override {
    MonitorBooleanizer_quit(env);
    RvQrxTest::TearDown();
  }
  std::vector<std::string> smt(const Case& c) { return smt_verdicts(c.model, c.steps); }
  std::vector<std::string> booleanized(const Case& c) {
    model(c.model);
    std::vector<std::string> got;
    int status = 1;
    ErrorMgr_protect(TesselEnv_errors(env), [&] { status = Booleanize_Monitor(env); });
    EXPECT_EQ(status, 0) << printed();
    if (status != 0) return got;
    RV_monitor_ptr m = RV_build_monitor_from_props(env, {prop(0)}, false, nullptr, nullptr);
    if (m == nullptr) return got;
    printed();
    BddEnc_ptr enc = TesselEnv_bdd_enc(env);
    for (const std::string& s : c.steps) {
      if (s == "!hard") {
        m->reset(true);
        continue;
      }
      node_ptr e = Booleanize_Heartbeat(env, s.c_str());
      EXPECT_NE(e, Nil) << s << "\n" << printed();
      if (e == Nil) return got;
      bdd_ptr o = BddEnc_expr_to_bdd(enc, e, Nil);
      m->heartbeat({.bdd = o});
      bdd_free(BddEnc_get_dd_manager(enc), o);
      got.push_back(RV_verdict_word(m->current_verdict()));
    }
    printed();
    return got;
  }
};

class BooleanizerDifferentialTest : public BooleanizerDifferentialBase {
protected:
  void check(const std::vector<Case>& cases) {
    for (const Case& c : cases) {
      std::string trace = c.model;
      for (const std::string& s : c.steps)
        trace += " [" + s + "]";
      SCOPED_TRACE(trace);
      const std::vector<std::string> a = smt(c);
      TearDown();
      SetUp();
      const std::vector<std::string> b = booleanized(c);
      TearDown();
      SetUp();
      EXPECT_EQ(a, b);
    }
  }
};

TEST_F(BooleanizerDifferentialTest, BooleanizedAndSmtMonitorsAgree) {
  check(generate(60));
}

// The assignments, sets and cases with sets included, are constraints of
// the booleanized model, and each set's choice stays the assigned
// variable's own.
TEST_F(BooleanizerDifferentialTest, SetValuedAssignmentsBooleanizeAndAgree) {
  check(generate_assigned(60));
}

} // namespace
