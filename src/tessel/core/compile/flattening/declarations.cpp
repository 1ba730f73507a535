// Declaring the symbols of an instantiated module: written types become
// symbol types (widths and bounds resolved as constant expressions,
// enumeration and range values declared as constants, element types
// checked), and variables, functions and array defines are entered into a
// layer with all the elements of arrays.
#include "tessel/core/compile/flattening/declarations.h"

#include "tessel/core/compile/FlatHierarchy.h"
#include "tessel/core/compile/flattening/MasterCompileFlattener.h"
#include "tessel/core/compile/flattening/flattening.h"
#include "tessel/core/compile/symb_table/NFunction.h"
#include "tessel/core/compile/symb_table/ResolveSymbol.h"
#include "tessel/core/compile/symb_table/SymbLayer.h"
#include "tessel/core/compile/symb_table/SymbTable.h"
#include "tessel/core/compile/symb_table/SymbType.h"
#include "tessel/core/node/IntegerConstant.h"
#include "tessel/core/node/NodeMgr.h"
#include "tessel/core/node/normalizers/MasterNormalizer.h"
#include "tessel/core/node/printers/MasterPrinter.h"
#include "tessel/core/opt/opt.h"
#include "tessel/core/utils/ErrorMgr.h"
#include "tessel/core/utils/StreamMgr.h"
#include "tessel/core/utils/TesselEnv.h"
#include "tessel/core/utils/TesselEnvServices.h"
#include "tessel/core/utils/UStringMgr.h"
#include "tessel/core/utils/WordNumber.h"
#include "tessel/core/utils/WordNumberMgr.h"
#include "tessel/core/utils/error_stops.h"
#include "tessel/core/utils/parser_lineno.h"

#include <cstdint>
#include <string_view>
#include <vector>

