// The BDD encoder's fixed sets: cubes of the encoded variables by kind,
// masks of the legal encodings, counts of states and inputs, and picks of
// minterms over the encoded variables. Cubes and masks are built on first
// use and kept until the encoded variables change.
#include "tessel/core/enc/bdd/BddEnc.h"

#include "tessel/core/compile/symb_table/SymbType.h"
#include "tessel/core/dd/dd.h"
#include "tessel/core/node/NodeMgr.h"
#include "tessel/core/utils/TesselEnvServices.h"

#include <algorithm>
#include <memory>
#include <utility>
#include <vector>

namespace {

// The ADD cube of the variables of a minterm array, built when absent:
// conjoined from the lowest level up, each step puts one variable above the
// cube built so far.
add_ptr cube_add(BddEnc_ptr self, add_ptr& cube, const std::vector<bdd_ptr>& vars) {
  // The slot owns the cube and the caller borrows it: no reference is added here, so a caller that
  // hands the cube on must duplicate or convert it first, as kept_copy does.
  if (cube != nullptr) return cube;
  DDMgr_ptr dd = self->dd;
  std::vector<std::pair<int, int>> by_level; // (level, index)
  for (bdd_ptr v : vars) {
    // Empty slots in the array stand for no variable and are passed over;
    // BddEnc_get_state_var_indices does the same.
    if (v == nullptr) continue;
    const int index = bdd_index(dd, v);
    by_level.push_back({dd_get_level_at_index(dd, index), index});
  }
  // Sorting through reverse iterators puts the greatest level first. Levels 0, 5 and 2 are
  // conjoined as 5, 2, 0, so each new variable lies above all earlier ones and its conjunction
  // adds a node on top instead of rebuilding the cube.
  std::sort(by_level.rbegin(), by_level.rend());
  // The levels were read just above; a reordering during the loop would make the sorted order
  // stale. The cube would still be correct, but its steps would no longer be cheap.
  BddEncReorderingLock lock(self);
  // The constant true is the neutral start, and it is also the whole cube when there are no
  // variables.
  cube = add_true(dd);
  for (const auto& [level, index] : by_level) {
    add_ptr var = add_new_var_with_index(dd, index);
    // The wider cube must exist before the old one is released, since it is built from it.
    add_ptr wider = add_and(dd, var, cube);
    add_free(dd, var);
    add_free(dd, cube);
    cube = wider;
  }
  return cube;
}

// Conjoins the variables registered since the cube and its BDD copy were
// made into them while they are few (each conjunction rebuilds the part of
// the cube above the variable), else lets both go to be made anew.
void settle_pending(BddEnc_ptr self, add_ptr& cube, bdd_ptr& kept, std::vector<int>& pending) {
  constexpr std::size_t kConjoined = 4;
  if (pending.empty()) return;
  DDMgr_ptr dd = self->dd;
  // Four pending indices are conjoined into an existing cube, while five make both copies be
  // dropped. Without a cube there is nothing to extend, and a leftover BDD copy goes too, so that
  // the two never describe different sets.
  if (cube == nullptr || pending.size() > kConjoined) {
    if (cube != nullptr) add_free(dd, cube);
    if (kept != nullptr) bdd_free(dd, kept);
    cube = kept = nullptr;
  } else {
    BddEncReorderingLock lock(self);
    for (int index : pending) {
      add_ptr var = add_new_var_with_index(dd, index);
      add_ptr wider = add_and(dd, var, cube);
      add_free(dd, var);
      add_free(dd, cube);
      cube = wider;
      // A missing BDD copy is not created here; kept_copy converts the widened ADD cube
      // afterwards, which already holds the pending variables.
      if (kept == nullptr) continue;
      bdd_ptr bit = bdd_new_var_with_index(dd, index);
      bdd_and_accumulate(dd, &kept, bit);
      bdd_free(dd, bit);
    }
  }
  // Cleared on both paths. After a drop the pending variables come back only through the array
  // that cube_add reads, so a variable noted as pending must also stand in that array.
  pending.clear();
}

// A new reference of the kept BDD copy of an ADD cube, made on first use.
bdd_ptr kept_copy(BddEnc_ptr self, add_ptr& cube, const std::vector<bdd_ptr>& vars, bdd_ptr& kept,
                  std::vector<int>* pending = nullptr) {
  // Settling comes before the test of the kept copy, because a copy that is present may still lack
  // the pending variables. Cubes passed without a pending list get no such update and are returned
  // as kept until their slots are emptied.
  if (pending != nullptr) settle_pending(self, cube, kept, *pending);
  if (kept == nullptr) kept = add_to_bdd(self->dd, cube_add(self, cube, vars));
  return bdd_dup(kept);
}

// The variables of a cube, each a BDD of one variable, gathered before they
// are conjoined.
class CubeVars {
public:
  explicit CubeVars(BddEnc_ptr enc) : enc_(enc) {}
  // The object owns one reference for each gathered variable; a copy would free them all a second
  // time.
  CubeVars(const CubeVars&) = delete;
  CubeVars& operator=(const CubeVars&) = delete;
  ~CubeVars() {
    for (bdd_ptr v : vars_)
      bdd_free(enc_->dd, v);
  }
  void add(bdd_ptr v) { vars_.push_back(v); }
  // Gathered variables stay owned by this object and are freed by its destructor, after the
  // returned cube has been built from them.
  bdd_ptr cube() { return bdd_cube_of_vars(enc_->dd, vars_.data(), vars_.size()); }

private:
  BddEnc_ptr enc_;
  std::vector<bdd_ptr> vars_;
};

// Adds the variable (a Boolean variable or bit) to the cube when the filter
// selects its kind.
void add_filtered(BddEnc_ptr self, CubeVars& cube, node_ptr var, int filter) {
  SymbTable_ptr st = self->symb_table;
  const bool input = SymbTable_is_symbol_input_var(st, var);
  const bool state = SymbTable_is_symbol_state_var(st, var);
  const bool frozen = SymbTable_is_symbol_frozen_var(st, var);
  const bool current = (input && (filter & BDD_ENC_INPUT) != 0) ||
                       (state && (filter & BDD_ENC_CURRENT) != 0) ||
                       (frozen && (filter & BDD_ENC_FROZEN) != 0);
  // Only state variables have a next version here, so a frozen or input variable adds nothing for
  // BDD_ENC_NEXT alone.
  const bool next = state && (filter & BDD_ENC_NEXT) != 0;
  if (!current && !next) return;
  bdd_ptr v = BddEnc_expr_to_bdd(self, var, Nil);
  // The next variable is derived from the current one, so v is needed even when only the next one
  // is selected. With both flags a state variable adds two entries; with BDD_ENC_NEXT alone it
  // adds one and v is freed below.
  if (next) cube.add(BddEnc_state_var_to_next_state_var(self, v));
  if (current)
    cube.add(v);
  else
    bdd_free(self->dd, v);
}

// The variable itself when Boolean, its bits when it has a finite encoding
// (words included), nothing otherwise.
std::vector<node_ptr> bits_of(BddEnc_ptr self, node_ptr var) {
  SymbType_ptr type = SymbTable_get_var_type(self->symb_table, var);
  std::vector<node_ptr> r;
  if (SymbType_is_boolean(type)) {
    r.push_back(var);
  } else if (SymbType_is_enum(type) || SymbType_is_word(type)) {
    // The list of bits belongs to this function and is destroyed once its nodes are copied into
    // the vector.
    NodeList_ptr bits = BoolEnc_get_var_bits(self->bool_enc, var);
    for (ListIter_ptr it = NodeList_get_first_iter(bits); !ListIter_is_end(it);
         it = ListIter_get_next(it))
      r.push_back(NodeList_get_elem_at(bits, it));
    NodeList_destroy(bits);
  }
  return r;
}

// Conjoins the masks of all variables of the given kinds over the committed layers. When no
// variable matches, the result is the constant true, which restricts nothing. The caller owns it.
add_ptr mask_of_kind(BddEnc_ptr self, unsigned kinds) {
  DDMgr_ptr dd = self->dd;
  add_ptr mask = add_true(dd);
  NodeList_ptr layers = self->committed_layers;
  for (ListIter_ptr it = NodeList_get_first_iter(layers); !ListIter_is_end(it);
       it = ListIter_get_next(it)) {
    auto layer = reinterpret_cast<SymbLayer_ptr>(NodeList_get_elem_at(layers, it));
    SymbLayerIter iter;
    SYMB_LAYER_FOREACH(layer, iter, kinds) {
      node_ptr var = SymbLayer_iter_get_symbol(layer, &iter);
      add_ptr m = BddEnc_get_var_mask(self, var);
      add_and_accumulate(dd, &mask, m);
      add_free(dd, m);
    }
  }
  return mask;
}

// The slot keeps one reference and the caller gets another, so freeing the result never empties
// the slot.
add_ptr kept_add(add_ptr& kept, BddEnc_ptr self, unsigned kinds) {
  if (kept == nullptr) kept = mask_of_kind(self, kinds);
  return add_dup(kept);
}

bdd_ptr kept_bdd(bdd_ptr& kept, BddEnc_ptr self, add_ptr (*mask)(BddEnc_ptr)) {
  if (kept == nullptr) {
    // The mask function returns its own reference, which is released once converted; the ADD
    // itself lives on in the slot that function filled.
    add_ptr a = mask(self);
    kept = add_to_bdd(self->dd, a);
    add_free(self->dd, a);
  }
  return bdd_dup(kept);
}

// The argument is not consumed: the caller still owns a, and owns the result as well.
add_ptr and_with(BddEnc_ptr self, add_ptr a, add_ptr (*mask)(BddEnc_ptr)) {
  add_ptr m = mask(self);
  add_ptr r = add_and(self->dd, a, m);
  add_free(self->dd, m);
  return r;
}

bdd_ptr and_with_bdd(BddEnc_ptr self, bdd_ptr b, bdd_ptr (*mask)(BddEnc_ptr)) {
  bdd_ptr m = mask(self);
  bdd_ptr r = bdd_and(self->dd, b, m);
  bdd_free(self->dd, m);
  return r;
}

int state_count(const BddEnc* self) {
  // State bits come in pairs, current and next, and a state fixes only one of each pair. With 6
  // state bits and 2 frozen bits the count is 6 / 2 + 2 = 5.
  return self->state_bits_num / 2 + self->frozen_bits_num;
}

bdd_ptr pick(BddEnc_ptr self, bdd_ptr b, std::vector<bdd_ptr>& vars, bool random) {
  return random ? bdd_pick_one_minterm_rand(self->dd, b, vars.data(), static_cast<int>(vars.size()))
                : bdd_pick_one_minterm(self->dd, b, vars.data(), static_cast<int>(vars.size()));
}

bool pick_all(BddEnc_ptr self, bdd_ptr b, std::vector<bdd_ptr>& vars, bdd_ptr* result, int size) {
  return bdd_pick_all_terms(self->dd, b, vars.data(), static_cast<int>(vars.size()), result,
                            size) == 1;
}

} // namespace

