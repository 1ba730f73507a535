// The compositional drivers: the two report blocks on a graph's
// well-formedness (messages on the error stream, dash lines of 74 "-"),
// then per node in node-list order the sub-goal's log, model or check.
#include "caldra/core/crmc/CrmcMc.h"

#include "caldra/core/crmc/Crmc.h"
#include "caldra/core/crmc/ParsePGraph.h"
#include "caldra/core/crmc/ProofGraph.h"

#include "tessel/core/node/contexts.h"
#include "tessel/core/node/printers/MasterPrinter.h"
#include "tessel/core/bmc/bmc.h"
#include "tessel/core/opt/opt.h"
#include "tessel/core/prob/PropDbAccessor.h"
#include "tessel/core/prob/prop/Prop.h"
#include "tessel/core/utils/Logger.h"
#include "tessel/core/utils/StreamMgr.h"
#include "tessel/core/utils/TesselEnvServices.h"

#include <string>

namespace {

const std::string kDashes = std::string(74, '-') + "\n";

void dash(TesselEnv_ptr env) {
  StreamMgr_print_error(TesselEnv_streams(env), "%s", kDashes.c_str());
}

// Prints the names in list order joined by arrows, so a list of a, b, c gives "a -> b -> c".
// Whether the first node is repeated at the end depends on the list as filled; nothing is added
// here. An empty list gives just the newline.
void print_loop(TesselEnv_ptr env, const ProofGraph_loop_list& loop) {
  StreamMgr_ptr streams = TesselEnv_streams(env);
  MasterPrinter_ptr wff = TesselEnv_wff_printer(env);
  for (std::size_t i = 0; i < loop.size(); ++i)
    StreamMgr_nprint_error(streams, wff, i == 0 ? "%N" : " -> %N", loop[i]);
  StreamMgr_print_error(streams, "\n");
}

// True when a zero-delay loop exists.
bool zero_delay_report(TesselEnv_ptr env, ProofGraph_ptr g, bool print_ok) {
  StreamMgr_ptr streams = TesselEnv_streams(env);
  ProofGraph_loop_list loop;
  // The check answers true when a loop was found, in spite of its name, and fills loop with that
  // loop's nodes. Inverting the test would report healthy graphs as broken.
  if (ProofGraph_check_no_zero_delay_loops(g, &loop)) {
    StreamMgr_print_error(streams, "The proof graph contains the following zero delay loop\n");
    print_loop(env, loop);
    return true;
  }
  if (print_ok)
    StreamMgr_print_error(streams, "The proof graph does not contain zero delay loops\n");
  return false;
}

// True when the unit-delay condition fails.
bool unit_delay_report(TesselEnv_ptr env, ProofGraph_ptr g, bool print_ok) {
  StreamMgr_ptr streams = TesselEnv_streams(env);
  ProofGraph_loop_list loop, units;
  // True here means the condition is broken, as with the zero-delay check. units receives the
  // unit-delay nodes listed at the end of the report.
  if (!ProofGraph_check_unit_delay_arcs(g, &loop, &units)) {
    if (print_ok)
      StreamMgr_print_error(streams, "The proof graph has no unit delay arcs outside of loops\n");
    return false;
  }
  // The content of loop picks the message: nodes in it mean the trouble was found along that loop,
  // which is then printed; an empty one means a unit-delay arc that lies in no loop.
  if (!loop.empty()) {
    StreamMgr_print_error(streams,
                          "The proof graph contains more than one unit delay arcs within a loop\n");
    StreamMgr_print_error(streams, "or at least one unit delay arc outside of a loop\n");
    print_loop(env, loop);
  } else {
    StreamMgr_print_error(
        streams, "The proof graph contains at least one unit delay arc outside of a loop\n");
  }
  StreamMgr_print_error(streams, "Unit delay nodes are:");
  for (node_ptr n : units)
    StreamMgr_nprint_error(streams, TesselEnv_wff_printer(env), " %N", n);
  StreamMgr_print_error(streams, "\n");
  return true;
}

// Needs a name the property database knows, as the index goes on untested. Graphs built by
// ParsePGraph2ProofGraph meet this, since it rejects an assertion without a property and adds
// nodes from assertions alone.
Prop_ptr prop_of(TesselEnv_ptr env, node_ptr id) {
  PropDbAccessor_ptr dba = TesselEnv_prop_db(env);
  return PropDbAccessor_get_prop_at_index(dba, PropDbAccessor_get_prop_name_index(dba, id));
}

} // namespace

