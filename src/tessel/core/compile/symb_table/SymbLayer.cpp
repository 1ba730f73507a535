// Symbol layers: a layer checks that a name is free before declaring it,
// records the symbol in the table's cache, and keeps its own members in
// declaration order (removed members leave holes; the array halves when more
// than three quarters of it are holes) with per-kind counts, and each
// member's kind beside it (and whether it is a variable of Boolean type), so
// that a pass over the members of some kinds reads the layer alone. The insertion
// policy decides where the table puts a new layer.
#include "tessel/core/compile/symb_table/SymbLayer.h"

#include "tessel/core/compile/symb_table/SymbTable.h"
#include "tessel/core/compile/symb_table/SymbType.h"
#include "tessel/core/node/NodeMgr.h"
#include "tessel/core/node/printers/MasterPrinter.h"
#include "tessel/core/utils/ErrorMgr.h"
#include "tessel/core/utils/PtrMap.h"
#include "tessel/core/utils/Logger.h"
#include "tessel/core/utils/OptsHandlerIntCache.h"
#include "tessel/core/utils/StreamMgr.h"
#include "tessel/core/utils/TesselEnv.h"
#include "tessel/core/utils/TesselEnvServices.h"
#include "tessel/core/utils/error_stops.h"

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

namespace {
// New layers start with this many slots, and a layer with no more than this is never compacted, so
// small layers may keep their holes.
constexpr std::uint32_t LAYER_INITIAL_CAPACITY = 8;
}

// Holds the members of one layer in three parallel columns, names, kinds and bool_vars, indexed by
// slot and always of equal length. Declarations record a symbol in the shared cache and then
// append it here; removals drop it from the cache and then free its slot; iterators walk the slots
// and skip holes. The membership map and the counters must change in step with the columns, since
// queries answer from them without scanning.
class SymbLayer {
public:
  OptsHandler_ptr opts;
  StreamMgr_ptr streams;
  MasterPrinter_ptr printer;
  ErrorMgr_ptr errmgr;
  Logger_ptr logger;

  // Empty for an unnamed layer, for which name_text() gives a null pointer.
  std::optional<std::string> name;
  LayerInsertPolicy policy;
  std::vector<std::pair<void*, SymbLayerRemover>> encodings; // one entry per commit

  std::vector<node_ptr> names;      // size is the capacity
  std::vector<SymbTableType> kinds; // the kind of names[i], as the cache has it
  std::vector<bool> bool_vars;      // whether names[i] is a variable of Boolean type
  // Slots handed out so far, holes included: the next symbol goes here and passes stop here. The
  // number of live members is used - holes, so 10 used with 2 holes means 8 members.
  std::uint32_t used = 0;
  // Slots below used whose name is Nil. They are not filled again by append; only the compaction
  // in free_slot gets them back.
  std::uint32_t holes = 0;
  PtrMap<std::uint32_t> membership; // slot + 1

  SymbCache_ptr cache;

  // Live members by kind. Each bool_ counter is a part of the counter of the same kind, not an
  // addition to it: three state variables of which one is Boolean give state_vars 3 and
  // bool_state_vars 1.
  int constants = 0, state_vars = 0, input_vars = 0, frozen_vars = 0, defines = 0, functions = 0,
      array_defines = 0, variable_arrays = 0, parameters = 0, bool_state_vars = 0,
      bool_input_vars = 0, bool_frozen_vars = 0;

