// Construction of the Boolean machine: the scalar machine is built, then its
// sections are converted conjunct by conjunct with the booleaniser.
#include "tessel/core/fsm/sexp/BoolSexpFsm.h"

#include "tessel/core/compile/FlatHierarchy.h"
#include "tessel/core/compile/symb_table/SymbTable.h"
#include "tessel/core/compile/symb_table/SymbType.h"
#include "tessel/core/enc/bool/BaseEnc.h"
#include "tessel/core/enc/booleanize.h"
#include "tessel/core/node/NodeMgr.h"
#include "tessel/core/utils/OptsHandler.h"
#include "tessel/core/utils/ErrorMgr.h"
#include "tessel/core/utils/TesselEnv.h"
#include "tessel/core/utils/TesselEnvServices.h"
#include "tessel/core/compile/ExprMgr.h"

namespace {

// Puts the verbosity back on every way out.
class QuietScope {
public:
  // The initialiser list runs before the body, so the old level is read before it is overwritten:
  // a level of 4 becomes 0 here and 4 again in the destructor.
  explicit QuietScope(OptsHandler_ptr opts)
      : opts_(opts), saved_(OptsHandler_get_int_option_value(opts, "verbose_level")) {
    OptsHandler_set_int_option_value(opts_, "verbose_level", 0);
  }
  ~QuietScope() { OptsHandler_set_int_option_value(opts_, "verbose_level", saved_); }
  QuietScope(const QuietScope&) = delete;
  QuietScope& operator=(const QuietScope&) = delete;

private:
  OptsHandler_ptr opts_;
  int saved_;
};

} // namespace

Object_ptr BoolSexpFsm::copy() const {
  // The argument is a BoolSexpFsm, so the implicit copy constructor wins over the one taking a
  // SexpFsm, and enc and det_layer go along; the other constructor would leave both null.
  return new BoolSexpFsm(*this);
}

BoolSexpFsm_ptr BoolSexpFsm_create(FlatHierarchy_ptr hierarchy, Set_t vars, BddEnc_ptr enc,
                                   SymbLayer_ptr det_layer) {
  SymbTable_ptr st = FlatHierarchy_get_symb_table(hierarchy);
  TesselEnv_ptr env = SymbTable_get_environment(st);
  ErrorMgr_ptr err = TesselEnv_errors(env);
  // Both refusals stand before the first allocation, so a rejected model leaves no half-built
  // machine behind.
  for (Set_Iterator_t it = Set_GetFirstIter(vars); !Set_IsEndIter(it); it = Set_GetNextIter(it)) {
    SymbType_ptr t = SymbTable_get_var_type(st, Set_GetMember(vars, it));
    if (SymbType_is_infinite_precision(t) || SymbType_is_wordarray(t) || SymbType_is_intarray(t))
      ErrorMgr_rpterr(err, "Impossible to build a boolean FSM with infinite precision variables");
  }
  if (SymbTable_get_functions_num(st) > 0)
    ErrorMgr_rpterr(err, "Impossible to build a boolean FSM with uninterpreted functions");

  SexpFsm_ptr scalar = SexpFsm_create(hierarchy, vars);
  // The copy has its own hierarchy and variable set, so the scalar machine can be destroyed at
  // once and the caller's hierarchy is not rewritten by the conversions below.
  auto* self = new BoolSexpFsm(*scalar);
  SexpFsm_destroy(scalar);
  self->enc = enc;
  self->det_layer = det_layer;
  self->is_boolean = true;

  try {
    QuietScope quiet(TesselEnv_options(env));
    ExprMgr_ptr em = TesselEnv_exprs(env);
    NodeMgr_ptr nm = TesselEnv_nodes(env);
    BoolEnc_ptr benc = BoolSexpFsm_get_bool_enc(self);
    // Masks start at TRUE, so a machine without input variables adds nothing to TRANS. A variable
    // with three values on two bits needs its mask to rule out the fourth bit pattern.
    node_ptr state_mask = ExprMgr_true(em);
    node_ptr input_mask = ExprMgr_true(em);
    for (Set_Iterator_t it = Set_GetFirstIter(self->vars); !Set_IsEndIter(it);
         it = Set_GetNextIter(it)) {
      node_ptr v = Set_GetMember(self->vars, it);
      if (SymbTable_is_symbol_state_var(st, v)) {
        state_mask = ExprMgr_and(em, state_mask, BoolEnc_get_var_mask(benc, v));
      } else if (SymbTable_is_symbol_input_var(st, v)) {
        input_mask = ExprMgr_and(em, input_mask, BoolEnc_get_var_mask(benc, v));
      }
    }
    FlatHierarchy_ptr h = self->hierarchy;
    auto convert = [&](node_ptr e) { return Compile_expr2bexpr_conjuncts(enc, det_layer, e); };
    FlatHierarchy_set_init(h, convert(FlatHierarchy_get_init(h)));
    FlatHierarchy_set_invar(h, ExprMgr_and(em, state_mask, convert(FlatHierarchy_get_invar(h))));
    FlatHierarchy_set_trans(h, ExprMgr_and(em, input_mask, convert(FlatHierarchy_get_trans(h))));
    node_ptr justice = Nil;
    // Consing onto the front reverses the list: (a b c) comes out as the conversions of c, b, a.
    // The compassion loop does the same with its pairs.
    for (node_ptr l = FlatHierarchy_get_justice(h); l != Nil; l = cdr(l))
      justice = NodeMgr_cons(nm, convert(car(l)), justice);
    FlatHierarchy_set_justice(h, justice);
    node_ptr compassion = Nil;
    for (node_ptr l = FlatHierarchy_get_compassion(h); l != Nil; l = cdr(l))
      compassion = NodeMgr_cons(nm, NodeMgr_cons(nm, convert(car(car(l))), convert(cdr(car(l)))),
                                compassion);
    FlatHierarchy_set_compassion(h, compassion);
  } catch (...) {
    // Unwinding has already run the QuietScope destructor when the handler starts, so the
    // verbosity is back before the machine is destroyed and the exception passed on.
    SexpFsm_destroy(self);
    throw;
  }
  return self;
}

BoolSexpFsm_ptr BoolSexpFsm_create_from_scalar_fsm(SexpFsm_ptr scalar, BddEnc_ptr enc,
                                                   SymbLayer_ptr det_layer) {
  // The flag is set in BoolSexpFsm_create and carried by copies, which is what makes the downcast
  // valid. On this path enc and det_layer are ignored: the copy keeps those of the original.
  if (SexpFsm_is_boolean(scalar)) return BOOL_SEXP_FSM(SexpFsm_copy(scalar));
  return BoolSexpFsm_create(SexpFsm_get_hierarchy(scalar), SexpFsm_get_vars(scalar), enc,
                            det_layer);
}

BoolSexpFsm_ptr BoolSexpFsm_copy(const BoolSexpFsm* self) {
  return BOOL_SEXP_FSM(SexpFsm_copy(self));
}

void BoolSexpFsm_destroy(BoolSexpFsm_ptr self) {
  SexpFsm_destroy(self);
}

// Reads enc, so it must be set first; BoolSexpFsm_create assigns it before asking for the masks.
BoolEnc_ptr BoolSexpFsm_get_bool_enc(const BoolSexpFsm* self) {
  return BoolEncClient_get_bool_enc(BOOL_ENC_CLIENT(self->enc));
}
