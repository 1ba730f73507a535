// The symbolic C monitor over libwardex; see symbolic-monitor.h.
#include "wardex-lite/core/codegen/symbolic-monitor.h"

#include "wardex-lite/core/codegen/codegen.h"
#include "wardex-lite/core/codegen/printers/CCodePrinter.h"
#include "wardex-lite/core/codegen/scalar-support.h"
#include "wardex-lite/core/rvsynth/rv.h"

#include "tessel/core/compile/FlatHierarchy.h"
#include "tessel/core/compile/compileWrite.h"
#include "tessel/core/compile/symb_table/SymbTable.h"
#include "tessel/core/compile/symb_table/SymbType.h"
#include "tessel/core/node/NodeList.h"
#include "tessel/core/node/NodeType.h"
#include "tessel/core/node/printers/MasterPrinter.h"
#include "tessel/core/opt/opt.h"
#include "tessel/core/prob/prop/Prop.h"
#include "tessel/core/utils/ErrorMgr.h"
#include "tessel/core/utils/StreamMgr.h"
#include "tessel/core/utils/TesselEnv.h"
#include "tessel/core/utils/TesselEnvServices.h"
#include "tessel/core/utils/error_stops.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

// The library's declarations in the generated header, in order. Beside the
// functions that the generated code calls, the start and stop functions of
// the extended checker, which its start-up table names. The library's truth
// type is the language's own bool (from <stdbool.h> in C), so that the header
// sits beside a program's own <stdbool.h> and C23's keywords.
constexpr const char* LIBRARY_API[] = {
    "#ifndef WARDEX_LIBRARY_API",
    "#define WARDEX_LIBRARY_API",
    "#ifndef __cplusplus",
    "#include <stdbool.h>",
    "#endif",
    "typedef bool boolean;",
    "#ifdef __cplusplus",
    "extern \"C\" {",
    "#endif",
    "typedef void*         BddEnc_ptr;",
    "typedef void*          DDMgr_ptr;",
    "typedef void*       ErrorMgr_ptr;",
    "typedef void*       NodeList_ptr;",
    "typedef void*      EnvObject_ptr;",
    "typedef void*       TesselEnv_ptr;",
    "typedef void*      StreamMgr_ptr;",
    "typedef void*    OptsHandler_ptr;",
    "typedef void*      SymbTable_ptr;",
    "typedef void*           Prop_ptr;",
    "typedef void* PropDbAccessor_ptr;",
    "typedef void*     RV_monitor_ptr;",
    "typedef void*            bdd_ptr;",
    "typedef void*           node_ptr;",
    "typedef node_ptr        Expr_ptr;",
    "typedef void*     cmp_struct_ptr;",
    "typedef void*             lsList;",
    "typedef void*           lsHandle;",
    "typedef void*          lsGeneric;",
    "typedef int             lsStatus;",
    "typedef void (*FP_V_E)(TesselEnv_ptr);",
    "typedef enum { TRANS_TYPE_INVALID = -1 } TransType;",
    "typedef enum {",
    "  Prop_Prop_Type_First = 100, /* Do not touch this */",
    "  Prop_NoType,",
    "  Prop_Ctl,",
    "  Prop_Ltl",
    "} Prop_Type;",
    "#define Nil                    ((node_ptr)0)",
    "#define BDD_ENC(self)          ((BddEnc_ptr) self)",
    "#define DD_MGR(self)           ((DDMgr_ptr) self)",
    "#define ERROR_MGR(self)        ((ErrorMgr_ptr) self)",
    "#define NIL(type)              ((type *) 0)",
    "#define OPTS_HANDLER(self)     ((OptsHandler_ptr) self)",
    "#define PROP_DB_ACCESSOR(self) ((PropDbAccessor_ptr) self)",
    "#define STREAM_MGR(self)       ((StreamMgr_ptr) self)",
    "#define SYMB_TABLE(x)          ((SymbTable_ptr) x)",
    "#define ENV_OBJECT(self)       ((EnvObject_ptr) self)",
    "#define ENV_BDD_ENCODER        \"+:_bdd_enc\"",
    "#define ENV_DD_MGR             \"+2_dd_manager\"",
    "#define ENV_ERROR_MANAGER      \"+&_error_manager\"",
    "#define ENV_OPTS_HANDLER       \"+,_opts_handler\"",
    "#define ENV_PROP_DBA           \"+/_prop_dba\"",
    "#define ENV_STREAM_MANAGER     \"+\\\"_stream_mgr\"",
    "#define ENV_SYMB_TABLE         \"+-_symb_table\"",
    "TesselEnv_ptr TesselEnv_create(void);",
    "void TesselEnv_destroy(TesselEnv_ptr);",
    "void* TesselEnv_get_value(TesselEnv_ptr, char*);",
    "TesselEnv_ptr EnvObject_get_environment(EnvObject_ptr self);",
    "void Caldra_Init(TesselEnv_ptr);",
    "void Caldra_Quit(TesselEnv_ptr);",
    "void Wardex_Init(TesselEnv_ptr);",
    "void Wardex_Quit(TesselEnv_ptr);",
    "void TesselCore_init_data(void);",
    "void TesselCore_init(TesselEnv_ptr, FP_V_E [][2], int);",
    "void TesselCore_quit(TesselEnv_ptr);",
    "void set_verbose_level(OptsHandler_ptr, int);",
    "void bdd_free(DDMgr_ptr, bdd_ptr);",
    "char *get_input_file(OptsHandler_ptr);",
    "int cmp_struct_get_read_model(cmp_struct_ptr);",
    "int cmp_struct_get_flatten_hrc(cmp_struct_ptr);",
    "int cmp_struct_get_encode_variables(cmp_struct_ptr);",
    "int cmp_struct_get_build_flat_model(cmp_struct_ptr);",
    "int cmp_struct_get_build_model(cmp_struct_ptr);",
    "int Parser_read_model(TesselEnv_ptr, char*);",
    "int Parser_ReadIdentifierExprFromString(TesselEnv_ptr, const char*, node_ptr*);",
    "int CompileFlatten_flatten_smv(TesselEnv_ptr, boolean);",
    "int Compile_create_flat_model(TesselEnv_ptr);",
    "int Compile_encode_variables(TesselEnv_ptr, char*, boolean);",
    "int Compile_build_model(TesselEnv_ptr, TransType);",
    "Prop_ptr PropDbAccessor_get_prop_at_index(PropDbAccessor_ptr, int);",
    "int PropDbAccessor_prop_parse_and_add(PropDbAccessor_ptr, SymbTable_ptr, char*, Prop_Type, "
    "node_ptr);",
    "lsList lsSingleton(lsGeneric, lsHandle*);",
    "void lsDestroy(lsList, void (*)(lsGeneric));",
    "NodeList_ptr NodeList_create(void);",
    "void NodeList_destroy(NodeList_ptr);",
    "RV_monitor_ptr RV_build_monitor_from_props(TesselEnv_ptr, lsList, boolean, bdd_ptr, "
    "NodeList_ptr);",
    "int RV_heartbeat_internal(RV_monitor_ptr, bdd_ptr);",
    "int RV_reset_internal(RV_monitor_ptr, boolean);",
    "RV_value RV_output_value(RV_monitor_ptr);",
    "bdd_ptr simulate_get_constraints_from_string(TesselEnv_ptr, char*, BddEnc_ptr, boolean, "
    "boolean);",
    "Expr_ptr Compile_compile_simpwff_from_string(TesselEnv_ptr, SymbTable_ptr, char*);",
    "extern cmp_struct_ptr cmps;",
    "#ifdef __cplusplus",
    "} /* extern \"C\" */",
    "#endif",
    "#endif /* WARDEX_LIBRARY_API */",
};

