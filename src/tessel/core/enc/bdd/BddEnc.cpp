// The BDD encoder's structure: registration and removal of the variables of
// committed layers, their placement in the variable order (ordering groups,
// reuse of freed indices, blocks, reshuffle), the reordering lock and the
// index tables.
#include "tessel/core/enc/bdd/BddEnc.h"
#include "tessel/core/enc/bdd/BddEnc_private.h"

#include "tessel/core/compile/symb_table/SymbType.h"
#include "tessel/core/dd/dd.h"
#include "tessel/core/enc/enc.h"
#include "tessel/core/node/NodeMgr.h"
#include "tessel/core/opt/opt.h"
#include "tessel/core/utils/ErrorMgr.h"
#include "tessel/core/utils/Logger.h"
#include "tessel/core/utils/PtrMap.h"
#include "tessel/core/utils/TesselEnvServices.h"
#include "tessel/core/utils/error_stops.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <string>
#include <unordered_set>

namespace {

const int INITIAL_TABLE_SIZE = 4096;

OptsHandler_ptr opts_of(const BddEnc* self) {
  return TesselEnv_options(self->environment);
}

void free_add(DDMgr_ptr dd, add_ptr& a) {
  if (a != nullptr) add_free(dd, a);
  a = nullptr;
}

// Index-addressed tables reach at least the index.
void grow_tables(BddEnc_ptr self, int index) {
  std::size_t need = static_cast<std::size_t>(index) + 1;
  if (self->index_to_name.size() >= need) return;
  std::size_t size = std::max(need, 2 * self->index_to_name.size());
  self->index_to_name.resize(size, Nil);
  self->current_to_next.resize(size, 0);
  self->next_to_current.resize(size, 0);
  self->index_serial.resize(size, 0);
}

void drop_state_masks(BddEnc_ptr self) {
  free_add(self->dd, self->state_frozen_mask_add);
  free_add(self->dd, self->state_frozen_mask_bdd);
  free_add(self->dd, self->state_frozen_input_mask_add);
  free_add(self->dd, self->state_frozen_input_mask_bdd);
}
void drop_input_masks(BddEnc_ptr self) {
  free_add(self->dd, self->input_mask_add);
  free_add(self->dd, self->input_mask_bdd);
  free_add(self->dd, self->state_frozen_input_mask_add);
  free_add(self->dd, self->state_frozen_input_mask_bdd);
}

// Frees and drops the entries of the minterm array whose variables have
// the removed indices. An array holds its entries in the order the
// variables were registered, so each removed index is looked for by its
// registration serial, and only the entries after the first removed one
// move.
void minterm_remove(BddEnc_ptr self, std::vector<bdd_ptr>& array,
                    const std::unordered_set<int>& removed) {
  DDMgr_ptr dd = self->dd;
  auto serial = [self, dd](bdd_ptr b) {
    return self->index_serial[static_cast<std::size_t>(bdd_index(dd, b))];
  };
  std::vector<std::size_t> at;
  for (int index : removed) {
    const unsigned long wanted = self->index_serial[static_cast<std::size_t>(index)];
    auto it = std::lower_bound(array.begin(), array.end(), wanted,
                               [&serial](bdd_ptr b, unsigned long s) { return serial(b) < s; });
    if (it != array.end() && bdd_index(dd, *it) == index)
      at.push_back(static_cast<std::size_t>(it - array.begin()));
  }
  if (at.empty()) return;
  std::sort(at.begin(), at.end());
  std::size_t out = at.front(), next = 0;
  for (std::size_t in = at.front(); in < array.size(); ++in) {
    if (next < at.size() && at[next] == in) {
      bdd_free(dd, array[in]);
      ++next;
    } else {
      array[out++] = array[in];
    }
  }
  array.resize(out);
}

// The index of a name the encoder has encoded; a name not encoded is our
// own bug.
int known_index(BddEnc_ptr self, node_ptr name) {
  const int index = bdd_enc_encoded_index(self, name);
  if (index < 0)
    ErrorMgr_internal_error(TesselEnv_errors(self->environment), "BddEnc: variable not encoded");
  return index;
}

void set_name(BddEnc_ptr self, int index, node_ptr name) {
  grow_tables(self, index);
  self->index_to_name[static_cast<std::size_t>(index)] = name;
  self->index_serial[static_cast<std::size_t>(index)] = ++self->last_serial;
}

// ---- Registering and removing variables ---------------------------------------------

void register_state_var(BddEnc_ptr self, node_ptr var, int level) {
  DDMgr_ptr dd = self->dd;
  const int i = dd_get_index_at_level(dd, level);
  const int n = dd_get_index_at_level(dd, level + 1);
  node_ptr next = NodeMgr_find_node(bdd_enc_nodes(self), NEXT, var, Nil);
  const bool talk = bdd_enc_verbose_above(self, 4);
  if (talk) {
    Logger_nlog(bdd_enc_logger(self), bdd_enc_printer(self),
                "BddEnc: creating state variable %N\n  BDD variable index %d, level %d\n", var, i,
                dd_get_level_at_index(dd, i));
  }
  add_ptr cur = add_new_var_with_index(dd, i);
  BddEncCache_new_boolean_var(self->cache, var, cur, i);
  self->state_vars.push_back(bdd_new_var_with_index(dd, i));
  self->state_frozen_vars.push_back(bdd_new_var_with_index(dd, i));
  self->all_vars.push_back(bdd_new_var_with_index(dd, i));
  set_name(self, i, var);
  ++self->state_bits_num;
  if (talk) {
    Logger_log(bdd_enc_logger(self), "  BDD next state variable index %d, level %d\n", n,
               dd_get_level_at_index(dd, n));
  }
  add_ptr nxt = add_new_var_with_index(dd, n);
  BddEncCache_new_boolean_var(self->cache, next, nxt, n);
  self->next_vars.push_back(bdd_new_var_with_index(dd, n));
  set_name(self, n, next);
  ++self->state_bits_num;
  self->state_indices.reset();
  if (self->state_cube_add != nullptr) self->state_cube_pending.push_back(i);
  if (self->next_cube_add != nullptr) self->next_cube_pending.push_back(n);
  free_add(dd, self->state_frozen_cube_bdd);
  add_free(dd, cur);
  add_free(dd, nxt);
  self->current_to_next[static_cast<std::size_t>(i)] = n;
  self->current_to_next[static_cast<std::size_t>(n)] = n;
  self->next_to_current[static_cast<std::size_t>(n)] = i;
  self->next_to_current[static_cast<std::size_t>(i)] = i;
  drop_state_masks(self);
}

void register_input_or_frozen_var(BddEnc_ptr self, node_ptr var, int level, bool input) {
  DDMgr_ptr dd = self->dd;
  const int i = dd_get_index_at_level(dd, level);
  if (bdd_enc_verbose_above(self, 4)) {
    Logger_nlog(bdd_enc_logger(self), bdd_enc_printer(self),
                input ? "BddEnc: creating input variable %N\n  BDD input variable index %d, "
                        "level %d\n"
                      : "BddEnc: creating frozen variable %N\n  BDD variable index %d, level %d\n",
                var, i, dd_get_level_at_index(dd, i));
  }
  add_ptr v = add_new_var_with_index(dd, i);
  BddEncCache_new_boolean_var(self->cache, var, v, i);
  if (input) {
    free_add(dd, self->input_cube_bdd);
    free_add(dd, self->input_cube_add);
    ++self->input_bits_num;
    self->input_vars.push_back(bdd_new_var_with_index(dd, i));
  } else {
    free_add(dd, self->frozen_cube_bdd);
    free_add(dd, self->state_frozen_cube_bdd);
    free_add(dd, self->frozen_cube_add);
    ++self->frozen_bits_num;
    self->frozen_vars.push_back(bdd_new_var_with_index(dd, i));
    self->state_frozen_vars.push_back(bdd_new_var_with_index(dd, i));
  }
  self->all_vars.push_back(bdd_new_var_with_index(dd, i));
  add_free(dd, v);
  set_name(self, i, var);
  self->current_to_next[static_cast<std::size_t>(i)] = i;
  self->next_to_current[static_cast<std::size_t>(i)] = i;
  if (input) {
    drop_input_masks(self);
  } else {
    drop_state_masks(self);
  }
}

void register_var(BddEnc_ptr self, node_ptr var, int level) {
  SymbTable_ptr st = self->symb_table;
  if (SymbTable_is_symbol_state_var(st, var)) {
    register_state_var(self, var, level);
  } else {
    register_input_or_frozen_var(self, var, level, SymbTable_is_symbol_input_var(st, var));
  }
}

void forget_index(BddEnc_ptr self, int index, node_ptr name) {
  BddEncGaps_add(self->index_gaps, index);
  self->index_to_name[static_cast<std::size_t>(index)] = Nil;
  self->current_to_next[static_cast<std::size_t>(index)] = 0;
  self->next_to_current[static_cast<std::size_t>(index)] = 0;
  BddEncCache_remove_boolean_var(self->cache, name);
}

// Forgets the variable; the indices it frees join removed, whose minterm
// entries the caller drops.
void remove_var(BddEnc_ptr self, node_ptr var, std::unordered_set<int>& removed) {
  DDMgr_ptr dd = self->dd;
  SymbTable_ptr st = self->symb_table;
  const int i = bdd_enc_encoded_index(self, var);
  if (i < 0) return;
  if (bdd_enc_verbose_above(self, 4)) {
    Logger_nlog(bdd_enc_logger(self), bdd_enc_printer(self),
                "BddEnc: removing variable %N (index = %d)\n", var, i);
  }
  if (SymbTable_is_symbol_state_var(st, var)) {
    const int n = self->current_to_next[static_cast<std::size_t>(i)];
    free_add(dd, self->state_cube_add);
    free_add(dd, self->next_cube_add);
    free_add(dd, self->state_cube_bdd);
    free_add(dd, self->next_cube_bdd);
    free_add(dd, self->state_frozen_cube_bdd);
    self->state_cube_pending.clear();
    self->next_cube_pending.clear();
    self->state_indices.reset();
    removed.insert(i);
    removed.insert(n);
    forget_index(self, i, var);
    forget_index(self, n, NodeMgr_find_node(bdd_enc_nodes(self), NEXT, var, Nil));
    self->state_bits_num -= 2;
    drop_state_masks(self);
  } else if (SymbTable_is_symbol_input_var(st, var)) {
    free_add(dd, self->input_cube_add);
    free_add(dd, self->input_cube_bdd);
    removed.insert(i);
    forget_index(self, i, var);
    --self->input_bits_num;
    drop_input_masks(self);
  } else {
    free_add(dd, self->frozen_cube_add);
    free_add(dd, self->frozen_cube_bdd);
    free_add(dd, self->state_frozen_cube_bdd);
    removed.insert(i);
    forget_index(self, i, var);
    --self->frozen_bits_num;
    drop_state_masks(self);
  }
}

// ---- Lists of Boolean variables ------------------------------------------------------

NodeList_ptr layer_symbols(SymbLayer_ptr layer, unsigned mask) {
  SymbLayerIter iter;
  SymbLayer_gen_iter(layer, &iter, mask);
  return SymbLayer_iter_to_list(layer, iter);
}

// The Boolean variables of the kinds in the layer and the bits of its
// enumerations (and words, unless they stay whole), in declaration order;
// kept in the encoder while the layer stays as it is.
const std::vector<node_ptr>& layer_bits_of_kinds(BddEnc_ptr self, SymbLayer_ptr layer,
                                                 unsigned kinds, bool words_whole) {
  std::vector<BddEnc::LayerBits>& kept = self->layer_bits[layer];
  const int symbols = SymbLayer_get_symbols_num(layer);
  auto found = std::find_if(kept.begin(), kept.end(), [&](const BddEnc::LayerBits& e) {
    return e.kinds == kinds && e.words_whole == words_whole;
  });
  if (found != kept.end() && found->symbols == symbols) return found->bits;
  if (found == kept.end()) found = kept.insert(kept.end(), {kinds, words_whole, symbols, {}});
  found->symbols = symbols;
  found->bits.clear();
  std::vector<node_ptr>& out = found->bits;
  SymbTable_ptr st = self->symb_table;
  SymbLayerIter iter;
  SYMB_LAYER_FOREACH(layer, iter, kinds) {
    node_ptr v = SymbLayer_iter_get_symbol(layer, &iter);
    // Known from the layer, without a lookup of the name.
    if (SymbLayer_iter_is_bool_var(layer, &iter)) {
      out.push_back(v);
      continue;
    }
    SymbType_ptr type = SymbTable_get_var_type(st, v);
    if (SymbType_is_enum(type) || (SymbType_is_word(type) && !words_whole)) {
      NodeList_ptr bits = BoolEnc_get_var_bits(self->bool_enc, v);
      for (ListIter_ptr b = NodeList_get_first_iter(bits); !ListIter_is_end(b);
           b = ListIter_get_next(b))
        out.push_back(NodeList_get_elem_at(bits, b));
      NodeList_destroy(bits);
    }
  }
  return out;
}

// The kinds of variables a layer lists in the order, in the passes made
// over it (0 for no pass).
std::array<unsigned, 2> order_passes(int order) {
  switch (order) {
  case VARS_ORD_INPUTS_BEFORE:
  case VARS_ORD_INPUTS_BEFORE_BI:
    return {STT_INPUT_VAR, STT_STATE_FROZEN_VAR};
  case VARS_ORD_INPUTS_AFTER:
  case VARS_ORD_INPUTS_AFTER_BI:
    return {STT_STATE_FROZEN_VAR, STT_INPUT_VAR};
  case VARS_ORD_TOPOLOGICAL:
  case VARS_ORD_TOPOLOGICAL_BI:
    return {STT_VAR, 0};
  default:
    error_unreachable_code_at("tessel/core/enc/bdd/BddEnc", __LINE__,
                              "bdd_enc_append_bool_vars_from_layers");
  }
}

} // namespace

