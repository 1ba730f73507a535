// The predicate normaliser: the master that dispatches expressions to its
// walkers, the pure base walker, and the core walker that lifts conditionals
// out of non-Boolean operators up to the nearest Boolean position and lists
// the predicates of a normalised expression. Results are memoised per
// (context, expression, expand-defines flag) in a symbol-table memo that is
// emptied whenever a symbol is removed. CASE chains and CONS lists are
// walked along their spines iteratively, so very long chains do not
// exhaust the stack.
#include "tessel/core/compile/pne/PredicateNormaliser.h"

#include "tessel/core/compile/flattening/flattening.h"
#include "tessel/core/compile/pne/pne.h"
#include "tessel/core/compile/symb_table/ResolveSymbol.h"
#include "tessel/core/compile/symb_table/SymbTable.h"
#include "tessel/core/compile/symb_table/SymbType.h"
#include "tessel/core/compile/type_checking/TypeChecker.h"
#include "tessel/core/node/NodeMgr.h"
#include "tessel/core/node/NodeType.h"
#include "tessel/core/node/contexts.h"
#include "tessel/core/node/printers/MasterPrinter.h"
#include "tessel/core/opt/opt.h"
#include "tessel/core/utils/ErrorMgr.h"
#include "tessel/core/utils/Logger.h"
#include "tessel/core/utils/Slist.h"
#include "tessel/core/utils/StreamMgr.h"
#include "tessel/core/utils/TesselEnv.h"
#include "tessel/core/utils/TesselEnvServices.h"
#include "tessel/core/utils/WordNumberMgr.h"
#include "tessel/core/utils/parser_lineno.h"
#include "tessel/core/compile/ExprMgr.h"

#include <cstdlib>
#include <unordered_set>
#include <utility>
#include <vector>

