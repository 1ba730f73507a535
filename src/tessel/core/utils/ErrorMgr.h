// The error manager: how the framework reports errors and recovers from them.
// Error_init stores one per environment under "+&_error_manager"
// (ENV_ERROR_MANAGER).
//
// Recovery points. A protected region arms a recovery point; every fatal
// error, internal error or ErrorMgr_tessel_exit inside it unwinds back to it
// (by throwing ErrorMgr_unwind) and the region yields 2; a region that ends
// normally yields 0:
//
//   ErrorMgr_ptr em = TesselEnv_errors(env);
//   if (ErrorMgr_protect(em, [&] { run_the_command(); }) != 0) {
//     /* free what the region built */ return 1;
//   }
//
// At most 20 points are armed at once; arming a 21st is an internal error.
// Without an armed point the exit path prints "<program>: exit(<status>)"
// when verbose_level is above 0, flushes and ends the process with the
// status. The stops of error_stops.h (status 4 and 5) bypass every point.
// Framework code never swallows ErrorMgr_unwind (no catch (...) without a
// rethrow), and destructors never report framework errors.
//
// Interrupts. Signal handlers only record the request
// (ErrorMgr_interrupt_handler for SIGINT, ErrorMgr_flush_handler for
// SIGUSR1). Long loops call ErrorMgr_poll: a pending flush flushes the
// streams; a pending interrupt unwinds to the innermost armed point.
//
// Located errors ("\nfile <input>: line <n>: <message>\n" followed by the
// "in definition of" trail) end with the exit path, status 1.
#pragma once

#include "tessel/core/utils/object.h"
#include "tessel/core/utils/TesselEnvServices.h"

#include <cstddef>

struct TesselEnv;
typedef TesselEnv* TesselEnv_ptr;
class OptsHandler;
typedef OptsHandler* OptsHandler_ptr;
struct StreamMgr;
typedef StreamMgr* StreamMgr_ptr;
class UStringMgr;
typedef UStringMgr* UStringMgr_ptr;
struct node;
typedef struct node* node_ptr;
struct NodeList;
typedef NodeList* NodeList_ptr;

class ErrorMgr;
typedef ErrorMgr* ErrorMgr_ptr;
class Prop;
struct OStream;
typedef OStream* OStream_ptr;

#define ERROR_MGR(x) (static_cast<ErrorMgr_ptr>(x))

// Maximal number of recovery points armed at the same time.
#define ERRORMGR_MAX_RECOVERY_POINTS 20

// What the exit path throws to the innermost armed recovery point. Only the
// region helper below catches it; any other handler rethrows it.
struct ErrorMgr_unwind {
  int point; // index (0-based) of the recovery point released by the throw
};

// Kinds of deferred failure carried by a FAILURE node.
enum FailureKind {
  FAILURE_DIV_BY_ZERO = 0,
  FAILURE_CASE_NOT_EXHAUSTIVE = 1,
  FAILURE_ARRAY_OUT_OF_BOUNDS = 2,
  FAILURE_UNSPECIFIED = 3,
};

// Package start and stop. Error_init needs the stream manager, the string
// manager and the options registry in the environment.
void Error_init(TesselEnv_ptr env);
void Error_quit(TesselEnv_ptr env);

ErrorMgr_ptr ErrorMgr_create(TesselEnv_ptr env);
void ErrorMgr_destroy(ErrorMgr_ptr self);

StreamMgr_ptr ErrorMgr_get_stream_manager(const ErrorMgr* self);
UStringMgr_ptr ErrorMgr_get_string_manager(const ErrorMgr* self);
OptsHandler_ptr ErrorMgr_get_options_handler(const ErrorMgr* self);
// The expression being processed (dates deferred failures).
node_ptr ErrorMgr_get_the_node(const ErrorMgr* self);
void ErrorMgr_set_the_node(ErrorMgr_ptr self, node_ptr node);

// ---- Recovery points -------------------------------------------------------