// ---- Cubes -------------------------------------------------------------------------

bdd_ptr BddEnc_get_state_vars_cube(BddEnc_ptr self) {
  return kept_copy(self, self->state_cube_add, self->state_vars, self->state_cube_bdd,
                   &self->state_cube_pending);
}
bdd_ptr BddEnc_get_next_state_vars_cube(BddEnc_ptr self) {
  return kept_copy(self, self->next_cube_add, self->next_vars, self->next_cube_bdd,
                   &self->next_cube_pending);
}
bdd_ptr BddEnc_get_frozen_vars_cube(BddEnc_ptr self) {
  return kept_copy(self, self->frozen_cube_add, self->frozen_vars, self->frozen_cube_bdd);
}
bdd_ptr BddEnc_get_input_vars_cube(BddEnc_ptr self) {
  return kept_copy(self, self->input_cube_add, self->input_vars, self->input_cube_bdd);
}

bdd_ptr BddEnc_get_state_frozen_vars_cube(BddEnc_ptr self) {
  // Once filled, this slot is returned without a look at the pending state variables, so it has to
  // be emptied whenever the state or frozen variables change.
  if (self->state_frozen_cube_bdd == nullptr) {
    bdd_ptr s = BddEnc_get_state_vars_cube(self);
    bdd_ptr f = BddEnc_get_frozen_vars_cube(self);
    self->state_frozen_cube_bdd = bdd_and(self->dd, s, f);
    bdd_free(self->dd, s);
    bdd_free(self->dd, f);
  }
  return bdd_dup(self->state_frozen_cube_bdd);
}

