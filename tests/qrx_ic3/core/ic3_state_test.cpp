// The IC3 state's pieces on their own: the literal order of cubes, frame
// cube subsumption with its signature, the text of cubes, proof
// obligations and their queue, and the state's solve with the approximate
// limit.
#include "qrx/ic3/core/IC3State.h"

#include "qrx/ic3/model/TransitionSystem.h"
#include "qrx/ic3/solver/IC3SolverFactory.h"
#include "qrx_ic3/ic3_fixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <sstream>

namespace {

using qrx::Term_;
using qrx::TheoryLit;
using qrx::ic3::Cube;
using qrx::ic3::FrameCube;
using qrx::ic3::ProofObligation;
using qrx::ic3::ProofObligationQueue;

struct Vars : qrx_ic3_test::SimplifyingTerms {
  // Boolean variables until two of them have ids equal modulo 32.
  Vars() {
    for (int i = 0; i < 40; ++i)
      v.push_back(bvar("v" + std::to_string(i)));
  }
  TheoryLit pos(int i) const { return TheoryLit(v[std::size_t(i)], false); }
  TheoryLit neg(int i) const { return TheoryLit(v[std::size_t(i)], true); }
  // Two variables, a before b, whose ids are equal modulo 32.
  std::pair<int, int> alias() const {
    for (int a = 0; a < 40; ++a)
      for (int b = a + 1; b < 40; ++b)
        if (v[std::size_t(a)]->get_id() % 32 == v[std::size_t(b)]->get_id() % 32) return {a, b};
    return {-1, -1};
  }
  std::vector<const Term_*> v;
};

FrameCube frame_cube(Cube c) {
  std::sort(c.begin(), c.end(), qrx::ic3::cube_lt);
  return FrameCube(c);
}

TEST(IC3State, CubeOrderIsTermIdThenPositiveFirst) {
  Vars x;
  EXPECT_TRUE(qrx::ic3::cube_lt(x.pos(0), x.neg(0)));
  EXPECT_FALSE(qrx::ic3::cube_lt(x.neg(0), x.pos(0)));
  EXPECT_FALSE(qrx::ic3::cube_lt(x.pos(0), x.pos(0)));
  EXPECT_TRUE(qrx::ic3::cube_lt(x.neg(0), x.pos(1)));
  EXPECT_TRUE(frame_cube({x.neg(3), x.pos(1), x.pos(3)}).debug_check_good());
  EXPECT_FALSE(FrameCube(Cube{x.pos(3), x.pos(1)}).debug_check_good());
  EXPECT_FALSE(FrameCube(Cube{x.pos(1), x.pos(1)}).debug_check_good());
}

TEST(IC3State, SubsumptionOfFrameCubes) {
  Vars x;
  const FrameCube empty;
  const FrameCube one = frame_cube({x.pos(2)});
  const FrameCube two = frame_cube({x.pos(2), x.neg(5)});
  const FrameCube other = frame_cube({x.neg(2), x.neg(5)});
  // The empty cube subsumes every cube, itself included.
  for (const FrameCube* c : {&empty, &one, &two, &other})
    EXPECT_TRUE(empty.subsumes(*c));
  EXPECT_TRUE(one.subsumes(two));
  EXPECT_TRUE(two.subsumes(two));
  // A cube never subsumes a shorter one.
  EXPECT_FALSE(two.subsumes(one));
  EXPECT_FALSE(one.subsumes(empty));
  EXPECT_FALSE(one.subsumes(other));
  EXPECT_FALSE(two.subsumes(other));

  // Ids equal modulo 32: the signatures of positive literals agree, the
  // literal search decides.
  const auto [a, b] = x.alias();
  ASSERT_GE(a, 0);
  const int other_var = a == 39 || b == 39 ? (a == 38 || b == 38 ? 37 : 38) : 39;
  const FrameCube fa = frame_cube({x.pos(a)});
  const FrameCube fb = frame_cube({x.pos(b), x.pos(other_var)});
  EXPECT_EQ(fa.abstraction & ~fb.abstraction, 0u);
  EXPECT_FALSE(fa.subsumes(fb));
  EXPECT_FALSE(frame_cube({x.neg(a)}).subsumes(frame_cube({x.pos(a), x.pos(other_var)})));
  // A literal and its negation have bits of their own: the signature alone
  // rejects a cube holding the other sign.
  EXPECT_NE(frame_cube({x.neg(a)}).abstraction & ~frame_cube({x.pos(a)}).abstraction, 0u);
  EXPECT_TRUE(fa.subsumes(frame_cube({x.pos(a), x.pos(b)})));
}

TEST(IC3State, TextOfCubesAndCubeLists) {
  Vars x;
  qrx::ic3::ModelManager m(&x.tm);
  EXPECT_EQ(qrx::ic3::cube2str(&m, {}), "[ ]");
  const std::string id0 = std::to_string(x.v[0]->get_id());
  const std::string id1 = std::to_string(x.v[1]->get_id());
  EXPECT_EQ(qrx::ic3::cube2str(&m, {x.pos(0), x.neg(1)}), "[ " + id0 + "{v0} ~" + id1 + "{v1} ]");
  std::vector<Cube> none;
  std::ostringstream a;
  a << qrx::ic3::outcubelist{&m, &none};
  EXPECT_EQ(a.str(), "[\n]");
  std::vector<Cube> two{{}, {x.pos(0)}};
  std::ostringstream b;
  b << qrx::ic3::outcubelist{&m, &two};
  EXPECT_EQ(b.str(), "[\n   [ ]\n   [ " + id0 + "{v0} ]\n]");
}

TEST(IC3State, ObligationQueueTakesTheLowestLevelThenTheNewest) {
  Cube c;
  ProofObligation root(&c, 3, 0);
  EXPECT_EQ(root.length(), 1u);
  ProofObligation a(&c, 2, 1), b(&c, 2, 2), d(&c, 1, 3), e(&c, 3, 4);
  a.next = &root;
  d.next = &a;
  EXPECT_EQ(d.length(), 3u);
  ProofObligationQueue q;
  for (ProofObligation* o : {&root, &a, &b, &d, &e})
    q.push(o);
  std::vector<ProofObligation*> order;
  while (!q.empty()) {
    order.push_back(q.top());
    q.pop();
  }
  EXPECT_EQ(order, (std::vector<ProofObligation*>{&d, &b, &a, &e, &root}));
}

// Counts the approximate and the exact calls of a solver.
class CountingSolver : public qrx::ic3::IC3SatSolver {
public:
  explicit CountingSolver(qrx::ic3::IC3SatSolver* inner) : inner_(inner) {}
  using qrx::ic3::IC3SatSolver::add_clause;
  TheoryLit new_var() override { return inner_->new_var(); }
  void add_formula(const Term_* f, TheoryLit l) override { inner_->add_formula(f, l); }
  const void* add_clause(const std::vector<TheoryLit>& lits) override {
    return inner_->add_clause(lits);
  }
  bool solve(const std::vector<TheoryLit>& as) override {
    ++exact;
    return inner_->solve(as);
  }
  qrx::lbool get_model_value(TheoryLit l) override { return inner_->get_model_value(l); }
  void get_unsat_core(qrx::hsh::HashSet<TheoryLit>& out) override { inner_->get_unsat_core(out); }
  void enable_model(bool on) override { model_enabled = on; }
  void reset_heuristics() override {}
  void begin_temp_clauses() override {}
  void end_temp_clauses() override {}
  void begin_perm_clauses() override {}
  void end_perm_clauses() override {}
  void begin_gc_clauses(TheoryLit) override {}
  const void* gc_mark_clause(const void* h, const std::vector<TheoryLit>*, bool) override {
    return h;
  }
  TheoryLit end_gc_clauses() override { return TheoryLit(); }
  bool add_preferred_for_branching(TheoryLit) override { return false; }
  qrx::lbool solve_approx(const std::vector<TheoryLit>& as, std::uint64_t limit) override {
    ++approx;
    last_limit = limit;
    return inner_->solve(as) ? 0 : 1;
  }
  bool build_smt_model() override { return false; }
  const Term_* get_smt_model_value(const Term_*) override { return nullptr; }
  void set_polarity_info(const Term_*, qrx::ic3::polarity::Polarity) override {}
  bool has_var(const Term_* t) override { return inner_->has_var(t); }
  void ensure_var(const Term_* t) override { inner_->ensure_var(t); }

