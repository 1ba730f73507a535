// The cross-check of the explicit-machine methods.
#include "caldra/core/quorix/bmc/QrxBmcUtils.h"
#include "caldra/core/quorix/enc/QrxEnc.h"
#include "caldra/core/sym2ex/sym2ex.h"

#include "tessel/core/automata/AbstractAutomaton.h"
#include "tessel/core/automata/AutomataLoc.h"
#include "tessel/core/automata/AutomataManager.h"
#include "tessel/core/automata/AutomataNamedLoc.h"
#include "tessel/core/automata/AutomataTransition.h"
#include "tessel/core/automata/Automaton.h"
#include "tessel/core/automata/labels/AutomataLabel.h"
#include "tessel/core/enc/bdd/BddEnc.h"
#include "tessel/core/fsm/bdd/BddFsm.h"
#include "tessel/core/fsm/sexp/SexpFsm.h"
#include "tessel/core/node/printers/MasterPrinter.h"
#include "tessel/core/utils/StreamMgr.h"
#include "tessel/core/utils/TesselEnv.h"
#include "tessel/core/utils/TesselEnvServices.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

// Casts without checking, so it may only be given named locations. Names, not pointers, identify a
// state across machines, since each machine has its own location objects.
const char* loc_name(AutomataLoc_ptr loc) {
  return AutomataNamedLoc_get_name(AUTOMATA_NAMED_LOC(loc));
}

// Copies the pointers of the location list into a vector for range loops. The locations themselves
// stay with the machine, so the result must not be used after Automaton_destroy.
std::vector<AutomataLoc_ptr> locations(Automaton_ptr a) {
  std::vector<AutomataLoc_ptr> locs;
  Slist_ptr l = AbstractAutomaton_get_location_list(ABSTRACT_AUTOMATON(a));
  for (Siter i = Slist_first(l); !Siter_is_end(i); i = Siter_next(i))
    locs.push_back(static_cast<AutomataLoc_ptr>(Siter_element(i)));
  return locs;
}

// The order is that of the location's transition list, which may differ between machines;
// compare_states therefore pairs transitions by target name rather than by position.
std::vector<AutomataTransition_ptr> outgoing(AutomataLoc_ptr loc) {
  std::vector<AutomataTransition_ptr> ts;
  Slist_ptr l = AutomataLoc_get_transitions(loc);
  for (Siter i = Slist_first(l); !Siter_is_end(i); i = Siter_next(i))
    ts.push_back(static_cast<AutomataTransition_ptr>(Siter_element(i)));
  return ts;
}

// A linear scan that rebuilds the location vector on each call; the first location with the name
// wins, and null means there is none. compare calls it for each sexp state, so its cost grows with
// the square of the number of states.
AutomataLoc_ptr find_named(Automaton_ptr a, const char* name) {
  for (AutomataLoc_ptr loc : locations(a))
    if (std::strcmp(loc_name(loc), name) == 0) return loc;
  return nullptr;
}

// Replaces a missing initial location by a string, because the result goes straight to strcmp and
// to a %s format, and neither accepts null.
const char* initial_name(Automaton_ptr a) {
  AutomataLoc_ptr init = Automaton_get_unique_init_loc(a);
  return init == nullptr ? "" : loc_name(init);
}

std::string label_text(TesselEnv_ptr env, AutomataTransition_ptr t) {
  char* s = sprint_node(TesselEnv_wff_printer(env),
                        AutomataLabel_get_expr(AutomataTransition_get_label(t)));
  std::string text = s == nullptr ? "" : s;
  // The printed text is a heap buffer that must be released here, after the copy into the string.
  // Releasing null is harmless, so the null case needs no branch.
  std::free(s);
  return text;
}

// Checks that two states of the same name leave in the same way: as many transitions, the same
// target names and equivalent labels. The first difference is printed and ends the check. The
// method text only names the other machine in the messages.
bool compare_states(TesselEnv_ptr env, AutomataLoc_ptr mine, AutomataLoc_ptr other,
                    const char* method) {
  StreamMgr_ptr streams = TesselEnv_streams(env);
  std::vector<AutomataTransition_ptr> a = outgoing(mine);
  std::vector<AutomataTransition_ptr> b = outgoing(other);
  // Equal counts let the loop below run in one direction. If the sexp state goes to s1 and s2 and
  // the other to s1 and s3, the counts agree at 2, but the search for s2 finds nothing and the
  // check fails.
  if (a.size() != b.size()) {
    StreamMgr_print_error(streams,
                          "The sexp state %s has %d outgoing transitions, while its equivalent %s "
                          "state %s has %d outgoing transitions\n",
                          loc_name(mine), static_cast<int>(a.size()), method, loc_name(other),
                          static_cast<int>(b.size()));
    return false;
  }
  for (AutomataTransition_ptr t : a) {
    const char* target = loc_name(AutomataTransition_get_end_location(t));
    AutomataTransition_ptr match = nullptr;
    // There is no break, so if several transitions reach the same target, the last one is taken
    // for the label comparison.
    for (AutomataTransition_ptr u : b)
      if (std::strcmp(loc_name(AutomataTransition_get_end_location(u)), target) == 0) match = u;
    if (match == nullptr) {
      StreamMgr_print_error(streams,
                            "In the %s automaton there is not a transition between states \n%s\n "
                            "and \n%s\n, while in the sexp automaton there is one. The label is "
                            "%s.\n",
                            method, loc_name(mine), target, label_text(env, t).c_str());
      return false;
    }
    // Labels are compared by equivalence and not as text, since each method may write the same
    // condition differently; the text is made just for the message.
    if (!AutomataLabel_is_equivalent(AutomataTransition_get_label(t),
                                     AutomataTransition_get_label(match))) {
      StreamMgr_print_error(streams,
                            "The transition %s between sexp states \n%s\n and \n%s\n is not "
                            "equivalent to the transition %s between the equivalent %s states\n",
                            label_text(env, t).c_str(), loc_name(mine), target,
                            label_text(env, match).c_str(), method);
      return false;
    }
  }
  return true;
}

