// The flattening entry points over flat and instance-context expressions:
// names are resolved to their fully qualified form through the symbol
// table, defines are kept as names or expanded into their bodies (memoised
// per table in "compile_flatten_def_hash"), and constant expressions are
// resolved to numbers through the expression manager. The walk is a
// post-order walk over an explicit stack (PostOrderWalk.h), with the context
// of each sub-expression carried as an index into the walk's context list.
// Results are hash-consed. The type-directed rewritings (bool, toint,
// count, floor) and array accesses are not done here: those operators are
// rebuilt over their flattened operands.
#include "tessel/core/compile/flattening/flattening.h"

#include "tessel/core/cinit/TesselEnv.h"
#include "tessel/core/compile/symb_table/SymbTable.h"
#include "tessel/core/compile/symb_table/SymbType.h"
#include "tessel/core/compile/type_checking/TypeChecker.h"
#include "tessel/core/node/NodeMgr.h"
#include "tessel/core/node/printers/MasterPrinter.h"
#include "tessel/core/parser/parser_lineno.h"
#include "tessel/core/utils/ErrorMgr.h"
#include "tessel/core/utils/StreamMgr.h"
#include "tessel/core/utils/WordNumber.h"
#include "tessel/core/utils/WordNumberMgr.h"
#include "tessel/core/wff/ExprMgr.h"
#include "tessel/core/wff/PostOrderWalk.h"

#include <climits>
#include <cstdint>
#include <vector>

namespace {

// The memo value of a define whose body is being flattened.
node_ptr const IN_PROGRESS = NODE_FROM_INT(-11);

TesselEnv_ptr env_of(SymbTable_ptr st) {
  return SymbTable_get_environment(st);
}
NodeMgr_ptr nodes_of(SymbTable_ptr st) {
  return NODE_MGR(TesselEnv_get_value(env_of(st), ENV_NODE_MGR));
}
ErrorMgr_ptr errors_of(SymbTable_ptr st) {
  return ERROR_MGR(TesselEnv_get_value(env_of(st), ENV_ERROR_MANAGER));
}

hash_ptr definition_cache(SymbTable_ptr st) {
  return SymbTable_get_handled_hash_ptr(st, FLATTEN_DEF_HASH_NAME, nullptr, nullptr, nullptr,
                                        nullptr, SymbTable_clear_handled_remove_action_hash,
                                        nullptr);
}

bool is_constant_leaf(int type) {
  switch (type) {
  case FAILURE:
  case FALSEEXP:
  case TRUEEXP:
  case NUMBER:
    return true;
  default:
    return type >= NUMBER_UNSIGNED_WORD && type <= NUMBER_EXP;
  }
}

bool is_word(node_ptr e) {
  return e != Nil &&
         (node_get_type(e) == NUMBER_UNSIGNED_WORD || node_get_type(e) == NUMBER_SIGNED_WORD);
}

node_ptr definition(SymbTable_ptr st, node_ptr name, int mode);

// The flattening walk of one expression. Contexts met inside CONTEXT nodes
// are numbered in contexts_; the walk's context argument is that number.
class Flattener {
public:
  Flattener(SymbTable_ptr st, int mode) : st_(st), mode_(mode) {}

  node_ptr flatten(node_ptr e, node_ptr context) {
    contexts_.push_back(context);
    return PostOrderWalk<node_ptr, Flattener>(*this).run(e, 0);
  }

  bool leaf(node_ptr e, int ctx, node_ptr& out) {
    if (e == Nil) {
      out = Nil;
      return true;
    }
    const int type = node_get_type(e);
    node_ptr context = contexts_[ctx];
    if (is_constant_leaf(type)) {
      out = NodeMgr_find_atom(nodes_of(st_), e);
      return true;
    }
    switch (type) {
    case TWODOTS:
    case BIT:
    case INTERNAL_ARRAY_STRUCT:
      out = e;
      return true;
    case ATOM:
    case DOT:
      out = flatten_name(e, context, type == ATOM);
      return true;
    case ARRAY: {
      ResolveSymbol_ptr rs = SymbTable_resolve_symbol(st_, e, context);
      if (ResolveSymbol_is_defined(rs)) {
        out = definition(st_, ResolveSymbol_get_resolved_name(rs), mode_);
        return true;
      }
      return false;
    }
    case SELF: {
      ErrorMgr_ptr em = errors_of(st_);
      StreamMgr_print_error(
          static_cast<StreamMgr_ptr>(TesselEnv_get_value(env_of(st_), ENV_STREAM_MANAGER)),
          "flattener_core_flatten: invalid usage of identifier \"self\"\n");
      ErrorMgr_tessel_exit(em, 1);
    }
    default:
      return false;
    }
  }

