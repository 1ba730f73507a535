// The commands of the SMT package.
#include "caldra/shell/quorix/quorixCmd.h"

#include "caldra/core/prob/CaldraProbPkg.h"
#include "caldra/core/quorix/enc/QrxEnc.h"
#include "caldra/core/quorix/quorix.h"
#include "caldra/core/quorix/quorixWriter.h"
#include "caldra/shell/bmc/qrxBmcCmd.h"

#include "tessel/core/compile/build/compileFromString.h"
#include "tessel/core/compile/cmp_struct.h"
#include "tessel/core/compile/compile.h"
#include "tessel/core/compile/symb_table/SymbTable.h"
#include "tessel/core/compile/symb_table/SymbType.h"
#include "tessel/core/compile/type_checking/TypeChecker.h"
#include "tessel/core/node/printers/MasterPrinter.h"
#include "tessel/core/opt/opt.h"
#include "tessel/core/utils/ErrorMgr.h"
#include "tessel/core/utils/StreamMgr.h"
#include "tessel/core/utils/TesselEnv.h"
#include "tessel/core/utils/TesselEnvServices.h"
#include "tessel/core/utils/utils.h"
#include "tessel/shell/cmd/cmd.h"
#include "tessel/shell/compile/compileCmd.h"

#include <cstdlib>
#include <string>

namespace {

constexpr Cmd_CommandTexts QRX_ENCODE_VARIABLES_TEXTS = {
    .help = "Command qrx_encode_variables: initializates the Quorix\nencoder\n\nusage: "
            "qrx_encode_variables -h\n\nInitializates the Quorix encoder",
    .usage = "usage: qrx_encode_variables [-h]\n"
             "  -h \t\tPrints the command usage.\n",
};

constexpr Cmd_CommandTexts GO_QRX_TEXTS = {
    .help = "Command go_qrx: builds the SMT model\n"
            "\n"
            "usage: go_qrx [-h] [-f]\n"
            "\n"
            "Reads, flattens and encodes the model (each step only when it has not run\n"
            "yet), fills the extended problem databases, then builds the SMT encoding of\n"
            "the model that every SMT command needs.\n"
            "\n"
            "Command options:\n"
            "    -f\n"
            "\n"
            "        Forces the model construction: the SMT trace executors are\n"
            "        registered even with the cone of influence.\n"
            "\n"
            "    -h\n"
            "\n"
            "        Prints the command usage.\n",
    .usage = "usage: go_qrx [-h] [-f]\n"
             "  -f \t\tForces the model construction.\n"
             "  -h \t\tPrints the command usage.\n",
};

constexpr Cmd_CommandTexts WRITE_QUORIX_MODEL_TEXTS = {
    .help = "Command _write_quorix_model: writes the SMT model in the solver's native text\n"
            "\n"
            "usage: _write_quorix_model [-h] [-o filename]\n"
            "\n"
            "Writes two steps of the flattened model: one declaration per variable and\n"
            "step, one definition per define and step, and the initial condition,\n"
            "invariants and transitions as formulae over the timed variable names.\n"
            "\n"
            "Command options:\n"
            "    -h\n"
            "\n"
            "        Prints the command usage.\n"
            "\n"
            "    -o filename\n"
            "\n"
            "        Writes to filename instead of the output.\n",
    .usage = "usage: _write_quorix_model [-h] [-o filename]\n"
             "  -h \t\tPrints the command usage.\n"
             "  -o filename\tWrites output to \"filename\"\n",
};

constexpr Cmd_CommandTexts NORMALIZE_EXPR_TEXTS = {
    .help = "Command _normalize_expr: normalises an expression with the SMT encoder\n"
            "\n"
            "usage: _normalize_expr [-h] [-e \"expression\"]\n"
            "\n"
            "Prints the expression as the SMT encoder gives it back after encoding it.\n"
            "\n"
            "Command options:\n"
            "    -h\n"
            "\n"
            "        Prints the command usage.\n"
            "\n"
            "    -e \"expression\"\n"
            "\n"
            "        The expression to normalise.\n",
    .usage = "usage: _normalize_expr [-h] [-e \"expression\"]\n"
             "\t -h Prints the command usage.\n"
             "\t -e \"expression\"\n",
};

// Scans the options of a command whose only misuse is -h or words after the
// options: -f sets the flag, -o gives the argument (the last one counts),
// and letters the scanner reports are ignored.
struct ScanResult {
  bool usage = false;
  bool flag = false;         // -f
  const char* arg = nullptr; // the last -o
};

ScanResult scan_simple(int argc, char** argv, const char* options) {
  ScanResult r;
  Utils_getopt_state st;
  Utils_getopt_init(&st);
  int c;
  while ((c = Utils_getopt(&st, argc, argv, options)) != -1) {
    if (c == 'h')
      r.usage = true;
    else if (c == 'f')
      r.flag = true;
    else if (c == 'o')
      r.arg = st.optarg;
  }
  if (st.optind != argc) r.usage = true;
  return r;
}

FILE* error_stream(TesselEnv_ptr env) {
  return StreamMgr_get_error_stream(TesselEnv_streams(env));
}

// Fills the extended problem databases after a model pipeline command.
int populate_after(TesselEnv_ptr env, int result) {
  if (result != 0) return result;
  if (!CaldraProbPkg_has_populated_databases(env) && CaldraProbPkg_populate_databases(env) != 0)
    return 1;
  return 0;
}

// The simulation commands, which the group removes again.
const char* const SIMULATION_COMMANDS[] = {"qrx_pick_state", "qrx_simulate",
                                           "qrx_simulate_check_feasible_constraints",
                                           "qrx_generate_traces"};

} // namespace

