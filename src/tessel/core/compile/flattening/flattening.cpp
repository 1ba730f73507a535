// The flattening package: its start and stop (the master flattener with the
// core walker under "+=_flattener"), the protected entry points that add the
// "in definition of" trail to errors, constant resolution, chains of
// defines, and the rewriting of word-to-integer casts. Callers that run
// before the package is started (unit tests of lower packages, the type
// checker on its own) get a master made for the call.
#include "tessel/core/compile/flattening/flattening.h"

#include "tessel/core/utils/TesselEnv.h"
#include "tessel/core/utils/TesselEnvServices.h"
#include "tessel/core/compile/flattening/FlattenerCore.h"
#include "tessel/core/compile/flattening/MasterCompileFlattener.h"
#include "tessel/core/compile/symb_table/ResolveSymbol.h"
#include "tessel/core/compile/symb_table/SymbTable.h"
#include "tessel/core/compile/symb_table/SymbType.h"
#include "tessel/core/compile/type_checking/TypeChecker.h"
#include "tessel/core/node/NodeMgr.h"
#include "tessel/core/node/NodeType.h"
#include "tessel/core/node/printers/MasterPrinter.h"
#include "tessel/core/opt/opt.h"
#include "tessel/core/utils/parser_lineno.h"
#include "tessel/core/utils/ErrorMgr.h"
#include "tessel/core/utils/Logger.h"
#include "tessel/core/utils/StreamMgr.h"
#include "tessel/core/utils/WordNumber.h"
#include "tessel/core/utils/WordNumberMgr.h"
#include "libs/dd/util/util.h"
#include "tessel/core/compile/ExprMgr.h"

#include <cstdint>
#include <string>

namespace {

// Turns expressions into qualified form, or into the constants, chain ends and integer expressions
// derived from them, by handing the walking to a master flattener and working around its results.
// The two flattening entry points share one guarded path that differs only in its mode, while
// constant and definition lookups call the master directly under the caller's own recovery point.
// Each of these borrows the environment's master when one is stored there and otherwise builds one
// that dies with the call. Flattened define bodies live in a hash of the symbol table, so they
// outlast such a temporary master. The chain walker runs its own loop over the symbol table and
// falls back on flattening for whatever is not a plain name.
MasterCompileFlattener_ptr make_master(TesselEnv_ptr env) {
  MasterCompileFlattener_ptr m = MasterCompileFlattener_create(env);
  MasterNodeWalker_register_walker(m, FlattenerCore_create(env, "Flattener core"));
  return m;
}

// The package's master, or one made for the duration of a call.
class MasterHolder {
public:
  // A borrowed master leaves own_ null, while a master made here is held in both pointers. The
  // destructor looks only at own_, so the environment's master is never destroyed by a holder.
  explicit MasterHolder(TesselEnv_ptr env) {
    if (TesselEnv_has_value(env, ENV_FLATTENER))
      master_ = TesselEnv_flattener(env);
    else
      own_ = master_ = make_master(env);
  }
  ~MasterHolder() {
    if (own_ != nullptr) MasterCompileFlattener_destroy(own_);
  }
  // A copy would carry the same own_ pointer, and the master would be destroyed twice.
  MasterHolder(const MasterHolder&) = delete;
  MasterHolder& operator=(const MasterHolder&) = delete;
  MasterCompileFlattener_ptr get() const { return master_; }

private:
  MasterCompileFlattener_ptr master_ = nullptr;
  MasterCompileFlattener_ptr own_ = nullptr;
};

// Flattening under a recovery point of its own: an error inside is ended
// again at the caller's point, with the trail of the defines being expanded.
node_ptr protected_flatten(SymbTable_ptr st, node_ptr expr, node_ptr context, int mode) {
  if (expr == Nil) return Nil;
  TesselEnv_ptr env = SymbTable_get_environment(st);
  ErrorMgr_ptr em = TesselEnv_errors(env);
  MasterHolder master(env);
  ParserLineScope line;
  node_ptr result = Nil;
  // The result is assigned only if the flattening returns, so after a failure it is still Nil. The
  // nonzero code then makes the error end once more, this time at the recovery point outside this
  // call.
  const int failed = ErrorMgr_protect_keeping_trail(em, [&] {
    result = master_compile_flattener_flatten(
        master.get(), st, master_compile_flattener_get_def_hash(st), expr, context, mode);
  });
  if (failed != 0) ErrorMgr_finish_parsing_err(em);
  return result;
}

// Decides in the chain walker which nodes are looked up in the symbol table; any other kind, once
// NEXT and CONTEXT are dealt with, ends the chain.
bool is_name(node_ptr e) {
  const int t = node_get_type(e);
  return t == ATOM || t == DOT || t == ARRAY;
}

} // namespace

