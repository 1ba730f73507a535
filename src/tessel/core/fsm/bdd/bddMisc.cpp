// Names of the BDD-based language-emptiness algorithms and of the
// fair-transition formats, and the options forward Emerson-Lei needs.
#include "tessel/core/fsm/bdd/bdd.h"

#include "tessel/core/opt/opt.h"
#include "tessel/core/utils/StreamMgr.h"
#include "tessel/core/utils/TesselEnvServices.h"

#include <cstring>

namespace {

// Indexed by the algorithm enum's values, so the order here must follow the enum; the two lookups
// by name and number both depend on it.
const char* const kAlgorithms[] = {"EL_bwd", "EL_fwd"};
constexpr const char* OPT_OREG_JUSTICE_EMPTINESS_BDD_ALGORITHM =
    "oreg_justice_emptiness_bdd_algorithm";
// Indexed by format number; 0 has no name.
const char* const kFormats[] = {nullptr, "smv", "csv", "dot"};

// One requirement of forward Emerson-Lei: its bit, whether it holds, how
// to meet it, and its saved value.
struct Requirement {
  int bit;
  const char* unmet;
  // Tells whether the requirement is met, which is not always the option's value: for
  // counter_examples it is the negation.
  bool (*holds)(OptsHandler_ptr);
  bool (*meet)(OptsHandler_ptr);
  // Reads the raw option value for saving, so that set can later write the same value back without
  // any negation.
  bool (*get)(OptsHandler_ptr);
  void (*set)(OptsHandler_ptr, bool);
  // Selects the field of the saved record that belongs to this option, letting one loop save or
  // restore all of them.
  bool BddELFwdSavedOptions::*saved;
};

bool counter_examples_off(OptsHandler_ptr o) {
  return !opt_counter_examples(o);
}

// In restoring order: forward_search before use_reachable_states, which
// setting forward_search changes too (index 2 below).
const Requirement kRequirements[] = {
    {BDD_ELFWD_OPT_FORWARD_SEARCH,
     "Forward Emerson-Lei must be used with option forward_search enabled.\n", opt_forward_search,
     set_forward_search, opt_forward_search,
     [](OptsHandler_ptr o, bool v) { v ? set_forward_search(o) : unset_forward_search(o); },
     &BddELFwdSavedOptions::forward_search},
    {BDD_ELFWD_OPT_LTL_TABLEAU_FORWARD_SEARCH,
     "Forward Emerson-Lei must be used with option ltl_tableau_forward_search enabled.\n",
     opt_ltl_tableau_forward_search, set_ltl_tableau_forward_search, opt_ltl_tableau_forward_search,
     [](OptsHandler_ptr o, bool v) {
       v ? set_ltl_tableau_forward_search(o) : unset_ltl_tableau_forward_search(o);
     },
     &BddELFwdSavedOptions::ltl_tableau_forward_search},
    {BDD_ELFWD_OPT_USE_REACHABLE_STATES,
     "Forward Emerson-Lei must be used with option use_reachable_states enabled.\n",
     opt_use_reachable_states, set_use_reachable_states, opt_use_reachable_states,
     [](OptsHandler_ptr o, bool v) {
       v ? set_use_reachable_states(o) : unset_use_reachable_states(o);
     },
     &BddELFwdSavedOptions::use_reachable_states},
    {BDD_ELFWD_OPT_COUNTER_EXAMPLES,
     "Forward Emerson-Lei must be used with counterexamples disabled (feature not implemented "
     "yet).\n",
     counter_examples_off, unset_counter_examples, opt_counter_examples,
     [](OptsHandler_ptr o, bool v) { v ? set_counter_examples(o) : unset_counter_examples(o); },
     &BddELFwdSavedOptions::counter_examples},
};

} // namespace

const char* Bdd_BddOregJusticeEmptinessBddAlgorithmType_to_string(int algorithm) {
  switch (algorithm) {
  case BDD_OREG_JUSTICE_EMPTINESS_BDD_ALGORITHM_EL_BWD:
  case BDD_OREG_JUSTICE_EMPTINESS_BDD_ALGORITHM_EL_FWD:
    // Only the two enum values reach this index; a number such as 2 or -1 takes the default branch
    // instead of reading outside the table.
    return kAlgorithms[algorithm];
  default:
    return "Unknown";
  }
}

void Bdd_register_options(OptsHandler_ptr opts) {
  const Opts_EnumRec values[] = {{kAlgorithms[BDD_OREG_JUSTICE_EMPTINESS_BDD_ALGORITHM_EL_BWD],
                                  BDD_OREG_JUSTICE_EMPTINESS_BDD_ALGORITHM_EL_BWD},
                                 {kAlgorithms[BDD_OREG_JUSTICE_EMPTINESS_BDD_ALGORITHM_EL_FWD],
                                  BDD_OREG_JUSTICE_EMPTINESS_BDD_ALGORITHM_EL_FWD}};
  OptsHandler_set_enum_option_values(opts, OPT_OREG_JUSTICE_EMPTINESS_BDD_ALGORITHM, values, 2);
}

