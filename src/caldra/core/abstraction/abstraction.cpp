// Configuration and precision of the abstraction package.
#include "caldra/core/abstraction/abstraction.h"

#include "caldra/core/abstraction/AbstractionMgr.h"
#include "caldra/core/qe/hybrid/QeHybrid.h"

#include "tessel/core/compile/FlatHierarchy.h"
#include "tessel/core/compile/compileCheck.h"
#include "tessel/core/compile/flattening/flattening.h"
#include "tessel/core/compile/pne/PredicateNormaliser.h"
#include "tessel/core/compile/symb_table/SymbTable.h"
#include "tessel/core/compile/symb_table/SymbType.h"
#include "tessel/core/compile/type_checking/TypeChecker.h"
#include "tessel/core/enc/bool/BoolEnc.h"
#include "tessel/core/node/NodeList.h"
#include "tessel/core/node/NodeMgr.h"
#include "tessel/core/node/NodeType.h"
#include "tessel/core/node/normalizers/MasterNormalizer.h"
#include "tessel/core/node/printers/MasterPrinter.h"
#include "tessel/core/parser/parser.h"
#include "tessel/core/utils/ErrorMgr.h"
#include "tessel/core/utils/OptsHandler.h"
#include "tessel/core/utils/StreamMgr.h"
#include "tessel/core/utils/TesselEnv.h"
#include "tessel/core/utils/TesselEnvServices.h"
#include "tessel/core/utils/utils.h"

#include <cstdio>
#include <cstdlib>
#include <string>
#include <utility>