std::vector<node_ptr> BddEnc_bool_vars_of_layers(BddEnc_ptr self,
                                                 const std::vector<SymbLayer_ptr>& layers,
                                                 bool* interleaved) {
  const int order = get_vars_order_type(opts_of(self));
  const std::array<unsigned, 2> passes = order_passes(order);
  const bool sorted = order >= VARS_ORD_INPUTS_BEFORE_BI;
  *interleaved = sorted && layers.size() >= 2;
  const bool words_whole = !opt_bdd_encoding_word_bits(opts_of(self));
  std::vector<node_ptr> result;
  for (SymbLayer_ptr layer : layers) {
    for (unsigned mask : passes) {
      if (mask == 0) continue;
      const std::vector<node_ptr>& bits = layer_bits_of_kinds(self, layer, mask, words_whole);
      result.insert(result.end(), bits.begin(), bits.end());
    }
  }
  // Interleaved: the bits by decreasing significance, in the order listed
  // among equals (as Enc_append_bit_to_sorted_list would insert them).
  if (!sorted) return result;
  std::vector<std::pair<int, node_ptr>> keyed; // each key read once
  keyed.reserve(result.size());
  for (node_ptr v : result)
    keyed.emplace_back(Enc_bit_sort_key(v), v);
  auto greater = [](const std::pair<int, node_ptr>& a, const std::pair<int, node_ptr>& b) {
    return a.first > b.first;
  };
  if (std::is_sorted(keyed.begin(), keyed.end(), greater)) return result;
  std::stable_sort(keyed.begin(), keyed.end(), greater);
  for (std::size_t i = 0; i < keyed.size(); ++i)
    result[i] = keyed[i].second;
  return result;
}

