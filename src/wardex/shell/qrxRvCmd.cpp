// The full layer's side of the monitor commands: go_monitor, the hook
// functions and the rows of the target table.
#include "wardex/shell/qrxRvCmd.h"

#include "caldra/core/quorix/quorix.h"
#include "tessel/core/compile/build/compileBuild.h"
#include "tessel/core/compile/ExprMgr.h"
#include "tessel/core/compile/compile.h"
#include "tessel/core/node/NodeList.h"
#include "tessel/core/node/printers/MasterPrinter.h"
#include "tessel/core/compile/symb_table/SymbTable.h"
#include "tessel/core/opt/opt.h"
#include "tessel/core/utils/StreamMgr.h"
#include "tessel/core/utils/TesselEnv.h"
#include "tessel/core/utils/TesselEnvServices.h"
#include "tessel/core/utils/utils.h"
#include "tessel/shell/cmd/cmd.h"
#include "wardex-lite/core/codegen/codegen.h"
#include "wardex-lite/core/codegen/codegen_targets.h"
#include "wardex-lite/core/codegen/symbolic-monitor.h"
#include "wardex-lite/core/rvsynth/rv.h"
#include "wardex-lite/core/rvsynth/rvHooks.h"
#include "wardex/core/booleanizer/MonitorBooleanizer.h"
#include "wardex/core/codegen/codegen_targets_full.h"
#include "wardex/core/rvqrx/rvQrx.h"
#include "wardex/shell/monitorServerCmd.h"

#include <cstdlib>
#include <iterator>
#include <string>
#include <vector>

namespace {

constexpr Cmd_CommandTexts GO_MONITOR_TEXTS = {
    .help = "Command go_monitor: builds the models the SMT monitors need\n"
            "\n"
            "usage: go_monitor [-h] [-f]\n"
            "\n"
            "Builds the SMT model as go_qrx does, then the BDD model when it was not\n"
            "built yet and the model has no integer or real variables, so that\n"
            "build_monitor -x can follow.\n",
    .usage = "usage: go_monitor [-h] [-f]\n"
             "  -h \t\tPrints the command usage.\n",
};

// The monitor commands take, in this layer, the flags of the SMT monitors.
// Their help texts are the light layer's with these usage lines in place of
// its own and a paragraph on the flags added.
struct FullHelp {
  const char* name;
  const char* usage; // whole lines, each "usage:" or indented
  const char* flags; // the added paragraph
};

constexpr FullHelp FULL_HELPS[] = {
    {"verify_property",
     "usage: verify_property [-h] [-x] [-e number]\n"
     "       {-n number | -P \"name\" | -p \"formula\" [IN context]}\n"
     "       [-r] [-o file] trace_number[.from_state[:[to_state]]]\n",
     "-x replays the trace through the SMT monitor (build_monitor -x), each state\n"
     "within the monitor's time budget; -e chooses its engine (0: simple,\n"
     "1: optimized, 2: incremental, the default).\n"},
    {"build_monitor",
     "usage: build_monitor [-h] [-w] [-x] [-k length] [-b ms]\n"
     "       {-n number | -P \"name\" | -p \"formula\" [IN context]}\n"
     "       [-c \"constr\"] [-C file]\n",
     "Without -x and -w the monitor works on the BDD model (go or build_model).\n"
     "-x builds an SMT monitor of the model go_qrx (or go_monitor) built, for\n"
     "models with integers and reals; heartbeat -x steps it. -k is the bound of\n"
     "its BMC search (default 0, not incremental); -b the time budget of one\n"
     "observation in milliseconds (default 10000): a heartbeat that runs out of it\n"
     "answers unknown and the next one resumes. An SMT monitor built again stays\n"
     "as it was, with its state, and takes the budget of the new build. -w\n"
     "booleanizes the model first: every Boolean expression over integers or\n"
     "reals becomes a Boolean variable, and the monitor is a BDD one over them;\n"
     "a model in which next applies to an integer or real is refused.\n"},
    {"heartbeat",
     "usage: heartbeat [-h] [-x | -X] {-n number | -P \"name\"}\n"
     "       {-c \"constr\" | -s trace.state} [-r] [-R] [-e]\n",
     "-x (or -X) steps the SMT monitor that build_monitor -x built, within its\n"
     "time budget (build_monitor -b): a step that runs out of it answers unknown\n"
     "and the next observation resumes it.\n"},
    {"verify_constraint",
     "usage: verify_constraint [-h] [-x] [-c \"constr\"] {-n number | -P \"name\"}\n",
     "-x asks the SMT monitor.\n"},
    {"state_estimation", "usage: state_estimation [-h] [-x] {-n number | -P \"name\"}\n",
     "-x asks the SMT monitor.\n"},
    {"generate_monitor",
     "usage: generate_monitor [-h] [-x] [-S] [-n index | -P \"name\"] [-l level]\n"
     "       [-L lang] [-v \"vars\"] [-p] [-m module_name] [-w] -o filename\n",
     "-L also takes cpp, java, lisp, prolog and llvm, and fmu, fmu2 (FMI 2) and\n"
     "fmu3 (FMI 3) for co-simulation units. In C, -S writes the symbolic monitor\n"
     "and -x the SMT monitor of build_monitor -x: code that embeds the tool,\n"
     "linked with libwardex.so, and reads the model again at its first call.\n"
     "-w (C, Python, FMU) wraps a monitor of build_monitor -w in code that takes\n"
     "the observations over the integers and reals and booleanizes them.\n"},
};

// The light text with its usage lines (from "usage:" to the blank line)
// replaced and the paragraph added at its end.
std::string full_help_text(const std::string& light, const FullHelp& help) {
  const std::size_t from = light.find("usage:");
  const std::size_t to = light.find("\n\n", from);
  if (from == std::string::npos || to == std::string::npos) return light;
  return light.substr(0, from) + help.usage + light.substr(to + 1) + "\n" + help.flags;
}

// The environment's key of the texts, which the help registry points into.
constexpr const char* FULL_HELPS_KEY = "qrx_rv_full_helps";

// A command's full help text and the light text it replaced.
struct FullHelpText {
  const char* name;
  const char* light;
  std::string full;
};

void add_full_helps(TesselEnv_ptr env) {
  auto* texts = new std::vector<FullHelpText>();
  texts->reserve(std::size(FULL_HELPS));
  for (const FullHelp& help : FULL_HELPS) {
    const char* light = cmd_help_get(env, help.name);
    if (light == nullptr) continue;
    texts->push_back({help.name, light, full_help_text(light, help)});
    cmd_help_add(env, help.name, texts->back().full.c_str());
  }
  TesselEnv_set_value(env, FULL_HELPS_KEY, texts);
}

// A command still registered gets its light text back before the full one
// is freed, so that the registry never points at a freed text.
void remove_full_helps(TesselEnv_ptr env) {
  auto* texts =
      static_cast<std::vector<FullHelpText>*>(TesselEnv_remove_value(env, FULL_HELPS_KEY));
  if (texts == nullptr) return;
  for (const FullHelpText& t : *texts)
    if (cmd_help_get(env, t.name) == t.full.c_str()) cmd_help_add(env, t.name, t.light);
  delete texts;
}

} // namespace