// Callers share a constant vector: one they hold stays valid and unchanged even after the encoder
// lets its own pointer go. The indices follow the order of state_vars, not the BDD levels.
std::shared_ptr<const std::vector<int>> BddEnc_get_state_var_indices(BddEnc_ptr self) {
  if (self->state_indices == nullptr) {
    auto indices = std::make_shared<std::vector<int>>();
    indices->reserve(self->state_vars.size());
    for (bdd_ptr v : self->state_vars)
      if (v != nullptr) indices->push_back(bdd_index(self->dd, v));
    self->state_indices = std::move(indices);
  }
  return self->state_indices;
}

bool BddEnc_is_current_state_index(const BddEnc* self, int index) {
  // A current-state index maps to its next-state index; next-state, input
  // and frozen ones map to themselves, forgotten ones to 0.
  const auto i = static_cast<std::size_t>(index);
  // The name test is needed for forgotten indices: a forgotten index 7 maps to 0, and since 0
  // differs from 7 it would otherwise pass as a current-state index. The single bound check also
  // covers current_to_next, which must be at least as long as index_to_name.
  return index >= 0 && i < self->index_to_name.size() && self->index_to_name[i] != Nil &&
         self->current_to_next[i] != index;
}

// Unlike its two parts, this conjunction is not kept; each call builds it again, and the caller
// frees it.
bdd_ptr BddEnc_get_state_next_state_frozen_vars_cube(BddEnc_ptr self) {
  bdd_ptr sf = BddEnc_get_state_frozen_vars_cube(self);
  bdd_ptr n = BddEnc_get_next_state_vars_cube(self);
  bdd_ptr r = bdd_and(self->dd, sf, n);
  bdd_free(self->dd, sf);
  bdd_free(self->dd, n);
  return r;
}