namespace {

// The layer and its Boolean layer, when that exists.
std::vector<SymbLayer_ptr> with_bool_layer(BddEnc_ptr self, SymbLayer_ptr layer) {
  std::vector<SymbLayer_ptr> r{layer};
  const char* bname = BoolEnc_scalar_layer_to_bool_layer(self->bool_enc, SymbLayer_get_name(layer));
  SymbLayer_ptr bl = SymbTable_get_layer(self->symb_table, bname);
  if (bl != nullptr) r.push_back(bl);
  return r;
}

} // namespace

std::vector<SymbLayer_ptr> bdd_enc_committed_model_layers(BddEnc_ptr self) {
  std::vector<SymbLayer_ptr> r;
  std::unordered_set<SymbLayer_ptr> seen;
  NodeList_ptr layers = self->committed_layers;
  for (ListIter_ptr it = NodeList_get_first_iter(layers); !ListIter_is_end(it);
       it = ListIter_get_next(it)) {
    auto layer = reinterpret_cast<SymbLayer_ptr>(NodeList_get_elem_at(layers, it));
    for (SymbLayer_ptr l : with_bool_layer(self, layer)) {
      if (BaseEnc_layer_occurs(self, SymbLayer_get_name(l)) && seen.insert(l).second) {
        r.push_back(l);
      }
    }
  }
  return r;
}

namespace {

// Calls fn on each constant of the layer, logging each with the message.
template <typename Fn>
void for_each_constant(BddEnc_ptr self, SymbLayer_ptr layer, const char* message, Fn fn) {
  NodeList_ptr constants = layer_symbols(layer, STT_CONSTANT);
  for (ListIter_ptr it = NodeList_get_first_iter(constants); !ListIter_is_end(it);
       it = ListIter_get_next(it)) {
    node_ptr c = NodeList_get_elem_at(constants, it);
    if (bdd_enc_verbose_above(self, 4)) {
      Logger_nlog(bdd_enc_logger(self), bdd_enc_printer(self), message, c);
    }
    fn(c);
  }
  NodeList_destroy(constants);
}

} // namespace

int bdd_enc_chunk_of(const BddEnc* self, node_ptr var) {
  return SymbTable_is_symbol_state_var(self->symb_table, var) ? 2 : 1;
}

// ---- Blocks ------------------------------------------------------------------------

int bdd_enc_reserve_block(BddEnc_ptr self, int level, int size, int chunk, bool shared,
                          SymbLayer_ptr layer) {
  int first = -1;
  VarsReservation_ptr r =
      VarsHandler_reserve_group(self->vars_handler, level, size, chunk, shared, &first);
  self->layer_groups[layer].push_back(r);
  if (bdd_enc_verbose_above(self, 4)) {
    Logger_log(bdd_enc_logger(self),
               "BddEnc: created a (%s) block of %lu variables: Asked from level %d, obtained from "
               "level %d to level %lu\n",
               shared ? "shared" : "not shared", static_cast<unsigned long>(size), level, first,
               static_cast<unsigned long>(first + size - 1));
  }
  return first;
}

void bdd_enc_dissolve_blocks(BddEnc_ptr self) {
  BddEncReorderingLock lock(self);
  self->shuffled.valid = false;
  NodeList_ptr layers = self->committed_layers;
  for (ListIter_ptr it = NodeList_get_first_iter(layers); !ListIter_is_end(it);
       it = ListIter_get_next(it)) {
    auto layer = reinterpret_cast<SymbLayer_ptr>(NodeList_get_elem_at(layers, it));
    auto found = self->layer_groups.find(layer);
    if (found == self->layer_groups.end()) continue;
    if (bdd_enc_verbose_above(self, 5)) {
      Logger_log(bdd_enc_logger(self), "BddEnc: dissolving dd groups associated with layer '%s'\n",
                 SymbLayer_get_name(layer));
    }
    VarsHandler_dissolve_groups(self->vars_handler, found->second.data(),
                                static_cast<int>(found->second.size()));
    self->layer_groups.erase(found);
  }
}

namespace {

void release_blocks(BddEnc_ptr self, SymbLayer_ptr layer, const char* what) {
  auto found = self->layer_groups.find(layer);
  if (found == self->layer_groups.end()) return;
  if (bdd_enc_verbose_above(self, 5)) {
    Logger_log(bdd_enc_logger(self), "BddEnc: %s dd groups associated with layer '%s'\n", what,
               SymbLayer_get_name(layer));
  }
  for (VarsReservation_ptr r : found->second)
    VarsHandler_release_group(self->vars_handler, r);
  self->layer_groups.erase(found);
}

// ---- Reshuffle -----------------------------------------------------------------------

// The number right-aligned in the width, then a blank ("%*d ").
std::string padded(int value, int width) {
  std::string digits = std::to_string(value);
  if (static_cast<int>(digits.size()) < width)
    digits.insert(0, static_cast<std::size_t>(width) - digits.size(), ' ');
  return digits + " ";
}

void log_numbers(BddEnc_ptr self, const char* title, const std::vector<int>& values, int width) {
  std::string line = title;
  for (int v : values)
    line += padded(v, width);
  Logger_log(bdd_enc_logger(self), "%s", line.c_str());
}

} // namespace

namespace {

// Imposes the order of the indices on the manager (unlisted indices after,
// in increasing order).
void shuffle_to_indices(BddEnc_ptr self, const std::vector<int>& indices) {
  DDMgr_ptr dd = self->dd;
  const int n = dd_get_size(dd);
  const bool talk = bdd_enc_verbose_above(self, 5);
  const int width = n > 0 ? static_cast<int>(std::log10(static_cast<double>(n))) + 1 : 1;
  std::vector<int> all_indices(static_cast<std::size_t>(n));
  std::vector<int> levels(static_cast<std::size_t>(n));
  for (int j = 0; j < n; ++j) {
    all_indices[static_cast<std::size_t>(j)] = j;
    levels[static_cast<std::size_t>(j)] = dd_get_level_at_index(dd, j);
  }
  if (talk) {
    log_numbers(self, "BddEnc:        Index: \t", all_indices, width);
    log_numbers(self, "\nBddEnc: Before Level: \t", levels, width);
    Logger_log(bdd_enc_logger(self), "\n");
  }
  std::vector<int>& perm = self->order_scratch;
  perm.assign(static_cast<std::size_t>(n) + 1, -1);
  std::vector<bool> placed(static_cast<std::size_t>(n) + 1, false);
  perm[0] = 0;
  placed[0] = true;
  int pos = 1;
  auto place = [&](int index) {
    if (index <= 0 || index >= n || placed[static_cast<std::size_t>(index)] || pos >= n) return;
    perm[static_cast<std::size_t>(pos++)] = index;
    placed[static_cast<std::size_t>(index)] = true;
  };
  for (int index : indices)
    place(index);
  for (int j = 1; j < n && pos < n; ++j)
    place(j);
  bool changed = false;
  for (int k = 0; k < n; ++k)
    if (dd_get_level_at_index(dd, perm[static_cast<std::size_t>(k)]) != k) changed = true;
  if (changed && dd_set_order(dd, perm.data()) == 0) {
    DDMgr_report(dd, "bdd_enc_shuffle_variables_order: dd_set_order failed");
  }
  if (!talk) return;
  if (!changed) {
    Logger_log(bdd_enc_logger(self), "(No reordering was needed)\n");
    return;
  }
  std::vector<int> lev2index(perm.begin(), perm.begin() + n);
  log_numbers(self, "BddEnc:   Lev2Index:  \t", lev2index, width);
  Logger_log(bdd_enc_logger(self), "\n");
  std::string req(static_cast<std::size_t>(n) * static_cast<std::size_t>(width + 1), ' ');
  for (int k = 0; k < n; ++k) {
    req.replace(static_cast<std::size_t>(perm[static_cast<std::size_t>(k)] * (width + 1)),
                static_cast<std::size_t>(width + 1), padded(k, width));
  }
  Logger_log(bdd_enc_logger(self), "BddEnc:    Req Level: \t%s\n", req.c_str());
  for (int j = 0; j < n; ++j)
    levels[static_cast<std::size_t>(j)] = dd_get_level_at_index(dd, j);
  log_numbers(self, "BddEnc:  After Level: \t", levels, width);
  Logger_log(bdd_enc_logger(self), "\n");
}

} // namespace

