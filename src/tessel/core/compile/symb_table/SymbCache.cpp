// The symbol cache: one record per live symbol, pooled in blocks (32 records
// at first, each block twice the last, up to 1024) and recycled through a
// free list; an array of names in declaration order whose
// removed slots become holes, halved when more than three quarters of it are
// holes; per-kind and per-type counters; and the add, remove and redeclare
// triggers, called in registration order with the owning table.
#include "tessel/core/compile/symb_table/SymbCache.h"

#include "tessel/core/compile/flattening/flattening.h"
#include "tessel/core/compile/symb_table/SymbType.h"
#include "tessel/core/node/NodeMgr.h"
#include "tessel/core/node/printers/MasterPrinter.h"
#include "tessel/core/opt/opt.h"
#include "tessel/core/utils/HugePages.h"
#include "tessel/core/utils/Logger.h"
#include "tessel/core/utils/Prefetch.h"
#include "tessel/core/utils/PtrMap.h"
#include "tessel/core/utils/StreamMgr.h"
#include "tessel/core/utils/TesselEnv.h"
#include "tessel/core/utils/TesselEnvServices.h"
#include "tessel/core/utils/error_stops.h"

#include <algorithm>
#include <memory>
#include <cstdint>
#include <vector>

namespace {

// A table copied for a trace holds a few dozen symbols: its first block is
// small, and the blocks grow to the size a large model wants.
constexpr std::uint32_t FIRST_RECORDS_BLOCK = 32;
// A record's number is its block's index, shifted, and its place in the block.
constexpr std::uint32_t RECORD_BLOCK_BITS = 10;
constexpr std::uint32_t RECORDS_PER_BLOCK = 1u << RECORD_BLOCK_BITS;
constexpr std::uint32_t INITIAL_CAPACITY = 128;

struct SymbolRecord {
  SymbTableType kind;
  // Variables and variable arrays: the type; defines, array defines,
  // parameters and functions: the context; constants: the declaration count.
  union {
    SymbType_ptr type;
    node_ptr context;
    std::uintptr_t count;
  } first;
  // Define and array define: the body; parameter: the actual parameter;
  // function: the function type.
  union {
    node_ptr body;
    SymbType_ptr type;
  } second;
  node_ptr flatten;       // the flattened body or actual parameter, filled on request
  const SymbLayer* layer; // the declaring layer, when it recorded itself
  SymbolRecord* next_free;
  std::uint32_t position;
  std::uint32_t number; // among the cache's records, which the map holds
};

struct Trigger {
  SymbTableTriggerFun fun;
  void* arg;
  bool must_free_arg;
};

// The map's record number of a name removed (its slot stays, marked).
constexpr std::uint32_t REMOVED = 0xFFFFFFFFu;

} // namespace

namespace {

// The record of each name ever declared (REMOVED once removed), by its
// number among the cache's records, with the kind the record has and
// whether it is a Boolean variable: linear probing over a power-of-two
// array of 16-byte slots, at most half full, so that a lookup of a large
// model's symbol reads one line, and a question on its kind reads no
// record; a count of names known ahead (reserve_dense) may fill it to 4/5,
// where half would take twice the array. Names are never taken out, only
// marked.
class SymbolMap {
public:
  struct Slot {
    node_ptr name = Nil;
    std::uint32_t record = REMOVED;
    std::uint16_t kind = STT_NONE;
    bool boolean_var = false;
  };
  static_assert(STT_ALL <= 0xFFFF, "a kind fits the slot");

  SymbolMap() : slots_(16) {}

  // The slot of the name, or null when it was never declared.
  const Slot* find(node_ptr name) const {
    if (name == Nil) return nil_set_ ? &nil_ : nullptr;
    for (std::size_t i = slot_of(name);; i = (i + 1) & (slots_.size() - 1)) {
      if (slots_[i].name == name) return &slots_[i];
      if (slots_[i].name == Nil) return nullptr;
    }
  }

  // A hint: the null name's slot is loaded for nothing.
  void prefetch(node_ptr name) const { Prefetch_line(slots_.data() + slot_of(name)); }

