// The error manager's catalogue of standard messages (see ErrorMgr.h). Four
// shapes: located errors (prefix, text, "in definition of" trail, exit path
// with status 1), located errors without the trail, plain fatal errors (text
// and exit path) and messages that return. Nodes are printed through "%N"
// with the wff printer on the error stream.
#include "tessel/core/node/NodeList.h"
#include "tessel/core/node/NodeType.h"
#include "tessel/core/node/printers/MasterPrinter.h"
#include "tessel/core/utils/ErrorMgr.h"
#include "tessel/core/utils/ErrorMgrPrivate.h"
#include "tessel/core/utils/StreamMgr.h"
#include "tessel/core/utils/TesselEnv.h"
#include "tessel/core/utils/TesselEnvServices.h"
#include "tessel/core/utils/parser_lineno.h"

#include <cstdarg>

namespace {

// Formats the standard diagnostics and sends them to the error stream, as fatal errors or as
// messages after which the caller goes on. Each public function mostly picks a wording and hands
// it to one of a few local helpers, which differ in what they write around the text and in whether
// they return. The fatal helpers write the prefix first if there is one, then the text, then hand
// over to the error manager's exit path. Warnings with a banner flush the streams before they
// write. The functions share the manager's state: its environment for the node printer, the global
// parser line for located reports, the stack of definitions being expanded, and a replaceable
// callback that prints properties.
const char* const kBannerStart = "\n********   WARNING   ********\n";
const char* const kBannerEnd = "******** END WARNING ********\n";

// The text, "%N" printing nodes, on the error stream.
void vtext(ErrorMgr_ptr self, const char* fmt, va_list args) {
  // The printer is fetched from the environment on each call, so "%N" follows whichever wff
  // printer the environment holds at that moment. The call uses up args: a caller must start a
  // fresh list for each call and end it itself.
  OStream_nvprintf(StreamMgr_get_error_ostream(ErrorMgr_get_stream_manager(self)),
                   TesselEnv_wff_printer(self->environment), fmt, args);
}

// Writes without prefix, banner or exit, so a message can be put together from several calls. Text
// that comes from outside belongs in an argument for "%s" and not in fmt, where a percent sign in
// it would be read as a conversion.
void text(ErrorMgr_ptr self, const char* fmt, ...) {
  va_list args;
  va_start(args, fmt);
  vtext(self, fmt, args);
  va_end(args);
}

// Prefix, text, trail, exit path with status 1.
[[noreturn]] void located(ErrorMgr_ptr self, const char* fmt, ...) {
  // The prefix has to go out before the text, so anything it depends on, such as the global line
  // number, must be set before this helper is called.
  ErrorMgr_start_parsing_err(self);
  va_list args;
  va_start(args, fmt);
  vtext(self, fmt, args);
  va_end(args);
  // Ends the report and does not come back, which the [[noreturn]] promise relies on. Callers put
  // no return after located, and code placed there would not run.
  ErrorMgr_finish_parsing_err(self);
}

// Prefix, text, "\n", exit path with status 1 (no trail).
[[noreturn]] void located_no_trail(ErrorMgr_ptr self, const char* fmt, ...) {
  ErrorMgr_start_parsing_err(self);
  va_list args;
  va_start(args, fmt);
  vtext(self, fmt, args);
  va_end(args);
  // The newline is added here because this shape skips the call that ends the other located
  // reports. Messages passed to this helper therefore carry no newline of their own.
  text(self, "\n");
  ErrorMgr_tessel_exit(self, 1);
}

// Text, exit path with status 1.
[[noreturn]] void plain_fatal(ErrorMgr_ptr self, const char* fmt, ...) {
  // A C variadic function cannot pass its "..." on to another one, so each helper opens its own
  // va_list and gives it to vtext.
  va_list args;
  va_start(args, fmt);
  vtext(self, fmt, args);
  va_end(args);
  ErrorMgr_tessel_exit(self, 1);
}

// Flushes both streams and opens the warning banner.
void banner_start(ErrorMgr_ptr self) {
  // Flushing first keeps output that is already buffered ahead of the warning, so the banner does
  // not land in the middle of earlier text.
  StreamMgr_flush_streams(ErrorMgr_get_stream_manager(self));
  text(self, "%s", kBannerStart);
}

void banner_end(ErrorMgr_ptr self) {
  text(self, "%s", kBannerEnd);
}

// The variable an assignment target names: the inside of init(v) and next(v).
node_ptr assigned_variable(node_ptr target) {
  // Only one wrapper is taken off: init(x) and next(x) both give x, and a plain x comes back as it
  // is. Nil is tested before the type is read and is also returned unchanged.
  if (target != Nil && (node_get_type(target) == SMALLINIT || node_get_type(target) == NEXT))
    return car(target);
  return target;
}

} // namespace

