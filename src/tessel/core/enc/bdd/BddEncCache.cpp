// The BDD encoder's cache of constants, Boolean variables and evaluations.
#include "tessel/core/enc/bdd/BddEncCache.h"

#include "tessel/core/compile/DefineOrder.h"
#include "tessel/core/compile/dependency/dependency.h"
#include "tessel/core/compile/symb_table/SymbTable.h"
#include "tessel/core/node/NodeMgr.h"
#include "tessel/core/opt/opt.h"
#include "tessel/core/set/Set.h"
#include "tessel/core/utils/ErrorMgr.h"
#include "tessel/core/utils/Logger.h"
#include "tessel/core/utils/PtrMap.h"
#include "tessel/core/utils/TesselEnvServices.h"

#include <algorithm>
#include <deque>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace {

// Caches created so far in an environment: the serial that names a cache in
// logs instead of its address.
const char* const CACHE_SERIAL_KEY = "bdd_enc_cache_serial";

} // namespace

struct BddEncCache {
  SymbTable_ptr symb_table; // not owned
  DDMgr_ptr dd;             // not owned
  TesselEnv_ptr env;
  // constant -> (count, referenced leaf)
  std::unordered_map<node_ptr, std::pair<int, add_ptr>> constants;
  // bit name or NEXT node -> referenced ADD variable and its index (one
  // table for both: a large model has a slot per bit and next-state name)
  struct Var {
    add_ptr add = nullptr;
    int index = -1;
  };
  // The names are met about in the order they were made: neighbours in
  // memory take neighbouring slots.
  PtrMap<Var, PtrMapNearHome> vars;
  // key -> owned array or the marker
  std::unordered_map<node_ptr, AddArray_ptr> evaluations;
  // key -> its place in the order of insertion
  std::unordered_map<node_ptr, unsigned long> sequence;
  unsigned long next_sequence = 0;
  // Keys stored since the last removal of symbols, not indexed yet (may
  // hold keys removed since).
  std::vector<node_ptr> pending;
  // key -> the symbols whose removal drops it: those it depends on, or,
  // when it depends on none, the key itself and the body of a context-free
  // key; and each such symbol -> the keys indexed under it
  // (the defines a key names are among its symbols: a removed define, or
  // one whose body reaches a removed define, drops them)
  std::unordered_map<node_ptr, std::vector<node_ptr>> key_symbols;
  std::unordered_map<node_ptr, std::unordered_set<node_ptr>> symbol_keys;
  // The graph of define references below the defines the keys name: each
  // define's body (as read, with its context) and the defines it names,
  // and each define -> the defines whose bodies name it.
  struct DefineRefs {
    node_ptr body = Nil;
    node_ptr context = Nil;
    std::vector<node_ptr> refs;
    bool complete = true; // false: the walk stopped at a name that did not resolve
  };
  std::unordered_map<node_ptr, DefineRefs> define_refs;
  std::unordered_map<node_ptr, std::unordered_set<node_ptr>> define_users;
  // Indexed keys whose walk for defines stopped at a name that did not
  // resolve or at the walk's bound (a large key, often one of the parts of
  // a deep expression): looked through at each removal of defines.
  std::unordered_set<node_ptr> open_keys;
  unsigned insertions = 0; // logged insertions of this cache
  unsigned serial = 0;
  // The keys stored anew while passing expressions were evaluated, oldest
  // first, with their place in the order of insertion.
  bool transient = false;
  std::deque<std::pair<node_ptr, unsigned long>> transient_keys;
};

