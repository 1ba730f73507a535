// The Boolean-expression encoder over small symbol tables: the layout of
// untimed and timed variables, shifting to times and time codes, frames
// made on demand, and the layout after committing and removing layers.
#include "enc_fixture.h"

#include "tessel/core/enc/be/BeEnc.h"
#include "tessel/core/enc/bool/BoolEnc.h"
#include "tessel/core/utils/ErrorMgr.h"

namespace {

// Checks where the encoder places Boolean variables in its logical order and how formulas move
// from the untimed block into timed frames. A test declares variables, commits their layer through
// the fixture, then turns names into circuit variables and compares pointers, positions or times.
// The encoder exists only after the first commit, so the lookup helpers must not be called
// earlier. The untimed block holds current-state, frozen, input and next-state variables in that
// order; each frame after it has one place for each variable, with no next-state places. Shifting
// makes frames as a side effect, so the order of calls within a test matters.
class BeEncTest : public EncLayerTest {
protected:
  BeEncTest() : benc(BoolEnc_create(st)) {}
  // The circuit encoder was created over the Boolean one and so goes first. It is still null if a
  // test ends without a commit.
  ~BeEncTest() override {
    if (enc) BeEnc_destroy(enc);
    BoolEnc_destroy(benc);
  }
  // The variable is Boolean whatever its kind; a kind that is neither input nor frozen falls
  // through to a state variable.
  node_ptr declare(SymbLayer_ptr l, const char* s, unsigned kind) {
    node_ptr v = name(s);
    SymbType_ptr t = SymbType_create(env, SYMB_TYPE_BOOLEAN, Nil);
    if (kind == STT_INPUT_VAR)
      SymbLayer_declare_input_var(l, v, t);
    else if (kind == STT_FROZEN_VAR)
      SymbLayer_declare_frozen_var(l, v, t);
    else
      SymbLayer_declare_state_var(l, v, t);
    return v;
  }
  // The Boolean encoder gets the layer before the circuit encoder, which is built on it. The
  // circuit encoder is created on the first call and kept afterwards, so a second layer extends
  // the existing layout instead of starting a new one.
  void commit(const char* layer_name) {
    BaseEnc_commit_layer(BASE_ENC(benc), layer_name);
    if (!enc) enc = BeEnc_create(st, benc);
    BaseEnc_commit_layer(BASE_ENC(enc), layer_name);
  }
  node_ptr next(node_ptr v) { return NodeMgr_find_node(nodes, NEXT, v, Nil); }
  be_ptr untimed(node_ptr n) { return BeEnc_name_to_untimed(enc, n); }
  // Goes from the variable to its physical index and from there to its logical position. The index
  // stays with the variable while the position moves as layers come and go, which is why the
  // layout checks compare positions.
  int logical(be_ptr v) {
    return enc->phy2log[static_cast<std::size_t>(BeEnc_var_to_index(enc, v))];
  }
  be_ptr at(int logical_index) {
    return BeEnc_index_to_var(enc, enc->log2phy[static_cast<std::size_t>(logical_index)]);
  }
  Be_Manager_ptr be() { return BeEnc_get_be_manager(enc); }

