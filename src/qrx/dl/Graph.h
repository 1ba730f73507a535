// The constraint graph of the difference-logic solver. An edge from node a
// to node b with weight w states x_b − x_a <= w (a strict bound as the
// weight r − δ); node 0 stands for the constant 0. The graph keeps a
// potential that satisfies every active edge. Pushing an edge only queues
// it; the check relaxes potentials breadth-first from each queued edge in
// turn, and a relaxation that comes back to the edge's own start node is
// a negative cycle: the conflict. Each conflict is compared with the one
// before it to learn theory lemmas (interpolant lemmas).
//
//   qrx::dl::Graph g(&la_opts, &mapper, &tm);
//   g.tell_edge(1, qrx::dl::Edge(y, x, qrx::la::DNumber(qrx::QNumber(2), 0), 1)); // x − y <= 2
//   g.push_edge(1);
//   g.check(false);                       // false on a negative cycle
//   g.get_conflict_set(&ids);             // the constraint ids of its edges
//
// Constraint c owns the edge ids 2c (first or only edge) and 2c + 1.
#pragma once

#include "qrx/infrastructure/Configuration.h"
#include "qrx/infrastructure/Hashtable.h"
#include "qrx/la/DNumber.h"
#include "qrx/la/VarSet.h"

#include <cstdint>
#include <deque>
#include <iosfwd>
#include <string>
#include <utility>
#include <vector>

namespace qrx {
class Logger;
class Term_;
class TermManager;
namespace la {
class LinearTermMapper;
}
namespace proof {
class Proof;
}
} // namespace qrx

namespace qrx::dl {

struct Edge {
  Edge() = default;
  Edge(int f, int t, la::DNumber w, int i) : from(f), to(t), weight(std::move(w)), id(i) {}
  Edge(const Edge&) = default;
  Edge& operator=(const Edge&) = default;
  virtual ~Edge() = default;

  // "x3 -[5/2 - eps]-> x7 [id: 12]".
  std::string to_str() const;

  int from = -1;
  int to = -1;
  la::DNumber weight; // bound of to − from
  int id = -1;        // the constraint id (not the edge id)
};

std::ostream& operator<<(std::ostream& out, const Edge& e);

struct Node {
  Node() = default;
  Node(const Node&) = default;
  Node& operator=(const Node&) = default;
  virtual ~Node() = default;

  bool tell_edge(int e);
  bool retract_edge(int e);
  bool push_edge(int e);
  bool pop_edge(int e);

  std::vector<int> pushed;   // active out-edges, in activation order (a stack)
  std::vector<int> notified; // told out-edges that are not active
  int pred_edge = -1;        // the edge that last lowered the potential
};

class Graph {
public:
  // A theory lemma: the clause and its literals in the order they are
  // joined; a literal headed by negation is the negative literal of its
  // argument.
  struct Lemma {
    const Term_* clause = nullptr;
    std::vector<const Term_*> literals;
  };
  template <class T> using Map = la::VarMap<T, true, true>;

  Graph(const Configuration::Theory::La* opts, la::LinearTermMapper* mapper, TermManager* tm);
  Graph(const Graph&) = delete;
  Graph& operator=(const Graph&) = delete;
  ~Graph();

  void set_logger(Logger* l) { logger_ = l; }

  void tell_edge(int c, const Edge& e) { do_tell_edge(2 * c, e); }
  void tell_bi_edge(int c, const Edge& first, const Edge& second) {
    do_tell_edge(2 * c, first);
    do_tell_edge(2 * c + 1, second);
  }
  void do_tell_edge(int i, const Edge& e);
  bool retract_edge(int c);
  // A copy of the stored edge i, which must exist.
  Edge get_edge(int i) const { return edges_.get(i); }
  bool has_edge(int i) const { return edges_.contains(i); }
  bool push_edge(int c);
  bool pop_edge(int c);
  bool check(bool approx);
  bool do_check_edge(int i);
  // Whether potential p violates an active edge (a missing node reads 0).
  bool has_negative_cycle(const Map<la::DNumber>& p) const;
  void reset(bool clear_potentials);