  void children(node_ptr e, int ctx, node_ptr kids[2], int kctx[2]) {
    kids[0] = car(e);
    kids[1] = cdr(e);
    switch (node_get_type(e)) {
    case CONTEXT:
      // The inner context replaces the outer one.
      contexts_.push_back(car(e));
      kids[0] = cdr(e);
      kids[1] = Nil;
      kctx[0] = static_cast<int>(contexts_.size()) - 1;
      break;
    case EBU:
    case ABU:
    case EBF:
    case EBG:
    case ABF:
    case ABG:
    case ITYPE:
      kids[1] = Nil; // the bound or the type is kept as written
      break;
    case NFUNCTION:
      kids[0] = Nil; // the function name is resolved in combine
      break;
    default:
      break;
    }
    (void)ctx;
  }

  node_ptr combine(node_ptr e, int ctx, node_ptr l, node_ptr r) {
    NodeMgr_ptr nm = nodes_of(st_);
    const int type = node_get_type(e);
    switch (type) {
    case CONTEXT:
      return l;
    case EBU:
    case ABU:
    case EBF:
    case EBG:
    case ABF:
    case ABG:
      return NodeMgr_find_node(nm, type, l, cdr(e));
    case ITYPE:
      return NodeMgr_find_node(nm, type, car(e), cdr(e));
    case NFUNCTION: {
      ResolveSymbol_ptr rs = SymbTable_resolve_symbol(st_, car(e), contexts_[ctx]);
      if (ResolveSymbol_is_error(rs)) ResolveSymbol_throw_error(rs, env_of(st_));
      return NodeMgr_find_node(nm, type, ResolveSymbol_get_resolved_name(rs), r);
    }
    case EXTEND:
    case WRESIZE:
      if (!is_number_node(CompileFlatten_resolve_number(st_, r, Nil))) {
        if (type == EXTEND) ErrorMgr_error_not_constant_extend_width(errors_of(st_), cdr(e));
        ErrorMgr_error_not_constant_resize_width(errors_of(st_), cdr(e));
      }
      return NodeMgr_find_node(nm, type, l, r);
    case UWCONST:
    case SWCONST:
      return word_constant(type, l, r);
    case WSIZEOF: {
      SymbType_ptr t = TypeChecker_get_expression_type(SymbTable_get_type_checker(st_), l, Nil);
      if (t == nullptr || SymbType_is_error(t) || !SymbType_is_word(t))
        ErrorMgr_error_not_word_wsizeof(errors_of(st_), car(e));
      return NodeMgr_find_node(nm, NUMBER, NODE_FROM_INT(SymbType_get_word_width(t)), Nil);
    }
    default:
      return NodeMgr_find_node(nm, type, l, r);
    }
  }

private:
  static bool is_number_node(node_ptr e) { return e != Nil && node_get_type(e) == NUMBER; }

  node_ptr flatten_name(node_ptr e, node_ptr context, bool constant_shortcut) {
    ResolveSymbol_ptr rs = SymbTable_resolve_symbol(st_, e, context);
    if (ResolveSymbol_is_error(rs)) ResolveSymbol_throw_error(rs, env_of(st_));
    node_ptr name = ResolveSymbol_get_resolved_name(rs);
    if (constant_shortcut && ResolveSymbol_is_constant(rs)) return name;
    if (ResolveSymbol_is_parameter(rs)) {
      Flattener inner(st_, mode_);
      return inner.flatten(SymbTable_get_flatten_actual_parameter(st_, name), context);
    }
    return definition(st_, name, mode_);
  }

