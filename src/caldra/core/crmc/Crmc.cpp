// The proof obligation of a node: the classification of the node, the
// collection of its assumptions, the obligation's formula and its logging,
// the gamma machine (Gamma split into constraints, its temporal remainder as
// a tableau in the layer "___CRMC_GAMMA_LAYER___"), the cone-of-influence
// machine at the current depth and the BDD, Boolean and BE machines over it,
// the check by BDD, SAT or SMT with the widening of the cone at spurious
// counterexamples, and the sub-goal written as a model.
#include "caldra/core/crmc/Crmc.h"

#include "caldra/core/crmc/ProofGraph.h"
#include "caldra/core/quorix/bmc/QrxBmcUtils.h"
#include "caldra/core/quorix/bmc/sbmc/QrxSbmc.h"
#include "caldra/core/quorix/enc/QrxEnc.h"

#include "tessel/core/bmc/bmcUtils.h"
#include "tessel/core/bmc/bmc.h"
#include "tessel/core/bmc/sbmc/sbmcBmcInc.h"
#include "tessel/core/compile/ExprMgr.h"
#include "tessel/core/compile/FlatHierarchy.h"
#include "tessel/core/compile/compileCone.h"
#include "tessel/core/compile/compileWrite.h"
#include "tessel/core/compile/symb_table/SymbLayer.h"
#include "tessel/core/compile/symb_table/SymbTable.h"
#include "tessel/core/compile/dependency/dependency.h"
#include "tessel/core/enc/bdd/BddEnc.h"
#include "tessel/core/enc/be/BeEnc.h"
#include "tessel/core/enc/bool/BoolEnc.h"
#include "tessel/core/fsm/FsmBuilder.h"
#include "tessel/core/fsm/bdd/BddFsm.h"
#include "tessel/core/fsm/bdd/bdd.h"
#include "tessel/core/fsm/be/BeFsm.h"
#include "tessel/core/fsm/sexp/BoolSexpFsm.h"
#include "tessel/core/fsm/sexp/SexpFsm.h"
#include "tessel/core/ltl/ltl.h"
#include "tessel/core/ltl/ltl2smv/ltl2smv.h"
#include "tessel/core/ltl/ltl2smv/ltl2smvHierarchy.h"
#include "tessel/core/node/NodeMgr.h"
#include "tessel/core/node/NodeType.h"
#include "tessel/core/node/node.h"
#include "tessel/core/opt/opt.h"
#include "tessel/core/prob/PropDbAccessor.h"
#include "tessel/core/prob/prop/Prop.h"
#include "tessel/core/set/Set.h"
#include "tessel/core/trace/Trace.h"
#include "tessel/core/trace/TraceMgr.h"
#include "tessel/core/trace/exec/BDDPartialTraceExecutor.h"
#include "tessel/core/trace/exec/PartialTraceExecutor.h"
#include "tessel/core/utils/ErrorMgr.h"
#include "tessel/core/utils/Logger.h"
#include "tessel/core/utils/OStream.h"
#include "tessel/core/node/printers/MasterPrinter.h"
#include "tessel/core/utils/StreamMgr.h"
#include "tessel/core/utils/TesselEnvServices.h"
#include "tessel/core/wff/lr/MasterLogicRecognizer.h"

#include <string>
#include <vector>

#define CRMC_GAMMA_LAYER "___CRMC_GAMMA_LAYER___"
#define CRMC_DET_LAYER "___CRMC_DET_LAYER___"

// The record of one obligation. The machines are built on demand and cached: a null pointer means
// "not built yet", and destroy_machines resets four of them when the cone changes. The gamma
// machine and the two layers outlive such a reset.
class CrmcData {
public:
  TesselEnv_ptr env;
  Prop_ptr prop;         // not owned
  SexpFsm_ptr model_fsm; // "+5_sexp_fsm", not owned
  ProofGraph_ptr graph;  // not owned
  // The formulas start as TRUE, the neutral element of the conjunctions collected into them, so a
  // refused obligation still answers its getters with TRUE.
  node_ptr Phi, Gamma, Delta, Theta, problem;
  SymbLayer_ptr gamma_layer = nullptr;
  SexpFsm_ptr gamma_fsm = nullptr;
  SexpFsm_ptr problem_fsm = nullptr;
  // Grows by union from one depth to the next; it is not cleared when the machines are destroyed.
  Set_t cone = Set_MakeEmpty();
  BddEnc_ptr bdd_enc = nullptr; // not owned
  BddFsm_ptr bdd_fsm = nullptr;
  SymbLayer_ptr det_layer = nullptr;
  BeEnc_ptr be_enc = nullptr; // not owned
  BoolSexpFsm_ptr bool_fsm = nullptr;
  BeFsm_ptr be_fsm = nullptr;
  int bound = 0;
  int coi_depth = 0;
  // Set while the problem machine is built, so it describes the current depth only once that
  // machine exists.
  bool coi_fp = false;
  bool whole = false; // the machine is the whole model's, not a cone
  // The value -10 means that no reason for refusal has been found yet; CrmcData_create replaces it
  // before it returns.
  int status = -10;
};

