// The flat model writer: the write context and its session, the preparation
// of expressions, the section writers shared with the anonymised and Boolean
// writers, and the four flat entry points (whole model, restricted to a
// cone, machine part only, specifications only) and the anonymised one,
// which writes the same sections through the anonymiser.
#include "tessel/core/compile/compileWrite.h"

#include "tessel/core/compile/FlatHierarchy.h"
#include "tessel/core/compile/compileDag.h"
#include "tessel/core/compile/compileWrite_private.h"
#include "tessel/core/compile/compile_util.h"
#include "tessel/core/compile/dependency/dependency.h"
#include "tessel/core/compile/flattening/flattening.h"
#include "tessel/core/compile/symb_table/NFunction.h"
#include "tessel/core/compile/symb_table/ResolveSymbol.h"
#include "tessel/core/compile/symb_table/SymbLayer.h"
#include "tessel/core/compile/symb_table/SymbTable.h"
#include "tessel/core/compile/symb_table/SymbType.h"
#include "tessel/core/node/NodeList.h"
#include "tessel/core/node/NodeMgr.h"
#include "tessel/core/node/NodeType.h"
#include "tessel/core/node/anonymizers/NodeAnonymizerBase.h"
#include "tessel/core/node/normalizers/MasterNormalizer.h"
#include "tessel/core/node/printers/MasterPrinter.h"
#include "tessel/core/opt/opt.h"
#include "tessel/core/set/Set.h"
#include "tessel/core/utils/ErrorMgr.h"
#include "tessel/core/utils/Logger.h"
#include "tessel/core/utils/StreamMgr.h"
#include "tessel/core/utils/TesselEnv.h"
#include "tessel/core/utils/TesselEnvServices.h"
#include "tessel/core/utils/error_stops.h"
#include "tessel/core/utils/parser_lineno.h"
#include "tessel/core/compile/ExprMgr.h"

#include <cstdint>
#include <string>
#include <unordered_set>
#include <vector>

// ---- Session and preparation ---------------------------------------------

CompileWriteSession::CompileWriteSession(CompileWriteContext& ctx, bool share) : ctx_(ctx) {
  // The hit counter belongs to the environment, not to the context, so it is reset here to make
  // the statistics cover this write alone. Without share the two sharing tables are not created,
  // which turns compile_write_count, the tail and the statistics into no-ops.
  Compile_reset_dag_hits(ctx.env);
  ctx.resolved = new_assoc();
  if (share) {
    ctx.dag_info = new_assoc();
    ctx.defines = new_assoc();
  }
}

CompileWriteSession::~CompileWriteSession() {
  // The contents of the sharing tables are destroyed first, while both tables still exist, and the
  // tables themselves after that. Setting the pointers to null and clearing the chain ends lets
  // the same context serve another session. The context must outlive the session, which holds it
  // by reference.
  if (ctx_.dag_info != nullptr) {
    Compile_destroy_dag_info(ctx_.env, ctx_.dag_info, ctx_.defines);
    free_assoc(ctx_.dag_info);
    free_assoc(ctx_.defines);
    ctx_.dag_info = nullptr;
    ctx_.defines = nullptr;
  }
  free_assoc(ctx_.resolved);
  ctx_.resolved = nullptr;
  ctx_.chain_ends.clear();
}

namespace {

// Resolution of one identifier: a constant, variable or function gives its
// resolved name, a define the end of its chain, anything else stays.
node_ptr resolve_identifier(CompileWriteContext& ctx, node_ptr e, bool& memoise) {
  // The flag memoise is cleared for constants, variables and functions, whose result is a plain
  // table lookup; it keeps the caller's value for defines, whose chains can be long to follow, and
  // for names that resolve to nothing.
  ResolveSymbol_ptr rs = SymbTable_resolve_symbol(ctx.st, e, Nil);
  node_ptr name = ResolveSymbol_get_resolved_name(rs);
  if (ResolveSymbol_is_constant(rs) || ResolveSymbol_is_var(rs) || ResolveSymbol_is_function(rs)) {
    memoise = false;
    return name;
  }
  if (ResolveSymbol_is_define(rs))
    return CompileFlatten_resolve_define_chains_through(ctx.st, name, Nil, &ctx.chain_ends);
  return e;
}

} // namespace

// Replaces the identifiers of an expression by their resolved names and define chains by their
// ends. Results are kept in ctx.resolved for the whole session, so a subexpression shared by
// several constraints is rebuilt once. It needs an open session, which creates that table.
node_ptr compile_write_resolve(CompileWriteContext& ctx, node_ptr expr) {
  NodeMgr_ptr nodes = TesselEnv_nodes(ctx.env);
  // Post-order with an explicit stack: operands first, then the node rebuilt.
  struct Frame {
    // A node is met twice: first with expanded false, when its operands are scheduled, then with
    // expanded true, when both operand results lie on top of the value stack. The explicit stack
    // keeps very deep expressions from exhausting the call stack.
    node_ptr e;
    bool expanded;
  };
  std::vector<Frame> todo{{expr, false}};
  std::vector<node_ptr> values;
  while (!todo.empty()) {
    const Frame f = todo.back();
    todo.pop_back();
    node_ptr e = f.e;
    if (!f.expanded) {
      if (e == Nil || node_is_leaf(e)) {
        values.push_back(e);
        continue;
      }
      // Nil from the table means "not seen yet". That is unambiguous because Nil itself was dealt
      // with just above and is not entered as a key.
      node_ptr known = find_assoc(ctx.resolved, e);
      if (known != Nil) {
        values.push_back(known);
        continue;
      }
      const int t = node_get_type(e);
      // A symbol is taken whole and its parts are not visited: resolving the pieces of a compound
      // name one by one would lose the name. A function application is kept as it stands, its
      // arguments included.
      if (Node_is_symbol(e) || t == NFUNCTION) {
        bool memoise = true;
        node_ptr r = t == NFUNCTION ? e : resolve_identifier(ctx, e, memoise);
        if (memoise) insert_assoc(ctx.resolved, e, r);
        values.push_back(r);
        continue;
      }
      // The stack is last in, first out, so the left operand, pushed last, is finished first. For
      // a + b the values become a', b', which is why the rebuilding step pops the right one before
      // the left.
      todo.push_back({e, true});
      todo.push_back({cdr(e), false});
      todo.push_back({car(e), false});
      continue;
    }
    node_ptr right = values.back();
    values.pop_back();
    node_ptr left = values.back();
    values.pop_back();
    node_ptr r = NodeMgr_find_node(nodes, node_get_type(e), left, right);
    insert_assoc(ctx.resolved, e, r);
    values.push_back(r);
  }
  return values.back();
}