int CommandGoMonitor(TesselEnv_ptr env, int argc, char** argv) {
  Utils_getopt_state st;
  Utils_getopt_init(&st);
  int c;
  // -f is named by the usage and has no effect.
  while ((c = Utils_getopt(&st, argc, argv, "hf")) != -1)
    if (c == 'h') return Cmd_CommandUsage(env, GO_MONITOR_TEXTS);
  if (st.optind < argc) return Cmd_CommandUsage(env, GO_MONITOR_TEXTS);
  if (get_input_file(TesselEnv_options(env)) == nullptr) {
    StreamMgr_print_error(TesselEnv_streams(env),
                          "Input file is (null). You must set the input file before.\n");
    return 1;
  }
  const int result = Quorix_go(env, true);
  if (result != 0 || Compile_check_if_model_was_built(env, nullptr, false) == 0) return result;
  // A model with integers or reals has no BDD model: its monitors are the
  // SMT monitors alone.
  if (SymbTable_contains_infinite_precision_variables(TesselEnv_symb_table(env))) {
    StreamMgr_print_error(TesselEnv_streams(env),
                          "The model has variables of infinite types (integer, real): no BDD "
                          "model is built; build_monitor -x builds its SMT monitors.\n");
    return result;
  }
  Compile_build_model(env, -1);
  return result;
}

int qrx_rv_build_monitor_hook(TesselEnv_ptr env, Prop_ptr property, int max_k, int budget_ms,
                              bool s_flag, NodeList_ptr observables) {
  if (Quorix_check_if_model_was_built(env, StreamMgr_get_error_stream(TesselEnv_streams(env))) != 0)
    return 1;
  // A monitor built again is the one already there, with its state; it takes
  // the search bound and the budget of this build, the defaults when none
  // is given.
  RV_monitor_ptr m =
      QrxRV_build_monitor_from_prop(property, static_cast<unsigned>(max_k), s_flag, observables);
  m->configure({.observation_budget_ms = budget_ms > 0 ? budget_ms : QRXRV_DEFAULT_BUDGET_MS,
                .search_depth = max_k});
  return 0;
}

int qrx_rv_check_booleanizer_hook(TesselEnv_ptr env) {
  return TesselEnv_has_value(env, RV_BOOLEANIZER_KEY) ? 0 : 1;
}

