// The front end of quantifier elimination: options, the dispatch to the
// engines, the problems of abstraction-problem files, the writers of those
// files and the package's start and stop. The reader and the node walkers
// are in qe/utils, the solver-based engine in qe/qrx.
#include "caldra/core/qe/qe.h"

#include "caldra/core/qe/qrx/qrx.h"
#include "caldra/core/qe/utils/AprobWalkers.h"
#include "caldra/core/qe/utils/ParserAprob.h"

#include "tessel/core/compile/flattening/MasterCompileFlattener.h"
#include "tessel/core/compile/flattening/declarations.h"
#include "tessel/core/compile/flattening/flattening.h"
#include "tessel/core/compile/symb_table/SymbLayer.h"
#include "tessel/core/compile/symb_table/SymbTable.h"
#include "tessel/core/compile/symb_table/SymbType.h"
#include "tessel/core/compile/type_checking/TypeChecker.h"
#include "tessel/core/enc/bdd/BddEnc.h"
#include "tessel/core/enc/bool/BaseEnc.h"
#include "tessel/core/enc/bool/BoolEnc.h"
#include "tessel/core/enc/enc.h"
#include "tessel/core/dd/ddOps.h"
#include "tessel/core/node/MasterNodeWalker.h"
#include "tessel/core/node/NodeMgr.h"
#include "tessel/core/node/NodeType.h"
#include "tessel/core/node/normalizers/MasterNormalizer.h"
#include "tessel/core/node/printers/MasterPrinter.h"
#include "tessel/core/opt/opt.h"
#include "tessel/core/utils/ErrorMgr.h"
#include "tessel/core/utils/Logger.h"
#include "tessel/core/utils/OptsHandler.h"
#include "tessel/core/utils/StreamMgr.h"
#include "tessel/core/utils/TesselEnv.h"
#include "tessel/core/utils/TesselEnvServices.h"
#include "tessel/core/utils/error_stops.h"

#include <cstdint>
#include <string>
#include <unordered_set>
#include <vector>

namespace {

// Prints at verbosity 1 and above. The text goes through "%s", so a percent sign in it is printed
// as it stands.
void log_verbose(TesselEnv_ptr env, const char* text) {
  if (opt_verbose_level_gt(TesselEnv_options(env), 0))
    Logger_log(TesselEnv_logger(env), "%s", text);
}

// The counter sits in the environment's pointer-sized slot as the value itself, cast through
// intptr_t. It points to no storage, so the slot must not be dereferenced or freed.
int output_index(TesselEnv_ptr env) {
  return static_cast<int>(reinterpret_cast<std::intptr_t>(TesselEnv_get_value(env, QE_OUTPUT_IDX)));
}

void set_output_index(TesselEnv_ptr env, int index) {
  TesselEnv_set_value(env, QE_OUTPUT_IDX,
                      reinterpret_cast<void*>(static_cast<std::intptr_t>(index)));
}

// Callback for qe_visit_variables. The user data is the address of the caller's Set_t:
// Set_AddMember returns the set to go on with, so the result is written back through that address.
void visit_leaf(void* user_data, node_ptr leaf) {
  Set_t* set = static_cast<Set_t*>(user_data);
  *set = Set_AddMember(*set, leaf);
}

} // namespace

// ---- Options -----------------------------------------------------------------

QeOpts* Qe_get_default(QeOpts* opts, OptsHandler_ptr handler) {
  opts->engine = QE_ENGINE_HYBRID;
  opts->qrx = Qe_Qrx_get_default(handler);
  opts->hybrid = Qe_Hybrid_get_default(handler);
  opts->structural = Qe_Structural_get_default(handler);
  return opts;
}

// Fills the whole record with defaults first, then overwrites the engine choice and the three
// engine records with the values held by the handler. The options must therefore have been
// registered by qe_init_opts.
QeOpts* Qe_get_opts(QeOpts* opts, OptsHandler_ptr handler) {
  Qe_get_default(opts, handler);
  opts->engine = static_cast<QeEngine>(OptsHandler_get_enum_option_value(handler, OPT_QE_ENGINE));
  opts->qrx = Qe_Qrx_get_opts(handler);
  opts->hybrid = Qe_Hybrid_get_opts(handler);
  opts->structural = Qe_Structural_get_opts(handler);
  return opts;
}

