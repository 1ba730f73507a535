// The transition tables and the reset table of a monitor automaton; see
// codegen.h.
#include "wardex-lite/core/codegen/codegen.h"

#include "wardex-lite/core/rvsynth/rv.h"
#include "wardex-lite/core/rvsynth/AutomataMonitorLoc.h"

#include "tessel/core/automata/AbstractAutomaton.h"
#include "tessel/core/automata/AutomataLoc.h"
#include "tessel/core/automata/AutomataTransition.h"
#include "tessel/core/automata/Automaton.h"
#include "tessel/core/automata/labels/AutomataBddLabel.h"
#include "tessel/core/enc/bdd/BddEnc.h"
#include "tessel/core/utils/Slist.h"

#include <algorithm>
#include <cstdlib>

std::size_t AutomataMonitorLoc_fill_table(RV_monitor_ptr monitor, RV_trans_entry** table,
                                          int /*slot*/, AutomataMonitorLoc_ptr loc,
                                          const char* obs_cube, std::size_t nbits_obs, int base) {
  AutomataLoc_ptr from = AUTOMATA_LOC(loc);
  const std::size_t count = static_cast<std::size_t>(AutomataLoc_get_transitions_count(from));
  *table = nullptr;
  if (count == 0) return 0;
  DDMgr_ptr dd = BddEnc_get_dd_manager(monitor->bdd_enc);
  TesselEnv_ptr env = EnvObject_get_environment(monitor);
  auto* entries = static_cast<RV_trans_entry*>(std::calloc(count, sizeof(RV_trans_entry)));
  std::size_t n = 0;
  Slist_ptr transitions = AutomataLoc_get_transitions(from);
  for (Siter i = Slist_first(transitions); !Siter_is_end(i) && n < count; i = Siter_next(i)) {
    auto* t = static_cast<AutomataTransition_ptr>(Siter_element(i));
    AutomataLoc_ptr to = AutomataTransition_get_end_location(t);
    bdd_ptr label = AutomataBddLabel_get_bdd(AUTOMATA_BDD_LABEL(AutomataTransition_get_label(t)));
    RV_trans_entry& e = entries[n++];
    e.key = monitor->obs_given
                ? RV_generate_labels_with_observables(env, dd, label, monitor->obs_bdds, nbits_obs,
                                                      base)
                : RV_generate_labels_with_masks(dd, label, obs_cube, nbits_obs, base);
    e.width = RV_codegen_width(nbits_obs);
    e.output = AutomataMonitorLoc_get_output(static_cast<AutomataMonitorLoc_ptr>(to));
    e.next = AutomataLoc_get_id(to);
    bdd_free(dd, label);
  }
  std::sort(entries, entries + n, [](const RV_trans_entry& a, const RV_trans_entry& b) {
    return RV_codegen_compare_keys(a.key, b.key, a.width) < 0;
  });
  *table = entries;
  return n;
}

std::vector<int> RV_codegen_reset_table(Automaton_ptr automaton) {
  const int n = AbstractAutomaton_get_location_count(ABSTRACT_AUTOMATON(automaton));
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
