// The C face of libwardex: the functions and the variable that a generated
// symbolic monitor's header declares (its "WARDEX_LIBRARY_API" block), with
// C linkage, untyped pointers and int for the header's booleans. Each one
// forwards to the tool's own C++ function of the same name, save the steps
// of a monitor, which go through the monitor's interface (the C++ functions
// of their names are the raw steps behind it); the library's
// version script (libwardex.map) exports exactly these and keeps every C++
// symbol local. The variable `cmps` is the phase record of the environment
// the generated code started: the tool keeps that record in the
// environment, so the shims that start the tool or run a step of the model
// pipeline copy the record's address into `cmps` before they return.
//
// The shims live in a namespace of their own, so that the C function and
// the C++ one of the same name and parameters can be declared side by side;
// calls to the tool always name the global scope (::).
//
// Start-up is the tool's: TesselCore_init_data also sets the tool's identity
// (as the program does before creating its environment), and TesselCore_init
// takes the {init, quit} pairs of the generated code, whose entries are the
// exported Caldra_Init, Caldra_Quit, Wardex_Init and Wardex_Quit, and runs
// the tool's functions behind them.
//
// No error of the tool crosses into C code: the functions that can fail run
// under a recovery point of the environment's error manager and answer their
// failure value (1, -1 or null) when an error unwound to it, instead of the
// tool ending the process for want of a recovery point. A null handle (the
// failure value of the call that should have made it, passed on) is refused
// with the failure value, and so is an environment that the tool was not
// started in; the word operations of a trace executor refuse operands of
// two widths, division by zero, and amounts, bits and widths out of range
// (null, or 0 for a test or a value), as the tool's own type checker does.
#include "main/Wardex.h"

#include "caldra/core/cinit/caldra.h"
#include "caldra/core/quorix/quorix.h"
#include "tessel/core/cinit/TesselCore.h"
#include "tessel/core/compile/build/compileBuild.h"
#include "tessel/core/compile/build/compileFromString.h"
#include "tessel/core/compile/cmp_struct.h"
#include "tessel/core/compile/compile.h"
#include "tessel/core/compile/compileFlatten.h"
#include "tessel/core/compile/symb_table/SymbTable.h"
#include "tessel/core/dd/ddOps.h"
#include "tessel/core/enc/bdd/BddEnc.h"
#include "tessel/core/node/NodeList.h"
#include "tessel/core/opt/opt.h"
#include "tessel/core/parser/parser.h"
#include "tessel/core/prob/PropDbAccessor.h"
#include "tessel/core/prob/prop/Prop.h"
#include "tessel/core/simulate/simulate.h"
#include "tessel/core/utils/ErrorMgr.h"
#include "tessel/core/utils/TesselEnv.h"
#include "tessel/core/utils/TesselEnvServices.h"
#include "tessel/core/utils/UStringMgr.h"
#include "tessel/core/utils/WordNumber.h"
#include "tessel/core/utils/WordNumberMgr.h"
#include "tessel/core/utils/StreamMgr.h"
#include "tessel/core/utils/OptsHandler.h"
#include "tessel/core/utils/list.h"
#include "tessel/core/utils/object.h"
#include "wardex-lite/core/rvsynth/rv.h"
#include "wardex/core/cinit/wardex.h"
#include "wardex/core/rvqrx/rvQrx.h"

#include <cstring>
#include <vector>