// The declarations of the infinite-state variant (-x): the model read from
// the embedded text, the extended checker's SMT model and the SMT monitor,
// whose heartbeat takes the observation as an expression.
constexpr const char* INFINITE_STATE_API[] = {
    "#ifndef WARDEX_INFINITE_STATE_API",
    "#define WARDEX_INFINITE_STATE_API",
    "#ifdef __cplusplus",
    "extern \"C\" {",
    "#endif",
    "int Parser_read_model_from_string(TesselEnv_ptr, const char*, const char*);",
    "int Quorix_go(TesselEnv_ptr, boolean);",
    "RV_monitor_ptr QrxRV_build_monitor_from_prop(Prop_ptr, unsigned int, boolean, NodeList_ptr);",
    "int QrxRV_set_budget(RV_monitor_ptr, int);",
    "int QrxRV_heartbeat_internal(RV_monitor_ptr, node_ptr);",
    "int QrxRV_reset_internal(RV_monitor_ptr, boolean);",
    "#ifdef __cplusplus",
    "} /* extern \"C\" */",
    "#endif",
    "#endif /* WARDEX_INFINITE_STATE_API */",
};

// Characters of the longest int written with %d ("-2147483648").
constexpr std::size_t INT_DIGITS = 11;
// Characters of the longest exact decimal of a double: a sign, 309 integer
// digits, the point and 1074 fraction digits.
constexpr std::size_t REAL_DIGITS = 1385;

// A model-language text inside the format string of a generated sprintf.
std::string format_text(const std::string& text) {
  // The model name becomes part of a format string, where a lone percent sign would start a
  // conversion. A name a%b is written as a%%b, and the generated sprintf turns it back into a%b. A
  // text that reaches strcat needs no doubling, so the Boolean terms go through
  // RV_codegen_c_string alone.
  std::string doubled;
  for (char ch : text) {
    doubled += ch;
    if (ch == '%') doubled += '%';
  }
  return RV_codegen_c_string(doubled);
}