  const char* name_text() const { return name ? name->c_str() : nullptr; }
  // The verbosity is read on every declaration: a copy of it answers while
  // the options stay as they were.
  mutable OptsHandlerIntCache verbosity;
  // The level must be exceeded, not just reached: verbose(3) holds from verbose_level 4 on. The
  // cached copy is mutable because this const method may refresh it.
  bool verbose(int level) const {
    return OptsHandler_get_int_option_value_cached(opts, "verbose_level", verbosity) > level;
  }
  // The format must take the layer name first and the symbol second, as every message here does.
  void log(const char* fmt, node_ptr sym) const {
    if (verbose(3)) Logger_nlog(logger, printer, fmt, name_text(), sym);
  }
  // Puts the symbol in the next free slot at the end, which is what keeps declaration order. With
  // used at 4 the symbol lands in slot 4, membership holds 5 and used becomes 5. It touches
  // neither the counters nor the cache; the declaring function updates those.
  void append(node_ptr sym, SymbTableType kind, bool bool_var = false) {
    SymbCache_grow_columns(names, kinds, used + 1);
    // Growing the names may lengthen them by more than one slot, so the Boolean column follows
    // their new size rather than used + 1.
    bool_vars.resize(names.size(), false);
    membership.insert_or_assign(sym, used + 1);
    kinds[used] = kind;
    bool_vars[used] = bool_var;
    names[used++] = sym;
  }
  // Turns the symbol's slot into a hole and, when holes take up too much, packs the columns. The
  // symbol must be a member, as the lookup result is used without a test. The per-kind counters
  // are left to the caller.
  void free_slot(node_ptr sym) {
    // Read the slot before the entry is erased; the map stores slot + 1, hence the subtraction.
    const std::uint32_t slot = *membership.find(sym) - 1;
    membership.erase(sym);
    names[slot] = Nil;
    kinds[slot] = STT_NONE;
    bool_vars[slot] = false;
    ++holes;
    const auto capacity = static_cast<std::uint32_t>(names.size());
    // The share is of the whole capacity, not of used. With 16 slots, 12 holes are exactly 0.75
    // and nothing happens; the 13th gives 0.8125 and packs the layer into 8 slots. Fewer than a
    // quarter of the slots are then live, so the survivors always fit in half.
    if (capacity > LAYER_INITIAL_CAPACITY && static_cast<double>(holes) / capacity > 0.75) {
      std::vector<node_ptr> fresh(capacity / 2, Nil);
      std::vector<SymbTableType> fresh_kinds(capacity / 2, STT_NONE);
      std::vector<bool> fresh_bools(capacity / 2, false);
      std::uint32_t n = 0;
      // Copies survivors in slot order, so declaration order is kept, and rewrites each one's
      // membership entry to its new slot. An iterator index taken before this point may name
      // another symbol afterwards, so a removal during a pass can upset that pass.
      for (std::uint32_t i = 0; i < used; ++i) {
        if (names[i] == Nil) continue;
        fresh[n] = names[i];
        fresh_kinds[n] = kinds[i];
        fresh_bools[n] = bool_vars[i];
        membership.insert_or_assign(names[i], n + 1);
        ++n;
      }
      names.swap(fresh);
      kinds.swap(fresh_kinds);
      bool_vars.swap(fresh_bools);
      used = n;
      holes = 0;
    }
  }
  // Reports the symbol, then raises the internal error. It is marked noreturn, so the declaring
  // functions carry on below the call only when the name was free.
  [[noreturn]] void already_declared(const char* what, node_ptr sym, const char* internal) {
    StreamMgr_nprint_error(streams, printer, what, sym);
    ErrorMgr_internal_error(errmgr, "%s", internal);
  }
  // Decides whether a pass stops at this slot. Holes go first, then the kind mask, and the filter
  // is called last, so a filter sees only live symbols of the wanted kinds. The cast is there
  // because the filter type takes a non-const layer.
  bool qualifies(const SymbLayerIter* iter, std::uint32_t pos) const {
    node_ptr sym = names[pos];
    if (sym == Nil) return false;
    if ((kinds[pos] & iter->mask) == 0) return false;
    return iter->filter == nullptr || iter->filter(const_cast<SymbLayer_ptr>(this), sym, iter->arg);
  }
};

namespace {

bool is_bool(SymbType_ptr type) {
  return SymbType_is_boolean(type);
}

} // namespace

// Takes the services a layer needs from the cache's environment, so the cache must already be tied
// to one. A null name makes an unnamed layer. The layer is not placed in any list here;
// SymbLayerOrder does that.
SymbLayer_ptr SymbLayer_create(const char* name, LayerInsertPolicy policy, SymbCache_ptr cache) {
  TesselEnv_ptr env = SymbCache_get_environment(cache);
  SymbLayer_ptr l = new SymbLayer();
  l->opts = TesselEnv_options(env);
  l->streams = TesselEnv_streams(env);
  l->printer = TesselEnv_wff_printer(env);
  l->errmgr = TesselEnv_errors(env);
  l->logger = TesselEnv_logger(env);
  if (name != nullptr) l->name = name;
  l->policy = policy;
  l->cache = cache;
  l->names.assign(LAYER_INITIAL_CAPACITY, Nil);
  l->kinds.assign(LAYER_INITIAL_CAPACITY, STT_NONE);
  l->bool_vars.assign(LAYER_INITIAL_CAPACITY, false);
  return l;
}