bdd_ptr BddEnc_get_layer_vars_cube(BddEnc_ptr self, SymbLayer_ptr layer, int filter) {
  // Required by the call below, but its answer does not matter: the order of the variables does
  // not change a cube.
  bool interleaved = false;
  CubeVars cube(self);
  for (node_ptr var : BddEnc_bool_vars_of_layers(self, {layer}, &interleaved))
    add_filtered(self, cube, var, filter);
  return cube.cube();
}

bdd_ptr BddEnc_get_vars_cube(BddEnc_ptr self, Set_t vars, int filter) {
  CubeVars cube(self);
  for (Set_Iterator_t it = Set_GetFirstIter(vars); !Set_IsEndIter(it); it = Set_GetNextIter(it)) {
    for (node_ptr bit : bits_of(self, Set_GetMember(vars, it)))
      add_filtered(self, cube, bit, filter);
  }
  return cube.cube();
}

// The members themselves choose the version: x gives its current bits and NEXT(x) its next bits,
// so a set holding both yields both. NEXT of an input or frozen variable contributes nothing.
bdd_ptr BddEnc_get_unfiltered_vars_cube(BddEnc_ptr self, Set_t vars) {
  CubeVars cube(self);
  for (Set_Iterator_t it = Set_GetFirstIter(vars); !Set_IsEndIter(it); it = Set_GetNextIter(it)) {
    node_ptr v = Set_GetMember(vars, it);
    const bool next = node_get_type(v) == NEXT;
    for (node_ptr bit : bits_of(self, next ? car(v) : v)) {
      add_filtered(self, cube, bit,
                   next ? BDD_ENC_NEXT : BDD_ENC_CURRENT | BDD_ENC_INPUT | BDD_ENC_FROZEN);
    }
  }
  return cube.cube();
}

