// The model manager on small systems: what init refuses, how new names are
// made, inputs and the next/current forms, the constraints it adds, its
// caches and features, and the witness-builder chain.
#include "qrx/ic3/model/ModelManager.h"

#include "qrx_ic3/ic3_fixture.h"

#include <gtest/gtest.h>

namespace {

using qrx::TheoryLit;
using qrx::ic3::ModelManager;
using qrx::ic3::Property;
using qrx::ic3::TransitionSystem;
using qrx::ic3::Verdict;
using qrx::ic3::Witness;
using qrx_ic3_test::message_of;

using qrx_ic3_test::Counter;

// Each case builds its property through a function of the fixture, because terms belong to the
// term manager of the Counter they are made in and a fresh Counter serves each case.
TEST(ModelManager, InitRefusesInputsNextsAndUnknownVariables) {
  struct Case {
    const char* what;
    std::function<const qrx::Term_*(Counter&)> property;
    std::string message;
  } cases[] = {
      {"input", [](Counter& c) { return c.leq(c.u, c.x); },
       "init and properties can't contain inputs: u"},
      {"next", [](Counter& c) { return c.leq(c.xn, c.x); },
       "init and properties can't contain nexts"},
      {"unknown", [](Counter& c) { return c.leq(c.ivar("z"), c.x); },
       "unknown variable in init or properties"},
      {"good", [](Counter& c) { return c.leq(c.num(0), c.x); }, "(no error)"},
  };
  for (const Case& k : cases) {
    Counter c;
    // add_property takes the bad term without complaint; the refusal comes from init, which is why
    // only init runs inside message_of.
    c.ts.add_property(k.property(c), Property::INVAR);
    EXPECT_EQ(message_of([&] { c.m.init(c.ts); }), k.message) << k.what;
  }
  // The same rule for the init formula: u in an init constraint gives the same message as u in a
  // property.
  Counter c;
  c.ts.add_init(c.leq(c.u, c.num(3)));
  EXPECT_EQ(message_of([&] { c.m.init(c.ts); }), "init and properties can't contain inputs: u");
}

TEST(ModelManager, NextAndCurAreCachedUntilTheStateVariablesChange) {
  Counter c;
  c.ts.add_property(c.leq(c.num(0), c.x), Property::INVAR);
  c.m.init(c.ts);
  const qrx::Term_* y = c.ivar("y");
  const qrx::Term_* f = c.leq(c.x, y);
  // Terms are compared by pointer here and below, so these checks rely on the term manager
  // returning the same term for the same construction.
  EXPECT_EQ(c.m.next(f), c.leq(c.xn, y));
  EXPECT_EQ(c.m.next(f), c.m.next(f));
  EXPECT_EQ(c.m.cur(c.leq(c.xn, y)), f);
  // y becomes a state variable: the cached answers mentioned it unchanged.
  const qrx::Term_* yn = c.ivar("y.next");
  // By now next has answered f with x.next <= y. With y paired to y.next that answer is out of
  // date, so adding the pair has to drop what was remembered in both directions.
  c.m.add_state_var(y, yn);
  EXPECT_EQ(c.m.next(f), c.leq(c.xn, yn));
  EXPECT_EQ(c.m.cur(c.leq(c.xn, yn)), f);
}

TEST(ModelManager, InitFindsInputsAndPairsTheCopies) {
  Counter c;
  const qrx::Term_* w = c.ivar("w");
  // Neither w nor u is declared as a state variable or a copy; init finds them as inputs because
  // they occur in the transition formula.
  c.ts.add_trans(c.leq(w, c.u));
  c.ts.add_property(c.leq(c.num(0), c.x), Property::INVAR);
  c.m.init(c.ts);
  ASSERT_EQ(c.m.inputs().size(), 2u);
  EXPECT_EQ(c.m.inputs()[0], c.u); // ascending by identifier
  EXPECT_EQ(c.m.inputs()[1], w);
  EXPECT_TRUE(c.m.is_inputvar(c.u));
  EXPECT_TRUE(c.m.is_statevar(c.x));
  EXPECT_TRUE(c.m.is_nextstatevar(c.xn));
  EXPECT_EQ(c.m.next_var(c.x), c.xn);
  EXPECT_EQ(c.m.cur_var(c.xn), c.x);
  // An input has no next copy, so next and cur exchange only x and x.next and leave u where it is.
  EXPECT_EQ(c.m.next(c.leq(c.x, c.u)), c.leq(c.xn, c.u));
  EXPECT_EQ(c.m.cur(c.leq(c.xn, c.u)), c.leq(c.x, c.u));
  EXPECT_FALSE(c.m.is_boolean_only());
  // The same bits that a plain linear integer atom such as x <= 3 gets from extract_features.
  EXPECT_EQ(c.m.get_features(), 0x42u);
  // The first 38 characters end right after "la" (13 + 1 + 10 + 1 + 13), which leaves the size of
  // the transition formula out of the comparison.
  EXPECT_EQ(c.m.stats_str().substr(0, 38), "statevars = 1\ninputs = 2\ntheories = la");
}

TEST(ModelManager, NewNamesTakeTheSharedCounter) {
  qrx_ic3_test::Terms t;
  ModelManager m(&t.tm);
  // Given only a name, the manager wraps it as .{x}, so this variable does not collide with the
  // plain x made next.
  m.new_state_var("x");
  m.new_state_var(t.tm.get_bool_type(), "x");
  // Both names of the third pair are taken. The variable draws 2 from the counter and its copy
  // draws 3, giving x2 and x.next3, so the suffixes of a pair need not agree.
  m.new_state_var(t.tm.get_bool_type(), "x");
  std::vector<std::string> names;
  for (std::size_t i = 0; i < m.statevars().size(); ++i)
    names.push_back(m.statevars()[i]->get_symbol()->get_name() + " " +
                    m.nextstatevars()[i]->get_symbol()->get_name());
  ASSERT_EQ(names.size(), 3u);
  EXPECT_EQ(names[0], ".{x} .{x}.next");
  EXPECT_EQ(names[1], "x x.next");
  EXPECT_EQ(names[2], "x2 x.next3");
  // Being a state variable already is enough for a refusal, even though the proposed next copy is
  // new.
  EXPECT_EQ(message_of([&] { m.add_state_var(m.statevars()[1], t.bvar("fresh")); }),
            "variable already in the model");
  // x2 was generated above rather than asked for, yet it blocks an auxiliary variable of that name
  // all the same.
  EXPECT_EQ(message_of([&] { m.aux_var("x2", t.tm.get_bool_type()); }),
            "aux var clashing with model var");
}

TEST(ModelManager, ConstraintsAreCheckedAndStepsReplaced) {
  Counter c;
  c.m.init(c.ts);
  // The three flags say which kinds of variable the formula may contain. A variable the model does
  // not know, like z, is refused even with all three allowed.
  const struct {
    const qrx::Term_* f;
    bool states, inputs, nexts;
    std::string message;
  } cases[] = {
      {c.leq(c.ivar("z"), c.x), true, true, true, "unknown variable z in formula"},
      {c.leq(c.u, c.xn), true, false, true, "formula can't contain inputs"},
      {c.leq(c.x, c.xn), false, true, true, "formula can't contain state vars"},
      {c.leq(c.x, c.xn), true, true, false, "formula can't contain nexts"},
      {c.leq(c.x, c.plus(c.xn, c.u)), true, true, true, "(no error)"},
  };
  for (const auto& k : cases)
    EXPECT_EQ(message_of([&] { c.m.check_good(k.f, k.states, k.inputs, k.nexts); }), k.message);

  const qrx::Term_* init = c.m.get_init();
  c.m.add_init_constraint(c.leq(c.x, c.num(5)));
  // An init constraint is conjoined to what is there, unlike a step constraint, where the later
  // one wins.
  EXPECT_EQ(c.m.get_init(), c.land(init, c.leq(c.x, c.num(5))));
  c.m.add_step_constraint(c.leq(c.x, c.num(1)), 3);
  // A second constraint for step 3 replaces the first: the result is x <= 2, not the conjunction
  // with x <= 1.
  c.m.add_step_constraint(c.leq(c.x, c.num(2)), 3);
  EXPECT_EQ(c.m.get_step_constraint(3), c.leq(c.x, c.num(2)));
  EXPECT_EQ(c.m.get_largest_step(), 3);
  // Step constraints range over states, so an input is refused here just as check_good refuses it
  // when the inputs flag is off.
  EXPECT_EQ(message_of([&] { c.m.add_step_constraint(c.leq(c.u, c.num(2)), 1); }),
            "formula can't contain inputs");
}

TEST(ModelManager, StatePredicateAnswersDependOnTheInputFlag) {
  Counter c;
  c.m.init(c.ts);
  const qrx::Term_* f = c.leq(c.u, c.x);
  EXPECT_TRUE(c.m.is_state_predicate(f, true));
  EXPECT_FALSE(c.m.is_state_predicate(f, false));
  // Asked again after the opposite flag: an answer remembered for the term alone would now come
  // back as false.
  EXPECT_TRUE(c.m.is_state_predicate(f, true));
  // A next-state variable is not a state predicate under either flag, since the flag only admits
  // inputs.
  for (bool flag : {false, true})
    EXPECT_FALSE(c.m.is_state_predicate(c.xn, flag));
  EXPECT_TRUE(c.m.is_input_predicate(c.leq(c.u, c.num(1))));
  // The input u alone is not enough; the state variable x in the same atom rules it out.
  EXPECT_FALSE(c.m.is_input_predicate(f));
}

TEST(ModelManager, FeaturesNameTheTheories) {
  qrx_ic3_test::Terms t;
  ModelManager m(&t.tm);
  const qrx::Term_* x = t.ivar("x");
  const qrx::Term_* r = t.rvar("r");
  const qrx::Symbol* f =
      t.tm.make_symbol("f", t.tm.get_function_type({t.tm.get_int_type()}, t.tm.get_int_type()));
  // Bits add up over the parts of a term. x * x adds 0x100 to the 0x42 of integer x, while 2 * x
  // stays at 0x42 because one factor is a number. Applying f adds 0x4, and so does the sine, which
  // brings 0x200 as well.
  const struct {
    const qrx::Term_* term;
    unsigned bits;
  } cases[] = {
      {t.leq(x, t.num(3)), 0x42},
      {t.leq(r, t.num(3)), 0x82},
      {t.bvar("b"), 0},
      // integers without an integer variable: a range variable's bits
      {t.tm.make_equal(t.tm.make_term_ite(t.bvar("b"), t.num(1), t.num(-2)), t.num(1)), 0x42},
      {t.leq(t.tm.make_uninterpreted_function(f, {x}), t.num(0)), 0x46},
      {t.leq(t.tm.make_times(x, x), t.num(0)), 0x142},
      {t.leq(t.tm.make_times(t.num(2), x), t.num(0)), 0x42},
      {t.leq(t.tm.make_sin(r), t.num(0)), 0x286},
      {t.tm.make_bv_ult(t.var("v", t.tm.get_bv_type(4)), t.tm.make_bv_number(3, 4)), 0x8},
  };
  // extract_features works on the term alone: m has not been initialised and knows none of these
  // variables.
  for (const auto& k : cases)
    EXPECT_EQ(m.extract_features(k.term), k.bits) << k.term->to_str();
  EXPECT_TRUE(m.is_transcendental(m.get_cos_symbol()));
  // The cosine symbol is made once and handed out again, so symbols can be compared by pointer.
  EXPECT_EQ(m.get_cos_symbol(), m.get_cos_symbol());
  EXPECT_FALSE(m.is_transcendental(f));

  TransitionSystem ts(&t.tm);
  const qrx::Term_* b = t.bvar("b");
  ts.add_state_var(b, t.bvar("b.next"));
  ts.set_init(b);
  m.init(ts);
  // The report says bool although m has just examined integer, real and bit-vector terms:
  // extract_features leaves the model's own features alone.
  EXPECT_EQ(m.stats_str(), "statevars = 1\ninputs = 0\ntheories = bool\ntrans size = 1");
}

// The IC3 solvers of a model drop the theory solvers when it is Boolean
// only: variables and constraints added after init must clear that.
TEST(ModelManager, FeaturesFollowVariablesAndConstraintsAddedAfterInit) {
  qrx_ic3_test::Terms t;
  ModelManager m(&t.tm);
  TransitionSystem ts(&t.tm);
  const qrx::Term_* b = t.bvar("b");
  ts.add_state_var(b, t.bvar("b.next"));
  ts.set_init(b);
  m.init(ts);
  // Boolean variables and constraints added late keep the model Boolean only, with no feature bit
  // set.
  m.add_state_var(t.bvar("c"), t.bvar("c.next"));
  m.add_trans_constraint(t.lor(b, t.bvar("c")));
  EXPECT_TRUE(m.is_boolean_only());
  EXPECT_EQ(m.get_features(), 0u);
  const qrx::Term_* y = t.ivar("y");
  // Declaring the integer input is enough to clear the Boolean-only state, before any constraint
  // mentions y.
  m.add_input_var(y);
  EXPECT_FALSE(m.is_boolean_only());
  m.add_trans_constraint(t.leq(y, t.num(3)));
  EXPECT_EQ(m.get_features(), 0x42u);

  // A second manager starts from the same Boolean system and grows by a state variable and a
  // property, where the first grew by an input and a transition constraint.
  ModelManager m2(&t.tm);
  m2.init(ts);
  const qrx::Term_* z = t.ivar("z");
  m2.add_state_var(z, t.ivar("z.next"));
  EXPECT_FALSE(m2.is_boolean_only());
  m2.add_property(Property(t.leq(z, t.num(0)), Property::INVAR));
  EXPECT_EQ(m2.get_features(), 0x42u);
}

// Records its name in a shared log and drops the last step of a trace.
struct LoggingBuilder : qrx::ic3::PropertyWitnessBuilder {
  LoggingBuilder(std::string n, std::string* l) : name(std::move(n)), log(l) {}
  // The witness and the loop index are changed in place, so each builder in the chain works on
  // what the one before it left.
  bool build(ModelManager*, Property*, Witness& w, int& loop) override {
    *log += name;
    // pop_back on an empty vector is undefined, so an empty trace is left as it is.
    if (!w.empty()) w.pop_back();
    ++loop;
    return true;
  }
  std::string name;
  // Borrowed from the test, which hands one string to all three builders; the order of the letters
  // is the order of the calls.
  std::string* log;
};

TEST(ModelManager, WitnessesRunTheBuilderChainFromTheFront) {
  Counter c;
  c.ts.add_property(c.leq(c.num(0), c.x), Property::LIVENESS);
  c.m.init(c.ts);
  std::string log;
  // With false a builder goes to the end of the chain, with true to the front. a, then b, then c
  // in front makes the chain c, a, b, and hence the log "cab".
  c.m.add_witness_builder(new LoggingBuilder("a", &log), false);
  c.m.add_witness_builder(new LoggingBuilder("b", &log), false);
  c.m.add_witness_builder(new LoggingBuilder("c", &log), true);
  const qrx::Term_* atom = c.leq(c.x, c.num(0));
  // Four steps for three builders: each drops one, leaving 1, and each adds one to the loop index,
  // taking it from 0 to 3.
  Witness w{{TheoryLit(atom, false)}, {TheoryLit(atom, true)}, {}, {}};
  int loop = 0;
  c.m.set_witness(0, Verdict::VIOLATED, w, loop);
  EXPECT_EQ(log, "cab");
  EXPECT_EQ(w.size(), 1u);
  EXPECT_EQ(loop, 3);
  const Property& p = c.m.properties()[0];
  EXPECT_EQ(p.prop_status, Verdict::VIOLATED);
  ASSERT_NE(p.get_witness(), nullptr);
  // The property stores the trace as it stands after the chain has run, the same one the caller
  // finds in w.
  EXPECT_EQ(*p.get_witness(), w);
  EXPECT_EQ(p.loop_index, 3);
}

TEST(ModelManager, KzenoBoundsNeedALivenessPropertyWithARecord) {
  Counter c;
  c.ts.add_property(c.leq(c.num(0), c.x), Property::INVAR);
  c.ts.add_property(c.leq(c.num(0), c.x), Property::LIVENESS);
  c.m.init(c.ts);
  const qrx::Term_* bound = c.num(4);
  // Index 0 exists but is an invariant, and index 2 lies past the end; both get the same message.
  EXPECT_EQ(message_of([&] { c.m.set_kzeno_bound(0, bound); }), "bad property index");
  EXPECT_EQ(message_of([&] { c.m.set_kzeno_bound(2, bound); }), "bad property index");
  c.m.set_kzeno_bound(1, bound);
  EXPECT_EQ(c.m.get_klive_data(1).bound, bound);
  // A property added after init has no record to write the bound into.
  c.m.add_property(Property(c.leq(c.num(1), c.x), Property::LIVENESS));
  EXPECT_EQ(message_of([&] { c.m.set_kzeno_bound(2, bound); }), "bad property index");
  // Reading is more lenient than writing: an index with no record gives back an empty one instead
  // of an error.
  const ModelManager::KLiveData none = c.m.get_klive_data(7);
  EXPECT_EQ(none.counter, nullptr);
  EXPECT_EQ(none.bound, nullptr);
  EXPECT_FALSE(none.initialized);
  // The time variable must be among the model's state variables; u is an input.
  EXPECT_EQ(message_of([&] { c.m.set_kzeno_time_var(c.u); }),
            "time var should be a state variable");
}

} // namespace
