// The engine over an outside SAT engine, driven by a test double: a small
// chronological DPLL that reports every level, assignment and backjump
// through the callback events. Answers with a theory (conflicts,
// implications, lemmas) are checked against enumeration; the callback
// protocol's deferred backjumps, the literal encoding, clause forwarding
// under backtrack points and the frozen states of assumptions are checked
// directly.
#include "qrx/dpll/ExternalDpllEngineHook.h"
#include "qrx/dpll/cnf.h"
#include "qrx/terms/TermManager.h"
#include "qrx/tmanager/TheoryManager.h"
#include "qrx/theory/at_most_k.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <memory>

namespace {

using qrx::dpll::DpllCallbackEvents;
using qrx::dpll::Lit;
using qrx::dpll::mk_lit;
using qrx_test::Mode;

// A complete search by chronological backtracking. Level 1 is opened
// first, so that a backjump to 0 clears everything the hook mirrors;
// assumptions take a level each, then decisions (false first). A
// conflict flips the latest decision at the level below it; a backtrack
// request of the hook restarts from level 0.
class TinySat : public qrx::dpll::ExternalDpllInterface {
public:
  std::vector<std::vector<int>> clauses;
  std::vector<int> val{0}; // by variable, from 1: 1 true, -1 false, 0 none
  std::vector<bool> frozen{false};
  std::vector<int> queue; // assignments handed down by the hook
  int backtrack_requests = 0;
  DpllCallbackEvents* ev = nullptr;

  bool add_clause(const std::vector<int>& c, bool, bool) override {
    clauses.emplace_back(c.begin(), c.end() - 1);
    return true;
  }
  int reserved_query() override { return -1; }
  int model_value(int v) override { return val[static_cast<std::size_t>(v)]; }
  void set_decision_var(int, bool) override {}
  void set_frozen(int v, bool on) override { frozen[static_cast<std::size_t>(v)] = on; }
  void new_var(bool, bool) override {
    val.push_back(0);
    frozen.push_back(false);
  }
  void enqueue_assignment(int lit) override { queue.push_back(lit); }
  void remove_clauses_containing(int v) override {
    clauses.erase(std::remove_if(clauses.begin(), clauses.end(),
                                 [&](const std::vector<int>& c) {
                                   return std::any_of(c.begin(), c.end(),
                                                      [&](int l) { return std::abs(l) == v; });
                                 }),
                  clauses.end());
  }
  void reset() override {}
  void request_backtrack() override {
    ++backtrack_requests;
    restart_ = true;
  }
  void set_callback(DpllCallbackEvents* e) override { ev = e; }

  bool solve(const std::vector<int>& assumptions, std::vector<int>&) override {
    const std::size_t n = assumptions.size() - 1;
    backtrack(0);
    std::size_t next = 0;
    for (;;) {
      if (level() == 0) {
        new_level();
        next = 0;
        restart_ = false;
      }
      std::vector<int> out;
      bool ok = propagate();
      if (ok) {
        const int r = ev->no_conflict_ater_bcp(out);
        if (r == 0) {
          clauses.emplace_back(out.begin(), out.end() - 1);
          ok = false;
        } else if (r == 1) {
          if (restart_) backtrack(0);
          continue;
        }
      }
      if (!ok) {
        if (!flip()) return false;
        continue;
      }
      if (next < n) {
        const int a = assumptions[next++];
        if (is(a, -1)) return false; // the assumptions contradict the clauses
        if (is(a, 0)) {
          new_level();
          assign(a, false);
        }
        continue;
      }
      int free = 0;
      for (std::size_t v = 1; v < val.size() && free == 0; ++v)
        if (val[v] == 0) free = static_cast<int>(v);
      if (free != 0) {
        new_level();
        assign(-free, true);
        continue;
      }
      const int r = ev->model_found(out);
      if (r == 2) return true;
      if (r == 0) {
        clauses.emplace_back(out.begin(), out.end() - 1);
        if (!flip()) return false;
      } else if (restart_) {
        backtrack(0);
      }
    }
  }