  // uwconst(v, w) and swconst(v, w) over their flattened operands.
  node_ptr word_constant(int type, node_ptr value, node_ptr width) {
    ErrorMgr_ptr em = errors_of(st_);
    node_ptr v = CompileFlatten_resolve_number(st_, value, Nil);
    node_ptr w = CompileFlatten_resolve_number(st_, width, Nil);
    if (w == Nil)
      ErrorMgr_rpterr(em, "width specifier of swconst/uwconst operator is not a constant");
    std::int64_t c;
    if (node_get_type(w) == NUMBER) {
      c = node_get_int(w);
    } else {
      auto* wn = static_cast<WordNumber_ptr>(w->left.wntype);
      if (node_get_type(w) == NUMBER_SIGNED_WORD) {
        c = WordNumber_get_signed_value(wn);
      } else {
        const std::uint64_t u = WordNumber_get_unsigned_value(wn);
        c = u > static_cast<std::uint64_t>(INT_MAX) ? std::int64_t{INT_MAX} + 1
                                                    : static_cast<std::int64_t>(u);
      }
      if (c < INT_MIN || c > INT_MAX)
        ErrorMgr_rpterr(em,
                        "width specifier of swconst/uwconst operator is not representable as int");
    }
    if (c < 1 || c > WordNumber_max_width())
      ErrorMgr_rpterr(em, "width specifier is out of range [0, %i]", WordNumber_max_width());
    if (!is_number_node(v))
      ErrorMgr_rpterr(em, "value specifier of swconst/uwconst operator is not an integer constant");
    const std::int64_t val = node_get_int(v);
    bool fits = true;
    if (val >= 1) {
      const std::int64_t bits = type == UWCONST ? c : c - 1;
      fits = bits >= 32 || val < (std::int64_t{1} << bits);
    } else if (val < 0) {
      fits = c - 1 >= 32 || val >= -(std::int64_t{1} << (c - 1));
    }
    if (!fits)
      ErrorMgr_rpterr(
          em,
          "value specifier of swconst/uwconst operator is not representable with provided width");
    auto* words = WORD_NUMBER_MGR(TesselEnv_get_value(env_of(st_), WORD_NUMBER_MGR_KEY));
    WordNumber_ptr wn =
        val >= 0 ? WordNumberMgr_integer_to_word_number(words, static_cast<std::uint64_t>(val),
                                                        static_cast<int>(c))
                 : WordNumberMgr_signed_integer_to_word_number(words, val, static_cast<int>(c));
    return NodeMgr_find_node(nodes_of(st_),
                             type == UWCONST ? NUMBER_UNSIGNED_WORD : NUMBER_SIGNED_WORD,
                             NODE_PTR(wn), Nil);
  }

  SymbTable_ptr st_;
  int mode_;
  std::vector<node_ptr> contexts_;
};

node_ptr definition(SymbTable_ptr st, node_ptr name, int mode) {
  if (SymbTable_is_symbol_var(st, name) || SymbTable_is_symbol_constant(st, name)) return name;
  if (!SymbTable_is_symbol_define(st, name)) {
    if (SymbTable_is_symbol_array_define(st, name) ||
        SymbTable_is_symbol_variable_array(st, name) || SymbTable_is_symbol_function(st, name))
      return name;
    ErrorMgr_error_undefined(errors_of(st), name);
  }
  hash_ptr cache = definition_cache(st);
  node_ptr body = find_assoc(cache, name);
  if (body == IN_PROGRESS) ErrorMgr_error_circular(errors_of(st), name);
  if (body == Nil) {
    insert_assoc(cache, name, IN_PROGRESS);
    ErrorMgr_io_atom_push(errors_of(st), name);
    try {
      Flattener walk(st, 1);
      body =
          walk.flatten(SymbTable_get_define_body(st, name), SymbTable_get_define_context(st, name));
    } catch (...) {
      // An error leaves the define unflattened, not in progress: asked again
      // later it is flattened afresh instead of reported as circular. The
      // name stays on the error manager's stack for the error's trail.
      insert_assoc(cache, name, Nil);
      throw;
    }
    ErrorMgr_io_atom_pop(errors_of(st));
    insert_assoc(cache, name, body);
  }
  if (mode == 1) return body;
  return body != Nil && node_get_type(body) == INTERNAL_ARRAY_STRUCT ? body : name;
}

// Flattening under a recovery point of its own: an error inside is ended
// again at the caller's point, with the trail of the defines being expanded.
node_ptr protected_flatten(SymbTable_ptr st, node_ptr expr, node_ptr context, int mode) {
  if (expr == Nil) return Nil;
  ErrorMgr_ptr em = errors_of(st);
  const int saved_line = tessel_yylineno;
  node_ptr result = Nil;
  const int failed = ErrorMgr_protect(em, [&] {
    Flattener walk(st, mode);
    result = walk.flatten(expr, context);
  });
  if (failed != 0) ErrorMgr_finish_parsing_err(em);
  tessel_yylineno = saved_line;
  return result;
}

// The constant resolver: defines and parameters followed to their flattened
// bodies, every operator rebuilt through the expression manager so that
// operators over constants fold.
class ConstantResolver {
public:
  ConstantResolver(SymbTable_ptr st, ExprMgr_ptr em) : st_(st), em_(em) {}

  node_ptr resolve(node_ptr e, node_ptr context) {
    contexts_.push_back(context);
    return PostOrderWalk<node_ptr, ConstantResolver>(*this).run(e, 0);
  }