namespace {

ExprMgr_ptr em_of(const CrmcData* d) {
  return TesselEnv_exprs(d->env);
}
NodeMgr_ptr nm_of(const CrmcData* d) {
  return TesselEnv_nodes(d->env);
}
SymbTable_ptr st_of(const CrmcData* d) {
  return SexpFsm_get_symb_table(d->model_fsm);
}
bool is_true(node_ptr e) {
  return e != Nil && node_get_type(e) == TRUEEXP;
}

// The property's flattened formula, G of it for an invariant.
node_ptr objective_formula(CrmcData* d, Prop_ptr p) {
  node_ptr f = Prop_get_flattened_expr(p, st_of(d));
  // The G around an invariant gives Phi the OP_GLOBAL shape that build_problem requires as soon as
  // Delta or Theta is not TRUE.
  if (Prop_get_type(p) == Prop_Invar) f = NodeMgr_find_node(nm_of(d), OP_GLOBAL, f, Nil);
  return f;
}

// Sorts the formulas of the node's incoming proof arcs by how they may be used: a unit-delay arc
// feeds Delta, an arc inside a loop with this node feeds Theta and Delta, and the rest feed Gamma.
// The node must be a valid one of the graph, because its arc list is dereferenced unchecked.
void collect_assumptions(CrmcData* d) {
  ExprMgr_ptr em = em_of(d);
  PropDbAccessor_ptr dba = TesselEnv_prop_db(d->env);
  node_ptr self = Prop_get_name(d->prop);
  d->Phi = objective_formula(d, d->prop);
  for (ProofArc_ptr arc : *ProofGraph_get_arcs(d->graph, self)) {
    const int index = PropDbAccessor_get_prop_name_index(dba, ProofArc_get_id(arc));
    node_ptr f = objective_formula(d, PropDbAccessor_get_prop_at_index(dba, index));
    if (ProofArc_is_unit_delay(arc)) {
      d->Delta = ExprMgr_and(em, d->Delta, f);
    } else if (ProofGraph_is_node_in_loop(d->graph, ProofArc_get_id(arc), self)) {
      // A circular assumption goes into both formulas: Delta asks for it before the step at which
      // Phi fails, and Theta asks for it at that very step.
      d->Theta = ExprMgr_and(em, d->Theta, f);
      d->Delta = ExprMgr_and(em, d->Delta, f);
    } else {
      d->Gamma = ExprMgr_and(em, d->Gamma, f);
    }
  }
}

// The obligation's formula; false when it is not defined.
bool build_problem(CrmcData* d) {
  NodeMgr_ptr nm = nm_of(d);
  // Without delayed or circular assumptions the obligation is Phi itself, and Phi may then have
  // any shape. Gamma is not part of the formula; it enters through the gamma machine.
  if (is_true(d->Theta) && is_true(d->Delta)) {
    d->problem = d->Phi;
    return true;
  }
  // The rule below negates the body of a G, so another top operator leaves the obligation
  // undefined.
  if (node_get_type(d->Phi) != OP_GLOBAL) return false;
  node_ptr not_phi = NodeMgr_find_node(nm, NOT, car(d->Phi), Nil);
  node_ptr until = is_true(d->Theta) ? not_phi : NodeMgr_find_node(nm, AND, d->Theta, not_phi);
  // Says that no first violation is reachable under the assumptions. With Phi = G p, Delta = D and
  // Theta = T the result is !(D U (T & !p)); with Theta TRUE it is !(D U !p).
  d->problem = NodeMgr_find_node(nm, NOT, NodeMgr_find_node(nm, UNTIL, d->Delta, until), Nil);
  return true;
}

void log_problem(CrmcData* d) {
  if (TesselEnv_traces(d->env) == nullptr) return;
  Logger_ptr logger = TesselEnv_logger(d->env);
  const std::string line(75, '=');
  // The log shows Gamma as the premise of an implication, although the formula that is checked
  // leaves it out.
  node_ptr goal =
      is_true(d->Gamma) ? d->problem : NodeMgr_find_node(nm_of(d), IMPLIES, d->Gamma, d->problem);
  Logger_log(logger, "%s\n", line.c_str());
  Logger_log(logger, "The proof sub goal generated is the following\n");
  Logger_nlog(logger, TesselEnv_wff_printer(d->env), "%N", goal);
  Logger_log(logger, "\n%s\n", line.c_str());
}

// ---- The gamma machine --------------------------------------------------------

bool is_propositional(CrmcData* d, node_ptr e) {
  return MasterLogicRecognizer_recognize(TesselEnv_logic_recognizer(d->env), e, Nil) ==
         LOGIC_PROPOSITIONAL;
}

// The constants and atoms of the next-state formulas: kept as they are.
bool is_leaf(node_ptr e) {
  const int type = node_get_type(e);
  return (node_is_leaf(e) && type != TIME) || Node_is_symbol(e) || type == UWCONST ||
         type == SWCONST;
}

// Tells whether the body of a G can become a transition constraint, which sees one step only. The
// operand of X or next must be propositional: p -> X q is accepted, while X X p is refused and
// ends up in the remainder.
bool is_next_formula(CrmcData* d, node_ptr e) {
  std::vector<node_ptr> todo{e};
  while (!todo.empty()) {
    node_ptr x = todo.back();
    todo.pop_back();
    if (x == Nil || is_leaf(x)) continue;
    switch (node_get_type(x)) {
    case EQUAL:
    case NOTEQUAL:
    case LT:
    case GT:
    case LE:
    case GE:
      // A comparison is accepted as it stands, without a visit to its operands.
      break;
    case IMPLIES:
    case IFF:
    case OR:
    case XOR:
    case XNOR:
    case AND:
    case NOT:
      todo.push_back(car(x));
      // For NOT the right child is Nil, which the test at the top of the loop skips.
      todo.push_back(cdr(x));
      break;
    case OP_NEXT:
    case NEXT:
      if (!is_propositional(d, car(x))) return false;
      break;
    default:
      return false;
    }
  }
  return true;
}

// Rebuilds the formula with X turned into next, as a transition constraint needs: p -> X q becomes
// p -> next(q). It is applied after is_next_formula has accepted the formula.
node_ptr convert_x_to_next(CrmcData* d, node_ptr e) {
  if (e == Nil || is_leaf(e)) return e;
  switch (node_get_type(e)) {
  case OP_NEXT:
    return ExprMgr_next(em_of(d), convert_x_to_next(d, car(e)), st_of(d));
  default:
    return NodeMgr_find_node(nm_of(d), node_get_type(e), convert_x_to_next(d, car(e)),
                             convert_x_to_next(d, cdr(e)));
  }
}

struct GammaSplit {
  node_ptr init, invar, trans, justice = Nil;
};

// Gamma's conjuncts as constraints; what is left (the remainder).
node_ptr split_gamma(CrmcData* d, node_ptr gamma, GammaSplit& s) {
  ExprMgr_ptr em = em_of(d);
  node_ptr remainder = ExprMgr_true(em);
  // Works through the conjuncts with a stack. For p & G q & G (r -> X s) & G F t & (a U b), init
  // gets p, invar gets q, trans gets r -> next(s), justice gets t, and a U b is returned as the
  // remainder.
  std::vector<node_ptr> todo{gamma};
  while (!todo.empty()) {
    node_ptr x = todo.back();
    todo.pop_back();
    if (x == Nil) continue;
    // Tested before the split at AND, so a purely propositional conjunction goes into init as one
    // piece. A propositional formula outside a G speaks about the first state alone.
    if (is_propositional(d, x)) {
      s.init = ExprMgr_and(em, s.init, x);
      continue;
    }
    if (node_get_type(x) == AND) {
      // The right side is pushed first so that the left one is popped first, which keeps the
      // conjuncts in their written order.
      todo.push_back(cdr(x));
      todo.push_back(car(x));
      continue;
    }
    if (node_get_type(x) != OP_GLOBAL) {
      remainder = ExprMgr_and(em, remainder, x);
      continue;
    }
    node_ptr g = car(x);
    // Nested G operators collapse, since G G p equals G p; the classification below then sees the
    // real body.
    while (node_get_type(g) == OP_GLOBAL && !is_propositional(d, g))
      g = car(g);
    if (is_propositional(d, g)) {
      s.invar = ExprMgr_and(em, s.invar, g);
    } else if (is_next_formula(d, g)) {
      s.trans = ExprMgr_and(em, s.trans, convert_x_to_next(d, g));
    } else if (node_get_type(g) == OP_FUTURE && is_propositional(d, car(g))) {
      // G F p asks for p infinitely often, which is what a justice constraint states. The list is
      // built from the front, so it ends up in reverse order.
      s.justice = NodeMgr_find_node(nm_of(d), CONS, car(g), s.justice);
    } else {
      // The G is put back around the body with its nesting already collapsed, so the tableau gets
      // an equivalent formula.
      remainder = ExprMgr_and(em, remainder, NodeMgr_find_node(nm_of(d), OP_GLOBAL, g, Nil));
    }
  }
  return remainder;
}

// The base encodings a temporary layer of the record is committed to.
std::vector<BaseEnc_ptr> encoders_of(CrmcData* d) {
  std::vector<BaseEnc_ptr> out;
  if (d->bdd_enc != nullptr) {
    out.push_back(BASE_ENC(BoolEncClient_get_bool_enc(BOOL_ENC_CLIENT(d->bdd_enc))));
    out.push_back(BASE_ENC(d->bdd_enc));
  }
  if (d->be_enc != nullptr) out.push_back(BASE_ENC(d->be_enc));
  return out;
}

// Built at most once for a record and reused at each depth, since Gamma does not depend on the
// cone. Encodings have to be set before this point: the gamma layer is committed just to those
// known here.
void make_gamma_fsm(CrmcData* d) {
  ExprMgr_ptr em = em_of(d);
  SymbTable_ptr st = st_of(d);
  GammaSplit s{ExprMgr_true(em), ExprMgr_true(em), ExprMgr_true(em)};
  node_ptr remainder = split_gamma(d, d->Gamma, s);
  FlatHierarchy_ptr fh = FlatHierarchy_create_from_members(st, s.init, s.invar, s.trans,
                                                           ExprMgr_true(em), s.justice, Nil);
  // Gamma may mention variables outside the cone; they are added here so that the gamma machine,
  // and through the product the problem machine, has them among its variables.
  Set_t deps = Formula_GetDependencies(st, d->Gamma, Nil);
  for (Set_Iterator_t i = Set_GetFirstIter(deps); !Set_IsEndIter(i); i = Set_GetNextIter(i))
    FlatHierarchy_add_var(fh, static_cast<node_ptr>(Set_GetMember(deps, i)));
  Set_ReleaseSet(deps);
  if (!is_true(remainder)) {
    // The tableau of the remainder joins the gamma machine: its fair paths
    // are the runs on which the remainder holds.
    d->gamma_layer = SymbTable_create_layer(st, CRMC_GAMMA_LAYER, SYMB_LAYER_POS_DEFAULT);
    // The layer has to exist before the tableau is generated, because the tableau's variables are
    // declared in it, and it is committed afterwards so that the encoders see those variables.
    SymbTable_layer_add_to_class(st, CRMC_GAMMA_LAYER, ARTIFACTS_LAYERS_CLASS);
    Ltl_spec_to_hierarchy(d->env, remainder, Nil, ltl2smv, d->gamma_layer, fh);
    for (BaseEnc_ptr e : encoders_of(d))
      BaseEnc_commit_layer(e, CRMC_GAMMA_LAYER);
  }
  d->gamma_fsm = SexpFsm_create(fh, FlatHierarchy_get_vars(fh));
  FlatHierarchy_destroy(fh);
}

// Drops what depends on the current cone, derived machines before the expression machine they came
// from. Resetting the pointers makes the next getter build them anew.
void destroy_machines(CrmcData* d) {
  if (d->bdd_fsm != nullptr) BddFsm_destroy(d->bdd_fsm);
  if (d->be_fsm != nullptr) BeFsm_destroy(d->be_fsm);
  if (d->bool_fsm != nullptr) BoolSexpFsm_destroy(d->bool_fsm);
  if (d->problem_fsm != nullptr) SexpFsm_destroy(d->problem_fsm);
  d->bdd_fsm = nullptr;
  d->be_fsm = nullptr;
  d->bool_fsm = nullptr;
  d->problem_fsm = nullptr;
}

void remove_layer(CrmcData* d, SymbLayer_ptr layer, const char* name) {
  if (layer == nullptr) return;
  std::vector<BaseEnc_ptr> encs = encoders_of(d);
  // The encoders let go of the layer in reverse order of commitment, before the symbol table
  // deletes it. The occurrence test allows for an encoder to which the layer was not committed.
  for (auto it = encs.rbegin(); it != encs.rend(); ++it)
    if (BaseEnc_layer_occurs(*it, name)) BaseEnc_remove_layer(*it, name);
  SymbTable_ptr st = st_of(d);
  SymbTable_layer_remove_from_class(st, name, ARTIFACTS_LAYERS_CLASS);
  SymbTable_remove_layer(st, layer);
}

} // namespace

