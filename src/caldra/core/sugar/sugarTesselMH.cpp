// The Miyano-Hayashi construction over a symbolic automaton, built as an
// explicit graph of symbolic nodes, and its two searches: a nested
// depth-first search for an accepting lasso and the enumeration of the fair
// lassos of a given length. Sugar_PslExpSymb translates a PSL property,
// declares the encoding's variables in a layer of its own for the run and
// lists the fair lassos. The construction follows Miyano and Hayashi (1984):
// a node pairs the current level of a run with the locations still owing a
// visit to an accepting location; a node owing nothing is accepting.
#include "caldra/core/sugar/sugarTesselMH.h"

#include "caldra/core/sugar/sugarNormalize.h"
#include "caldra/core/sugar/sugarTessel.h"
#include "caldra/core/sugar/sugarTesselBmc.h"
#include "tessel/core/compile/symb_table/SymbLayer.h"
#include "tessel/core/compile/symb_table/SymbTable.h"
#include "tessel/core/compile/symb_table/SymbType.h"
#include "tessel/core/dd/dd.h"
#include "tessel/core/enc/bdd/BddEnc.h"
#include "tessel/core/enc/bool/BoolEnc.h"
#include "tessel/core/node/NodeMgr.h"
#include "tessel/core/parser/psl/PslNode.h"
#include "tessel/core/parser/psl/psl_conv.h"
#include "tessel/core/prob/prop/Prop.h"
#include "tessel/core/utils/ErrorMgr.h"
#include "tessel/core/opt/opt.h"
#include "tessel/core/trans/bdd/BddTrans.h"
#include "tessel/core/trans/bdd/Cluster.h"
#include "tessel/core/trans/bdd/ClusterList.h"
#include "tessel/core/trans/bdd/ClusterOptions.h"
#include "tessel/core/utils/StreamMgr.h"
#include "tessel/core/utils/TesselEnv.h"
#include "tessel/core/utils/TesselEnvServices.h"

#include <algorithm>
#include <ctime>
#include <deque>
#include <functional>
#include <memory>
#include <unordered_map>
#include <unordered_set>

// Expands a symbolic automaton breadth first into explicit nodes and searches the result for
// accepting lassos. SugarMH_WithGraph declares the variables, makes the BDDs, has the graph built
// and lends it to a callback. Builder hands out one node per pair of level and obligations, so
// nodes and the empty level can be compared by pointer. That depends on held, which keeps the
// keys' BDDs referenced until MH_Graph_destroy. The searches need the finished graph, since they
// follow its sons and print its numbers. Node pointers end with the graph.
struct MH_Graph {
  TesselEnv_ptr env = nullptr;
  DDMgr_ptr dd = nullptr;
  MH_Node_ptr root = nullptr;
  bdd_ptr empty = nullptr; // the exact empty level: no obligation left
  std::unordered_map<node_ptr, std::unique_ptr<MH_Node>> nodes; // key -> node
  std::unordered_set<node_ptr> visited;                         // expanded keys
  std::vector<MH_Node_ptr> order;                               // in the order of expansion
  std::vector<bdd_ptr> held;                                    // referenced BDDs of the keys
};

namespace {

// Creates nodes and computes successors for buildGraph. A location set is an unsigned whose bit i
// stands for locs_[i], so the number of locations must stay below the width of unsigned. BDDs
// appear where sets meet the transition relation, and cube and leastSets convert between the two.
class Builder {
public:
  // forward: the successors of a location set, over the next-state variables.
  Builder(MH_Graph_ptr g, BddEnc_ptr enc, std::function<bdd_ptr(bdd_ptr)> forward, bdd_ptr lcube,
          bdd_ptr f)
      : g_(g), enc_(enc), dd_(g->dd), nodes_(TesselEnv_nodes(g->env)), forward_(std::move(forward)),
        lcube_(lcube) {
    locs_ = cubeVars(lcube);
    // A constant f names no variable and leaves finals_ at 0: no location is accepting.
    const std::vector<int> finals = bdd_isleaf(f) ? std::vector<int>{} : cubeVars(f);
    // Translates BDD indices to bit positions. With locs_ = {8, 10, 12} and an f over variable 10,
    // finals_ becomes 2.
    for (size_t i = 0; i < locs_.size(); ++i)
      if (std::find(finals.begin(), finals.end(), locs_[i]) != finals.end()) finals_ |= 1u << i;
  }
  // The level without obligations.
  bdd_ptr empty() { return cube(0); }