namespace {

// The managers one walker call needs.
struct Tools {
  // The members are initialised in declaration order, and nodes and exprs are both fetched from
  // env, so env must stay declared first.
  TesselEnv_ptr env;
  NodeMgr_ptr nodes;
  ExprMgr_ptr exprs;
  SymbTable_ptr st;
  // The const_cast is there because ENV_OBJECT takes a non-const object; the constructor itself
  // just reads the walker's environment.
  explicit Tools(const NodeWalker* walker, PredicateNormaliserSupport_ptr support)
      : env(ENV_OBJECT(const_cast<NodeWalker*>(walker))->environment), nodes(TesselEnv_nodes(env)),
        exprs(TesselEnv_exprs(env)), st(support->st) {}
  // Builds a node through the expression manager with the symbol table at hand. Used for operators
  // that make up the result, whereas find below builds plain nodes, such as argument lists, bound
  // pairs and memo keys.
  node_ptr resolve(int op, node_ptr a, node_ptr b) const {
    return ExprMgr_resolve(exprs, st, op, a, b);
  }
  node_ptr find(int op, node_ptr a, node_ptr b) const { return NodeMgr_find_node(nodes, op, a, b); }
  // The one-bit unsigned word constant with the given value. The callers here pass 0 or 1, the two
  // values that fit in one bit.
  node_ptr word1(int value) const {
    auto* words = TesselEnv_words(env);
    return find(NUMBER_UNSIGNED_WORD,
                NODE_PTR(WordNumberMgr_integer_to_word_number(words, value, 1)), Nil);
  }
};

// Does nothing when the environment has no options or no logger yet, or when the verbosity is not
// above 4.
void pne_log(TesselEnv_ptr env, const char* text) {
  auto* opts = TesselEnv_options(env);
  auto* logger = TesselEnv_logger(env);
  if (opts == nullptr || logger == nullptr || !opt_verbose_level_gt(opts, 4)) return;
  Logger_log(logger, "%s", text);
}

// Accepts Nil and answers false, so loops can step along cdr and test the rest without checking it
// first.
bool is_conditional(node_ptr n) {
  return n != Nil && (node_get_type(n) == CASE || node_get_type(n) == IFTHENELSE);
}

// A chain may end in FAILURE instead of a default value. push and the predicate collection test
// for it so that it is not treated as an ordinary value.
bool is_failure(node_ptr n) {
  return n != Nil && node_get_type(n) == FAILURE;
}

// Whether a node of a spine may be handled inline, without going through the
// walker's virtual operation: only when the walker lets the core handle it
// (a derived walker's overrides must see the nodes of its own kinds).
bool inline_spine(PredicateNormaliserBase_ptr self, node_ptr n) {
  return n != Nil && NodeWalker_can_handle(self, n) && self->inlines_in_core(n);
}

// Sets of Booleans count as Boolean. A null type does not, so an expression without a type takes
// the lifting path in the callers.
bool is_boolean_type(SymbType_ptr t) {
  return t != nullptr && (SymbType_is_boolean(t) || SymbType_get_tag(t) == SYMB_TYPE_SET_BOOL);
}

// The context must be the one e is written in. Normalised expressions carry resolved names, which
// is why the predicate collection asks with Nil.
SymbType_ptr type_of(PredicateNormaliserSupport_ptr support, node_ptr e, node_ptr context) {
  return TypeChecker_get_expression_type(support->checker, e, context);
}

// Lifts the conditionals of a and b out of op: a chain of conditionals whose
// leaves apply op to conditional-free operands. The chain of each operand is
// walked along its spine and rebuilt from its end.
node_ptr push(const Tools& tools, int op, node_ptr a, node_ptr b) {
  // The left operand's chain is lifted first; conditionals in b are met later, in the recursive
  // calls on the leaves. With a = case c: 1; 2 and b = case d: 3; 4, PLUS gives case c: (case d:
  // 1+3; 1+4); case d: 2+3; 2+4. With no conditional on either side, op is applied directly and
  // the recursion ends.
  const bool left = is_conditional(a);
  if (!left && !is_conditional(b)) return tools.resolve(op, a, b);
  // These operators change the time at which their operand is read, so a condition lifted over
  // them must be moved too: next(case c: x; y) becomes case next(c): next(x); next(y). Leaving c
  // bare would test it in the wrong state.
  const bool moves_in_time = op == NEXT || op == SMALLINIT || op == ATTIME;
  std::vector<std::pair<node_ptr, node_ptr>> arms; // (condition, lifted value)
  node_ptr chain = left ? a : b;
  // On exit chain holds the first node that is not a conditional: the default value or a FAILURE.
  for (; is_conditional(chain); chain = cdr(chain)) {
    node_ptr cond = car(car(chain));
    node_ptr value = cdr(car(chain));
    if (left) {
      // For ATTIME, b is the time and is applied to the condition as well as to the value.
      if (moves_in_time) cond = tools.resolve(op, cond, b);
      arms.emplace_back(cond, push(tools, op, value, b));
    } else {
      arms.emplace_back(cond, push(tools, op, a, value));
    }
  }
  // A FAILURE end is kept as it is, since op applied to it would hide the marker. Another default
  // is pushed like the arm values, which also lifts conditionals of b when a's chain has run out.
  node_ptr result = chain;
  if (!is_failure(chain)) result = left ? push(tools, op, chain, b) : push(tools, op, a, chain);
  // Goes from the last arm to the first, because the rest of the chain must exist before the arm
  // in front of it. The arms are rebuilt as CASE, also where the source was IFTHENELSE.
  for (auto it = arms.rbegin(); it != arms.rend(); ++it)
    result = tools.resolve(CASE, tools.resolve(COLON, it->first, it->second), result);
  return result;
}

// A Boolean operand as a one-bit unsigned word.
node_ptr bool_to_word1(const Tools& tools, node_ptr b) {
  // Constants, written as truth values or as the numbers 1 and 0, become word constants directly,
  // so no conditional with a constant condition is built.
  if (ExprMgr_is_true(tools.exprs, b) || ExprMgr_is_number(tools.exprs, b, 1))
    return tools.word1(1);
  if (ExprMgr_is_false(tools.exprs, b) || ExprMgr_is_number(tools.exprs, b, 0))
    return tools.word1(0);
  // A non-constant b becomes case b: word 1; word 0. As this is a conditional, a caller that
  // passes it to push has it lifted out of the operator.
  return tools.resolve(CASE, tools.resolve(COLON, b, tools.word1(1)), tools.word1(0));
}

// The expand flag is coded in the node type, so the expanded and unexpanded forms of one
// expression in one context have different keys. Lookup relies on find giving back the same node
// for the same type and operands.
node_ptr memo_key(const Tools& tools, node_ptr context, node_ptr e, bool expand) {
  return tools.find(expand ? CONTEXT + 1 : CONTEXT, context, e);
}

// The stored normalisation, or null.
node_ptr memo_lookup(PredicateNormaliserSupport_ptr support, node_ptr key) {
  return find_assoc(support->memo, key);
}

// Prints the expression and its numeric type on the error stream, then ends the program with
// status 1.
[[noreturn]] void unknown_token(TesselEnv_ptr env, node_ptr e) {
  auto* streams = TesselEnv_streams(env);
  FILE* err = StreamMgr_get_error_stream(streams);
  print_node(TesselEnv_wff_printer(env), err, e);
  std::fprintf(err, "\nunknown token = %d\n", node_get_type(e));
  ErrorMgr_tessel_exit(TesselEnv_errors(env), 1);
}

// N(e): this walker when it handles e, the master otherwise.
node_ptr N(PredicateNormaliserBase_ptr self, PredicateNormaliserSupport_ptr support, node_ptr e,
           node_ptr context, bool expand) {
  return predicate_normaliser_base_throw_normalise_expr(self, support, e, context, expand);
}

// Resolves the name in its context and chooses by kind of symbol. The resolved name no longer
// depends on the context, so a define's body is normalised under Nil.
node_ptr normalise_symbol(PredicateNormaliserBase_ptr self, PredicateNormaliserSupport_ptr support,
                          const Tools& tools, node_ptr e, node_ptr context, bool expand) {
  ResolveSymbol_ptr rs = SymbTable_resolve_symbol(tools.st, e, context);
  node_ptr name = ResolveSymbol_get_resolved_name(rs);
  // An array reference that does not resolve as a symbol is flattened first, and the outcome is
  // normalised in its place. This test must come before the kind tests, which would all miss and
  // end in the error below.
  if (node_get_type(e) == ARRAY && ResolveSymbol_is_undefined(rs))
    return N(self, support, Compile_FlattenSexp(tools.st, e, context), Nil, expand);
  if (ResolveSymbol_is_var(rs) || ResolveSymbol_is_constant(rs) || ResolveSymbol_is_function(rs) ||
      ResolveSymbol_is_array(rs) || ResolveSymbol_is_array_def(rs))
    return name;
  if (ResolveSymbol_is_define(rs)) {
    // Without expansion the define stays as a name, so its body is not looked at. With expansion
    // the body is normalised in turn, which also expands the defines that it uses.
    if (!expand) return name;
    return N(self, support, SymbTable_get_define_flatten_body(tools.st, name), Nil, true);
  }
  // The actual parameter is written in the scope of the instantiation, not in the current one, so
  // it is normalised with its own context.
  if (ResolveSymbol_is_parameter(rs))
    return N(self, support, SymbTable_get_actual_parameter(tools.st, name),
             SymbTable_get_actual_parameter_context(tools.st, name), expand);
  char* text = sprint_node(TesselEnv_wff_printer(tools.env), name != Nil ? name : e);
  ErrorMgr_internal_error(TesselEnv_errors(tools.env), "Symbol is unexpectedly undefined: %s",
                          text);
}

node_ptr normalise_relation(PredicateNormaliserBase_ptr self,
                            PredicateNormaliserSupport_ptr support, const Tools& tools, node_ptr e,
                            node_ptr context, bool expand) {
  // The types are those of the operands as written, asked in their own context before normalising.
  // The tests below choose between keeping conditionals inside the operands and lifting them out.
  SymbType_ptr lt = type_of(support, car(e), context);
  SymbType_ptr rt = type_of(support, cdr(e), context);
  node_ptr l = N(self, support, car(e), context, expand);
  node_ptr r = N(self, support, cdr(e), context, expand);
  int op = node_get_type(e);
  // A relation between two Booleans leaves its operands in Boolean positions, so conditionals may
  // stay there.
  if (is_boolean_type(lt) && is_boolean_type(rt)) return tools.resolve(op, l, r);
  if (lt != nullptr && rt != nullptr &&
      ((SymbType_is_intarray(lt) && SymbType_is_intarray(rt)) ||
       (SymbType_is_wordarray(lt) && SymbType_is_wordarray(rt))))
    return tools.resolve(op, l, r);
  // A Boolean compared with a one-bit word is turned into a relation between Booleans by casting
  // the word side: b = w becomes b = bool(w). The next test does the same with the sides swapped.
  if (is_boolean_type(lt) && rt != nullptr && SymbType_is_word_1(rt))
    return tools.resolve(op, l, tools.resolve(CAST_BOOL, r, Nil));
  if (lt != nullptr && SymbType_is_word_1(lt) && is_boolean_type(rt))
    return tools.resolve(op, tools.resolve(CAST_BOOL, l, Nil), r);
  // An assignment of an integer or integer set to a Boolean is turned into membership, so b := {0,
  // 1} becomes b in {0, 1}. This comes after the Boolean and word tests, which must take their
  // cases first.
  if (op == EQDEF && lt != nullptr && SymbType_is_boolean(lt) && rt != nullptr &&
      (SymbType_is_integer(rt) || SymbType_get_tag(rt) == SYMB_TYPE_SET_INT))
    op = SETIN;
  // Operands that are not Boolean must lose their conditionals here: (case c: 1; 2) = x becomes
  // case c: 1 = x; 2 = x, with each leaf a plain relation.
  return push(tools, op, l, r);
}

// A CASE chain: every arm normalised, walked along the spine. The rest of
// each arm is memoised as if it had been normalised on its own.
node_ptr normalise_case(PredicateNormaliserBase_ptr self, PredicateNormaliserSupport_ptr support,
                        const Tools& tools, node_ptr e, node_ptr context, bool expand) {
  // arms and spine grow together, so arms[i] is the first arm of the chain that starts at
  // spine[i]. The rebuilding loop depends on this pairing.
  std::vector<std::pair<node_ptr, node_ptr>> arms; // (condition, value) normalised
  std::vector<node_ptr> spine;                     // the chain nodes, in order
  node_ptr chain = e;
  node_ptr tail = Nil;
  bool tail_known = false;
  while (true) {
    spine.push_back(chain);
    arms.emplace_back(N(self, support, car(car(chain)), context, expand),
                      N(self, support, cdr(car(chain)), context, expand));
    node_ptr rest = cdr(chain);
    // Stops at the default value, and also at a conditional that another walker must see; both are
    // then normalised through N as the tail.
    if (!is_conditional(rest) || !inline_spine(self, rest)) break;
    // A suffix of the chain may have been normalised before, so its stored result can serve as the
    // tail and the rest of the walk is skipped.
    node_ptr hit = memo_lookup(support, memo_key(tools, context, rest, expand));
    if (hit != Nil) {
      tail = hit;
      tail_known = true;
      break;
    }
    chain = rest;
  }
  // Runs when the loop stopped without a stored suffix; chain is then the last node on the spine
  // and its cdr is still to be done.
  if (!tail_known) tail = N(self, support, cdr(chain), context, expand);
  node_ptr result = tail;
  for (std::size_t i = arms.size(); i-- > 0;) {
    result = tools.resolve(CASE, tools.resolve(COLON, arms[i].first, arms[i].second), result);
    // At this point result covers the chain from spine[i] to its end. Index 0 is e itself, which
    // normalise_memoised stores when the call returns.
    if (i > 0) insert_assoc(support->memo, memo_key(tools, context, spine[i], expand), result);
  }
  return result;
}

// A CONS list: the conjunction of its normalised elements (a missing tail
// is TRUE), walked along the spine and rebuilt from its end.
node_ptr normalise_cons(PredicateNormaliserBase_ptr self, PredicateNormaliserSupport_ptr support,
                        const Tools& tools, node_ptr e, node_ptr context, bool expand) {
  // The flag says whether the list starting at that element is Boolean as a whole, not whether the
  // element is; it decides how its AND is built.
  std::vector<std::pair<node_ptr, bool>> elements; // (normalised element, list is Boolean)
  std::vector<node_ptr> spine;
  node_ptr list = e;
  node_ptr tail = Nil;
  while (true) {
    spine.push_back(list);
    SymbType_ptr t = list == e ? nullptr : type_of(support, list, context);
    // The first flag is only a placeholder until the type of the whole list is asked after the
    // loop.
    elements.emplace_back(N(self, support, car(list), context, expand),
                          list == e ? false : is_boolean_type(t));
    node_ptr rest = cdr(list);
    if (rest == Nil) {
      // TRUE is the neutral end of a conjunction, so the list (a, b) becomes AND(a, AND(b, TRUE))
      // before whatever the expression manager makes of it.
      tail = ExprMgr_true(tools.exprs);
      break;
    }
    if (node_get_type(rest) != CONS || !inline_spine(self, rest)) {
      tail = N(self, support, rest, context, expand);
      break;
    }
    node_ptr hit = memo_lookup(support, memo_key(tools, context, rest, expand));
    if (hit != Nil) {
      tail = hit;
      break;
    }
    list = rest;
  }
  elements[0].second = is_boolean_type(type_of(support, e, context));
  node_ptr result = tail;
  for (std::size_t i = elements.size(); i-- > 0;) {
    // A Boolean list is joined directly. Otherwise conditionals are lifted out of the AND, as for
    // other operators outside Boolean positions.
    result = elements[i].second ? tools.resolve(AND, elements[i].first, result)
                                : push(tools, AND, elements[i].first, result);
    // Stores the conjunction of the suffix starting at spine[i]. The whole list, index 0, is
    // stored by normalise_memoised.
    if (i > 0) insert_assoc(support->memo, memo_key(tools, context, spine[i], expand), result);
  }
  return result;
}

// A binary operator whose left operands are the same operator (a section
// grown as AND(old, new)): walked down the left spine, then rebuilt bottom-up,
// each level memoised as if it had been normalised on its own.
node_ptr normalise_left_spine(PredicateNormaliserBase_ptr self,
                              PredicateNormaliserSupport_ptr support, const Tools& tools,
                              node_ptr e, node_ptr context, bool expand, bool boolean) {
  // For AND(AND(AND(a, b), c), d) the spine holds the whole expression, AND(AND(a, b), c) and
  // AND(a, b), and left ends at a. The second loop then joins b, c and d, in that order.
  const int op = node_get_type(e);
  std::vector<node_ptr> spine{e};
  node_ptr left = car(e);
  node_ptr result = Nil;
  while (left != Nil && node_get_type(left) == op && inline_spine(self, left)) {
    // On a hit the stored node is not put on the spine, so result already stands for the left
    // operand of the last spine entry and the rebuilding starts from there.
    result = memo_lookup(support, memo_key(tools, context, left, expand));
    if (result != Nil) break;
    spine.push_back(left);
    left = car(left);
  }
  // No stored prefix was found, so the innermost left operand, which is of another kind or belongs
  // to another walker, is normalised here.
  if (result == Nil) result = N(self, support, left, context, expand);
  for (std::size_t i = spine.size(); i-- > 0;) {
    node_ptr node = spine[i];
    node_ptr right = N(self, support, cdr(node), context, expand);
    // The caller has already worked out the type of the top node, so just the inner levels are
    // asked for theirs.
    const bool is_boolean = i == 0 ? boolean : is_boolean_type(type_of(support, node, context));
    result = is_boolean ? tools.resolve(op, result, right) : push(tools, op, result, right);
    if (i > 0) insert_assoc(support->memo, memo_key(tools, context, node, expand), result);
  }
  return result;
}

// The argument list of NFUNCTION or COUNT, each normalised, in order.
node_ptr normalise_list(PredicateNormaliserBase_ptr self, PredicateNormaliserSupport_ptr support,
                        const Tools& tools, node_ptr list, node_ptr context, bool expand) {
  // The list is rebuilt with plain CONS nodes, so a conditional stays inside its own argument and
  // is not lifted out of the call. An empty list gives Nil.
  std::vector<node_ptr> args;
  for (node_ptr it = list; it != Nil; it = cdr(it))
    args.push_back(N(self, support, car(it), context, expand));
  node_ptr result = Nil;
  for (auto it = args.rbegin(); it != args.rend(); ++it)
    result = tools.find(CONS, *it, result);
  return result;
}

node_ptr normalise_node(PredicateNormaliserBase_ptr self, PredicateNormaliserSupport_ptr support,
                        const Tools& tools, node_ptr e, node_ptr context, bool expand) {
  // What an expression of a command's text normalises to stays located there.
  ParserLineScope line(node_get_lineno(e) == PARSER_COMMAND_LINE ? PARSER_COMMAND_LINE
                                                                 : tessel_yylineno);
  // The order of what follows matters: atomic constants and CONTEXT return before the type checker
  // is asked about e, and constants built from operands return before the dispatch on operators.
  const int op = node_get_type(e);
  // An atomic constant stays as it is; one built of constant operands is
  // made again below from its normalised operands.
  if (NodeType_constant(op) == NodeConstant::Atomic) return tools.resolve(op, car(e), cdr(e));
  switch (op) {
  case CONTEXT:
    // The scope named in the node is joined to the current one, and the expression inside is
    // normalised there. The CONTEXT node itself disappears from the result.
    return N(self, support, cdr(e), CompileFlatten_concat_contexts(tools.env, context, car(e)),
             expand);
  default:
    break;
  }

  // Tells whether e stands in a Boolean position. If so, conditionals may remain below the
  // operator; if not, they are pushed up through it.
  SymbType_ptr type = type_of(support, e, context);
  const bool boolean = is_boolean_type(type);
  if (NodeType_constant(op) == NodeConstant::Built)
    return tools.resolve(op, N(self, support, car(e), context, expand),
                         N(self, support, cdr(e), context, expand));
  switch (op) {
  case EU:
  case AU:
  case IMPLIES:
  case IFF:
  case OR:
  case XOR:
  case XNOR:
  case AND:
  case SINCE:
  case UNTIL:
    return normalise_left_spine(self, support, tools, e, context, expand, boolean);
  case ARRAY:
  case ATOM:
  case DOT:
  case BIT:
    return normalise_symbol(self, support, tools, e, context, expand);
  case CONS:
    return normalise_cons(self, support, tools, e, context, expand);
  case EQDEF:
  case EQUAL:
  case NOTEQUAL:
  case LT:
  case GT:
  case LE:
  case GE:
  case SETIN:
    return normalise_relation(self, support, tools, e, context, expand);
  case CASE:
  case IFTHENELSE:
    return normalise_case(self, support, tools, e, context, expand);
  case UNION:
  case MOD:
  case PLUS:
  case MINUS:
  case TIMES:
  case DIVIDE:
  case LSHIFT:
  case RSHIFT:
  case LROTATE:
  case RROTATE:
  case CAST_SIGNED:
  case CAST_UNSIGNED:
  case EXTEND:
  case WAREAD:
  case CONST_ARRAY:
  case CAST_TO_UNSIGNED_WORD:
  case WRESIZE:
    // These operators are lifted whatever the type says. Those with a single operand have a Nil
    // right side, which N hands back as Nil.
    return push(tools, op, N(self, support, car(e), context, expand),
                N(self, support, cdr(e), context, expand));
  case BIT_SELECTION: {
    node_ptr word = N(self, support, car(e), context, expand);
    // The bounds are normalised with defines expanded whatever the caller asked for. They
    // therefore have memo keys that may differ from the word's, which is why scope_operands lists
    // just the word.
    node_ptr high = N(self, support, car(cdr(e)), context, true);
    node_ptr low = N(self, support, cdr(cdr(e)), context, true);
    // The bounds travel as a COLON pair, which is not a conditional, so just the conditionals of
    // the word are lifted.
    return push(tools, op, word, tools.find(COLON, high, low));
  }
  case CONCATENATION: {
    node_ptr l = N(self, support, car(e), context, expand);
    node_ptr r = N(self, support, cdr(e), context, expand);
    // Boolean operands are widened to one-bit words before joining. For a Boolean b, b :: w
    // becomes case b: word 1 :: w; word 0 :: w, because push lifts the conditional that the
    // conversion makes.
    if (is_boolean_type(type_of(support, car(e), context))) l = bool_to_word1(tools, l);
    if (is_boolean_type(type_of(support, cdr(e), context))) r = bool_to_word1(tools, r);
    return push(tools, op, l, r);
  }
  case CAST_BOOL:
  case CAST_TOINT:
    return push(tools, op, N(self, support, car(e), context, expand), Nil);
  case CAST_WORD1:
    return bool_to_word1(tools, N(self, support, car(e), context, expand));
  case WAWRITE: {
    node_ptr array = N(self, support, car(e), context, expand);
    node_ptr index = N(self, support, car(cdr(e)), context, expand);
    node_ptr value = N(self, support, cdr(cdr(e)), context, expand);
    // A write keeps its index and value in an inner WAWRITE node. The inner push lifts their
    // conditionals above that pair, and the outer one then lifts both these and the array's above
    // the whole write.
    return push(tools, op, array, push(tools, op, index, value));
  }
  case WSIZEOF: {
    // The size is worked out by flattening. If WSIZEOF comes back, it must be returned at once, as
    // normalising it would ask for the same flattening again.
    node_ptr flat = Compile_FlattenSexp(tools.st, e, context);
    // A size the flattener could not evaluate stays as it is.
    if (flat != Nil && node_get_type(flat) == WSIZEOF) return flat;
    return N(self, support, flat, Nil, false);
  }
  case NFUNCTION:
    return ExprMgr_function(tools.exprs, car(e),
                            normalise_list(self, support, tools, cdr(e), context, expand));
  case COUNT:
    // The argument list is a CONS or Nil, not a conditional, so this push builds the COUNT node
    // directly and conditionals stay inside the arguments.
    return push(tools, op, normalise_list(self, support, tools, car(e), context, expand), Nil);
  case ITYPE:
  case WORDARRAY_TYPE:
  case INTARRAY_TYPE:
    return e;
  default:
    break;
  }
  // The other operators over their left operand, as the node-type table
  // places it (the right, a bound, a time or null, kept as it is).
  const NodeShape shape = NodeType_operand_shape(op);
  // An operator with two operands that has no case above ends here with an error, so a new one
  // needs a case of its own in the switch.
  if (shape != NodeShape::Unary && shape != NodeShape::Bounded) unknown_token(tools.env, e);
  node_ptr l = N(self, support, car(e), context, expand);
  node_ptr r = NodeMgr_find_atom(tools.nodes, cdr(e));
  // A non-Boolean next is lifted here, its conditions moved along with its values by push; a
  // Boolean operator keeps conditionals under it.
  return boolean ? tools.resolve(op, l, r) : push(tools, op, l, r);
}

// The operands that normalise_node normalises in the node's own context and
// with its own expand flag: those of the operators the node-type table
// gives one or two operands, save the ones walked in their own way or
// refused; a conditional's first condition, value and rest, the word of a
// bit selection, and the array, index and value of a write.
int scope_operands(node_ptr e, node_ptr operands[3]) {
  // Fills the first entries of operands and returns how many; the remaining entries are left
  // untouched. It must agree with normalise_node: an operand walked there under another context or
  // expand flag does not belong here, as it would be stored under a key that walk does not use.
  const int op = node_get_type(e);
  switch (op) {
  case BIT_SELECTION:
    operands[0] = car(e);
    return 1;
  case WAWRITE:
    operands[0] = car(e);
    operands[1] = car(cdr(e));
    operands[2] = cdr(cdr(e));
    return 3;
  case CASE:
  case IFTHENELSE:
    // Without a COLON pair in front there is no condition and value to take, so the node is left
    // to its own walk.
    if (car(e) == Nil || node_get_type(car(e)) != COLON) return 0;
    operands[0] = car(car(e));
    operands[1] = cdr(car(e));
    operands[2] = cdr(e);
    return 3;
  case CONS:
  case COLON:
  case WSIZEOF:
  case MINU:
  case MAXU:
  case TRIGGERED:
  case RELEASES:
  case LROTATE:
  case RROTATE:
    return 0;
  default:
    break;
  }
  switch (NodeType_operand_shape(op)) {
  case NodeShape::Binary:
    operands[0] = car(e);
    operands[1] = cdr(e);
    return 2;
  case NodeShape::Unary:
  case NodeShape::Bounded:
    operands[0] = car(e);
    return 1;
  default:
    return 0;
  }
}

// Declared ahead because it and normalise_operands_first call each other.
node_ptr normalise_memoised(PredicateNormaliserBase_ptr self,
                            PredicateNormaliserSupport_ptr support, const Tools& tools,
                            node_ptr expr, node_ptr context, bool expand);

// Normalises the operands of e that nest in its scope, deepest first, with
// an explicit stack: each is memoised before the walk of its parent asks for
// it, so the walk of e recurses only one level into them however deep the
// expression is (e.g. tens of thousands of nested temporal operators).
void normalise_operands_first(PredicateNormaliserBase_ptr self,
                              PredicateNormaliserSupport_ptr support, const Tools& tools,
                              node_ptr e, node_ptr context, bool expand) {
  // A node with operands is put on the stack twice: first to list its operands, then with
  // operands_done set to be normalised after them.
  struct Visit {
    node_ptr node;
    bool operands_done;
  };
  std::vector<Visit> todo;
  node_ptr operands[3];
  // Pushed in reverse, so that operand 0 is popped and handled first.
  for (int i = scope_operands(e, operands); i-- > 0;)
    todo.push_back({operands[i], false});
  while (!todo.empty()) {
    Visit visit = todo.back();
    todo.pop_back();
    if (visit.operands_done) {
      // The call is made for its effect on the memo and its result is not kept. The operands that
      // could be handled inline are stored by now, so this goes no deeper into them.
      normalise_memoised(self, support, tools, visit.node, context, expand);
      continue;
    }
    node_ptr n = visit.node;
    // Nodes of other walkers must go through their own virtual operation, and stored ones are
    // done. Nil is dropped here too, since inline_spine refuses it.
    if (!inline_spine(self, n) || memo_lookup(support, memo_key(tools, context, n, expand)) != Nil)
      continue;
    const int count = scope_operands(n, operands);
    if (count == 0) continue; // a leaf or an operator that keeps its own walk
    // The node must go on the stack before its operands, so that it comes off after them.
    todo.push_back({n, true});
    for (int i = count; i-- > 0;)
      todo.push_back({operands[i], false});
  }
}

// The one place where whole expressions are looked up and stored. The operands are prepared before
// normalise_node runs, since doing it afterwards would leave the deep recursion in place.
node_ptr normalise_memoised(PredicateNormaliserBase_ptr self,
                            PredicateNormaliserSupport_ptr support, const Tools& tools,
                            node_ptr expr, node_ptr context, bool expand) {
  node_ptr key = memo_key(tools, context, expr, expand);
  node_ptr result = memo_lookup(support, key);
  if (result != Nil) return result;
  normalise_operands_first(self, support, tools, expr, context, expand);
  result = normalise_node(self, support, tools, expr, context, expand);
  insert_assoc(support->memo, key, result);
  return result;
}

} // namespace

