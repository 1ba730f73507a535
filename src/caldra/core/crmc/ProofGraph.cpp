// Proof graphs: nodes by index (1, 2, ... in the order of addition), arc
// lists per index, and the two well-formedness checks as depth-first
// searches with a work stack from each start node in node-list order. A
// search records for each node its predecessor and the kind of the arc it
// arrived by; an arc to the node being expanded or to a node on its
// predecessor chain closes a loop. The graph's size bounds every walk.
#include "caldra/core/crmc/ProofGraph.h"

#include "tessel/core/node/printers/MasterPrinter.h"

#include <algorithm>
#include <unordered_map>

class ProofGraph {
public:
  std::vector<node_ptr> ids{nullptr};                // index -> id; 0 unused
  std::unordered_map<node_ptr, int> index;           // id -> index
  std::unordered_map<node_ptr, ProofNode_ptr> nodes; // id -> node
  std::vector<std::vector<ProofArc_ptr>> arcs{{}};   // index -> arcs, newest first
  std::vector<ProofNode_ptr> node_list;              // newest first
  int next_index = 1;

  int index_of(node_ptr id) const {
    auto it = index.find(id);
    return it == index.end() ? 0 : it->second;
  }
};

namespace {

// The state of one search: per index its expanded mark, predecessor and
// arrival kind (0 none, 1 zero delay, 2 unit delay).
struct Search {
  const ProofGraph* g;
  std::vector<char> expanded;
  std::vector<int> pred;
  std::vector<char> kind;
  explicit Search(const ProofGraph* graph) : g(graph) {}
  void clear() {
    expanded.assign(g->next_index, 0);
    pred.assign(g->next_index, 0);
    kind.assign(g->next_index, 0);
  }
  // Whether t is s or on the predecessor chain from s back to start.
  bool on_chain(int s, int t, int start) const {
    int x = s;
    for (int steps = 0; steps < g->next_index; ++steps) {
      if (x == t) return true;
      if (x == start || x == 0) return false;
      x = pred[x];
    }
    return false;
  }
  // t, the chain from t's successor on the loop to s, and t again.
  ProofGraph_loop_list loop(int t, int s) const {
    std::vector<node_ptr> chain;
    int x = s;
    for (int steps = 0; steps < g->next_index; ++steps) {
      chain.push_back(g->ids[x]);
      if (pred[x] == t || x == t || pred[x] == 0) break;
      x = pred[x];
    }
    ProofGraph_loop_list out{g->ids[t]};
    out.insert(out.end(), chain.rbegin(), chain.rend());
    out.push_back(g->ids[t]);
    return out;
  }
};

} // namespace

ProofNode_ptr ProofNode_create(node_ptr id) {
  return new ProofNode(id);
}
void ProofNode_destroy(ProofNode_ptr node) {
  delete node;
}
node_ptr ProofNode_get_id(const ProofNode* node) {
  return node->id;
}
void ProofNode_set_assumption(ProofNode_ptr node) {
  node->assumption = true;
}
bool ProofNode_is_assumption(const ProofNode* node) {
  return node->assumption;
}

ProofArc_ptr ProofArc_create(node_ptr id, bool zero_delay) {
  return new ProofArc(id, zero_delay);
}
void ProofArc_destroy(ProofArc_ptr arc) {
  delete arc;
}
node_ptr ProofArc_get_id(const ProofArc* arc) {
  return arc->id;
}
bool ProofArc_get_zero_delay(const ProofArc* arc) {
  return arc->zero_delay;
}
bool ProofArc_is_zero_delay(const ProofArc* arc) {
  return arc->zero_delay;
}
bool ProofArc_is_unit_delay(const ProofArc* arc) {
  return !arc->zero_delay;
}

ProofGraph_ptr ProofGraph_create() {
  return new ProofGraph;
}

void ProofGraph_destroy(ProofGraph_ptr graph) {
  for (auto& list : graph->arcs)
    for (ProofArc_ptr a : list)
      ProofArc_destroy(a);
  for (ProofNode_ptr n : graph->node_list)
    ProofNode_destroy(n);
  delete graph;
}

bool ProofGraph_is_valid_id(const ProofGraph* graph, node_ptr id) {
  return graph->index_of(id) != 0;
}
bool ProofGraph_is_assumption(const ProofGraph* graph, node_ptr id) {
  return graph->nodes.at(id)->assumption;
}
bool ProofGraph_is_assert(const ProofGraph* graph, node_ptr id) {
  return !ProofGraph_is_assumption(graph, id);
}

bool ProofGraph_add_assert(ProofGraph_ptr graph, node_ptr id) {
  if (ProofGraph_is_valid_id(graph, id)) return false;
  ProofNode_ptr node = ProofNode_create(id);
  graph->node_list.insert(graph->node_list.begin(), node);
  graph->ids.push_back(id);
  graph->index[id] = graph->next_index;
  graph->nodes[id] = node;
  graph->arcs.emplace_back();
  ++graph->next_index;
  return true;
}

bool ProofGraph_set_assume(ProofGraph_ptr graph, node_ptr id) {
  if (!ProofGraph_is_valid_id(graph, id)) return false;
  ProofNode_set_assumption(graph->nodes.at(id));
  return true;
}