void bdd_enc_shuffle_variables_order(BddEnc_ptr self, const std::vector<node_ptr>& names) {
  self->shuffled.valid = false;
  std::unordered_set<node_ptr> listed(names.begin(), names.end());
  std::vector<int> indices;
  indices.reserve(2 * names.size());
  for (node_ptr name : names) {
    const int x = BddEnc_get_var_index_from_name(self, name);
    indices.push_back(x);
    if (node_get_type(name) != NEXT && SymbTable_is_symbol_state_var(self->symb_table, name) &&
        listed.count(NodeMgr_find_node(bdd_enc_nodes(self), NEXT, name, Nil)) == 0) {
      indices.push_back(self->current_to_next[static_cast<std::size_t>(x)]);
    }
  }
  shuffle_to_indices(self, indices);
}

namespace {

// ---- Placement ---------------------------------------------------------------------

// The level where a group of `total` levels goes: the shortest run of free
// levels (indices freed earlier) that is long enough, the lowest among
// equals; -1 when there is none.
int choose_free_run(BddEnc_ptr self, int total, int chunk, bool single) {
  DDMgr_ptr dd = self->dd;
  std::vector<int> candidates;
  bool stop = false;
  for (const auto& gap : self->index_gaps) {
    std::vector<int> levels;
    for (int k = 0; k < gap.second; ++k)
      levels.push_back(dd_get_level_at_index(dd, gap.first + k));
    std::size_t s = 0;
    while (s < levels.size() && !stop) {
      std::size_t e = s + 1;
      while (e < levels.size() && levels[e] == levels[e - 1] + 1)
        ++e;
      const int len = static_cast<int>(e - s);
      if (len >= chunk && VarsHandler_can_group(self->vars_handler, levels[s], len, chunk)) {
        candidates.insert(candidates.end(), levels.begin() + static_cast<std::ptrdiff_t>(s),
                          levels.begin() + static_cast<std::ptrdiff_t>(e));
        if (single) stop = true;
      }
      s = e;
    }
    if (stop) break;
  }
  std::sort(candidates.begin(), candidates.end());
  int best = -1;
  int best_len = 0;
  std::size_t s = 0;
  while (s < candidates.size()) {
    std::size_t e = s + 1;
    while (e < candidates.size() && candidates[e] == candidates[e - 1] + 1)
      ++e;
    const int len = static_cast<int>(e - s);
    if (len >= total && (best < 0 || len < best_len)) {
      best = candidates[s];
      best_len = len;
    }
    s = e;
  }
  return best;
}

// Whether one of the `total` levels from `first` holds a variable of the
// encoder.
bool levels_hold_own_vars(BddEnc_ptr self, int first, int total) {
  for (int k = 0; k < total; ++k) {
    const int index = dd_get_index_at_level(self->dd, first + k);
    if (BddEnc_has_var_at_index(self, index) &&
        self->index_to_name[static_cast<std::size_t>(index)] != Nil)
      return true;
  }
  return false;
}

void place_group(BddEnc_ptr self, SymbLayer_ptr layer, const std::vector<node_ptr>& group) {
  if (group.empty()) return;
  DDMgr_ptr dd = self->dd;
  const int chunk = bdd_enc_chunk_of(self, group.front());
  // Each variable takes its own number of levels: a group mixing state and
  // other variables still gets exactly the levels it fills.
  int total = 0;
  for (node_ptr v : group)
    total += bdd_enc_chunk_of(self, v);
  if (total == 0) return;
  BddEncReorderingLock lock(self);
  int level = choose_free_run(self, total, chunk, group.size() == 1);
  if (level >= 0) {
    if (bdd_enc_verbose_above(self, 4)) {
      Logger_log(bdd_enc_logger(self),
                 "BddEnc: removing gaps for reusing of %lu variables from level %d, index %d\n",
                 static_cast<unsigned long>(total), level, dd_get_index_at_level(dd, level));
    }
    for (int k = 0; k < total; ++k) {
      const int index = dd_get_index_at_level(dd, level + k);
      if (!BddEncGaps_take(self->index_gaps, index, 1)) {
        ErrorMgr_internal_error(TesselEnv_errors(self->environment),
                                "bdd_enc_remove_gap: gap index=%d size=%d not found", index, 1);
      }
    }
  } else {
    level = self->max_level + 1;
  }
  int first = bdd_enc_reserve_block(self, level, total, chunk, true, layer);
  // Encoders that share the manager (an encoder and its copies) reserve and
  // reorder levels of their own, so that a level another one reserved may
  // hold a variable of this encoder: two names on one index would make
  // every diagram over it wrong. The group then takes new variables.
  if (levels_hold_own_vars(self, first, total)) {
    std::vector<VarsReservation_ptr>& reserved = self->layer_groups[layer];
    VarsHandler_release_group(self->vars_handler, reserved.back());
    reserved.pop_back();
    first = bdd_enc_reserve_block(self, -1, total, chunk, false, layer);
  }
  self->max_level = std::max(self->max_level, first + total - 1);
  int at = first;
  for (node_ptr v : group) {
    // Indices taken from the bottom of the order may be freed ones too.
    for (int k = 0; k < bdd_enc_chunk_of(self, v); ++k)
      BddEncGaps_take(self->index_gaps, dd_get_index_at_level(dd, at + k), 1);
    register_var(self, v, at);
    at += bdd_enc_chunk_of(self, v);
  }
}

// How many groups ahead the placement starts loading what placing a group's
// first variable reads: in a large model each of its tables is a wait for
// memory (its symbol, its next-state name, its slot among the encoder's
// variables).
constexpr std::size_t kPlaceAhead = 8;

// Starts loading those of the variable; with chains, the first node of its
// next-state name's bucket instead (the bucket an earlier call loaded).
void prefetch_placement(BddEnc_ptr self, node_ptr v, bool chains) {
  if (chains) {
    NodeMgr_prefetch_chain(bdd_enc_nodes(self), NEXT, v, Nil);
    return;
  }
  SymbTable_prefetch_symbol(self->symb_table, v);
  NodeMgr_prefetch(bdd_enc_nodes(self), NEXT, v, Nil);
  BddEncCache_prefetch_var(self->cache, v);
}

// Places the groups in turn. The cache's table of variables is first given
// room for every name they add (a state variable and its next-state name
// each, at most as many as the layer and its Boolean layer declare), so that
// a large commit fills one table instead of growing through a series of
// fresh ones.
void place_groups(BddEnc_ptr self, SymbLayer_ptr layer,
                  const std::vector<std::vector<node_ptr>>& groups) {
  std::size_t vars = 0;
  for (const std::vector<node_ptr>& group : groups)
    vars += group.size();
  std::size_t states = 0;
  for (SymbLayer_ptr l : with_bool_layer(self, layer))
    states += static_cast<std::size_t>(SymbLayer_get_bool_state_vars_num(l));
  BddEncCache_reserve_vars(self->cache, vars + std::min(vars, states));
  for (std::size_t g = 0; g < groups.size(); ++g) {
    if (g + kPlaceAhead < groups.size() && !groups[g + kPlaceAhead].empty())
      prefetch_placement(self, groups[g + kPlaceAhead].front(), false);
    if (g + kPlaceAhead / 2 < groups.size() && !groups[g + kPlaceAhead / 2].empty())
      prefetch_placement(self, groups[g + kPlaceAhead / 2].front(), true);
    place_group(self, layer, groups[g]);
  }
}

// The walk of the committed variables in placement order: the variables in
// the order they are handled (each ordering group is handled whole, up to
// the group of the variable reached), the groups of the new ones (a
// variable outside every ordering group joins the previous such new one
// when both are bits of the same variable), and whether an old variable is
// handled after a new one.
// A set of variables, in one flat array.
using NodeSet = PtrMap<PtrMapMember>;

struct PlacementWalk {
  std::vector<node_ptr> handled;
  std::vector<std::vector<node_ptr>> local;
  bool old_after_new = false;
};

// Walks `all`, the new variables being those of is_new; after_each, when
// given, gets the number of variables handled after each of `all`.
PlacementWalk walk_placement(BddEnc_ptr self, const std::vector<node_ptr>& all,
                             const NodeSet& is_new, std::vector<std::size_t>* after_each) {
  PlacementWalk w;
  NodeSet in_all;
  in_all.reserve(all.size());
  for (node_ptr v : all)
    in_all.insert_or_assign(v, {});
  NodeSet handled_set;
  handled_set.reserve(all.size());
  int next_group = 0;
  bool new_seen = false;
  node_ptr last_free_new = Nil;
  int last_free_group = -1;
  auto handle = [&](node_ptr v, int& local_group) {
    w.handled.push_back(v);
    handled_set.insert_or_assign(v, {});
    if (is_new.find(v) != nullptr) {
      if (local_group < 0) {
        w.local.emplace_back();
        local_group = static_cast<int>(w.local.size()) - 1;
      }
      w.local[static_cast<std::size_t>(local_group)].push_back(v);
      new_seen = true;
    } else if (new_seen) {
      w.old_after_new = true;
    }
  };
  for (node_ptr v : all) {
    const int g = OrdGroups_get_var_group(self->ord_groups, v);
    if (g < 0) {
      if (handled_set.find(v) == nullptr) {
        int target = -1;
        if (is_new.find(v) != nullptr) {
          if (node_get_type(v) == BIT && last_free_new != Nil &&
              node_get_type(last_free_new) == BIT && car(last_free_new) == car(v)) {
            target = last_free_group;
          }
          handle(v, target);
          last_free_new = v;
          last_free_group = target;
        } else {
          handle(v, target);
        }
      }
    } else {
      for (int k = next_group; k <= g; ++k) {
        int target = -1;
        for (node_ptr m : OrdGroups_get_vars_in_group(self->ord_groups, k))
          if (in_all.find(m) != nullptr && handled_set.find(m) == nullptr) handle(m, target);
      }
      next_group = g + 1;
    }
    if (after_each != nullptr) after_each->push_back(w.handled.size());
  }
  return w;
}

// The committed layers of the encoder with variables to place, each with
// its number of symbols, leaving out `fresh`; *fresh_at is the number of
// them before the fresh layers, -1 when those do not stand together in
// the committed order.
std::vector<std::pair<SymbLayer_ptr, int>>
placed_layers(BddEnc_ptr self, const std::vector<SymbLayer_ptr>& fresh, int* fresh_at) {
  const std::array<unsigned, 2> passes = order_passes(get_vars_order_type(opts_of(self)));
  const bool words_whole = !opt_bdd_encoding_word_bits(opts_of(self));
  std::vector<SymbLayer_ptr> layers = bdd_enc_committed_model_layers(self);
  std::vector<std::pair<SymbLayer_ptr, int>> out;
  *fresh_at = -1;
  int at = -1;
  for (std::size_t i = 0; i < layers.size();) {
    if (layers[i] == fresh.front()) {
      if (at >= 0 || layers.size() - i < fresh.size() ||
          !std::equal(fresh.begin(), fresh.end(), layers.begin() + static_cast<std::ptrdiff_t>(i)))
        return out;
      at = static_cast<int>(out.size());
      i += fresh.size();
      continue;
    }
    if (std::find(fresh.begin(), fresh.end(), layers[i]) != fresh.end()) return out;
    bool any = false;
    for (unsigned mask : passes)
      if (mask != 0 && !layer_bits_of_kinds(self, layers[i], mask, words_whole).empty()) any = true;
    if (any) out.emplace_back(layers[i], SymbLayer_get_symbols_num(layers[i]));
    ++i;
  }
  *fresh_at = at;
  return out;
}

// Brings self->placed up to the committed layers `layers` (placed_layers).
void update_placed(BddEnc_ptr self, std::vector<std::pair<SymbLayer_ptr, int>>&& layers) {
  BddEnc::Placed& p = self->placed;
  const int order = get_vars_order_type(opts_of(self));
  const bool words_whole = !opt_bdd_encoding_word_bits(opts_of(self));
  const int groups = OrdGroups_get_size(self->ord_groups);
  if (p.valid && p.order == order && p.words_whole == words_whole && p.groups == groups &&
      p.layers == layers)
    return;
  p = BddEnc::Placed{};
  p.order = order;
  p.words_whole = words_whole;
  p.groups = groups;
  p.layers = std::move(layers);
  // The committed variables in placement order (as BddEnc_bool_vars_of_layers
  // lists them), each with its layer.
  std::vector<std::pair<node_ptr, int>> tagged;
  const std::array<unsigned, 2> passes = order_passes(order);
  for (std::size_t i = 0; i < p.layers.size(); ++i)
    for (unsigned mask : passes)
      if (mask != 0)
        for (node_ptr v : layer_bits_of_kinds(self, p.layers[i].first, mask, words_whole))
          tagged.emplace_back(v, static_cast<int>(i));
  if (order >= VARS_ORD_INPUTS_BEFORE_BI) {
    std::stable_sort(tagged.begin(), tagged.end(), [](const auto& a, const auto& b) {
      return Enc_bit_sort_key(a.first) > Enc_bit_sort_key(b.first);
    });
  }
  std::vector<node_ptr> all;
  all.reserve(tagged.size());
  for (const auto& t : tagged)
    all.push_back(t.first);
  std::vector<std::size_t> after_each;
  const PlacementWalk w = walk_placement(self, all, {}, &after_each);
  const std::size_t total = w.handled.size();
  while (p.settled < all.size() && (p.settled == 0 ? 0 : after_each[p.settled - 1]) < total)
    ++p.settled;
  if (p.settled > 0) {
    p.last_key = Enc_bit_sort_key(all[p.settled - 1]);
    p.last_layer = tagged[p.settled - 1].second;
  }
  p.valid = true;
}

// The groups the new variables (listed in placement order) are placed in:
// a bit joins the previous one when both are bits of the same variable.
void group_new_variables(const std::vector<node_ptr>& fresh,
                         std::vector<std::vector<node_ptr>>* groups) {
  node_ptr previous = Nil;
  std::unordered_set<node_ptr> seen;
  for (node_ptr v : fresh) {
    if (!seen.insert(v).second) continue; // a bit listed with its variable and its own layer
    if (previous == Nil || node_get_type(v) != BIT || node_get_type(previous) != BIT ||
        car(previous) != car(v))
      groups->emplace_back();
    groups->back().push_back(v);
    previous = v;
  }
}

// The groups of the new variables of the fresh layers when they can be
// placed without walking the committed ones: the fresh layers hold no new
// variable, or every variable of theirs is new and outside every ordering
// group and the placement order handles every old variable before the
// first new one (so nothing is reshuffled). False when the whole walk must
// decide.
bool groups_of_fresh_only(BddEnc_ptr self, const std::vector<SymbLayer_ptr>& fresh_layers,
                          const std::vector<node_ptr>& fresh,
                          std::vector<std::vector<node_ptr>>* groups) {
  std::size_t known = 0;
  for (node_ptr v : fresh) {
    if (bdd_enc_encoded_index(self, v) >= 0)
      ++known;
    else if (OrdGroups_get_var_group(self->ord_groups, v) >= 0)
      return false;
  }
  if (known == fresh.size()) return true; // nothing new to place
  if (known > 0) return false;
  int fresh_at = -1;
  std::vector<std::pair<SymbLayer_ptr, int>> layers = placed_layers(self, fresh_layers, &fresh_at);
  if (fresh_at < 0) return false;
  update_placed(self, std::move(layers));
  const BddEnc::Placed& p = self->placed;
  // The first new variable comes after the old ones of a larger key and
  // those of its key in earlier layers (after those of earlier layers
  // only, in an order that does not interleave bits).
  const bool sorted = p.order >= VARS_ORD_INPUTS_BEFORE_BI;
  const std::pair<int, int> first(sorted ? -Enc_bit_sort_key(fresh.front()) : 0, fresh_at);
  const std::pair<int, int> last(sorted ? -p.last_key : 0, p.last_layer);
  if (p.settled > 0 && !(last < first)) return false;
  group_new_variables(fresh, groups);
  return true;
}

// The indices of the levels of the variable (current and next of a state
// variable).
void append_levels_of(BddEnc_ptr self, node_ptr v, std::vector<int>* indices) {
  const int index = known_index(self, v);
  indices->push_back(index);
  if (bdd_enc_chunk_of(self, v) == 2)
    indices->push_back(self->current_to_next[static_cast<std::size_t>(index)]);
}

// Whether the manager's order starts with the levels kept in self->shuffled.
bool order_starts_as_shuffled(BddEnc_ptr self) {
  const std::vector<int>& levels = self->shuffled.levels;
  if (static_cast<std::size_t>(dd_get_size(self->dd)) < levels.size()) return false;
  for (std::size_t k = 0; k < levels.size(); ++k)
    if (dd_get_index_at_level(self->dd, static_cast<int>(k)) != levels[k]) return false;
  return true;
}

// Keeps in self->shuffled what the reshuffle to the handled variables made
// of an interleaved order: the walk of `all` handled them, after_each[j]
// of them once all[j] was walked (dropped for another order).
void record_shuffled(BddEnc_ptr self, const std::vector<node_ptr>& all,
                     const std::vector<node_ptr>& handled,
                     const std::vector<std::size_t>& after_each) {
  BddEnc::Shuffled& s = self->shuffled;
  s = BddEnc::Shuffled{};
  s.order = get_vars_order_type(opts_of(self));
  if (s.order < VARS_ORD_INPUTS_BEFORE_BI || after_each.size() != all.size()) return;
  s.words_whole = !opt_bdd_encoding_word_bits(opts_of(self));
  s.groups = OrdGroups_get_size(self->ord_groups);
  s.reorderings = dd_get_reorderings(self->dd);
  s.levels.push_back(0);
  std::vector<int> levels_after{0}; // levels taken by the first i handled variables
  for (node_ptr v : handled) {
    append_levels_of(self, v, &s.levels);
    levels_after.push_back(static_cast<int>(s.levels.size()) - 1);
  }
  // `all` lists the keys in decreasing order: its last variable of a key
  // ends the walk of that key and the larger ones.
  for (std::size_t j = 0; j < all.size(); ++j)
    if (j + 1 == all.size() || Enc_bit_sort_key(all[j + 1]) != Enc_bit_sort_key(all[j]))
      s.walked[Enc_bit_sort_key(all[j])] = levels_after.at(after_each[j]);
  s.valid = order_starts_as_shuffled(self);
}

// Places the new variables of the fresh layers (the last committed ones)
// where the reshuffle after walking every committed variable puts them,
// when self->shuffled holds and a reshuffle is due: the order past its
// levels is every other index in increasing order, so the new order is the
// kept levels with the new variables of each sort key after the old ones
// of a larger or equal key. False (nothing done) when the whole walk must
// decide.
bool insert_into_shuffled(BddEnc_ptr self, SymbLayer_ptr layer,
                          const std::vector<SymbLayer_ptr>& fresh_layers,
                          const std::vector<node_ptr>& fresh) {
  BddEnc::Shuffled& s = self->shuffled;
  DDMgr_ptr dd = self->dd;
  if (!s.valid || fresh.empty() || bdd_enc_verbose_above(self, 4)) return false;
  if (s.order != get_vars_order_type(opts_of(self)) ||
      s.words_whole != !opt_bdd_encoding_word_bits(opts_of(self)) ||
      OrdGroups_get_size(self->ord_groups) != s.groups)
    return false;
  const int reorderings = dd_get_reorderings(dd);
  if (reorderings != s.reorderings || reorderings != self->reorder_count_base) return false;
  for (node_ptr v : fresh) {
    if (bdd_enc_encoded_index(self, v) >= 0) return false;
    if (OrdGroups_get_var_group(self->ord_groups, v) >= 0) return false;
  }
  // The levels the old variables take once the walk reaches a new one of
  // the key (those of a larger or equal key walked before it).
  auto walked_before = [&s](int key) {
    auto found = s.walked.lower_bound(key);
    return found == s.walked.end() ? 0 : found->second;
  };
  const std::size_t h = s.levels.size();
  // An old variable comes after the first new one.
  if (static_cast<std::size_t>(walked_before(Enc_bit_sort_key(fresh.front()))) + 1 >= h)
    return false;
  // The fresh layers stand last in the committed order: the layer, then
  // the others of fresh_layers (read from the end: a table of many monitors
  // has many committed layers).
  NodeList_ptr committed = self->committed_layers;
  ListIter_ptr it = NodeList_get_last_iter(committed);
  for (std::size_t k = fresh_layers.size(); k-- > 1; it = ListIter_get_prev(it)) {
    if (ListIter_is_end(it) ||
        reinterpret_cast<SymbLayer_ptr>(NodeList_get_elem_at(committed, it)) != fresh_layers[k])
      return false;
  }
  if (ListIter_is_end(it) ||
      reinterpret_cast<SymbLayer_ptr>(NodeList_get_elem_at(committed, it)) != layer)
    return false;
  if (!order_starts_as_shuffled(self)) return false;
  for (std::size_t k = h + 1; k < static_cast<std::size_t>(dd_get_size(dd)); ++k)
    if (dd_get_index_at_level(dd, static_cast<int>(k)) <=
        dd_get_index_at_level(dd, static_cast<int>(k) - 1))
      return false;

  std::vector<std::vector<node_ptr>> groups;
  group_new_variables(fresh, &groups);
  for (const auto& group : groups)
    place_group(self, layer, group);

  BddEncReorderingLock lock(self);
  VarsHandler_update_levels(self->vars_handler);
  for (SymbLayer_ptr l : fresh_layers) {
    auto found = self->layer_groups.find(l);
    if (found == self->layer_groups.end()) continue;
    VarsHandler_dissolve_groups(self->vars_handler, found->second.data(),
                                static_cast<int>(found->second.size()));
    self->layer_groups.erase(found);
  }
  // The kept levels with each new variable inserted where the walk reaches
  // it.
  std::vector<int> order;
  order.reserve(h + 2 * fresh.size());
  std::size_t k = 1;
  auto copy_kept_up_to = [&](std::size_t end) {
    for (; k < end; ++k)
      order.push_back(s.levels[k]);
  };
  for (const auto& group : groups) {
    for (node_ptr v : group) {
      copy_kept_up_to(1 + static_cast<std::size_t>(walked_before(Enc_bit_sort_key(v))));
      append_levels_of(self, v, &order);
    }
  }
  copy_kept_up_to(h);
  shuffle_to_indices(self, order);
  VarsHandler_update_levels(self->vars_handler);
  for (const auto& group : groups) {
    for (node_ptr v : group) {
      SymbLayer_ptr own = nullptr;
      for (SymbLayer_ptr l : fresh_layers)
        if (SymbLayer_is_symbol_in_layer(l, v)) own = l;
      if (own == nullptr) own = SymbTable_variable_get_layer(self->symb_table, v);
      const int chunk = bdd_enc_chunk_of(self, v);
      bdd_enc_reserve_block(self, dd_get_level_at_index(dd, known_index(self, v)), chunk, chunk,
                            false, own);
    }
  }
  // Each key walked now ends past the new variables of its key and larger.
  for (const auto& group : groups)
    for (node_ptr v : group)
      s.walked.emplace(Enc_bit_sort_key(v), walked_before(Enc_bit_sort_key(v)));
  for (const auto& group : groups)
    for (node_ptr v : group)
      for (auto e = s.walked.begin(); e != s.walked.end() && e->first <= Enc_bit_sort_key(v); ++e)
        e->second += bdd_enc_chunk_of(self, v);
  s.levels.assign(1, 0);
  s.levels.insert(s.levels.end(), order.begin(), order.end());
  s.valid = order_starts_as_shuffled(self);
  return true;
}

void place_new_variables(BddEnc_ptr self, SymbLayer_ptr layer) {
  const std::vector<SymbLayer_ptr> fresh_layers = with_bool_layer(self, layer);
  bool interleaved = false;
  const std::vector<node_ptr> fresh = BddEnc_bool_vars_of_layers(self, fresh_layers, &interleaved);
  std::vector<std::vector<node_ptr>> local;
  if (!self->whole_walk_only && insert_into_shuffled(self, layer, fresh_layers, fresh)) return;
  if (!self->whole_walk_only && groups_of_fresh_only(self, fresh_layers, fresh, &local)) {
    if (!local.empty()) self->shuffled.valid = false;
    place_groups(self, layer, local);
    return;
  }
  self->shuffled.valid = false;
  std::vector<node_ptr> all =
      BddEnc_bool_vars_of_layers(self, bdd_enc_committed_model_layers(self), &interleaved);
  NodeSet is_new;
  for (node_ptr v : fresh) {
    if (bdd_enc_encoded_index(self, v) < 0) is_new.insert_or_assign(v, {});
  }
  std::vector<std::size_t> after_each;
  const PlacementWalk w = walk_placement(self, all, is_new, &after_each);

  place_groups(self, layer, w.local);

  if (!w.old_after_new) return;
  VarsHandler_update_levels(self->vars_handler);
  if (interleaved) bdd_enc_dissolve_blocks(self);
  if (dd_get_reorderings(self->dd) == self->reorder_count_base) {
    if (bdd_enc_verbose_above(self, 4)) {
      Logger_log(bdd_enc_logger(self), "BddEnc: Reshuffling layer '%s'...\n",
                 SymbLayer_get_name(layer));
    }
    BddEncReorderingLock lock(self);
    bdd_enc_shuffle_variables_order(self, w.handled);
  } else if (bdd_enc_verbose_above(self, 0)) {
    Logger_log(bdd_enc_logger(self), "BddEnc: Warning:\nSkipping reshuffle as dynamic reordering "
                                     "occurred.\n");
  }
  VarsHandler_update_levels(self->vars_handler);
  if (!interleaved) return;
  // The layer declaring each variable, from the committed layers rather
  // than a search of the table's layers for each.
  std::unordered_map<node_ptr, SymbLayer_ptr> own;
  for (SymbLayer_ptr l : bdd_enc_committed_model_layers(self)) {
    NodeList_ptr vars = layer_symbols(l, STT_VAR);
    for (ListIter_ptr it = NodeList_get_first_iter(vars); !ListIter_is_end(it);
         it = ListIter_get_next(it))
      own.emplace(NodeList_get_elem_at(vars, it), l);
    NodeList_destroy(vars);
  }
  for (node_ptr v : w.handled) {
    const int index = BddEnc_get_var_index_from_name(self, v);
    auto found = own.find(v);
    bdd_enc_reserve_block(self, dd_get_level_at_index(self->dd, index), bdd_enc_chunk_of(self, v),
                          bdd_enc_chunk_of(self, v), false,
                          found != own.end() ? found->second
                                             : SymbTable_variable_get_layer(self->symb_table, v));
  }
  if (dd_get_reorderings(self->dd) == self->reorder_count_base)
    record_shuffled(self, all, w.handled, after_each);
}

} // namespace