void print_machine(TesselEnv_ptr env, FILE* f, Automaton_ptr a, const char* tag, bool dot) {
  if (dot)
    AbstractAutomaton_print_dot(ABSTRACT_AUTOMATON(a), env, f);
  else
    AbstractAutomaton_print(ABSTRACT_AUTOMATON(a), env, f);
  // The tag follows the machine, so it closes a section of the dump: what stands above it, up to
  // the previous tag, is that machine.
  std::fprintf(f, "%s", tag);
}

// Takes sexp as the reference and holds the others against it, from whole-machine checks down to
// single transitions. It returns 1 at the first difference, after printing it, and 0 if none is
// found. The machines sexp and allsat must not be null; bdd and be are either both given or both
// null, as the tests on bdd alone also guard uses of be.
int compare(TesselEnv_ptr env, AutomataManager_ptr mgr, Automaton_ptr sexp, Automaton_ptr allsat,
            Automaton_ptr bdd, Automaton_ptr be) {
  StreamMgr_ptr streams = TesselEnv_streams(env);
  const char* differ = "The following automata does not recognize the same language:";
  if (bdd != nullptr && !Automaton_equals(mgr, sexp, bdd)) {
    StreamMgr_print_error(streams, "%s sexp, bdd\n", differ);
    return 1;
  }
  if (be != nullptr && !Automaton_equals(mgr, sexp, be)) {
    StreamMgr_print_error(streams, "%s be, sexp\n", differ);
    return 1;
  }
  // Language equality alone is not enough here: machines with different numbers of states can
  // accept the same language, so the structural checks follow.
  if (!Automaton_equals(mgr, sexp, allsat)) {
    StreamMgr_print_error(streams, "%s sexp, allsat\n", differ);
    return 1;
  }
  auto count = [](Automaton_ptr a) {
    return AbstractAutomaton_get_location_count(ABSTRACT_AUTOMATON(a));
  };
  auto trans = [](Automaton_ptr a) {
    return AbstractAutomaton_get_transitions_count(ABSTRACT_AUTOMATON(a));
  };
  if (count(sexp) != count(allsat)) {
    StreamMgr_print_error(streams,
                          "The sexp automaton has %d states, while the allsat automaton has %d "
                          "states\n",
                          count(sexp), count(allsat));
    return 1;
  }
  if (bdd != nullptr && count(sexp) != count(bdd)) {
    StreamMgr_print_error(streams,
                          "The sexp automaton has %d states, the bdd automaton has %d "
                          "states\n",
                          count(sexp), count(bdd));
    return 1;
  }
  if (trans(sexp) != trans(allsat)) {
    StreamMgr_print_error(streams,
                          "The sexp automaton has %d transitions, while the allsat automaton has "
                          "%d transitions\n",
                          trans(sexp), trans(allsat));
    return 1;
  }
  if (bdd != nullptr && (trans(sexp) != trans(bdd) || trans(sexp) != trans(be))) {
    StreamMgr_print_error(streams,
                          "The sexp automaton has %d transitions, the bdd automaton has %d "
                          "transitions,\nwhile the be automaton has %d transitions.\n",
                          trans(sexp), trans(bdd), trans(be));
    return 1;
  }
  if (std::strcmp(initial_name(sexp), initial_name(allsat)) != 0) {
    StreamMgr_print_error(streams,
                          "Sexp automaton initial state:\n%s\n\nis different to allsat automaton "
                          "initial state:\n%s\n.",
                          initial_name(sexp), initial_name(allsat));
    return 1;
  }
  if (bdd != nullptr && (std::strcmp(initial_name(sexp), initial_name(bdd)) != 0 ||
                         std::strcmp(initial_name(sexp), initial_name(be)) != 0)) {
    StreamMgr_print_error(streams,
                          "Sexp automaton initial state:\n%s\n\nBdd automaton initial "
                          "state:\n%s\n\nBe automaton initial state:\n%s\n",
                          initial_name(sexp), initial_name(bdd), initial_name(be));
    return 1;
  }
  // States are looked up from the sexp side only. For allsat the counts already agree, so with
  // distinct names a counterpart for each sexp state leaves no allsat state over.
  for (AutomataLoc_ptr loc : locations(sexp)) {
    AutomataLoc_ptr other = find_named(allsat, loc_name(loc));
    if (other == nullptr) {
      StreamMgr_print_error(streams,
                            "The state \"%s\" belonging to the sexp automaton has no equivalent in "
                            "the allsat automaton.\n",
                            loc_name(loc));
      return 1;
    }
    if (!compare_states(env, loc, other, "allsat")) return 1;
    // Without a bdd machine there is no be machine either, so the rest of the loop body has
    // nothing to compare.
    if (bdd == nullptr) continue;
    other = find_named(bdd, loc_name(loc));
    if (other == nullptr) {
      StreamMgr_print_error(streams,
                            "The state \n\"%s\"\n belonging to the sexp automaton has no "
                            "equivalent in the bdd automaton.\n",
                            loc_name(loc));
      return 1;
    }
    if (!compare_states(env, loc, other, "bdd")) return 1;
    other = find_named(be, loc_name(loc));
    if (other == nullptr) {
      StreamMgr_print_error(streams,
                            "The state \n\"%s\"\n belonging to the sexp automaton has no "
                            "equivalent in the be automaton.\n",
                            loc_name(loc));
      return 1;
    }
    if (!compare_states(env, loc, other, "be")) return 1;
  }
  return 0;
}

} // namespace

