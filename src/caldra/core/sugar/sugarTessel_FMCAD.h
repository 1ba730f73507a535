// Symbolic records of the simple formulas of a SONF property, memoised, and
// two LTL list transformations of the SONF printers.
//
//   lsList records = psl_automata_list_fmcad(bool_enc, formulas, 0);
//   // one Sugar_Automaton_SMV_ptr per formula always (p -> S), in order
//   lsDestroy(records, nullptr);   // the memo table owns the records
//
// The memo tables: "sugar_automata_memoizing_hash" (a PSL formula or premise
// SERE -> its sugar automaton), "automata_addon_memoizing_hash" (a SERE ->
// its automaton of the automata package) and "sos_automata_memoizing_hash"
// (a (formula, mode) pair -> its symbolic record). Each _init creates its
// table in the environment (a table already there is kept); each _quit
// removes and frees it with the values stored in it: the tables own them,
// and what the lookups and the lists hand out is only lent.
#pragma once

#include "caldra/core/sugar/sugarAutomaton.h"
#include "tessel/core/node/node.h"
#include "tessel/core/utils/list.h"

struct TesselEnv;
typedef TesselEnv* TesselEnv_ptr;
class BoolEnc;
typedef BoolEnc* BoolEnc_ptr;
class NodeMgr;
typedef NodeMgr* NodeMgr_ptr;
class AutomataManager;
typedef AutomataManager* AutomataManager_ptr;
class Automaton;
typedef Automaton* Automaton_ptr;

extern const char* const SUGAR_AUTOMATA_MEMO_HASH;       // "sugar_automata_memoizing_hash"
extern const char* const SUGAR_AUTOMATA_ADDON_MEMO_HASH; // "automata_addon_memoizing_hash"
extern const char* const SOS_AUTOMATA_MEMO_HASH;         // "sos_automata_memoizing_hash"

void sugar_automata_memoize_init(TesselEnv_ptr env);
void sugar_automata_memoize_quit(TesselEnv_ptr env);
void sugar_automata_addon_memoize_init(TesselEnv_ptr env);
void sugar_automata_addon_memoize_quit(TesselEnv_ptr env);
void sos_automata_memoize_init(TesselEnv_ptr env);
void sos_automata_memoize_quit(TesselEnv_ptr env);

// The sugar automaton of the formula, generated on the first request.
SugarAutomaton_ptr Sugar_TesselAutomatonGenerateMemoizing(TesselEnv_ptr env, node_ptr formula);
// The automaton of the SERE built by the manager, on the first request.
Automaton_ptr Sugar_TesselAutomatonAddonGenerateMemoizing(TesselEnv_ptr env,
                                                          AutomataManager_ptr manager,
                                                          node_ptr sere);

// One record per SONF formula always (p -> S), in order (null for a suffix
// conjunction whose premise has no automaton, and in modes other than 1 for
// a formula not of that form). Mode 1 encodes the automaton
// of the whole formula; the other modes build a monitor of S's premise:
// from sugar automata, or from the automata package (_automata_addon).
lsList psl_automata_list_fmcad(BoolEnc_ptr enc, lsList formulas, int mode);
lsList psl_automata_list_fmcad_automata_addon(BoolEnc_ptr enc, lsList formulas, int mode);

// G lifted over conjunctions: G G x is G x, G (a & b) and G a & G b are
// G (a' & b').
node_ptr ltl_pop_globally(NodeMgr_ptr nodes, node_ptr formula);
// A new list: the formulas that are not G, in order, then G of the
// conjunction of the bodies of the G formulas (when there is one).
lsList ltl_process_properties(NodeMgr_ptr nodes, lsList formulas);