void FlatteningPkg_init(TesselEnv_ptr env) {
  if (opt_verbose_level_gt(OptsHandler_get_instance(env), 4))
    Logger_log(TesselEnv_logger(env),
               "Instantiating the Flattener instance within the given environment...\n");
  TesselEnv_set_value(env, ENV_FLATTENER, make_master(env));
}

void FlatteningPkg_quit(TesselEnv_ptr env) {
  // The master leaves the environment before it is destroyed, so a holder created afterwards
  // builds its own instead of borrowing a dead one.
  auto* master = MASTER_COMPILE_FLATTENER(TesselEnv_remove_value(env, ENV_FLATTENER));
  if (opt_verbose_level_gt(OptsHandler_get_instance(env), 4))
    Logger_log(TesselEnv_logger(env),
               "Clearing the Flattener instance in the given environment...\n");
  MasterCompileFlattener_destroy(master);
}

node_ptr Compile_FlattenSexp(SymbTable_ptr st, node_ptr expr, node_ptr context) {
  return protected_flatten(st, expr, context, 0);
}

node_ptr Compile_FlattenSexpExpandDefine(SymbTable_ptr st, node_ptr expr, node_ptr context) {
  return protected_flatten(st, expr, context, 1);
}

node_ptr CompileFlatten_resolve_number(SymbTable_ptr st, node_ptr expr, node_ptr context) {
  if (expr == Nil) return Nil;
  MasterHolder master(SymbTable_get_environment(st));
  // No recovery point is set here, so an error while resolving goes straight to the caller's. An
  // expression that resolves to something other than the three accepted constants, NUMBER_BIG
  // included, gives Nil rather than an error.
  node_ptr r = compile_flatten_resolve_expr(master.get(), st, expr, context);
  if (r == Nil) return Nil;
  const int t = node_get_type(r);
  return t == NUMBER || t == NUMBER_UNSIGNED_WORD || t == NUMBER_SIGNED_WORD ? r : Nil;
}

node_ptr CompileFlatten_resolve_integer(SymbTable_ptr st, node_ptr expr, node_ptr context) {
  if (expr == Nil) return Nil;
  MasterHolder master(SymbTable_get_environment(st));
  node_ptr r = compile_flatten_resolve_expr(master.get(), st, expr, context);
  if (r != Nil && node_get_type(r) == NUMBER_BIG) return r;
  // The context was used up by the first resolution, so the result goes on with Nil. A Nil result
  // passes through unchanged.
  return CompileFlatten_resolve_number(st, r, Nil);
}

node_ptr Flatten_GetDefinition(SymbTable_ptr st, node_ptr name, int mode) {
  MasterHolder master(SymbTable_get_environment(st));
  return MasterCompileFlattener_get_definition(master.get(), st, name, mode);
}

node_ptr Flatten_flat_define_body(SymbTable_ptr st, node_ptr name) {
  TypeChecker_ptr tc = SymbTable_get_type_checker(st);
  // The order matters: the type is asked for only once the checker is known to have handled the
  // name.
  if (SymbTable_get_define_context(st, name) != Nil ||
      !TypeChecker_is_expression_type_checked(tc, name, Nil) ||
      !SymbType_is_boolean(TypeChecker_get_expression_type(tc, name, Nil)))
    return Nil;
  node_ptr body = SymbTable_get_define_body(st, name);
  // A stack of nodes still to be examined. A connective takes one slot off and puts two back,
  // hence the room check before pushing; NOT replaces itself with one node and needs none.
  node_ptr todo[8];
  int n = 0, seen = 0;
  if (body == Nil) return Nil;
  todo[n++] = body;
  while (n > 0) {
    node_ptr e = todo[--n];
    // Names and constants count as well as operators. Four names joined by three connectives make
    // 7 nodes and pass; five names make 9 and are refused.
    if (++seen > 8) return Nil;
    if (NodeType_is_binary_connective(node_get_type(e))) {
      if (n + 2 > 8) return Nil;
      todo[n++] = car(e);
      todo[n++] = cdr(e);
      continue;
    }
    switch (node_get_type(e)) {
    case TRUEEXP:
    case FALSEEXP:
      break;
    case DOT:
      // Only a name directly under an empty qualifier is accepted. A bare ATOM, a deeper DOT or an
      // ARRAY still needs real flattening and gives Nil.
      if (car(e) != Nil || cdr(e) == Nil || node_get_type(cdr(e)) != ATOM) return Nil;
      break;
    case NOT:
      todo[n++] = car(e);
      break;
    default:
      return Nil;
    }
  }
  // This is the define's stored body node itself, not a rebuilt one.
  return body;
}

