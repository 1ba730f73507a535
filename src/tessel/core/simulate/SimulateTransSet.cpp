// The numbered candidates of an interactive choice of a state.
#include "tessel/core/simulate/SimulateTransSet.h"

#include "tessel/core/compile/symb_table/SymbLayer.h"
#include "tessel/core/compile/symb_table/SymbTable.h"
#include "tessel/core/dd/BddHeld.h"
#include "tessel/core/enc/bdd/BddEnc.h"
#include "tessel/core/enc/bdd/BddEncPrint.h"
#include "tessel/core/fsm/bdd/BddFsm.h"
#include "tessel/core/node/NodeList.h"
#include "tessel/core/simulate/SimulatePrintScope.h"
#include "tessel/core/trace/pkg_trace.h"
#include "tessel/core/utils/OStream.h"
#include "tessel/core/utils/array.h"

#include <cstdlib>

namespace {

// Whether some committed layer of the encoder has state or frozen variables.
bool has_state_vars(BddEnc_ptr enc) {
  NodeList_ptr layers = BaseEnc_get_committed_layers(BASE_ENC(enc));
  for (ListIter_ptr it = NodeList_get_first_iter(layers); !ListIter_is_end(it);
       it = ListIter_get_next(it)) {
    SymbLayer_ptr l = reinterpret_cast<SymbLayer_ptr>(NodeList_get_elem_at(layers, it));
    if (SymbLayer_get_state_vars_num(l) > 0 || SymbLayer_get_frozen_vars_num(l) > 0) return true;
  }
  return false;
}

// Whether the layers of the symbol table's default class have input variables.
bool has_input_vars(SymbTable_ptr st) {
  array_t* names = SymbTable_get_class_layer_names(st, nullptr);
  // A default class without layer names counts as having no inputs, and names that give no layer
  // are skipped below.
  if (names == nullptr) return false;
  int n = 0;
  for (int i = 0; i < array_n(names); ++i) {
    SymbLayer_ptr l = SymbTable_get_layer(st, array_fetch(const char*, names, i));
    if (l != nullptr) n += SymbLayer_get_input_vars_num(l);
  }
  return n > 0;
}

// A node list, destroyed on every way out.
struct ListHeld {
  // Owned by the holder; null is allowed and nothing is then destroyed.
  NodeList_ptr list;
  ~ListHeld() {
    if (list != nullptr) NodeList_destroy(list);
  }
};

} // namespace

SimulateTransSet_ptr SimulateTransSet_create(BddFsm_ptr fsm, BddEnc_ptr enc, bdd_ptr from_state,
                                             bdd_ptr next_states, double next_states_count) {
  auto* self = new SimulateTransSet;
  self->symb_table = BaseEnc_get_symb_table(BASE_ENC(enc));
  self->enc = enc;
  self->dd = BddEnc_get_dd_manager(enc);
  // The count arrives as a double and is cut to an int, which then sizes the per-state vectors and
  // bounds the loops.
  self->count = static_cast<int>(next_states_count);
  // Slots start as null so that the input loop and the destroy function can skip those that were
  // never filled.
  self->next_states.assign(self->count, nullptr);
  if (self->count > 0) {
    // Without state or frozen variables there is no assignment to enumerate, so the constant true
    // stands for the one state.
    if (has_state_vars(enc)) {
      BddEnc_pick_all_terms_states(enc, next_states, self->next_states.data(), self->count);
    } else {
      self->next_states[0] = bdd_true(self->dd);
    }
  }
  // Returning here leaves inputs_num empty, which SimulateTransSet_get_inputs_num_at_state reads
  // as no inputs for any state.
  if (from_state == nullptr) return self;

  self->from_state = bdd_dup(from_state);
  // Both vectors get one entry per state before the next early return, so a model without input
  // variables still answers 0 for each valid index.
  self->inputs_num.assign(self->count, 0);
  self->inputs.assign(self->count, {});
  if (!has_input_vars(self->symb_table)) return self;
  BddHeld mask(self->dd, BddEnc_get_input_vars_mask_bdd(enc));
  for (int i = 0; i < self->count; ++i) {
    if (self->next_states[i] == nullptr) continue;
    BddHeld inputs(self->dd,
                   BddFsm_states_to_states_get_inputs(fsm, from_state, self->next_states[i]));
    // The mask is applied before counting because the same BDD is then counted and enumerated: the
    // n slots must match the terms picked from it.
    inputs.reset(bdd_and(self->dd, inputs, mask));
    const int n = static_cast<int>(BddEnc_count_inputs_of_bdd(enc, inputs));
    self->inputs_num[i] = n;
    self->inputs[i].assign(n, nullptr);
    if (n > 0) BddEnc_pick_all_terms_inputs(enc, inputs, self->inputs[i].data(), n);
  }
  return self;
}

void SimulateTransSet_destroy(SimulateTransSet_ptr self) {
  // The references go back to the manager first, since deleting the struct frees only the vectors
  // of pointers.
  if (self->from_state != nullptr) bdd_free(self->dd, self->from_state);
  for (bdd_ptr s : self->next_states)
    if (s != nullptr) bdd_free(self->dd, s);
  for (const auto& in : self->inputs)
    for (bdd_ptr i : in)
      if (i != nullptr) bdd_free(self->dd, i);
  delete self;
}