// True as soon as one variable in the support of the expression occurs in the cube; not all of
// them need to. A constant expression has no such variable and gives false.
bool BddEnc_is_var_in_cube(BddEnc_ptr self, node_ptr expr, add_ptr cube) {
  DDMgr_ptr dd = self->dd;
  AddArray_ptr array = BddEnc_expr_to_addarray(self, expr, Nil);
  bool found = false;
  for (int i = AddArray_get_size(array) - 1; i >= 0 && !found; --i) {
    add_ptr support = add_support(dd, AddArray_get_n(array, i));
    add_ptr rest = add_cube_diff(dd, cube, support);
    // Equal diagrams share one node, so comparing pointers tells whether the difference removed
    // anything. For the cube a & b and the support b, the rest is a, which differs from the cube:
    // found.
    found = rest != cube;
    add_free(dd, rest);
    add_free(dd, support);
  }
  AddArray_destroy(dd, array);
  return found;
}

// ---- Masks -----------------------------------------------------------------------------

add_ptr BddEnc_get_state_frozen_vars_mask_add(BddEnc_ptr self) {
  return kept_add(self->state_frozen_mask_add, self, STT_STATE_FROZEN_VAR);
}
add_ptr BddEnc_get_input_vars_mask_add(BddEnc_ptr self) {
  return kept_add(self->input_mask_add, self, STT_INPUT_VAR);
}
add_ptr BddEnc_get_state_frozen_input_vars_mask_add(BddEnc_ptr self) {
  // Built from the two separate masks, whose slots are filled on the way, so a later request for
  // either one costs only a new reference.
  if (self->state_frozen_input_mask_add == nullptr) {
    add_ptr s = BddEnc_get_state_frozen_vars_mask_add(self);
    add_ptr i = BddEnc_get_input_vars_mask_add(self);
    self->state_frozen_input_mask_add = add_and(self->dd, s, i);
    add_free(self->dd, s);
    add_free(self->dd, i);
  }
  return add_dup(self->state_frozen_input_mask_add);
}

bdd_ptr BddEnc_get_state_frozen_vars_mask_bdd(BddEnc_ptr self) {
  return kept_bdd(self->state_frozen_mask_bdd, self, BddEnc_get_state_frozen_vars_mask_add);
}
bdd_ptr BddEnc_get_input_vars_mask_bdd(BddEnc_ptr self) {
  return kept_bdd(self->input_mask_bdd, self, BddEnc_get_input_vars_mask_add);
}
bdd_ptr BddEnc_get_state_frozen_input_vars_mask_bdd(BddEnc_ptr self) {
  // A first call can fill four slots: the ADD masks of states and inputs, their conjunction, and
  // this BDD copy.
  return kept_bdd(self->state_frozen_input_mask_bdd, self,
                  BddEnc_get_state_frozen_input_vars_mask_add);
}

add_ptr BddEnc_apply_state_frozen_vars_mask_add(BddEnc_ptr self, add_ptr a) {
  return and_with(self, a, BddEnc_get_state_frozen_vars_mask_add);
}
add_ptr BddEnc_apply_input_vars_mask_add(BddEnc_ptr self, add_ptr a) {
  return and_with(self, a, BddEnc_get_input_vars_mask_add);
}
add_ptr BddEnc_apply_state_frozen_input_vars_mask_add(BddEnc_ptr self, add_ptr a) {
  return and_with(self, a, BddEnc_get_state_frozen_input_vars_mask_add);
}
bdd_ptr BddEnc_apply_state_frozen_vars_mask_bdd(BddEnc_ptr self, bdd_ptr b) {
  return and_with_bdd(self, b, BddEnc_get_state_frozen_vars_mask_bdd);
}
bdd_ptr BddEnc_apply_input_vars_mask_bdd(BddEnc_ptr self, bdd_ptr b) {
  return and_with_bdd(self, b, BddEnc_get_input_vars_mask_bdd);
}
bdd_ptr BddEnc_apply_state_frozen_input_vars_mask_bdd(BddEnc_ptr self, bdd_ptr b) {
  return and_with_bdd(self, b, BddEnc_get_state_frozen_input_vars_mask_bdd);
}