namespace {

// Turns precision declarations and configuration values into calls on the environment's
// AbstractionMgr, and prints or saves the result. Predicates and mirrors come from the flat
// hierarchy or from a precision file; both paths bring an expression to its canonical form and ask
// the manager whether it is known before adding it. Engine choice and tuning go into the
// environment's options, while the input and output masks live in the manager, so configuring and
// printing touch both places. Predicates and mirrors may be added only while the abstraction is
// not made, so precision has to be computed or read before a make or after an unmake. Integer
// results use 0 for success.
const char* const kTypes[] = {"qrx", "bool", "bdd", "bddarray", "structural"};
// Codes start at 1, so slot 0 holds null and 0 is free to mean an unrecognised output.
const char* const kOutputs[] = {nullptr, "sexp", "boolsexp", "bdd"};

StreamMgr_ptr streams(TesselEnv_ptr env) {
  return TesselEnv_streams(env);
}

void set_bool(TesselEnv_ptr env, const char* name, bool value) {
  OptsHandler_set_bool_option_value(TesselEnv_options(env), name, value);
}

bool get_bool(TesselEnv_ptr env, const char* name) {
  return OptsHandler_get_bool_option_value(TesselEnv_options(env), name);
}

// Flattened with defines expanded, normalised and predicate-normalised.
node_ptr canonical(TesselEnv_ptr env, node_ptr expr) {
  // All steps run in the context Nil, so names in the expression are resolved from the top level.
  // The manager expects predicates in this form, and the duplicate tests with
  // AbstractionMgr_has_predicate compare it. Expanding defines first means that a predicate
  // written through a define and one written out in full are treated alike.
  SymbTable_ptr st = TesselEnv_symb_table(env);
  node_ptr e = Compile_FlattenSexpExpandDefine(st, expr, Nil);
  e = MasterNormalizer_normalize_node(TesselEnv_normalizer(env), e);
  MasterCompilePredicateNormaliser_ptr pn = MasterCompilePredicateNormaliser_create(st);
  e = MasterCompilePredicateNormaliser_normalise_expr(pn, e, true);
  MasterCompilePredicateNormaliser_destroy(pn);
  return e;
}

// Mirrors a Boolean variable, or each bit of a scalar one.
void add_mirror_variable(TesselEnv_ptr env, node_ptr var) {
  // The variable must be finite when it is not Boolean, because its bits are taken from the
  // Boolean encoder; callers check this first.
  AbstractionMgr_ptr mgr = Abstraction_get_mgr(env);
  SymbTable_ptr st = TesselEnv_symb_table(env);
  if (SymbType_is_boolean(SymbTable_get_var_type(st, var))) {
    if (!AbstractionMgr_has_mirror(mgr, var)) AbstractionMgr_add_mirror(mgr, var);
    return;
  }
  // Bits are tested one by one since a precision file may already have mirrored some of them. If x
  // has bits 0 to 2 and bit 1 is mirrored, this adds bits 0 and 2. The list belongs to this
  // function and is destroyed at the end, but the bit nodes live on.
  NodeList_ptr bits = BoolEnc_get_var_bits(TesselEnv_bool_enc(env), var);
  for (ListIter_ptr it = NodeList_get_first_iter(bits); !ListIter_is_end(it);
       it = ListIter_get_next(it)) {
    node_ptr bit = NodeList_get_elem_at(bits, it);
    if (!AbstractionMgr_has_mirror(mgr, bit)) AbstractionMgr_add_mirror(mgr, bit);
  }
  NodeList_destroy(bits);
}

// The flattened, normalised variable of a mirror entry.
node_ptr mirror_variable(TesselEnv_ptr env, node_ptr expr) {
  SymbTable_ptr st = TesselEnv_symb_table(env);
  return MasterNormalizer_normalize_node(TesselEnv_normalizer(env),
                                         Compile_FlattenSexp(st, expr, Nil));
}

// A bit of a finite scalar variable written as the variable, a dot and the
// bit number (as precision files print mirrored bits): that bit, or Nil.
node_ptr mirror_bit(TesselEnv_ptr env, node_ptr expr) {
  // An ordinary qualified name such as a.b is also a DOT, but its right side is not a NUMBER, so
  // it gets Nil here and the caller handles it as a variable. The Nil test comes before the right
  // side's type is read.
  if (node_get_type(expr) != DOT || cdr(expr) == Nil || node_get_type(cdr(expr)) != NUMBER)
    return Nil;
  SymbTable_ptr st = TesselEnv_symb_table(env);
  node_ptr var = mirror_variable(env, car(expr));
  // Being a variable is established before finiteness and type are asked for. A Boolean variable
  // has no numbered bits to name, so it is turned away too.
  if (!SymbTable_is_symbol_var(st, var) || !SymbTable_is_var_finite(st, var) ||
      SymbType_is_boolean(SymbTable_get_var_type(st, var)))
    return Nil;
  // The bit node is built from whatever number was written, so it counts only if the encoder lists
  // it for this variable. With bits 0 to 2, x.1 is returned while x.5 gives Nil.
  NodeList_ptr bits = BoolEnc_get_var_bits(TesselEnv_bool_enc(env), var);
  node_ptr bit = BoolEnc_make_var_bit(TesselEnv_bool_enc(env), var, node_get_int(cdr(expr)));
  const bool found = NodeList_belongs_to(bits, bit);
  NodeList_destroy(bits);
  return found ? bit : Nil;
}

int add_declared_predicate(TesselEnv_ptr env, node_ptr entry) {
  SymbTable_ptr st = TesselEnv_symb_table(env);
  AbstractionMgr_ptr mgr = Abstraction_get_mgr(env);
  // The entry's left child pairs an optional name with the expression; a Nil name means that the
  // predicate was declared without one. Returns 1 when the entry is rejected, and 0 when it is
  // added or already present.
  node_ptr eqdef = car(entry);
  node_ptr name = car(eqdef);
  node_ptr expr = cdr(eqdef);
  MasterPrinter_ptr printer = TesselEnv_wff_printer(env);
  if (name != Nil) {
    // The name is normalised so that it can be looked up in the symbol table, and it must not
    // match any symbol of the concrete model. This test comes before the duplicate test, so a
    // clashing name is an error even if its expression is already a predicate.
    name = MasterNormalizer_normalize_node(TesselEnv_normalizer(env), name);
    if (SymbTable_is_symbol_declared(st, name)) {
      StreamMgr_nprint_error(streams(env), printer,
                             "Error: found a predicate name with same name of another previously\n"
                             "       declared symbol: '%N'\n",
                             name);
      return 1;
    }
  }
  SymbType_ptr type = nullptr;
  // Errors raised while checking are caught here and become a nonzero result, so one bad
  // declaration returns 1 to the caller instead of unwinding through it. The type is read only
  // after the failure test, since it stays null if the checks stop early.
  const int failed = ErrorMgr_protect(TesselEnv_errors(env), [&] {
    Compile_check_next(st, expr, Nil, false);
    type = TypeChecker_get_expression_type(SymbTable_get_type_checker(st), expr, Nil);
  });
  if (failed != 0) return 1;
  // An error type is kept out of this message, because the expression is then ill-typed rather
  // than of a wrong but valid type; the line after the block turns it into a plain failure.
  if (!SymbType_is_boolean(type) && !SymbType_is_error(type)) {
    StreamMgr_nprint_error(streams(env), printer, "Error: found non boolean predicate\n%N\n", expr);
    return 1;
  }
  if (SymbType_is_error(type)) return 1;
  node_ptr p = canonical(env, expr);
  // A repeated predicate counts as success and keeps its first variable. With p declared as x < 5
  // and then q as x < 5, the second entry adds nothing and the name q is not used.
  if (AbstractionMgr_has_predicate(mgr, p)) return 0;
  if (name == Nil) {
    AbstractionMgr_add_predicate(mgr, p);
  } else {
    // The manager takes the name as text. The printer allocates that text, so it is released with
    // free here.
    char* text = sprint_node(printer, name);
    AbstractionMgr_add_predicate_with_name(mgr, p, text);
    std::free(text);
  }
  return 0;
}

int add_declared_mirror(TesselEnv_ptr env, node_ptr entry) {
  SymbTable_ptr st = TesselEnv_symb_table(env);
  MasterPrinter_ptr printer = TesselEnv_wff_printer(env);
  // Both tests must pass before any bit is requested: the finiteness test needs a variable, and
  // the split into bits needs a finite range.
  node_ptr var = mirror_variable(env, car(entry));
  if (!SymbTable_is_symbol_var(st, var)) {
    StreamMgr_nprint_error(streams(env), printer, "Error: mirror %N is not a variable\n", var);
    return 1;
  }
  if (!SymbTable_is_var_finite(st, var)) {
    StreamMgr_nprint_error(streams(env), printer,
                           "Error: mirror %N has infinite precision domain, which is not "
                           "supported yet\n",
                           var);
    return 1;
  }
  add_mirror_variable(env, var);
  return 0;
}

// Walks a declaration list: every entry (all) or the one at the index;
// "Invalid <what> index." when the index is past the list.
template <typename Add>
int walk_declarations(TesselEnv_ptr env, node_ptr list, bool all, int index, const char* what,
                      Add add) {
  // A negative index without the all flag selects nothing and succeeds, which lets a caller pick a
  // predicate and no mirror, or the reverse.
  if (!all && index < 0) return 0;
  int n = 0;
  // Stops at the first entry that fails; entries added before it stay in the manager. The walk
  // goes on after the selected entry, so n ends as the list length for the range test below.
  for (node_ptr l = list; l != Nil; l = cdr(l), ++n)
    if ((all || n == index) && add(env, car(l)) != 0) return 1;
  // For three entries, index 2 is accepted and index 3 is reported. Index 0 on an empty list is
  // reported as well, whereas asking for all entries of an empty list succeeds.
  if (!all && index >= n) {
    StreamMgr_print_error(streams(env), "Invalid %s index.\n", what);
    return 1;
  }
  return 0;
}

} // namespace

