// Expressions to solver terms. The entry normalises the expression; the
// translation walks it with an explicit stack (deep conjunctions and long
// CASE chains never grow the call stack), choosing bit-vector or Boolean
// and arithmetic operators by the operand types, booleanising relations
// over finite-domain variables through the Boolean encoding, declaring the
// solver variables of the times it meets, and memoising every node.
#include "caldra/core/quorix/enc/QrxEnc.h"

#include "caldra/core/quorix/enc/QrxEncExprParts.h"
#include "caldra/core/quorix/enc/QrxEncInternal.h"
#include "caldra/core/quorix/enc/qrx_compat.h"

#include "tessel/core/compile/ExprMgr.h"
#include "tessel/core/compile/flattening/declarations.h"
#include "tessel/core/compile/flattening/flattening.h"
#include "tessel/core/compile/pne/PredicateNormaliser.h"
#include "tessel/core/compile/symb_table/NFunction.h"
#include "tessel/core/compile/symb_table/ResolveSymbol.h"
#include "tessel/core/compile/symb_table/SymbType.h"
#include "tessel/core/compile/symb_table/symb_table.h"
#include "tessel/core/dd/ddOps.h"
#include "tessel/core/enc/bdd/BddEnc.h"
#include "tessel/core/enc/bool/BoolEnc.h"
#include "tessel/core/enc/booleanize.h"
#include "tessel/core/node/IntegerConstant.h"
#include "tessel/core/node/NodeMgr.h"
#include "tessel/core/node/NodeType.h"
#include "tessel/core/node/normalizers/MasterNormalizer.h"
#include "tessel/core/node/printers/MasterPrinter.h"
#include "tessel/core/opt/opt.h"
#include "tessel/core/utils/ErrorMgr.h"
#include "tessel/core/utils/Logger.h"
#include "tessel/core/utils/StreamMgr.h"
#include "tessel/core/utils/TesselEnvServices.h"
#include "tessel/core/utils/UStringMgr.h"
#include "tessel/core/utils/WordNumber.h"
#include "tessel/core/utils/WordNumberMgr.h"
#include "tessel/core/utils/parser_lineno.h"

#include <array>
#include <iterator>
#include <set>
#include <tuple>
#include <unordered_map>
#include <string>
#include <utility>
#include <vector>

using qrx_enc_expr::Ctx;

namespace qrx_enc_expr {

bool is_relational(int type) {
  switch (type) {
  case EQDEF:
  case EQUAL:
  case NOTEQUAL:
  case LT:
  case GT:
  case LE:
  case GE:
  case SETIN:
  case CAST_BOOL:
    return true;
  default:
    return false;
  }
}

bool is_number(int type) {
  switch (type) {
  case FALSEEXP:
  case TRUEEXP:
  case NUMBER:
  case NUMBER_BIG:
  case NUMBER_UNSIGNED_WORD:
  case NUMBER_SIGNED_WORD:
  case NUMBER_FRAC:
  case NUMBER_REAL:
  case NUMBER_EXP:
  case UWCONST:
  case SWCONST:
    return true;
  default:
    return false;
  }
}

// The line of the define whose body holds an operation, or 0: an
// expression with its defines expanded keeps no line of theirs.
int define_line_of(Ctx& c, node_ptr w) {
  MasterNormalizer_ptr norm = TesselEnv_normalizer(c.tenv);
  node_ptr target = MasterNormalizer_normalize_node(norm, w);
  std::set<node_ptr> seen;
  SymbTableIter iter;
  SYMB_TABLE_FOREACH(c.st, iter, STT_DEFINE) {
    node_ptr name = SymbTable_iter_get_symbol(c.st, &iter);
    std::vector<node_ptr> todo{
        MasterNormalizer_normalize_node(norm, SymbTable_get_define_flatten_body(c.st, name))};
    while (!todo.empty()) {
      node_ptr n = todo.back();
      todo.pop_back();
      if (n == target) return node_get_lineno(SymbTable_get_define_body(c.st, name));
      if (n == Nil || node_is_leaf(n) || Node_is_symbol(n) || is_number(node_get_type(n)) ||
          node_get_type(n) == FAILURE || !seen.insert(n).second)
        continue;
      todo.push_back(car(n));
      todo.push_back(cdr(n));
    }
  }
  return 0;
}

int failure_line_of(Ctx& c, node_ptr w, int line) {
  const int in_define = line == PARSER_COMMAND_LINE ? 0 : define_line_of(c, w);
  if (in_define > 0) return in_define;
  return parser_line_located(line) ? line : 0;
}

} // namespace qrx_enc_expr

bool QrxEnc_is_temporal_operator(int type) {
  switch (type) {
  case EU:
  case AU:
  case EBU:
  case ABU:
  case EX:
  case AX:
  case EF:
  case AF:
  case EG:
  case AG:
  case SINCE:
  case UNTIL:
  case TRIGGERED:
  case RELEASES:
  case EBF:
  case EBG:
  case ABF:
  case ABG:
  case OP_NEXT:
  case OP_GLOBAL:
  case OP_FUTURE:
  case OP_PREC:
  case OP_NOTPRECNOT:
  case OP_HISTORICAL:
  case OP_ONCE:
    return true;
  default:
    return false;
  }
}

