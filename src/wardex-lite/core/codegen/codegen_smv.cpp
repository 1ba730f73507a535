// The SMV and dot targets of generated monitors: the monitor automaton's
// locations and transitions as a module of the model language (location,
// reset location and verdict, with the verdicts' invariant) or as a dot
// graph.
#include "wardex-lite/core/codegen/codegen_smv.h"

#include "tessel/core/automata/AbstractAutomaton.h"
#include "tessel/core/automata/AutomataLoc.h"
#include "tessel/core/automata/AutomataTransition.h"
#include "tessel/core/automata/Automaton.h"
#include "tessel/core/automata/labels/AutomataBddLabel.h"
#include "tessel/core/dd/DDMgr.h"
#include "tessel/core/dd/dd.h"
#include "tessel/core/enc/bdd/BddEnc.h"
#include "tessel/core/node/printers/MasterPrinter.h"
#include "tessel/core/utils/Slist.h"
#include "tessel/core/utils/StreamMgr.h"
#include "tessel/core/utils/TesselEnvServices.h"
#include "wardex-lite/core/codegen/codegen.h"
#include "wardex-lite/core/codegen/codegen_c.h"
#include "wardex-lite/core/codegen/codegen_names.h"
#include "wardex-lite/core/rvsynth/AutomataMonitorLoc.h"
#include "wardex-lite/core/rvsynth/rv.h"
#include "wardex-lite/core/rvsynth/rvFsmView.h"
#include "wardex-lite/core/rvsynth/rvSynth.h"

#include "libs/dd/cudd/cudd.h"

#include <cstdio>
#include <string>
#include <vector>

namespace {

// Turns a synthesised monitor automaton into text, either an SMV module or a dot graph, and
// returns 1 when there is no automaton to print. The SMV path settles its refusals and the
// parameter names before it opens the file, then prints the module from top to bottom: parameters,
// variables, verdict defines, the optional reset step, the initial location and the moves.
// SmvWriter prints the guarded lines inside the two location cases, while the surrounding function
// supplies the case heads and the closing default. Location ids tie all sections together, with 0
// kept for an observation that matched no transition.
std::vector<AutomataMonitorLoc_ptr> locations_of(Automaton_ptr automaton) {
  std::vector<AutomataMonitorLoc_ptr> out;
  Slist_ptr list = AbstractAutomaton_get_location_list(ABSTRACT_AUTOMATON(automaton));
  for (Siter i = Slist_first(list); !Siter_is_end(i); i = Siter_next(i))
    out.push_back(static_cast<AutomataMonitorLoc_ptr>(Siter_element(i)));
  return out;
}

// A location with no reset location of its own goes back to location 1, the same fallback that
// RV_codegen_reset_table uses, so the SMV module and the tables agree on where a reset leads.
int reset_id(AutomataMonitorLoc_ptr loc) {
  AutomataMonitorLoc_ptr reset = AutomataMonitorLoc_get_reset(loc);
  return reset != nullptr ? AutomataLoc_get_id(AUTOMATA_LOC(reset)) : 1;
}

// Writes the case lines of the transitions of one location.
class SmvWriter {
public:
  // The writer keeps references to the two cubes, not copies, so the vectors passed in must
  // outlive it.
  SmvWriter(RV_monitor_ptr monitor, StreamMgr_ptr out, int level, bool partial, bool early,
            const std::vector<unsigned char>& vars_cube, const std::vector<unsigned char>& obs_cube)
      : monitor_(monitor), out_(out), level_(level), partial_(partial), early_(early),
        vars_cube_(vars_cube), obs_cube_(obs_cube), env_(EnvObject_get_environment(monitor)),
        printer_(TesselEnv_wff_printer(env_)), dd_(TesselEnv_dd(env_)) {}

