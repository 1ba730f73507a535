// A small CDCL SAT solver for the tests that records the resolution proof of
// every unsatisfiable answer, as the interpolation engines of the AIG
// library need, and its factory, added to a run's options under a name the
// library's list of solvers does not show.
//
//   tenic3::Options o;
//   test_support::add_proof_backend(o);
//   o.parse({"-sat-solver", test_support::proof_backend()});   // "test-proof"
//   std::unique_ptr<tenic3::SatSolver> s(o.sat_factory()->new_satsolver(true));
//   ... add clauses; if (!s->solve(assumptions)) walk s->proof_root() ...
//
// Input clauses are proof leaves holding their literals as given. Learnt
// clauses, the unit proofs of literals fixed without decisions and the final
// clause of an unsatisfiable solve are resolution chains: entry 0 is the
// first antecedent, entry i >= 1 resolves the clause so far with an
// antecedent on a pivot variable. The root refutes the last unsatisfiable
// solve: the empty clause, or a clause of negated assumptions. Meant for
// small fixtures: two watched literals, VSIDS decisions, phase saving, Luby
// restarts, no clause deletion and no scopes.
#pragma once

#include "tenic3/options/Options.h"
#include "tenic3/sat/SatSolver.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <stdexcept>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

namespace test_support {

class ProofSat : public tenic3::SatSolver {
public:
  using SatLit = tenic3::SatLit;
  using SatValue = tenic3::SatValue;

  ProofSat() { grow(0); }

  SatLit new_var() override {
    const int v = num_vars_ + 1;
    grow(v);
    return v;
  }

  void add_clause(const std::vector<SatLit>& lits) override {
    for (SatLit l : lits)
      if (l == 0 || std::abs(l) > num_vars_) throw std::invalid_argument("literal of no variable");
    ++input_clauses_;
    const std::uint64_t leaf = add_node(Node{false, lits, {}});
    if (empty_root_) return;
    std::vector<SatLit> c;
    for (SatLit l : lits) {
      if (std::find(c.begin(), c.end(), -l) != c.end()) return; // always true
      if (std::find(c.begin(), c.end(), l) == c.end()) c.push_back(l);
    }
    if (c.empty()) {
      empty_root_ = leaf;
      return;
    }
    // Two literals that are not false in front (only level 0 is assigned here).
    std::stable_partition(c.begin(), c.end(), [&](SatLit l) { return value(l) != -1; });
    const int ci = static_cast<int>(clauses_.size());
    clauses_.push_back(Clause{c, leaf});
    if (c.size() >= 2) {
      watches_[code(c[0])].push_back(ci);
      watches_[code(c[1])].push_back(ci);
    }
    if (value(c[0]) == -1) {
      refute_at_level_0(ci);
      return;
    }
    if (value(c[0]) == 0 && (c.size() == 1 || value(c[1]) == -1)) {
      assign(c[0], ci);
      const int confl = propagate();
      if (confl >= 0) refute_at_level_0(confl);
    }
  }

  void set_frozen(SatLit, bool) override {}
  void set_random_seed(int seed) override { rng_ = static_cast<std::uint64_t>(seed) * 2 + 1; }

