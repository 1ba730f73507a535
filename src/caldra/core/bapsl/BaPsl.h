// The Boolean abstraction of a PSL property: its Boolean structure kept
// over fresh Boolean state variables ("atoms"), one per maximal temporal
// subformula (theory atoms) and one per non-constant identifier or
// relation (SAT atoms), declared in the layer "__BAPSL_BA_BA_LAYER".
//
//   BaPsl_Ba_ptr ba = BaPsl_Ba_create(env);
//   BaPsl_Ba_set_psl_prop(ba, prop);          // checked formula CONTEXT(c, NOT body)
//   BaPsl_Ba_set_path_quantifier(ba, 0);      // optional: CONTEXT(c, body)
//   BaPsl_Ba_set_timeouts(ba, 10, 0);         // optional, CPU seconds
//   BaPsl_Ba_generate_ba(ba);                 // abstraction, atoms, layer
//   node_ptr a = BaPsl_Ba_get_ba_formula(ba);
//   BaPsl_Ba_destroy(ba);                     // removes the layer
//
// A record is used once, in that order; the layer lives from
// BaPsl_Ba_generate_ba to BaPsl_Ba_destroy, so a record is destroyed before
// the next one generates its layer. Atoms are numbered per record.
#pragma once

#include "tessel/core/node/node.h"
#include "tessel/core/utils/object.h"

#include <unordered_map>
#include <vector>

class Prop;
typedef Prop* Prop_ptr;
class SymbTable;
typedef SymbTable* SymbTable_ptr;
class SymbLayer;
typedef SymbLayer* SymbLayer_ptr;
class BoolEnc;
typedef BoolEnc* BoolEnc_ptr;
class BddEnc;
typedef BddEnc* BddEnc_ptr;
class BeEnc;
typedef BeEnc* BeEnc_ptr;

extern const char* const BAPSL_BA_LAYER_NAME; // "__BAPSL_BA_BA_LAYER"

// The statistics of the prime implicants looked at by a search.
struct BaPsl_Ba_Stat {
  long number = -1; // -1: not yet computed
  int min_literals = 2147483647;
  float avg_literals = 0;
  int max_literals = -1;
  int min_weight = 2147483647;
  float avg_weight = 0;
  int max_weight = -1;
};

class BaPsl_Ba : public EnvObject {
public:
  explicit BaPsl_Ba(TesselEnv_ptr env);
  ~BaPsl_Ba() override;
  BaPsl_Ba(const BaPsl_Ba&) = delete;
  BaPsl_Ba& operator=(const BaPsl_Ba&) = delete;

  Prop_ptr property = nullptr;        // not owned
  int path_quantifier = 1;            // 1 universal, 0 existential
  node_ptr checked_formula = Nil;     // CONTEXT(context, [NOT] body)
  node_ptr abstraction = Nil;         // CONTEXT(context, abstracted body)
  std::vector<node_ptr> sat_atoms;    // in order of creation
  std::vector<node_ptr> theory_atoms; // in order of creation
  std::unordered_map<node_ptr, node_ptr> atom_to_expr;
  std::unordered_map<node_ptr, node_ptr> expr_to_atom;
  std::vector<std::vector<node_ptr>> abstract_pis; // literals of each prime implicant looked at
  std::vector<node_ptr> concrete_pis;              // the concrete formula of each
  SymbLayer_ptr layer = nullptr;                   // null before BaPsl_Ba_generate_ba
  BaPsl_Ba_Stat stat;
  SymbTable_ptr symb_table = nullptr;
  BoolEnc_ptr bool_enc = nullptr;
  BddEnc_ptr bdd_enc = nullptr;
  BeEnc_ptr be_enc = nullptr;        // null when the BMC set-up has not run
  unsigned atom_counter = 0;         // shared by both kinds of atom
  unsigned construction_timeout = 0; // CPU seconds; 0 none
  unsigned search_timeout = 0;       // CPU seconds; 0 none
  double timer_start = 0;            // user CPU seconds at the start of the timed phase
};
typedef BaPsl_Ba* BaPsl_Ba_ptr;

BaPsl_Ba_ptr BaPsl_Ba_create(TesselEnv_ptr env);
void BaPsl_Ba_destroy(BaPsl_Ba_ptr ba);
// The property's expression is CONTEXT(context, body).
void BaPsl_Ba_set_psl_prop(BaPsl_Ba_ptr ba, Prop_ptr prop);
void BaPsl_Ba_set_path_quantifier(BaPsl_Ba_ptr ba, int q);
// Builds the abstraction, the atoms, both maps and the layer. A node of no
// class is an internal error.
void BaPsl_Ba_generate_ba(BaPsl_Ba_ptr ba);