void Crmc_BuildAndPrintProperty(TesselEnv_ptr env, Prop_ptr prop, ProofGraph_ptr graph) {
  CrmcData_destroy(CrmcData_create(env, prop, graph));
}

int Crmc_Mc_check_proof_graph(TesselEnv_ptr env, ProofGraph_ptr graph) {
  StreamMgr_ptr streams = TesselEnv_streams(env);
  dash(env);
  // ProofGraph_print writes straight to the FILE behind the error stream. Flushing first keeps the
  // dash line above the graph's text.
  StreamMgr_flush_streams(streams);
  ProofGraph_print(graph, TesselEnv_wff_printer(env), StreamMgr_get_error_stream(streams));
  dash(env);
  dash(env);
  const bool loop = zero_delay_report(env, graph, true);
  dash(env);
  dash(env);
  // The result is dropped on purpose of the contract in the header: the return value tells of
  // zero-delay loops alone. The sub-goals below are logged whatever the two reports said.
  unit_delay_report(env, graph, true);
  dash(env);
  for (ProofNode_ptr n : ProofGraph_get_nodes(graph))
    Crmc_BuildAndPrintProperty(env, prop_of(env, ProofNode_get_id(n)), graph);
  return loop ? 1 : 0;
}

int Crmc_Mc_print_proof_problems(TesselEnv_ptr env, ProofGraph_ptr graph, bool verbose,
                                 const char* output_base) {
  StreamMgr_ptr streams = TesselEnv_streams(env);
  MasterPrinter_ptr wff = TesselEnv_wff_printer(env);
  Logger_ptr logger = TesselEnv_logger(env);
  // The verbose copy of the graph goes to the logger's stream, while the reports that follow go to
  // the error stream.
  if (verbose) {
    Logger_log(logger, "%s", kDashes.c_str());
    ProofGraph_print(graph, wff, Logger_get_stream(logger));
    Logger_log(logger, "%s", kDashes.c_str());
  }
  dash(env);
  // The verdict is held back until the unit-delay report is out, so a graph with both troubles
  // shows both before the function returns 1.
  const bool loop = zero_delay_report(env, graph, true);
  dash(env);
  dash(env);
  if (unit_delay_report(env, graph, true)) {
    dash(env);
    return 1;
  }
  dash(env);
  if (loop) return 1;
  // Counts nodes from 1 in node-list order and gives both the problem number and the file name:
  // with the base "out" the second node goes to out_2.smv.
  int n = 0;
  for (ProofNode_ptr node : ProofGraph_get_nodes(graph)) {
    ++n;
    CrmcData_ptr d = CrmcData_create(env, prop_of(env, ProofNode_get_id(node)), graph);
    FILE* out = StreamMgr_get_error_stream(streams);
    FILE* file = nullptr;
    std::string name;
    // out keeps pointing at the error stream when the file can't be opened, so that sub-goal is
    // still printed there and the loop goes on to the next node.
    if (output_base != nullptr) {
      name = std::string(output_base) + "_" + std::to_string(n) + ".smv";
      file = std::fopen(name.c_str(), "w");
      if (file == nullptr)
        StreamMgr_print_error(streams, "Unable to open file \"%s\" for writing.\n", name.c_str());
      else
        out = file;
      if (verbose)
        Logger_nlog(logger, wff, "%s-- Problem number %d: %N\nGenerated into file \"%s\"\n",
                    kDashes.c_str(), n, ProofNode_get_id(node), name.c_str());
    }
    // From here on the text is written with fprintf on the raw FILE, past the StreamMgr calls, so
    // what they hold must go out first to keep the order.
    StreamMgr_flush_streams(streams);
    std::fprintf(out, "%s", kDashes.c_str());
    std::fprintf(out, "-- Problem number %d: ", n);
    print_node(wff, out, ProofNode_get_id(node));
    std::fprintf(out, "\n\n");
    CrmcData_print_smv_model_for_problem(d, out);
    std::fprintf(out, "%s", kDashes.c_str());
    std::fflush(out);
    CrmcData_destroy(d);
    // Closes just a file opened in this round; the error stream is shared and stays open.
    if (file != nullptr) std::fclose(file);
  }
  return 0;
}