// Arms the next recovery point and returns its index (0-based). A 21st point
// is an internal error (which unwinds to the 20th).
int ErrorMgr_new_long_jmp(ErrorMgr_ptr self);
// Releases the newest point: the protected code ended normally. Never goes
// below 0.
void ErrorMgr_cancel_long_jmp(ErrorMgr_ptr self);
// With a point armed, releases it and throws ErrorMgr_unwind to it; with none,
// returns without effect.
void ErrorMgr_long_jmp(ErrorMgr_ptr self);
// Whether a recovery point is armed (an error would unwind instead of ending
// the process).
bool ErrorMgr_long_jmp_armed(const ErrorMgr* self);
// Releases every point (the batch drivers, before arming their outermost).
void ErrorMgr_reset_long_jmp(ErrorMgr_ptr self);
// Releases the given point and every newer one; used by the region helper
// when it recovers or when a foreign exception leaves the region.
void ErrorMgr_release_long_jmp(ErrorMgr_ptr self, int point);

// Drops the definitions pushed on the "in definition of" stack since the
// given point was armed: the error that unwound to the point has ended, and
// what they name may be freed by the recovery.
void ErrorMgr_io_atom_unwind_to(ErrorMgr_ptr self, int point);

namespace errormgr_detail {
template <typename Body> int protect(ErrorMgr_ptr self, Body&& body, bool keep_trail) {
  const int point = ErrorMgr_new_long_jmp(self);
  try {
    body();
  } catch (const ErrorMgr_unwind& u) {
    if (u.point < point) {
      ErrorMgr_release_long_jmp(self, point);
      throw; // aimed at an outer point
    }
    if (!keep_trail) ErrorMgr_io_atom_unwind_to(self, point);
    ErrorMgr_release_long_jmp(self, point);
    return 2;
  } catch (...) {
    ErrorMgr_release_long_jmp(self, point);
    throw;
  }
  ErrorMgr_release_long_jmp(self, point);
  return 0;
}
} // namespace errormgr_detail

// Runs body under a new recovery point: 0 when it ended normally, 2 when an
// error or an interrupt unwound to the point. An unwind to the point also
// drops the definitions pushed inside the region from the "in definition
// of" stack. Other exceptions pass through after the point is released.
template <typename Body> int ErrorMgr_protect(ErrorMgr_ptr self, Body&& body) {
  return errormgr_detail::protect(self, body, false);
}

// The same, but an unwind leaves the definitions pushed inside on the stack,
// for a caller that ends the error again at its own point with
// ErrorMgr_finish_parsing_err (which prints and empties the stack).
template <typename Body> int ErrorMgr_protect_keeping_trail(ErrorMgr_ptr self, Body&& body) {
  return errormgr_detail::protect(self, body, true);
}

// ---- Interrupts --------------------------------------------------------------

// Signal handlers: each only records the request (async-signal-safe).
void ErrorMgr_interrupt_handler(int sig); // SIGINT: interrupt the running work
void ErrorMgr_flush_handler(int sig);     // SIGUSR1: flush the streams
// Whether an interrupt is pending; clearing drops it.
bool ErrorMgr_interrupt_pending();
void ErrorMgr_clear_interrupt();
// Called, when set, just before a pending interrupt unwinds (the command
// dispatcher prints its notice there); null: none.
typedef void (*ErrorMgr_interrupt_action)(TesselEnv_ptr env);
void ErrorMgr_set_interrupt_action(ErrorMgr_ptr self, ErrorMgr_interrupt_action action);
// The poll point: flushes the streams when a flush is pending; when a
// recovery point is armed, takes a pending interrupt, runs the interrupt
// action and unwinds to the point. Without a point the interrupt stays
// pending and is delivered by the first poll under a point.
void ErrorMgr_poll(ErrorMgr_ptr self);

// ---- Exit and reports ------------------------------------------------------