  bool solve(const std::vector<SatLit>& assumptions) override {
    ++solves_;
    root_ = 0;
    final_.clear();
    model_.clear();
    conflicts_ = decisions_ = propagations_ = 0;
    for (SatLit a : assumptions)
      if (a == 0 || std::abs(a) > num_vars_) throw std::invalid_argument("literal of no variable");
    if (empty_root_) {
      root_ = empty_root_;
      return false;
    }
    int restart = 0;
    std::uint64_t budget = luby(restart) * 64;
    for (;;) {
      const int confl = propagate();
      if (confl >= 0) {
        ++conflicts_;
        if (level() == 0) {
          refute_at_level_0(confl);
          root_ = empty_root_;
          return false;
        }
        std::vector<SatLit> learnt;
        std::uint64_t proof = 0;
        const int back = analyze(confl, learnt, proof);
        backtrack(back);
        const int ci = static_cast<int>(clauses_.size());
        clauses_.push_back(Clause{learnt, proof});
        if (learnt.size() >= 2) {
          watches_[code(learnt[0])].push_back(ci);
          watches_[code(learnt[1])].push_back(ci);
        }
        assign(learnt[0], ci);
        var_inc_ *= 1.05;
        if (budget > 0) --budget;
        continue;
      }
      if (budget == 0) {
        budget = luby(++restart) * 64;
        backtrack(0);
        continue;
      }
      SatLit next = 0;
      while (level() < static_cast<int>(assumptions.size())) {
        const SatLit a = assumptions[static_cast<std::size_t>(level())];
        if (value(a) == 1) {
          trail_lim_.push_back(trail_.size()); // an empty level keeps the count
        } else if (value(a) == -1) {
          analyze_final(a);
          backtrack(0);
          return false;
        } else {
          next = a;
          break;
        }
      }
      if (next == 0) {
        next = pick_branch();
        if (next == 0) {
          model_.assign(values_.begin(), values_.end());
          backtrack(0);
          return true;
        }
        ++decisions_;
      }
      trail_lim_.push_back(trail_.size());
      assign(next, -1);
    }
  }

  SatValue solve_approx(const std::vector<SatLit>& assumptions, std::uint64_t) override {
    return solve(assumptions) ? tenic3::SAT_TRUE : tenic3::SAT_FALSE;
  }

  SatValue get_model_value(SatLit lit) override {
    const std::size_t v = static_cast<std::size_t>(std::abs(lit));
    if (v >= model_.size() || model_[v] == 0) return tenic3::SAT_UNDEF;
    return (model_[v] > 0) == (lit > 0) ? tenic3::SAT_TRUE : tenic3::SAT_FALSE;
  }

  void get_unsat_core(std::unordered_set<SatLit, tenic3::Hasher>& out) override {
    out.insert(final_.begin(), final_.end());
  }

  void push() override { throw std::logic_error("the proof-recording test solver has no scopes"); }
  void pop() override { throw std::logic_error("the proof-recording test solver has no scopes"); }
  void set_all_frozen(bool) override {}
  void preprocess() override {}
  int default_reset_interval() override { return 5000; }
  std::uint64_t num_propagations() override { return propagations_; }
  std::uint64_t num_conflicts() override { return conflicts_; }
  std::uint64_t num_decisions() override { return decisions_; }
  void set_random_polarity(bool) override {}
  void add_preferred(SatLit, SatValue) override {}
  void clear_preferred() override {}

  std::uint64_t proof_root() override { return root_; }
  bool proof_is_resolution(std::uint64_t node) override { return at(node).chain; }
  std::size_t proof_size(std::uint64_t node) override {
    const Node& n = at(node);
    return n.chain ? n.entries.size() : n.lits.size();
  }
  SatLit proof_leaf_literal(std::uint64_t node, std::size_t index) override {
    return at(node).lits.at(index);
  }
  void proof_antecedent(std::uint64_t node, std::size_t index, SatLit& pivot,
                        std::uint64_t& antecedent) override {
    const auto& e = at(node).entries.at(index);
    if (index > 0) pivot = e.first;
    antecedent = e.second;
  }

  void set_relevant(const std::vector<std::unordered_set<SatLit, tenic3::Hasher>*>&) override {}

  // The number of solve calls and of clauses added so far.
  int num_solves() const { return solves_; }
  int num_input_clauses() const { return input_clauses_; }

private:
  struct Node {
    bool chain;
    std::vector<SatLit> lits;                              // of an input clause
    std::vector<std::pair<SatLit, std::uint64_t>> entries; // of a chain
  };
  struct Clause {
    std::vector<SatLit> lits; // distinct; a reason's implied literal first
    std::uint64_t proof;      // the node that derives it
  };