namespace {

using qrx_enc_expr::check_division_by_zero;
using qrx_enc_expr::define_line_of;
using qrx_enc_expr::division_scan_children;
using qrx_enc_expr::is_division;
using qrx_enc_expr::is_number;
using qrx_enc_expr::is_relational;
using qrx_enc_expr::reaches_number_division;

bool is_identifier(int type) {
  switch (type) {
  case ATOM:
  case DOT:
  case ARRAY:
  case BIT:
  case WORDARRAY:
  case INTARRAY:
    return true;
  default:
    return false;
  }
}

// Rebuilds an expression bottom-up with an explicit stack: leaf(n) may give
// a replacement of a leaf (or n itself); combine(n, l, r) rebuilds a
// compound node from its processed children. Results are cached.
template <typename Leaf, typename Combine>
node_ptr rebuild(node_ptr root, std::unordered_map<node_ptr, node_ptr>& cache, Leaf leaf,
                 Combine combine) {
  struct Item {
    node_ptr n;
    bool expanded;
  };
  std::vector<Item> todo{{root, false}};
  std::vector<node_ptr> done;
  while (!todo.empty()) {
    Item it = todo.back();
    todo.pop_back();
    node_ptr n = it.n;
    if (n == Nil) {
      done.push_back(Nil);
      continue;
    }
    auto hit = cache.find(n);
    if (hit != cache.end()) {
      done.push_back(hit->second);
      continue;
    }
    const int type = node_get_type(n);
    const bool is_leaf = node_is_leaf(n) || Node_is_symbol(n) || is_number(type) ||
                         type == FAILURE || type == WORDARRAY || type == INTARRAY;
    if (is_leaf) {
      node_ptr r = leaf(n);
      cache[n] = r;
      done.push_back(r);
      continue;
    }
    if (!it.expanded) {
      todo.push_back({n, true});
      todo.push_back({cdr(n), false});
      todo.push_back({car(n), false});
      continue;
    }
    node_ptr r = done.back();
    done.pop_back();
    node_ptr l = done.back();
    done.pop_back();
    node_ptr res = combine(n, l, r);
    cache[n] = res;
    done.push_back(res);
  }
  return done.back();
}

MasterCompilePredicateNormaliser_ptr normaliser_of(QrxEnc_ptr self) {
  if (self->normaliser == nullptr)
    self->normaliser = MasterCompilePredicateNormaliser_create(self->symb_table);
  return self->normaliser;
}

node_ptr normalise_functions(Ctx& c, node_ptr e);

node_ptr normalise_predicates(Ctx& c, node_ptr e, bool expand_defines) {
  return MasterCompilePredicateNormaliser_normalise_expr(normaliser_of(c.self), e,
                                                         expand_defines ? 1 : 0);
}

node_ptr resolved_name(Ctx& c, node_ptr name) {
  if (SymbTable_is_symbol_declared(c.st, name)) return name;
  ResolveSymbol_ptr rs = SymbTable_resolve_symbol(c.st, name, Nil);
  if (ResolveSymbol_is_error(rs)) ResolveSymbol_throw_error(rs, c.tenv);
  return ResolveSymbol_get_resolved_name(rs);
}

// The uninterpreted-function applications rebuilt with resolved names and
// normalised arguments.
node_ptr normalise_functions(Ctx& c, node_ptr e) {
  auto leaf = [](node_ptr n) { return n; };
  auto combine = [&](node_ptr n, node_ptr l, node_ptr r) -> node_ptr {
    const int type = node_get_type(n);
    if (type == NFUNCTION) {
      node_ptr name = Compile_FlattenSexpExpandDefine(c.st, resolved_name(c, car(n)), Nil);
      std::vector<node_ptr> args;
      for (node_ptr a = cdr(n); a != Nil; a = cdr(a))
        args.push_back(normalise_functions(c, normalise_predicates(c, car(a), false)));
      node_ptr list = Nil;
      for (auto it = args.rbegin(); it != args.rend(); ++it)
        list = NodeMgr_find_node(c.nm, CONS, *it, list);
      return ExprMgr_function(c.em, name, list);
    }
    if (type == CONS || type == COLON) return NodeMgr_find_node(c.nm, type, l, r);
    if (l == car(n) && r == cdr(n)) return n;
    return ExprMgr_resolve(c.em, c.st, type, l, r);
  };
  return rebuild(e, c.self->function_app_memo, leaf, combine);
}

// Identifiers naming defines of enumeration type replaced by their bodies.
node_ptr expand_enum_defines(Ctx& c, node_ptr e) {
  std::unordered_map<node_ptr, node_ptr> cache;
  auto leaf = [&](node_ptr n) -> node_ptr {
    const int type = node_get_type(n);
    if (type != ATOM && type != DOT) return n;
    node_ptr name = n;
    if (!SymbTable_is_symbol_declared(c.st, name)) {
      ResolveSymbol_ptr rs = SymbTable_resolve_symbol(c.st, name, Nil);
      if (ResolveSymbol_is_error(rs)) return n;
      name = ResolveSymbol_get_resolved_name(rs);
    }
    if (!SymbTable_is_symbol_define(c.st, name)) return n;
    SymbType_ptr t = c.type(name);
    if (t == nullptr || !SymbType_is_enum(t)) return n;
    return Compile_FlattenSexpExpandDefine(c.st, name, Nil);
  };
  auto combine = [&](node_ptr n, node_ptr l, node_ptr r) -> node_ptr {
    if (l == car(n) && r == cdr(n)) return n;
    return NodeMgr_find_node(c.nm, node_get_type(n), l, r);
  };
  return rebuild(e, cache, leaf, combine);
}

// Why the encoder cannot take a remainder (the text after the line of the
// model that holds it), or null when it can: words, and integers by any
// divisor but the constant 0 (by a constant, linearly; by anything else as
// the dividend less the divisor times the quotient, as the quotient of
// integer `/` is made).
const char* remainder_refusal(Ctx& c, node_ptr w) {
  if (c.is_word(car(w))) return nullptr;
  if (!c.is_integral(car(w)) || !c.is_integral(cdr(w))) return "\"mod\" of a real: ";
  if (c.is_zero_int_constant(cdr(w))) return "Division by zero";
  return nullptr;
}

// The refusal of a remainder the encoder cannot take, located at the line
// of the model that holds it ("Division by zero" as the model language
// reports it), through the error manager.
[[noreturn]] void refuse_remainder(Ctx& c, node_ptr w) {
  const char* why = remainder_refusal(c, w);
  const int line = failure_line_of(c, w, node_get_lineno(w));
  if (c.is_zero_int_constant(cdr(w)))
    ErrorMgr_report_failure_node(c.errors,
                                 ErrorMgr_failure_make(c.errors, why, FAILURE_DIV_BY_ZERO, line));
  ErrorMgr_error_msg(c.errors,
                     "The \"mod\" operator is only supported among words or among integers "
                     "within the SMT engine");
  tessel_yylineno = line;
  ErrorMgr_rpterr_node(c.errors, w, why);
}

// ---- the translation machine -------------------------------------------------

struct Frame {
  node_ptr key;  // the expression of the memo key
  node_ptr work; // what is translated (key after booleanisation)
  int time;
  bool numeric;
  bool expanded;
  int arity; // children pushed on expansion
  int aux;   // node-specific datum (shift amount width)
  bool memo;
};

[[noreturn]] void translation_failure(Ctx& c, node_ptr e) {
  qrx_enc_translation_failure(c, qrx_enc_print(c.self, e));
}

// The word constant node of an unsigned value and width.
node_ptr uword(Ctx& c, std::uint64_t v, int w) {
  return NodeMgr_find_node(
      c.nm, NUMBER_UNSIGNED_WORD,
      NODE_PTR(WordNumberMgr_integer_to_word_number(TesselEnv_words(c.tenv), v, w)), Nil);
}

// ADD leaf maps of integer shift amounts to words of width N: one function
// per width, so that the decision-diagram cache never mixes two widths. An
// amount of N or more shifts everything out, as N does.
template <int N> node_ptr amount_leaf(node_ptr leaf, node_ptr, void* data) {
  if (leaf == Nil || node_get_type(leaf) != NUMBER || node_get_int(leaf) < 0) return Nil;
  TesselEnv_ptr env = static_cast<TesselEnv_ptr>(data);
  const int v = node_get_int(leaf) < N ? node_get_int(leaf) : N;
  return NodeMgr_find_node(TesselEnv_nodes(env), NUMBER_UNSIGNED_WORD,
                           NODE_PTR(WordNumberMgr_integer_to_word_number(
                               TesselEnv_words(env), static_cast<unsigned>(v), N)),
                           Nil);
}
template <std::size_t... I>
constexpr std::array<FP_A_DD, sizeof...(I)> amount_leaves(std::index_sequence<I...>) {
  return {&amount_leaf<static_cast<int>(I) + 1>...};
}
constexpr auto AMOUNT_LEAVES = amount_leaves(std::make_index_sequence<64>());

// The expression of an integer shift amount as an if-then-else over word
// constants of width n.
node_ptr integer_amount(Ctx& c, node_ptr s, int n) {
  if (n < 1 || n > static_cast<int>(AMOUNT_LEAVES.size()))
    ErrorMgr_internal_error(c.errors, "QrxEnc: shift of a word of width %d", n);
  BddEnc_ptr bdd = c.self->bdd_enc;
  DDMgr_ptr dd = BddEnc_get_dd_manager(bdd);
  add_ptr a = BddEnc_expr_to_add(bdd, s, Nil);
  add_ptr w = add_monadic_apply(dd, AMOUNT_LEAVES[n - 1], a);
  node_ptr res = BddEnc_add_to_scalar_expr(bdd, w, nullptr);
  add_free(dd, w);
  add_free(dd, a);
  return res;
}

// Whether the operands of a relation need no Boolean treatment.
bool plain_operands(Ctx& c, node_ptr e) {
  auto kind_match = [&](SymbType_ptr a, SymbType_ptr b) {
    return (SymbType_is_infinite_precision(a) && SymbType_is_infinite_precision(b)) ||
           (SymbType_is_intarray(a) && SymbType_is_intarray(b)) ||
           (SymbType_is_wordarray(a) && SymbType_is_wordarray(b)) ||
           (SymbType_is_boolean(a) && SymbType_is_boolean(b)) ||
           (SymbType_is_word(a) && SymbType_is_word(b) && c.self->native_word_support);
  };
  if (node_get_type(e) == CAST_BOOL) {
    SymbType_ptr a = c.type(car(e));
    return kind_match(a, a);
  }
  node_ptr l = car(e);
  if (node_get_type(e) == EQDEF && l != Nil && node_get_type(l) == SMALLINIT) l = car(l);
  if (l == Nil || cdr(e) == Nil) return false;
  return kind_match(c.type(l), c.type(cdr(e)));
}

// (variable, time) of an operand of an equality between times.
std::pair<node_ptr, int> timed_operand(node_ptr op, int t) {
  switch (node_get_type(op)) {
  case ATTIME:
    return {car(op), node_get_int(cdr(op))};
  case NEXT:
    return {car(op), t < 0 ? -1 : t + 1};
  default:
    return {op, t};
  }
}

// An equality of one variable at two absolute times over its bits; null
// when it does not apply.
node_ptr same_var_equality(Ctx& c, node_ptr e, int t) {
  const int type = node_get_type(e);
  if (type != EQDEF && type != EQUAL && type != NOTEQUAL) return Nil;
  node_ptr l = car(e);
  if (l != Nil && node_get_type(l) == SMALLINIT) l = car(l);
  if (l == Nil || cdr(e) == Nil) return Nil;
  auto [v1, t1] = timed_operand(l, t);
  auto [v2, t2] = timed_operand(cdr(e), t);
  if (t1 < 0 || t2 < 0 || v1 != v2 || !SymbTable_is_symbol_var(c.st, v1)) return Nil;
  BoolEnc_ptr benc = c.self->bool_enc;
  NodeList_ptr bits = BoolEnc_is_var_scalar(benc, v1) ? BoolEnc_get_var_bits(benc, v1)
                                                      : NodeList_create_from_element(v1);
  const bool eq = type != NOTEQUAL;
  node_ptr res = eq ? ExprMgr_true(c.em) : ExprMgr_false(c.em);
  for (ListIter_ptr it = NodeList_get_first_iter(bits); !ListIter_is_end(it);
       it = ListIter_get_next(it)) {
    node_ptr bit = NodeList_get_elem_at(bits, it);
    node_ptr a = ExprMgr_attime(c.em, bit, t1, c.st);
    node_ptr b = ExprMgr_attime(c.em, bit, t2, c.st);
    res = eq ? ExprMgr_and(c.em, res, ExprMgr_iff(c.em, a, b))
             : ExprMgr_or(c.em, res, ExprMgr_xor(c.em, a, b));
  }
  NodeList_destroy(bits);
  if (opt_verbose_level_ge(TesselEnv_options(c.tenv), 5)) {
    StreamMgr_ptr streams = TesselEnv_streams(c.tenv);
    MasterPrinter_ptr p = TesselEnv_wff_printer(c.tenv);
    StreamMgr_nprint_error(streams, p, "rewriting @%d{%N} --> ", t, e);
    StreamMgr_nprint_error(streams, p, "%N\n", res);
  }
  return res;
}

// The integer value of a range bound (a number, or a negated one).
bool range_bound(node_ptr n, int* value) {
  if (n == Nil) return false;
  if (node_get_type(n) == NUMBER) {
    *value = node_get_int(n);
    return true;
  }
  if (node_get_type(n) == UMINUS && range_bound(car(n), value)) {
    *value = -*value;
    return true;
  }
  return false;
}

// A range lo..hi as a set of values: the union of its numbers. Nil when
// the bounds are no constants or the range is empty.
node_ptr range_as_union(Ctx& c, node_ptr range) {
  int lo = 0, hi = 0;
  if (!range_bound(car(range), &lo) || !range_bound(cdr(range), &hi) || hi < lo) return Nil;
  std::vector<node_ptr> numbers;
  for (node_ptr l = CompileFlatten_expand_range(c.tenv, lo, hi); l != Nil; l = cdr(l))
    numbers.push_back(car(l));
  node_ptr r = Nil;
  for (auto it = numbers.rbegin(); it != numbers.rend(); ++it)
    r = r == Nil ? *it : NodeMgr_find_node(c.nm, UNION, *it, r);
  return r;
}

bool is_set(node_ptr n) {
  return n != Nil && (node_get_type(n) == UNION || node_get_type(n) == TWODOTS);
}

// The body of the define an expression names (repeatedly), else the
// expression.
node_ptr unfold_define(Ctx& c, node_ptr e) {
  while (e != Nil && is_identifier(node_get_type(e))) {
    if (!SymbTable_is_symbol_declared(c.st, e) && !SymbTable_is_symbol_define(c.st, e)) {
      ResolveSymbol_ptr rs = SymbTable_resolve_symbol(c.st, e, Nil);
      if (ResolveSymbol_is_error(rs)) return e;
      e = ResolveSymbol_get_resolved_name(rs);
    }
    if (!SymbTable_is_symbol_define(c.st, e)) return e;
    e = SymbTable_get_define_flatten_body(c.st, e);
  }
  return e;
}

bool is_case(node_ptr n) {
  return n != Nil && (node_get_type(n) == CASE || node_get_type(n) == IFTHENELSE);
}

// Whether a value is a set or a case (through defines) with a set among its
// branches.
bool holds_set(Ctx& c, node_ptr value) {
  std::vector<node_ptr> todo{value};
  while (!todo.empty()) {
    node_ptr n = unfold_define(c, todo.back());
    todo.pop_back();
    if (is_set(n)) return true;
    if (!is_case(n)) continue;
    todo.push_back(cdr(car(n)));
    if (cdr(n) != Nil && node_get_type(cdr(n)) != FAILURE) todo.push_back(cdr(n));
  }
  return false;
}

// A formula over the values of a set expression: a case becomes the
// disjunction of its conditions with the formulas of their branches (a
// final branch after which the case fails is taken as the encoder takes
// it, unconditionally), a set the join (OR or AND) of the formulas of its
// elements, each element (a value that is no set, case or define) the
// formula leaf gives. A range is the set of its numbers, unless leaf takes
// ranges whole. Walked with an explicit stack: a set of many elements never
// grows the call stack.
template <typename Leaf>
node_ptr values_formula(Ctx& c, node_ptr set, int join, bool whole_ranges, Leaf leaf) {
  struct Item {
    node_ptr n;
    bool expanded;
  };
  std::vector<Item> todo{{set, false}};
  std::vector<node_ptr> done;
  while (!todo.empty()) {
    const Item it = todo.back();
    todo.pop_back();
    node_ptr n = it.n;
    if (!it.expanded) {
      n = unfold_define(c, n);
      const int type = n == Nil ? 0 : node_get_type(n);
      if (type == TWODOTS && !whole_ranges) {
        node_ptr u = range_as_union(c, n);
        if (u == Nil) translation_failure(c, n);
        todo.push_back({u, false});
      } else if (is_case(n)) {
        node_ptr rest = cdr(n);
        const bool failing = rest == Nil || node_get_type(rest) == FAILURE;
        todo.push_back({n, true});
        if (!failing) todo.push_back({rest, false});
        todo.push_back({cdr(car(n)), false});
      } else if (type == UNION) {
        todo.push_back({n, true});
        todo.push_back({cdr(n), false});
        todo.push_back({car(n), false});
      } else {
        done.push_back(leaf(n));
      }
      continue;
    }
    if (is_case(n) && (cdr(n) == Nil || node_get_type(cdr(n)) == FAILURE)) continue;
    node_ptr second = done.back();
    done.pop_back();
    node_ptr first = done.back();
    done.pop_back();
    if (is_case(n)) {
      node_ptr cond = car(car(n));
      done.push_back(NodeMgr_find_node(
          c.nm, OR, NodeMgr_find_node(c.nm, AND, cond, first),
          NodeMgr_find_node(c.nm, AND, NodeMgr_find_node(c.nm, NOT, cond, Nil), second)));
    } else {
      done.push_back(NodeMgr_find_node(c.nm, join, first, second));
    }
  }
  return done.back();
}

// lhs := value as connectives over assignments of single values: the
// disjunction of the assignments of the values under their conditions.
node_ptr assignment_of_values(Ctx& c, node_ptr lhs, node_ptr value) {
  return values_formula(c, value, OR, false,
                        [&](node_ptr v) { return NodeMgr_find_node(c.nm, EQDEF, lhs, v); });
}

// An assignment of a set of values (next(x) := {a, b}, or a case with a
// set among its branches, directly or through a define): the disjunction
// of the assignments of its elements under their conditions, so that the
// choice is the assigned variable's own. Booleanised whole, the set would
// become a choice variable of the set expression in the booleaniser's
// memo, which every equal set of the model would then share (two
// variables assigned {TRUE, FALSE} would always be equal). A range stands
// for the set of its numbers. Nil when e is no such assignment.
node_ptr assignment_of_set(Ctx& c, node_ptr e) {
  if (node_get_type(e) != EQDEF || !holds_set(c, cdr(e))) return Nil;
  return assignment_of_values(c, car(e), cdr(e));
}

// Whether a value lies in a set: the disjunction of its equalities with
// the set's elements under their conditions. A range is its two bounds for
// an integer value, and its bounds with a whole value for a real one.
node_ptr membership_of_value(Ctx& c, node_ptr value, node_ptr set) {
  const bool integral = c.is_integral(value);
  const bool real = !integral && SymbType_is_real(c.type(value));
  return values_formula(c, set, OR, integral || real, [&](node_ptr v) {
    if (node_get_type(v) != TWODOTS) return NodeMgr_find_node(c.nm, EQUAL, value, v);
    node_ptr within = NodeMgr_find_node(c.nm, AND, NodeMgr_find_node(c.nm, LE, car(v), value),
                                        NodeMgr_find_node(c.nm, LE, value, cdr(v)));
    if (integral) return within;
    node_ptr floor = NodeMgr_find_node(c.nm, FLOOR, value, Nil);
    return NodeMgr_find_node(c.nm, AND, within, NodeMgr_find_node(c.nm, EQUAL, floor, value));
  });
}

// `a in b` over values that are sets (directly, through defines or among
// the branches of a case) as connectives over equalities: every value a
// may stand for lies in the set b stands for, the choice being the
// expression's, never a variable. Read as one equality with a free choice
// of the set's element, a negated membership (a property's, say) would be
// true of every value. Nil when neither side holds a set.
node_ptr membership_of_set(Ctx& c, node_ptr e) {
  if (node_get_type(e) != SETIN || !(holds_set(c, car(e)) || holds_set(c, cdr(e)))) return Nil;
  node_ptr set = cdr(e);
  return values_formula(c, car(e), AND, false,
                        [&](node_ptr v) { return membership_of_value(c, v, set); });
}

// Step 3 of the translation: the expression a relation is translated as.
node_ptr booleanise(Ctx& c, node_ptr e, int t) {
  QrxEnc_ptr self = c.self;
  const bool plain = !SymbTable_contains_enum_variables(c.st) &&
                     SymbTable_get_constants_num(c.st) == 0 && self->native_word_support;
  if (plain || !Compile_is_expr_booleanizable(c.st, e, self->native_word_support, nullptr)) {
    if (plain_operands(c, e)) return e;
    node_ptr r = normalise_predicates(c, e, true);
    if (SymbTable_get_functions_num(c.st) > 0) r = normalise_functions(c, r);
    return r;
  }
  node_ptr r = same_var_equality(c, e, t);
  if (r != Nil && r != e) return r;
  qrx_enc_setup_det_layer(self);
  SymbLayer_ptr layer = self->det_layer;
  const int before = SymbLayer_get_vars_num(layer);
  // The division check has judged the divisions of e under the conditions
  // around it (check_division_by_zero); while a trace's values are
  // normalised it is off, and a part of an expression the model evaluates
  // (`6 / 0 >= 2` of `6 / n >= 2 & n != 0`) is evaluated on its own there.
  node_ptr b = reaches_number_division(c, e) ? Compile_expr2bexpr_judged(self->bdd_enc, layer, e)
                                             : Compile_expr2bexpr(self->bdd_enc, layer, e);
  // A booleanization that failed (its message printed) is no expression to
  // go on with.
  if (b == Nil) translation_failure(c, e);
  if (SymbLayer_get_vars_num(layer) > before) {
    SymbLayerIter iter;
    SYMB_LAYER_FOREACH(layer, iter, STT_VAR) {
      qrx_enc_register_var(self, SymbLayer_iter_get_symbol(layer, &iter));
    }
  }
  return b;
}

// The quotient or the remainder of integers as the model language defines
// them: the quotient rounds toward zero and the remainder has the sign of
// the dividend (a = b * q + r), or, without ANSI C division, a negative
// remainder is raised by the divisor and the quotient lowered by one. With a
// constant divisor both are linear.
qrx_term integer_division(Ctx& c, qrx_term a, qrx_term b, bool quotient) {
  qrx_env env = c.env;
  qrx_term q = qrx_make_int_divide(env, a, b);
  const bool ansi = opt_use_ansi_c_div_op(OptsHandler_get_instance(c.tenv));
  if (ansi && quotient) return q;
  qrx_term r = qrx_make_minus(env, a, qrx_make_times(env, b, q));
  if (ansi) return r;
  qrx_term negative = qrx_make_lt(env, r, qrx_make_number(env, "0"));
  if (quotient)
    return qrx_make_term_ite(env, negative, qrx_make_minus(env, q, qrx_make_number(env, "1")), q);
  return qrx_make_term_ite(env, negative, qrx_make_plus(env, r, b), r);
}

qrx_term number_to_term(Ctx& c, node_ptr n, bool numeric) {
  if (n == Nil) return numeric ? qrx_make_number(c.env, "1") : qrx_make_true(c.env);
  switch (node_get_type(n)) {
  case FALSEEXP:
    return qrx_make_false(c.env);
  case TRUEEXP:
    return qrx_make_true(c.env);
  case NUMBER:
  case NUMBER_BIG:
  case NUMBER_REAL:
    return qrx_make_number(c.env, qrx_enc_print(c.self, n).c_str());
  case NUMBER_UNSIGNED_WORD:
  case NUMBER_SIGNED_WORD: {
    WordNumber_ptr w = reinterpret_cast<WordNumber_ptr>(car(n));
    std::string text = WordNumber_to_based_string(w, 10, false);
    const std::size_t us = text.find('_');
    const std::string digits = us == std::string::npos ? text : text.substr(us + 1);
    return qrx_make_bv_number(c.env, digits.c_str(), static_cast<size_t>(WordNumber_get_width(w)),
                              10);
  }
  case NUMBER_FRAC:
    return qrx_make_number(c.env, qrx_enc_print(c.self, n).substr(2).c_str());
  case NUMBER_EXP:
    return qrx_term_make_exp_number(c.tenv, c.env, n);
  case UWCONST:
  case SWCONST: {
    node_ptr w = Compile_FlattenSexp(c.st, n, Nil);
    const int wt = node_get_type(w);
    if (wt != NUMBER_UNSIGNED_WORD && wt != NUMBER_SIGNED_WORD)
      ErrorMgr_internal_error(c.errors, "QrxEnc: word constant '%s' did not fold",
                              qrx_enc_print(c.self, n).c_str());
    return number_to_term(c, w, numeric);
  }
  default:
    ErrorMgr_internal_error(c.errors, "QrxEnc %s: Unexpected node type [%d]\n",
                            "qrx_enc_number_to_term", node_get_type(n));
  }
}

// The solver variable of a model variable at t (a timed or untimed time).
qrx_term variable_term(Ctx& c, node_ptr name, int t) {
  if (t == QRX_ENC_TIME_CURRENT) t = 0;
  if (t == QRX_ENC_TIME_NEXT) t = 1;
  QrxEnc_allocates_vars_upto_time(c.self, t);
  qrx_term term = QrxEnc_term_from_timed_var(c.self, name, t);
  // A Boolean form from the booleaniser's memo may hold determinisation
  // variables of another encoder over the same symbol table.
  if (term == QRX_ERROR_TERM && qrx_enc_register_foreign_det_var(c.self, name))
    term = QrxEnc_term_from_timed_var(c.self, name, t);
  if (term == QRX_ERROR_TERM) {
    StreamMgr_nprint_error(TesselEnv_streams(c.tenv), TesselEnv_wff_printer(c.tenv),
                           "%s:%d:%s unexpected symbol (%N).\n", QRX_ENC_SOURCE, __LINE__,
                           "qrx_enc_symbol_to_term", name);
    ErrorMgr_internal_error(c.errors, "Aborting.");
  }
  return term;
}

// The type of a CONST_ARRAY's type node.
qrx_type type_node_to_type(Ctx& c, node_ptr n) {
  auto element = [&](node_ptr sub) {
    return node_get_type(sub) == BOOLEAN ? qrx_get_bv_type(c.env, 1) : type_node_to_type(c, sub);
  };
  switch (node_get_type(n)) {
  case BOOLEAN:
    return qrx_get_bool_type(c.env);
  case UNSIGNED_WORD:
  case SIGNED_WORD:
    return qrx_get_bv_type(c.env, static_cast<size_t>(c.resolve_int(car(n))));
  case INTEGER:
    return qrx_get_integer_type(c.env);
  case REAL:
  case CONTINUOUS:
    return qrx_get_rational_type(c.env);
  case WORDARRAY_TYPE:
    return qrx_get_array_type(
        c.env, qrx_get_bv_type(c.env, static_cast<size_t>(c.resolve_int(car(n)))), element(cdr(n)));
  case INTARRAY_TYPE:
    return qrx_get_array_type(c.env, qrx_get_integer_type(c.env), element(car(n)));
  default:
    ErrorMgr_internal_error(c.errors, "Wrong type, or not supported type");
  }
}

// The operators of one operand that map to one solver function.
const std::pair<int, qrx_term (*)(qrx_env, qrx_term)> UNARY_OPS[] = {
    {FLOOR, qrx_make_floor},   {SIN_FUN, qrx_make_sin},   {COS_FUN, qrx_make_cos},
    {TAN_FUN, qrx_make_tan},   {LN_FUN, qrx_make_log},    {EXP_FUN, qrx_make_exp},
    {ASIN_FUN, qrx_make_asin}, {ACOS_FUN, qrx_make_acos}, {ATAN_FUN, qrx_make_atan},
    {SQRT_FUN, qrx_make_sqrt}};

class Translator {
public:
  explicit Translator(QrxEnc_ptr self) : c(self) {}

