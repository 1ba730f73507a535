// The "wp" refinement of the CEGAR loop: the pre-image of each rule through
// the next-value assignments of the model, the bits of words and ranges by
// the cases of their conditional assignments (checked by evaluating them on
// every value), and the formulas one refinement proposes.
#include "caldra/abstraction/abstraction_fixture.h"
#include "caldra/core/cegar/refqrx/refqrx.h"

#include "tessel/core/enc/bool/BoolEnc.h"
#include "tessel/core/node/NodeList.h"
#include "tessel/core/trace/Trace.h"
#include "tessel/core/trace/TraceMgr.h"

#include <map>
#include <string>
#include <vector>

namespace {

const char* const kModel =
    "MODULE main\n"
    "VAR x : integer; y : integer; b : boolean; w : unsigned word[3]; r : 0..5;\n"
    "  v : unsigned word[2]; e : {on, off};\n"
    "ASSIGN next(x) := x + 1; next(b) := !b; next(e) := case b : off; TRUE : e; esac;\n"
    "  next(w) := case b : w + 0ud3_1; x > 0 : 0ud3_5; TRUE : w; esac;\n"
    "  next(r) := case b : (case x > 0 : 1; TRUE : 2; esac); y < 0 : r; esac;\n"
    "INIT x = 0\nTRANS next(y) = y & next(v) = v\n"
    "INVARSPEC x >= 0\n";

class RefqrxWpTest : public AbstractionTest {
protected:
  // A wp refinement made on an abstract trace of the given number of steps.
  Refqrx_ptr made(int steps) {
    AbstractionMgr_add_predicate_with_name(mgr(), pred("x > 0"), "p");
    EXPECT_EQ(AbstractionMgr_make(mgr(), opts()), 0) << printed();
    TesselEnv_ptr a = abs();
    node_ptr p = AbstractionMgr_get_abstract_variable(mgr(), pred("x > 0"));
    symbols = NodeList_create();
    NodeList_append(symbols, p);
    Trace_ptr t =
        Trace_create(TesselEnv_symb_table(a), "path", TRACE_TYPE_COUNTEREXAMPLE, symbols, false);
    for (int i = 0; i < steps; ++i) {
      TraceIter step = i == 0 ? Trace_first_iter(t) : Trace_append_step(t);
      Trace_step_put_value(t, step, p, ExprMgr_true(TesselEnv_exprs(a)));
    }
    const int index = TraceMgr_register_trace(TesselEnv_traces(a), t);
    Refqrx_ptr r = Refqrx_create(Refqrx_cfg{REFQRX_WP}, mgr(), 0);
    Refqrx_make(r, index);
    return r;
  }
  void unmade(Refqrx_ptr r) {
    Refqrx_unmake(r);
    Refqrx_destroy(r);
    AbstractionMgr_unmake(mgr());
    NodeList_destroy(symbols);
  }
  std::string pre(Refqrx_ptr r, node_ptr f) {
    node_ptr p = Refqrx_wp_preimage(r, f);
    return p == Nil ? "none" : wff(p);
  }
  // The elements of the list, which is destroyed.
  static std::vector<node_ptr> taken(NodeList_ptr l) {
    std::vector<node_ptr> out(static_cast<size_t>(NodeList_get_length(l)));
    ListIter_ptr i = NodeList_get_first_iter(l);
    for (node_ptr& e : out) {
      e = NodeList_get_elem_at(l, i);
      i = ListIter_get_next(i);
    }
    NodeList_destroy(l);
    return out;
  }
  std::vector<node_ptr> bits(const char* name) {
    return taken(BoolEnc_get_var_bits(TesselEnv_bool_enc(env), var(name)));
  }
  int index(node_ptr bit) { return BoolEnc_get_index_from_bit(TesselEnv_bool_enc(env), bit); }
  // The value of an expression whose variables and bits the table gives.
  node_ptr eval(node_ptr e, const std::map<node_ptr, node_ptr>& values) {
    if (e == Nil) return Nil;
    auto known = values.find(e);
    if (known != values.end()) return known->second;
    ExprMgr_ptr em = TesselEnv_exprs(env);
    switch (node_get_type(e)) {
    case CASE:
    case IFTHENELSE:
      return eval(car(car(e)), values) == ExprMgr_true(em) ? eval(cdr(car(e)), values)
                                                           : eval(cdr(e), values);
    case TRUEEXP:
    case FALSEEXP:
    case NUMBER:
    case FAILURE:
      return e;
    default:
      return ExprMgr_resolve(em, st(), node_get_type(e), eval(car(e), values),
                             eval(cdr(e), values));
    }
  }
  node_ptr boolean(bool v) {
    return v ? ExprMgr_true(TesselEnv_exprs(env)) : ExprMgr_false(TesselEnv_exprs(env));
  }
  NodeList_ptr symbols = nullptr;
};

TEST_F(RefqrxWpTest, PreimagesFollowTheNextValueAssignments) {
  build(kModel);
  Refqrx_ptr r = made(1);
  const std::pair<const char*, const char*> cases[] = {
      {"x < 5", "x + 1 < 5"},
      // y and v are constrained by TRANS only.
      {"y < 5", "none"},
      {"x + y = 0", "none"},
      {"b", "!b"},
      {"5", "5"},
      {"TRUE", "TRUE"},
      {"(case b : x; TRUE : 0; esac) = 1", "case\n!b : x + 1;\nTRUE : 0;\nesac = 1"},
      // The value of a symbolic enumeration stays as assigned.
      {"e = on", "case\nb : off;\nTRUE : e;\nesac = on"},
      {"(b ? x : 1) > 0", " (!b ? x + 1 : 1)  > 0"},
      {"(b ? x : y) > 0", "none"},
      {"(case x > 0 : TRUE; TRUE : y < 0; esac)", "none"},
  };
  for (const auto& [formula, expected] : cases)
    EXPECT_EQ(pre(r, pred(formula)), expected) << formula;
  // A bit of a variable without a next-value assignment, or of a symbolic
  // enumeration, has none.
  for (const char* name : {"v", "e"})
    for (node_ptr bit : bits(name))
      EXPECT_EQ(Refqrx_wp_preimage(r, bit), Nil) << wff(bit);
  unmade(r);
}

// Each bit's chain, evaluated on every value of the variables it reads,
// gives that bit of the assigned value: for the word by its binary value,
// for the range by the value its bits encode; FAILURE where no case holds.
TEST_F(RefqrxWpTest, BitChainsGiveTheBitsOfTheAssignedValue) {
  build(kModel);
  Refqrx_ptr r = made(1);
  ExprMgr_ptr em = TesselEnv_exprs(env);
  BoolEnc_ptr be = TesselEnv_bool_enc(env);
  std::map<node_ptr, node_ptr> chain;
  for (const char* name : {"w", "r"}) {
    for (node_ptr bit : bits(name)) {
      chain[bit] = Refqrx_wp_preimage(r, bit);
      ASSERT_NE(chain[bit], Nil) << wff(bit);
      // Remembered: asking again gives the same chain.
      EXPECT_EQ(Refqrx_wp_preimage(r, bit), chain[bit]);
    }
  }
  int checked = 0;
  for (const bool b : {false, true}) {
    for (const int x : {-1, 0, 1}) {
      for (const int y : {-1, 0}) {
        for (int code = 0; code < 8; ++code) {
          std::map<node_ptr, node_ptr> values{{var("b"), boolean(b)},
                                              {var("x"), ExprMgr_number(em, x)},
                                              {var("y"), ExprMgr_number(em, y)}};
          // The word w and the range r both read their bits from code.
          BitValues_ptr now = BitValues_create(be, var("r"));
          for (node_ptr bit : bits("w"))
            values[bit] = boolean(((code >> index(bit)) & 1) != 0);
          for (node_ptr bit : bits("r")) {
            const bool on = ((code >> index(bit)) & 1) != 0;
            values[bit] = boolean(on);
            BitValues_set(now, index(bit), on ? BIT_VALUE_TRUE : BIT_VALUE_FALSE);
          }
          const int r_now = NODE_TO_INT(car(BoolEnc_get_value_from_var_bits(be, now)));
          BitValues_destroy(now);
          const int w_next = b ? (code + 1) % 8 : x > 0 ? 5 : code;
          for (node_ptr bit : bits("w"))
            EXPECT_EQ(eval(chain[bit], values), boolean(((w_next >> index(bit)) & 1) != 0))
                << wff(bit) << " b=" << b << " x=" << x << " w=" << code;
          const int r_next = b ? (x > 0 ? 1 : 2) : y < 0 ? r_now : -1;
          BitValues_ptr next = BitValues_create(be, var("r"));
          for (node_ptr bit : bits("r")) {
            node_ptr v = eval(chain[bit], values);
            if (r_next < 0) {
              EXPECT_EQ(node_get_type(v), FAILURE) << wff(bit);
              continue;
            }
            ASSERT_TRUE(v == boolean(true) || v == boolean(false)) << wff(bit) << " " << wff(v);
            BitValues_set(next, index(bit), v == boolean(true) ? BIT_VALUE_TRUE : BIT_VALUE_FALSE);
          }
          if (r_next >= 0) {
            EXPECT_EQ(NODE_TO_INT(car(BoolEnc_get_value_from_var_bits(be, next))), r_next)
                << "b=" << b << " x=" << x << " y=" << y << " r=" << r_now;
          }
          BitValues_destroy(next);
          ++checked;
        }
      }
    }
  }
  EXPECT_EQ(checked, 96);
  unmade(r);
}

// One refinement proposes the property's atoms and their pre-images, one
// more step of pre-images per step of the abstract trace.
TEST_F(RefqrxWpTest, RefinementGoesBackOneStepPerTraceStep) {
  const std::pair<int, const char*> cases[] = {
      {1, "0 <= x|0 <= x + 1|"},
      {2, "0 <= x|0 <= x + 1|0 <= (x + 1) + 1|"},
  };
  for (const auto& [steps, expected] : cases) {
    TearDown();
    SetUp();
    build(kModel);
    Refqrx_ptr r = made(steps);
    ASSERT_FALSE(Refqrx_genuine(r));
    std::string texts;
    for (node_ptr f : taken(Refqrx_refinement(r)))
      texts += wff(f) + "|";
    EXPECT_EQ(texts, expected) << steps;
    unmade(r);
  }
}

} // namespace