// ---- Gaps ----------------------------------------------------------------------------

void BddEncGaps_add(BddEncGaps& gaps, int index) {
  auto above = gaps.upper_bound(index); // the first run above the index
  if (above != gaps.end()) {
    if (above != gaps.begin()) {
      auto prev = std::prev(above);
      if (prev->first + prev->second == index) {
        ++prev->second;
      } else {
        gaps.emplace_hint(above, index, 1);
      }
    } else if (above->first == index + 1) {
      const int length = above->second + 1;
      gaps.erase(above);
      gaps.emplace(index, length);
    } else {
      gaps.emplace_hint(above, index, 1);
    }
    return;
  }
  if (!gaps.empty() && gaps.rbegin()->first + gaps.rbegin()->second == index) {
    ++gaps.rbegin()->second;
  } else {
    gaps.emplace_hint(gaps.end(), index, 1);
  }
}

bool BddEncGaps_take(BddEncGaps& gaps, int index, int count) {
  // Only the last run starting at or below the index can hold it (the runs
  // are apart).
  auto above = gaps.upper_bound(index);
  if (above == gaps.begin()) return false;
  auto it = std::prev(above);
  const int first = it->first;
  const int length = it->second;
  const int end = first + length; // one past the last
  if (index + count > end) return false;
  if (index == first) {
    gaps.erase(it);
    if (count < length) gaps.emplace_hint(above, first + count, length - count);
  } else if (index + count == end) {
    it->second -= count;
  } else {
    it->second = index - first;
    gaps.emplace_hint(above, index + count, end - index - count);
  }
  return true;
}

