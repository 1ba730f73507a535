// Verification of stored traces with SMT monitors, checked against an
// explicit oracle: over a model whose one integer variable lives in 0..2,
// a prefix keeps a side alive exactly when some lasso continuing it
// satisfies the property (positive side) or its negation (negative side);
// lassos are enumerated up to a length that covers the small formulas.
#include "rvqrx_fixture.h"

#include "wardex/core/rvqrx/rvQrxVerify.h"

#include "tessel/core/compile/ExprMgr.h"
#include "tessel/core/compile/symb_table/SymbTable.h"
#include "tessel/core/node/NodeList.h"
#include "tessel/core/trace/Trace.h"
#include "tessel/core/trace/TraceMgr.h"
#include "tessel/core/utils/TesselEnvServices.h"

#include <cctype>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace {

// Successors of the model below: 0 -> 0 | 1, 1 -> 2 | 0, 2 -> 0.
const char* const kModelHead = "MODULE main VAR x : integer;\n"
                               "INVAR x >= 0 & x <= 2\n"
                               "TRANS next(x) = x + 1 | next(x) = 0\n";
bool edge(int a, int b) {
  return b == 0 || b == a + 1;
}

// A formula of the oracle: atoms over x, X, U and the Boolean connectives.
struct F {
  enum Op { ATOM, NOT, AND, OR, NEXT, UNTIL } op;
  std::function<bool(int)> atom;
  std::shared_ptr<F> a, b;
};
using Fp = std::shared_ptr<F>;
Fp atom(std::function<bool(int)> p) {
  return std::make_shared<F>(F{F::ATOM, std::move(p), nullptr, nullptr});
}
Fp un(F::Op op, Fp a) {
  return std::make_shared<F>(F{op, nullptr, std::move(a), nullptr});
}
Fp bin(F::Op op, Fp a, Fp b) {
  return std::make_shared<F>(F{op, nullptr, std::move(a), std::move(b)});
}
Fp eventually(Fp a) {
  return bin(F::UNTIL, atom([](int) { return true; }), std::move(a));
}
Fp always(Fp a) {
  return un(F::NOT, eventually(un(F::NOT, std::move(a))));
}

// Truth of the formula at every position of the lasso w[0..n-1] looping
// back to position loop.
std::vector<bool> eval(const Fp& f, const std::vector<int>& w, std::size_t loop) {
  const std::size_t n = w.size();
  auto succ = [&](std::size_t i) { return i + 1 < n ? i + 1 : loop; };
  std::vector<bool> r(n);
  switch (f->op) {
  case F::ATOM:
    for (std::size_t i = 0; i < n; ++i)
      r[i] = f->atom(w[i]);
    break;
  case F::NOT: {
    const auto a = eval(f->a, w, loop);
    for (std::size_t i = 0; i < n; ++i)
      r[i] = !a[i];
    break;
  }
  case F::AND:
  case F::OR: {
    const auto a = eval(f->a, w, loop), b = eval(f->b, w, loop);
    for (std::size_t i = 0; i < n; ++i)
      r[i] = f->op == F::AND ? a[i] && b[i] : a[i] || b[i];
    break;
  }
  case F::NEXT: {
    const auto a = eval(f->a, w, loop);
    for (std::size_t i = 0; i < n; ++i)
      r[i] = a[succ(i)];
    break;
  }
  case F::UNTIL: {
    // Least fixpoint: n rounds settle every position.
    const auto a = eval(f->a, w, loop), b = eval(f->b, w, loop);
    for (std::size_t round = 0; round <= n; ++round)
      for (std::size_t j = n; j-- > 0;)
        r[j] = b[j] || (a[j] && r[succ(j)]);
    break;
  }
  }
  return r;
}

// Whether some path of the model starting with the prefix satisfies f.
bool extensible(const Fp& f, const std::vector<int>& prefix) {
  for (std::size_t i = 1; i < prefix.size(); ++i)
    if (!edge(prefix[i - 1], prefix[i])) return false;
  constexpr std::size_t kMaxTail = 4;
  std::vector<int> w = prefix;
  std::function<bool()> grow = [&]() -> bool {
    const int last = w.back();
    for (std::size_t loop = 0; loop < w.size(); ++loop)
      if (edge(last, w[loop]) && eval(f, w, loop)[0]) return true;
    if (w.size() >= prefix.size() + kMaxTail) return false;
    for (int s = 0; s <= 2; ++s) {
      if (!edge(last, s)) continue;
      w.push_back(s);
      const bool found = grow();
      w.pop_back();
      if (found) return true;
    }
    return false;
  };
  return grow();
}

