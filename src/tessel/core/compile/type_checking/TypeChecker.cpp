// The type checker as a master node walker: construction and copy, the
// memo of expression types with its invalidation (after failed checks and
// when a symbol is redeclared), the dispatch of an expression to the first
// registered checker walker, the entry points for declarations, sections and
// free-standing expressions, the message header of type errors and the
// handler of the violations the checker raises itself (declared types and
// clock-typed URGENT constraints). The typing rules live in checkers/.
#include "tessel/core/compile/type_checking/TypeChecker.h"

#include <cstdarg>
#include <cstdlib>

#include "tessel/core/compile/symb_table/SymbCache.h"
#include "tessel/core/compile/symb_table/SymbLayer.h"
#include "tessel/core/compile/symb_table/SymbTable.h"
#include "tessel/core/compile/symb_table/SymbType.h"
#include "tessel/core/compile/symb_table/symb_table.h"
#include "tessel/core/compile/type_checking/checkers/CheckerBase.h"
#include "tessel/core/compile/type_checking/checkers/CheckerCore.h"
#include "tessel/core/compile/type_checking/checkers/CheckerPsl.h"
#include "tessel/core/compile/type_checking/checkers/CheckerStatement.h"
#include "tessel/core/compile/type_checking/type_in_expr_walkers/TypeInExprBase.h"
#include "tessel/core/compile/type_checking/type_in_expr_walkers/TypeInExprCore.h"
#include "tessel/core/node/NodeList.h"
#include "tessel/core/node/NodeMgr.h"
#include "tessel/core/node/NodeType.h"
#include "tessel/core/node/printers/MasterPrinter.h"
#include "tessel/core/opt/opt.h"
#include "tessel/core/utils/Logger.h"
#include "tessel/core/utils/OStream.h"
#include "tessel/core/utils/StreamMgr.h"
#include "tessel/core/utils/TesselEnv.h"
#include "tessel/core/utils/TesselEnvServices.h"
#include "tessel/core/utils/WordNumber.h"
#include "tessel/core/utils/error_stops.h"
#include "tessel/core/utils/parser_lineno.h"

#include <unordered_map>
#include <vector>

