// The options registry of an environment: named settings stored as text,
// each with a kind, a default, a public flag, a check function deciding which
// texts are acceptable, a get function converting the stored text into the
// value handed to callers, and triggers told of every change (which may
// refuse it).
//
//   OptsHandler_ptr opts = OptsHandler_create();
//   OptsHandler_register_int_option(opts, "depth", 10, true);
//   OptsHandler_set_option_value(opts, "depth", "12");      // check + triggers
//   int d = OptsHandler_get_int_option_value(opts, "depth"); // 12
//   OptsHandler_add_option_trigger(opts, "depth", my_trigger, my_data);
//   OptsHandler_print_all_options(opts, stdout, false);     // the `set` listing
//   OptsHandler_destroy(opts);
//
// Framework code never spells an option name at the call site: it uses the
// accessors of "tessel/core/opt/opt.h". Only the ground, which stands below
// the option table, reads the few options it needs through the names below. Registration of an
// existing name changes nothing and yields false. The typed getters stop the process with the
// unreachable-code report (status 4) when asked for an option that is not registered or whose value
// cannot be converted. Single-threaded; one iteration (Opts_Gen_*) at a time, and no listing or
// copying inside one.
#pragma once

#include <cstdint>
#include <cstdio>
#include <optional>

class OptsHandler;
typedef OptsHandler* OptsHandler_ptr;

// Kinds of option.
typedef enum Option_Type {
  GENERIC_OPTION = 0,
  USER_OPTION = 1,
  INTEGER_OPTION = 2,
  ENUM_OPTION = 3,
  BOOLEAN_OPTION = 4,
} Option_Type;

// What a trigger is told about.
typedef enum Trigger_Action {
  ACTION_SET = 0,
  ACTION_RESET = 1,
  ACTION_GET = 2,
} Trigger_Action;

// One accepted name of an enumerated option and its integer.
typedef struct Opts_EnumRec {
  const char* name;
  int value;
} Opts_EnumRec;

// Decides whether a text (possibly null) is acceptable. The context is the
// option's values list (an opaque handle) for enumerated and boolean options,
// otherwise the option's user data.
typedef bool (*Opts_CheckFnType)(OptsHandler_ptr opts, const char* value, void* context);
// Converts a stored text into the pointer-sized value returned to callers.
typedef void* (*Opts_ReturnFnType)(OptsHandler_ptr opts, const char* value, void* context);
// Told of every set, reset and read; answering false refuses a set or reset
// (the answer to a read is ignored).
typedef bool (*Opts_TriggerFnType)(OptsHandler_ptr opts, const char* name, const char* value,
                                   Trigger_Action action, void* user_data);

// The value of a get function that could not convert its text, and of
// OptsHandler_get_option_value for an unregistered name.
#define OPTS_INVALID_INT (-9999)
#define OPTS_VALUE_ERROR (reinterpret_cast<void*>(static_cast<std::intptr_t>(OPTS_INVALID_INT)))

// The one-character texts of boolean values.
#define OPTS_TRUE_VALUE "1"
#define OPTS_FALSE_VALUE "0"

OptsHandler_ptr OptsHandler_create();
// Frees every option record with its texts, values and triggers.
void OptsHandler_destroy(OptsHandler_ptr self);

// --- Registration: true when the option is new and now registered.
bool OptsHandler_register_option(OptsHandler_ptr self, const char* name, const char* default_value,
                                 Opts_CheckFnType check, Opts_ReturnFnType get, bool is_public,
                                 Option_Type type, void* arg);
bool OptsHandler_register_generic_option(OptsHandler_ptr self, const char* name,
                                         const char* default_value, bool is_public);
// A public option of kind user, accepting any text, with the user flag set.
bool OptsHandler_register_user_option(OptsHandler_ptr self, const char* name, const char* value);
bool OptsHandler_register_enum_option(OptsHandler_ptr self, const char* name,
                                      const char* default_value, const Opts_EnumRec* values,
                                      int num_values, bool is_public);
bool OptsHandler_register_bool_option(OptsHandler_ptr self, const char* name, bool default_value,
                                      bool is_public);
bool OptsHandler_register_int_option(OptsHandler_ptr self, const char* name, int default_value,
                                     bool is_public);
// Whether the option was registered; its record is freed.
bool OptsHandler_unregister_option(OptsHandler_ptr self, const char* name);

// --- Values named by the package an option configures. An option
// registered here may leave its value names, or its check and get functions,
// to that package, which hands them over at its init (before it reads the
// option); until then an enumerated option accepts no value.
// Replaces the value names of an enumerated option (the registration order
// of OptsHandler_register_enum_option); false for any other option.
bool OptsHandler_set_enum_option_values(OptsHandler_ptr self, const char* name,
                                        const Opts_EnumRec* values, int num_values);
// Replaces the check and get functions of an option and the user data they
// receive; false for an option that is not registered.
bool OptsHandler_set_option_converters(OptsHandler_ptr self, const char* name,
                                       Opts_CheckFnType check, Opts_ReturnFnType get, void* arg);

