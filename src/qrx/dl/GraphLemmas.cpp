// Theory lemmas from two consecutive negative cycles: where both cycles
// follow the same chain of edges, or leave a node by different edges and
// meet again at a later node, those edges imply a difference bound between
// the two end nodes; each implication becomes a clause over the atoms of
// the told constraints and one atom for the implied bound.
#include "qrx/dl/Graph.h"

#include "qrx/infrastructure/Logger.h"
#include "qrx/la/LinearTermMapper.h"
#include "qrx/terms/TermBank.h"
#include "qrx/terms/TermManager.h"

#include <algorithm>

namespace qrx::dl {

void Graph::do_synch_conflicts(std::size_t n_cur, std::size_t n_prev, std::size_t* cur_start,
                               std::size_t* prev_start, Map<std::pair<int, int>>& nodes) {
  auto entry = [&](int v) -> std::pair<int, int>& {
    if (!nodes.contains(v)) nodes[v] = {-1, -1};
    return nodes[v];
  };
  for (std::size_t k = 0; k < n_cur; ++k)
    entry(edges_.get(cur_conflict_[k]).from).first = cur_conflict_[k];
  int fork = -1;
  for (std::size_t k = 0; k < n_prev; ++k) {
    const int v = edges_.get(prev_conflict_[k]).from;
    std::pair<int, int>& sides = entry(v);
    sides.second = prev_conflict_[k];
    if (sides.first >= 0 && sides.first != sides.second) fork = v;
  }
  *cur_start = n_cur;
  *prev_start = n_prev;
  if (fork < 0) return;
  const std::pair<int, int> sides = nodes.get(fork);
  for (std::size_t k = 0; k < n_cur && *cur_start == n_cur; ++k)
    if (cur_conflict_[k] == sides.first) *cur_start = k;
  for (std::size_t k = 0; k < n_prev && *prev_start == n_prev; ++k)
    if (prev_conflict_[k] == sides.second) *prev_start = k;
}

void Graph::do_search_lemmas() {
  const int mode = opts_->dl_tlemma_mode;
  if (prev_conflict_.empty() || mode == 0) return;
  // An edge of the previous cycle may have been retracted since: such a
  // pair of cycles is not compared.
  for (int e : prev_conflict_)
    if (!edges_.contains(e)) return;
  const std::size_t n_cur = cur_conflict_.size(), n_prev = prev_conflict_.size();
  std::vector<int> a(cur_conflict_), b(prev_conflict_);
  std::sort(a.begin(), a.end());
  a.erase(std::unique(a.begin(), a.end()), a.end());
  std::sort(b.begin(), b.end());
  b.erase(std::unique(b.begin(), b.end()), b.end());
  std::vector<int> both;
  std::set_intersection(a.begin(), a.end(), b.begin(), b.end(), std::back_inserter(both));
  const float ratio = static_cast<float>(both.size()) / static_cast<float>(std::max(n_cur, n_prev));
  if (opts_->dl_tlemma_ratio > ratio) return;
  ++tlemma_searches_;

  Map<std::pair<int, int>> nodes;
  std::size_t cur_start = 0, prev_start = 0;
  do_synch_conflicts(n_cur, n_prev, &cur_start, &prev_start, nodes);
  // No fork node (the cycles never leave a node by different edges): the
  // walk has no start, and the search ends without lemmas.
  if (cur_start == n_cur || prev_start == n_prev) return;
  auto on_both = [&](int v) {
    const std::pair<int, int>& s = nodes.get(v);
    return nodes.contains(v) && s.first >= 0 && s.second >= 0;
  };

  la::DNumber cur_sum, prev_sum, chain_sum;
  std::vector<int> cur_seg, prev_seg, chain;
  int seg_start = -1, chain_start = -1, chain_end = -1;
  bool in_chain = false, cur_stop = false, prev_stop = false;
  std::size_t i = 0, j = 0;
  while (i < n_cur && j < n_prev) {
    const int c = cur_conflict_[(cur_start + i) % n_cur];
    const int p = prev_conflict_[(prev_start + j) % n_prev];
    const Edge& ec = edges_.get(c);
    const Edge& ep = edges_.get(p);
    if (c == p) {
      if (!in_chain) {
        chain_start = ec.from;
        chain_sum = la::DNumber::zero;
        chain.clear();
      }
      chain_end = ec.to;
      chain_sum += ec.weight;
      chain.push_back(c);
      ++i;
      ++j;
      in_chain = true;
      continue;
    }
    if (in_chain && (mode & 2) != 0)
      do_learn_long_interpolant_lemmas(chain_start, chain_end, chain_sum, chain);
    if (seg_start < 0) seg_start = ec.from;
    const int ct = ec.to, pt = ep.to;
    if (!cur_stop) {
      cur_sum += ec.weight;
      cur_seg.push_back(c);
    }
    if (!prev_stop) {
      prev_sum += ep.weight;
      prev_seg.push_back(p);
    }
    if (ct == pt) {
      if ((mode & 1) != 0) {
        const la::DNumber& bound = cur_sum > prev_sum ? cur_sum : prev_sum;
        do_learn_short_interpolant_lemmas(seg_start, ct, bound, cur_seg, prev_seg);
      }
      cur_sum = la::DNumber::zero;
      prev_sum = la::DNumber::zero;
      cur_seg.clear();
      prev_seg.clear();
      ++i;
      ++j;
      seg_start = -1;
      cur_stop = prev_stop = false;
    } else {
      if (!cur_stop && on_both(ct)) cur_stop = true;
      if (!cur_stop) ++i;
      if (!prev_stop) {
        if (on_both(pt))
          prev_stop = true;
        else
          ++j;
      }
      // Both sides wait at different nodes: neither can move on, so the
      // open segments are dropped and the walk ends.
      if (cur_stop && prev_stop) {
        in_chain = false;
        break;
      }
    }
    in_chain = false;
  }
  if (in_chain && (mode & 2) != 0)
    do_learn_long_interpolant_lemmas(chain_start, chain_end, chain_sum, chain);
}

const Term_* Graph::node_term(int v) {
  return v == 0 ? tm_->make_number(0) : mapper_->term(v);
}

const Term_* Graph::do_make_edge_term(int from, int to, const la::DNumber& w) {
  const Term_* x_from = node_term(from);
  const Term_* x_to = node_term(to);
  if (x_from == nullptr || x_to == nullptr) return nullptr;
  const Term_* r = tm_->make_number(w.rational());
  const Term_* bound = tm_->make_plus(x_from, r);
  // Weights carry a negative delta part only for strict bounds.
  if (w.delta().sign() >= 0) return tm_->make_leq(x_to, bound);
  return tm_->make_not(tm_->make_leq(bound, x_to));
}

const Term_* Graph::edge_literal(int e) {
  const TheoryLit l = mapper_->constraint_to_lit(e / 2);
  if (l.is_null()) return nullptr;
  return l.negated() ? tm_->make_not(l.atom()) : l.atom();
}

// The disjunction of the negated literals of the edges, nested to the
// left; null when the list is empty or an edge's constraint has no atom.
const Term_* Graph::negated_disjunction(const std::vector<int>& edges,
                                        std::vector<const Term_*>* lits) {
  const Term_* d = nullptr;
  for (int e : edges) {
    const Term_* l = edge_literal(e);
    if (l == nullptr) return nullptr;
    const Term_* n = tm_->make_not(l);
    if (lits != nullptr) lits->push_back(n);
    d = d == nullptr ? n : tm_->make_or(d, n);
  }
  return d;
}

const Term_* Graph::do_make_not_and_constraints(const std::vector<int>& edges) {
  return negated_disjunction(edges, nullptr);
}

void Graph::queue_lemma(Lemma l, bool is_short) {
  if (opts_->dl_tlemma_dedup) {
    if (!learned_lemmas_.insert({l.clause, l.clause}).second) {
      ++(is_short ? dup_short_tlemmas_ : dup_long_tlemmas_);
      return;
    }
  }
  lemmas_.push_back(std::move(l));
  ++(is_short ? short_tlemmas_ : long_tlemmas_);
}

void Graph::do_learn_long_interpolant_lemmas(int from, int to, const la::DNumber& w,
                                             const std::vector<int>& edges) {
  if (edges.size() < 2) return;
  if (logger_ != nullptr)
    QRX_LOG(*logger_, "DL", log_level_)
        << "DL(graph) - "
        << "found long interpolant: x" << from << " -[" << w.to_str() << "]-> x" << to << endlog;
  const Term_* t = do_make_edge_term(from, to, w);
  if (t == nullptr) return;
  Lemma l;
  const Term_* d = negated_disjunction(edges, &l.literals);
  if (d == nullptr) return;
  l.clause = tm_->make_or(d, t);
  l.literals.push_back(t);
  queue_lemma(std::move(l), false);
}

void Graph::do_learn_short_interpolant_lemmas(int from, int to, const la::DNumber& w,
                                              const std::vector<int>& cur,
                                              const std::vector<int>& prev) {
  if (logger_ != nullptr)
    QRX_LOG(*logger_, "DL", log_level_)
        << "DL(graph) - "
        << "found short interpolant: x" << from << " -[" << w.to_str() << "]-> x" << to << endlog;
  const Term_* t = do_make_edge_term(from, to, w);
  if (t == nullptr) return;
  for (const std::vector<int>* seg : {&cur, &prev}) {
    Lemma l;
    const Term_* d = negated_disjunction(*seg, &l.literals);
    if (d == nullptr) continue;
    l.clause = tm_->make_or(d, t);
    l.literals.push_back(t);
    queue_lemma(std::move(l), true);
  }
}

} // namespace qrx::dl