namespace {

// The memo key: the expression, or CONTEXT(context, expression).
node_ptr tc_key(TypeChecker_ptr self, node_ptr expr, node_ptr context) {
  // Without a context the expression itself is the key, so the common case builds no node. With
  // one, NodeMgr_find_node returns the same CONTEXT node for the same pair, which is what lets a
  // later lookup hit.
  if (context == Nil) return expr;
  return NodeMgr_find_node(TesselEnv_nodes(self->environment), CONTEXT, context, expr);
}

// Empties the memo (unless it is already empty) and switches memoizing on.
void tc_memoizing_force_discard(TypeChecker_ptr self) {
  // The flag only saves clearing an empty map; tc_set_expression_type resets it on each write.
  if (!self->memoizing_is_empty) self->expressions_memoizing.clear();
  // The recorded keys go along with the memo, since TypeChecker_end_transient would otherwise work
  // through keys that are no longer in it.
  self->transient_keys.clear();
  self->memoizing_counter = 0;
  self->memoizing_is_empty = true;
}

// Called by the symbol table when a removed symbol is declared again.
void tc_redeclare_trigger(SymbTable_ptr, node_ptr, SymbTableTriggerAction, void* arg) {
  auto* self = TYPE_CHECKER(arg);
  if (opt_verbose_level_gt(TesselEnv_options(self->environment), 4)) {
    auto* logger = TesselEnv_logger(self->environment);
    Logger_log(logger, "TypeChecker: cache invalidator trigger invoked\n");
  }
  // Any memoised type may rest on the old declaration of the symbol, and the memo does not record
  // which ones do, so all of it goes.
  tc_memoizing_force_discard(self);
}

// The dispatch; with clock_check the statement's left child must hold no
// clock-typed sub-expression (URGENT constraints).
SymbType_ptr tc_check_expression(TypeChecker_ptr self, node_ptr expr, node_ptr context,
                                 bool clock_check) {
  TesselEnv_ptr env = self->environment;
  // The expression is a statement node here, so car(expr) is the constraint it wraps. This search
  // comes before the dispatch, so an URGENT constraint that uses a clock is reported once and its
  // other parts are not typed.
  if (clock_check && expr != Nil) {
    node_ptr clock =
        TypeChecker_find_type_in_expr(self, car(expr), context, SymbTablePkg_clock_type(env));
    if (clock != Nil) {
      type_checker_report_violation(self, [&] {
        return type_checker_viol_handler(self, TC_VIOLATION_CLOCK_NOT_ALLOWED, expr);
      });
      return tc_set_expression_type(self, tc_key(self, expr, context),
                                    SymbTablePkg_error_type(env));
    }
  }
  // The first walker that accepts the node decides its type and later ones are not asked. If two
  // walkers could handle the same node, their position in the list matters.
  for (NodeWalker_ptr w : self->walkers) {
    if (NodeWalker_can_handle(w, expr))
      return CheckerBase_check_expr(CHECKER_BASE(w), expr, context);
  }
  // What the reader accepts without any later stage handling it is a type
  // error for the user.
  const char* keyword =
      expr != Nil ? NodeType_transcendental_keyword(node_get_type(expr)) : nullptr;
  if (keyword != nullptr) {
    type_checker_print_error_message(self, expr, true);
    StreamMgr_print_error(TesselEnv_streams(env), "illegal use of '%s': %s\n", keyword,
                          "transcendental functions and pi are not supported");
    return tc_set_expression_type(self, tc_key(self, expr, context), SymbTablePkg_error_type(env));
  }
  // Reached when no walker accepts the node. The result is the error type at any verbosity, but at
  // level 0 nothing is printed, so the caller sees a failure without a message. Unlike the
  // branches above, this one leaves no entry in the memo.
  if (opt_verbose_level_gt(TesselEnv_options(self->environment), 0)) {
    StreamMgr_ptr streams = TesselEnv_streams(self->environment);
    FILE* err = StreamMgr_get_error_stream(streams);
    StreamMgr_print_error(streams, "Warning: no compatible checker found for expression:\n");
    print_node(TesselEnv_wff_printer(self->environment), err, expr);
    StreamMgr_print_error(streams, "\n");
    print_node(TesselEnv_sexp_printer(env), err, expr);
  }
  return SymbTablePkg_error_type(env);
}

// The common pattern of statements: memo first, else dispatch; an error
// empties the memo.
bool tc_check_statement(TypeChecker_ptr self, node_ptr stmt, bool clock_check) {
  // Every statement starts with memoizing on, even if an earlier check left the counter above
  // zero.
  self->memoizing_counter = 0;
  SymbType_ptr memo = tc_lookup_expr_type(self, stmt);
  if (memo != nullptr) return !SymbType_is_error(memo);
  SymbType_ptr type = tc_check_expression(self, stmt, Nil, clock_check);
  if (SymbType_is_error(type)) {
    // Error types must not stay in the memo: a second check of the same statement would find one
    // and fail without printing its message again. The types of earlier, correct statements are
    // lost as well and are worked out again when asked for.
    tc_memoizing_force_discard(self);
    return false;
  }
  return true;
}

// One constraint section: every constraint under the separators, in order,
// wrapped in the section's statement node; all are checked.
bool tc_check_section(TypeChecker_ptr self, node_ptr section, int stmt_type, bool is_urgent) {
  if (section == Nil) return true;
  // URGENT sections are joined by OR, the others by CONS or AND. Any other node is one whole
  // constraint, so an AND inside an URGENT section is not split.
  auto is_separator = [is_urgent](node_ptr n) {
    int t = node_get_type(n);
    return is_urgent ? t == OR : (t == CONS || t == AND);
  };
  NodeMgr_ptr nodes = TesselEnv_nodes(self->environment);
  bool result = true;
  // (node, separator above it); left children are visited before right ones.
  std::vector<std::pair<node_ptr, node_ptr>> todo{{section, Nil}};
  while (!todo.empty()) {
    auto [n, sep] = todo.back();
    todo.pop_back();
    if (n == Nil) continue;
    // The top node is always opened, whatever its kind, so a section must be passed as a separator
    // node and not as a bare constraint.
    if (sep == Nil || is_separator(n)) {
      // The right child is pushed first because the last one pushed is taken first. For CONS(a,
      // CONS(b, Nil)) the constraints come out as a, then b, and messages follow that order.
      todo.emplace_back(cdr(n), n);
      todo.emplace_back(car(n), n);
      continue;
    }
    node_ptr stmt;
    {
      // The scope sets the line for a node created now, and node_set_lineno covers the case where
      // NodeMgr_find_node returns an existing node that carries another line.
      ParserLineScope line(node_get_lineno(sep));
      stmt = NodeMgr_find_node(nodes, stmt_type, n, Nil);
      node_set_lineno(stmt, node_get_lineno(sep));
    }
    // The call stands left of && so that it runs even after a failure; the other way round, the
    // first error would hide the later ones.
    result = tc_check_statement(self, stmt, is_urgent) && result;
  }
  return result;
}

} // namespace