namespace {

// Turns a written type node into a symbol type, then enters a name of that type into a layer.
// Compile_InstantiateType recurses into element, argument and return types and hands the caller a
// type it owns; Compile_DeclareVariable takes such a type over and passes it to the layer, or
// destroys it. Arrays are handled by recursion on names of the form ARRAY(name, index), so nested
// arrays need no separate code. Sizes are compared with the expansion limit while the type is
// built, before elements are declared from it. Errors unwind, so a type held at that moment must
// already be freed or guarded, and tessel_yylineno must point at the culprit.
TesselEnv_ptr env_of(SymbTable_ptr st) {
  return SymbTable_get_environment(st);
}
// Accepts Nil, for which it answers false, so callers can test the result of a resolution without
// a separate check.
bool is_type(node_ptr e, int t) {
  return e != Nil && node_get_type(e) == t;
}

// A width or a bound evaluated as a constant expression in the context.
node_ptr resolve(SymbTable_ptr st, node_ptr e, node_ptr context) {
  TesselEnv_ptr env = env_of(st);
  // With a flattener registered in the environment the whole expression is flattened by it;
  // without one, the expression is just looked up as a number.
  if (TesselEnv_has_value(env, ENV_FLATTENER))
    return compile_flatten_resolve_expr(TesselEnv_flattener(env), st, e, context);
  node_ptr n = CompileFlatten_resolve_number(st, e, context);
  // An expression that gives no number comes back as it was, so the caller sees a node of another
  // kind and reports it in its own words.
  return n != Nil ? n : e;
}

bool is_word_constant(node_ptr e) {
  return is_type(e, NUMBER_UNSIGNED_WORD) || is_type(e, NUMBER_SIGNED_WORD);
}

// Matches exactly DOT(Nil, atom) with this atom text, which is a top-level name. The SCALAR case
// lets the values of this one variable contain dots.
bool is_process_selector(node_ptr name) {
  if (!is_type(name, DOT) || car(name) != Nil || !is_type(cdr(name), ATOM)) return false;
  const char* s = UStringMgr_get_string_text(static_cast<string_ptr>(cdr(name)->left.strtype));
  return s != nullptr && std::string_view(s) == "_process_selector_";
}

bool allowed_function_type(SymbType_ptr t) {
  return SymbType_is_boolean(t) || SymbType_is_integer(t) || SymbType_is_real(t) ||
         SymbType_is_word(t);
}

// Prints one report between the start and finish calls; the finish call unwinds, so a caller does
// not go on to its next check.
void function_type_error(TesselEnv_ptr env, node_ptr name, const char* what) {
  ErrorMgr_ptr em = TesselEnv_errors(env);
  ErrorMgr_start_parsing_err(em);
  StreamMgr_nprint_error(TesselEnv_streams(env), TesselEnv_wff_printer(env),
                         "Declaration of function '%N':\n", name);
  // The text goes through "%s", so a percent sign in it would not be read as a format.
  StreamMgr_print_error(TesselEnv_streams(env), "%s", what);
  ErrorMgr_finish_parsing_err(em);
}

// The shared instance of a type made here, which is destroyed: word and
// integer indexed arrays do not own their element types.
SymbType_ptr shared_element(SymbType_ptr made) {
  // The shared instance is derived from the type passed in, so it must be fetched before that type
  // is destroyed. Callers must not use their own pointer afterwards.
  SymbType_ptr shared = SymbType_make_memory_shared(made);
  SymbType_destroy(made);
  return shared;
}

// The checks shared by variables and functions: a top-level name that is a
// constant is ambiguous; a name the layer refuses is a shadowed parameter or
// a redefinition.
node_ptr checked_var_name(SymbTable_ptr st, SymbLayer_ptr layer, node_ptr name, node_ptr context) {
  ErrorMgr_ptr em = TesselEnv_errors(env_of(st));
  node_ptr resolved = ResolveSymbol_get_resolved_name(SymbTable_resolve_symbol(st, name, context));
  // Variables are entered under DOT(Nil, atom) but constants under the bare atom, so the layer's
  // test of the dotted name alone would not show this clash. The bare atom in cdr is therefore
  // tested separately.
  if (is_type(resolved, DOT) && car(resolved) == Nil &&
      !SymbLayer_can_declare_constant(layer, cdr(resolved)))
    ErrorMgr_error_ambiguous(em, name);
  if (!SymbLayer_can_declare_var(layer, resolved)) {
    // The parameter test comes first because either error unwinds: a name that hides a parameter
    // gets the more exact message, and the rest count as redefinitions.
    if (SymbTable_is_symbol_parameter(st, resolved)) ErrorMgr_error_shadowing(em, resolved);
    ErrorMgr_error_redefining(em, resolved);
  }
  return resolved;
}

// The number of elements an array type expands to; 1 for any other type.
std::int64_t element_count(SymbType_ptr t) {
  std::int64_t n = 1;
  // Multiplies the sizes of the nested dimensions: array 0..3 of array 1..2 gives 4 * 2 = 8. The
  // subtraction is done in 64 bits because the distance between two int bounds may not fit an int.
  for (; SymbType_is_array(t); t = SymbType_get_array_subtype(t))
    n *= std::int64_t{SymbType_get_array_upper_bound(t)} - SymbType_get_array_lower_bound(t) + 1;
  return n;
}

// Refuses an array of `count` elements of `element` beyond expansion_limit,
// before its elements are declared one by one. Each factor is within the
// limit (an int), so the product fits.
void check_array_size(TesselEnv_ptr env, node_ptr name, node_ptr type, std::int64_t count,
                      SymbType_ptr element) {
  // With a limit of 1000, 200 elements that are themselves arrays of 6 make 1200 and are refused,
  // although both dimensions pass when taken alone.
  const std::int64_t elements = count * element_count(element);
  const int limit = get_expansion_limit(OptsHandler_get_instance(env));
  if (elements <= limit) return;
  // The caller still owns the element type here and the error below does not return, so it is
  // freed first.
  SymbType_destroy(element);
  // The report points at the line of the array type, since building the element type may have left
  // the current line elsewhere.
  tessel_yylineno = node_get_lineno(type);
  ErrorMgr_error_array_too_large(TesselEnv_errors(env), name, elements, limit);
}

} // namespace