// ---- Lock ----------------------------------------------------------------------------

BddEncReorderingLock::BddEncReorderingLock(BddEnc_ptr enc) : enc_(enc) {
  if (enc_->reorder_lock_count == 0) {
    int method = 0;
    enc_->saved_reorder_status = dd_reordering_status(enc_->dd, &method);
    enc_->saved_reorder_method = method;
    if (enc_->saved_reorder_status == 1) dd_autodyn_disable(enc_->dd);
  }
  ++enc_->reorder_lock_count;
}

BddEncReorderingLock::~BddEncReorderingLock() {
  if (--enc_->reorder_lock_count == 0 && enc_->saved_reorder_status == 1) {
    dd_autodyn_enable(enc_->dd, enc_->saved_reorder_method);
  }
}

// ---- Life ------------------------------------------------------------------------------

BddEnc::BddEnc(SymbTable_ptr st, BoolEnc_ptr benc, VarsHandler_ptr vars, OrdGroups_ptr groups)
    : BoolEncClient(st, benc), vars_handler(vars), dd(VarsHandler_get_dd_manager(vars)),
      cache(BddEncCache_create(st, dd)),
      ord_groups(groups != nullptr ? groups : OrdGroups_create()) {
  index_to_name.assign(INITIAL_TABLE_SIZE, Nil);
  index_serial.assign(INITIAL_TABLE_SIZE, 0);
  current_to_next.assign(INITIAL_TABLE_SIZE, 0);
  next_to_current.assign(INITIAL_TABLE_SIZE, 0);
  reorder_count_base = dd_get_reorderings(dd);
}