// Drops the layer's symbols from the cache before freeing the layer. The array passed covers all
// used slots, so it still contains Nil where members were removed.
void SymbLayer_destroy(SymbLayer_ptr self) {
  SymbCache_remove_symbols(self->cache, self->names.data(), self->used);
  delete self;
}

// Frees the layer alone and leaves its symbols in the cache, unlike SymbLayer_destroy.
void SymbLayer_destroy_raw(SymbLayer_ptr self) {
  delete self;
}

TesselEnv_ptr SymbLayer_get_environment(const SymbLayer* self) {
  return SymbCache_get_environment(self->cache);
}
const char* SymbLayer_get_name(const SymbLayer* self) {
  return self->name_text();
}
void SymbLayer_set_name(SymbLayer_ptr self, const char* new_name) {
  if (new_name == nullptr)
    self->name.reset();
  else
    self->name = std::string(new_name);
}
// Reads an unset policy as the default one, so code that compares policies through this function
// never meets the unset value.
LayerInsertPolicy SymbLayer_get_insert_policy(const SymbLayer* self) {
  return self->policy == SYMB_LAYER_POS_UNSET ? SYMB_LAYER_POS_DEFAULT : self->policy;
}

// Gives the order between a new layer and a listed one. Among equals, a new top or forced-top
// layer goes ahead of the older ones, while a new default or bottom layer goes behind them. For
// example, adding a default layer to forced-top, top, default, bottom puts it just before the
// bottom one.
bool SymbLayer_must_insert_before(const SymbLayer* self, const SymbLayer* other) {
  const LayerInsertPolicy mine = SymbLayer_get_insert_policy(self);
  const LayerInsertPolicy theirs = SymbLayer_get_insert_policy(other);
  switch (mine) {
  case SYMB_LAYER_POS_FORCE_TOP:
    return true;
  case SYMB_LAYER_POS_TOP:
    return theirs != SYMB_LAYER_POS_FORCE_TOP;
  case SYMB_LAYER_POS_DEFAULT:
    return theirs == SYMB_LAYER_POS_BOTTOM;
  case SYMB_LAYER_POS_BOTTOM:
    // A bottom layer goes after every layer there is.
    return false;
  default:
    ErrorMgr_internal_error(self->errmgr, "Unexpected layer insertion policy");
  }
}

// Keeps the two tallies that let insert skip its search. Insert adds 1 and remove subtracts 1
// under the layer's policy, so the policy must be the same at both times.
void SymbLayerOrder::count(const SymbLayer* layer, int by) {
  const LayerInsertPolicy p = SymbLayer_get_insert_policy(layer);
  if (p == SYMB_LAYER_POS_FORCE_TOP) force_tops_ += by;
  if (p == SYMB_LAYER_POS_BOTTOM) bottoms_ += by;
}

void SymbLayerOrder::insert(NodeList_ptr list, SymbLayer_ptr layer) {
  // The first layer the new one must go before: the first of all for a
  // forced-top layer, or a top one when no forced-top layer is listed; none
  // for a bottom layer, or a default one when no bottom layer is listed.
  // Other cases look for it from the front.
  const LayerInsertPolicy p = SymbLayer_get_insert_policy(layer);
  // Taken before the list changes: it is the place to insert before, and afterwards its
  // predecessor is the new cell.
  ListIter_ptr it = NodeList_get_first_iter(list);
  const bool first = p == SYMB_LAYER_POS_FORCE_TOP || (p == SYMB_LAYER_POS_TOP && force_tops_ == 0);
  const bool none = p == SYMB_LAYER_POS_BOTTOM ||
                    (p != SYMB_LAYER_POS_FORCE_TOP && p != SYMB_LAYER_POS_TOP && bottoms_ == 0);
  if (none) {
    NodeList_append(list, reinterpret_cast<node_ptr>(layer));
  } else {
    // Only two cases walk the list: a top layer when forced-top ones are listed, and a default
    // layer when bottom ones are. If no listed layer has to come after the new one, the iterator
    // reaches the end and the layer goes last.
    if (!first)
      for (; !ListIter_is_end(it); it = ListIter_get_next(it))
        if (SymbLayer_must_insert_before(
                layer, reinterpret_cast<SymbLayer_ptr>(NodeList_get_elem_at(list, it))))
          break;
    NodeList_insert_before(list, it, reinterpret_cast<node_ptr>(layer));
  }
  count(layer, 1);
  // A layer listed twice is found by a search.
  if (NodeList_count_elem(list, reinterpret_cast<node_ptr>(layer)) > 1) {
    // With two cells for one layer a single remembered cell would be ambiguous, so the entry is
    // dropped and remove falls back to the search from the front.
    cells_.erase(layer);
    return;
  }
  // The new cell: the last one, or the one before where it went in.
  cells_[layer] =
      none || ListIter_is_end(it) ? NodeList_get_last_iter(list) : ListIter_get_prev(it);
}