  // The node of the pair; the pair's BDDs are handed over (referenced).
  MH_Node_ptr make(bdd_ptr ln, bdd_ptr rn, bool* existed) {
    // The key is a node made of the two BDD addresses. Equal BDDs have equal addresses and
    // find_node returns the same node for the same arguments, so equal pairs meet in the map.
    node_ptr key = NodeMgr_find_node(nodes_, LAMBDA, reinterpret_cast<node_ptr>(ln),
                                     reinterpret_cast<node_ptr>(rn));
    auto it = g_->nodes.find(key);
    *existed = it != g_->nodes.end();
    if (*existed) {
      // The existing node already holds its own references to the same BDDs, so those handed over
      // are given back.
      bdd_free(dd_, ln);
      bdd_free(dd_, rn);
      return it->second.get();
    }
    // Not freed with the node but with the graph: while they are referenced, their addresses
    // cannot be reused for another BDD and the keys stay unique.
    g_->held.push_back(ln);
    g_->held.push_back(rn);
    auto n = std::make_unique<MH_Node>();
    n->key = key;
    MH_Node_ptr p = n.get();
    g_->nodes.emplace(key, std::move(n));
    return p;
  }

  // The successor location sets of x, next state mapped back.
  bdd_ptr image(bdd_ptr x) {
    bdd_ptr a = forward_(x);
    // The relation delivers next-state variables, but levels and keys are written over current
    // ones; without this step a successor would never match an existing node. The caller frees the
    // result.
    bdd_ptr r = BddEnc_next_state_var_to_state_var(enc_, a);
    bdd_free(dd_, a);
    return r;
  }

  // The sons of one node: one per letter assignment above the locations.
  std::vector<MH_Node_ptr> expand(MH_Node_ptr /*n*/, bdd_ptr ln2, bdd_ptr rn2) {
    int method = 0;
    const bool reordering = dd_reordering_status(dd_, &method) != 0;
    // rec compares variable positions with top_ and walks raw children, both of which a reordering
    // in the middle would upset. The former method is switched on again afterwards.
    if (reordering) dd_autodyn_disable(dd_);
    std::vector<MH_Node_ptr> sons;
    std::unordered_set<node_ptr> seen;
    // The position of the topmost location variable. Variables above it are treated as letters and
    // edge choices, so the locations have to lie below them in the order. The value is read at
    // each expansion because the order may have changed since the last one.
    top_ = bdd_isleaf(lcube_) ? -1 : bdd_readperm(dd_, lcube_);
    // The true BDD is the empty assignment, and rec takes over the reference.
    rec(ln2, bdd_true(dd_), rn2, sons, seen);
    if (reordering) dd_autodyn_enable(dd_, method);
    return sons;
  }

private:
  MH_Graph_ptr g_;
  BddEnc_ptr enc_;
  DDMgr_ptr dd_;
  NodeMgr_ptr nodes_;
  std::function<bdd_ptr(bdd_ptr)> forward_;
  bdd_ptr lcube_;
  int top_ = -1;
  std::vector<int> locs_; // the location variables' indices, in the cube's order
  unsigned finals_ = 0;   // the accepting locations, as a set of positions in locs_

  // The indices of a positive cube's variables.
  std::vector<int> cubeVars(bdd_ptr c) {
    std::vector<int> out;
    while (!bdd_isleaf(c)) {
      out.push_back(bdd_index(dd_, c));
      bdd_ptr t = bdd_then(dd_, c), e = bdd_else(dd_, c);
      // In a positive cube the else branch is false, so the walk follows then and meets each
      // variable once, from the top down to the constant.
      c = bdd_is_false(dd_, t) && !bdd_iscomplement(dd_, c) ? e : t;
    }
    return out;
  }
  // The exact level: the locations of the set present, the others absent.
  bdd_ptr cube(unsigned set) {
    // For locs_ = {8, 10, 12} and set 5, the result is variable 8 and not 10 and variable 12.
    // Naming the absent locations too makes different sets disjoint. The caller owns the result.
    bdd_ptr c = bdd_true(dd_);
    for (size_t i = 0; i < locs_.size(); ++i) {
      bdd_ptr v = bdd_new_var_with_index(dd_, locs_[i]);
      // Both branches yield a reference of their own, so lit can be freed the same way in either
      // case.
      bdd_ptr lit = (set >> i & 1) != 0 ? bdd_dup(v) : bdd_not(dd_, v);
      bdd_and_accumulate(dd_, &c, lit);
      bdd_free(dd_, lit);
      bdd_free(dd_, v);
    }
    return c;
  }
  // The least location sets of an upward-closed set of levels.
  std::vector<unsigned> leastSets(bdd_ptr f) {
    // Tests each of the 2^n sets against f and keeps those with no smaller one among them, so the
    // time doubles with every location. If 1, 3, 5, 6 and 7 meet f, the result is 1 and 6, since 1
    // lies within 3, 5 and 7. A false f gives no set; if the empty set meets f, it is the only
    // result.
    std::vector<unsigned> in;
    const unsigned n = static_cast<unsigned>(locs_.size());
    for (unsigned set = 0; set < (1u << n); ++set) {
      bdd_ptr c = cube(set);
      if (bdd_intersected(dd_, f, c)) in.push_back(set);
      bdd_free(dd_, c);
    }
    std::vector<unsigned> out;
    for (unsigned a : in) {
      bool least = true;
      // b & ~a is 0 exactly when b has no location outside a.
      for (unsigned b : in)
        if (b != a && (b & ~a) == 0) least = false;
      if (least) out.push_back(a);
    }
    return out;
  }