BddEnc::~BddEnc() {
  BddEncCache_destroy(cache);
  OrdGroups_destroy(ord_groups);
  for (auto* array :
       {&input_vars, &state_vars, &next_vars, &frozen_vars, &state_frozen_vars, &all_vars}) {
    for (bdd_ptr b : *array)
      if (b != nullptr) bdd_free(dd, b);
  }
  for (add_ptr* d :
       {&input_cube_add, &state_cube_add, &next_cube_add, &frozen_cube_add, &input_cube_bdd,
        &state_cube_bdd, &next_cube_bdd, &frozen_cube_bdd, &state_frozen_cube_bdd, &input_mask_add,
        &state_frozen_mask_add, &state_frozen_input_mask_add, &input_mask_bdd,
        &state_frozen_mask_bdd, &state_frozen_input_mask_bdd})
    free_add(dd, *d);
  NodeList_ptr layers = committed_layers;
  for (ListIter_ptr it = NodeList_get_first_iter(layers); !ListIter_is_end(it);
       it = ListIter_get_next(it)) {
    release_blocks(this, reinterpret_cast<SymbLayer_ptr>(NodeList_get_elem_at(layers, it)),
                   "releasing");
  }
  for (auto& g : layer_groups)
    for (VarsReservation_ptr r : g.second)
      VarsHandler_release_group(vars_handler, r);
  for (auto& f : failure_checked)
    add_free(dd, f.first);
}

