// Traces: the language and its sections, values per step, iteration by
// section, loopbacks in both modes, copies, concatenation, equality and
// completeness, on a model with a symbol of every section.
#include "trace_fixture.h"

#include "tessel/core/enc/bool/BoolEnc.h"
#include "tessel/core/trace/Trace_private.h"

#include <string>
#include <utility>
#include <vector>

namespace {

using Pairs = std::vector<std::pair<std::string, std::string>>;

// Both helpers flatten a macro-driven iteration into a vector of printed strings, so one
// comparison checks the contents and the order at once. A symbol that turns up in the wrong
// section or out of language order fails the test just as a missing one does.
class TraceTest : public TraceModelTest {
protected:
  // The assigned values of a step in the sections of the mask, printed.
  Pairs values(Trace_ptr t, TraceIter s, TraceIteratorType mask) {
    Pairs r;
    TraceStepIter it;
    node_ptr sym, val;
    // The macro yields only symbols that hold a value at the step, so an unassigned symbol is
    // absent from the result rather than paired with a placeholder.
    TRACE_STEP_FOREACH(t, s, mask, it, sym, val) r.emplace_back(print(sym), print(val));
    return r;
  }
  // Takes no step: it walks the language itself, so symbols are listed whether or not they have a
  // value anywhere.
  std::vector<std::string> symbols(Trace_ptr t, TraceIteratorType mask) {
    std::vector<std::string> r;
    TraceSymbolsIter it;
    node_ptr sym;
    TRACE_SYMBOLS_FOREACH(t, mask, it, sym) r.push_back(print(sym));
    return r;
  }
};

TEST_F(TraceTest, FreshTraceHasOneEmptyStepAndTheModelsLanguageBySection) {
  Trace_ptr t = trace_of({});
  // Length counts transitions, not states. One step gives 0, and the two-step prefix copied in a
  // later test gives 1.
  EXPECT_EQ(Trace_get_length(t), 0);
  EXPECT_TRUE(Trace_is_empty(t));
  EXPECT_STREQ(Trace_get_desc(t), "<generic trace>");
  EXPECT_FALSE(Trace_is_registered(t));
  EXPECT_TRUE(Trace_is_thawed(t));
  EXPECT_TRUE(TraceIter_is_end(TraceIter_get_next(Trace_first_iter(t))));
  // The array itself is left out, its elements and everything else are in,
  // listed section by section in language order.
  EXPECT_FALSE(Trace_symbol_in_language(t, name("a")));
  // The order is frozen, state, input, then the defines by kind. The later masks select runs of
  // this same order.
  EXPECT_EQ(
      symbols(t, TRACE_ITER_ALL),
      (std::vector<std::string>{"f", "x", "y", "w", "a[0]", "a[1]", "i", "d", "di", "dsi", "dn"}));
  EXPECT_EQ(symbols(t, TRACE_ITER_SF_VARS),
            (std::vector<std::string>{"f", "x", "y", "w", "a[0]", "a[1]"}));
  EXPECT_EQ(symbols(t, TRACE_ITER_TRANSITIONAL), (std::vector<std::string>{"di", "dsi", "dn"}));
  const std::pair<const char*, int> categories[] = {
      {"f", SYMBOL_FROZEN_VAR},   {"y", SYMBOL_STATE_VAR},     {"i", SYMBOL_INPUT_VAR},
      {"d", SYMBOL_STATE_DEFINE}, {"di", SYMBOL_INPUT_DEFINE}, {"dsi", SYMBOL_STATE_INPUT_DEFINE},
      {"dn", SYMBOL_NEXT_DEFINE}};
  for (auto [id, category] : categories)
    EXPECT_EQ(trace_symbol_get_category(t, name(id)), category) << id;
  // The counts differ by the frozen f alone: f, x, y, w, a[0] and a[1] make 6, and without f there
  // are 5.
  EXPECT_EQ(NodeList_get_length(Trace_get_i_vars(t)), 1);
  EXPECT_EQ(NodeList_get_length(Trace_get_sf_vars(t)), 6);
  EXPECT_EQ(NodeList_get_length(Trace_get_s_vars(t)), 5);
  Trace_destroy(t);

  // A bit selection (of the Boolean encoding) enters only a language that
  // admits bits.
  BoolEnc_ptr bits_enc = BoolEnc_create(st);
  BaseEnc_commit_layer(BASE_ENC(bits_enc), "model");
  NodeList_ptr l = NodeList_create();
  node_ptr bit = BoolEnc_make_var_bit(bits_enc, name("w"), 0);
  NodeList_append(l, bit);
  Trace_ptr plain = Trace_create(st, "d", TRACE_TYPE_SIMULATION, l, true);
  // Both traces get the same one-element list, so the creation function alone decides whether the
  // bit is admitted.
  Trace_ptr bits = Trace_create_allow_bits(st, "d", TRACE_TYPE_SIMULATION, l, true);
  EXPECT_FALSE(Trace_symbol_in_language(plain, bit));
  EXPECT_TRUE(Trace_symbol_in_language(bits, bit));
  EXPECT_STREQ(Trace_get_desc(plain), "d");
  Trace_destroy(plain);
  Trace_destroy(bits);
  NodeList_destroy(l);
  BoolEnc_destroy(bits_enc);
}

TEST_F(TraceTest, ValuesLiveInTheirSectionsAndTransitionalOnesBelongToTheStepReached) {
  Trace_ptr t = trace_of({{true, 0}, {false, 1}});
  TraceIter s1 = Trace_first_iter(t), s2 = Trace_last_iter(t);
  EXPECT_FALSE(Trace_is_empty(t));
  // The frozen f is written through the second step on purpose; below it is read back through the
  // first.
  EXPECT_TRUE(Trace_step_put_value(t, s2, name("f"), T()));
  EXPECT_TRUE(Trace_step_put_value(t, s2, name("i"), F()));
  EXPECT_TRUE(Trace_step_put_value(t, s2, name("dsi"), F()));
  EXPECT_TRUE(Trace_step_put_value(t, s1, name("d"), F()));
  // Nothing is stored for a transition into the first step, nor outside the
  // language; a value of the wrong type is stored and reported.
  EXPECT_FALSE(Trace_step_put_value(t, s1, name("di"), T()));
  EXPECT_FALSE(Trace_step_put_value(t, s1, name("a"), T()));
  // Called for its side effect: reading the captured errors also clears them, so text from one
  // check cannot leak into the next.
  errors_text();
  // x is Boolean, so 7 is ill-typed. FALSE here does not mean that nothing was stored, unlike the
  // two refusals above: the next line reads the 7 back.
  EXPECT_FALSE(Trace_step_put_value(t, s1, name("x"), num(7)));
  EXPECT_EQ(Trace_step_get_value(t, s1, name("x")), num(7));
  // Overwrites the ill-typed 7, which the full listing of the first step below relies on when it
  // expects x to be TRUE.
  EXPECT_TRUE(Trace_step_put_value(t, s1, name("x"), T()));
  errors_text();

  // The frozen value reads the same at every step.
  EXPECT_EQ(Trace_step_get_value(t, s1, name("f")), T());
  EXPECT_FALSE(Trace_symbol_is_assigned(t, s1, name("di")));
  EXPECT_EQ(values(t, s1, TRACE_ITER_TRANSITIONAL), Pairs{});
  // The input i is also assigned at this step but does not show up: this mask covers the
  // transitional defines and leaves plain inputs out.
  EXPECT_EQ(values(t, s2, TRACE_ITER_TRANSITIONAL), (Pairs{{"dsi", "FALSE"}}));
  EXPECT_EQ(values(t, s1, TRACE_ITER_ALL),
            (Pairs{{"f", "TRUE"}, {"x", "TRUE"}, {"y", "0"}, {"d", "FALSE"}}));
  EXPECT_EQ(values(t, s2, TRACE_ITER_I_SYMBOLS), (Pairs{{"i", "FALSE"}}));
  // Steps count from 1 here, so in a trace of two steps the index 3 is past the end and gives
  // null.
  EXPECT_EQ(Trace_ith_iter(t, 2), s2);
  EXPECT_EQ(Trace_ith_iter(t, 3), nullptr);
  Trace_destroy(t);
}

TEST_F(TraceTest, LoopbacksAreComputedWhenThawedAndMarkedWhenFrozen) {
  // The last state (TRUE, 2) equals the third, which makes step 3 the one place to loop back to.
  // The last step equals itself but does not count.
  Trace_ptr t = trace_of({{true, 0}, {false, 1}, {true, 2}, {false, 3}, {true, 2}});
  TraceIter s3 = Trace_ith_iter(t, 3);
  EXPECT_TRUE(Trace_step_is_loopback(t, s3));
  EXPECT_FALSE(Trace_step_is_loopback(t, Trace_last_iter(t)));
  EXPECT_EQ(Trace_get_loopback_count(t), 1);
  // Loopback positions count from 0, whereas Trace_ith_iter counts from 1: the third step is
  // position 2, here and in the printed list.
  EXPECT_TRUE(Trace_validate_loopback(t, 2));
  EXPECT_EQ(loopbacks(t), "The available loopbacks are: 2. \n");
  EXPECT_EQ(Trace_get_first_loopback_from(t, nullptr), 2);
  TraceIter from = Trace_ith_iter(t, 2);
  // The iterator is both input and output. The search starts at step 2, finds step 3 and leaves
  // the iterator there.
  EXPECT_EQ(Trace_get_first_loopback_from(t, &from), 2);
  EXPECT_EQ(from, s3);
  TraceIter after = Trace_ith_iter(t, 4);
  // A search from step 4 sees only steps 4 and 5. Neither qualifies, so the result is -1.
  EXPECT_EQ(Trace_get_first_loopback_from(t, &after), -1);

  // From here on state equality no longer counts. Step 3 still equals the last step, yet the trace
  // has no loopback until one is marked by hand.
  Trace_freeze(t);
  EXPECT_FALSE(Trace_has_loopback(t));
  TraceIter s1 = Trace_first_iter(t);
  errors_text();
  // Step 1 is (TRUE, 0) and the last is (TRUE, 2), so the warning is due. The mark is made all the
  // same: position 0 is in the list below.
  Trace_step_force_loopback(t, s1);
  EXPECT_EQ(errors_text(), "WARNING: state not a loopback state\n");
  Trace_step_force_loopback(t, s3);
  EXPECT_EQ(errors_text(), "");
  EXPECT_EQ(loopbacks(t), "The available loopbacks are: 0, 2. \n");

  // The trace stays frozen with its two marks, but a simulation reports no loopback whatever has
  // been marked.
  Trace_set_type(t, TRACE_TYPE_SIMULATION);
  EXPECT_FALSE(Trace_has_loopback(t));
  EXPECT_EQ(loopbacks(t), "The trace does not contain any loopback. \n");
  Trace_destroy(t);
}

TEST_F(TraceTest, CopiesKeepStepsAndMarksAndEqualityIgnoresDefines) {
  Trace_ptr t = trace_of({{true, 0}, {false, 1}, {true, 0}});
  Trace_step_put_value(t, Trace_first_iter(t), name("f"), T());
  Trace_freeze(t);
  // The first and third states are equal, so this mark is a genuine loop.
  Trace_step_force_loopback(t, Trace_first_iter(t));

  // A null end step copies the whole trace; a given one is the last step copied, as the prefix
  // below shows.
  Trace_ptr whole = Trace_copy(t, nullptr, false);
  EXPECT_TRUE(Trace_equals(t, whole));
  EXPECT_TRUE(Trace_is_frozen(whole));
  EXPECT_TRUE(Trace_step_is_loopback(whole, Trace_first_iter(whole)));
  // Defines are not compared; a frozen value is.
  Trace_step_put_value(whole, Trace_first_iter(whole), name("d"), T());
  EXPECT_TRUE(Trace_equals(t, whole));
  // Being frozen does not stop values from being written: this one takes effect on the frozen copy
  // and breaks the equality.
  Trace_step_put_value(whole, Trace_first_iter(whole), name("f"), F());
  EXPECT_FALSE(Trace_equals(t, whole));

  // Ends at step 2 inclusive: two states, one transition, and y is 1 in the last.
  Trace_ptr prefix = Trace_copy(t, Trace_ith_iter(t, 2), false);
  EXPECT_EQ(Trace_get_length(prefix), 1);
  EXPECT_EQ(Trace_step_get_value(prefix, Trace_last_iter(prefix), name("y")), num(1));
  EXPECT_FALSE(Trace_equals(t, prefix));
  EXPECT_TRUE(Trace_equals(t, t));
  EXPECT_FALSE(Trace_equals(t, nullptr));
  for (Trace_ptr x : {t, whole, prefix})
    Trace_destroy(x);
}

TEST_F(TraceTest, ConcatenationMergesTheJunctionAndConsumesTheSecondTrace) {
  Trace_ptr t1 = trace_of({{true, 0}, {false, 1}});
  // The first state of this trace is merged into the last of t1. Where both have a value t1 wins,
  // so y = 3 here gives way to 1, and 2 + 3 steps become 4.
  Trace_ptr t2 = trace_of({{true, 3}, {true, 2}, {false, 3}});
  Trace_step_put_value(t2, Trace_first_iter(t2), name("f"), F());
  // Rigid functions keep their first value; t2 adds only the keys t1 lacks.
  node_ptr g1 = op(NFUNCTION, name("g"), op(CONS, num(1))),
           g2 = op(NFUNCTION, name("g"), op(CONS, num(2)));
  // Putting the same value twice succeeds; a different value for a known key returns false and
  // leaves the first in place.
  EXPECT_TRUE(Trace_rigidfunctions_put_value(t1, g1, T()));
  EXPECT_TRUE(Trace_rigidfunctions_put_value(t1, g1, T()));
  EXPECT_FALSE(Trace_rigidfunctions_put_value(t1, g1, F()));
  EXPECT_TRUE(Trace_rigidfunctions_put_value(t2, g1, F()));
  EXPECT_TRUE(Trace_rigidfunctions_put_value(t2, g2, num(3)));
  // di is transitional, so it goes on the second step; a first step would refuse it.
  Trace_step_put_value(t2, Trace_ith_iter(t2, 2), name("di"), T());
  // The second trace is passed by address, consumed and set to null, so the test must not destroy
  // it.
  EXPECT_EQ(Trace_concat(t1, &t2), t1);
  EXPECT_EQ(t2, nullptr);
  EXPECT_EQ(Trace_get_length(t1), 3);
  std::vector<std::string> ys;
  TRACE_FOREACH(t1, s) ys.push_back(print(Trace_step_get_value(t1, s, name("y"))));
  EXPECT_EQ(ys, (std::vector<std::string>{"0", "1", "2", "3"}));
  // t1 had no frozen value: it takes t2's.
  EXPECT_EQ(Trace_step_get_value(t1, Trace_first_iter(t1), name("f")), F());
  NodeList_ptr rigid = Trace_rigidfunctions_get_values(t1);
  ASSERT_EQ(NodeList_get_length(rigid), 2);
  // Nodes are compared by pointer, which works only because building the same equality twice gives
  // the same node. g1 keeps TRUE from t1 although t2 had FALSE.
  EXPECT_EQ(NodeList_get_elem_at(rigid, NodeList_get_first_iter(rigid)),
            ExprMgr_equal(exprs, g1, T(), nullptr));
  EXPECT_TRUE(NodeList_belongs_to(rigid, ExprMgr_equal(exprs, g2, num(3), nullptr)));
  NodeList_destroy(rigid);
  Trace_ptr none = nullptr;
  EXPECT_EQ(Trace_concat(t1, &none), t1);
  Trace_destroy(t1);
}

TEST_F(TraceTest, CompletenessNamesTheFirstMissingValue) {
  NodeList_ptr vars = names({"x", "y", "i"});
  Trace_ptr one = trace_of({{true, 0}});
  Trace_ptr two = trace_of({{true, 0}, {false, 1}});
  // i has no value here, but a single state has no incoming transition and so needs no inputs.
  EXPECT_TRUE(Trace_is_complete(one, vars, true));
  EXPECT_FALSE(Trace_is_complete(two, vars, true));
  // The comparison is exact, so it also shows that the successful check before it printed nothing.
  EXPECT_EQ(errors_text(), "Trace is missing a value for variable at step 2 : i\n");
  Trace_step_put_value(two, Trace_last_iter(two), name("i"), T());
  EXPECT_TRUE(Trace_is_complete(two, vars, true));

  // Inputs outside the language are accepted only in a trace of one state.
  NodeList_ptr sf = names({"x", "y"});
  Trace_ptr narrow1 = Trace_create(st, nullptr, TRACE_TYPE_SIMULATION, sf, true);
  // Copied while still without values, so the two traces start alike and the loop fills both with
  // the same first state.
  Trace_ptr narrow2 = Trace_copy(narrow1, nullptr, true);
  for (Trace_ptr t : {narrow1, narrow2}) {
    Trace_step_put_value(t, Trace_first_iter(t), name("x"), T());
    Trace_step_put_value(t, Trace_first_iter(t), name("y"), num(0));
  }
  TraceIter s = Trace_append_step(narrow2);
  Trace_step_put_value(narrow2, s, name("x"), T());
  Trace_step_put_value(narrow2, s, name("y"), num(1));
  EXPECT_TRUE(Trace_is_complete(narrow1, vars, true));
  // Each symbol of its own language has a value at both steps. It fails because the list asks for
  // i, which is outside that language, and there is now a transition.
  EXPECT_FALSE(Trace_is_complete(narrow2, vars, true));
  EXPECT_EQ(errors_text(), "Variable does not belong to trace language : i\n");
  for (Trace_ptr t : {one, two, narrow1, narrow2})
    Trace_destroy(t);
  NodeList_destroy(vars);
  NodeList_destroy(sf);
}

} // namespace