  void assign(node_ptr name, std::uint32_t record, SymbTableType kind, bool boolean_var) {
    Slot* s = nullptr;
    if (name == Nil) {
      nil_set_ = true;
      s = &nil_;
    } else {
      std::size_t i = probe(name);
      // Only a new name takes a slot: a removal (which marks the name's
      // slot) never grows the array.
      if (slots_[i].name == Nil) {
        if (used_ + 1 > grow_above_) {
          grow();
          i = probe(name);
        }
        ++used_;
      }
      s = &slots_[i];
    }
    *s = {name, record, static_cast<std::uint16_t>(kind), boolean_var};
  }

  // The kind of a declared name changes (its record's with it).
  void set_kind(node_ptr name, SymbTableType kind) {
    const_cast<Slot*>(find(name))->kind = static_cast<std::uint16_t>(kind);
  }

  // Room for n more names, a count known ahead, in the smallest array that
  // holds them at most 4/5 full; it then grows past 4/5 instead of half.
  void reserve_dense(std::size_t n) {
    if (used_ + n <= grow_above_) return;
    std::size_t size = slots_.size();
    while (5 * (used_ + n) > 4 * size)
      size *= 2;
    if (size > slots_.size()) rehash(size);
    grow_above_ = std::max(grow_above_, 4 * slots_.size() / 5);
  }

private:
  // The name's slot, or the free slot where it would go.
  std::size_t probe(node_ptr name) const {
    std::size_t i = slot_of(name);
    while (slots_[i].name != Nil && slots_[i].name != name)
      i = (i + 1) & (slots_.size() - 1);
    return i;
  }

  std::size_t slot_of(node_ptr name) const {
    auto k = static_cast<std::uint64_t>(reinterpret_cast<std::uintptr_t>(name));
    k ^= k >> 33;
    k *= 0xff51afd7ed558ccdull;
    k ^= k >> 33;
    return static_cast<std::size_t>(k) & (slots_.size() - 1);
  }

  void grow() { rehash(slots_.size() * 2); }

  void rehash(std::size_t size) {
    std::vector<Slot, HugePageAllocator<Slot>> old(size);
    old.swap(slots_);
    grow_above_ = size / 2;
    for (const Slot& s : old) {
      if (s.name == Nil) continue;
      std::size_t i = slot_of(s.name);
      while (slots_[i].name != Nil)
        i = (i + 1) & (slots_.size() - 1);
      slots_[i] = s;
    }
  }

  std::vector<Slot, HugePageAllocator<Slot>> slots_;
  std::size_t used_ = 0;
  std::size_t grow_above_ = 8; // the most names before a new one grows the array (16 slots)
  Slot nil_;
  bool nil_set_ = false;
};
static_assert(sizeof(SymbolMap::Slot) == 16, "four slots a cache line");

} // namespace

class SymbCache {
public:
  TesselEnv_ptr env;
  OptsHandler_ptr opts;
  NodeMgr_ptr nodemgr;
  MasterPrinter_ptr printer;
  Logger_ptr logger;
  SymbTable_ptr owner;

  SymbolMap map;
  // The names whose record is a constant's: the resolution of every name
  // asks whether it is one, and this small table answers without a lookup
  // in the map of every symbol.
  PtrMap<PtrMapMember> constant_names;
  SymbolRecord* free_list = nullptr;
  std::vector<std::unique_ptr<SymbolRecord[]>> blocks;

  std::vector<node_ptr> names; // size is the capacity
  // The kind of names[i] as its record has it (STT_NONE for a hole), so
  // that a pass over some kinds reads the array, not every record.
  std::vector<SymbTableType> kinds;
  // Whether names[i] is a variable of Boolean type, as the map's slot says,
  // so that a pass over the names asks no slot.
  std::vector<bool> bool_vars;
  // Declarations that took a name from a live record of another kind (a
  // constant named as a variable): the columns of that record, here and in
  // the layers, no longer say what the map says for the name.
  std::uint64_t names_taken_over = 0;
  std::uint32_t used = 0;
  std::uint32_t holes = 0;

  int constants = 0, state_vars = 0, input_vars = 0, frozen_vars = 0, defines = 0, functions = 0,
      array_defines = 0, variable_arrays = 0, parameters = 0;
  int enum_vars = 0, continuous_vars = 0, infinite_precision_vars = 0;
  std::uint64_t parameter_changes = 0; // parameters declared or removed so far
  std::uint64_t symbol_removals = 0;   // symbols removed or redeclared so far

  std::vector<Trigger> triggers[3];

