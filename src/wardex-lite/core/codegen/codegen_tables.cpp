// The transition tables and the reset table of a monitor automaton, and
// their preparation for the generators; see codegen.h.
#include "wardex-lite/core/codegen/codegen.h"

#include "wardex-lite/core/rvsynth/rv.h"
#include "wardex-lite/core/rvsynth/rvFsmView.h"
#include "wardex-lite/core/rvsynth/AutomataMonitorLoc.h"

#include "tessel/core/automata/AbstractAutomaton.h"
#include "tessel/core/automata/AutomataLoc.h"
#include "tessel/core/automata/AutomataTransition.h"
#include "tessel/core/automata/Automaton.h"
#include "tessel/core/automata/labels/AutomataBddLabel.h"
#include "tessel/core/enc/bdd/BddEnc.h"
#include "tessel/core/utils/Slist.h"
#include "tessel/core/utils/StreamMgr.h"
#include "tessel/core/utils/TesselEnvServices.h"
#include "wardex-lite/core/rvsynth/rvSynth.h"

#include <algorithm>
#include <cstdlib>

// Flattens a monitor automaton into arrays that a generator can print: a sorted transition table
// per location and a list of reset locations, both indexed by location id.
// RV_MonitorTables::prepare leads the work: it counts the bits, lets RV_CodegenBits refuse what
// tables cannot hold, runs the synthesis, and then fills one table after another. A location
// without transitions gets a null table of size 0. The tables are allocated here but belong to the
// caller, and the RV_MonitorTables destructor hands them back.
std::size_t AutomataMonitorLoc_fill_table(RV_monitor_ptr monitor, RV_trans_entry** table,
                                          int /*slot*/, AutomataMonitorLoc_ptr loc,
                                          const char* obs_cube, std::size_t nbits_obs, int base) {
  AutomataLoc_ptr from = AUTOMATA_LOC(loc);
  const std::size_t count = static_cast<std::size_t>(AutomataLoc_get_transitions_count(from));
  *table = nullptr;
  if (count == 0) return 0;
  DDMgr_ptr dd = BddEnc_get_dd_manager(monitor->scope().bdd_enc);
  const RV_FsmView view = RV_fsm_view(monitor);
  TesselEnv_ptr env = EnvObject_get_environment(monitor);
  auto* entries = static_cast<RV_trans_entry*>(std::calloc(count, sizeof(RV_trans_entry)));
  std::size_t n = 0;
  Slist_ptr transitions = AutomataLoc_get_transitions(from);
  // The test against count keeps the writes inside the array allocated above.
  for (Siter i = Slist_first(transitions); !Siter_is_end(i) && n < count; i = Siter_next(i)) {
    auto* t = static_cast<AutomataTransition_ptr>(Siter_element(i));
    AutomataLoc_ptr to = AutomataTransition_get_end_location(t);
    bdd_ptr label = AutomataBddLabel_get_bdd(AUTOMATA_BDD_LABEL(AutomataTransition_get_label(t)));
    RV_trans_entry& e = entries[n++];
    // The key encodes the label either through the view's own list of observables or as masks over
    // the observable cube; base is 2, or 3 when observables may be unknown.
    e.key = view.listed
                ? RV_generate_labels_with_observables(env, dd, label, view.bits, nbits_obs, base)
                : RV_generate_labels_with_masks(dd, label, obs_cube, nbits_obs, base);
    e.width = RV_codegen_width(nbits_obs);
    // The verdict is that of the target location, so one matching entry gives both the next
    // location and its output.
    e.output = AutomataMonitorLoc_get_output(static_cast<AutomataMonitorLoc_ptr>(to));
    e.next = AutomataLoc_get_id(to);
    bdd_free(dd, label);
  }
  // Sorting by key makes the order independent of how the automaton lists its transitions.
  // Comparing with a.width is enough because all entries of a table share one width.
  std::sort(entries, entries + n, [](const RV_trans_entry& a, const RV_trans_entry& b) {
    return RV_codegen_compare_keys(a.key, b.key, a.width) < 0;
  });
  *table = entries;
  return n;
}