// Reads a NUMBER directly and a word constant by its unsigned value, narrowed to int. Other nodes
// stop the program, so the kind must be tested beforehand, as the array bounds are.
int compile_flatten_get_int(node_ptr value) {
  if (is_type(value, NUMBER)) return node_get_int(value);
  if (is_word_constant(value))
    return static_cast<int>(
        WordNumber_get_unsigned_value(static_cast<WordNumber_ptr>(value->left.wntype)));
  error_unreachable_code_at(__FILE__, __LINE__, "compile_flatten_get_int");
}

node_ptr CompileFlatten_expand_range(TesselEnv_ptr env, int lo, int hi) {
  NodeMgr_ptr nm = TesselEnv_nodes(env);
  node_ptr list = Nil;
  // Counting down and adding at the front gives ascending order: 2..4 grows as (4), (3 4), (2 3
  // 4). The 64-bit counter can step below the smallest int, so the loop also ends when lo is that
  // value.
  for (std::int64_t i = hi; i >= lo; --i)
    list = NodeMgr_find_node(
        nm, CONS, NodeMgr_find_node(nm, NUMBER, NODE_FROM_INT(static_cast<int>(i)), Nil), list);
  return list;
}

node_ptr CompileFlatten_normalise_value_list(TesselEnv_ptr env, node_ptr list) {
  NodeMgr_ptr nm = TesselEnv_nodes(env);
  auto* norm = TesselEnv_normalizer(env);
  node_ptr result = Nil;
  // Elements are pushed at the front, so (c b a) becomes (a b c). Each new cell takes the source
  // line of the cell it replaces.
  for (node_ptr l = list; l != Nil; l = cdr(l))
    result = NodeMgr_new_lined_node(nm, CONS, MasterNormalizer_normalize_node(norm, car(l)), result,
                                    node_get_lineno(l));
  return result;
}

void compile_declare_constants(SymbTable_ptr st, SymbLayer_ptr layer, node_ptr list) {
  TesselEnv_ptr env = env_of(st);
  for (node_ptr l = list; l != Nil; l = cdr(l)) {
    node_ptr v = car(l);
    // A dotted value is resolved at top level through the symbol table; a plain value is turned
    // into the atom under which the layer stores constants.
    node_ptr name = is_type(v, DOT)
                        ? ResolveSymbol_get_resolved_name(SymbTable_resolve_symbol(st, v, Nil))
                        : NodeMgr_find_atom(TesselEnv_nodes(env), v);
    // A value can occur in several types: after 0..3, the range 2..5 declares 4 and 5 and passes
    // over 2 and 3, which are already constants. A name known as something else falls to the
    // redefinition error.
    if (SymbLayer_can_declare_constant(layer, name) && !SymbTable_is_symbol_declared(st, name))
      SymbLayer_declare_constant(layer, name);
    else if (!SymbTable_is_symbol_constant(st, name))
      ErrorMgr_error_redefining(TesselEnv_errors(env), name);
  }
}

