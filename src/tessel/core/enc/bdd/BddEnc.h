// The BDD encoder: every Boolean variable of the committed symbol-table
// layers gets a BDD variable (a state variable two, its current and its next
// value on adjacent levels), expressions become ADDs and BDDs and back, and
// the cubes, masks, counts and picks of states and inputs are answered from
// the encoded variables.
//
//   BddEnc_ptr enc = BddEnc_create(st, bool_enc, TesselEnv_dd_vars(env), nullptr);
//   BaseEnc_commit_layer(BASE_ENC(enc), "model");     // after the Boolean encoder
//   bdd_ptr b = BddEnc_expr_to_bdd(enc, expr, Nil);    // caller frees b
//   node_ptr back = BddEnc_bdd_to_expr(enc, b);
//   bdd_free(BddEnc_get_dd_manager(enc), b);
//   BddEnc_destroy(enc);
//
// New variables go where the ordering groups and the option vars_order_type
// want them: the variables of one group share one block of levels that
// dynamic reordering keeps together, indices freed by removed layers are
// reused, and the order is reshuffled when new variables must precede old
// ones. Level and index 0 never hold a variable. Every diagram returned
// carries a reference that the caller frees.
#pragma once

#include "tessel/core/dd/VarsHandler.h"
#include "tessel/core/dd/ddOps.h"
#include "tessel/core/enc/AddArray.h"
#include "tessel/core/enc/bdd/BddEncCache.h"
#include "tessel/core/enc/bdd/OrdGroups.h"
#include "tessel/core/enc/bool/BoolEnc.h"
#include "tessel/core/utils/PtrMap.h"

#include <cstddef>
#include <deque>
#include <map>
#include <memory>
#include <unordered_map>
#include <utility>
#include <vector>

// Runs of freed BDD indices, first index -> length (found by a search: a
// layer removal frees its indices wherever they sit). Neighbouring runs are
// never merged.
typedef std::map<int, int> BddEncGaps;

// Adds one freed index to the runs.
void BddEncGaps_add(BddEncGaps& gaps, int index);
// Takes `count` indices from `index` out of the run holding them; false
// (nothing changed) when no run holds them.
bool BddEncGaps_take(BddEncGaps& gaps, int index, int count);

class BddEnc : public BoolEncClient {
public:
  BddEnc(SymbTable_ptr st, BoolEnc_ptr bool_enc, VarsHandler_ptr vars, OrdGroups_ptr groups);
  ~BddEnc() override;

  void commit_layer(const char* layer_name) override;
  void remove_layer(const char* layer_name) override;

  VarsHandler_ptr vars_handler; // not owned
  DDMgr_ptr dd;                 // not owned
  BddEncCache_ptr cache;        // owned
  OrdGroups_ptr ord_groups;     // owned
  // Blocks reserved for each layer, released with the layer.
  std::unordered_map<SymbLayer_ptr, std::vector<VarsReservation_ptr>> layer_groups;
  std::vector<int> order_scratch;
  // The Boolean variables and bits of a layer's variables of one kind, as
  // placing the variables of a commit lists them, kept while the layer, its
  // number of symbols and the options that shape the list stay the same
  // (dropped with the layer).
  struct LayerBits {
    unsigned kinds = 0;
    bool words_whole = false;
    int symbols = 0;
    std::vector<node_ptr> bits;
  };
  std::unordered_map<SymbLayer_ptr, std::vector<LayerBits>> layer_bits;
  // What placing the variables of a commit needs to know of the variables
  // already committed, so that a commit of variables outside every ordering
  // group costs its own size: the committed layers with variables (and
  // their numbers of symbols) and the options it was taken under; when
  // walking their variables in placement order handles the last one (all
  // handled after `settled` of them), and the sort key and layer of the
  // variable that does. Dropped when one of the layers is removed.
  struct Placed {
    bool valid = false;
    int order = -1;
    bool words_whole = false;
    int groups = 0;
    std::vector<std::pair<SymbLayer_ptr, int>> layers;
    std::size_t settled = 0;
    int last_key = 0;
    int last_layer = 0;
  };
  Placed placed;
  // What a commit of new variables into an interleaved order needs to
  // place them where a reshuffle puts them without walking the committed
  // variables: valid after a reshuffle that made the order the committed
  // variables as the placement walk handles them (each state variable's
  // next right below it) followed by every other index in increasing
  // order, each committed variable in a block of its own. `levels` holds
  // the indices of levels 0.. of that first part; `walked` maps each sort
  // key to the levels of the variables handled once the walk has passed
  // every variable of that key or a larger one. Dropped by a removal, a
  // commit placed otherwise, a reordering and any other reshuffle or
  // dissolution.
  struct Shuffled {
    bool valid = false;
    int order = -1;
    bool words_whole = false;
    int groups = 0;
    int reorderings = 0;
    std::vector<int> levels;
    std::map<int, int> walked;
  };
  Shuffled shuffled;
  // Places every commit by walking all the committed variables (tests
  // compare the two ways).
  bool whole_walk_only = false;