// The exit path: unwinds to the newest armed point (the status is not passed
// on) or ends the process with the status.
[[noreturn]] void ErrorMgr_tessel_exit(ErrorMgr_ptr self, int status);
// Flushes both streams and prints "\nfile <input or stdin>: [line <n>: ]".
void ErrorMgr_start_parsing_err(ErrorMgr_ptr self);
// "\n", the "in definition of" trail, then the exit path with status 1.
[[noreturn]] void ErrorMgr_finish_parsing_err(ErrorMgr_ptr self);
// Prefix and message (when the format is non-empty), then finish_parsing_err.
[[noreturn]] void ErrorMgr_rpterr(ErrorMgr_ptr self, const char* fmt, ...)
    __attribute__((format(printf, 2, 3)));
// As ErrorMgr_rpterr, with the node printed after the message.
[[noreturn]] void ErrorMgr_rpterr_node(ErrorMgr_ptr self, node_ptr node, const char* fmt, ...)
    __attribute__((format(printf, 3, 4)));
// The message on the error stream (when the format is non-empty); returns.
void ErrorMgr_error_msg(ErrorMgr_ptr self, const char* fmt, ...)
    __attribute__((format(printf, 2, 3)));
// The message framed by "*** Warning ***" lines; returns.
void ErrorMgr_warning_msg(ErrorMgr_ptr self, const char* fmt, ...)
    __attribute__((format(printf, 2, 3)));
// "*** internal error ***", the message, the report address, then the exit
// path with status 1.
[[noreturn]] void ErrorMgr_internal_error(ErrorMgr_ptr self, const char* fmt, ...)
    __attribute__((format(printf, 2, 3)));

// The definitions being processed, for the "in definition of" trail. Pop and
// head of an empty stack are internal errors.
void ErrorMgr_io_atom_push(ErrorMgr_ptr self, node_ptr atom);
void ErrorMgr_io_atom_pop(ErrorMgr_ptr self);
node_ptr ErrorMgr_io_atom_head(ErrorMgr_ptr self);
bool ErrorMgr_io_atom_is_empty(ErrorMgr_ptr self);
// Pops every entry, newest first, printing "in definition of <node>[ at line
// <n>]\n" through the trail printer the node package registers at its init.
void ErrorMgr_print_io_atom_stack(ErrorMgr_ptr self);
typedef void (*ErrorMgr_trail_printer)(ErrorMgr_ptr self);
void ErrorMgr_set_trail_printer(ErrorMgr_ptr self, ErrorMgr_trail_printer printer);

// ---- Deferred failures -------------------------------------------------------

// A FAILURE node carrying the (interned) message, the kind and the line.
node_ptr ErrorMgr_failure_make(ErrorMgr_ptr self, const char* msg, FailureKind kind, int lineno);
// "Unknown" and FAILURE_UNSPECIFIED for a node that is not a well-formed
// FAILURE node.
const char* ErrorMgr_failure_get_msg(ErrorMgr_ptr self, node_ptr failure);
FailureKind ErrorMgr_failure_get_kind(ErrorMgr_ptr self, node_ptr failure);
int ErrorMgr_failure_get_lineno(ErrorMgr_ptr self, node_ptr failure);
// Reports the failure as a located error at its line.
[[noreturn]] void ErrorMgr_report_failure_node(ErrorMgr_ptr self, node_ptr failure);
// "WARNING: line: <n>: <message>\n"; returns.
void ErrorMgr_warning_failure_node(ErrorMgr_ptr self, node_ptr failure);

// ---- Warning tags ----------------------------------------------------------

// A tag without an entry is enabled.
void ErrorMgr_enable_tag(ErrorMgr_ptr self, const char* tag);
void ErrorMgr_disable_tag(ErrorMgr_ptr self, const char* tag);

// ---- Catalogue: located errors (exit path, status 1) -------------------------

[[noreturn]] void ErrorMgr_error_multiple_substitution(ErrorMgr_ptr self, node_ptr nodes);
[[noreturn]] void ErrorMgr_error_array_out_of_bounds(ErrorMgr_ptr self, int index, int low,
                                                     int high);