  qrx_term run(node_ptr e, int t, bool numeric) {
    push(e, t, numeric);
    while (!todo.empty()) {
      Frame f = todo.back();
      todo.pop_back();
      if (!f.expanded) {
        expand(f);
      } else {
        std::vector<qrx_term> args(values.end() - f.arity, values.end());
        values.resize(values.size() - f.arity);
        qrx_term r = combine(f, args);
        if (r == QRX_ERROR_TERM) translation_failure(c, f.key);
        if (f.memo) c.self->expr_memo[{f.key, f.time, f.numeric}] = r;
        values.push_back(r);
      }
    }
    return values.back();
  }

private:
  Ctx c;
  std::vector<Frame> todo;
  std::vector<qrx_term> values;

  void push(node_ptr e, int t, bool numeric) {
    todo.push_back({e, e, t, numeric, false, 0, 0, true});
  }

  // Schedules a node whose value is that of its children: children are
  // pushed so that the first is translated first.
  void schedule(Frame f, std::initializer_list<std::tuple<node_ptr, int, bool>> children) {
    f.expanded = true;
    f.arity = static_cast<int>(children.size());
    todo.push_back(f);
    for (auto it = std::rbegin(children); it != std::rend(children); ++it)
      push(std::get<0>(*it), std::get<1>(*it), std::get<2>(*it));
  }
  void schedule_list(Frame f, const std::vector<std::tuple<node_ptr, int, bool>>& children) {
    f.expanded = true;
    f.arity = static_cast<int>(children.size());
    todo.push_back(f);
    for (auto it = children.rbegin(); it != children.rend(); ++it)
      push(std::get<0>(*it), std::get<1>(*it), std::get<2>(*it));
  }
  void done(Frame f, qrx_term r) {
    if (r == QRX_ERROR_TERM) translation_failure(c, f.key);
    if (f.memo) c.self->expr_memo[{f.key, f.time, f.numeric}] = r;
    values.push_back(r);
  }

