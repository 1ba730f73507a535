// The framework's options: Opt_Pkg_init registers the option table of
// opt_table.h in its order, with the checks and triggers defined here, and the
// same table generates every accessor body. Triggers receive the environment
// as user data; their messages go to the environment's error stream.
// Options that act on a higher package (the reordering switches of the
// decision-diagram manager, the default trace plugin) carry no trigger here:
// that package adds its own with OptsHandler_add_option_trigger at its init.
// Likewise the value names of the options that choose among a higher
// package's methods (reordering, variable orders, emptiness algorithms) and
// the check of the SAT solver's name come from that package at its init.
#include "tessel/core/opt/opt.h"

#include "tessel/core/opt/preprocessors.h"
#include "tessel/core/utils/ErrorMgr.h"
#include "tessel/core/utils/OptsHandlerIntCache.h"
#include "tessel/core/utils/StreamMgr.h"
#include "tessel/core/utils/TesselCoreIdentity.h"
#include "tessel/core/utils/TesselEnv.h"
#include "tessel/core/utils/TesselEnvServices.h"
#include "tessel/core/utils/error_stops.h"
#include "tessel/core/utils/utils.h"
#include "tessel/core/utils/utils_io.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <optional>
#include <regex.h>
#include <string>

namespace {

// --- Value names of the enumerated options, in registration order.

const Opts_EnumRec enum_values_partition_method[] = {
    {"Monolithic", 0}, {"Threshold", 1}, {"Iwls95CP", 2}};
// The integers need not follow the order of the rows: "name" comes first but is 3, and "formula"
// comes last and is 0. Code must use the integer of the row, not its position.
const Opts_EnumRec enum_values_prop_print_method[] = {
    {"name", 3}, {"index", 2}, {"truncated", 1}, {"formula", 0}};
// The part of the array's name after enum_values_ must be the option's id in the table, because
// OPT_REGISTER_ENUM pastes the two together.
const Opts_EnumRec enum_values_rbc_rbc2cnf_algorithm[] = {{"sheridan", 2}, {"tseitin", 1}};
const Opts_EnumRec enum_values_check_invar_strategy[] = {
    {"forward", 0}, {"backward", 1}, {"forward-backward", 2}, {"bdd-bmc", 3}};
const Opts_EnumRec enum_values_check_invar_forward_backward_heuristic[] = {{"zigzag", 0},
                                                                           {"smallest", 1}};
const Opts_EnumRec enum_values_check_invar_bddbmc_heuristic[] = {{"steps", 0}, {"size", 1}};
// The name of an enumerated option's value; an integer without one stops.
const char* enum_name_of(OptsHandler_ptr opts, const char* name, int value) {
  // The name is looked up in the registry and not in the arrays above, so this also serves options
  // whose value names were added after Opt_Pkg_init.
  const char* text = OptsHandler_get_enum_option_name(opts, name, value);
  if (text == nullptr) error_unreachable_code();
  return text;
}

// --- Option names.
#define OPT_NAME_CONSTANT(id, name, kind, def, pub) constexpr const char* opt_name_##id = name;
// Takes any number of arguments and expands to nothing, so one macro can blank out table rows of
// every kind, whatever their number of columns.
#define OPT_IGNORE(...)
// Only the option rows expand here, each into a constant such as opt_name_batch. Registration,
// triggers and accessors all use these constants, so an option's text name is written once, in the
// table.
TESSEL_OPTION_TABLE(OPT_NAME_CONSTANT, OPT_IGNORE, OPT_IGNORE, OPT_IGNORE)
#undef OPT_NAME_CONSTANT

// --- The slots of the integer reads' caches in each registry, one per option.
#define OPT_SLOT(id, name, kind, def, pub) opt_slot_##id,
enum OptSlot : std::size_t { TESSEL_OPTION_TABLE(OPT_SLOT, OPT_IGNORE, OPT_IGNORE, OPT_IGNORE) };
#undef OPT_SLOT

// The user data of the checks and triggers is the environment that Opt_Pkg_init passed at
// registration; the cast is valid only for that pointer.
TesselEnv_ptr env_of(void* arg) {
  return static_cast<TesselEnv_ptr>(arg);
}

// The environment's error stream; stderr for an option copied into another
// registry without its user data.
FILE* error_file(TesselEnv_ptr env) {
  // Both a null environment and an environment without a stream manager fall back to stderr, so
  // the checks and triggers can print without testing either.
  if (env == nullptr) return stderr;
  auto* streams = TesselEnv_streams(env);
  return streams != nullptr ? StreamMgr_get_error_stream(streams) : stderr;
}

// Accepts a text only if it is a whole integer and one of four values. "16" passes, "12" is
// refused with the message, and a text that is no integer is refused without a message from here.
bool check_word_format(OptsHandler_ptr opts, const char* value, void* arg) {
  void* res = opt_get_integer(opts, value, arg);
  // The error marker must be tested before the pointer is turned back into an integer, since it is
  // not an encoded number.
  if (res == OPTS_VALUE_ERROR) return false;
  int v = static_cast<int>(reinterpret_cast<std::intptr_t>(res));
  if (v == 2 || v == 8 || v == 10 || v == 16) return true;
  std::fprintf(error_file(env_of(arg)), "Valid values are 2, 8, 10 and 16.\n");
  return false;
}

// Both ends of the range are accepted: 1 and 65535 pass, 0 and 65536 are refused with the message.
bool check_shown_states(OptsHandler_ptr opts, const char* value, void* arg) {
  void* res = opt_get_integer(opts, value, arg);
  if (res == OPTS_VALUE_ERROR) return false;
  int v = static_cast<int>(reinterpret_cast<std::intptr_t>(res));
  if (v >= 1 && v <= 65535) return true;
  std::fprintf(error_file(env_of(arg)), "Number must be 1 <= n <= %d\n", 65535);
  return false;
}

bool check_count(OptsHandler_ptr opts, const char* value, void* arg) {
  void* res = opt_get_integer(opts, value, arg);
  if (res == OPTS_VALUE_ERROR) return false;
  // opt_get_integer widens the int through intptr_t, so the sign survives in the pointer and a
  // negative number can be recognised here without narrowing it first. Zero is accepted.
  if (reinterpret_cast<std::intptr_t>(res) >= 0) return true;
  std::fprintf(error_file(env_of(arg)), "Number must be 0 or more\n");
  return false;
}

// --- Preprocessor lists.

// The names of the list whose programs exist as named or along open_path or
// PATH, in order, joined by single blanks.
std::string filter_pp_list(OptsHandler_ptr opts, TesselEnv_ptr env, const char* list) {
  // The result is rebuilt word by word, so runs of blanks, tabs and line ends collapse. If every
  // program is found, "cpp", two blanks and "m4" becomes "cpp m4"; a list with no usable name
  // gives an empty text.
  std::string kept;
  std::string text = list;
  const char* delimiters = " \t\n\r";
  std::size_t start = text.find_first_not_of(delimiters);
  while (start != std::string::npos) {
    std::size_t end = text.find_first_of(delimiters, start);
    // The last word has no delimiter after it, so end is npos; substr then takes the rest of the
    // text, and the next line makes start npos, which ends the loop.
    std::string name = text.substr(start, end == std::string::npos ? end : end - start);
    // The start of the next word is computed before the tests below, because their continue
    // statements would otherwise repeat the same word forever.
    start = end == std::string::npos ? end : text.find_first_not_of(delimiters, end);

    // The list holds preprocessor names, while the file tests need the program behind each one. A
    // name without a program is dropped from the list.
    const char* program = get_preprocessor_filename(env, name.c_str());
    if (program == nullptr) continue;
    const char* open_path = OptsHandler_get_string_option_value(opts, opt_name_open_path);
    const char* path = std::getenv("PATH");
    // The places are tried in order: the program as named, then open_path, then PATH. Either path
    // may be null and is then skipped. Both ':' and ';' separate directories.
    bool found = Utils_file_exists(program) ||
                 (open_path != nullptr && Utils_file_exists_in_paths(program, open_path, ":;")) ||
                 (path != nullptr && Utils_file_exists_in_paths(program, path, ":;"));
    if (!found) continue;
    if (!kept.empty()) kept += ' ';
    // The name is kept, not the program's file name, so the stored list can be looked up again by
    // get_preprocessor_filename.
    kept += name;
  }
  return kept;
}

// Shared body of the cpp and m4 path triggers. A set looks for the file and reports a missing one;
// a reset prints a notice only when the verbose level is above 0; other actions do nothing.
bool pp_path_trigger(OptsHandler_ptr opts, const char* value, Trigger_Action action, void* arg) {
  TesselEnv_ptr env = env_of(arg);
  if (action == ACTION_SET && value != nullptr) {
    // The buffer has room for the whole value and its terminator, as the directory part is no
    // longer than the path it comes from. It is read back through c_str(), so the unused zero
    // bytes at its end do not count.
    std::string directory(std::strlen(value) + 1, '\0');
    Utils_StripPathNoFilenameNoExtension(value, directory.data());
    if (!Utils_file_exists_in_directory(Utils_StripPath(value), directory.c_str())) {
      // The error manager may be absent from the environment; the message then goes straight to
      // the error stream.
      ErrorMgr_ptr em = TesselEnv_errors(env);
      if (em != nullptr)
        ErrorMgr_error_set_preprocessor(em, value, true);
      else
        std::fprintf(error_file(env), "Preprocessor file %s does not exist.\n", value);
    }
  } else if (action == ACTION_RESET && opt_verbose_level_gt(opts, 0)) {
    std::fprintf(error_file(env), "User specified %s preprocessor removed.\n",
                 value != nullptr ? value : "");
  }
  return true;
}

// The default of this option is computed at run time and so cannot be a constant in the table.
// With a library directory /opt/lib it is ".:/opt/lib", so the current directory is searched
// first.
void register_open_path(OptsHandler_ptr opts, bool is_public) {
  char* library = CInit_TesselObtainLibrary();
  std::string path = std::string(".:") + (library != nullptr ? library : "");
  // The directory text belongs to the caller and is freed once copied into path; free accepts the
  // null case too.
  std::free(library);
  OptsHandler_register_generic_option(opts, opt_name_open_path, path.c_str(), is_public);
}

} // namespace

