// The type checker: computes the type (a SymbType) of any expression of the
// model language in a context and decides whether declarations, sections,
// properties and free-standing expressions are well typed. It is a master
// node walker that hands each expression, by node type, to one registered
// checker walker (CheckerBase); the typing rules live in those walkers. Each
// symbol table owns exactly one checker.
//
//   TypeChecker_ptr tc = SymbTable_get_type_checker(st);
//   if (!TypeChecker_is_expression_wellformed(tc, expr, context)) ...;  // error printed
//   SymbType_ptr t = TypeChecker_get_expression_type(tc, expr, context);  // memoised
//
// Results are memoised per expression key: the expression itself without a
// context, else the hash-consed CONTEXT(context, expression). Types are the
// shared instances of the symbol-table package and compare by identity. Type
// errors never stop a run: they are printed on the error stream after the
// header "\nTYPE ERROR " (or "\nTYPE WARNING ") and give the expression the
// error type; every entry point that meets an error empties the memo.
#pragma once

#include "tessel/core/node/MasterNodeWalker.h"
#include "tessel/core/node/node.h"
#include "tessel/core/utils/PtrMap.h"
#include "tessel/core/utils/assoc.h"

#include <cstdio>
#include <cstddef>
#include <deque>
#include <functional>
#include <string>
#include <unordered_map>
#include <vector>

class SymbTable;
typedef SymbTable* SymbTable_ptr;
class SymbType;
typedef SymbType* SymbType_ptr;
class SymbLayer;
typedef SymbLayer* SymbLayer_ptr;

class TypeChecker;
typedef TypeChecker* TypeChecker_ptr;

#define TYPE_CHECKER(x) (static_cast<TypeChecker_ptr>(x))
#define TYPE_CHECKER_CHECK_INSTANCE(x) ((void)(x))

// The numbered violations of the type system; TypeSystemViolation_is_valid
// holds exactly for 1 to 17.
enum TypeSystemViolation {
  TC_VIOLATION_UNDEF_IDENTIFIER = 1,          // undefined identifier
  TC_VIOLATION_AMBIGUOUS_IDENTIFIER = 2,      // ambiguous identifier
  TC_VIOLATION_TYPE_MANDATORY = 3,            // operand types not allowed
  TC_VIOLATION_TYPE_BACK_COMP = 4,            // not allowed, but backward-compatible operands
  TC_VIOLATION_TYPE_WARNING = 5,              // operand types only suspicious
  TC_VIOLATION_OUT_OF_WORD_WIDTH = 6,         // constant out of range
  TC_VIOLATION_INCORRECT_WORD_WIDTH = 7,      // declared word width outside 1..maximum
  TC_VIOLATION_INCORRECT_WORDARRAY_WIDTH = 8, // READ/WRITE widths inconsistent
  TC_VIOLATION_INCORRECT_WORDARRAY_DECL = 9,  // declared word-array address width out of range
  TC_VIOLATION_DUPLICATE_CONSTANTS = 10,      // duplicate constants in an enumeration
  TC_VIOLATION_ATTIME_NESTED = 11,            // nested ATTIME
  TC_VIOLATION_ATTIME_NUM_REQ = 12,           // ATTIME time not a constant integer
  TC_VIOLATION_PARAMS_NUM_ERROR = 13,         // wrong number of parameters in a call
  TC_VIOLATION_PARAMS_TYPE_ERROR = 14,        // wrong type of parameters in a call
  TC_VIOLATION_UNCONSTANT_EXPRESSION = 15,    // constant expression expected
  TC_VIOLATION_INVALID_RANGE = 16,            // invalid range
  TC_VIOLATION_CLOCK_NOT_ALLOWED = 17,        // clock type not allowed
};

bool TypeSystemViolation_is_valid(int code);

// A violation as data: an error (else a warning) and its message as the
// checker words it, without the header that places it in the model.
struct TypeChecker_Violation {
  bool is_error = true;
  std::string message;
};

