// libwardex's C face given failure values and misused: every function the
// library's version script exports is called with null handles and texts
// (the failure values a refused call gave, passed on) and with values out
// of its range, on a tool started as a generated program starts it. Each
// call returns its failure value (null, 1, -1 or 0 as the function says)
// or, for a function that gives nothing, returns; none ends the process.
// The sweep reads the version script and fails on an exported name it has
// no case for, so a function added to the library comes with its cases.
//
//   libwardex_capi_sweep_program MAP        # every case, in a child each
//   libwardex_capi_sweep_program MAP K      # case K alone, in this process
#include "wardex/libwardex/started_tool.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <set>
#include <string>
#include <vector>

namespace {

using namespace capi;

// The cast lets string literals go to functions that take a plain char*. Nothing may write through
// the result, as literals are read-only.
char* key(const char* k) {
  return const_cast<char*>(k);
}

// The cases below use the variable b by name, in the property "AG b" and in the constraint and
// expression "b", so it has to stay a Boolean of this model.
const char* const kModel = "MODULE main VAR x : 0..3; b : boolean;\nASSIGN init(x) := 0;\n";
// The verdict of no monitor (RV_Verdict's Error).
constexpr int kNoVerdict = 3;
// Prop_Type's CTL and a number that is no property type.
constexpr int kCtl = 102;
constexpr int kNoType = 7;
// The type that names a property by its identifier: no text parses to it.
constexpr int kCompId = 107;

// The result is null for a key that has no value, so a misspelt key would quietly turn a case
// about a good manager into one about a null manager.
void* value(void* env, const char* k) {
  return TesselEnv_get_value(env, key(k));
}

// The model read, flattened, encoded and built: 0 when every step held.
int build(void* env) {
  return Parser_read_model_from_string(env, "m", kModel) + CompileFlatten_flatten_smv(env, 1) +
         Compile_create_flat_model(env) + Compile_encode_variables(env, nullptr, 0) +
         Compile_build_model(env, -1);
}

// The started tool's word manager.
void* words(void* env) {
  return value(env, "+$_word_number_mgr");
}

// The value has to fit the width: the manager gives null for 256 at width 8. A null word made by
// mistake would let a refusal case pass for the wrong reason.
void* word(void* env, unsigned long long v, int width) {
  return WordNumberMgr_integer_to_word_number(words(env), v, width);
}

// One entry of the sweep. Its position in the list from all_cases() is the number K of the command
// line, so a case put in the middle renumbers those after it. The two texts are kept as pointers
// and must outlive the case, which string literals do. The predicate gets the started tool's
// environment and is true when its calls answered as expected; for some cases that is a success,
// such as an operation on 6 and 3 at width 8.
struct Case {
  const char* function; // the exported name the case calls
  const char* what;
  std::function<bool(void*)> holds; // the call gave its failure value
};

using Binary = void* (*)(void*, void*, void*);
using ByAmount = void* (*)(void*, void*, int);
using Test = int (*)(void*, void*);

// A word operation of two operands: refused with a null manager or operand,
// and for operands of different widths (concatenation takes any two).
std::vector<Case> binary_cases(const char* name, Binary f, bool any_widths, bool divides) {
  // The lambdas capture f and the flag by value, because they run long after this function has
  // returned and its parameters are gone.
  std::vector<Case> cases = {
      {name, "null operands",
       [f](void* env) {
         // A good word fills the places that are not under test, so a refusal can come only from
         // the null argument. The last call then passes nulls throughout.
         void* a = word(env, 1, 8);
         return f(nullptr, a, a) == nullptr && f(words(env), nullptr, a) == nullptr &&
                f(words(env), a, nullptr) == nullptr && f(nullptr, nullptr, nullptr) == nullptr;
       }},
      {name, "operands of two widths",
       [f, any_widths](void* env) {
         // Both words hold 3 and differ only in width, 8 against 16, so the value cannot be the
         // reason for a refusal. With any_widths set the same call has to succeed instead.
         void* r = f(words(env), word(env, 3, 8), word(env, 3, 16));
         return any_widths ? r != nullptr : r == nullptr;
       }},
      {name, "in range",
       [f](void* env) { return f(words(env), word(env, 6, 8), word(env, 3, 8)) != nullptr; }},
  };
  // Only the division and remainder rows set this flag. For the other operations a zero operand is
  // an ordinary value and no refusal is expected.
  if (divides)
    cases.push_back({name, "by zero", [f](void* env) {
                       return f(words(env), word(env, 6, 8), word(env, 0, 8)) == nullptr;
                     }});
  return cases;
}

// A shift or rotation: refused with a null manager or word and for an
// amount below 0 or past the width.
std::vector<Case> amount_cases(const char* name, ByAmount f) {
  // The cases use a word of width 8, so the accepted amounts are 0 to 8, both ends included.
  return {
      {name, "null word",
       [f](void* env) {
         return f(nullptr, word(env, 1, 8), 1) == nullptr && f(words(env), nullptr, 1) == nullptr;
       }},
      {name, "amount out of range",
       [f](void* env) {
         void* a = word(env, 5, 8);
         // The middle amount is the smallest int. It is written as a subtraction because
         // 2147483648 does not fit an int, so the plain negative literal would have a wider type.
         // It is worth its own call since negating it overflows, which a check made on the negated
         // amount would miss. The last amount, 9, is the first one past the width.
         return f(words(env), a, -7) == nullptr && f(words(env), a, -2147483647 - 1) == nullptr &&
                f(words(env), a, 9) == nullptr;
       }},
      {name, "amounts 0 to the width",
       [f](void* env) {
         void* a = word(env, 5, 8);
         // An amount of 0 must give back the very same handle, not just an equal word, while the
         // full width of 8 must still be accepted.
         return f(words(env), a, 0) == a && f(words(env), a, 8) != nullptr;
       }},
  };
}

// A comparison of two words: 0 for a null word or two widths.
std::vector<Case> test_cases(const char* name, Test f) {
  // The failure value 0 is also the answer "no", so a refused comparison cannot be told from a
  // false one. For 1 at width 8 against 1 at width 16, both WordNumber_equal and
  // WordNumber_not_equal have to give 0, although they are opposites for words of one width.
  return {{name, "null and mismatched words", [f](void* env) {
             void* a = word(env, 1, 8);
             return f(nullptr, a) == 0 && f(a, nullptr) == 0 && f(nullptr, nullptr) == 0 &&
                    f(a, word(env, 1, 16)) == 0;
           }}};
}

// The environment is ignored: these functions take a phase record, and a null one must read as a
// phase not done.
std::vector<Case> phase_cases(const char* name, int (*f)(void*)) {
  return {{name, "null record", [f](void*) { return f(nullptr) == 0; }}};
}

// These functions return nothing, so coming back from the call is the whole test. The case is lost
// only if the call ends the process it runs in.
std::vector<Case> no_env_cases(const char* name, void (*f)(void*)) {
  return {{name, "null environment", [f](void*) {
             f(nullptr);
             return true;
           }}};
}

// The calls that need a started tool, each true when it gave its failure
// value on the environment it was given.
struct NeedsTool {
  // Each entry is used twice by all_cases(), on an environment never started and on one already
  // stopped, so the predicate must not assume which of the two it was given.
  const char* function;
  std::function<bool(void*)> refused;
};

const NeedsTool kNeedsTool[] = {
    {"Parser_read_model", [](void* e) { return Parser_read_model(e, key("m.smv")) == 1; }},
    {"Parser_read_model_from_string",
     [](void* e) { return Parser_read_model_from_string(e, "m", kModel) == 1; }},
    {"Parser_ReadIdentifierExprFromString",
     [](void* e) {
       // The result pointer is a real one, which leaves the environment as the only reason to
       // refuse.
       void* r = nullptr;
       return Parser_ReadIdentifierExprFromString(e, "x", &r) == 1;
     }},
    {"CompileFlatten_flatten_smv", [](void* e) { return CompileFlatten_flatten_smv(e, 1) == 1; }},
    {"Compile_create_flat_model", [](void* e) { return Compile_create_flat_model(e) == 1; }},
    {"Compile_encode_variables",
     [](void* e) { return Compile_encode_variables(e, nullptr, 0) == 1; }},
    {"Compile_build_model", [](void* e) { return Compile_build_model(e, -1) == 1; }},
    {"Quorix_go", [](void* e) { return Quorix_go(e, 0) == 1; }},
    {"RV_build_monitor_from_props",
     [](void* e) {
       // The list itself is not null, though its one item is. The answer is stored before the list
       // is destroyed, so the list is released whether or not the call was refused.
       void* list = lsSingleton(nullptr, nullptr);
       const bool refused = RV_build_monitor_from_props(e, list, 0, nullptr, nullptr) == nullptr;
       lsDestroy(list, nullptr);
       return refused;
     }},
    {"simulate_get_constraints_from_string",
     [](void* e) {
       // The address of enc serves only as a pointer that is not null. No encoder is behind it, so
       // the call has to refuse on the environment before it reads through this argument.
       int enc = 0;
       return simulate_get_constraints_from_string(e, key("b"), &enc, 0, 0) == nullptr;
     }},
    {"Compile_compile_simpwff_from_string",
     [](void* e) {
       // As with the encoder above, st only supplies an address for the symbol table, and the
       // refusal has to come before it is used.
       int st = 0;
       return Compile_compile_simpwff_from_string(e, &st, key("b")) == nullptr;
     }},
    {"Caldra_Init",
     [](void* e) {
       // There is no result to test, so the entry, like the three after it, holds as soon as the
       // call returns.
       Caldra_Init(e);
       return true;
     }},
    {"Caldra_Quit",
     [](void* e) {
       Caldra_Quit(e);
       return true;
     }},
    {"Wardex_Init",
     [](void* e) {
       Wardex_Init(e);
       return true;
     }},
    {"Wardex_Quit",
     [](void* e) {
       Wardex_Quit(e);
       return true;
     }},
};

// Builds the full list in a fixed order: the cases written out by hand first, then those made from
// tables of functions with the same signature. No library function is called while the list is
// built; the calls sit inside the predicates and run later, one case at a time.
std::vector<Case> all_cases() {
  std::vector<Case> c = {
      {"TesselEnv_create", "a new environment",
       [](void*) {
         void* e = TesselEnv_create();
         TesselEnv_destroy(e);
         return e != nullptr;
       }},
      {"TesselEnv_destroy", "null environment",
       [](void*) {
         TesselEnv_destroy(nullptr);
         return true;
       }},
      {"TesselEnv_get_value", "null environment and keys, keys with no slot",
       [](void* env) {
         // The calls part the two null arguments first, then try keys on the started environment:
         // a bare "+", a "+" followed by a control character, and a text without the leading "+".
         // Each must read as null.
         return TesselEnv_get_value(nullptr, key("+,_opts_handler")) == nullptr &&
                TesselEnv_get_value(env, nullptr) == nullptr && value(env, "+") == nullptr &&
                value(env, "+\x01") == nullptr && value(env, "no such key") == nullptr;
       }},
      {"TesselEnv_set_value", "null environment and key, a key with no slot",
       [](void* env) {
         int x = 0;
         TesselEnv_set_value(nullptr, "k", &x);
         TesselEnv_set_value(env, nullptr, &x);
         TesselEnv_set_value(env, "+", &x);
         // A key that had no value gains one by being set: the bare "+" reads as null in the case
         // above and gives back this address here. The two calls with a null argument before it
         // only have to return.
         return value(env, "+") == &x;
       }},
      {"EnvObject_get_environment", "null object",
       [](void*) { return EnvObject_get_environment(nullptr) == nullptr; }},
      {"TesselCore_init_data", "called again",
       [](void*) {
         // The tool is already started when a case runs, so this call repeats work that has been
         // done.
         TesselCore_init_data();
         return true;
       }},
      {"TesselCore_init", "null environment, null table, negative count",
       [](void*) {
         // Each row pairs an init function with the quit function that undoes it, and the count
         // passed along is the number of rows.
         fn_env pairs[][2] = {{Caldra_Init, Caldra_Quit}, {Wardex_Init, Wardex_Quit}};
         // The table and its count are good here, which leaves the null environment as the only
         // thing wrong.
         TesselCore_init(nullptr, pairs, 2);
         void* e = TesselEnv_create();
         // A null table comes with a count of 2, so the count alone must not lead the function to
         // read rows. The environment is a new one, which keeps the started tool out of this case.
         TesselCore_init(e, nullptr, 2);
         TesselCore_quit(e);
         TesselEnv_destroy(e);
         e = TesselEnv_create();
         // Now the table is good and the count is negative. A new environment is used again, so
         // nothing left by the previous start can hide the result, and the quit that follows must
         // cope with whatever this init set up.
         TesselCore_init(e, pairs, -7);
         TesselCore_quit(e);
         TesselEnv_destroy(e);
         return true;
       }},
      {"TesselCore_quit", "null environment, one never started",
       [](void*) {
         TesselCore_quit(nullptr);
         void* e = TesselEnv_create();
         // The environment exists but TesselCore_init never ran on it, so there is nothing to
         // undo.
         TesselCore_quit(e);
         TesselEnv_destroy(e);
         return true;
       }},
      {"set_verbose_level", "null options",
       [](void*) {
         set_verbose_level(nullptr, 3);
         return true;
       }},
      {"bdd_free", "null manager and diagram",
       [](void* env) {
         bdd_free(nullptr, nullptr);
         // The second call has a real manager, so here the null diagram must be noticed by itself
         // and not through the manager check.
         bdd_free(value(env, "+2_dd_manager"), nullptr);
         return true;
       }},
      {"get_input_file", "null options", [](void*) { return get_input_file(nullptr) == nullptr; }},
      {"Parser_read_model", "null environment, a missing file",
       [](void* env) {
         // Both failures give 1, so they are tried apart: the null environment first, then a good
         // environment with a path that does not exist.
         return Parser_read_model(nullptr, key("m.smv")) == 1 &&
                Parser_read_model(env, key("/nonexistent/m.smv")) == 1;
       }},
      {"Parser_read_model_from_string", "null environment, a text that does not parse",
       [](void* env) {
         return Parser_read_model_from_string(nullptr, "m", kModel) == 1 &&
                Parser_read_model_from_string(env, "m", "MODULE main VAR ((((") == 1;
       }},
      {"Parser_ReadIdentifierExprFromString", "null environment, a text that does not parse",
       [](void* env) {
         // The text "x" in the first call is well formed and the environment in the second is
         // good, so each call has one fault only.
         void* r = nullptr;
         return Parser_ReadIdentifierExprFromString(nullptr, "x", &r) == 1 &&
                Parser_ReadIdentifierExprFromString(env, "((", &r) == 1;
       }},
      {"CompileFlatten_flatten_smv", "null environment, no model read",
       [](void* env) {
         // The second call relies on the state of the started tool, in which no model has been
         // read. Reading one earlier in this case would turn the expected refusal into a success.
         return CompileFlatten_flatten_smv(nullptr, 1) == 1 &&
                CompileFlatten_flatten_smv(env, 1) == 1;
       }},
      {"Compile_create_flat_model", "null environment",
       [](void*) { return Compile_create_flat_model(nullptr) == 1; }},
      {"Compile_encode_variables", "null environment",
       [](void*) { return Compile_encode_variables(nullptr, nullptr, 0) == 1; }},
      {"Compile_build_model", "null environment, a partition method that is none",
       [](void* env) {
         // The && runs the phases in order and stops at the first that fails. All of them before
         // the build must give 0, so that the final 1 can be blamed on the method 12345 and not on
         // a phase left out. The same call with -1 is the one build() expects to succeed.
         return Compile_build_model(nullptr, -1) == 1 &&
                Parser_read_model_from_string(env, "m", kModel) == 0 &&
                CompileFlatten_flatten_smv(env, 1) == 0 && Compile_create_flat_model(env) == 0 &&
                Compile_encode_variables(env, nullptr, 0) == 0 &&
                Compile_build_model(env, 12345) == 1;
       }},
      {"PropDbAccessor_get_prop_at_index", "null accessor, indices out of range",
       [](void* env) {
         // With a real accessor, -7 tests the lower bound and 1000 an index far past the few
         // properties a case could have added.
         void* dba = value(env, "+/_prop_dba");
         return PropDbAccessor_get_prop_at_index(nullptr, 0) == nullptr &&
                PropDbAccessor_get_prop_at_index(dba, -7) == nullptr &&
                PropDbAccessor_get_prop_at_index(dba, 1000) == nullptr;
       }},
      {"PropDbAccessor_prop_parse_and_add",
       "null accessor, table and text, a type that is none or no text has, a text that does not "
       "parse",
       [](void* env) {
         // The property text names a model variable, so the model is built first. If the build
         // fails the case fails, as the refusals below would then prove nothing.
         if (build(env) != 0) return false;
         void* dba = value(env, "+/_prop_dba");
         void* st = value(env, "+-_symb_table");
         // After the call with every argument null or zero, each refused call spoils one argument
         // and keeps the others good. The last call has them all good and must return an index,
         // which is 0 or more; it shows that the earlier -1 answers came from the spoiled argument
         // and not from the setup.
         return PropDbAccessor_prop_parse_and_add(nullptr, nullptr, nullptr, 0, nullptr) == -1 &&
                PropDbAccessor_prop_parse_and_add(nullptr, st, key("AG b"), kCtl, nullptr) == -1 &&
                PropDbAccessor_prop_parse_and_add(dba, nullptr, key("AG b"), kCtl, nullptr) == -1 &&
                PropDbAccessor_prop_parse_and_add(dba, st, nullptr, kCtl, nullptr) == -1 &&
                PropDbAccessor_prop_parse_and_add(dba, st, key("AG b"), kNoType, nullptr) == -1 &&
                PropDbAccessor_prop_parse_and_add(dba, st, key("AG b"), kCompId, nullptr) == -1 &&
                PropDbAccessor_prop_parse_and_add(dba, st, key("AG ((("), kCtl, nullptr) == -1 &&
                PropDbAccessor_prop_parse_and_add(dba, st, key("AG b"), kCtl, nullptr) >= 0;
       }},
      {"lsSingleton", "a null item",
       [](void*) {
         // A null item still makes a list of one, so the result must not be null. The builder
         // cases depend on this to get a list that is not null without having a property.
         void* list = lsSingleton(nullptr, nullptr);
         lsDestroy(list, nullptr);
         return list != nullptr;
       }},
      {"lsDestroy", "null list",
       [](void*) {
         lsDestroy(nullptr, nullptr);
         return true;
       }},
      {"NodeList_create", "a new list",
       [](void*) {
         void* list = NodeList_create();
         NodeList_destroy(list);
         return list != nullptr;
       }},
      {"NodeList_destroy", "null list",
       [](void*) {
         NodeList_destroy(nullptr);
         return true;
       }},
      {"RV_build_monitor_from_props", "null environment and list, no model built",
       [](void* env) {
         // One list serves all three calls. The first lacks the environment, the second the list,
         // and the third has both but no model has been built. The answer is kept in a variable so
         // the list can be destroyed before returning.
         void* list = lsSingleton(nullptr, nullptr);
         const bool refused =
             RV_build_monitor_from_props(nullptr, list, 0, nullptr, nullptr) == nullptr &&
             RV_build_monitor_from_props(env, nullptr, 0, nullptr, nullptr) == nullptr &&
             RV_build_monitor_from_props(env, list, 0, nullptr, nullptr) == nullptr;
         lsDestroy(list, nullptr);
         return refused;
       }},
      {"RV_heartbeat_internal", "null monitor and observation",
       [](void*) { return RV_heartbeat_internal(nullptr, nullptr) == 1; }},
      {"RV_reset_internal", "null monitor",
       [](void*) { return RV_reset_internal(nullptr, 1) == 1; }},
      {"RV_output_value", "null monitor",
       [](void*) { return RV_output_value(nullptr) == kNoVerdict; }},
      {"Quorix_go", "null environment", [](void*) { return Quorix_go(nullptr, 0) == 1; }},
      {"QrxRV_build_monitor_from_prop", "null property",
       [](void*) { return QrxRV_build_monitor_from_prop(nullptr, 10, 0, nullptr) == nullptr; }},
      {"QrxRV_set_budget", "null monitor",
       [](void*) { return QrxRV_set_budget(nullptr, 100) == 1; }},
      {"QrxRV_heartbeat_internal", "null monitor and observation",
       [](void*) { return QrxRV_heartbeat_internal(nullptr, nullptr) == 1; }},
      {"QrxRV_reset_internal", "null monitor",
       [](void*) { return QrxRV_reset_internal(nullptr, 0) == 1; }},
      {"simulate_get_constraints_from_string", "null environment and encoder",
       [](void* env) {
         // The build stands between the two refusals on purpose: the null environment needs no
         // model, while the last call needs a complete one, so that only the null encoder is left
         // to refuse.
         return simulate_get_constraints_from_string(nullptr, key("b"), nullptr, 0, 0) == nullptr &&
                build(env) == 0 &&
                simulate_get_constraints_from_string(env, key("b"), nullptr, 0, 0) == nullptr;
       }},
      {"Compile_compile_simpwff_from_string", "null environment and table",
       [](void* env) {
         // Same order as the case above, with the symbol table as the argument that is null once
         // the model is built.
         return Compile_compile_simpwff_from_string(nullptr, nullptr, key("b")) == nullptr &&
                build(env) == 0 &&
                Compile_compile_simpwff_from_string(env, nullptr, key("b")) == nullptr;
       }},
      {"cmps", "the phase record of the started tool", [](void*) { return cmps != nullptr; }},
      {"UStringMgr_create", "a new manager", [](void*) { return UStringMgr_create() != nullptr; }},
      {"OptsHandler_create", "a new handler",
       [](void*) { return OptsHandler_create() != nullptr; }},
      {"StreamMgr_create", "a new manager", [](void*) { return StreamMgr_create() != nullptr; }},
      {"ErrorMgr_create", "null environment",
       [](void*) { return ErrorMgr_create(nullptr) == nullptr; }},
      {"WordNumberMgr_create", "null environment",
       [](void*) { return WordNumberMgr_create(nullptr) == nullptr; }},
      {"WordNumberMgr_parsed_string_to_word_number", "null manager and text, texts of no word",
       [](void* env) {
         // The error output is passed in three calls and null in the last two, so leaving it out
         // must work both for a refused text and for an accepted one. In "0ud8_999" the form is
         // right but 999 is past 255, the largest value of 8 bits.
         const char* error = nullptr;
         void* w = words(env);
         return WordNumberMgr_parsed_string_to_word_number(nullptr, "0ud8_1", &error) == nullptr &&
                WordNumberMgr_parsed_string_to_word_number(w, nullptr, &error) == nullptr &&
                WordNumberMgr_parsed_string_to_word_number(w, "0ud8_999", &error) == nullptr &&
                WordNumberMgr_parsed_string_to_word_number(w, "garbage", nullptr) == nullptr &&
                WordNumberMgr_parsed_string_to_word_number(w, "0ud8_1", nullptr) != nullptr;
       }},
      {"WordNumberMgr_integer_to_word_number", "null manager, widths out of range",
       [](void* env) {
         // Widths 0 and -7 are refused whatever the value. In the last call the width is good and
         // the value is not: 256 needs nine bits, and it must be refused instead of being cut to
         // 0.
         void* w = words(env);
         return WordNumberMgr_integer_to_word_number(nullptr, 1, 8) == nullptr &&
                WordNumberMgr_integer_to_word_number(w, 1, 0) == nullptr &&
                WordNumberMgr_integer_to_word_number(w, 1, -7) == nullptr &&
                WordNumberMgr_integer_to_word_number(w, 256, 8) == nullptr;
       }},
      {"WordNumberMgr_signed_integer_to_word_number", "null manager, widths out of range",
       [](void* env) {
         // The last call must succeed: -1 lies within -128 to 127, the signed range of 8 bits, so
         // it shows that the refusals before it are due to the manager or the width.
         void* w = words(env);
         return WordNumberMgr_signed_integer_to_word_number(nullptr, -1, 8) == nullptr &&
                WordNumberMgr_signed_integer_to_word_number(w, -1, 0) == nullptr &&
                WordNumberMgr_signed_integer_to_word_number(w, -1, -7) == nullptr &&
                WordNumberMgr_signed_integer_to_word_number(w, -1, 8) != nullptr;
       }},
      {"WordNumberMgr_unary_minus", "null manager and word",
       [](void* env) {
         return WordNumberMgr_unary_minus(nullptr, word(env, 1, 8)) == nullptr &&
                WordNumberMgr_unary_minus(words(env), nullptr) == nullptr;
       }},
      {"WordNumberMgr_not", "null manager and word",
       [](void* env) {
         return WordNumberMgr_not(nullptr, word(env, 1, 8)) == nullptr &&
                WordNumberMgr_not(words(env), nullptr) == nullptr;
       }},
      {"WordNumberMgr_bit_select", "null manager and word, bits out of range",
       [](void* env) {
         // The bits are given as high, then low, and a word of width 8 has bits 7 to 0. So 8 is
         // one too high, the pair 2 and 5 is the wrong way round, and -1 is below the word.
         // Selecting 7 to 0 takes the whole word and must give back the same handle.
         void* a = word(env, 5, 8);
         void* w = words(env);
         return WordNumberMgr_bit_select(nullptr, a, 3, 0) == nullptr &&
                WordNumberMgr_bit_select(w, nullptr, 3, 0) == nullptr &&
                WordNumberMgr_bit_select(w, a, 8, 0) == nullptr &&
                WordNumberMgr_bit_select(w, a, 2, 5) == nullptr &&
                WordNumberMgr_bit_select(w, a, 3, -1) == nullptr &&
                WordNumberMgr_bit_select(w, a, 7, 0) == a;
       }},
      {"WordNumber_get_unsigned_value", "null word",
       [](void*) { return WordNumber_get_unsigned_value(nullptr) == 0; }},
      {"WordNumber_get_bit", "null word, bits out of range",
       [](void* env) {
         // In 255 all eight bits are set, so a 0 for bit 8 or bit -1 comes from the range check
         // and not from a clear bit. Bit 7, the highest one, must still read as 1.
         void* a = word(env, 255, 8);
         return WordNumber_get_bit(nullptr, 0) == 0 && WordNumber_get_bit(a, 8) == 0 &&
                WordNumber_get_bit(a, -1) == 0 && WordNumber_get_bit(a, 7) == 1;
       }},
  };
  // The first row names std::pair and so fixes the type of the list; the braced rows after it
  // convert to that type. These four functions are in kNeedsTool as well, so each ends up with
  // three cases.
  for (auto [f, name] : {std::pair{&Caldra_Init, "Caldra_Init"},
                         {&Caldra_Quit, "Caldra_Quit"},
                         {&Wardex_Init, "Wardex_Init"},
                         {&Wardex_Quit, "Wardex_Quit"}})
    for (Case& k : no_env_cases(name, f))
      c.push_back(k);
  // An environment the tool never started in, and one it stopped in.
  for (const NeedsTool& n : kNeedsTool) {
    // The lambda keeps a reference to the table entry. That holds after this function returns
    // because kNeedsTool lives as long as the program; a local table would have to be captured by
    // value.
    c.push_back({n.function, "an environment the tool was not started in", [&n](void*) {
                   void* e = TesselEnv_create();
                   const bool refused = n.refused(e);
                   TesselEnv_destroy(e);
                   return refused;
                 }});
    // The case starts and stops an environment of its own, since stopping the one it is handed
    // would take the tool away from the code that runs the case. The call under test has to come
    // after the quit and before the destroy: the environment still exists then, but its tool is
    // gone.
    c.push_back({n.function, "an environment the tool stopped in", [&n](void*) {
                   fn_env pairs[][2] = {{Caldra_Init, Caldra_Quit}, {Wardex_Init, Wardex_Quit}};
                   void* e = TesselEnv_create();
                   TesselCore_init(e, pairs, 2);
                   TesselCore_quit(e);
                   const bool refused = n.refused(e);
                   TesselEnv_destroy(e);
                   return refused;
                 }});
  }
  // These functions share one signature, which lets phase_cases() make one case for each.
  const std::pair<int (*)(void*), const char*> phases[] = {
      {cmp_struct_get_read_model, "cmp_struct_get_read_model"},
      {cmp_struct_get_flatten_hrc, "cmp_struct_get_flatten_hrc"},
      {cmp_struct_get_encode_variables, "cmp_struct_get_encode_variables"},
      {cmp_struct_get_build_flat_model, "cmp_struct_get_build_flat_model"},
      {cmp_struct_get_build_model, "cmp_struct_get_build_model"}};
  for (auto [f, name] : phases)
    for (Case& k : phase_cases(name, f))
      c.push_back(k);
  // The two flags choose what binary_cases() expects: any_widths turns the refusal of mixed widths
  // into a success, and divides adds the case with a zero second operand.
  struct BinaryRow {
    const char* name;
    Binary f;
    bool any_widths, divides;
  };
  // A new word operation needs only a row here. A row with divides set makes four cases and the
  // others three, so these fourteen rows give 4 * 4 + 10 * 3 = 46.
  const BinaryRow binaries[] = {
      {"WordNumberMgr_plus", WordNumberMgr_plus, false, false},
      {"WordNumberMgr_minus", WordNumberMgr_minus, false, false},
      {"WordNumberMgr_times", WordNumberMgr_times, false, false},
      {"WordNumberMgr_unsigned_divide", WordNumberMgr_unsigned_divide, false, true},
      {"WordNumberMgr_unsigned_mod", WordNumberMgr_unsigned_mod, false, true},
      {"WordNumberMgr_signed_divide", WordNumberMgr_signed_divide, false, true},
      {"WordNumberMgr_signed_mod", WordNumberMgr_signed_mod, false, true},
      {"WordNumberMgr_and", WordNumberMgr_and, false, false},
      {"WordNumberMgr_or", WordNumberMgr_or, false, false},
      {"WordNumberMgr_xor", WordNumberMgr_xor, false, false},
      {"WordNumberMgr_xnor", WordNumberMgr_xnor, false, false},
      {"WordNumberMgr_implies", WordNumberMgr_implies, false, false},
      {"WordNumberMgr_iff", WordNumberMgr_iff, false, false},
      {"WordNumberMgr_concatenate", WordNumberMgr_concatenate, true, false}};
  for (const BinaryRow& r : binaries)
    for (Case& k : binary_cases(r.name, r.f, r.any_widths, r.divides))
      c.push_back(k);
  // Three cases come from each row, so the five functions add fifteen.
  const std::pair<ByAmount, const char*> amounts[] = {
      {WordNumberMgr_left_shift, "WordNumberMgr_left_shift"},
      {WordNumberMgr_unsigned_right_shift, "WordNumberMgr_unsigned_right_shift"},
      {WordNumberMgr_signed_right_shift, "WordNumberMgr_signed_right_shift"},
      {WordNumberMgr_left_rotate, "WordNumberMgr_left_rotate"},
      {WordNumberMgr_right_rotate, "WordNumberMgr_right_rotate"}};
  for (auto [f, name] : amounts)
    for (Case& k : amount_cases(name, f))
      c.push_back(k);
  // One case comes from each row. Equality and its negation are both listed, as are the signed and
  // unsigned orders, because every one of them has to answer 0 for words it cannot compare.
  const std::pair<Test, const char*> tests[] = {
      {WordNumber_equal, "WordNumber_equal"},
      {WordNumber_not_equal, "WordNumber_not_equal"},
      {WordNumber_unsigned_less, "WordNumber_unsigned_less"},
      {WordNumber_unsigned_less_or_equal, "WordNumber_unsigned_less_or_equal"},
      {WordNumber_unsigned_greater, "WordNumber_unsigned_greater"},
      {WordNumber_unsigned_greater_or_equal, "WordNumber_unsigned_greater_or_equal"},
      {WordNumber_signed_less, "WordNumber_signed_less"},
      {WordNumber_signed_less_or_equal, "WordNumber_signed_less_or_equal"},
      {WordNumber_signed_greater, "WordNumber_signed_greater"},
      {WordNumber_signed_greater_or_equal, "WordNumber_signed_greater_or_equal"}};
  for (auto [f, name] : tests)
    for (Case& k : test_cases(name, f))
      c.push_back(k);
  return c;
}

// The names between "global:" and "local:" of the version script.
std::set<std::string> exported(const char* map) {
  // The script is read as words parted by white space, so a name counts only when it stands as one
  // word with its semicolon. From "global: bdd_free; cmps; local: *; };" the result is bdd_free
  // and cmps, as the words after "local:" are passed over. A file that cannot be opened gives an
  // empty set, which main() reports.
  std::ifstream in(map);
  std::set<std::string> names;
  std::string word;
  bool global = false;
  while (in >> word) {
    if (word == "global:")
      global = true;
    else if (word == "local:")
      global = false;
    else if (global && word.size() > 1 && word.back() == ';')
      names.insert(word.substr(0, word.size() - 1));
  }
  return names;
}

} // namespace