// The order of the steps matters. Resolution and sharing work on the original names, which are
// those the symbol table and the counts in dag_info know, so the anonymiser comes last. Callers
// pass resolve as false when chains were already followed or must stay as written.
node_ptr compile_write_prepare(CompileWriteContext& ctx, node_ptr expr, bool resolve) {
  if (resolve) expr = compile_write_resolve(ctx, expr);
  expr = MasterNormalizer_normalize_node(TesselEnv_normalizer(ctx.env), expr);
  expr = Compile_convert_to_dag(ctx.env, ctx.st, expr, ctx.dag_info, ctx.defines);
  if (ctx.anonymizer != nullptr) expr = NodeAnonymizerBase_map_expr(ctx.anonymizer, expr);
  return expr;
}

// Flattens a stored CONTEXT node if it names a context or if flattening is forced. An expression
// with an empty context is otherwise returned with its wrapper, and one that is not a CONTEXT node
// is returned unchanged even when flattening is forced.
node_ptr compile_write_flatten_stored(CompileWriteContext& ctx, node_ptr expr) {
  if (expr == Nil || node_get_type(expr) != CONTEXT) return expr;
  if (ctx.force_flattening || car(expr) != Nil) return Compile_FlattenSexp(ctx.st, expr, Nil);
  return expr;
}

node_ptr compile_write_flatten_define(TesselEnv_ptr env, SymbTable_ptr st, node_ptr body,
                                      node_ptr context) {
  node_ptr flat = Compile_FlattenSexp(st, body, context);
  // An INTERNAL_ARRAY_STRUCT has no written form, so it is reported instead of printed. The scope
  // sets the line of the body first, so that the report points at the define and not at whatever
  // was parsed last.
  if (flat != Nil && node_get_type(flat) == INTERNAL_ARRAY_STRUCT) {
    ParserLineScope line(node_get_lineno(body));
    ErrorMgr_rpterr_node(TesselEnv_errors(env), body,
                         "an array expanded into its elements cannot be written: ");
  }
  return flat;
}

// Counts one expression for sharing, resolved in the same way as it will be written when resolve
// is true. Without sharing it does nothing, so callers need no test of their own.
void compile_write_count(CompileWriteContext& ctx, node_ptr expr, bool resolve) {
  if (ctx.dag_info == nullptr) return;
  if (resolve) expr = compile_write_resolve(ctx, expr);
  Compile_make_dag_info(ctx.env, expr, ctx.dag_info);
}

namespace {

// Builds the key under which the flat hierarchy stores an assignment. Kind 0 stands for the bare
// variable, so for v the three keys are init(v), v and next(v).
node_ptr assign_target(NodeMgr_ptr nodes, int kind, node_ptr var) {
  return kind == 0 ? var : NodeMgr_find_node(nodes, kind, var, Nil);
}

// The targets of the assignments of a variable, in written order.
constexpr int ASSIGN_KINDS[] = {SMALLINIT, 0, NEXT};

// The body of a define as written: flattened in its context when asked.
node_ptr define_body(CompileWriteContext& ctx, node_ptr body, node_ptr context) {
  // A body with a context needs flattening even when it was not asked for, since its names are
  // relative to that context and would mean something else at the top level.
  if (ctx.force_flattening || context != Nil)
    return compile_write_flatten_define(ctx.env, ctx.st, body, context);
  return body;
}

} // namespace

// Fills dag_info before anything is written: compile_write_prepare decides on sharing from these
// counts, so a call after the first written section would come too late. Constraints, assignments
// and defines are counted; the specifications are not.
void compile_write_count_model(CompileWriteContext& ctx) {
  if (ctx.dag_info == nullptr) return;
  FlatHierarchy_ptr fh = ctx.hierarchy;
  for (node_ptr e : {FlatHierarchy_get_init(fh), FlatHierarchy_get_invar(fh),
                     FlatHierarchy_get_trans(fh), FlatHierarchy_get_urgent(fh),
                     FlatHierarchy_get_justice(fh), FlatHierarchy_get_compassion(fh)})
    compile_write_count(ctx, e, true);
  NodeMgr_ptr nodes = TesselEnv_nodes(ctx.env);
  Set_t vars = FlatHierarchy_get_vars(fh);
  for (Set_Iterator_t it = Set_GetFirstIter(vars); !Set_IsEndIter(it); it = Set_GetNextIter(it)) {
    node_ptr v = static_cast<node_ptr>(Set_GetMember(vars, it));
    for (int kind : ASSIGN_KINDS)
      compile_write_count(ctx, FlatHierarchy_lookup_assign(fh, assign_target(nodes, kind, v)),
                          true);
  }
  SymbTableIter iter;
  // The walk covers the defines of the whole symbol table and not just those of the dumped layers.
  for (SymbTable_gen_iter(ctx.st, &iter, STT_DEFINE); !SymbTable_iter_is_end(ctx.st, &iter);
       SymbTable_iter_next(ctx.st, &iter)) {
    node_ptr d = SymbTable_iter_get_symbol(ctx.st, &iter);
    compile_write_count(ctx,
                        define_body(ctx, SymbTable_get_define_body(ctx.st, d),
                                    SymbTable_get_define_context(ctx.st, d)),
                        true);
  }
}

// ---- Small writers ----------------------------------------------------------

const char* compile_write_source_name(TesselEnv_ptr env) {
  const char* input = get_input_file(OptsHandler_get_instance(env));
  return input != nullptr ? input : "stdin";
}