namespace {

void release(BddEncCache_ptr self, AddArray_ptr value) {
  if (value != nullptr && value != BDD_ENC_EVALUATING) AddArray_destroy(self->dd, value);
}

bool verbose_above(const BddEncCache* self, int level) {
  return opt_verbose_level_gt(TesselEnv_options(self->env), level);
}

// Takes `user` out of the sets of `map` under each of `names`, and the
// sets left empty out of the map.
void unlink(std::unordered_map<node_ptr, std::unordered_set<node_ptr>>& map,
            const std::vector<node_ptr>& names, node_ptr user) {
  for (node_ptr name : names) {
    auto users = map.find(name);
    if (users == map.end()) continue;
    users->second.erase(user);
    if (users->second.empty()) map.erase(users);
  }
}

void erase_key(BddEncCache_ptr self, node_ptr key) {
  auto it = self->evaluations.find(key);
  if (it == self->evaluations.end()) return;
  release(self, it->second);
  self->evaluations.erase(it);
  self->sequence.erase(key);
  self->open_keys.erase(key);
  auto indexed = self->key_symbols.find(key);
  if (indexed == self->key_symbols.end()) return;
  unlink(self->symbol_keys, indexed->second, key);
  self->key_symbols.erase(indexed);
}

// Takes the define out of the graph of define references (its users keep
// their edges to it: a define of that name declared again is read anew).
void forget_define(BddEncCache_ptr self, node_ptr define) {
  auto known = self->define_refs.find(define);
  if (known == self->define_refs.end()) return;
  unlink(self->define_users, known->second.refs, define);
  self->define_refs.erase(known);
}

// Reads into the graph the define `root` and the defines below it not read
// yet, or read from another body than the one they have now.
void add_define(BddEncCache_ptr self, node_ptr root) {
  SymbTable_ptr st = self->symb_table;
  std::vector<node_ptr> todo{root};
  while (!todo.empty()) {
    node_ptr d = todo.back();
    todo.pop_back();
    if (!SymbTable_is_symbol_define(st, d)) continue;
    node_ptr body = SymbTable_get_define_body(st, d);
    node_ptr context = SymbTable_get_define_context(st, d);
    auto known = self->define_refs.find(d);
    if (known != self->define_refs.end()) {
      if (known->second.body == body && known->second.context == context) continue;
      forget_define(self, d);
    }
    BddEncCache::DefineRefs& entry = self->define_refs[d];
    entry.body = body;
    entry.context = context;
    entry.complete = DefineOrder_referenced_defines(st, body, context, entry.refs);
    for (node_ptr ref : entry.refs) {
      self->define_users[ref].insert(d);
      todo.push_back(ref);
    }
  }
}

// Brings the graph of define references up to the symbol table before a
// removal: defines declared again with another body, or whose walk stopped
// at a name that did not resolve, are read again.
void refresh_defines(BddEncCache_ptr self) {
  SymbTable_ptr st = self->symb_table;
  std::vector<node_ptr> stale;
  for (const auto& [d, entry] : self->define_refs)
    if (!entry.complete || !SymbTable_is_symbol_define(st, d) ||
        SymbTable_get_define_body(st, d) != entry.body ||
        SymbTable_get_define_context(st, d) != entry.context)
      stale.push_back(d);
  for (node_ptr d : stale)
    forget_define(self, d);
  for (node_ptr d : stale)
    add_define(self, d);
}

// Adds to `hit` the open keys that name, through defines, one of the
// defines `reached` (the removed ones and those reaching them in the graph)
// or a define whose body reaches one, each define answered once. The keys
// are often parts of one another: the answers of the parts are kept for
// the next keys.
void check_open_keys(BddEncCache_ptr self, const std::unordered_set<node_ptr>& reached,
                     std::unordered_set<node_ptr>& hit) {
  SymbTable_ptr st = self->symb_table;
  std::unordered_map<node_ptr, bool> define_hits; // define -> reaches a removed define
  for (node_ptr d : reached)
    define_hits[d] = true;
  auto define_reaches = [&](node_ptr root) {
    struct Frame {
      node_ptr name;
      std::vector<node_ptr> refs;
      std::size_t next;
      bool hit;
    };
    if (define_hits.count(root) == 0) {
      std::vector<Frame> stack;
      auto enter = [&](node_ptr d) {
        define_hits[d] = false; // in progress: a cycle adds nothing
        stack.push_back({d, {}, 0, false});
        DefineOrder_referenced_defines(st, SymbTable_get_define_body(st, d),
                                       SymbTable_get_define_context(st, d), stack.back().refs);
      };
      enter(root);
      while (!stack.empty()) {
        Frame& top = stack.back();
        if (!top.hit && top.next < top.refs.size()) {
          node_ptr ref = top.refs[top.next++];
          auto known = define_hits.find(ref);
          if (known == define_hits.end())
            enter(ref);
          else
            top.hit = known->second;
          continue;
        }
        const bool h = top.hit;
        define_hits[top.name] = h;
        stack.pop_back();
        if (!stack.empty()) stack.back().hit = stack.back().hit || h;
      }
    }
    return define_hits[root];
  };
  DefineOrderKnown parts;
  for (node_ptr key : self->open_keys) {
    if (hit.count(key) != 0) continue;
    bool found = false;
    if (std::optional<bool> r = DefineOrder_names_define(st, key, Nil, parts, define_reaches)) {
      found = *r;
    } else {
      // A name of the key does not resolve: the defines listed before it.
      std::vector<node_ptr> roots;
      DefineOrder_referenced_defines(st, key, Nil, roots);
      for (node_ptr root : roots)
        if (define_reaches(root)) found = true;
    }
    if (found) hit.insert(key);
  }
}

// Indexes the stored key under the symbols whose removal drops it.
void index_key(BddEncCache_ptr self, node_ptr key) {
  if (self->evaluations.count(key) == 0 || self->key_symbols.count(key) != 0) return;
  // Defines are left out of the dependencies (with them, each define of a
  // chain would hold every define below it): the key is indexed under the
  // defines it names, and removed defines are followed up the graph of
  // define references to the defines that reach them.
  const int filter = VFT_CNIF | VFT_CONSTS;
  Set_t deps = Formula_GetDependenciesByType(self->symb_table, key, Nil, filter, false);
  std::vector<node_ptr> symbols;
  if (Set_IsEmpty(deps)) {
    symbols.push_back(key);
    if (node_get_type(key) == CONTEXT && car(key) == Nil) symbols.push_back(cdr(key));
  } else {
    for (Set_Iterator_t it = Set_GetFirstIter(deps); !Set_IsEndIter(it); it = Set_GetNextIter(it))
      symbols.push_back(Set_GetMember(deps, it));
  }
  Set_ReleaseSet(deps);
  // The defines the key names (those before a name that does not resolve).
  const std::size_t first_define = symbols.size();
  constexpr std::size_t kKeyWalk = 256; // nodes of a key walked for its defines
  if (!DefineOrder_referenced_defines(self->symb_table, key, Nil, symbols, kKeyWalk))
    self->open_keys.insert(key);
  for (std::size_t i = first_define; i < symbols.size(); ++i)
    add_define(self, symbols[i]);
  for (node_ptr symbol : symbols)
    self->symbol_keys[symbol].insert(key);
  self->key_symbols.emplace(key, std::move(symbols));
}

// Drops from the pending keys those no longer stored or indexed already.
void compact_pending(BddEncCache_ptr self) {
  std::unordered_set<node_ptr> kept;
  std::vector<node_ptr> pending;
  for (node_ptr key : self->pending) {
    if (self->evaluations.count(key) != 0 && self->key_symbols.count(key) == 0 &&
        kept.insert(key).second)
      pending.push_back(key);
  }
  self->pending = std::move(pending);
}

void print_symbols(BddEncCache_ptr self, NodeList_ptr symbols) {
  Logger_ptr log = TesselEnv_logger(self->env);
  NodeList_print_nodes(symbols, TesselEnv_wff_printer(self->env), Logger_get_stream(log));
  Logger_log(log, "\n");
}

} // namespace