  // The value of a literal: 1 true, -1 false, 0 unassigned.
  int value(int l) const {
    const int v = val[static_cast<std::size_t>(std::abs(l))];
    return l > 0 ? v : -v;
  }

private:
  struct Entry {
    int lit;
    bool decision;
  };
  std::vector<Entry> trail_;
  std::vector<std::size_t> lim_;
  bool restart_ = false;

  bool is(int l, int v) const { return value(l) == v; }
  int level() const { return static_cast<int>(lim_.size()); }
  void new_level() {
    lim_.push_back(trail_.size());
    ev->inform_hook_of_new_level();
  }
  void assign(int l, bool decision) {
    val[static_cast<std::size_t>(std::abs(l))] = l > 0 ? 1 : -1;
    trail_.push_back({l, decision});
    ev->inform_hook_of_assignment(l);
  }
  void backtrack(int to) {
    queue.clear();
    if (to >= level()) return;
    const std::size_t keep = lim_[static_cast<std::size_t>(to)];
    while (trail_.size() > keep) {
      val[static_cast<std::size_t>(std::abs(trail_.back().lit))] = 0;
      trail_.pop_back();
    }
    lim_.resize(static_cast<std::size_t>(to));
    ev->inform_hook_of_backtrack(to);
  }
  // False on a conflict.
  bool propagate() {
    for (bool changed = true; changed;) {
      changed = false;
      std::vector<int> q;
      q.swap(queue);
      for (int l : q) {
        if (is(l, -1)) return false;
        if (is(l, 0)) assign(l, false);
      }
      for (const auto& c : clauses) {
        int unassigned = 0, last = 0;
        bool sat = false;
        for (int l : c) {
          sat = sat || is(l, 1);
          if (is(l, 0)) {
            ++unassigned;
            last = l;
          }
        }
        if (sat) continue;
        if (unassigned == 0) return false;
        if (unassigned == 1) {
          assign(last, false);
          changed = true;
        }
      }
    }
    return true;
  }
  // Flips the latest decision one level below it; false when there is none.
  bool flip() {
    std::size_t i = trail_.size();
    while (i > 0 && !trail_[i - 1].decision)
      --i;
    if (i == 0) return false;
    const int d = trail_[i - 1].lit;
    int lv = level();
    while (lim_[static_cast<std::size_t>(lv - 1)] > i - 1)
      --lv;
    backtrack(lv - 1);
    assign(-d, false);
    return true;
  }
};

// A theory whose complete check can first run an action (a backjump asked
// for by the outside engine in the middle of a callback, say).
class ActingTheory : public qrx_test::AtMostK {
public:
  using AtMostK::AtMostK;
  std::function<void()> on_check;
  bool check(bool approx) override {
    if (on_check) std::exchange(on_check, nullptr)();
    return AtMostK::check(approx);
  }
};

struct Rig {
  qrx::Configuration config;
  qrx::TermManager terms;
  TinySat sat;
  std::unique_ptr<qrx::ExternalDpllEngineHook> hook;
  std::unique_ptr<qrx::TheoryManager> manager;
  ActingTheory* theory = nullptr;

