// The model store's value table and constraints, and the calculator cases
// the enumeration at small widths cannot reach: wide multiplication,
// equality over other sorts, registration and the log.
#include "model_fixture.h"
#include "qrx/error_text.h"

#include <gtest/gtest.h>

#include <sstream>

namespace {

using qrx::Term_;
using namespace qrx::adhoccalculator;

// Drives the model store directly: tests bind constants to values, ask the calculator registered
// for an operator to give an application a wanted value, or replay recorded rewrite steps, and
// then read the results through get_normalized. A constant made by free_var is also entered in the
// coder's proxies, which marks it as one a calculator may assign; one made by fresh alone is not.
// Refusals are compared as message text, with "(no error)" for success. Bindings stay in a store,
// so tests with several independent cases build a new one for each.
struct ModelStoreTest : qrx_test::ModelTest {
  std::unique_ptr<qrx::ModelStore> owned = make_store();
  qrx::ModelStore& store = *owned;
  const Term_* free_var(const qrx::Type* t) {
    const Term_* c = fresh(t);
    coder.proxies.insert(c);
    return c;
  }
  using ModelTest::bind;
  // Declaring this overload would hide the inherited bind that takes a store, which it calls
  // itself and which tests with their own store need; the using-declaration above keeps both
  // visible.
  void bind(const Term_* c, const Term_* v) { bind(store, c, v); }
  // Asks the calculator of tag to make app take the value v, and turns the outcome into text that
  // a test can compare.
  std::string call(qrx::SymbolTag::tag tag, const Term_* app, const Term_* v) {
    return qrx_test::message_of([&] { (*store.get_calculator(tag))(app, v); });
  }
};

// An odd factor has an inverse modulo a power of two, so x is determined uniquely. The same sum at
// width 4: 7 * 7 = 49 = 1 mod 16, so x = 10 * 7 = 70 = 6 mod 16, and back 6 * 7 = 42 = 10 mod 16.
TEST_F(ModelStoreTest, MultiplicationByAnOddFactorInvertsAtWidth100) {
  const qrx::Type* B100 = tm.get_bv_type(100);
  const Term_* x = free_var(B100);
  const Term_* y = fresh(B100);
  bind(y, tm.make_bv_number(7, 100));
  const Term_* app = tm.make_bv_mul(x, y);
  EXPECT_EQ(call(qrx::SymbolTag::BV_MUL, app, tm.make_bv_number(10, 100)), "(no error)");
  qrx::QNumber got, m;
  ASSERT_TRUE(tm.is_number(store.get_normalized(x, false)->get_symbol(), &got));
  qrx::BVNumber::pow2(100, m);
  qrx::QNumber q, r;
  // Checks the value by multiplying back instead of spelling out a 100-bit constant: got * 7 must
  // leave the remainder 10 modulo 2^100.
  qrx::QNumber::floor_divmod(got * qrx::QNumber(7), m, q, r);
  EXPECT_EQ(r, qrx::QNumber(10));
  // The remainder alone would also accept got plus a multiple of 2^100; the numeral has to lie in
  // the range of its width.
  EXPECT_TRUE(got < m);
  EXPECT_EQ(store.get_normalized(app, false), tm.make_bv_number(10, 100));
}

// Only one combination has a witness here: a free Int operand, a bound one and the wanted value
// true, where the free side copies the bound side. Wanting false, having both sides free, or using
// arrays is refused, each with its exact message.
TEST_F(ModelStoreTest, EqualityWitnessesBySort) {
  const qrx::Type* A = tm.get_array_type(Int, Int);
  const Term_* T = tm.get_true_term();
  const Term_* F = tm.get_false_term();
  const char* unsupported = "asked to create non supported type..\n";
  struct Case {
    const qrx::Type* type;
    bool both_free;
    const Term_* v;
    std::string expected;
  };
  for (const Case& c : std::vector<Case>{
           {Int, false, T, "(no error)"},
           {Int, false, F, unsupported},
           {Int, true, T, unsupported},
           {A, false, F, "arrays are not yet supported..\n"},
           {A, true, T, unsupported},
           {A, true, F, unsupported},
       }) {
    auto owned_s = make_store();
    qrx::ModelStore& s = *owned_s;
    const Term_* x = free_var(c.type);
    const Term_* y = c.both_free ? free_var(c.type) : fresh(c.type);
    const Term_* bound =
        c.type == Int ? tm.make_number(3) : tm.make_array_const(A, tm.make_number(3));
    // Gives y its value by asserting an equality, not by bind. With both sides free there is no
    // value to copy, so nothing is asserted.
    if (!c.both_free) s.add_model_constraint(tm.make_equal(y, bound), true);
    const Term_* app = tm.make_equal(x, y);
    std::string got =
        qrx_test::message_of([&] { (*s.get_calculator(qrx::SymbolTag::EQ))(app, c.v); });
    EXPECT_EQ(got, c.expected) << c.type->to_str() << " " << c.both_free << " " << c.v->to_str();
    if (c.expected == "(no error)") {
      EXPECT_EQ(s.get_normalized(x, false), bound);
    }
  }
}

// The store from make_store already has a calculator for AND, so registering another must raise an
// error that names the tag instead of replacing the first.
TEST_F(ModelStoreTest, ASecondCalculatorForATagIsRefused) {
  std::string got = qrx_test::message_of([&] {
    store.register_ad_hoc_rule(qrx::SymbolTag::AND, new AndAdHocCalculator(&tm, &store, &coder));
  });
  EXPECT_EQ(got, "AdHoc calculations for SymbolTag::AND already registered");
}

TEST_F(ModelStoreTest, AContradictionIsAnInvalidModel) {
  const qrx::Type* B8 = tm.get_bv_type(8);
  const Term_* x = fresh(B8);
  bind(x, tm.make_bv_number(5, 8));
  // The second binding would put the numerals 5 and 6 in one class, so the error comes at once,
  // from the binding itself.
  EXPECT_EQ(qrx_test::message_of([&] { bind(x, tm.make_bv_number(6, 8)); }), "Invalid model");
  // A constraint that the values decide only later fails the check of the
  // formulas (in a new store: a refused model stays refused).
  auto other = make_store();
  const Term_* y = fresh(B8);
  const Term_* z = fresh(B8);
  const Term_* sum_is_3 = tm.make_equal(tm.make_bv_add(y, z), tm.make_bv_number(3, 8));
  // The equality is added twice for different purposes: as a formula it is what debug_check
  // evaluates, as a constraint it becomes part of the model.
  other->add_formula(sum_is_3);
  other->add_model_constraint(sum_is_3, true);
  bind(*other, y, tm.make_bv_number(1, 8));
  // With y = 1 and z still without a value, y + z = 3 is not refuted, so the check passes.
  EXPECT_TRUE(other->debug_check());
  // Now the sum is 1 + 1 = 2, not 3. No two numerals were bound to the same constant, so it is
  // debug_check that reports the conflict.
  bind(*other, z, tm.make_bv_number(1, 8));
  EXPECT_FALSE(other->debug_check());
}

TEST_F(ModelStoreTest, AnIteBranchBoundToAnotherValueLeavesTheFreeBranchTheValue) {
  // The else branch is bound to a value that is no numeral (an array, an
  // enumeration value): the condition picks the free then branch, which
  // takes the wanted value. It was once equated with the bound branch, and
  // the model was invalid.
  const qrx::Type* A = tm.get_array_type(Int, Int);
  const qrx::Type* E = tm.get_enum_type("E", {"e0", "e1"});
  std::vector<const qrx::Symbol*> values;
  // Called for its output parameter, which receives the symbols of the enumeration's values; the
  // cases below use the first two.
  tm.is_enum_type(E, &values);
  const struct {
    const qrx::Type* type;
    const Term_* bound;
    const Term_* wanted;
  } cases[] = {
      {A, tm.make_array_const(A, tm.make_number(3)), tm.make_array_const(A, tm.make_number(4))},
      {E, tm.make_constant(values[0]), tm.make_constant(values[1])}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.type->to_str());
    auto owned = make_store();
    qrx::ModelStore& s = *owned;
    const Term_* p = free_var(Bool);
    const Term_* q = free_var(c.type);
    const Term_* r = fresh(c.type);
    bind(s, r, c.bound);
    const std::string got = qrx_test::message_of(
        [&] { (*s.get_calculator(qrx::SymbolTag::ITE))(tm.make_term_ite(p, q, r), c.wanted); });
    EXPECT_EQ(got, "(no error)");
    // With p false the term would equal r, whose value differs from the wanted one, so true is the
    // only choice that works.
    EXPECT_EQ(s.get_normalized(p, false), tm.get_true_term());
    EXPECT_EQ(s.get_normalized(q, false), c.wanted);
  }
}