// A range test that relies on the order of the enumeration: a new violation has to be placed
// between these two constants to count as valid.
bool TypeSystemViolation_is_valid(int code) {
  return code >= TC_VIOLATION_UNDEF_IDENTIFIER && code <= TC_VIOLATION_CLOCK_NOT_ALLOWED;
}

// ---- Construction and ownership -------------------------------------------

TypeChecker::TypeChecker(TesselEnv_ptr env, SymbTable_ptr symb_table)
    : MasterNodeWalker(env), symbol_table(symb_table) {
  type_in_expr_walkers = MasterNodeWalker_create(env);
  // The table calls back with this checker as the argument, which is how tc_redeclare_trigger
  // knows whose memo to empty.
  SymbTable_add_trigger(symb_table, tc_redeclare_trigger, ST_TRIGGER_SYMBOL_REDECLARE, this, false);
}

// Leaves the checker incomplete: it registers no trigger and creates no walkers for types in
// expressions. It serves make_empty, and type_checker_copy_aux supplies the rest.
TypeChecker::TypeChecker(TesselEnv_ptr env) : MasterNodeWalker(env) {}

TypeChecker::~TypeChecker() {
  if (type_in_expr_walkers != nullptr) MasterNodeWalker_destroy(type_in_expr_walkers);
}

MasterNodeWalker_ptr TypeChecker::make_empty() const {
  return new TypeChecker(environment);
}

TypeChecker_ptr TypeChecker_create(SymbTable_ptr symb_table) {
  return new TypeChecker(SymbTable_get_environment(symb_table), symb_table);
}

// TypeInExprCore_create takes the checker itself, while the checker walkers take only the
// environment. That back pointer is why a copied checker has to rebind its walkers in
// type_checker_copy_aux.
TypeChecker_ptr TypeChecker_create_with_default_checkers(SymbTable_ptr symb_table) {
  TypeChecker_ptr self = TypeChecker_create(symb_table);
  TesselEnv_ptr env = self->environment;
  MasterNodeWalker_register_walker(self, NODE_WALKER(CheckerCore_create(env)));
  MasterNodeWalker_register_walker(self, NODE_WALKER(CheckerStatement_create(env)));
  MasterNodeWalker_register_walker(self, NODE_WALKER(CheckerPsl_create(env)));
  MasterNodeWalker_register_walker(self->type_in_expr_walkers,
                                   NODE_WALKER(TypeInExprCore_create(self)));
  return self;
}

