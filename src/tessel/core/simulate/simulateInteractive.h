// The interactive choice of a state (and of the input leading to it): the
// user narrows a large candidate set with constraints typed at a prompt,
// then picks an entry from a numbered list (SimulateTransSet.h). Input is
// read from the input stream of the environment.
//
// The choice is abandoned, with both outputs null and every BDD released,
// when the input stream ends or on an interrupt (SIGINT is caught for the
// duration of the dialogue; its handler only records the request, and the
// read that it breaks returns).
#pragma once

#include "tessel/core/dd/ddOps.h"

struct TesselEnv;
typedef TesselEnv* TesselEnv_ptr;
class BddFsm;
typedef BddFsm* BddFsm_ptr;

// from_state null: the choice of a first state (no input).
void simulate_choose_interactively(TesselEnv_ptr env, BddFsm_ptr fsm, bdd_ptr from_state,
                                   bdd_ptr next_set, bool display_all, bdd_ptr* input,
                                   bdd_ptr* state);