// Uses the remembered cell when there is one, else searches from the front. The layer must still
// be alive, because its policy is read to lower the tallies.
bool SymbLayerOrder::remove(NodeList_ptr list, SymbLayer_ptr layer) {
  ListIter_ptr cell = nullptr;
  auto known = cells_.find(layer);
  if (known != cells_.end()) {
    // Copy the cell out and forget the entry before the list frees it, so that no stale cell stays
    // in the map.
    cell = known->second;
    cells_.erase(known);
  } else {
    for (ListIter_ptr i = NodeList_get_first_iter(list); !ListIter_is_end(i) && cell == nullptr;
         i = ListIter_get_next(i))
      if (reinterpret_cast<SymbLayer_ptr>(NodeList_get_elem_at(list, i)) == layer) cell = i;
  }
  if (cell == nullptr) return false;
  NodeList_remove_elem_at(list, cell);
  count(layer, -1);
  return true;
}

void SymbLayer_committed_to_enc(SymbLayer_ptr self, void* encoding, SymbLayerRemover remove) {
  self->encodings.emplace_back(encoding, remove);
  if (self->verbose(4))
    Logger_log(self->logger, "SymbLayer '%s': committed to %d encodings\n", self->name_text(),
               static_cast<int>(self->encodings.size()));
}

// Takes out one entry only, so an encoding committed twice needs two calls. An encoding that is
// not listed changes nothing.
void SymbLayer_removed_from_enc(SymbLayer_ptr self, void* encoding) {
  auto it = std::find_if(self->encodings.begin(), self->encodings.end(),
                         [&](const auto& e) { return e.first == encoding; });
  if (it != self->encodings.end()) self->encodings.erase(it);
  if (self->verbose(4))
    Logger_log(self->logger, "SymbLayer '%s': removed from encoding (%d remaining)\n",
               self->name_text(), static_cast<int>(self->encodings.size()));
}

// Calls each remover once per commit. The loop runs over a copy of the entries because a remover
// may call SymbLayer_removed_from_enc, which erases from the original vector and would invalidate
// the iteration. The name is copied too, so the text handed out does not depend on the layer
// during the calls.
void SymbLayer_leave_encodings(SymbLayer_ptr self) {
  const std::string name = self->name ? *self->name : std::string();
  // Each removal takes its entry out; one that does not is dropped here.
  for (const auto& [encoding, remove] : std::vector(self->encodings))
    remove(encoding, name.c_str());
  self->encodings.clear();
}

// ---- Checks ------------------------------------------------------------------

bool SymbLayer_can_declare_constant(const SymbLayer* self, node_ptr name) {
  // Looks at this layer alone, whereas the other checks ask the cache about the whole table. The
  // same constant may therefore belong to several layers.
  return self->membership.find(name) == nullptr;
}
bool SymbLayer_can_declare_var(const SymbLayer* self, node_ptr name) {
  return !SymbCache_is_symbol_declared(self->cache, name);
}
bool SymbLayer_can_declare_define(const SymbLayer* self, node_ptr name) {
  return !SymbCache_is_symbol_declared(self->cache, name);
}
bool SymbLayer_can_declare_array_define(const SymbLayer* self, node_ptr name) {
  return !SymbCache_is_symbol_declared(self->cache, name);
}
bool SymbLayer_can_declare_variable_array(const SymbLayer* self, node_ptr name) {
  return !SymbCache_is_symbol_declared(self->cache, name);
}
bool SymbLayer_can_declare_parameter(const SymbLayer* self, node_ptr name) {
  return !SymbCache_is_symbol_declared(self->cache, name);
}
bool SymbLayer_can_declare_function(const SymbLayer* self, node_ptr name) {
  return !SymbCache_is_symbol_declared(self->cache, name);
}

// ---- Declarations ------------------------------------------------------------

