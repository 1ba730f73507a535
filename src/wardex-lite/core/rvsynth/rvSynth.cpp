// Synthesis of a monitor's explicit automaton: the belief automaton of each
// side, explored from the initial belief (and from every reset belief the
// monitor automaton asks for), and their product, the monitor automaton.
#include "wardex-lite/core/rvsynth/rvSynth.h"

#include "wardex-lite/core/rvsynth/rvFsm_private.h"

#include "tessel/core/automata/AutomataTransition.h"
#include "tessel/core/automata/Automaton.h"
#include "tessel/core/automata/labels/AutomataBddLabel.h"
#include "tessel/core/automata/utils/AutomataLocCoupleHash.h"
#include "tessel/core/compile/symb_table/SymbTable.h"
#include "tessel/core/enc/bdd/BddEnc.h"
#include "tessel/core/fsm/bdd/BddFsm.h"
#include "tessel/core/node/NodeList.h"
#include "tessel/core/opt/opt.h"
#include "tessel/core/trans/bdd/BddTrans.h"
#include "tessel/core/utils/Logger.h"
#include "tessel/core/utils/TesselEnvServices.h"
#include "wardex-lite/core/rvsynth/AutomataMonitorLoc.h"

#include <deque>
#include <unordered_map>
#include <utility>