// Dispatches on the node kind and recurses for component types. Constants are declared as a side
// effect, even if the resulting type is later discarded. The name serves the messages and the
// process selector test; it is not declared here.
SymbType_ptr Compile_InstantiateType(SymbTable_ptr st, SymbLayer_ptr layer, node_ptr name,
                                     node_ptr type, node_ptr context) {
  TesselEnv_ptr env = env_of(st);
  NodeMgr_ptr nm = TesselEnv_nodes(env);
  ErrorMgr_ptr em = TesselEnv_errors(env);
  // Located at the type for its errors; the caller's line is restored after.
  ParserLineScope line(node_get_lineno(type));
  // The wrapper is removed after its line has been taken for error reports; the type inside
  // decides the case.
  if (is_type(type, NON_CONTINUOUS)) type = car(type);
  switch (node_get_type(type)) {
  case BOOLEAN:
    return SymbType_create(env, SYMB_TYPE_BOOLEAN, Nil);
  case INTEGER:
    return SymbType_create(env, SYMB_TYPE_INTEGER, Nil);
  case REAL:
    return SymbType_create(env, SYMB_TYPE_REAL, Nil);
  case CONTINUOUS:
    return SymbType_create(env, SYMB_TYPE_CONTINUOUS, Nil);
  case CLOCK:
    return SymbType_create(env, SYMB_TYPE_CLOCK, Nil);
  case SCALAR: {
    node_ptr values = CompileFlatten_normalise_value_list(env, car(type));
    for (node_ptr l = values; l != Nil; l = cdr(l)) {
      node_ptr v = car(l);
      // A dotted value is an error except in the process selector, whose values may be dotted
      // names.
      if (is_type(v, DOT) && !is_process_selector(name)) {
        tessel_yylineno = node_get_lineno(v);
        ErrorMgr_rpterr(em, "unexpected \".\" in a costant name \n");
      }
      // The Boolean literals have their own meaning in expressions, so they cannot also name
      // values of an enumeration.
      if (is_type(v, TRUEEXP) || is_type(v, FALSEEXP)) ErrorMgr_error_invalid_enum_value(em, v);
    }
    // Declaring waits until the loop has passed the whole list, so a value refused there leaves no
    // constants of this enumeration behind.
    compile_declare_constants(st, layer, values);
    return SymbType_create(env, SYMB_TYPE_ENUM, values);
  }
  case TWODOTS: {
    node_ptr lo = resolve(st, car(type), context);
    node_ptr hi = resolve(st, cdr(type), context);
    // Both bounds must be plain NUMBERs. A word constant, accepted as an array bound below, is
    // refused here as an invalid subrange.
    if (is_type(lo, NUMBER) && is_type(hi, NUMBER)) {
      const int l = node_get_int(lo), h = node_get_int(hi);
      // Equal bounds are allowed and give a range of one value.
      if (h < l) ErrorMgr_error_empty_range(em, name, l, h);
      const int limit = get_expansion_limit(OptsHandler_get_instance(env));
      // The size is worked out in 64 bits, as h - l + 1 can overflow an int. With a limit of 10,
      // 1..10 passes and 1..11 is refused.
      if (std::int64_t{h} - l + 1 > limit) ErrorMgr_error_range_too_large(em, name, l, h, limit);
      // The list holds one node per value, so it is built after the size check. A range is from
      // here on an enumeration of its numbers.
      node_ptr values = CompileFlatten_expand_range(env, l, h);
      compile_declare_constants(st, layer, values);
      return SymbType_create(env, SYMB_TYPE_ENUM, values);
    }
    // Resolving the bounds can move the current line, so it is set back to the type before
    // reporting.
    tessel_yylineno = node_get_lineno(type);
    ErrorMgr_error_invalid_subrange(em, type);
  }
  case UNSIGNED_WORD:
  case SIGNED_WORD: {
    node_ptr w = resolve(st, car(type), context);
    // The Boolean encoding of a word has one variable per bit: a width past
    // 32 bits is past every limit.
    const int limit = get_expansion_limit(OptsHandler_get_instance(env));
    // A width too big for an int is tested before the NUMBER check, so that it is reported as too
    // large with its full text. A negative one is left to the tests that follow.
    if (w != Nil && Node_is_big_integer(w) && Node_integer_text(w)[0] != '-')
      ErrorMgr_error_word_too_large(em, name, Node_integer_text(w).c_str(), limit);
    if (!is_type(w, NUMBER)) ErrorMgr_error_not_constant_width_of_word_type(em, name);
    if (node_get_int(w) > limit)
      ErrorMgr_error_word_too_large(em, name, std::to_string(node_get_int(w)).c_str(), limit);
    // The resolved width node is stored, not the written expression, so the type carries a
    // constant even when the model names the width symbolically.
    return SymbType_create(
        env, node_get_type(type) == UNSIGNED_WORD ? SYMB_TYPE_UNSIGNED_WORD : SYMB_TYPE_SIGNED_WORD,
        w);
  }
  case ARRAY_TYPE: {
    node_ptr range = car(type);
    int bounds[2];
    // The first pass reads the lower bound and the second the upper one, with the same checks for
    // both.
    for (int k = 0; k < 2; ++k) {
      node_ptr written = k == 0 ? car(range) : cdr(range);
      node_ptr b = resolve(st, written, context);
      // Word constants are accepted beside numbers, and compile_flatten_get_int turns either kind
      // into an int.
      if (!is_type(b, NUMBER) && !is_word_constant(b)) {
        StreamMgr_nprint_error(TesselEnv_streams(env), TesselEnv_wff_printer(env),
                               "Unexpected value at token '%N'\n", b);
        // The bound as written carries the useful line; the resolved node b may come from
        // elsewhere.
        tessel_yylineno = node_get_lineno(written);
        ErrorMgr_error_expected_number(em);
      }
      bounds[k] = compile_flatten_get_int(b);
    }
    // Equal bounds are a valid array of one element; a smaller upper bound is refused.
    if (bounds[1] < bounds[0]) {
      StreamMgr_nprint_error(TesselEnv_streams(env), TesselEnv_wff_printer(env),
                             "Unexpected empty array index range for variable '%N': %d..%d", name,
                             bounds[0], bounds[1]);
      tessel_yylineno = node_get_lineno(cdr(range));
      ErrorMgr_rpterr(em, "Lower bound must be lower or equal to the upper bound.");
    }
    // The element type is built once for the whole array, under the name of its first element: for
    // x with bounds 2..5, messages about it speak of x[2].
    node_ptr elem_name = NodeMgr_find_node(
        nm, ARRAY, name, NodeMgr_find_node(nm, NUMBER, NODE_FROM_INT(bounds[0]), Nil));
    SymbType_ptr sub = Compile_InstantiateType(st, layer, elem_name, cdr(type), context);
    // Runs after the element type is built, so inner arrays have passed their own check and their
    // element count can be multiplied in. For 0..3 the count is 4.
    check_array_size(env, name, type, std::int64_t{bounds[1]} - bounds[0] + 1, sub);
    return SymbType_create_array(sub, bounds[0], bounds[1]);
  }
  case WORDARRAY_TYPE: {
    node_ptr w = resolve(st, car(type), context);
    if (!is_type(w, NUMBER)) ErrorMgr_error_not_constant_width_of_word_array_type(em, name);
    SymbType_ptr sub = Compile_InstantiateType(st, layer, NodeMgr_find_node(nm, WORDARRAY, name, w),
                                               cdr(type), context);
    // An enumeration as element type forces expansion even when the option is off.
    if (opt_expand_wordarrays(OptsHandler_get_instance(env)) || SymbType_is_enum(sub)) {
      // The element type is built again because messages should name an ARRAY element instead of a
      // WORDARRAY one. Enumeration values declared the first time are already constants and are
      // passed over the second time.
      SymbType_destroy(sub);
      sub = Compile_InstantiateType(st, layer, NodeMgr_find_node(nm, ARRAY, name, w), cdr(type),
                                    context);
      const int width = node_get_int(w);
      auto* words = TesselEnv_words(env);
      // The highest index: width 4 gives 15. From width 32 up the low 32 bits are all ones and
      // become -1, and a width outside 1..63 gives 0, so both fail the next test.
      const std::int32_t m =
          width >= 1 && width <= 63
              ? static_cast<std::int32_t>(static_cast<std::uint32_t>(
                    WordNumber_get_unsigned_value(WordNumberMgr_max_unsigned_value(words, width))))
              : 0;
      // Width 31 still passes, with m = 2147483647, but its 2147483648 elements exceed any int
      // limit, so check_array_size refuses it.
      if (m <= 0 || width > 31) {
        // The error does not return, so the element type is freed before it.
        SymbType_destroy(sub);
        ErrorMgr_rpterr(em,
                        "Size of wordarray too large: %d bits\nMaximum allowed value for "
                        "expansion is %d bits (0-2^31)",
                        width, 31);
      }
      // One is added in 64 bits, because m may be the largest int.
      check_array_size(env, name, type, std::int64_t{m} + 1, sub);
      return SymbType_create_array(sub, 0, m);
    }
    // The body pairs the index width with the shared element type; sub itself is gone after
    // shared_element returns.
    return SymbType_create(env, SYMB_TYPE_WORDARRAY,
                           NodeMgr_cons(nm, w, NODE_PTR(shared_element(sub))));
  }
  case INTARRAY_TYPE: {
    // The node has no index part, so car holds the element type and also stands as the index in
    // the element's name.
    SymbType_ptr sub = Compile_InstantiateType(
        st, layer, NodeMgr_find_node(nm, INTARRAY, name, car(type)), car(type), context);
    // An unbounded array cannot be expanded into elements, so enumerations and ranges, which force
    // expansion for word arrays, are refused here.
    if (SymbType_is_enum(sub)) {
      SymbType_destroy(sub);
      StreamMgr_nprint_error(TesselEnv_streams(env), TesselEnv_wff_printer(env),
                             "Enum/Range as element type for unbounded arrays not supported '%N",
                             type);
      StreamMgr_print_error(TesselEnv_streams(env), "'\n");
      ErrorMgr_error_not_supported_feature(em, "");
    }
    return SymbType_create(env, SYMB_TYPE_INTARRAY,
                           NodeMgr_cons(nm, NODE_PTR(shared_element(sub)), Nil));
  }
  case NFUNCTION_TYPE: {
    // The types made here are ours (the function keeps copies), also when an
    // error in a later argument type unwinds through here.
    struct Types {
      SymbType_ptr ret = nullptr;
      std::vector<SymbType_ptr> args;
      ~Types() {
        if (ret != nullptr) SymbType_destroy(ret);
        for (SymbType_ptr a : args)
          SymbType_destroy(a);
      }
    } types;
    // The return type is in cdr and the list of argument types in car. The result is stored in the
    // guard at once, so a failing argument type finds it there.
    types.ret = Compile_InstantiateType(st, layer, name, cdr(type), context);
    SymbType_ptr ret = types.ret;
    std::vector<SymbType_ptr>& args = types.args;
    // Appending keeps the arguments in list order, which is the order the function is created
    // with.
    for (node_ptr l = car(type); l != Nil; l = cdr(l))
      args.push_back(Compile_InstantiateType(st, layer, name, car(l), context));
    auto refuse = [&](const char* what) { function_type_error(env, name, what); };
    // The kinds are checked after the component types are built; the return type goes first, so it
    // is the one reported when several are wrong.
    if (!allowed_function_type(ret))
      refuse("Error: Currently allowed return types are boolean, integer, real and "
             "(un)signed words\n");
    for (SymbType_ptr a : args)
      if (!allowed_function_type(a))
        refuse("Error: Currently allowed arguments types are boolean, integer, real "
               "and (un)signed words\n");
    NFunction_ptr f =
        NFunction_create_uninterpreted(static_cast<int>(args.size()), args.data(), ret);
    return SymbType_create_nfunction(env, f);
  }
  default:
    ErrorMgr_internal_error(em, "Compile_InstantiateType: type = %d", node_get_type(type));
  }
}