TypeChecker_ptr TypeChecker_copy(TypeChecker_ptr self, SymbTable_ptr symb_table) {
  auto* copy = TYPE_CHECKER(Object_copy(OBJECT(self)));
  type_checker_copy_aux(self, copy, symb_table);
  return copy;
}

// Completes a copy for another symbol table. The memo starts empty because the original's types
// were worked out against the original's table, where the same name may be declared differently.
void type_checker_copy_aux(TypeChecker_ptr self, TypeChecker_ptr copy, SymbTable_ptr symb_table) {
  copy->memoizing_counter = self->memoizing_counter;
  copy->expressions_memoizing.clear();
  copy->memoizing_is_empty = true;
  copy->symbol_table = symb_table;
  // The copy needs a trigger of its own on the new table; the original's trigger empties only the
  // original's memo.
  SymbTable_add_trigger(symb_table, tc_redeclare_trigger, ST_TRIGGER_SYMBOL_REDECLARE, copy, false);
  if (copy->type_in_expr_walkers != nullptr) MasterNodeWalker_destroy(copy->type_in_expr_walkers);
  copy->type_in_expr_walkers = MASTER_NODE_WALKER(Object_copy(OBJECT(self->type_in_expr_walkers)));
  // The copied walkers serve the copy, not the original.
  for (NodeWalker_ptr w : copy->type_in_expr_walkers->walkers)
    TYPE_IN_EXPR_BASE(w)->type_checker = copy;
}

void TypeChecker_destroy(TypeChecker_ptr self) {
  Object_destroy(OBJECT(self), nullptr);
}

SymbTable_ptr TypeChecker_get_symb_table(TypeChecker_ptr self) {
  return self->symbol_table;
}

// ---- Checking entry points ----------------------------------------------

bool TypeChecker_check_symb_table(TypeChecker_ptr self) {
  NodeList_ptr layers = SymbTable_get_layers(self->symbol_table);
  for (ListIter_ptr it = NodeList_get_first_iter(layers); !ListIter_is_end(it);
       it = ListIter_get_next(it)) {
    auto* layer = reinterpret_cast<SymbLayer_ptr>(NodeList_get_elem_at(layers, it));
    if (!TypeChecker_check_layer(self, layer)) return false;
  }
  return true;
}

// Checks all variables of the layer first and reports each bad one. The defines are checked only
// if every variable passed, because their bodies may use those variables and would be typed from a
// malformed declaration.
bool TypeChecker_check_layer(TypeChecker_ptr self, SymbLayer_ptr layer) {
  bool result = true;
  SymbLayerIter iter;
  SYMB_LAYER_FOREACH(layer, iter, STT_VAR) {
    node_ptr name = SymbLayer_iter_get_symbol(layer, &iter);
    SymbType_ptr type = SymbTable_get_var_type(self->symbol_table, name);
    result = TypeChecker_is_type_wellformed(self, type, name) && result;
  }
  if (!result) return false;
  NodeMgr_ptr nodes = TesselEnv_nodes(self->environment);
  SYMB_LAYER_FOREACH(layer, iter, STT_DEFINE | STT_ARRAY_DEFINE) {
    node_ptr name = SymbLayer_iter_get_symbol(layer, &iter);
    // The DEFINE node wraps only the name. NodeMgr_find_node gives the same node on each call, so
    // a define that is already typed is answered from the memo.
    node_ptr stmt = NodeMgr_find_node(nodes, DEFINE, name, Nil);
    result = tc_check_statement(self, stmt, false) && result;
  }
  return result;
}