CrmcData_ptr CrmcData_create(TesselEnv_ptr env, Prop_ptr prop, ProofGraph_ptr graph) {
  CrmcData_ptr d = new CrmcData;
  ExprMgr_ptr em = TesselEnv_exprs(env);
  d->env = env;
  d->prop = prop;
  d->model_fsm = TesselEnv_sexp_fsm(env);
  d->graph = graph;
  d->Phi = d->Gamma = d->Delta = d->Theta = d->problem = ExprMgr_true(em);
  d->bound = get_bmc_pb_length(TesselEnv_options(env));
  const Prop_Type type = Prop_get_type(prop);
  const Prop_Status status = Prop_get_status(prop);
  node_ptr name = Prop_get_name(prop);
  // The order of these tests matters: the graph is asked about the name only once it is known not
  // to be Nil, and about assumptions only once the name is a valid node. The first reason that
  // applies becomes the status.
  if (type != Prop_Ltl && type != Prop_Invar)
    d->status = CRMC_NOT_LTL_OR_INVAR;
  else if (status == Prop_True || status == Prop_False)
    d->status = CRMC_ALREADY_DECIDED;
  else if (name == Nil)
    d->status = CRMC_NO_NAME;
  else if (!ProofGraph_is_valid_id(graph, name))
    d->status = CRMC_NOT_A_NODE;
  else if (ProofGraph_is_assumption(graph, name))
    d->status = CRMC_ASSUMPTION;
  if (d->status != -10) return d;
  collect_assumptions(d);
  if (!build_problem(d)) {
    d->status = CRMC_UNDEFINED;
    return d;
  }
  log_problem(d);
  d->status = CRMC_GENERATED;
  return d;
}

