// Transition systems as front ends fill them: the visible sets follow every
// adding operation and keep what the removing ones drop; property copies
// keep the witness and start a fresh loop index.
#include "qrx/ic3/model/TransitionSystem.h"

#include <gtest/gtest.h>

namespace {

using qrx::TheoryLit;
using qrx::ic3::Property;
using qrx::ic3::TransitionSystem;
using qrx::ic3::Verdict;

TEST(TransitionSystem, VisibleSetsFollowEveryAddition) {
  qrx::TermManager tm;
  const qrx::Type* real = tm.get_real_type();
  const qrx::Term_* x = tm.make_constant(tm.make_symbol("x", real));
  const qrx::Term_* xn = tm.make_constant(tm.make_symbol("x.next", real));
  const qrx::Term_* y = tm.make_constant(tm.make_symbol("y", real));
  const qrx::Symbol* f = tm.make_symbol("f", tm.get_function_type({real}, real));
  // The application f(y) counts as a visible variable in its own right, next to y and the function
  // symbol f.
  const qrx::Term_* fy = tm.make_uninterpreted_function(f, {y});

  TransitionSystem ts(&tm);
  EXPECT_EQ(ts.get_init(), tm.get_true_term());
  EXPECT_EQ(ts.get_trans(), tm.get_true_term());
  EXPECT_TRUE(ts.get_visible_vars().empty());

  ts.add_state_var(x, xn);
  ts.add_state_var(x, xn);
  // One pair gives two entries, x and its copy; declaring it again adds nothing.
  EXPECT_EQ(ts.get_statevars().size(), 2u);
  EXPECT_EQ(ts.get_visible_vars().size(), 2u);

  const qrx::Term_* init = tm.make_leq(x, y);
  ts.add_init(init);
  EXPECT_EQ(ts.get_init(), tm.make_and(tm.get_true_term(), init));
  ts.add_property(tm.make_leq(fy, x), Property::INVAR);
  EXPECT_EQ(ts.get_visible_vars().count(y), 1u);
  EXPECT_EQ(ts.get_visible_vars().count(fy), 1u);
  EXPECT_EQ(ts.get_visible_functions().count(f), 1u);

  ts.remove_properties();
  EXPECT_TRUE(ts.get_properties().empty());
  // f(y) occurred only in the removed property, so finding it here shows the set is not computed
  // afresh. y would prove nothing, as the init formula still contains it.
  EXPECT_EQ(ts.get_visible_vars().count(fy), 1u);
}

TEST(TransitionSystem, PropertyCopiesKeepTheWitnessNotTheLoop) {
  qrx::TermManager tm;
  const qrx::Term_* p = tm.make_constant(tm.make_symbol("p", tm.get_bool_type()));
  Property a(p, Property::LIVENESS);
  EXPECT_EQ(a.prop_status, Verdict::UNKNOWN);
  EXPECT_EQ(a.get_witness(), nullptr);
  a.set_witness({{TheoryLit(p, true)}, {TheoryLit(p, false)}}, 3);

  // The copy gets a witness of its own with equal content, but its loop index starts again at -1.
  Property copy(a);
  ASSERT_NE(copy.get_witness(), nullptr);
  EXPECT_EQ(*copy.get_witness(), *a.get_witness());
  EXPECT_NE(copy.get_witness(), a.get_witness());
  EXPECT_EQ(copy.loop_index, -1);

  Property assigned(p, Property::INVAR);
  // Assignment differs from copy construction: it takes over the loop index 3 along with the kind.
  assigned = a;
  EXPECT_EQ(assigned.loop_index, 3);
  EXPECT_EQ(assigned.prop_kind, Property::LIVENESS);
  // Assigning from a property without a witness drops the one held so far.
  assigned = Property(p, Property::INVAR);
  EXPECT_EQ(assigned.get_witness(), nullptr);
}

} // namespace