// Judges a declared type and reports through the violation handler. The result is false only if
// the handler calls the violation an error, so a mere warning leaves the type well-formed.
bool TypeChecker_is_type_wellformed(TypeChecker_ptr self, SymbType_ptr type, node_ptr name) {
  NodeMgr_ptr nodes = TesselEnv_nodes(self->environment);
  switch (SymbType_get_tag(type)) {
  case SYMB_TYPE_BOOLEAN:
  case SYMB_TYPE_INTEGER:
  case SYMB_TYPE_REAL:
  case SYMB_TYPE_CONTINUOUS:
  case SYMB_TYPE_CLOCK:
  case SYMB_TYPE_ARRAY:
  case SYMB_TYPE_INTARRAY:
    return true;

  case SYMB_TYPE_ENUM: {
    node_ptr values = SymbType_get_enum_type_values(type);
    // Constants are compared as node pointers, so two entries count as duplicates when they are
    // the same node. Counting first keeps the test linear in the length of the list.
    std::unordered_map<node_ptr, int> counts;
    for (node_ptr l = values; l != Nil; l = cdr(l))
      ++counts[car(l)];
    for (node_ptr l = values; l != Nil; l = cdr(l)) {
      // For the values a, b, a the count of a is 2, so the first a already triggers the report. An
      // error ends the check there, while a warning lets the loop go on.
      if (counts[car(l)] <= 1) continue;
      // The handler reads the variable's name from car, so each violation node built here has the
      // name on the left. It is a temporary node of its own and is freed as soon as the report is
      // done.
      node_ptr viol = NodeMgr_new_lined_node(nodes, CONS, name, values, node_get_lineno(values));
      bool is_error = type_checker_report_violation(self, [&] {
        return type_checker_viol_handler(self, TC_VIOLATION_DUPLICATE_CONSTANTS, viol);
      });
      NodeMgr_free_node(nodes, viol);
      if (is_error) return false;
    }
    return true;
  }

  case SYMB_TYPE_SIGNED_WORD:
  case SYMB_TYPE_UNSIGNED_WORD:
  case SYMB_TYPE_WORDARRAY: {
    bool is_word = SymbType_is_word(type);
    int width = is_word ? SymbType_get_word_width(type) : SymbType_get_wordarray_awidth(type);
    if (width >= 1 && width <= WordNumber_max_width()) return true;
    // A word type carries the line of its declaration; for a word array the parser's current line
    // is used instead.
    int line = is_word ? SymbType_get_word_line_number(type) : tessel_yylineno;
    node_ptr number = NodeMgr_find_node(nodes, NUMBER, NODE_FROM_INT(width), Nil);
    node_ptr viol = NodeMgr_new_lined_node(nodes, CONS, name, number, line);
    bool is_error = type_checker_report_violation(self, [&] {
      return type_checker_viol_handler(
          self, is_word ? TC_VIOLATION_INCORRECT_WORD_WIDTH : TC_VIOLATION_INCORRECT_WORDARRAY_DECL,
          viol);
    });
    NodeMgr_free_node(nodes, viol);
    return !is_error;
  }

  // The remaining tags, such as sets, functions and statements, are not types a variable may be
  // declared with.
  default:
    error_unreachable_code();
  }
}

bool TypeChecker_is_specification_wellformed(TypeChecker_ptr self, node_ptr spec) {
  return tc_check_statement(self, spec, false);
}

// Checks every section even after a failure, so one run reports the errors of all of them. Only
// the URGENT section is passed with the flag that forbids clocks and changes the separator.
bool TypeChecker_check_constraints(TypeChecker_ptr self, node_ptr init, node_ptr trans,
                                   node_ptr invar, node_ptr assign, node_ptr urgent,
                                   node_ptr justice, node_ptr compassion) {
  bool result = tc_check_section(self, init, INIT, false);
  result = tc_check_section(self, trans, TRANS, false) && result;
  result = tc_check_section(self, invar, INVAR, false) && result;
  result = tc_check_section(self, assign, ASSIGN, false) && result;
  result = tc_check_section(self, urgent, URGENT, true) && result;
  result = tc_check_section(self, justice, JUSTICE, false) && result;
  result = tc_check_section(self, compassion, COMPASSION, false) && result;
  if (result && opt_verbose_level_gt(TesselEnv_options(self->environment), 3)) {
    auto* logger = TesselEnv_logger(self->environment);
    Logger_log(logger, "Successful type-checking of the module constraints\n");
  }
  return result;
}