void SymbLayer_declare_constant(SymbLayer_ptr self, node_ptr name) {
  // No layer is recorded in the cache for a constant, unlike the other kinds, as it may have more
  // than one. The name is not checked here: ask SymbLayer_can_declare_constant first, since a
  // second append would give the constant two slots.
  SymbCache_new_constant(self->cache, name);
  self->append(name, STT_CONSTANT);
  ++self->constants;
  self->log("SymbLayer '%s': declared new constant '%N'\n", name);
}

// Shows the order the variable declarations share: check the name, record it in the cache, name
// this layer as its owner, then append the slot and raise the counters. A name already taken stops
// at the check, before the cache or the layer has changed.
void SymbLayer_declare_input_var(SymbLayer_ptr self, node_ptr var, SymbType_ptr type) {
  if (!SymbLayer_can_declare_var(self, var))
    self->already_declared("Error: Cannot declare input variable '%N'\n", var,
                           "Symbol already declared");
  SymbCache_new_input_var(self->cache, var, type);
  SymbCache_set_layer(self->cache, var, self);
  // The answer is stored beside the slot as well as counted, so that SymbLayer_iter_is_bool_var
  // can later reply without looking up the type.
  const bool boolean = is_bool(type);
  self->append(var, STT_INPUT_VAR, boolean);
  ++self->input_vars;
  if (boolean) ++self->bool_input_vars;
  self->log("SymbLayer '%s': declared new input variable '%N'\n", var);
}

void SymbLayer_declare_state_var(SymbLayer_ptr self, node_ptr var, SymbType_ptr type) {
  if (!SymbLayer_can_declare_var(self, var))
    self->already_declared("Error: Cannot declare state variable '%N'\n", var,
                           "Symbol already declared");
  SymbCache_new_state_var(self->cache, var, type);
  SymbCache_set_layer(self->cache, var, self);
  const bool boolean = is_bool(type);
  self->append(var, STT_STATE_VAR, boolean);
  ++self->state_vars;
  if (boolean) ++self->bool_state_vars;
  self->log("SymbLayer '%s': declared new state variable '%N'\n", var);
}

void SymbLayer_declare_frozen_var(SymbLayer_ptr self, node_ptr var, SymbType_ptr type) {
  if (!SymbLayer_can_declare_var(self, var))
    self->already_declared("Error: Cannot declare frozen variable '%N'\n", var,
                           "Symbol already declared");
  SymbCache_new_frozen_var(self->cache, var, type);
  SymbCache_set_layer(self->cache, var, self);
  const bool boolean = is_bool(type);
  self->append(var, STT_FROZEN_VAR, boolean);
  ++self->frozen_vars;
  if (boolean) ++self->bool_frozen_vars;
  self->log("SymbLayer '%s': declared new frozen variable '%N'\n", var);
}

// Counted apart from variables: the array's own name does not add to SymbLayer_get_vars_num,
// whatever its type.
void SymbLayer_declare_variable_array(SymbLayer_ptr self, node_ptr name, SymbType_ptr type) {
  if (!SymbLayer_can_declare_variable_array(self, name))
    self->already_declared("Error: Cannot declare variable array '%N'\n", name,
                           "Symbol already declared");
  SymbCache_new_variable_array(self->cache, name, type);
  SymbCache_set_layer(self->cache, name, self);
  self->append(name, STT_VARIABLE_ARRAY);
  ++self->variable_arrays;
  self->log("SymbLayer '%s': declared new variable_array '%N'\n", name);
}

void SymbLayer_reserve(SymbLayer_ptr self, std::size_t symbols) {
  // Slots are counted from used and map entries from the live members, because holes take slots
  // but no entries. With 10 used, 2 holes and room asked for 5, that is 15 slots and 13 entries.
  SymbCache_grow_columns(self->names, self->kinds, self->used + symbols);
  self->bool_vars.resize(self->names.size(), false);
  self->membership.reserve_dense(self->membership.size() + symbols);
  SymbCache_reserve(self->cache, symbols);
}

void SymbLayer_prefetch_declaration(const SymbLayer* self, node_ptr name) {
  SymbCache_prefetch(self->cache, name);
  self->membership.prefetch(name);
}

void SymbLayer_declare_define(SymbLayer_ptr self, node_ptr name, node_ptr ctx, node_ptr body) {
  if (!SymbLayer_can_declare_define(self, name))
    self->already_declared("Error: Cannot declare DEFINE '%N'\n", name,
                           "SymbLayer_declare_define: name already declared\n");
  SymbCache_new_define(self->cache, name, ctx, body);
  SymbCache_set_layer(self->cache, name, self);
  self->append(name, STT_DEFINE);
  ++self->defines;
  self->log("SymbLayer '%s': declared new DEFINE '%N'\n", name);
}