  int saved_reorder_method = 0;
  int saved_reorder_status = 0;
  int reorder_lock_count = 0;
  int reorder_count_base = 0;

  int input_bits_num = 0;
  int state_bits_num = 0; // current and next variables: two per state bit
  int frozen_bits_num = 0;

  std::vector<node_ptr> index_to_name;               // NEXT node for a next variable
  std::vector<int> current_to_next, next_to_current; // 0 where nothing is encoded
  // The serial of each index's registration (increasing): the minterm
  // arrays below are sorted by it.
  std::vector<unsigned long> index_serial;
  unsigned long last_serial = 0;

  // Minterm arrays in creation order (by registration serial).
  std::vector<bdd_ptr> input_vars, state_vars, next_vars, frozen_vars, state_frozen_vars, all_vars;

  BddEncGaps index_gaps;
  int max_level = 0;

  // The cubes of the variables of each kind: ADDs rebuilt from the minterm
  // arrays when asked for after a change (null until then), BDD copies made
  // from them on demand.
  add_ptr input_cube_add = nullptr, state_cube_add = nullptr, next_cube_add = nullptr,
          frozen_cube_add = nullptr;
  bdd_ptr input_cube_bdd = nullptr, state_cube_bdd = nullptr, next_cube_bdd = nullptr,
          frozen_cube_bdd = nullptr, state_frozen_cube_bdd = nullptr;
  // The indices of the state (next-state) variables registered since the
  // kept state (next-state) cubes were made: a few are conjoined into them
  // when next asked for (a monitor's new variables beside many others),
  // more make them anew.
  std::vector<int> state_cube_pending, next_cube_pending;
  // The indices of the state variables, listed when a machine asks for them
  // and shared by every machine built until the state variables change
  // (dropped then, listed anew when next asked for).
  std::shared_ptr<const std::vector<int>> state_indices;

  bool constant_required = false;

  add_ptr input_mask_add = nullptr, state_frozen_mask_add = nullptr,
          state_frozen_input_mask_add = nullptr;
  bdd_ptr input_mask_bdd = nullptr, state_frozen_mask_bdd = nullptr,
          state_frozen_input_mask_bdd = nullptr;

  // ADDs already searched for FAILURE leaves, each holding a reference;
  // those first searched while evaluating transient expressions (a monitor's
  // observations) are noted, oldest first, so that they go with the
  // evaluations of those expressions.
  std::unordered_map<add_ptr, bool> failure_checked;
  std::deque<add_ptr> transient_failure_checked;

  // Printing scopes (BddEncPrint.h), innermost last.
  std::vector<struct BddEncPrintInfo*> print_stack;
};
typedef BddEnc* BddEnc_ptr;

#define BDD_ENC(x) (static_cast<BddEnc_ptr>(x))

// Holds dynamic reordering off while it lives (the encoder's counted lock):
// the outermost lock saves the manager's reordering status and method and
// disables reordering; the outermost unlock restores them.
class BddEncReorderingLock {
public:
  explicit BddEncReorderingLock(BddEnc_ptr enc);
  ~BddEncReorderingLock();
  BddEncReorderingLock(const BddEncReorderingLock&) = delete;
  BddEncReorderingLock& operator=(const BddEncReorderingLock&) = delete;

private:
  BddEnc_ptr enc_;
};

// ---- Life and structure ------------------------------------------------------

// groups: handed over (null: empty groups).
BddEnc_ptr BddEnc_create(SymbTable_ptr st, BoolEnc_ptr bool_enc, VarsHandler_ptr vars,
                         OrdGroups_ptr groups);
void BddEnc_destroy(BddEnc_ptr self);
// A new encoder over a copy of the symbol table and a new Boolean encoder,
// with the same layers committed and the same variables handler; the caller
// frees the copied table and Boolean encoder after the encoder.
BddEnc_ptr BddEnc_copy(BddEnc_ptr self);