namespace {

// Reads through bdd_enc, which must not be null; RV_monitor_reset_automata tests it before coming
// here.
DDMgr_ptr dd_of(RV_fsm_monitor_ptr self) {
  return BddEnc_get_dd_manager(self->bdd_enc);
}

bool verbose_gt(RV_fsm_monitor_ptr self, int level) {
  return opt_verbose_level_gt(TesselEnv_options(self->environment), level);
}

void log_bdd(RV_fsm_monitor_ptr self, const char* format, bdd_ptr b) {
  Logger_nlog(TesselEnv_logger(self->environment), TesselEnv_wff_printer(self->environment), format,
              BddEnc_bdd_to_expr(self->bdd_enc, b));
}

// One side of the monitor while its belief automaton is built.
struct Side {
  BddFsm_ptr fsm;
  Automaton_ptr automaton;
  // Both maps are references into the monitor, so a copied or rebuilt Side still shares every
  // location found so far.
  RV_loc_hash& states; // "State" locations
  RV_loc_hash& resets; // "Initial" and "Reset State" locations
};

// Only makes the location. The caller still has to add it to an automaton and enter it in a hash,
// or later lookups will not find it.
AutomataBddLoc_ptr new_belief_location(RV_fsm_monitor_ptr self, const char* name, bdd_ptr states) {
  AutomataBddLoc_ptr loc = AutomataBddLoc_create_from_manager(self->automata_mgr);
  AutomataNamedLoc_set_name(loc, name);
  AutomataBddLoc_set_states(loc, states);
  return loc;
}

// The key holds its own reference, released in RV_monitor_reset_automata. The set must not be in
// the hash yet: emplace would keep the old entry and the duplicated reference would have no owner.
void enter(RV_loc_hash& hash, bdd_ptr states, AutomataBddLoc_ptr loc) {
  hash.emplace(bdd_dup(states), loc);
}

// Adds a transition for every split of set, from the location of from in
// source to a "State" location of side.
void add_splits(RV_fsm_monitor_ptr self, Side& side, RV_loc_hash& source, bdd_ptr from, bdd_ptr set,
                std::vector<bdd_ptr>& stack, bool partial) {
  // The splits can be freed right after the loop because RV_update_automata_with_state duplicates
  // the state sets it keeps in the hash and on the stack.
  std::vector<RV_obs_split> splits = RV_split_state_set_old(self, set, partial);
  for (const RV_obs_split& split : splits)
    RV_update_automata_with_state(self, side.automaton, side.states, source, split, stack, from);
  RV_free_splits(self, splits);
}

// The cube of the model's input variables; true when it has none.
bdd_ptr model_inputs_cube(RV_fsm_monitor_ptr self) {
  // explore uses the cube mainly as a test: a true cube means there are no inputs to pair with the
  // states. The caller frees the returned reference.
  Set_t inputs = Set_MakeEmpty();
  for (ListIter_ptr it = NodeList_get_first_iter(self->model_vars); !ListIter_is_end(it);
       it = ListIter_get_next(it)) {
    node_ptr var = NodeList_get_elem_at(self->model_vars, it);
    if (SymbTable_is_symbol_input_var(self->symb_table, var)) inputs = Set_AddMember(inputs, var);
  }
  bdd_ptr cube = BddEnc_get_vars_cube(self->bdd_enc, inputs, BDD_ENC_INPUT);
  Set_ReleaseSet(inputs);
  return cube;
}

// The splits of the successors of from: each observation with the states
// it leaves, as a heartbeat after from leaves them. A heartbeat reads the
// inputs of an observation as those of the transition that leaves the
// observed state: with inputs, the splits are of the successors paired
// with the inputs of a transition to a fair state, and keep them.
std::vector<RV_obs_split> split_successors(RV_fsm_monitor_ptr self, BddFsm_ptr fsm, bdd_ptr from,
                                           bdd_ptr inputs, bool partial) {
  DDMgr_ptr dd = dd_of(self);
  // The image is a new reference. When the model has inputs it is replaced by the pairs, and the
  // plain image is freed first so that one reference remains to release.
  bdd_ptr image = RV_fwd_image_core(nullptr, fsm, from, nullptr);
  if (!bdd_is_true(dd, inputs)) {
    bdd_ptr pairs = RV_with_fair_successor(self, fsm, image);
    bdd_free(dd, image);
    image = pairs;
  }
  std::vector<RV_obs_split> splits = RV_split_state_set_old(self, image, partial);
  bdd_free(dd, image);
  return splits;
}

// The reset location of set (made when new), with everything reachable
// from it explored into the side's belief automaton.
AutomataBddLoc_ptr explore(RV_fsm_monitor_ptr self, Side& side, bdd_ptr set,
                           std::vector<bdd_ptr>& stack, bool partial) {
  AutomataBddLoc_ptr loc = nullptr;
  // The initial belief is already entered when belief_automaton calls, so its "Initial" location
  // is found and reused; reset_couple calls only for a set it did not find.
  auto found = side.resets.find(set);
  if (found != side.resets.end()) {
    loc = found->second;
  } else {
    loc = new_belief_location(self, "Reset State", set);
    AbstractAutomaton_add_location(side.automaton, loc);
    enter(side.resets, set, loc);
  }
  DDMgr_ptr dd = dd_of(self);
  bdd_ptr inputs = model_inputs_cube(self);
  if (bdd_is_true(dd, inputs)) {
    // The first observation after a reset is of the present state, so set itself is split here and
    // no image is taken. The loop below does take the image, since there a step has passed.
    add_splits(self, side, side.resets, set, set, stack, partial);
  } else {
    // The pairs are what gets split, but the source is still looked up under set, the key that was
    // entered in resets; the pairs themselves are not a key there.
    bdd_ptr pairs = RV_with_fair_successor(self, side.fsm, set);
    add_splits(self, side, side.resets, set, pairs, stack, partial);
    bdd_free(dd, pairs);
  }
  // Ends because a belief is pushed only when its location is new, and a finite model has finitely
  // many state sets. Beliefs known from an earlier call are linked to but not expanded again, so
  // exploring a reset adds only what it newly reaches.
  while (!stack.empty()) {
    // The stack owns a reference to each set on it. Popping hands it to from, which must stay
    // alive until its splits are added, as it is the key of the source location.
    bdd_ptr from = stack.back();
    stack.pop_back();
    std::vector<RV_obs_split> splits = split_successors(self, side.fsm, from, inputs, partial);
    for (const RV_obs_split& split : splits)
      RV_update_automata_with_state(self, side.automaton, side.states, side.states, split, stack,
                                    from);
    RV_free_splits(self, splits);
    bdd_free(dd, from);
  }
  bdd_free(dd, inputs);
  return loc;
}

// side is a copy, so the new automaton is known to the caller only through the return value, while
// the locations land in the monitor's own maps.
Automaton_ptr belief_automaton(RV_fsm_monitor_ptr self, Side side, bool partial) {
  side.automaton = Automaton_create();
  bdd_ptr initial = RV_initial_core(self, side.fsm, true);
  // The helper receives the address and may replace the set, so the location and the hash key are
  // made only afterwards.
  RV_initial_reset_helper(self, &initial);
  AutomataBddLoc_ptr loc = new_belief_location(self, "Initial", initial);
  AbstractAutomaton_add_location(side.automaton, loc);
  AbstractAutomaton_add_initial_location(side.automaton, loc);
  // Entered among the resets so that explore finds it, and so that a later reset leading back to
  // the initial belief reuses this location.
  enter(side.resets, initial, loc);
  std::vector<bdd_ptr> stack;
  explore(self, side, initial, stack, partial);
  bdd_free(dd_of(self), initial);
  return side.automaton;
}

// ---- The product ------------------------------------------------------------------

typedef std::pair<AutomataBddLoc_ptr, AutomataBddLoc_ptr> Couple;

struct Product {
  RV_fsm_monitor_ptr self;
  // Below 2, locations with a verdict are not expanded. From 2 on they are. At 3 locations also
  // get a separate reset location, and at 4 the reset is folded into their outgoing transitions.
  int level;
  bool hard;
  bool partial;
  // Maps a pair of belief locations to its monitor location, so a pair reached along several paths
  // is built once.
  AutomataLocCoupleHash_ptr couples;
  Automaton_ptr automaton;
  // A real location and not null, so that a pair with a missing side can be a key in couples like
  // any other.
  AutomataBddLoc_ptr sink; // stands for a side without location
  std::deque<std::pair<AutomataMonitorLoc_ptr, Couple>> work;
};

// Null states count as the empty belief, so RV_reset_core gets a BDD for both sides. reset_couple
// frees the result.
bdd_ptr states_of(RV_fsm_monitor_ptr self, AutomataBddLoc_ptr loc) {
  bdd_ptr states = AutomataBddLoc_get_states(loc);
  return states != nullptr ? states : bdd_false(dd_of(self));
}

// The couple of reset locations of (a, b) and its verdict.
Couple reset_couple(Product& p, const Couple& from, RV_Verdict* verdict) {
  RV_fsm_monitor_ptr self = p.self;
  DDMgr_ptr dd = dd_of(self);
  bdd_ptr sa = states_of(self, from.first);
  bdd_ptr sb = states_of(self, from.second);
  bdd_ptr ra = nullptr;
  bdd_ptr rb = nullptr;
  // Both sides are reset in one call, from both beliefs. The results are owned here and freed at
  // the end with the two inputs.
  RV_reset_core(self, p.hard, sa, sb, &ra, &rb);
  if (verbose_gt(self, 1)) {
    Logger_nlog(TesselEnv_logger(self->environment), TesselEnv_wff_printer(self->environment),
                "Processing resets from %N / %N\n", BddEnc_bdd_to_expr(self->bdd_enc, sa),
                BddEnc_bdd_to_expr(self->bdd_enc, sb));
    Logger_nlog(TesselEnv_logger(self->environment), TesselEnv_wff_printer(self->environment),
                "to %N / %N\n", BddEnc_bdd_to_expr(self->bdd_enc, ra),
                BddEnc_bdd_to_expr(self->bdd_enc, rb));
  }
  // Rebuilt on each call, but bound to the monitor's maps and belief automata, so a reset location
  // explored here is found by the next call. Both belief automata must therefore be stored in the
  // monitor before the product is built.
  Side sides[] = {{self->fsm_pos, self->automaton_pos, self->locs_pos, self->reset_locs_pos},
                  {self->fsm_neg, self->automaton_neg, self->locs_neg, self->reset_locs_neg}};
  bdd_ptr resets[] = {ra, rb};
  // A side whose reset belief is empty keeps the sink, and the verdict is then read from which
  // sides moved off it.
  AutomataBddLoc_ptr locs[] = {p.sink, p.sink};
  for (int side = 0; side < 2; ++side) {
    if (bdd_is_false(dd, resets[side])) continue;
    auto found = sides[side].resets.find(resets[side]);
    if (found != sides[side].resets.end()) {
      locs[side] = found->second;
    } else {
      std::vector<bdd_ptr> stack;
      // This extends the belief automaton while the product is under construction: the new
      // locations get their transitions now, before collect_labels asks for them.
      locs[side] = explore(self, sides[side], resets[side], stack, p.partial);
    }
  }
  *verdict = RV_verdict_of(locs[0] != p.sink, locs[1] != p.sink);
  for (bdd_ptr b : {sa, sb, ra, rb})
    bdd_free(dd, b);
  return {locs[0], locs[1]};
}

// Does not enter the location in couples; the caller does, under the pair it stands for. The count
// of final locations is kept here and set back to zero in RV_monitor_reset_automata.
AutomataMonitorLoc_ptr new_monitor_location(Product& p, const char* name, RV_Verdict output,
                                            bool final) {
  AutomataMonitorLoc_ptr loc = AutomataMonitorLoc_create_from_manager(p.self->automata_mgr);
  AutomataNamedLoc_set_name(loc, name);
  AutomataMonitorLoc_set_output(loc, output);
  if (final) {
    AutomataLoc_set_final(loc, true);
    ++p.self->final_location_count;
  }
  AbstractAutomaton_add_location(p.automaton, loc);
  return loc;
}

// Where a label leads on each side; the sink where it does not.
struct Targets {
  bdd_ptr label; // a transition's label, not owned
  AutomataBddLoc_ptr pos;
  AutomataBddLoc_ptr neg;
};

// The labels of a's transitions, then those of b's that a has not, each
// with its targets on both sides. The BDDs are new references.
std::vector<Targets> collect_labels(Product& p, const Couple& couple) {
  std::vector<Targets> labels;
  // Keyed by pointer: BDDs of one manager are canonical, so equal labels are the same node. If
  // only the positive side has label o, its entry is {o, target, sink}; if the negative side has o
  // too, the sink is replaced by that side's target.
  std::unordered_map<bdd_ptr, std::size_t> index;
  for (int side = 0; side < 2; ++side) {
    AutomataBddLoc_ptr loc = side == 0 ? couple.first : couple.second;
    // The sink has no transitions to follow, so labels come from the other side alone.
    if (loc == p.sink) continue;
    Slist_ptr transitions = AutomataLoc_get_transitions(loc);
    for (Siter it = Slist_first(transitions); !Siter_is_end(it); it = Siter_next(it)) {
      AutomataTransition_ptr t = static_cast<AutomataTransition_ptr>(Siter_element(it));
      bdd_ptr label = AutomataBddLabel_get_bdd(
          static_cast<AutomataBddLabel_ptr>(AutomataTransition_get_label(t)));
      AutomataBddLoc_ptr target =
          static_cast<AutomataBddLoc_ptr>(AutomataTransition_get_end_location(t));
      auto found = index.find(label);
      if (found == index.end()) {
        index.emplace(label, labels.size());
        labels.push_back({label, side == 0 ? target : p.sink, side == 0 ? p.sink : target});
      } else {
        (side == 0 ? labels[found->second].pos : labels[found->second].neg) = target;
        // The entry already holds one reference to this label, which process frees after use; the
        // second one is released here.
        bdd_free(dd_of(p.self), label);
      }
    }
  }
  return labels;
}

void process(Product& p, AutomataMonitorLoc_ptr loc, Couple couple) {
  RV_fsm_monitor_ptr self = p.self;
  // The couple is exchanged before the labels are collected, so the transitions leave from the
  // reset beliefs, while loc stays filed under its original couple. The initial location already
  // has a reset, itself, and so skips this.
  if (p.level == 4 && AutomataMonitorLoc_get_reset(loc) == nullptr) {
    RV_Verdict unused = RV_Verdict::Unknown;
    couple = reset_couple(p, couple, &unused);
    // The location's transitions already follow a soft reset, so a reset
    // asked for before the step leaves the monitor where it is.
    AutomataMonitorLoc_set_reset(loc, loc);
  }
  std::vector<Targets> labels = collect_labels(p, couple);
  for (const Targets& t : labels) {
    AutomataMonitorLoc_ptr target =
        static_cast<AutomataMonitorLoc_ptr>(AutomataLocCoupleHash_find(p.couples, t.pos, t.neg));
    if (target == nullptr) {
      // Each label comes from a transition of at least one side, so at most one of the two targets
      // is the sink. A sink on the negative side gives True, one on the positive side False.
      const bool both = t.pos != p.sink && t.neg != p.sink;
      if (both) {
        target = new_monitor_location(p, "State", RV_Verdict::Unknown, false);
      } else {
        target = new_monitor_location(p, "Final State",
                                      t.neg == p.sink ? RV_Verdict::True : RV_Verdict::False, true);
      }
      // Inserted at once, even when the location is not queued, so that the next label leading to
      // this pair finds it and no second location is made.
      AutomataLocCoupleHash_insert(p.couples, t.pos, t.neg, target);
      // Pushed to the front, so the newest location is expanded next. At level 1 a "Final State"
      // is left out and keeps no outgoing transitions.
      if (both || p.level >= 2) p.work.push_front({target, {t.pos, t.neg}});
    }
    AutomataLoc_create_transition(loc, target,
                                  AutomataBddLabel_create_from_bdd(self->bdd_enc, t.label),
                                  TesselEnv_errors(self->environment));
    bdd_free(dd_of(self), t.label);
  }
  // Runs after the transitions, which at this level must leave from the location's own couple and
  // not from the reset one.
  if (p.level == 3 && AutomataMonitorLoc_get_reset(loc) == nullptr) {
    if (verbose_gt(self, 1))
      Logger_log(TesselEnv_logger(self->environment),
                 "Computing reset location for location %d...\n", AutomataLoc_get_id(loc));
    RV_Verdict verdict = RV_Verdict::Unknown;
    const Couple reset = reset_couple(p, couple, &verdict);
    // A reset may lead to a couple that already has a location, such as the initial one; that
    // location is then shared whatever its name.
    AutomataMonitorLoc_ptr target = static_cast<AutomataMonitorLoc_ptr>(
        AutomataLocCoupleHash_find(p.couples, reset.first, reset.second));
    if (target == nullptr) {
      target = new_monitor_location(p, "Reset State", verdict,
                                    verdict == RV_Verdict::True || verdict == RV_Verdict::False);
      // A reset location is its own reset. Setting this before it is queued also keeps process
      // from computing another reset for it.
      AutomataMonitorLoc_set_reset(target, target);
      AutomataLocCoupleHash_insert(p.couples, reset.first, reset.second, target);
      // Goes to the back, so the locations already waiting are expanded first.
      p.work.push_back({target, reset});
    }
    AutomataMonitorLoc_set_reset(loc, target);
  }
}

} // namespace