  void expand(Frame f) {
    node_ptr e = f.key;
    const int t = f.time;
    if (e == Nil) {
      values.push_back(number_to_term(c, Nil, f.numeric));
      return;
    }
    auto hit = c.self->expr_memo.find({e, t, f.numeric});
    if (hit != c.self->expr_memo.end()) {
      values.push_back(hit->second);
      return;
    }
    if (node_ptr m = assignment_of_set(c, e); m != Nil)
      f.work = m;
    else if (node_ptr s = membership_of_set(c, e); s != Nil)
      f.work = s;
    else if (is_relational(node_get_type(e)))
      f.work = booleanise(c, e, t);
    if (node_get_type(f.work) == TWODOTS) {
      // A range as a value is the set of its numbers.
      node_ptr u = range_as_union(c, f.work);
      if (u == Nil) translation_failure(c, e);
      f.work = u;
    }
    node_ptr w = f.work;
    const int type = node_get_type(w);
    if (is_number(type)) {
      done(f, number_to_term(c, w, f.numeric));
      return;
    }
    if (is_identifier(type)) {
      expand_identifier(f);
      return;
    }
    if (QrxEnc_is_temporal_operator(type))
      ErrorMgr_internal_error(c.errors, "Temporal ops not supported by quorix");
    if (expand_logic(f) || expand_operator(f) || expand_structure(f)) return;
    switch (type) {
    case LROTATE:
    case RROTATE:
      ErrorMgr_internal_error(c.errors, "Rotation word operations not yet supported by quorix");
    case FAILURE:
      ErrorMgr_internal_error(c.errors, "%s", ErrorMgr_failure_get_msg(c.errors, w));
    case MINU:
    case MAXU:
      ErrorMgr_internal_error(c.errors, "Min/Max operation not supported by quorix");
    case SMALLINIT:
      ErrorMgr_internal_error(c.errors, "Unexpect init()");
    default:
      ErrorMgr_internal_error(c.errors, "QrxEnc %s: Unexpected node type [%d]\n",
                              "qrx_enc_expr_to_term_recur", type);
    }
  }