BddEncCache_ptr BddEncCache_create(SymbTable_ptr st, DDMgr_ptr dd) {
  auto* self = new BddEncCache;
  self->symb_table = st;
  self->dd = dd;
  self->env = SymbTable_get_environment(st);
  int serial = 0;
  if (TesselEnv_has_value(self->env, CACHE_SERIAL_KEY)) {
    serial = NODE_TO_INT(static_cast<node_ptr>(TesselEnv_get_value(self->env, CACHE_SERIAL_KEY)));
  }
  TesselEnv_set_or_replace_value(self->env, CACHE_SERIAL_KEY, NODE_FROM_INT(serial + 1));
  self->serial = static_cast<unsigned>(serial + 1);
  return self;
}

void BddEncCache_destroy(BddEncCache_ptr self) {
  for (auto& c : self->constants)
    add_free(self->dd, c.second.second);
  self->vars.for_each([self](const void*, BddEncCache::Var& var) { add_free(self->dd, var.add); });
  for (auto& e : self->evaluations)
    release(self, e.second);
  delete self;
}

void BddEncCache_new_constant(BddEncCache_ptr self, node_ptr constant, add_ptr leaf) {
  auto it = self->constants.find(constant);
  if (it != self->constants.end() && it->second.first > 0) {
    ++it->second.first;
    return;
  }
  self->constants[constant] = {1, add_dup(leaf)};
}

bool BddEncCache_is_constant_encoded(const BddEncCache* self, node_ptr constant) {
  auto it = self->constants.find(constant);
  return it != self->constants.end() && it->second.first > 0;
}

void BddEncCache_remove_constant(BddEncCache_ptr self, node_ptr constant) {
  auto it = self->constants.find(constant);
  if (it == self->constants.end()) return;
  if (--it->second.first <= 0) {
    add_free(self->dd, it->second.second);
    self->constants.erase(it);
  }
}