namespace {

// Runs body under a recovery point of the environment's error manager: its
// result, or failure when an error unwound to the point. Exceptions stop
// here too, since C code cannot pass them on.
template <typename R, typename Body> R guarded(TesselEnv_ptr env, R failure, Body&& body) {
  R result = failure;
  try {
    if (ErrorMgr_protect(TesselEnv_errors(env), [&] { result = body(); }) != 0) return failure;
  } catch (...) {
    return failure;
  }
  return result;
}

TesselEnv_ptr env_of(void* env) {
  return static_cast<TesselEnv_ptr>(env);
}

// Whether the tool was started in env (TesselCore_init) and not stopped:
// the pipeline's steps need its phase record, options, streams and errors.
bool started(void* env) {
  TesselEnv_ptr e = static_cast<TesselEnv_ptr>(env);
  return e != nullptr && ::Compile_phases(e) != nullptr && TesselEnv_options(e) != nullptr &&
         TesselEnv_streams(e) != nullptr && TesselEnv_errors(e) != nullptr;
}

WordNumberMgr_ptr words_of(void* words) {
  return static_cast<WordNumberMgr_ptr>(words);
}

WordNumber_ptr word_of(void* word) {
  return static_cast<WordNumber_ptr>(word);
}

// Two operands of one width.
bool same_width(void* a, void* b) {
  return a != nullptr && b != nullptr &&
         WordNumber_get_width(word_of(a)) == WordNumber_get_width(word_of(b));
}

FILE* error_file(TesselEnv_ptr env) {
  return StreamMgr_get_error_stream(TesselEnv_streams(env));
}

// Whether a text argument is given: a null one is refused with a message
// naming the function, as the tool refuses a missing argument.
bool text_given(TesselEnv_ptr env, const char* function, const char* what, const void* text) {
  if (text != nullptr) return true;
  StreamMgr_print_error(TesselEnv_streams(env), "%s: the %s is missing (a null pointer)\n",
                        function, what);
  return false;
}

// Whether the model may be read from the file the options name: a file must
// be named (by the call or the input_file option), since the model is never
// read from the process's standard input here.
bool input_named(TesselEnv_ptr env, const char* function, const char* file) {
  if (file != nullptr || get_input_file(TesselEnv_options(env)) != nullptr) return true;
  StreamMgr_print_error(TesselEnv_streams(env), "%s: no model file given and no input_file set\n",
                        function);
  return false;
}

// "0", an optional s or u, a base letter, optional width digits, then "_".
bool word_literal_shape(const char* text) {
  const char* p = text;
  if (*p++ != '0') return false;
  if (*p == 's' || *p == 'u') ++p;
  if (std::strchr("bBoOdDhH", *p) == nullptr || *p == '\0') return false;
  ++p;
  while (*p >= '0' && *p <= '9')
    ++p;
  return *p == '_';
}

} // namespace