namespace {

void print(CompileWriteContext& ctx, node_ptr e) {
  print_node(TesselEnv_wff_printer(ctx.env), ctx.out, e);
}

} // namespace

// Every symbol of a section heading or declaration goes through here, so that a declared name and
// its uses inside prepared expressions get the same anonymous name.
void compile_write_name(CompileWriteContext& ctx, node_ptr name) {
  print(ctx, ctx.anonymizer != nullptr ? NodeAnonymizerBase_map_expr(ctx.anonymizer, name) : name);
}

// Without an anonymiser the name is printed as it is. With one, a name already in the map is used
// again, so a property keeps one anonymous name throughout.
void compile_write_property_name(CompileWriteContext& ctx, node_ptr name) {
  if (ctx.anonymizer == nullptr) {
    print(ctx, name);
    return;
  }
  // Property names are not symbols of the table: each gets a name "p_N"
  // of its own, recorded in the anonymiser's map like every other one.
  node_ptr anon = node_anonymizer_base_search_mapping(ctx.anonymizer, name);
  if (anon == Nil) {
    // Tries p_0, p_1 and so on until a name is free in three places: the anonymous names given so
    // far, the original names and the symbol table. If p_0 was already given and p_1 is a declared
    // symbol, the result is p_2. The search restarts at 0 each time, and entering the result in
    // the map is what makes the next search pass over it.
    for (int k = 0;; ++k) {
      anon = sym_intern(ctx.env, ("p_" + std::to_string(k)).c_str());
      if (!NodeAnonymizerBase_is_id_anonymous(ctx.anonymizer, anon) &&
          !NodeAnonymizerBase_is_id_original(ctx.anonymizer, anon) &&
          !SymbTable_is_symbol_declared(ctx.st, anon))
        break;
    }
    NodeAnonymizerBase_force_map(ctx.anonymizer, name, anon);
  }
  print(ctx, anon);
}

// Symbols other than ATOM and DOT are passed over. The heading is written together with the first
// constant, so a table without any leaves no empty section: a and b give "CONSTANTS", then " a, b
// ;". The result tells the caller whether to add a blank line.
bool compile_write_constants(CompileWriteContext& ctx) {
  bool any = false;
  SymbTableIter iter;
  for (SymbTable_gen_iter(ctx.st, &iter, STT_CONSTANT); !SymbTable_iter_is_end(ctx.st, &iter);
       SymbTable_iter_next(ctx.st, &iter)) {
    node_ptr c = SymbTable_iter_get_symbol(ctx.st, &iter);
    if (node_get_type(c) != ATOM && node_get_type(c) != DOT) continue;
    std::fputs(any ? ", " : "CONSTANTS\n ", ctx.out);
    compile_write_name(ctx, c);
    any = true;
  }
  if (any) std::fputs(" ;\n", ctx.out);
  return any;
}

bool compile_write_single_constraint(CompileWriteContext& ctx, const char* heading, node_ptr expr) {
  // The test looks at the stored expression, before flattening. A constraint that merely
  // simplifies to true later is still written.
  if (expr == ExprMgr_true(TesselEnv_exprs(ctx.env))) return false;
  expr = compile_write_prepare(ctx, compile_write_flatten_stored(ctx, expr), true);
  std::fprintf(ctx.out, "%s ", heading);
  print(ctx, expr);
  std::fputs("\n\n", ctx.out);
  return true;
}

namespace {} // namespace

// Splits a conjunction so that each conjunct gets a section of its own. The result says that there
// was a constraint, not that text was written: an expression that is just the constant true
// returns true with no section.
bool compile_write_constraint(CompileWriteContext& ctx, const char* heading, node_ptr expr) {
  if (expr == Nil) return false;
  for (node_ptr c : compile_write_conjuncts(expr))
    compile_write_single_constraint(ctx, heading, c);
  return true;
}

// Each list element is a pair, its car the first condition and its cdr the second. The pairs are
// written without resolving, so define names stay visible in them. The result is false for an
// empty list.
bool compile_write_compassion(CompileWriteContext& ctx, node_ptr list) {
  for (node_ptr l = list; l != Nil; l = cdr(l)) {
    std::fputs("COMPASSION\n (", ctx.out);
    print(ctx, compile_write_prepare(ctx, car(car(l)), false));
    std::fputs(", ", ctx.out);
    print(ctx, compile_write_prepare(ctx, cdr(car(l)), false));
    std::fputs(")\n\n", ctx.out);
  }
  return list != Nil;
}

namespace {

// The specifications of one kind; the flat writer ends each with ";".
bool write_specs(CompileWriteContext& ctx, const char* heading, node_ptr list) {
  if (list == Nil) return false;
  ExprMgr_ptr em = TesselEnv_exprs(ctx.env);
  for (node_ptr spec : compile_write_conjuncts(list)) {
    // A constant true among the specifications is skipped, yet the function still returns true for
    // the list, so the caller's blank line appears.
    if (ExprMgr_is_true(em, spec)) continue;
    std::fprintf(ctx.out, "%s ", heading);
    // The car of a specification is its formula and the cdr its name, Nil when it has none. A
    // named one reads "NAME p := formula".
    if (cdr(spec) != Nil) {
      std::fputs("NAME ", ctx.out);
      compile_write_property_name(ctx, cdr(spec));
      std::fputs(" := ", ctx.out);
    }
    print(ctx, compile_write_prepare(ctx, compile_write_flatten_stored(ctx, car(spec)), false));
    std::fputs(ctx.anonymizer != nullptr ? "\n\n" : ";\n\n", ctx.out);
  }
  return true;
}

} // namespace