bool Compile_DeclareVariable(SymbTable_ptr st, SymbLayer_ptr layer, node_ptr name,
                             SymbType_ptr type, node_ptr context, int kind) {
  TesselEnv_ptr env = env_of(st);
  NodeMgr_ptr nm = TesselEnv_nodes(env);
  // The type is ours: a refused name (the error unwinds) frees it.
  struct OwnedType {
    SymbType_ptr type;
    ~OwnedType() {
      if (type != nullptr) SymbType_destroy(type);
    }
  } owned{type};
  node_ptr resolved = checked_var_name(st, layer, name, context);
  // The name is accepted, so the guard lets go. From here each path must hand the type to the
  // layer or destroy it itself.
  owned.type = nullptr;
  const int tag = SymbType_get_tag(type);
  // Unless the option keeps such variables, one with a single possible value becomes a define: a
  // variable of type 3..3 is stored as the define 3.
  if (tag == SYMB_TYPE_ENUM && !opt_keep_single_value_vars(OptsHandler_get_instance(env))) {
    node_ptr values = SymbType_get_enum_type_values(type);
    if (values != Nil && cdr(values) == Nil) {
      // The value comes from the type's own list, so the define is made before the type is
      // destroyed.
      SymbLayer_declare_define(layer, resolved, context, car(values));
      SymbType_destroy(type);
      StreamMgr_nprint_error(TesselEnv_streams(env), TesselEnv_wff_printer(env),
                             "WARNING: single-value variable '%N' has been stored as a constant\n",
                             name);
      return false;
    }
  }
  if (tag == SYMB_TYPE_WORDARRAY && opt_expand_wordarrays(OptsHandler_get_instance(env))) {
    // The layer holds the type from here on. The loop still reads it, and gives each element its
    // own copy because each declaration takes over the type it receives.
    SymbLayer_declare_variable_array(layer, resolved, type);
    const int aw = SymbType_get_wordarray_awidth(type);
    auto* words = TesselEnv_words(env);
    const std::uint64_t top =
        WordNumber_get_unsigned_value(WordNumberMgr_max_unsigned_value(words, aw));
    // Declares one element per index value: an index width of 2 gives top = 3 and four elements,
    // named by word constants of that width.
    for (std::uint64_t i = 0; i <= top; ++i) {
      node_ptr k =
          NodeMgr_find_node(nm, NUMBER_UNSIGNED_WORD,
                            NODE_PTR(WordNumberMgr_integer_to_word_number(words, i, aw)), Nil);
      // The written name is passed on, not the resolved one, because the recursive call resolves
      // the element's name in the same context.
      Compile_DeclareVariable(st, layer, NodeMgr_find_node(nm, ARRAY, name, k),
                              SymbType_copy(SymbType_get_wordarray_subtype(type)), context, kind);
    }
    return true;
  }
  if (tag == SYMB_TYPE_ARRAY) {
    SymbLayer_declare_variable_array(layer, resolved, type);
    const int lo = SymbType_get_array_lower_bound(type), hi = SymbType_get_array_upper_bound(type);
    // The 64-bit counter can step past the largest int, so the loop ends even when hi has that
    // value.
    for (std::int64_t i = lo; i <= hi; ++i) {
      node_ptr k = NodeMgr_find_node(nm, NUMBER, NODE_FROM_INT(static_cast<int>(i)), Nil);
      // The index itself must be known as a constant. It may be one already, from another array or
      // a range, and is then left alone.
      if (SymbLayer_can_declare_constant(layer, k)) SymbLayer_declare_constant(layer, k);
      // An array 0..1 of array 0..2 declares two inner arrays and six plain variables this way.
      // The result is ignored: elements stored as defines do not change the answer for the array.
      Compile_DeclareVariable(st, layer, NodeMgr_find_node(nm, ARRAY, name, k),
                              SymbType_copy(SymbType_get_array_subtype(type)), context, kind);
    }
    return true;
  }
  // Arrays have been dealt with above; function and set types, and tags outside the range, cannot
  // be plain variables and stop the program.
  if (tag < SYMB_TYPE_BOOLEAN || tag > SYMB_TYPE_INTARRAY || tag == SYMB_TYPE_NFUNCTION ||
      (tag >= SYMB_TYPE_SET_BOOL && tag <= SYMB_TYPE_SET_INT_SYMB))
    error_unreachable_code_at(__FILE__, __LINE__, "Compile_DeclareVariable");
  switch (kind) {
  case 0:
    SymbLayer_declare_state_var(layer, resolved, type);
    break;
  case 1:
    SymbLayer_declare_frozen_var(layer, resolved, type);
    break;
  case 2:
    SymbLayer_declare_input_var(layer, resolved, type);
    break;
  default:
    error_unreachable_code_at(__FILE__, __LINE__, "Compile_DeclareVariable");
  }
  return true;
}