// Nil counts as well-formed. As with statements, a failure empties the memo, so asking again
// repeats the messages.
bool TypeChecker_is_expression_wellformed(TypeChecker_ptr self, node_ptr expr, node_ptr context) {
  self->memoizing_counter = 0;
  if (expr == Nil) return true;
  SymbType_ptr type = type_checker_check_expression(self, expr, context);
  if (SymbType_is_error(type)) {
    tc_memoizing_force_discard(self);
    return false;
  }
  return true;
}

SymbType_ptr type_checker_check_expression(TypeChecker_ptr self, node_ptr expr, node_ptr context) {
  return tc_check_expression(self, expr, context, false);
}

SymbType_ptr TypeChecker_get_expression_type(TypeChecker_ptr self, node_ptr expr,
                                             node_ptr context) {
  // Tested before tc_key so that no CONTEXT node is built for a lookup that cannot succeed. An
  // error result does not empty the memo on this path, unlike in the well-formedness checks, so a
  // recorded error type may be returned again.
  if (type_checker_is_memoizing_enabled(self)) {
    SymbType_ptr memo = tc_lookup_expr_type(self, tc_key(self, expr, context));
    if (memo != nullptr) return memo;
  }
  return type_checker_check_expression(self, expr, context);
}

// True also when the memoised type is the error type, and false for every expression while
// memoizing is off, so it tells whether a memo entry can be used and not whether the expression is
// correct.
bool TypeChecker_is_expression_type_checked(TypeChecker_ptr self, node_ptr expr, node_ptr context) {
  if (!type_checker_is_memoizing_enabled(self)) return false;
  return tc_lookup_expr_type(self, tc_key(self, expr, context)) != nullptr;
}

// Hands the search to the first walker that accepts the expression. The caller above treats Nil as
// "no sub-expression of this type". An expression that no walker accepts stops the program instead
// of giving Nil.
node_ptr TypeChecker_find_type_in_expr(TypeChecker_ptr self, node_ptr expr, node_ptr context,
                                       SymbType_ptr type) {
  for (NodeWalker_ptr w : self->type_in_expr_walkers->walkers) {
    if (NodeWalker_can_handle(w, expr))
      return TypeInExprBase_find_type_in_expr(TYPE_IN_EXPR_BASE(w), expr, context, type);
  }
  error_unreachable_code();
}

// Records the expressions as boolean without checking them, so the caller must already know that
// they are. The keys are the bare expressions, so lookups with a context do not find these
// entries.
void TypeChecker_note_boolean_expressions(TypeChecker_ptr self,
                                          const std::vector<node_ptr>& exprs) {
  if (!type_checker_is_memoizing_enabled(self)) return;
  SymbType_ptr boolean = SymbTablePkg_boolean_type(self->environment);
  self->expressions_memoizing.reserve_dense(self->expressions_memoizing.size() + exprs.size());
  // Each slot is loaded a few expressions before it is written.
  constexpr std::size_t ahead = 12;
  for (std::size_t i = 0; i < exprs.size(); ++i) {
    // With 20 expressions, steps 0 to 7 prefetch the slots of expressions 12 to 19; the bound
    // keeps the index inside the vector.
    if (i + ahead < exprs.size()) self->expressions_memoizing.prefetch(exprs[i + ahead]);
    tc_set_expression_type(self, exprs[i], boolean);
  }
}

// ---- Operations for checker walkers ------------------------------------

SymbType_ptr tc_lookup_expr_type(TypeChecker_ptr self, node_ptr key) {
  if (!type_checker_is_memoizing_enabled(self)) return nullptr;
  SymbType_ptr* type = self->expressions_memoizing.find(key);
  return type == nullptr ? nullptr : *type;
}

