// A location of a monitor automaton: a BDD location (a set of product
// states, a name) that also carries the verdict the monitor gives on
// reaching it and the location it moves to on a reset. The code generators
// read a monitor automaton through these locations.
//
//   AutomataMonitorLoc_ptr l = AutomataMonitorLoc_create_from_manager(mgr);
//   AutomataMonitorLoc_set_output(l, RV_Verdict::True);
//   AutomataMonitorLoc_set_reset(l, initial);      // not owned
//   RV_Verdict v = AutomataMonitorLoc_get_output(l);
//
// Names used by the synthesis: "Initial" (the one initial location, its own
// reset), "State" (verdict unknown), "Final State" (true or false, final)
// and "Reset State" (a reset target, its own reset).
#pragma once

#include "tessel/core/automata/AutomataBddLoc.h"
#include "wardex-lite/core/rvsynth/rvVerdict.h"

#include <cstdio>

class Automaton;
typedef Automaton* Automaton_ptr;
class AutomataMonitorLoc;
typedef AutomataMonitorLoc* AutomataMonitorLoc_ptr;

class AutomataMonitorLoc : public AutomataBddLoc {
public:
  AutomataMonitorLoc() = default;

  void finalize(void* arg) override;

  RV_Verdict output = RV_Verdict::Unknown; // the verdict on reaching the location
  AutomataMonitorLoc_ptr reset = nullptr;  // where a reset leads, not owned
};

#define AUTOMATA_MONITOR_LOC(x) (static_cast<AutomataMonitorLoc_ptr>(x))

// Label kind BDD, no name, no states, output unknown, no reset.
AutomataMonitorLoc_ptr AutomataMonitorLoc_create(bool keep_support, BddEnc_ptr enc);
void automata_monitor_loc_init(AutomataMonitorLoc_ptr self, int label_type, bool keep_support,
                               BddEnc_ptr enc);
// Keep-support flag and BDD encoder from the manager.
AutomataMonitorLoc_ptr AutomataMonitorLoc_create_from_manager(AutomataManager_ptr mgr);
void AutomataMonitorLoc_destroy(AutomataMonitorLoc_ptr self);
// What finalize releases (the BDD location's members), without freeing the
// record.
void automata_monitor_loc_deinit(AutomataMonitorLoc_ptr self);

void AutomataMonitorLoc_set_output(AutomataMonitorLoc_ptr self, RV_Verdict output);
RV_Verdict AutomataMonitorLoc_get_output(const AutomataMonitorLoc* self);
void AutomataMonitorLoc_set_reset(AutomataMonitorLoc_ptr self, AutomataMonitorLoc_ptr reset);
// The reset location, or null when none was computed.
AutomataMonitorLoc_ptr AutomataMonitorLoc_get_reset(const AutomataMonitorLoc* self);

// The monitor automaton as a dot graph: a square for "Initial" and "Reset
// State" locations, a double circle marked Y (true) or N (false) for final
// ones, a circle marked ? for the others; with_resets adds each location's
// reset id (1, the initial location, when it has none). A null file is the
// automata package's null-output-file error.
void Automata_print_monitor_dot(Automaton_ptr automaton, TesselEnv_ptr env, FILE* file,
                                bool with_resets);
// One location and its outgoing transitions.
void AutomataMonitorLoc_print_dot(AutomataMonitorLoc_ptr self, TesselEnv_ptr env, FILE* file,
                                  bool with_resets);