// --- Queries (all but the first expect a registered name).
bool OptsHandler_is_option_registered(OptsHandler_ptr self, const char* name);
bool OptsHandler_is_option_public(OptsHandler_ptr self, const char* name);
bool OptsHandler_is_user_option(OptsHandler_ptr self, const char* name);
// Marks a registered option whose value `set` must not list (a token, a
// password): a non-empty value is listed as (hidden).
void OptsHandler_set_option_secret(OptsHandler_ptr self, const char* name);
bool OptsHandler_is_bool_option(OptsHandler_ptr self, const char* name);
bool OptsHandler_is_int_option(OptsHandler_ptr self, const char* name);
bool OptsHandler_is_enum_option(OptsHandler_ptr self, const char* name);
bool OptsHandler_is_generic_option(OptsHandler_ptr self, const char* name);

// The name of an enumerated option's value with that integer; null when it
// has none (or the option is not enumerated).
const char* OptsHandler_get_enum_option_name(OptsHandler_ptr self, const char* name, int value);

// A malloc'ed array of malloc'ed copies of the value names, in list order
// (the reverse of registration); the caller frees the texts and the array.
void OptsHandler_get_enum_option_values(OptsHandler_ptr self, const char* name, char*** values,
                                        int* num_values);

// --- Changing values: each returns whether the value was stored.
bool OptsHandler_set_option_value(OptsHandler_ptr self, const char* name, const char* value);
bool OptsHandler_set_enum_option_value(OptsHandler_ptr self, const char* name, const char* value);
bool OptsHandler_set_int_option_value(OptsHandler_ptr self, const char* name, int value);
// Skips the check; the triggers see "1" or "0".
bool OptsHandler_set_bool_option_value(OptsHandler_ptr self, const char* name, bool value);
// Triggers see the value in force; on acceptance the default is restored.
bool OptsHandler_reset_option_value(OptsHandler_ptr self, const char* name);

// --- Reading values. Every read tells the triggers first (action get).
// The get function applied to the current (default) text; null when that text
// is null; OPTS_VALUE_ERROR for a name that is not registered.
void* OptsHandler_get_option_value(OptsHandler_ptr self, const char* name);
void* OptsHandler_get_option_default_value(OptsHandler_ptr self, const char* name);
// As above, but OPTS_VALUE_ERROR stops the process (status 4).
char* OptsHandler_get_string_option_value(OptsHandler_ptr self, const char* name);
char* OptsHandler_get_string_option_default_value(OptsHandler_ptr self, const char* name);
int OptsHandler_get_enum_option_value(OptsHandler_ptr self, const char* name);
int OptsHandler_get_enum_option_default_value(OptsHandler_ptr self, const char* name);
int OptsHandler_get_int_option_value(OptsHandler_ptr self, const char* name);
// The integer of a text that base-10 conversion consumes to its end (the
// empty text is 0); nullopt otherwise, and for values outside 32 bits.
std::optional<int> OptsHandler_int_of_text(const char* value);
int OptsHandler_get_int_option_default_value(OptsHandler_ptr self, const char* name);
// An unregistered name or a null value stops the process (status 4).
bool OptsHandler_get_bool_option_value(OptsHandler_ptr self, const char* name);
bool OptsHandler_get_bool_option_default_value(OptsHandler_ptr self, const char* name);
// A malloc'ed copy of the stored text, or of "NULL"; an unregistered name
// stops the process (status 4).
char* OptsHandler_get_string_representation_option_value(OptsHandler_ptr self, const char* name);
char* OptsHandler_get_string_representation_option_default_value(OptsHandler_ptr self,
                                                                 const char* name);

// --- Triggers.
// Appends a trigger; false when the option does not exist.
bool OptsHandler_add_option_trigger(OptsHandler_ptr self, const char* name,
                                    Opts_TriggerFnType trigger, void* user_data);
// Removes the first trigger with that function; whether one was found.
bool OptsHandler_remove_option_trigger(OptsHandler_ptr self, const char* name,
                                       Opts_TriggerFnType trigger);

// --- Iteration over every option (registration order), one at a time.
void Opts_Gen_init(OptsHandler_ptr self);
// The next name and current text (either out pointer may be null); false at
// the end. The texts stay owned by the registry.
bool Opts_Gen_next(OptsHandler_ptr self, char** name, char** value);
void Opts_Gen_deinit(OptsHandler_ptr self);

// --- Listing and copying.
// The `set` listing: options sorted by name without regard to case, values
// aligned in one column.
void OptsHandler_print_all_options(OptsHandler_ptr self, FILE* fd, bool print_private);
// Registers in the target every option it lacks, then sets there every
// current value that differs (through the target's check and triggers).
void OptsHandler_copy(OptsHandler_ptr src, OptsHandler_ptr dst);
// Writes the command-check description of `set` (unset false) or `unset`.
void OptsHandler_generate_test(OptsHandler_ptr self, FILE* of, bool unset);

// The options the ground itself reads (the error manager and the logger),
// registered by the option table above it.
inline constexpr const char* OPT_VERBOSE_LEVEL = "verbose_level";
inline constexpr const char* OPT_PROGRAM_NAME = "program_name";
inline constexpr const char* OPT_INPUT_FILE = "input_file";