node_ptr BaPsl_Ba_get_ba_formula(BaPsl_Ba_ptr ba);
const std::vector<node_ptr>& BaPsl_Ba_get_ba_sat_atoms(BaPsl_Ba_ptr ba);
const std::vector<node_ptr>& BaPsl_Ba_get_ba_theory_atoms(BaPsl_Ba_ptr ba);
const std::unordered_map<node_ptr, node_ptr>& BaPsl_Ba_get_ba_map_atom_expr(BaPsl_Ba_ptr ba);
const std::unordered_map<node_ptr, node_ptr>& BaPsl_Ba_get_ba_map_expr_atom(BaPsl_Ba_ptr ba);

// Timeouts are stored as t plus 1 %, rounded up: (t * 101 + 99) / 100.
void BaPsl_Ba_set_construction_timeout(BaPsl_Ba_ptr ba, unsigned t);
void BaPsl_Ba_set_search_timeout(BaPsl_Ba_ptr ba, unsigned t);
void BaPsl_Ba_set_timeouts(BaPsl_Ba_ptr ba, unsigned construction, unsigned search);
void BaPsl_Ba_reset_timer(BaPsl_Ba_ptr ba);
double BaPsl_Ba_get_elapsed_time(BaPsl_Ba_ptr ba);
// Set the soft CPU-time limit of the process to the current whole user
// seconds plus the timeout (nothing for 0); the construction one also
// restarts the timer at those whole seconds. Reaching the limit ends the
// process through the operating system's CPU-time signal.
void BaPsl_Ba_activate_construction_timeout(BaPsl_Ba_ptr ba);
void BaPsl_Ba_activate_search_timeout(BaPsl_Ba_ptr ba);
// Raises the soft CPU-time limit to the hard limit.
void BaPsl_Ba_reset_timeout();

// The layers of the package's records and decisions: committed to the
// Boolean, BDD and BE encoders (a null encoder is skipped), and taken out of
// the encoders that hold them and then out of the symbol table (nothing for
// a null layer).
void bapsl_commit_layer(BoolEnc_ptr bool_enc, BddEnc_ptr bdd_enc, BeEnc_ptr be_enc,
                        const char* name);
void bapsl_remove_layer(SymbTable_ptr st, BoolEnc_ptr bool_enc, BddEnc_ptr bdd_enc,
                        BeEnc_ptr be_enc, SymbLayer_ptr layer);

// The number of nodes of an expression: a node met again counts 0 (mode 0),
// 1 (mode 1) or its own count (mode 2).
int bapsl_node_count(TesselEnv_ptr env, node_ptr expr, int mode);
// Computes the statistics once and prints them on the error stream.
void BaPsl_Ba_print_stat(BaPsl_Ba_ptr ba);

// The package: the environment flag "ba_psl_initialized".
void BaPsl_Init(TesselEnv_ptr env);
void BaPsl_Quit(TesselEnv_ptr env);
void BaPsl_Reset(TesselEnv_ptr env);

// The message on the logger when verbose_level is at least level (with the
// local time first from verbose_level 3); messages are cut at 1001 bytes.
void BaPsl_Log(TesselEnv_ptr env, int level, const char* format, ...)
    __attribute__((format(printf, 3, 4)));

// "entering" or "exiting", "public" or "private" and the name, at level 3.
void BaPsl_Log_entryexit(TesselEnv_ptr env, const char* name, bool exiting, bool is_private);

// Logs the entry of an operation when made and its exit when it goes out of
// scope, whichever way the operation ends.
class BaPslEntryExit {
public:
  BaPslEntryExit(TesselEnv_ptr env, const char* name, bool is_private = false)
      : env_(env), name_(name), private_(is_private) {
    BaPsl_Log_entryexit(env_, name_, false, private_);
  }
  ~BaPslEntryExit() { BaPsl_Log_entryexit(env_, name_, true, private_); }
  BaPslEntryExit(const BaPslEntryExit&) = delete;
  BaPslEntryExit& operator=(const BaPslEntryExit&) = delete;

private:
  TesselEnv_ptr env_;
  const char* name_;
  bool private_;
};