// Exponent 0 gives 1, and lpow(3, 4) is 81. The result is exact while it fits 64 bits, for base 3
// up to exponent 40; beyond that the unsigned product wraps.
std::uint64_t lpow(std::uint64_t base, unsigned exponent) {
  std::uint64_t r = 1;
  for (unsigned i = 0; i < exponent; ++i)
    r *= base;
  return r;
}

// Each split owns both of its BDDs. Clearing the vector leaves no stale pointers, so a second call
// does nothing.
void RV_free_splits(RV_fsm_monitor_ptr monitor, std::vector<RV_obs_split>& splits) {
  DDMgr_ptr dd = dd_of(monitor);
  for (RV_obs_split& s : splits) {
    bdd_free(dd, s.observation);
    bdd_free(dd, s.states);
  }
  splits.clear();
}

// The caller owns the BDDs of the result and gives them back with RV_free_splits. Without partial
// the splits are disjoint; with partial they may overlap.
std::vector<RV_obs_split> RV_split_state_set_old(RV_fsm_monitor_ptr self, bdd_ptr states,
                                                 bool partial) {
  DDMgr_ptr dd = dd_of(self);
  Logger_ptr logger = TesselEnv_logger(self->environment);
  std::deque<RV_obs_split> result;
  if (!partial) {
    // The conjunction restricts the states to those consistent with obs_equations before any are
    // picked; if nothing remains the result is empty.
    bdd_ptr rest = bdd_and(dd, states, self->obs_equations);
    if (verbose_gt(self, 1))
      for (std::size_t i = 0; i < self->var_bdds.size(); ++i)
        Logger_nlog(logger, TesselEnv_wff_printer(self->environment),
                    "[RV_split_state_set_old] pvars[%d] = %N\n", static_cast<int>(i),
                    BddEnc_bdd_to_expr(self->bdd_enc, self->var_bdds[i]));
    while (!bdd_is_false(dd, rest)) {
      if (verbose_gt(self, 1))
        log_bdd(self, "[RV_split_state_set_old] picking minterm from %N\n", rest);
      bdd_ptr minterm = bdd_pick_one_minterm(dd, rest, self->var_bdds.data(),
                                             static_cast<int>(self->var_bdds.size()));
      // Quantifying unobs_cube out of one minterm leaves the observation that minterm shows. With
      // a kept and x quantified out, the minterm a & x gives a, and the split then takes every
      // remaining state where a holds, with x or without.
      bdd_ptr observation = bdd_forsome(dd, minterm, self->unobs_cube);
      bdd_free(dd, minterm);
      result.push_front({observation, bdd_and(dd, rest, observation)});
      bdd_ptr outside = bdd_not(dd, observation);
      // Removes all states just covered. The picked minterm is among them, so rest shrinks on each
      // pass and the loop ends.
      bdd_and_accumulate(dd, &rest, outside);
      bdd_free(dd, outside);
    }
    bdd_free(dd, rest);
    if (verbose_gt(self, 0))
      Logger_log(logger, "[RV_split_state_set_old] %d iterations.\n",
                 static_cast<int>(result.size()));
  } else {
    const unsigned k = static_cast<unsigned>(self->obs_bdds.size());
    // One pass per way to leave out, assert or deny each observable. The count triples with each
    // one: 2 give 9 passes, 10 give 59049.
    const std::uint64_t n = lpow(3, k);
    bdd_ptr within = bdd_and(dd, states, self->obs_equations);
    for (std::uint64_t j = 0; j < n; ++j) {
      bdd_ptr cube = bdd_true(dd);
      std::uint64_t digits = j;
      // Reads j in base 3, lowest digit first: 0 leaves the observable out, 1 asserts it, 2 denies
      // it. With k = 2, j = 5 has digits 2 and 1, so the cube is "not the first, and the second".
      // It stops early once the cube is false, as no further conjunct can change that.
      for (unsigned i = 0; i < k && !bdd_is_false(dd, cube); ++i, digits /= 3) {
        const std::uint64_t digit = digits % 3;
        if (digit == 1) bdd_and_accumulate(dd, &cube, self->obs_bdds[i]);
        if (digit == 2) {
          bdd_ptr negated = bdd_not(dd, self->obs_bdds[i]);
          bdd_and_accumulate(dd, &cube, negated);
          bdd_free(dd, negated);
        }
      }
      // With j = 0 the cube is true, so the empty observation keeps all of within.
      bdd_ptr part = bdd_and(dd, cube, within);
      if (bdd_is_false(dd, part)) {
        // No state agrees with this observation, so it gets no split and hence no transition.
        // Otherwise both references move into the result.
        bdd_free(dd, part);
        bdd_free(dd, cube);
      } else {
        result.push_front({cube, part});
      }
    }
    bdd_free(dd, within);
    if (verbose_gt(self, 0))
      Logger_log(logger, "[RV_split_state_set_new] %d iterations.\n",
                 static_cast<int>(result.size()));
  }
  // The deque served for adding at the front, so the splits come out with the last one found
  // first. Only pointers are copied, and ownership goes with them.
  return std::vector<RV_obs_split>(result.begin(), result.end());
}