  static std::size_t code(SatLit l) {
    return 2 * static_cast<std::size_t>(std::abs(l)) + (l < 0 ? 1 : 0);
  }
  static std::uint64_t luby(int i) {
    std::uint64_t size = 1;
    int seq = 0;
    while (size < static_cast<std::uint64_t>(i) + 1) {
      ++seq;
      size = 2 * size + 1;
    }
    std::uint64_t x = static_cast<std::uint64_t>(i);
    while (size - 1 != x) {
      size = (size - 1) >> 1;
      --seq;
      x = x % size;
    }
    return std::uint64_t(1) << seq;
  }

  const Node& at(std::uint64_t node) const {
    if (node == 0 || node > nodes_.size()) throw std::out_of_range("no proof node");
    return nodes_[node - 1];
  }
  std::uint64_t add_node(Node n) {
    nodes_.push_back(std::move(n));
    return nodes_.size();
  }

  void grow(int v) {
    num_vars_ = v;
    const std::size_t n = static_cast<std::size_t>(v) + 1;
    values_.resize(n, 0);
    levels_.resize(n, 0);
    reasons_.resize(n, -1);
    unit_proof_.resize(n, 0);
    seen_.resize(n, 0);
    phase_.resize(n, 0);
    activity_.resize(n, 0.0);
    heap_pos_.resize(n, -1);
    watches_.resize(2 * n);
    if (v > 0) heap_insert(v);
  }

  int level() const { return static_cast<int>(trail_lim_.size()); }
  // 1 true, -1 false, 0 unassigned.
  int value(SatLit l) const {
    const int v = values_[static_cast<std::size_t>(std::abs(l))];
    return l > 0 ? v : -v;
  }

  void assign(SatLit l, int reason) {
    const std::size_t v = static_cast<std::size_t>(std::abs(l));
    values_[v] = l > 0 ? 1 : -1;
    levels_[v] = level();
    reasons_[v] = reason;
    trail_.push_back(l);
    if (level() == 0) unit_proof_[v] = derive_unit(reason);
  }

  // The proof of the implied literal of a reason whose other literals are
  // false at level 0: the reason resolved with their unit proofs.
  std::uint64_t derive_unit(int reason) {
    const Clause& c = clauses_[static_cast<std::size_t>(reason)];
    if (c.lits.size() == 1) return c.proof;
    Node n{true, {}, {{0, c.proof}}};
    for (std::size_t i = 1; i < c.lits.size(); ++i) {
      const std::size_t w = static_cast<std::size_t>(std::abs(c.lits[i]));
      n.entries.emplace_back(static_cast<SatLit>(w), unit_proof_[w]);
    }
    return add_node(std::move(n));
  }

  // The empty clause from a clause all of whose literals are false at level 0.
  void refute_at_level_0(int ci) {
    const Clause& c = clauses_[static_cast<std::size_t>(ci)];
    Node n{true, {}, {{0, c.proof}}};
    for (SatLit l : c.lits) {
      const std::size_t w = static_cast<std::size_t>(std::abs(l));
      n.entries.emplace_back(static_cast<SatLit>(w), unit_proof_[w]);
    }
    empty_root_ = add_node(std::move(n));
  }

  int propagate() {
    while (qhead_ < trail_.size()) {
      const SatLit fl = -trail_[qhead_++];
      ++propagations_;
      std::vector<int>& ws = watches_[code(fl)];
      std::size_t i = 0, j = 0;
      while (i < ws.size()) {
        const int ci = ws[i++];
        std::vector<SatLit>& c = clauses_[static_cast<std::size_t>(ci)].lits;
        if (c[0] == fl) std::swap(c[0], c[1]);
        if (value(c[0]) == 1) {
          ws[j++] = ci;
          continue;
        }
        bool moved = false;
        for (std::size_t k = 2; k < c.size(); ++k)
          if (value(c[k]) != -1) {
            std::swap(c[1], c[k]);
            watches_[code(c[1])].push_back(ci);
            moved = true;
            break;
          }
        if (moved) continue;
        ws[j++] = ci;
        if (value(c[0]) == -1) {
          while (i < ws.size())
            ws[j++] = ws[i++];
          ws.resize(j);
          qhead_ = trail_.size();
          return ci;
        }
        assign(c[0], ci);
      }
      ws.resize(j);
    }
    return -1;
  }