// ---- Walkers ----------------------------------------------------------------

PredicateNormaliserBase::PredicateNormaliserBase(TesselEnv_ptr env, const char* name, int low,
                                                 std::size_t num, bool handle_null)
    : NodeWalker(env, name, low, num, handle_null) {}

// The base class can be instantiated through PredicateNormaliserBase_create, so its operations
// have bodies that report an error instead of being pure virtual in C++.
node_ptr PredicateNormaliserBase::normalise_expr(PredicateNormaliserSupport_ptr, node_ptr, node_ptr,
                                                 bool) {
  ErrorMgr_internal_error(
      TesselEnv_errors(environment),
      "PredicateNormaliserBase: Pure virtual method normalise expr not implemented\n");
}

node_ptr PredicateNormaliserBase::normalise_specification(PredicateNormaliserSupport_ptr,
                                                          node_ptr) {
  ErrorMgr_internal_error(
      TesselEnv_errors(environment),
      "PredicateNormaliserBase: Pure virtual method normalise specification not implemented\n");
}

void PredicateNormaliserBase::get_predicates_only(PredicateNormaliserSupport_ptr, Set_t*,
                                                  node_ptr) {
  ErrorMgr_internal_error(
      TesselEnv_errors(environment),
      "PredicateNormaliserBase: Pure virtual method get predicates only not implemented\n");
}