void RV_update_automata_with_state(RV_fsm_monitor_ptr self, Automaton_ptr automaton,
                                   RV_loc_hash& target_hash, RV_loc_hash& source_hash,
                                   const RV_obs_split& split, std::vector<bdd_ptr>& stack,
                                   bdd_ptr source_states) {
  AutomataBddLoc_ptr target = nullptr;
  auto found = target_hash.find(split.states);
  if (found != target_hash.end()) {
    target = found->second;
  } else {
    target = new_belief_location(self, "State", split.states);
    // Every "State" location of a belief automaton is final: empty splits are dropped before they
    // get here, so its belief still has states.
    AutomataLoc_set_final(target, true);
    AbstractAutomaton_add_location(automaton, target);
    // The stack gets a reference of its own, since the caller frees the splits before explore pops
    // this set.
    stack.push_back(bdd_dup(split.states));
    if (verbose_gt(self, 1))
      Logger_log(TesselEnv_logger(self->environment),
                 "[RV_update_automata_with_state] pushed a new location onto stack.\n");
    enter(target_hash, split.states, target);
  }
  // The source must have been entered under exactly this set, as at() throws on a missing key. In
  // explore's loop both hashes are the same one, so a belief that leads back to itself gets a
  // self-loop.
  AutomataBddLoc_ptr source = source_hash.at(source_states);
  AutomataLoc_create_transition(source, target,
                                AutomataBddLabel_create_from_bdd(self->bdd_enc, split.observation),
                                TesselEnv_errors(self->environment));
  if (verbose_gt(self, 2)) {
    Logger_ptr logger = TesselEnv_logger(self->environment);
    Logger_log(logger, "Added new transition on [");
    log_bdd(self, "%N", split.observation);
    Logger_log(logger, "].\n");
  }
}