void SymbLayer_declare_array_define(SymbLayer_ptr self, node_ptr name, node_ptr ctx,
                                    node_ptr body) {
  if (!SymbLayer_can_declare_array_define(self, name))
    self->already_declared("Error: Cannot declare define array '%N'\n", name,
                           "SymbLayer_declare_define: name already declared\n");
  SymbCache_new_array_define(self->cache, name, ctx, body);
  SymbCache_set_layer(self->cache, name, self);
  self->append(name, STT_ARRAY_DEFINE);
  ++self->array_defines;
  self->log("SymbLayer '%s': declared new define array '%N'\n", name);
}

void SymbLayer_declare_parameter(SymbLayer_ptr self, node_ptr formal, node_ptr ctx,
                                 node_ptr actual) {
  if (!SymbLayer_can_declare_parameter(self, formal))
    self->already_declared("Error: Cannot declare parameter '%N'\n", formal,
                           "SymbLayer_declare_parameter: formal param already declared\n");
  SymbCache_new_parameter(self->cache, formal, ctx, actual);
  SymbCache_set_layer(self->cache, formal, self);
  self->append(formal, STT_PARAMETER);
  ++self->parameters;
  self->log("SymbLayer '%s': declared new parameter '%N'\n", formal);
}

void SymbLayer_declare_function(SymbLayer_ptr self, node_ptr name, node_ptr ctx,
                                SymbType_ptr type) {
  SymbCache_new_function(self->cache, name, ctx, type);
  SymbCache_set_layer(self->cache, name, self);
  self->append(name, STT_FUNCTION);
  ++self->functions;
  self->log("SymbLayer '%s': declared new function '%N'\n", name);
}

// Changes the kind in place, so the variable keeps its slot and its position in passes. It must be
// a state variable of this layer, because the counts move from state to frozen without a test. The
// Boolean column stays as it was, since only the kind changes.
void SymbLayer_redeclare_state_as_frozen_var(SymbLayer_ptr self, node_ptr var) {
  SymbCache_redeclare_state_as_frozen_var(self->cache, var);
  if (const std::uint32_t* slot = self->membership.find(var))
    self->kinds[*slot - 1] = STT_FROZEN_VAR;
  ++self->frozen_vars;
  --self->state_vars;
  if (is_bool(SymbCache_get_var_type(self->cache, var))) {
    ++self->bool_frozen_vars;
    --self->bool_state_vars;
  }
  self->log("SymbLayer '%s': redeclared state var '%N' as frozen var\n", var);
}

// ---- Removals ----------------------------------------------------------------

void SymbLayer_remove_var(SymbLayer_ptr self, node_ptr name) {
  if (!SymbLayer_is_variable_in_layer(self, name)) {
    StreamMgr_nprint_error(self->streams, self->printer, "Variable '%N'", name);
    ErrorMgr_internal_error(self->errmgr, "SymbLayer_remove_var: not a variable of layer '%s'",
                            self->name ? self->name->c_str() : "");
  }
  // The type and the kind both come from the cache, so they have to be read before
  // SymbCache_remove_var drops the variable. They choose which total, and which Boolean part of
  // it, goes down.
  const bool boolean = is_bool(SymbCache_get_var_type(self->cache, name));
  switch (SymbCache_get_symbol_type(self->cache, name)) {
  case STT_STATE_VAR:
    --self->state_vars;
    if (boolean) --self->bool_state_vars;
    break;
  case STT_FROZEN_VAR:
    --self->frozen_vars;
    if (boolean) --self->bool_frozen_vars;
    break;
  case STT_INPUT_VAR:
    --self->input_vars;
    if (boolean) --self->bool_input_vars;
    break;
  default:
    error_unreachable_code();
  }
  SymbCache_remove_var(self->cache, name);
  self->free_slot(name);
  self->log("SymbLayer '%s': removed variable '%N'\n", name);
}

// The name must be a define of this layer: free_slot relies on its membership entry, and the
// defines count is lowered whatever the kind.
void SymbLayer_remove_define(SymbLayer_ptr self, node_ptr name) {
  SymbCache_remove_define(self->cache, name);
  self->free_slot(name);
  --self->defines;
  self->log("SymbLayer '%s': removed define '%N'\n", name);
}

