// The BDD machine commands (check_fsm, print_reachable_states, compute_reachable,
// print_fair_states, ...): registration and removal.
#pragma once

struct TesselEnv;
typedef TesselEnv* TesselEnv_ptr;

void Bdd_Init(TesselEnv_ptr env);
void Bdd_End(TesselEnv_ptr env);