void qe_init_opts(OptsHandler_ptr opts) {
  static const Opts_EnumRec engines[] = {
      {"qrx", QE_ENGINE_QRX}, {"hybrid", QE_ENGINE_HYBRID}, {"structural", QE_ENGINE_STRUCTURAL}};
  // The default here and the engine set in Qe_get_default are both hybrid, and a change to one
  // needs the other. The 3 is the length of the table above and must grow with it.
  OptsHandler_register_enum_option(opts, OPT_QE_ENGINE, "hybrid", engines, 3, true);
  qe_qrx_init_opts(opts);
  qe_hybrid_init_opts(opts);
  qe_structural_init_opts(opts);
}

void qe_quit_opts(OptsHandler_ptr opts) {
  OptsHandler_unregister_option(opts, OPT_QE_ENGINE);
  qe_qrx_quit_opts(opts);
  qe_hybrid_quit_opts(opts);
  qe_structural_quit_opts(opts);
}

// ---- Elimination -------------------------------------------------------------

node_ptr Qe_quantifier_elimination(TesselEnv_ptr env, node_ptr formula, QeOpts opts) {
  switch (opts.engine) {
  case QE_ENGINE_STRUCTURAL:
    // BDD leaves of the answer name range and enumeration variables by
    // their bits: the answer names the variables again.
    return Qe_scalar_form(env, formula,
                          Qe_Structural_quantifier_elimination(env, formula, opts.structural));
  case QE_ENGINE_QRX:
    // This engine takes a quantifier prefix at the root. Without one, a quantifier-free formula is
    // already its own answer and is returned unchanged, while a quantifier deeper down, as in a &
    // (exists x. p), is reported as an error.
    if (formula == Nil || node_get_type(formula) != EXIST) {
      if (qe_is_quantifier_free_formula(env, formula)) return formula;
      ErrorMgr_rpterr(
          TesselEnv_errors(env),
          "The solver-based engine eliminates quantifiers at the top of a formula only.");
    }
    return Qe_Qrx_quantifier_elimination(opts.qrx, env, formula);
  case QE_ENGINE_HYBRID: {
    // The variables to keep are the free ones of the whole formula, prefix included. The engine
    // gets the bare body, the cdr of the EXIST node, and projects away whatever is not in the set.
    // For exists x. (x & y) it keeps y and drops x.
    Set_t keep = qe_get_free_variables(env, formula);
    node_ptr body = formula != Nil && node_get_type(formula) == EXIST ? cdr(formula) : formula;
    bdd_ptr b = nullptr;
    // A failure inside the engine is caught here so that the set is released first; it is raised
    // again just below.
    const int failed = ErrorMgr_protect(TesselEnv_errors(env), [&] {
      b = Qe_Hybrid_allsmt(opts.hybrid, opts.hybrid.backjumping, env, keep, body);
    });
    Set_ReleaseSet(keep);
    if (failed != 0) ErrorMgr_tessel_exit(TesselEnv_errors(env), 1);
    BddEnc_ptr enc = TesselEnv_bdd_enc(env);
    // The BDD comes back referenced, so this function owes it one bdd_free. It is turned into an
    // expression before that reference is given up.
    node_ptr r = BddEnc_bdd_to_expr(enc, b);
    bdd_free(BddEnc_get_dd_manager(enc), b);
    // The BDD names range and enumeration variables by their bits.
    return Qe_scalar_form(env, formula, r);
  }
  default:
    error_unreachable_code();
  }
}

// Here the caller names the kept variables instead of having them derived from a prefix, and the
// formula goes to the engine as it is. The answer stays a BDD, without the step back to scalar
// form. From the hybrid engine it is referenced, so the caller has to free it.
bdd_ptr Qe_allsmt(TesselEnv_ptr env, Set_t keep, node_ptr formula, QeOpts opts) {
  switch (opts.engine) {
  case QE_ENGINE_HYBRID:
    return Qe_Hybrid_allsmt(opts.hybrid, opts.hybrid.backjumping, env, keep, formula);
  case QE_ENGINE_QRX:
    return Qe_Qrx_allsmt(opts.qrx, env, keep, formula);
  case QE_ENGINE_STRUCTURAL:
    return Qe_Structural_allsmt(env, keep, formula, opts.structural);
  default:
    error_unreachable_code();
  }
}