  // Conflicts and lemmas.
  bool get_conflict_set(std::vector<int>* out);
  proof::Proof* get_conflict_proof() const { return nullptr; }
  bool has_lemmas() const { return !lemmas_.empty(); }
  Lemma get_next_lemma();
  void do_search_lemmas();
  void do_synch_conflicts(std::size_t n_cur, std::size_t n_prev, std::size_t* cur_start,
                          std::size_t* prev_start, Map<std::pair<int, int>>& nodes);
  void do_learn_long_interpolant_lemmas(int from, int to, const la::DNumber& w,
                                        const std::vector<int>& edges);
  void do_learn_short_interpolant_lemmas(int from, int to, const la::DNumber& w,
                                         const std::vector<int>& cur, const std::vector<int>& prev);
  const Term_* do_make_edge_term(int from, int to, const la::DNumber& w);
  const Term_* do_make_not_and_constraints(const std::vector<int>& edges);

  // Statistics and debug output.
  std::ostream& print_stats(std::ostream& out) const;
  void get_stats(std::vector<std::pair<std::string, std::string>>& out) const;
  void dump_debug_status(std::ostream& out) const;
  void dump_conflict_sets();
  void dump_edge_list(const std::vector<int>& ids, std::ostream& out, bool full) const;
  bool var_is_known(int v) const;

  // Read access for tests and the solver.
  const std::vector<int>& current_conflict() const { return cur_conflict_; }
  const std::vector<int>& previous_conflict() const { return prev_conflict_; }
  const std::vector<int>& pending_edges() const { return pending_edges_; }
  const Node& node(int v) const { return nodes_.get(v); }
  const la::DNumber& saved_potential(int v) const { return saved_beta_.get(v); }
  const la::DNumber& current_potential(int v) const { return cur_beta_.get(v); }
  std::uint64_t num_conflicts() const { return conflicts_; }
  std::uint64_t num_searches() const { return tlemma_searches_; }
  std::uint64_t num_short_lemmas() const { return short_tlemmas_; }
  std::uint64_t num_long_lemmas() const { return long_tlemmas_; }
  std::uint64_t num_dup_short_lemmas() const { return dup_short_tlemmas_; }
  std::uint64_t num_dup_long_lemmas() const { return dup_long_tlemmas_; }

private:
  void know_node(int v);
  void build_conflict(int d, int u);
  const Term_* node_term(int v);
  const Term_* edge_literal(int e);
  const Term_* negated_disjunction(const std::vector<int>& edges, std::vector<const Term_*>* lits);
  void queue_lemma(Lemma l, bool is_short);

  std::vector<int> pending_edges_;
  Map<Edge> edges_;
  Map<Node> nodes_;
  Map<la::DNumber> cur_beta_;
  Map<la::DNumber> saved_beta_;
  std::vector<int> cur_conflict_;
  std::vector<int> prev_conflict_;
  std::vector<int> conflict_ids_;
  std::deque<Lemma> lemmas_;
  hsh::HashMap<const Term_*, const Term_*> learned_lemmas_;
  const Configuration::Theory::La* opts_;
  la::LinearTermMapper* mapper_;
  TermManager* tm_;
  Logger* logger_ = nullptr;
  int log_level_ = 2;
  std::uint64_t conflicts_ = 0;
  std::uint64_t tlemma_searches_ = 0;
  std::uint64_t short_tlemmas_ = 0;
  std::uint64_t long_tlemmas_ = 0;
  std::uint64_t dup_short_tlemmas_ = 0;
  std::uint64_t dup_long_tlemmas_ = 0;

  // Scratch of one edge check, kept for its capacity.
  std::deque<int> queue_;
  std::vector<int> touched_;
};

} // namespace qrx::dl