// Writes the PSL properties as comment lines in the output, while the warning goes to the error
// stream and so stays out of the generated model. The argument what names the unsupported
// operation and appears in the warning alone. An empty list produces neither text.
void compile_write_psl_comments(CompileWriteContext& ctx, node_ptr list, const char* what) {
  if (list == Nil) return;
  StreamMgr_print_error(TesselEnv_streams(ctx.env),
                        "\n********   WARNING   ********\n"
                        "This version does not support the %s of PSL properties.\n"
                        "However, for user's convenience all the PSL properties will be dumped\n"
                        "as comments in the output file.\n"
                        "******** END WARNING ********\n\n",
                        what);
  std::fputs("--- Dumping of PSL properties is not supported by this version of the system.\n"
             "--- However, the PSL properties had been dumped here for user's convenience,\n"
             "--- as the occurred in the original model. \n",
             ctx.out);
  for (node_ptr spec : compile_write_conjuncts(list)) {
    std::fputs("-- PSLSPEC\n--   ", ctx.out);
    if (cdr(spec) != Nil) {
      std::fputs("NAME ", ctx.out);
      compile_write_property_name(ctx, cdr(spec));
      std::fputs(" := ", ctx.out);
    }
    print(ctx, compile_write_prepare(ctx, car(spec), false));
    std::fputs("\n\n", ctx.out);
  }
}

// Must follow the last prepared expression: preparing can still add entries to ctx.defines, and a
// define introduced after the tail was written would be used in the model without being declared.
void compile_write_dag_tail(CompileWriteContext& ctx) {
  if (ctx.defines == nullptr) return;
  if (ctx.anonymizer != nullptr)
    Compile_write_dag_defines_anonymized(ctx.env, ctx.out, ctx.defines, ctx.anonymizer);
  else
    Compile_write_dag_defines(ctx.env, ctx.out, ctx.defines);
}

// Needs the session to be open, as it reads ctx.defines, and belongs after the last section, when
// the numbers are final. It writes to the error stream, so the model text is unaffected.
void compile_write_dag_statistics(CompileWriteContext& ctx) {
  if (ctx.defines == nullptr || !opt_get_daggifier_statistics(OptsHandler_get_instance(ctx.env)))
    return;
  FILE* err = StreamMgr_get_error_stream(TesselEnv_streams(ctx.env));
  const std::string stars(80, '*');
  std::fputs(stars.c_str(), err);
  std::fputs("\n DAG Statistics:\n", err);
  int introduced = 0;
  // The table is walked just to count its entries; the counter travels through the untyped
  // argument.
  assoc_foreach(
      ctx.defines,
      [](void*, void*, void* arg) {
        ++*static_cast<int*>(arg);
        return ST_CONTINUE;
      },
      &introduced);
  std::fprintf(err, "\tNumber of introduced defines: %d\n", introduced);
  std::fprintf(err, "\tNumber of hits: %u\n", Compile_get_dag_hits(ctx.env));
  std::fprintf(err, "%s\n", stars.c_str());
}