  SymbolRecord* record(std::uint32_t number) const {
    return &blocks[number >> RECORD_BLOCK_BITS][number & (RECORDS_PER_BLOCK - 1)];
  }
  SymbolRecord* lookup(node_ptr name) const {
    const SymbolMap::Slot* s = map.find(name);
    if (s == nullptr || s->record == REMOVED) return nullptr;
    return record(s->record);
  }
  // The kind of the name as its record has it (STT_NONE when undeclared),
  // read from the map alone.
  SymbTableType kind_of(node_ptr name) const {
    const SymbolMap::Slot* s = map.find(name);
    return s == nullptr ? STT_NONE : static_cast<SymbTableType>(s->kind);
  }
  bool is_kind(node_ptr name, unsigned mask) const { return (kind_of(name) & mask) != 0; }
  SymbolRecord* take_record();
  SymbolRecord* add(SymbTableType kind);
  void remove(node_ptr name);
  void compact_if_due();
  int& counter(SymbTableType kind);
  void call_triggers(SymbTableTriggerAction action, node_ptr name, const char* what);
  bool qualifies(const SymbTableIter* iter, std::uint32_t pos) const;
};

namespace {

void check_action(SymbTableTriggerAction action) {
  if (action != ST_TRIGGER_SYMBOL_ADD && action != ST_TRIGGER_SYMBOL_REMOVE &&
      action != ST_TRIGGER_SYMBOL_REDECLARE) {
    std::fputs("Invalid trigger action", stderr);
    error_unreachable_code();
  }
}

void count_type(SymbCache* c, SymbType_ptr type) {
  if (SymbType_is_enum(type)) {
    ++c->enum_vars;
  } else if (SymbType_is_infinite_precision(type)) {
    ++c->infinite_precision_vars;
    if (SymbType_is_continuous(type)) ++c->continuous_vars;
  }
}

} // namespace

int& SymbCache::counter(SymbTableType kind) {
  switch (kind) {
  case STT_CONSTANT:
    return constants;
  case STT_STATE_VAR:
    return state_vars;
  case STT_INPUT_VAR:
    return input_vars;
  case STT_FROZEN_VAR:
    return frozen_vars;
  case STT_DEFINE:
    return defines;
  case STT_ARRAY_DEFINE:
    return array_defines;
  case STT_PARAMETER:
    return parameters;
  case STT_FUNCTION:
    return functions;
  case STT_VARIABLE_ARRAY:
    return variable_arrays;
  default:
    error_unreachable_code();
  }
}

SymbolRecord* SymbCache::take_record() {
  if (free_list == nullptr) {
    // 32, 64, ... 1024 records, then 1024 a block.
    const std::uint32_t n =
        std::min(FIRST_RECORDS_BLOCK << std::min<std::size_t>(blocks.size(), 5), RECORDS_PER_BLOCK);
    std::unique_ptr<SymbolRecord[]> block(new SymbolRecord[n]());
    const auto first = static_cast<std::uint32_t>(blocks.size()) << RECORD_BLOCK_BITS;
    for (std::uint32_t i = 0; i < n; ++i) {
      block[i].next_free = i + 1 < n ? &block[i + 1] : nullptr;
      block[i].number = first + i;
    }
    free_list = &block[0];
    blocks.push_back(std::move(block));
  }
  SymbolRecord* r = free_list;
  free_list = r->next_free;
  r->next_free = nullptr;
  return r;
}

void SymbCache::call_triggers(SymbTableTriggerAction action, node_ptr name, const char* what) {
  if (triggers[action].empty()) return;
  if (opt_verbose_level_gt(opts, 4)) Logger_nlog(logger, printer, what, name);
  // A trigger may register or remove triggers: walk a snapshot.
  std::vector<Trigger> snapshot = triggers[action];
  for (const Trigger& t : snapshot)
    t.fun(owner, name, action, t.arg);
}

// Step 1 of an addition: a record of the kind; the caller sets the payload
// and then finish_add does the rest, so triggers see a complete record.
SymbolRecord* SymbCache::add(SymbTableType kind) {
  SymbolRecord* r = take_record();
  r->kind = kind;
  r->layer = nullptr;
  return r;
}