// The code is the position in kTypes, and Abstraction_configure uses it to index its own table, so
// both tables must keep the same order. Null or unknown text gives -1, which configuring treats as
// no change.
int AbsType_str_to_enum(const char* text) {
  for (int i = 0; i < 5; ++i)
    if (text != nullptr && std::string(text) == kTypes[i]) return i;
  return -1;
}

const char* AbsType_enum_to_str(int type) {
  return type >= 0 && type < 5 ? kTypes[type] : nullptr;
}

// The loop skips slot 0 because comparing a string with its null pointer would be undefined. Null
// or unknown text gives 0.
int AbsOutput_str_to_enum(const char* text) {
  for (int i = 1; i < 4; ++i)
    if (text != nullptr && std::string(text) == kOutputs[i]) return i;
  return 0;
}

const char* AbsOutput_enum_to_str(int output) {
  return output >= 1 && output < 4 ? kOutputs[output] : nullptr;
}

// Fills every field with -1, which Abstraction_configure takes as leave unchanged. Callers can
// invalidate first and then set just the fields they want to alter.
void AbsConfigOpts_invalidate(AbsConfigOpts* opts) {
  *opts = AbsConfigOpts{-1, -1, -1, -1, -1, -1, -1};
}

int Abstraction_configure(TesselEnv_ptr env, const AbsConfigOpts* c) {
  OptsHandler_ptr opts = TesselEnv_options(env);
  AbstractionMgr_ptr mgr = Abstraction_get_mgr(env);
  // Rows follow the order of kTypes. The configuration names differ from the engine names: type
  // "bool" selects the engine "bdd", while types "bdd" and "bddarray" both select "hybrid",
  // without and with partitioning. Each row also fixes the input mask, so that the chosen engine
  // is given the kind of machine listed with it.
  static const struct {
    const char* engine;
    int partitioning; // -1: unchanged
    std::uint32_t input;
  } types[] = {{"qrx", -1, ABS_INPUT_SEXP},
               {"bdd", -1, ABS_INPUT_BDD},
               {"hybrid", 0, ABS_INPUT_SEXP},
               {"hybrid", 1, ABS_INPUT_SEXP},
               {"structural", -1, ABS_INPUT_SEXP}};
  if (c->type >= 0 && c->type < 5) {
    OptsHandler_set_option_value(opts, OPT_ABSTRACTION_ENGINE, types[c->type].engine);
    if (types[c->type].partitioning >= 0)
      set_bool(env, OPT_QE_HYBRID_PARTITIONING, types[c->type].partitioning == 1);
    AbstractionMgr_set_input_mask(mgr, types[c->type].input);
  }
  if (c->dagostino == 0 || c->dagostino == 1)
    set_bool(env, OPT_QE_HYBRID_DAGOSTINO, c->dagostino == 1);
  // The threshold field carries two settings: 0 switches the limit off and keeps the stored value,
  // a positive number switches it on and stores that number, and a negative one changes neither.
  // For example, 500 enables the limit and stores the text "500".
  if (c->threshold == 0) set_bool(env, OPT_QE_HYBRID_THRESHOLD_ENABLED, false);
  if (c->threshold > 0) {
    set_bool(env, OPT_QE_HYBRID_THRESHOLD_ENABLED, true);
    OptsHandler_set_option_value(opts, OPT_QE_HYBRID_THRESHOLD_VALUE,
                                 std::to_string(c->threshold).c_str());
  }
  if (c->backjumping == 0 || c->backjumping == 1)
    set_bool(env, OPT_QE_HYBRID_BACKJUMPING, c->backjumping == 1);
  // Starts from the current mask so that outputs left at -1 keep their state. With mask 1,
  // bdd_output 0 and sexp_output 1, bit 1 is cleared and bit 2 set, which gives 2.
  std::uint32_t mask = AbstractionMgr_get_output_mask(mgr);
  const std::pair<int, std::uint32_t> outputs[] = {{c->bdd_output, ABS_OUTPUT_BDD},
                                                   {c->sexp_output, ABS_OUTPUT_SEXP},
                                                   {c->boolsexp_output, ABS_OUTPUT_BOOLSEXP}};
  for (auto [value, bit] : outputs) {
    if (value == 1) mask |= bit;
    if (value == 0) mask &= ~bit;
  }
  AbstractionMgr_set_output_mask(mgr, mask);
  return 0;
}