PredicateNormaliserCore::PredicateNormaliserCore(TesselEnv_ptr env, const char* name, int low,
                                                 std::size_t num, bool handle_null)
    : PredicateNormaliserBase(env, name, low, num, handle_null) {}

// The work is in a free function that takes the walker as an argument, so the virtual operations
// reached from inside it are those of the actual object.
node_ptr PredicateNormaliserCore::normalise_expr(PredicateNormaliserSupport_ptr support,
                                                 node_ptr expr, node_ptr context,
                                                 bool expand_defines) {
  return predicate_normaliser_core_normalise_expr(this, support, expr, context, expand_defines);
}

node_ptr PredicateNormaliserCore::normalise_specification(PredicateNormaliserSupport_ptr support,
                                                          node_ptr expr) {
  ParserLineScope lineno(-1);
  // A specification is normalised from the top scope with defines expanded, so the result refers
  // to the defines' bodies and not to their names.
  node_ptr result = predicate_normaliser_base_throw_normalise_expr(this, support, expr, Nil, true);
  TypeChecker_is_specification_wellformed(support->checker,
                                          Tools(this, support).find(SPEC, result, Nil));
  return result;
}

void PredicateNormaliserCore::get_predicates_only(PredicateNormaliserSupport_ptr support,
                                                  Set_t* preds, node_ptr expr) {
  predicate_normaliser_core_get_predicates_only(this, support, preds, expr);
}