// ---- Located errors ----------------------------------------------------------

void ErrorMgr_error_multiple_substitution(ErrorMgr_ptr self, node_ptr nodes) {
  located(self, "Multiple substitution for %N", nodes);
}

// Does no check of its own; the caller has already found the index outside the bounds. Index 5
// with bounds 0 and 3 reads "array index has value 5 which is outside of allowed range [0, 3]".
void ErrorMgr_error_array_out_of_bounds(ErrorMgr_ptr self, int index, int low, int high) {
  located(self, "array index has value %d which is outside of allowed range [%d, %d]\n", index, low,
          high);
}

void ErrorMgr_error_lhs_of_index_is_not_array(ErrorMgr_ptr self) {
  located(self, "left hand side of index sub-scripting is not an array");
}

void ErrorMgr_error_div_by_zero(ErrorMgr_ptr self, node_ptr expr) {
  located(self, "Division by zero: %N", expr);
}

void ErrorMgr_error_div_by_nonconst(ErrorMgr_ptr self, node_ptr expr) {
  located(self, "Division by non constant expression: %N", expr);
}

void ErrorMgr_error_mod_by_nonword(ErrorMgr_ptr self, node_ptr expr) {
  located(self, "Division by non word expression: %N", expr);
}

void ErrorMgr_type_error(ErrorMgr_ptr self, node_ptr n) {
  located(self, "type error: value = %N", n);
}

void ErrorMgr_range_error(ErrorMgr_ptr self, node_ptr n, node_ptr var) {
  located(self, "cannot assign value %N to variable %N", n, var);
}

void ErrorMgr_error_multiple_assignment(ErrorMgr_ptr self, node_ptr t1) {
  located(self, "multiply assigned: %N", t1);
}

// The name comes first in the parameters but last in the text, so the arguments are reordered to
// match the format. Bounds 5 and 2 for x read "empty range type 5..2 for x".
void ErrorMgr_error_empty_range(ErrorMgr_ptr self, node_ptr name, int dim1, int dim2) {
  located(self, "empty range type %d..%d for %N", dim1, dim2, name);
}

void ErrorMgr_error_range_too_large(ErrorMgr_ptr self, node_ptr name, int dim1, int dim2,
                                    int limit) {
  // The cast widens dim2 before the subtraction, so the count is worked out in 64 bits. For
  // -2147483648..2147483647 it gives 4294967296, which would overflow an int. Both bounds are
  // included, hence the + 1: 3..7 has 7 - 3 + 1 = 5 values.
  located(self, "range type %d..%d for %N has %lld values, more than expansion_limit (%d)", dim1,
          dim2, name, static_cast<long long>(dim2) - dim1 + 1, limit);
}

// The element count arrives already computed as a long long, so it can be printed even when it
// exceeds the int range that holds the limit.
void ErrorMgr_error_array_too_large(ErrorMgr_ptr self, node_ptr name, long long elements,
                                    int limit) {
  located(self, "array type for %N has %lld elements, more than expansion_limit (%d)", name,
          elements, limit);
}