[[noreturn]] void ErrorMgr_error_lhs_of_index_is_not_array(ErrorMgr_ptr self);
[[noreturn]] void ErrorMgr_error_div_by_zero(ErrorMgr_ptr self, node_ptr expr);
[[noreturn]] void ErrorMgr_error_div_by_nonconst(ErrorMgr_ptr self, node_ptr expr);
[[noreturn]] void ErrorMgr_error_mod_by_nonword(ErrorMgr_ptr self, node_ptr expr);
[[noreturn]] void ErrorMgr_type_error(ErrorMgr_ptr self, node_ptr n);
[[noreturn]] void ErrorMgr_range_error(ErrorMgr_ptr self, node_ptr n, node_ptr var);
[[noreturn]] void ErrorMgr_error_multiple_assignment(ErrorMgr_ptr self, node_ptr t1);
[[noreturn]] void ErrorMgr_error_empty_range(ErrorMgr_ptr self, node_ptr name, int dim1, int dim2);
// A declaration that would expand to more values (range type), elements
// (array type) or bits (word type) than the option expansion_limit allows.
[[noreturn]] void ErrorMgr_error_range_too_large(ErrorMgr_ptr self, node_ptr name, int dim1,
                                                 int dim2, int limit);
[[noreturn]] void ErrorMgr_error_array_too_large(ErrorMgr_ptr self, node_ptr name,
                                                 long long elements, int limit);
[[noreturn]] void ErrorMgr_error_word_too_large(ErrorMgr_ptr self, node_ptr name, const char* width,
                                                int limit);
[[noreturn]] void ErrorMgr_error_not_constant_width_of_word_type(ErrorMgr_ptr self, node_ptr name);
[[noreturn]] void ErrorMgr_error_not_constant_width_of_word_array_type(ErrorMgr_ptr self,
                                                                       node_ptr name);
[[noreturn]] void ErrorMgr_error_not_constant_width_of_array_type(ErrorMgr_ptr self, node_ptr name);
[[noreturn]] void ErrorMgr_error_not_constant_number_expression(ErrorMgr_ptr self, node_ptr expr);
[[noreturn]] void ErrorMgr_error_wrong_word_operand(ErrorMgr_ptr self, const char* msg, node_ptr n);
[[noreturn]] void ErrorMgr_error_assign_both(ErrorMgr_ptr self, node_ptr v, node_ptr v1, int lineno,
                                             int lineno2);
[[noreturn]] void ErrorMgr_error_unknown_var_in_order_file(ErrorMgr_ptr self, node_ptr n);
[[noreturn]] void ErrorMgr_error_var_appear_twice_in_order_file(ErrorMgr_ptr self, node_ptr n);
[[noreturn]] void ErrorMgr_error_var_not_in_order_file(ErrorMgr_ptr self, node_ptr n);
[[noreturn]] void ErrorMgr_error_not_proper_number(ErrorMgr_ptr self, const char* op, node_ptr n);
[[noreturn]] void ErrorMgr_error_not_proper_numbers(ErrorMgr_ptr self, const char* op, node_ptr n1,
                                                    node_ptr n2);