DDMgr_ptr BddEnc_get_dd_manager(const BddEnc* self);
VarsHandler_ptr BddEnc_get_dd_vars_handler(const BddEnc* self);
OrdGroups_ptr BddEnc_get_ord_groups(const BddEnc* self);

// The index of an encoded bit or of the NEXT node of a state bit; the layer
// declaring it is committed first when it is not.
int BddEnc_get_var_index_from_name(BddEnc_ptr self, node_ptr name);
// The name at the index (a NEXT node for a next variable) or Nil.
node_ptr BddEnc_get_var_name_from_index(const BddEnc* self, int index);
bool BddEnc_has_var_at_index(const BddEnc* self, int index);

bdd_ptr BddEnc_state_var_to_next_state_var(BddEnc_ptr self, bdd_ptr f);
bdd_ptr BddEnc_next_state_var_to_state_var(BddEnc_ptr self, bdd_ptr f);
add_ptr BddEnc_state_var_to_next_state_var_add(BddEnc_ptr self, add_ptr f);
add_ptr BddEnc_next_state_var_to_state_var_add(BddEnc_ptr self, add_ptr f);

// The Boolean variables of the layers as a commit lists them (by the option
// vars_order_type); *interleaved tells whether the order interleaves the
// bits of several layers.
std::vector<node_ptr> BddEnc_bool_vars_of_layers(BddEnc_ptr self,
                                                 const std::vector<SymbLayer_ptr>& layers,
                                                 bool* interleaved);

// Reorderings of the manager since creation or the last reset. A commit
// reshuffles the order only while this is 0.
int BddEnc_get_reordering_count(const BddEnc* self);
void BddEnc_reset_reordering_count(BddEnc_ptr self);

// ---- Evaluation -------------------------------------------------------------

// The first ADD of the cached evaluation; a FAILURE leaf is reported.
add_ptr BddEnc_expr_to_add(BddEnc_ptr self, node_ptr expr, node_ptr context);
// A non-Boolean expression is the internal error "BddEnc_expr_to_bdd: cannot
// convert non-propositional expression\n".
bdd_ptr BddEnc_expr_to_bdd(BddEnc_ptr self, node_ptr expr, node_ptr context);
// The evaluation (owned by the caller); FAILURE leaves are returned as they are.
AddArray_ptr BddEnc_expr_to_addarray(BddEnc_ptr self, node_ptr expr, node_ptr context);
// The evaluation of a declared symbol (owned by the caller), or null.
AddArray_ptr BddEnc_get_symbol_add(BddEnc_ptr self, node_ptr name);
add_ptr BddEnc_constant_to_add(BddEnc_ptr self, node_ptr constant);
int BddEnc_eval_num(BddEnc_ptr self, node_ptr expr, node_ptr context);
add_ptr BddEnc_eval_constant(BddEnc_ptr self, node_ptr expr, node_ptr context);
add_ptr BddEnc_eval_sign_add(BddEnc_ptr self, add_ptr a, int sign);
bdd_ptr BddEnc_eval_sign_bdd(BddEnc_ptr self, bdd_ptr a, int sign);

// The ADD as an expression; a leaf holding a set of values becomes a choice
// over new determinization variables declared in det_layer, or a UNION of
// the values without a layer.
node_ptr BddEnc_add_to_expr(BddEnc_ptr self, add_ptr add, SymbLayer_ptr det_layer);
// The same without simplifying the encodings of sets of values.
node_ptr BddEnc_add_to_scalar_expr(BddEnc_ptr self, add_ptr add, SymbLayer_ptr det_layer);
node_ptr BddEnc_bdd_to_expr(BddEnc_ptr self, bdd_ptr bdd);
void BddEnc_clean_evaluation_cache(BddEnc_ptr self);
// Brackets the evaluation of passing expressions (BddEncCache.h): of what
// they add to the evaluation cache, the most recent `keep` entries stay.
void BddEnc_start_transient_evaluation(BddEnc_ptr self);
void BddEnc_end_transient_evaluation(BddEnc_ptr self, std::size_t keep);

// ---- Cubes, masks, counting and picking --------------------------------------

// Variable filters of the cube operations.
enum {
  BDD_ENC_CURRENT = 1,
  BDD_ENC_NEXT = 2,
  BDD_ENC_INPUT = 4,
  BDD_ENC_FROZEN = 8,
};