Automaton_ptr RV_build_monitor_automaton(RV_fsm_monitor_ptr self, int level, bool hard_reset,
                                         bool partial) {
  Logger_ptr logger = TesselEnv_logger(self->environment);
  Product p{self,
            level,
            hard_reset,
            partial,
            AutomataLocCoupleHash_create(self->environment),
            Automaton_create(),
            AutomataBddLoc_create_from_manager(self->automata_mgr),
            {}};
  if (verbose_gt(self, 0)) Logger_log(logger, "Enter RV_build_monitor_automaton().\n");
  AutomataMonitorLoc_ptr initial = new_monitor_location(p, "Initial", RV_Verdict::Unknown, false);
  AbstractAutomaton_add_initial_location(p.automaton, initial);
  // Also makes process skip the reset step for this location at levels 3 and 4, since it looks
  // only at locations without a reset.
  AutomataMonitorLoc_set_reset(initial, initial);
  // Needs both belief automata finished and stored in the monitor, each with its single initial
  // location.
  const Couple start{
      static_cast<AutomataBddLoc_ptr>(Automaton_get_unique_init_loc(self->automaton_pos)),
      static_cast<AutomataBddLoc_ptr>(Automaton_get_unique_init_loc(self->automaton_neg))};
  AutomataLocCoupleHash_insert(p.couples, start.first, start.second, initial);
  p.work.push_front({initial, start});
  int iterations = 0;
  while (!p.work.empty()) {
    // Copied and popped before processing, because process pushes new entries at both ends of the
    // queue.
    const auto entry = p.work.front();
    p.work.pop_front();
    ++iterations;
    process(p, entry.first, entry.second);
  }
  AutomataLocCoupleHash_destroy(p.couples);
  // The sink was never added to an automaton, so it is destroyed here, once the couples and the
  // emptied queue no longer need it.
  AutomataBddLoc_destroy(p.sink);
  if (verbose_gt(self, 0))
    Logger_log(logger, "Exit RV_build_monitor_automaton() with %d iters.\n", iterations);
  return p.automaton;
}