// The width is taken as text and not as a number, so a width too large for the C integer types can
// still be shown in full.
void ErrorMgr_error_word_too_large(ErrorMgr_ptr self, node_ptr name, const char* width, int limit) {
  located(self, "word type for %N has %s bits, more than expansion_limit (%d)", name, width, limit);
}

void ErrorMgr_error_not_constant_width_of_word_type(ErrorMgr_ptr self, node_ptr name) {
  located(self, "the width of a word variable %N is not a constant", name);
}

void ErrorMgr_error_not_constant_width_of_word_array_type(ErrorMgr_ptr self, node_ptr name) {
  located(self, "at least one of the width of the Word Array variable %N is not a constant", name);
}

void ErrorMgr_error_not_constant_width_of_array_type(ErrorMgr_ptr self, node_ptr name) {
  located(self, "at least one of the width of the Array variable %N is not a constant", name);
}

void ErrorMgr_error_not_constant_number_expression(ErrorMgr_ptr self, node_ptr expr) {
  located(self, "the expression %N is not a constant number expression", expr);
}

// msg is an argument of "%s", so percent signs in it are printed literally. The operand goes on a
// line of its own below the message.
void ErrorMgr_error_wrong_word_operand(ErrorMgr_ptr self, const char* msg, node_ptr n) {
  located(self, "Error: %s\n%N", msg, n);
}

void ErrorMgr_error_assign_both(ErrorMgr_ptr self, node_ptr v, node_ptr v1, int lineno,
                                int lineno2) {
  // The line of the first assignment must be in place before located writes the prefix. The other
  // line, lineno2, is given inside the text, so one report names both places. The old value is not
  // restored, since control does not come back.
  tessel_yylineno = lineno;
  located(self, "assigned %N, line %d: assigned %N", v, lineno2, v1);
}

void ErrorMgr_error_unknown_var_in_order_file(ErrorMgr_ptr self, node_ptr n) {
  located(self, "unknown variable in order file :%N", n);
}

void ErrorMgr_error_var_appear_twice_in_order_file(ErrorMgr_ptr self, node_ptr n) {
  located(self, "variable appears twice in order file:%N", n);
}

void ErrorMgr_error_var_not_in_order_file(ErrorMgr_ptr self, node_ptr n) {
  located(self, "not in order file: %N", n);
}

// The operator is passed as text, which lets one message serve different operators. The variant
// below does the same for a pair of constants.
void ErrorMgr_error_not_proper_number(ErrorMgr_ptr self, const char* op, node_ptr n) {
  located(self, "not suitable constant for operator '%s' : %N", op, n);
}

void ErrorMgr_error_not_proper_numbers(ErrorMgr_ptr self, const char* op, node_ptr n1,
                                       node_ptr n2) {
  located(self, "not suitable constants for operator '%s' : %N and %N", op, n1, n2);
}

void ErrorMgr_error_ambiguous(ErrorMgr_ptr self, node_ptr s) {
  located(self, "\"%N\" ambiguous", s);
}

void ErrorMgr_error_undefined(ErrorMgr_ptr self, node_ptr s) {
  located(self, "\"%N\" undefined", s);
}

void ErrorMgr_error_shadowing(ErrorMgr_ptr self, node_ptr s) {
  located(self, "multiple declaration of identifier (previously declared as parameter): %N", s);
}

void ErrorMgr_error_redefining(ErrorMgr_ptr self, node_ptr s) {
  located(self, "multiple declaration of identifier: %N", s);
}

void ErrorMgr_error_redefining_operational_symbol(ErrorMgr_ptr self, node_ptr s) {
  located(self, "operational symbol \"%N\" is redefined by a user", s);
}

void ErrorMgr_error_redefining_input_var(ErrorMgr_ptr self, node_ptr s) {
  located(self, "redefining or assigning input variable \"%N\"", s);
}

