// The commands of the AIG package.
#include "caldra/shell/aig/aigCmd.h"

#include "caldra/core/aig/aig.h"
#include "tessel/core/compile/cmp_struct.h"
#include "tessel/core/prob/PropDbAccessor.h"
#include "tessel/core/prob/prop/Prop.h"
#include "tessel/core/compile/compile.h"
#include "tessel/core/utils/TesselEnv.h"
#include "tessel/core/opt/opt.h"
#include "tessel/core/utils/StreamMgr.h"
#include "tessel/core/utils/TesselEnvServices.h"
#include "tessel/core/utils/utils.h"
#include "tessel/shell/cmd/cmd.h"
#include "tessel/shell/prop/propCmd.h"

#include <cstdio>
#include <string>
#include <vector>

namespace {

// Parses the options of the three AIGER commands and leaves the real work to the core Aig
// functions. Each handler scans its arguments with a local getopt state, answers repeated options
// and stray words with the usage text, then checks the phase of the model, and calls the core
// last. Reading demands that no model has been read or flattened yet, while both writers demand
// that the Boolean model has been built. The handlers keep no static state of their own: the
// model, the options and the property database are reached through the environment. One table ties
// the names to handlers and texts, and drives both registration and removal.
constexpr Cmd_CommandTexts READ_AIGER_MODEL_TEXTS = {
    .help = "Command read_aiger_model: reads an AIGER file as the model\n"
            "\n"
            "usage: read_aiger_model [-h] | [-i filename] [-r] [-m]\n"
            "\n"
            "Builds the model from the AIGER file (the input file when -i is not given):\n"
            "Boolean variables and DEFINEs in the layer \"model\", the transition relation\n"
            "and the properties of the file's bad states, justice and fairness sections\n"
            "(or of its outputs when it has none of these). The model counts as read and\n"
            "flattened.\n"
            "\n"
            "Command options:\n"
            "    -h\n"
            "\n"
            "        Prints the command usage.\n"
            "\n"
            "    -i filename\n"
            "\n"
            "        Reads the model from filename.\n"
            "\n"
            "    -r\n"
            "\n"
            "        Builds the relational model (INIT and TRANS) instead of ASSIGN\n"
            "        statements.\n"
            "\n"
            "    -m\n"
            "\n"
            "        Uses Monitor Variables Recognition.\n",
    .usage = "usage: read_aiger_model [-h] | [-i filename] [-r] [-m]\n"
             "   -h          Prints the command usage\n"
             "   -i filename Reads the \"filename\" file\n"
             "   -r          Build relational model\n"
             "   -m          Use monitor var recognition\n",
};

constexpr Cmd_CommandTexts FSMV2AIG_TEXTS = {
    .help = "Command fsmv2aig: writes the functional model as an AIGER file\n"
            "\n"
            "usage: fsmv2aig [-h] | -f \"output\" | -c \"controllables\"\n"
            "\n"
            "Writes the Boolean model, which must be functional (a next() assignment for\n"
            "every state variable, constant or no init() values, at least one INVARSPEC),\n"
            "as an AIGER file in the text form: inputs, latches with their reset values,\n"
            "AND gates, and one output, the negation of the first INVARSPEC.\n"
            "\n"
            "Command options:\n"
            "    -h\n"
            "\n"
            "        Prints the command usage.\n"
            "\n"
            "    -f output\n"
            "\n"
            "        The AIGER file to write.\n"
            "\n"
            "    -c controllables\n"
            "\n"
            "        Comma-separated names of the inputs to name \"controllable_\" plus\n"
            "        their name.\n",
    .usage = "usage: fsmv2aig [-h] | -f \"output\" | -c \"controllables\"\n"
             "   -h          : Shows this help\n"
             "   -f \"output\" : The file to be used for fsm dumping\n"
             "   -c \"controllables\" : List of comma-separated controllable variables\n",
};

// The option letters described here are matched by hand with the string given to Utils_getopt in
// CommandWriteAigerModel, so a new option needs an edit in both places and in the short usage.
constexpr Cmd_CommandTexts WRITE_AIGER_MODEL_TEXTS = {
    .help =
        "Command write_aiger_model: writes the Boolean model as AIGER files\n"
        "\n"
        "usage: write_aiger_model [-h] | -p \"prefix\" | -f \"output\" [-i | -l] [-b] [-d path] "
        "[-n index]\n"
        "\n"
        "Writes the Boolean model as an AIGER circuit. With -f, the model alone goes\n"
        "to path/output.aag (an empty justice property, no bad state); with -p, each\n"
        "invariant gives path/prefix_invar_k.aag with one bad state and each LTL\n"
        "property path/prefix_ltl_k.aag with one justice property. The circuit has\n"
        "one pre-initial step: model state k is at step k + 1. A model read from\n"
        "AIGER keeps its own circuit for properties over its signals.\n"
        "\n"
        "Command options:\n"
        "    -h\n"
        "\n"
        "        Shows the command usage.\n"
        "\n"
        "    -b\n"
        "\n"
        "        Writes the binary form (extension \"aig\").\n"
        "\n"
        "    -i, -l\n"
        "\n"
        "        Only invariant, or only LTL properties.\n"
        "\n"
        "    -n index\n"
        "\n"
        "        Only the property at that index.\n"
        "\n"
        "    -d path\n"
        "\n"
        "        The directory of the files, \".\" by default.\n"
        "\n"
        "    -f output, -p prefix\n"
        "\n"
        "        The file of the model, or the prefix of the property files; -f\n"
        "        wins when both are given.\n",
    .usage =
        "usage: write_aiger_model [-h] | -p \"prefix\" | -f \"output\" [-i | -l] [-b] [-d path] "
        "[-n index]\n"
        "   -h          : Shows this help\n"
        "   -b          : Dumps in binary format instead of ascii format\n"
        "   -i          : Dumps only invariant properties\n"
        "   -l          : Dumps only LTL properties\n"
        "   -n \"index\"  : Dumps models only for the property at index n.\n"
        "   -d \"path\"   : The path where to save files. Default is \".\"\n"
        "   -f \"output\" : The file to be used for fsm dumping\n"
        "   -p \"prefix\" : The prefix to be used for output properties files\n",
};

// Aig_init_cmd registers these rows and Aig_quit_cmd removes them by name, so a row added here
// needs no change in either function.
const Cmd_CommandRow AIG_COMMANDS[] = {
    {"read_aiger_model", CommandReadAigerModel, &READ_AIGER_MODEL_TEXTS, true, 0},
    {"write_aiger_model", CommandWriteAigerModel, &WRITE_AIGER_MODEL_TEXTS, true, 0},
    {"fsmv2aig", CommandFsmv2Aig, &FSMV2AIG_TEXTS, true, 0},
};

} // namespace