  // A smaller position is nearer the root. Constants have none, and a top_ of -1 means there are
  // no locations to be above.
  bool above(bdd_ptr x) { return !bdd_isleaf(x) && top_ >= 0 && bdd_readperm(dd_, x) < top_; }

  // Every variable above the location cube quantified away.
  bdd_ptr abstractAbove(bdd_ptr a) {
    if (bdd_is_false(dd_, a)) return bdd_false(dd_);
    // Positions grow on the way down, so below the first variable that is not above the cube there
    // is nothing left to quantify.
    if (!above(a)) return bdd_dup(a);
    bdd_ptr t = bdd_then(dd_, a), e = bdd_else(dd_, a);
    // The children are read without regard to a complement on the edge into a, so it is passed on
    // to them here.
    bdd_ptr ct = bdd_iscomplement(dd_, a) ? bdd_not(dd_, t) : bdd_dup(t);
    bdd_ptr ce = bdd_iscomplement(dd_, a) ? bdd_not(dd_, e) : bdd_dup(e);
    bdd_ptr x = abstractAbove(ct), y = abstractAbove(ce);
    // Existential: a level remains if either value of the variable allows it.
    bdd_ptr r = bdd_or(dd_, x, y);
    for (bdd_ptr z : {ct, ce, x, y})
      bdd_free(dd_, z);
    return r;
  }