void ErrorMgr_error_reassigning(ErrorMgr_ptr self, node_ptr s) {
  located(self, "variable is assigned more than once: %N", s);
}

void ErrorMgr_error_assign_input_var(ErrorMgr_ptr self, node_ptr s) {
  // A Nil target has no type to read, so 0 stands in for it and the wording falls back to "value".
  const int type = s != Nil ? node_get_type(s) : 0;
  const char* what = type == SMALLINIT ? "initial value" : type == NEXT ? "next value" : "value";
  // The wording depends on the whole target while the name printed is the variable inside it. For
  // next(i) the report reads: illegal assignment of next value to input variable "i".
  located(self, "illegal assignment of %s to input variable \"%N\"", what, assigned_variable(s));
}

void ErrorMgr_error_assign_frozen_var(ErrorMgr_ptr self, node_ptr s) {
  // Only next(v) is unwrapped, so next(f) is reported as f. An init(v) target would be printed
  // whole, in line with the message, which says that assigning an initial value is allowed.
  node_ptr var = (s != Nil && node_get_type(s) == NEXT) ? car(s) : s;
  located(self,
          "illegal assignment to frozen variable \"%N\". Assignment of an initial value only is "
          "allowed.",
          var);
}

void ErrorMgr_error_assign_expected_var(ErrorMgr_ptr self, node_ptr s) {
  located(self, "A variable is expected in left-hand-side of assignment:\n%N", s);
}

void ErrorMgr_error_circular(ErrorMgr_ptr self, node_ptr s) {
  located(self, "recursively defined: %N", s);
}

void ErrorMgr_error_too_many_vars(ErrorMgr_ptr self) {
  located(self, "too many variables");
}

void ErrorMgr_error_invalid_subrange(ErrorMgr_ptr self, node_ptr range) {
  located(self, "Invalid subrange: %N", range);
}

void ErrorMgr_error_invalid_bool_cast(ErrorMgr_ptr self, node_ptr expr) {
  located(self, "Invalid boolean cast (Expected word1, boolean or integer expression): %N", expr);
}

void ErrorMgr_error_out_of_bounds_word_toint_cast(ErrorMgr_ptr self, node_ptr expr) {
  located(self,
          "Invalid word to int cast. (Max word width is 32 for signed words, 31 for unsigned "
          "words): %N",
          expr);
}

void ErrorMgr_error_invalid_toint_cast(ErrorMgr_ptr self, node_ptr expr) {
  located(self, "Invalid integer cast (Expected word, boolean or integer expression): %N", expr);
}

void ErrorMgr_error_invalid_count_operator(ErrorMgr_ptr self, node_ptr expr) {
  located(self, "Expected boolean expressions in count operator: %N", expr);
}

void ErrorMgr_error_invalid_enum_value(ErrorMgr_ptr self, node_ptr expr) {
  located(self, "Invalid enumerative value: %N", expr);
}

void ErrorMgr_error_game_definition_contains_input_vars(ErrorMgr_ptr self, node_ptr n) {
  located(self, "The game difinition contains an input variable: %N", n);
}

void ErrorMgr_error_assign_exp_contains_input_vars(ErrorMgr_ptr self, node_ptr n) {
  located(self, "Assignment of %N contains input variables, which is not allowed.", n);
}

void ErrorMgr_error_next_exp_contains_input_vars(ErrorMgr_ptr self, node_ptr n) {
  located(self, "\"next\" expression contains input variables:\n%N", n);
}

void ErrorMgr_error_invar_exp_contains_input_vars(ErrorMgr_ptr self, node_ptr n) {
  located(self, "INVAR expression contains input variables:\n%N", n);
}

void ErrorMgr_error_init_exp_contains_input_vars(ErrorMgr_ptr self, node_ptr n) {
  located(self, "INIT expression contains input variables:\n%N", n);
}

