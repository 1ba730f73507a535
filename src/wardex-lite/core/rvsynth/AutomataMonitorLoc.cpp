// Monitor locations: a BDD location with a verdict and a reset location,
// and the monitor automaton written as a dot graph.
#include "wardex-lite/core/rvsynth/AutomataMonitorLoc.h"

#include "tessel/core/automata/AutomataLoc.h"
#include "tessel/core/automata/AutomataManager.h"
#include "tessel/core/automata/Automaton.h"
#include "tessel/core/automata/automata.h"
#include "tessel/core/utils/TesselEnvServices.h"

#include <cstring>

// Adds a verdict and a reset target to a BDD location and writes a monitor automaton as a dot
// graph. Both creators end in automata_monitor_loc_init, which sets up the BDD part and then gives
// the two fields their neutral values; finalize undoes this through automata_monitor_loc_deinit
// before it frees the record. For a graph, Automata_print_monitor_dot hands each location to
// AutomataMonitorLoc_print_dot, which picks the node's shape from name, finality and verdict and
// then prints the outgoing transitions.
void AutomataMonitorLoc::finalize(void*) {
  automata_monitor_loc_deinit(this);
  delete this;
}

AutomataMonitorLoc_ptr AutomataMonitorLoc_create(bool keep_support, BddEnc_ptr enc) {
  AutomataMonitorLoc_ptr self = new AutomataMonitorLoc();
  automata_monitor_loc_init(self, AUTOMATA_LABEL_BDD, keep_support, enc);
  return self;
}

void automata_monitor_loc_init(AutomataMonitorLoc_ptr self, int label_type, bool keep_support,
                               BddEnc_ptr enc) {
  automata_bdd_loc_init(self, label_type, keep_support, enc);
  self->output = RV_Verdict::Unknown;
  self->reset = nullptr;
}

AutomataMonitorLoc_ptr AutomataMonitorLoc_create_from_manager(AutomataManager_ptr mgr) {
  return AutomataMonitorLoc_create(AutomataManager_is_keep_support_set_in_location(mgr),
                                   AutomataManager_get_bdd_enc(mgr));
}

void AutomataMonitorLoc_destroy(AutomataMonitorLoc_ptr self) {
  Object_destroy(OBJECT(self), nullptr);
}

void automata_monitor_loc_deinit(AutomataMonitorLoc_ptr self) {
  // The reset target is not owned and may be this very location, so the pointer is dropped and not
  // followed.
  self->reset = nullptr;
  automata_bdd_loc_deinit(self);
}

void AutomataMonitorLoc_set_output(AutomataMonitorLoc_ptr self, RV_Verdict output) {
  self->output = output;
}

RV_Verdict AutomataMonitorLoc_get_output(const AutomataMonitorLoc* self) {
  return self->output;
}

void AutomataMonitorLoc_set_reset(AutomataMonitorLoc_ptr self, AutomataMonitorLoc_ptr reset) {
  self->reset = reset;
}

AutomataMonitorLoc_ptr AutomataMonitorLoc_get_reset(const AutomataMonitorLoc* self) {
  return self->reset;
}

namespace {

bool named(const AutomataMonitorLoc* self, const char* name) {
  // The longest name asked for here, "Reset State", has 11 characters, so its terminator lies
  // within the 16 compared and the match is exact: "Initial 2" is not "Initial". A location
  // without a name matches nothing.
  const char* own = AutomataNamedLoc_get_name(self);
  return own != nullptr && std::strncmp(own, name, 16) == 0;
}

} // namespace

void AutomataMonitorLoc_print_dot(AutomataMonitorLoc_ptr self, TesselEnv_ptr env, FILE* file,
                                  bool with_resets) {
  if (file == nullptr) automata_error_null_output_file(TesselEnv_errors(env));
  const int id = AutomataLoc_get_id(self);
  const int reset_id = self->reset != nullptr ? AutomataLoc_get_id(self->reset) : 1;
  // The name is tested before finality, so a location with one of these names stays a plain square
  // even when it is final, and its reset id is left out whatever with_resets says.
  if (named(self, "Initial") || named(self, "Reset State")) {
    std::fprintf(file, "node%d [shape = square] [label = \"%d\"]\n", id, id);
  } else if (AutomataLoc_is_final(self)) {
    // Y stands for True alone; a final location with another verdict is drawn as N.
    const char verdict = self->output == RV_Verdict::True ? 'Y' : 'N';
    if (with_resets)
      std::fprintf(file, "node%d [peripheries = 2] [shape = %s] [label = \"%d : %c\n[%d]\"]\n", id,
                   "circle", id, verdict, reset_id);
    else
      std::fprintf(file, "node%d [peripheries = 2] [shape = %s] [label = \"%d : %c\"]\n", id,
                   "circle", id, verdict);
  } else if (with_resets) {
    std::fprintf(file, "node%d [shape = %s] [label = \"%d : ?\n[%d]\"]\n", id, "circle", id,
                 reset_id);
  } else {
    std::fprintf(file, "node%d [shape = %s] [label = \"%d : ?\"]\n", id, "circle", id);
  }
  AutomataLoc_print_dot_transitions(self, env, file);
}

void Automata_print_monitor_dot(Automaton_ptr automaton, TesselEnv_ptr env, FILE* file,
                                bool with_resets) {
  // The cast below is unchecked: each location of the automaton must have been created as an
  // AutomataMonitorLoc.
  automaton_print_dot_graph(automaton, env, file, [&](AutomataLoc_ptr loc) {
    AutomataMonitorLoc_print_dot(static_cast<AutomataMonitorLoc_ptr>(loc), env, file, with_resets);
  });
}