  // Prints one case line per outgoing transition, for example "((_loc = 2) & a): 5;" for a move
  // from 2 to 5 on a. The initial form replaces the location test by TRUE, because inside
  // init(_loc) there is no current location to test yet.
  void case_lines(AutomataMonitorLoc_ptr loc, bool initial_form) {
    const int id = AutomataLoc_get_id(AUTOMATA_LOC(loc));
    Slist_ptr transitions = AutomataLoc_get_transitions(AUTOMATA_LOC(loc));
    for (Siter i = Slist_first(transitions); !Siter_is_end(i); i = Siter_next(i)) {
      auto* t = static_cast<AutomataTransition_ptr>(Siter_element(i));
      const int to = AutomataLoc_get_id(AutomataTransition_get_end_location(t));
      AutomataLabel_ptr label = AutomataTransition_get_label(t);
      if (initial_form)
        StreamMgr_print_output(out_, "    (TRUE");
      else
        StreamMgr_print_output(out_, level_ >= 3 ? "    ((_rloc = %d)" : "    ((_loc = %d)", id);
      // With early verdicts the first state has taken the first observation
      // already, so each later move reads the observation of the next state.
      const bool ahead = early_ && !initial_form;
      // A two-valued label is printed as its own expression; a partial one is spelled out variable
      // by variable, since an observable may also be unknown there.
      if (!partial_) {
        StreamMgr_nprint_output(out_, printer_, ahead ? " & next(%N)" : " & %N",
                                AutomataLabel_get_expr(label));
      } else {
        // The next( ) wraps the whole conjunction, so the leading " & " has to stand outside it;
        // partial_terms is therefore told to print its own only when nothing is wrapped.
        if (ahead) StreamMgr_print_output(out_, " & next(");
        partial_terms(AUTOMATA_BDD_LABEL(label), initial_form ? vars_cube_ : obs_cube_, !ahead);
        if (ahead) StreamMgr_print_output(out_, ")");
      }
      StreamMgr_print_output(out_, "): %d;\n", to);
    }
  }

private:
  // One term per variable of the cube read: the label's value of the i-th
  // such variable, named by the i-th observable name.
  void partial_terms(AutomataBddLabel_ptr label, const std::vector<unsigned char>& cube,
                     bool lead) {
    // The label hands out a BDD that has to be given back, hence the bdd_free once the cube has
    // been picked.
    bdd_ptr b = AutomataBddLabel_get_bdd(label);
    // CUDD writes one character per variable index: 0, 1, or 2 for a variable the cube leaves
    // open. Starting from 2 makes an unset entry read as unknown.
    std::vector<char> picked(cube.size(), 2);
    Cudd_bddPickOneCube(DDMgr_get_dd_manager(dd_), b, picked.data());
    bdd_free(dd_, b);
    if (lead) StreamMgr_print_output(out_, " & ");
    size_t k = 0;
    for (size_t index = 0; index < cube.size(); ++index) {
      // A 2 in the cube marks a variable outside it. Names are counted by k and not by index: with
      // cube {1, 2, 1} and picked {1, 2, 2}, index 0 gives "(a = true   )", index 1 is skipped,
      // and index 2 takes the second name and gives "(b = unknown)".
      if (cube[index] == 2) continue;
      const std::vector<node_ptr>& names = RV_fsm_view(monitor_).names;
      // Running out of names ends the terms, which keeps names[k] within bounds.
      if (k >= names.size()) break;
      node_ptr name = names[k];
      const char* fmt = picked[index] == 1   ? "(%N = true   )"
                        : picked[index] == 0 ? "(%N = false  )"
                                             : "(%N = unknown)";
      if (k > 0) StreamMgr_print_output(out_, " & ");
      StreamMgr_nprint_output(out_, printer_, fmt, name);
      ++k;
    }
  }

  RV_monitor_ptr monitor_;
  StreamMgr_ptr out_;
  int level_;
  bool partial_;
  bool early_;
  const std::vector<unsigned char>& vars_cube_;
  const std::vector<unsigned char>& obs_cube_;
  TesselEnv_ptr env_;
  MasterPrinter_ptr printer_;
  DDMgr_ptr dd_;
};

// "(_loc = %d) | " per location of the output, six to a line, then FALSE.
void write_verdict_define(StreamMgr_ptr out, const char* head,
                          const std::vector<AutomataMonitorLoc_ptr>& locs, RV_Verdict output) {
  StreamMgr_print_output(out, "%s", head);
  int items = 0;
  for (AutomataMonitorLoc_ptr loc : locs) {
    if (AutomataMonitorLoc_get_output(loc) != output) continue;
    StreamMgr_print_output(out, "(_loc = %d) | ", AutomataLoc_get_id(AUTOMATA_LOC(loc)));
    if (++items % 6 == 0) StreamMgr_print_output(out, "\n               ");
  }
  // The closing FALSE completes the last " | " and also gives a verdict without locations a valid
  // body. Locations 2 and 5 yield "((_loc = 2) | (_loc = 5) | FALSE)", none yields "(FALSE)".
  StreamMgr_print_output(out, "FALSE);\n");
}

} // namespace