  // The node a frame works on, its time, whether its value is numeric,
  // and its node type.
  struct Work {
    node_ptr w;
    int t;
    bool same;
    int type;
  };
  static Work work_of(const Frame& f) { return {f.work, f.time, f.numeric, node_get_type(f.work)}; }

  // Boolean connectives and relations.
  bool expand_logic(Frame& f) {
    const auto [w, t, same, type] = work_of(f);
    switch (type) {
    case AND:
    case CONS:
    case OR:
    case XOR:
    case IFF:
    case XNOR: {
      const bool word = c.is_word(car(w));
      schedule(f, {{car(w), t, word ? same : false}, {cdr(w), t, word ? same : false}});
      return true;
    }
    case IMPLIES: {
      const bool word = c.is_word(car(w));
      schedule(f, {{car(w), t, word ? same : same}, {cdr(w), t, same}});
      return true;
    }
    case NOT: {
      const bool word = c.is_word(car(w));
      schedule(f, {{car(w), t, word ? same : false}});
      return true;
    }
    case EQUAL:
    case SETIN:
    case EQDEF:
    case NOTEQUAL: {
      const bool booleans = c.boolean_equality(w);
      schedule(f, {{Ctx::equality_left(w), t, !booleans}, {cdr(w), t, !booleans}});
      return true;
    }
    case LT:
    case GT:
    case LE:
    case GE: {
      const bool word = c.is_word(car(w));
      schedule(f, {{car(w), t, !word}, {cdr(w), t, !word}});
      return true;
    }
    default:
      return false;
    }
  }