int CommandQrxEncodeVariables(TesselEnv_ptr env, int argc, char** argv) {
  if (scan_simple(argc, argv, "h").usage) return Cmd_CommandUsage(env, QRX_ENCODE_VARIABLES_TEXTS);
  StreamMgr_ptr streams = TesselEnv_streams(env);
  FILE* err = error_stream(env);
  if (!cmp_struct_get_read_model(cmps)) {
    StreamMgr_print_error(streams,
                          "A model must be read before. Use the \"read_model\" command.\n");
    return 1;
  }
  if (Compile_check_if_flattening_was_built(env, err) != 0) return 1;
  if (!cmp_struct_get_build_flat_model(cmps)) {
    StreamMgr_print_error(
        streams, "The flat model must be build before. Use the \"build_flat_model\" command.\n");
    return 1;
  }
  if (Compile_check_if_encoding_was_built(env, err) != 0) return 1;
  return Quorix_compile_encode_variables(env);
}

int CommandGoQrx(TesselEnv_ptr env, int argc, char** argv) {
  const ScanResult r = scan_simple(argc, argv, "hf");
  if (r.usage) return Cmd_CommandUsage(env, GO_QRX_TEXTS);
  if (get_input_file(TesselEnv_options(env)) == nullptr) {
    StreamMgr_print_error(TesselEnv_streams(env),
                          "Input file is (null). You must set the input file before.\n");
    return 1;
  }
  return Quorix_go(env, r.flag);
}

int CommandGoExtended(TesselEnv_ptr env, int argc, char** argv) {
  return populate_after(env, CommandGo(env, argc, argv));
}

int CommandGoBmcExtended(TesselEnv_ptr env, int argc, char** argv) {
  return populate_after(env, CommandGoBmc(env, argc, argv));
}

int CommandWriteModelFlatQuorix(TesselEnv_ptr env, int argc, char** argv) {
  const ScanResult r = scan_simple(argc, argv, "ho:");
  if (r.usage) return Cmd_CommandUsage(env, WRITE_QUORIX_MODEL_TEXTS);
  FILE* err = error_stream(env);
  if (Compile_check_if_flattening_was_built(env, err) != 0) return 1;
  if (Quorix_check_if_model_was_built(env, err) != 0) return 1;
  FlatHierarchy_ptr hierarchy =
      static_cast<FlatHierarchy_ptr>(TesselEnv_get_value(env, ENV_FLAT_HIERARCHY));
  return Quorix_write_model_flat(env, hierarchy, r.arg);
}