TEST_F(ModelStoreTest, EachAssignmentIsLoggedAtLevelTwo) {
  std::ostringstream out;
  qrx::Logger logger;
  logger.out = &out;
  // The expected line belongs to this section and level, so both have to be set before the
  // calculator runs.
  logger.verbosity = 2;
  logger.enable_section("MODELSTORE");
  store.set_logger(&logger);
  const qrx::Type* B8 = tm.get_bv_type(8);
  const Term_* x = free_var(B8);
  const Term_* y = fresh(B8);
  bind(y, tm.make_bv_number(250, 8));
  EXPECT_EQ(call(qrx::SymbolTag::BV_ADD, tm.make_bv_add(x, y), tm.make_bv_number(5, 8)),
            "(no error)");
  // The addition wraps at width 8: 250 + 11 = 261 = 5 mod 256.
  EXPECT_EQ(store.get_normalized(x, false), tm.make_bv_number(11, 8));
  // Comparing the whole output also shows that binding y, done after the logger was attached,
  // wrote no line of its own.
  EXPECT_EQ(out.str(), "MODELSTORE - calculated adhoc " + x->to_shallow_str() +
                           " := " + tm.make_bv_number(11, 8)->to_shallow_str() + " ..\n");
  // A call that fails before its first assignment writes nothing.
  out.str("");
  EXPECT_EQ(call(qrx::SymbolTag::BV_UREM, tm.make_bv_urem(x, y), tm.make_bv_number(1, 8)),
            "Should not be called is never free!");
  EXPECT_EQ(out.str(), "");
}

} // namespace

