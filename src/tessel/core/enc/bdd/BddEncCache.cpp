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
#include "tessel/core/utils/TesselEnvServices.h"

#include <unordered_map>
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
  // bit name or NEXT node -> referenced ADD variable
  std::unordered_map<node_ptr, add_ptr> vars;
  // key -> owned array or the marker; keys kept in insertion order
  std::unordered_map<node_ptr, AddArray_ptr> evaluations;
  std::vector<node_ptr> eval_order; // may hold removed keys until compacted
  unsigned insertions = 0;          // logged insertions of this cache
  unsigned serial = 0;
};

namespace {

void release(BddEncCache_ptr self, AddArray_ptr value) {
  if (value != nullptr && value != BDD_ENC_EVALUATING) AddArray_destroy(self->dd, value);
}

bool verbose_above(const BddEncCache* self, int level) {
  return opt_verbose_level_gt(TesselEnv_options(self->env), level);
}

void erase_key(BddEncCache_ptr self, node_ptr key) {
  auto it = self->evaluations.find(key);
  if (it == self->evaluations.end()) return;
  release(self, it->second);
  self->evaluations.erase(it);
}

// Drops from the insertion order the keys no longer stored (and repeats).
void compact_order(BddEncCache_ptr self) {
  std::unordered_map<node_ptr, bool> kept;
  std::vector<node_ptr> order;
  for (node_ptr key : self->eval_order) {
    if (self->evaluations.count(key) != 0 && kept.emplace(key, true).second) order.push_back(key);
  }
  self->eval_order = std::move(order);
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
  for (auto& v : self->vars)
    add_free(self->dd, v.second);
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

void BddEncCache_new_boolean_var(BddEncCache_ptr self, node_ptr name, add_ptr var) {
  node_ptr v = node_get_type(name) == NEXT ? car(name) : name;
  if (!SymbTable_is_symbol_var(self->symb_table, v)) {
    ErrorMgr_internal_error(TesselEnv_errors(self->env),
                            "BddEncCache: trying to encode a new var not previously declared\n");
  }
  self->vars[name] = add_dup(var);
}

bool BddEncCache_is_boolean_var_encoded(const BddEncCache* self, node_ptr name) {
  return self->vars.count(name) != 0;
}

void BddEncCache_remove_boolean_var(BddEncCache_ptr self, node_ptr name) {
  auto it = self->vars.find(name);
  if (it == self->vars.end()) return;
  add_free(self->dd, it->second);
  self->vars.erase(it);
}

add_ptr BddEncCache_lookup_boolean_var(const BddEncCache* self, node_ptr name) {
  auto it = self->vars.find(name);
  return it == self->vars.end() ? nullptr : add_dup(it->second);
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
    self->eval_order.push_back(key);
  }
  if (verbose_above(self, 4)) {
    ++self->insertions;
    Logger_nlog(TesselEnv_logger(self->env), TesselEnv_wff_printer(self->env),
                "BddEncCache %x: (%u) inserting evaluation of expression: \n--->  '%N'\n",
                self->serial, self->insertions, key);
  }
  self->evaluations[key] = value;
  if (self->eval_order.size() > 2 * self->evaluations.size() + 64) compact_order(self);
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
  compact_order(self);
  SymbTable_ptr st = self->symb_table;
  // The removed defines are looked for along the chains of define references
  // (each define answered once), the other removed symbols in the variables
  // and constants an evaluation depends on: the dependencies with the
  // defines among them would hold, for each define of a chain, every define
  // below it.
  const int filter = VFT_CNIF | VFT_CONSTS;
  std::unordered_map<node_ptr, bool> define_hits; // define -> reaches a removed define
  bool any_define = false;
  bool any_array_define = false;
  for (ListIter_ptr it = NodeList_get_first_iter(symbols); !ListIter_is_end(it);
       it = ListIter_get_next(it)) {
    node_ptr s = NodeList_get_elem_at(symbols, it);
    if (SymbTable_is_symbol_define(st, s)) {
      define_hits[s] = true;
      any_define = true;
    }
    any_array_define = any_array_define || SymbTable_is_symbol_array_define(st, s);
  }
  // Whether the defines `expr` refers to reach a removed define.
  auto reaches_removed_define = [&](node_ptr expr) {
    struct Frame {
      node_ptr name;
      std::vector<node_ptr> refs;
      std::size_t next;
      bool hit;
    };
    std::vector<node_ptr> roots;
    DefineOrder_referenced_defines(st, expr, Nil, roots);
    for (node_ptr root : roots) {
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
          const bool hit = top.hit;
          define_hits[top.name] = hit;
          stack.pop_back();
          if (!stack.empty()) stack.back().hit = stack.back().hit || hit;
        }
      }
      if (define_hits[root]) return true;
    }
    return false;
  };
  std::vector<node_ptr> selected;
  for (node_ptr key : self->eval_order) {
    const int key_filter = any_array_define ? filter | VFT_DEFINE : filter;
    Set_t deps = Formula_GetDependenciesByType(st, key, Nil, key_filter, false);
    bool hit = false;
    for (ListIter_ptr it = NodeList_get_first_iter(symbols); !ListIter_is_end(it) && !hit;
         it = ListIter_get_next(it)) {
      hit = Set_IsMember(deps, NodeList_get_elem_at(symbols, it));
    }
    if (!hit && any_define) hit = reaches_removed_define(key);
    if (!hit && Set_IsEmpty(deps)) {
      hit =
          NodeList_belongs_to(symbols, key) || (node_get_type(key) == CONTEXT && car(key) == Nil &&
                                                NodeList_belongs_to(symbols, cdr(key)));
    }
    Set_ReleaseSet(deps);
    if (hit) selected.push_back(key);
  }
  for (node_ptr key : selected)
    BddEncCache_remove_evaluation(self, key);
  if (verbose_above(self, 3)) {
    Logger_log(log, "BddEncCache %x: done removal of evaluation of symbols (%d)\n", self->serial,
               count);
    print_symbols(self, symbols);
  }
}

void BddEncCache_clean_evaluation(BddEncCache_ptr self) {
  for (auto& e : self->evaluations)
    release(self, e.second);
  self->evaluations.clear();
  self->eval_order.clear();
}