  bool leaf(node_ptr e, int ctx, node_ptr& out) {
    if (e == Nil) {
      out = Nil;
      return true;
    }
    const int type = node_get_type(e);
    if (is_constant_leaf(type) || type == TIME) {
      out = NodeMgr_find_atom(nodes_of(st_), e);
      return true;
    }
    if (type == ATOM || type == DOT || type == BIT || type == ARRAY) {
      ResolveSymbol_ptr rs = SymbTable_resolve_symbol(st_, e, contexts_[ctx]);
      if (type == ARRAY && ResolveSymbol_is_undefined(rs)) {
        ConstantResolver inner(st_, em_);
        out = inner.resolve(Compile_FlattenSexp(st_, e, contexts_[ctx]), Nil);
        return true;
      }
      node_ptr name = ResolveSymbol_get_resolved_name(rs);
      if (ResolveSymbol_is_define(rs)) {
        ConstantResolver inner(st_, em_);
        out = inner.resolve(SymbTable_get_define_flatten_body(st_, name), Nil);
      } else if (ResolveSymbol_is_parameter(rs)) {
        ConstantResolver inner(st_, em_);
        out = inner.resolve(SymbTable_get_flatten_actual_parameter(st_, name), Nil);
      } else {
        out = name;
      }
      return true;
    }
    return false;
  }

  void children(node_ptr e, int, node_ptr kids[2], int kctx[2]) {
    const int type = node_get_type(e);
    if (type == CONTEXT) {
      contexts_.push_back(car(e));
      kids[0] = cdr(e);
      kctx[0] = static_cast<int>(contexts_.size()) - 1;
      return;
    }
    kids[0] = car(e);
    if (type == EBU || type == ABU || (type >= EBF && type <= ABG)) return;
    kids[1] = cdr(e);
  }

  node_ptr combine(node_ptr e, int, node_ptr l, node_ptr r) {
    const int type = node_get_type(e);
    if (type == CONTEXT) return l;
    if (type == EBU || type == ABU || (type >= EBF && type <= ABG))
      return ExprMgr_resolve(em_, st_, type, l, cdr(e));
    return ExprMgr_resolve(em_, st_, type, l, r);
  }

private:
  SymbTable_ptr st_;
  ExprMgr_ptr em_;
  std::vector<node_ptr> contexts_;
};

// The environment's expression manager, or one made for the table's
// environment when the formula package has not stored one.
class ExprMgrHolder {
public:
  explicit ExprMgrHolder(TesselEnv_ptr env)
      : em_(EXPR_MGR(TesselEnv_get_value(env, ENV_EXPR_MANAGER))) {
    if (em_ == nullptr) own_ = em_ = ExprMgr_create(env);
  }
  ~ExprMgrHolder() {
    if (own_ != nullptr) ExprMgr_destroy(own_);
  }
  ExprMgrHolder(const ExprMgrHolder&) = delete;
  ExprMgrHolder& operator=(const ExprMgrHolder&) = delete;
  ExprMgr_ptr get() const { return em_; }

private:
  ExprMgr_ptr em_ = nullptr;
  ExprMgr_ptr own_ = nullptr;
};

} // namespace

node_ptr Compile_FlattenSexp(SymbTable_ptr st, node_ptr expr, node_ptr context) {
  return protected_flatten(st, expr, context, 0);
}

node_ptr Compile_FlattenSexpExpandDefine(SymbTable_ptr st, node_ptr expr, node_ptr context) {
  return protected_flatten(st, expr, context, 1);
}

node_ptr CompileFlatten_resolve_number(SymbTable_ptr st, node_ptr expr, node_ptr context) {
  if (expr == Nil) return Nil;
  ExprMgrHolder em(SymbTable_get_environment(st));
  ConstantResolver walk(st, em.get());
  node_ptr r = walk.resolve(expr, context);
  if (r != Nil && (node_get_type(r) == NUMBER || is_word(r))) return r;
  return Nil;
}

node_ptr Flatten_GetDefinition(SymbTable_ptr st, node_ptr name, int mode) {
  return definition(st, name, mode);
}

void Flatten_remove_symbol_info(TesselEnv_ptr env, node_ptr name) {
  if (TesselEnv_has_value(env, "compile_module_hash")) {
    auto* modules = static_cast<hash_ptr>(TesselEnv_get_value(env, "compile_module_hash"));
    if (find_assoc(modules, name) != Nil) insert_assoc(modules, name, Nil);
  }
  auto* st = SYMB_TABLE(TesselEnv_get_value(env, ENV_SYMB_TABLE));
  if (st == nullptr) return;
  hash_ptr cache = definition_cache(st);
  if (find_assoc(cache, name) != Nil) insert_assoc(cache, name, Nil);
}