// The kind fixes two things that have to agree: the longest text a term can add, worked out while
// the observables are collected, and the C statements written for it in the switch further down. A
// new kind needs a branch in both places, or the generated buffers no longer match what is written
// into them.
enum class TermKind { Boolean, SymbolicEnum, IntEnum, Integer, Real, UnsignedWord, SignedWord };

// One observable variable: its kind, its name in the generated C code (the
// scalar function's local) and in the model language (the constraint text).
struct Term {
  TermKind kind;
  // The C name is used as an operand in the generated expressions, while the model name appears
  // inside string literals, because the constraint is parsed at run time in the model language.
  // The two are printed by different printers and may differ for the same variable.
  std::string c_name;
  std::string model_name;
  // For an array element this is the name of the array itself (the car of the node), so elements
  // with the same array node are switched on and off by one mask field.
  std::string mask; // its field of the mask structure
};

// The C string literals of a text, one a line, each line with its new line.
void write_text_literal(FILE* source, const std::string& text) {
  // Adjacent literals are joined by the C compiler, so the text can be cut at its line ends
  // without changing it. The text "a\nb" gives one literal holding a and its new line and a second
  // holding b; a last line without a new line gets none added.
  std::size_t at = 0;
  while (at < text.size()) {
    const std::size_t end = text.find('\n', at);
    const std::size_t next = end == std::string::npos ? text.size() : end + 1;
    std::fprintf(source, "    \"%s\"\n", RV_codegen_c_string(text.substr(at, next - at)).c_str());
    at = next;
  }
  // An empty text still needs one literal, since the caller writes the start of an array
  // initializer before this call and the closing semicolon after it.
  if (text.empty()) std::fprintf(source, "    \"\"\n");
}

// The flattened model as the tool holds it, as model text; false after a
// message on the error stream when it cannot be written.
bool flat_model_text(TesselEnv_ptr env, std::string* text) {
  // The memory stream allocates this buffer and sets the pointer and the size when it is flushed
  // or closed. Both are therefore read after fclose, and the buffer is released with free whether
  // or not the writing succeeded.
  char* buffer = nullptr;
  std::size_t size = 0;
  FILE* out = open_memstream(&buffer, &size);
  if (out == nullptr) {
    StreamMgr_print_error(TesselEnv_streams(env), "Error: cannot write the flattened model.\n");
    return false;
  }
  SymbTable_ptr st = TesselEnv_symb_table(env);
  auto* hierarchy = static_cast<FlatHierarchy_ptr>(TesselEnv_get_value(env, ENV_FLAT_HIERARCHY));
  // The writer runs under the error manager's protection, so an error raised inside it comes back
  // as a non-zero status and the stream is still closed and the buffer freed. On that path the
  // caller's text is left untouched, and a partly written model is never handed on.
  const int status = ErrorMgr_protect(TesselEnv_errors(env), [&] {
    array_t* layers = SymbTable_get_class_layer_names(st, nullptr);
    Compile_WriteFlattenModel(env, out, st, layers, "MODULE main", hierarchy, true);
  });
  std::fclose(out);
  if (status == 0) text->assign(buffer, size);
  std::free(buffer);
  if (status != 0)
    StreamMgr_print_error(TesselEnv_streams(env), "Error: cannot write the flattened model.\n");
  return status == 0;
}

} // namespace

