// The context of one structural elimination (its options, memo tables,
// BDD leaves and SMT encoding over the layers it works on) and the
// assertion stack each quantification's projection works on.
#include "caldra/core/qe/structural/QeStructuralInternal.h"

#include "caldra/core/quorix/enc/QrxEnc.h"
#include "tessel/core/compile/ExprMgr.h"
#include "tessel/core/compile/symb_table/SymbLayer.h"
#include "tessel/core/compile/symb_table/SymbTable.h"
#include "tessel/core/enc/bdd/BddEnc.h"
#include "tessel/core/enc/bool/BaseEnc.h"
#include "tessel/core/enc/bool/BoolEnc.h"
#include "tessel/core/node/NodeList.h"
#include "tessel/core/trans/bdd/ClusterList.h"
#include "tessel/core/utils/ErrorMgr.h"
#include "tessel/core/utils/Logger.h"
#include "tessel/core/utils/OptsHandler.h"
#include "tessel/core/utils/StreamMgr.h"
#include "tessel/core/utils/TesselEnv.h"
#include "tessel/core/utils/TesselEnvServices.h"
#include "tessel/core/utils/object.h"
#include "tessel/core/opt/opt.h"

using namespace qe_structural;

// Keeps what one elimination shares and runs the assertion stack of its projections. The layer
// names are copied in before the encoding is built, because its commit loop reads them. A stack
// keeps its assertions in one list and, for each save point, the length that list had. With the
// mirror flag, save points are matched by backtrack points in the encoding, on top of one base
// point. Destroying such a stack pops points from the encoding, so the encoding must outlive it.
StructuralContext_ptr StructuralContext_create(BddEnc_ptr bdd, array_t* layer_names,
                                               const char* pivot, const char* pivot_values,
                                               bool untimed, QeStructuralOpts opts) {
  TesselEnv_ptr env = EnvObject_get_environment(ENV_OBJECT(bdd));
  if ((pivot != nullptr && *pivot != '\0') || (pivot_values != nullptr && *pivot_values != '\0'))
    ErrorMgr_rpterr(TesselEnv_errors(env), "Structural elimination has no pivot variable");
  auto* self = new StructuralContext();
  self->env = env;
  self->bdd = bdd;
  self->untimed = untimed;
  self->opts = opts;
  // A null array gives a context without layers of its own; the encoding then has just the model's
  // layers.
  for (int i = 0; layer_names != nullptr && i < array_n(layer_names); ++i)
    self->layers.emplace_back(array_fetch(char*, layer_names, i));
  self->enc = StructuralContext_create_QrxEnc(self);
  return self;
}

void StructuralContext_destroy(StructuralContext_ptr self) {
  for (auto& [expr, set] : self->occurrences)
    Set_ReleaseSet(set);
  if (get_verbose_level(TesselEnv_options(self->env)) >= 1)
    Logger_log(TesselEnv_logger(self->env), "StructuralAbstraction: memoize hits = %d\n",
               self->memo_hits);
  // From here on the context no longer keeps these BDDs alive, so a result that still holds its
  // leaves must be converted before the context is destroyed.
  for (bdd_ptr b : self->leaves)
    bdd_free(dd_of(self), b);
  QrxEnc_destroy(self->enc);
  delete self;
}

BddEnc_ptr StructuralContext_get_bdd_encoder(StructuralContext_ptr self) {
  return self->bdd;
}
QrxEnc_ptr StructuralContext_get_qrx_encoder(StructuralContext_ptr self) {
  return self->enc;
}
// Read through the encoding, so it can be asked only once that is built.
SymbTable_ptr StructuralContext_get_symb_table(StructuralContext_ptr self) {
  return BaseEnc_get_symb_table(BASE_ENC(self->enc));
}
QeHybridOpts StructuralContext_get_hybrid_cfg(StructuralContext_ptr self) {
  return self->opts.hybrid;
}
QeQrxOpts StructuralContext_get_qrx_cfg(StructuralContext_ptr self) {
  return self->opts.qrx;
}
void StructuralContext_increment_memoization_hits(StructuralContext_ptr self) {
  ++self->memo_hits;
}
int StructuralContext_get_inline_num(StructuralContext_ptr self) {
  return self->opts.inlining_value;
}
bool StructuralContext_get_option_preassert_conjuncts(StructuralContext_ptr self) {
  return self->opts.preassert_conjuncts;
}
bool StructuralContext_get_option_incremental(StructuralContext_ptr self) {
  return self->opts.incrementality;
}
bool StructuralContext_get_option_analyze_conjuncts(StructuralContext_ptr self) {
  return self->opts.analyze_conjuncts;
}
bool StructuralContext_get_option_assert_conjuncts(StructuralContext_ptr self) {
  return self->opts.assert_conjuncts;
}
bool StructuralContext_get_option_variable_sampling(StructuralContext_ptr self) {
  return self->opts.varsampling;
}
bool StructuralContext_get_option_dnf(StructuralContext_ptr self) {
  return self->opts.dnf;
}
bool StructuralContext_get_option_generate_bdds(StructuralContext_ptr self) {
  return self->opts.genbdds;
}
bool StructuralContext_get_option_dagostino(StructuralContext_ptr self) {
  return self->opts.dagostino;
}
bool StructuralContext_get_option_inline(StructuralContext_ptr self) {
  return self->opts.inlining;
}
// Answers with the untimed flag given at creation, which is not part of the option set.
bool StructuralContext_get_option_assume_time_01(StructuralContext_ptr self) {
  return self->untimed;
}
bool StructuralContext_get_option_hybrid(StructuralContext_ptr self) {
  return self->opts.core_engine == QE_STRUCTURAL_CORE_HYBRID;
}
// False does not imply the hybrid engine: with the qrx core and an engine other than these two,
// this test and the hybrid one are both false.
bool StructuralContext_get_option_qrx_exist_elim(StructuralContext_ptr self) {
  return self->opts.core_engine == QE_STRUCTURAL_CORE_QRX &&
         (self->opts.qrx.engine == QE_QRX_FM || self->opts.qrx.engine == QE_QRX_LW);
}