void qrx_rv_bool_wrapping_print_hook(void* printed, TesselEnv_ptr env, node_ptr var,
                                     const char* type, MasterPrinter_ptr printer, void* stream,
                                     int kind) {
  // A variable the booleanizer maps to an expression is read through the
  // input variables of that expression, each declared once per pass (the
  // caller's list of the names printed so far); any other variable is read
  // as itself.
  FILE* out = static_cast<FILE*>(stream);
  auto* names = static_cast<NodeList_ptr>(printed);
  auto text = [printer](node_ptr n) {
    char* t = sprint_node(printer, n);
    std::string r = t;
    std::free(t);
    return r;
  };
  MonitorBooleanizer_ptr b = MonitorBooleanizer_get(env);
  node_ptr mapped = b != nullptr ? MonitorBooleanizer_get_mapped_expr(b, var) : Nil;
  const std::string x = text(var);
  if (mapped == Nil) {
    if (kind == 1) std::fprintf(out, "  %s %s = input->%s;\n", type, x.c_str(), x.c_str());
    if (kind == 2) std::fprintf(out, "  %s %s;\n", type, x.c_str());
    if (kind == 3) std::fprintf(out, "  unsigned int %s : 1;\n", x.c_str());
    if (kind == 4) std::fprintf(out, "        %s = input['%s']\n", x.c_str(), x.c_str());
    return;
  }
  if (const MonitorBooleanizer_IpVars* inputs = MonitorBooleanizer_get_ip_var(b, mapped)) {
    for (const auto& [input, input_type] : *inputs) {
      if (names != nullptr && NodeList_belongs_to(names, input)) continue;
      const std::string v = text(input);
      const char* ctype = codegen_var_type_to_c_type(input_type);
      if (kind == 1) std::fprintf(out, "  %s %s = input->%s;\n", ctype, v.c_str(), v.c_str());
      if (kind == 2) std::fprintf(out, "  %s %s;\n", ctype, v.c_str());
      if (kind == 3) std::fprintf(out, "  unsigned int %s : 1;\n", v.c_str());
      if (kind == 4) std::fprintf(out, "        %s = input['%s']\n", v.c_str(), v.c_str());
      if (names != nullptr && kind >= 1 && kind <= 4) NodeList_append(names, input);
    }
  }
  const std::string m = text(mapped);
  if (kind == 1) std::fprintf(out, "  %s %s = %s;\n", type, x.c_str(), m.c_str());
  if (kind == 4) std::fprintf(out, "        %s = %s\n", x.c_str(), m.c_str());
}

int qrx_rv_booleanize_model_hook(TesselEnv_ptr env) {
  return Booleanize_Monitor(env);
}

node_ptr qrx_rv_booleanize_heartbeat_hook(TesselEnv_ptr env, const char* text) {
  return Booleanize_Heartbeat(env, text);
}

node_ptr qrx_rv_debooleanize_heartbeat_hook(TesselEnv_ptr env, const char* text) {
  return Debooleanize_Heartbeat(env, text);
}

void QrxRV_init_cmd(TesselEnv_ptr env) {
  MonitorServer_init_cmd(env);
  QrxRV_init_opts(env);
  static constexpr Cmd_CommandRow commands[] = {
      {.name = "go_monitor", .fp = CommandGoMonitor, .texts = &GO_MONITOR_TEXTS},
  };
  Cmd_CommandAddTable(env, commands);
  add_full_helps(env);
  register_future_build_monitor_from_prop(qrx_rv_build_monitor_hook);
  RV_codegen_add_full_targets();
  register_future_check_booleanizer(qrx_rv_check_booleanizer_hook);
  register_future_bool_wrapping_print(qrx_rv_bool_wrapping_print_hook);
  register_future_booleanize_model(qrx_rv_booleanize_model_hook);
  register_future_booleanize_heartbeat(qrx_rv_booleanize_heartbeat_hook);
  register_future_debooleanize_heartbeat(qrx_rv_debooleanize_heartbeat_hook);
}

bool QrxRV_quit_cmd(TesselEnv_ptr env) {
  MonitorServer_quit_cmd(env);
  QrxRV_quit_opts(env);
  remove_full_helps(env);
  register_future_build_monitor_from_prop(nullptr);
  RV_codegen_reset_targets();
  register_future_check_booleanizer(nullptr);
  register_future_bool_wrapping_print(nullptr);
  register_future_booleanize_model(nullptr);
  register_future_booleanize_heartbeat(nullptr);
  register_future_debooleanize_heartbeat(nullptr);
  const bool removed = Cmd_CommandRemove(env, "go_monitor");
  if (removed) cmd_help_remove(env, "go_monitor");
  return removed;
}