// Writes the declarations and the init and deinit prototypes to the header, then the statements of
// the step function to the source. The opening and closing braces of that function are not written
// here. The statements use names that the surrounding generated code has to declare: reset, the
// environment and monitor pointers built from the name, constant_table when there are symbolic
// constants, and masks in the infinite-state variant. The generated code collects the observation
// as model text and lets the library parse it, then takes one step.
void RV_generate_symbolic_interface(RV_monitor_ptr monitor, const char* name, FILE* source,
                                    FILE* header, const traverse_sym_t* constants,
                                    bool infinite_state) {
  TesselEnv_ptr env = EnvObject_get_environment(monitor);
  MasterPrinter_ptr wff = TesselEnv_wff_printer(env);
  // This printer gives C identifiers and is created for this call, so both ways out at the end
  // destroy it. The wff printer beside it is fetched from the environment, gives model-language
  // text and is not destroyed here.
  MasterPrinter_ptr code = MasterPrinter_create(env);
  MasterNodeWalker_register_walker(MASTER_NODE_WALKER(code),
                                   NODE_WALKER(CCodePrinter_create(env, "Codegen C Printer")));

  // The library block uses RV_value without declaring it, so the header must already hold that
  // type when these lines are written. The infinite-state block in turn uses types from the
  // library block, such as TesselEnv_ptr and boolean, and has to follow it.
  std::fprintf(header, "\n");
  for (const char* line : LIBRARY_API)
    std::fprintf(header, "%s\n", line);
  if (infinite_state)
    for (const char* line : INFINITE_STATE_API)
      std::fprintf(header, "%s\n", line);
  std::fprintf(header, "\n");
  std::fprintf(header, "int %s_init(void);\n", name);
  std::fprintf(header, "void %s_deinit(void);\n", name);

  // The observable variables and the longest text each one adds.
  const int constant_count = constants != nullptr ? constants->count : 0;
  // The longest name among the constants of the whole model serves as the bound for each symbolic
  // variable. This may be more than a given variable needs, but it also covers a value that
  // belongs to another variable's constants.
  std::size_t longest_constant = 0;
  if (constants != nullptr)
    for (node_ptr c : constants->constants)
      longest_constant = std::max(longest_constant, RV_codegen_node_text(wff, c).size());
  std::vector<Term> terms;
  // The buffer begins with room for TRUE and the terminating null, 5 characters. The loop then
  // adds the longest form of each term, so the unbounded strcat and sprintf calls in the generated
  // code rely on these sums. Any change to the text of a term has to be repeated in its length
  // here.
  std::size_t constraints_size = std::string("TRUE").size() + 1;
  std::size_t temp_size = 1;
  const RV_Scope scope = monitor->scope();
  for (ListIter_ptr it = NodeList_get_first_iter(scope.observables); !ListIter_is_end(it);
       it = ListIter_get_next(it)) {
    node_ptr o = NodeList_get_elem_at(scope.observables, it);
    // An observable that the symbol table does not know as a variable gets no term and adds
    // nothing to the sizes.
    if (!SymbTable_is_symbol_var(scope.symb_table, o)) continue;
    SymbType_ptr t = SymbTable_get_var_type(scope.symb_table, o);
    // The kind starts as Boolean, which the first branch below leaves as it is; the other
    // supported branches overwrite it.
    Term term{TermKind::Boolean, RV_codegen_node_text(code, o), RV_codegen_node_text(wff, o),
              RV_codegen_node_text(code, node_get_type(o) == ARRAY ? car(o) : o)};
    // The fixed characters of an equation and the name. For an integer enumeration x the longest
    // text is (x = -2147483648): 5 + 1 + 11 = 17 characters. That makes temp at least 18 long and
    // adds 3 + 17 = 20 to constraints, the 3 being the joining " & ".
    const std::size_t equation = std::string("( = )").size() + term.model_name.size();
    std::size_t length = 0;
    if (SymbType_is_boolean(t)) {
      // The negated form, with its exclamation mark, is the longer of the two. Boolean terms are
      // appended straight to constraints, so temp does not have to grow for them.
      length = 1 + term.model_name.size();
    } else if (SymbType_is_pure_symbolic_enum(t) || SymbType_is_int_symbolic_enum(t)) {
      term.kind = TermKind::SymbolicEnum;
      length = equation + std::max(longest_constant, INT_DIGITS);
      temp_size = std::max(temp_size, length + 1);
    } else if (SymbType_is_enum(t)) {
      // An enumeration that failed both symbolic tests above is written as a plain number and
      // never looks into constant_table.
      term.kind = TermKind::IntEnum;
      length = equation + INT_DIGITS;
      temp_size = std::max(temp_size, length + 1);
    } else if (infinite_state && SymbType_is_infinite_precision(t)) {
      // An integer input is an int of the input record, a real-valued one
      // (real, continuous, clock) a double.
      const bool integer = SymbType_get_tag(t) == SYMB_TYPE_INTEGER;
      term.kind = integer ? TermKind::Integer : TermKind::Real;
      // For a real variable x the bound is 5 + 1 + 1385 = 1391 characters, so one such observable
      // raises temp to 1392.
      length = equation + (integer ? INT_DIGITS : REAL_DIGITS);
      temp_size = std::max(temp_size, length + 1);
    } else if (SymbType_is_unsigned_word(t)) {
      // The length stays 0 for words because no term text is generated for them: the switch below
      // writes an #error line instead, which stops the compilation of the generated source.
      term.kind = TermKind::UnsignedWord;
    } else if (SymbType_is_signed_word(t)) {
      term.kind = TermKind::SignedWord;
    } else {
      std::fprintf(source, "#error \"other unsupported variable types\"\n");
      StreamMgr_print_error(TesselEnv_streams(env), "Error: unsupported SMV variable types\n");
      error_unreachable_code();
    }
    constraints_size += std::string(" & ").size() + length;
    terms.push_back(term);
  }

  // constraints holds the whole conjunction and temp one equation at a time, which is why the
  // first size is a sum and the second a maximum. Both are fixed when the code is generated.
  std::fprintf(source, "  char constraints[%zu], temp[%zu];\n", constraints_size, temp_size);
  std::fprintf(source, "  RV_value output;\n\n");
  // The first step builds the monitor on demand. If init fails and leaves the monitor pointer
  // null, the step returns RV_INVALID_MON and the next call tries again.
  std::fprintf(source, "  if (NULL == %s_monitor) {\n", name);
  std::fprintf(source, "    int status = %s_init();\n", name);
  std::fprintf(source, "    if (status) return RV_INVALID_MON;\n");
  std::fprintf(source, "  }\n\n");
  // Quiet under -Wall when no observable needs them.
  std::fprintf(source, "  (void)temp;%s\n", constant_count > 0 ? " (void)constant_table;" : "");
  // Starting from TRUE lets each term begin with " & " without a special case for the first one,
  // and keeps the constraint well formed when no term is added. With flag true and x at 3 the text
  // grows to TRUE & flag & (x = 3).
  std::fprintf(source, "  strcpy(constraints, \"TRUE\");\n");
  for (const Term& term : terms) {
    const char* c = term.c_name.c_str();
    const std::string literal = RV_codegen_c_string(term.model_name);
    const std::string format = format_text(term.model_name);
    // A variable whose mask is 0 is not observed: its term is left out.
    if (infinite_state)
      std::fprintf(source, "  if (NULL == masks || masks->%s) {\n", term.mask.c_str());
    switch (term.kind) {
    case TermKind::Boolean:
      std::fprintf(source, "  strcat(constraints, \" & \");\n");
      std::fprintf(source, "  if (%s) { strcat(constraints, \"%s\"); }\n", c, literal.c_str());
      std::fprintf(source, "  else    { strcat(constraints, \"!%s\"); }\n", literal.c_str());
      break;
    case TermKind::SymbolicEnum:
      // Values outside the table, or without a constant, are numbers.
      std::fprintf(source, "  strcat(constraints, \" & \");\n");
      // The range tests come before the table is indexed, and the generated && keeps that order at
      // run time. With two constants idle and busy at 0 and 1, a value of 1 for mode gives (mode =
      // busy) and a value of 7 gives (mode = 7).
      std::fprintf(source, "  if (%s >= 0 && %s < %d && constant_table[%s]) {\n", c, c,
                   constant_count, c);
      // Two levels of format meet here. This fprintf reduces %%s to the %s that the generated
      // sprintf will read, while the model name arrives as an argument and keeps its doubled
      // percent signs until that sprintf halves them.
      std::fprintf(source, "    sprintf(temp, \"(%s = %%s)\", constant_table[%s]);\n",
                   format.c_str(), c);
      std::fprintf(source, "  } else {\n");
      std::fprintf(source, "    sprintf(temp, \"(%s = %%d)\", %s);\n", format.c_str(), c);
      std::fprintf(source, "  }\n");
      std::fprintf(source, "  strcat(constraints, temp);\n");
      break;
    case TermKind::IntEnum:
    case TermKind::Integer:
      std::fprintf(source, "  strcat(constraints, \" & \");\n");
      std::fprintf(source, "  sprintf(temp, \"(%s = %%d)\", %s);\n", format.c_str(), c);
      std::fprintf(source, "  strcat(constraints, temp);\n");
      break;
    case TermKind::UnsignedWord:
      std::fprintf(source, "#error \"unsigned words are not supported yet\"\n");
      break;
    case TermKind::SignedWord:
      std::fprintf(source, "#error \"signed words are not supported yet\"\n");
      break;
    case TermKind::Real:
      // The exact value of the double: k fraction digits, where k is the
      // number of binary fraction digits (a non-integral double is below
      // 2^52, so doubling it stays within a long long until it is
      // integral). Not-a-number and the infinities are no real value.
      std::fprintf(source, "  strcat(constraints, \" & \");\n");
      std::fprintf(source, "  {\n");
      // a is the magnitude that gets printed and f a copy that is doubled until it is whole, with
      // k counting the doublings. For -0.375, f goes 0.375, 0.75, 1.5, 3, so k is 3 and the term
      // reads (x = -0.375). A fraction over 2^k always ends within k decimal digits, so nothing is
      // rounded away.
      std::fprintf(source, "    double a = %s < 0 ? -%s : %s, f = a;\n", c, c, c);
      std::fprintf(source, "    int k = 0;\n");
      // Not-a-number differs from itself, and an infinity minus itself is not a number and so
      // differs from 0. The return comes before the reset and the heartbeat, so a refused value
      // does not move the monitor.
      std::fprintf(source, "    if (a != a || a - a != 0) return RV_INVALID_ARG;\n");
      std::fprintf(source, "    if (a < 4503599627370496.0)\n");
      std::fprintf(source, "      while (f != (double)(long long)f) { f *= 2; ++k; }\n");
      std::fprintf(source, "    sprintf(temp, \"(%s = %%s%%.*f)\", %s < 0 ? \"-\" : \"\", k, a);\n",
                   format.c_str(), c);
      std::fprintf(source, "  }\n");
      std::fprintf(source, "  strcat(constraints, temp);\n");
      break;
    }
    // Closes the mask test opened before the switch; the two conditions must stay the same for the
    // generated braces to balance. The finite-state variant writes no such test, so there each
    // term is part of the observation.
    if (infinite_state) std::fprintf(source, "  }\n");
  }
  std::fprintf(source, "#if DEBUG\n");
  std::fprintf(source, "  printf(\"constraints := (%%s)\\n\", constraints);\n");
  std::fprintf(source, "#endif\n");
  std::fprintf(source, "  {\n");
  if (infinite_state) {
    // The SMT monitor steps on the constraint as an expression.
    std::fprintf(
        source, "    SymbTable_ptr st = SYMB_TABLE(TesselEnv_get_value(%s_env, ENV_SYMB_TABLE));\n",
        name);
    std::fprintf(source,
                 "    Expr_ptr expr = Compile_compile_simpwff_from_string(%s_env, st, "
                 "constraints);\n",
                 name);
    // Text that does not compile to an expression ends the call before the reset, so the monitor
    // keeps the state it had.
    std::fprintf(source, "    if (Nil == expr) return RV_INVALID_ARG;\n");
    std::fprintf(source, "    if (reset) {\n");
    // The second argument is true for HARD_RESET and false for any other non-zero reset value. The
    // reset comes before the heartbeat, so the current observation is the first one of the
    // restarted run.
    std::fprintf(source, "      QrxRV_reset_internal(%s_monitor, (HARD_RESET == reset));\n", name);
    std::fprintf(source, "    }\n");
    std::fprintf(source, "    QrxRV_heartbeat_internal(%s_monitor, expr);\n", name);
    std::fprintf(source, "    output = RV_output_value(%s_monitor);\n", name);
    std::fprintf(source, "    return output;\n");
    std::fprintf(source, "  }\n");
    MasterNodeWalker_destroy(MASTER_NODE_WALKER(code));
    return;
  }
  std::fprintf(source,
               "    BddEnc_ptr bdd_enc = BDD_ENC(TesselEnv_get_value(%s_env, ENV_BDD_ENCODER));\n",
               name);
  std::fprintf(source, "    DDMgr_ptr dd = DD_MGR(TesselEnv_get_value(%s_env, ENV_DD_MGR));\n",
               name);
  // Here the constraint text becomes a BDD instead of an expression. As in the other variant, a
  // null result returns RV_INVALID_ARG before the monitor is reset or stepped, and there is
  // nothing to free at that point.
  std::fprintf(source, "    bdd_ptr bdd_constraints =\n");
  std::fprintf(source,
               "      simulate_get_constraints_from_string(%s_env, constraints, bdd_enc, false, "
               "true);\n",
               name);
  std::fprintf(source, "    if ((bdd_ptr) NULL == bdd_constraints) return RV_INVALID_ARG;\n");
  std::fprintf(source, "    if (reset) {\n");
  std::fprintf(source, "      RV_reset_internal(%s_monitor, (HARD_RESET == reset));\n", name);
  std::fprintf(source, "    }\n");
  std::fprintf(source, "    RV_heartbeat_internal(%s_monitor, bdd_constraints);\n", name);
  // Each call makes a BDD of its own for the observation, so it is released once the heartbeat has
  // used it. Without this, references would pile up in the manager over a long run.
  std::fprintf(source, "    bdd_free(dd, bdd_constraints);\n");
  std::fprintf(source, "    output = RV_output_value(%s_monitor);\n", name);
  std::fprintf(source, "    return output;\n");
  std::fprintf(source, "  }\n");
  MasterNodeWalker_destroy(MASTER_NODE_WALKER(code));
}

