// The cut-based conversion: every node of the cone gets up to ten 4-input
// cuts with their truth tables and, at once, an area-flow mapping picks one
// of them so that the clause count is small (enumerate_and_map_cuts); only
// the nodes that the picked cuts need to express the root get a variable,
// each defined by the sum-of-products covers of its cut's function and of
// its complement (emit_cover). Labeled nodes act as cut leaves and are never
// emitted again. A node's other cuts are needed only until every node of the
// cone that reads it has made its own, so they are dropped then: the cuts
// held at once are those of the walk's frontier, not of the whole cone (an
// unrolled design's cone has hundreds of thousands of nodes). The cut
// operations live with the AIG manager (AigCuts.cpp).
#include "tenic3/cnf/CnfConv.h"

#include <algorithm>

namespace tenic3 {

namespace {

using Aig_ = AigManager::Aig_;
using Cut = AigManager::Cut;

// Mark values of the phases of one conversion.
// (compute_counts marks every node of the cone 1 first.)
enum : unsigned char { ENUMERATED = 3, COLLECTED = 2, READERS_ZEROED = 5, READERS_COUNTED = 6 };

Aig_* node_of(unsigned long lit) {
  return AigManager::aig_node(lit);
}

Cut trivial_cut(Aig_* n) {
  Cut c{0xAAAA, 1, 1U << (AigManager::aig_lit(n) % 32), {n, nullptr, nullptr, nullptr}};
  return c;
}

// Walks a's cone in post-order: nodes that `stop` accepts are not entered,
// every other node is visited after its operands; each visited node gets
// `mark`, so it is visited once.
template <class Stop, class Visit>
void post_order(AigManager::CnfData data, unsigned long a, unsigned char mark, Stop stop,
                Visit visit) {
  std::vector<unsigned long>& stack = data->stack;
  stack.assign({AigManager::aig_positive(a)});
  auto unvisited = [&](unsigned long lit) { return data->get_mark(node_of(lit)) != mark; };
  while (!stack.empty()) {
    Aig_* n = node_of(stack.back());
    if (!unvisited(AigManager::aig_lit(n))) {
      stack.pop_back();
      continue;
    }
    if (!stop(n) && (unvisited(n->left) || unvisited(n->right))) {
      if (unvisited(n->left)) stack.push_back(AigManager::aig_positive(n->left));
      if (unvisited(n->right)) stack.push_back(AigManager::aig_positive(n->right));
      continue;
    }
    stack.pop_back();
    data->set_mark(n, mark);
    visit(n);
  }
}

// Sets readers[id] of every node of a's cone that `stop` enters to its number
// of readers there: the nodes of the cone that `stop` enters and that have it
// as an operand (twice for both operands).
template <class Stop>
void count_readers(AigManager::CnfData data, unsigned long a, AigIdMap<int>& readers, Stop stop) {
  std::vector<unsigned long>& stack = data->stack;
  Aig_* root = node_of(a);
  readers[root->id] = 0;
  data->set_mark(root, READERS_ZEROED);
  stack.assign({AigManager::aig_positive(a)});
  while (!stack.empty()) {
    Aig_* n = node_of(stack.back());
    stack.pop_back();
    if (data->get_mark(n) == READERS_COUNTED) continue;
    data->set_mark(n, READERS_COUNTED);
    if (stop(n)) continue;
    for (unsigned long operand : {n->left, n->right}) {
      Aig_* o = node_of(operand);
      if (data->get_mark(o) != READERS_ZEROED && data->get_mark(o) != READERS_COUNTED) {
        readers[o->id] = 0;
        data->set_mark(o, READERS_ZEROED);
      }
      ++readers[o->id];
      stack.push_back(AigManager::aig_positive(operand));
    }
  }
}

} // namespace

void CnfConv::advanced_clausify(unsigned long a, ClauseSink& sink, int limit, bool filter) {
  data_->reset(manager_->node_count(), false);
  const AigManager::SopTable& sop = manager_->sop_table();
  compute_counts(a);
  enumerate_and_map_cuts(a, limit > 0 ? static_cast<unsigned>(limit) : 10U, filter, sop);
  emit_cover(a, sink, sop);
  Aig_* root = node_of(a);
  if (!label_of(root)) sink.set_label(root);
  sink.toplevel_literal(root, AigManager::aig_is_negated(a));
  // The cuts are scratch of this conversion: the next one enumerates again.
  for (unsigned long id : data_->marked)
    std::vector<Cut>().swap(data_->cut_sets[id]);
}

void CnfConv::enumerate_and_map_cuts(unsigned long a, unsigned limit, bool filter,
                                     const AigManager::SopTable& sop) {
  auto stop = [&](const Aig_* n) { return n->right == 0 || label_of(n) != 0; };
  count_readers(data_, a, data_->readers, stop);
  Aig_* constant = node_of(manager_->aig_true());
  data_->cut_sets[constant->id].assign(1, Cut{0xFFFF, 0, 0, {nullptr, nullptr, nullptr, nullptr}});
  data_->flows[constant->id] = 1;
  data_->readers_done[constant->id] = 0;
  data_->picked[constant->id] = 0;
  data_->set_mark(constant, ENUMERATED);
  // Counts the readers of an operand that have made their cuts; after the
  // last of them only its picked cut stays.
  auto read_by_one_more = [&](unsigned long operand) {
    Aig_* o = node_of(operand);
    if (++data_->readers_done[o->id] < data_->readers[o->id]) return;
    keep_picked_cut(o);
  };
  post_order(data_, a, ENUMERATED, stop, [&](Aig_* n) {
    data_->readers_done[n->id] = 0;
    data_->picked[n->id] = 0;
    if (stop(n)) {
      data_->cut_sets[n->id].assign(1, trivial_cut(n));
      data_->flows[n->id] = 1;
      return;
    }
    // The node's id is above its operands', so taking its entry first keeps
    // the references to the operands' entries valid.
    std::vector<Cut>& cuts = data_->cut_sets[n->id];
    const std::vector<Cut>& left = data_->cut_sets[node_of(n->left)->id];
    const std::vector<Cut>& right = data_->cut_sets[node_of(n->right)->id];
    const bool neg_left = AigManager::aig_is_negated(n->left);
    const bool neg_right = AigManager::aig_is_negated(n->right);
    cuts.assign(1, trivial_cut(n));
    for (const Cut& c1 : left) {
      for (const Cut& c2 : right) {
        if (cuts.size() >= limit) break;
        Cut merged;
        if (!AigManager::merge_cuts(c1, c2, merged)) continue;
        if (filter && AigManager::filter_cut(merged, cuts)) continue;
        merged.truth = AigManager::cut_compute_truth_table(merged, c1, neg_left, c2, neg_right);
        if (filter) {
          if (AigManager::cut_minimize_support(merged, true)) AigManager::filter_cut(merged, cuts);
        }
        cuts.push_back(merged);
      }
      if (cuts.size() >= limit) break;
    }
    map_node(n, sop);
    read_by_one_more(n->left);
    read_by_one_more(n->right);
  });
  // The root has no reader in its cone.
  keep_picked_cut(node_of(a));
}

void CnfConv::keep_picked_cut(Aig_* n) {
  std::vector<Cut>& cuts = data_->cut_sets[n->id];
  if (cuts.empty()) return;
  const std::size_t picked = static_cast<std::size_t>(data_->picked[n->id]);
  if (picked != 0) cuts[0] = cuts[picked];
  data_->picked[n->id] = 0;
  if (cuts.size() <= 1 && cuts.capacity() <= 1) return;
  cuts.resize(1);
  cuts.shrink_to_fit();
}

void CnfConv::map_node(Aig_* n, const AigManager::SopTable& sop) {
  // Every leaf of the node's cuts lies below it and was mapped before it.
  // The readers still merge the cuts in the order they were made: the
  // picked one comes first only once they are done (keep_picked_cut).
  const std::vector<Cut>& cuts = data_->cut_sets[n->id];
  if (cuts.size() < 2) {
    data_->flows[n->id] = 1;
    return;
  }
  std::size_t best = 1;
  int best_sum = 0;
  std::uint32_t best_cost =
      AigManager::get_area_flow_cost(cuts[1], data_->counts, data_->flows, sop, best_sum);
  for (std::size_t i = 2; i < cuts.size(); ++i) {
    int sum = 0;
    const std::uint32_t cost =
        AigManager::get_area_flow_cost(cuts[i], data_->counts, data_->flows, sop, sum);
    if (cost < best_cost || (cost == best_cost && sum > best_sum)) {
      best = i;
      best_cost = cost;
      best_sum = sum;
    }
  }
  data_->picked[n->id] = static_cast<int>(best);
  data_->flows[n->id] = static_cast<int>(best_cost + 1);
}

void CnfConv::emit_cover(unsigned long a, ClauseSink& sink, const AigManager::SopTable& sop) {
  std::vector<unsigned long>& stack = data_->stack;
  std::vector<unsigned long>& emit = data_->stack2;
  emit.clear();
  stack.assign({AigManager::aig_positive(a)});
  while (!stack.empty()) {
    Aig_* n = node_of(stack.back());
    stack.pop_back();
    if (data_->get_mark(n) == COLLECTED) continue;
    data_->set_mark(n, COLLECTED);
    if (n->right == 0 || label_of(n)) continue;
    emit.push_back(AigManager::aig_lit(n));
    const Cut& picked = data_->cut_sets[n->id][0];
    for (int i = 0; i < picked.size; ++i)
      stack.push_back(AigManager::aig_lit(picked.leaves[i]));
  }
  std::sort(emit.begin(), emit.end(),
            [](unsigned long x, unsigned long y) { return aig_lt(y, x); });

  for (auto it = emit.rbegin(); it != emit.rend(); ++it) {
    Aig_* f = node_of(*it);
    if (label_of(f)) continue;
    sink.set_label(f);
    const Cut& cut = data_->cut_sets[f->id][0];
    if (cut.size == 0) {
      sink.begin_clause();
      sink.add_literal(f, cut.truth == 0);
      sink.end_clause();
      continue;
    }
    // First the cubes of the complement (they imply !f), then those of the
    // function (they imply f); each clause is the negated cube plus f's literal.
    for (int pass = 0; pass < 2; ++pass) {
      const std::uint16_t t = pass == 0 ? static_cast<std::uint16_t>(~cut.truth) : cut.truth;
      for (std::uint8_t cube : sop[t]) {
        sink.begin_clause();
        sink.add_literal(f, pass == 0);
        int digits = cube;
        for (int k = 3; k >= 0; --k, digits /= 3) {
          const int d = digits % 3;
          if (d == 2) continue;
          Aig_* leaf = cut.leaves[k];
          if (!label_of(leaf)) new_label(leaf);
          sink.add_literal(leaf, d == 1);
        }
        sink.end_clause();
      }
    }
  }
}

} // namespace tenic3
