// SMT BMC and SBMC of safety properties on generated machines over integer,
// real and Boolean variables, against an unrolling of the same machine
// written for z3: `next(v) = e` of every pairing of types (an integer set to
// a real may leave it without a successor), INVAR definitions, input
// constraints and dead ends. Every counterexample must be a run of the
// machine (a lasso, or a path whose last state goes on for the oracle's
// horizon), and on the machines total by construction each shortest
// counterexample within the bound must be found at its length. A second
// family adds a range and an enumeration of 2 to 17 values stepped round
// their values (or, now and then, out of a range; the enumeration's steps
// sometimes written as one implication for each value), sometimes a range
// defined by an INVAR, and properties over them.
//
// WARDEX_BMC_TOTALITY_SEED shifts the seeds, for more cases than the test
// run takes (scripts/bmc_totality_soak.sh runs many shifts).
#include "qrx_ltl_fixture.h"
#include "../qrx_z3.h"

#include "caldra/core/compile/CaldraChecker.h"
#include "caldra/core/quorix/bmc/QrxBmcLtl.h"
#include "caldra/core/quorix/bmc/sbmc/QrxSbmc.h"

#include "tessel/core/bmc/bmcUtils.h"
#include "tessel/core/trace/Trace.h"

#include <cstdlib>
#include <random>
#include <string>
#include <vector>