// The caller owns the new encoding; the context destroys just the one it made for itself at
// creation.
QrxEnc_ptr StructuralContext_create_QrxEnc(StructuralContext_ptr self) {
  QrxEnc_ptr enc = QrxEnc_create(self->bdd, true);
  StructuralContext_reset_QrxEnc(self, enc);
  BoolEnc_ptr benc = TesselEnv_bool_enc(self->env);
  // Extended on a copy, so that the model's layers reach the encoding while
  // StructuralContext_get_all_vars still lists the context's own layers alone.
  std::vector<std::string> layers = self->layers;
  // The model's layers too, so that its variables have terms.
  for (const char* name :
       std::vector<const char*>(BaseEnc_get_committed_layer_names(BASE_ENC(benc))))
    if (!BoolEnc_is_bool_layer(name)) layers.emplace_back(name);
  for (const std::string& name : layers) {
    // A name can be in both lists: a context layer that the model has also committed comes up
    // twice, and the second time it is skipped here.
    if (BaseEnc_layer_occurs(BASE_ENC(enc), name.c_str())) continue;
    // A layer new to the Boolean encoder is committed there before the encoding gets it, and
    // destroying the context does not take it out again.
    if (!BaseEnc_layer_occurs(BASE_ENC(benc), name.c_str()))
      BaseEnc_commit_layer(BASE_ENC(benc), name.c_str());
    BaseEnc_commit_layer(BASE_ENC(enc), name.c_str());
  }
  StructuralContext_reset_QrxEnc(self, enc);
  return enc;
}

void StructuralContext_reset_QrxEnc(StructuralContext_ptr, QrxEnc_ptr enc) {
  qrx_reset_env(QrxEnc_get_environment(enc));
}

// Memoized by node address, so a repeated question about the same node is one lookup. Callers must
// not release the set, since the context does so when it is destroyed.
Set_t StructuralContext_occurring(StructuralContext_ptr self, node_ptr expr) {
  auto hit = self->occurrences.find(expr);
  if (hit != self->occurrences.end()) return hit->second;
  std::set<node_ptr> vars;
  occurring(self->env, expr, &vars);
  Set_t s = Set_MakeEmpty();
  // Members go in by node address, so their order in the set can differ between runs.
  for (node_ptr v : vars)
    s = Set_AddMember(s, v);
  s = Set_Freeze(s);
  self->occurrences[expr] = s;
  return s;
}

bool StructuralContext_is_var(StructuralContext_ptr self, node_ptr expr) {
  return is_var(self->env, expr);
}

// The caller owns the list. Layer names unknown to the symbol table are passed over.
NodeList_ptr StructuralContext_get_all_vars(StructuralContext_ptr self) {
  NodeList_ptr out = NodeList_create();
  SymbTable_ptr st = TesselEnv_symb_table(self->env);
  for (const std::string& name : self->layers) {
    SymbLayer_ptr layer = SymbTable_get_layer(st, name.c_str());
    if (layer == nullptr) continue;
    SymbLayerIter it;
    SYMB_LAYER_FOREACH(layer, it, STT_VAR)
    NodeList_append(out, SymbLayer_iter_get_symbol(layer, &it));
  }
  return out;
}