// The machines go before the layers whose variables they use. Encodings set on the record must
// still be alive, since the layers are removed from them here; the encodings themselves are
// borrowed and not freed.
void CrmcData_destroy(CrmcData_ptr d) {
  destroy_machines(d);
  remove_layer(d, d->det_layer, CRMC_DET_LAYER);
  remove_layer(d, d->gamma_layer, CRMC_GAMMA_LAYER);
  if (d->gamma_fsm != nullptr) SexpFsm_destroy(d->gamma_fsm);
  Set_ReleaseSet(d->cone);
  delete d;
}

TesselEnv_ptr CrmcData_get_environment(const CrmcData* d) {
  return d->env;
}
Prop_ptr CrmcData_get_prop(const CrmcData* d) {
  return d->prop;
}
node_ptr CrmcData_get_Phi(const CrmcData* d) {
  return d->Phi;
}
node_ptr CrmcData_get_Gamma(const CrmcData* d) {
  return d->Gamma;
}
node_ptr CrmcData_get_Delta(const CrmcData* d) {
  return d->Delta;
}
node_ptr CrmcData_get_Theta(const CrmcData* d) {
  return d->Theta;
}
node_ptr CrmcData_get_problem_expression(const CrmcData* d) {
  return d->problem;
}
int CrmcData_get_status(const CrmcData* d) {
  return d->status;
}
int CrmcData_get_coi_depth(const CrmcData* d) {
  return d->coi_depth;
}
bool CrmcData_get_coi_fp_reached(const CrmcData* d) {
  return d->coi_fp;
}
int CrmcData_get_bmc_bound(const CrmcData* d) {
  return d->bound;
}
BddEnc_ptr CrmcData_get_bdd_enc(const CrmcData* d) {
  return d->bdd_enc;
}
// Overrides the bound that CrmcData_create took from the options; the SAT and SMT checks read it
// at each round.
void CrmcData_set_bmc_bound(CrmcData_ptr d, int bound) {
  d->bound = bound;
}
void CrmcData_set_bdd_enc(CrmcData_ptr d, BddEnc_ptr enc) {
  d->bdd_enc = enc;
}
void CrmcData_set_be_enc(CrmcData_ptr d, BeEnc_ptr enc) {
  d->be_enc = enc;
}
bool CrmcData_is_assumption(const CrmcData* d) {
  return d->status == CRMC_ASSUMPTION;
}