// Prints an automaton that must already exist; unlike RV_MonitorTables::prepare, it does not run
// the synthesis. The level should be the one used for the synthesis, as it decides whether resets
// appear in the text.
int RV_generate_smv_code(RV_monitor_ptr monitor, const char* directory, const char* name, int level,
                         bool partial, bool early, bdd_ptr vars_cube) {
  if (level == 3 && early) return 1;
  Automaton_ptr automaton = RV_fsm_view(monitor).automaton;
  if (automaton == nullptr) return 1;
  TesselEnv_ptr env = EnvObject_get_environment(monitor);
  RV_CodegenBits bits;
  // The count fills the cubes that tables_possible and the two copies below read, so it has to
  // come first.
  bits.count(monitor, vars_cube);
  if (!bits.tables_possible(monitor, partial)) return 1;
  DDMgr_ptr dd = TesselEnv_dd(env);
  const size_t size = static_cast<size_t>(dd_get_size(dd));
  // These copies hold one entry per BDD variable, which lets the vector size serve as the variable
  // count from here on.
  const std::vector<unsigned char> vars(bits.state_cube, bits.state_cube + size);
  const std::vector<unsigned char> obs(bits.obs_cube, bits.obs_cube + size);
  // The parameters are the variables of the cube by index, named as the
  // model names them: each must be a plain identifier to name a parameter.
  std::vector<std::string> params;
  for (size_t index = 0; index < vars.size(); ++index) {
    if (vars[index] == 2) continue;
    params.push_back(RV_codegen_node_text(
        TesselEnv_wff_printer(env),
        BddEnc_get_var_name_from_index(monitor->scope().bdd_enc, static_cast<int>(index))));
    if (!RV_codegen_is_identifier(params.back())) {
      StreamMgr_print_error(TesselEnv_streams(env),
                            "Error: the SMV monitor's parameters are named after the observable "
                            "variables, and \"%s\" cannot name a parameter.\n",
                            params.back().c_str());
      return 1;
    }
  }
  const std::string path = RV_codegen_file_name(directory, name, "smv");
  FILE* file = std::fopen(path.c_str(), "w");
  if (file == nullptr) return 1;

  StreamMgr_ptr out = StreamMgr_create();
  StreamMgr_set_output_stream(out, file);

  // 1. The module and its parameters: the variables of the cube by index.
  StreamMgr_print_output(out, "MODULE %s (", name);
  for (size_t i = 0; i < params.size(); ++i)
    StreamMgr_print_output(out, i == 0 ? "%s" : ", %s", params[i].c_str());
  // _reset comes last in the parameter list, so an instance passes the observables in index order
  // and then the reset: "MODULE mon (a, b, _reset)".
  if (level >= 3)
    StreamMgr_print_output(out, ", %s)\n", "_reset");
  else
    StreamMgr_print_output(out, ")\n");

  const std::vector<AutomataMonitorLoc_ptr> locs = locations_of(automaton);
  const int count = AbstractAutomaton_get_location_count(ABSTRACT_AUTOMATON(automaton));

  // 2. Variables.
  StreamMgr_print_output(out, "\nVAR\n");
  // The range has one value more than there are locations: three locations give 0 .. 3, where 0 is
  // the error location and the ids are expected to lie in 1 .. 3.
  StreamMgr_print_output(out, "  _loc     : 0 .. %d;\n", count);
  if (level >= 3) StreamMgr_print_output(out, "  _rloc    : 0 .. %d;\n", count);
  StreamMgr_print_output(out, "  _out     : { true, false, unknown, error };\n");

  // 3. Verdicts.
  StreamMgr_print_output(out, "\nDEFINE\n");
  write_verdict_define(out, "  _true    := (", locs, RV_Verdict::True);
  write_verdict_define(out, "  _false   := (", locs, RV_Verdict::False);
  write_verdict_define(out, "  _unknown := (", locs, RV_Verdict::Unknown);
  // The verdict defines look at _loc and not at _rloc, so _out reports the location reached before
  // a reset of the same step takes effect.
  StreamMgr_print_output(out, "  _error   := (_loc = 0);\n");
  StreamMgr_print_output(out, "  _valid   := _true | _false | _unknown;\n");
  StreamMgr_print_output(out, "  _concl   := _true | _false;\n");

  // 4. The output.
  StreamMgr_print_output(out, "\nASSIGN\n");
  StreamMgr_print_output(out, "  _out := case\n");
  StreamMgr_print_output(out, "    _true : true; _false : false; _unknown : unknown;");
  StreamMgr_print_output(out, " TRUE : error;\n");
  StreamMgr_print_output(out, "  esac;\n\n");

  // 5. Resets.
  if (level >= 3) {
    StreamMgr_print_output(out, "  _rloc := _reset ? case\n");
    StreamMgr_print_output(out, "    ");
    int items = 0;
    for (AutomataMonitorLoc_ptr loc : locs) {
      StreamMgr_print_output(out, "(_loc = %d) : %d; ", AutomataLoc_get_id(AUTOMATA_LOC(loc)),
                             reset_id(loc));
      if (++items % 5 == 0) StreamMgr_print_output(out, "\n    ");
    }
    // The default keeps location 0 at 0, so a reset does not lead out of the error location.
    StreamMgr_print_output(out, "TRUE : 0;\n");
    StreamMgr_print_output(out, "  esac : _loc;\n\n");
  }

  SmvWriter writer(monitor, out, level, partial, early, vars, obs);
  AutomataMonitorLoc_ptr initial =
      static_cast<AutomataMonitorLoc_ptr>(Automaton_get_unique_init_loc(automaton));

  // 6. The initial location.
  if (early) {
    StreamMgr_print_output(out, "  init(_loc) := case\n");
    writer.case_lines(initial, true);
    // A first observation that fits no transition of the initial location starts the module in the
    // error location.
    StreamMgr_print_output(out, "    TRUE : 0;\n");
    StreamMgr_print_output(out, "  esac;\n\n");
  } else {
    StreamMgr_print_output(out, "  init(_loc) := %d;\n", AutomataLoc_get_id(AUTOMATA_LOC(initial)));
  }

  // 7. The transitions.
  StreamMgr_print_output(out, "  next(_loc) := case\n");
  for (AutomataMonitorLoc_ptr loc : locs)
    if (!(early && loc == initial)) writer.case_lines(loc, false);
  // SMV takes the first branch whose condition holds, so this default must stay last; placed
  // earlier it would hide the transitions below it.
  StreamMgr_print_output(out, "    TRUE : 0;\n");
  StreamMgr_print_output(out, "  esac;\n\n");

  // 8. Exactly one verdict holds.
  if (!early) {
    StreamMgr_print_output(out, "INVARSPEC\n");
    StreamMgr_print_output(out, "  count(_true, _false, _unknown, _error) = 1;\n");
  }
  // The stream lets go of the file before it is destroyed, and the file is then flushed and closed
  // here, where it was opened.
  StreamMgr_reset_output_stream(out);
  StreamMgr_destroy(out);
  std::fflush(file);
  std::fclose(file);
  return 0;
}

// The automaton is looked up before the file is opened, so a monitor that has not been synthesised
// leaves no dot file behind.
int RV_generate_dot_code(RV_monitor_ptr monitor, const char* directory, const char* name,
                         int level) {
  TesselEnv_ptr env = EnvObject_get_environment(monitor);
  Automaton_ptr automaton = RV_fsm_view(monitor).automaton;
  if (automaton == nullptr) return 1;
  FILE* file = RV_codegen_open_for_writing(TesselEnv_streams(env),
                                           RV_codegen_file_name(directory, name, "dot"));
  if (file == nullptr) return 1;
  Automata_print_monitor_dot(automaton, env, file, level == 3);
  std::fclose(file);
  return 0;
}