  // `atoms` theory atoms p(0) .. under "at most k", then `plain` variables.
  Rig(int atoms, int plain, int k = 0, Mode mode = Mode::conflicts) {
    hook = std::make_unique<qrx::ExternalDpllEngineHook>(&config.dpll, &terms);
    hook->set_dpll_engine_interface(&sat);
    manager = std::make_unique<qrx::TheoryManager>(&config.theory, &terms, hook.get(),
                                                   qrx::TheoryManager::no_solvers);
    theory =
        qrx_test::install_at_most_k<ActingTheory>(terms, *hook, *manager, atoms, plain, k, mode);
  }
};

TEST(ExternalDpllEngineHook, AnswersAgreeWithEnumeration) {
  const int atoms = 6, plain = 3;
  int sat_seen = 0, unsat_seen = 0;
  for (Mode mode : {Mode::conflicts, Mode::implications, Mode::lemmas})
    for (std::uint32_t seed = 1; seed <= 25; ++seed) {
      const int k = static_cast<int>(seed % 4);
      qrx_test::Cnf cnf =
          qrx_test::random_ksat(atoms + plain, 20 + static_cast<int>(seed % 15), 3, seed * 31u);
      Rig r(atoms, plain, k, mode);
      qrx_test::load(*r.hook, cnf);
      std::vector<int> counted;
      for (int i = 0; i < atoms; ++i)
        counted.push_back(i);
      const Lit a = mk_lit(static_cast<int>(seed % (atoms + plain)), seed % 2 == 0);
      for (const std::vector<Lit>& used : {std::vector<Lit>{}, std::vector<Lit>{a}}) {
        const std::string what = "mode " + std::to_string(static_cast<int>(mode)) + " seed " +
                                 std::to_string(seed) + " assumptions " +
                                 std::to_string(used.size());
        const bool expect = qrx_test::brute_sat(cnf, used, counted, k);
        const bool got = used.empty() ? r.hook->solve() : r.hook->solve(used);
        ASSERT_EQ(got, expect) << what;
        if (!got) {
          ++unsat_seen;
          continue;
        }
        ++sat_seen;
        r.hook->build_model();
        int true_atoms = 0;
        for (int v = 0; v < atoms + plain; ++v) {
          // The mirrored trail is the outside engine's assignment.
          const int outside = r.sat.value(v + 1);
          ASSERT_NE(outside, 0) << what;
          EXPECT_EQ(r.hook->get_model_value(v), outside == 1 ? qrx::l_True : qrx::l_False);
          EXPECT_EQ(r.hook->is_true(mk_lit(v, false)), outside == 1) << what;
          true_atoms += v < atoms && outside == 1;
        }
        EXPECT_LE(true_atoms, k) << what;
        for (const auto& c : cnf.clauses)
          EXPECT_TRUE(std::any_of(c.begin(), c.end(), [&](int d) { return r.sat.value(d) == 1; }))
              << what;
        for (Lit u : used)
          EXPECT_TRUE(r.hook->is_true(u)) << what;
      }
    }
  EXPECT_GT(sat_seen, 20);
  EXPECT_GT(unsat_seen, 20);
}

TEST(ExternalDpllEngineHook, ProofGenerationIsRefused) {
  qrx::Configuration config;
  config.proof_generation = true;
  qrx::TermManager terms;
  try {
    qrx::ExternalDpllEngineHook hook(&config.dpll, &terms);
    FAIL();
  } catch (const qrx::Exception& e) {
    EXPECT_STREQ(e.what(), "proof generation is not compatible with external SAT solvers");
  }
}

TEST(ExternalDpllEngineHook, ClausesAndBacktrackPointsGoOutside) {
  EXPECT_EQ(qrx::dpll::to_external(mk_lit(4, false)), 5);
  EXPECT_EQ(qrx::dpll::to_external(mk_lit(4, true)), -5);
  EXPECT_EQ(qrx::dpll::from_external(-5), mk_lit(4, true));
  EXPECT_EQ(qrx::dpll::from_external(1), mk_lit(0, false));

  Rig r(0, 2);
  EXPECT_TRUE(r.sat.frozen[1] && r.sat.frozen[2]) << "new variables start frozen";
  const int b1 = r.hook->push_backtrack_point();
  const int b2 = r.hook->push_backtrack_point();
  std::vector<Lit> c{mk_lit(0, true)};
  EXPECT_EQ(r.hook->add_clause_inplace(c, false, false), nullptr);
  ASSERT_EQ(r.sat.clauses.size(), 1u);
  auto has = [&](int l) {
    const auto& k = r.sat.clauses.back();
    return std::find(k.begin(), k.end(), l) != k.end();
  };
  EXPECT_TRUE(has(-1) && has(-(b2 + 1)));
  EXPECT_FALSE(has(-(b1 + 1)));
  std::vector<Lit> d{mk_lit(0, false)};
  r.hook->add_clause_inplace(d, false, false);
  EXPECT_FALSE(r.hook->solve()) << "both points are assumed";
  EXPECT_EQ(r.hook->pop_backtrack_point(), b2);
  EXPECT_TRUE(r.sat.clauses.empty()) << "the point's clauses are removed outside";
  EXPECT_TRUE(r.hook->solve());
  EXPECT_EQ(r.hook->pop_backtrack_point(), b1);

  // Assumptions are frozen for the solve only.
  r.hook->set_frozen(1, false);
  EXPECT_FALSE(r.sat.frozen[2]);
  EXPECT_TRUE(r.hook->solve({mk_lit(1, false), mk_lit(0, true)}));
  EXPECT_FALSE(r.sat.frozen[2]);
  EXPECT_TRUE(r.sat.frozen[1]);
}

TEST(ExternalDpllEngineHook, BackjumpsInsideACallbackAreDeferred) {
  Rig r(0, 4);
  DpllCallbackEvents* ev = r.hook->events();
  for (int v = 1; v <= 3; ++v) {
    ev->inform_hook_of_new_level();
    ev->inform_hook_of_assignment(v);
  }
  ASSERT_EQ(r.hook->decision_level(), 3);
  r.hook->set_incallback();
  ev->inform_hook_of_backtrack(2);
  ev->inform_hook_of_assignment(-4); // after the first request: pending
  EXPECT_EQ(r.hook->decision_level(), 3) << "nothing happens inside the callback";
  ev->inform_hook_of_backtrack(1);   // the lower request wins, -4 is dropped
  ev->inform_hook_of_assignment(-3); // replayed after the backjump
  ev->inform_hook_of_backtrack(2);   // a higher request changes nothing
  r.hook->unset_incallback();
  EXPECT_EQ(r.hook->decision_level(), 1);
  EXPECT_TRUE(r.hook->is_true(mk_lit(0, false)));
  EXPECT_TRUE(r.hook->is_undef(mk_lit(1, false)));
  EXPECT_TRUE(r.hook->is_true(mk_lit(2, true)));
  EXPECT_TRUE(r.hook->is_undef(mk_lit(3, false)));
  // Outside a callback a backjump happens at once.
  ev->inform_hook_of_backtrack(0);
  EXPECT_EQ(r.hook->decision_level(), 0);
  EXPECT_TRUE(r.hook->is_undef(mk_lit(0, false)));
}

TEST(ExternalDpllEngineHook, EarlyCaseSplitAndTheoryAnswers) {
  // At most 1 of p(0), p(1), p(2), with p(0) and p(1) true.
  auto two_true = [](Rig& r) {
    for (int v = 1; v <= 2; ++v) {
      r.hook->events()->inform_hook_of_new_level();
      r.hook->events()->inform_hook_of_assignment(v);
    }
  };
  Rig e(3, 0, 1, Mode::lemmas);
  two_true(e);
  // The theory is about to ask for a lemma, but the outside engine
  // backjumps first.
  e.theory->on_check = [&] { e.hook->events()->inform_hook_of_backtrack(1); };
  std::vector<int> out;
  EXPECT_EQ(e.hook->events()->no_conflict_ater_bcp(out), 1);
  EXPECT_TRUE(out.empty());
  EXPECT_EQ(e.hook->decision_level(), 1) << "the backjump is done before the handler returns";
  EXPECT_TRUE(e.sat.clauses.empty()) << "no lemma was taken";

  Rig r(3, 0, 1, Mode::conflicts);
  two_true(r);
  EXPECT_EQ(r.hook->events()->no_conflict_ater_bcp(out), 0);
  std::sort(out.begin(), out.end());
  EXPECT_EQ(out, (std::vector<int>{-2, -1, 0})) << "the theory's conflict as a clause";

  // With the implications on, the implied literal goes down to the
  // outside engine, which asks for its reason.
  Rig s(3, 0, 1, Mode::implications);
  DpllCallbackEvents* es = s.hook->events();
  es->inform_hook_of_new_level();
  es->inform_hook_of_assignment(1);
  out.clear();
  EXPECT_EQ(es->no_conflict_ater_bcp(out), 1);
  std::sort(s.sat.queue.begin(), s.sat.queue.end());
  ASSERT_EQ(s.sat.queue, (std::vector<int>{-3, -2}));
  es->inform_hook_of_assignment(-2);
  std::vector<int> reason{7, 0};
  EXPECT_TRUE(es->ask_hook_for_theory_reason(-2, reason));
  ASSERT_EQ(reason.size(), 5u) << "appended after what was there";
  EXPECT_EQ(reason.back(), 0);
  std::sort(reason.begin() + 2, reason.end() - 1);
  EXPECT_EQ(reason, (std::vector<int>{7, 0, -2, -1, 0}));
}

} // namespace
