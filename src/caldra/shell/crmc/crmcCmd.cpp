// The compositional-checking commands: options, the model's phase, the
// proof file, then a driver under a recovery point (an error it raises
// gives result 1); the file is closed on every path.
#include "caldra/shell/crmc/crmcCmd.h"

#include "caldra/core/crmc/Crmc.h"
#include "caldra/core/crmc/CrmcMc.h"
#include "caldra/core/crmc/ParsePGraph.h"
#include "caldra/core/crmc/ProofGraph.h"
#include "caldra/core/quorix/quorix.h"

#include "tessel/core/bmc/bmc.h"
#include "tessel/core/compile/compile.h"
#include "tessel/core/compile/symb_table/SymbTable.h"
#include "tessel/core/node/NodeType.h"
#include "tessel/core/node/node.h"
#include "tessel/core/parser/parser.h"
#include "tessel/core/utils/ErrorMgr.h"
#include "tessel/core/utils/StreamMgr.h"
#include "tessel/core/utils/TesselEnvServices.h"
#include "tessel/core/utils/utils.h"
#include "tessel/shell/cmd/cmd.h"

#include <cstdio>
#include <cstring>
#include <string>

namespace {

// Runs three commands that work on a proof file. Two of them share run_on_graph, which parses the
// file, builds a graph and either checks it or prints its problems. The third hands the open file
// to the driver together with a technique and an optional node, after checking that the model is
// ready for that technique. In each case the options and the model are checked before the file is
// opened. ProofFile owns the file outside the protected call, so it is closed after the driver
// ends or raises an error.
const Cmd_CommandTexts CHECK_GRAPH_TEXTS = {
    "Command _crmc_check_proof_graph: checks a proof graph and shows its sub-goals\n",
    "usage: _crmc_check_proof_graph [-h] -f proof-file\n"
    "     -h \tPrints the command usage.\n"
    "     -f proof-file\tReads the proof graph from the specified file.\n"};

const Cmd_CommandTexts PRINT_TEXTS = {
    "Command _crmc_print_problems: writes the sub-goals of a proof graph as models\n",
    "usage: _crmc_print_problems [-h] -f proof-file\n"
    "     -h \tPrints the command usage.\n"
    "     -v \tEnable verbosity printing.\n"
    "     -f proof-file\tReads the proof graph from the specified file.\n"
    "     -o output-file\tPrints the problems into files named\n"
    "                   \t\"output-file_<num>.smv\" where num is a unique number.\n"};

const Cmd_CommandTexts COMPOSITIONAL_TEXTS = {
    "Command check_ltlspec_compositional: checks LTL specifications over a proof graph\n",
    "usage: check_ltlspec_compositional [-h] | -f proof-file [-n node] [-t check-tecnique]\n"
    "     -h                  Prints the command usage.\n"
    "     -n node             Perform the check only for the specified node instead of "
    "checking all the nodes\n"
    "     -t check-tecnique   Use the specified tecnique to perform model checking. Valid "
    "tecniques are {bdd, bmc, smt}\n"
    "     -f proof-file       Reads the proof graph from the specified file.\n"};

// Crmc_Cmd_init registers these rows and Crmc_Cmd_quit removes them by name.
const Cmd_CommandRow crmc_commands[] = {
    {"_crmc_check_proof_graph", CommandCrmcCheckProofGraph, &CHECK_GRAPH_TEXTS, true},
    {"_crmc_print_problems", CommandCrmcPrintProblems, &PRINT_TEXTS, true},
    {"check_ltlspec_compositional", CommandCheckLtlspecCompositional, &COMPOSITIONAL_TEXTS, true},
};

// The open proof file, closed with its owner.
struct ProofFile {
  // Null until open_proof succeeds. Pass the owner by reference: a copy would close the same file
  // a second time.
  FILE* f = nullptr;
  ~ProofFile() {
    // fclose must not be given a null pointer, which is what remains here after a failed open.
    if (f != nullptr) std::fclose(f);
  }
};

// Hands the file to the caller's owner and returns true. On failure it prints the name, leaves the
// owner empty and returns false.
bool open_proof(TesselEnv_ptr env, const std::string& name, ProofFile& file) {
  file.f = std::fopen(name.c_str(), "r");
  if (file.f != nullptr) return true;
  StreamMgr_print_error(TesselEnv_streams(env), "Unable to open file \"%s\" for reading.\n",
                        name.c_str());
  return false;
}

// The commands over a parsed graph: parse, build, run the driver.
int run_on_graph(TesselEnv_ptr env, int argc, char** argv, bool print) {
  // The flag print selects the texts, the option string and, at the end, the driver.
  const Cmd_CommandTexts& texts = print ? PRINT_TEXTS : CHECK_GRAPH_TEXTS;
  std::string file_name, out;
  bool has_f = false, has_o = false, verbose = false;
  Utils_getopt_state st;
  Utils_getopt_init(&st);
  int c;
  // Only the printing form lists v and o, so those two cases serve that form alone.
  while ((c = Utils_getopt(&st, argc, argv, print ? "hvf:o:" : "hf:")) != -1) {
    switch (c) {
    case 'f':
      // A repeated -f is refused instead of letting the last one win.
      if (has_f) return Cmd_CommandUsage(env, texts);
      has_f = true;
      file_name = st.optarg;
      break;
    case 'o':
      if (has_o) return Cmd_CommandUsage(env, texts);
      has_o = true;
      out = st.optarg;
      break;
    case 'v':
      verbose = true;
      break;
    default:
      return Cmd_CommandUsage(env, texts);
    }
  }
  // Leftover words and a missing -f both end in the usage; the file is not optional.
  if (st.optind < argc || !has_f) return Cmd_CommandUsage(env, texts);
  StreamMgr_ptr streams = TesselEnv_streams(env);
  // Comes before the file is opened, so an unprepared model is reported first.
  if (Compile_check_if_flattening_was_built(env, StreamMgr_get_error_stream(streams)) != 0)
    return 1;
  // Declared outside the lambda, so the file is closed when this function returns, even if the
  // protected part was left through an error.
  ProofFile file;
  if (!open_proof(env, file_name, file)) return 1;
  // Starts as failure: the early returns inside the lambda, for a failed parse or a null graph,
  // then give 1 without setting anything.
  int result = 1;
  const int r = ErrorMgr_protect(TesselEnv_errors(env), [&] {
    // The reading object lives until the driver has returned, so it outlasts the use of the graph
    // it built. The order is fixed: parse fills it, then build makes the graph.
    ProofGraphReading reading(env);
    if (!reading.parse(file.f)) {
      StreamMgr_print_error(streams, "Failing reading file \"%s\"\n", file_name.c_str());
      return;
    }
    ProofGraph_ptr graph = reading.build();
    // Ends with result 1 and no message from here.
    if (graph == nullptr) return;
    // A null name tells the printing driver that -o was absent. The flag has_o decides this, not
    // an empty text, so the two cases stay distinct.
    result = print
                 ? Crmc_Mc_print_proof_problems(env, graph, verbose, has_o ? out.c_str() : nullptr)
                 : Crmc_Mc_check_proof_graph(env, graph);
  });
  // An error caught by ErrorMgr_protect wins over whatever result held at that moment.
  return r != 0 ? 1 : result;
}

} // namespace