  // First-UIP learning; the learnt clause's proof resolves the conflict
  // clause with the reasons walked and then with the unit proofs of the
  // level-0 literals met. Answers the level to go back to.
  int analyze(int confl, std::vector<SatLit>& learnt, std::uint64_t& proof) {
    Node chain{true, {}, {{0, clauses_[static_cast<std::size_t>(confl)].proof}}};
    std::vector<std::size_t> touched, zero;
    learnt.assign(1, 0);
    int path = 0;
    SatLit p = 0;
    std::size_t index = trail_.size();
    int c = confl;
    for (;;) {
      const Clause& cl = clauses_[static_cast<std::size_t>(c)];
      if (p != 0) chain.entries.emplace_back(std::abs(p), cl.proof);
      for (SatLit q : cl.lits) {
        const std::size_t v = static_cast<std::size_t>(std::abs(q));
        if ((p != 0 && v == static_cast<std::size_t>(std::abs(p))) || seen_[v]) continue;
        seen_[v] = 1;
        touched.push_back(v);
        if (levels_[v] == 0) {
          zero.push_back(v);
          continue;
        }
        bump(static_cast<int>(v));
        if (levels_[v] >= level())
          ++path;
        else
          learnt.push_back(q);
      }
      do
        --index;
      while (!seen_[static_cast<std::size_t>(std::abs(trail_[index]))]);
      p = trail_[index];
      c = reasons_[static_cast<std::size_t>(std::abs(p))];
      if (--path == 0) break;
    }
    learnt[0] = -p;
    for (std::size_t v : zero)
      chain.entries.emplace_back(static_cast<SatLit>(v), unit_proof_[v]);
    for (std::size_t v : touched)
      seen_[v] = 0;
    proof = chain.entries.size() == 1 ? chain.entries[0].second : add_node(std::move(chain));
    int back = 0;
    std::size_t at_back = 0;
    for (std::size_t i = 1; i < learnt.size(); ++i) {
      const int l = levels_[static_cast<std::size_t>(std::abs(learnt[i]))];
      if (l > back) {
        back = l;
        at_back = i;
      }
    }
    if (at_back > 0) std::swap(learnt[1], learnt[at_back]);
    return back;
  }

  // The assumption a is false: the root derives the clause of the negated
  // assumptions that imply its negation (or, when a's negation is itself an
  // assumption, the empty clause from the two as unit input clauses).
  void analyze_final(SatLit a) {
    const std::size_t va = static_cast<std::size_t>(std::abs(a));
    final_.push_back(-a);
    if (levels_[va] == 0) {
      root_ = unit_proof_[va];
      return;
    }
    if (reasons_[va] < 0) {
      const std::uint64_t pos = add_node(Node{false, {a}, {}});
      const std::uint64_t neg = add_node(Node{false, {-a}, {}});
      root_ = add_node(Node{true, {}, {{0, pos}, {static_cast<SatLit>(va), neg}}});
      final_.push_back(a);
      return;
    }
    const Clause& r = clauses_[static_cast<std::size_t>(reasons_[va])];
    Node chain{true, {}, {{0, r.proof}}};
    std::vector<std::size_t> touched, zero;
    auto mark = [&](const Clause& cl, std::size_t skip) {
      for (SatLit q : cl.lits) {
        const std::size_t v = static_cast<std::size_t>(std::abs(q));
        if (v == skip || seen_[v]) continue;
        seen_[v] = 1;
        touched.push_back(v);
        if (levels_[v] == 0) zero.push_back(v);
      }
    };
    mark(r, va);
    for (std::size_t i = trail_.size(); i-- > trail_lim_[0];) {
      const std::size_t v = static_cast<std::size_t>(std::abs(trail_[i]));
      if (!seen_[v] || levels_[v] == 0) continue;
      if (reasons_[v] < 0) {
        final_.push_back(-trail_[i]);
      } else {
        const Clause& cl = clauses_[static_cast<std::size_t>(reasons_[v])];
        chain.entries.emplace_back(static_cast<SatLit>(v), cl.proof);
        mark(cl, v);
      }
    }
    for (std::size_t v : zero)
      chain.entries.emplace_back(static_cast<SatLit>(v), unit_proof_[v]);
    for (std::size_t v : touched)
      seen_[v] = 0;
    root_ = chain.entries.size() == 1 ? chain.entries[0].second : add_node(std::move(chain));
  }