  // Operators on numbers, words and arrays.
  bool expand_operator(Frame& f) {
    const auto [w, t, same, type] = work_of(f);
    switch (type) {
    case PLUS:
    case MINUS:
    case TIMES:
    case DIVIDE:
    case MOD: {
      const bool word = c.is_word(car(w));
      if (type == MOD && remainder_refusal(c, w) != nullptr) refuse_remainder(c, w);
      schedule(f, {{car(w), t, word ? same : true}, {cdr(w), t, word ? same : true}});
      return true;
    }
    case UMINUS:
      schedule(f, {{car(w), t, c.is_word(car(w)) ? same : true}});
      return true;
    case LSHIFT:
    case RSHIFT: {
      node_ptr s = cdr(w);
      const int n = c.width(car(w));
      if (c.is_word(s)) {
        f.aux = c.width(s);
      } else {
        f.aux = n;
        s = integer_amount(c, s, n);
      }
      schedule(f, {{car(w), t, same}, {s, t, same}});
      return true;
    }
    case BIT_SELECTION:
    case EXTEND:
    case WRESIZE:
    case CAST_SIGNED:
    case CAST_UNSIGNED:
    case FLOOR:
    case CAST_TO_UNSIGNED_WORD:
    case SIN_FUN:
    case COS_FUN:
    case TAN_FUN:
    case LN_FUN:
    case EXP_FUN:
    case ASIN_FUN:
    case ACOS_FUN:
    case ATAN_FUN:
    case SQRT_FUN:
      schedule(f, {{car(w), t, same}});
      return true;
    case POW_FUN:
      schedule(f, {{car(w), t, same}, {cdr(w), t, same}});
      return true;
    case CONCATENATION:
      schedule(f, {{car(w), t, false}, {cdr(w), t, false}});
      return true;
    case CAST_BOOL:
      schedule(f, {{car(w), t, true}});
      return true;
    case CAST_WORD1:
      schedule(f, {{car(w), t, false}});
      return true;
    case CAST_TOINT:
      schedule(f, {{car(w), t, !c.is_bool(car(w))}});
      return true;
    case WSIZEOF:
      done(f, qrx_make_number(c.env, std::to_string(c.width(car(w))).c_str()));
      return true;
    case WAREAD:
      schedule(f, {{car(w), t, true}, {cdr(w), t, true}});
      return true;
    case WAWRITE:
      schedule(f, {{car(w), t, same}, {car(cdr(w)), t, same}, {cdr(cdr(w)), t, same}});
      return true;
    case CONST_ARRAY:
      schedule(f, {{cdr(w), t, same}});
      return true;
    case PI_CONST:
      done(f, qrx_make_pi(c.env));
      return true;
    default:
      return false;
    }
  }

  // Function calls, conditionals, sets, times and contexts.
  bool expand_structure(Frame& f) {
    const auto [w, t, same, type] = work_of(f);
    switch (type) {
    case NFUNCTION:
      expand_function(f);
      return true;
    case CASE:
    case IFTHENELSE: {
      node_ptr rest = cdr(w);
      if (rest != Nil && node_get_type(rest) == FAILURE) {
        node_ptr cond = car(car(w));
        // Only a case of the user's model (not one of the encoder's own
        // expansions, such as an array read at a variable index) is
        // reported, once for its line whichever encoder meets it.
        const int line = ErrorMgr_failure_get_lineno(c.errors, rest);
        if ((cond == Nil || node_get_type(cond) != TRUEEXP) &&
            ErrorMgr_failure_get_kind(c.errors, rest) == FAILURE_CASE_NOT_EXHAUSTIVE) {
          const char* file = get_input_file(TesselEnv_options(c.tenv));
          const std::string key =
              "qrx_enc_case_default_reported:" + std::string(file != nullptr ? file : "") + ":" +
              std::to_string(line);
          if (!TesselEnv_get_flag(c.tenv, key.c_str())) {
            TesselEnv_set_flag(c.tenv, key.c_str(), true);
            StreamMgr_print_error(TesselEnv_streams(c.tenv),
                                  "at line %d CASE has no explicit default condition\n", line);
          }
        }
        f.aux = 1;
        schedule(f, {{cdr(car(w)), t, same}});
        return true;
      }
      schedule(f, {{car(car(w)), t, false}, {cdr(car(w)), t, same}, {rest, t, same}});
      return true;
    }
    case UNION:
      f.memo = false;
      schedule(f, {{car(w), t, same}, {cdr(w), t, same}});
      return true;
    case ATTIME: {
      const int at = node_get_int(cdr(w)) + (t == QRX_ENC_TIME_NEXT ? 1 : 0);
      QrxEnc_allocates_vars_upto_time(c.self, at);
      schedule(f, {{car(w), at, same}});
      return true;
    }
    case NEXT: {
      if (t == QRX_ENC_TIME_NEXT) ErrorMgr_internal_error(c.errors, "Shifting twice next");
      const int nt = t == QRX_ENC_TIME_CURRENT ? QRX_ENC_TIME_NEXT : t + 1;
      QrxEnc_allocates_vars_upto_time(c.self, nt < 0 ? 1 : nt);
      schedule(f, {{car(w), nt, same}});
      return true;
    }
    case CONTEXT:
      debug_print_node(c.tenv, car(w));
      schedule(f, {{cdr(w), t, same}});
      return true;
    default:
      return false;
    }
  }

