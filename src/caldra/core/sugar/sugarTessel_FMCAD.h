// The memo tables of the automaton translations of simple SONF formulas:
// "sugar_automata_memoizing_hash" (a PSL formula -> its sugar automaton),
// "automata_addon_memoizing_hash" (a SERE -> its automaton of the automata
// package) and "sos_automata_memoizing_hash" (a (formula, mode) pair -> its
// symbolic encoding). Each _init creates its table in the environment (a
// table already there is kept); each _quit removes and frees it, not the
// values stored in it.
#pragma once

struct TesselEnv;
typedef TesselEnv* TesselEnv_ptr;

extern const char* const SUGAR_AUTOMATA_MEMO_HASH;       // "sugar_automata_memoizing_hash"
extern const char* const SUGAR_AUTOMATA_ADDON_MEMO_HASH; // "automata_addon_memoizing_hash"
extern const char* const SOS_AUTOMATA_MEMO_HASH;         // "sos_automata_memoizing_hash"

void sugar_automata_memoize_init(TesselEnv_ptr env);
void sugar_automata_memoize_quit(TesselEnv_ptr env);
void sugar_automata_addon_memoize_init(TesselEnv_ptr env);
void sugar_automata_addon_memoize_quit(TesselEnv_ptr env);
void sos_automata_memoize_init(TesselEnv_ptr env);
void sos_automata_memoize_quit(TesselEnv_ptr env);
