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
// Quantifications may sit at any depth; the result holds none. One
// elimination runs in a StructuralContext (options, memo tables, its own SMT
// encoding); each quantification gets a StructuralElimEnv, the stack of
// assertions that the projection works on (mirrored into the encoding for
// the solver's all-SMT engine), which the incremental and preassert variants
// of the cluster loop and the D'Agostino blocking between quantified
// disjuncts use. With inlining, the definitions of a quantification and the
// terms that its literals fix are substituted into its body (never into a
// nested quantification that rebinds the variable or would capture the
// value's variables, and never for a quantified variable whose type bounds
// its values), and the low-level preparation first runs the bounded
// expression inliner. With genbdds, projections stay BDD leaves in the
// result until the entry point turns them into expressions (or, for
// Qe_Structural_allsmt, combines them into its BDD); the context holds the
// leaves' references. The pivot and the variable sampling of the option
// set are not built (no caller gives a pivot); the assert-conjuncts option
// asserts nothing.
#pragma once

#include "caldra/core/qe/hybrid/QeHybrid.h"
#include "caldra/core/qe/qrx/qrxExistElim.h"
#include "tessel/core/node/node.h"
#include "tessel/core/set/Set.h"
#include "tessel/core/utils/array.h"

#include <vector>

class TesselEnv;
typedef TesselEnv* TesselEnv_ptr;
class OptsHandler;
typedef OptsHandler* OptsHandler_ptr;
class SymbTable;
typedef SymbTable* SymbTable_ptr;
class BddEnc;
typedef BddEnc* BddEnc_ptr;
class DDMgr;
typedef DDMgr* DDMgr_ptr;
class QrxEnc;
typedef QrxEnc* QrxEnc_ptr;
class NodeMgr;
typedef NodeMgr* NodeMgr_ptr;
struct NodeList;
typedef NodeList* NodeList_ptr;
struct ClusterList;
typedef ClusterList* ClusterList_ptr;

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

// ---- Elimination context and stack --------------------------------------------

struct StructuralContext;
typedef StructuralContext* StructuralContext_ptr;
struct StructuralElimEnv;
typedef StructuralElimEnv* StructuralElimEnv_ptr;

// The context of one elimination over the layers named (copied); the pivot
// text and values must be empty (no caller gives them).
StructuralContext_ptr StructuralContext_create(BddEnc_ptr bdd, array_t* layer_names,
                                               const char* pivot, const char* pivot_values,
                                               bool untimed, QeStructuralOpts opts);
void StructuralContext_destroy(StructuralContext_ptr self);
BddEnc_ptr StructuralContext_get_bdd_encoder(StructuralContext_ptr self);
QrxEnc_ptr StructuralContext_get_qrx_encoder(StructuralContext_ptr self);
SymbTable_ptr StructuralContext_get_symb_table(StructuralContext_ptr self);
QeHybridOpts StructuralContext_get_hybrid_cfg(StructuralContext_ptr self);
QeQrxOpts StructuralContext_get_qrx_cfg(StructuralContext_ptr self);
void StructuralContext_increment_memoization_hits(StructuralContext_ptr self);
int StructuralContext_get_inline_num(StructuralContext_ptr self);
bool StructuralContext_get_option_preassert_conjuncts(StructuralContext_ptr self);
bool StructuralContext_get_option_incremental(StructuralContext_ptr self);
bool StructuralContext_get_option_analyze_conjuncts(StructuralContext_ptr self);
bool StructuralContext_get_option_assert_conjuncts(StructuralContext_ptr self);
bool StructuralContext_get_option_variable_sampling(StructuralContext_ptr self);
bool StructuralContext_get_option_dnf(StructuralContext_ptr self);
bool StructuralContext_get_option_generate_bdds(StructuralContext_ptr self);
bool StructuralContext_get_option_dagostino(StructuralContext_ptr self);
bool StructuralContext_get_option_inline(StructuralContext_ptr self);
bool StructuralContext_get_option_assume_time_01(StructuralContext_ptr self);
bool StructuralContext_get_option_hybrid(StructuralContext_ptr self);
bool StructuralContext_get_option_qrx_exist_elim(StructuralContext_ptr self);
// A fresh SMT encoding over the context's BDD encoder and layers.
QrxEnc_ptr StructuralContext_create_QrxEnc(StructuralContext_ptr self);
void StructuralContext_reset_QrxEnc(StructuralContext_ptr self, QrxEnc_ptr enc);
// The variables occurring free in an expression; owned by the context.
Set_t StructuralContext_occurring(StructuralContext_ptr self, node_ptr expr);
bool StructuralContext_is_var(StructuralContext_ptr self, node_ptr expr);
// A new list of the state, input and frozen variables of the context's
// layers, layer by layer in symbol-table order.
NodeList_ptr StructuralContext_get_all_vars(StructuralContext_ptr self);
// One cluster per conjunct of the top-level conjunction (those whose BDD is
// true left out, one true cluster when none is left); an expression that is
// not a conjunction gives one cluster.
ClusterList_ptr StructuralContext_create_clusters(StructuralContext_ptr self, node_ptr expr);
// The short information of those clusters on the output stream.
void StructuralContext_print_information(StructuralContext_ptr self, node_ptr expr);

// The assertion stack; with the mirror flag every assertion and save point
// also goes into the encoding. Destroying the stack takes back from the
// encoding what the stack put there.
StructuralElimEnv_ptr StructuralElimEnv_create(QrxEnc_ptr enc, bool mirror);
void StructuralElimEnv_destroy(StructuralElimEnv_ptr self);
bool StructuralElimEnv_use_quorix(StructuralElimEnv_ptr self);
void StructuralElimEnv_assert(StructuralElimEnv_ptr self, node_ptr expr);
void StructuralElimEnv_push(StructuralElimEnv_ptr self);
void StructuralElimEnv_pop(StructuralElimEnv_ptr self);
void StructuralElimEnv_reset(StructuralElimEnv_ptr self);
const std::vector<node_ptr>& StructuralElimEnv_get_assertions(StructuralElimEnv_ptr self);
QrxEnc_ptr StructuralElimEnv_get_qrx_encoder(StructuralElimEnv_ptr self);
BddEnc_ptr StructuralElimEnv_get_bdd_enc(StructuralElimEnv_ptr self);
// TRUE conjoined with every assertion, most recent first.
node_ptr StructuralElimEnv_get_asserted_conjunction(StructuralElimEnv_ptr self);

// The two algorithms over a context: the result holds no quantification.
node_ptr Structural_EliminateQuantifiers(StructuralContext_ptr ctx, SymbTable_ptr st,
                                         node_ptr formula);
node_ptr Structural_LowLevel_QuantElim(StructuralContext_ptr ctx, SymbTable_ptr st,
                                       node_ptr formula);

// ---- Expression utilities ---------------------------------------------------------

bool node_is_terminal(node_ptr n);
// A copy of an expression rebuilt through the expression manager (which
// simplifies again); the ranges of bounded temporal operators are kept.
// Each distinct BDD leaf of the copy gets a new reference to its BDD, which
// Structural_expr_free releases: one reference per distinct leaf.
node_ptr Structural_expr_dup(SymbTable_ptr st, node_ptr expr);
void Structural_expr_free(DDMgr_ptr dd, node_ptr expr);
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