int Abstraction_print_config(TesselEnv_ptr env) {
  OptsHandler_ptr opts = TesselEnv_options(env);
  AbstractionMgr_ptr mgr = Abstraction_get_mgr(env);
  StreamMgr_ptr out = streams(env);
  const AbsOpts o = Abstraction_get_opts(opts);
  // Reverses the table in Abstraction_configure, so the printed type is the configuration name
  // rather than the engine name. The hybrid engine needs the partitioning option to tell
  // "bddarray" from "bdd".
  const char* type = o.engine == ABS_ENGINE_QRX   ? "qrx"
                     : o.engine == ABS_ENGINE_BDD ? "bool"
                     : o.engine == ABS_ENGINE_HYBRID
                         ? (get_bool(env, OPT_QE_HYBRID_PARTITIONING) ? "bddarray" : "bdd")
                         : "structural";
  StreamMgr_print_output(out, "Type: %s\n", type);
  const std::uint32_t input = AbstractionMgr_get_input_mask(mgr);
  StreamMgr_print_output(out, "Input: %s\n",
                         input == 4                ? "boolsexp"
                         : input == ABS_INPUT_SEXP ? "sexp"
                                                   : "bdd");
  const std::uint32_t output = AbstractionMgr_get_output_mask(mgr);
  auto on = [](bool b) { return b ? "on" : "off"; };
  StreamMgr_print_output(out, "Output:\n");
  StreamMgr_print_output(out, "  %s : %s \n", "bdd", on(output & ABS_OUTPUT_BDD));
  StreamMgr_print_output(out, "  %s : %s\n", "sexp", on(output & ABS_OUTPUT_SEXP));
  StreamMgr_print_output(out, "  %s : %s\n", "boolsexp", on(output & ABS_OUTPUT_BOOLSEXP));
  StreamMgr_print_output(out, "D'Agostino optimization: %s\n",
                         on(get_bool(env, OPT_QE_HYBRID_DAGOSTINO)));
  if (get_bool(env, OPT_QE_HYBRID_THRESHOLD_ENABLED))
    StreamMgr_print_output(out, "Threshold: %s (limit = %d)\n", "on",
                           OptsHandler_get_int_option_value(opts, OPT_QE_HYBRID_THRESHOLD_VALUE));
  else
    StreamMgr_print_output(out, "Threshold: %s\n", "off");
  StreamMgr_print_output(out, "Backjumping: %s\n", on(get_bool(env, OPT_QE_HYBRID_BACKJUMPING)));
  return 0;
}