int main(int argc, char** argv) {
  if (argc != 2 && argc != 3) {
    std::fprintf(stderr, "usage: %s LIBWARDEX_MAP [CASE]\n", argv[0]);
    return 2;
  }
  // Both modes build the same list, so the number printed for a failed case in a full sweep can be
  // given back as K to run that case alone, for example under a debugger.
  const std::vector<Case> cases = all_cases();
  if (argc == 3) {
    const size_t k = std::strtoul(argv[2], nullptr, 10);
    // Here the case runs in this process and its result becomes the exit status. A number past the
    // end of the list gives 2, the same status as wrong usage. The map argument is still required
    // in this mode but is not read.
    return k < cases.size() ? run_in_started_tool(cases[k].holds) : 2;
  }
  std::set<std::string> swept;
  for (const Case& c : cases)
    swept.insert(c.function);
  const std::set<std::string> names = exported(argv[1]);
  int failed = 0;
  // An empty set is reported by itself, because the first comparison below would have nothing to
  // go through and could not show that the map was not read.
  if (names.empty()) {
    std::printf("FAILED: no exported name read from %s\n", argv[1]);
    ++failed;
  }
  // The two sets are compared in both directions. This loop finds an exported name without a case;
  // the next finds a case whose function has left the script, or whose name is misspelt in a table
  // above.
  for (const std::string& n : names)
    if (swept.count(n) == 0) {
      std::printf("FAILED: %s is exported and has no case\n", n.c_str());
      ++failed;
    }
  for (const std::string& n : swept)
    if (names.count(n) == 0) {
      std::printf("FAILED: %s has cases and is not exported\n", n.c_str());
      ++failed;
    }
  for (size_t k = 0; k < cases.size(); ++k) {
    // An empty text means that the case held; otherwise the text says how it failed. The loop goes
    // on after a failure, so one run reports all the failed cases.
    const std::string how = run_in_child(cases[k].holds, true);
    if (!how.empty()) {
      std::printf("FAILED: case %zu, %s: %s (%s)\n", k, cases[k].function, cases[k].what,
                  how.c_str());
      ++failed;
    }
  }
  // The failure count also includes the name mismatches found above, so it can be larger than the
  // number of cases that failed.
  std::printf("%zu cases over %zu functions, %d failed\n", cases.size(), swept.size(), failed);
  return failed == 0 ? 0 : 1;
}