bool ProofGraph_add_arc(ProofGraph_ptr graph, node_ptr from, node_ptr to, bool zero_delay) {
  const int f = graph->index_of(from);
  if (f == 0 || !ProofGraph_is_valid_id(graph, to)) return false;
  std::vector<ProofArc_ptr>& list = graph->arcs[f];
  for (ProofArc_ptr a : list)
    if (a->id == to && a->zero_delay != zero_delay) return false;
  list.insert(list.begin(), ProofArc_create(to, zero_delay));
  return true;
}
bool ProofGraph_add_zd_arc(ProofGraph_ptr graph, node_ptr from, node_ptr to) {
  return ProofGraph_add_arc(graph, from, to, true);
}
bool ProofGraph_add_ud_arc(ProofGraph_ptr graph, node_ptr from, node_ptr to) {
  return ProofGraph_add_arc(graph, from, to, false);
}

const std::vector<ProofNode_ptr>& ProofGraph_get_nodes(const ProofGraph* graph) {
  return graph->node_list;
}
const std::vector<ProofArc_ptr>* ProofGraph_get_arcs(const ProofGraph* graph, node_ptr id) {
  const int i = graph->index_of(id);
  return i == 0 ? nullptr : &graph->arcs[i];
}

bool ProofGraph_check_no_zero_delay_loops(const ProofGraph* graph, ProofGraph_loop_list* loop) {
  Search s(graph);
  for (ProofNode_ptr start_node : graph->node_list) {
    const int start = graph->index_of(start_node->id);
    s.clear();
    std::vector<int> stack{start};
    int closed_t = 0, closed_s = 0;
    while (!stack.empty() && closed_t == 0) {
      const int x = stack.back();
      stack.pop_back();
      s.expanded[x] = 1;
      for (ProofArc_ptr a : graph->arcs[x]) {
        if (!a->zero_delay) continue;
        const int t = graph->index_of(a->id);
        if (s.on_chain(x, t, start)) {
          s.pred[t] = x;
          closed_t = t;
          closed_s = x;
        } else if (!s.expanded[t]) {
          s.pred[t] = x;
          stack.push_back(t);
        }
      }
    }
    if (closed_t != 0) {
      *loop = s.loop(closed_t, closed_s);
      return true;
    }
  }
  return false;
}

bool ProofGraph_check_unit_delay_arcs(const ProofGraph* graph, ProofGraph_loop_list* loop,
                                      ProofGraph_loop_list* units) {
  Search s(graph);
  ProofGraph_loop_list found_units, last_loop;
  bool ever_closed = false, failed = false;
  // The unit-delay arrivals of the current search, pushed at the front in
  // increasing index order; their number. The list tells of the search that
  // decides the check, so it starts again at each loop closing.
  auto push_units = [&]() {
    found_units.clear();
    int count = 0;
    for (int i = 1; i < graph->next_index; ++i)
      if (s.kind[i] == 2) {
        found_units.insert(found_units.begin(), graph->ids[i]);
        ++count;
      }
    return count;
  };
  for (ProofNode_ptr start_node : graph->node_list) {
    if (failed) break;
    const int start = graph->index_of(start_node->id);
    s.clear();
    std::vector<int> stack{start};
    bool closed = false;
    while (!stack.empty() && !closed && !failed) {
      const int x = stack.back();
      stack.pop_back();
      s.expanded[x] = 1;
      for (ProofArc_ptr a : graph->arcs[x]) {
        const int t = graph->index_of(a->id);
        if (s.on_chain(x, t, start)) {
          s.pred[t] = x;
          closed = ever_closed = true;
          if (push_units() > 1) failed = true;
          last_loop = s.loop(t, x);
        } else if (!s.expanded[t]) {
          s.pred[t] = x;
          s.kind[t] = a->zero_delay ? 1 : 2;
          stack.push_back(t);
        }
      }
    }
    if (!failed && !ever_closed && push_units() > 0) failed = true;
  }
  if (!failed) {
    loop->clear();
    units->clear();
    return false;
  }
  *loop = last_loop;
  *units = found_units;
  return true;
}

bool ProofGraph_is_node_in_loop(const ProofGraph* graph, node_ptr a, node_ptr b) {
  const int from = graph->index_of(a);
  if (from == 0) return false;
  std::vector<char> marked(graph->next_index, 0);
  std::vector<int> stack{from};
  while (!stack.empty()) {
    const int x = stack.back();
    stack.pop_back();
    if (graph->ids[x] == b) return true;
    marked[x] = 1;
    for (ProofArc_ptr arc : graph->arcs[x]) {
      const int t = graph->index_of(arc->id);
      if (!marked[t]) stack.push_back(t);
    }
  }
  return false;
}

void ProofGraph_print(const ProofGraph* graph, MasterPrinter_ptr printer, FILE* file) {
  std::fprintf(file, "Proof Graph");
  std::fprintf(file, "Nodes: { ");
  for (ProofNode_ptr n : graph->node_list) {
    print_node(printer, file, n->id);
    std::fprintf(file, " ");
  }
  std::fprintf(file, "}\n");
  std::fprintf(file, "Arcs : {\n");
  for (ProofNode_ptr n : graph->node_list) {
    std::fprintf(file, "  ");
    print_node(printer, file, n->id);
    std::fprintf(file, " <- { ");
    for (ProofArc_ptr a : graph->arcs[graph->index_of(n->id)]) {
      if (!a->zero_delay) std::fprintf(file, "(");
      print_node(printer, file, a->id);
      std::fprintf(file, a->zero_delay ? " " : ") ");
    }
    std::fprintf(file, "}\n");
  }
  std::fprintf(file, "}\n");
  std::fprintf(file, "Assumptions: { ");
  for (ProofNode_ptr n : graph->node_list)
    if (n->assumption) {
      print_node(printer, file, n->id);
      std::fprintf(file, " ");
    }
  std::fprintf(file, "}\n");
}