namespace {

// ---- Section writers of the flat model ----------------------------------

// Membership in the variable set of a restricted write.
bool in_set(SymbLayer_ptr, node_ptr sym, void* arg) {
  // Adapts set membership to the filter signature of the layer iterator; arg carries the set.
  return Set_IsMember(static_cast<Set_t>(arg), sym);
}

void write_type(CompileWriteContext& ctx, SymbType_ptr type);

// Prints a type whose enumeration values must be renamed, which SymbType_print knows nothing
// about. The array levels are peeled off first to reach the element type, so two levels over {a,
// b} read "array 0..1 of array 0..2 of {x, y}" with x and y as the mapped values. Boolean is left
// to the ordinary printer, because its values are keywords and not names of the model.
void write_anonymized_type(CompileWriteContext& ctx, SymbType_ptr type) {
  while (SymbType_is_array(type)) {
    std::fprintf(ctx.out, "array %d..%d of ", SymbType_get_array_lower_bound(type),
                 SymbType_get_array_upper_bound(type));
    type = SymbType_get_array_subtype(type);
  }
  if (SymbType_is_enum(type) && !SymbType_is_boolean(type)) {
    std::fputs("{", ctx.out);
    for (node_ptr l = SymbType_get_enum_type_values(type); l != Nil; l = cdr(l)) {
      compile_write_name(ctx, car(l));
      if (cdr(l) != Nil) std::fputs(", ", ctx.out);
    }
    std::fputs("}", ctx.out);
    return;
  }
  SymbType_print(type, TesselEnv_wff_printer(ctx.env), ctx.out);
}

void write_type(CompileWriteContext& ctx, SymbType_ptr type) {
  if (ctx.anonymizer != nullptr)
    write_anonymized_type(ctx, type);
  else
    SymbType_print(type, TesselEnv_wff_printer(ctx.env), ctx.out);
}

// The variables of one kind in one layer; with a set, only its members.
void write_vars(CompileWriteContext& ctx, SymbLayer_ptr layer, unsigned kind, Set_t only) {
  // Any kind other than state and frozen falls through to IVAR, so a caller must pass one of the
  // three kinds, not a combined one.
  const char* heading = kind == STT_STATE_VAR    ? "VAR\n"
                        : kind == STT_FROZEN_VAR ? "FROZENVAR\n"
                                                 : "IVAR\n";
  bool headed = false;
  bool met = false;
  std::unordered_set<node_ptr> arrays;
  SymbLayerIter iter;
  SymbLayer_gen_iter(layer, &iter, kind);
  // The filter sees the symbols of the layer, which for an array are its elements. An array is
  // therefore declared in full as soon as one of its elements belongs to the set.
  if (only != nullptr) SymbLayer_iter_set_filter(layer, &iter, in_set, only);
  for (; !SymbLayer_iter_is_end(layer, &iter); SymbLayer_iter_next(layer, &iter)) {
    node_ptr v = SymbLayer_iter_get_symbol(layer, &iter);
    met = true;
    bool is_array = false;
    // Climbs from an element to the outermost array: a[1][0] leads to a[1] and then to a. The
    // declaration is written for that array, with its array type, and not for the single elements.
    while (SymbTable_is_symbol_array_var_element(ctx.st, v)) {
      v = SymbTable_get_var_array_from_element(ctx.st, v);
      is_array = true;
    }
    // The other elements of an array lead to the same name, so the set lets the first one write
    // the declaration and drops the rest. Without it the array would be declared once per element.
    if (is_array && !arrays.insert(v).second) continue;
    if (!headed) std::fputs(heading, ctx.out);
    headed = true;
    compile_write_name(ctx, v);
    std::fputs(" : ", ctx.out);
    write_type(ctx, is_array ? SymbTable_get_variable_array_type(ctx.st, v)
                             : SymbTable_get_var_type(ctx.st, v));
    if (ctx.anonymizer == nullptr && !is_array && SymbTable_is_var_non_continuous(ctx.st, v))
      std::fputs(" noncontinuous", ctx.out);
    std::fputs(";\n", ctx.out);
  }
  if (met) std::fputs("\n", ctx.out);
}

// Writes one FUN section per function, the argument types joined by " * " and followed by the
// return type: "f : boolean * integer -> boolean;".
void write_functions(CompileWriteContext& ctx, SymbLayer_ptr layer, Set_t only) {
  bool met = false;
  SymbLayerIter iter;
  SymbLayer_gen_iter(layer, &iter, STT_FUNCTION);
  if (only != nullptr) SymbLayer_iter_set_filter(layer, &iter, in_set, only);
  for (; !SymbLayer_iter_is_end(layer, &iter); SymbLayer_iter_next(layer, &iter)) {
    node_ptr f = SymbLayer_iter_get_symbol(layer, &iter);
    met = true;
    NFunction_ptr fun = SymbTable_get_function(ctx.st, f);
    std::fputs("FUN\n", ctx.out);
    compile_write_name(ctx, f);
    std::fputs(" : ", ctx.out);
    NodeList_ptr args = NFunction_get_args(fun);
    bool first = true;
    for (ListIter_ptr i = NodeList_get_first_iter(args); !ListIter_is_end(i);
         i = ListIter_get_next(i)) {
      if (!first) std::fputs(" * ", ctx.out);
      first = false;
      // The argument list is a node list whose entries are in fact types, hence the cast.
      write_type(ctx, reinterpret_cast<SymbType_ptr>(NodeList_get_elem_at(args, i)));
    }
    std::fputs(" -> ", ctx.out);
    write_type(ctx, NFunction_get_return_type(fun));
    std::fputs(";\n", ctx.out);
  }
  if (met) std::fputs("\n", ctx.out);
}

// The array define an element belongs to: ARRAY(m, NUMBER i) with m an
// array define and i within its elements, up to the root.
node_ptr array_define_root(CompileWriteContext& ctx, node_ptr d) {
  while (node_get_type(d) == ARRAY && SymbTable_is_symbol_array_define(ctx.st, car(d)) &&
         cdr(d) != Nil && node_get_type(cdr(d)) == NUMBER) {
    node_ptr body = SymbTable_get_array_define_body(ctx.st, car(d));
    int n = 0;
    // The element count stays 0 for a body that is not an ARRAY_DEF, so the range test below stops
    // the climb at once.
    if (body != Nil && node_get_type(body) == ARRAY_DEF)
      for (node_ptr l = car(body); l != Nil; l = cdr(l))
        ++n;
    const int i = node_get_int(cdr(d));
    // An index outside 0..n-1 is no element of the array, so the climb stops and the symbol is
    // written as a define of its own.
    if (i < 0 || i >= n) break;
    d = car(d);
  }
  return d;
}

// The defines of one layer in declaration order; with a set, only those
// whose body depends on its variables alone.
void write_defines(CompileWriteContext& ctx, SymbLayer_ptr layer, Set_t only) {
  // The symbols are gathered into a list first, so that the restriction can thin them out before
  // the heading is written; if none remains, the section is left out altogether.
  std::vector<node_ptr> list;
  SymbLayerIter iter;
  SYMB_LAYER_FOREACH(layer, iter, STT_DEFINE) {
    list.push_back(SymbLayer_iter_get_symbol(layer, &iter));
  }
  if (only != nullptr) {
    std::vector<node_ptr> kept;
    for (node_ptr d : list) {
      Set_t deps = Formula_GetDependencies(ctx.st, SymbTable_get_define_body(ctx.st, d),
                                           SymbTable_get_define_context(ctx.st, d));
      if (Set_Contains(only, deps)) kept.push_back(d);
      // The dependency set is handed over to this loop and must be released for each define, kept
      // or not.
      Set_ReleaseSet(deps);
    }
    list.swap(kept);
  }
  if (list.empty()) return;
  std::fputs("DEFINE\n", ctx.out);
  std::unordered_set<node_ptr> arrays;
  for (node_ptr d : list) {
    node_ptr name = array_define_root(ctx, d);
    node_ptr body;
    node_ptr context;
    // True when the climb moved to another symbol or when the symbol is an array define itself.
    // Body and context must then come from the array accessors, and the root is written once
    // however many elements the layer lists.
    const bool array = name != d || SymbTable_is_symbol_array_define(ctx.st, name);
    if (array) {
      if (!arrays.insert(name).second) continue;
      body = SymbTable_get_array_define_body(ctx.st, name);
      context = SymbTable_get_array_define_context(ctx.st, name);
    } else {
      body = SymbTable_get_define_body(ctx.st, name);
      context = SymbTable_get_define_context(ctx.st, name);
    }
    body = define_body(ctx, body, context);
    // Chains are followed here, sharing the ends already found in this session, so
    // compile_write_prepare is told not to resolve again. Flattening has to come before this step,
    // because the lookup is made with an empty context.
    body = CompileFlatten_resolve_define_chains_through(ctx.st, body, Nil, &ctx.chain_ends);
    body = compile_write_prepare(ctx, body, false);
    compile_write_name(ctx, name);
    std::fputs(" := ", ctx.out);
    Compile_print_array_define(ctx.env, ctx.out, body);
    std::fputs(";\n", ctx.out);
  }
  std::fputs("\n", ctx.out);
}

// The assignments of the variables, each variable's in one ASSIGN section.
void write_assignments(CompileWriteContext& ctx, const std::vector<node_ptr>& vars) {
  NodeMgr_ptr nodes = TesselEnv_nodes(ctx.env);
  for (node_ptr v : vars) {
    node_ptr targets[3];
    node_ptr values[3];
    bool any = false;
    for (int k = 0; k < 3; ++k) {
      targets[k] = assign_target(nodes, ASSIGN_KINDS[k], v);
      // Slot k of both arrays refers to the same kind, which lets the second loop print target and
      // value together.
      values[k] = FlatHierarchy_lookup_assign(ctx.hierarchy, targets[k]);
      any = any || values[k] != Nil;
    }
    if (!any) continue;
    std::fputs("ASSIGN\n", ctx.out);
    for (int k = 0; k < 3; ++k) {
      if (values[k] == Nil) continue;
      compile_write_name(ctx, targets[k]);
      std::fputs(" := ", ctx.out);
      print(ctx, compile_write_prepare(ctx, values[k], true));
      std::fputs(";\n", ctx.out);
    }
    std::fputs("\n", ctx.out);
  }
  std::fputs("\n", ctx.out);
}

// Collects the variables of all kinds of one layer; a null set keeps every one of them, otherwise
// membership decides.
std::vector<node_ptr> layer_vars(SymbLayer_ptr layer, Set_t only) {
  std::vector<node_ptr> vars;
  SymbLayerIter iter;
  SYMB_LAYER_FOREACH(layer, iter, STT_VAR) {
    node_ptr v = SymbLayer_iter_get_symbol(layer, &iter);
    if (only == nullptr || Set_IsMember(only, v)) vars.push_back(v);
  }
  return vars;
}

const char* layer_name_at(const array_t* names, int i) {
  // The cast serves the fetch macro, which takes a non-const array; the array is just read.
  return array_fetch(const char*, const_cast<array_t*>(names), i);
}

void write_header(CompileWriteContext& ctx, const char* title) {
  std::fprintf(ctx.out, "-- %s generated from %s\n-- Dumped layers are: ", title,
               compile_write_source_name(ctx.env));
  for (int i = 0; i < array_n(ctx.layer_names); ++i)
    std::fprintf(ctx.out, "%s ", layer_name_at(ctx.layer_names, i));
  std::fputs("\n\n", ctx.out);
}

void write_model_annotations(CompileWriteContext& ctx) {
  // The slot holds a small integer stored in place of a pointer, so it is converted and must not
  // be dereferenced. The values 0 and 1 write no annotation, 2 and 3 write one, and anything else
  // is an internal error.
  const auto domain =
      reinterpret_cast<std::intptr_t>(TesselEnv_get_value(ctx.env, "env_time_domain_type"));
  switch (domain) {
  case 0:
  case 1:
    break;
  case 2:
    std::fputs("@TIME_DOMAIN discrete\n\n", ctx.out);
    break;
  case 3:
    std::fputs("@TIME_DOMAIN continuous\n\n", ctx.out);
    break;
  default:
    error_unreachable_code();
  }
}

// Steps shared by the whole and the restricted writers: the header up to
// the fairness constraints. With a set, the restricted form.
void write_fsm_part(CompileWriteContext& ctx, Set_t only, bool annotate, const char* title) {
  write_header(ctx, title);
  if (annotate) write_model_annotations(ctx);
  std::fprintf(ctx.out, "%s\n", ctx.fsm_name);
  const struct {
    unsigned kind;
    const char* comment;
  } kinds[] = {{STT_INPUT_VAR, "-- Input variables from layer '%s'\n"},
               {STT_STATE_VAR, "-- State variables from layer '%s'\n"},
               {STT_FROZEN_VAR, "-- Frozen variables from layer '%s'\n"}};
  const int n = array_n(ctx.layer_names);
  for (const auto& k : kinds) {
    for (int i = 0; i < n; ++i) {
      const char* name = layer_name_at(ctx.layer_names, i);
      std::fprintf(ctx.out, k.comment, name);
      // A layer name that the table does not know still gets its comment line, but no content, so
      // the list of names may include layers that were not created.
      if (SymbLayer_ptr layer = SymbTable_get_layer(ctx.st, name))
        write_vars(ctx, layer, k.kind, only);
    }
  }
  for (int i = 0; i < n; ++i) {
    const char* name = layer_name_at(ctx.layer_names, i);
    std::fprintf(ctx.out, "-- Functions from layer '%s'\n", name);
    if (SymbLayer_ptr layer = SymbTable_get_layer(ctx.st, name)) write_functions(ctx, layer, only);
  }
  for (int i = 0; i < n; ++i) {
    const char* name = layer_name_at(ctx.layer_names, i);
    std::fprintf(ctx.out, "-- Defines from layer '%s'\n", name);
    if (SymbLayer_ptr layer = SymbTable_get_layer(ctx.st, name)) write_defines(ctx, layer, only);
  }
  // The constants section is left out in backward compatible mode. The option is tested first,
  // because compile_write_constants writes as a side effect of being asked.
  if (!opt_backward_comp(OptsHandler_get_instance(ctx.env)) && compile_write_constants(ctx))
    std::fputs("\n", ctx.out);
  for (int i = 0; i < n; ++i) {
    const char* name = layer_name_at(ctx.layer_names, i);
    std::fprintf(ctx.out, "-- Assignments from layer '%s'\n", name);
    if (SymbLayer_ptr layer = SymbTable_get_layer(ctx.st, name))
      write_assignments(ctx, layer_vars(layer, only));
  }

  FlatHierarchy_ptr fh = ctx.hierarchy;
  if (compile_write_constraint(ctx, "INIT\n", FlatHierarchy_get_init(fh)))
    std::fputs("\n", ctx.out);
  if (compile_write_constraint(ctx, "INVAR\n", FlatHierarchy_get_invar(fh)))
    std::fputs("\n", ctx.out);
  if (compile_write_constraint(ctx, "TRANS\n", FlatHierarchy_get_trans(fh)))
    std::fputs("\n", ctx.out);
  node_ptr urgent = FlatHierarchy_get_urgent(fh);
  // The ordinary full write leaves out an urgent condition that is the constant false. The
  // restricted and the anonymised writes print any condition that is present, so there a constant
  // false does appear as an URGENT section.
  const bool write_urgent =
      only != nullptr || ctx.anonymizer != nullptr
          ? urgent != Nil
          : urgent != Nil && urgent != ExprMgr_false(TesselEnv_exprs(ctx.env));
  if (write_urgent && compile_write_constraint(ctx, "URGENT\n", urgent)) std::fputs("\n", ctx.out);

  node_ptr compassion = FlatHierarchy_get_compassion(fh);
  // The heading depends on the other list: JUSTICE if the model has compassion constraints as
  // well, FAIRNESS if it has none. The list is walked cell by cell, so an entry that is a
  // conjunction stays one constraint and is not split into several.
  for (node_ptr l = FlatHierarchy_get_justice(fh); l != Nil; l = cdr(l))
    if (compile_write_single_constraint(ctx, compassion != Nil ? "JUSTICE\n" : "FAIRNESS\n",
                                        car(l)))
      std::fputs("\n", ctx.out);
  if (compile_write_compassion(ctx, compassion)) std::fputs("\n", ctx.out);
}

// A predicate is a pair of a definition and the bracketed part, and the definition is again a pair
// whose first half may be Nil, in which case the "<...> :=" prefix is dropped. Nodes are printed
// as stored, past the anonymiser, and the anonymised entry point does not call this function.
void write_preds_and_mirrors(CompileWriteContext& ctx) {
  for (node_ptr l = FlatHierarchy_get_preds(ctx.hierarchy); l != Nil; l = cdr(l)) {
    node_ptr pred = car(l);
    node_ptr def = car(pred);
    std::fputs("PRED [", ctx.out);
    print(ctx, cdr(pred));
    std::fputs("] ", ctx.out);
    if (car(def) != Nil) {
      std::fputs("<", ctx.out);
      print(ctx, car(def));
      std::fputs("> := ", ctx.out);
    }
    print(ctx, cdr(def));
    std::fputs(";\n", ctx.out);
  }
  std::fputs("\n", ctx.out);
  for (node_ptr l = FlatHierarchy_get_mirrors(ctx.hierarchy); l != Nil; l = cdr(l)) {
    std::fputs("MIRROR ", ctx.out);
    print(ctx, car(l));
    std::fputs(";\n", ctx.out);
  }
}

// A blank line follows each kind that is present. PSL properties come last and as comments, so
// reading the output back does not restore them.
void write_specs_part(CompileWriteContext& ctx) {
  FlatHierarchy_ptr fh = ctx.hierarchy;
  if (write_specs(ctx, "CTLSPEC\n", FlatHierarchy_get_spec(fh))) std::fputs("\n", ctx.out);
  if (write_specs(ctx, "COMPUTE\n", FlatHierarchy_get_compute(fh))) std::fputs("\n", ctx.out);
  if (write_specs(ctx, "LTLSPEC\n", FlatHierarchy_get_ltlspec(fh))) std::fputs("\n", ctx.out);
  if (write_specs(ctx, "INVARSPEC\n", FlatHierarchy_get_invarspec(fh))) std::fputs("\n", ctx.out);
  compile_write_psl_comments(ctx, FlatHierarchy_get_pslspec(fh), "flattening");
  std::fputs("\n", ctx.out);
}

// Parameter-synthesis problems, KLTL problems and property patterns.
void write_problems(CompileWriteContext& ctx) {
  FlatHierarchy_ptr fh = ctx.hierarchy;
  for (node_ptr l = FlatHierarchy_get_psynth_problems(fh); l != Nil; l = cdr(l)) {
    std::fputs("PARSYNTH ", ctx.out);
    print(ctx, Compile_FlattenSexp(ctx.st, car(l), Nil));
    std::fputs(";\n", ctx.out);
    if (cdr(l) != Nil) std::fputs("\n", ctx.out);
  }
  std::fputs("\n", ctx.out);
  for (node_ptr l = FlatHierarchy_get_kltl_problems(fh); l != Nil; l = cdr(l)) {
    std::fputs("KLTLPROBLEM ", ctx.out);
    print(ctx, car(l));
    std::fputs(";\n", ctx.out);
    if (cdr(l) != Nil) std::fputs("\n", ctx.out);
  }
  std::fputs("\n", ctx.out);
  for (node_ptr l = FlatHierarchy_get_property_patterns(fh); l != Nil; l = cdr(l)) {
    // The pair is flattened as a whole before it is taken apart; its cdr is the name, printed
    // first, and its car the body.
    node_ptr p = Compile_FlattenSexp(ctx.st, car(l), Nil);
    std::fputs("DEFINE_PROPERTY ", ctx.out);
    print(ctx, cdr(p));
    std::fputs(" := ", ctx.out);
    print(ctx, car(p));
    std::fputs(";\n", ctx.out);
    if (cdr(l) != Nil) std::fputs("\n", ctx.out);
  }
  std::fputs("\n", ctx.out);
}

// Sets what the caller supplies and leaves the rest alone: the tables come from the session, and
// the anonymiser is set by the one entry point that has it. The pointers are borrowed, so none of
// them is freed with the context.
CompileWriteContext make_context(TesselEnv_ptr env, FILE* out, SymbTable_ptr st,
                                 const array_t* layer_names, const char* fsm_name,
                                 FlatHierarchy_ptr hierarchy, bool force_flattening) {
  CompileWriteContext ctx;
  ctx.env = env;
  ctx.st = st;
  ctx.out = out;
  ctx.force_flattening = force_flattening;
  ctx.fsm_name = fsm_name;
  ctx.layer_names = layer_names;
  ctx.hierarchy = hierarchy;
  return ctx;
}

// The whole or restricted model; only is the restricted variable set.
void write_model(CompileWriteContext& ctx, Set_t only) {
  // The session has to come first, as it creates the tables used by all later steps. Counting
  // precedes writing, and the tail follows the problems, the last section that could refer to a
  // shared define.
  CompileWriteSession session(ctx, opt_is_daggifier_enabled(OptsHandler_get_instance(ctx.env)));
  compile_write_count_model(ctx);
  write_fsm_part(ctx, only, true, "Flattened FSM model");
  // The restricted write leaves out predicates and mirrors, which have no filter by variable set.
  if (only == nullptr) write_preds_and_mirrors(ctx);
  write_specs_part(ctx);
  write_problems(ctx);
  compile_write_dag_tail(ctx);
  compile_write_dag_statistics(ctx);
}

} // namespace

