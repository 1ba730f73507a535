// The Boolean model writer over the flat writer's section writers: the
// Boolean variable writer (bits declared, scalar variables as defines of
// their encoding), the booleanised specifications and the temporary layer
// of their determinisation variables, kept by a scope guard.
#include "tessel/core/compile/build/compileWriteBool.h"
#include "tessel/core/compile/build/compileWriteBool_private.h"

#include "tessel/core/compile/FlatHierarchy.h"
#include "tessel/core/compile/compileWrite_private.h"
#include "tessel/core/compile/flattening/flattening.h"
#include "tessel/core/compile/symb_table/SymbLayer.h"
#include "tessel/core/compile/symb_table/SymbTable.h"
#include "tessel/core/compile/symb_table/SymbType.h"
#include "tessel/core/enc/bdd/BddEnc.h"
#include "tessel/core/enc/bdd/BddEncOrder.h"
#include "tessel/core/enc/bool/BaseEnc.h"
#include "tessel/core/enc/bool/BoolEnc.h"
#include "tessel/core/enc/booleanize.h"
#include "tessel/core/fsm/sexp/BoolSexpFsm.h"
#include "tessel/core/fsm/sexp/SexpFsm.h"
#include "tessel/core/node/NodeList.h"
#include "tessel/core/node/NodeType.h"
#include "tessel/core/node/printers/MasterPrinter.h"
#include "tessel/core/opt/opt.h"
#include "tessel/core/utils/ErrorMgr.h"
#include "tessel/core/utils/Logger.h"
#include "tessel/core/utils/StreamMgr.h"
#include "tessel/core/utils/TesselEnvServices.h"
#include "tessel/core/compile/ExprMgr.h"

