// The Boolean-expression encoder: every Boolean variable of the committed
// layers gets circuit variables: one untimed (two for a state variable: its
// current and its next value) and one per time step from 0 to the largest
// time asked for so far. Untimed formulas are shifted to concrete times,
// every shift memoised until the next commit or removal.
//
//   BeEnc_ptr enc = BeEnc_create(st, bool_enc);
//   BaseEnc_commit_layer(BASE_ENC(enc), "model");
//   be_ptr x = BeEnc_name_to_untimed(enc, x_name);
//   be_ptr x3 = BeEnc_untimed_expr_to_timed(enc, x, 3);        // x at time 3
//   be_ptr t = BeEnc_untimed_to_timed_and_interval(enc, inv, 0, 5);
//   BeEnc_destroy(enc);
//
// Physical indexes are circuit variable indexes, handed out from 1 (freed
// ones reused first). Logical indexes lay the variables out as an untimed
// block (current state S, frozen F, input I, next state S positions; U of
// them) followed by one frame of V = S+F+I positions per time; a frozen
// variable has one physical index for all frames.
#pragma once

#include "tessel/core/enc/bool/BaseEnc.h"
#include "tessel/core/rbc/be.h"

#include <deque>
#include <unordered_map>
#include <vector>

// Time codes of the shifting operations besides times 0 and above.
enum {
  BE_CURRENT_TIME_NEXT = -1, // the untimed next-state variable
  BE_CURRENT_TIME_CURR = -2, // the untimed current-state variable
  BE_CURRENT_TIME_SAME = -3, // the variable's own untimed position
  BE_CURRENT_TIME_NONE = -4, // the kind must not occur
};

// Kind masks of the iteration over untimed variables.
enum {
  BE_VAR_TYPE_CURR = 1,
  BE_VAR_TYPE_FROZEN = 2,
  BE_VAR_TYPE_INPUT = 4,
  BE_VAR_TYPE_NEXT = 8,
  BE_VAR_TYPE_ALL = 15,
};

class BeEnc : public BoolEncClient {
public:
  BeEnc(SymbTable_ptr st, BoolEnc_ptr bool_enc);
  ~BeEnc() override;

  void commit_layer(const char* layer_name) override;
  void remove_layer(const char* layer_name) override;

  struct ShiftKey {
    be_ptr expr;
    int curr, frozen, input, next;
    bool operator==(const ShiftKey& o) const {
      return expr == o.expr && curr == o.curr && frozen == o.frozen && input == o.input &&
             next == o.next;
    }
  };
  struct ShiftKeyHash {
    std::size_t operator()(const ShiftKey& k) const;
  };

  Be_Manager_ptr be_mgr;                        // owned
  int phy_idx_capacity = 0;                     // room of the physical maps
  int max_used_phy_idx = 0;                     // the last physical index handed out
  int log_idx_capacity = 0;                     // room of the logical-to-physical map
  int grow_excess = 0;                          // slack added on every growth
  int max_allocated_time = -1;                  // largest frame made, -1: none
  int state_vars_num = 0;                       // S
  int frozen_vars_num = 0;                      // F
  int input_vars_num = 0;                       // I
  std::deque<int> index_gets_reused;            // freed physical indexes
  std::unordered_map<node_ptr, be_ptr> name2be; // name node -> untimed variable
  std::vector<node_ptr> index2name;             // names of the untimed positions
  std::vector<int> log2phy;                     // -1 for an empty position
  std::vector<int> phy2log;                     // -1 for a freed index
  std::vector<int> subst_array;                 // substitution buffer of the shifts
  std::unordered_map<ShiftKey, be_ptr, ShiftKeyHash> shift_hash; // memoised shifts
};
typedef BeEnc* BeEnc_ptr;

#define BE_ENC(x) (static_cast<BeEnc_ptr>(x))

BeEnc_ptr BeEnc_create(SymbTable_ptr symb_table, BoolEnc_ptr bool_enc);
void BeEnc_destroy(BeEnc_ptr self);
// A point after which BeEnc_collect_since may free circuits, and the end
// of such collections (see Dag_ManagerOpenPoint).
std::uint64_t BeEnc_open_collection_point(BeEnc_ptr self);
void BeEnc_close_collection_points(BeEnc_ptr self);
// Frees the circuits made after `since` that neither the roots nor what
// the encoder keeps (its variables, its memoised shifts, the symbol table's
// memo of converted expressions) reach. The caller names among the roots
// every other circuit made since that it or anyone else still holds. The
// number freed.
std::size_t BeEnc_collect_since(BeEnc_ptr self, std::uint64_t since, std::vector<be_ptr> roots);