void ErrorMgr_error_second_player_var(ErrorMgr_ptr self, node_ptr n) {
  located(self,
          "Prohibited use of a variable of the second player in the expressions of the first "
          "player : %N",
          n);
}

void ErrorMgr_error_second_player_next_var(ErrorMgr_ptr self, node_ptr n) {
  located(self,
          "Prohibited use of a (next-state) variable of the second player in the expressions of "
          "the first player : %N",
          n);
}

void ErrorMgr_error_type_system_violation(ErrorMgr_ptr self) {
  // Clearing the global line before the prefix is written keeps a line number left over from
  // earlier parsing out of this report.
  tessel_yylineno = 0;
  located(self, "Type System Violation detected\n");
}

void ErrorMgr_error_psl_not_supported_feature(ErrorMgr_ptr self) {
  located(self, "The specified PSL property requires features that are not implemented yet.\n");
}

void ErrorMgr_error_psl_not_supported_feature_next_number(ErrorMgr_ptr self) {
  // This hint goes out before the prefix of the located error that follows. It must come first,
  // because the next call ends the report and does not return.
  text(self, "expr in next*[expr] must be a constant positive integer number.\n");
  ErrorMgr_error_psl_not_supported_feature(self);
}

void ErrorMgr_error_not_supported_feature(ErrorMgr_ptr self, const char* msg) {
  located(self,
          "Error: unsupported feature.\nThe requested feature has not been implemented yet:\n "
          "%s\n",
          msg);
}

void ErrorMgr_error_expected_number(ErrorMgr_ptr self) {
  located(self, "A number was expected but not found.\n");
}

void ErrorMgr_error_psl_repeated_replicator_id(ErrorMgr_ptr self) {
  located(self, "Nested forall contains an ID that is already used by an outer forall.\n");
}

void ErrorMgr_error_invalid_numeric_value(ErrorMgr_ptr self, int value, const char* reason) {
  if (reason != nullptr) {
    // No else is needed: located does not return, so the shorter message below is reached only
    // when reason is null.
    located(self, "Error: invalid numeric value: %d\n%s\n", value, reason);
  }
  located(self, "Error: invalid numeric value: %d\n", value);
}

// ---- Located errors without the trail ----------------------------------------

void ErrorMgr_error_not_word_wsizeof(ErrorMgr_ptr self, node_ptr expr) {
  // Uses the shape without the trail, so the report shows the operand but not the definitions that
  // led to it. The three functions after this one do the same.
  located_no_trail(self, "sizeof operator applied to a non-word operand: %N", expr);
}

void ErrorMgr_error_not_constant_extend_width(ErrorMgr_ptr self, node_ptr expr) {
  located_no_trail(self, "extend expression with non constant size specifier: %N", expr);
}

void ErrorMgr_error_not_constant_resize_width(ErrorMgr_ptr self, node_ptr expr) {
  located_no_trail(self, "resize expression with non constant size specifier: %N", expr);
}

void ErrorMgr_error_not_constant_wtoint(ErrorMgr_ptr self, node_ptr expr) {
  located_no_trail(self, "toint expression with non constant argument: %N", expr);
}

// ---- Plain fatal errors --------------------------------------------------------

void ErrorMgr_error_out_of_memory(ErrorMgr_ptr self, std::size_t size) {
  // Pushes out pending output before the report, so what the program had already written comes
  // ahead of the memory message.
  StreamMgr_flush_streams(ErrorMgr_get_stream_manager(self));
  plain_fatal(self,
              "\n##################################################\n"
              "### Out of memory allocating %lu bytes\n"
              "##################################################\n",
              static_cast<unsigned long>(size));
}

void ErrorMgr_error_unknown_preprocessor(ErrorMgr_ptr self, const char* name) {
  plain_fatal(self, "Unknown preprocessor: %s\n", name);
}