namespace {

void print(CompileWriteContext& ctx, node_ptr e) {
  print_node(TesselEnv_wff_printer(ctx.env), ctx.out, e);
}

// The variables of one kind of one layer: Boolean ones declared, the others
// (unless backward_compatibility) as defines of their encoding.
void write_bool_vars(CompileWriteContext& ctx, SymbLayer_ptr layer, unsigned kind,
                     BoolEnc_ptr benc) {
  // In the backward compatible mode variables of other types leave no trace here: they get neither
  // a declaration nor a define, and just the Boolean ones are written.
  const bool backward = opt_backward_comp(OptsHandler_get_instance(ctx.env));
  const char* var_heading = kind == STT_STATE_VAR    ? "VAR\n"
                            : kind == STT_FROZEN_VAR ? "FROZENVAR\n"
                                                     : "IVAR\n";
  // The heading last written, compared by address and not by text. It is repeated when the run
  // changes: two Boolean variables, a scalar and another Boolean give VAR, DEFINE, VAR, with the
  // first two under one VAR.
  const char* heading = nullptr;
  SymbLayerIter iter;
  SYMB_LAYER_FOREACH(layer, iter, kind) {
    node_ptr v = SymbLayer_iter_get_symbol(layer, &iter);
    if (SymbTable_is_symbol_bool_var(ctx.st, v)) {
      if (heading != var_heading) std::fputs(var_heading, ctx.out);
      heading = var_heading;
      print(ctx, v);
      std::fputs(" : ", ctx.out);
      SymbType_print(SymbTable_get_var_type(ctx.st, v), TesselEnv_wff_printer(ctx.env), ctx.out);
      std::fputs(";\n", ctx.out);
    } else if (!backward) {
      static const char* const define_heading = "DEFINE\n";
      if (heading != define_heading) std::fputs(define_heading, ctx.out);
      heading = define_heading;
      print(ctx, v);
      std::fputs(" := ", ctx.out);
      // The encoding is an expression over the variable's bits; those are declared from the layer
      // of bits that boolean_layers puts next to the scalar one, so the define keeps the
      // variable's name usable in the output.
      print(ctx, BoolEnc_get_var_encoding(benc, v));
      std::fputs(";\n", ctx.out);
    }
  }
  std::fputs("\n", ctx.out);
}

int layer_vars_num(SymbLayer_ptr layer, unsigned kind) {
  return kind == STT_INPUT_VAR   ? SymbLayer_get_input_vars_num(layer)
         : kind == STT_STATE_VAR ? SymbLayer_get_state_vars_num(layer)
                                 : SymbLayer_get_frozen_vars_num(layer);
}

// Header, variables, constants and the machine's sections.
void write_bool_fsm_part(CompileWriteContext& ctx) {
  std::fprintf(ctx.out, "-- Flattened Boolean FSM model  generated from %s\n-- Dumped layers are: ",
               compile_write_source_name(ctx.env));
  const std::vector<SymbLayer_ptr> layers = compile_write_layers_of(ctx.layers);
  for (SymbLayer_ptr l : layers)
    std::fprintf(ctx.out, "%s ", SymbLayer_get_name(l));
  std::fputs("\n\n", ctx.out);
  std::fprintf(ctx.out, "%s\n", ctx.fsm_name);

  BoolEnc_ptr benc = BoolSexpFsm_get_bool_enc(ctx.bool_fsm);
  const struct {
    unsigned kind;
    const char* comment;
  } kinds[] = {{STT_INPUT_VAR, "-- Input variables from layer '%s'\n"},
               {STT_STATE_VAR, "-- State variables from layer '%s'\n"},
               {STT_FROZEN_VAR, "-- Frozen variables from layer '%s'\n"}};
  // The kinds are the outer loop, so the inputs of all layers come before the first state
  // variable. The comment line appears for each layer, also for one with nothing to declare.
  for (const auto& k : kinds) {
    for (SymbLayer_ptr l : layers) {
      std::fprintf(ctx.out, k.comment, SymbLayer_get_name(l));
      // The determinisation variables are declared after the specifications.
      if (l != ctx.det_layer && layer_vars_num(l, k.kind) > 0)
        write_bool_vars(ctx, l, k.kind, benc);
    }
  }
  if (!opt_backward_comp(OptsHandler_get_instance(ctx.env)) && compile_write_constants(ctx))
    std::fputs("\n", ctx.out);

  SexpFsm_ptr fsm = SEXP_FSM(ctx.bool_fsm);
  if (compile_write_constraint(ctx, "INIT\n", SexpFsm_get_init(fsm))) std::fputs("\n", ctx.out);
  if (compile_write_constraint(ctx, "INVAR\n", SexpFsm_get_invar(fsm))) std::fputs("\n", ctx.out);
  if (compile_write_constraint(ctx, "TRANS\n", SexpFsm_get_trans(fsm))) std::fputs("\n", ctx.out);
  if (compile_write_constraint(ctx, "URGENT\n", SexpFsm_get_urgent(fsm))) std::fputs("\n", ctx.out);
  // Read ahead of the justice loop because it picks the keyword there: with compassion constraints
  // present each justice constraint is headed JUSTICE, without them FAIRNESS.
  node_ptr compassion = SexpFsm_get_compassion(fsm);
  for (node_ptr l = SexpFsm_get_justice(fsm); l != Nil; l = cdr(l))
    if (compile_write_single_constraint(ctx, compassion != Nil ? "JUSTICE\n" : "FAIRNESS\n",
                                        car(l)))
      std::fputs("\n", ctx.out);
  if (compile_write_compassion(ctx, compassion)) std::fputs("\n\n", ctx.out);
}

// Counting and writing both go through here, with the same encoding and determinisation layer, so
// both passes treat a formula alike.
node_ptr booleanised(CompileWriteContext& ctx, node_ptr spec) {
  return compile_write_booleanise(ctx.enc, ctx.det_layer, ctx.st, spec);
}

// The specifications of a list (AND and CONS split), each on the line
// after a blank line and its keyword, with no ";".
bool write_bool_specs(CompileWriteContext& ctx, const char* heading, node_ptr list) {
  ExprMgr_ptr em = TesselEnv_exprs(ctx.env);
  if (list == Nil || ExprMgr_is_true(em, list)) return false;
  // An explicit stack replaces recursion, so a long list cannot exhaust the call stack. The right
  // side is pushed first and the left one popped first, which keeps the order: CONS(a, CONS(b,
  // Nil)) writes a, then b.
  std::vector<node_ptr> todo{list};
  while (!todo.empty()) {
    node_ptr e = todo.back();
    todo.pop_back();
    if (node_get_type(e) == AND || node_get_type(e) == CONS) {
      if (cdr(e) != Nil && !ExprMgr_is_true(em, cdr(e))) todo.push_back(cdr(e));
      if (car(e) != Nil) todo.push_back(car(e));
      continue;
    }
    std::fprintf(ctx.out, "\n%s", heading);
    // An entry holds the formula on the left and its name, or Nil, on the right.
    if (cdr(e) != Nil) {
      std::fputs("NAME ", ctx.out);
      print(ctx, cdr(e));
      std::fputs(" := ", ctx.out);
    }
    print(ctx, compile_write_prepare(ctx, booleanised(ctx, car(e)), false));
    std::fputs("\n", ctx.out);
  }
  return true;
}

constexpr int SPEC_KINDS = 4;

struct SpecList {
  const char* heading;
  node_ptr list;
};

// One table serves count_bool_specs and write_bool_specs_part, so the two passes cannot disagree
// on the lists; a new entry also needs SPEC_KINDS raised, which sizes the callers' arrays.
void spec_lists(FlatHierarchy_ptr fh, SpecList out[SPEC_KINDS]) {
  out[0] = {"CTLSPEC\n", FlatHierarchy_get_spec(fh)};
  out[1] = {"COMPUTE\n", FlatHierarchy_get_compute(fh)};
  out[2] = {"LTLSPEC\n", FlatHierarchy_get_ltlspec(fh)};
  out[3] = {"INVARSPEC\n", FlatHierarchy_get_invarspec(fh)};
}

// Counts the booleanised specifications for sharing.
void count_bool_specs(CompileWriteContext& ctx) {
  if (ctx.dag_info == nullptr) return;
  SpecList lists[SPEC_KINDS];
  spec_lists(ctx.hierarchy, lists);
  for (const SpecList& s : lists)
    for (node_ptr l = s.list; l != Nil; l = cdr(l))
      if (node_get_type(l) == CONS && car(l) != Nil)
        compile_write_count(ctx, booleanised(ctx, car(car(l))), false);
}

// Specifications, PSL comments and the determinisation variables.
void write_bool_specs_part(CompileWriteContext& ctx) {
  SpecList lists[SPEC_KINDS];
  spec_lists(ctx.hierarchy, lists);
  for (const SpecList& s : lists)
    if (write_bool_specs(ctx, s.heading, s.list)) std::fputs("\n", ctx.out);
  compile_write_psl_comments(ctx, FlatHierarchy_get_pslspec(ctx.hierarchy), "booleanization");
  // Tested after the specifications have been written, because booleanising them is what puts
  // variables into the layer; asked earlier, it could still be empty.
  if (SymbLayer_get_input_vars_num(ctx.det_layer) > 0) {
    std::fputs("-- Determinization variables of specifications:\n", ctx.out);
    write_bool_vars(ctx, ctx.det_layer, STT_INPUT_VAR,
                    BoolEncClient_get_bool_enc(BOOL_ENC_CLIENT(ctx.enc)));
  }
}

// The layers a Boolean model is written over: each layer of the default
// class committed to the Boolean encoding, followed by its layer of bits.
NodeList_ptr boolean_layers(TesselEnv_ptr env, SymbTable_ptr st) {
  BoolEnc_ptr benc = TesselEnv_bool_enc(env);
  NodeList_ptr layers = NodeList_create();
  array_t* names = SymbTable_get_class_layer_names(st, nullptr);
  for (int i = 0; names != nullptr && i < array_n(names); ++i) {
    const char* name = array_fetch(const char*, names, i);
    if (!BaseEnc_layer_occurs(BASE_ENC(benc), name)) continue;
    for (const char* n : {name, BoolEnc_scalar_layer_to_bool_layer(benc, name)}) {
      if (n == nullptr || !BaseEnc_layer_occurs(BASE_ENC(benc), n)) continue;
      node_ptr layer = reinterpret_cast<node_ptr>(SymbTable_get_layer(st, n));
      // The membership test keeps a layer of bits that the default class also lists by name from
      // being written twice; the first place in the list counts.
      if (layer != Nil && !NodeList_belongs_to(layers, layer)) NodeList_append(layers, layer);
    }
  }
  return layers;
}

} // namespace