  // Splits f on the variables above the locations until a set of levels remains. The reference to
  // path is consumed on each way out, while f and rn2 stay the caller's.
  void rec(bdd_ptr f, bdd_ptr path, bdd_ptr rn2, std::vector<MH_Node_ptr>& sons,
           std::unordered_set<node_ptr>& seen) {
    // No level can be reached under this assignment, so it contributes no son.
    if (bdd_is_false(dd_, f)) {
      bdd_free(dd_, path);
      return;
    }
    if (above(f)) {
      bdd_ptr t = bdd_then(dd_, f), e = bdd_else(dd_, f);
      bdd_ptr ct = bdd_iscomplement(dd_, f) ? bdd_not(dd_, t) : bdd_dup(t);
      bdd_ptr ce = bdd_iscomplement(dd_, f) ? bdd_not(dd_, e) : bdd_dup(e);
      bdd_ptr v = bdd_new_var_with_index(dd_, bdd_index(dd_, f));
      bdd_ptr nv = bdd_not(dd_, v);
      // Each new conjunction goes to the callee, which frees it. A letter p at the root leads to
      // one call with p added to the path and one with its negation.
      rec(ct, bdd_and(dd_, path, v), rn2, sons, seen);
      rec(ce, bdd_and(dd_, path, nv), rn2, sons, seen);
      for (bdd_ptr z : {ct, ce, v, nv, path})
        bdd_free(dd_, z);
      return;
    }
    // f: the levels reached under one letter and one choice of edges (the
    // assignment in path), closed upwards; each least level is a son.
    // Its obligations are the successors, under the same choices, of the
    // father's obligations (of the whole level when they were discharged),
    // accepting locations removed.
    std::vector<unsigned> owing;
    if (rn2 != nullptr) {
      // Restricting rn2 to the path gives the obligations the same letter and choices as the
      // level. Variables that f did not test are missing from the path, and abstractAbove removes
      // those.
      bdd_ptr c = bdd_and(dd_, rn2, path);
      bdd_ptr B = abstractAbove(c);
      owing = leastSets(B);
      bdd_free(dd_, c);
      bdd_free(dd_, B);
    }
    bdd_free(dd_, path);
    for (unsigned level : leastSets(f)) {
      // The case of a father owing nothing: a new round begins with the whole level in debt.
      unsigned o = level;
      if (rn2 != nullptr) {
        o = 0;
        // Takes the first owing set contained in the level. For level 6 and owing sets 1 and 4,
        // set 1 does not fit and 4 is chosen.
        for (unsigned t : owing)
          if ((t & ~level) == 0) {
            o = t;
            break;
          }
      }
      // Reaching an accepting location settles its debt. With finals_ = 2, a level of 6 that
      // starts a new round leaves an obligation of 4.
      o &= ~finals_;
      bdd_ptr ln = cube(level), rn = cube(o);
      node_ptr key = NodeMgr_find_node(nodes_, LAMBDA, reinterpret_cast<node_ptr>(ln),
                                       reinterpret_cast<node_ptr>(rn));
      // Different letters often lead to the same pair. It is dropped here so that the father gets
      // it once, and the two cubes are freed because make has not taken them.
      if (!seen.insert(key).second) {
        bdd_free(dd_, ln);
        bdd_free(dd_, rn);
        continue;
      }
      bool existed = false;
      MH_Node_ptr s = make(ln, rn, &existed);
      // Puts the latest first. buildGraph also inserts at the front of the node's list, which
      // restores the order of discovery there.
      sons.insert(sons.begin(), s);
    }
  }
};

// The construction common to both entry points; clusterized adds the
// expansion's debug lines.
MH_Graph_ptr buildGraph(TesselEnv_ptr env, BddEnc_ptr enc, std::function<bdd_ptr(bdd_ptr)> forward,
                        bdd_ptr lcube, bdd_ptr f, bdd_ptr init, bool clusterized) {
  StreamMgr_ptr sm = TesselEnv_streams(env);
  auto* g = new MH_Graph();
  g->env = env;
  g->dd = BddEnc_get_dd_manager(enc);
  // Frees a partly built graph if the loop is left by an exception; release at the end passes the
  // finished one to the caller.
  std::unique_ptr<MH_Graph, void (*)(MH_Graph_ptr)> owner(g, MH_Graph_destroy);
  Builder b(g, enc, std::move(forward), lcube, f);
  bool existed = false;
  g->empty = b.empty();
  g->held.push_back(g->empty);
  // make takes over both references, hence the duplicates: init stays the caller's, and empty has
  // its own entry in held. The root owes nothing and therefore counts as accepting.
  g->root = b.make(bdd_dup(init), bdd_dup(g->empty), &existed);
  g->root->level = 0;
  std::deque<MH_Node_ptr> queue{g->root};
  int counter = 0;
  while (!queue.empty()) {
    ErrorMgr_poll(TesselEnv_errors(env));
    StreamMgr_print_error(sm, "Iteration %d\n", counter);
    MH_Node_ptr n = queue.front();
    queue.pop_front();
    if (!g->visited.insert(n->key).second) {
      StreamMgr_print_error(sm,
                            "MH_Graph_MarkVisited: Attempting to mark already marked visited node");
      ErrorMgr_tessel_exit(TesselEnv_errors(env), 1);
    }
    // Equals the node's index in order, since both grow by one per expansion.
    n->number = counter;
    g->order.push_back(n);
    StreamMgr_print_output(sm, "Computing sons of node %d\n", counter);
    const std::clock_t start = std::clock();
    bdd_ptr ln2 = b.image(n->Ln());
    // A null rn2 tells rec that the debts were discharged. Comparing pointers is enough because
    // the empty level is one canonical BDD.
    bdd_ptr rn2 = n->Rn() == g->empty ? nullptr : b.image(n->Rn());
    if (clusterized && rn2 == nullptr)
      StreamMgr_print_error(
          sm, "Rempty : mh_node_get_expansion(dd, Ln, cube, (bdd_ptr)NULL, F, Rempty, res);\n");
    std::vector<MH_Node_ptr> sons = b.expand(n, ln2, rn2);
    bdd_free(g->dd, ln2);
    if (rn2 != nullptr) bdd_free(g->dd, rn2);
    if (clusterized)
      StreamMgr_print_output(sm, "\nDEBUG: mhExpand: %.4f\n",
                             static_cast<double>(std::clock() - start) / 1000000.0);
    StreamMgr_print_output(sm, "Node %d has %d sons\n", n->number, static_cast<int>(sons.size()));
    for (MH_Node_ptr s : sons) {
      // Evaluated before the level is set on the next line, which would make every son look as if
      // it had been reached before.
      const bool fresh = s->level < 0 && g->visited.count(s->key) == 0 &&
                         std::find(queue.begin(), queue.end(), s) == queue.end();
      // Set once, at the first reach, so breadth-first order makes it the node's shortest distance
      // from the root.
      if (s->level < 0) s->level = n->level + 1;
      // Several expansions can lead to one son, so both directions of the edge are entered without
      // duplicates.
      if (std::find(s->fathers.begin(), s->fathers.end(), n) == s->fathers.end())
        s->fathers.insert(s->fathers.begin(), n);
      if (std::find(n->sons.begin(), n->sons.end(), s) == n->sons.end())
        n->sons.insert(n->sons.begin(), s);
      if (fresh) queue.push_back(s);
    }
    ++counter;
  }
  StreamMgr_print_output(sm, "MH_Graph_Build: The graph has %d vertex\n", counter);
  return owner.release();
}

} // namespace