int RV_synthesize(RV_monitor_ptr monitor, int level, bool hard_reset, bool partial) {
  RV_fsm_monitor_ptr self = RV_fsm_of(monitor);
  // Only a monitor with a finite-state form can be synthesized; for others the call fails before
  // anything is changed.
  if (self == nullptr) return -1;
  // Drops the result of an earlier synthesis first. Old entries in the maps would pass for
  // explored beliefs and point to locations of the destroyed automata.
  RV_monitor_reset_automata(self);
  Logger_ptr logger = TesselEnv_logger(self->environment);
  if (verbose_gt(self, 0))
    Logger_log(logger, "RV_synth: building automaton for positive formula.\n");
  // The automaton field starts null because belief_automaton creates it. Both sides must be
  // assigned before the product, which reads them from the monitor.
  self->automaton_pos = belief_automaton(
      self, {self->fsm_pos, nullptr, self->locs_pos, self->reset_locs_pos}, partial);
  if (verbose_gt(self, 0))
    Logger_log(logger, "RV_synth: building automaton for negative formula.\n");
  self->automaton_neg = belief_automaton(
      self, {self->fsm_neg, nullptr, self->locs_neg, self->reset_locs_neg}, partial);
  self->monitor_automaton = RV_build_monitor_automaton(self, level, hard_reset, partial);
  return self->monitor_automaton != nullptr ? 0 : -1;
}

void RV_monitor_reset_automata(RV_fsm_monitor_ptr self) {
  // Each pointer is set to null after its automaton is destroyed, so the function can be called
  // again, or before any synthesis.
  for (Automaton_ptr* a : {&self->automaton_pos, &self->automaton_neg, &self->monitor_automaton}) {
    if (*a != nullptr) Automaton_destroy(*a);
    *a = nullptr;
  }
  // The keys hold the references taken in enter and must be released while the entries still
  // exist. Without an encoding there is no manager to ask, so this step is skipped and the maps
  // are only cleared.
  if (self->bdd_enc != nullptr) {
    DDMgr_ptr dd = dd_of(self);
    for (RV_loc_hash* h :
         {&self->locs_pos, &self->locs_neg, &self->reset_locs_pos, &self->reset_locs_neg})
      for (auto& entry : *h)
        bdd_free(dd, entry.first);
  }
  for (RV_loc_hash* h :
       {&self->locs_pos, &self->locs_neg, &self->reset_locs_pos, &self->reset_locs_neg})
    h->clear();
  self->final_location_count = 0;
}
