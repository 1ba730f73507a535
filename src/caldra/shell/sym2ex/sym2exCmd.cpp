// The commands of the Sym2ex package.
#include "caldra/shell/sym2ex/sym2exCmd.h"

#include "caldra/core/quorix/bmc/QrxBmcUtils.h"
#include "caldra/core/quorix/enc/QrxEnc.h"
#include "caldra/core/quorix/quorix.h"
#include "caldra/core/sym2ex/sym2ex.h"

#include "tessel/core/automata/AutomataManager.h"
#include "tessel/core/automata/Automaton.h"
#include "tessel/core/automata/AutomatonXmi.h"
#include "tessel/core/bmc/bmc.h"
#include "tessel/core/compile/compile.h"
#include "tessel/core/fsm/bdd/BddFsm.h"
#include "tessel/core/fsm/sexp/SexpFsm.h"
#include "tessel/core/node/NodeType.h"
#include "tessel/core/utils/OptsHandler.h"
#include "tessel/core/utils/StreamMgr.h"
#include "tessel/core/utils/TesselEnv.h"
#include "tessel/core/utils/TesselEnvServices.h"
#include "tessel/core/utils/utils.h"
#include "tessel/shell/cmd/cmd.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

constexpr Cmd_CommandTexts WRITE_XMI_MODEL_TEXTS = {
    .help = "Command write_xmi_model:\n\nusage: write_xmi_model",
    .usage = "usage: write_xmi_model [-F \"method\"] [-o \"filename\"] [-a \"explist\"] [-f "
             "\"format\"]\n"
             "       This function emits an explicit FSM to a file in XMI format.\n"
             "   -h \t\tPrints this help.\n"
             "   -F method\tAllow the user to choose which engine to use for the computation.\n"
             "      \t\tValid values are: bdd, sexp, sexp_allsat, be.\n"
             "   -o filename \tRedirects the output to the specified file, or\n"
             "      \t\tstandard output if no one is provided.\n"
             "   -a explist\tAbstract EFSM to specified expressions.\n"
             "      \t\texplist is \"exp_1, ..., exp_n\" where\n"
             "      \t\tevery exp_i is a variable, or a bool expression.\n"
             "   -f format\tFormat the xmi in a specific way.\n"
             "      \t\tCurrently, the only accepted value is \"ea\", for making\n"
             "      \t\tthe xmi readable by Enterprise Architect.\n",
};

constexpr Cmd_CommandTexts CROSSCHECK_TEXTS = {
    .help = "Command _sym2ex_test_crosscheck:\n\nusage: _sym2ex_test_crosscheck",
    .usage = "",
};

const Cmd_CommandRow SYM2EX_COMMANDS[] = {
    {"write_xmi_model", CommandWriteXmiModel, &WRITE_XMI_MODEL_TEXTS, true, 0},
    {"_sym2ex_test_crosscheck", CommandSym2exTestCrosscheck, &CROSSCHECK_TEXTS, true, 0},
};

// The comma-separated pieces, each pushed at the head of the list.
Slist_ptr split_list(const char* text, std::vector<std::string>& storage) {
  storage.clear();
  std::string piece;
  for (const char* p = text;; ++p) {
    if (*p == ',' || *p == '\0') {
      if (!piece.empty()) storage.push_back(piece);
      piece.clear();
      if (*p == '\0') break;
    } else {
      piece += *p;
    }
  }
  Slist_ptr list = Slist_create();
  for (std::string& s : storage)
    Slist_push(list, s.data());
  return list;
}

// A decimal integer of at least 0, the whole text.
bool parse_width(const char* text, int* value) {
  if (text == nullptr || *text == '\0') return false;
  char* end = nullptr;
  const long v = std::strtol(text, &end, 10);
  if (*end != '\0' || v < 0 || v > 62) return false;
  *value = static_cast<int>(v);
  return true;
}

Automaton_ptr compute_machine(TesselEnv_ptr env, const std::string& method, AutomataManager_ptr mgr,
                              Slist_ptr list, bool* known) {
  StreamMgr_ptr streams = TesselEnv_streams(env);
  FILE* err = StreamMgr_get_error_stream(streams);
  *known = true;
  if (method == "bdd") {
    if (Compile_check_if_model_was_built(env, err, false) != 0) return nullptr;
    return Sym2ex_Bdd_compute_efsm(
        mgr, static_cast<BddFsm_ptr>(TesselEnv_get_value(env, ENV_BDD_FSM)), list);
  }
  if (method == "sexp" || method == "sexp_allsat") {
    if (Quorix_check_if_model_was_built(env, err) != 0) return nullptr;
    BddEnc_ptr bdd_enc = TesselEnv_bdd_enc(env);
    SexpFsm_ptr fsm = static_cast<SexpFsm_ptr>(TesselEnv_get_value(env, ENV_SEXP_FSM));
    QrxEnc_ptr enc = qrx_bmc_new_encoder(bdd_enc);
    Automaton_ptr a = nullptr;
    const bool trivial = node_get_type(SexpFsm_get_trans(fsm)) == TRUEEXP;
    if (method == "sexp" || trivial) {
      if (method == "sexp_allsat")
        StreamMgr_print_error(streams, "warning: switched to sexp algorithm because the model "
                                       "has no constraints\nover the transition relation.\n");
      a = Sym2ex_Sexp_compute_efsm(mgr, fsm, list, enc, bdd_enc);
    } else {
      a = Sym2ex_SexpAllSat_compute_efsm(mgr, fsm, list, enc, bdd_enc);
    }
    QrxEnc_destroy(enc);
    return a;
  }
  if (method == "be") {
    if (Bmc_check_if_model_was_built(env, err, false) != 0) return nullptr;
    return Sym2ex_Be_compute_efsm(mgr, TesselEnv_be_fsm(env), list, TesselEnv_be_enc(env),
                                  TesselEnv_bdd_enc(env));
  }
  *known = false;
  StreamMgr_print_error(streams, "The fsm you chose does not exist. Maybe you did a typo?\n");
  return nullptr;
}