// Gives back the reader's own result once the file is open; refusals made before that return 1 or
// the value of Cmd_CommandUsage.
int CommandReadAigerModel(TesselEnv_ptr env, int argc, char** argv) {
  StreamMgr_ptr streams = TesselEnv_streams(env);
  OptsHandler_ptr opts = OptsHandler_get_instance(env);
  const char* file_name = nullptr;
  bool relational = false;
  bool recognition = false;
  bool seen_i = false;
  // The scan position and the current argument are fields of this local state, so a call starts at
  // its first argument however an earlier command left its own scan.
  Utils_getopt_state st;
  Utils_getopt_init(&st);
  int c;
  while ((c = Utils_getopt(&st, argc, argv, "hi:rm")) != -1) {
    switch (c) {
    case 'i':
      if (seen_i) return Cmd_CommandUsage(env, READ_AIGER_MODEL_TEXTS);
      seen_i = true;
      file_name = st.optarg;
      break;
    case 'r':
      if (relational) return Cmd_CommandUsage(env, READ_AIGER_MODEL_TEXTS);
      relational = true;
      break;
    case 'm':
      if (recognition) return Cmd_CommandUsage(env, READ_AIGER_MODEL_TEXTS);
      recognition = true;
      break;
    // There is no separate case for -h: it ends here together with unknown letters, and both print
    // the usage.
    default:
      return Cmd_CommandUsage(env, READ_AIGER_MODEL_TEXTS);
    }
  }
  // A file name without -i is refused. With "read_aiger_model m.aag", argc is 2 and optind stays
  // at 1, so the usage is printed and nothing is opened.
  if (st.optind != argc) return Cmd_CommandUsage(env, READ_AIGER_MODEL_TEXTS);

  // Either phase flag is enough to refuse, because the reader marks both phases itself and would
  // build over the existing model. The test stands before the file lookup, so a refused call opens
  // nothing.
  if (cmp_struct_get_read_model(Compile_phases(env)) ||
      cmp_struct_get_flatten_hrc(Compile_phases(env))) {
    StreamMgr_print_error(streams, "A model has already been read\n");
    return 1;
  }
  // The -i argument wins; the input file option is consulted only when -i is absent, and it may be
  // unset as well.
  if (file_name == nullptr) file_name = get_input_file(opts);
  if (file_name == nullptr) {
    StreamMgr_print_error(streams, "No input file specified.\n");
    return Cmd_CommandUsage(env, READ_AIGER_MODEL_TEXTS);
  }
  // A copy: recording the input file replaces the option's own text.
  const std::string name = file_name;
  // Binary mode matters because the binary AIGER form stores its AND gates as raw bytes, which
  // newline translation would damage on platforms that do it.
  FILE* file = Cmd_FileOpen(env, name.c_str(), "rb", nullptr, false);
  if (file == nullptr) return 1;
  const int result = Aig_read_aig(env, file, name.c_str(), relational, recognition);
  // The stream may be stdin itself, which belongs to the process and must stay open for later
  // input. The result is kept in a variable so that a real file is closed on failure too.
  if (file != stdin) std::fclose(file);
  return result;
}