void ErrorMgr_error_set_preprocessor(ErrorMgr_ptr self, const char* name, bool is_warning) {
  // The same text serves both outcomes. As a warning it is printed and the caller goes on;
  // otherwise the call ends in the exit path, so callers may count on a return only when
  // is_warning is true.
  if (is_warning) {
    text(self, "Preprocessor file %s does not exist.\n", name);
    return;
  }
  plain_fatal(self, "Preprocessor file %s does not exist.\n", name);
}

void ErrorMgr_error_file_not_found(ErrorMgr_ptr self, const char* filename) {
  plain_fatal(self, "Error: file '%s' not found.\n", filename);
}

void ErrorMgr_error_file_clobbering(ErrorMgr_ptr self, const char* filename) {
  plain_fatal(self, "Error: will not overwrite file '%s'.\n", filename);
}

// ---- Messages that return ------------------------------------------------------

void ErrorMgr_range_warning(ErrorMgr_ptr self, node_ptr n, node_ptr var) {
  text(self, "Warning: cannot assign value %N to variable %N\n", n, var);
}

void ErrorMgr_error_invalid_number(ErrorMgr_ptr self, const char* szNumber) {
  // Null is what selects the "empty string" wording. A non-null string of length zero takes the
  // other branch and is shown as a pair of quotes with nothing between them.
  if (szNumber == nullptr) {
    text(self, "Error: you have given an empty string when integer was expected.\n");
  } else {
    text(self, "Error: string \"%s\" is not valid. An integer was expected.\n", szNumber);
  }
}

void ErrorMgr_error_property_already_specified(ErrorMgr_ptr self) {
  text(self, "Error: It is not possible to specify multiple properties to be checked \n"
             "      using \"-p <formula>\" and/or \"-n <property_idx>\" options\n\n");
}

void ErrorMgr_warning_processes_deprecated(ErrorMgr_ptr self) {
  text(self, "WARNING *** Processes are still supported, but deprecated.      ***\n"
             "WARNING *** In the future processes may be no longer supported. ***\n\n");
}

void ErrorMgr_warning_case_not_exhaustive(ErrorMgr_ptr self, node_ptr failure) {
  text(self,
       "Warning: at line %d CASE expression might contain not exhaustive conditions.\n"
       "Use the BDD-based engine to check all CASEs as current version cannot check\n"
       "exhaustivity of boolean CASEs by using Bounded Model Checking.\n\n",
       parser_line_shown(ErrorMgr_failure_get_lineno(self, failure)));
}

void ErrorMgr_warning_possible_div_by_zero(ErrorMgr_ptr self, node_ptr failure) {
  text(self, "Warning: at line %d expression might contain a division by zero.\n\n",
       parser_line_shown(ErrorMgr_failure_get_lineno(self, failure)));
}

void ErrorMgr_warning_possible_array_out_of_bounds(ErrorMgr_ptr self, node_ptr failure) {
  text(self, "Warning: at line %d expression might result in array subscripting out of bounds.\n\n",
       parser_line_shown(ErrorMgr_failure_get_lineno(self, failure)));
}

// Covers a name found in the ordering file but not in the model. The next function covers the
// reverse, a model variable that the ordering file leaves out.
void ErrorMgr_warning_variable_not_declared(ErrorMgr_ptr self, node_ptr vname) {
  banner_start(self);
  text(self,
       "The variable: %N\nhas not been declared in the source file,\n"
       "but it appear in the input ordering file.\nIgnoring it.\n",
       vname);
  banner_end(self);
}

void ErrorMgr_warning_missing_variable(ErrorMgr_ptr self, node_ptr vname) {
  banner_start(self);
  text(self,
       "The variable: %N\nhas not been specified in the ordering file.\n"
       "It has been positioned at the end of the ordering.\n",
       vname);
  banner_end(self);
}