CompileDeterminisationLayer::CompileDeterminisationLayer(SymbTable_ptr st, NodeList_ptr layers)
    : st_(st), layers_(layers) {
  // The layer starts empty and without a given name; booleanising specifications fills it.
  // Appending it to the caller's list makes the writer name it among the dumped layers, while with
  // a null list just the symbol table knows it.
  layer_ = SymbTable_create_layer(st, nullptr, SYMB_LAYER_POS_BOTTOM);
  if (layers_ != nullptr) NodeList_append(layers_, reinterpret_cast<node_ptr>(layer_));
}

CompileDeterminisationLayer::~CompileDeterminisationLayer() {
  if (layers_ != nullptr) {
    // The list entry goes before the layer itself, so the list is not left with a pointer to a
    // removed layer. The list must therefore outlive this object; a layer already taken out of it
    // is tolerated.
    ListIter_ptr at = NodeList_search(
        layers_, [](node_ptr e, void* arg) { return static_cast<void*>(e) == arg; }, layer_);
    if (!ListIter_is_end(at)) NodeList_remove_elem_at(layers_, at);
  }
  SymbTable_remove_layer(st_, layer_);
}

std::vector<SymbLayer_ptr> compile_write_layers_of(NodeList_ptr list) {
  std::vector<SymbLayer_ptr> out;
  for (ListIter_ptr i = NodeList_get_first_iter(list); !ListIter_is_end(i);
       i = ListIter_get_next(i))
    out.push_back(reinterpret_cast<SymbLayer_ptr>(NodeList_get_elem_at(list, i)));
  return out;
}