// Gathers the wanted properties in one vector, passes them to the writer in a single call and
// judges success by the number of file names that come back.
int CommandWriteAigerModel(TesselEnv_ptr env, int argc, char** argv) {
  StreamMgr_ptr streams = TesselEnv_streams(env);
  const char* dir = nullptr;
  const char* prefix = nullptr;
  const char* output = nullptr;
  const char* index = nullptr;
  bool binary = false, only_invar = false, only_ltl = false;
  auto usage = [&] { return Cmd_CommandUsage(env, WRITE_AIGER_MODEL_TEXTS); };
  // Fills the slot only while it is null, and returns false on a repeat. With "-d a -d b" the
  // first call stores "a", and the second leaves it alone and leads to the usage text.
  auto once = [](const char*& slot, const char* value) {
    if (slot != nullptr) return false;
    slot = value;
    return true;
  };
  Utils_getopt_state st;
  Utils_getopt_init(&st);
  int c;
  while ((c = Utils_getopt(&st, argc, argv, "hd:p:bf:n:il")) != -1) {
    switch (c) {
    case 'd':
      if (!once(dir, st.optarg)) return usage();
      break;
    case 'p':
      if (!once(prefix, st.optarg)) return usage();
      break;
    case 'f':
      if (!once(output, st.optarg)) return usage();
      break;
    case 'n':
      if (!once(index, st.optarg)) return usage();
      break;
    case 'b':
      if (binary) return usage();
      binary = true;
      break;
    case 'i':
      // One condition catches both a repeated -i and a mix with -l, so at most one of the two
      // flags is true after the loop and the two property loops below are never both skipped.
      if (only_invar || only_ltl) return usage();
      only_invar = true;
      break;
    case 'l':
      if (only_ltl || only_invar) return usage();
      only_ltl = true;
      break;
    default:
      return usage();
    }
  }
  // At least one of -p and -f is required. Giving both is accepted here, and both are handed to
  // the writer.
  if (st.optind != argc || (prefix == nullptr && output == nullptr)) return usage();
  if (Compile_check_if_bool_model_was_built(env, StreamMgr_get_error_stream(streams), false) != 0)
    return 1;
  PropDbAccessor_ptr db = TesselEnv_prop_db(env);
  std::vector<Prop_ptr> props;
  // An index picks its property directly; the -i and -l filters take no part in this branch.
  if (index != nullptr) {
    const int i = PropShell_get_prop_index_from_string(db, index);
    if (i == -1) return 1;
    Prop_ptr p = PropDbAccessor_get_prop_at_index(db, i);
    // The circuit files have a form for invariants (a bad state) and one for LTL (a justice
    // property), so a property of another type is turned away before the writer sees it.
    if (Prop_get_type(p) != Prop_Invar && Prop_get_type(p) != Prop_Ltl) {
      StreamMgr_print_error(streams, "Given property is not Invar nor LTL\n");
      return 1;
    }
    props.push_back(p);
  } else {
    // Invariants go in before LTL properties. With two invariants and three LTL properties the
    // vector has five entries, or only the last three under -l. It stays empty when the database
    // has nothing that fits.
    if (!only_ltl)
      for (Prop_ptr p : PropDbAccessor_get_props_of_type(db, Prop_Invar))
        props.push_back(p);
    if (!only_invar)
      for (Prop_ptr p : PropDbAccessor_get_props_of_type(db, Prop_Ltl))
        props.push_back(p);
  }
  // Any of output, dir and prefix that was not given is passed as null; no default directory is
  // filled in at this level.
  const std::vector<std::string> written = Aig_write_aig(env, binary, output, dir, prefix, props);
  // Every requested file counts: one for the model, else one per property.
  const size_t requested = output != nullptr ? 1 : props.size();
  // With -f one name is expected, however many properties were gathered. With -p and five
  // properties, four names returned give 1. An empty selection expects no file, so an empty result
  // counts as success.
  return written.size() == requested ? 0 : 1;
}