add_ptr BddEncCache_lookup_constant(const BddEncCache* self, node_ptr constant) {
  auto it = self->constants.find(constant);
  if (it == self->constants.end() || it->second.first <= 0) return nullptr;
  return add_dup(it->second.second);
}

void BddEncCache_new_boolean_var(BddEncCache_ptr self, node_ptr name, add_ptr var, int index) {
  node_ptr v = node_get_type(name) == NEXT ? car(name) : name;
  if (!SymbTable_is_symbol_var(self->symb_table, v)) {
    ErrorMgr_internal_error(TesselEnv_errors(self->env),
                            "BddEncCache: trying to encode a new var not previously declared\n");
  }
  self->vars.insert_or_assign(name, {add_dup(var), index});
}

void BddEncCache_reserve_vars(BddEncCache_ptr self, std::size_t count) {
  self->vars.reserve(self->vars.size() + count);
}

void BddEncCache_prefetch_var(const BddEncCache* self, node_ptr name) {
  self->vars.prefetch(name);
}

bool BddEncCache_is_boolean_var_encoded(const BddEncCache* self, node_ptr name) {
  return self->vars.find(name) != nullptr;
}

int BddEncCache_boolean_var_index(const BddEncCache* self, node_ptr name) {
  const BddEncCache::Var* known = self->vars.find(name);
  return known == nullptr ? -1 : known->index;
}

void BddEncCache_for_each_boolean_var(const BddEncCache* self,
                                      const std::function<void(node_ptr, int)>& f) {
  self->vars.for_each([&f](const void* key, const BddEncCache::Var& var) {
    f(static_cast<node_ptr>(const_cast<void*>(key)), var.index);
  });
}

void BddEncCache_remove_boolean_var(BddEncCache_ptr self, node_ptr name) {
  BddEncCache::Var* known = self->vars.find(name);
  if (known == nullptr) return;
  add_free(self->dd, known->add);
  self->vars.erase(name);
}

add_ptr BddEncCache_lookup_boolean_var(const BddEncCache* self, node_ptr name) {
  const BddEncCache::Var* known = self->vars.find(name);
  return known == nullptr ? nullptr : add_dup(known->add);
}

void BddEncCache_set_evaluation(BddEncCache_ptr self, node_ptr key, AddArray_ptr value) {
  if (!opt_enable_sexp2bdd_caching(TesselEnv_options(self->env))) {
    release(self, value);
    return;
  }
  auto it = self->evaluations.find(key);
  if (it != self->evaluations.end()) {
    release(self, it->second);
  } else {
    self->pending.push_back(key);
    if (self->transient) self->transient_keys.emplace_back(key, self->next_sequence);
    // A key evaluated outside a transient span (a transient expression a
    // later command evaluates) outlives the span's release.
    else
      NodeMgr_keep_transient(TesselEnv_nodes(self->env), key);
    self->sequence[key] = self->next_sequence++;
  }
  if (verbose_above(self, 4)) {
    ++self->insertions;
    Logger_nlog(TesselEnv_logger(self->env), TesselEnv_wff_printer(self->env),
                "BddEncCache %x: (%u) inserting evaluation of expression: \n--->  '%N'\n",
                self->serial, self->insertions, key);
  }
  self->evaluations[key] = value;
  if (self->pending.size() > 2 * self->evaluations.size() + 64) compact_pending(self);
}

void BddEncCache_remove_evaluation(BddEncCache_ptr self, node_ptr key) {
  if (verbose_above(self, 4)) {
    Logger_nlog(TesselEnv_logger(self->env), TesselEnv_wff_printer(self->env),
                "BddEncCache %x: removing evaluation of expression: \n--->  '%N'\n", self->serial,
                key);
  }
  erase_key(self, key);
}

AddArray_ptr BddEncCache_get_evaluation(BddEncCache_ptr self, node_ptr key) {
  auto it = self->evaluations.find(key);
  if (it == self->evaluations.end()) return nullptr;
  if (it->second == BDD_ENC_EVALUATING) return BDD_ENC_EVALUATING;
  return AddArray_duplicate(it->second);
}