MH_Graph_ptr MH_Graph_Build(TesselEnv_ptr env, BddEnc_ptr enc, bdd_ptr tlr, bdd_ptr lcube,
                            bdd_ptr /*rempty*/, bdd_ptr f, bdd_ptr init) {
  DDMgr_ptr dd = BddEnc_get_dd_manager(enc);
  return buildGraph(
      env, enc, [&](bdd_ptr x) { return bdd_and_abstract(dd, x, tlr, lcube); }, lcube, f, init,
      false);
}

MH_Graph_ptr MH_Graph_Build_clusterized(BddEnc_ptr enc, BddTrans_ptr transTLR, bdd_ptr lcube,
                                        BddTrans_ptr /*transT*/, bdd_ptr /*rempty*/,
                                        bdd_ptr /*notF*/, bdd_ptr f, bdd_ptr init) {
  return buildGraph(
      EnvObject_get_environment(enc), enc,
      [&](bdd_ptr x) { return BddTrans_get_forward_image_state(transTLR, x); }, lcube, f, init,
      true);
}

void MH_Graph_destroy(MH_Graph_ptr g) {
  if (g == nullptr) return;
  // One release per reference taken: a BDD that serves several nodes is in the list as many times.
  // The manager must still exist.
  for (bdd_ptr b : g->held)
    bdd_free(g->dd, b);
  delete g;
}

MH_Node_ptr MH_Graph_get_root(MH_Graph_ptr g) {
  return g->root;
}

const std::vector<MH_Node_ptr>& MH_Graph_get_nodes(MH_Graph_ptr g) {
  return g->order;
}

// Nested depth-first search. The outer search walks the graph; at each node owing nothing, the
// inner one looks for a way back to a node still on the outer stack. Such a node leads to the
// accepting one, so the two halves form an accepting loop. If there is none, nothing is printed.
void MH_Graph_ComputeAccRun(MH_Graph_ptr g, TesselEnv_ptr env, bdd_ptr /*rempty*/) {
  bdd_ptr rempty = g->empty;
  std::unordered_map<MH_Node_ptr, int> mark; // 2 on the outer stack, 1 finished
  std::vector<MH_Node_ptr> path;
  std::function<bool(MH_Node_ptr, std::unordered_set<MH_Node_ptr>&)> inner =
      [&](MH_Node_ptr m, std::unordered_set<MH_Node_ptr>& seen) {
        // Pushed before the test, so on success the path ends with the node that closes the loop.
        path.push_back(m);
        if (mark[m] == 2) {
          StreamMgr_print_output(TesselEnv_streams(env), "Found a loop back\n");
          return true;
        }
        seen.insert(m);
        for (MH_Node_ptr s : m->sons)
          if (seen.count(s) == 0 && inner(s, seen)) return true;
        path.pop_back();
        return false;
      };
  std::function<bool(MH_Node_ptr)> outer = [&](MH_Node_ptr n) {
    mark[n] = 2;
    path.push_back(n);
    if (n->Rn() == rempty) {
      // A fresh set for each accepting node, so a failed search from one does not hide nodes from
      // the next.
      std::unordered_set<MH_Node_ptr> seen;
      // Starts at the sons and not at n, so a loop needs at least one edge. A self-loop is found
      // because n itself is marked 2.
      for (MH_Node_ptr s : n->sons)
        if (inner(s, seen)) {
          mark[n] = 1;
          return true;
        }
    }
    for (MH_Node_ptr s : n->sons) {
      const int m = mark.count(s) != 0 ? mark[s] : 0;
      // Finished nodes and nodes on the stack are not entered again, which bounds the outer search
      // to one visit per node.
      if (m != 1 && m != 2 && outer(s)) {
        mark[n] = 1;
        return true;
      }
    }
    mark[n] = 1;
    path.pop_back();
    return false;
  };
  if (!outer(g->root)) return;
  StreamMgr_ptr sm = TesselEnv_streams(env);
  StreamMgr_print_output(sm, "The path is: ");
  // For edges 0 to 1, 1 to 2 and 2 back to 1, with 2 owing nothing and 1 not, the output is 0 1 2
  // 1 and the length 4: the repeated node is counted twice.
  for (MH_Node_ptr n : path)
    StreamMgr_print_output(sm, " %d", n->number);
  StreamMgr_print_output(sm, "\n");
  StreamMgr_print_output(sm, "The length of the path is: %d", static_cast<int>(path.size()));
}