RV_Verdict oracle(const Fp& f, const std::vector<int>& prefix) {
  return RV_verdict_of(extensible(f, prefix), extensible(un(F::NOT, f), prefix));
}

struct Property {
  const char* text;
  Fp formula;
};

std::vector<Property> properties() {
  auto is = [](int v) { return atom([v](int x) { return x == v; }); };
  return {
      {"G (x < 2)", always(atom([](int x) { return x < 2; }))},
      {"F (x = 2)", eventually(is(2))},
      {"G (x = 1 -> X x = 2)", always(bin(F::OR, un(F::NOT, is(1)), un(F::NEXT, is(2))))},
      {"(x = 0) U (x = 1)", bin(F::UNTIL, is(0), is(1))},
      {"G F (x = 0)", always(eventually(is(0)))},
  };
}

class RvQrxVerifyTest : public RvQrxTest {
protected:
  void load(const std::vector<Property>& props, const std::string& extra_vars = "") {
    std::string text = kModelHead;
    if (!extra_vars.empty()) text += "VAR " + extra_vars + "\n";
    for (const Property& p : props)
      text += std::string("LTLSPEC ") + p.text + "\n";
    model(text);
  }
  // Registers a trace of the states; its number.
  int trace(const std::vector<int>& states) {
    node_ptr x = flat("x");
    NodeList_ptr vars = NodeList_create();
    NodeList_append(vars, x);
    Trace_ptr t = Trace_create(st(), "t", TRACE_TYPE_SIMULATION, vars, false);
    NodeList_destroy(vars);
    for (std::size_t i = 0; i < states.size(); ++i) {
      TraceIter s = i == 0 ? Trace_first_iter(t) : Trace_append_step(t);
      Trace_step_put_value(t, s, x, ExprMgr_number(em(), states[i]));
    }
    return TraceMgr_register_trace(TesselEnv_traces(env), t) + 1;
  }
  // The verdict lines of what was printed (the engines' own reports left
  // out).
  std::string verdicts() {
    std::istringstream in(printed());
    std::string out, line;
    while (std::getline(in, line))
      if (!line.empty() && std::isdigit(static_cast<unsigned char>(line[0]))) out += line + "\n";
    return out;
  }
  static std::string lines(int first, const std::vector<RV_Verdict>& verdicts) {
    std::ostringstream o;
    for (std::size_t i = 0; i < verdicts.size(); ++i)
      o << first + static_cast<int>(i) << ", " << RV_verdict_word(verdicts[i]) << "\n";
    return o.str();
  }
};

TEST_F(RvQrxVerifyTest, EnginesAgreeWithTheLassoOracle) {
  const std::vector<Property> props = properties();
  load(props);
  const std::vector<std::vector<int>> traces = {
      {0, 1, 2, 0}, {0, 0, 1, 0}, {1, 2, 0, 0}, {2, 0, 1, 2}, {0, 1, 2, 2}};
  for (std::size_t p = 0; p < props.size(); ++p) {
    build(static_cast<int>(p), 3);
    for (const std::vector<int>& states : traces) {
      const int number = trace(states);
      std::vector<RV_Verdict> expected, reset;
      for (std::size_t k = 1; k <= states.size(); ++k) {
        expected.push_back(oracle(props[p].formula, {states.begin(), states.begin() + k}));
        const bool valid = k == 1 || edge(states[k - 2], states[k - 1]);
        // With resets each state restarts the property; a state its
        // predecessor cannot reach leaves no belief.
        reset.push_back(valid ? oracle(props[p].formula, {states[k - 1]}) : RV_Verdict::Error);
      }
      const std::string what = std::string(props[p].text) + " on trace " + std::to_string(number);
      Prop_ptr prop = this->prop(static_cast<int>(p));
      TraceMgr_ptr tm = TesselEnv_traces(env);
      for (int flags : {0, -1}) {
        QrxRV_verify_property(prop, tm, number, 0, 0, nullptr, false, flags);
        EXPECT_EQ(verdicts(), lines(1, expected)) << what << " optimized, -O " << flags;
      }
      QrxRV_verify_property_incremental_bmc(prop, tm, number, 1, 0, nullptr, false, -1);
      EXPECT_EQ(verdicts(), lines(1, expected)) << what << " incremental";
      QrxRV_verify_property_simple(prop, tm, number, 0, 0, nullptr, false, -1);
      EXPECT_EQ(verdicts(), lines(1, expected)) << what << " simple";
      QrxRV_verify_property(prop, tm, number, 0, 0, nullptr, true, -1);
      EXPECT_EQ(verdicts(), lines(1, reset)) << what << " optimized with resets";
      QrxRV_verify_property_incremental_bmc(prop, tm, number, 0, 0, nullptr, true, -1);
      EXPECT_EQ(verdicts(), lines(1, reset)) << what << " incremental with resets";
    }
  }
}