int Abstraction_compute_precision(TesselEnv_ptr env, bool all, int pred_index, int mirror_index) {
  // Without a flat hierarchy both lists are Nil: a request for everything then succeeds and adds
  // nothing, while a specific index is reported as invalid.
  FlatHierarchy_ptr fh =
      static_cast<FlatHierarchy_ptr>(TesselEnv_get_value(env, ENV_FLAT_HIERARCHY));
  node_ptr preds = fh == nullptr ? Nil : FlatHierarchy_get_preds(fh);
  node_ptr mirrors = fh == nullptr ? Nil : FlatHierarchy_get_mirrors(fh);
  // Predicates come first, and a failure among them returns before any mirror is looked at.
  // Predicates already added are not withdrawn.
  if (walk_declarations(env, preds, all, pred_index, "predicate", add_declared_predicate) != 0)
    return 1;
  return walk_declarations(env, mirrors, all, mirror_index, "mirror", add_declared_mirror);
}

int Abstraction_print_precision(TesselEnv_ptr env) {
  AbstractionMgr_ptr mgr = Abstraction_get_mgr(env);
  TesselEnv_ptr abs = AbstractionMgr_get_abstract_environment(mgr);
  StreamMgr_ptr out = streams(env);
  MasterPrinter_ptr printer = TesselEnv_wff_printer(env);
  StreamMgr_print_output(out, "Predicates:\n");
  NodeList_ptr preds = abstractionmgr_get_predicates(mgr);
  if (NodeList_get_length(preds) == 0) StreamMgr_print_output(out, "  ---\n");
  for (ListIter_ptr it = NodeList_get_first_iter(preds); !ListIter_is_end(it);
       it = ListIter_get_next(it)) {
    // The two sides of the line belong to different environments. The variable is printed to text
    // with the abstract environment's printer, and the predicate is then printed with the concrete
    // one through %N.
    node_ptr p = NodeList_get_elem_at(preds, it);
    char* var =
        sprint_node(TesselEnv_wff_printer(abs), AbstractionMgr_get_abstract_variable(mgr, p));
    StreamMgr_nprint_output(out, printer, "  %s <=> %N\n", var, p);
    std::free(var);
  }
  StreamMgr_print_output(out, "Mirrors:\n");
  NodeList_ptr mirrors = abstractionmgr_get_mirrors(mgr);
  if (NodeList_get_length(mirrors) == 0) StreamMgr_print_output(out, "  ---\n");
  for (ListIter_ptr it = NodeList_get_first_iter(mirrors); !ListIter_is_end(it);
       it = ListIter_get_next(it))
    StreamMgr_nprint_output(out, printer, "  %N \n", NodeList_get_elem_at(mirrors, it));
  return 0;
}

