// The Boolean uDraw writers: the Boolean machine and the booleanised
// specifications drawn with the flat uDraw writers' terms.
#include "tessel/core/compile/build/compileWriteBoolUdg.h"

#include "tessel/core/compile/FlatHierarchy.h"
#include "tessel/core/compile/build/compileWriteBool_private.h"
#include "tessel/core/compile/compileWriteUdg_private.h"
#include "tessel/core/compile/compileWrite_private.h"
#include "tessel/core/compile/symb_table/SymbLayer.h"
#include "tessel/core/compile/symb_table/SymbTable.h"
#include "tessel/core/enc/bdd/BddEnc.h"
#include "tessel/core/enc/bool/BaseEnc.h"
#include "tessel/core/enc/bool/BoolEnc.h"
#include "tessel/core/fsm/sexp/BoolSexpFsm.h"
#include "tessel/core/fsm/sexp/SexpFsm.h"
#include "tessel/core/node/NodeList.h"
#include "tessel/core/node/NodeType.h"
#include "tessel/core/opt/opt.h"
#include "tessel/core/utils/TesselEnvServices.h"

#include <vector>

namespace {

// The Boolean variables of one kind of one layer as variable nodes.
void draw_bool_vars(CompileUdgWriter& w, SymbTable_ptr st, SymbLayer_ptr layer, unsigned kind) {
  SymbLayerIter iter;
  SYMB_LAYER_FOREACH(layer, iter, kind) {
    node_ptr v = SymbLayer_iter_get_symbol(layer, &iter);
    if (SymbTable_is_symbol_bool_var(st, v)) w.variable(v);
  }
  w.newline();
}

// The other variables of one kind of one layer as definitions of their
// encoding.
void draw_encodings(CompileUdgWriter& w, SymbTable_ptr st, SymbLayer_ptr layer, unsigned kind,
                    BoolEnc_ptr benc) {
  SymbLayerIter iter;
  SYMB_LAYER_FOREACH(layer, iter, kind) {
    node_ptr v = SymbLayer_iter_get_symbol(layer, &iter);
    if (!SymbTable_is_symbol_bool_var(st, v))
      w.definition(v, w.prepare(BoolEnc_get_var_encoding(benc, v)));
  }
  w.newline();
}

constexpr unsigned VAR_KINDS[] = {STT_INPUT_VAR, STT_STATE_VAR, STT_FROZEN_VAR};

// The machine: the bits kind by kind over the layers (but the
// determinisation layer), so that every bit is a variable node with its
// type, then (unless backward_compatibility) the encodings of the other
// variables, the constraints and the fairness conditions.
void draw_fsm(TesselEnv_ptr env, CompileUdgWriter& w, SymbTable_ptr st, NodeList_ptr layers,
              BoolSexpFsm_ptr fsm, SymbLayer_ptr det_layer) {
  BoolEnc_ptr benc = BoolSexpFsm_get_bool_enc(fsm);
  const std::vector<SymbLayer_ptr> list = compile_write_layers_of(layers);
  for (unsigned kind : VAR_KINDS)
    for (SymbLayer_ptr l : list)
      if (l != det_layer) draw_bool_vars(w, st, l, kind);
  if (!opt_backward_comp(OptsHandler_get_instance(env))) {
    for (unsigned kind : VAR_KINDS)
      for (SymbLayer_ptr l : list)
        if (l != det_layer) draw_encodings(w, st, l, kind, benc);
    w.newline();
  }
  SexpFsm_ptr sfsm = SEXP_FSM(fsm);
  w.constraints(SexpFsm_get_init(sfsm), SexpFsm_get_invar(sfsm), SexpFsm_get_trans(sfsm),
                SexpFsm_get_urgent(sfsm));
  w.fairness(SexpFsm_get_justice(sfsm), SexpFsm_get_compassion(sfsm));
}

// Every specification of the hierarchy (lists split at AND and CONS) with
// its name, booleanised.
template <typename Visit>
void for_each_spec(BddEnc_ptr enc, SymbLayer_ptr det, SymbTable_ptr st, FlatHierarchy_ptr fh,
                   Visit visit) {
  for (node_ptr list : {FlatHierarchy_get_spec(fh), FlatHierarchy_get_compute(fh),
                        FlatHierarchy_get_ltlspec(fh), FlatHierarchy_get_invarspec(fh)})
    for (node_ptr e : compile_write_conjuncts(list))
      if (node_get_type(e) != TRUEEXP && car(e) != Nil)
        visit(compile_write_booleanise(enc, det, st, car(e)), cdr(e));
}

// The specifications, then the determinisation variables they introduced.
void draw_specs(CompileUdgWriter& w, BddEnc_ptr enc, SymbLayer_ptr det, FlatHierarchy_ptr fh) {
  SymbTable_ptr st = BaseEnc_get_symb_table(BASE_ENC(enc));
  for_each_spec(enc, det, st, fh, [&](node_ptr spec, node_ptr name) {
    if (name != Nil)
      w.definition(name, w.prepare(spec));
    else
      w.constraint(spec, "");
    w.newline();
  });
  if (SymbLayer_get_input_vars_num(det) > 0) draw_bool_vars(w, st, det, STT_INPUT_VAR);
}

} // namespace

void Compile_WriteBoolModel_udg(TesselEnv_ptr env, FILE* out, BddEnc_ptr enc, NodeList_ptr layers,
                                const char*, BoolSexpFsm_ptr fsm) {
  SymbTable_ptr st = BaseEnc_get_symb_table(BASE_ENC(enc));
  CompileDeterminisationLayer det(st, layers);
  FlatHierarchy_ptr fh = SexpFsm_get_hierarchy(SEXP_FSM(fsm));
  CompileUdgWriter w(env, out, st, true);
  SexpFsm_ptr sfsm = SEXP_FSM(fsm);
  for (node_ptr e :
       {SexpFsm_get_init(sfsm), SexpFsm_get_invar(sfsm), SexpFsm_get_trans(sfsm),
        SexpFsm_get_urgent(sfsm), SexpFsm_get_justice(sfsm), SexpFsm_get_compassion(sfsm)})
    w.count(e);
  for_each_spec(enc, det.get(), st, fh, [&](node_ptr spec, node_ptr) { w.count(spec); });
  w.begin();
  draw_fsm(env, w, st, layers, fsm, det.get());
  draw_specs(w, enc, det.get(), fh);
  w.introduced();
  w.end();
}

void Compile_WriteBoolFsm_udg(TesselEnv_ptr env, FILE* out, SymbTable_ptr st, NodeList_ptr layers,
                              const char*, BoolSexpFsm_ptr fsm) {
  CompileUdgWriter w(env, out, st, false);
  w.begin();
  draw_fsm(env, w, st, layers, fsm, nullptr);
  w.end();
}

void Compile_WriteBoolSpecs_udg(TesselEnv_ptr env, FILE* out, BddEnc_ptr enc,
                                FlatHierarchy_ptr hierarchy) {
  SymbTable_ptr st = BaseEnc_get_symb_table(BASE_ENC(enc));
  CompileDeterminisationLayer det(st, nullptr);
  CompileUdgWriter w(env, out, st, false);
  w.begin();
  draw_specs(w, enc, det.get(), hierarchy);
  w.end();
}