[[noreturn]] void ErrorMgr_error_ambiguous(ErrorMgr_ptr self, node_ptr s);
[[noreturn]] void ErrorMgr_error_undefined(ErrorMgr_ptr self, node_ptr s);
[[noreturn]] void ErrorMgr_error_shadowing(ErrorMgr_ptr self, node_ptr s);
[[noreturn]] void ErrorMgr_error_redefining(ErrorMgr_ptr self, node_ptr s);
[[noreturn]] void ErrorMgr_error_redefining_operational_symbol(ErrorMgr_ptr self, node_ptr s);
[[noreturn]] void ErrorMgr_error_redefining_input_var(ErrorMgr_ptr self, node_ptr s);
[[noreturn]] void ErrorMgr_error_reassigning(ErrorMgr_ptr self, node_ptr s);
[[noreturn]] void ErrorMgr_error_assign_input_var(ErrorMgr_ptr self, node_ptr s);
[[noreturn]] void ErrorMgr_error_assign_frozen_var(ErrorMgr_ptr self, node_ptr s);
[[noreturn]] void ErrorMgr_error_assign_expected_var(ErrorMgr_ptr self, node_ptr s);
[[noreturn]] void ErrorMgr_error_circular(ErrorMgr_ptr self, node_ptr s);
[[noreturn]] void ErrorMgr_error_too_many_vars(ErrorMgr_ptr self);
[[noreturn]] void ErrorMgr_error_invalid_subrange(ErrorMgr_ptr self, node_ptr range);
[[noreturn]] void ErrorMgr_error_invalid_bool_cast(ErrorMgr_ptr self, node_ptr expr);
[[noreturn]] void ErrorMgr_error_out_of_bounds_word_toint_cast(ErrorMgr_ptr self, node_ptr expr);
[[noreturn]] void ErrorMgr_error_invalid_toint_cast(ErrorMgr_ptr self, node_ptr expr);
[[noreturn]] void ErrorMgr_error_invalid_count_operator(ErrorMgr_ptr self, node_ptr expr);
[[noreturn]] void ErrorMgr_error_invalid_enum_value(ErrorMgr_ptr self, node_ptr expr);
[[noreturn]] void ErrorMgr_error_game_definition_contains_input_vars(ErrorMgr_ptr self, node_ptr n);
[[noreturn]] void ErrorMgr_error_assign_exp_contains_input_vars(ErrorMgr_ptr self, node_ptr n);
[[noreturn]] void ErrorMgr_error_next_exp_contains_input_vars(ErrorMgr_ptr self, node_ptr n);
[[noreturn]] void ErrorMgr_error_invar_exp_contains_input_vars(ErrorMgr_ptr self, node_ptr n);
[[noreturn]] void ErrorMgr_error_init_exp_contains_input_vars(ErrorMgr_ptr self, node_ptr n);
[[noreturn]] void ErrorMgr_error_second_player_var(ErrorMgr_ptr self, node_ptr n);
[[noreturn]] void ErrorMgr_error_second_player_next_var(ErrorMgr_ptr self, node_ptr n);
[[noreturn]] void ErrorMgr_error_type_system_violation(ErrorMgr_ptr self);
[[noreturn]] void ErrorMgr_error_psl_not_supported_feature(ErrorMgr_ptr self);
[[noreturn]] void ErrorMgr_error_psl_not_supported_feature_next_number(ErrorMgr_ptr self);
[[noreturn]] void ErrorMgr_error_not_supported_feature(ErrorMgr_ptr self, const char* msg);
[[noreturn]] void ErrorMgr_error_expected_number(ErrorMgr_ptr self);
[[noreturn]] void ErrorMgr_error_psl_repeated_replicator_id(ErrorMgr_ptr self);
[[noreturn]] void ErrorMgr_error_invalid_numeric_value(ErrorMgr_ptr self, int value,
                                                       const char* reason);

// ---- Catalogue: located, no trail (prefix, text, "\n", exit path) -----------

[[noreturn]] void ErrorMgr_error_not_word_wsizeof(ErrorMgr_ptr self, node_ptr expr);
[[noreturn]] void ErrorMgr_error_not_constant_extend_width(ErrorMgr_ptr self, node_ptr expr);
[[noreturn]] void ErrorMgr_error_not_constant_resize_width(ErrorMgr_ptr self, node_ptr expr);
[[noreturn]] void ErrorMgr_error_not_constant_wtoint(ErrorMgr_ptr self, node_ptr expr);

// ---- Catalogue: plain fatal errors (text, exit path with status 1) ----------

[[noreturn]] void ErrorMgr_error_out_of_memory(ErrorMgr_ptr self, std::size_t size);
[[noreturn]] void ErrorMgr_error_unknown_preprocessor(ErrorMgr_ptr self, const char* name);
// Returns after the message when is_warning is true.
void ErrorMgr_error_set_preprocessor(ErrorMgr_ptr self, const char* name, bool is_warning);
[[noreturn]] void ErrorMgr_error_file_not_found(ErrorMgr_ptr self, const char* filename);
[[noreturn]] void ErrorMgr_error_file_clobbering(ErrorMgr_ptr self, const char* filename);