namespace {

// A recorded step: term defined by def; a free-input step hands term's
// value back to def's operands.
class Step : public qrx::RewriteStep {
public:
  Step(const Term_* term, const Term_* def, bool free) : term_(term), def_(def), free_(free) {}
  void retract() override {}
  const Term_* get_term() const override { return term_; }
  const Term_* get_definition() const override { return def_; }
  // The tests push temporaries, so a step that is kept needs a copy of its own. The copy shares
  // the term pointers, which a step does not own.
  RewriteStep* clone() const override { return new Step(*this); }
  bool is_free_input() const override { return free_; }

private:
  const Term_* term_;
  const Term_* def_;
  bool free_;
};

// The newest step runs first: p = 7 stands for 5 + y, so y gets 7 - 5 = 2. The older step then
// gives x its definition, 5.
TEST_F(ModelStoreTest, ReplayHandsValuesBackNewestFirst) {
  const qrx::Type* B8 = tm.get_bv_type(8);
  // x = 5 propagated first; then x + y = 7 with y free became the proxy p.
  const Term_* x = fresh(B8);
  const Term_* y = free_var(B8);
  const Term_* p = fresh(B8);
  stack.push_rewrite(Step(x, tm.make_bv_number(5, 8), false));
  // Simplification is off only while the definition is built, so that it stays the plain sum of 5
  // and y that the step is meant to record.
  tm.set_simplification(false);
  stack.push_rewrite(Step(p, tm.make_bv_add(tm.make_bv_number(5, 8), y), true));
  tm.set_simplification(true);
  bind(p, tm.make_bv_number(7, 8)); // the theory's value
  store.replay(stack);
  EXPECT_EQ(store.get_normalized(x, false), tm.make_bv_number(5, 8));
  EXPECT_EQ(store.get_normalized(y, false), tm.make_bv_number(2, 8));
  // This sum over x itself was never pushed; it evaluates to 5 + 2 = 7 only if both constants got
  // their values.
  EXPECT_EQ(store.get_normalized(tm.make_bv_add(x, y), false), tm.make_bv_number(7, 8));
}

// Here x = f(y) is older than y = 9. Replaying newest first gives y its value before f(y) is
// evaluated, so x must agree with f(9); in the opposite order f would be applied to a y without a
// value.
TEST_F(ModelStoreTest, AnOlderStepSeesTheValuesOfNewerOnes) {
  const qrx::Type* U = tm.get_bv_type(4);
  const qrx::Symbol* f = tm.make_symbol("f", tm.get_function_type({U}, U));
  const Term_* x = fresh(U);
  const Term_* y = fresh(U);
  const Term_* c = tm.make_bv_number(9, 4);
  stack.push_rewrite(Step(x, tm.make_uninterpreted_function(f, {y}), false));
  stack.push_rewrite(Step(y, c, false));
  store.replay(stack);
  const Term_* fc = tm.make_uninterpreted_function(f, {c});
  EXPECT_EQ(store.get_normalized(x, false), store.get_normalized(fc, false));
  EXPECT_EQ(store.get_normalized(tm.make_equal(x, fc), false), tm.get_true_term());
}

TEST_F(ModelStoreTest, AnOperatorWithoutCalculatorIsNamed) {
  const qrx::Type* B8 = tm.get_bv_type(8);
  const qrx::Symbol* g = tm.make_symbol("g", tm.get_function_type({B8}, B8));
  const Term_* p = fresh(B8);
  // The step is marked as a free input, so replay has to pass p's value 1 back through g to its
  // operand. That needs a calculator for g, and none is registered.
  stack.push_rewrite(Step(p, tm.make_uninterpreted_function(g, {free_var(B8)}), true));
  bind(p, tm.make_bv_number(1, 8));
  EXPECT_EQ(qrx_test::message_of([&] { store.replay(stack); }), "No AdHoc calculations for g");
}

TEST_F(ModelStoreTest, AStepWhoseTermAlreadyHasTheProxysValueCallsNoCalculator) {
  // Neither g (no calculator) nor the remainder (whose calculator always
  // refuses) is asked: their applications already have the values.
  const qrx::Type* B8 = tm.get_bv_type(8);
  const qrx::Symbol* g = tm.make_symbol("g", tm.get_function_type({B8}, B8));
  const Term_* x = free_var(B8);
  const Term_* gx = tm.make_uninterpreted_function(g, {x});
  const Term_* rem = tm.make_bv_urem(free_var(B8), tm.make_bv_number(7, 8));
  const Term_* p = fresh(B8);
  const Term_* q = fresh(B8);
  stack.push_rewrite(Step(p, gx, true));
  stack.push_rewrite(Step(q, rem, true));
  bind(p, tm.make_bv_number(1, 8));
  // This binding makes the difference from the test before: g(x) already equals p's value 1, so
  // nothing has to be passed back to x.
  bind(gx, tm.make_bv_number(1, 8));
  bind(q, tm.make_bv_number(3, 8));
  bind(rem, tm.make_bv_number(3, 8));
  EXPECT_EQ(qrx_test::message_of([&] { store.replay(stack); }), "(no error)");
}

} // namespace