int Crmc_Mc_check_proof_objectives(TesselEnv_ptr env, FILE* file, int technique, node_ptr node) {
  StreamMgr_ptr streams = TesselEnv_streams(env);
  // The reading owns the parse and the graph, so it must outlive each use of graph below. Every
  // return path frees both through its destructor.
  ProofGraphReading reading(env);
  if (!reading.parse(file)) return 1;
  ProofGraph_ptr graph = reading.build();
  if (graph == nullptr) return 1;
  // With print_ok false a well-formed graph prints nothing. The unit-delay report is still run
  // after a loop is found, so that both troubles show up in one go.
  if (zero_delay_report(env, graph, false)) {
    unit_delay_report(env, graph, false);
    return 1;
  }
  if (unit_delay_report(env, graph, false)) return 1;
  node_ptr only = Nil;
  if (node != Nil) {
    // The graph's ids went through the same normalisation with a Nil context. Without it the
    // pointer comparison in the loop could miss a node that is there.
    only = CompileFlatten_concat_contexts(env, Nil, node);
    if (!ProofGraph_is_valid_id(graph, only)) {
      StreamMgr_nprint_error(streams, TesselEnv_wff_printer(env),
                             "The proof objective \"%N\" does not exists.\n", only);
      return 1;
    }
  }
  OptsHandler_ptr opts = TesselEnv_options(env);
  for (ProofNode_ptr n : ProofGraph_get_nodes(graph)) {
    if (only != Nil && ProofNode_get_id(n) != only) continue;
    CrmcData_ptr d = CrmcData_create(env, prop_of(env, ProofNode_get_id(n)), graph);
    // Destroys the record at the end of each round, also on the continue below. As it lives inside
    // the loop, it goes before the graph it was made from.
    struct DataOwner {
      CrmcData_ptr d;
      ~DataOwner() { CrmcData_destroy(d); }
    } data{d};
    if (CrmcData_get_status(d) == CRMC_UNDEFINED)
      StreamMgr_nprint_output(
          streams, TesselEnv_wff_printer(env),
          "-- The proof objective \"%N\" is neither an invariant nor a \"G\" formula: not "
          "checked\n",
          ProofNode_get_id(n));
    // Nodes that are assumptions, already decided or otherwise without a sub-goal are passed over,
    // and the function still returns 0. Just the undefined case above gets a message.
    if (CrmcData_get_status(d) != CRMC_GENERATED) continue;
    CrmcData_set_bdd_enc(d, TesselEnv_bdd_enc(env));
    CrmcData_set_bmc_bound(d, get_bmc_pb_length(opts));
    // The encoders and the bound must be in the record before the check starts. The BDD encoder is
    // set for each technique, the BE one is fetched for BMC alone.
    if (technique == CRMC_TECHNIQUE_BMC) CrmcData_set_be_enc(d, TesselEnv_be_enc(env));
    Crmc_check_node(d, technique);
  }
  return 0;
}