void ErrorMgr_warning_missing_variables(ErrorMgr_ptr self, NodeList_ptr vars_list) {
  // A list of length 0 or 1 takes the singular wording. The flag is computed once so that the
  // opening words and the closing sentence agree.
  const bool plural = NodeList_get_length(vars_list) > 1;
  banner_start(self);
  text(self, "%s", plural ? "The variables: " : "The variable: ");
  FILE* err = StreamMgr_get_error_stream(ErrorMgr_get_stream_manager(self));
  // The list is printed straight to the FILE, as it is not a node that "%N" could take. Without a
  // stream only the names are skipped; the text around them still goes through the usual path.
  if (err != nullptr)
    NodeList_print_nodes(vars_list, TesselEnv_wff_printer(self->environment), err);
  if (plural) {
    text(self, "\nhave not been specified in the ordering file.\n"
               "They have been positioned at the end of the ordering.\n");
  } else {
    text(self, "\nhas not been specified in the ordering file.\n"
               "It has been positioned at the end of the ordering.\n");
  }
  banner_end(self);
}

void ErrorMgr_warning_ag_only_without_reachables(ErrorMgr_ptr self) {
  banner_start(self);
  text(self, "AG-only requires the calculation of reachable states to be effective.\n"
             "Since reeachable states have not been computed, the standard algorithm\n"
             "will be used instead. \n");
  banner_end(self);
}

void ErrorMgr_warning_fsm_init_empty(ErrorMgr_ptr self) {
  // The tag is tested before the banner opens, so a disabled warning writes nothing at all. The
  // other empty-set warnings below have no such test.
  if (!error_mgr_tag_enabled(self, "fsm_init_empty")) return;
  banner_start(self);
  text(self, "The initial states set of the finite state machine is empty.\n"
             "This might make results of model checking not trustable.\n");
  banner_end(self);
}

void ErrorMgr_warning_fsm_invar_empty(ErrorMgr_ptr self) {
  banner_start(self);
  text(self, "The states set of the finite state machine is empty.\n"
             "This might make results of model checking not trustable.\n");
  banner_end(self);
}

void ErrorMgr_warning_fsm_fairness_empty(ErrorMgr_ptr self) {
  banner_start(self);
  text(self, "Fair states set of the finite state machine is empty.\n"
             "This might make results of model checking not trustable.\n");
  banner_end(self);
}

// Both sets can have members and still share none: with initial states {s1} and fair states {s2}
// neither is empty, yet their intersection is. That case needs its own message, apart from the two
// that report a single empty set.
void ErrorMgr_warning_fsm_init_and_fairness_empty(ErrorMgr_ptr self) {
  banner_start(self);
  text(self, "The intersection of initial set of states and the set of fair states"
             " of the finite state machine is empty.\n"
             "This might make results of model checking not trustable.\n");
  banner_end(self);
}

void ErrorMgr_warning_var_appear_twice_in_order_file(ErrorMgr_ptr self, node_ptr n) {
  banner_start(self);
  text(self, "variable appears twice in order file:%N", n);
}

void ErrorMgr_warning_id_appears_twice_in_idlist_file(ErrorMgr_ptr self, node_ptr n) {
  banner_start(self);
  text(self, "ID appears twice in id list file :%N\n", n);
}

// Reports the property and the index given by the caller, then returns. Adding the property to the
// database is not done here.
void ErrorMgr_warning_psl_not_supported_feature(ErrorMgr_ptr self, node_ptr n, int index) {
  banner_start(self);
  text(self,
       "The following PSL property:\n%N\nrequires features that are not yet available.\n"
       "The property will be inserted in the properties database at index %d,\n"
       "but the user will be not allowed to perform any model checking on it.\n"
       "Furthermore, no type nor definitions checking will be performed\non this property.\n",
       n, index);
  banner_end(self);
}

// ---- Messages that name a property -------------------------------------------