PredicateNormaliserBase_ptr PredicateNormaliserBase_create(TesselEnv_ptr env, const char* name,
                                                           int low, std::size_t num,
                                                           bool handle_null) {
  return new PredicateNormaliserBase(env, name, low, num, handle_null);
}

void PredicateNormaliserBase_destroy(PredicateNormaliserBase_ptr self) {
  NodeWalker_destroy(self);
}

NodeWalker_ptr PredicateNormaliserCore_create(TesselEnv_ptr env, const char* name) {
  // The fourth argument is a count of node types, not an end, hence the subtraction. The last one
  // makes the walker accept null expressions, which the recursion passes for absent operands.
  return new PredicateNormaliserCore(env, name, TESSEL_CORE_SYMBOL_FIRST,
                                     TESSEL_CORE_SYMBOL_LAST - TESSEL_CORE_SYMBOL_FIRST, true);
}

void PredicateNormaliserCore_destroy(PredicateNormaliserCore_ptr self) {
  NodeWalker_destroy(self);
}

node_ptr PredicateNormaliserBase_normalise_expr(PredicateNormaliserBase_ptr self,
                                                PredicateNormaliserSupport_ptr support,
                                                node_ptr expr, node_ptr context,
                                                bool expand_defines) {
  return self->normalise_expr(support, expr, context, expand_defines);
}