int Bdd_BddOregJusticeEmptinessBddAlgorithmType_from_string(const char* name) {
  // The position in the table is the enum value, so "EL_fwd" matches at i = 1 and returns 1. A
  // null name matches nothing and falls through to -1.
  for (int i = 0; i < 2; ++i)
    if (name != nullptr && std::strcmp(name, kAlgorithms[i]) == 0) return i;
  return -1;
}

void Bdd_print_available_BddOregJusticeEmptinessBddAlgorithms(FILE* file) {
  std::fprintf(file, "The available algorithms are: ");
  for (const char* a : kAlgorithms)
    std::fprintf(file, "%s ", a);
  std::fprintf(file, "\n");
}

bool Bdd_elfwd_check_options(TesselEnv_ptr env, int bits, bool print) {
  OptsHandler_ptr opts = TesselEnv_options(env);
  bool all = true;
  for (const Requirement& r : kRequirements) {
    // Skips requirements that were not selected or already hold, without stopping at the first
    // unmet one, so that each is reported. With bits 9, forward_search on and counter_examples on,
    // only the counterexample message is printed and the result is false.
    if ((bits & r.bit) == 0 || r.holds(opts)) continue;
    all = false;
    if (print) StreamMgr_print_error(TesselEnv_streams(env), "%s", r.unmet);
  }
  return all;
}

BddELFwdSavedOptions* Bdd_elfwd_check_set_and_save_options(TesselEnv_ptr env, int bits) {
  OptsHandler_ptr opts = TesselEnv_options(env);
  // The check runs only for its messages; at verbose level 0 it is skipped, and the options are
  // still saved and set below.
  if (opt_verbose_level_gt(opts, 0) && !Bdd_elfwd_check_options(env, bits, true)) {
    StreamMgr_print_error(TesselEnv_streams(env),
                          "Temporarily (un)setting options as required for forward Emerson-Lei.\n");
  }
  // Every value is saved before any is set: setting forward_search sets
  // use_reachable_states too.
  auto* saved = new BddELFwdSavedOptions;
  // Saves all four values whatever bits says, because use_reachable_states may have to be put back
  // even when its own bit is not selected.
  for (const Requirement& r : kRequirements)
    saved->*r.saved = r.get(opts);
  for (const Requirement& r : kRequirements) {
    if ((bits & r.bit) != 0) r.meet(opts);
  }
  return saved;
}

// Expects the same bits that were given when saving. A smaller set would leave some options at
// their forced values, and the record cannot be used again after this call.
void Bdd_elfwd_restore_options(TesselEnv_ptr env, int bits, BddELFwdSavedOptions* saved) {
  OptsHandler_ptr opts = TesselEnv_options(env);
  for (const Requirement& r : kRequirements) {
    if ((bits & r.bit) != 0) r.set(opts, saved->*r.saved);
  }
  // Undoes what setting forward_search did to use_reachable_states.
  if ((bits & BDD_ELFWD_OPT_FORWARD_SEARCH) != 0) {
    // Needed when bits selects forward_search alone: the loop then skips use_reachable_states,
    // although setting forward_search changed it. With both bits selected this only writes the
    // same saved value again. The index relies on the order of kRequirements.
    const Requirement& reach = kRequirements[2];
    reach.set(opts, saved->*reach.saved);
  }
  delete saved;
}

int BddFsm_trans_printer_format_from_string(const char* name) {
  // Starts at 1 because entry 0 of kFormats is null and must not reach strcmp. A null name gives
  // -1.
  for (int f = BDD_FSM_TRANS_PRINTER_SMV; f <= BDD_FSM_TRANS_PRINTER_DOT; ++f)
    if (name != nullptr && std::strcmp(name, kFormats[f]) == 0) return f;
  return -1;
}

const char* BddFsm_trans_printer_format_to_string(int format) {
  // Format 0 is refused along with numbers outside the table, so the silent format gives null like
  // any unknown one.
  if (format < BDD_FSM_TRANS_PRINTER_SMV || format > BDD_FSM_TRANS_PRINTER_DOT) return nullptr;
  return kFormats[format];
}

std::vector<int> BddFsm_trans_printer_get_avail_formats() {
  return {BDD_FSM_TRANS_PRINTER_SMV, BDD_FSM_TRANS_PRINTER_CSV, BDD_FSM_TRANS_PRINTER_DOT};
}