  BoolEnc_ptr benc;
  BeEnc_ptr enc = nullptr;
};

TEST_F(BeEncTest, LayoutAndShiftingOfOneStateAndOneInput) {
  node_ptr x = declare(layer, "x", STT_STATE_VAR);
  node_ptr i = declare(layer, "i", STT_INPUT_VAR);
  commit("model");
  EXPECT_EQ(logical(untimed(x)), 0);
  EXPECT_EQ(logical(untimed(i)), 1);
  EXPECT_EQ(logical(untimed(next(x))), 2);
  // No shift has been asked for yet, so there is no frame and the maximum time is -1.
  EXPECT_EQ(BeEnc_get_max_time(enc), -1);
  // next(x) at time 0 is x in frame 1: logical 3 + 1 * 2 + 0.
  be_ptr nx0 = BeEnc_untimed_expr_to_timed(enc, untimed(next(x)), 0);
  EXPECT_EQ(logical(nx0), 5);
  EXPECT_EQ(BeEnc_get_max_time(enc), 1);
  // A timed variable does not remember that it was reached through next(x): it maps back to
  // current x, and the step survives only in its time, 1.
  EXPECT_EQ(BeEnc_var_to_untimed(enc, nx0), untimed(x));
  EXPECT_EQ(BeEnc_index_to_time(enc, BeEnc_var_to_index(enc, nx0)), 1);
  // An untimed variable answers with time -1, which no frame uses.
  EXPECT_EQ(BeEnc_index_to_time(enc, BeEnc_name_to_index(enc, x)), -1);
  EXPECT_EQ(BeEnc_var_to_name(enc, untimed(next(x))), next(x));
  EXPECT_EQ(BeEnc_var_curr_to_next(enc, untimed(x)), untimed(next(x)));
  EXPECT_EQ(BeEnc_var_next_to_curr(enc, untimed(next(x))), untimed(x));
  EXPECT_EQ(BeEnc_get_max_var_index(enc), 7); // 3 untimed and 2 frames of 2, from 1

  // A formula over all three shifts each variable to its own frame.
  be_ptr f = Be_And(be(), Be_And(be(), untimed(x), Be_Not(be(), untimed(i))), untimed(next(x)));
  be_ptr f2 = BeEnc_untimed_expr_to_timed(enc, f, 2);
  be_ptr want = Be_And(
      be(),
      Be_And(be(), BeEnc_name_to_timed(enc, x, 2), Be_Not(be(), BeEnc_name_to_timed(enc, i, 2))),
      BeEnc_name_to_timed(enc, x, 3));
  // This compares pointers, so it relies on the manager returning one node for the same formula
  // built twice with its operands in the same order.
  EXPECT_EQ(f2, want);
  EXPECT_EQ(logical(BeEnc_name_to_timed(enc, x, 2)), 3 + 2 * 2);
  EXPECT_EQ(BeEnc_untimed_expr_to_timed(enc, f, 2), f2); // memoised

  struct Kind {
    node_ptr n;
    bool state, input, untimed, curr, next;
  };
  // next(x) still counts as a state variable and as untimed, but not as current. The input is
  // untimed and belongs to neither the current nor the next group.
  const Kind kinds[] = {{x, true, false, true, true, false},
                        {i, false, true, true, false, false},
                        {next(x), true, false, true, false, true}};
  for (const Kind& k : kinds) {
    int idx = BeEnc_name_to_index(enc, k.n);
    EXPECT_EQ(BeEnc_is_index_state_var(enc, idx), k.state);
    EXPECT_EQ(BeEnc_is_index_input_var(enc, idx), k.input);
    EXPECT_EQ(BeEnc_is_index_untimed(enc, idx), k.untimed);
    EXPECT_EQ(BeEnc_is_index_untimed_curr(enc, idx), k.curr);
    EXPECT_EQ(BeEnc_is_index_untimed_next(enc, idx), k.next);
  }
  // Moving to a frame keeps the kind of the variable, state here, and only takes away its untimed
  // status.
  EXPECT_TRUE(BeEnc_is_index_state_var(enc, BeEnc_var_to_index(enc, nx0)));
  EXPECT_FALSE(BeEnc_is_index_untimed(enc, BeEnc_var_to_index(enc, nx0)));
}

TEST_F(BeEncTest, FramesAreMadeOnDemand) {
  node_ptr x = declare(layer, "x", STT_STATE_VAR);
  node_ptr i = declare(layer, "i", STT_INPUT_VAR);
  commit("model");
  // A shift to time t makes frames through t + 1, which leaves room for a next-state variable at
  // t. Time 0 therefore gives a maximum of 1, although x alone would need only frame 0.
  BeEnc_untimed_expr_to_timed(enc, untimed(x), 0);
  EXPECT_EQ(BeEnc_get_max_time(enc), 1);
  BeEnc_name_to_timed(enc, i, 3); // an input at 3 makes frame 4
  EXPECT_EQ(BeEnc_get_max_time(enc), 4);
  BeEnc_name_to_timed(enc, x, 2); // no growth
  EXPECT_EQ(BeEnc_get_max_time(enc), 4);
  be_ptr xs = untimed(x);
  // The interval from 3 to 2 is empty, so each call returns the neutral element of its connective:
  // true for the conjunction, false for the disjunction.
  EXPECT_EQ(BeEnc_untimed_to_timed_and_interval(enc, xs, 3, 2), Be_Truth(be()));
  EXPECT_EQ(BeEnc_untimed_to_timed_or_interval(enc, xs, 3, 2), Be_Falsity(be()));
  EXPECT_EQ(BeEnc_untimed_to_timed_and_interval(enc, xs, 1, 2),
            Be_And(be(), BeEnc_name_to_timed(enc, x, 1), BeEnc_name_to_timed(enc, x, 2)));
  EXPECT_EQ(BeEnc_untimed_to_timed_or_interval(enc, xs, 1, 2),
            Be_Or(be(), BeEnc_name_to_timed(enc, x, 1), BeEnc_name_to_timed(enc, x, 2)));
  // A constant has no variable to shift and comes back unchanged at whatever time is asked.
  EXPECT_EQ(BeEnc_untimed_expr_to_timed(enc, Be_Truth(be()), 7), Be_Truth(be()));
}

TEST_F(BeEncTest, FrozenVariablesAndTimeCodes) {
  node_ptr x = declare(layer, "x", STT_STATE_VAR);
  node_ptr f = declare(layer, "f", STT_FROZEN_VAR);
  node_ptr i = declare(layer, "i", STT_INPUT_VAR);
  commit("model");
  // A frozen variable has a single circuit variable that serves at every time, so asking for a
  // time must not yield a copy.
  for (int t : {0, 3, 5})
    EXPECT_EQ(BeEnc_name_to_timed(enc, f, t), untimed(f));
  be_ptr xf = Be_And(be(), untimed(x), untimed(f));
  EXPECT_EQ(BeEnc_shift_curr_to_next(enc, xf), Be_And(be(), untimed(next(x)), untimed(f)));
  be_ptr nxi = Be_And(be(), untimed(next(x)), untimed(i));
  struct Case {
    int curr, frozen, input, next;
    be_ptr want;
  };
  // A time from 0 up is taken as it stands, with no step added for next: a next time of 1 turns
  // next(x) into x in frame 1, not frame 2. Of the negative codes, -3 leaves a variable as it is,
  // -2 turns next(x) into x, and -1 gives next(x).
  const Case cases[] = {
      {-3, -3, -3, -2, Be_And(be(), untimed(x), untimed(i))},
      {-3, -3, -3, -1, nxi},
      {0, 0, 2, 1, Be_And(be(), BeEnc_name_to_timed(enc, x, 1), BeEnc_name_to_timed(enc, i, 2))},
      {-3, -3, 4, -3, Be_And(be(), untimed(next(x)), BeEnc_name_to_timed(enc, i, 4))},
  };
  for (const Case& c : cases)
    EXPECT_EQ(BeEnc_untimed_expr_to_times(enc, nxi, c.curr, c.frozen, c.input, c.next), c.want)
        << c.curr << " " << c.frozen << " " << c.input << " " << c.next;
  // The formula has no input and no next-state variable, so the last two codes have nothing to act
  // on. Code -1 turns x into next(x), while f ignores its time of 2.
  EXPECT_EQ(BeEnc_untimed_expr_to_times(enc, xf, -1, 2, -4, -4),
            Be_And(be(), untimed(next(x)), untimed(f)));
}

TEST_F(BeEncTest, CommittingAnotherLayerKeepsEarlierPositions) {
  node_ptr x = declare(layer, "x", STT_STATE_VAR);
  node_ptr i = declare(layer, "i", STT_INPUT_VAR);
  commit("model");
  // Both are taken under the small layout of three untimed places and frames of two: x at time 2
  // sits at 3 + 2 * 2 = 7, and i at time 1 at 3 + 1 * 2 + 1 = 6.
  be_ptr x2 = BeEnc_name_to_timed(enc, x, 2);
  be_ptr i1 = BeEnc_name_to_timed(enc, i, 1);
  be_ptr shifted = BeEnc_untimed_expr_to_timed(enc, untimed(next(x)), 0);
  // Without an entry here, finding the memo empty after the next commit would prove nothing.
  EXPECT_FALSE(enc->shift_hash.empty());

  SymbLayer_ptr more = SymbTable_create_layer(st, "more", SYMB_LAYER_POS_DEFAULT);
  node_ptr y = declare(more, "y", STT_STATE_VAR);
  node_ptr g = declare(more, "g", STT_FROZEN_VAR);
  commit("more");
  EXPECT_TRUE(enc->shift_hash.empty());
  EXPECT_EQ(BeEnc_get_state_vars_num(enc), 2);
  // Next-state variables are not counted: x, y, g and i make 4, although the untimed block has 6
  // places.
  EXPECT_EQ(BeEnc_get_vars_num(enc), 4);
  // current x y | frozen g | input i | next x y, then frames of 4.
  const struct {
    node_ptr n;
    int pos;
  } layout[] = {{x, 0}, {y, 1}, {g, 2}, {i, 3}, {next(x), 4}, {next(y), 5}};
  for (const auto& l : layout)
    EXPECT_EQ(logical(untimed(l.n)), l.pos);
  // Variables made before keep their circuit variables at their new places.
  EXPECT_EQ(BeEnc_name_to_timed(enc, x, 2), x2);
  EXPECT_EQ(BeEnc_name_to_timed(enc, i, 1), i1);
  // The same circuit variable has moved from position 7 to 14, because the untimed block grew to 6
  // places and each frame to 4.
  EXPECT_EQ(logical(x2), 6 + 2 * 4 + 0);
  EXPECT_EQ(BeEnc_untimed_expr_to_timed(enc, untimed(next(x)), 0), shifted);
  EXPECT_EQ(BeEnc_name_to_timed(enc, g, 2), untimed(g));
  // The frames existed before y did, so the commit has to give y a place in them. Position 6 + 2 *
  // 4 + 1 = 15 lies in frame 2.
  EXPECT_EQ(BeEnc_index_to_time(enc, BeEnc_var_to_index(enc, BeEnc_name_to_timed(enc, y, 2))), 2);

  // Iteration: every untimed variable once, in block order.
  std::vector<int> order;
  // The walk yields physical indices and ends at -1; each index is turned into a position so that
  // the block order can be checked.
  for (int v = BeEnc_get_first_untimed_var_index(enc, BE_VAR_TYPE_ALL); v != -1;
       v = BeEnc_get_next_var_index(enc, v, BE_VAR_TYPE_ALL))
    order.push_back(enc->phy2log[static_cast<std::size_t>(v)]);
  EXPECT_EQ(order, (std::vector<int>{0, 1, 2, 3, 4, 5}));
  std::vector<int> inputsAndNext;
  // Kinds combine as bits. The walk has to skip x, y and g, then cross from the input block into
  // the next-state block; the same mask goes to both calls.
  const int mask = BE_VAR_TYPE_INPUT | BE_VAR_TYPE_NEXT;
  for (int v = BeEnc_get_first_untimed_var_index(enc, mask); v != -1;
       v = BeEnc_get_next_var_index(enc, v, mask))
    inputsAndNext.push_back(enc->phy2log[static_cast<std::size_t>(v)]);
  EXPECT_EQ(inputsAndNext, (std::vector<int>{3, 4, 5}));
}

TEST_F(BeEncTest, RemovingALayerCompactsTheLayout) {
  // Although f is declared before x, it ends up behind it: the block order by kind outweighs the
  // order of declaration.
  node_ptr f = declare(layer, "f", STT_FROZEN_VAR);
  node_ptr x = declare(layer, "x", STT_STATE_VAR);
  commit("model");
  SymbLayer_ptr inputs = SymbTable_create_layer(st, "inputs", SYMB_LAYER_POS_DEFAULT);
  node_ptr j = declare(inputs, "j", STT_INPUT_VAR);
  commit("inputs");
  BeEnc_name_to_timed(enc, x, 2);
  // Saved now because the name no longer resolves once its layer has been removed.
  const int jIndex = BeEnc_name_to_index(enc, j);
  EXPECT_EQ(BeEnc_get_first_untimed_var_index(enc, BE_VAR_TYPE_NEXT),
            BeEnc_name_to_index(enc, next(x)));

  // Before this call there are 4 untimed places and frames of 3, so x at time 2 sits at 4 + 2 * 3
  // = 10; afterwards there are 3 and 2, and it sits at 7.
  BaseEnc_remove_layer(BASE_ENC(enc), "inputs");
  EXPECT_EQ(BeEnc_get_input_vars_num(enc), 0);
  EXPECT_EQ(BeEnc_name_to_untimed(enc, j), nullptr);
  EXPECT_EQ(logical(untimed(f)), 1); // the frozen index maps back to its untimed place
  EXPECT_EQ(logical(untimed(next(x))), 2);
  EXPECT_EQ(BeEnc_name_to_timed(enc, f, 2), untimed(f));
  EXPECT_EQ(logical(BeEnc_name_to_timed(enc, x, 2)), 3 + 2 * 2);
  EXPECT_EQ(BeEnc_get_first_untimed_var_index(enc, BE_VAR_TYPE_INPUT), -1);

  // A freed index is handed out again first.
  SymbLayer_ptr again = SymbTable_create_layer(st, "again", SYMB_LAYER_POS_DEFAULT);
  node_ptr k = declare(again, "k", STT_INPUT_VAR);
  commit("again");
  EXPECT_EQ(BeEnc_name_to_index(enc, k), jIndex);
}

TEST_F(BeEncTest, BitsOfScalarVariablesComeFromTheBooleanLayer) {
  node_ptr b = declare(layer, "b", STT_STATE_VAR);
  node_ptr e = enum_var("e", {"red", "green", "blue"});
  // Only the scalar layer is named here; the Boolean layer holding the bits of e must follow by
  // itself.
  commit("model");
  const char* boolLayer = BoolEnc_scalar_layer_to_bool_layer(benc, "model");
  EXPECT_TRUE(BaseEnc_layer_occurs(BASE_ENC(enc), boolLayer));
  EXPECT_EQ(BeEnc_get_state_vars_num(enc), 3); // b, then the two bits of e
  EXPECT_EQ(logical(untimed(b)), 0);
  EXPECT_EQ(BeEnc_name_to_untimed(enc, e), nullptr); // scalars have no circuit variable
  for (int k = 0; k < 2; ++k) {
    be_ptr v = untimed(bit(e, k));
    // The test stops here on null, since the next check would pass the pointer on to the encoder.
    ASSERT_NE(v, nullptr);
    EXPECT_TRUE(BeEnc_is_index_untimed_curr(enc, BeEnc_var_to_index(enc, v)));
    EXPECT_NE(untimed(next(bit(e, k))), nullptr);
  }
  // Removing the scalar layer must take its Boolean layer along, or the bits of e would stay
  // behind as variables.
  BaseEnc_remove_layer(BASE_ENC(enc), "model");
  EXPECT_EQ(BeEnc_get_vars_num(enc), 0);
  EXPECT_FALSE(BaseEnc_layer_occurs(BASE_ENC(enc), boolLayer));
  EXPECT_EQ(untimed(bit(e, 0)), nullptr);
}

TEST_F(BeEncTest, NoStateVariablesMeansNoNextBlock) {
  declare(layer, "i", STT_INPUT_VAR);
  commit("model");
  EXPECT_EQ(BeEnc_get_first_untimed_var_index(enc, BE_VAR_TYPE_NEXT), -1);
  EXPECT_EQ(BeEnc_get_first_untimed_var_index(enc, BE_VAR_TYPE_CURR | BE_VAR_TYPE_FROZEN), -1);
  EXPECT_NE(BeEnc_get_first_untimed_var_index(enc, BE_VAR_TYPE_INPUT), -1);
}

TEST_F(BeEncTest, IndexOfWhatIsNoVariableIsAnErrorNotACrash) {
  node_ptr x = declare(layer, "x", STT_STATE_VAR);
  commit("model");
  ErrorMgr_ptr errors = TesselEnv_errors(env);
  // Two ways of not being a variable: a name that was never declared, and an expression over one
  // that was.
  for (node_ptr n : {name("undeclared"), NodeMgr_find_node(nodes, NOT, x, Nil)}) {
    int index = 0;
    // A nonzero result means that the body was left through an error.
    EXPECT_NE(ErrorMgr_protect(errors, [&] { index = BeEnc_name_to_index(enc, n); }), 0);
  }
  // The encoder has to stay usable after the errors, so an ordinary lookup is tried last.
  EXPECT_EQ(BeEnc_name_to_index(enc, x), BeEnc_var_to_index(enc, untimed(x)));
}

} // namespace
