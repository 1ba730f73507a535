// The dialogue of an interactive choice of a state: narrowing the candidates
// with constraints until they are few enough to list, then reading the
// number of an entry.
#include "tessel/core/simulate/simulateInteractive.h"

#include "tessel/core/dd/BddHeld.h"
#include "tessel/core/enc/bdd/BddEnc.h"
#include "tessel/core/fsm/bdd/BddFsm.h"
#include "tessel/core/opt/opt.h"
#include "tessel/core/simulate/SimulateDialogue.h"
#include "tessel/core/simulate/SimulateTransSet.h"
#include "tessel/core/simulate/simulate.h"
#include "tessel/core/utils/ErrorMgr.h"
#include "tessel/core/utils/StreamMgr.h"
#include "tessel/core/utils/TesselEnvServices.h"

#include <cstdio>
#include <string>

namespace {

// The transition set of one listing, destroyed on every way out.
struct TransSetHeld {
  SimulateTransSet_ptr set;
  ~TransSetHeld() { SimulateTransSet_destroy(set); }
};

// The dialogue; false when it ended without a choice.
bool choose(TesselEnv_ptr env, BddFsm_ptr fsm, bdd_ptr from_state, bdd_ptr next_set,
            bool display_all, bdd_ptr* input, bdd_ptr* state) {
  DialogueInput reader(env);
  StreamMgr_ptr streams = TesselEnv_streams(env);
  ErrorMgr_ptr errors = TesselEnv_errors(env);
  BddEnc_ptr enc = BddFsm_get_bdd_encoding(fsm);
  DDMgr_ptr dd = BddEnc_get_dd_manager(enc);

  // Kept as a double to be compared with the state count, which is a double because it can exceed
  // the integer types.
  const double limit = opt_shown_states_level(TesselEnv_options(env));
  BddHeld constraints(dd, bdd_true(dd));
  double count;
  {
    // Counted over state and frozen variables only, the same measure used after each constraint,
    // so that both counts can be held against the same limit.
    BddHeld masked(dd, BddEnc_apply_state_frozen_vars_mask_bdd(enc, next_set));
    count = BddEnc_count_states_of_bdd(enc, masked);
  }
  // No count is negative, so the first round always prints the request. After a refused line the
  // count is unchanged and only the prompt comes again; with a limit of 100, a cut from 5000 to
  // 300 states prints the request anew and one to 40 ends the loop.
  double announced = -1;
  std::string text;
  while (count > limit) {
    if (count != announced) {
      StreamMgr_print_output(streams,
                             "Too many (%.0g) future states to visualize. "
                             "Please specify further constraints: \n",
                             count);
      announced = count;
    }
    StreamMgr_print_output(streams, "> ");
    if (!reader.line(text)) return false;
    bdd_ptr parsed = nullptr;
    // A reading can fail by an error that unwinds to here or by a null result; either way the user
    // is asked again and the constraints accepted so far stay.
    if (ErrorMgr_protect(errors,
                         [&] {
                           parsed = simulate_get_constraints_from_string(env, text.c_str(), enc,
                                                                         false, false);
                         }) != 0 ||
        parsed == nullptr) {
      StreamMgr_print_error(streams, "Try again\n");
      continue;
    }
    BddHeld c(dd, parsed);
    // The three tests go from the line alone, to the line with the earlier constraints, to both
    // with the future states. An empty set in one makes the later ones empty too, so this order
    // gives the most precise message.
    if (bdd_is_false(dd, c)) {
      StreamMgr_print_error(streams,
                            "Entered constraints are equivalent to the empty set. Try again.\n");
      continue;
    }
    BddHeld both(dd, bdd_and(dd, constraints, c));
    if (bdd_is_false(dd, both)) {
      StreamMgr_print_error(streams, "Entered expression is incompatible with "
                                     "old constraints. Try again.\n");
      continue;
    }
    BddHeld restricted(dd, bdd_and(dd, next_set, both));
    restricted.reset(BddEnc_apply_state_frozen_vars_mask_bdd(enc, restricted));
    if (bdd_is_false(dd, restricted)) {
      StreamMgr_print_error(streams, "Set of future states is EMPTY: "
                                     "constraints too strong? Try again.\n");
      continue;
    }
    // Replaced only once all tests have passed, so a refused line leaves no trace in the
    // accumulated constraints.
    constraints.reset(both.release());
    count = BddEnc_count_states_of_bdd(enc, restricted);
  }

  // Computed afresh because the loop's own set is gone by now, and because the loop does not run
  // at all when the states are few from the start; constraints is then still true and the whole of
  // next_set is listed.
  BddHeld candidates(dd, bdd_and(dd, next_set, constraints));
  candidates.reset(BddEnc_apply_state_frozen_vars_mask_bdd(enc, candidates));
  TransSetHeld ts{SimulateTransSet_create(fsm, enc, from_state, candidates,
                                          BddEnc_count_states_of_bdd(enc, candidates))};
  const int last =
      SimulateTransSet_print(ts.set, !display_all, StreamMgr_get_output_ostream(streams));

  int choice = 0;
  // last is the highest number listed, so 0 means a single entry; choice is already 0 and only a
  // Return is awaited.
  if (last < 1) {
    StreamMgr_print_output(streams, "\nThere's only one available state. Press Return to Proceed.");
    if (!reader.newline()) return false;
  } else {
    StreamMgr_print_output(streams, "\nChoose a state from the above (0-%d): ", last);
    char buf[8];
    while (true) {
      if (!reader.piece(buf, sizeof buf)) return false;
      // The unsigned comparison checks both bounds at once: with last at 4, an entry of -1 turns
      // into a huge value and is refused like 5. Text that is no number fails the conversion and
      // is asked for again.
      int n = -1;
      if (std::sscanf(buf, "%d", &n) == 1 &&
          static_cast<unsigned>(n) <= static_cast<unsigned>(last)) {
        choice = n;
        break;
      }
      StreamMgr_print_output(streams, "Choose a state from the above (0-%d): ", last);
    }
  }
  StreamMgr_print_output(streams, "\nChosen state is: %d\n", choice);
  // The state comes before the input here, the reverse of this function's own parameters.
  SimulateTransSet_get_state_input_at(ts.set, choice, state, input);
  return true;
}

} // namespace

// Runs the dialogue with its own interrupt handling in force. The results are written by the
// dialogue's last step only, so one that ends early leaves both null, which callers take as no
// choice.
void simulate_choose_interactively(TesselEnv_ptr env, BddFsm_ptr fsm, bdd_ptr from_state,
                                   bdd_ptr next_set, bool display_all, bdd_ptr* input,
                                   bdd_ptr* state) {
  *input = nullptr;
  *state = nullptr;
  bool chosen;
  {
    DialogueInterrupts interrupts;
    chosen = choose(env, fsm, from_state, next_set, display_all, input, state);
  }
  // An interrupt that ended the dialogue is consumed once the previous
  // handler is back; the caller reports the missing state. What follows
  // starts on a line of its own, not after the prompt.
  if (!chosen) {
    ErrorMgr_clear_interrupt();
    StreamMgr_print_output(TesselEnv_streams(env), "\n");
  }
}