namespace {

// Copies the layer's variables into a vector, so that a caller can remove variables from the layer
// while walking the copy.
std::vector<node_ptr> layer_variables(SymbLayer_ptr layer) {
  std::vector<node_ptr> vars;
  SymbLayerIter it;
  SYMB_LAYER_FOREACH(layer, it, STT_VAR) {
    vars.push_back(SymbLayer_iter_get_symbol(layer, &it));
  }
  return vars;
}

// One problem's elimination, its variables declared in the layer.
node_ptr qe_go_problem(TesselEnv_ptr env, FILE* file, QeOpts opts, const char* name,
                       SymbLayer_ptr layer) {
  StreamMgr_ptr streams = TesselEnv_streams(env);
  SymbTable_ptr st = TesselEnv_symb_table(env);
  // The located errors of the reading, the declarations and the formula
  // (a name declared twice, say) name the problem's file; the former input
  // file comes back on every way out.
  struct InputFile {
    OptsHandler_ptr opts;
    // A copy of the name, so that restoring it does not depend on the handler's own string once
    // the option has been changed.
    std::string former;
    // Tells "no input file" from a file with an empty name; the saved string is empty in both
    // cases.
    bool had;
    InputFile(OptsHandler_ptr o, const char* name) : opts(o) {
      const char* f = get_input_file(opts);
      had = f != nullptr;
      former = had ? f : "";
      // With a null name the current input file stays in force during the run.
      if (name != nullptr) set_input_file(opts, name);
    }
    ~InputFile() {
      if (had)
        set_input_file(opts, former.c_str());
      else
        reset_input_file(opts);
    }
    // A copy would restore the input file a second time, at the end of its own life.
    InputFile(const InputFile&) = delete;
    InputFile& operator=(const InputFile&) = delete;
  } input_file(OptsHandler_get_instance(env), name);
  node_ptr problem = Nil;
  // This and the other refusals before the encodings are made print a message and return Nil;
  // variables declared by then are taken out of the layer by Qe_go.
  if (ParserAprob_parse_from_file(env, &problem, file, name) != 0) {
    StreamMgr_print_error(streams, "Cannot parse file.\n");
    return Nil;
  }
  // Two nested lists: each section holds a list of declarations, and each declaration is a pair of
  // name and type. For x : boolean, car(car(d)) is x and cdr(car(d)) is the type expression. The
  // declarations must be in the symbol table before the formula is flattened and type-checked
  // against it.
  for (node_ptr sections = aprob_get_vars(problem); sections != Nil; sections = cdr(sections))
    for (node_ptr d = car(car(sections)); d != Nil; d = cdr(d)) {
      // Hides the file name parameter inside this loop: here it is the declared variable's node.
      node_ptr name = car(car(d));
      SymbType_ptr type = Compile_InstantiateType(st, layer, name, cdr(car(d)), Nil);
      Compile_DeclareVariable(st, layer, name, type, Nil, 0);
    }
  if (aprob_get_preds(problem) != Nil) {
    StreamMgr_print_error(streams, "Cannot declare predicates.\n");
    return Nil;
  }
  if (aprob_get_mirrors(problem) != Nil) {
    StreamMgr_print_error(streams, "Cannot declare mirrors.\n");
    return Nil;
  }
  node_ptr formula = Compile_FlattenSexpExpandDefine(st, aprob_get_problem(problem), Nil);
  if (formula != Nil) formula = MasterNormalizer_normalize_node(TesselEnv_normalizer(env), formula);
  // The Nil test comes first so that the type checker is never handed an empty formula.
  if (formula == Nil ||
      !TypeChecker_is_expression_wellformed(SymbTable_get_type_checker(st), formula, Nil)) {
    StreamMgr_print_error(streams, "Invalid formula.\n");
    return Nil;
  }
  // Every engine works over the BDD encoding (the solver-based one builds
  // its encoding on it): made here and destroyed on every path, so that a
  // later qe_go is not refused.
  set_bdd_static_order_heuristics(TesselEnv_options(env), 0);
  node_ptr result = Nil;
  ErrorMgr_ptr errors = TesselEnv_errors(env);
  const int failed = ErrorMgr_protect(errors, [&] {
    // The order matters: the Boolean encoding comes first because the BDD encoding is built on it,
    // and the layer is committed to both before the engine runs, so that the problem's variables
    // have their bits and BDD variables by then.
    Enc_init_bool_encoding(env);
    Enc_init_bdd_encoding(env, get_input_order_file(TesselEnv_options(env)));
    BaseEnc_commit_layer(BASE_ENC(TesselEnv_bool_enc(env)), QE_LAYER_NAME);
    BaseEnc_commit_layer(BASE_ENC(TesselEnv_bdd_enc(env)), QE_LAYER_NAME);
    result = Qe_quantifier_elimination(env, formula, opts);
  });
  Enc_quit_encodings(env);
  // Raised again only after the encodings are gone. The protection in Qe_go then catches it and
  // removes the variables.
  if (failed != 0) ErrorMgr_tessel_exit(errors, 1);
  return result;
}

} // namespace