class TypeChecker : public MasterNodeWalker {
public:
  // The init: no checker walkers, counter 0, empty memo (flag false), an empty
  // type-in-expression master; registers the memo-invalidation trigger on
  // the table for "redeclare symbol" events.
  TypeChecker(TesselEnv_ptr env, SymbTable_ptr symb_table);
  // The deinit: frees the memo and the type-in-expression master; the base
  // destroys the registered walkers.
  ~TypeChecker() override;

  int memoizing_counter = 0;                  // memo read and written only while 0
  SymbTable_ptr symbol_table = nullptr;       // the table resolved against; not owned
  PtrMap<SymbType_ptr> expressions_memoizing; // key -> shared SymbType
  bool memoizing_is_empty = false;            // true right after a clear
  // The keys memoised anew while passing expressions were checked, oldest
  // first.
  bool transient = false;
  std::deque<node_ptr> transient_keys;
  MasterNodeWalker_ptr type_in_expr_walkers = nullptr; // owned
  // Where violations go as data instead of the error stream (not owned;
  // null: they are printed).
  std::vector<struct TypeChecker_Violation>* collected = nullptr;
  // While a collected violation's handler runs: the memory its message is
  // written into (owned by type_checker_report_violation), else null.
  FILE* message_buffer = nullptr;

protected:
  // For copies (type_checker_copy_aux fills the fields).
  explicit TypeChecker(TesselEnv_ptr env);
  MasterNodeWalker_ptr make_empty() const override;
  friend TypeChecker_ptr TypeChecker_copy(TypeChecker_ptr self, SymbTable_ptr symb_table);
};

// --- Construction and ownership.

// A checker with no checker walkers (see the constructor).
TypeChecker_ptr TypeChecker_create(SymbTable_ptr symb_table);
// The same, with the core (node types 133-269), statement (100-131) and PSL
// (1000-1061) checkers registered in this order, and the core
// type-in-expression walker (100-270 and null nodes).
TypeChecker_ptr TypeChecker_create_with_default_checkers(SymbTable_ptr symb_table);
// A copy bound to the given table: copies of the walkers, the counter, a new
// empty memo (flag true), the trigger registered on that table, a copy of the
// type-in-expression master.
TypeChecker_ptr TypeChecker_copy(TypeChecker_ptr self, SymbTable_ptr symb_table);
void type_checker_copy_aux(TypeChecker_ptr self, TypeChecker_ptr copy, SymbTable_ptr symb_table);
void TypeChecker_destroy(TypeChecker_ptr self);
SymbTable_ptr TypeChecker_get_symb_table(TypeChecker_ptr self);

// --- Checking entry points.

// Every layer in table order with TypeChecker_check_layer; stops at the
// first false; true without layers.
bool TypeChecker_check_symb_table(TypeChecker_ptr self);
// The variables' types (all of them); then, only when they are all well
// formed, every define and array define as the statement DEFINE(name, Nil).
bool TypeChecker_check_layer(TypeChecker_ptr self, SymbLayer_ptr layer);
// Declared types: enumeration duplicates (10), word widths (7), word-array
// address widths (9); function and set types are unreachable-code stops.
bool TypeChecker_is_type_wellformed(TypeChecker_ptr self, SymbType_ptr type, node_ptr name);
// A statement node (SPEC, INVARSPEC, DEFINE, ...) checked without context.
bool TypeChecker_is_specification_wellformed(TypeChecker_ptr self, node_ptr spec);
// Each constraint of each section wrapped in its statement node and checked;
// every section is checked; the conjunction of the results.
bool TypeChecker_check_constraints(TypeChecker_ptr self, node_ptr init, node_ptr trans,
                                   node_ptr invar, node_ptr assign, node_ptr urgent,
                                   node_ptr justice, node_ptr compassion);