namespace wardex_capi {

// The header's package start and stop functions: FP_V_E over void*.
typedef void (*c_fp_v_e)(void*);

extern "C" {

void* cmps = nullptr;

} // extern "C"

namespace {

// The environment's record as the generated code reads it; passes the result
// of the step through.
template <typename R> R with_phases(void* env, R result) {
  cmps = ::Compile_phases(env_of(env));
  return result;
}

} // namespace

extern "C" {

void* TesselEnv_create(void) {
  return ::TesselEnv_create();
}

void TesselEnv_destroy(void* env) {
  if (env != nullptr) ::TesselEnv_destroy(env_of(env));
}

void* TesselEnv_get_value(void* env, char* key) {
  if (env == nullptr || key == nullptr) return nullptr;
  return ::TesselEnv_get_value(env_of(env), key);
}

void* EnvObject_get_environment(void* self) {
  if (self == nullptr) return nullptr;
  return ::EnvObject_get_environment(static_cast<EnvObject_ptr>(self));
}

// The packages start and stop only inside a started tool (TesselCore_init
// calls them through its table).
void Caldra_Init(void* env) {
  if (started(env)) ::Caldra_Init(env_of(env));
}

void Caldra_Quit(void* env) {
  if (started(env)) ::Caldra_Quit(env_of(env));
}

void Wardex_Init(void* env) {
  if (started(env)) ::Wardex_Init(env_of(env));
}

void Wardex_Quit(void* env) {
  if (started(env)) ::Wardex_Quit(env_of(env));
}

void TesselCore_init_data(void) {
  ::TesselCore_init_data();
  Wardex_set_identity();
}

// The pairs of the generated table name the exported start and stop
// functions above; each stands for the tool's function it forwards to. A
// null table or a negative count starts the tool with no package of its
// own; an environment the tool already runs in is left as it is.
void TesselCore_init(void* env, c_fp_v_e (*pairs)[2], int count) {
  if (env == nullptr || started(env)) return;
  if (pairs == nullptr || count < 0) count = 0;
  struct Known {
    c_fp_v_e c;
    FP_V_E tool;
  };
  static const Known known[] = {{Caldra_Init, ::Caldra_Init},
                                {Caldra_Quit, ::Caldra_Quit},
                                {Wardex_Init, ::Wardex_Init},
                                {Wardex_Quit, ::Wardex_Quit}};
  std::vector<FP_V_E> table(2 * static_cast<size_t>(count > 0 ? count : 0), nullptr);
  for (size_t i = 0; i < table.size(); ++i) {
    const c_fp_v_e fn = pairs[i / 2][i % 2];
    for (const Known& k : known)
      if (k.c == fn) table[i] = k.tool;
    // Any other function takes the environment as its one pointer
    // argument, which the tool's function type passes alike.
    if (table[i] == nullptr) table[i] = reinterpret_cast<FP_V_E>(fn);
  }
  ::TesselCore_init(env_of(env), reinterpret_cast<FP_V_E(*)[2]>(table.data()), count);
  with_phases(env, 0);
}

void TesselCore_quit(void* env) {
  if (!started(env)) return;
  ::TesselCore_quit(env_of(env));
  cmps = nullptr;
}

void set_verbose_level(void* opts, int level) {
  if (opts != nullptr) ::set_verbose_level(static_cast<OptsHandler_ptr>(opts), level);
}

void bdd_free(void* dd, void* bdd) {
  if (dd != nullptr && bdd != nullptr)
    ::bdd_free(static_cast<DDMgr_ptr>(dd), static_cast<bdd_ptr>(bdd));
}

char* get_input_file(void* opts) {
  if (opts == nullptr) return nullptr;
  return ::get_input_file(static_cast<OptsHandler_ptr>(opts));
}

int cmp_struct_get_read_model(void* self) {
  if (self == nullptr) return 0;
  return ::cmp_struct_get_read_model(static_cast<cmp_struct_ptr>(self));
}

int cmp_struct_get_flatten_hrc(void* self) {
  if (self == nullptr) return 0;
  return ::cmp_struct_get_flatten_hrc(static_cast<cmp_struct_ptr>(self));
}

int cmp_struct_get_encode_variables(void* self) {
  if (self == nullptr) return 0;
  return ::cmp_struct_get_encode_variables(static_cast<cmp_struct_ptr>(self));
}

int cmp_struct_get_build_flat_model(void* self) {
  if (self == nullptr) return 0;
  return ::cmp_struct_get_build_flat_model(static_cast<cmp_struct_ptr>(self));
}

int cmp_struct_get_build_model(void* self) {
  if (self == nullptr) return 0;
  return ::cmp_struct_get_build_model(static_cast<cmp_struct_ptr>(self));
}

// The steps of the model pipeline refuse, with the command's message, a call
// before the step it builds on; a model is never read from standard input.
int Parser_read_model(void* env, char* file) {
  if (!started(env)) return 1;
  if (!input_named(env_of(env), "Parser_read_model", file)) return with_phases(env, 1);
  return with_phases(
      env, guarded(env_of(env), 1, [&] { return ::Parser_read_model(env_of(env), file); }));
}

int Parser_read_model_from_string(void* env, const char* name, const char* text) {
  if (!started(env)) return 1;
  if (!text_given(env_of(env), "Parser_read_model_from_string", "model name", name) ||
      !text_given(env_of(env), "Parser_read_model_from_string", "model text", text))
    return with_phases(env, 1);
  return with_phases(env, guarded(env_of(env), 1, [&] {
                       return ::Parser_read_model_from_string(env_of(env), name, text);
                     }));
}

int Parser_ReadIdentifierExprFromString(void* env, const char* text, void** result) {
  if (!started(env)) return 1;
  if (!text_given(env_of(env), "Parser_ReadIdentifierExprFromString", "text", text) ||
      !text_given(env_of(env), "Parser_ReadIdentifierExprFromString", "result", result))
    return 1;
  return guarded(env_of(env), 1, [&] {
    return ::Parser_ReadIdentifierExprFromString(env_of(env), text,
                                                 reinterpret_cast<node_ptr*>(result));
  });
}

int CompileFlatten_flatten_smv(void* env, int calc_vars_constr) {
  if (!started(env)) return 1;
  return with_phases(env, guarded(env_of(env), 1, [&] {
                       return ::CompileFlatten_flatten_smv(env_of(env), calc_vars_constr != 0);
                     }));
}

int Compile_create_flat_model(void* env) {
  if (!started(env)) return 1;
  if (Compile_check_if_flattening_was_built(env_of(env), error_file(env_of(env))) != 0)
    return with_phases(env, 1);
  return with_phases(
      env, guarded(env_of(env), 1, [&] { return ::Compile_create_flat_model(env_of(env)); }));
}

int Compile_encode_variables(void* env, char* input_order_file, int only_if_enums) {
  if (!started(env)) return 1;
  if (Compile_check_if_flattening_was_built(env_of(env), error_file(env_of(env))) != 0)
    return with_phases(env, 1);
  if (::cmp_struct_get_encode_variables(::Compile_phases(env_of(env)))) {
    StreamMgr_print_error(TesselEnv_streams(env_of(env)),
                          "The variables appear to be already built.\n");
    return with_phases(env, 1);
  }
  return with_phases(env, guarded(env_of(env), 1, [&] {
                       return ::Compile_encode_variables(env_of(env), input_order_file,
                                                         only_if_enums != 0);
                     }));
}

int Compile_build_model(void* env, int partition_method) {
  if (!started(env)) return 1;
  if (Compile_check_if_encoding_was_built(env_of(env), error_file(env_of(env))) != 0)
    return with_phases(env, 1);
  // -1 keeps the option's method; any other number must name one.
  if (partition_method != -1 &&
      OptsHandler_get_enum_option_name(TesselEnv_options(env_of(env)), "partition_method",
                                       partition_method) == nullptr) {
    StreamMgr_print_error(TesselEnv_streams(env_of(env)),
                          "Compile_build_model: %d is no partition method\n", partition_method);
    return with_phases(env, 1);
  }
  return with_phases(env, guarded(env_of(env), 1, [&] {
                       return ::Compile_build_model(env_of(env), partition_method);
                     }));
}

// Null for a null accessor or an index that names no property.
void* PropDbAccessor_get_prop_at_index(void* dba, int index) {
  if (dba == nullptr || index < 0 || index >= ::PropDbAccessor_get_size(PROP_DB_ACCESSOR(dba)))
    return nullptr;
  return ::PropDbAccessor_get_prop_at_index(PROP_DB_ACCESSOR(dba), index);
}

int PropDbAccessor_prop_parse_and_add(void* dba, void* symb_table, char* text, int type,
                                      void* name) {
  SymbTable_ptr st = static_cast<SymbTable_ptr>(symb_table);
  if (dba == nullptr || st == nullptr) return -1;
  // A property is parsed as CTL to quantitative; the property parser stops
  // the process for any other type.
  if (type < Prop_Ctl || type > Prop_Compute) {
    StreamMgr_print_error(TesselEnv_streams(SymbTable_get_environment(st)),
                          "PropDbAccessor_prop_parse_and_add: %d is no property type\n", type);
    return -1;
  }
  if (!text_given(SymbTable_get_environment(st), "PropDbAccessor_prop_parse_and_add",
                  "property text", text))
    return -1;
  return guarded(SymbTable_get_environment(st), -1, [&] {
    return ::PropDbAccessor_prop_parse_and_add(
        PROP_DB_ACCESSOR(dba), st, text, static_cast<Prop_Type>(type), static_cast<node_ptr>(name));
  });
}

void* lsSingleton(void* data, void** item_handle) {
  return ::lsSingleton(data, reinterpret_cast<lsHandle*>(item_handle));
}

void lsDestroy(void* list, void (*free_item)(void*)) {
  if (list != nullptr) ::lsDestroy(static_cast<lsList>(list), free_item);
}

void* NodeList_create(void) {
  return ::NodeList_create();
}

void NodeList_destroy(void* list) {
  if (list != nullptr) ::NodeList_destroy(static_cast<NodeList_ptr>(list));
}

// The list holds the properties (a missing one, as after a property that
// did not parse, gives no monitor).
void* RV_build_monitor_from_props(void* env, void* props, int s_flag, void* observable_cube,
                                  void* observables) {
  if (!started(env)) return nullptr;
  if (!text_given(env_of(env), "RV_build_monitor_from_props", "list of properties", props))
    return nullptr;
  std::vector<Prop_ptr> properties;
  lsGen gen = ::lsStart(static_cast<lsList>(props));
  lsGeneric data = nullptr;
  while (::lsNext(gen, &data, LS_NH) == LS_OK)
    properties.push_back(static_cast<Prop_ptr>(data));
  ::lsFinish(gen);
  for (Prop_ptr p : properties)
    if (p == nullptr) return nullptr;
  return guarded(env_of(env), static_cast<RV_monitor_ptr>(nullptr), [&] {
    return ::RV_build_monitor_from_props(env_of(env), properties, s_flag != 0,
                                         static_cast<bdd_ptr>(observable_cube),
                                         static_cast<NodeList_ptr>(observables));
  });
}

// The generated monitors' steps go through the monitor interface, with the
// observation they compiled: 0 after a step, 1 when it failed.
static int step_result(const RV_Step& step) {
  return step.status == RV_StepStatus::Ok ? 0 : 1;
}

int RV_heartbeat_internal(void* monitor, void* observation) {
  if (monitor == nullptr || observation == nullptr) return 1;
  RV_Observation o;
  o.bdd = static_cast<bdd_ptr>(observation);
  return step_result(static_cast<RV_monitor_ptr>(monitor)->heartbeat(o));
}

int RV_reset_internal(void* monitor, int hard) {
  if (monitor == nullptr) return 1;
  return step_result(static_cast<RV_monitor_ptr>(monitor)->reset(hard != 0));
}

// The SMT model and the SMT monitor of the infinite-state variant (its
// "WARDEX_INFINITE_STATE_API" block).
int Quorix_go(void* env, int force_build) {
  if (!started(env)) return 1;
  if (!::cmp_struct_get_read_model(::Compile_phases(env_of(env))) &&
      !input_named(env_of(env), "Quorix_go", nullptr))
    return with_phases(env, 1);
  return with_phases(
      env, guarded(env_of(env), 1, [&] { return ::Quorix_go(env_of(env), force_build != 0); }));
}

void* QrxRV_build_monitor_from_prop(void* prop, unsigned int max_k, int s_flag, void* observables) {
  Prop_ptr p = static_cast<Prop_ptr>(prop);
  if (p == nullptr) return nullptr;
  return guarded(p->env, static_cast<void*>(nullptr), [&]() -> void* {
    return ::QrxRV_build_monitor_from_prop(p, max_k, s_flag != 0,
                                           static_cast<NodeList_ptr>(observables));
  });
}

// The time budget of one observation of an SMT monitor: 0, or 1 for what is
// no SMT monitor or no positive budget.
int QrxRV_set_budget(void* monitor, int budget_ms) {
  if (monitor == nullptr || budget_ms <= 0) return 1;
  return static_cast<RV_monitor_ptr>(monitor)->configure(
             {.observation_budget_ms = budget_ms, .search_depth = -1})
             ? 0
             : 1;
}

int QrxRV_heartbeat_internal(void* monitor, void* observation) {
  if (monitor == nullptr || observation == nullptr) return 1;
  RV_Observation o;
  o.expr = static_cast<node_ptr>(observation);
  return step_result(static_cast<RV_monitor_ptr>(monitor)->heartbeat(o));
}

int QrxRV_reset_internal(void* monitor, int hard) {
  if (monitor == nullptr) return 1;
  return step_result(static_cast<RV_monitor_ptr>(monitor)->reset(hard != 0));
}

// The verdict; Error for no monitor.
int RV_output_value(void* monitor) {
  if (monitor == nullptr) return static_cast<int>(RV_Verdict::Error);
  return ::RV_output_value(static_cast<RV_monitor_ptr>(monitor));
}

void* simulate_get_constraints_from_string(void* env, char* text, void* bdd_enc, int allow_nexts,
                                           int allow_inputs) {
  if (!started(env) || bdd_enc == nullptr) return nullptr;
  if (!text_given(env_of(env), "simulate_get_constraints_from_string", "text", text))
    return nullptr;
  return guarded(env_of(env), static_cast<bdd_ptr>(nullptr), [&] {
    return ::simulate_get_constraints_from_string(env_of(env), text, BDD_ENC(bdd_enc),
                                                  allow_nexts != 0, allow_inputs != 0);
  });
}

void* Compile_compile_simpwff_from_string(void* env, void* symb_table, char* text) {
  if (!started(env) || symb_table == nullptr) return nullptr;
  if (!text_given(env_of(env), "Compile_compile_simpwff_from_string", "text", text)) return nullptr;
  return guarded(env_of(env), static_cast<node_ptr>(nullptr), [&] {
    return ::Compile_compile_simpwff_from_string(env_of(env),
                                                 static_cast<SymbTable_ptr>(symb_table), text);
  });
}

// ---- What a generated trace executor calls ---------------------------------

void TesselEnv_set_value(void* env, const char* key, void* value) {
  if (env != nullptr && key != nullptr) ::TesselEnv_set_value(env_of(env), key, value);
}

void* UStringMgr_create(void) {
  return ::UStringMgr_create();
}

void* OptsHandler_create(void) {
  return ::OptsHandler_create();
}

void* StreamMgr_create(void) {
  return ::StreamMgr_create();
}

void* ErrorMgr_create(void* env) {
  if (env == nullptr) return nullptr;
  return ::ErrorMgr_create(env_of(env));
}

void* WordNumberMgr_create(void* env) {
  if (env == nullptr) return nullptr;
  return ::WordNumberMgr_create(env_of(env));
}

// A value text of a trace, with an optional leading minus: null unless it
// has the shape of a word literal
// (the manager's parser takes only the lexer's literals), or when the
// manager refuses its digits or width.
void* WordNumberMgr_parsed_string_to_word_number(void* words, const char* text,
                                                 const char** error) {
  if (words == nullptr || text == nullptr) return nullptr;
  const bool negated = text[0] == '-';
  if (!word_literal_shape(negated ? text + 1 : text)) return nullptr;
  const char* ignored = nullptr;
  WordNumber_ptr w = ::WordNumberMgr_parsed_string_to_word_number(
      words_of(words), negated ? text + 1 : text, error != nullptr ? error : &ignored);
  if (w == nullptr || !negated) return w;
  return ::WordNumberMgr_unary_minus(words_of(words), w);
}

void* WordNumberMgr_integer_to_word_number(void* words, unsigned long long value, int width) {
  if (words == nullptr || width < 1) return nullptr;
  return ::WordNumberMgr_integer_to_word_number(words_of(words), value, width);
}

void* WordNumberMgr_signed_integer_to_word_number(void* words, long long value, int width) {
  if (words == nullptr || width < 1) return nullptr;
  return ::WordNumberMgr_signed_integer_to_word_number(words_of(words), value, width);
}

void* WordNumberMgr_unary_minus(void* words, void* v) {
  if (words == nullptr || v == nullptr) return nullptr;
  return ::WordNumberMgr_unary_minus(words_of(words), word_of(v));
}

void* WordNumberMgr_not(void* words, void* v) {
  if (words == nullptr || v == nullptr) return nullptr;
  return ::WordNumberMgr_not(words_of(words), word_of(v));
}

#define WARDEX_WORD_BINARY(name)                                                                   \
  void* name(void* words, void* a, void* b) {                                                      \
    if (words == nullptr || !same_width(a, b)) return nullptr;                                     \
    return ::name(words_of(words), word_of(a), word_of(b));                                        \
  }
WARDEX_WORD_BINARY(WordNumberMgr_plus)
WARDEX_WORD_BINARY(WordNumberMgr_minus)
WARDEX_WORD_BINARY(WordNumberMgr_times)
WARDEX_WORD_BINARY(WordNumberMgr_and)
WARDEX_WORD_BINARY(WordNumberMgr_or)
WARDEX_WORD_BINARY(WordNumberMgr_xor)
WARDEX_WORD_BINARY(WordNumberMgr_xnor)
WARDEX_WORD_BINARY(WordNumberMgr_implies)
WARDEX_WORD_BINARY(WordNumberMgr_iff)
#undef WARDEX_WORD_BINARY

// Division and remainder: null for a zero divisor too.
#define WARDEX_WORD_DIVISION(name)                                                                 \
  void* name(void* words, void* a, void* b) {                                                      \
    if (words == nullptr || !same_width(a, b) || WordNumber_is_zero(word_of(b))) return nullptr;   \
    return ::name(words_of(words), word_of(a), word_of(b));                                        \
  }
WARDEX_WORD_DIVISION(WordNumberMgr_unsigned_divide)
WARDEX_WORD_DIVISION(WordNumberMgr_unsigned_mod)
WARDEX_WORD_DIVISION(WordNumberMgr_signed_divide)
WARDEX_WORD_DIVISION(WordNumberMgr_signed_mod)
#undef WARDEX_WORD_DIVISION

void* WordNumberMgr_concatenate(void* words, void* a, void* b) {
  if (words == nullptr || a == nullptr || b == nullptr) return nullptr;
  const long width =
      static_cast<long>(WordNumber_get_width(word_of(a))) + WordNumber_get_width(word_of(b));
  if (width > WordNumber_max_width()) return nullptr;
  return ::WordNumberMgr_concatenate(words_of(words), word_of(a), word_of(b));
}

// Shifts and rotations by 0 to the width of the word, as the model's type
// checker allows.
#define WARDEX_WORD_BY_INT(name)                                                                   \
  void* name(void* words, void* v, int n) {                                                        \
    if (words == nullptr || v == nullptr || n < 0 || n > WordNumber_get_width(word_of(v)))         \
      return nullptr;                                                                              \
    return ::name(words_of(words), word_of(v), n);                                                 \
  }
WARDEX_WORD_BY_INT(WordNumberMgr_left_shift)
WARDEX_WORD_BY_INT(WordNumberMgr_unsigned_right_shift)
WARDEX_WORD_BY_INT(WordNumberMgr_signed_right_shift)
WARDEX_WORD_BY_INT(WordNumberMgr_left_rotate)
WARDEX_WORD_BY_INT(WordNumberMgr_right_rotate)
#undef WARDEX_WORD_BY_INT

// Bits low to high, 0 <= low <= high < width.
void* WordNumberMgr_bit_select(void* words, void* v, int high, int low) {
  if (words == nullptr || v == nullptr || low < 0 || high < low ||
      high >= WordNumber_get_width(word_of(v)))
    return nullptr;
  return ::WordNumberMgr_bit_select(words_of(words), word_of(v), high, low);
}

unsigned long long WordNumber_get_unsigned_value(void* v) {
  if (v == nullptr) return 0;
  return ::WordNumber_get_unsigned_value(word_of(v));
}

// 0 for a null word or a bit out of its width.
int WordNumber_get_bit(void* v, int n) {
  if (v == nullptr || n < 0 || n >= WordNumber_get_width(word_of(v))) return 0;
  return ::WordNumber_get_bit(word_of(v), n) ? 1 : 0;
}

// Comparisons: 0 for a null word or two widths.
#define WARDEX_WORD_TEST(name)                                                                     \
  int name(void* a, void* b) {                                                                     \
    if (!same_width(a, b)) return 0;                                                               \
    return ::name(word_of(a), word_of(b)) ? 1 : 0;                                                 \
  }
WARDEX_WORD_TEST(WordNumber_equal)
WARDEX_WORD_TEST(WordNumber_not_equal)
WARDEX_WORD_TEST(WordNumber_unsigned_less)
WARDEX_WORD_TEST(WordNumber_unsigned_less_or_equal)
WARDEX_WORD_TEST(WordNumber_unsigned_greater)
WARDEX_WORD_TEST(WordNumber_unsigned_greater_or_equal)
WARDEX_WORD_TEST(WordNumber_signed_less)
WARDEX_WORD_TEST(WordNumber_signed_less_or_equal)
WARDEX_WORD_TEST(WordNumber_signed_greater)
WARDEX_WORD_TEST(WordNumber_signed_greater_or_equal)
#undef WARDEX_WORD_TEST

} // extern "C"

} // namespace wardex_capi
