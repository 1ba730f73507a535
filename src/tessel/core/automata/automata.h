// The automata package: explicit finite automata whose transitions carry
// symbolic labels. This header holds the package's start and stop, the
// enumerations every automaton record stores as plain integers, and the
// package's error reports. The settings live in `AutomataManager`
// (AutomataManager.h).
//
//   Automata_init(env);          // logs above verbose level 0
//   AutomataManager_ptr m = AutomataManager_create(env);
//   ...
//   AutomataManager_destroy(m);
//   Automata_quit(env);
//
// Every error report ends the process through the error manager's internal
// error (message, exit status 1 at the innermost recovery point).
#pragma once

struct TesselEnv;
typedef TesselEnv* TesselEnv_ptr;
class ErrorMgr;
typedef ErrorMgr* ErrorMgr_ptr;

// How labels are held.
enum AutomataLabelType { AUTOMATA_LABEL_BDD = 0, AUTOMATA_LABEL_HYBRID = 1 };

// How product and subset constructions meet labels: enumerate the letters
// of the labels' support, combine labels directly, or choose at each step.
enum AutomataAlgoType {
  AUTOMATA_ALGORITHM_ALPHABET = 0,
  AUTOMATA_ALGORITHM_LABELS = 1,
  AUTOMATA_ALGORITHM_AUTO = 2,
};

// How an automaton is reduced.
enum AutomataReductionAlgoType {
  AUTOMATA_REDUCTION_SIMULATION = 0,
  AUTOMATA_REDUCTION_REVERSE_DETERMINIZE = 1,
};

// Whether an automaton is known to be deterministic.
enum AutomataType {
  AUTOMATA_TYPE_DETERMINISTIC = 0,
  AUTOMATA_TYPE_NON_DETERMINISTIC = 1,
  AUTOMATA_TYPE_UNKNOWN = 2,
};

void Automata_init(TesselEnv_ptr env);
void Automata_quit(TesselEnv_ptr env);
// The quit message, then the init message.
void Automata_reset(TesselEnv_ptr env);

[[noreturn]] void automata_error_unknown_label_type(ErrorMgr_ptr errors, int kind);
[[noreturn]] void automata_error_null_output_file(ErrorMgr_ptr errors);
[[noreturn]] void automata_error_wrong_label_type(ErrorMgr_ptr errors, int old_kind, int new_kind);
[[noreturn]] void automata_error_unknown_algorithm_type(ErrorMgr_ptr errors, int algorithm);
[[noreturn]] void automata_error_unknown_reduction_algo_type(ErrorMgr_ptr errors, int algorithm);
[[noreturn]] void automata_error_unknown_sere_operator(ErrorMgr_ptr errors, int op);