// Resets the counter; a null expression is well formed; an error-typed
// result empties the memo and gives false.
bool TypeChecker_is_expression_wellformed(TypeChecker_ptr self, node_ptr expr, node_ptr context);
// The type through the dispatch (possibly the error type); never empties the
// memo.
SymbType_ptr type_checker_check_expression(TypeChecker_ptr self, node_ptr expr, node_ptr context);
// The memoised type when present (and memoizing is on), else as above.
SymbType_ptr TypeChecker_get_expression_type(TypeChecker_ptr self, node_ptr expr, node_ptr context);
// False while memoizing is off; otherwise whether the key is memoised.
bool TypeChecker_is_expression_type_checked(TypeChecker_ptr self, node_ptr expr, node_ptr context);
// The sub-expression of the given type found by the type-in-expression
// walkers, or Nil.
node_ptr TypeChecker_find_type_in_expr(TypeChecker_ptr self, node_ptr expr, node_ptr context,
                                       SymbType_ptr type);

// Brackets the checks of passing expressions (the observations of a
// monitor): between a start and its end the keys memoised anew are noted;
// the end forgets the oldest noted ones beyond the most recent `keep`, so
// that the memo keeps what they share without growing with expressions that
// never come back. Entries memoised outside the brackets stay.
void TypeChecker_start_transient(TypeChecker_ptr self);
void TypeChecker_end_transient(TypeChecker_ptr self, std::size_t keep);

// Records as Boolean, in the empty context, expressions their maker built
// Boolean: Boolean connectives over Boolean variables, constants and
// defines of the same kind (a translated circuit), so that no check walks
// them. Nothing is recorded while memoizing is off; a later redeclaration
// empties the memo as for checked expressions.
void TypeChecker_note_boolean_expressions(TypeChecker_ptr self, const std::vector<node_ptr>& exprs);

// --- Operations for checker walkers.

// Null while memoizing is off, else the memoised type of the key or null.
SymbType_ptr tc_lookup_expr_type(TypeChecker_ptr self, node_ptr key);
// Stores the pair when memoizing is on; always returns the type given.
SymbType_ptr tc_set_expression_type(TypeChecker_ptr self, node_ptr key, SymbType_ptr type);
bool type_checker_is_memoizing_enabled(TypeChecker_ptr self);
// false: one more level of "off"; true: one level less (never below 0).
void type_checker_enable_memoizing(TypeChecker_ptr self, bool enable);
// The header on the error stream: "\nTYPE ERROR " or "\nTYPE WARNING ",
// "file %s" (option input_file, or stdin), ": line %d" when the line is not
// 0, then " : ".
void type_checker_print_error_message(TypeChecker_ptr self, node_ptr expr, bool is_error);
// The handler of the violations the checker raises itself (7, 9, 10, 17);
// true when the violation is an error. The checker runs it through
// type_checker_report_violation, so that these are data as well while
// violations are collected.
bool type_checker_viol_handler(TypeChecker_ptr self, TypeSystemViolation violation, node_ptr expr);
MasterNodeWalker_ptr type_checker_get_type_in_expr_walkers(TypeChecker_ptr self);
// From now on (out not null) each violation of an expression check is
// appended to out, nothing printed; null prints them again. The caller
// keeps out alive while it is set.
void TypeChecker_collect_violations(TypeChecker_ptr self, std::vector<TypeChecker_Violation>* out);
// Runs the handler of one violation (which writes its message with
// type_checker_message and type_checker_message_file and answers whether it
// is an error): printed on the error stream as it is, or, while violations
// are collected, its message kept as data (the error stream is left alone).
bool type_checker_report_violation(TypeChecker_ptr self, const std::function<bool()>& handler);
// Where a violation handler writes its message: the error stream, or the
// collected violation's text while violations are collected.
void type_checker_message(TypeChecker_ptr self, const char* fmt, ...)
    __attribute__((format(printf, 2, 3)));
FILE* type_checker_message_file(TypeChecker_ptr self);