int read_precision_from_file(TesselEnv_ptr env, const char* file) {
  node_ptr parsed = Nil;
  // Returns 1 when the file cannot be parsed, and 2 when it parses but is not a precision list. A
  // mirror that is rejected later also returns 1, with the items before it already added.
  if (Parser_ReadCmdFromFile(env, file, &parsed) != 0) return 1;
  if (parsed == Nil || node_get_type(parsed) != PREDS_LIST) return 2;
  AbstractionMgr_ptr mgr = Abstraction_get_mgr(env);
  for (node_ptr l = car(parsed); l != Nil; l = cdr(l)) {
    node_ptr item = car(l);
    if (node_get_type(item) == PRED) {
      // Only the expression of the entry is used; a name given in the file is ignored and the
      // variable gets a fresh one. Known predicates are skipped, so reading the same file twice
      // adds nothing the second time.
      node_ptr p = canonical(env, cdr(car(item)));
      if (!AbstractionMgr_has_predicate(mgr, p)) AbstractionMgr_add_predicate(mgr, p);
    } else if (node_get_type(item) == MIRROR) {
      // The bit form is tried first, because a written bit such as x.1 is not itself a declared
      // variable and would be refused by the variable path. Nil sends everything else there,
      // including numbers out of range, which are then reported as errors.
      node_ptr bit = mirror_bit(env, car(item));
      if (bit != Nil) {
        if (!AbstractionMgr_has_mirror(mgr, bit)) AbstractionMgr_add_mirror(mgr, bit);
      } else if (add_declared_mirror(env, item) != 0) {
        return 1;
      }
    }
  }
  return 0;
}

int write_precision_to_file(TesselEnv_ptr env, const char* file) {
  // Opening for writing empties an existing file at once. A failure to open returns 1 before the
  // manager is requested, so it is not created needlessly.
  FILE* f = std::fopen(file, "w");
  if (f == nullptr) return 1;
  AbstractionMgr_ptr mgr = Abstraction_get_mgr(env);
  MasterPrinter_ptr printer = TesselEnv_wff_printer(env);
  std::fputs("PREDICATES\n", f);
  // Writes the form that read_precision_from_file accepts: a header line, then one entry per line
  // ended by a semicolon. Mirrors are stored as Boolean variables or single bits, so a scalar x
  // with three bits gives three MIRROR lines. Names of predicates are not written. Both lists
  // belong to the manager and must not be destroyed here.
  for (auto [keyword, list] :
       {std::pair<const char*, NodeList_ptr>{"PRED ", abstractionmgr_get_predicates(mgr)},
        {"MIRROR ", abstractionmgr_get_mirrors(mgr)}})
    for (ListIter_ptr it = NodeList_get_first_iter(list); !ListIter_is_end(it);
         it = ListIter_get_next(it)) {
      std::fputs(keyword, f);
      print_node(printer, f, NodeList_get_elem_at(list, it));
      std::fputs(";\n", f);
    }
  std::fclose(f);
  return 0;
}