node_ptr PredicateNormaliserBase_normalise_specification(PredicateNormaliserBase_ptr self,
                                                         PredicateNormaliserSupport_ptr support,
                                                         node_ptr expr) {
  return self->normalise_specification(support, expr);
}

void PredicateNormaliserBase_get_predicates_only(PredicateNormaliserBase_ptr self,
                                                 PredicateNormaliserSupport_ptr support,
                                                 Set_t* preds, node_ptr expr) {
  self->get_predicates_only(support, preds, expr);
}

node_ptr predicate_normaliser_base_throw_normalise_expr(PredicateNormaliserBase_ptr self,
                                                        PredicateNormaliserSupport_ptr support,
                                                        node_ptr expr, node_ptr context,
                                                        bool expand_defines) {
  // The walker tries itself first, so the master's search is needed only when the expression is of
  // a kind outside this walker's range.
  if (NodeWalker_can_handle(self, expr))
    return PredicateNormaliserBase_normalise_expr(self, support, expr, context, expand_defines);
  return MasterCompilePredicateNormaliser_normalise_expr(
      MASTER_COMPILE_PREDICATE_NORMALISER(self->master), expr, expand_defines);
}

void predicate_normaliser_base_throw_get_predicates_only(PredicateNormaliserBase_ptr self,
                                                         PredicateNormaliserSupport_ptr support,
                                                         Set_t* preds, node_ptr expr) {
  if (NodeWalker_can_handle(self, expr))
    PredicateNormaliserBase_get_predicates_only(self, support, preds, expr);
  else
    MasterCompilePredicateNormaliser_get_predicates_only(
        MASTER_COMPILE_PREDICATE_NORMALISER(self->master), preds, expr);
}

