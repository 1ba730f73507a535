// Hybrid quantifier elimination: the projection of a formula over finite
// variables and theory predicates onto kept variables, as a BDD. Every
// theory predicate becomes a fresh Boolean abstraction variable; the BDD of
// the abstraction is traversed top-down, model variables on both branches
// (joined by OR unless kept), abstraction variables only on the branches
// the solver's theory-consistency checker finds consistent with the path.
//
//   QeHybridOpts o = Qe_Hybrid_get_opts(TesselEnv_options(env));
//   bdd_ptr p = Qe_Hybrid_allsmt(o, o.backjumping, env, keep, formula);
//   ...
//   bdd_free(dd, p);
//
// A monolithic BDD is traversed without partitioning; with partitioning the
// conjuncts are a BddArray (optionally regrouped by the threshold, and with
// D'Agostino blocking). Dynamic reordering is off during a traversal. The
// backjumping variants assert the concrete formula in the checker and jump
// back to the level of a conflict's blamed predicate.
#pragma once

#include "caldra/core/qe/hybrid/BddArray.h"
#include "caldra/core/quorix/enc/TCCQrxEnc.h"
#include "tessel/core/node/node.h"
#include "tessel/core/set/Set.h"

class TesselEnv;
typedef TesselEnv* TesselEnv_ptr;
class OptsHandler;
typedef OptsHandler* OptsHandler_ptr;
class ExprMgr;
typedef ExprMgr* ExprMgr_ptr;
class SymbTable;
typedef SymbTable* SymbTable_ptr;

#define OPT_QE_HYBRID_PARTITIONING "qe.hybrid.partitioning_enabled"
#define OPT_QE_HYBRID_DAGOSTINO "qe.hybrid.dagostino_enabled"
#define OPT_QE_HYBRID_THRESHOLD_ENABLED "qe.hybrid.threshold_enabled"
#define OPT_QE_HYBRID_THRESHOLD_VALUE "qe.hybrid.threshold_value"
#define OPT_QE_HYBRID_BACKJUMPING "qe.hybrid.backjumping_enabled"

// The layer of the abstraction variables (made and removed by each call).
#define QE_HYBRID_LAYER "__qehybrid_balayer__"
#define QE_HYBRID_VAR_PREFIX "__qehybrid_a"

struct QeHybridOpts {
  bool partitioning;      // "qe.hybrid.partitioning_enabled"
  bool dagostino;         // "qe.hybrid.dagostino_enabled"
  bool threshold_enabled; // "qe.hybrid.threshold_enabled"
  int threshold_value;    // "qe.hybrid.threshold_value"
  bool backjumping;       // "qe.hybrid.backjumping_enabled"
};

QeHybridOpts Qe_Hybrid_get_default(OptsHandler_ptr opts);
QeHybridOpts Qe_Hybrid_get_opts(OptsHandler_ptr opts);
void qe_hybrid_init_opts(OptsHandler_ptr opts);
void qe_hybrid_quit_opts(OptsHandler_ptr opts);

// A referenced BDD (of the global BDD encoding) of the projection of the
// quantifier-free formula onto the kept variables, which must be finite
// (a kept theory variable is the error "Hybrid elimination keeps finite
// variables only, not <variable>").
bdd_ptr Qe_Hybrid_allsmt(QeHybridOpts opts, bool backjumping, TesselEnv_ptr env, Set_t keep,
                         node_ptr formula);

// Callbacks of the traversals: each receives a variable name as the BDD
// encoder gives it (possibly under NEXT) and the user data.
typedef bool (*Qe_Hybrid_var_test)(node_ptr name, void* user_data);
typedef node_ptr (*Qe_Hybrid_var_term)(node_ptr name, void* user_data);
typedef node_ptr (*Qe_Hybrid_abstraction_fun)(node_ptr predicate, void* user_data);

// The Boolean abstraction: each canonical predicate replaced by what the
// callback gives for it.
node_ptr Qe_Hybrid_boolean_abstraction(node_ptr formula, ExprMgr_ptr src_em, SymbTable_ptr src_st,
                                       ExprMgr_ptr dst_em, SymbTable_ptr dst_st,
                                       Qe_Hybrid_abstraction_fun abstraction, void* user_data);
// The concrete formula of an abstraction: each atom replaced by what the
// callback gives for it.
node_ptr Qe_Hybrid_refinement(node_ptr abstraction, ExprMgr_ptr src_em, SymbTable_ptr src_st,
                              ExprMgr_ptr dst_em, SymbTable_ptr dst_st,
                              Qe_Hybrid_abstraction_fun refine, void* user_data);

bdd_ptr Qe_Hybrid_BddThAbstract(bdd_ptr bdd, BddEnc_ptr enc, TCCQrxEnc_ptr tcc,
                                Qe_Hybrid_var_test keep, Qe_Hybrid_var_test is_model_var,
                                Qe_Hybrid_var_term predicate_of, void* user_data);
bdd_ptr Qe_Hybrid_BddListThAbstract(BddArray_ptr array, BddEnc_ptr enc, TCCQrxEnc_ptr tcc,
                                    Qe_Hybrid_var_test keep, Qe_Hybrid_var_test is_model_var,
                                    Qe_Hybrid_var_term predicate_of, bool dagostino,
                                    void* user_data);
bdd_ptr Qe_Hybrid_BddListThAbstract_backjumping(BddArray_ptr array, BddEnc_ptr enc,
                                                TCCQrxEnc_ptr tcc, Qe_Hybrid_var_test keep,
                                                Qe_Hybrid_var_test is_model_var,
                                                Qe_Hybrid_var_term term_of, bool dagostino,
                                                void* user_data);
bdd_ptr Qe_Hybrid_BddThAbstract_backjumping(bdd_ptr bdd, BddEnc_ptr enc, TCCQrxEnc_ptr tcc,
                                            Qe_Hybrid_var_test keep,
                                            Qe_Hybrid_var_test is_model_var,
                                            Qe_Hybrid_var_term term_of, bool dagostino,
                                            void* user_data);