void BddEncCache_clean_evaluation_about(BddEncCache_ptr self, NodeList_ptr symbols) {
  Logger_ptr log = TesselEnv_logger(self->env);
  const int count = NodeList_get_length(symbols);
  if (verbose_above(self, 3)) {
    Logger_log(log, "BddEncCache %x: removing evaluation of symbols (%d):\n", self->serial, count);
    print_symbols(self, symbols);
  }
  for (node_ptr key : self->pending)
    index_key(self, key);
  self->pending.clear();
  SymbTable_ptr st = self->symb_table;
  // The keys indexed under a removed symbol, and, for each removed define,
  // under the defines that reach it along the graph of define references.
  std::unordered_set<node_ptr> hit;
  std::vector<node_ptr> todo; // removed defines and defines reaching them
  std::unordered_set<node_ptr> reached;
  bool any_array_define = false;
  for (ListIter_ptr it = NodeList_get_first_iter(symbols); !ListIter_is_end(it);
       it = ListIter_get_next(it)) {
    node_ptr s = NodeList_get_elem_at(symbols, it);
    auto users = self->symbol_keys.find(s);
    if (users != self->symbol_keys.end()) hit.insert(users->second.begin(), users->second.end());
    if (SymbTable_is_symbol_define(st, s) && reached.insert(s).second) todo.push_back(s);
    any_array_define = any_array_define || SymbTable_is_symbol_array_define(st, s);
  }
  // The graph is brought up to the table only when a define goes.
  if (!todo.empty()) refresh_defines(self);
  while (!todo.empty()) {
    node_ptr d = todo.back();
    todo.pop_back();
    auto keys = self->symbol_keys.find(d);
    if (keys != self->symbol_keys.end()) hit.insert(keys->second.begin(), keys->second.end());
    auto users = self->define_users.find(d);
    if (users == self->define_users.end()) continue;
    for (node_ptr user : users->second)
      if (reached.insert(user).second) todo.push_back(user);
  }
  if (!reached.empty() && !self->open_keys.empty()) check_open_keys(self, reached, hit);
  if (any_array_define) {
    // An array define's elements are reached only through the full
    // dependencies.
    for (auto& e : self->evaluations) {
      node_ptr key = e.first;
      if (hit.count(key) != 0) continue;
      bool found = false;
      Set_t deps =
          Formula_GetDependenciesByType(st, key, Nil, VFT_CNIF | VFT_DEFINE | VFT_CONSTS, false);
      for (ListIter_ptr it = NodeList_get_first_iter(symbols); !ListIter_is_end(it) && !found;
           it = ListIter_get_next(it))
        found = Set_IsMember(deps, NodeList_get_elem_at(symbols, it));
      Set_ReleaseSet(deps);
      if (found) hit.insert(key);
    }
  }
  // The removed defines leave the graph.
  for (ListIter_ptr it = NodeList_get_first_iter(symbols); !ListIter_is_end(it);
       it = ListIter_get_next(it))
    forget_define(self, NodeList_get_elem_at(symbols, it));
  std::vector<node_ptr> selected(hit.begin(), hit.end());
  std::sort(selected.begin(), selected.end(),
            [self](node_ptr a, node_ptr b) { return self->sequence.at(a) < self->sequence.at(b); });
  for (node_ptr key : selected)
    BddEncCache_remove_evaluation(self, key);
  if (verbose_above(self, 3)) {
    Logger_log(log, "BddEncCache %x: done removal of evaluation of symbols (%d)\n", self->serial,
               count);
    print_symbols(self, symbols);
  }
}

void BddEncCache_start_transient(BddEncCache_ptr self) {
  self->transient = true;
}

bool BddEncCache_in_transient(const BddEncCache* self) {
  return self->transient;
}

void BddEncCache_end_transient(BddEncCache_ptr self, std::size_t keep) {
  self->transient = false;
  // A key removed (and maybe stored again) since it was noted has another
  // place or none: only the noted insertion itself is dropped.
  while (self->transient_keys.size() > keep) {
    const auto [key, place] = self->transient_keys.front();
    self->transient_keys.pop_front();
    auto at = self->sequence.find(key);
    if (at != self->sequence.end() && at->second == place) erase_key(self, key);
  }
  if (self->pending.size() > 2 * self->evaluations.size() + 64) compact_pending(self);
}

void BddEncCache_clean_evaluation(BddEncCache_ptr self) {
  self->transient_keys.clear();
  for (auto& e : self->evaluations)
    release(self, e.second);
  self->evaluations.clear();
  self->sequence.clear();
  self->pending.clear();
  self->key_symbols.clear();
  self->symbol_keys.clear();
  self->open_keys.clear();
  self->define_refs.clear();
  self->define_users.clear();
}