namespace {

void print_property(ErrorMgr_ptr self, Prop* prop, ErrorMgr_PropertyForm form) {
  // Without a registered printer the property is left out, while the text around it is still
  // written.
  if (self->property_printer == nullptr) return;
  // The Prop pointer is only handed on, never dereferenced here. This code therefore needs no
  // knowledge of how a property is laid out; form tells the callback which rendering is wanted.
  self->property_printer(StreamMgr_get_error_ostream(ErrorMgr_get_stream_manager(self)), prop,
                         form);
}

} // namespace

// Replaces the previous callback. Passing null switches property printing off, since
// print_property tests for it.
void ErrorMgr_set_property_printer(ErrorMgr_ptr self, ErrorMgr_property_printer printer) {
  self->property_printer = printer;
}

void ErrorMgr_error_property_contains_input_vars(ErrorMgr_ptr self, Prop* prop) {
  // The steps of located are spelled out here because the property is written by a callback and
  // cannot be an argument of the format. The order stays prefix, text, property, end of report.
  ErrorMgr_start_parsing_err(self);
  text(self, "Property contains input variables:\n");
  print_property(self, prop, ERRORMGR_PROPERTY_DB_ROW);
  ErrorMgr_finish_parsing_err(self);
}

void ErrorMgr_warning_non_ag_only_spec(ErrorMgr_ptr self, Prop* prop) {
  banner_start(self);
  text(self, "The ");
  // The callback fills the middle of a sentence, so the texts before and after it supply the
  // opening word and the line break.
  print_property(self, prop, ERRORMGR_PROPERTY_SPEC);
  text(self, "\nis not an AG-only formula: Skipped\n");
  banner_end(self);
}

// ---- Messages that print a node, and the "in definition of" trail ----------

void ErrorMgr_rpterr_node(ErrorMgr_ptr self, node_ptr node, const char* fmt, ...) {
  // An empty format skips the message and the node as well, leaving only the closing step. fmt
  // must not be null, as its first character is read without a test.
  if (*fmt != '\0') {
    va_list args;
    va_start(args, fmt);
    error_start_located(self, fmt, args);
    va_end(args);
    FILE* err = StreamMgr_get_error_stream(self->streams);
    // The node is appended after the formatted message, so fmt should not contain a "%N" for it.
    // Without an error stream the node is skipped but the report is still ended.
    if (err != nullptr) print_node(TesselEnv_wff_printer(self->environment), err, node);
  }
  ErrorMgr_finish_parsing_err(self);
}

void ErrorMgr_print_definition_trail(ErrorMgr_ptr self) {
  // The trail runs from the most recent entry back to the oldest: with a pushed before b, b is
  // printed first. Printing uses up the stack, so a second call straight after writes nothing.
  while (!self->io_atoms.empty()) {
    node_ptr atom = self->io_atoms.back();
    self->io_atoms.pop_back();
    StreamMgr_nprint_error(self->streams, TesselEnv_wff_printer(self->environment),
                           "in definition of %N", atom);
    // The line is added only when it is positive and the atom is not Nil; otherwise the entry ends
    // after the name.
    if (atom != Nil && node_get_lineno(atom) > 0)
      StreamMgr_print_error(self->streams, " at line %d", node_get_lineno(atom));
    StreamMgr_print_error(self->streams, "\n");
  }
}

void ErrorMgr_error_transcendental_not_supported(ErrorMgr_ptr self, node_ptr expr) {
  const char* keyword =
      expr != Nil ? NodeType_transcendental_keyword(node_get_type(expr)) : nullptr;
  // Nodes that have no transcendental keyword, and Nil, are ignored silently, so this can be
  // called on an expression without testing it first. Past this point expr cannot be Nil, so
  // reading its line below is valid.
  if (keyword == nullptr) return;
  ParserLineScope line(node_get_lineno(expr));
  ErrorMgr_rpterr(self, "illegal use of '%s': %s", keyword,
                  "transcendental functions and pi are not supported");
}