namespace {

// The rest of an addition; boolean_var says the record is a variable of
// Boolean type, kept in the map's slot so that the question reads no type
// (a lookup of its own in a large model).
void finish_add(SymbCache* c, node_ptr name, SymbolRecord* r, bool boolean_var = false) {
  if (r->kind == STT_CONSTANT) {
    c->constant_names.insert_or_assign(name, {});
  } else if (!c->constant_names.empty()) {
    c->constant_names.erase(name);
  }
  const SymbolMap::Slot* old = c->map.find(name);
  const bool was_removed = old != nullptr && old->record == REMOVED;
  if (old != nullptr && !was_removed) ++c->names_taken_over;
  c->map.assign(name, r->number, r->kind, boolean_var);
  SymbCache_grow_columns(c->names, c->kinds, c->used + 1);
  c->bool_vars.resize(c->names.size(), false);
  c->names[c->used] = name;
  c->kinds[c->used] = r->kind;
  c->bool_vars[c->used] = boolean_var;
  r->position = c->used;
  ++c->used;
  ++c->counter(r->kind);
  if (r->kind == STT_PARAMETER) ++c->parameter_changes;
  if (r->kind == STT_STATE_VAR || r->kind == STT_INPUT_VAR || r->kind == STT_FROZEN_VAR ||
      r->kind == STT_VARIABLE_ARRAY)
    count_type(c, r->first.type);
  c->call_triggers(ST_TRIGGER_SYMBOL_ADD, name,
                   "SymbCache: Calling add symbol triggers for symbol '%N'\n");
  if (was_removed)
    c->call_triggers(ST_TRIGGER_SYMBOL_REDECLARE, name,
                     "SymbCache: Calling redeclare symbol triggers for symbol '%N'\n");
}

void add_with_type(SymbCache* c, node_ptr name, SymbTableType kind, SymbType_ptr type) {
  SymbolRecord* r = c->add(kind);
  r->first.type = type;
  finish_add(c, name, r, (kind & STT_VAR) != 0 && type != nullptr && SymbType_is_boolean(type));
}

void add_with_context(SymbCache* c, node_ptr name, SymbTableType kind, node_ptr ctx,
                      node_ptr body) {
  SymbolRecord* r = c->add(kind);
  r->first.context = ctx;
  r->second.body = body;
  finish_add(c, name, r);
}

} // namespace

void SymbCache::remove(node_ptr name) {
  ++symbol_removals;
  call_triggers(ST_TRIGGER_SYMBOL_REMOVE, name,
                "SymbCache: Calling remove symbol triggers for symbol '%N'\n");
  SymbolRecord* r = lookup(name);
  switch (r->kind) {
  case STT_CONSTANT:
    if (--r->first.count > 0) return;
    --constants;
    constant_names.erase(name);
    break;
  case STT_STATE_VAR:
  case STT_INPUT_VAR:
  case STT_FROZEN_VAR:
  case STT_VARIABLE_ARRAY:
    --counter(r->kind);
    SymbType_destroy(r->first.type);
    break;
  case STT_FUNCTION:
    --functions;
    SymbType_destroy(r->second.type);
    break;
  case STT_DEFINE:
  case STT_ARRAY_DEFINE:
    --counter(r->kind);
    break;
  case STT_PARAMETER:
    --counter(r->kind);
    ++parameter_changes;
    break;
  default:
    error_unreachable_code();
  }
  map.assign(name, REMOVED, STT_NONE, false);
  names[r->position] = Nil;
  kinds[r->position] = STT_NONE;
  bool_vars[r->position] = false;
  ++holes;
  const std::uint32_t number = r->number;
  *r = SymbolRecord();
  r->number = number;
  r->next_free = free_list;
  free_list = r;
}

void SymbCache::compact_if_due() {
  const std::uint32_t capacity = static_cast<std::uint32_t>(names.size());
  if (capacity <= INITIAL_CAPACITY) return;
  if (static_cast<double>(holes) / capacity <= 0.75) return;
  std::vector<node_ptr> fresh(capacity / 2, Nil);
  std::vector<SymbTableType> fresh_kinds(capacity / 2, STT_NONE);
  std::vector<bool> fresh_bools(capacity / 2, false);
  std::uint32_t n = 0;
  for (std::uint32_t i = 0; i < used; ++i) {
    if (names[i] == Nil) continue;
    fresh[n] = names[i];
    fresh_kinds[n] = kinds[i];
    fresh_bools[n] = bool_vars[i];
    lookup(names[i])->position = n;
    ++n;
  }
  names.swap(fresh);
  kinds.swap(fresh_kinds);
  bool_vars.swap(fresh_bools);
  used = n;
  holes = 0;
}