// Writes the generated init and deinit functions, preceded in the infinite-state variant by the
// model text and its limits. It returns 0, or 1 when the model text cannot be produced. The
// generated functions share the environment and monitor pointers with the step function, and those
// must be declared earlier in the source and start out null.
int RV_generate_symbolic_helpers(RV_monitor_ptr monitor, const char* name, FILE* source,
                                 bool infinite_state) {
  TesselEnv_ptr env = EnvObject_get_environment(monitor);
  const char* input_file = get_input_file(TesselEnv_options(env));
  Prop_ptr prop = monitor->scope().source;
  // The finite-state variant embeds this path, not the model, so the generated program opens the
  // file itself when init runs.
  const std::string model = RV_codegen_c_string(input_file != nullptr ? input_file : "");
  // The property travels as model-language text, escaped for a C literal, and the generated init
  // parses it again.
  const std::string property =
      RV_codegen_c_string(RV_codegen_node_text(TesselEnv_wff_printer(env), Prop_get_expr(prop)));

  if (infinite_state) {
    // The monitor is built again as the tool built it, from the model the
    // tool holds: no file is read at run time.
    const RV_Settings settings = monitor->settings();
    std::string text;
    // The text is fetched before the first write, so a failure leaves the source stream as it was.
    if (!flat_model_text(env, &text)) return 1;
    std::fprintf(source,
                 "\n/* the monitor's maximum depth and time budget of one observation (ms) */\n");
    // A negative depth is raised to 0 before the cast; otherwise -1 would turn into the largest
    // unsigned value.
    std::fprintf(source, "static unsigned int max_k = %u;\n",
                 static_cast<unsigned>(std::max(settings.search_depth, 0)));
    std::fprintf(source, "static int budget_ms = %d;\n", settings.observation_budget_ms);
    std::fprintf(source, "\n/* the flattened model the monitor observes */\n");
    std::fprintf(source, "static const char %s_model[] =\n", name);
    write_text_literal(source, text);
    std::fprintf(source, "    ;\n");
  }
  std::fprintf(source, "\nint %s_init()\n", name);
  std::fprintf(source, "{\n");
  if (!infinite_state) std::fprintf(source, "  static char *input_file = \"%s\";\n", model.c_str());
  std::fprintf(source, "  static char *property = \"%s\";\n", property.c_str());
  // Each row pairs a start function with its stop function. The number of rows is taken with
  // sizeof in the call to TesselCore_init, so a further row needs no change there.
  std::fprintf(source, "  static FP_V_E iq_fns[][2] = {{Caldra_Init, Caldra_Quit},\n");
  std::fprintf(source, "                               {Wardex_Init, Wardex_Quit}};\n");
  std::fprintf(source, "  StreamMgr_ptr streams;\n");
  std::fprintf(source, "  ErrorMgr_ptr errmgr;\n");
  std::fprintf(source, "  OptsHandler_ptr opts;\n");
  std::fprintf(source, "  SymbTable_ptr symb_table;\n");
  std::fprintf(source, "  PropDbAccessor_ptr prop_dba;\n");
  std::fprintf(source, "  Prop_ptr prop;\n");
  if (!infinite_state) std::fprintf(source, "  lsList props;\n");
  std::fprintf(source, "  NodeList_ptr observables;\n");
  if (!infinite_state) std::fprintf(source, "  bdd_ptr bdd_constraints;\n");
  std::fprintf(source, "  int propno = 0;\n");
  std::fprintf(source, "\n");
  // What an earlier attempt that failed left behind goes first.
  std::fprintf(source, "  %s_deinit();\n", name);
  std::fprintf(source, "  TesselCore_init_data();\n");
  // The environment pointer is stored before any step that can return 1. Those early returns clean
  // nothing up themselves; the deinit call at the top of the next attempt, or one made by the
  // program, finds the pointer and tears the environment down.
  std::fprintf(source, "  %s_env = TesselEnv_create();\n", name);
  std::fprintf(source, "  TesselCore_init(%s_env, iq_fns, sizeof(iq_fns)/sizeof(iq_fns[0]));\n",
               name);
  std::fprintf(source, "  streams = STREAM_MGR(TesselEnv_get_value(%s_env, ENV_STREAM_MANAGER));\n",
               name);
  std::fprintf(source, "  errmgr = ERROR_MGR(TesselEnv_get_value(%s_env, ENV_ERROR_MANAGER));\n",
               name);
  std::fprintf(source, "  opts = OPTS_HANDLER(TesselEnv_get_value(%s_env, ENV_OPTS_HANDLER));\n",
               name);
  std::fprintf(source, "  symb_table = SYMB_TABLE(TesselEnv_get_value(%s_env, ENV_SYMB_TABLE));\n",
               name);
  std::fprintf(source, "  (void)streams; (void)errmgr;\n");
  std::fprintf(source, "  set_verbose_level(opts, 0);\n");
  std::fprintf(source, "  if (cmp_struct_get_read_model(cmps) == 0) {\n");
  if (infinite_state)
    std::fprintf(source,
                 "    if (Parser_read_model_from_string(%s_env, \"%s\", %s_model)) return 1;\n",
                 name, RV_codegen_c_string(std::string("<") + name + " model>").c_str(), name);
  else
    std::fprintf(source, "    if (Parser_read_model(%s_env, input_file)) return 1;\n", name);
  std::fprintf(source, "  }\n");
  // One call to Quorix_go stands here in place of the separate flatten, encode and build steps of
  // the other variant.
  if (infinite_state) {
    std::fprintf(source, "  if (Quorix_go(%s_env, false /* force_build */)) return 1;\n", name);
  } else {
    // The steps run in the order flatten, flat model, encoding, build, and each is skipped when
    // cmps already records it as done. A non-zero result from any of them ends init with 1.
    std::fprintf(source, "  if (cmp_struct_get_flatten_hrc(cmps) == 0) {\n");
    std::fprintf(source, "    if (CompileFlatten_flatten_smv(%s_env, true)) return 1;\n", name);
    std::fprintf(source, "  }\n");
    std::fprintf(source, "  if (cmp_struct_get_build_flat_model(cmps) == 0) {\n");
    std::fprintf(source, "    if (Compile_create_flat_model(%s_env)) return 1;\n", name);
    std::fprintf(source, "  }\n");
    std::fprintf(source, "  if (cmp_struct_get_encode_variables(cmps) == 0) {\n");
    std::fprintf(source, "    if (Compile_encode_variables(%s_env, NIL(char), false)) return 1;\n",
                 name);
    std::fprintf(source, "  }\n");
    std::fprintf(source, "  if (cmp_struct_get_build_model(cmps) == 0) {\n");
    std::fprintf(source, "    if (Compile_build_model(%s_env, TRANS_TYPE_INVALID)) return 1;\n",
                 name);
    std::fprintf(source, "  }\n");
  }
  std::fprintf(source,
               "  prop_dba = PROP_DB_ACCESSOR(TesselEnv_get_value(%s_env, ENV_PROP_DBA));\n", name);
  std::fprintf(source,
               "  propno = PropDbAccessor_prop_parse_and_add(prop_dba, symb_table, property,\n");
  // The library receives just the integer behind Prop_Ltl. The enum in the generated header counts
  // up from 100, which makes it 103, so that enum has to agree with the one the library was built
  // with.
  std::fprintf(source, "             Prop_Ltl, Nil);\n");
  std::fprintf(source, "  prop = PropDbAccessor_get_prop_at_index(prop_dba, propno);\n");
  std::fprintf(source, "  observables = NodeList_create();\n");
  if (infinite_state) {
    std::fprintf(source, "  %s_monitor =\n", name);
    std::fprintf(source, "    QrxRV_build_monitor_from_prop (prop, max_k, false /* ptLTL */, "
                         "observables);\n");
    std::fprintf(source, "  NodeList_destroy(observables);\n");
    // The null test comes first, so the budget is set on an existing monitor. If setting it fails,
    // the pointer is cleared and the shared return below reports 1, so no monitor runs without its
    // budget.
    std::fprintf(source, "  if (NULL != %s_monitor && QrxRV_set_budget(%s_monitor, budget_ms)) {\n",
                 name, name);
    std::fprintf(source, "    %s_monitor = NULL;\n", name);
    std::fprintf(source, "  }\n");
  } else {
    // The builder takes a list of properties, here with one element. The list is later destroyed
    // with a null element function, which frees the list but leaves the property, obtained from
    // the property database, alone.
    std::fprintf(source, "  props = lsSingleton ((lsGeneric)prop, (lsHandle *)NULL);\n");
    std::fprintf(source, "  bdd_constraints = (bdd_ptr) NULL;\n");
    std::fprintf(source, "  %s_monitor =\n", name);
    std::fprintf(source, "    RV_build_monitor_from_props(%s_env, props, false /* ptLTL */,\n",
                 name);
    std::fprintf(source, "                                bdd_constraints, observables);\n");
    // The monitor keeps copies of the property list and of the observables.
    std::fprintf(source, "  lsDestroy(props, (void (*)(lsGeneric))NULL);\n");
    std::fprintf(source, "  NodeList_destroy(observables);\n");
  }
  // The same convention as the early returns: 0 means the monitor is ready, and the step function
  // treats any other value as a failure.
  std::fprintf(source, "  return ((NULL == %s_monitor) ? 1 : 0);\n", name);
  std::fprintf(source, "}\n");
  std::fprintf(source, "\nvoid %s_deinit()\n", name);
  std::fprintf(source, "{\n");
  // With no environment there is nothing to undo, so deinit may be called before init or twice in
  // a row. Init itself relies on this, since it calls deinit first even on the very first run.
  std::fprintf(source, "  if (NULL == %s_env) return;\n", name);
  std::fprintf(source, "  TesselCore_quit(%s_env);\n", name);
  std::fprintf(source, "  TesselEnv_destroy(%s_env);\n", name);
  // Both pointers are cleared together. The monitor was built in the environment just destroyed,
  // and the step function checks the monitor pointer alone, so a stale one would be used instead
  // of leading to a new init.
  std::fprintf(source, "  %s_env = NULL;\n", name);
  std::fprintf(source, "  %s_monitor = NULL;\n", name);
  std::fprintf(source, "}\n");
  return 0;
}