void SymbLayer_remove_function(SymbLayer_ptr self, node_ptr name) {
  SymbCache_remove_function(self->cache, name);
  self->free_slot(name);
  --self->functions;
  self->log("SymbLayer '%s': removed function '%N'\n", name);
}

void SymbLayer_remove_variable_array(SymbLayer_ptr self, node_ptr name) {
  SymbCache_remove_variable_array(self->cache, name);
  self->free_slot(name);
  --self->variable_arrays;
  self->log("SymbLayer '%s': removed array '%N'\n", name);
}

// Picks the matching removal by the kind the cache holds. For kinds without one the call returns
// quietly with the symbol still declared.
void SymbLayer_remove_symbol(SymbLayer_ptr self, node_ptr name) {
  switch (SymbCache_get_symbol_type(self->cache, name)) {
  case STT_STATE_VAR:
  case STT_INPUT_VAR:
  case STT_FROZEN_VAR:
    SymbLayer_remove_var(self, name);
    break;
  case STT_DEFINE:
    SymbLayer_remove_define(self, name);
    break;
  case STT_FUNCTION:
    SymbLayer_remove_function(self, name);
    break;
  case STT_VARIABLE_ARRAY:
    SymbLayer_remove_variable_array(self, name);
    break;
  default:
    // Constants, parameters and array defines go only with the whole layer.
    break;
  }
}

// ---- Queries -------------------------------------------------------------------

int SymbLayer_get_symbols_num(const SymbLayer* self) {
  // The bool_ counters are left out because those variables are already in the totals; adding them
  // would count each Boolean variable twice.
  return self->constants + self->state_vars + self->input_vars + self->frozen_vars + self->defines +
         self->functions + self->array_defines + self->variable_arrays + self->parameters;
}
int SymbLayer_get_vars_num(const SymbLayer* self) {
  return self->input_vars + self->state_vars + self->frozen_vars;
}
int SymbLayer_get_constants_num(const SymbLayer* self) {
  return self->constants;
}
int SymbLayer_get_state_vars_num(const SymbLayer* self) {
  return self->state_vars;
}
int SymbLayer_get_bool_state_vars_num(const SymbLayer* self) {
  return self->bool_state_vars;
}
int SymbLayer_get_frozen_vars_num(const SymbLayer* self) {
  return self->frozen_vars;
}
int SymbLayer_get_bool_frozen_vars_num(const SymbLayer* self) {
  return self->bool_frozen_vars;
}
int SymbLayer_get_input_vars_num(const SymbLayer* self) {
  return self->input_vars;
}
int SymbLayer_get_bool_input_vars_num(const SymbLayer* self) {
  return self->bool_input_vars;
}
int SymbLayer_get_defines_num(const SymbLayer* self) {
  return self->defines;
}
int SymbLayer_get_functions_num(const SymbLayer* self) {
  return self->functions;
}
int SymbLayer_get_parameters_num(const SymbLayer* self) {
  return self->parameters;
}
int SymbLayer_get_array_defines_num(const SymbLayer* self) {
  return self->array_defines;
}
int SymbLayer_get_variable_arrays_num(const SymbLayer* self) {
  return self->variable_arrays;
}
bool SymbLayer_is_symbol_in_layer(const SymbLayer* self, node_ptr name) {
  return self->membership.find(name) != nullptr;
}
bool SymbLayer_is_variable_in_layer(const SymbLayer* self, node_ptr name) {
  // Membership is tested first, so the cache is asked only about symbols of this layer.
  return SymbLayer_is_symbol_in_layer(self, name) && SymbCache_is_symbol_var(self->cache, name);
}

// ---- Iteration -------------------------------------------------------------------

void SymbLayer_gen_iter(const SymbLayer* self, SymbLayerIter* iter, unsigned int mask) {
  iter->mask = mask;
  // Any earlier filter is cleared, so SymbLayer_iter_set_filter must come after this call.
  // SYMB_LAYER_FOREACH calls this function itself and would drop a filter set beforehand.
  iter->filter = nullptr;
  iter->arg = nullptr;
  std::uint32_t pos = 0;
  while (pos < self->used && !self->qualifies(iter, pos))
    ++pos;
  iter->index = pos;
}