bool Compile_DeclareFunction(SymbTable_ptr st, SymbLayer_ptr layer, node_ptr name,
                             SymbType_ptr type, node_ptr context, int kind) {
  node_ptr resolved = checked_var_name(st, layer, name, context);
  // Functions are tested under the bare name without its context, so a clash there is reported as
  // ambiguous.
  if (!SymbLayer_can_declare_function(layer, cdr(resolved)))
    ErrorMgr_error_ambiguous(TesselEnv_errors(env_of(st)), name);
  // The null test comes after the name checks, so a bad name is reported even when there is no
  // type to declare.
  if (type == nullptr) return false;
  if (kind != 1) error_unreachable_code_at(__FILE__, __LINE__, "Compile_DeclareFunction");
  SymbLayer_declare_function(layer, name, context, type);
  return true;
}

void compile_declare_array_define(SymbTable_ptr st, SymbLayer_ptr layer, node_ptr name,
                                  node_ptr context, node_ptr body) {
  NodeMgr_ptr nm = TesselEnv_nodes(env_of(st));
  if (!SymbLayer_can_declare_define(layer, name))
    ErrorMgr_error_redefining(TesselEnv_errors(env_of(st)), name);
  // A body that is not an array literal ends the recursion as an ordinary define.
  if (!is_type(body, ARRAY_DEF)) {
    SymbLayer_declare_define(layer, name, context, body);
    return;
  }
  // The whole array is entered with its full body first, then each element separately. For x =
  // [[p, q], [r, s]] this gives x, x[0], x[0][0] = p, x[0][1] = q and so on.
  SymbLayer_declare_array_define(layer, name, context, body);
  int i = 0;
  // The index is the position in the list, from 0. The recursive call repeats the redefinition
  // check for the element's name.
  for (node_ptr l = car(body); l != Nil; l = cdr(l), ++i)
    compile_declare_array_define(
        st, layer,
        NodeMgr_find_node(nm, ARRAY, name, NodeMgr_find_node(nm, NUMBER, NODE_FROM_INT(i), Nil)),
        context, car(l));
}

void compile_add_array_element_vars(node_ptr name, SymbType_ptr type, FlatHierarchy_ptr fh) {
  NodeMgr_ptr nm = TesselEnv_nodes(type->environment);
  SymbType_ptr sub = SymbType_get_array_subtype(type);
  const int lo = SymbType_get_array_lower_bound(type), hi = SymbType_get_array_upper_bound(type);
  for (std::int64_t i = lo; i <= hi; ++i) {
    node_ptr elem = NodeMgr_find_node(
        nm, ARRAY, name, NodeMgr_find_node(nm, NUMBER, NODE_FROM_INT(static_cast<int>(i)), Nil));
    // Inner arrays are descended into and not added themselves: array 0..1 of array 1..2 adds
    // x[0][1], x[0][2], x[1][1] and x[1][2].
    if (SymbType_is_array(sub))
      compile_add_array_element_vars(elem, sub, fh);
    else
      FlatHierarchy_add_var(fh, elem);
  }
}