node_ptr predicate_normaliser_core_normalise_expr(PredicateNormaliserBase_ptr self,
                                                  PredicateNormaliserSupport_ptr support,
                                                  node_ptr expr, node_ptr context,
                                                  bool expand_defines) {
  // Must come before the tools and the memo are used: a missing operand is normalised to Nil, and
  // normalise_node reads the type of its node without a test.
  if (expr == Nil) return Nil;
  ParserLineScope lineno(-1);
  Tools tools(self, support);
  return normalise_memoised(self, support, tools, expr, context, expand_defines);
}

void predicate_normaliser_core_get_predicates_only(PredicateNormaliserBase_ptr self,
                                                   PredicateNormaliserSupport_ptr support,
                                                   Set_t* preds, node_ptr expr) {
  Tools tools(self, support);
  // Depth first, left before right, with an explicit stack so that long
  // spines do not exhaust the call stack. A node that the core walker does
  // not own itself goes through the dispatch when its turn comes.
  std::vector<node_ptr> todo{expr};
  // Shared sub-expressions are walked once per collection; the marks are the
  // collection's own, so a later collection finds the same predicates again.
  std::unordered_set<node_ptr> visited;
  // The first node was already dispatched to this function. Sending it through the dispatch again
  // could lead straight back here without end, so the ownership test is skipped for it.
  bool root = true;
  // Adding may give a new set handle, so it is written back through preds for the caller to see.
  auto add = [&](node_ptr pred) {
    if (!Set_IsMember(*preds, pred)) *preds = Set_AddMember(*preds, pred);
  };
  while (!todo.empty()) {
    node_ptr q = todo.back();
    todo.pop_back();
    if (q == Nil) continue;
    if (!root && !inline_spine(self, q)) {
      predicate_normaliser_base_throw_get_predicates_only(self, support, preds, q);
      continue;
    }
    root = false;
    if (visited.count(q) != 0) continue;
    const int op = node_get_type(q);
    // Constants and the FAILURE mark hold no predicate.
    if (op == TRUEEXP || op == FALSEEXP || op == FAILURE) continue;
    std::vector<node_ptr> children;
    // A temporal operator over one operand is walked as a negation is: its
    // operand, the bound left out.
    switch (NodeType_is_unary_temporal(op) ? NOT : op) {
    case NOT:
    case NEXT:
    case SMALLINIT:
      children = {car(q)};
      break;
    case EU:
    case AU:
    case SINCE:
    case UNTIL:
    case IMPLIES:
    case IFF:
    case OR:
    case XOR:
    case XNOR:
    case AND:
    case CONS:
    case UNION:
      children = {car(q), cdr(q)};
      break;
    case CASE:
    case IFTHENELSE:
      // A conditional gives the predicates of its condition, its value and the rest of the chain.
      // A FAILURE end has none and is left out.
      children = {car(car(q)), cdr(car(q))};
      if (!is_failure(cdr(q))) children.push_back(cdr(q));
      break;
    case ARRAY:
    case ATOM:
    case DOT:
    case BIT:
      // A symbol by itself adds nothing to the set, which receives relations and casts of words.
      break;
    case EQDEF:
    case EQUAL:
    case NOTEQUAL:
    case LT:
    case GT:
    case LE:
    case GE:
    case SETIN:
      // A relation between two Booleans acts as a connective, so its sides are searched: (x < 3) =
      // (y > 2) gives x < 3 and y > 2. Another relation, such as x < y, is itself the predicate
      // and is added whole.
      if (is_boolean_type(type_of(support, car(q), Nil)) &&
          is_boolean_type(type_of(support, cdr(q), Nil)))
        children = {car(q), cdr(q)};
      else
        add(q);
      break;
    case CAST_BOOL:
      // The cast of a word to a Boolean is listed as an explicit comparison: bool(w) gives w = 1,
      // with 1 as a one-bit word.
      add(tools.resolve(EQUAL, car(q), tools.word1(1)));
      break;
    default: {
      auto* streams = TesselEnv_streams(tools.env);
      // An operator such as PLUS has no place where a Boolean is expected, so reaching one means
      // the input was not a normalised expression.
      print_node(TesselEnv_sexp_printer(tools.env), StreamMgr_get_error_stream(streams), q);
      ErrorMgr_internal_error(TesselEnv_errors(tools.env),
                              "unknown kind of an expression (see above)");
    }
    }
    visited.insert(q);
    // Pushed in reverse so that the left child is taken first.
    for (auto it = children.rbegin(); it != children.rend(); ++it)
      todo.push_back(*it);
  }
}