bool SymbCache::qualifies(const SymbTableIter* iter, std::uint32_t pos) const {
  node_ptr name = names[pos];
  if (name == Nil) return false;
  if ((kinds[pos] & iter->mask) == 0) return false;
  return iter->filter == nullptr || iter->filter(iter->st, name, iter->arg);
}

// ---- Life --------------------------------------------------------------------

SymbCache_ptr SymbCache_create(SymbTable_ptr symb_table, TesselEnv_ptr env) {
  SymbCache_ptr c = new SymbCache();
  c->env = env;
  c->opts = TesselEnv_options(env);
  c->nodemgr = TesselEnv_nodes(env);
  c->printer = TesselEnv_wff_printer(env);
  c->logger = TesselEnv_logger(env);
  c->owner = symb_table;
  c->names.assign(INITIAL_CAPACITY, Nil);
  c->kinds.assign(INITIAL_CAPACITY, STT_NONE);
  c->bool_vars.assign(INITIAL_CAPACITY, false);
  return c;
}

void SymbCache_destroy(SymbCache_ptr self) {
  // The kinds beside the names say which records own a type: only those are
  // read (a large model's defines are not visited one by one). A name
  // declared again over its live record (a constant over a variable) left
  // its first entry behind: only the entry of the record the map holds, if
  // any, frees a type.
  for (std::uint32_t i = 0; i < self->used; ++i) {
    const SymbTableType kind = self->kinds[i];
    if ((kind & (STT_VAR | STT_VARIABLE_ARRAY | STT_FUNCTION)) == 0) continue;
    SymbolRecord* r = self->lookup(self->names[i]);
    if (r == nullptr || r->position != i) continue;
    if (kind == STT_FUNCTION)
      SymbType_destroy(r->second.type);
    else
      SymbType_destroy(r->first.type);
  }
  for (auto& list : self->triggers)
    for (Trigger& t : list)
      if (t.must_free_arg) std::free(t.arg);
  delete self;
}

TesselEnv_ptr SymbCache_get_environment(const SymbCache* self) {
  return self->env;
}

// ---- Declarations ------------------------------------------------------------

void SymbCache_new_state_var(SymbCache_ptr self, node_ptr var, SymbType_ptr type) {
  add_with_type(self, var, STT_STATE_VAR, type);
}
void SymbCache_new_input_var(SymbCache_ptr self, node_ptr var, SymbType_ptr type) {
  add_with_type(self, var, STT_INPUT_VAR, type);
}
void SymbCache_new_frozen_var(SymbCache_ptr self, node_ptr var, SymbType_ptr type) {
  add_with_type(self, var, STT_FROZEN_VAR, type);
}
void SymbCache_new_variable_array(SymbCache_ptr self, node_ptr name, SymbType_ptr type) {
  add_with_type(self, name, STT_VARIABLE_ARRAY, type);
}
void SymbCache_reserve(SymbCache_ptr self, std::size_t symbols) {
  self->map.reserve_dense(symbols);
  SymbCache_grow_columns(self->names, self->kinds, self->used + symbols);
  self->bool_vars.resize(self->names.size(), false);
}

void SymbCache_prefetch(const SymbCache* self, node_ptr name) {
  self->map.prefetch(name);
}

void SymbCache_new_define(SymbCache_ptr self, node_ptr name, node_ptr ctx, node_ptr body) {
  add_with_context(self, name, STT_DEFINE, ctx, body);
}
void SymbCache_new_array_define(SymbCache_ptr self, node_ptr name, node_ptr ctx, node_ptr body) {
  add_with_context(self, name, STT_ARRAY_DEFINE, ctx, body);
}
void SymbCache_new_parameter(SymbCache_ptr self, node_ptr formal, node_ptr ctx, node_ptr actual) {
  add_with_context(self, formal, STT_PARAMETER, ctx, actual);
}
void SymbCache_new_function(SymbCache_ptr self, node_ptr name, node_ptr ctx, SymbType_ptr type) {
  SymbolRecord* r = self->add(STT_FUNCTION);
  r->first.context = ctx;
  r->second.type = type;
  finish_add(self, name, r);
}
void SymbCache_new_constant(SymbCache_ptr self, node_ptr name) {
  SymbolRecord* r = self->lookup(name);
  if (r != nullptr && r->kind == STT_CONSTANT) {
    ++r->first.count;
    return;
  }
  r = self->add(STT_CONSTANT);
  r->first.count = 1;
  finish_add(self, name, r);
}