std::vector<std::pair<int, int>> MH_Graph_FairLassos(MH_Graph_ptr g, bdd_ptr /*rempty*/, int k) {
  bdd_ptr rempty = g->empty;
  std::vector<std::pair<int, int>> out;
  std::unordered_map<MH_Node_ptr, int> mark;
  std::vector<MH_Node_ptr> stack;
  // Follows walks of k edges from the root, with d the number of edges still to go. The last node
  // is not pushed; it is compared with the stack instead. The number of walks can grow
  // exponentially with k.
  std::function<void(MH_Node_ptr, int)> visit = [&](MH_Node_ptr n, int d) {
    if (d > 0) {
      mark[n] = 2;
      stack.push_back(n);
      for (MH_Node_ptr s : n->sons)
        visit(s, d - 1);
      stack.pop_back();
      mark[n] = 1;
      return;
    }
    if (mark[n] != 2) return;
    // The earliest occurrence gives the longest loop. For k = 3 and the walk 0, 1, 2, 1 the stack
    // is 0, 1, 2 and l is 1, so the loop is fair if node 1 or node 2 owes nothing.
    const auto first = std::find(stack.begin(), stack.end(), n);
    const int l = static_cast<int>(first - stack.begin());
    const bool fair =
        std::any_of(first, stack.end(), [&](MH_Node_ptr x) { return x->Rn() == rempty; });
    if (!fair) return;
    const std::pair<int, int> sol{l, k};
    // Many walks share one pair of loop start and length, so a pair is kept once, the latest found
    // in front.
    if (std::find(out.begin(), out.end(), sol) == out.end()) out.insert(out.begin(), sol);
  };
  visit(g->root, k);
  return out;
}

namespace {

// The conjuncts of e, a TRUE operand of an AND giving none; a lone TRUE
// when nothing is left.
void conjuncts(node_ptr e, std::vector<node_ptr>& out) {
  // Descends through nested ANDs: a AND (TRUE AND b) gives a and b. A TRUE that is the whole
  // expression is not an operand and is kept as it is.
  if (e != Nil && node_get_type(e) == AND) {
    for (node_ptr x : {car(e), cdr(e)})
      if (x != Nil && node_get_type(x) != TRUEEXP) conjuncts(x, out);
    return;
  }
  out.push_back(e);
}

// The clustered relation of e, one cluster per conjunct, over the state
// cube s and its next-state copy, without inputs; the caller's.
BddTrans_ptr clusteredTrans(TesselEnv_ptr env, BddEnc_ptr enc, node_ptr e, bdd_ptr s,
                            const std::function<bdd_ptr(node_ptr)>& toBdd) {
  DDMgr_ptr dd = BddEnc_get_dd_manager(enc);
  std::vector<node_ptr> parts;
  conjuncts(e, parts);
  // Reached for TRUE AND TRUE, where both operands are dropped; the relation still gets one
  // cluster.
  if (parts.empty()) parts.push_back(NodeMgr_find_node(TesselEnv_nodes(env), TRUEEXP, Nil, Nil));
  ClusterList_ptr clusters = ClusterList_create(dd);
  for (node_ptr p : parts) {
    bdd_ptr b = toBdd(p);
    Cluster_ptr c = Cluster_create(dd);
    Cluster_set_trans(c, dd, b);
    ClusterList_append_cluster(clusters, c);
    bdd_free(dd, b);
  }
  // The empty cube declares no inputs, so the letters are not quantified as inputs and expand can
  // still split on them.
  bdd_ptr none = bdd_true(dd);
  bdd_ptr next = BddEnc_state_var_to_next_state_var(enc, s);
  const auto method = static_cast<TransType>(get_partition_method(OptsHandler_get_instance(env)));
  ClusterOptions_ptr options = ClusterOptions_create(TesselEnv_options(env));
  BddTrans_ptr t = BddTrans_create(dd, clusters, s, none, next, method, options);
  ClusterOptions_destroy(options);
  ClusterList_destroy(clusters);
  bdd_free(dd, none);
  bdd_free(dd, next);
  return t;
}

} // namespace