// Builds the machine of the current depth, restricted to the cone of Phi and then constrained by
// Gamma. It does nothing when the obligation was not generated or the machine is already there, so
// the getters may call it freely and return null for a refused obligation.
void CrmcData_create_sexp_fsm_for_problem(CrmcData_ptr d) {
  if (d->status != CRMC_GENERATED || d->problem_fsm != nullptr) return;
  SymbTable_ptr st = st_of(d);
  FlatHierarchy_ptr fh = SexpFsm_get_hierarchy(d->model_fsm);
  bool fp = false;
  // The cone starts from Phi alone, not from Gamma, Delta or Theta. With whole set, the model's
  // full variable set replaces it.
  Set_t cone = d->whole ? Set_Copy(SexpFsm_get_vars(d->model_fsm))
                        : ComputeCOIFixpoint(st, fh, d->Phi, d->coi_depth, &fp);
  // The whole model cannot be widened further, so it counts as a fixpoint; this also makes
  // CrmcData_increment_coi_depth a no-op.
  d->coi_fp = fp || d->whole;
  d->cone = Set_Union(d->cone, cone);
  Set_ReleaseSet(cone);
  if (opt_verbose_level_gt(TesselEnv_options(d->env), 1)) {
    Logger_ptr logger = TesselEnv_logger(d->env);
    Logger_log(logger, "The COI(%d) is : ", d->coi_depth);
    Set_PrintSet(TesselEnv_wff_printer(d->env), Logger_get_stream(logger), d->cone, nullptr,
                 nullptr);
    Logger_log(logger, "\n");
  }
  FsmBuilder_ptr builder = FsmBuilder_create(d->env);
  d->problem_fsm = FsmBuilder_create_scalar_sexp_fsm(builder, fh, d->cone);
  FsmBuilder_destroy(builder);
  if (!is_true(d->Gamma)) {
    if (d->gamma_fsm == nullptr) make_gamma_fsm(d);
    // The product adds Gamma's constraints, so a check of the problem alone is a check under
    // Gamma.
    SexpFsm_apply_synchronous_product(d->problem_fsm, d->gamma_fsm);
  }
}

SexpFsm_ptr CrmcData_get_sexp_fsm_for_problem(CrmcData_ptr d) {
  CrmcData_create_sexp_fsm_for_problem(d);
  return d->problem_fsm;
}

// Needs both the BDD and the BE encoding to be set. The steps depend on each other: the Boolean
// machine fills the determinisation layer, the encoders are then committed to that layer, and the
// BE machine is built last from the encoded variables.
void CrmcData_create_be_fsm_for_problem(CrmcData_ptr d) {
  if (d->status != CRMC_GENERATED || d->be_fsm != nullptr) return;
  CrmcData_create_sexp_fsm_for_problem(d);
  SymbTable_ptr st = st_of(d);
  BaseEnc_ptr bool_enc = BASE_ENC(BoolEncClient_get_bool_enc(BOOL_ENC_CLIENT(d->bdd_enc)));
  // From the second depth on, the layer itself is kept and just its commitments are withdrawn,
  // because building the new Boolean machine can add variables to it. The Boolean encoding
  // releases it last and is the first to take it again below.
  if (d->det_layer != nullptr) {
    for (BaseEnc_ptr e : {BASE_ENC(d->bdd_enc), BASE_ENC(d->be_enc), bool_enc})
      if (BaseEnc_layer_occurs(e, CRMC_DET_LAYER)) BaseEnc_remove_layer(e, CRMC_DET_LAYER);
  } else {
    d->det_layer = SymbTable_create_layer(st, CRMC_DET_LAYER, SYMB_LAYER_POS_DEFAULT);
    SymbTable_layer_add_to_class(st, CRMC_DET_LAYER, ARTIFACTS_LAYERS_CLASS);
  }
  FsmBuilder_ptr builder = FsmBuilder_create(d->env);
  d->bool_fsm = FsmBuilder_create_boolean_sexp_fsm(builder, SexpFsm_get_hierarchy(d->problem_fsm),
                                                   SexpFsm_get_vars(d->problem_fsm), d->bdd_enc,
                                                   d->det_layer);
  FsmBuilder_destroy(builder);
  for (BaseEnc_ptr e : {bool_enc, BASE_ENC(d->be_enc), BASE_ENC(d->bdd_enc)})
    BaseEnc_commit_layer(e, CRMC_DET_LAYER);
  d->be_fsm = BeFsm_create_from_sexp_fsm(d->be_enc, d->bool_fsm);
}

BeFsm_ptr CrmcData_get_be_fsm_for_problem(CrmcData_ptr d) {
  CrmcData_create_be_fsm_for_problem(d);
  return d->be_fsm;
}
BoolSexpFsm_ptr CrmcData_get_bool_fsm_for_problem(CrmcData_ptr d) {
  CrmcData_create_be_fsm_for_problem(d);
  return d->bool_fsm;
}

// Works directly from the expression machine, so the BDD check needs neither the BE encoding nor
// the determinisation layer.
void CrmcData_create_bdd_fsm_for_problem(CrmcData_ptr d) {
  if (d->status != CRMC_GENERATED || d->bdd_fsm != nullptr) return;
  CrmcData_create_sexp_fsm_for_problem(d);
  FsmBuilder_ptr builder = FsmBuilder_create(d->env);
  d->bdd_fsm = FsmBuilder_create_bdd_fsm(
      builder, d->bdd_enc, d->problem_fsm,
      static_cast<TransType>(get_partition_method(TesselEnv_options(d->env))));
  FsmBuilder_destroy(builder);
}