// --- Package.

void Opt_Pkg_init(TesselEnv_ptr env) {
  OptsHandler_ptr opts = OptsHandler_create();
  // The registry goes into the environment before the table is expanded, because step rows are
  // called with the environment alone and can reach the options only through it.
  TesselEnv_set_value(env, ENV_OPTS_HANDLER, opts);

#define OPT_REGISTER_GENERIC(id, def, pub)                                                         \
  OptsHandler_register_generic_option(opts, opt_name_##id, def, pub);
#define OPT_REGISTER_BOOL(id, def, pub)                                                            \
  OptsHandler_register_bool_option(opts, opt_name_##id, def, pub);
#define OPT_REGISTER_INT(id, def, pub)                                                             \
  OptsHandler_register_int_option(opts, opt_name_##id, def, pub);
// The number of values is taken from the array itself, so adding a row to enum_values_ needs no
// change here.
#define OPT_REGISTER_ENUM(id, def, pub)                                                            \
  OptsHandler_register_enum_option(opts, opt_name_##id, def, enum_values_##id,                     \
                                   static_cast<int>(std::size(enum_values_##id)), pub);
// The table's default column is ignored for this kind; register_open_path builds the default
// itself.
#define OPT_REGISTER_LIBPATH(id, def, pub) register_open_path(opts, pub);
// This kind and the next two differ only in their check function. All share opt_get_integer as the
// get function, and the environment is passed as user data so that the checks can print to its
// error stream.
#define OPT_REGISTER_WORD_FORMAT(id, def, pub)                                                     \
  OptsHandler_register_option(opts, opt_name_##id, def, check_word_format, opt_get_integer, pub,   \
                              INTEGER_OPTION, env);
#define OPT_REGISTER_SHOWN_STATES(id, def, pub)                                                    \
  OptsHandler_register_option(opts, opt_name_##id, def, check_shown_states, opt_get_integer, pub,  \
                              INTEGER_OPTION, env);
#define OPT_REGISTER_COUNT(id, def, pub)                                                           \
  OptsHandler_register_option(opts, opt_name_##id, def, check_count, opt_get_integer, pub,         \
                              INTEGER_OPTION, env);
// Registered with no value names and a count of 0, so enum_name_of finds no name for such an
// option until its names have been added.
#define OPT_REGISTER_OWNED_ENUM(id, def, pub)                                                      \
  OptsHandler_register_enum_option(opts, opt_name_##id, def, nullptr, 0, pub);
#define OPT_REGISTER_OWNED_TEXT(id, def, pub)                                                      \
  OptsHandler_register_generic_option(opts, opt_name_##id, def, pub);
// The kind column of a row picks the registration macro by token pasting, so a new kind in the
// table needs an OPT_REGISTER_ macro of the same name.
#define OPT_REG_OPTION(id, name, kind, def, pub) OPT_REGISTER_##kind(id, def, pub)
#define OPT_REG_TRIGGER(id, fn) OptsHandler_add_option_trigger(opts, opt_name_##id, fn, env);
// A step row runs a function in the middle of registration, at the place where the row stands in
// the table, so moving it changes which options already exist when it runs.
#define OPT_REG_STEP(fn) fn(env);

  TESSEL_OPTION_TABLE(OPT_REG_OPTION, OPT_REG_TRIGGER, OPT_REG_STEP, OPT_IGNORE)
}

// The preprocessor table is released while the registry is still in the environment. The registry
// is then removed before it is destroyed, so a later lookup cannot return a dangling pointer. An
// environment without a registry is accepted.
void Opt_Pkg_deinit(TesselEnv_ptr env) {
  quit_preprocessors(env);
  auto* opts = static_cast<OptsHandler_ptr>(TesselEnv_remove_value(env, ENV_OPTS_HANDLER));
  if (opts != nullptr) OptsHandler_destroy(opts);
}

OptsHandler_ptr OptsHandler_get_instance(TesselEnv_ptr env) {
  return TesselEnv_options(env);
}

// --- The generated accessors.

#define OPT_ACC_DEF_SET_TEXT(fn, name, id, extra)                                                  \
  bool fn(OptsHandler_ptr opts, const char* value) {                                               \
    return OptsHandler_set_option_value(opts, name, value);                                        \
  }
// In these macros fn is the accessor's name, name the option's constant, id the table id used for
// the cache slot, and extra a column whose meaning depends on the shape.
#define OPT_ACC_DEF_SET_INT(fn, name, id, extra)                                                   \
  bool fn(OptsHandler_ptr opts, int value) {                                                       \
    return OptsHandler_set_int_option_value(opts, name, value);                                    \
  }
// The integer is turned into its value name and stored as text, so it passes the same path as a
// set by name. For rbc_rbc2cnf_algorithm, 2 is stored as "sheridan".
#define OPT_ACC_DEF_SET_ENUM_INT(fn, name, id, extra)                                              \
  bool fn(OptsHandler_ptr opts, int value) {                                                       \
    return OptsHandler_set_option_value(opts, name, enum_name_of(opts, name, value));              \
  }
// Here extra is the text to store.
#define OPT_ACC_DEF_SET_CONST(fn, name, id, extra)                                                 \
  bool fn(OptsHandler_ptr opts) {                                                                  \
    return OptsHandler_set_option_value(opts, name, extra);                                        \
  }
#define OPT_ACC_DEF_SET_TRUE(fn, name, id, extra)                                                  \
  bool fn(OptsHandler_ptr opts) {                                                                  \
    return OptsHandler_set_bool_option_value(opts, name, true);                                    \
  }
#define OPT_ACC_DEF_SET_FALSE(fn, name, id, extra)                                                 \
  bool fn(OptsHandler_ptr opts) {                                                                  \
    return OptsHandler_set_bool_option_value(opts, name, false);                                   \
  }
#define OPT_ACC_DEF_RESET(fn, name, id, extra)                                                     \
  bool fn(OptsHandler_ptr opts) {                                                                  \
    return OptsHandler_reset_option_value(opts, name);                                             \
  }
#define OPT_ACC_DEF_GET_TEXT(fn, name, id, extra)                                                  \
  char* fn(OptsHandler_ptr opts) {                                                                 \
    return OptsHandler_get_string_option_value(opts, name);                                        \
  }
// The integer is read through the cache in the option's slot of this registry. The slot must
// belong to the same option as the name, which holds because both are made from id.
#define OPT_ACC_DEF_GET_INT(fn, name, id, extra)                                                   \
  int fn(OptsHandler_ptr opts) {                                                                   \
    return OptsHandler_get_int_option_value_cached(opts, name,                                     \
                                                   OptsHandler_int_cache(opts, opt_slot_##id));    \
  }
#define OPT_ACC_DEF_GET_ENUM(fn, name, id, extra)                                                  \
  int fn(OptsHandler_ptr opts) {                                                                   \
    return OptsHandler_get_enum_option_value_cached(opts, name,                                    \
                                                    OptsHandler_int_cache(opts, opt_slot_##id));   \
  }
#define OPT_ACC_DEF_GET_BOOL(fn, name, id, extra)                                                  \
  bool fn(OptsHandler_ptr opts) {                                                                  \
    return OptsHandler_get_bool_option_value_cached(opts, name,                                    \
                                                    OptsHandler_int_cache(opts, opt_slot_##id));   \
  }
// Here extra is the integer of one value, and the accessor tells whether the option currently has
// it.
#define OPT_ACC_DEF_IS_ENUM(fn, name, id, extra)                                                   \
  bool fn(OptsHandler_ptr opts) {                                                                  \
    return OptsHandler_get_enum_option_value_cached(                                               \
               opts, name, OptsHandler_int_cache(opts, opt_slot_##id)) == extra;                   \
  }
// Here extra is a comparison operator placed between the option's value and level. With > and a
// stored value of 2, level 1 gives true and level 2 gives false.
#define OPT_ACC_DEF_INT_CMP(fn, name, id, extra)                                                   \
  bool fn(OptsHandler_ptr opts, int level) {                                                       \
    return OptsHandler_get_int_option_value_cached(                                                \
        opts, name, OptsHandler_int_cache(opts, opt_slot_##id)) extra level;                       \
  }
#define OPT_ACC_DEF_HAS_VALUE(fn, name, id, extra)                                                 \
  bool fn(OptsHandler_ptr opts) {                                                                  \
    return OptsHandler_get_string_option_value(opts, name) != nullptr;                             \
  }
// An option without a text equals nothing; the null test also keeps strcmp from reading a null
// pointer.
#define OPT_ACC_DEF_TEXT_EQ(fn, name, id, extra)                                                   \
  bool fn(OptsHandler_ptr opts) {                                                                  \
    const char* text = OptsHandler_get_string_option_value(opts, name);                            \
    return text != nullptr && std::strcmp(text, extra) == 0;                                       \
  }
#define OPT_ACC_DEF_ENUM_AS_STRING(fn, name, id, extra)                                            \
  const char* fn(OptsHandler_ptr opts) {                                                           \
    return enum_name_of(opts, name, OptsHandler_get_enum_option_value(opts, name));                \
  }
// Unlike the shape above, this one does not read the option's current value: opts only supplies
// the table in which the given integer is looked up.
#define OPT_ACC_DEF_ENUM_TO_STRING(fn, name, id, extra)                                            \
  const char* fn(OptsHandler_ptr opts, int value) {                                                \
    return enum_name_of(opts, name, value);                                                        \
  }

// The shape column selects the body. Each shape needs a macro here and a matching OPT_ACC_DECL_
// macro in opt.h with the same signature, or the declared accessor is left without a definition.
#define OPT_DEF_ACCESSOR(fn, shape, id, extra) OPT_ACC_DEF_##shape(fn, opt_name_##id, id, extra)

TESSEL_OPTION_TABLE(OPT_IGNORE, OPT_IGNORE, OPT_IGNORE, OPT_DEF_ACCESSOR)

// --- Accessors that are not a plain read or write.

void print_partition_method(FILE* output_stream) {
  std::fprintf(output_stream, "Monolithic, Threshold, Iwls95CP");
}

bool set_pp_list(OptsHandler_ptr opts, const char* value, TesselEnv_ptr env) {
  // Null and empty both clear the list and skip the filter.
  if (value == nullptr || *value == '\0')
    return OptsHandler_set_option_value(opts, opt_name_pp_list, "");
  // Filtering comes first because opt_pp_list_trigger accepts only a text equal to its own
  // filtered form. If "nosuch" is unknown, "cpp nosuch" is stored as "cpp", provided cpp's program
  // is found.
  std::string filtered = filter_pp_list(opts, env, value);
  return OptsHandler_set_option_value(opts, opt_name_pp_list, filtered.c_str());
}

// The number travels inside the pointer and nothing is allocated: "10" gives a pointer whose
// integer value is 10. The registry and user data are not used, so the checks above can pass
// theirs on unchanged.
void* opt_get_integer(OptsHandler_ptr, const char* value, void*) {
  std::optional<int> v = OptsHandler_int_of_text(value);
  return v ? reinterpret_cast<void*>(static_cast<std::intptr_t>(*v)) : OPTS_VALUE_ERROR;
}

// --- Triggers.

bool opt_pp_cpp_path_trigger(OptsHandler_ptr opts, const char*, const char* value,
                             Trigger_Action action, void* arg) {
  return pp_path_trigger(opts, value, action, arg);
}

bool opt_pp_m4_path_trigger(OptsHandler_ptr opts, const char*, const char* value,
                            Trigger_Action action, void* arg) {
  return pp_path_trigger(opts, value, action, arg);
}

// The new value and the action are not looked at: each call switches batch off and accepts.
bool opt_script_file_trigger(OptsHandler_ptr opts, const char*, const char*, Trigger_Action,
                             void*) {
  OptsHandler_set_bool_option_value(opts, opt_name_batch, false);
  return true;
}

bool opt_trans_order_file_trigger(OptsHandler_ptr opts, const char*, const char* value,
                                  Trigger_Action action, void*) {
  // Affinity is the opposite of having an order file: a set to a file name turns it off, and a
  // reset to a null default turns it on again. A read leaves it alone.
  if (action == ACTION_SET || action == ACTION_RESET)
    OptsHandler_set_bool_option_value(opts, opt_name_affinity, value == nullptr);
  return true;
}

bool opt_run_cpp_trigger(OptsHandler_ptr, const char*, const char*, Trigger_Action action,
                         void* arg) {
  // Reads are let through so that the option can still be queried; every other action prints the
  // message and is refused.
  if (action == ACTION_GET) return true;
  FILE* err = error_file(env_of(arg));
  std::fprintf(err, "Error: the \"%s\" option is no longer supported", "run_cpp");
  std::fprintf(err, " - use \"%s cpp\" instead.\n", "pp_list");
  return false;
}

bool opt_pp_list_trigger(OptsHandler_ptr opts, const char*, const char* value,
                         Trigger_Action action, void* arg) {
  if (action == ACTION_GET || value == nullptr) return true;
  TesselEnv_ptr env = env_of(arg);
  // The value must come out of the filter unchanged, which means each name has a program that can
  // be found and single blanks separate the names. Text from set_pp_list already has this form.
  if (filter_pp_list(opts, env, value) != value) {
    std::fprintf(error_file(env), "Some of the specified preprocessors does not exist\n");
    return false;
  }
  return true;
}

bool opt_set_reachable_states_trigger(OptsHandler_ptr opts, const char* opt, const char* value,
                                      Trigger_Action action, void*) {
  if (action == ACTION_GET) return true;
  // Only the registry's own text for true counts as true; null and any other text give false, and
  // false is passed on to the other options as well.
  bool v = value != nullptr && std::strcmp(value, OPTS_TRUE_VALUE) == 0;
  OptsHandler_set_bool_option_value(opts, opt_name_use_reachable_states, v);
  // The trigger can serve several options, and opt tells which one is changing. When that is
  // forward_search itself, its value is already being changed and must not be set again from here.
  if (std::strcmp(opt, opt_name_forward_search) != 0)
    OptsHandler_set_bool_option_value(opts, opt_name_forward_search, v);
  return true;
}

bool opt_rbc_inlining_lazy_trigger(OptsHandler_ptr, const char*, const char*, Trigger_Action action,
                                   void* arg) {
  // Only an explicit set is refused; reads and resets pass.
  if (action != ACTION_SET) return true;
  std::fprintf(error_file(env_of(arg)),
               "Warning: setting of variable rbc_inlining_lazyis not currently allowed\n");
  return false;
}

// Compiles with the flags the trace printers use, so that every expression
// accepted here is one they can use.
bool opt_traces_regexp_trigger(OptsHandler_ptr, const char*, const char* value,
                               Trigger_Action action, void* arg) {
  // A null value has nothing to compile, and a reset is accepted without a test.
  if (action != ACTION_SET || value == nullptr) return true;
  regex_t re;
  int status = regcomp(&re, value, REG_EXTENDED | REG_NOSUB);
  if (status != 0) {
    char reason[256];
    // regerror cuts a longer reason to fit the buffer and always terminates it, so it can be
    // printed as it is.
    regerror(status, &re, reason, sizeof(reason));
    std::fprintf(error_file(env_of(arg)), "Error: could not parse '%s' (%s)\n", value, reason);
    return false;
  }
  // The compiled expression was needed only for the test. It is freed on this path alone, because
  // a failed regcomp leaves nothing to free.
  regfree(&re);
  return true;
}