  void expand_identifier(Frame f) {
    node_ptr name = f.work;
    if (!SymbTable_is_symbol_declared(c.st, name)) name = resolved_name(c, name);
    if (SymbTable_is_symbol_define(c.st, name)) {
      schedule(f, {{SymbTable_get_define_flatten_body(c.st, name), f.time, f.numeric}});
      return;
    }
    if (SymbTable_is_symbol_constant(c.st, name))
      ErrorMgr_rpterr_node(c.errors, name,
                           "A value of a symbolic enumeration has a term in the SMT encoding "
                           "only inside a comparison: ");
    if (!SymbTable_is_symbol_var(c.st, name)) {
      StreamMgr_nprint_error(TesselEnv_streams(c.tenv), TesselEnv_wff_printer(c.tenv), "Error: '%N",
                             name);
      ErrorMgr_internal_error(c.errors, "' Unknown leaf");
    }
    if (SymbType_is_pure_int_enum(SymbTable_get_var_type(c.st, name))) {
      schedule(f, {{BoolEnc_get_var_encoding(c.self->bool_enc, name), f.time, f.numeric}});
      return;
    }
    done(f, variable_term(c, name, f.time));
  }

  void expand_function(Frame f) {
    node_ptr name = resolved_name(c, car(f.work));
    NFunction_ptr fun = SymbTable_get_function(c.st, name);
    if (fun == nullptr || !NFunction_is_uninterpreted(fun))
      ErrorMgr_rpterr(c.errors, "Interpreted functions not supported yet\n");
    const bool word_main = SymbType_is_word(NFunction_get_main_type(fun));
    node_ptr one = word_main ? uword(c, 1, 2) : ExprMgr_number(c.em, 1);
    node_ptr zero = word_main ? uword(c, 0, 2) : ExprMgr_number(c.em, 0);
    std::vector<std::tuple<node_ptr, int, bool>> args;
    for (node_ptr a = cdr(f.work); a != Nil; a = cdr(a)) {
      node_ptr arg = car(a);
      if (c.is_bool(arg))
        arg = NodeMgr_find_node(c.nm, IFTHENELSE, NodeMgr_find_node(c.nm, COLON, arg, one), zero);
      args.emplace_back(arg, f.time, true);
    }
    schedule_list(f, args);
  }

  qrx_term shift(Frame& f, const std::vector<qrx_term>& a) {
    node_ptr w = car(f.work);
    const int n = c.width(w);
    const int m = f.aux;
    const bool left = node_get_type(f.work) == LSHIFT;
    const bool arith = !left && c.is_signed(w);
    auto op = [&](qrx_term x, qrx_term s) {
      return left    ? qrx_make_bv_lsl(c.env, x, s)
             : arith ? qrx_make_bv_asr(c.env, x, s)
                     : qrx_make_bv_lsr(c.env, x, s);
    };
    if (m == n) return op(a[0], a[1]);
    if (m < n) return op(a[0], qrx_make_bv_zext(c.env, static_cast<size_t>(n - m), a[1]));
    // A wider amount: the operand is widened to it, shifted, and cut back.
    const size_t d = static_cast<size_t>(m - n);
    qrx_term wide = arith ? qrx_make_bv_sext(c.env, d, a[0]) : qrx_make_bv_zext(c.env, d, a[0]);
    return qrx_make_bv_extract(c.env, static_cast<size_t>(n - 1), 0, op(wide, a[1]));
  }

  qrx_term combine(Frame& f, const std::vector<qrx_term>& a) {
    node_ptr w = f.work;
    const int type = node_get_type(w);
    qrx_env env = c.env;
    if (is_identifier(type)) return a[0]; // a define's body or an integer enumeration
    for (const auto& [op, make] : UNARY_OPS)
      if (op == type) return make(env, a[0]);
    auto word = [&] { return c.is_word(car(w)); };
    switch (type) {
    case AND:
    case CONS:
      return word() ? qrx_make_bv_and(env, a[0], a[1]) : qrx_make_and(env, a[0], a[1]);
    case OR:
      return word() ? qrx_make_bv_or(env, a[0], a[1]) : qrx_make_or(env, a[0], a[1]);
    case XOR:
      return word() ? qrx_make_bv_xor(env, a[0], a[1]) : qrx_make_xor(env, a[0], a[1]);
    case IFF:
    case XNOR:
      return word() ? qrx_make_bv_not(env, qrx_make_bv_xor(env, a[0], a[1]))
                    : qrx_make_iff(env, a[0], a[1]);
    case IMPLIES:
      return word() ? qrx_make_bv_or(env, qrx_make_bv_not(env, a[0]), a[1])
                    : qrx_make_implies(env, a[0], a[1]);
    case NOT:
      return word() ? qrx_make_bv_not(env, a[0]) : qrx_make_not(env, a[0]);
    case EQUAL:
    case SETIN:
    case EQDEF:
    case NOTEQUAL: {
      const bool booleans = c.boolean_equality(w);
      if (type == NOTEQUAL)
        return booleans ? qrx_make_xor(env, a[0], a[1])
                        : qrx_make_not(env, qrx_make_equal(env, a[0], a[1]));
      return booleans ? qrx_make_iff(env, a[0], a[1]) : qrx_make_equal(env, a[0], a[1]);
    }
    case LT:
    case GT:
    case LE:
    case GE: {
      if (!word()) {
        switch (type) {
        case LT:
          return qrx_make_lt(env, a[0], a[1]);
        case GT:
          return qrx_make_gt(env, a[0], a[1]);
        case LE:
          return qrx_make_leq(env, a[0], a[1]);
        default:
          return qrx_make_geq(env, a[0], a[1]);
        }
      }
      const bool s = c.is_signed(car(w));
      switch (type) {
      case LT:
        return s ? qrx_make_bv_slt(env, a[0], a[1]) : qrx_make_bv_ult(env, a[0], a[1]);
      case GT:
        return s ? qrx_make_bv_sgt(env, a[0], a[1]) : qrx_make_bv_ugt(env, a[0], a[1]);
      case LE:
        return s ? qrx_make_bv_sleq(env, a[0], a[1]) : qrx_make_bv_uleq(env, a[0], a[1]);
      default:
        return s ? qrx_make_bv_sgeq(env, a[0], a[1]) : qrx_make_bv_ugeq(env, a[0], a[1]);
      }
    }
    case PLUS:
      return word() ? qrx_make_bv_plus(env, a[0], a[1]) : qrx_make_plus(env, a[0], a[1]);
    case MINUS:
      return word() ? qrx_make_bv_minus(env, a[0], a[1]) : qrx_make_minus(env, a[0], a[1]);
    case TIMES:
      return word() ? qrx_make_bv_times(env, a[0], a[1]) : qrx_make_times(env, a[0], a[1]);
    case DIVIDE: {
      if (word())
        return c.is_signed(car(w)) ? qrx_make_bv_sdiv(env, a[0], a[1])
                                   : qrx_make_bv_udiv(env, a[0], a[1]);
      return c.is_integral(car(w)) && c.is_integral(cdr(w)) ? integer_division(c, a[0], a[1], true)
                                                            : qrx_make_divide(env, a[0], a[1]);
    }
    case MOD:
      if (!word()) return integer_division(c, a[0], a[1], false);
      return c.is_signed(car(w)) ? qrx_make_bv_srem(env, a[0], a[1])
                                 : qrx_make_bv_urem(env, a[0], a[1]);
    case UMINUS:
      return word() ? qrx_make_bv_neg(env, a[0]) : qrx_make_negate(env, a[0]);
    case LSHIFT:
    case RSHIFT:
      return shift(f, a);
    case BIT_SELECTION: {
      const int h = c.resolve_int(car(cdr(w)));
      const int l = c.resolve_int(cdr(cdr(w)));
      return qrx_make_bv_extract(env, static_cast<size_t>(h), static_cast<size_t>(l), a[0]);
    }
    case CONCATENATION:
      return qrx_make_bv_concat(env, a[0], a[1]);
    case CAST_BOOL:
      return word() ? qrx_make_equal(env, a[0], c.bv("1", 1))
                    : qrx_make_not(env, qrx_make_equal(env, a[0], qrx_make_number(env, "0")));
    case CAST_WORD1:
      return c.word1(a[0]);
    case CAST_SIGNED:
    case CAST_UNSIGNED:
      return a[0];
    case EXTEND: {
      const size_t n = static_cast<size_t>(c.resolve_int(cdr(w)));
      return c.is_signed(car(w)) ? qrx_make_bv_sext(env, n, a[0]) : qrx_make_bv_zext(env, n, a[0]);
    }
    case WRESIZE: {
      const int m = c.width(car(w));
      const int n = c.resolve_int(cdr(w));
      const bool s = c.is_signed(car(w));
      if (n == m) return a[0];
      if (n < m) {
        if (!s) return qrx_make_bv_extract(env, static_cast<size_t>(n - 1), 0, a[0]);
        qrx_term sign =
            qrx_make_bv_extract(env, static_cast<size_t>(m - 1), static_cast<size_t>(m - 1), a[0]);
        if (n == 1) return sign;
        return qrx_make_bv_concat(env, sign,
                                  qrx_make_bv_extract(env, static_cast<size_t>(n - 2), 0, a[0]));
      }
      const size_t d = static_cast<size_t>(n - m);
      return s ? qrx_make_bv_sext(env, d, a[0]) : qrx_make_bv_zext(env, d, a[0]);
    }
    case CAST_TOINT:
      if (word())
        return c.is_signed(car(w)) ? qrx_make_int_from_sbv(env, a[0])
                                   : qrx_make_int_from_ubv(env, a[0]);
      if (c.is_bool(car(w)))
        return qrx_make_ite(env, a[0], qrx_make_number(env, "1"), qrx_make_number(env, "0"));
      return a[0];
    case CAST_TO_UNSIGNED_WORD:
      return qrx_make_int_to_bv(env, static_cast<size_t>(c.resolve_int(cdr(w))), a[0]);
    case WAREAD: {
      qrx_term r = qrx_make_array_read(env, a[0], a[1]);
      if (c.is_bool(w)) return qrx_make_equal(env, r, c.bv("1", 1));
      return r;
    }
    case WAWRITE: {
      qrx_term v = c.is_bool(cdr(cdr(w))) ? c.word1(a[2]) : a[2];
      return qrx_make_array_write(env, a[0], a[1], v);
    }
    case CONST_ARRAY: {
      node_ptr tn = car(w);
      qrx_type at = tn != Nil && node_get_type(tn) == TYPEOF
                        ? qrx_enc_symb_type_to_type(c.self, SymbTable_get_var_type(c.st, car(tn)))
                        : type_node_to_type(c, node_get_type(tn) == ITYPE ? car(tn) : tn);
      qrx_term v = c.is_bool(cdr(w)) ? c.word1(a[0]) : a[0];
      return qrx_make_array_const(env, at, v);
    }
    case POW_FUN:
      return qrx_make_pow(env, a[0], a[1]);
    case NFUNCTION: {
      node_ptr name = resolved_name(c, car(w));
      auto d = c.self->function_decls.find(name);
      if (d == c.self->function_decls.end())
        ErrorMgr_internal_error(c.errors, "QrxEnc: function '%s' is not declared",
                                qrx_enc_print(c.self, name).c_str());
      std::vector<qrx_term> args = a;
      return qrx_make_uif(env, d->second, args.data());
    }
    case CASE:
    case IFTHENELSE:
      if (f.aux == 1) return a[0];
      return qrx_make_ite(env, a[0], a[1], a[2]);
    case UNION:
      return union_term(f, a);
    case ATTIME:
    case NEXT:
    case CONTEXT:
      return a[0];
    default:
      ErrorMgr_internal_error(c.errors, "QrxEnc %s: Unexpected node type [%d]\n",
                              "qrx_enc_expr_to_term_recur", type);
    }
  }