namespace {

constexpr int kBound = 6;   // the bound of both checks
constexpr int kHorizon = 8; // a path that goes on this far counts as a run

// An expression in both languages: the model's and z3's, over $v (v now)
// and $v' (v next).
struct Expr {
  const char* smv;
  const char* smt;
};

const Expr kInts[] = {{"x + 1", "(+ $x 1)"},
                      {"y - x", "(- $y $x)"},
                      {"2 * y", "(* 2 $y)"},
                      {"y", "$y"},
                      {"x + i", "(+ $x $i)"}};
const Expr kReals[] = {{"r + 0.5", "(+ $r 0.5)"},           {"r * 2", "(* $r 2.0)"},
                       {"0.5 * y", "(* 0.5 (to_real $y))"}, {"r - x", "(- $r (to_real $x))"},
                       {"x + r", "(+ (to_real $x) $r)"},    {"r + 1", "(+ $r 1.0)"}};
const Expr kBools[] = {{"!b", "(not $b)"},
                       {"x < 2", "(< $x 2)"},
                       {"r >= 1", "(>= $r 1.0)"},
                       {"b & y > 0", "(and $b (> $y 0))"}};
const Expr kProps[] = {{"x < 3", "(< $x 3)"},
                       {"r < 1.5", "(< $r 1.5)"},
                       {"!b", "(not $b)"},
                       {"y < 2", "(< $y 2)"},
                       {"x + y < 4", "(< (+ $x $y) 4)"},
                       {"r < x + 1", "(< $r (to_real (+ $x 1)))"}};

// A property G p in both languages.
struct Prop {
  std::string smv, smt;
};

// A generated machine: the model's text and the z3 constraints of its
// initial states, invariants and transitions.
struct Machine {
  std::string smv;
  std::vector<std::string> init, invar, trans;
  bool inputs = false;
  bool total = true; // total by construction: every value fits, no guard
  Prop props[2];
  std::vector<std::string> names{"x", "y", "r", "b"}; // the variables a trace gives
};

std::string timed(std::string s, int t) {
  for (size_t p = s.find('$'); p != std::string::npos; p = s.find('$', p)) {
    const char v = s[p + 1];
    const bool next = p + 2 < s.size() && s[p + 2] == '\'';
    const std::string name = std::string(1, v) + "_" + std::to_string(next ? t + 1 : t);
    s.replace(p, next ? 3 : 2, name);
  }
  return s;
}

// The range v : 0..n-1 and the enumeration e : {s0, ..., s(k-1)}, drawn
// after the rest of the machine, and a range w defined by v now and then:
// v stepped round its values, saturating, or (a dead end) past its last;
// e stepped round (by a case or by implications) or kept. The second property is replaced by one
// over v or e. Both are integers for z3, their values invariants of every state.
void add_finite(std::mt19937& rng, Machine& m, std::string& vars, std::string& text,
                std::string& init) {
  const int n = 2 + static_cast<int>(rng() % 16), k = 2 + static_cast<int>(rng() % 16);
  const std::string last = std::to_string(n - 1), n_text = std::to_string(n);
  std::string values;
  for (int j = 0; j < k; ++j)
    values += (j == 0 ? "s" : ", s") + std::to_string(j);
  vars += "VAR v : 0.." + last + "; e : {" + values + "};\n";
  init += " & v = 0 & e = s0";
  m.init.insert(m.init.end(), {"(= v_0 0)", "(= e_0 0)"});
  m.invar.push_back("(and (<= 0 $v) (<= $v " + last + "))");
  m.invar.push_back("(and (<= 0 $e) (<= $e " + std::to_string(k - 1) + "))");
  m.names.insert(m.names.end(), {"v", "e"});
  switch (rng() % 4) {
  case 0:
    text += "TRANS next(v) = (v + 1) mod " + n_text + "\n";
    m.trans.push_back("(= $v' (mod (+ $v 1) " + n_text + "))");
    break;
  case 1:
    text += "TRANS next(v) = (v = " + last + " ? 0 : v + 1)\n";
    m.trans.push_back("(= $v' (ite (= $v " + last + ") 0 (+ $v 1)))");
    break;
  case 2:
    text += "TRANS next(v) = (v < " + last + " ? v + 1 : v)\n";
    m.trans.push_back("(= $v' (ite (< $v " + last + ") (+ $v 1) $v))");
    break;
  default:
    text += "TRANS next(v) = v + 1\n";
    m.trans.push_back("(= $v' (+ $v 1))");
    m.total = false;
    break;
  }
  const unsigned e_step = rng() % 4;
  if (e_step == 0) {
    text += "TRANS next(e) = e\n";
    m.trans.push_back("(= $e' $e)");
  } else if (e_step == 1) {
    // The same steps round e, one implication for each value.
    for (int j = 0; j < k; ++j)
      text += "TRANS (e = s" + std::to_string(j) + " -> next(e) = s" + std::to_string((j + 1) % k) +
              ")\n";
    m.trans.push_back("(= $e' (ite (= $e " + std::to_string(k - 1) + ") 0 (+ $e 1)))");
  } else {
    std::string steps;
    for (int j = 0; j + 1 < k; ++j)
      steps += "e = s" + std::to_string(j) + " : s" + std::to_string(j + 1) + "; ";
    text += "TRANS next(e) = case " + steps + "TRUE : s0; esac\n";
    m.trans.push_back("(= $e' (ite (= $e " + std::to_string(k - 1) + ") 0 (+ $e 1)))");
  }
  if (rng() % 3 == 0) {
    vars += "VAR w : 0.." + last + ";\n";
    text += "INVAR w = (v + 1) mod " + n_text + "\n";
    m.invar.push_back("(= $w (mod (+ $v 1) " + n_text + "))");
    m.invar.push_back("(and (<= 0 $w) (<= $w " + last + "))");
    m.names.push_back("w");
  }
  const int bound = 1 + static_cast<int>(rng() % 8);
  if (rng() % 2 == 0) {
    const std::string c = std::to_string(std::min(bound, n - 1));
    m.props[1] = {"v < " + c, "(< $v " + c + ")"};
  } else {
    const std::string c = std::to_string(std::min(bound, k - 1));
    m.props[1] = {"e != s" + c, "(not (= $e " + c + "))"};
  }
}

Machine generate(std::mt19937& rng, bool finite = false) {
  Machine m;
  auto pick = [&](auto& pool, bool inputs) -> const Expr& {
    const size_t n = std::size(pool);
    for (;;) {
      const Expr& e = pool[rng() % n];
      if (inputs || std::string(e.smv).find('i') == std::string::npos) return e;
    }
  };
  m.inputs = rng() % 3 == 0;
  std::string vars = "VAR x : integer; y : integer; r : real; b : boolean;\n";
  if (m.inputs) vars += "IVAR i : integer;\n";
  std::string text;
  std::string init = "x = 0 & r = 0";
  m.init = {"(= x_0 0)", "(= r_0 0.0)"};
  // x: an integer set to an integer or to a real.
  const bool x_real = rng() % 2 == 0;
  const Expr& ex = x_real ? pick(kReals, m.inputs) : pick(kInts, m.inputs);
  text += std::string("TRANS next(x) = ") + ex.smv + "\n";
  m.trans.push_back(x_real ? std::string("(= (to_real $x') ") + ex.smt + ")"
                           : std::string("(= $x' ") + ex.smt + ")");
  m.total = m.total && !x_real;
  // y: the same, or defined by an INVAR.
  if (rng() % 3 == 0) {
    text += "INVAR y = x + 1\n";
    m.invar.push_back("(= $y (+ $x 1))");
  } else {
    const bool y_real = rng() % 3 == 0;
    const Expr& ey = y_real ? pick(kReals, m.inputs) : pick(kInts, m.inputs);
    text += std::string("TRANS next(y) = ") + ey.smv + "\n";
    m.trans.push_back(y_real ? std::string("(= (to_real $y') ") + ey.smt + ")"
                             : std::string("(= $y' ") + ey.smt + ")");
    m.total = m.total && !y_real;
    init += " & y = 1";
    m.init.push_back("(= y_0 1)");
  }
  // r: a real set to a real or to an integer, always total.
  const bool r_int = rng() % 3 == 0;
  const Expr& er = r_int ? pick(kInts, m.inputs) : pick(kReals, m.inputs);
  text += std::string("TRANS next(r) = ") + er.smv + "\n";
  m.trans.push_back(r_int ? std::string("(= $r' (to_real ") + er.smt + "))"
                          : std::string("(= $r' ") + er.smt + ")");
  // b: set by TRANS or defined by an INVAR.
  const Expr& eb = pick(kBools, m.inputs);
  if (rng() % 3 == 0) {
    text += std::string("INVAR b <-> (") + eb.smv + ")\n";
    m.invar.push_back(std::string("(= $b ") + eb.smt + ")");
    // A definition reading itself is no definition.
    m.total = m.total && std::string(eb.smv).find('b') == std::string::npos;
  } else {
    text += std::string("TRANS next(b) = (") + eb.smv + ")\n";
    m.trans.push_back(std::string("(= $b' ") + eb.smt + ")");
    init += " & !b";
    m.init.push_back("(not b_0)");
  }
  if (m.inputs) {
    // Inputs some value meets, or (rarely) none.
    const bool none = rng() % 5 == 0;
    text += none ? "TRANS i >= 1\nTRANS i <= 0\n" : "TRANS i >= 0\nTRANS i <= 1\n";
    m.trans.push_back(none ? "(>= $i 1)" : "(>= $i 0)");
    m.trans.push_back(none ? "(<= $i 0)" : "(<= $i 1)");
    m.total = m.total && !none;
  }
  // A dead end now and then.
  switch (rng() % 6) {
  case 0:
    text += "TRANS x < 3\n";
    m.trans.push_back("(< $x 3)");
    m.total = false;
    break;
  case 1:
    text += "INVAR r <= 2\n";
    m.invar.push_back("(<= $r 2.0)");
    m.total = false;
    break;
  default:
    break;
  }
  for (Prop& p : m.props) {
    const Expr& e = kProps[rng() % std::size(kProps)];
    p = {e.smv, e.smt};
  }
  if (finite) add_finite(rng, m, vars, text, init);
  std::string specs;
  for (int e = 0; e < 2; ++e)
    for (const Prop& p : m.props)
      specs += "LTLSPEC G (" + p.smv + ")\n";
  m.smv = "MODULE main\n" + vars + "INIT " + init + "\n" + text + specs;
  return m;
}

// The z3 script of the paths of n transitions (states 0..n), with the
// extra assertions.
std::string unrolling(const Machine& m, int n, const std::vector<std::string>& extra) {
  std::string s;
  for (int t = 0; t <= n; ++t) {
    const std::string k = std::to_string(t);
    s += "(declare-const x_" + k + " Int)(declare-const y_" + k + " Int)(declare-const r_" + k +
         " Real)(declare-const b_" + k + " Bool)(declare-const i_" + k + " Int)";
    s += "(declare-const v_" + k + " Int)(declare-const e_" + k + " Int)(declare-const w_" + k +
         " Int)\n";
  }
  for (const std::string& c : m.init)
    s += "(assert " + c + ")\n";
  for (int t = 0; t <= n; ++t)
    for (const std::string& c : m.invar)
      s += "(assert " + timed(c, t) + ")\n";
  for (int t = 0; t < n; ++t)
    for (const std::string& c : m.trans)
      s += "(assert " + timed(c, t) + ")\n";
  for (const std::string& c : extra)
    s += "(assert " + c + ")\n";
  return s;
}

// The length of the shortest counterexample of G p within the bound (its
// violating state goes on for the horizon), -1 when there is none, -2
// when z3 did not answer.
int shortest(const Machine& m, const Prop& p) {
  for (int t = 0; t <= kBound; ++t) {
    const int r =
        qrx_enc_test::z3_answer(unrolling(m, t + kHorizon, {"(not " + timed(p.smt, t) + ")"}));
    if (r < 0) return -2;
    if (r == 1) return t;
  }
  return -1;
}

// A trace value as an SMT-LIB constant: 3, -3, 1.5, f'1/2, TRUE, and the
// enumeration's sJ as J.
std::string smt_value(const std::string& v) {
  if (v == "TRUE") return "true";
  if (v == "FALSE") return "false";
  if (v.size() > 1 && v[0] == 's') return v.substr(1);
  const bool neg = !v.empty() && v[0] == '-';
  std::string a = neg ? v.substr(1) : v;
  if (a.rfind("f'", 0) == 0) a = a.substr(2);
  if (const size_t slash = a.find('/'); slash != std::string::npos)
    a = "(/ " + a.substr(0, slash) + ".0 " + a.substr(slash + 1) + ".0)";
  return neg ? "(- " + a + ")" : a;
}

class QrxBmcTotality : public QrxBmcLtlTest, public testing::WithParamInterface<int> {
public:
  void SetUp() override {
    QrxBmcLtlTest::SetUp();
    // Real constants are typed by the extended checker's walkers.
    CaldraTypeCheckingPkg_init(env);
  }
  // The states of the trace pinned, for z3: its n + 1 states, the loop's
  // closing state equal to its start when it is a lasso.
  std::vector<std::string> pinned(const Machine& m, Trace_ptr t, int* n, int* loop) {
    *n = Trace_get_length(t);
    *loop = -1;
    for (int i = 0; Trace_is_frozen(t) && i < *n; ++i)
      if (Trace_step_is_loopback(t, Trace_ith_iter(t, static_cast<unsigned>(i + 1)))) *loop = i;
    std::vector<std::string> out;
    for (int s = 0; s <= *n; ++s) {
      TraceIter it = Trace_ith_iter(t, static_cast<unsigned>(s + 1));
      for (const std::string& v : m.names) {
        node_ptr value = Trace_step_get_value(t, it, var(v.c_str()));
        if (value == Nil) continue;
        out.push_back("(= " + v + "_" + std::to_string(s) + " " + smt_value(print(value)) + ")");
      }
    }
    if (*loop >= 0)
      for (const std::string& v : m.names)
        out.push_back("(= " + v + "_" + std::to_string(*loop) + " " + v + "_" + std::to_string(*n) +
                      ")");
    return out;
  }