void SymbCache_redeclare_state_as_frozen_var(SymbCache_ptr self, node_ptr var) {
  SymbolRecord* r = self->lookup(var);
  ++self->symbol_removals;
  r->kind = STT_FROZEN_VAR;
  self->map.set_kind(var, STT_FROZEN_VAR);
  self->kinds[r->position] = STT_FROZEN_VAR;
  --self->state_vars;
  ++self->frozen_vars;
}

// ---- Removals ----------------------------------------------------------------

void SymbCache_remove_var(SymbCache_ptr self, node_ptr var) {
  self->remove(var);
  self->compact_if_due();
}
void SymbCache_remove_define(SymbCache_ptr self, node_ptr define) {
  self->remove(define);
  self->compact_if_due();
}
void SymbCache_remove_function(SymbCache_ptr self, node_ptr fun) {
  self->remove(fun);
  self->compact_if_due();
}
void SymbCache_remove_parameter(SymbCache_ptr self, node_ptr formal) {
  self->remove(formal);
  self->compact_if_due();
}
void SymbCache_remove_variable_array(SymbCache_ptr self, node_ptr name) {
  self->remove(name);
  self->compact_if_due();
}
void SymbCache_remove_constant(SymbCache_ptr self, node_ptr constant) {
  self->remove(constant);
  self->compact_if_due();
}
void SymbCache_remove_symbols(SymbCache_ptr self, const node_ptr* symbols, std::uint32_t size) {
  for (std::uint32_t i = 0; i < size; ++i)
    if (symbols[i] != Nil) self->remove(symbols[i]);
  self->compact_if_due();
}

// ---- Kind tests ----------------------------------------------------------------

bool SymbCache_is_symbol_declared(const SymbCache* self, node_ptr name) {
  return self->kind_of(name) != STT_NONE;
}
bool SymbCache_is_symbol_var(const SymbCache* self, node_ptr name) {
  return self->is_kind(name, STT_VAR);
}
bool SymbCache_is_symbol_state_var(const SymbCache* self, node_ptr name) {
  return self->is_kind(name, STT_STATE_VAR);
}
bool SymbCache_is_symbol_input_var(const SymbCache* self, node_ptr name) {
  return self->is_kind(name, STT_INPUT_VAR);
}
bool SymbCache_is_symbol_frozen_var(const SymbCache* self, node_ptr name) {
  return self->is_kind(name, STT_FROZEN_VAR);
}
bool SymbCache_is_symbol_state_frozen_var(const SymbCache* self, node_ptr name) {
  return self->is_kind(name, STT_STATE_FROZEN_VAR);
}
bool SymbCache_is_symbol_define(const SymbCache* self, node_ptr name) {
  return self->is_kind(name, STT_DEFINE);
}
bool SymbCache_is_symbol_array_define(const SymbCache* self, node_ptr name) {
  return self->is_kind(name, STT_ARRAY_DEFINE);
}
bool SymbCache_is_symbol_parameter(const SymbCache* self, node_ptr name) {
  return self->is_kind(name, STT_PARAMETER);
}
bool SymbCache_is_symbol_function(const SymbCache* self, node_ptr name) {
  return self->is_kind(name, STT_FUNCTION);
}
// Most names asked about are variables and defines: with no constant
// declared (a propositional model) the answer needs no lookup.
bool SymbCache_is_symbol_constant(const SymbCache* self, node_ptr name) {
  return self->constants > 0 && self->constant_names.find(name) != nullptr;
}
bool SymbCache_is_symbol_variable_array(const SymbCache* self, node_ptr name) {
  return self->is_kind(name, STT_VARIABLE_ARRAY);
}
bool SymbCache_is_symbol_bool_var(const SymbCache* self, node_ptr name) {
  const SymbolMap::Slot* s = self->map.find(name);
  return s != nullptr && (s->kind & STT_VAR) != 0 && s->boolean_var;
}

// ---- Payloads ------------------------------------------------------------------