// Returns the type whether or not it was stored, so a checker can end with a return of this call
// even while memoizing is off.
SymbType_ptr tc_set_expression_type(TypeChecker_ptr self, node_ptr key, SymbType_ptr type) {
  if (type_checker_is_memoizing_enabled(self)) {
    const bool added = self->expressions_memoizing.insert_or_assign(key, type);
    // Only new keys are recorded. A key that was in the memo before the span and is written again
    // during it therefore survives TypeChecker_end_transient.
    if (added && self->transient) self->transient_keys.push_back(key);
    // A key memoised outside a transient span (a transient expression typed
    // by a later command) outlives the span's release.
    if (added && !self->transient) NodeMgr_keep_transient(TesselEnv_nodes(self->environment), key);
    self->memoizing_is_empty = false;
  }
  return type;
}

bool type_checker_is_memoizing_enabled(TypeChecker_ptr self) {
  return self->memoizing_counter == 0;
}

// The counter lets disabling nest: after two disables and one enable it stands at 1 and memoizing
// is still off. An enable at zero is ignored, so the counter cannot go negative.
void type_checker_enable_memoizing(TypeChecker_ptr self, bool enable) {
  if (!enable) {
    ++self->memoizing_counter;
  } else if (self->memoizing_counter > 0) {
    --self->memoizing_counter;
  }
}

void TypeChecker_collect_violations(TypeChecker_ptr self, std::vector<TypeChecker_Violation>* out) {
  // Keeps a bare pointer, so the vector must outlive the collecting; passing null goes back to
  // printing.
  self->collected = out;
}

bool type_checker_report_violation(TypeChecker_ptr self, const std::function<bool()>& handler) {
  if (self->collected == nullptr) return handler();
  // The handler writes its message into memory of its own (the error
  // stream is not touched); the previous buffer comes back on every way
  // out.
  char* text = nullptr;
  std::size_t size = 0;
  FILE* memory = open_memstream(&text, &size);
  // If no memory stream can be had, the handler still runs and its verdict still counts, but the
  // message goes to the usual destination and is not collected.
  if (memory == nullptr) return handler();
  struct Restore {
    TypeChecker_ptr self;
    FILE* saved;
    FILE* memory;
    // A reference, because the stream may move its buffer as it grows. The destructor closes the
    // stream first, which can still update the pointer, and only then frees what it points to.
    char*& text;
    ~Restore() {
      self->message_buffer = saved;
      std::fclose(memory);
      std::free(text);
    }
  } restore{self, self->message_buffer, memory, text};
  self->message_buffer = memory;
  const bool is_error = handler();
  // The text and its size are only up to date after a flush, so the string may not be built before
  // it.
  std::fflush(memory);
  std::string message(text != nullptr ? text : "", size);
  const auto blank = [](char c) { return c == '\n' || c == ' ' || c == '\r' || c == '\t'; };
  while (!message.empty() && blank(message.back()))
    message.pop_back();
  std::size_t start = 0;
  while (start < message.size() && blank(message[start]))
    ++start;
  message.erase(0, start);
  // An empty message means the handler chose to stay silent, as for duplicate constants with
  // warnings off, and is not recorded.
  if (!message.empty()) self->collected->push_back({is_error, message});
  return is_error;
}

void type_checker_message(TypeChecker_ptr self, const char* fmt, ...) {
  va_list args;
  va_start(args, fmt);
  if (self->message_buffer != nullptr) {
    std::vfprintf(self->message_buffer, fmt, args);
  } else {
    OStream_vprintf(StreamMgr_get_error_ostream(TesselEnv_streams(self->environment)), fmt, args);
  }
  va_end(args);
}

// For code such as print_node that needs a FILE. It picks the same destination as
// type_checker_message, so printed nodes land between the right pieces of text.
FILE* type_checker_message_file(TypeChecker_ptr self) {
  if (self->message_buffer != nullptr) return self->message_buffer;
  return StreamMgr_get_error_stream(TesselEnv_streams(self->environment));
}