  // Checks both properties of the machine by BMC and SBMC against z3.
  void check(const Machine& m) {
    SCOPED_TRACE(m.smv);
    model(m.smv);
    printed();
    for (int i = 0; i < 4; ++i) {
      const Prop& p = m.props[i % 2];
      const bool sbmc = i >= 2;
      SCOPED_TRACE(std::string(sbmc ? "SBMC " : "BMC ") + p.smv);
      const int expected = shortest(m, p);
      if (expected == -2) continue; // z3 gave no answer: no verdict to compare
      const int r = sbmc ? Quorix_sbmc_check_zigzag_inc(env, prop(i), kBound, true, false)
                         : Quorix_bmc_check_ltl(env, prop(i), kBound, Bmc_Utils_GetAllLoopbacks(),
                                                0, false, false, QRX_BMC_DUMP_NONE, nullptr);
      ASSERT_EQ(r, 0) << printed();
      const std::string out = printed();
      if (Prop_get_status(prop(i)) != Prop_False) {
        // A machine total by construction refutes at the shortest bound.
        EXPECT_FALSE(m.total && expected >= 0) << "missed, shortest " << expected << "\n" << out;
        continue;
      }
      Trace_ptr t = trace_of(prop(i));
      ASSERT_NE(t, nullptr);
      int n = 0, loop = -1;
      std::vector<std::string> pins = pinned(m, t, &n, &loop);
      std::string violated = "(or";
      for (int s = 0; s <= n; ++s)
        violated += " (not " + timed(p.smt, s) + ")";
      pins.push_back(violated + ")");
      // A lasso closes on its states; a finite path goes on past them.
      std::string error;
      const int run =
          qrx_enc_test::z3_answer(unrolling(m, loop >= 0 ? n : n + kHorizon, pins), &error);
      EXPECT_NE(run, 0) << "not a run (length " << n << ", loop " << loop << ")\n" << out;
      if (loop < 0) {
        EXPECT_GE(expected, 0) << out;
        if (m.total) {
          EXPECT_EQ(n, expected) << out;
        }
      }
    }
  }
};

// The seed of a round, shifted by WARDEX_BMC_TOTALITY_SEED.
unsigned seed(unsigned base, int round) {
  unsigned shift = 0;
  if (const char* s = std::getenv("WARDEX_BMC_TOTALITY_SEED")) shift = std::strtoul(s, nullptr, 10);
  return base + 7919u * shift + static_cast<unsigned>(round);
}

TEST_P(QrxBmcTotality, CounterexamplesAreRunsAndTheShortestAreFound) {
  std::mt19937 rng(seed(0x70a1u, GetParam()));
  check(generate(rng));
}

TEST_P(QrxBmcTotality, RangesAndEnumerationsOfEverySizeKeepTheShortest) {
  std::mt19937 rng(seed(0x5123u, GetParam()));
  check(generate(rng, true));
}

INSTANTIATE_TEST_SUITE_P(Rounds, QrxBmcTotality, testing::Range(0, 40));

} // namespace