std::vector<int> RV_codegen_reset_table(Automaton_ptr automaton) {
  const int n = AbstractAutomaton_get_location_count(ABSTRACT_AUTOMATON(automaton));
  // Slot 0 stays 0, so the error location resets to itself. With three locations where only the
  // second lacks a reset location, the table is {0, r1, 1, r3}.
  std::vector<int> table(static_cast<std::size_t>(n) + 1, 0);
  Slist_ptr locations = AbstractAutomaton_get_location_list(ABSTRACT_AUTOMATON(automaton));
  for (Siter i = Slist_first(locations); !Siter_is_end(i); i = Siter_next(i)) {
    auto* loc = static_cast<AutomataMonitorLoc_ptr>(Siter_element(i));
    const int id = AutomataLoc_get_id(AUTOMATA_LOC(loc));
    if (id <= 0 || id > n) continue;
    AutomataMonitorLoc_ptr reset = AutomataMonitorLoc_get_reset(loc);
    table[static_cast<std::size_t>(id)] =
        reset != nullptr ? AutomataLoc_get_id(AUTOMATA_LOC(reset)) : 1;
  }
  return table;
}

// The object owns both cubes that count stored, so code that needs them for longer must copy them.
RV_CodegenBits::~RV_CodegenBits() {
  std::free(state_cube);
  std::free(obs_cube);
}

// Meant to run once per object, since the cubes it stores are released by the destructor.
void RV_CodegenBits::count(RV_monitor_ptr monitor, bdd_ptr vars_cube) {
  RV_get_number_of_bits(monitor, vars_cube, &state_cube, &nbits_all, &obs_cube, &nbits_obs);
  width_all = RV_codegen_width(nbits_all);
  width_obs = RV_codegen_width(nbits_obs);
}

bool RV_CodegenBits::tables_possible(RV_monitor_ptr monitor, bool partial) const {
  const std::string refusal =
      RV_codegen_refusal(monitor, state_cube, obs_cube, nbits_obs, partial ? 3 : 2);
  if (refusal.empty()) return true;
  // The refusal text may or may not end its own line; the newline is added only when it is
  // missing.
  const bool newline = refusal.back() == '\n';
  StreamMgr_print_error(TesselEnv_streams(EnvObject_get_environment(monitor)), "%s%s",
                        refusal.c_str(), newline ? "" : "\n");
  return false;
}

RV_MonitorTables::~RV_MonitorTables() {
  // The list is still empty when prepare gave up before the tables were assigned.
  if (!tables.empty()) RV_codegen_free_trans_table(tables.data(), sizes.data(), tables.size());
}

// Refusals come before the synthesis, so a monitor that is too large for tables costs no synthesis
// run. On false the tables must not be used.
bool RV_MonitorTables::prepare(RV_monitor_ptr m, bdd_ptr vars_cube, int level, bool hard_reset,
                               bool partial) {
  monitor = m;
  // Null is replaced before filter is computed, so a caller that passes null gets filter = false.
  if (vars_cube == nullptr) vars_cube = RV_fsm_view(m).cube;
  count(m, vars_cube);
  if (!tables_possible(m, partial)) return false;
  base = partial ? 3 : 2;
  filter = vars_cube != RV_fsm_view(m).cube;
  if (RV_synthesize(m, level, hard_reset, partial) != 0 || RV_fsm_view(m).automaton == nullptr) {
    StreamMgr_print_error(TesselEnv_streams(EnvObject_get_environment(m)),
                          "Monitor synthesis failed.\n");
    return false;
  }
  // The view is read again here because the automaton is the result of the synthesis just run.
  Automaton_ptr automaton = RV_fsm_view(m).automaton;
  I = AutomataLoc_get_id(Automaton_get_unique_init_loc(automaton));
  N = AbstractAutomaton_get_location_count(ABSTRACT_AUTOMATON(automaton));
  reset_table = N > 0 && level >= 3;
  resets = RV_codegen_reset_table(automaton);
  // One slot more than there are locations lets an id index directly, with slot 0 left for the
  // error location.
  tables.assign(N + 1, nullptr);
  sizes.assign(N + 1, 0);
  Slist_ptr list = AbstractAutomaton_get_location_list(ABSTRACT_AUTOMATON(automaton));
  for (Siter i = Slist_first(list); !Siter_is_end(i); i = Siter_next(i)) {
    auto loc = static_cast<AutomataMonitorLoc_ptr>(Siter_element(i));
    const int id = AutomataLoc_get_id(AUTOMATA_LOC(loc));
    // The ids are kept in the order of the location list, which need not be ascending.
    ids.push_back(id);
    sizes[id] = AutomataMonitorLoc_fill_table(m, &tables[id], id, loc, obs_cube, nbits_obs, base);
  }
  return true;
}