BddFsm_ptr CrmcData_get_bdd_fsm_for_problem(CrmcData_ptr d) {
  CrmcData_create_bdd_fsm_for_problem(d);
  return d->bdd_fsm;
}

// The cached machines belong to the old depth and must go with it. At the fixpoint a deeper cone
// would be the same, so depth and machines stay as they are.
void CrmcData_increment_coi_depth(CrmcData_ptr d) {
  if (d->coi_fp) return;
  ++d->coi_depth;
  destroy_machines(d);
}

// ---- The check ----------------------------------------------------------------

namespace {

// Undecided comes from the bounded techniques alone, when the bound is used up without a verdict;
// the BDD branch yields Holds or Fails.
enum class Outcome { Holds, Fails, Undecided };

// One check of the current machine; a counterexample in *cex when one was
// made (owned by the caller unless registered).
Outcome check_once(CrmcData* d, int technique, Trace_ptr* cex) {
  TesselEnv_ptr env = d->env;
  OptsHandler_ptr opts = TesselEnv_options(env);
  *cex = nullptr;
  CrmcData_create_sexp_fsm_for_problem(d);
  // The check runs on a temporary property that carries the obligation's formula, so the verdict
  // on the cone does not touch the status of the node's own property. Declared first, it is
  // destroyed after the guards declared below.
  struct PropOwner {
    Prop_ptr p;
    ~PropOwner() { Prop_destroy(p); }
  } partial{Prop_create_partial(env, d->problem, Prop_Ltl)};
  Prop_set_scalar_sexp_fsm(partial.p, d->problem_fsm);
  if (technique == CRMC_TECHNIQUE_BDD) {
    Prop_set_bdd_fsm(partial.p, CrmcData_get_bdd_fsm_for_problem(d));
    // The forward emptiness algorithm is used when it is selected in the options and the machine
    // has no compassion constraints. It needs certain options changed, which Restore puts back on
    // each way out; a null saved pointer means nothing was changed.
    const bool forward = SexpFsm_get_compassion(d->problem_fsm) == Nil &&
                         get_oreg_justice_emptiness_bdd_algorithm(opts) ==
                             BDD_OREG_JUSTICE_EMPTINESS_BDD_ALGORITHM_EL_FWD;
    struct Restore {
      TesselEnv_ptr env;
      BddELFwdSavedOptions* saved;
      ~Restore() {
        if (saved != nullptr) Bdd_elfwd_restore_options(env, BDD_ELFWD_OPT_ALL, saved);
      }
    } restore{env,
              forward ? Bdd_elfwd_check_set_and_save_options(env, BDD_ELFWD_OPT_ALL) : nullptr};
    Ltl_StructCheckLtlSpec_ptr check = Ltl_StructCheckLtlSpec_create(env, partial.p);
    struct Destroy {
      Ltl_StructCheckLtlSpec_ptr c;
      ~Destroy() { Ltl_StructCheckLtlSpec_destroy(c); }
    } destroy{check};
    Ltl_StructCheckLtlSpec_build(check);
    Ltl_StructCheckLtlSpec_check(check);
    if (Prop_get_status(partial.p) == Prop_True) return Outcome::Holds;
    // With counterexamples switched off, *cex stays null and the caller has to decide from the
    // depth alone.
    if (opt_counter_examples(opts))
      *cex = Ltl_StructCheckLtlSpec_build_counter_example(check,
                                                          SexpFsm_get_symbols_list(d->problem_fsm));
    return Outcome::Fails;
  }
  if (technique == CRMC_TECHNIQUE_BMC || technique == CRMC_TECHNIQUE_SMT) {
    // Gamma's constraints can leave states of the problem machine without a
    // successor: only lassos are counterexamples, as for check_ltlspec.
    struct LassosOnly {
      TesselEnv_ptr env;
      bool before;
      // Puts back the value found on entry rather than false, so a caller that had set the flag
      // keeps it.
      ~LassosOnly() { TesselEnv_set_flag(env, BMC_LASSO_COUNTEREXAMPLES_ONLY, before); }
    } lassos{env, TesselEnv_get_flag(env, BMC_LASSO_COUNTEREXAMPLES_ONLY)};
    TesselEnv_set_flag(env, BMC_LASSO_COUNTEREXAMPLES_ONLY, true);
    if (technique == CRMC_TECHNIQUE_BMC) {
      Prop_set_be_fsm(partial.p, CrmcData_get_be_fsm_for_problem(d));
      Prop_set_bool_sexp_fsm(partial.p, CrmcData_get_bool_fsm_for_problem(d));
      Sbmc_zigzag_incr(env, partial.p, d->bound, true, true);
    } else {
      // Each SMT check gets a fresh encoder over the BDD encoding, released when the check ends.
      struct EncOwner {
        QrxEnc_ptr enc;
        ~EncOwner() { QrxEnc_destroy(enc); }
      } enc{qrx_bmc_new_encoder(d->bdd_enc)};
      Qrx_Sbmc_zigzag_incr(env, enc.enc, partial.p, d->bound, false, false);
    }
    const Prop_Status st = Prop_get_status(partial.p);
    if (st == Prop_True) return Outcome::Holds;
    if (st != Prop_False) return Outcome::Undecided;
    const int id = Prop_get_trace(partial.p);
    // Trace ids count from 1 and manager indices from 0, so id 3 is read at index 2; an id of 0 or
    // less means that no trace was recorded. The trace found here belongs to the trace manager.
    if (opt_counter_examples(opts) && id > 0)
      *cex = TraceMgr_get_trace_at_index(TesselEnv_traces(env), id - 1);
    return Outcome::Fails;
  }
  ErrorMgr_rpterr(TesselEnv_errors(env), "Tecnique not supported!");
}

// The counterexample of the cone's machine completed into a run of the
// whole model, or null when no run of the model has its values.
Trace_ptr complete(CrmcData* d, Trace_ptr cex) {
  TesselEnv_ptr env = d->env;
  BddFsm_ptr whole = FsmBuilder_create_bdd_fsm(
      TesselEnv_fsm_builder(env), d->bdd_enc, d->model_fsm,
      static_cast<TransType>(get_partition_method(TesselEnv_options(env))));
  BDDPartialTraceExecutor_ptr exec = BDDPartialTraceExecutor_create(whole, d->bdd_enc);
  int steps = 0;
  Trace_ptr completed = PartialTraceExecutor_execute(
      PARTIAL_TRACE_EXECUTOR(exec), cex, SexpFsm_get_symbols_list(d->model_fsm), &steps);
  BDDPartialTraceExecutor_destroy(exec);
  BddFsm_destroy(whole);
  return completed;
}

} // namespace