// Builds the machines from the same model and abstraction list, dumps them to a file and compares
// them. The result is 0 if they agree and 1 otherwise, which includes the case that one could not
// be built. With smt_only just the sexp and allsat machines are made, and bdd and be stay null.
int Sym2ex_Test_crosscheck(TesselEnv_ptr env, bool smt_only, Slist_ptr abstraction) {
  BddEnc_ptr bdd_enc = TesselEnv_bdd_enc(env);
  AutomataManager_ptr mgr = AutomataManager_create(env);
  SexpFsm_ptr fsm = static_cast<SexpFsm_ptr>(TesselEnv_get_value(env, ENV_SEXP_FSM));
  Automaton_ptr bdd = nullptr;
  Automaton_ptr be = nullptr;
  if (!smt_only) {
    bdd = Sym2ex_Bdd_compute_efsm(mgr, TesselEnv_bdd_fsm(env), abstraction);
    be = Sym2ex_Be_compute_efsm(mgr, TesselEnv_be_fsm(env), abstraction, TesselEnv_be_enc(env),
                                bdd_enc);
  }
  // One encoder serves both the sexp and the allsat computation. It is owned here and destroyed at
  // the end.
  QrxEnc_ptr enc = qrx_bmc_new_encoder(bdd_enc);
  Automaton_ptr sexp = Sym2ex_Sexp_compute_efsm(mgr, fsm, abstraction, enc, bdd_enc);
  Automaton_ptr allsat = Sym2ex_SexpAllSat_compute_efsm(mgr, fsm, abstraction, enc, bdd_enc);
  // Starts as failure, so a machine that was not built gives 1 without reaching compare.
  int result = 1;
  if (sexp != nullptr && allsat != nullptr && (smt_only || (bdd != nullptr && be != nullptr))) {
    // Opened for appending, so the dumps of successive runs pile up in the working directory. The
    // dump is only an aid: if the file cannot be opened, the comparison still takes place.
    if (FILE* f = std::fopen("automata_print_tmp.txt", "a")) {
      if (bdd != nullptr) {
        print_machine(env, f, bdd, "END OF BDD\n", false);
        print_machine(env, f, bdd, "END OF DOT BDD\n", true);
        print_machine(env, f, be, "END OF BE\n", false);
        print_machine(env, f, be, "END OF DOT BE\n", true);
      }
      print_machine(env, f, sexp, "END OF SEXP\n", false);
      print_machine(env, f, allsat, "END OF ALLSAT\n", false);
      print_machine(env, f, sexp, "END OF DOT SEXP\n", true);
      print_machine(env, f, allsat, "END OF DOT ALLSAT\n", true);
      std::fclose(f);
    }
    result = compare(env, mgr, sexp, allsat, bdd, be);
    if (result == 0) StreamMgr_print_output(TesselEnv_streams(env), "Sym2ex cross check passed\n");
  }
  // Reached on success and failure alike. Machines that were not built are skipped, and the
  // manager they were built with is destroyed last.
  for (Automaton_ptr a : {bdd, be, sexp, allsat})
    if (a != nullptr) Automaton_destroy(a);
  QrxEnc_destroy(enc);
  AutomataManager_destroy(mgr);
  return result;
}
