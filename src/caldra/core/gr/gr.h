// Guided reachability: the reachable states of the BDD model computed along
// a strategy (a normalised SERE whose leaves are guards), then completed by
// plain breadth-first images; invariants are checked on every new set of
// states and violated ones get a counterexample rebuilt through the support
// graph.
//
//   GR_compute_reachable(env, strategy, opts);   // opts: the command's own
//   GR_check_invar(env, strategy, opts, indices);
#pragma once

#include "tessel/core/dd/ddOps.h"
#include "tessel/core/node/node.h"

#include <vector>

struct TesselEnv;
typedef TesselEnv* TesselEnv_ptr;
class SexpFsm;
typedef SexpFsm* SexpFsm_ptr;
class OptsHandler;
typedef OptsHandler* OptsHandler_ptr;
struct GREnv;
typedef GREnv* GREnv_ptr;

// One node of the strategy tree.
enum GRNodeKind { GR_LEAF = 1, GR_SEQUENCE = 2, GR_UNION = 3, GR_STAR = 4 };
struct GRNode {
  GRNode* left = nullptr;
  GRNode* right = nullptr;
  node_ptr sere = Nil;
  int kind = GR_LEAF;
  int bound = 0; // a star's, 0 for none
};
typedef GRNode* GRNode_ptr;

// Builds the tree (and every leaf machine); refusals are errors of the
// error manager.
GRNode_ptr GRNode_create(GREnv_ptr genv, SexpFsm_ptr sexp_fsm, node_ptr sere);
void GRNode_destroy(GRNode_ptr root);
// The continue flag at the end of a checking or a plain run.
bool GRNode_check_invar(GRNode_ptr root, GREnv_ptr genv);
// A plain run hands the reached set over in *reached when asked.
bool GRNode_compute_reachable(GRNode_ptr root, GREnv_ptr genv, bdd_ptr* reached = nullptr);

// The drivers of the two commands; opts holds the command's options.
int GR_check_invar(TesselEnv_ptr env, node_ptr strategy, OptsHandler_ptr opts,
                   const std::vector<int>& indices);
int GR_compute_reachable(TesselEnv_ptr env, node_ptr strategy, OptsHandler_ptr opts);

void GR_init(TesselEnv_ptr env);
void GR_quit(TesselEnv_ptr env);