// ---- Catalogue: messages that return -----------------------------------------

void ErrorMgr_range_warning(ErrorMgr_ptr self, node_ptr n, node_ptr var);
// "Error: string \"<text>\" is not valid. An integer was expected.\n", or the
// empty-string message for a null text.
void ErrorMgr_error_invalid_number(ErrorMgr_ptr self, const char* szNumber);
// When the expression is a transcendental function or pi, which only the
// SMT encoding evaluates: "illegal use of '<keyword>': transcendental
// functions and pi are not supported" at its line, status 1. Otherwise it
// returns.
void ErrorMgr_error_transcendental_not_supported(ErrorMgr_ptr self, node_ptr expr);
void ErrorMgr_error_property_already_specified(ErrorMgr_ptr self);
void ErrorMgr_warning_processes_deprecated(ErrorMgr_ptr self);
void ErrorMgr_warning_case_not_exhaustive(ErrorMgr_ptr self, node_ptr failure);
void ErrorMgr_warning_possible_div_by_zero(ErrorMgr_ptr self, node_ptr failure);
void ErrorMgr_warning_possible_array_out_of_bounds(ErrorMgr_ptr self, node_ptr failure);
void ErrorMgr_warning_variable_not_declared(ErrorMgr_ptr self, node_ptr vname);
void ErrorMgr_warning_missing_variable(ErrorMgr_ptr self, node_ptr vname);
// The plural texts for more than one variable; each followed by a blank.
void ErrorMgr_warning_missing_variables(ErrorMgr_ptr self, NodeList_ptr vars_list);
void ErrorMgr_warning_ag_only_without_reachables(ErrorMgr_ptr self);
// Silent when the tag "fsm_init_empty" is disabled.
void ErrorMgr_warning_fsm_init_empty(ErrorMgr_ptr self);
void ErrorMgr_warning_fsm_invar_empty(ErrorMgr_ptr self);
void ErrorMgr_warning_fsm_fairness_empty(ErrorMgr_ptr self);
void ErrorMgr_warning_fsm_init_and_fairness_empty(ErrorMgr_ptr self);
void ErrorMgr_warning_var_appear_twice_in_order_file(ErrorMgr_ptr self, node_ptr n);
void ErrorMgr_warning_id_appears_twice_in_idlist_file(ErrorMgr_ptr self, node_ptr n);
void ErrorMgr_warning_psl_not_supported_feature(ErrorMgr_ptr self, node_ptr n, int index);

// ---- Messages that name a property -------------------------------------------
// Properties stand above this package: the property package registers at its
// start how a property is printed in these messages.

enum ErrorMgr_PropertyForm {
  ERRORMGR_PROPERTY_DB_ROW, // the row of the tabular property listing
  ERRORMGR_PROPERTY_SPEC,   // "specification ", the property, a blank
};
typedef void (*ErrorMgr_property_printer)(OStream_ptr out, Prop* prop, ErrorMgr_PropertyForm form);
void ErrorMgr_set_property_printer(ErrorMgr_ptr self, ErrorMgr_property_printer printer);
// Located: "Property contains input variables:\n" and the property's row.
[[noreturn]] void ErrorMgr_error_property_contains_input_vars(ErrorMgr_ptr self, Prop* prop);
// Banner, "The ", the property as a specification, "\nis not an AG-only
// formula: Skipped\n", banner end; returns.
void ErrorMgr_warning_non_ag_only_spec(ErrorMgr_ptr self, Prop* prop);

// ---- Out of memory ---------------------------------------------------------

// Installs the allocators' out-of-memory handlers: the allocator hook
// prints the three out-of-memory lines straight on stderr, and it and GMP's
// allocation functions then throw std::bad_alloc, which ends the running
// command (the command dispatcher reports it) instead of the process.
void init_memory();