SymbTableType SymbCache_get_symbol_type(const SymbCache* self, node_ptr name) {
  return self->kind_of(name);
}
SymbTableType SymbCache_get_symbol_kind(const SymbCache* self, node_ptr name) {
  return self->kind_of(name);
}
SymbType_ptr SymbCache_get_var_type(const SymbCache* self, node_ptr name) {
  return self->lookup(name)->first.type;
}
SymbType_ptr SymbCache_get_variable_array_type(const SymbCache* self, node_ptr name) {
  return self->lookup(name)->first.type;
}
node_ptr SymbCache_get_define_body(const SymbCache* self, node_ptr name) {
  return self->lookup(name)->second.body;
}
node_ptr SymbCache_get_array_define_body(const SymbCache* self, node_ptr name) {
  return self->lookup(name)->second.body;
}
node_ptr SymbCache_get_actual_parameter(const SymbCache* self, node_ptr name) {
  return self->lookup(name)->second.body;
}
node_ptr SymbCache_get_define_context(const SymbCache* self, node_ptr name) {
  return self->lookup(name)->first.context;
}
node_ptr SymbCache_get_array_define_context(const SymbCache* self, node_ptr name) {
  return self->lookup(name)->first.context;
}
node_ptr SymbCache_get_actual_parameter_context(const SymbCache* self, node_ptr name) {
  return self->lookup(name)->first.context;
}
node_ptr SymbCache_get_function_context(const SymbCache* self, node_ptr name) {
  return self->lookup(name)->first.context;
}
SymbType_ptr SymbCache_get_function_type(const SymbCache* self, node_ptr name) {
  return self->lookup(name)->second.type;
}

node_ptr SymbCache_get_define_flatten_body(SymbCache_ptr self, node_ptr name) {
  SymbolRecord* r = self->lookup(name);
  if (r->flatten == Nil) {
    node_ptr flat = Flatten_GetDefinition(self->owner, name, 1);
    // The flattener may have redeclared symbols meanwhile: look again.
    r = self->lookup(name);
    r->flatten = flat;
    // Kept as long as the symbol, also when first asked for while an
    // observation is compiled.
    NodeMgr_keep_transient(self->nodemgr, flat);
  }
  return r->flatten;
}

node_ptr SymbCache_get_flatten_actual_parameter(SymbCache_ptr self, node_ptr name) {
  SymbolRecord* r = self->lookup(name);
  if (r->flatten == Nil) {
    r->flatten = NodeMgr_find_node(self->nodemgr, CONTEXT, r->first.context, r->second.body);
    NodeMgr_keep_transient(self->nodemgr, r->flatten);
  }
  return r->flatten;
}

// ---- Counters ------------------------------------------------------------------

int SymbCache_get_constants_num(const SymbCache* self) {
  return self->constants;
}
int SymbCache_get_state_vars_num(const SymbCache* self) {
  return self->state_vars;
}
int SymbCache_get_input_vars_num(const SymbCache* self) {
  return self->input_vars;
}
int SymbCache_get_frozen_vars_num(const SymbCache* self) {
  return self->frozen_vars;
}
int SymbCache_get_defines_num(const SymbCache* self) {
  return self->defines;
}
int SymbCache_get_functions_num(const SymbCache* self) {
  return self->functions;
}
int SymbCache_get_parameters_num(const SymbCache* self) {
  return self->parameters;
}
std::uint64_t SymbCache_get_parameter_changes(const SymbCache* self) {
  return self->parameter_changes;
}

std::uint64_t SymbCache_get_symbol_removals(const SymbCache* self) {
  return self->symbol_removals;
}
int SymbCache_get_array_defines_num(const SymbCache* self) {
  return self->array_defines;
}
int SymbCache_get_variable_arrays_num(const SymbCache* self) {
  return self->variable_arrays;
}
int SymbCache_get_symbols_num(const SymbCache* self) {
  return self->constants + self->state_vars + self->input_vars + self->frozen_vars + self->defines +
         self->functions + self->parameters + self->array_defines + self->variable_arrays;
}
int SymbCache_get_enum_vars_num(const SymbCache* self) {
  return self->enum_vars;
}
int SymbCache_get_continuous_vars_num(const SymbCache* self) {
  return self->continuous_vars;
}
int SymbCache_get_infinite_precision_vars_num(const SymbCache* self) {
  return self->infinite_precision_vars;
}

// ---- List tests ------------------------------------------------------------------

namespace {

template <typename Pred> bool list_any(NodeList_ptr list, Pred pred) {
  for (ListIter_ptr it = NodeList_get_first_iter(list); !ListIter_is_end(it);
       it = ListIter_get_next(it))
    if (pred(NodeList_get_elem_at(list, it))) return true;
  return false;
}

} // namespace