namespace {

TEST_F(ModelStoreTest, AnUnconstrainedConstantOfEverySortGetsAValueOfItsSort) {
  const qrx::Type* U = tm.get_simple_type("U");
  const qrx::Type* E = tm.get_enum_type("Color", {"red", "green"});
  const qrx::Type* A = tm.get_array_type(Int, U);
  for (const qrx::Type* t : {U, E, A, tm.get_bv_type(3), Int, Bool}) {
    const Term_* c = fresh(t);
    const Term_* v = store.assign_free_constants(c, nullptr);
    // Has to be an ASSERT, since the checks below dereference the value.
    ASSERT_NE(v, nullptr) << t->to_str();
    EXPECT_TRUE(store.is_good_model_value(v)) << t->to_str() << " " << v->to_str();
    EXPECT_EQ(v->get_symbol()->get_output_type(), t) << t->to_str();
  }
}

} // namespace

namespace {

TEST_F(ModelStoreTest, ClassesWithDifferentAbstractValuesCannotMerge) {
  const qrx::Type* U = tm.get_simple_type("U");
  const Term_* x = fresh(U);
  const Term_* y = fresh(U);
  const Term_* z = fresh(U);
  // The returned counter is passed on as y's index, so that x and y do not receive the same
  // abstract value.
  int counter = store.set_abstract_model_value(x, 0, true);
  store.set_abstract_model_value(y, counter, true);
  // The fallback constant of the sort is a value of its own as well.
  bind(z, store.get_abstract_model_value(z));
  const Term_* vx = store.get_normalized(x, false);
  const Term_* vy = store.get_normalized(y, false);
  EXPECT_NE(vx, vy);
  EXPECT_TRUE(store.is_good_model_value(vx) && store.is_good_model_value(vy));
  // The conflict is visible before any merge is tried; the last check then shows that actually
  // merging two such classes is refused as well.
  EXPECT_TRUE(store.unmergeable_terms(x, z));
  EXPECT_EQ(qrx_test::message_of([&] { bind(x, y); }), "Invalid model");
}

} // namespace
