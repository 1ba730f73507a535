// check_traces_properties: the output kind and file, the checks of how far
// the model is built and of what there is to check, then the trace property
// set over every invariant and every registered trace.
#include "caldra/shell/ctp/ctpCmd.h"

#include "caldra/core/ctp/Ctp.h"
#include "caldra/core/quorix/quorix.h"

#include "tessel/core/bmc/bmc.h"
#include "tessel/core/compile/compile.h"
#include "tessel/core/compile/symb_table/SymbTable.h"
#include "tessel/core/enc/bool/BoolEnc.h"
#include "tessel/core/prob/PropDbAccessor.h"
#include "tessel/core/prob/prop/Prop.h"
#include "tessel/core/trace/TraceMgr.h"
#include "tessel/core/utils/StreamMgr.h"
#include "tessel/core/utils/TesselEnvServices.h"
#include "tessel/core/utils/utils.h"
#include "tessel/shell/cmd/cmd.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

// Checks the stored traces against the invariants of the property database and prints the outcome
// in one of three kinds. CommandCtp first settles how to evaluate, by SMT or by the Boolean and
// BMC models, and checks that what this needs has been built. It then collects the properties and
// traces, and refuses to run if either list is empty. Only after that may the output stream be
// redirected to a file, which a local guard undoes after Ctp_run.
const Cmd_CommandTexts CTP_TEXTS = {
    "Command check_traces_properties: checks every invariant on every stored trace\n",
    "usage: check_traces_properties [-h] [-i] [-p] [-t] [-o <filename>]\n"
    "  -h \t\t Prints the command usage.\n"
    "  -i \t\t Forces the use of SMT solver.\n"
    "  -p \t\t Prints the result per property.\n"
    "  -t \t\t Prints the result per trace. (Default)\n"
    "  -F format \t Prints in the given format. Available formats: txt, xml. (Default is txt)\n"
    "  -o <file> \t Writes the generated output to the specified file\n"};

const Cmd_CommandRow ctp_commands[] = {
    {"check_traces_properties", CommandCtp, &CTP_TEXTS, true},
};

} // namespace

int CommandCtp(TesselEnv_ptr env, int argc, char** argv) {
  StreamMgr_ptr streams = TesselEnv_streams(env);
  FILE* err = StreamMgr_get_error_stream(streams);
  bool use_smt = false, has_o = false;
  int kind = CTP_OUTPUT_PER_TRACE;
  std::string out;
  Utils_getopt_state st;
  Utils_getopt_init(&st);
  int c;
  // Repeated options are accepted and the last one wins, so "-p -t" prints per trace.
  while ((c = Utils_getopt(&st, argc, argv, "hiptF:o:")) != -1) {
    switch (c) {
    case 'i':
      use_smt = true;
      break;
    case 'p':
      kind = CTP_OUTPUT_PER_PROPERTY;
      break;
    case 't':
      kind = CTP_OUTPUT_PER_TRACE;
      break;
    case 'F':
      // xml replaces the kind chosen so far, and a later -p or -t replaces xml in turn. txt
      // changes nothing, so "-p -F txt" still prints per property.
      if (std::strcmp(st.optarg, "xml") == 0)
        kind = CTP_OUTPUT_XML;
      else if (std::strcmp(st.optarg, "txt") != 0)
        return Cmd_CommandUsage(env, CTP_TEXTS);
      break;
    case 'o':
      has_o = true;
      out = st.optarg;
      break;
    default:
      return Cmd_CommandUsage(env, CTP_TEXTS);
    }
  }

  // Has to come first: the symbol table used just below is reached through the Boolean encoding.
  if (Compile_check_if_encoding_was_built(env, err) != 0) {
    StreamMgr_print_error(streams, "Encoding was not built\n");
    return 1;
  }
  // Infinite-precision variables force the SMT path even without -i, because the other path works
  // on a Boolean model.
  use_smt = use_smt || SymbTable_contains_infinite_precision_variables(
                           BaseEnc_get_symb_table(BASE_ENC(TesselEnv_bool_enc(env))));
  if (use_smt) {
    if (Quorix_check_if_model_was_built(env, err) != 0) {
      StreamMgr_print_error(streams, "QRX model was not built\n");
      return 1;
    }
  } else {
    // The Boolean path needs two stages, and the earlier one is tested first so that the message
    // names the first thing missing.
    if (Compile_check_if_bool_model_was_built(env, err, true) != 0) {
      StreamMgr_print_error(streams, "Bool Model was not built\n");
      return 1;
    }
    if (Bmc_check_if_model_was_built(env, err, true) != 0) {
      StreamMgr_print_error(streams, "BMC model was not built\n");
      return 1;
    }
  }
  PropDbAccessor_ptr dba = TesselEnv_prop_db(env);
  // Separates an empty database from one that has properties but no invariants, which is reported
  // further down.
  if (PropDbAccessor_get_size(dba) == 0) {
    StreamMgr_print_error(streams, "Property List size is zero");
    return 1;
  }
  TraceMgr_ptr tm = TesselEnv_traces(env);
  if (TraceMgr_get_size(tm) == 0) {
    StreamMgr_print_error(streams, "Trace List size is zero");
    return 1;
  }
  const std::vector<Prop_ptr> props = PropDbAccessor_get_props_of_type(dba, Prop_Invar);
  if (props.empty()) {
    StreamMgr_print_error(streams, "No INVARSPECS in PropertyDB");
    return 1;
  }
  // Collected before the run, so Ctp_run works on a fixed list of the traces registered at this
  // point.
  std::vector<Trace_ptr> traces;
  for (int i = 0; i < TraceMgr_get_size(tm); ++i)
    traces.push_back(TraceMgr_get_trace_at_index(tm, i));

  FILE* file = nullptr;
  FILE* saved = nullptr;
  if (has_o) {
    // Opening with "w" empties an existing file, so this waits until the checks above have passed.
    file = std::fopen(out.c_str(), "wt");
    if (file == nullptr) {
      StreamMgr_print_error(streams, "Unable to open nor create the output file.");
      return 1;
    }
    // Text still buffered for the old stream must go there before the switch.
    StreamMgr_flush_streams(streams);
    // The returned stream is the one to put back later; it is kept for the guard below.
    saved = StreamMgr_reset_output_stream(streams);
    StreamMgr_set_output_stream(streams, file);
  }
  // The output stream and the file come back on every way out.
  struct Restore {
    StreamMgr_ptr streams;
    FILE* file;
    FILE* saved;
    ~Restore() {
      // No file means that nothing was redirected, so there is nothing to undo.
      if (file == nullptr) return;
      // Flushes while the file is still the output stream; otherwise buffered text could miss it.
      StreamMgr_flush_streams(streams);
      StreamMgr_reset_output_stream(streams);
      StreamMgr_set_output_stream(streams, saved);
      // Closed last, once the stream manager no longer points to it.
      std::fclose(file);
    }
  } restore{streams, file, saved};
  Ctp_run(env, streams, props, traces, use_smt, kind);
  // The command succeeds once the run has ended; the outcome of the checks is in the printed
  // output, not in this value.
  return 0;
}

void Ctp_init_cmd(TesselEnv_ptr env) {
  Cmd_CommandAddTable(env, ctp_commands);
}

bool Ctp_quit_cmd(TesselEnv_ptr env) {
  return Cmd_CommandRemove(env, "check_traces_properties");
}