void Flatten_remove_symbol_info(TesselEnv_ptr env, node_ptr name) {
  if (TesselEnv_has_value(env, "compile_module_hash")) {
    auto* modules = static_cast<hash_ptr>(TesselEnv_get_value(env, "compile_module_hash"));
    // Storing Nil makes the entry read as absent, since find_assoc is compared with Nil. The test
    // beforehand keeps names that were never entered from gaining an empty entry.
    if (find_assoc(modules, name) != Nil) insert_assoc(modules, name, Nil);
  }
  if (!TesselEnv_has_value(env, ENV_SYMB_TABLE)) return;
  auto* st = TesselEnv_symb_table(env);
  if (st == nullptr) return;
  hash_ptr cache = master_compile_flattener_get_def_hash(st);
  if (find_assoc(cache, name) != Nil) insert_assoc(cache, name, Nil);
}

node_ptr CompileFlatten_resolve_define_chains(SymbTable_ptr st, node_ptr expr, node_ptr context) {
  return CompileFlatten_resolve_define_chains_through(st, expr, context, nullptr);
}

// Each round replaces expr, and the context when it changes, until something that cannot be
// followed is reached. With d1 := d2, d2 := next(v) and v a variable, the walk passes d1 and d2,
// notes the next, and returns next(v), which is stored for both defines.
node_ptr CompileFlatten_resolve_define_chains_through(SymbTable_ptr st, node_ptr expr,
                                                      node_ptr context, DefineChainEnds* ends) {
  TesselEnv_ptr env = SymbTable_get_environment(st);
  auto* em = TesselEnv_exprs(env);
  bool next = false;
  // The defines passed before any next: the end is the end of each of them.
  std::vector<node_ptr> passed;
  auto with_next = [&](node_ptr e) {
    e = next ? ExprMgr_next(em, e, st) : e;
    if (ends != nullptr)
      for (node_ptr d : passed)
        (*ends)[d] = e;
    return e;
  };
  while (true) {
    if (expr == Nil) return with_next(Nil);
    const int t = node_get_type(expr);
    if (t == NEXT) {
      next = true;
      expr = car(expr);
      continue;
    }
    // Flattening has already applied both the node's context and the outer one, so the walk
    // continues with Nil; keeping the old context would qualify the names again.
    if (t == CONTEXT) {
      expr = Compile_FlattenSexp(st, expr, context);
      context = Nil;
      continue;
    }
    if (!is_name(expr)) {
      if (context == Nil) return with_next(expr);
      // with_next reads the flag by reference. The next is wrapped around the expression before
      // flattening, so the flag must be cleared first or it would be applied a second time to the
      // result.
      const bool was_next = next;
      next = false; // only the ends are stored: the next is applied here
      node_ptr e =
          with_next(Compile_FlattenSexp(st, was_next ? ExprMgr_next(em, expr, st) : expr, context));
      return e;
    }
    ResolveSymbol_ptr rs = SymbTable_resolve_symbol(st, expr, context);
    node_ptr name = ResolveSymbol_get_resolved_name(rs);
    // A name the table cannot resolve is left to the flattener, whose errors carry the define
    // trail.
    if (ResolveSymbol_is_undefined(rs)) return with_next(Compile_FlattenSexp(st, expr, context));
    if (ResolveSymbol_is_constant(rs) || ResolveSymbol_is_var(rs) || ResolveSymbol_is_array(rs) ||
        ResolveSymbol_is_function(rs))
      return with_next(name);
    // An actual parameter has a context of its own, so expression and context change together.
    // Parameters are not added to passed; only defines get stored ends.
    if (ResolveSymbol_is_parameter(rs)) {
      expr = SymbTable_get_actual_parameter(st, name);
      context = SymbTable_get_actual_parameter_context(st, name);
      continue;
    }
    if (SymbTable_is_symbol_define(st, name)) {
      // A define met behind a next is neither looked up nor stored. For next(d) with d := v the
      // walk ends in next(v), while the end of d itself is v.
      if (ends != nullptr && !next) {
        auto known = ends->find(name);
        if (known != ends->end()) return with_next(known->second);
        passed.push_back(name);
      }
      expr = SymbTable_get_define_body(st, name);
      context = SymbTable_get_define_context(st, name);
      continue;
    }
    if (ResolveSymbol_is_array_def(rs)) return with_next(name);
    // Flattening may turn the element into another name, which is then followed in the empty
    // context. Getting the same node back means nothing more can be resolved, and stopping there
    // keeps the loop from repeating.
    if (t == ARRAY && !SymbTable_is_symbol_declared(st, name)) {
      node_ptr flat = Compile_FlattenSexp(st, expr, Nil);
      if (flat == expr) return with_next(flat);
      expr = flat;
      context = Nil;
      continue;
    }
    char* printed = sprint_node(TesselEnv_wff_printer(env), expr);
    // The text is copied and the buffer released ahead of the error, which must not return: the
    // loop would start again on the same name.
    const std::string text = printed != nullptr ? printed : "";
    FREE(printed);
    ErrorMgr_internal_error(TesselEnv_errors(env), "\nUnknown (%s) identifier : %s\n",
                            SymbTable_is_symbol_declared(st, name) ? "declared" : "undeclared",
                            text.c_str());
  }
}