void Compile_WriteFlattenModel(TesselEnv_ptr env, FILE* out, SymbTable_ptr st,
                               const array_t* layer_names, const char* fsm_name,
                               FlatHierarchy_ptr hierarchy, bool force_flattening) {
  CompileWriteContext ctx =
      make_context(env, out, st, layer_names, fsm_name, hierarchy, force_flattening);
  write_model(ctx, nullptr);
}

void Compile_WriteRestrictedFlattenModel(TesselEnv_ptr env, FILE* out, SymbTable_ptr st,
                                         const array_t* layer_names, const char* fsm_name,
                                         FlatHierarchy_ptr hierarchy, bool force_flattening) {
  CompileWriteContext ctx =
      make_context(env, out, st, layer_names, fsm_name, hierarchy, force_flattening);
  // The set of the hierarchy's own variables is the restriction. It is borrowed from the hierarchy
  // and therefore not released here.
  write_model(ctx, FlatHierarchy_get_vars(hierarchy));
}

void Compile_WriteFlattenFsm(TesselEnv_ptr env, FILE* out, SymbTable_ptr st,
                             const array_t* layer_names, const char* fsm_name,
                             FlatHierarchy_ptr hierarchy, bool force_flattening) {
  CompileWriteContext ctx =
      make_context(env, out, st, layer_names, fsm_name, hierarchy, force_flattening);
  // Sharing is off whatever the option says: this writer neither counts nor writes a tail, so an
  // introduced define would have no declaration.
  CompileWriteSession session(ctx, false);
  write_fsm_part(ctx, nullptr, true, "Flattened FSM model");
  write_preds_and_mirrors(ctx);
}

