// Structural quantifier elimination: quantifications are first simplified
// by the structure of the formula (NEXT pushed to the variables, negation
// normal form, definitions inlined, vacuous quantifiers dropped, bodies
// split into independent clusters of conjuncts, quantifiers moved into
// disjunctions) and only the remaining small problems go to a core engine:
// the solver-based one (qrx) or the hybrid one.
//
//   QeStructuralOpts o = Qe_Structural_get_opts(TesselEnv_options(env));
//   node_ptr r = Qe_Structural_quantifier_elimination(env, formula, o);
//
// Quantifications may sit at any depth; the result holds none. The pivot
// and the variable sampling of the option set are not built (no caller
// gives a pivot); nor are BDD leaves in results (genbdds), the incremental
// and preassert variants of the cluster loop or D'Agostino blocking between
// disjuncts, which change no result; the assert-conjuncts option asserts
// nothing.
#pragma once

#include "caldra/core/qe/hybrid/QeHybrid.h"
#include "caldra/core/qe/qrx/qrxExistElim.h"
#include "tessel/core/node/node.h"
#include "tessel/core/set/Set.h"

#include <vector>

class TesselEnv;
typedef TesselEnv* TesselEnv_ptr;
class OptsHandler;
typedef OptsHandler* OptsHandler_ptr;
class SymbTable;
typedef SymbTable* SymbTable_ptr;
class NodeMgr;
typedef NodeMgr* NodeMgr_ptr;

#define OPT_QE_STRUCTURAL_CORE_ENGINE "qe.structural.core_engine"
#define OPT_QE_STRUCTURAL_LOW_LEVEL "qe.structural.low_level_enabled"
#define OPT_QE_STRUCTURAL_ANALYZE_CONJUNCTS "qe.structural.analyze_conjuncts_enabled"
#define OPT_QE_STRUCTURAL_PREASSERT_CONJUNCTS "qe.structural.preassert_conjuncts_enabled"
#define OPT_QE_STRUCTURAL_INCREMENTALITY "qe.structural.incrementality_enabled"
#define OPT_QE_STRUCTURAL_INLINING "qe.structural.inlining_enabled"
#define OPT_QE_STRUCTURAL_INLINING_VALUE "qe.structural.inlining_value"
#define OPT_QE_STRUCTURAL_GENBDDS "qe.structural.genbdds_enabled"
#define OPT_QE_STRUCTURAL_VARSAMPLING "qe.structural.varsampling_enabled"
#define OPT_QE_STRUCTURAL_DNF "qe.structural.dnf_enabled"
#define OPT_QE_STRUCTURAL_DAGOSTINO "qe.structural.dagostino_enabled"
#define OPT_QE_STRUCTURAL_ASSERT_CONJUNCTS "qe.structural.assert_conjuncts_enabled"

enum QeStructuralCore : int { QE_STRUCTURAL_CORE_HYBRID = 0, QE_STRUCTURAL_CORE_QRX = 1 };

struct QeStructuralOpts {
  int core_engine; // "qe.structural.core_engine": hybrid 0, qrx 1
  QeHybridOpts hybrid;
  QeQrxOpts qrx;
  bool low_level;
  bool analyze_conjuncts;
  bool preassert_conjuncts;
  bool incrementality;
  bool inlining;
  int inlining_value;
  bool genbdds;
  bool varsampling;
  bool dnf;
  bool dagostino;
  bool assert_conjuncts;
};

QeStructuralOpts Qe_Structural_get_default(OptsHandler_ptr opts);
QeStructuralOpts Qe_Structural_get_opts(OptsHandler_ptr opts);
// Updates the record from a string of option letters (A P I L B D G C H E T J).
void Qe_Structural_read_opts(QeStructuralOpts* opts, const char* letters);
void qe_structural_init_opts(OptsHandler_ptr opts);
void qe_structural_quit_opts(OptsHandler_ptr opts);

// The quantifier-free expression equivalent to the formula.
node_ptr Qe_Structural_quantifier_elimination(TesselEnv_ptr env, node_ptr formula,
                                              QeStructuralOpts opts);
// A referenced BDD of the projection onto the kept (finite) variables.
bdd_ptr Qe_Structural_allsmt(TesselEnv_ptr env, Set_t keep, node_ptr formula,
                             QeStructuralOpts opts);

// ---- Expression utilities ---------------------------------------------------------

bool node_is_terminal(node_ptr n);
// The negation normal form of a formula.
node_ptr structuralWff2Nnf(TesselEnv_ptr env, node_ptr formula);
// Quantifications simplified by the definitions they hold (with inlining)
// and dropped when their body no longer mentions their variables.
node_ptr Structural_Simplify(TesselEnv_ptr env, node_ptr expr, bool inlining);
// The independent part (the conjuncts without a quantified variable) and
// then the clusters of conjuncts linked by shared quantified variables.
std::vector<node_ptr> Structural_Add_indep_conjs(TesselEnv_ptr env, Set_t quantified,
                                                 node_ptr expr);
// The NUMBER_FRAC node (under UMINUS when negative) of a rational term.
node_ptr real_constant_term_to_node(TesselEnv_ptr env, qrx_term term);
// The conjunction, false for a Boolean expression and its negation.
node_ptr structural_mk_and(TesselEnv_ptr env, node_ptr a, node_ptr b);
node_ptr structural_mk_or(TesselEnv_ptr env, node_ptr a, node_ptr b);