  void backtrack(int to) {
    if (level() <= to) return;
    const std::size_t keep = trail_lim_[static_cast<std::size_t>(to)];
    for (std::size_t i = trail_.size(); i-- > keep;) {
      const std::size_t v = static_cast<std::size_t>(std::abs(trail_[i]));
      phase_[v] = values_[v];
      values_[v] = 0;
      reasons_[v] = -1;
      if (heap_pos_[v] < 0) heap_insert(static_cast<int>(v));
    }
    trail_.resize(keep);
    trail_lim_.resize(static_cast<std::size_t>(to));
    qhead_ = keep;
  }

  SatLit pick_branch() {
    while (!heap_.empty()) {
      const int v = heap_pop();
      if (values_[static_cast<std::size_t>(v)] == 0)
        return phase_[static_cast<std::size_t>(v)] > 0 ? v : -v;
    }
    return 0;
  }

  // The decision order: a binary max-heap on activity.
  bool before(int a, int b) const {
    return activity_[static_cast<std::size_t>(a)] > activity_[static_cast<std::size_t>(b)];
  }
  void heap_place(std::size_t i, int v) {
    heap_[i] = v;
    heap_pos_[static_cast<std::size_t>(v)] = static_cast<int>(i);
  }
  void sift_up(std::size_t i) {
    const int v = heap_[i];
    while (i > 0 && before(v, heap_[(i - 1) / 2])) {
      heap_place(i, heap_[(i - 1) / 2]);
      i = (i - 1) / 2;
    }
    heap_place(i, v);
  }
  void sift_down(std::size_t i) {
    const int v = heap_[i];
    for (;;) {
      std::size_t child = 2 * i + 1;
      if (child >= heap_.size()) break;
      if (child + 1 < heap_.size() && before(heap_[child + 1], heap_[child])) ++child;
      if (!before(heap_[child], v)) break;
      heap_place(i, heap_[child]);
      i = child;
    }
    heap_place(i, v);
  }
  void heap_insert(int v) {
    heap_.push_back(v);
    sift_up(heap_.size() - 1);
  }
  int heap_pop() {
    const int top = heap_[0];
    heap_pos_[static_cast<std::size_t>(top)] = -1;
    const int last = heap_.back();
    heap_.pop_back();
    if (!heap_.empty()) {
      heap_place(0, last);
      sift_down(0);
    }
    return top;
  }
  void bump(int v) {
    double& a = activity_[static_cast<std::size_t>(v)];
    a += var_inc_;
    if (a > 1e100) {
      for (double& x : activity_)
        x *= 1e-100;
      var_inc_ *= 1e-100;
    }
    if (heap_pos_[static_cast<std::size_t>(v)] >= 0)
      sift_up(static_cast<std::size_t>(heap_pos_[static_cast<std::size_t>(v)]));
  }

