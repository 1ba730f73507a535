// The BDD machines: names of the algorithms of BDD-based language emptiness
// of Buchi fair transition systems, the options forward Emerson-Lei needs,
// and the formats of the fair-transition listings.
//
//   Bdd_BddOregJusticeEmptinessBddAlgorithmType_to_string(BDD_OREG_JUSTICE_EMPTINESS_BDD_ALGORITHM_EL_FWD);
//   // "EL_fwd"
//   BddELFwdSavedOptions* saved = Bdd_elfwd_check_set_and_save_options(env, BDD_ELFWD_OPT_ALL);
//   ...                                        // forward Emerson-Lei runs here
//   Bdd_elfwd_restore_options(env, BDD_ELFWD_OPT_ALL, saved);   // frees saved
#pragma once

#include <cstdio>
#include <vector>

struct TesselEnv;
typedef TesselEnv* TesselEnv_ptr;
class OptsHandler;
typedef OptsHandler* OptsHandler_ptr;

typedef enum BddOregJusticeEmptinessBddAlgorithmType {
  BDD_OREG_JUSTICE_EMPTINESS_BDD_ALGORITHM_EL_BWD = 0,
  BDD_OREG_JUSTICE_EMPTINESS_BDD_ALGORITHM_EL_FWD = 1,
} BddOregJusticeEmptinessBddAlgorithmType;

// "EL_bwd" for 0, "EL_fwd" for 1, "Unknown" otherwise.
const char* Bdd_BddOregJusticeEmptinessBddAlgorithmType_to_string(int algorithm);
// 0 for "EL_bwd", 1 for "EL_fwd" (exact comparison), -1 otherwise.
int Bdd_BddOregJusticeEmptinessBddAlgorithmType_from_string(const char* name);
// "The available algorithms are: EL_bwd EL_fwd \n".
void Bdd_print_available_BddOregJusticeEmptinessBddAlgorithms(FILE* file);
// Names the values of the option oreg_justice_emptiness_bdd_algorithm
// ("EL_bwd", "EL_fwd"); the machines package does it at its init.
void Bdd_register_options(OptsHandler_ptr opts);

// What forward Emerson-Lei requires, a bit each.
enum BddELFwdOption {
  BDD_ELFWD_OPT_FORWARD_SEARCH = 1,             // forward_search on
  BDD_ELFWD_OPT_LTL_TABLEAU_FORWARD_SEARCH = 2, // ltl_tableau_forward_search on
  BDD_ELFWD_OPT_USE_REACHABLE_STATES = 4,       // use_reachable_states on
  BDD_ELFWD_OPT_COUNTER_EXAMPLES = 8,           // counter_examples off
  BDD_ELFWD_OPT_ALL = 15,
};

// The values the selected options had before they were set.
struct BddELFwdSavedOptions {
  bool forward_search = false;
  bool ltl_tableau_forward_search = false;
  bool use_reachable_states = false;
  bool counter_examples = false;
};

// Whether every selected requirement holds; with print, each unmet one is
// named on the error stream.
bool Bdd_elfwd_check_options(TesselEnv_ptr env, int bits, bool print);
// Saves the selected options and sets them as required (saying so on the
// error stream at verbose level above 0 when one was unmet). The record is
// the caller's, handed back to Bdd_elfwd_restore_options.
BddELFwdSavedOptions* Bdd_elfwd_check_set_and_save_options(TesselEnv_ptr env, int bits);
// Sets the selected options back to their saved values and frees the record.
void Bdd_elfwd_restore_options(TesselEnv_ptr env, int bits, BddELFwdSavedOptions* saved);

// Formats of the fair-transition listings; 0 prints the count only.
enum BddFsmTransPrinterFormat {
  BDD_FSM_TRANS_PRINTER_SILENT = 0,
  BDD_FSM_TRANS_PRINTER_SMV = 1,
  BDD_FSM_TRANS_PRINTER_CSV = 2,
  BDD_FSM_TRANS_PRINTER_DOT = 3,
};

// 1 "smv", 2 "csv", 3 "dot"; -1 for any other name.
int BddFsm_trans_printer_format_from_string(const char* name);
// The name of a format 1..3; null for any other number.
const char* BddFsm_trans_printer_format_to_string(int format);
// The formats that have a name, in the order smv, csv, dot.
std::vector<int> BddFsm_trans_printer_get_avail_formats();