  int exact = 0;
  int approx = 0;
  std::uint64_t last_limit = 0;
  bool model_enabled = false;

private:
  std::unique_ptr<qrx::ic3::IC3SatSolver> inner_;
};

TEST(IC3State, SolveUsesTheApproximateSolverOnlyWithALimit) {
  qrx_ic3_test::Counter c;
  c.ts.add_property(c.leq(c.num(0), c.x), qrx::ic3::Property::INVAR);
  c.m.init(c.ts);
  qrx::ic3::OptionsManager opts;
  qrx::ic3::IC3State st;
  st.opts = &opts;
  st.model = &c.m;
  auto* solver = new CountingSolver(
      qrx::ic3::IC3SolverFactory::get("quorix")->new_satsolver(&c.m, &opts, true, false));
  st.solver = solver;
  const TheoryLit l = solver->new_var();
  EXPECT_TRUE(st.solve({l}, true));
  EXPECT_EQ(solver->approx, 0);
  EXPECT_FALSE(solver->model_enabled);
  solver->add_clause(~l);
  EXPECT_FALSE(st.solve({l}, false));
  EXPECT_TRUE(solver->model_enabled);
  EXPECT_EQ(solver->exact, 2);
  opts.ic3core.solve_approx_limit = 1000;
  EXPECT_FALSE(st.solve({l}, true));
  EXPECT_TRUE(st.solve({}, false));
  EXPECT_EQ(solver->approx, 1);
  EXPECT_EQ(solver->last_limit, 1000u);
  EXPECT_EQ(solver->exact, 3);
  EXPECT_EQ(st.num_solve_calls, 4);
  EXPECT_EQ(st.num_solve_sat_calls, 2);
  EXPECT_EQ(st.num_solve_unsat_calls, 2);
}

// The level-0 answers read from an initial formula that is a cube: a cube
// meets it unless a literal contradicts it (or the cube contradicts
// itself); a literal over an input, an initial formula that is no cube,
// and a state that does not ask for it leave the answer to the solver (2).
TEST(IC3State, AnInitialCubeAnswersLevelZeroQueries) {
  qrx_ic3_test::Terms t;
  const Term_* a = t.bvar("a");
  const Term_* b = t.bvar("b");
  const Term_* c = t.bvar("c");
  const Term_* in = t.bvar("in");
  auto model_with = [&](const Term_* init) {
    qrx::ic3::TransitionSystem ts(&t.tm);
    ts.add_state_var(a, t.bvar("a.next"));
    ts.add_state_var(b, t.bvar("b.next"));
    ts.add_state_var(c, t.bvar("c.next"));
    ts.set_init(init);
    ts.set_trans(t.tm.make_iff(t.bvar("a.next"), in));
    ts.add_property(a, qrx::ic3::Property::INVAR);
    auto m = std::make_unique<qrx::ic3::ModelManager>(&t.tm);
    m->init(ts);
    return m;
  };
  auto lit = [](const Term_* v, bool negated) { return TheoryLit(v, negated); };
  auto answer = [&](qrx::ic3::ModelManager* m, bool asked, Cube cube) {
    qrx::ic3::IC3State st;
    st.model = m;
    st.init_as_cube = asked;
    st.read_init_cube();
    std::sort(cube.begin(), cube.end(), qrx::ic3::cube_lt);
    return static_cast<int>(st.cube_meets_init(cube));
  };
  auto cube_init = model_with(t.land(a, t.land(t.lnot(b), t.tm.get_true_term())));
  const struct {
    Cube cube;
    int expected;
  } cases[] = {
      {{lit(a, false)}, 1},
      {{lit(a, true)}, 0},
      {{lit(b, false), lit(c, false)}, 0},
      {{lit(a, false), lit(b, true), lit(c, true)}, 1},
      {{lit(c, false), lit(c, true)}, 0},
      {{lit(a, false), lit(in, false)}, 2},
  };
  for (const auto& k : cases)
    EXPECT_EQ(answer(cube_init.get(), true, k.cube), k.expected) << cube_init->get_init();
  EXPECT_EQ(answer(cube_init.get(), false, {lit(a, true)}), 2);
  auto disjunction = model_with(t.lor(a, b));
  EXPECT_EQ(answer(disjunction.get(), true, {lit(a, true)}), 2);
  auto contradiction = model_with(t.land(a, t.lnot(a)));
  EXPECT_EQ(answer(contradiction.get(), true, {lit(b, false)}), 2);
}

// The values the initial conjuncts force (x = 0, y = x + 1, b false,
// f <-> x <= 5, later z = y) rule out a cube with a literal they make
// false; a literal over a free variable (w), an unknown function, a
// disjunction or a literal the values make true says nothing.
TEST(IC3State, InitialValuesRuleOutCubes) {
  qrx_ic3_test::Terms t;
  const Term_* x = t.ivar("x");
  const Term_* y = t.ivar("y");
  const Term_* z = t.ivar("z");
  const Term_* w = t.ivar("w");
  const Term_* r = t.rvar("r");
  const Term_* b = t.bvar("b");
  const Term_* f = t.bvar("f");
  const Term_* g = t.bvar("g");
  const qrx::Type* ints = t.tm.get_int_type();
  const Term_* h = t.tm.make_term(t.tm.make_symbol("h", t.tm.get_function_type({ints}, ints)), {x});
  qrx::ic3::InitValues iv;
  EXPECT_FALSE(iv.excludes(t.tm, {TheoryLit(t.eq(x, t.num(1)), false)}));
  iv.add(t.tm, t.land(t.land(t.eq(x, t.num(0)), t.eq(t.plus(x, t.num(1)), y)),
                      t.land(t.lnot(b), t.land(t.tm.make_iff(f, t.leq(x, t.num(5))),
                                               t.land(t.lor(g, b), t.eq(r, t.num(2)))))));
  const auto lit = [](const Term_* a, bool negated) { return TheoryLit(a, negated); };
  const struct {
    Cube cube;
    bool excluded;
  } cases[] = {
      {{lit(t.eq(x, t.num(1)), false)}, true},
      {{lit(t.eq(x, t.num(0)), true)}, true},
      {{lit(t.leq(t.num(1), y), false)}, false},
      {{lit(t.leq(t.num(2), y), false)}, true},
      {{lit(b, false)}, true},
      {{lit(b, true), lit(f, true)}, true},
      {{lit(f, false), lit(t.leq(w, t.num(3)), false)}, false},
      {{lit(t.leq(w, t.num(3)), false), lit(t.leq(y, x), false)}, true},
      {{lit(g, false)}, false},
      {{lit(g, true)}, false},
      {{lit(t.eq(h, t.num(4)), false)}, false},
      {{lit(t.leq(r, t.num(1)), false)}, true},
      {{lit(t.eq(z, t.num(7)), false)}, false},
  };
  for (const auto& k : cases) {
    std::ostringstream text;
    for (TheoryLit l : k.cube)
      text << (l.negated() ? "~" : "") << l.atom() << " ";
    EXPECT_EQ(iv.excludes(t.tm, k.cube), k.excluded) << text.str();
  }
  // A later formula fixes z through y; clear forgets every value.
  iv.add(t.tm, t.eq(z, y));
  EXPECT_TRUE(iv.excludes(t.tm, {lit(t.eq(z, t.num(7)), false)}));
  EXPECT_FALSE(iv.excludes(t.tm, {lit(t.eq(z, t.num(1)), false)}));
  iv.clear();
  EXPECT_FALSE(iv.excludes(t.tm, {lit(b, false)}));
}

} // namespace