// ---- Master -------------------------------------------------------------------

MasterCompilePredicateNormaliser::~MasterCompilePredicateNormaliser() {
  // The support record belongs to the master; deleting it is harmless after deinit, which leaves
  // null.
  delete support;
}

MasterNodeWalker_ptr MasterCompilePredicateNormaliser::make_empty() const {
  auto* copy = new MasterCompilePredicateNormaliser(environment);
  // The copy gets a support record of its own, since both destructors delete theirs, but the
  // pointers inside are shared, so the two masters use the same memo, checker and symbol table.
  // Walkers are not added here.
  if (support != nullptr) copy->support = new PredicateNormaliserSupport(*support);
  return copy;
}

MasterCompilePredicateNormaliser_ptr MasterCompilePredicateNormaliser_create(SymbTable_ptr st) {
  TesselEnv_ptr env = SymbTable_get_environment(st);
  auto* self = new MasterCompilePredicateNormaliser(env);
  pne_log(env, "Initializing all the predicate normaliser within the given environment...\n");
  // The walkers come from a list of name and constructor pairs kept in the environment. With no
  // such list the master has none from here, and an expression would end in no_walker.
  if (TesselEnv_has_value(env, ENV_PREDICATE_NORMALISER_WALKERS)) {
    auto* list = static_cast<Slist_ptr>(TesselEnv_get_value(env, ENV_PREDICATE_NORMALISER_WALKERS));
    for (Siter it = Slist_first(list); !Siter_is_end(it); it = Siter_next(it)) {
      auto* entry = static_cast<PnePkgWalkerEntry_ptr>(Siter_element(it));
      MasterNodeWalker_register_walker(self, entry->create(env, entry->name));
    }
  }
  MasterCompilePredicateNormaliser_support_init(self, st);
  return self;
}

void MasterCompilePredicateNormaliser_destroy(MasterCompilePredicateNormaliser_ptr self) {
  Object_destroy(OBJECT(self), nullptr);
}

// Must have run before an expression is normalised, as the walkers read the symbol table, the
// checker and the memo from this record. It may be called again for another symbol table, because
// the old record is deleted first.
void MasterCompilePredicateNormaliser_support_init(MasterCompilePredicateNormaliser_ptr self,
                                                   SymbTable_ptr st) {
  delete self->support;
  // The memo is obtained from the symbol table and is not freed with the record, so results
  // outlive a deinit and are found again by a later init on the same table.
  self->support = new PredicateNormaliserSupport{
      SymbTable_get_handled_hash_ptr(st, PREDICATE_NORMALISER_CORE_HASH, nullptr, nullptr, nullptr,
                                     nullptr, SymbTable_clear_handled_remove_action_hash, nullptr),
      SymbTable_get_type_checker(st), st};
}

void MasterCompilePredicateNormaliser_support_deinit(MasterCompilePredicateNormaliser_ptr self) {
  delete self->support;
  // Reset so that a later init or the destructor does not delete the same record twice.
  self->support = nullptr;
}

namespace {

// Prints the expression twice, once with each printer, and then ends the program with status 1.
[[noreturn]] void no_walker(MasterCompilePredicateNormaliser_ptr self, node_ptr expr) {
  TesselEnv_ptr env = self->environment;
  auto* streams = TesselEnv_streams(env);
  FILE* err = StreamMgr_get_error_stream(streams);
  std::fprintf(err, "Error: no compatible predicate normaliser found for expression:\n");
  print_node(TesselEnv_wff_printer(env), err, expr);
  std::fprintf(err, "\n");
  print_node(TesselEnv_sexp_printer(env), err, expr);
  ErrorMgr_tessel_exit(TesselEnv_errors(env), 1);
}

// The first walker that accepts the expression wins, so the order of the list matters if ranges
// overlap. There is no null result to check, since no_walker does not return.
PredicateNormaliserBase_ptr walker_for(MasterCompilePredicateNormaliser_ptr self, node_ptr expr) {
  for (NodeWalker_ptr w : self->walkers)
    if (NodeWalker_can_handle(w, expr)) return PREDICATE_NORMALISER_BASE(w);
  no_walker(self, expr);
}

} // namespace

// Work that enters through the master starts in the Nil context, so names are read from the top
// scope.
node_ptr MasterCompilePredicateNormaliser_normalise_expr(MasterCompilePredicateNormaliser_ptr self,
                                                         node_ptr expr, bool expand_defines) {
  return PredicateNormaliserBase_normalise_expr(walker_for(self, expr), self->support, expr, Nil,
                                                expand_defines);
}

node_ptr
MasterCompilePredicateNormaliser_normalise_specification(MasterCompilePredicateNormaliser_ptr self,
                                                         node_ptr expr) {
  return PredicateNormaliserBase_normalise_specification(walker_for(self, expr), self->support,
                                                         expr);
}

void MasterCompilePredicateNormaliser_get_predicates_only(MasterCompilePredicateNormaliser_ptr self,
                                                          Set_t* preds, node_ptr expr) {
  PredicateNormaliserBase_get_predicates_only(walker_for(self, expr), self->support, preds, expr);
}

// Collects into a set of its own, prints each member followed by an empty line in the set's order,
// and releases the set at the end.
void MasterCompilePredicateNormaliser_print_predicates_only(
    MasterCompilePredicateNormaliser_ptr self, FILE* out, node_ptr expr) {
  Set_t preds = Set_MakeEmpty();
  MasterCompilePredicateNormaliser_get_predicates_only(self, &preds, expr);
  auto* printer = TesselEnv_wff_printer(self->environment);
  for (Set_Iterator_t it = Set_GetFirstIter(preds); !Set_IsEndIter(it); it = Set_GetNextIter(it)) {
    print_node(printer, out, Set_GetMember(preds, it));
    std::fprintf(out, "\n\n");
  }
  Set_ReleaseSet(preds);
}