int CommandCrmcCheckProofGraph(TesselEnv_ptr env, int argc, char** argv) {
  return run_on_graph(env, argc, argv, false);
}

int CommandCrmcPrintProblems(TesselEnv_ptr env, int argc, char** argv) {
  return run_on_graph(env, argc, argv, true);
}

// Needs -f; the technique defaults to bdd and the node to none. Each technique asks for its own
// kind of prepared model, and a failed check returns 1 before the file is touched.
int CommandCheckLtlspecCompositional(TesselEnv_ptr env, int argc, char** argv) {
  StreamMgr_ptr streams = TesselEnv_streams(env);
  FILE* err = StreamMgr_get_error_stream(streams);
  std::string file_name;
  bool has_f = false, has_n = false, has_t = false;
  int technique = CRMC_TECHNIQUE_BDD;
  // Nil means that no single node was selected, and the driver receives it as such.
  node_ptr node = Nil;
  Utils_getopt_state st;
  Utils_getopt_init(&st);
  int c;
  while ((c = Utils_getopt(&st, argc, argv, "ht:n:f:")) != -1) {
    switch (c) {
    case 't':
      if (has_t) return Cmd_CommandUsage(env, COMPOSITIONAL_TEXTS);
      has_t = true;
      if (std::strcmp(st.optarg, "bdd") == 0) {
        technique = CRMC_TECHNIQUE_BDD;
      } else if (std::strcmp(st.optarg, "bmc") == 0) {
        technique = CRMC_TECHNIQUE_BMC;
      } else if (std::strcmp(st.optarg, "smt") == 0) {
        technique = CRMC_TECHNIQUE_SMT;
      } else {
        // The message comes before the usage, so the user sees which part was refused.
        StreamMgr_print_error(streams, "Unknown tecnique specified!\n");
        return Cmd_CommandUsage(env, COMPOSITIONAL_TEXTS);
      }
      break;
    case 'n': {
      if (has_n) return Cmd_CommandUsage(env, COMPOSITIONAL_TEXTS);
      has_n = true;
      node_ptr parsed = Nil;
      if (Parser_ReadSimpExprFromString(env, st.optarg, &parsed) != 0 || parsed == Nil) {
        StreamMgr_print_error(streams, "Unable to parse the specified node!\n");
      } else {
        // The expression sits in the car of the parsed node. If it is wrapped in a CONTEXT node,
        // only the cdr is kept, so the driver gets the bare expression without its context.
        node = car(parsed);
        if (node != Nil && node_get_type(node) == CONTEXT) node = cdr(node);
      }
      break;
    }
    case 'f':
      if (has_f) return Cmd_CommandUsage(env, COMPOSITIONAL_TEXTS);
      has_f = true;
      file_name = st.optarg;
      break;
    default:
      return Cmd_CommandUsage(env, COMPOSITIONAL_TEXTS);
    }
  }
  if (st.optind < argc || !has_f) return Cmd_CommandUsage(env, COMPOSITIONAL_TEXTS);
  // Read once for the bdd and bmc branches, which both refuse such variables. The smt branch does
  // not look at it.
  const bool infinite = SymbTable_contains_infinite_precision_variables(TesselEnv_symb_table(env));
  const char* before = "A model must be built before invoking 'check_ltlspec_compositional'.\n";
  if (technique == CRMC_TECHNIQUE_SMT) {
    // No stream is passed here; the two messages below explain the failure and name the command
    // that prepares the model.
    if (Quorix_check_if_model_was_built(env, nullptr) != 0) {
      StreamMgr_print_error(streams, "%s", before);
      StreamMgr_print_error(streams, "Type 'go_qrx' to prepare the model\n");
      return 1;
    }
  } else if (technique == CRMC_TECHNIQUE_BMC) {
    // Tested before the model check, since preparing a model with go_bmc would not help when the
    // variables rule the technique out.
    if (infinite) {
      StreamMgr_print_error(
          streams,
          "Impossible to use SAT technologywith a model containing infinite-domain variables.\n");
      StreamMgr_print_error(streams, "Change the model or use another technique.\n");
      return 1;
    }
    if (Bmc_check_if_model_was_built(env, nullptr, false) != 0) {
      StreamMgr_print_error(streams, "%s", before);
      StreamMgr_print_error(streams, "Type 'go_bmc' to prepare the model\n");
      return 1;
    }
  } else {
    // The bdd branch keeps the same order: first whether the technique can be used at all, then
    // whether the model is built.
    if (infinite) {
      StreamMgr_print_error(streams, "Impossible to use BDD technology with a model "
                                     "containinginfinite-domain variables.\n");
      StreamMgr_print_error(streams, "Change the model or use another technique.\n");
      return 1;
    }
    if (Compile_check_if_model_was_built(env, err, false) != 0) {
      StreamMgr_print_error(streams, "%s", before);
      StreamMgr_print_error(streams, "Type 'go' to prepare the model\n");
      return 1;
    }
  }
  // As in run_on_graph, the owner is declared before the protected call so that it closes the file
  // in this scope.
  ProofFile file;
  if (!open_proof(env, file_name, file)) return 1;
  int result = 1;
  const int r = ErrorMgr_protect(TesselEnv_errors(env), [&] {
    // The driver reads the open file itself; unlike run_on_graph, no graph is built here.
    result = Crmc_Mc_check_proof_objectives(env, file.f, technique, node);
  });
  return r != 0 ? 1 : result;
}

void Crmc_Cmd_init(TesselEnv_ptr env) {
  Cmd_CommandAddTable(env, crmc_commands);
}

// Stops at the first command that cannot be removed, leaving the later rows registered; true means
// that the whole table is gone.
bool Crmc_Cmd_quit(TesselEnv_ptr env) {
  for (const Cmd_CommandRow& row : crmc_commands)
    if (!Cmd_CommandRemove(env, row.name)) return false;
  return true;
}