void Crmc_check_node(CrmcData_ptr d, int technique) {
  if (technique < CRMC_TECHNIQUE_BDD || technique > CRMC_TECHNIQUE_SMT)
    ErrorMgr_rpterr(TesselEnv_errors(d->env), "Tecnique not supported!");
  StreamMgr_ptr streams = TesselEnv_streams(d->env);
  OptsHandler_ptr opts = TesselEnv_options(d->env);
  // Each round gives a verdict, deepens the cone or, once, switches to the whole model. For
  // example, depth 0 yields a spurious trace, depth 1 is the fixpoint but its trace cannot be
  // completed, and the third round on the whole model is final.
  for (;;) {
    Trace_ptr cex = nullptr;
    const Outcome r = check_once(d, technique, &cex);
    // A counterexample of the BDD check is ours until it is registered.
    const bool owned = cex != nullptr && !Trace_is_registered(cex);
    // Validity on the cone is carried over to the model at whatever depth it is found, so no
    // widening is needed.
    if (r == Outcome::Holds) {
      Prop_set_status(d->prop, Prop_True);
      return;
    }
    // A wider cone would not help when the bound is the limit, so the loop ends and the property
    // is left unchecked.
    if (r == Outcome::Undecided) {
      StreamMgr_print_output(streams, "-- Cannot check the property at current bound, ");
      StreamMgr_print_output(streams, "try to increment the SAT/SMT bound\n");
      Prop_set_status(d->prop, Prop_Unchecked);
      return;
    }
    // A counterexample is real when a run of the whole model completes it;
    // the completed run is the one kept. At the cone's fixpoint the verdict
    // is final; a counterexample of the cone that no run completes (its loop
    // is shorter than any loop of the model) is looked for again on the
    // whole model.
    Trace_ptr completed = cex != nullptr ? complete(d, cex) : nullptr;
    // False needs either a completed run or a fixpoint at which nothing is left to try: no trace
    // was built, or the whole model has already been used. With counterexamples off, failures
    // before the fixpoint therefore just deepen the cone.
    if (completed != nullptr || (d->coi_fp && (cex == nullptr || d->whole))) {
      if (completed != nullptr) {
        // The completed run replaces the cone's trace. The latter is freed only when it is ours; a
        // registered one stays with the trace manager.
        if (owned) Trace_destroy(cex);
        cex = completed;
      }
      Prop_set_status(d->prop, Prop_False);
      if (cex != nullptr) {
        // Registration comes before the id is read, because the property refers to its trace by
        // that id.
        if (!Trace_is_registered(cex)) TraceMgr_register_trace(TesselEnv_traces(d->env), cex);
        Prop_set_trace(d->prop, Trace_get_id(cex));
      }
      return;
    }
    if (owned) Trace_destroy(cex);
    if (d->coi_fp) {
      // The next round rebuilds the problem machine over the full variable set and sets coi_fp
      // again, so this branch cannot be taken twice.
      d->whole = true;
      destroy_machines(d);
      continue;
    }
    if (opt_counter_examples(opts)) {
      StreamMgr_print_output(streams, "-- Counterexample is SPURIOUS at COI depth %d\n",
                             d->coi_depth);
    } else {
      StreamMgr_print_output(streams, "-- Since you choosed not to build counter ");
      StreamMgr_print_output(streams, "examples and the COI is not at fixpoint I ");
      StreamMgr_print_output(streams, "have to increment the COI depth. \n");
    }
    CrmcData_increment_coi_depth(d);
  }
}

// ---- The sub-goal as a model ----------------------------------------------------

namespace {

// The expression with every assignment replaced by TRUE (the AND structure
// kept); TRUE for an empty section.
node_ptr without_assignments(CrmcData* d, node_ptr e) {
  // Assignments are taken out here because the caller inserts those of the cone's variables
  // separately; left in, they would appear twice. The descent goes through AND nodes only: (x :=
  // 1) & y > 0 becomes TRUE & y > 0.
  if (e == Nil) return ExprMgr_true(em_of(d));
  if (node_get_type(e) == EQDEF) return ExprMgr_true(em_of(d));
  if (node_get_type(e) == AND)
    return NodeMgr_find_node(nm_of(d), AND, without_assignments(d, car(e)),
                             without_assignments(d, cdr(e)));
  return e;
}

} // namespace