  int num_vars_ = 0;
  std::vector<int> values_, levels_, reasons_, heap_pos_, heap_;
  std::vector<std::uint64_t> unit_proof_;
  std::vector<char> seen_;
  std::vector<int> phase_;
  std::vector<double> activity_;
  double var_inc_ = 1.0;
  std::vector<std::vector<int>> watches_;
  std::vector<Clause> clauses_;
  std::vector<Node> nodes_;
  std::vector<SatLit> trail_;
  std::vector<std::size_t> trail_lim_;
  std::size_t qhead_ = 0;
  std::uint64_t empty_root_ = 0, root_ = 0;
  std::vector<SatLit> final_;
  std::vector<int> model_;
  std::uint64_t conflicts_ = 0, decisions_ = 0, propagations_ = 0, rng_ = 1;
  int solves_ = 0;
  int input_clauses_ = 0;
};

// Replays the resolution proof below `node` of a solver's last refutation
// and answers the clause it derives, sorted; throws std::logic_error when a
// step resolves on a variable that is not in both clauses with opposite signs.
inline std::vector<tenic3::SatLit> derived_clause(tenic3::SatSolver& s, std::uint64_t node) {
  using tenic3::SatLit;
  std::unordered_map<std::uint64_t, std::vector<SatLit>> memo;
  std::vector<std::uint64_t> stack{node};
  auto sorted = [](std::vector<SatLit> c) {
    std::sort(c.begin(), c.end());
    c.erase(std::unique(c.begin(), c.end()), c.end());
    return c;
  };
  while (!stack.empty()) {
    const std::uint64_t n = stack.back();
    if (memo.count(n)) {
      stack.pop_back();
      continue;
    }
    const std::size_t size = s.proof_size(n);
    if (!s.proof_is_resolution(n)) {
      std::vector<SatLit> c;
      for (std::size_t i = 0; i < size; ++i)
        c.push_back(s.proof_leaf_literal(n, i));
      memo[n] = sorted(c);
      stack.pop_back();
      continue;
    }
    std::vector<std::pair<SatLit, std::uint64_t>> entries(size);
    bool ready = true;
    for (std::size_t i = 0; i < size; ++i) {
      s.proof_antecedent(n, i, entries[i].first, entries[i].second);
      if (!memo.count(entries[i].second)) {
        stack.push_back(entries[i].second);
        ready = false;
      }
    }
    if (!ready) continue;
    stack.pop_back();
    std::vector<SatLit> acc = memo[entries[0].second];
    for (std::size_t i = 1; i < size; ++i) {
      const SatLit v = std::abs(entries[i].first);
      const std::vector<SatLit>& other = memo[entries[i].second];
      const bool pos = std::count(acc.begin(), acc.end(), v) > 0;
      const bool neg = std::count(acc.begin(), acc.end(), -v) > 0;
      const bool opos = std::count(other.begin(), other.end(), v) > 0;
      const bool oneg = std::count(other.begin(), other.end(), -v) > 0;
      if (!((pos && oneg && !neg) || (neg && opos && !pos)))
        throw std::logic_error("bad resolution on variable " + std::to_string(v));
      std::vector<SatLit> next;
      for (SatLit l : acc)
        if (std::abs(l) != v) next.push_back(l);
      for (SatLit l : other)
        if (std::abs(l) != v) next.push_back(l);
      acc = sorted(next);
    }
    memo[n] = acc;
  }
  return memo[node];
}

// Makes proof-recording test solvers, with or without the proof flag.
class ProofSatFactory : public tenic3::SatSolverFactory {
public:
  tenic3::SatSolver* new_satsolver(bool) override { return new ProofSat(); }
};

// The name under which add_proof_backend adds the test solver.
inline std::string proof_backend() {
  return "test-proof";
}

// Adds the test solver's factory (one for the test program) to the options
// under proof_backend(); the library's own list of back ends does not show it.
inline void add_proof_backend(tenic3::Options& options) {
  static ProofSatFactory factory;
  options.add_sat_solver(proof_backend(), &factory);
}

} // namespace test_support