void SymbLayer_iter_next(const SymbLayer* self, SymbLayerIter* iter) {
  std::uint32_t pos = iter->index + 1;
  while (pos < self->used && !self->qualifies(iter, pos))
    ++pos;
  // Calling this at the end would otherwise step past used; the clamp keeps the index there.
  iter->index = pos < self->used ? pos : self->used;
}

// Installs the filter and, if the current symbol fails it, moves on to the first one that passes.
// It never moves backwards, so set it right after SymbLayer_gen_iter, before any step.
void SymbLayer_iter_set_filter(const SymbLayer* self, SymbLayerIter* iter,
                               SymbLayerIterFilterFun filter, void* arg) {
  iter->filter = filter;
  iter->arg = arg;
  if (SymbLayer_iter_is_end(self, iter)) return;
  std::uint32_t pos = iter->index;
  while (pos < self->used && !self->qualifies(iter, pos))
    ++pos;
  iter->index = pos;
}

bool SymbLayer_iter_is_end(const SymbLayer* self, const SymbLayerIter* iter) {
  // Compares with the present value of used, so symbols appended during a pass are still reached
  // by it.
  return iter->index >= self->used;
}

node_ptr SymbLayer_iter_get_symbol(const SymbLayer* self, const SymbLayerIter* iter) {
  // The iterator must not be at its end: the index is used as it is, with no range check.
  return self->names[iter->index];
}

bool SymbLayer_iter_is_bool_var(const SymbLayer* self, const SymbLayerIter* iter) {
  // The column is trusted only while the cache says the layers' columns match its own records;
  // otherwise the cache answers for the symbol itself.
  if (!SymbCache_columns_match_names(self->cache))
    return SymbCache_is_symbol_bool_var(self->cache, self->names[iter->index]);
  return self->bool_vars[iter->index];
}

// The iterator is a copy, so the caller's stays where it was. Collection starts at its current
// position, not at the front of the layer, and respects its mask and filter.
Set_t SymbLayer_iter_to_set(const SymbLayer* self, SymbLayerIter iter) {
  Set_t res = Set_MakeEmpty();
  for (; !SymbLayer_iter_is_end(self, &iter); SymbLayer_iter_next(self, &iter))
    res = Set_AddMember(res, SymbLayer_iter_get_symbol(self, &iter));
  return res;
}

// Collects like SymbLayer_iter_to_set, but the new list keeps declaration order. The layer holds
// no reference to it.
NodeList_ptr SymbLayer_iter_to_list(const SymbLayer* self, SymbLayerIter iter) {
  NodeList_ptr res = NodeList_create();
  for (; !SymbLayer_iter_is_end(self, &iter); SymbLayer_iter_next(self, &iter))
    NodeList_append(res, SymbLayer_iter_get_symbol(self, &iter));
  return res;
}

// Walks the rest of the pass, calling the filter on each candidate. For a plain count of one kind
// the SymbLayer_get_..._num functions answer without a walk.
unsigned int SymbLayer_iter_count(const SymbLayer* self, SymbLayerIter iter) {
  unsigned int n = 0;
  for (; !SymbLayer_iter_is_end(self, &iter); SymbLayer_iter_next(self, &iter))
    ++n;
  return n;
}

// A filter returns true to keep a symbol. This one asks the layer's own cache and ignores its
// argument, while the next one needs the symbol table as its argument.
bool SymbLayer_iter_filter_out_var_array_elems(SymbLayer_ptr layer, node_ptr sym, void*) {
  return !SymbCache_is_symbol_array_var_element(layer->cache, sym);
}

bool SymbLayerIterFilterFun_skip_var_array_elems(SymbLayer_ptr, node_ptr sym, void* arg) {
  return !SymbTable_is_symbol_array_var_element(static_cast<SymbTable_ptr>(arg), sym);
}

bool SymbLayerIterFilterFun_take_bool_vars(SymbLayer_ptr, node_ptr sym, void* arg) {
  auto st = static_cast<SymbTable_ptr>(arg);
  // The variable test comes first so that a type is asked for only when the symbol is a variable;
  // this lets the filter be used with a mask that also admits other kinds.
  return SymbTable_is_symbol_var(st, sym) && SymbType_is_boolean(SymbTable_get_var_type(st, sym));
}

// Counts every slot, including holes and those not yet used, so it may exceed
// SymbLayer_get_symbols_num: a new layer reports 8 here and 0 symbols.
std::uint32_t SymbLayer_get_names_capacity(const SymbLayer* self) {
  return static_cast<std::uint32_t>(self->names.size());
}