void Compile_WriteFlattenSpecs(TesselEnv_ptr env, FILE* out, SymbTable_ptr st,
                               FlatHierarchy_ptr hierarchy, bool force_flattening) {
  // Layer names and machine name may be null because the header and the machine part, their sole
  // readers, are not written here.
  CompileWriteContext ctx =
      make_context(env, out, st, nullptr, nullptr, hierarchy, force_flattening);
  CompileWriteSession session(ctx, false);
  write_specs_part(ctx);
  write_problems(ctx);
}

void Compile_WriteObfuscatedFlattenModel(TesselEnv_ptr env, FILE* out, SymbTable_ptr st,
                                         const array_t* layer_names, const char* fsm_name,
                                         FlatHierarchy_ptr hierarchy, bool print_map,
                                         bool force_flattening, NodeAnonymizerBase_ptr anonymizer) {
  CompileWriteContext ctx =
      make_context(env, out, st, layer_names, fsm_name, hierarchy, force_flattening);
  // Must be set before the first name is written; from then on the null tests in the writers
  // choose the anonymised form. The anonymiser stays with the caller and keeps the names it was
  // given during the write.
  ctx.anonymizer = anonymizer;
  {
    CompileWriteSession session(ctx, opt_is_daggifier_enabled(OptsHandler_get_instance(ctx.env)));
    compile_write_count_model(ctx);
    // Annotations are switched off here, and predicates, mirrors and the synthesis, KLTL and
    // pattern problems are left out of the anonymised output.
    write_fsm_part(ctx, nullptr, false, "Obfuscated and flattened FSM model");
    write_specs_part(ctx);
    compile_write_dag_tail(ctx);
    // The map goes to the output stream of the environment and not into the written model, which
    // would otherwise reveal the original names. It is printed after the tail, once all names have
    // been mapped.
    if (print_map && !NodeAnonymizerBase_is_map_empty(anonymizer))
      NodeAnonymizerBase_print_map(anonymizer, StreamMgr_get_output_stream(TesselEnv_streams(env)));
    compile_write_dag_statistics(ctx);
  }
}

