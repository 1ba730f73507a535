/*
 * Decides difference constraints incrementally by looking for negative cycles in a weighted graph.
 * Edges are first told, then pushed into a pending queue, and check moves them one by one into
 * their source node's pushed list, lowering potentials as needed. cur_beta_ is the working
 * assignment and saved_beta_ the last consistent one, to which a failed step returns. Backtracking
 * must pop constraints in the reverse order of their pushes.
 */
#include "qrx/dl/Graph.h"

#include "qrx/infrastructure/Logger.h"

#include <algorithm>
#include <ostream>
#include <sstream>

namespace qrx::dl {

namespace {

void erase_all(std::vector<int>& v, int x) {
  v.erase(std::remove(v.begin(), v.end(), x), v.end());
}

} // namespace

std::string Edge::to_str() const {
  std::ostringstream out;
  out << *this;
  return out.str();
}

std::ostream& operator<<(std::ostream& out, const Edge& e) {
  out << 'x' << e.from << " -[" << e.weight.rational().to_str();
  const int d = e.weight.delta().sign();
  if (d < 0) out << " - eps";
  if (d > 0) out << " + eps";
  return out << "]-> x" << e.to << " [id: " << e.id << ']';
}

bool Node::tell_edge(int e) {
  notified.push_back(e);
  return true;
}

bool Node::retract_edge(int e) {
  erase_all(notified, e);
  return true;
}

bool Node::push_edge(int e) {
  pushed.push_back(e);
  erase_all(notified, e);
  return true;
}

// Drops the last pushed entry without comparing it with e, so pops must mirror pushes.
bool Node::pop_edge(int e) {
  pushed.pop_back();
  notified.push_back(e);
  return true;
}

Graph::Graph(const Configuration::Theory::La* opts, la::LinearTermMapper* mapper, TermManager* tm)
    : opts_(opts), mapper_(mapper), tm_(tm) {}

Graph::~Graph() = default;

void Graph::know_node(int v) {
  if (saved_beta_.contains(v)) return;
  saved_beta_[v] = la::DNumber::zero;
  cur_beta_[v] = la::DNumber::zero;
  nodes_[v] = Node();
}

void Graph::do_tell_edge(int i, const Edge& e) {
  know_node(e.from);
  know_node(e.to);
  edges_[i] = e;
  nodes_[e.from].notified.push_back(i);
}

bool Graph::retract_edge(int c) {
  // Constraint c owns edges 2c and 2c+1, the second being optional: constraint 3 has edge 6 and
  // perhaps 7.
  for (int i : {2 * c, 2 * c + 1}) {
    if (!edges_.contains(i)) continue;
    const Edge& e = edges_.get(i);
    erase_all(nodes_[e.from].notified, i);
    Node& to = nodes_[e.to];
    // A predecessor link must not outlive its edge, because build_conflict looks the id up in
    // edges_.
    if (to.pred_edge == i) to.pred_edge = -1;
    edges_.remove(i);
  }
  return true;
}

bool Graph::push_edge(int c) {
  pending_edges_.push_back(2 * c);
  if (edges_.contains(2 * c + 1)) pending_edges_.push_back(2 * c + 1);
  return true;
}

bool Graph::pop_edge(int c) {
  // Runs against the order of push_edge, which matters when both edges leave the same node.
  for (int i : {2 * c + 1, 2 * c}) {
    if (!edges_.contains(i)) continue;
    // An edge still pending never entered a pushed list, so it only leaves the queue.
    if (std::find(pending_edges_.begin(), pending_edges_.end(), i) != pending_edges_.end()) {
      erase_all(pending_edges_, i);
      continue;
    }
    const Edge& e = edges_.get(i);
    nodes_[e.from].pop_edge(i);
    Node& to = nodes_[e.to];
    if (to.pred_edge == i) to.pred_edge = -1;
  }
  return true;
}

// Stops at the first edge that closes a negative cycle; that edge and those behind it stay pending
// until popped or checked again.
bool Graph::check(bool) {
  std::size_t passed = 0;
  while (passed < pending_edges_.size() && do_check_edge(pending_edges_[passed]))
    ++passed;
  pending_edges_.erase(pending_edges_.begin(),
                       pending_edges_.begin() + static_cast<std::ptrdiff_t>(passed));
  return pending_edges_.empty();
}

// Adds edge i and propagates lowered potentials through pushed edges. With all potentials 0, a new
// edge u to v of weight -3 lowers v to -3; a pushed edge v to u of weight 2 then offers u the
// value -1, below 0, so the cycle of weight -1 is a conflict.
bool Graph::do_check_edge(int i) {
  const int u = edges_.get(i).from;
  queue_.clear();
  touched_.clear();
  queue_.push_back(i);
  while (!queue_.empty()) {
    const int d = queue_.front();
    queue_.pop_front();
    const Edge& e = edges_.get(d);
    la::DNumber cand = cur_beta_.get(e.from) + e.weight;
    // The strict comparison lets cycles of weight zero pass.
    if (!(cand < cur_beta_.get(e.to))) continue;
    cur_beta_[e.to] = std::move(cand);
    touched_.push_back(e.to);
    Node& to = nodes_[e.to];
    to.pred_edge = d;
    if (e.to == u) {
      for (int v : touched_)
        cur_beta_[v] = saved_beta_.get(v);
      build_conflict(d, u);
      do_search_lemmas();
      return false;
    }
    queue_.insert(queue_.end(), to.pushed.begin(), to.pushed.end());
  }
  for (int v : touched_)
    saved_beta_[v] = cur_beta_.get(v);
  nodes_[u].push_edge(i);
  return true;
}

// Walks predecessor edges back from d to u, then reverses them into path order. For u to v by edge
// 4 and v to u by edge 8, the list grows as 8, 4 and ends as 4, 8.
void Graph::build_conflict(int d, int u) {
  prev_conflict_ = cur_conflict_;
  cur_conflict_.clear();
  cur_conflict_.push_back(d);
  int a = edges_.get(d).from;
  // Every node on the walk was lowered in this check, so the walk reaches
  // u within as many steps as nodes were touched; the bound only guards
  // against a damaged predecessor chain.
  for (std::size_t steps = 0; a != u && steps <= touched_.size(); ++steps) {
    const int p = nodes_.get(a).pred_edge;
    if (p < 0) break;
    if (std::find(cur_conflict_.begin(), cur_conflict_.end(), p) == cur_conflict_.end())
      cur_conflict_.push_back(p);
    a = edges_.get(p).from;
  }
  std::reverse(cur_conflict_.begin(), cur_conflict_.end());
  ++conflicts_;
}

// Tests p against the pushed edges only: true as soon as one has p(to) above p(from) plus its
// weight.
bool Graph::has_negative_cycle(const Map<la::DNumber>& p) const {
  for (std::size_t v = 0; v < nodes_.size(); ++v) {
    if (!nodes_.contains(static_cast<int>(v))) continue;
    for (int i : nodes_.get(static_cast<int>(v)).pushed) {
      const Edge& e = edges_.get(i);
      if (p.get(e.to) > p.get(e.from) + e.weight) return true;
    }
  }
  return false;
}

void Graph::reset(bool clear_potentials) {
  pending_edges_.clear();
  edges_ = Map<Edge>();
  nodes_ = Map<Node>();
  cur_conflict_.clear();
  learned_lemmas_.clear();
  // Potentials that are kept become the starting point of later checks, as know_node leaves known
  // nodes alone.
  if (clear_potentials) {
    cur_beta_ = Map<la::DNumber>();
    saved_beta_ = Map<la::DNumber>();
  }
}

bool Graph::get_conflict_set(std::vector<int>* out) {
  conflict_ids_.clear();
  // Maps edges back to constraints, so 6 and 7 both give 3; repeats are not removed.
  for (int e : cur_conflict_)
    conflict_ids_.push_back(e / 2);
  conflict_ids_.swap(*out);
  return true;
}

// Requires a non-empty lemma queue.
Graph::Lemma Graph::get_next_lemma() {
  Lemma l = std::move(lemmas_.front());
  lemmas_.pop_front();
  return l;
}

} // namespace qrx::dl