void CrmcData_print_smv_model_for_problem(CrmcData_ptr d, FILE* out) {
  TesselEnv_ptr env = d->env;
  MasterPrinter_ptr wff = TesselEnv_wff_printer(env);
  // A refused obligation is written as a remark. An assumption also gets a small model whose named
  // specification is a define equal to TRUE, so checking that output succeeds.
  if (d->status != CRMC_GENERATED) {
    std::fprintf(out, "-- The given problem has not been generated.\n");
    if (d->status == CRMC_ASSUMPTION) {
      std::fprintf(out, "-- The property \n-- ");
      OStream_ptr os = OStream_create(out);
      Prop_print(d->prop, os,
                 static_cast<PropPrintMethod>(get_prop_print_method(TesselEnv_options(env))));
      OStream_flush(os);
      OStream_destroy_safe(os);
      std::fprintf(out, "\n-- is marked as assumption\n");
      std::fprintf(out, "MODULE main\n");
      std::fprintf(out, "DEFINE ____IS___ASSUMPTION____ := TRUE;\n");
      std::fprintf(out, "CTLSPEC NAME ");
      print_node(wff, out, Prop_get_name(d->prop));
      std::fprintf(out, " := ____IS___ASSUMPTION____;\n");
    }
    return;
  }
  CrmcData_create_sexp_fsm_for_problem(d);
  SymbTable_ptr st = st_of(d);
  FlatHierarchy_ptr H = SexpFsm_get_hierarchy(d->problem_fsm);
  // An untimed model (no URGENT section, or only FALSE) is written untimed.
  node_ptr urgent = FlatHierarchy_get_urgent(H);
  // The choice decides which constructor builds the copy: the timed one takes the URGENT section
  // as an extra argument.
  const bool timed = urgent != Nil && node_get_type(urgent) != FALSEEXP;
  node_ptr init = without_assignments(d, FlatHierarchy_get_init(H));
  node_ptr invar = without_assignments(d, FlatHierarchy_get_invar(H));
  node_ptr trans = without_assignments(d, FlatHierarchy_get_trans(H));
  FlatHierarchy_ptr H2 =
      timed
          ? FlatHierarchy_create_from_members_timed(
                st, init, invar, trans, without_assignments(d, urgent), FlatHierarchy_get_input(H),
                FlatHierarchy_get_justice(H), FlatHierarchy_get_compassion(H))
          : FlatHierarchy_create_from_members(st, init, invar, trans, FlatHierarchy_get_input(H),
                                              FlatHierarchy_get_justice(H),
                                              FlatHierarchy_get_compassion(H));
  // Collects variables that the written model mentions, in its constraints, its assignments and
  // its property, so that they are declared even when they lie outside the cone.
  Set_t V = Set_MakeEmpty();
  for (node_ptr section :
       {FlatHierarchy_get_init(H2), FlatHierarchy_get_invar(H2), FlatHierarchy_get_trans(H2)}) {
    Set_t deps = Formula_GetDependencies(st, section, Nil);
    V = Set_Union(V, deps);
    Set_ReleaseSet(deps);
  }
  NodeMgr_ptr nm = nm_of(d);
  for (Set_Iterator_t i = Set_GetFirstIter(d->cone); !Set_IsEndIter(i); i = Set_GetNextIter(i)) {
    node_ptr v = static_cast<node_ptr>(Set_GetMember(d->cone, i));
    FlatHierarchy_add_var(H2, v);
    std::vector<node_ptr> names;
    // A variable assigned directly has its value fixed in each state, so its init and next
    // assignments are not looked up; otherwise both are tried and a missing one is skipped.
    if (FlatHierarchy_lookup_assign(H, v) != Nil)
      names.push_back(v);
    else
      names = {NodeMgr_find_node(nm, SMALLINIT, v, Nil), NodeMgr_find_node(nm, NEXT, v, Nil)};
    for (node_ptr n : names) {
      node_ptr a = FlatHierarchy_lookup_assign(H, n);
      if (a == Nil) continue;
      FlatHierarchy_insert_assign(H2, n, a);
      Set_t deps = Formula_GetDependencies(st, a, Nil);
      V = Set_Union(V, deps);
      Set_ReleaseSet(deps);
    }
  }
  // Delta and Theta can bring variables into the property that the cone of Phi does not contain.
  Set_t pv = Formula_GetDependencies(st, d->problem, Nil);
  V = Set_Union(V, pv);
  Set_ReleaseSet(pv);
  for (Set_Iterator_t i = Set_GetFirstIter(V); !Set_IsEndIter(i); i = Set_GetNextIter(i))
    FlatHierarchy_add_var(H2, static_cast<node_ptr>(Set_GetMember(V, i)));
  Set_ReleaseSet(V);
  array_t* layers = SymbTable_get_class_layer_names(st, nullptr);
  Compile_WriteRestrictedFlattenModel(env, out, st, layers, "MODULE main", H2, true);
  std::fprintf(out, "-- The Porperty Resulting from Compositional Reasoning Rule\n");
  std::fprintf(out, "LTLSPEC NAME ");
  print_node(wff, out, Prop_get_name(d->prop));
  std::fprintf(out, " :=\n\t");
  // The property is written without Gamma, whose constraints are already part of the model through
  // the product.
  print_node(wff, out, d->problem);
  std::fprintf(out, "\n");
  FlatHierarchy_destroy(H2);
}