int write_xmi_model(TesselEnv_ptr env, int argc, char** argv) {
  StreamMgr_ptr streams = TesselEnv_streams(env);
  OptsHandler_ptr opts = TesselEnv_options(env);
  const char* method = nullptr;
  const char* output = nullptr;
  const char* explist = nullptr;
  int format = 0;
  Utils_getopt_state st;
  Utils_getopt_init(&st);
  int c;
  while ((c = Utils_getopt(&st, argc, argv, "a:o:F:f:hm:")) != -1) {
    switch (c) {
    case 'F':
      method = st.optarg;
      break;
    case 'o':
      output = st.optarg;
      break;
    case 'a':
      explist = st.optarg;
      break;
    case 'f':
      format = std::strcmp(st.optarg, "ea") == 0 ? AUTOMATON_XMI_EA : 0;
      break;
    case 'm': {
      int width = 0;
      if (!parse_width(st.optarg, &width) ||
          !OptsHandler_set_int_option_value(opts, OPT_WRITE_XMI_MAX_WORD_WIDTH, width)) {
        StreamMgr_print_error(streams, "Error while processing the option m.\n");
        return 1;
      }
      break;
    }
    default:
      return Cmd_CommandUsage(env, WRITE_XMI_MODEL_TEXTS);
    }
  }
  if (st.optind != argc) return Cmd_CommandUsage(env, WRITE_XMI_MODEL_TEXTS);
  FILE* file = StreamMgr_get_output_stream(streams);
  if (output != nullptr) {
    file = std::fopen(output, "w");
    if (file == nullptr) {
      StreamMgr_print_error(streams, "Unable to open output file \"%s\".\n", output);
      return 1;
    }
  }
  auto close = [&] {
    if (output != nullptr) std::fclose(file);
  };
  if (method == nullptr) {
    StreamMgr_print_error(streams, "Option -F is mandatory.\n");
    close();
    return Cmd_CommandUsage(env, WRITE_XMI_MODEL_TEXTS);
  }
  std::vector<std::string> storage;
  Slist_ptr list = explist == nullptr ? nullptr : split_list(explist, storage);
  AutomataManager_ptr mgr = AutomataManager_create(env);
  bool known = true;
  Automaton_ptr a = compute_machine(env, method, mgr, list, &known);
  int result = 1;
  if (a != nullptr) {
    Automaton_print_xmi(a, env, file, format);
    std::fputc('\n', file);
    Automaton_destroy(a);
    result = 0;
  }
  close();
  AutomataManager_destroy(mgr);
  if (list != nullptr) Slist_destroy(list);
  return result;
}

} // namespace

// The width option is set for this command only: the value it had before
// is restored whichever way the command ends.
int CommandWriteXmiModel(TesselEnv_ptr env, int argc, char** argv) {
  OptsHandler_ptr opts = TesselEnv_options(env);
  const int before = OptsHandler_get_int_option_value(opts, OPT_WRITE_XMI_MAX_WORD_WIDTH);
  const int result = write_xmi_model(env, argc, argv);
  OptsHandler_set_int_option_value(opts, OPT_WRITE_XMI_MAX_WORD_WIDTH, before);
  return result;
}

int CommandSym2exTestCrosscheck(TesselEnv_ptr env, int argc, char** argv) {
  const char* explist = nullptr;
  bool smt_only = false;
  Utils_getopt_state st;
  Utils_getopt_init(&st);
  int c;
  while ((c = Utils_getopt(&st, argc, argv, "a:rh")) != -1) {
    switch (c) {
    case 'a':
      explist = st.optarg;
      break;
    case 'r':
      smt_only = true;
      break;
    default:
      return 1;
    }
  }
  if (st.optind != argc) return 1;
  FILE* err = StreamMgr_get_error_stream(TesselEnv_streams(env));
  if (Quorix_check_if_model_was_built(env, err) != 0) return 1;
  if (!smt_only && (Compile_check_if_model_was_built(env, err, false) != 0 ||
                    Bmc_check_if_model_was_built(env, err, false) != 0))
    return 1;
  std::vector<std::string> storage;
  Slist_ptr list = explist == nullptr ? nullptr : split_list(explist, storage);
  const int result = Sym2ex_Test_crosscheck(env, smt_only, list);
  if (list != nullptr) Slist_destroy(list);
  return result;
}

void Sym2ex_init_cmd(TesselEnv_ptr env) {
  Cmd_CommandAddTable(env, SYM2EX_COMMANDS);
}

void Sym2ex_quit_cmd(TesselEnv_ptr env) {
  for (const Cmd_CommandRow& row : SYM2EX_COMMANDS)
    if (!Cmd_CommandRemove(env, row.name)) return;
}
