// The rewrites of a model and their witness builders, on small systems:
// what each adds, when it does nothing, how constraints see the reset
// state, how witnesses come back, and the conversion to a plain system.
#include "qrx/ic3/model/ModelManager.h"
#include "qrx/ic3/model/TermCollectors.h"

#include "qrx/ic3/unroll/Unroller.h"
#include "qrx_ic3/ic3_fixture.h"
#include "qrx_ic3/ic3_z3.h"

#include <gtest/gtest.h>

namespace {

using qrx::TheoryLit;
using qrx::ic3::ModelManager;
using qrx::ic3::Property;
using qrx::ic3::TransitionSystem;
using qrx::ic3::Verdict;
using qrx::ic3::Witness;
using qrx_ic3_test::Counter;
using qrx_ic3_test::message_of;

// Counts builders along their next links. A rewrite that changed the model shows up as a longer
// chain, and one that did nothing leaves the length as it was.
std::size_t chain_length(const ModelManager& m) {
  std::size_t n = 0;
  for (auto* b = m.get_witness_builders(); b != nullptr; b = b->next)
    ++n;
  return n;
}

TEST(ModelRewrites, InitialResetPutsAStateBeforeInit) {
  Counter c;
  const qrx::Term_* p = c.leq(c.num(0), c.x);
  c.ts.add_property(p, Property::INVAR);
  c.ts.add_property(p, Property::LIVENESS);
  c.m.init(c.ts);
  // Kept from before the rewrite, because the new transition formula contains the old one as its
  // last part.
  const qrx::Term_* trans = c.m.get_trans();
  c.m.add_initial_reset();
  const qrx::Term_* r = c.m.get_reset_var();
  ASSERT_NE(r, nullptr);
  EXPECT_EQ(r->get_symbol()->get_name(), ".reset");
  EXPECT_TRUE(c.m.is_statevar(r));
  EXPECT_EQ(c.m.get_init(), r);
  // The reset state satisfies only r and says nothing of x, so an invariant has to be weakened to
  // r or p to hold there. The liveness property stays as it was.
  EXPECT_EQ(c.m.properties()[0].term, c.lor(r, p));
  EXPECT_EQ(c.m.properties()[1].term, p);
  EXPECT_EQ(c.m.get_property_premise(), r);
  // Three parts: r is false after every step; a step out of the reset state lands where x = 0
  // holds; any other step obeys the old transition formula. A run is thus the reset state, then an
  // initial state, then ordinary steps.
  const qrx::Term_* expected =
      c.land(c.lnot(c.m.next(r)),
             c.land(c.lor(c.lnot(r), c.land(c.m.next(c.eq(c.x, c.num(0))), c.tm.get_true_term())),
                    c.lor(r, trans)));
  EXPECT_EQ(c.m.get_trans(), expected);
  EXPECT_EQ(chain_length(c.m), 1u);
  c.m.add_initial_reset(); // once only
  EXPECT_EQ(chain_length(c.m), 1u);

  // Constraints added afterwards leave the reset state free.
  const qrx::Term_* f = c.leq(c.x, c.num(9));
  const qrx::Term_* before = c.m.get_trans();
  c.m.add_trans_constraint(f);
  // The constraint is guarded by r, so it does not restrict the step that leaves the reset state.
  EXPECT_EQ(c.m.get_trans(), c.land(before, c.lor(r, f)));
  c.m.add_init_constraint(f);
  // The init formula has to stay exactly r. A late init constraint moves into the transition
  // formula instead, as a demand on the state reached from the reset state.
  EXPECT_EQ(c.m.get_init(), r);
  EXPECT_EQ(c.m.get_trans(), c.land(c.land(before, c.lor(r, f)), c.lor(c.lnot(r), c.m.next(f))));
  // The two rewrites exclude each other in this order: once the reset variable is set by
  // add_initial_reset, make_functional throws.
  EXPECT_EQ(message_of([&] { c.m.make_functional(); }),
            "initial reset detected, can't make functional");
}

TEST(ModelRewrites, InitialResetNeedsATheoryInInit) {
  qrx_ic3_test::Terms t;
  const qrx::Term_* b = t.bvar("b");
  TransitionSystem ts(&t.tm);
  ts.add_state_var(b, t.bvar("b.next"));
  ts.set_init(t.lnot(b));
  ModelManager m(&t.tm);
  m.init(ts);
  // The init formula here is purely Boolean, so the call leaves the model untouched: no reset
  // variable, no new init, no builder.
  m.add_initial_reset();
  EXPECT_EQ(m.get_reset_var(), nullptr);
  EXPECT_EQ(m.get_init(), t.lnot(b));
  EXPECT_EQ(chain_length(m), 0u);
}

TEST(ModelRewrites, InitialResetWitnessesLoseTheResetState) {
  Counter c;
  c.ts.add_property(c.leq(c.num(0), c.x), Property::LIVENESS);
  c.m.init(c.ts);
  c.m.add_initial_reset();
  const qrx::Term_* r = c.m.get_reset_var();
  const qrx::Term_* a = c.leq(c.x, c.num(1));
  // The second argument of TheoryLit negates, so pa is the atom itself and na its negation; pr and
  // nr are the same for the reset variable.
  const TheoryLit pa(a, false), na(a, true), pr(r, false), nr(r, true);
  // A counterexample loses its first step and every literal over r, and its loop index drops by
  // one (2 to 1) unless it is -1, which stays. A proof is read as clauses with r false: {nr, pa}
  // is true and disappears, while {pr, na} shrinks to {na}.
  const struct {
    Verdict status;
    Witness in;
    int loop_in;
    Witness out;
    int loop_out;
  } cases[] = {
      {Verdict::VIOLATED, {{pr}, {nr, pa}, {nr, na}}, 2, {{pa}, {na}}, 1},
      {Verdict::VIOLATED, {{pr}, {nr, pa}, {nr, na}}, -1, {{pa}, {na}}, -1},
      {Verdict::HOLDS, {{nr, pa}, {pr, na}, {na}}, -1, {{na}, {na}}, -1},
      {Verdict::HOLDS, {{pr, pa}}, -1, {{pa}}, -1},
  };
  for (const auto& k : cases) {
    // set_witness rewrites its arguments, so each case works on copies of the constant table.
    Witness w = k.in;
    int loop = k.loop_in;
    c.m.set_witness(0, k.status, w, loop);
    EXPECT_EQ(w, k.out);
    EXPECT_EQ(loop, k.loop_out);
    EXPECT_EQ(*c.m.properties()[0].get_witness(), k.out);
  }
}

TEST(ModelRewrites, SimplePropertyIsOneStateVariable) {
  Counter c;
  const qrx::Term_* p = c.leq(c.num(0), c.x);
  const qrx::Term_* b = c.bvar("b");
  c.ts.add_state_var(b, c.bvar("b.next"));
  c.ts.add_property(p, Property::INVAR);
  c.ts.add_property(b, Property::INVAR);
  c.m.init(c.ts);
  // Property 1 is already the single state variable b, so nothing is rewritten and no builder is
  // added.
  c.m.make_simple_property(1);
  EXPECT_EQ(c.m.properties()[1].term, b);
  EXPECT_EQ(chain_length(c.m), 0u);

  const qrx::Term_* init = c.m.get_init();
  c.m.make_simple_property(0);
  // The property term is now a new state variable named after the property's index, and the init
  // formula ties it to p.
  const qrx::Term_* v = c.m.properties()[0].term;
  EXPECT_EQ(v->get_symbol()->get_name(), ".prop0");
  EXPECT_TRUE(c.m.is_statevar(v));
  EXPECT_EQ(c.m.get_init(), c.land(init, c.tm.make_iff(v, p)));
  // In a proof the variable is replaced by p with its sign kept, and other literals pass through.
  Witness inv{{TheoryLit(v, false)}, {TheoryLit(v, true), TheoryLit(b, false)}};
  int loop = -1;
  c.m.set_witness(0, Verdict::HOLDS, inv, loop);
  EXPECT_EQ(inv, (Witness{{TheoryLit(p, false)}, {TheoryLit(p, true), TheoryLit(b, false)}}));
  // In a counterexample the literal over the variable is dropped instead, leaving only b.
  Witness cex{{TheoryLit(v, false), TheoryLit(b, true)}};
  c.m.set_witness(0, Verdict::VIOLATED, cex, loop);
  EXPECT_EQ(cex, (Witness{{TheoryLit(b, true)}}));
}

TEST(ModelRewrites, FunctionalFormTakesEveryNextStateFromAnInput) {
  Counter c;
  const qrx::Term_* p = c.leq(c.num(0), c.x);
  c.ts.add_property(p, Property::INVAR);
  c.m.init(c.ts);
  c.m.make_functional();
  EXPECT_TRUE(c.m.is_functional());
  EXPECT_NE(c.m.get_features() & 0x20u, 0u);
  // make_functional sets the reset variable too. That is what turns the later add_initial_reset
  // into a no-op.
  const qrx::Term_* s = c.m.get_reset_var();
  ASSERT_NE(s, nullptr);
  const qrx::Term_* premise = c.m.get_property_premise();
  // The invariant is weakened by the premise, so it is required only in states where the premise
  // is false.
  EXPECT_EQ(c.m.properties()[0].term, c.lor(premise, p));
  ASSERT_EQ(c.m.inputs().size(), 2u);
  // The new input is named after the state variable x, and it joins u, which was there before.
  EXPECT_EQ(c.m.inputs()[1]->get_symbol()->get_name(), ".inputx");
  EXPECT_EQ(c.m.statevars().size(), 3u); // x, .reset, .valid
  c.m.make_functional();                 // already so
  c.m.add_initial_reset();               // the reset variable is set
  EXPECT_EQ(c.m.statevars().size(), 3u);

  const qrx::Term_* a = c.leq(c.x, c.num(2));
  // The first step is the reset state and goes away. From the second the literals over the reset
  // variable and the premise are removed, leaving one step with x <= 2.
  Witness cex{{TheoryLit(s, false), TheoryLit(premise, false)},
              {TheoryLit(s, true), TheoryLit(premise, true), TheoryLit(a, false)}};
  int loop = -1;
  c.m.set_witness(0, Verdict::VIOLATED, cex, loop);
  EXPECT_EQ(cex, (Witness{{TheoryLit(a, false)}}));
}

TEST(ModelRewrites, TermItesBecomeStateVariablesKeptWithTheirCopies) {
  qrx_ic3_test::Terms t;
  // Pairs declared so that the copies' identifiers run the other way round.
  const qrx::Term_* y = t.ivar("y");
  const qrx::Term_* xn = t.ivar("x.next");
  const qrx::Term_* x = t.ivar("x");
  const qrx::Term_* yn = t.ivar("y.next");
  TransitionSystem ts(&t.tm);
  ts.add_state_var(x, xn);
  ts.add_state_var(y, yn);
  ts.set_init(t.eq(x, t.num(0)));
  const qrx::Term_* ite = t.ite(t.leq(x, y), y, x);
  ts.set_trans(t.land(t.eq(xn, ite), t.eq(yn, y)));
  // One if-then-else sits in the transition formula and another in the property, so both places
  // have to be rewritten.
  ts.add_property(t.leq(t.ite(t.leq(x, t.num(0)), t.num(0), x), y), Property::INVAR);
  ModelManager m(&t.tm);
  m.init(ts);
  m.remove_ites();
  ASSERT_GT(m.statevars().size(), 2u);
  EXPECT_EQ(chain_length(m), 1u);
  // Identifiers rise in the order y, x.next, x, y.next. Sorting variables and copies separately
  // would set y, x against x.next, y.next and pair y with x.next, so each copy has to move with
  // its variable.
  for (std::size_t i = 0; i < m.statevars().size(); ++i) {
    EXPECT_EQ(m.next_var(m.statevars()[i]), m.nextstatevars()[i]) << i;
    if (i > 0) {
      EXPECT_LT(m.statevars()[i - 1]->get_id(), m.statevars()[i]->get_id());
    }
  }
  // The encoder's constants go back to the if-then-else they stand for.
  const qrx::Term_* e = nullptr;
  // Whichever variable is neither x nor y came from the rewrite; if there are several, the last
  // one is taken, and any of them would do.
  for (const qrx::Term_* v : m.statevars())
    if (v != x && v != y) e = v;
  ASSERT_NE(e, nullptr);
  Witness w{{TheoryLit(t.leq(e, t.num(1)), true)}};
  int loop = -1;
  m.set_witness(0, Verdict::VIOLATED, w, loop);
  ASSERT_EQ(w.size(), 1u);
  const qrx::Term_* back = w[0][0].atom();
  // Only the atom is rewritten; the sign of the literal must survive the way back.
  EXPECT_TRUE(w[0][0].negated());
  std::vector<const qrx::Term_*> vars;
  // The rewritten atom may mention only the variables of the original system, not the ones
  // remove_ites made.
  qrx::ic3::collect_vars(t.tm, {back}, vars);
  for (const qrx::Term_* v : vars)
    EXPECT_TRUE(v == x || v == y) << v->to_str();

  Counter plain;
  plain.m.init(plain.ts);
  // Without an if-then-else to remove, neither a variable nor a builder is added.
  plain.m.remove_ites();
  EXPECT_EQ(plain.m.statevars().size(), 1u);
  EXPECT_EQ(chain_length(plain.m), 0u);
}

TEST(ModelRewrites, KLivenessCountsTheFailingStates) {
  Counter c;
  const qrx::Term_* p = c.leq(c.num(0), c.x);
  c.ts.add_property(p, Property::LIVENESS);
  c.m.init(c.ts);
  // Two refusals before the real setup: an index past the end, and k-zeno asked for without a
  // bound. Neither marks the property as set up, or the call further down would fail.
  EXPECT_EQ(message_of([&] { c.m.setup_klive(1, false, false); }), "invalid klive property index");
  EXPECT_EQ(message_of([&] { c.m.setup_klive(0, true, false); }),
            "no kzeno bound for the property");
  const qrx::Term_* init = c.m.get_init();
  c.m.setup_klive(0, false, false);
  ASSERT_EQ(c.m.statevars().size(), 2u);
  const qrx::Term_* k = c.m.statevars()[1];
  // The counter is named after the identifier of the property's term, not after its index.
  EXPECT_EQ(k->get_symbol()->get_name(), ".{kz-K}" + std::to_string(p->get_id()));
  EXPECT_EQ(qrx::TermManager::type_of(k), c.tm.get_real_type());
  // The counter starts at 0, so the initial state itself is not yet counted.
  EXPECT_EQ(c.m.get_init(), c.land(init, c.eq(k, c.num(0))));
  const ModelManager::KLiveData d = c.m.get_klive_data(0);
  EXPECT_EQ(d.counter, k);
  EXPECT_TRUE(d.initialized);
  EXPECT_EQ(d.time_copy, nullptr);
  // Unlike the reset rewrite, which ignores a second call, a repeated setup is an error.
  EXPECT_EQ(message_of([&] { c.m.setup_klive(0, false, false); }),
            "klive data already initialized for property");
}

TEST(ModelRewrites, KLivenessCounterCountsWhatZ3Sees) {
  // x' = x + 1 from 0: x >= 3 fails in the states of steps 0, 1 and 2.
  Counter c;
  c.ts.set_trans(c.eq(c.xn, c.plus(c.x, c.num(1))));
  c.ts.add_property(c.leq(c.num(3), c.x), Property::LIVENESS);
  c.m.init(c.ts);
  c.m.setup_klive(0, false, false);
  const qrx::Term_* k = c.m.get_klive_data(0).counter;
  qrx::ic3::Unroller un(&c.m);
  // The path starts with only the init formula at step 0 and grows by one transition per round.
  const qrx::Term_* path = un.at_time(c.m.get_init(), 0);
  for (int step = 0; step < 5; ++step) {
    // The counter at a step tells how many earlier states failed: 0, 1, 2, 3 and then 3 again at
    // step 4, because x = 3 at step 3 satisfies the property.
    const int failed = step < 3 ? step : 3;
    // Asks for a path on which the counter has some other value; the expected 0 says there is
    // none.
    EXPECT_EQ(qrx_ic3_test::z3_solve(
                  c.tm, c.land(path, c.lnot(un.at_time(c.eq(k, c.num(failed)), step)))),
              0)
        << step;
    // Extended only after the query, so the check at step n sees exactly n transitions.
    path = c.land(path, un.at_time(c.m.get_trans(), step));
  }
}

TEST(ModelRewrites, KZenoNeedsATimeVariable) {
  Counter c(true);
  c.ts.add_property(c.leq(c.num(0), c.x), Property::LIVENESS);
  c.m.init(c.ts);
  // The bound is given, so the setup gets past that check and stops at the time variable.
  c.m.set_kzeno_bound(0, c.num(2));
  EXPECT_EQ(message_of([&] { c.m.setup_klive(0, true, true); }), "no kzeno time variable");
  // A setup that throws must not leave the record marked as initialised.
  EXPECT_FALSE(c.m.get_klive_data(0).initialized);
}

TEST(ModelRewrites, KZenoSamplesTheTimeAndTheBound) {
  Counter c(true);
  const qrx::Term_* time = c.rvar("time");
  const qrx::Term_* d = c.rvar("d");
  c.ts.add_state_var(time, c.rvar("time.next"));
  c.ts.add_state_var(d, c.rvar("d.next"));
  const qrx::Term_* p = c.leq(c.num(0), c.x);
  c.ts.add_property(p, Property::LIVENESS);
  // The second property is a different term with its own identifier, so its variables get
  // different names from those of the first.
  c.ts.add_property(c.lnot(p), Property::LIVENESS);
  c.ts.set_kzeno_time_var(time);
  c.ts.add_kzeno_bound(0, c.plus(d, c.num(1)));
  c.m.init(c.ts);
  const std::string n = std::to_string(p->get_id());
  c.m.setup_klive(0, true, false);
  const ModelManager::KLiveData k = c.m.get_klive_data(0);
  ASSERT_NE(k.time_copy, nullptr);
  EXPECT_EQ(k.time_copy->get_symbol()->get_name(), ".{kz-T}" + n);
  ASSERT_NE(k.bound_var, nullptr);
  EXPECT_EQ(k.bound_var->get_symbol()->get_name(), ".{kz-B}" + n);
  EXPECT_EQ(k.reset_condition->get_symbol()->get_name(), ".{kz-T-set}" + n);
  EXPECT_EQ(k.step_var->get_symbol()->get_name(), ".{sv}");
  // The state variable d of the bound has been replaced by a copy named with the property's
  // identifier, so d + 1 is now that copy plus 1. The copy is looked up by name, as the record
  // does not expose it.
  const qrx::Term_* dc = c.m.get_term_manager()->make_constant(
      c.tm.get_signature()->get_symbol((".{kz-d}" + n).c_str()));
  EXPECT_EQ(k.bound, c.plus(dc, c.num(1)));

  // The converted system keeps the rewritten bound.
  TransitionSystem back(&c.m);
  ASSERT_EQ(back.get_kzeno_bounds().size(), 1u);
  EXPECT_EQ(back.get_kzeno_bounds()[0].second, k.bound);
  EXPECT_EQ(back.get_kzeno_time_var(), time);
  // The converted system also carries the state variables that the setup added.
  EXPECT_EQ(back.get_statevars().size(), c.m.statevars().size());

  // A bound may also be set on the manager after init; d is used here a second time, under the
  // other property.
  c.m.set_kzeno_bound(1, c.plus(d, c.num(2)));
  EXPECT_EQ(message_of([&] { c.m.setup_klive(1, true, true); }), "(no error)");
}

TEST(ModelRewrites, BoundsOverBadVariablesAreRefused) {
  for (int which : {0, 1}) {
    Counter c(true);
    const qrx::Term_* time = c.rvar("time");
    const qrx::Term_* flag = c.bvar("flag");
    c.ts.add_state_var(time, c.rvar("time.next"));
    c.ts.add_state_var(flag, c.bvar("flag.next"));
    // Puts u into the transition formula, so that the model knows it as an input when the bound is
    // examined.
    c.ts.add_trans(c.leq(c.u, c.num(1)));
    c.ts.add_property(c.leq(c.num(0), c.x), Property::LIVENESS);
    c.ts.set_kzeno_time_var(time);
    // Neither adding the bound nor init looks into it; setup_klive does. The second bound is
    // numeric as a whole but has the Boolean flag as its condition.
    c.ts.add_kzeno_bound(0, which == 0 ? c.plus(c.u, c.num(1)) : c.ite(flag, c.num(1), c.x));
    c.m.init(c.ts);
    EXPECT_EQ(message_of([&] { c.m.setup_klive(0, true, true); }),
              which == 0 ? "non-state var found in kzeno bound"
                         : "Boolean var found in kzeno bound");
  }
}

TEST(ModelRewrites, ConversionBackGivesAModelWithTheSameParts) {
  Counter c;
  const qrx::Term_* par = c.ivar("par");
  c.ts.add_state_var(par, c.ivar("par.next"));
  c.ts.add_parameter(par);
  c.ts.add_predicate(c.leq(c.x, par));
  c.ts.add_property(c.leq(c.num(0), c.x), Property::INVAR);
  c.ts.add_diverging_var_predicate(c.x, c.leq(c.x, c.num(3)));
  c.m.init(c.ts);
  // The reset rewrite comes first, so the conversion has to carry over a changed model: a new init
  // formula, a weakened property and an extra state variable.
  c.m.add_initial_reset();
  TransitionSystem back(&c.m);
  EXPECT_EQ(back.get_init(), c.m.get_init());
  EXPECT_EQ(back.get_trans(), c.m.get_trans());
  ASSERT_EQ(back.get_properties().size(), 1u);
  EXPECT_EQ(back.get_properties()[0].term, c.m.properties()[0].term);
  EXPECT_EQ(back.get_parameters(), c.m.parameters());
  EXPECT_EQ(back.get_predicates(), c.m.predicates());
  EXPECT_EQ(back.get_diverging_var_predicates().count(c.x), 1u);
  // The new manager shares the term manager, which lets the lists below be compared by pointer.
  ModelManager again(&c.tm);
  // init accepts the converted system, which shows that its init formula and properties are still
  // free of inputs and next-state variables.
  again.init(back);
  EXPECT_EQ(again.statevars(), c.m.statevars());
  EXPECT_EQ(again.inputs(), c.m.inputs());
}

} // namespace