void type_checker_print_error_message(TypeChecker_ptr self, node_ptr expr, bool is_error) {
  // Collected violations carry no header.
  if (self->collected != nullptr) return;
  // An expression without a line (a formula given to a command) is not in
  // the model file: the message names neither.
  if (expr != Nil && (node_get_lineno(expr) == 0 || node_get_lineno(expr) == PARSER_COMMAND_LINE)) {
    type_checker_message(self, is_error ? "\nTYPE ERROR: " : "\nTYPE WARNING: ");
    return;
  }
  type_checker_message(self, is_error ? "\nTYPE ERROR " : "\nTYPE WARNING ");
  const char* input = get_input_file(TesselEnv_options(self->environment));
  if (input != nullptr) {
    type_checker_message(self, "file %s", input);
  } else {
    type_checker_message(self, "file stdin");
  }
  if (expr != Nil && node_get_lineno(expr) > 0)
    type_checker_message(self, ": line %d", node_get_lineno(expr));
  type_checker_message(self, " : ");
}

// Writes the message for one violation and returns whether it is an error. All cases print
// car(expr), so that must be the variable's name or, for the clock case, the offending constraint.
bool type_checker_viol_handler(TypeChecker_ptr self, TypeSystemViolation violation, node_ptr expr) {
  OptsHandler_ptr opts = TesselEnv_options(self->environment);
  FILE* err = type_checker_message_file(self);
  MasterPrinter_ptr wff = TesselEnv_wff_printer(self->environment);
  switch (violation) {
  case TC_VIOLATION_DUPLICATE_CONSTANTS: {
    // Backward compatibility turns the error into a warning, and with type-checking warnings off
    // nothing is printed at all. The other violations are errors under any option.
    bool is_error = !opt_backward_comp(opts);
    if (!is_error && !opt_type_checking_warning_on(opts)) return false;
    type_checker_print_error_message(self, expr, is_error);
    type_checker_message(self, "duplicate constants in the enum type of variable '");
    print_node(wff, err, car(expr));
    type_checker_message(self, "'\n");
    return is_error;
  }
  case TC_VIOLATION_INCORRECT_WORD_WIDTH:
    type_checker_print_error_message(self, expr, true);
    type_checker_message(self, "in the declaration of '");
    print_node(wff, err, car(expr));
    type_checker_message(self, "' the Word width is not a positive number (from range [1..%d])\n",
                         WordNumber_max_width());
    return true;
  case TC_VIOLATION_INCORRECT_WORDARRAY_DECL:
    type_checker_print_error_message(self, expr, true);
    type_checker_message(self, "in the declaration of '");
    print_node(wff, err, car(expr));
    type_checker_message(self, "' either the address or the value width are not in range [1..%d]\n",
                         WordNumber_max_width());
    return true;
  case TC_VIOLATION_CLOCK_NOT_ALLOWED:
    type_checker_print_error_message(self, expr, true);
    type_checker_message(self, "invalid usage of Clock type in '");
    print_node(wff, err, car(expr));
    type_checker_message(self, "'\n");
    return true;
  default:
    error_unreachable_code();
  }
}

MasterNodeWalker_ptr type_checker_get_type_in_expr_walkers(TypeChecker_ptr self) {
  return self->type_in_expr_walkers;
}

void TypeChecker_start_transient(TypeChecker_ptr self) {
  self->transient = true;
}

// Forgets the oldest keys recorded in the span and leaves the newest ones, at most keep of them,
// in the memo. With 5 recorded keys and keep at 2, the first three are erased. Keys kept here stay
// in the list, so a later call can still remove them.
void TypeChecker_end_transient(TypeChecker_ptr self, std::size_t keep) {
  self->transient = false;
  while (self->transient_keys.size() > keep) {
    self->expressions_memoizing.erase(self->transient_keys.front());
    self->transient_keys.pop_front();
  }
}