node_ptr compile_flatten_rewrite_word_toint_cast(TesselEnv_ptr env, node_ptr expr,
                                                 SymbType_ptr type) {
  if (type == nullptr || !SymbType_is_word(type)) return Nil;
  NodeMgr_ptr nm = TesselEnv_nodes(env);
  auto* words = TesselEnv_words(env);
  const int w = SymbType_get_word_width(type);
  const bool is_signed = SymbType_is_signed_word(type);
  // Both limits leave at most 31 value bits, so the largest weight built below is 1 << 30 and fits
  // a 32-bit int.
  if ((is_signed && w > 32) || (!is_signed && w >= 32))
    ErrorMgr_error_out_of_bounds_word_toint_cast(TesselEnv_errors(env), expr);
  auto num = [&](std::int64_t v) {
    return NodeMgr_find_node(nm, NUMBER, NODE_FROM_INT(static_cast<int>(v)), Nil);
  };
  auto word1 = [&](std::uint64_t v) {
    return NodeMgr_find_node(nm, NUMBER_UNSIGNED_WORD,
                             NODE_PTR(WordNumberMgr_integer_to_word_number(words, v, 1)), Nil);
  };
  // Selects the range i:i, a word of width one, which is why it is compared with one-bit
  // constants.
  auto bit = [&](int i) {
    return NodeMgr_new_node(nm, BIT_SELECTION, expr, NodeMgr_new_node(nm, COLON, num(i), num(i)));
  };
  // Gives 2^i when the bit stands in the relation rel to 1, otherwise 0. EQUAL counts the set bits
  // and NOTEQUAL the clear ones.
  auto term = [&](int i, int rel) {
    const std::uint32_t p = static_cast<std::uint32_t>(1) << i;
    return NodeMgr_new_node(
        nm, IFTHENELSE,
        NodeMgr_new_node(nm, COLON, NodeMgr_new_node(nm, rel, bit(i), word1(1)),
                         num(static_cast<std::int64_t>(static_cast<std::int32_t>(p)))),
        num(0));
  };
  // Adds the terms from bit 0 upwards, nested to the left. An unsigned 1010 becomes 0 + 2 + 0 + 8
  // = 10. With no bits, as for a signed word of width one, the sum is the constant 0.
  auto sum = [&](int n, int rel) {
    node_ptr s = Nil;
    for (int i = 0; i < n; ++i)
      s = s == Nil ? term(i, rel) : NodeMgr_new_node(nm, PLUS, s, term(i, rel));
    return s == Nil ? num(0) : s;
  };
  if (!is_signed) return sum(w, EQUAL);
  node_ptr p = sum(w - 1, EQUAL);
  node_ptr n = sum(w - 1, NOTEQUAL);
  // A clear sign bit selects the plain sum of the lower bits. Otherwise the value is minus (the
  // sum over the clear lower bits, plus 1): signed 1010 has bits 0 and 2 clear, so 1 + 4 + 1 = 6
  // and the result is -6. At width one, a set bit gives -(0 + 1) = -1.
  return NodeMgr_new_node(
      nm, CASE, NodeMgr_new_node(nm, COLON, NodeMgr_new_node(nm, EQUAL, bit(w - 1), word1(0)), p),
      NodeMgr_new_node(nm, UMINUS, NodeMgr_new_node(nm, PLUS, n, num(1)), Nil));
}

// The message is printed between the start and the finish of the error, because finishing passes
// control to the recovery point and anything printed later would be lost.
void error_bit_selection_assignment_not_supported(TesselEnv_ptr env, node_ptr target) {
  ErrorMgr_ptr em = TesselEnv_errors(env);
  ErrorMgr_start_parsing_err(em);
  auto* streams = TesselEnv_streams(env);
  StreamMgr_nprint_error(streams, TesselEnv_wff_printer(env), "Bit selection '%N':\n", target);
  StreamMgr_print_error(streams,
                        "Error: Current version does not support assignment of bit selections.\n");
  ErrorMgr_finish_parsing_err(em);
}
