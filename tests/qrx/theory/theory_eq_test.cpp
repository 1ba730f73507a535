// Theory equalities: their layout and text, delivery through the
// propagator (held, flushed, subscribed and unsubscribed), combination
// proofs, and the manager's set-up and backtracking of the propagator.
#include "qrx/terms/TermBank.h"
#include "qrx/terms/TermManager.h"
#include "qrx/tmanager/TheoryManager.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

namespace {

using qrx::TheoryEq;
using qrx::TheoryEqPropagator;

// A solver that logs what it receives and answers as told.
class Recorder : public qrx::TheorySolver {
public:
  // The log is borrowed, not owned, and several recorders may share it: a and b append to one
  // string, so the text shows the order of calls across solvers as well as what each one got.
  Recorder(qrx::TermManager* tm, std::string name, std::string* log)
      : TheorySolver(tm), name_(std::move(name)), log_(log) {}
  // Returned by assume() only after the equality has been logged, so a rejected equality still
  // shows in the log.
  bool accept = true;
  TheoryEq* on_cancel = nullptr; // propagated while backtracking
  TheoryEqPropagator* prop = nullptr;

  // The pointer may be null: the manager test below expects exactly that when equality propagation
  // is off.
  void set_eq_propagator(TheoryEqPropagator* p) override { prop = p; }
  bool assume(TheoryEq* eq) override {
    *log_ += name_ + ":" + eq->to_str() + " ";
    return accept;
  }
  // Logs before it propagates, so anything the equality sets off appears after this solver's own
  // cancel. It passes itself as the source, so the equality does not come back to it. on_cancel
  // may be set only while prop is non-null, since prop is used unchecked.
  void cancel_until(int) override {
    *log_ += name_ + ":cancel ";
    if (on_cancel != nullptr) prop->propagate(this, on_cancel);
  }

private:
  std::string name_;
  std::string* log_;
};

// An equality that counts its live copies and explains itself.
struct Counted : TheoryEq {
  Counted(const qrx::Term_* a, const qrx::Term_* b, int* live) : TheoryEq(a, b), live(live) {
    ++*live;
  }
  // Has to be written out: an implicit copy constructor would copy the pointer without counting,
  // while the destructor would still count down, and live would end below zero.
  Counted(const Counted& o) : TheoryEq(o), live(o.live) { ++*live; }
  ~Counted() override { --*live; }
  // Overridden so that a copy made through the base class is again a Counted; otherwise queued
  // copies would escape the count.
  TheoryEq* clone() const override { return new Counted(*this); }
  // Replaces whatever out held with a single literal. A proof is allocated only when p is given,
  // and it then belongs to the caller.
  bool explain(std::vector<qrx::TheoryLit>& out, qrx::dpll::proof::TheoryProof** p) override {
    out.assign(1, qrx::TheoryLit(lhs, false));
    if (p != nullptr) *p = new qrx::dpll::proof::TheoryProof();
    return true;
  }
  int* live;
};

// tm must stay the first member: x, y and z are built by their initialisers, which run in
// declaration order and already use it.
struct Terms {
  qrx::TermManager tm;
  const qrx::Term_* x = constant("x");
  const qrx::Term_* y = constant("y");
  const qrx::Term_* z = constant("z");
  const qrx::Term_* constant(const char* n) {
    return tm.make_constant(tm.make_symbol(n, tm.get_int_type()));
  }
};

TEST(TheoryEq, OrderedTermsTextAndInterfaceEquality) {
  Terms t;
  // The sides go in as y, x and must come out as x, y, since the constructor puts them in order.
  TheoryEq e(t.y, t.x);
  EXPECT_EQ(e.lhs, t.x);
  EXPECT_EQ(e.rhs, t.y);
  EXPECT_EQ(e.to_str(), "Teq(= x y)");
  std::vector<qrx::TheoryLit> out;
  // A plain equality has no explanation to give and says so by returning false; only a derived
  // type such as Counted supplies one.
  EXPECT_FALSE(e.explain(out, nullptr));
  TheoryEq* c = e.clone();
  EXPECT_EQ(c->lhs, t.x);
  // The clone belongs to the caller, who gives it back through destroy() rather than delete.
  c->destroy();
  EXPECT_EQ(qrx::make_interface_equality(&t.tm, t.x, t.y),
            qrx::make_interface_equality(&t.tm, t.y, t.x));
}

// The canonical equality atom: one term whatever the order of the sides,
// folded only when decided syntactically, with or without the term
// manager's simplification, which is left as it was.
TEST(TheoryEq, InterfaceEqualityIsCanonical) {
  for (bool simplification : {true, false}) {
    // Fresh terms for each setting, so that an atom built with simplification on cannot be found
    // again by the run with it off.
    Terms t;
    t.tm.set_simplification(simplification);
    const qrx::Term_* five = t.tm.make_number(5);
    const qrx::Term_* three = t.tm.make_number(3);
    const qrx::Term_* x1 = t.tm.make_plus(t.x, t.tm.make_number(1));
    const qrx::Term_* late = t.constant("late"); // made after the numerals
    struct Case {
      const qrx::Term_* a;
      const qrx::Term_* b;
      const qrx::Term_* first; // null: the whole atom is `want`
      const qrx::Term_* second;
      const qrx::Term_* want;
    } cases[] = {
        {t.y, t.x, t.x, t.y, nullptr},
        {t.x, t.y, t.x, t.y, nullptr},
        {five, late, late, five, nullptr},
        {late, five, late, five, nullptr},
        {t.z, x1, t.z, x1, nullptr},
        {x1, t.z, t.z, x1, nullptr},
        {t.x, t.x, nullptr, nullptr, t.tm.get_true_term()},
        {three, t.tm.make_number(3), nullptr, nullptr, t.tm.get_true_term()},
        {three, five, nullptr, nullptr, t.tm.get_false_term()},
    };
    for (const Case& c : cases) {
      const qrx::Term_* e = qrx::make_interface_equality(&t.tm, c.a, c.b);
      const std::string what =
          c.a->to_str() + " " + c.b->to_str() + " simplification " + std::to_string(simplification);
      if (c.want != nullptr) {
        EXPECT_EQ(e, c.want) << what;
      } else {
        ASSERT_TRUE(t.tm.is_equality(e->get_symbol())) << what;
        EXPECT_EQ(e->get_child(0), c.first) << what;
        EXPECT_EQ(e->get_child(1), c.second) << what;
        // A pointer comparison: swapping the sides must yield the very same term, not merely an
        // equivalent one.
        EXPECT_EQ(e, qrx::make_interface_equality(&t.tm, c.b, c.a)) << what;
      }
      // Checked inside the loop so that a setting left changed is blamed on the pair that caused
      // it, folded cases included.
      EXPECT_EQ(t.tm.get_simplification(), simplification) << what;
      EXPECT_EQ(t.tm.get_simplifier(), nullptr) << what;
    }
  }
}

TEST(TheoryEqPropagator, Delivery) {
  Terms t;
  std::string log;
  Recorder a(&t.tm, "a", &log), b(&t.tm, "b", &log);
  TheoryEq xy(t.x, t.y), yz(t.y, t.z);
  // run drives a fresh propagator and returns the result of its last step; log is the complete
  // text that a and b must have written by then.
  struct Case {
    const char* name;
    std::function<bool(TheoryEqPropagator&)> run;
    bool answer;
    std::string log;
  } cases[] = {
      {"source only",
       [&](TheoryEqPropagator& p) {
         p.subscribe(&a);
         return p.propagate(&a, &xy);
       },
       true, ""},
      {"in order, not to the source",
       [&](TheoryEqPropagator& p) {
         p.subscribe(&a);
         p.subscribe(&b);
         // xy comes from b, so only a hears it; yz has no source, so both hear it, in the order
         // they subscribed.
         return p.propagate(&b, &xy) && p.propagate(nullptr, &yz);
       },
       true, "a:Teq(= x y) a:Teq(= y z) b:Teq(= y z) "},
      {"stops at a rejection",
       [&](TheoryEqPropagator& p) {
         p.subscribe(&a);
         p.subscribe(&b);
         // a is asked first and refuses, so b never sees xy and the call returns false.
         a.accept = false;
         return p.propagate(nullptr, &xy);
       },
       false, "a:Teq(= x y) "},
      {"held until flushed; a rejection does not stop the flush",
       [&](TheoryEqPropagator& p) {
         p.subscribe(&a);
         p.subscribe(&b);
         p.hold();
         bool queued = p.propagate(nullptr, &xy) && p.propagate(&a, &yz);
         // An empty log after two successful calls proves that nothing was delivered while held.
         log += queued && log.empty() ? "queued " : "delivered ";
         // a turns to refusing only now, between queueing and delivery. It refuses xy, yet b still
         // gets xy and yz; a is not given yz because the queue remembers that a was its source.
         // The refusal survives as the result of flush().
         a.accept = false;
         return p.flush();
       },
       false, "queued a:Teq(= x y) b:Teq(= x y) b:Teq(= y z) "},
      {"unsubscribed, subscribed twice",
       [&](TheoryEqPropagator& p) {
         p.subscribe(&a);
         p.subscribe(&b);
         p.subscribe(&a);
         // Three removals against two subscriptions: at least the last finds nothing to remove and
         // must do no harm. The two later subscriptions put a behind b and are both kept, so a
         // hears xy twice.
         p.unsubscribe(&a);
         p.unsubscribe(&a);
         p.unsubscribe(&a);
         p.subscribe(&a);
         p.subscribe(&a);
         return p.propagate(nullptr, &xy);
       },
       true, "b:Teq(= x y) a:Teq(= x y) a:Teq(= x y) "},
  };
  for (const Case& c : cases) {
    log.clear();
    // The recorders outlive a case and two cases leave a refusing, so both are reset; the
    // propagator is new each time and carries over no subscription or hold.
    a.accept = b.accept = true;
    TheoryEqPropagator p;
    EXPECT_EQ(c.run(p), c.answer) << c.name;
    EXPECT_EQ(log, c.log) << c.name;
  }
}

TEST(TheoryEqPropagator, QueuedClonesAndChainLinksAreOwned) {
  Terms t;
  int live = 0;
  {
    std::string log;
    Recorder a(&t.tm, "a", &log);
    TheoryEqPropagator p;
    p.subscribe(&a);
    Counted eq(t.x, t.y, &live);
    p.hold();
    p.propagate(nullptr, &eq);
    EXPECT_EQ(live, 2); // the caller's and the queued clone
    p.flush();
    EXPECT_EQ(live, 1);
    // Held and never flushed. At the end of the block eq dies before p, being declared later, so
    // the queue outlives the original and must rely on its own clone.
    p.hold();
    p.propagate(nullptr, &eq);
  } // the destructor destroys what is still queued
  EXPECT_EQ(live, 0);

  // A receiver's proof chained to the explained equalities.
  Counted eq(t.y, t.x, &live);
  std::vector<qrx::TheoryLit> out;
  qrx::dpll::proof::TheoryProof* used = nullptr;
  ASSERT_TRUE(eq.explain(out, &used));
  auto* chain = new qrx::proof::TheoryCombinationChain(new qrx::dpll::proof::TheoryProof());
  // The chain takes over both arguments, so it gets a heap clone, never the local eq itself.
  chain->add_to_chain(eq.clone(), used);
  EXPECT_EQ(live, 2);
  EXPECT_EQ(chain->links[0].first->lhs, t.x);
  qrx::proof::release(chain);
  EXPECT_EQ(live, 1);
}

TEST(TheoryEqPropagator, ManagerSubscribesAndHoldsWhileBacktracking) {
  Terms t;
  std::string log;
  for (bool on : {true, false}) {
    qrx::Configuration config;
    config.theory.eq_propagation = on;
    qrx::TheoryManager m(&config.theory, &t.tm, nullptr, qrx::TheoryManager::no_solvers);
    auto a = std::make_unique<Recorder>(&t.tm, "a", &log);
    auto b = std::make_unique<Recorder>(&t.tm, "b", &log);
    TheoryEq eq(t.x, t.z);
    a->on_cancel = &eq;
    // Taken before the move: from then on the manager owns the recorder, and ra is valid only as
    // long as m.
    Recorder* ra = a.get();
    m.add_solver(std::move(a));
    m.add_solver(std::move(b));
    // Holds for both settings; with propagation off both sides are null.
    EXPECT_EQ(ra->prop, m.get_eq_propagator());
    if (!on) {
      EXPECT_EQ(m.get_eq_propagator(), nullptr);
      // Leaves before any backtracking, where the recorder would propagate through its null
      // pointer.
      continue;
    }
    ASSERT_EQ(m.get_eq_propagator()->subscribers().size(), 2u);
    log.clear();
    EXPECT_TRUE(m.cancel_until(0));
    // b hears of the equality only after it has backtracked itself.
    EXPECT_EQ(log, "a:cancel b:cancel b:Teq(= x z) ");
    // The backtrack that follows a model holds the equality until the next
    // operation on the solvers, so that the models stay readable until then;
    // a second backtrack first delivers what the first one held.
    const std::string held = "a:cancel b:cancel b:Teq(= x z) ";
    struct Next {
      const char* name;
      std::function<void()> run;
      std::string log;
    } nexts[] = {
        {"new_decision_level", [&] { m.new_decision_level(); }, held},
        {"check_approx", [&] { m.check_approx(); }, held},
        {"push_backtrack_point", [&] { m.push_backtrack_point(); }, held},
        {"cancel_until", [&] { m.cancel_until(0); }, held + "a:cancel b:cancel "},
    };
    for (const Next& n : nexts) {
      m.build_model();
      log.clear();
      EXPECT_TRUE(m.cancel_until(0));
      EXPECT_EQ(log, "a:cancel b:cancel ") << n.name;
      // Silenced during the next operation, because cancel_until backtracks again and would
      // otherwise raise a new equality on top of the held one.
      ra->on_cancel = nullptr;
      n.run();
      ra->on_cancel = &eq;
      // The log was not cleared in between, so the expected text starts with the two cancels of
      // the first backtrack.
      EXPECT_EQ(log, n.log) << n.name;
    }
  }
}

} // namespace