int CommandNormalizeExpression(TesselEnv_ptr env, int argc, char** argv) {
  const char* text = nullptr;
  Utils_getopt_state st;
  Utils_getopt_init(&st);
  int c;
  while ((c = Utils_getopt(&st, argc, argv, "he:")) != -1) {
    if (c != 'e') return Cmd_CommandUsage(env, NORMALIZE_EXPR_TEXTS);
    text = st.optarg;
  }
  if (Quorix_check_if_model_was_built(env, error_stream(env)) != 0) return 1;
  if (text == nullptr) {
    StreamMgr_print_error(TesselEnv_streams(env), "No expression given\n");
    return 1;
  }
  return Quorix_normalize_expression(env, TesselEnv_symb_table(env), text);
}

int Quorix_normalize_expression(TesselEnv_ptr env, SymbTable_ptr st, const char* text) {
  StreamMgr_ptr streams = TesselEnv_streams(env);
  MasterPrinter_ptr wff = TesselEnv_wff_printer(env);
  node_ptr expr = Compile_compile_nextwff_from_string(env, st, text);
  if (expr == nullptr) return 1;
  SymbType_ptr type = TypeChecker_get_expression_type(SymbTable_get_type_checker(st), expr, Nil);
  const bool encodable =
      SymbType_is_boolean(type) || SymbType_is_infinite_precision(type) ||
      (SymbType_is_word(type) && opt_qrx_native_word_support(TesselEnv_options(env)));
  char* printed = sprint_node(wff, expr);
  const std::string shown = printed;
  std::free(printed);
  if (!encodable) {
    StreamMgr_print_error(streams, "Cannot normalize expression '%s'\n", shown.c_str());
    return 1;
  }
  node_ptr normalized = nullptr;
  if (ErrorMgr_protect(TesselEnv_errors(env), [&] {
        normalized = Quorix_normalize_expr(TesselEnv_bdd_enc(env), expr);
      }) != 0)
    return 1;
  char* out = sprint_node(wff, normalized);
  StreamMgr_print_error(streams, "Normalized expression:");
  StreamMgr_print_error(streams, "%s\n", out);
  StreamMgr_print_error(streams, "\n\n");
  std::free(out);
  return 0;
}

void Quorix_init_cmd(TesselEnv_ptr env) {
  static constexpr Cmd_CommandRow commands[] = {
      {"qrx_encode_variables", CommandQrxEncodeVariables, &QRX_ENCODE_VARIABLES_TEXTS, true, 0},
      {"go_qrx", CommandGoQrx, &GO_QRX_TEXTS, true, 0},
      {"_write_quorix_model", CommandWriteModelFlatQuorix, &WRITE_QUORIX_MODEL_TEXTS, true, 0},
      {"_normalize_expr", CommandNormalizeExpression, &NORMALIZE_EXPR_TEXTS, true, 0},
  };
  Cmd_CommandAddTable(env, commands);
  // go and go_bmc keep the framework's help texts.
  if (Cmd_CommandDefined(env, "go")) Cmd_CommandRemove(env, "go");
  Cmd_CommandAdd(env, "go", CommandGoExtended, 0, true);
  if (Cmd_CommandDefined(env, "go_bmc")) Cmd_CommandRemove(env, "go_bmc");
  Cmd_CommandAdd(env, "go_bmc", CommandGoBmcExtended, 0, true);
  qrx_bmc_init_cmd(env);
  // The simulation commands (SIMULATION_COMMANDS, in that order) are
  // registered here.
}

void Quorix_quit_cmd(TesselEnv_ptr env) {
  for (const char* name : SIMULATION_COMMANDS)
    if (!Cmd_CommandRemove(env, name)) return;
}