void BddEnc::commit_layer(const char* layer_name) {
  if (bdd_enc_verbose_above(this, 3))
    Logger_log(bdd_enc_logger(this), "BddEnc committing layer '%s'\n", layer_name);
  SymbLayer_ptr layer = SymbTable_get_layer(symb_table, layer_name);
  BoolEncClient::commit_layer(layer_name);
  std::vector<SymbLayer_ptr> layers = with_bool_layer(this, layer);
  if (layers.size() == 2) BoolEncClient::commit_layer(SymbLayer_get_name(layers[1]));
  for (SymbLayer_ptr l : layers) {
    for_each_constant(this, l, "BddEnc: encoding constant %N\n", [this](node_ptr c) {
      add_ptr leaf = add_leaf(dd, c);
      BddEncCache_new_constant(cache, c, leaf);
      add_free(dd, leaf);
    });
  }
  place_new_variables(this, layer);
}

void BddEnc::remove_layer(const char* layer_name) {
  SymbLayer_ptr layer = SymbTable_get_layer(symb_table, layer_name);
  std::vector<SymbLayer_ptr> layers = with_bool_layer(this, layer);
  Logger_ptr log = bdd_enc_logger(this);
  if (bdd_enc_verbose_above(this, 4)) Logger_inc_indent_size(log);
  for (SymbLayer_ptr l : layers) {
    BddEncReorderingLock lock(this);
    release_blocks(this, l, "removing");
  }
  std::unordered_set<int> removed;
  for (SymbLayer_ptr l : layers) {
    for_each_constant(this, l, "BddEnc: removing constant %N\n",
                      [this](node_ptr c) { BddEncCache_remove_constant(cache, c); });
    SymbLayerIter iter;
    SymbLayer_gen_iter(l, &iter, STT_VAR);
    SymbLayer_iter_set_filter(l, &iter, SymbLayerIterFilterFun_take_bool_vars, symb_table);
    NodeList_ptr vars = SymbLayer_iter_to_list(l, iter);
    for (ListIter_ptr it = NodeList_get_first_iter(vars); !ListIter_is_end(it);
         it = ListIter_get_next(it))
      remove_var(this, NodeList_get_elem_at(vars, it), removed);
    NodeList_destroy(vars);
  }
  for (SymbLayer_ptr l : layers) {
    NodeList_ptr symbols = layer_symbols(l, STT_ALL);
    BddEncCache_clean_evaluation_about(cache, symbols);
    NodeList_destroy(symbols);
    layer_bits.erase(l);
    for (const auto& kept : placed.layers)
      if (kept.first == l) placed.valid = false;
  }
  shuffled.valid = false;
  if (bdd_enc_verbose_above(this, 4)) Logger_dec_indent_size(log);
  // The diagrams searched for failure leaves are let go with the layer: the
  // ones over its variables would hold nodes on indices the next layer
  // takes, and the others are searched again when next evaluated.
  for (auto& f : failure_checked)
    add_free(dd, f.first);
  failure_checked.clear();
  transient_failure_checked.clear();
  for (auto* array :
       {&input_vars, &state_vars, &next_vars, &frozen_vars, &state_frozen_vars, &all_vars})
    minterm_remove(this, *array, removed);
  BaseEnc::remove_layer(layer_name);
  if (layers.size() == 2) BaseEnc::remove_layer(SymbLayer_get_name(layers[1]));
}

BddEnc_ptr BddEnc_create(SymbTable_ptr st, BoolEnc_ptr bool_enc, VarsHandler_ptr vars,
                         OrdGroups_ptr groups) {
  return new BddEnc(st, bool_enc, vars, groups);
}

void BddEnc_destroy(BddEnc_ptr self) {
  Object_destroy(OBJECT(self), nullptr);
}

BddEnc_ptr BddEnc_copy(BddEnc_ptr self) {
  if (bdd_enc_verbose_above(self, 4))
    Logger_log(bdd_enc_logger(self), "[BddEnc_clone] copying a BoolEnc...\n");
  Set_t none = Set_MakeEmpty();
  SymbTable_ptr st = SymbTable_copy(BaseEnc_get_symb_table(self->bool_enc), none);
  Set_ReleaseSet(none);
  BoolEnc_ptr benc = BoolEnc_create(st);
  const std::vector<const char*>& bool_layers = BaseEnc_get_committed_layer_names(self->bool_enc);
  std::vector<const char*> names(bool_layers.begin(), bool_layers.end());
  BaseEnc_commit_layers(benc, names.data(), static_cast<int>(names.size()));
  if (bdd_enc_verbose_above(self, 4))
    Logger_log(bdd_enc_logger(self), "[BddEnc_clone] copied a BoolEnc.\n");
  BddEnc_ptr copy = BddEnc_create(st, benc, self->vars_handler, OrdGroups_copy(self->ord_groups));
  const std::vector<const char*>& layers = BaseEnc_get_committed_layer_names(self);
  std::vector<const char*> mine(layers.begin(), layers.end());
  BaseEnc_commit_layers(copy, mine.data(), static_cast<int>(mine.size()));
  return copy;
}

DDMgr_ptr BddEnc_get_dd_manager(const BddEnc* self) {
  return self->dd;
}
VarsHandler_ptr BddEnc_get_dd_vars_handler(const BddEnc* self) {
  return self->vars_handler;
}
OrdGroups_ptr BddEnc_get_ord_groups(const BddEnc* self) {
  return self->ord_groups;
}

int BddEnc_get_var_index_from_name(BddEnc_ptr self, node_ptr name) {
  bdd_enc_commit_lazily(self, name);
  const int index = bdd_enc_encoded_index(self, name);
  if (index < 0) {
    ErrorMgr_internal_error(TesselEnv_errors(self->environment),
                            "BddEnc_get_var_index_from_name: variable not encoded");
  }
  return index;
}

node_ptr BddEnc_get_var_name_from_index(const BddEnc* self, int index) {
  return self->index_to_name.at(static_cast<std::size_t>(index));
}

bool BddEnc_has_var_at_index(const BddEnc* self, int index) {
  return index >= 0 && static_cast<std::size_t>(index) < self->index_to_name.size();
}

namespace {

// The permutation covers every index of the manager.
int* permutation(BddEnc_ptr self, std::vector<int>& table) {
  grow_tables(self, dd_get_size(self->dd));
  return table.data();
}

} // namespace

bdd_ptr BddEnc_state_var_to_next_state_var(BddEnc_ptr self, bdd_ptr f) {
  return bdd_permute(self->dd, f, permutation(self, self->current_to_next));
}
bdd_ptr BddEnc_next_state_var_to_state_var(BddEnc_ptr self, bdd_ptr f) {
  return bdd_permute(self->dd, f, permutation(self, self->next_to_current));
}
add_ptr BddEnc_state_var_to_next_state_var_add(BddEnc_ptr self, add_ptr f) {
  return add_permute(self->dd, f, permutation(self, self->current_to_next));
}
add_ptr BddEnc_next_state_var_to_state_var_add(BddEnc_ptr self, add_ptr f) {
  return add_permute(self->dd, f, permutation(self, self->next_to_current));
}

int BddEnc_get_reordering_count(const BddEnc* self) {
  return dd_get_reorderings(self->dd) - self->reorder_count_base;
}

void BddEnc_reset_reordering_count(BddEnc_ptr self) {
  self->reorder_count_base = dd_get_reorderings(self->dd);
}
