// Explicit state machines from the symbolic model: an automaton whose
// locations are the model's states (or the states of an abstraction given as
// a list of variables and Boolean expressions) and whose transitions carry
// the input condition that enables them. The first location, "Initial", is
// the only initial location; it has a TRUE transition to every initial
// state. Four methods compute the machine and check one another: over BDDs,
// over the Boolean-expression machine with an incremental SAT solver ("be"),
// over the SMT encoder by checking every pair of states ("sexp"), and over
// the SMT encoder by enumerating all solutions ("sexp_allsat").
//
//   AutomataManager_ptr mgr = AutomataManager_create(env);
//   Automaton_ptr a = Sym2ex_Bdd_compute_efsm(mgr, bdd_fsm, nullptr);
//   if (a != nullptr) Automaton_print_xmi(a, env, stdout, 0);
//
// The caller owns the manager, the abstraction list and the machine; a null
// machine follows an error printed on the error stream.
#pragma once

#include "tessel/core/utils/Slist.h"

class Automaton;
typedef Automaton* Automaton_ptr;
class AutomataManager;
typedef AutomataManager* AutomataManager_ptr;
struct BddFsm;
typedef BddFsm* BddFsm_ptr;
class SexpFsm;
typedef SexpFsm* SexpFsm_ptr;
struct BeFsm;
typedef BeFsm* BeFsm_ptr;
class BeEnc;
typedef BeEnc* BeEnc_ptr;
class QrxEnc;
typedef QrxEnc* QrxEnc_ptr;
class BddEnc;
typedef BddEnc* BddEnc_ptr;
struct TesselEnv;
typedef TesselEnv* TesselEnv_ptr;

// The widest word whose values may be enumerated.
#define OPT_WRITE_XMI_MAX_WORD_WIDTH "write_xmi_max_word_width"
#define OPT_SYM2EX_OPTIONS_INITIALIZED "__sym2ex_options_initialized__"
#define SYM2EX_DEFAULT_MAX_WORD_WIDTH 6

void Sym2ex_init(TesselEnv_ptr env);
void Sym2ex_reset(TesselEnv_ptr env);
void Sym2ex_quit(TesselEnv_ptr env);
void Sym2ex_init_opt(TesselEnv_ptr env);

// The abstraction list holds model-language expressions (char*).
Automaton_ptr Sym2ex_Bdd_compute_efsm(AutomataManager_ptr manager, BddFsm_ptr fsm,
                                      Slist_ptr abstraction);
Automaton_ptr Sym2ex_Be_compute_efsm(AutomataManager_ptr manager, BeFsm_ptr fsm,
                                     Slist_ptr abstraction, BeEnc_ptr be_enc, BddEnc_ptr bdd_enc);
Automaton_ptr Sym2ex_Sexp_compute_efsm(AutomataManager_ptr manager, SexpFsm_ptr fsm,
                                       Slist_ptr abstraction, QrxEnc_ptr enc, BddEnc_ptr bdd_enc);
Automaton_ptr Sym2ex_SexpAllSat_compute_efsm(AutomataManager_ptr manager, SexpFsm_ptr fsm,
                                             Slist_ptr abstraction, QrxEnc_ptr enc,
                                             BddEnc_ptr bdd_enc);

// Computes the machine with every method (only the two SMT ones when
// smt_only) and checks that they agree; 0 when they do, 1 otherwise.
int Sym2ex_Test_crosscheck(TesselEnv_ptr env, bool smt_only, Slist_ptr abstraction);