node_ptr Qe_go(TesselEnv_ptr env, FILE* file, QeOpts opts, const char* name) {
  // The problem's variables live as long as its elimination: on every path
  // they leave the layer again, so that the next qe_go (of the same file or
  // another) declares its own.
  SymbLayer_ptr layer = SymbTable_get_layer(TesselEnv_symb_table(env), QE_LAYER_NAME);
  // What the layer held beforehand. If it held a and the problem declares x and y, the layer
  // afterwards has a, x and y, and the loop below removes x and y but leaves a. The layer itself
  // must already exist, as Qe_init sees to.
  const std::vector<node_ptr> old = layer_variables(layer);
  const std::unordered_set<node_ptr> before(old.begin(), old.end());
  node_ptr result = Nil;
  ErrorMgr_ptr errors = TesselEnv_errors(env);
  const int failed =
      ErrorMgr_protect(errors, [&] { result = qe_go_problem(env, file, opts, name, layer); });
  // The layer is read afresh, so variables declared before a failure part-way are found as well.
  // The returned formula may still name variables that have left the layer by then.
  for (node_ptr var : layer_variables(layer))
    if (before.count(var) == 0) SymbLayer_remove_var(layer, var);
  if (failed != 0) ErrorMgr_tessel_exit(errors, 1);
  return result;
}

// ---- Writers -----------------------------------------------------------------

node_ptr qe_allsmt_to_qformula(TesselEnv_ptr env, Set_t keep, node_ptr formula) {
  // The bound variables are those of the formula minus the kept ones: with x, y and z in the
  // formula and y kept, the prefix binds x and z. The node list is built before the sets are
  // released.
  Set_t all = qe_get_variables(env, formula);
  Set_t bound = Set_MakeEmpty();
  for (Set_Iterator_t it = Set_GetFirstIter(all); !Set_IsEndIter(it); it = Set_GetNextIter(it))
    if (!Set_IsMember(keep, Set_GetMember(all, it)))
      bound = Set_AddMember(bound, Set_GetMember(all, it));
  NodeMgr_ptr nm = TesselEnv_nodes(env);
  node_ptr list = set2node(nm, bound);
  Set_ReleaseSet(bound);
  Set_ReleaseSet(all);
  return NodeMgr_find_node(nm, EXIST, list, formula);
}

void qe_output_allsmt(TesselEnv_ptr env, Set_t keep, node_ptr formula) {
  qe_output_qformula(env, qe_allsmt_to_qformula(env, keep, formula));
}

void qe_output_qformula(TesselEnv_ptr env, node_ptr qformula) {
  OptsHandler_ptr opts = TesselEnv_options(env);
  // Writing is optional: without a registered output directory option the call does nothing.
  if (!OptsHandler_is_option_registered(opts, OPT_QE_OUTPUT_DIR)) return;
  const char* dir = OptsHandler_get_string_option_value(opts, OPT_QE_OUTPUT_DIR);
  const int index = output_index(env);
  char number[32];
  // Three digits are a minimum width: index 1 gives qe001.aprob and index 1000 gives qe1000.aprob.
  // An existing file of that name is overwritten.
  std::snprintf(number, sizeof number, "%03d", index);
  const std::string name = std::string(dir != nullptr ? dir : "") + "/qe" + number + ".aprob";
  FILE* file = std::fopen(name.c_str(), "w");
  if (file == nullptr) {
    StreamMgr_print_error(TesselEnv_streams(env), "Cannot open file %s for writing.\n",
                          name.c_str());
    return;
  }
  qe_write_aprob_file(env, qformula, file);
  std::fclose(file);
  // The number moves on only after a file has been written; a failed open leaves it for the next
  // call.
  set_output_index(env, index + 1);
}

