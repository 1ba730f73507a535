// The Miyano-Hayashi graph of an alternating automaton in its choice
// encoding: explicit nodes, each a pair of BDDs (Ln: the location sets of the
// current level of a run, Rn: those still owing a visit to an accepting
// location), searched for accepting runs and fair lassos.
//
//   MH_Graph_ptr g = MH_Graph_Build(env, enc, tlr, lcube, rempty, f, init);
//   MH_Graph_ComputeAccRun(g, env, rempty);   // prints a path when there is one
//   MH_Graph_destroy(g);
//
// Nodes are identified by hash-consed LAMBDA(Ln, Rn) pairs; the graph keeps
// a reference to every BDD its nodes hold and releases them when destroyed.
// Below the root (the initial condition, closed upwards) every node holds
// one exact level and its exact obligations: the sons of a node are the
// least levels reached under each letter and choice of edges, so the
// obligations of different levels never mix. A node is accepting when its
// obligations are the empty level (the searches take the graph's own
// marker of it; their rempty argument is kept for the callers).
#pragma once

#include "tessel/core/compile/symb_table/SymbLayer.h"
#include "tessel/core/dd/ddOps.h"
#include "tessel/core/node/node.h"

#include <functional>
#include <vector>

struct TesselEnv;
typedef TesselEnv* TesselEnv_ptr;
class BddEnc;
typedef BddEnc* BddEnc_ptr;
class BddTrans;
typedef BddTrans* BddTrans_ptr;

struct MH_Node {
  int number = 0;                // position in the order of expansion (0 for the root)
  int level = -1;                // distance from the root when first met
  node_ptr key = Nil;            // LAMBDA(Ln, Rn)
  std::vector<MH_Node*> fathers; // distinct nodes having this one as a son
  std::vector<MH_Node*> sons;    // distinct sons
  bdd_ptr Ln() const { return reinterpret_cast<bdd_ptr>(car(key)); }
  bdd_ptr Rn() const { return reinterpret_cast<bdd_ptr>(cdr(key)); }
};
typedef MH_Node* MH_Node_ptr;

struct MH_Graph;
typedef MH_Graph* MH_Graph_ptr;

// Builds the graph from the root (I, Rempty), expanding nodes breadth first
// through the image ∃L.(X ∧ TLR) (progress lines on the streams).
MH_Graph_ptr MH_Graph_Build(TesselEnv_ptr env, BddEnc_ptr enc, bdd_ptr tlr, bdd_ptr lcube,
                            bdd_ptr rempty, bdd_ptr f, bdd_ptr init);
// The same graph through a clustered relation over TLR (state cube Lcube,
// no inputs), with the expansion's debug lines; transT and notF are kept
// for the callers.
MH_Graph_ptr MH_Graph_Build_clusterized(BddEnc_ptr enc, BddTrans_ptr transTLR, bdd_ptr lcube,
                                        BddTrans_ptr transT, bdd_ptr rempty, bdd_ptr notF,
                                        bdd_ptr f, bdd_ptr init);
void MH_Graph_destroy(MH_Graph_ptr graph);
MH_Node_ptr MH_Graph_get_root(MH_Graph_ptr graph);
// The expanded nodes in the order of expansion.
const std::vector<MH_Node_ptr>& MH_Graph_get_nodes(MH_Graph_ptr graph);
// Nested depth-first search for an accepting lasso from the root; prints
// "The path is: ..." and its length when there is one, nothing otherwise.
void MH_Graph_ComputeAccRun(MH_Graph_ptr graph, TesselEnv_ptr env, bdd_ptr rempty);
// The fair lassos of k steps from the root: pairs (loop start, k), each once.
std::vector<std::pair<int, int>> MH_Graph_FairLassos(MH_Graph_ptr graph, bdd_ptr rempty, int k);

struct Sugar_Automaton_SMV;
typedef Sugar_Automaton_SMV* Sugar_Automaton_SMV_ptr;

// The graph of an automaton in its choice encoding: declares its location
// and choice variables (DOT(context, name)) in the layer "ABW translation
// vars" of the BDD encoder's symbol table, builds the graph (before_build,
// when given, runs just before), hands it and the BDD of Rempty to use, and
// removes graph, BDDs and layer on every way out. Redefinitions and empty
// choice ranges are the framework's errors. clusterized builds through
// clustered relations of T and TLR (MH_Graph_Build_clusterized) instead of
// the BDD of TLR.
void SugarMH_WithGraph(TesselEnv_ptr env, Sugar_Automaton_SMV_ptr smv, node_ptr context,
                       LayerInsertPolicy position, bool clusterized,
                       const std::function<void()>& before_build,
                       const std::function<void(MH_Graph_ptr, bdd_ptr)>& use);