  qrx_term union_term(Frame& f, const std::vector<qrx_term>& a) {
    QrxEnc_ptr self = c.self;
    node_ptr d = SymbTable_get_determinization_var_name(c.st);
    qrx_enc_setup_det_layer(self);
    SymbLayer_declare_state_var(self->det_layer, d, SymbTablePkg_boolean_type(c.tenv));
    qrx_enc_register_var(self, d);
    qrx_term dt = variable_term(c, d, f.time);
    qrx_term r = qrx_make_ite(c.env, dt, a[0], a[1]);
    qrx_enc_commit_det_layer(self);
    return r;
  }
};

} // namespace

qrx_term QrxEnc_expr_to_term(QrxEnc_ptr self, node_ptr e) {
  Ctx c(self);
  if (e != Nil && self->check_division) check_division_by_zero(c, e);
  if (SymbTable_contains_enum_variables(c.st)) {
    e = expand_enum_defines(c, e);
    if (e != Nil) e = normalise_predicates(c, e, false);
  }
  if (e != Nil && SymbTable_get_functions_num(c.st) > 0) e = normalise_functions(c, e);
  if (opt_verbose_level_ge(TesselEnv_options(c.tenv), 7)) {
    Logger_nlog(TesselEnv_logger(c.tenv), TesselEnv_wff_printer(c.tenv),
                "%s:%d:%s: Normalized expression:\n%N\n\n", QRX_ENC_SOURCE, __LINE__,
                "QrxEnc_expr_to_term", e);
  }
  bool numeric = false;
  if (e != Nil) {
    SymbType_ptr type = c.type(e);
    if (type == nullptr || SymbType_is_error(type)) {
      StreamMgr_ptr streams = TesselEnv_streams(c.tenv);
      StreamMgr_print_error(streams, "Attempting to encode a not well typed expression.\n");
      StreamMgr_nprint_error(streams, TesselEnv_wff_printer(c.tenv), "%N\n", e);
      ErrorMgr_internal_error(c.errors, "%s", "");
    }
    numeric = !SymbType_is_boolean(type);
  }
  return Translator(self).run(e, QRX_ENC_TIME_CURRENT, numeric);
}

int QrxEnc_dump_expr(QrxEnc_ptr self, node_ptr e, FILE* file) {
  return qrx_to_smtlib1_file(self->env, QrxEnc_expr_to_term(self, e), file);
}

int QrxEnc_write_smt_formula(QrxEnc_ptr self, node_ptr e, const char* name, FILE* file) {
  std::fprintf(file, ";; %s\n", name);
  return QrxEnc_dump_expr(self, e, file);
}

std::string QrxEnc_refusal_of(QrxEnc_ptr self, node_ptr e) {
  Ctx c(self);
  std::vector<node_ptr> todo{e};
  std::vector<node_ptr> kids;
  std::set<node_ptr> seen;
  while (!todo.empty()) {
    node_ptr n = todo.back();
    todo.pop_back();
    if (n == Nil || !seen.insert(n).second) continue;
    const int type = node_get_type(n);
    if (is_division(type) && !c.is_word(car(n))) {
      const char* why = type == MOD                      ? remainder_refusal(c, n)
                        : c.is_zero_int_constant(cdr(n)) ? "Division by zero"
                                                         : nullptr;
      if (why != nullptr) {
        std::string text = why;
        if (text.back() != ' ') text += ": ";
        return text + qrx_enc_print(self, n);
      }
    }
    division_scan_children(c, n, kids);
    todo.insert(todo.end(), kids.begin(), kids.end());
  }
  return "";
}