bool SymbCache_list_contains_input_var(const SymbCache* self, NodeList_ptr var_list) {
  return list_any(var_list, [self](node_ptr n) { return SymbCache_is_symbol_input_var(self, n); });
}
bool SymbCache_list_contains_state_frozen_var(const SymbCache* self, NodeList_ptr var_list) {
  return list_any(var_list,
                  [self](node_ptr n) { return SymbCache_is_symbol_state_frozen_var(self, n); });
}
bool SymbCache_list_contains_undef_var(const SymbCache* self, NodeList_ptr var_list) {
  return list_any(var_list, [self](node_ptr n) { return !SymbCache_is_symbol_declared(self, n); });
}

bool SymbCache_is_symbol_array_var_element(const SymbCache* self, node_ptr name) {
  while (name != Nil && node_get_type(name) == ARRAY && cdr(name) != Nil &&
         node_get_type(cdr(name)) == NUMBER) {
    node_ptr array = car(name);
    if (SymbCache_is_symbol_variable_array(self, array)) {
      SymbType_ptr t = SymbCache_get_variable_array_type(self, array);
      const int index = node_get_int(cdr(name));
      return SymbType_get_array_lower_bound(t) <= index &&
             index <= SymbType_get_array_upper_bound(t);
    }
    name = array;
  }
  return false;
}

// ---- Iteration -------------------------------------------------------------------

void SymbCache_gen_iter(const SymbCache* self, SymbTableIter* iter, unsigned int mask) {
  iter->mask = mask;
  iter->filter = nullptr;
  iter->st = nullptr;
  iter->arg = nullptr;
  std::uint32_t pos = 0;
  while (pos < self->used && !self->qualifies(iter, pos))
    ++pos;
  iter->index = pos;
}

void SymbCache_next_iter(const SymbCache* self, SymbTableIter* iter) {
  std::uint32_t pos = iter->index + 1;
  while (pos < self->used && !self->qualifies(iter, pos))
    ++pos;
  iter->index = pos < self->used ? pos : self->used;
}

void SymbCache_iter_set_filter(const SymbCache* self, SymbTableIter* iter,
                               SymbTableIterFilterFun filter, void* arg) {
  iter->filter = filter;
  iter->arg = arg;
  if (SymbCache_is_iter_end(self, iter)) return;
  std::uint32_t pos = iter->index;
  while (pos < self->used && !self->qualifies(iter, pos))
    ++pos;
  iter->index = pos;
}

bool SymbCache_is_iter_end(const SymbCache* self, const SymbTableIter* iter) {
  return iter->index >= self->used;
}

node_ptr SymbCache_iter_get_symbol(const SymbCache* self, const SymbTableIter* iter) {
  return self->names[iter->index];
}

bool SymbCache_iter_is_bool_var(const SymbCache* self, const SymbTableIter* iter) {
  if (self->names_taken_over != 0)
    return SymbCache_is_symbol_bool_var(self, self->names[iter->index]);
  return self->bool_vars[iter->index];
}

bool SymbCache_columns_match_names(const SymbCache* self) {
  return self->names_taken_over == 0;
}

void SymbCache_set_layer(SymbCache_ptr self, node_ptr name, const SymbLayer* layer) {
  SymbolRecord* r = self->lookup(name);
  if (r != nullptr && r->kind != STT_CONSTANT) r->layer = layer;
}

const SymbLayer* SymbCache_get_layer(const SymbCache* self, node_ptr name) {
  const SymbolRecord* r = self->lookup(name);
  return r != nullptr && r->kind != STT_CONSTANT ? r->layer : nullptr;
}

// ---- Triggers --------------------------------------------------------------------

void SymbCache_add_trigger(SymbCache_ptr self, SymbTableTriggerFun trigger,
                           SymbTableTriggerAction action, void* arg, bool must_free_arg) {
  check_action(action);
  self->triggers[action].push_back(Trigger{trigger, arg, must_free_arg});
}

void SymbCache_remove_trigger(SymbCache_ptr self, SymbTableTriggerFun trigger,
                              SymbTableTriggerAction action) {
  check_action(action);
  auto& list = self->triggers[action];
  for (auto it = list.begin(); it != list.end(); ++it) {
    if (it->fun != trigger) continue;
    if (it->must_free_arg) std::free(it->arg);
    list.erase(it);
    return;
  }
}

std::uint32_t SymbCache_get_names_capacity(const SymbCache* self) {
  return static_cast<std::uint32_t>(self->names.size());
}