int BeEnc_get_state_vars_num(const BeEnc* self);
int BeEnc_get_frozen_vars_num(const BeEnc* self);
int BeEnc_get_input_vars_num(const BeEnc* self);
int BeEnc_get_vars_num(const BeEnc* self);
int BeEnc_get_max_time(const BeEnc* self);
int BeEnc_get_max_var_index(const BeEnc* self);
Be_Manager_ptr BeEnc_get_be_manager(const BeEnc* self);

// The untimed variable of a name (a variable, or NEXT of a state
// variable), null when unknown.
be_ptr BeEnc_name_to_untimed(const BeEnc* self, node_ptr name);
// Its physical index; the name must be encoded.
int BeEnc_name_to_index(const BeEnc* self, node_ptr name);
// The name of an untimed variable's position.
node_ptr BeEnc_index_to_name(const BeEnc* self, int index);
node_ptr BeEnc_var_to_name(const BeEnc* self, be_ptr var);
be_ptr BeEnc_index_to_var(const BeEnc* self, int index);
int BeEnc_var_to_index(const BeEnc* self, be_ptr var);
// The variable of an untimed variable at time t (a next-state variable at t
// is the state variable of frame t + 1); frames are made as needed.
be_ptr BeEnc_index_to_timed(BeEnc_ptr self, int index, int time);
be_ptr BeEnc_var_to_timed(BeEnc_ptr self, be_ptr var, int time);
be_ptr BeEnc_name_to_timed(BeEnc_ptr self, node_ptr name, int time);
// The untimed variable of a timed or untimed one; a next-state variable
// gives its current-state variable.
int BeEnc_index_to_untimed_index(const BeEnc* self, int index);
be_ptr BeEnc_var_to_untimed(const BeEnc* self, be_ptr var);
// -1 for an untimed variable, else its frame.
int BeEnc_index_to_time(const BeEnc* self, int index);
be_ptr BeEnc_var_curr_to_next(const BeEnc* self, be_ptr var);
be_ptr BeEnc_var_next_to_curr(const BeEnc* self, be_ptr var);

bool BeEnc_is_index_state_var(const BeEnc* self, int index);
bool BeEnc_is_index_frozen_var(const BeEnc* self, int index);
bool BeEnc_is_index_input_var(const BeEnc* self, int index);
bool BeEnc_is_index_untimed(const BeEnc* self, int index);
bool BeEnc_is_index_untimed_curr(const BeEnc* self, int index);
bool BeEnc_is_index_untimed_frozen(const BeEnc* self, int index);
bool BeEnc_is_index_untimed_input(const BeEnc* self, int index);
bool BeEnc_is_index_untimed_curr_frozen_input(const BeEnc* self, int index);
bool BeEnc_is_index_untimed_next(const BeEnc* self, int index);
bool BeEnc_is_var_index_valid(const BeEnc* self, int index);

// Iteration over the untimed variables of the kinds of a mask, in the
// order current, frozen, input, next; -1 at the end.
int BeEnc_get_first_untimed_var_index(const BeEnc* self, int type_mask);
int BeEnc_get_next_var_index(const BeEnc* self, int index, int type_mask);
int BeEnc_get_var_index_with_offset(const BeEnc* self, int index, int offset, int type_mask);

// Every untimed variable to time t, next-state variables to t + 1.
be_ptr BeEnc_untimed_expr_to_timed(BeEnc_ptr self, be_ptr expr, int time);
// Each kind to its own time or time code.
be_ptr BeEnc_untimed_expr_to_times(BeEnc_ptr self, be_ptr expr, int curr_time, int frozen_time,
                                   int input_time, int next_time);
// Current-state variables to next-state ones; inputs and next-state
// variables must not occur.
be_ptr BeEnc_shift_curr_to_next(BeEnc_ptr self, be_ptr expr);
// The conjunction (disjunction) of the shifts to from..to; true (false)
// when from > to.
be_ptr BeEnc_untimed_to_timed_and_interval(BeEnc_ptr self, be_ptr expr, int from, int to);
be_ptr BeEnc_untimed_to_timed_or_interval(BeEnc_ptr self, be_ptr expr, int from, int to);
