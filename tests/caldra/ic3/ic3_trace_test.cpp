// Traces from SMT IC3 witnesses built by hand over a run encoding: inputs in
// the step they lead to, enumerations assembled from their bits, function
// values at the step's point as rigid functions, and the loop-back mark of
// a lasso (witness step 2 is the trace's third step).
#include "ic3_fixture.h"

#include "caldra/core/ic3/ic3_trace.h"

#include "tessel/core/enc/bool/BoolEnc.h"

namespace {

class Ic3TraceTest : public Ic3Test {
protected:
  void SetUp() override {
    Ic3Test::SetUp();
    model("MODULE main\n"
          "IVAR i : boolean;\n"
          "VAR x : integer; c : {red, green, blue};\n"
          "FUN f : integer -> integer;\n"
          "ASSIGN init(x) := 0; next(x) := i ? x + 1 : x;\n"
          "INVARSPEC f(x) > 0 | c = red;\n");
    // The encoding is made from the loaded model, so it comes after model(); qenv is borrowed from
    // it and valid only as long as `run` holds it.
    run.reset(Ic3_smt_create_mencoder_extended(env, nullptr));
    qenv = QrxEnc_get_environment(run.get());
  }
  void TearDown() override {
    // The encoding has to go before the environment it was created from. Left to the member's
    // destructor, it would be released only after the base TearDown.
    run.reset();
    Ic3Test::TearDown();
  }
  BoolEnc_ptr bool_enc() { return BoolEncClient_get_bool_enc(BOOL_ENC_CLIENT(run.get())); }
  qrx_term at0(const char* name) { return at0(flat(name)); }
  // Terms are taken at time 0 whatever step they describe; the step is given by a literal's place
  // in the witness array.
  qrx_term at0(node_ptr var) { return QrxEnc_term_from_timed_var(run.get(), var, 0); }
  qrx_term eq(const char* name, int value) {
    return qrx_make_eq(qenv, at0(name), qrx_make_int_number(qenv, value));
  }
  // The literals over the bits of c that encode the value.
  std::vector<qrx_term> enum_bits(const char* value) {
    node_ptr c = flat("c");
    NodeList_ptr bits = BoolEnc_get_var_bits(bool_enc(), c);
    const int n = NodeList_get_length(bits);
    std::vector<qrx_term> out;
    // Tries the bit patterns from 0 up and stops at the first that decodes to the value. With two
    // bits the codes are 0 to 3, and code 2 sets bit 1 only. A value that no code decodes to gives
    // an empty result.
    for (unsigned code = 0; code < (1u << n) && out.empty(); ++code) {
      BitValues_ptr bv = BitValues_create(bool_enc(), c);
      for (int b = 0; b < n; ++b)
        BitValues_set(bv, b, (code >> b) & 1 ? BIT_VALUE_TRUE : BIT_VALUE_FALSE);
      if (wff(BoolEnc_get_value_from_var_bits(bool_enc(), bv)) == value) {
        int b = 0;
        for (ListIter_ptr it = NodeList_get_first_iter(bits); !ListIter_is_end(it);
             it = ListIter_get_next(it), ++b) {
          qrx_term t = at0(NodeList_get_elem_at(bits, it));
          // A bit's place in the list need not be its index in the BitValues, so the index is
          // asked for; otherwise a literal could get the sign of another bit.
          const int index = BoolEnc_get_index_from_bit(bool_enc(), NodeList_get_elem_at(bits, it));
          out.push_back(BitValues_get(bv, index) == BIT_VALUE_TRUE ? t : qrx_make_not(qenv, t));
        }
      }
      BitValues_destroy(bv);
    }
    NodeList_destroy(bits);
    return out;
  }
  // Steps count from 1. A missing value becomes "-", so the table can also state that a variable
  // has none.
  std::string value(Trace_ptr t, unsigned step, const char* var) {
    node_ptr v = Trace_step_get_value(t, Trace_ith_iter(t, step), flat(var));
    return v == nullptr ? "-" : wff(v);
  }

  Ic3SmtEncodingOwner run;
  qrx_env qenv = nullptr;
};

TEST_F(Ic3TraceTest, StepsInputsEnumerationsFunctionsAndLoopback) {
  // f(x) is put at time 0 like the other terms. The first step sets x = 0 and f(x) = 5, which the
  // trace must report as f(0) = 5.
  qrx_term fx = QrxEnc_expr_to_term(run.get(), ExprMgr_attime(em(), flat("f(x)"), 0, st()));
  ASSERT_NE(fx, nullptr) << printed();
  std::vector<qrx_term> w = {eq("x", 0), at0("i"),
                             qrx_make_eq(qenv, fx, qrx_make_int_number(qenv, 5))};
  for (qrx_term b : enum_bits("green"))
    w.push_back(b);
  // A null ends a step, and a second null directly after it ends the witness.
  w.push_back(nullptr);
  // The cast gives the braced list one element type; a bare nullptr would keep it from being
  // deduced.
  for (qrx_term l : {eq("x", 1), qrx_make_not(qenv, at0("i")), (qrx_term) nullptr})
    w.push_back(l);
  for (qrx_term l : {eq("x", 1), at0("i"), (qrx_term) nullptr})
    w.push_back(l);
  for (qrx_term l : {eq("x", 2), (qrx_term) nullptr, (qrx_term) nullptr})
    w.push_back(l);

  // -1 stands for no loop. 2 counts witness steps from 0 and so marks trace step 3. Both rounds
  // use the same witness array.
  for (int loopback : {-1, 2}) {
    SCOPED_TRACE(loopback);
    Trace_ptr t = ic3_smt_create_trace(w.data(), run.get(), loopback, em());
    ASSERT_NE(t, nullptr);
    EXPECT_STREQ(Trace_get_desc(t), "IC3 smt counterexample");
    EXPECT_EQ(Trace_get_type(t), TRACE_TYPE_COUNTEREXAMPLE);
    // The length counts the transitions between states: four states, three transitions.
    EXPECT_EQ(Trace_get_length(t), 3); // four witness steps, four trace steps
    const struct {
      unsigned step;
      const char *var, *value;
    } rows[] = {
        {1, "x", "0"}, {1, "c", "green"}, {1, "i", "-"}, // no input before the first state
        {2, "x", "1"}, {2, "i", "TRUE"},  {2, "c", "-"}, // c absent from the step
        {3, "x", "1"}, {3, "i", "FALSE"}, {4, "x", "2"}, {4, "i", "TRUE"},
    };
    for (const auto& r : rows)
      EXPECT_EQ(value(t, r.step, r.var), r.value) << r.step << " " << r.var;
    NodeList_ptr rigid = Trace_rigidfunctions_get_values(t);
    ASSERT_EQ(NodeList_get_length(rigid), 1);
    EXPECT_EQ(wff(NodeList_get_elem_at(rigid, NodeList_get_first_iter(rigid))), "f(0) = 5");
    NodeList_destroy(rigid);
    // Only the trace with a loop is frozen, and only its step 3 carries the mark.
    EXPECT_EQ(Trace_is_frozen(t), loopback >= 0);
    for (unsigned s = 1; s <= 4; ++s)
      EXPECT_EQ(Trace_step_is_loopback(t, Trace_ith_iter(t, s)), loopback >= 0 && s == 3) << s;
    Trace_destroy(t);
  }
}

} // namespace