// Sets up everything a graph needs, builds it, lends it to use and takes it all down again.
// Destruction runs against the order of declaration: graph, relations, BDDs, then the layer, so
// nothing outlives the variables it is made of. The pointers that use receives are valid only
// during that call.
void SugarMH_WithGraph(TesselEnv_ptr env, Sugar_Automaton_SMV_ptr smv, node_ptr context,
                       LayerInsertPolicy position, bool clusterized,
                       const std::function<void()>& before_build,
                       const std::function<void(MH_Graph_ptr, bdd_ptr)>& use) {
  NodeMgr_ptr nodes = TesselEnv_nodes(env);
  ErrorMgr_ptr errors = TesselEnv_errors(env);
  BddEnc_ptr enc = TesselEnv_bdd_enc(env);
  SymbTable_ptr st = BaseEnc_get_symb_table(BASE_ENC(enc));
  BoolEnc_ptr bool_enc = TesselEnv_bool_enc(env);
  DDMgr_ptr dd = BddEnc_get_dd_manager(enc);
  // The layer goes on every way out, errors included.
  struct LayerOwner {
    BddEnc_ptr enc;
    BoolEnc_ptr bool_enc;
    SymbTable_ptr st;
    ~LayerOwner() {
      for (BaseEnc_ptr e : {BASE_ENC(enc), BASE_ENC(bool_enc)})
        if (BaseEnc_layer_occurs(e, SUGAR_ABW_LAYER_NAME))
          BaseEnc_remove_layer(e, SUGAR_ABW_LAYER_NAME);
      if (SymbLayer_ptr l = SymbTable_get_layer(st, SUGAR_ABW_LAYER_NAME); l != nullptr)
        SymbTable_remove_layer(st, l);
    }
  } layerOwner{enc, bool_enc, st};
  SymbLayer_ptr layer = SymbTable_create_layer(st, SUGAR_ABW_LAYER_NAME, position);
  auto named = [&](node_ptr n) { return NodeMgr_find_node(nodes, DOT, context, n); };
  for (node_ptr r = smv->R; r != Nil; r = cdr(r)) {
    node_ptr decl = car(r);
    node_ptr name = named(car(decl));
    // Entries of R are pairs of a name and an upper bound here, not bare names as in the Boolean
    // encoding of the BMC check.
    const int n = node_get_int(cdr(decl));
    if (!SymbLayer_can_declare_var(layer, name)) ErrorMgr_error_redefining(errors, name);
    if (n < 1) ErrorMgr_error_empty_range(errors, name, 1, n);
    node_ptr values = Nil;
    // Counts down because cons adds at the front; n = 3 yields the values 1, 2, 3.
    for (int i = n; i >= 1; --i)
      values = NodeMgr_cons(nodes, NodeMgr_find_node(nodes, NUMBER, NODE_FROM_INT(i), Nil), values);
    SymbLayer_declare_state_var(layer, name, SymbType_create(env, SYMB_TYPE_ENUM, values));
  }
  node_ptr lcubeExpr = Nil;
  std::vector<node_ptr> Ls;
  for (node_ptr l = smv->L; l != Nil; l = cdr(l))
    Ls.insert(Ls.begin(), car(l));
  for (node_ptr l : Ls) {
    node_ptr name = named(l);
    if (!SymbLayer_can_declare_var(layer, name)) ErrorMgr_error_redefining(errors, name);
    SymbLayer_declare_state_var(layer, name, SymbType_create(env, SYMB_TYPE_BOOLEAN, Nil));
    // Uses the bare name because toBdd resolves it in the context. A conjunction of plain
    // variables is the positive cube that Builder expects.
    lcubeExpr = lcubeExpr == Nil ? l : NodeMgr_find_node(nodes, AND, lcubeExpr, l);
  }
  // Must precede the first toBdd, as the encoder cannot translate variables of a layer it has not
  // been given.
  BaseEnc_commit_layer(BASE_ENC(bool_enc), SUGAR_ABW_LAYER_NAME);
  BaseEnc_commit_layer(BASE_ENC(enc), SUGAR_ABW_LAYER_NAME);
  node_ptr T = NodeMgr_find_node(nodes, TRUEEXP, Nil, Nil);
  // Nil stands for a missing constraint and becomes TRUE; without any L variable the cube is thus
  // the constant true, which Builder handles as having no locations.
  auto toBdd = [&](node_ptr e) { return BddEnc_expr_to_bdd(enc, e == Nil ? T : e, context); };
  struct Held {
    DDMgr_ptr dd;
    std::vector<bdd_ptr> b;
    ~Held() {
      for (bdd_ptr x : b)
        bdd_free(dd, x);
    }
  } held{dd, {}};
  bdd_ptr I = toBdd(smv->I), rempty = toBdd(smv->Rempty), tlr = toBdd(smv->TLR);
  bdd_ptr F = toBdd(smv->F), lcube = toBdd(lcubeExpr);
  held.b = {I, rempty, tlr, F, lcube};
  // Declared after held, so the graph is destroyed while the BDDs and the manager are still in
  // place.
  std::unique_ptr<MH_Graph, void (*)(MH_Graph_ptr)> g(nullptr, MH_Graph_destroy);
  if (clusterized) {
    bdd_ptr notF = bdd_not(dd, F);
    held.b.push_back(notF);
    auto destroy = [](BddTrans_ptr t) { Object_destroy(OBJECT(t), nullptr); };
    std::unique_ptr<BddTrans, decltype(destroy)> transT(
        clusteredTrans(env, enc, smv->T, lcube, toBdd), destroy);
    std::unique_ptr<BddTrans, decltype(destroy)> transTLR(
        clusteredTrans(env, enc, smv->TLR, lcube, toBdd), destroy);
    // Called when all conversions are done and just before the construction, in both branches; an
    // empty function is allowed.
    if (before_build) before_build();
    g.reset(
        MH_Graph_Build_clusterized(enc, transTLR.get(), lcube, transT.get(), rempty, notF, F, I));
  } else {
    if (before_build) before_build();
    g.reset(MH_Graph_Build(env, enc, tlr, lcube, rempty, F, I));
  }
  use(g.get(), rempty);
}