// Needs the BDD encoder and the Boolean FSM from the environment, so the check that the Boolean
// model was built has to come before they are fetched.
int CommandFsmv2Aig(TesselEnv_ptr env, int argc, char** argv) {
  StreamMgr_ptr streams = TesselEnv_streams(env);
  const char* output = nullptr;
  const char* controllables = nullptr;
  Utils_getopt_state st;
  Utils_getopt_init(&st);
  int c;
  while ((c = Utils_getopt(&st, argc, argv, "hf:c:")) != -1) {
    switch (c) {
    case 'f':
      if (output != nullptr) return Cmd_CommandUsage(env, FSMV2AIG_TEXTS);
      output = st.optarg;
      StreamMgr_print_error(streams, "%s", output);
      break;
    case 'c':
      if (controllables != nullptr) return Cmd_CommandUsage(env, FSMV2AIG_TEXTS);
      controllables = st.optarg;
      break;
    default:
      return Cmd_CommandUsage(env, FSMV2AIG_TEXTS);
    }
  }
  // -f is mandatory although the getopt string cannot say so; the check waits until the loop has
  // seen every argument.
  if (output == nullptr || st.optind != argc) return Cmd_CommandUsage(env, FSMV2AIG_TEXTS);
  if (Compile_check_if_bool_model_was_built(env, StreamMgr_get_error_stream(streams), false) != 0)
    return 1;
  // The environment hands out untyped values, so each cast must agree with the type stored under
  // its key. The controllables list is passed as one unsplit string, or null without -c.
  return Aig_functional_smv_to_aig(
      env, static_cast<BddEnc_ptr>(TesselEnv_get_value(env, ENV_BDD_ENCODER)),
      static_cast<BoolSexpFsm_ptr>(TesselEnv_get_value(env, ENV_BOOL_FSM)), output, controllables);
}

void Aig_init_cmd(TesselEnv_ptr env) {
  Cmd_CommandAddTable(env, AIG_COMMANDS);
}

void Aig_quit_cmd(TesselEnv_ptr env) {
  // Walks the rows in registration order and stops at the first name that cannot be removed.
  for (const Cmd_CommandRow& row : AIG_COMMANDS)
    if (!Cmd_CommandRemove(env, row.name)) return;
}
