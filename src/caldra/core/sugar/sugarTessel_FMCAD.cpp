// The memo tables of the automaton translations, kept in the environment
// through the PSL package's memo-table routines.
#include "caldra/core/sugar/sugarTessel_FMCAD.h"

#include "caldra/core/sugar/sugarNormalize.h"

const char* const SUGAR_AUTOMATA_MEMO_HASH = "sugar_automata_memoizing_hash";
const char* const SUGAR_AUTOMATA_ADDON_MEMO_HASH = "automata_addon_memoizing_hash";
const char* const SOS_AUTOMATA_MEMO_HASH = "sos_automata_memoizing_hash";

void sugar_automata_memoize_init(TesselEnv_ptr env) {
  sugar_memoize_init(env, SUGAR_AUTOMATA_MEMO_HASH);
}
void sugar_automata_memoize_quit(TesselEnv_ptr env) {
  sugar_memoize_quit(env, SUGAR_AUTOMATA_MEMO_HASH);
}
void sugar_automata_addon_memoize_init(TesselEnv_ptr env) {
  sugar_memoize_init(env, SUGAR_AUTOMATA_ADDON_MEMO_HASH);
}
void sugar_automata_addon_memoize_quit(TesselEnv_ptr env) {
  sugar_memoize_quit(env, SUGAR_AUTOMATA_ADDON_MEMO_HASH);
}
void sos_automata_memoize_init(TesselEnv_ptr env) {
  sugar_memoize_init(env, SOS_AUTOMATA_MEMO_HASH);
}
void sos_automata_memoize_quit(TesselEnv_ptr env) {
  sugar_memoize_quit(env, SOS_AUTOMATA_MEMO_HASH);
}