node_ptr compile_write_booleanise(BddEnc_ptr enc, SymbLayer_ptr det_layer, SymbTable_ptr st,
                                  node_ptr spec) {
  // Flattening comes first, with Nil as context, because the conversion works on the flattened
  // expression. Variables the conversion has to introduce for nondeterministic choices go to
  // det_layer.
  return Compile_expr2bexpr(enc, det_layer, Compile_FlattenSexp(st, spec, Nil));
}

int Compile_write_model_flat_bool(TesselEnv_ptr env, const char* file_name, FILE* out) {
  OptsHandler_ptr opts = OptsHandler_get_instance(env);
  const bool talk = opt_verbose_level_gt(opts, 0);
  if (talk)
    Logger_log(TesselEnv_logger(env), "Writing boolean model into file \"%s\"..",
               file_name != nullptr ? file_name : "stdout");
  BddEnc_ptr enc = TesselEnv_bdd_enc(env);
  // An error raised while writing ends the lambda and turns into a nonzero status, so the caller
  // gets 1 and the log line about completion is not written.
  const int status = ErrorMgr_protect(TesselEnv_errors(env), [&] {
    NodeList_ptr layers = boolean_layers(env, BaseEnc_get_symb_table(BASE_ENC(enc)));
    // Destroys the list at the end of the lambda, after Compile_WriteBoolModel has returned and
    // its determinisation layer has taken itself out of the list.
    struct Release {
      NodeList_ptr l;
      ~Release() { NodeList_destroy(l); }
    } release{layers};
    Compile_WriteBoolModel(env, out, enc, layers, "MODULE main", TesselEnv_bool_fsm(env), true);
    const char* order_file = get_output_order_file(opts);
    // The ordering is dumped if the variables were reordered, an order file is set and the model
    // went to a named file. Resetting the count afterwards keeps the next write from dumping the
    // same reorderings again.
    if (BddEnc_get_reordering_count(enc) > 0 && order_file != nullptr && file_name != nullptr) {
      BddEnc_write_var_ordering(enc, order_file, opt_write_order_dumps_bits(opts));
      StreamMgr_print_error(TesselEnv_streams(env),
                            "%d reordering(s) occurred. Dumped variable ordering to '%s'\n",
                            BddEnc_get_reordering_count(enc), order_file);
      BddEnc_reset_reordering_count(enc);
    }
    if (talk) Logger_log(TesselEnv_logger(env), ".. done.\n");
  });
  // Done after a failure too, so that what was written so far reaches the file; closing it is left
  // to the caller.
  std::fflush(out);
  return status != 0 ? 1 : 0;
}