// Writes one VAR declaration per variable, then the formula after ABSTRACT, ended by a semicolon.
// Collecting the variables in a set first declares each once, however often it occurs. The stream
// stays open for the caller to close.
void qe_write_aprob_file(TesselEnv_ptr env, node_ptr formula, FILE* file) {
  SymbTable_ptr st = TesselEnv_symb_table(env);
  MasterPrinter_ptr printer = TesselEnv_wff_printer(env);
  Set_t vars = Set_MakeEmpty();
  qe_visit_variables(env, formula, visit_leaf, &vars);
  for (Set_Iterator_t it = Set_GetFirstIter(vars); !Set_IsEndIter(it); it = Set_GetNextIter(it)) {
    node_ptr v = Set_GetMember(vars, it);
    // An occurrence under NEXT is a use of a variable, not a symbol to declare with a type.
    if (node_get_type(v) == NEXT) continue;
    std::fputs("VAR ", file);
    print_node(printer, file, v);
    std::fputs(" : ", file);
    SymbType_print(SymbTable_get_var_type(st, v), printer, file);
    std::fputs(";\n", file);
  }
  Set_ReleaseSet(vars);
  std::fputs("\nABSTRACT\n", file);
  print_node(printer, file, formula);
  std::fputs(";", file);
}

// ---- Package -----------------------------------------------------------------

void Qe_init(TesselEnv_ptr env) {
  log_verbose(env, "Initializing the QE package...\n");
  SymbTable_ptr st = TesselEnv_symb_table(env);
  // Each walker joins a master that the environment already owns, so the symbol table, printer,
  // normalizer and flattener must exist before this call. Qe_quit removes the walkers again by the
  // same names.
  MasterNodeWalker_register_walker(MASTER_NODE_WALKER(SymbTable_get_type_checker(st)),
                                   CheckerAprob_create(env, APROB_CHECKER_NAME));
  MasterNodeWalker_register_walker(MASTER_NODE_WALKER(TesselEnv_wff_printer(env)),
                                   PrinterAprob_create(TesselEnv_dd(env), APROB_PRINTER_NAME));
  MasterNodeWalker_register_walker(MASTER_NODE_WALKER(TesselEnv_normalizer(env)),
                                   NormalizerAprob_create(env, APROB_NORMALIZER_NAME));
  MasterNodeWalker_register_walker(MASTER_NODE_WALKER(TesselEnv_flattener(env)),
                                   FlattenerAprob_create(env, APROB_FLATTENER_NAME));
  qe_qrx_init_benchmark(env);
  qe_init_opts(TesselEnv_options(env));
  // Numbering of the written files starts at 1.
  set_output_index(env, 1);
  // Qe_quit leaves the layer in place, so a later start may find it already there.
  if (!SymbTable_has_layer(st, QE_LAYER_NAME))
    SymbTable_create_layer(st, QE_LAYER_NAME, SYMB_LAYER_POS_DEFAULT);
  SymbTable_layer_add_to_class(st, QE_LAYER_NAME, QE_LAYER_CLASS);
}

void Qe_quit(TesselEnv_ptr env) {
  log_verbose(env, "Quitting the QE package...\n");
  TesselEnv_remove_value(env, QE_OUTPUT_IDX);
  qe_quit_opts(TesselEnv_options(env));
  qe_qrx_quit_benchmark(env);
  MasterNodeWalker_remove_walker(MASTER_NODE_WALKER(TesselEnv_flattener(env)),
                                 APROB_FLATTENER_NAME);
  MasterNodeWalker_remove_walker(MASTER_NODE_WALKER(TesselEnv_normalizer(env)),
                                 APROB_NORMALIZER_NAME);
  MasterNodeWalker_remove_walker(MASTER_NODE_WALKER(TesselEnv_wff_printer(env)),
                                 APROB_PRINTER_NAME);
  SymbTable_ptr st = TesselEnv_symb_table(env);
  // The type checker is reached through the symbol table, so its walker can be removed only while
  // there is a table.
  if (st != nullptr)
    MasterNodeWalker_remove_walker(MASTER_NODE_WALKER(SymbTable_get_type_checker(st)),
                                   APROB_CHECKER_NAME);
}