add_ptr BddEnc_get_var_mask(BddEnc_ptr self, node_ptr var) {
  return BddEnc_expr_to_add(self, BoolEnc_get_var_mask(self->bool_enc, var), Nil);
}

// ---- Counting ------------------------------------------------------------------------

double BddEnc_count_states_of_bdd(BddEnc_ptr self, bdd_ptr b) {
  // The diagram should depend on current state and frozen variables only, as the count is taken
  // over exactly that many bits. With 5 bits the constant true counts 2^5 = 32. No mask is
  // applied, so illegal encodings count too unless the caller conjoined the mask first.
  return bdd_count_minterm(self->dd, b, state_count(self));
}
double BddEnc_count_states_of_add(BddEnc_ptr self, add_ptr a) {
  return add_count_minterm(self->dd, a, state_count(self));
}
double BddEnc_count_inputs_of_bdd(BddEnc_ptr self, bdd_ptr b) {
  return bdd_count_minterm(self->dd, b, self->input_bits_num);
}
double BddEnc_count_states_inputs_of_bdd(BddEnc_ptr self, bdd_ptr b) {
  // Input bits widen the space: 5 state and frozen bits with 3 input bits make true count 2^8 =
  // 256.
  return bdd_count_minterm(self->dd, b, state_count(self) + self->input_bits_num);
}
double BddEnc_get_minterms_of_bdd(BddEnc_ptr self, bdd_ptr b) {
  return bdd_count_minterm(self->dd, b, static_cast<int>(self->all_vars.size()));
}
double BddEnc_get_minterms_of_add(BddEnc_ptr self, add_ptr a) {
  return add_count_minterm(self->dd, a, static_cast<int>(self->all_vars.size()));
}

// ---- Picking -------------------------------------------------------------------------

bdd_ptr BddEnc_pick_one_state(BddEnc_ptr self, bdd_ptr b) {
  // Frozen variables are picked along with the state variables, so the result fixes a value for
  // them too.
  return pick(self, b, self->state_frozen_vars, false);
}
bdd_ptr BddEnc_pick_one_input(BddEnc_ptr self, bdd_ptr b) {
  return pick(self, b, self->input_vars, false);
}
bdd_ptr BddEnc_pick_one_input_state(BddEnc_ptr self, bdd_ptr b) {
  return pick(self, b, self->all_vars, false);
}
bdd_ptr BddEnc_pick_one_state_rand(BddEnc_ptr self, bdd_ptr b) {
  return pick(self, b, self->state_frozen_vars, true);
}
bdd_ptr BddEnc_pick_one_input_rand(BddEnc_ptr self, bdd_ptr b) {
  return pick(self, b, self->input_vars, true);
}
bdd_ptr BddEnc_pick_one_input_state_rand(BddEnc_ptr self, bdd_ptr b) {
  return pick(self, b, self->all_vars, true);
}

bool BddEnc_pick_all_terms_states(BddEnc_ptr self, bdd_ptr b, bdd_ptr* result, int size) {
  // Without state or frozen variables all size entries are set to true and the answer is false.
  // The two functions below answer true on an empty array and leave result unwritten, so its
  // entries must not be read then.
  if (self->state_frozen_vars.empty()) {
    for (int i = 0; i < size; ++i)
      result[i] = bdd_true(self->dd);
    return false;
  }
  return pick_all(self, b, self->state_frozen_vars, result, size);
}

bool BddEnc_pick_all_terms_inputs(BddEnc_ptr self, bdd_ptr b, bdd_ptr* result, int size) {
  if (self->input_vars.empty()) return true;
  return pick_all(self, b, self->input_vars, result, size);
}

bool BddEnc_pick_all_terms_states_inputs(BddEnc_ptr self, bdd_ptr b, bdd_ptr* result, int size) {
  if (self->all_vars.empty()) return true;
  return pick_all(self, b, self->all_vars, result, size);
}