void Compile_WriteBoolModel(TesselEnv_ptr env, FILE* out, BddEnc_ptr enc, NodeList_ptr layers,
                            const char* fsm_name, BoolSexpFsm_ptr fsm, bool force_flattening) {
  SymbTable_ptr st = BaseEnc_get_symb_table(BASE_ENC(enc));
  // Declared ahead of ctx and the session, so it is destroyed after them and the layer they refer
  // to lives as long as they do. It has also extended layers by the time the writer reads the
  // list.
  CompileDeterminisationLayer det(st, layers);
  CompileWriteContext ctx;
  ctx.env = env;
  ctx.st = st;
  ctx.out = out;
  ctx.force_flattening = force_flattening;
  ctx.fsm_name = fsm_name;
  ctx.det_layer = det.get();
  ctx.hierarchy = SexpFsm_get_hierarchy(SEXP_FSM(fsm));
  ctx.enc = enc;
  ctx.bool_fsm = fsm;
  ctx.layers = layers;
  CompileWriteSession session(ctx, opt_is_daggifier_enabled(OptsHandler_get_instance(env)));
  // With sharing on, the sections and specifications are walked once for counting before any text
  // is written, since the writer has to know by then what occurs more than once. The sections
  // walked here are those write_bool_fsm_part writes.
  if (ctx.dag_info != nullptr) {
    SexpFsm_ptr sfsm = SEXP_FSM(fsm);
    for (node_ptr e :
         {SexpFsm_get_init(sfsm), SexpFsm_get_invar(sfsm), SexpFsm_get_trans(sfsm),
          SexpFsm_get_urgent(sfsm), SexpFsm_get_justice(sfsm), SexpFsm_get_compassion(sfsm)})
      compile_write_count(ctx, e, true);
    count_bool_specs(ctx);
  }
  write_bool_fsm_part(ctx);
  write_bool_specs_part(ctx);
  compile_write_dag_tail(ctx);
  compile_write_dag_statistics(ctx);
}

void Compile_WriteBoolFsm(TesselEnv_ptr env, FILE* out, SymbTable_ptr st, NodeList_ptr layers,
                          const char* fsm_name, BoolSexpFsm_ptr fsm, bool force_flattening) {
  CompileWriteContext ctx;
  ctx.env = env;
  ctx.st = st;
  ctx.out = out;
  ctx.force_flattening = force_flattening;
  ctx.fsm_name = fsm_name;
  ctx.hierarchy = SexpFsm_get_hierarchy(SEXP_FSM(fsm));
  ctx.bool_fsm = fsm;
  ctx.layers = layers;
  // No sharing and no determinisation layer here: the machine's sections are Boolean already, and
  // without specifications nothing has to be booleanised.
  CompileWriteSession session(ctx, false);
  write_bool_fsm_part(ctx);
}

void Compile_WriteBoolSpecs(TesselEnv_ptr env, FILE* out, BddEnc_ptr enc,
                            FlatHierarchy_ptr hierarchy) {
  SymbTable_ptr st = BaseEnc_get_symb_table(BASE_ENC(enc));
  // With a null list the guard registers the layer in the symbol table alone;
  // write_bool_specs_part reaches it through ctx.det_layer and declares its variables at the end.
  CompileDeterminisationLayer det(st, nullptr);
  CompileWriteContext ctx;
  ctx.env = env;
  ctx.st = st;
  ctx.out = out;
  ctx.det_layer = det.get();
  ctx.hierarchy = hierarchy;
  ctx.enc = enc;
  CompileWriteSession session(ctx, false);
  write_bool_specs_part(ctx);
}