// Prints an array body as a bracketed list: [[1, 2], 3] comes out as "[ [ 1, 2 ], 3 ]". Any other
// body, Nil included, goes straight to the printer.
void Compile_print_array_define(TesselEnv_ptr env, FILE* out, node_ptr body) {
  MasterPrinter_ptr wff = TesselEnv_wff_printer(env);
  if (body == Nil || node_get_type(body) != ARRAY_DEF) {
    print_node(wff, out, body);
    return;
  }
  // Nested arrays with an explicit stack of the element lists still open.
  std::vector<node_ptr> open{car(body)};
  std::fputs("[ ", out);
  while (!open.empty()) {
    node_ptr rest = open.back();
    // The innermost open list is used up, so its bracket is closed. A comma follows if the
    // enclosing list has more elements; this covers nested arrays, while plain elements write
    // their own comma below.
    if (rest == Nil) {
      std::fputs(" ]", out);
      open.pop_back();
      if (!open.empty() && open.back() != Nil) std::fputs(", ", out);
      continue;
    }
    node_ptr e = car(rest);
    // The enclosing list is advanced before the nested one is opened, so that closing the nested
    // one finds the remaining elements on top.
    open.back() = cdr(rest);
    if (e != Nil && node_get_type(e) == ARRAY_DEF) {
      std::fputs("[ ", out);
      open.push_back(car(e));
      continue;
    }
    print_node(wff, out, e);
    if (cdr(rest) != Nil) std::fputs(", ", out);
  }
}

// Takes apart both AND nodes and list cells, so one function serves conjunctions and specification
// lists. Nil parts vanish and duplicates are kept; Nil as the whole input gives an empty vector.
std::vector<node_ptr> compile_write_conjuncts(node_ptr expr) {
  std::vector<node_ptr> out;
  std::vector<node_ptr> todo{expr};
  while (!todo.empty()) {
    node_ptr e = todo.back();
    todo.pop_back();
    if (e == Nil) continue;
    if (node_get_type(e) == AND || node_get_type(e) == CONS) {
      // The right part is pushed first so that the left one is popped first, which keeps the
      // written order: a & (b & c) gives a, b, c.
      todo.push_back(cdr(e));
      todo.push_back(car(e));
      continue;
    }
    out.push_back(e);
  }
  return out;
}