bdd_ptr BddEnc_get_state_vars_cube(BddEnc_ptr self);
bdd_ptr BddEnc_get_next_state_vars_cube(BddEnc_ptr self);
bdd_ptr BddEnc_get_frozen_vars_cube(BddEnc_ptr self);
bdd_ptr BddEnc_get_input_vars_cube(BddEnc_ptr self);
bdd_ptr BddEnc_get_state_frozen_vars_cube(BddEnc_ptr self);
// The indices of the current-state variables as they are now: a list that
// stays as it is when variables come and go (a machine keeps it to know
// which state variables it owns without building their cube).
std::shared_ptr<const std::vector<int>> BddEnc_get_state_var_indices(BddEnc_ptr self);
// Whether the index is a current-state variable's now.
bool BddEnc_is_current_state_index(const BddEnc* self, int index);
bdd_ptr BddEnc_get_state_next_state_frozen_vars_cube(BddEnc_ptr self);
bdd_ptr BddEnc_get_layer_vars_cube(BddEnc_ptr self, SymbLayer_ptr layer, int filter);
bdd_ptr BddEnc_get_vars_cube(BddEnc_ptr self, Set_t vars, int filter);
// Plain members: current, input and frozen bits; NEXT members: next bits.
bdd_ptr BddEnc_get_unfiltered_vars_cube(BddEnc_ptr self, Set_t vars);
// Whether the evaluation of the expression depends on a variable of the ADD cube.
bool BddEnc_is_var_in_cube(BddEnc_ptr self, node_ptr expr, add_ptr cube);

add_ptr BddEnc_get_state_frozen_vars_mask_add(BddEnc_ptr self);
add_ptr BddEnc_get_input_vars_mask_add(BddEnc_ptr self);
add_ptr BddEnc_get_state_frozen_input_vars_mask_add(BddEnc_ptr self);
bdd_ptr BddEnc_get_state_frozen_vars_mask_bdd(BddEnc_ptr self);
bdd_ptr BddEnc_get_input_vars_mask_bdd(BddEnc_ptr self);
bdd_ptr BddEnc_get_state_frozen_input_vars_mask_bdd(BddEnc_ptr self);
add_ptr BddEnc_apply_state_frozen_vars_mask_add(BddEnc_ptr self, add_ptr a);
add_ptr BddEnc_apply_input_vars_mask_add(BddEnc_ptr self, add_ptr a);
add_ptr BddEnc_apply_state_frozen_input_vars_mask_add(BddEnc_ptr self, add_ptr a);
bdd_ptr BddEnc_apply_state_frozen_vars_mask_bdd(BddEnc_ptr self, bdd_ptr b);
bdd_ptr BddEnc_apply_input_vars_mask_bdd(BddEnc_ptr self, bdd_ptr b);
bdd_ptr BddEnc_apply_state_frozen_input_vars_mask_bdd(BddEnc_ptr self, bdd_ptr b);
add_ptr BddEnc_get_var_mask(BddEnc_ptr self, node_ptr var);

double BddEnc_count_states_of_bdd(BddEnc_ptr self, bdd_ptr b);
double BddEnc_count_states_of_add(BddEnc_ptr self, add_ptr a);
double BddEnc_count_inputs_of_bdd(BddEnc_ptr self, bdd_ptr b);
double BddEnc_count_states_inputs_of_bdd(BddEnc_ptr self, bdd_ptr b);
double BddEnc_get_minterms_of_bdd(BddEnc_ptr self, bdd_ptr b);
double BddEnc_get_minterms_of_add(BddEnc_ptr self, add_ptr a);

bdd_ptr BddEnc_pick_one_state(BddEnc_ptr self, bdd_ptr b);
bdd_ptr BddEnc_pick_one_input(BddEnc_ptr self, bdd_ptr b);
bdd_ptr BddEnc_pick_one_input_state(BddEnc_ptr self, bdd_ptr b);
bdd_ptr BddEnc_pick_one_state_rand(BddEnc_ptr self, bdd_ptr b);
bdd_ptr BddEnc_pick_one_input_rand(BddEnc_ptr self, bdd_ptr b);
bdd_ptr BddEnc_pick_one_input_state_rand(BddEnc_ptr self, bdd_ptr b);
// Every minterm into result[0..size) (referenced; size them with the
// matching count); true on failure.
bool BddEnc_pick_all_terms_states(BddEnc_ptr self, bdd_ptr b, bdd_ptr* result, int size);
bool BddEnc_pick_all_terms_inputs(BddEnc_ptr self, bdd_ptr b, bdd_ptr* result, int size);
bool BddEnc_pick_all_terms_states_inputs(BddEnc_ptr self, bdd_ptr b, bdd_ptr* result, int size);