ClusterList_ptr StructuralContext_create_clusters(StructuralContext_ptr self, node_ptr expr) {
  DDMgr_ptr dd = dd_of(self);
  ClusterList_ptr list = ClusterList_create(dd);
  // The caller of this helper still frees its own reference to b afterwards, so the cluster relies
  // on holding one for itself.
  auto add = [&](bdd_ptr b) {
    Cluster_ptr c = Cluster_create(dd);
    Cluster_set_trans(c, dd, b);
    ClusterList_append_cluster(list, c);
  };
  const bool conjunction = expr != Nil && node_get_type(expr) == AND;
  for (node_ptr conjunct :
       conjunction ? collect_operands(expr, AND) : std::vector<node_ptr>{expr}) {
    bdd_ptr b = expr_to_bdd(self, conjunct);
    // True conjuncts add nothing: x & TRUE & y gives two clusters. A lone expression is added even
    // when it is true.
    if (!conjunction || !bdd_is_true(dd, b)) add(b);
    bdd_free(dd, b);
  }
  // Reached when all conjuncts were true, as in TRUE & TRUE; the list handed back is therefore
  // never empty.
  if (ClusterList_length(list) == 0) {
    bdd_ptr t = bdd_true(dd);
    add(t);
    bdd_free(dd, t);
  }
  return list;
}

void StructuralContext_print_information(StructuralContext_ptr self, node_ptr expr) {
  ClusterList_ptr list = StructuralContext_create_clusters(self, expr);
  ClusterList_print_short_info(list, StreamMgr_get_output_stream(TesselEnv_streams(self->env)));
  ClusterList_destroy(list);
}

// ---- Elimination stack ------------------------------------------------------------------------

StructuralElimEnv_ptr StructuralElimEnv_create(QrxEnc_ptr enc, bool mirror) {
  // A base point, so that the stack can take back what it mirrored.
  if (mirror) QrxEnc_push_backtrack_point(enc);
  return new StructuralElimEnv{enc, mirror, {}, {}};
}

void StructuralElimEnv_destroy(StructuralElimEnv_ptr self) {
  if (self->mirror) {
    // The bound is inclusive because of the base point: with two open save points, three backtrack
    // points are popped.
    for (size_t i = 0; i <= self->saved.size(); ++i)
      QrxEnc_pop_backtrack_point(self->enc);
  }
  delete self;
}

bool StructuralElimEnv_use_quorix(StructuralElimEnv_ptr self) {
  return self->mirror;
}

void StructuralElimEnv_assert(StructuralElimEnv_ptr self, node_ptr expr) {
  self->assertions.push_back(expr);
  if (self->mirror) QrxEnc_assert_expr(self->enc, expr);
}

void StructuralElimEnv_push(StructuralElimEnv_ptr self) {
  // Stores a length, not a copy: with three assertions 3 is saved, and after two more a pop cuts
  // the list back to the first three.
  self->saved.push_back(self->assertions.size());
  if (self->mirror) QrxEnc_push_backtrack_point(self->enc);
}

void StructuralElimEnv_pop(StructuralElimEnv_ptr self) {
  // Without an open save point nothing happens, which also protects the base point from being
  // popped here.
  if (self->saved.empty()) return;
  self->assertions.resize(self->saved.back());
  self->saved.pop_back();
  if (self->mirror) QrxEnc_pop_backtrack_point(self->enc);
}

void StructuralElimEnv_reset(StructuralElimEnv_ptr self) {
  if (self->mirror) {
    // Back to the base point: assertions made before the stack stay.
    for (size_t i = 0; i <= self->saved.size(); ++i)
      QrxEnc_pop_backtrack_point(self->enc);
    // A new base point replaces the one just popped, so that the count in
    // StructuralElimEnv_destroy still holds.
    QrxEnc_push_backtrack_point(self->enc);
  } else {
    // An unmirrored stack has no base point to return to, so this clears the encoding's assertions
    // as a whole, not just those of one level.
    QrxEnc_reset_assertions(self->enc);
  }
  self->assertions.clear();
  // Cleared last, because the loop above takes its number of pops from it.
  self->saved.clear();
}

// A view of the live list: later asserts, pops and resets change it, and it ends with the stack.
const std::vector<node_ptr>& StructuralElimEnv_get_assertions(StructuralElimEnv_ptr self) {
  return self->assertions;
}

QrxEnc_ptr StructuralElimEnv_get_qrx_encoder(StructuralElimEnv_ptr self) {
  return self->enc;
}

BddEnc_ptr StructuralElimEnv_get_bdd_enc(StructuralElimEnv_ptr self) {
  return QrxEnc_get_bdd_enc(self->enc);
}

node_ptr StructuralElimEnv_get_asserted_conjunction(StructuralElimEnv_ptr self) {
  ExprMgr_ptr em = TesselEnv_exprs(EnvObject_get_environment(ENV_OBJECT(self->enc)));
  // Starting from TRUE gives an empty stack a valid result. Assertions a, b, c in that order are
  // joined as ((TRUE & c) & b) & a, subject to the expression manager's simplifications.
  node_ptr r = ExprMgr_true(em);
  for (auto it = self->assertions.rbegin(); it != self->assertions.rend(); ++it)
    r = ExprMgr_and(em, r, *it);
  return r;
}