// Translates the property, has SugarMH_WithGraph build the graph and prints the loop starts found
// for walks of length k. The result does not reflect whether there were any.
int Sugar_PslExpSymb(TesselEnv_ptr env, Prop_ptr prop, int k, int negate) {
  StreamMgr_ptr sm = TesselEnv_streams(env);
  NodeMgr_ptr nodes = TesselEnv_nodes(env);
  node_ptr phi = Prop_get_expr(prop);
  node_ptr context = Nil;
  if (phi != Nil && node_get_type(phi) == CONTEXT) {
    context = PslNode_convert_id(env, car(phi), PSL2CORE);
    phi = cdr(phi);
  }
  // Applied before the replicators are expanded, so the negation covers the property as a whole.
  if (negate != 0) phi = psl_new_node(nodes, NOT, phi, Nil);
  phi = PslNode_remove_forall_replicators(env, phi);
  StreamMgr_print_output(sm, "HHHHHHHHHHHHHHHHHHHHHHHHHHHHH\n");
  PslNode_print(StreamMgr_get_output_stream(sm), TesselEnv_wff_printer(env), phi);
  StreamMgr_print_output(sm, "\nHHHHHHHHHHHHHHHHHHHHHHHHHHHHH\n");
  SugarAutomaton_ptr a = Sugar_TesselAutomatonGenerate(env, phi);
  Sugar_AutomatonPrint(a, sm, 5);
  Sugar_Automaton_SMV_ptr smv = Sugar_AutomatonGetSMVD(env, a);
  // The encoding is all that is used from here on, and smvOwner frees that at the end.
  Sugar_AutomatonFree(a);
  struct SmvOwner {
    TesselEnv_ptr env;
    Sugar_Automaton_SMV_ptr smv;
    ~SmvOwner() { Sugar_Automaton_SMVFree(env, smv); }
  } smvOwner{env, smv};
  if (Prop_get_bdd_fsm(prop) == nullptr) Prop_set_environment_fsms(env, prop);
  // The bottom position puts the locations below the model's variables in the order, as the
  // comparison with top_ in Builder needs.
  SugarMH_WithGraph(env, smv, context, SYMB_LAYER_POS_BOTTOM, false, nullptr,
                    [&](MH_Graph_ptr g, bdd_ptr rempty) {
                      StreamMgr_print_output(sm, "Computing all fair paths up to %d ...\n", k);
                      int index = 0;
                      for (const auto& [l, len] : MH_Graph_FairLassos(g, rempty, k))
                        StreamMgr_print_output(sm, "Solution %d: k = %d, l = %d\n", index++, len,
                                               l);
                    });
  StreamMgr_print_output(sm, "done\n");
  return 0;
}
