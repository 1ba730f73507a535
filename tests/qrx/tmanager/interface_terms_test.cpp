// Interface terms found in the atoms told to the theory manager over its
// real solvers, and their undoing by retraction and backtrack points.
#include "qrx/tmanager/tmanager_rig.h"

#include <gtest/gtest.h>

namespace {

using qrx::Configuration;
using qrx::Term_;
using qrx_test::ManagerRig;

// The interface bookkeeping, for comparing states.
struct Snapshot {
  std::size_t interface_terms, shared_consts, arg_positions, const_eqs, const_eqs_by_term, trail;
  explicit Snapshot(const qrx::TheoryManager& m)
      : interface_terms(m.get_interface_terms().size()),
        shared_consts(m.get_shared_consts().size()), arg_positions(m.get_arg_positions().size()),
        const_eqs(m.get_const_eqs().size()), const_eqs_by_term(m.get_const_eqs_by_term().size()),
        trail(m.interface_trail_size()) {}
  bool operator==(const Snapshot&) const = default;
};

struct Ints : ManagerRig {
  using ManagerRig::ManagerRig;
  const qrx::Type* Int = tm.get_int_type();
  const Term_* x = var("x", Int);
  const Term_* y = var("y", Int);
  const Term_* x1 = tm.make_plus(x, tm.make_number(1));
  // f(x + 1) = y: the sum is the linear solver's, the application the
  // E-graph's.
  const Term_* fx1 = app("f", {x1}, Int);
  const Term_* mixed = tm.make_equal(fx1, y);
};

TEST(InterfaceTerms, ArgumentOfAnotherGroupIsSharedAndUndoneByRetraction) {
  Ints rig;
  qrx::TheoryManager& m = *rig.manager;
  const Snapshot before(m);
  m.tell_atom(rig.mixed, 0);
  EXPECT_TRUE(m.is_interface_term(rig.x1));
  EXPECT_FALSE(m.is_interface_term(rig.fx1));
  EXPECT_FALSE(m.is_interface_term(rig.x));
  // f(x+1) = y counts for congruence: y is equated to an f application,
  // x+1 is f's first argument.
  const auto& pos = m.get_arg_positions();
  ASSERT_EQ(pos.count(rig.x1), 1u);
  EXPECT_EQ(pos.find(rig.x1)->second.count({rig.fx1->get_symbol(), 0}), 1u);
  ASSERT_EQ(pos.count(rig.y), 1u);
  EXPECT_EQ(pos.find(rig.y)->second.count({rig.fx1->get_symbol(), -1}), 1u);
  EXPECT_EQ(m.get_const_eqs().count(rig.mixed), 1u);

  // Walking it again finds everything in place and records nothing.
  const Snapshot once(m);
  m.update_interface_terms(rig.mixed);
  EXPECT_TRUE(Snapshot(m) == once);

  m.retract_atom(rig.mixed, 0);
  EXPECT_TRUE(Snapshot(m) == before);
  EXPECT_FALSE(m.is_interface_term(rig.x1));
}

TEST(InterfaceTerms, BacktrackPointRestoresTheBookkeeping) {
  Ints rig;
  qrx::TheoryManager& m = *rig.manager;
  const Term_* z = rig.var("z", rig.Int);
  const Term_* le = rig.tm.make_leq(rig.app("g", {z}, rig.Int), rig.x);
  m.tell_atom(rig.tm.make_leq(rig.x, rig.y), 0);
  const Snapshot before(m);
  m.push_backtrack_point();
  m.tell_atom(rig.mixed, 1);
  m.tell_atom(le, 2);
  // g(z) sits under the linear solver's atom: it is shared, and so is z.
  EXPECT_TRUE(m.is_interface_term(rig.app("g", {z}, rig.Int)));
  EXPECT_TRUE(m.is_interface_term(z));
  m.retract_atom(le, 2);
  m.retract_atom(rig.mixed, 1);
  m.pop_backtrack_point();
  EXPECT_TRUE(Snapshot(m) == before);

  // Without retraction, popping the point alone undoes the walks.
  m.push_backtrack_point();
  m.tell_atom(rig.mixed, 1);
  EXPECT_TRUE(m.is_interface_term(rig.x1));
  m.pop_backtrack_point();
  EXPECT_TRUE(Snapshot(m) == before);
}

TEST(InterfaceTerms, GroupMarksFlowThroughConstantEqualities) {
  Ints rig;
  qrx::TheoryManager& m = *rig.manager;
  const Term_* a = rig.var("a", rig.Int);
  const Term_* b = rig.var("b", rig.Int);
  const Term_* c = rig.var("c", rig.Int);
  const Term_* d = rig.var("d", rig.Int);
  m.tell_atom(rig.tm.make_equal(a, b), 0);
  m.tell_atom(rig.tm.make_equal(b, c), 1);
  EXPECT_EQ(m.get_const_eqs().size(), 2u);
  m.tell_atom(rig.tm.make_equal(rig.app("f", {a}, rig.Int), d), 2); // a under the E-graph
  for (const Term_* t : {a, b, c})
    EXPECT_FALSE(m.is_interface_term(t));
  const Term_* le = rig.tm.make_leq(rig.tm.make_plus(c, rig.tm.make_number(1)), d);
  m.tell_atom(le, 3); // c under the linear solver
  for (const Term_* t : {a, b, c})
    EXPECT_TRUE(m.is_interface_term(t)) << t->to_shallow_str();
  // Undoing the last atom takes the marks back.
  m.retract_atom(le, 3);
  for (const Term_* t : {a, b, c})
    EXPECT_FALSE(m.is_interface_term(t));
}

TEST(InterfaceTerms, NotCollectedWithoutBothGroups) {
  struct Case {
    const char* name;
    std::function<void(Configuration&)> setup;
  };
  const std::vector<Case> cases{
      {"only euf",
       [](Configuration& c) {
         c.theory.la.enabled = c.theory.bv.enabled = c.theory.fp.enabled = false;
         c.theory.arr.enabled = c.theory.na.enabled = false;
       }},
      {"no e-graph solver",
       [](Configuration& c) { c.theory.euf.enabled = c.theory.arr.enabled = false; }},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    Ints rig(k.setup);
    rig.logger.verbosity = 3;
    rig.manager->tell_atom(rig.mixed, 0);
    EXPECT_TRUE(rig.manager->get_interface_terms().empty());
    EXPECT_NE(rig.log_text.str().find("TMANAGER - theory combination not needed because some "
                                      "theory solvers are not enabled, not collecting interface "
                                      "terms"),
              std::string::npos);
  }
}

} // namespace