int SimulateTransSet_print(SimulateTransSet_ptr self, bool changes_only, OStream_ptr out) {
  OStream_printf(out, self->count > 0 ? "\n***************  AVAILABLE STATES  *************\n"
                                      : "\n*******  THERE ARE NO AVAILABLE STATES  *******\n");
  OStream_inc_indent_size(out);
  TesselEnv_ptr env = SymbTable_get_environment(self->symb_table);
  array_t* names = SymbTable_get_class_layer_names(self->symb_table, nullptr);
  // Without layer names an empty list is used, so the filter below is still given a list.
  ListHeld sf_all{names != nullptr ? SymbTable_get_layers_sf_symbols(self->symb_table, names)
                                   : NodeList_create()};
  ListHeld i_all{names != nullptr ? SymbTable_get_layers_i_symbols(self->symb_table, names)
                                  : NodeList_create()};
  ListHeld sf{TracePkg_get_filtered_symbols(env, sf_all.list)};
  ListHeld in{TracePkg_get_filtered_symbols(env, i_all.list)};

  // Numbers are pre-incremented, so the first entry is 0 and an empty set returns -1. States with
  // 2, 0 and 1 inputs print entries 0 and 1, then 2, then 3, and 3 is returned.
  int n = -1;
  {
    SimulatePrintScope states(self->enc, sf.list, changes_only);
    for (int i = 0; i < self->count; ++i) {
      OStream_printf(out, "\n================= State =================\n");
      const int k = SimulateTransSet_get_inputs_num_at_state(self, i);
      // A state without inputs carries the number itself. Otherwise its values are printed once,
      // unnumbered, and the numbers go to its inputs.
      if (k == 0) {
        OStream_printf(out, "%d) -------------------------\n", ++n);
        BddEnc_print_bdd(self->enc, self->next_states[i], nullptr, out, nullptr);
      } else {
        BddEnc_print_bdd(self->enc, self->next_states[i], nullptr, out, nullptr);
        OStream_inc_indent_size(out);
        {
          // This scope is nested in the one for the states and closes before the next state is
          // printed, while the state scope spans the whole loop.
          SimulatePrintScope inputs(self->enc, in.list, changes_only);
          OStream_printf(out, "\nThis state is reachable through:");
          for (int j = 0; j < k; ++j) {
            OStream_printf(out, "\n%d) -------------------------\n", ++n);
            BddEnc_print_bdd(self->enc, self->inputs[i][j], nullptr, out, nullptr);
          }
        }
        OStream_dec_indent_size(out);
      }
      OStream_printf(out, "\n");
    }
  }
  OStream_dec_indent_size(out);
  return n;
}

void SimulateTransSet_get_state_input_at(SimulateTransSet_ptr self, int index, bdd_ptr* state,
                                         bdd_ptr* input) {
  *state = nullptr;
  *input = nullptr;
  // n is the first entry number of state i, and the widths must follow the numbering of
  // SimulateTransSet_print. With 2, 0 and 1 inputs the widths are 2, 1 and 1: index 2 passes state
  // 0, then falls in state 1 and gives no input; index 3 gives state 2 with its input 0.
  int n = 0;
  for (int i = 0; i < self->count; ++i) {
    const int k = SimulateTransSet_get_inputs_num_at_state(self, i);
    const int width = k > 0 ? k : 1;
    if (index < n + width) {
      *state = bdd_dup(self->next_states[i]);
      if (k > 0) *input = bdd_dup(self->inputs[i][index - n]);
      return;
    }
    n += width;
  }
}

void SimulateTransSet_get_state_input_rand(SimulateTransSet_ptr self, bdd_ptr* state,
                                           bdd_ptr* input) {
  *state = nullptr;
  *input = nullptr;
  // Guards the modulo below against a zero count; both results stay null.
  if (self->count == 0) return;
  const int i = static_cast<int>(random() % self->count);
  *state = bdd_dup(self->next_states[i]);
  const int k = SimulateTransSet_get_inputs_num_at_state(self, i);
  // The state is drawn first and the input second, so entries are not equally likely: with two
  // states having 3 and 1 inputs, each entry of the first has a chance of about 1/6, the single
  // one of the second about 1/2.
  if (k > 0) *input = bdd_dup(self->inputs[i][random() % k]);
}

void SimulateTransSet_get_state_input_det(SimulateTransSet_ptr self, bdd_ptr* state,
                                          bdd_ptr* input) {
  // Entry 0 is by the numbering the first state with its first input, if it has one; an empty set
  // leaves both null.
  SimulateTransSet_get_state_input_at(self, 0, state, input);
}

bdd_ptr SimulateTransSet_get_from_state(SimulateTransSet_ptr self) {
  return self->from_state != nullptr ? bdd_dup(self->from_state) : nullptr;
}

int SimulateTransSet_get_next_state_num(SimulateTransSet_ptr self) {
  return self->count;
}

bdd_ptr SimulateTransSet_get_next_state(SimulateTransSet_ptr self, int state_index) {
  // An index outside the candidates throws std::out_of_range through at().
  return bdd_dup(self->next_states.at(state_index));
}

int SimulateTransSet_get_inputs_num_at_state(SimulateTransSet_ptr self, int state_index) {
  // Empty means the set was made without a from-state, and then the index is not checked.
  if (self->inputs_num.empty()) return 0;
  return self->inputs_num.at(state_index);
}

bdd_ptr SimulateTransSet_get_input_at_state(SimulateTransSet_ptr self, int state_index,
                                            int input_index) {
  // Both indexes are checked by at(), so a state without inputs throws here; ask for the number of
  // inputs first.
  return bdd_dup(self->inputs.at(state_index).at(input_index));
}