TEST_F(RvQrxVerifyTest, SlicesAndFailures) {
  load({properties()[0]});
  const int number = trace({0, 1, 0, 0});
  Prop_ptr prop = this->prop(0);
  TraceMgr_ptr tm = TesselEnv_traces(env);
  using Engine = void (*)(Prop_ptr, TraceMgr_ptr, int, int, int, FILE*, bool, int);
  const Engine engines[] = {QrxRV_verify_property_simple, QrxRV_verify_property,
                            QrxRV_verify_property_incremental_bmc};
  for (Engine e : engines) {
    e(prop, tm, number, 1, 2, nullptr, false, -1);
    EXPECT_EQ(printed(), "A monitor must be built first.\n");
  }
  build(0, 0);
  for (int round = 0; round < 2; ++round) {
    for (Engine e : engines) {
      e(prop, tm, number, 6, 0, nullptr, false, -1);
      EXPECT_EQ(printed(), "Error: invalid initial state of trace!\n");
    }
    // The simple engine's counter layer is gone after each run.
    EXPECT_FALSE(SymbTable_has_layer(st(), "__RV_COUNTER_LAYER__"));
  }
  struct Case {
    Engine engine;
    int from, to;
    const char* printed;
  } cases[] = {
      {QrxRV_verify_property, 2, 3, "2, unknown\n3, unknown\n"},
      {QrxRV_verify_property_incremental_bmc, 3, 0, "3, unknown\n4, unknown\n"},
      {QrxRV_verify_property_simple, 1, 3, "1, unknown\n2, unknown\n3, unknown\n"},
      {QrxRV_verify_property_simple, 2, 3, "2, unknown\n3, unknown\n"},
      {QrxRV_verify_property_simple, 0, 0, "1, unknown\n2, unknown\n3, unknown\n4, unknown\n"},
  };
  for (const Case& c : cases) {
    c.engine(prop, tm, number, c.from, c.to, nullptr, false, -1);
    EXPECT_EQ(printed(), c.printed) << c.from << ":" << c.to;
  }
  EXPECT_FALSE(SymbTable_has_layer(st(), "__RV_COUNTER_LAYER__"));
}

// The simple engine's step counter takes a name the model does not have:
// a model variable named as the counter was stopped the run with the
// internal error of a duplicate declaration.
TEST_F(RvQrxVerifyTest, SimpleEngineCounterAvoidsTheModelsNames) {
  load({properties()[0]}, "__rv_counter__ : boolean; __rv_counter_0 : boolean;");
  const int number = trace({0, 1, 0, 0});
  build(0, 0);
  QrxRV_verify_property_simple(prop(0), TesselEnv_traces(env), number, 1, 3, nullptr, false, -1);
  const std::string out = printed();
  EXPECT_EQ(out.find("internal error"), std::string::npos) << out;
  EXPECT_EQ(out, "1, unknown\n2, unknown\n3, unknown\n");
  EXPECT_FALSE(SymbTable_has_layer(st(), "__RV_COUNTER_LAYER__"));
}

TEST_F(RvQrxVerifyTest, DepthZeroRunsTheFullEngineAlone) {
  // The negative side of G F (x = 0) has states but no fair run: BMC without
  // a bound would never answer, so with depth 0 every flag set still ends.
  const Property p = properties()[4];
  load({p});
  build(0, 0);
  const int number = trace({0, 1, 0});
  QrxRV_verify_property(prop(0), TesselEnv_traces(env), number, 0, 0, nullptr, false, -1);
  EXPECT_EQ(verdicts(), lines(1, {oracle(p.formula, {0}), oracle(p.formula, {0, 1}),
                                  oracle(p.formula, {0, 1, 0})}));
  EXPECT_EQ(oracle(p.formula, {0, 1, 0}), RV_Verdict::True);
}

} // namespace
