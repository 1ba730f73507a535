// The symbol table: layers over one symbol cache, classes of layers, kind and
// type questions about fully qualified names, the classification of defines
// by the variables they read (memoised; the memo is emptied whenever a symbol
// is removed, so a redeclared name is classified afresh), fresh names, and
// the array-variable helpers. It owns a type checker and a name resolver.
#include "tessel/core/compile/symb_table/SymbTable_private.h"

#include "tessel/core/compile/compile_util.h"
#include "tessel/core/compile/flattening/flattening.h"
#include "tessel/core/compile/symb_table/NFunction.h"
#include "tessel/core/compile/type_checking/TypeChecker.h"
#include "tessel/core/node/NodeMgr.h"
#include "tessel/core/node/printers/MasterPrinter.h"
#include "tessel/core/opt/opt.h"
#include "tessel/core/utils/Logger.h"
#include "tessel/core/utils/StreamMgr.h"
#include "tessel/core/utils/TesselEnv.h"
#include "tessel/core/utils/TesselEnvServices.h"
#include "tessel/core/utils/UStringMgr.h"
#include "tessel/core/utils/WordNumber.h"
#include "tessel/core/utils/error_stops.h"
#include "tessel/core/compile/ExprMgr.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

// The environment's counter of fresh names: it outlives the tables of one
// model (a reset keeps it), and each environment counts on its own.
#define ENV_FRESH_SYMBOL_COUNTER "symb_table_fresh_counter"

// Hands out the current count and stores the next one: with 4 stored, the call returns 4 and
// leaves 5. The count is the pointer value itself, not something it points to, so there is no
// memory to free and the stored pointer must not be dereferenced.
int next_fresh_symbol_number(TesselEnv_ptr env) {
  const auto n =
      reinterpret_cast<std::intptr_t>(TesselEnv_get_value(env, ENV_FRESH_SYMBOL_COUNTER));
  TesselEnv_set_value(env, ENV_FRESH_SYMBOL_COUNTER, reinterpret_cast<void*>(n + 1));
  return static_cast<int>(n);
}

// The comparison is strict: the messages logged under level 3 appear only when the verbosity is 4
// or more.
bool verbose(const SymbTable* st, int level) {
  return opt_verbose_level_gt(st->opts, level);
}

SymbLayer_ptr layer_at(NodeList_ptr list, ListIter_ptr it) {
  return reinterpret_cast<SymbLayer_ptr>(NodeList_get_elem_at(list, it));
}

// Remove trigger: forgets every category computed so far.
void clear_category_memo(SymbTable_ptr st, node_ptr, SymbTableTriggerAction, void*) {
  // The whole memo goes, not just the entry of the removed symbol: the category of an expression
  // depends on the names below it, and the memo does not record which expressions read which name.
  st->category_memo.clear();
}

// Remove trigger: a removed symbol is no longer marked non-continuous.
void unmark_removed_non_continuous(SymbTable_ptr st, node_ptr sym, SymbTableTriggerAction, void*) {
  if (Set_IsMember(st->non_continuous_vars, sym))
    st->non_continuous_vars = Set_RemoveMember(st->non_continuous_vars, sym);
}

// The copy comes from malloc and belongs to the caller. The class arrays hold such copies, and
// finalize, renaming and removal from a class release them with std::free, so the allocator here
// must not change on its own.
char* copy_text(const char* s) {
  const std::size_t n = std::strlen(s) + 1;
  char* c = static_cast<char*>(std::malloc(n));
  std::memcpy(c, s, n);
  return c;
}

node_ptr top_level_name(const SymbTable* st, string_ptr s) {
  return NodeMgr_find_node(
      st->nodemgr, DOT, Nil,
      NodeMgr_find_node(st->nodemgr, ATOM, reinterpret_cast<node_ptr>(s), Nil));
}

// These three tests use the numeric values of the categories: 5 state, 6 input, 7 state and input,
// 8 next, 9 state and next, 10 input and next, 11 all three. The table in
// SymbTable_sprint_category follows the same numbering, so a change to the enumeration must be
// carried into both places.
bool reads_state(int c) {
  return c == 5 || c == 7 || c == 9 || c == 11;
}
bool reads_input(int c) {
  return c == 6 || c == 7 || c == 10 || c == 11;
}
bool reads_next(int c) {
  return c == 8 || c == 9 || c == 10 || c == 11;
}

// Joins what two operands read. State define (5) with next define (8) gives state next define (9);
// adding an input define (6) gives all three (11). An invalid side adds nothing, so it serves as
// the neutral start value: invalid with constant is constant, and only a pair that reads nothing
// and has no constant stays invalid.
int combine_categories(int left, int right) {
  const bool s = reads_state(left) || reads_state(right);
  const bool i = reads_input(left) || reads_input(right);
  const bool n = reads_next(left) || reads_next(right);
  // The tests run from the most specific to the least. Were the input test first, an expression
  // reading both an input and a next value would lose its next part.
  if (n && i) return s ? SYMBOL_STATE_INPUT_NEXT_DEFINE : SYMBOL_INPUT_NEXT_DEFINE;
  if (n && s) return SYMBOL_STATE_NEXT_DEFINE;
  if (i) return s ? SYMBOL_STATE_INPUT_DEFINE : SYMBOL_INPUT_DEFINE;
  if (n) return SYMBOL_NEXT_DEFINE;
  if (s) return SYMBOL_STATE_DEFINE;
  return (left == SYMBOL_CONSTANT || right == SYMBOL_CONSTANT) ? SYMBOL_CONSTANT : SYMBOL_INVALID;
}

bool is_name(node_ptr e) {
  const int t = node_get_type(e);
  return t == ATOM || t == DOT || t == ARRAY;
}

// Category of an expression, walked with an explicit stack so that long
// spines do not exhaust the call stack. A define name stands for its
// flattened body.
int expression_category(SymbTable_ptr st, node_ptr expr) {
  // Nil must be answered here, because visit never records it and the final lookup of the result
  // would throw.
  if (expr == Nil) return SYMBOL_INVALID;
  struct Frame {
    node_ptr node;
    node_ptr left; // child nodes to evaluate (or the define body in left)
    node_ptr right;
    bool is_define_name;
    bool expanded;
  };
  // Holds what has been decided during this walk, names and leaves included; the table's memo
  // receives only composite expressions. An invalid result counts as decided here, though the memo
  // lookup passes over it, so a shared subexpression is not evaluated again within one walk.
  std::unordered_map<node_ptr, int> local;
  std::vector<Frame> stack;
  // The lookup cannot fail for a child of an expanded frame: visit either decided the child or
  // pushed it above its parent, and frames above are finished first. A missing child reads as
  // invalid, which combine_categories ignores.
  auto value_of = [&](node_ptr n) -> int {
    if (n == Nil) return SYMBOL_INVALID;
    return local.at(n);
  };
  // Decides a node directly when it can; otherwise pushes its frame.
  auto visit = [&](node_ptr n) {
    if (n == Nil || local.count(n) != 0) return;
    // The operand is not entered: next(x) counts as reading a next value only, not the current
    // value of x. So next(x) & y, with y a state variable, becomes a state next define.
    if (node_get_type(n) == NEXT) {
      local[n] = SYMBOL_NEXT_DEFINE;
      return;
    }
    // This case has to come before the generic one, which would take cdr(n) for an ordinary node
    // although it is a raw block of pointers.
    if (node_get_type(n) == INTERNAL_ARRAY_STRUCT) {
      // An array expanded into its elements: the elements decide; the block
      // that holds them (the right child) is not a node. Structures nest
      // only as deep as the array's dimensions.
      node_ptr bounds = cdr(car(n));
      // Both bounds are inclusive: bounds 2 and 5 give 5 - 2 + 1 = 4 elements, stored at positions
      // 0 to 3 whatever the lower bound is.
      const int size = NODE_TO_INT(car(cdr(bounds))) - NODE_TO_INT(car(car(bounds))) + 1;
      const node_ptr* elements = reinterpret_cast<const node_ptr*>(cdr(n));
      int c = SYMBOL_INVALID;
      for (int k = 0; k < size; ++k)
        c = combine_categories(c, expression_category(st, elements[k]));
      local[n] = c;
      return;
    }
    if (node_is_leaf(n)) {
      local[n] = SYMBOL_CONSTANT;
      return;
    }
    // Names are classified by what reading them contributes, not by their own kind: a state or
    // frozen variable yields state define here, while SymbTable_get_symbol_category reports the
    // variable kind for the same name. For that reason this branch returns without consulting the
    // memo, where the other answer may be stored.
    if (is_name(n)) {
      if (SymbTable_is_symbol_constant(st, n)) {
        local[n] = SYMBOL_CONSTANT;
      } else if (SymbTable_is_symbol_state_frozen_var(st, n)) {
        local[n] = SYMBOL_STATE_DEFINE;
      } else if (SymbTable_is_symbol_input_var(st, n)) {
        local[n] = SYMBOL_INPUT_DEFINE;
      } else if (SymbTable_is_symbol_function(st, n)) {
        local[n] = SYMBOL_FUNCTION;
      } else if (SymbTable_is_symbol_variable_array(st, n)) {
        // The table has no direct mark for the kind of an array, so it is derived from one of its
        // elements. Whatever is neither state nor frozen is taken as input.
        local[n] = (SymbTable_is_symbol_state_var_array(st, n) ||
                    SymbTable_is_symbol_frozen_var_array(st, n))
                       ? SYMBOL_STATE_DEFINE
                       : SYMBOL_INPUT_DEFINE;
      } else if (SymbTable_is_symbol_array_define(st, n)) {
        // A define contributes what its flattened body reads, so the body goes in the left slot
        // and the right one stays empty. A define must not reach its own name through its body, or
        // the walk would keep pushing it.
        stack.push_back({n, SymbTable_get_array_define_flatten_body(st, n), Nil, true, false});
      } else if (SymbTable_is_symbol_define(st, n)) {
        stack.push_back({n, SymbTable_get_define_flatten_body(st, n), Nil, true, false});
      } else {
        local[n] = SYMBOL_INVALID;
      }
      return;
    }
    // Covers composite nodes that are themselves declared as constants; their children must not be
    // classified as separate operands.
    if (SymbTable_is_symbol_constant(st, n)) {
      local[n] = SYMBOL_CONSTANT;
      return;
    }
    // A memoised invalid is treated as absent. The memo is emptied on removals, not on
    // declarations, so an expression first seen before its names were declared must get another
    // chance.
    auto memo = st->category_memo.find(n);
    if (memo != st->category_memo.end() && memo->second != SYMBOL_INVALID) {
      local[n] = memo->second;
      return;
    }
    stack.push_back({n, car(n), cdr(n), false, false});
  };

  visit(expr);
  while (!stack.empty()) {
    Frame& f = stack.back();
    // A frame is met twice: first to push its undecided children, then, when they are done and it
    // is on top again, to combine their values.
    if (!f.expanded) {
      f.expanded = true;
      // Both children are copied out before the calls, since visit may push onto the vector and so
      // move its storage, leaving f dangling. The flag above is set before that for the same
      // reason.
      node_ptr l = f.left;
      node_ptr r = f.right;
      // The right child is pushed first so that the left one ends on top and is finished first.
      visit(r);
      visit(l);
      continue;
    }
    // Taken as a copy, because pop_back destroys the frame in place.
    const Frame done = f;
    stack.pop_back();
    // In x + x with x composite, both visits can push x before either frame is evaluated. The
    // first frame to finish records the value and the second is dropped here.
    if (local.count(done.node) != 0) continue; // pushed twice, already decided
    int c;
    if (done.is_define_name) {
      c = value_of(done.left);
    } else {
      c = combine_categories(value_of(done.left), value_of(done.right));
      // Define names are kept out of the memo at this point; only composite expressions, whose
      // meaning here equals their category, are stored.
      st->category_memo[done.node] = c;
    }
    local[done.node] = c;
  }
  return local.at(expr);
}

// Rebuilds array-define bodies, flattening their elements in the context.
node_ptr flatten_array_define_body(SymbTable_ptr st, node_ptr body, node_ptr context) {
  if (body == Nil) return Nil;
  const int t = node_get_type(body);
  if (t == CONS || t == ARRAY_DEF)
    return NodeMgr_find_node(st->nodemgr, t, flatten_array_define_body(st, car(body), context),
                             flatten_array_define_body(st, cdr(body), context));
  return Compile_FlattenSexp(st, body, context);
}

// The first layer, in table order, that has the name: the one that
// declared it, for a name only one layer can have (not a constant) while no
// declaration took a name from another symbol.
SymbLayer_ptr first_layer_with(const SymbTable* st, node_ptr name) {
  // The recorded owner spares the scan, but it is believed only after the layer confirms that it
  // holds the name. If the columns do not match names, there is no owner, or the layer denies it,
  // the ordered scan below decides.
  if (SymbCache_columns_match_names(st->cache)) {
    const SymbLayer* owner = SymbCache_get_layer(st->cache, name);
    if (owner != nullptr && SymbLayer_is_symbol_in_layer(owner, name))
      return const_cast<SymbLayer_ptr>(owner);
  }
  for (ListIter_ptr it = NodeList_get_first_iter(st->layers); !ListIter_is_end(it);
       it = ListIter_get_next(it)) {
    SymbLayer_ptr l = layer_at(st->layers, it);
    if (SymbLayer_is_symbol_in_layer(l, name)) return l;
  }
  return nullptr;
}

// The element is built by the expression manager when the environment has one, and directly as an
// ARRAY node over a NUMBER otherwise. The result is just a name: nothing here checks that the
// index is in range or that the element is declared.
node_ptr array_element(const SymbTable* st, node_ptr array, int index) {
  TesselEnv_ptr env = st->environment;
  auto em = TesselEnv_exprs(env);
  if (em != nullptr)
    return ExprMgr_resolve(em, const_cast<SymbTable_ptr>(st), ARRAY, array,
                           ExprMgr_number(em, index));
  return NodeMgr_find_node(st->nodemgr, ARRAY, array,
                           NodeMgr_find_node(st->nodemgr, NUMBER, NODE_FROM_INT(index), Nil));
}

// The element at the lower (or upper) bound, descending through nested
// variable arrays down to a variable.
node_ptr bound_variable(const SymbTable* st, node_ptr name, bool upper) {
  node_ptr cur = name;
  // For a declared as array 0..2 of array 1..3, the lower walk goes from a to a[0] to a[0][1], and
  // the upper one from a to a[2] to a[2][3]. A name that is not a variable array comes back
  // unchanged.
  while (SymbTable_is_symbol_variable_array(st, cur)) {
    SymbType_ptr t = SymbTable_get_variable_array_type(st, cur);
    const int bound = upper ? SymbType_get_array_upper_bound(t) : SymbType_get_array_lower_bound(t);
    cur = array_element(st, cur, bound);
  }
  return cur;
}

} // namespace

// ---- Life ------------------------------------------------------------------

void symb_table_init_common(SymbTable_ptr self) {
  // The options, streams, node manager, printer and strings are borrowed from the environment and
  // are not released in finalize. The cache, the layer list, the resolver and the set are created
  // for this table and die with it.
  TesselEnv_ptr env = self->environment;
  self->opts = TesselEnv_options(env);
  self->streams = TesselEnv_streams(env);
  self->nodemgr = TesselEnv_nodes(env);
  self->printer = TesselEnv_wff_printer(env);
  self->strings = TesselEnv_strings(env);
  self->cache = SymbCache_create(self, env);
  self->layers = NodeList_create();
  self->resolver = ResolveSymbol_create();
  self->non_continuous_vars = Set_MakeEmpty();
  SymbCache_add_trigger(self->cache, clear_category_memo, ST_TRIGGER_SYMBOL_REMOVE, nullptr, false);
}

SymbTable_ptr SymbTable_create(TesselEnv_ptr env) {
  SymbTable_ptr self = new SymbTable(env);
  symb_table_init_common(self);
  // Created last, because it is handed the table and so should find the cache, layers and resolver
  // already in place.
  self->type_checker = TypeChecker_create_with_default_checkers(self);
  return self;
}

// Tears down in dependency order: the type checker, which was built on the table, goes first, and
// the layers go before the cache they were created over.
void SymbTable::finalize(void*) {
  TypeChecker_destroy(type_checker);
  for (auto& c : classes) {
    array_t* names = c.second;
    for (int i = 0; i < array_n(names); ++i)
      std::free(array_fetch(char*, names, i));
    array_free(names);
  }
  classes.clear();
  class_members.clear();
  class_names.clear();
  for (ListIter_ptr it = NodeList_get_first_iter(layers); !ListIter_is_end(it);
       it = ListIter_get_next(it))
    SymbLayer_destroy_raw(layer_at(layers, it));
  NodeList_destroy(layers);
  SymbCache_destroy(cache);
  ResolveSymbol_destroy(resolver);
  for (auto& h : handled_hashes) {
    // Some of these hashes have a registered destroyer for their entries. It runs before the hash
    // itself is freed; without one, only the hash is released and its entries are left to their
    // owner.
    auto destroyer = handled_hash_destroyers.find(h.first);
    if (destroyer != handled_hash_destroyers.end())
      clear_assoc_and_free_entries(h.second, destroyer->second);
    free_assoc(h.second);
  }
  // Released after the layers and the cache, because the remove trigger registered with the cache
  // reads this set.
  Set_ReleaseSet(non_continuous_vars);
  delete this;
}

void SymbTable_destroy(SymbTable_ptr self) {
  Object_destroy(OBJECT(self), nullptr);
}

TypeChecker_ptr SymbTable_get_type_checker(const SymbTable* self) {
  return self->type_checker;
}

TesselEnv_ptr SymbTable_get_environment(const SymbTable* self) {
  return self->environment;
}

// ---- Layers ----------------------------------------------------------------

SymbLayer_ptr SymbTable_create_layer(SymbTable_ptr self, const char* layer_name,
                                     LayerInsertPolicy ins_policy) {
  char buf[50];
  // A layer without a name is called __TempLayer_0, __TempLayer_1 and so on. The counter is shared
  // with SymbTable_create_layer_extended and never goes back, so removing a layer does not free
  // its number.
  if (layer_name == nullptr) {
    const int c = std::snprintf(buf, sizeof(buf), "__TempLayer_%d", self->layer_counter);
    SNPRINTF_CHECK(c, sizeof(buf));
    ++self->layer_counter;
    layer_name = buf;
  }
  SymbLayer_ptr layer = SymbLayer_create(layer_name, ins_policy, self->cache);
  // The layer enters two structures that must agree: the list, whose order decides which layer
  // first_layer_with finds first, and the map used for lookup by name. The name must not be in use
  // already, since the map entry would be replaced while the older layer stayed in the list.
  self->layer_order.insert(self->layers, layer);
  self->layer_map[layer_name] = layer;
  if (verbose(self, 3))
    Logger_log(TesselEnv_logger(self->environment), "SymbTable: created new layer '%s'\n",
               layer_name);
  return layer;
}

SymbLayer_ptr SymbTable_create_layer_extended(SymbTable_ptr self, const char* layer_name,
                                              LayerInsertPolicy ins_policy, bool make_unique) {
  char buf[50];
  // With the base name tmp and the counter at 4, the layer is called tmp4 and the counter moves to
  // 5. The buffer leaves 49 characters for base and number together. A null name is passed on, and
  // SymbTable_create_layer then picks a temporary one.
  if (make_unique && layer_name != nullptr) {
    const int c = std::snprintf(buf, sizeof(buf), "%s%d", layer_name, self->layer_counter);
    SNPRINTF_CHECK(c, sizeof(buf));
    ++self->layer_counter;
    layer_name = buf;
  }
  return SymbTable_create_layer(self, layer_name, ins_policy);
}

void SymbTable_remove_layer(SymbTable_ptr self, SymbLayer_ptr layer) {
  const std::string name = SymbLayer_get_name(layer) != nullptr ? SymbLayer_get_name(layer) : "";
  if (verbose(self, 3))
    Logger_log(TesselEnv_logger(self->environment), "SymbTable: destroying layer '%s'\n",
               name.c_str());
  // The layer leaves the classes while its name is still at hand, since classes refer to layers by
  // name only. A class emptied this way continues to exist, so class_names does not change during
  // the loop.
  for (const std::string& cls : self->class_names)
    SymbTable_layer_remove_from_class(self, name.c_str(), cls.c_str());
  self->layer_order.remove(self->layers, layer);
  // A layer destroyed first leaves every encoding that still holds it (one
  // built over all the layers of its time may have taken it).
  SymbLayer_leave_encodings(layer);
  self->layer_map.erase(name);
  SymbLayer_destroy(layer);
}

void SymbTable_rename_layer(SymbTable_ptr self, const char* layer_name, const char* new_name) {
  SymbLayer_ptr layer = SymbTable_get_layer(self, layer_name);
  // Classes store the name in an ordered array and again in a member set, so both need the new
  // one. Replacing the array entry in place keeps the layer's position in the class. The layer to
  // rename must exist.
  for (auto& c : self->classes) {
    array_t* names = c.second;
    for (int i = 0; i < array_n(names); ++i) {
      char*& entry = array_fetch(char*, names, i);
      if (std::strcmp(entry, layer_name) == 0) {
        std::free(entry);
        entry = copy_text(new_name);
      }
    }
  }
  for (auto& c : self->class_members) {
    if (c.second.erase(layer_name) != 0) c.second.insert(new_name);
  }
  const std::string old_name(layer_name); // layer_name may be the layer's own copy
  SymbLayer_set_name(layer, new_name);
  // The old key is erased before the new one is written, so renaming a layer to its present name
  // still leaves it in the map.
  self->layer_map.erase(old_name);
  self->layer_map[new_name] = layer;
  if (verbose(self, 3))
    Logger_log(TesselEnv_logger(self->environment), "SymbTable: renamed layer '%s' to '%s'\n",
               old_name.c_str(), new_name);
}

SymbLayer_ptr SymbTable_get_layer(const SymbTable* self, const char* layer_name) {
  if (layer_name == nullptr) return nullptr;
  auto it = self->layer_map.find(layer_name);
  return it == self->layer_map.end() ? nullptr : it->second;
}

bool SymbTable_has_layer(const SymbTable* self, const char* layer_name) {
  return SymbTable_get_layer(self, layer_name) != nullptr;
}

NodeList_ptr SymbTable_get_layers(const SymbTable* self) {
  return self->layers;
}

// ---- Classes ---------------------------------------------------------------

namespace {

// A null class name stands for the default class in the class functions below. The answer is null
// when no default is set, and the text may be the table's own, valid until the default is changed.
const char* class_or_default(const SymbTable* self, const char* class_name) {
  if (class_name != nullptr) return class_name;
  return self->default_class ? self->default_class->c_str() : nullptr;
}

array_t* find_class(const SymbTable* self, const char* class_name) {
  class_name = class_or_default(self, class_name);
  if (class_name == nullptr) return nullptr;
  auto it = self->classes.find(class_name);
  return it == self->classes.end() ? nullptr : it->second;
}

} // namespace

void SymbTable_set_default_layers_class_name(SymbTable_ptr self, const char* class_name) {
  if (class_name == nullptr) {
    self->default_class.reset();
    return;
  }
  self->default_class = std::string(class_name);
  if (verbose(self, 3))
    Logger_log(TesselEnv_logger(self->environment), "SymbTable: default layers class set to '%s'\n",
               class_name);
}

const char* SymbTable_get_default_layers_class_name(const SymbTable* self) {
  return self->default_class ? self->default_class->c_str() : nullptr;
}

// Creating an existing class again leaves its layers alone. A null name needs a default class to
// be set, because the result is used as a map key without a further test.
void SymbTable_create_layer_class(SymbTable_ptr self, const char* class_name) {
  class_name = class_or_default(self, class_name);
  if (self->classes.count(class_name) != 0) return;
  self->classes[class_name] = array_alloc(char*, 1);
  // The bare subscript inserts an empty member set. It is needed even before a layer is added, as
  // SymbTable_get_class_of_layer looks up every class with at(), which throws on a missing key.
  self->class_members[class_name];
  self->class_names.emplace_back(class_name);
}

bool SymbTable_layer_class_exists(SymbTable_ptr self, const char* class_name) {
  return find_class(self, class_name) != nullptr;
}

void SymbTable_layer_add_to_class(SymbTable_ptr self, const char* layer_name,
                                  const char* class_name) {
  class_name = class_or_default(self, class_name);
  SymbTable_create_layer_class(self, class_name);
  array_t* names = find_class(self, class_name);
  // The set insertion doubles as the duplicate test: adding a layer twice leaves a single array
  // entry. Removal relies on this and stops at the first match.
  if (!self->class_members[class_name].insert(layer_name).second) return;
  array_insert_last(char*, names, copy_text(layer_name));
  if (verbose(self, 3)) {
    Logger_log(TesselEnv_logger(self->environment), "SymbTable: Added layer '%s' to class ",
               layer_name);
    Logger_log(TesselEnv_logger(self->environment), "'%s'\n", class_name);
  }
}

void SymbTable_layer_remove_from_class(SymbTable_ptr self, const char* layer_name,
                                       const char* class_name) {
  array_t* names = find_class(self, class_name);
  if (names == nullptr) return;
  if (self->class_members[class_or_default(self, class_name)].erase(layer_name) == 0) return;
  for (int i = 0; i < array_n(names); ++i) {
    if (std::strcmp(array_fetch(char*, names, i), layer_name) != 0) continue;
    std::free(array_fetch(char*, names, i));
    // Closes the gap and keeps the order of the rest: removing b from a, b, c leaves a, c with a
    // null in the freed slot, and the count drops from 3 to 2. The string was freed just before,
    // so its slot must be overwritten.
    for (int j = i + 1; j < array_n(names); ++j)
      array_fetch(char*, names, j - 1) = array_fetch(char*, names, j);
    array_fetch(char*, names, array_n(names) - 1) = nullptr;
    --names->num;
    return;
  }
}

// Returns the table's own array, not a copy. The caller must not free it, and later additions,
// removals and renames show through it. Null means that the class does not exist, as opposed to an
// array of length zero for an empty class.
array_t* SymbTable_get_class_layer_names(SymbTable_ptr self, const char* class_name) {
  return find_class(self, class_name);
}

bool SymbTable_is_layer_in_class(SymbTable_ptr self, const char* layer_name,
                                 const char* class_name) {
  if (find_class(self, class_name) == nullptr) return false;
  return self->class_members[class_or_default(self, class_name)].count(layer_name) != 0;
}

// Classes are tried in the order they were created, so a layer that belongs to several reports the
// oldest. The returned text belongs to the table.
const char* SymbTable_get_class_of_layer(const SymbTable* self, const char* layer_name) {
  const std::string name(layer_name);
  for (const std::string& cls : self->class_names)
    if (self->class_members.at(cls).count(name) != 0) return cls.c_str();
  return nullptr;
}

// ---- Counts ----------------------------------------------------------------

int SymbTable_get_vars_num(const SymbTable* self) {
  // Variable arrays and functions are not part of the sum: 3 state, 1 input and 2 frozen variables
  // give 6, however many arrays are declared.
  return SymbCache_get_state_vars_num(self->cache) + SymbCache_get_input_vars_num(self->cache) +
         SymbCache_get_frozen_vars_num(self->cache);
}
int SymbTable_get_state_vars_num(const SymbTable* self) {
  return SymbCache_get_state_vars_num(self->cache);
}
int SymbTable_get_frozen_vars_num(const SymbTable* self) {
  return SymbCache_get_frozen_vars_num(self->cache);
}
int SymbTable_get_input_vars_num(const SymbTable* self) {
  return SymbCache_get_input_vars_num(self->cache);
}
int SymbTable_get_constants_num(const SymbTable* self) {
  return SymbCache_get_constants_num(self->cache);
}
int SymbTable_get_defines_num(const SymbTable* self) {
  return SymbCache_get_defines_num(self->cache);
}
int SymbTable_get_array_defines_num(const SymbTable* self) {
  return SymbCache_get_array_defines_num(self->cache);
}
int SymbTable_get_parameters_num(const SymbTable* self) {
  return SymbCache_get_parameters_num(self->cache);
}
int SymbTable_get_functions_num(const SymbTable* self) {
  return SymbCache_get_functions_num(self->cache);
}
std::uint64_t SymbTable_get_parameter_changes(const SymbTable* self) {
  return SymbCache_get_parameter_changes(self->cache);
}

std::uint64_t SymbTable_get_symbol_removals(const SymbTable* self) {
  return SymbCache_get_symbol_removals(self->cache);
}

int SymbTable_get_symbols_num(const SymbTable* self) {
  return SymbCache_get_symbols_num(self->cache);
}

// ---- Kind tests --------------------------------------------------------------

bool SymbTable_is_symbol_declared(const SymbTable* self, node_ptr name) {
  return SymbCache_is_symbol_declared(self->cache, name);
}
bool SymbTable_is_symbol_var(const SymbTable* self, node_ptr name) {
  return SymbCache_is_symbol_var(self->cache, name);
}
void SymbTable_prefetch_symbol(const SymbTable* self, node_ptr name) {
  SymbCache_prefetch(self->cache, name);
}
bool SymbTable_is_symbol_state_var(const SymbTable* self, node_ptr name) {
  return SymbCache_is_symbol_state_var(self->cache, name);
}
bool SymbTable_is_symbol_frozen_var(const SymbTable* self, node_ptr name) {
  return SymbCache_is_symbol_frozen_var(self->cache, name);
}
bool SymbTable_is_symbol_input_var(const SymbTable* self, node_ptr name) {
  return SymbCache_is_symbol_input_var(self->cache, name);
}
bool SymbTable_is_symbol_state_frozen_var(const SymbTable* self, node_ptr name) {
  return SymbCache_is_symbol_state_frozen_var(self->cache, name);
}
bool SymbTable_is_symbol_constant(const SymbTable* self, node_ptr name) {
  return SymbCache_is_symbol_constant(self->cache, name);
}
bool SymbTable_is_symbol_define(const SymbTable* self, node_ptr name) {
  return SymbCache_is_symbol_define(self->cache, name);
}
bool SymbTable_is_symbol_array_define(const SymbTable* self, node_ptr name) {
  return SymbCache_is_symbol_array_define(self->cache, name);
}
bool SymbTable_is_symbol_parameter(const SymbTable* self, node_ptr name) {
  return SymbCache_is_symbol_parameter(self->cache, name);
}
bool SymbTable_is_symbol_function(const SymbTable* self, node_ptr name) {
  return SymbCache_is_symbol_function(self->cache, name);
}
bool SymbTable_is_symbol_variable_array(const SymbTable* self, node_ptr name) {
  return SymbCache_is_symbol_variable_array(self->cache, name);
}
bool SymbTable_is_symbol_bool_var(const SymbTable* self, node_ptr name) {
  return SymbCache_is_symbol_bool_var(self->cache, name);
}
bool SymbTable_is_var_finite(const SymbTable* self, node_ptr name) {
  // The type is requested only for variables. Hence false does not by itself mean infinite: an
  // undeclared name, a define or a constant gets the same answer.
  if (!SymbTable_is_symbol_var(self, name)) return false;
  SymbType_ptr t = SymbTable_get_var_type(self, name);
  return !SymbType_is_infinite_precision(t) && !SymbType_is_intarray(t) &&
         !SymbType_is_wordarray(t);
}
bool SymbTable_list_contains_input_var(const SymbTable* self, NodeList_ptr var_list) {
  return SymbCache_list_contains_input_var(self->cache, var_list);
}
bool SymbTable_list_contains_state_frozen_var(const SymbTable* self, NodeList_ptr var_list) {
  return SymbCache_list_contains_state_frozen_var(self->cache, var_list);
}
bool SymbTable_list_contains_undef_var(const SymbTable* self, NodeList_ptr var_list) {
  return SymbCache_list_contains_undef_var(self->cache, var_list);
}

// ---- Payloads ----------------------------------------------------------------

SymbType_ptr SymbTable_get_var_type(const SymbTable* self, node_ptr name) {
  return SymbCache_get_var_type(self->cache, name);
}
SymbType_ptr SymbTable_get_variable_array_type(const SymbTable* self, node_ptr name) {
  return SymbCache_get_variable_array_type(self->cache, name);
}
SymbType_ptr SymbTable_get_function_type(const SymbTable* self, node_ptr name) {
  return SymbCache_get_function_type(self->cache, name);
}
// The name must be a function; the function object is taken out of its type.
NFunction_ptr SymbTable_get_function(const SymbTable* self, node_ptr name) {
  return SymbType_get_nfunction_type(SymbTable_get_function_type(self, name));
}
node_ptr SymbTable_get_function_context(const SymbTable* self, node_ptr name) {
  return SymbCache_get_function_context(self->cache, name);
}
node_ptr SymbTable_get_define_body(const SymbTable* self, node_ptr name) {
  return SymbCache_get_define_body(self->cache, name);
}
node_ptr SymbTable_get_define_context(const SymbTable* self, node_ptr name) {
  return SymbCache_get_define_context(self->cache, name);
}
node_ptr SymbTable_get_define_flatten_body(const SymbTable* self, node_ptr name) {
  return SymbCache_get_define_flatten_body(self->cache, name);
}
node_ptr SymbTable_get_actual_parameter(const SymbTable* self, node_ptr name) {
  return SymbCache_get_actual_parameter(self->cache, name);
}
node_ptr SymbTable_get_actual_parameter_context(const SymbTable* self, node_ptr name) {
  return SymbCache_get_actual_parameter_context(self->cache, name);
}
node_ptr SymbTable_get_flatten_actual_parameter(const SymbTable* self, node_ptr name) {
  return SymbCache_get_flatten_actual_parameter(self->cache, name);
}
node_ptr SymbTable_get_array_define_body(const SymbTable* self, node_ptr name) {
  return SymbCache_get_array_define_body(self->cache, name);
}
node_ptr SymbTable_get_array_define_context(const SymbTable* self, node_ptr name) {
  return SymbCache_get_array_define_context(self->cache, name);
}
node_ptr SymbTable_get_array_define_flatten_body(const SymbTable* self, node_ptr name) {
  // The flattened body is rebuilt on each call rather than read from the cache as for plain
  // defines, so callers in a loop should keep the result. The cast is there because flattening
  // takes a mutable table.
  auto st = const_cast<SymbTable_ptr>(self);
  return flatten_array_define_body(st, SymbTable_get_array_define_body(self, name),
                                   SymbTable_get_array_define_context(self, name));
}

// This and the three functions after it first check the kind of the name, so null means that the
// name is not of the requested kind. The layer itself is found in the same way for them all.
SymbLayer_ptr SymbTable_symbol_get_layer(SymbTable_ptr self, node_ptr name) {
  if (!SymbTable_is_symbol_declared(self, name)) return nullptr;
  return first_layer_with(self, name);
}
SymbLayer_ptr SymbTable_variable_get_layer(SymbTable_ptr self, node_ptr name) {
  if (!SymbTable_is_symbol_var(self, name)) return nullptr;
  return first_layer_with(self, name);
}
SymbLayer_ptr SymbTable_define_get_layer(SymbTable_ptr self, node_ptr name) {
  if (!SymbTable_is_symbol_define(self, name)) return nullptr;
  return first_layer_with(self, name);
}
SymbLayer_ptr SymbTable_function_get_layer(SymbTable_ptr self, node_ptr name) {
  if (!SymbTable_is_symbol_function(self, name)) return nullptr;
  return first_layer_with(self, name);
}

// ---- Names -------------------------------------------------------------------

node_ptr SymbTable_get_symbol_from_str(const SymbTable* self, const char* symbol_str) {
  // The whole string becomes one atom under an empty context: a text such as a.b is not split at
  // the dot and so does not give the nested name for b inside a.
  return top_level_name(self, UStringMgr_find_string(self->strings, symbol_str));
}

node_ptr SymbTable_get_fresh_symbol_name(const SymbTable* self, const char* tpl) {
  const char* prefix = tpl != nullptr ? tpl : "__fresh_var_";
  // Sixteen extra characters hold the decimal form of an int with its sign, at most 11, and the
  // terminator.
  const std::size_t size = std::strlen(prefix) + 16;
  std::vector<char> buf(size);
  // With prefix t_ and the counter at 7, a declared t_7 is skipped and t_8 returned. The name is
  // not declared here, yet the next call cannot return it again in ordinary use, because the
  // counter has already moved past it.
  for (;;) {
    const int c = std::snprintf(buf.data(), size, "%s%d", prefix,
                                next_fresh_symbol_number(self->environment));
    SNPRINTF_CHECK(c, size);
    node_ptr name = SymbTable_get_symbol_from_str(self, buf.data());
    if (!SymbTable_is_symbol_declared(self, name)) return name;
  }
}

node_ptr SymbTable_get_determinization_var_name(SymbTable_ptr self) {
  // The prefix takes 6 characters and the terminator 1, which leaves room for 9 digits.
  char buf[16];
  for (;;) {
    const int c = std::snprintf(buf, sizeof(buf), "%s%lu", "__det_",
                                static_cast<unsigned long>(self->det_counter));
    SNPRINTF_CHECK(c, sizeof(buf));
    // Stepped before the name is tested, so a name already declared is not tried again. This
    // counter belongs to the table, unlike the one for fresh symbols, which the environment holds.
    ++self->det_counter;
    node_ptr name = NodeMgr_find_node(self->nodemgr, DOT, Nil, sym_intern(self->environment, buf));
    if (!SymbTable_is_symbol_declared(self, name)) return name;
  }
}

ResolveSymbol_ptr SymbTable_get_resolver(SymbTable_ptr self) {
  return self->resolver;
}

// The outcome is left in the table's single resolver, which is then returned. Read what is needed
// before resolving another symbol through the same table, as that call works on the same object.
ResolveSymbol_ptr SymbTable_resolve_symbol(SymbTable_ptr self, node_ptr expr, node_ptr context) {
  ResolveSymbol_resolve(self->resolver, self, expr, context);
  return self->resolver;
}

// ---- Types and categories ------------------------------------------------------

SymbType_ptr SymbTable_get_symbol_type(const SymbTable* self, node_ptr name) {
  auto st = const_cast<SymbTable_ptr>(self);
  // Variables, arrays and functions carry their type. Other symbols are replaced by what they
  // stand for and looked at again: a define whose expansion is the variable x ends with the
  // declared type of x. An undeclared name gives null.
  for (;;) {
    if (SymbTable_is_symbol_var(self, name)) return SymbTable_get_var_type(self, name);
    if (SymbTable_is_symbol_variable_array(self, name))
      return SymbTable_get_variable_array_type(self, name);
    if (SymbTable_is_symbol_function(self, name)) return SymbTable_get_function_type(self, name);
    node_ptr repl;
    if (SymbTable_is_symbol_define(self, name) || SymbTable_is_symbol_parameter(self, name) ||
        SymbTable_is_symbol_constant(self, name))
      repl = Compile_FlattenSexpExpandDefine(st, name, Nil);
    else if (SymbTable_is_symbol_array_define(self, name))
      repl = SymbTable_get_array_define_flatten_body(self, name);
    else
      return nullptr;
    // An expression that is not a symbol is left to the type checker. Constants go there too: they
    // have no stored type, and another turn of the loop would merely expand them again.
    if (!SymbTable_is_symbol_declared(self, repl) || SymbTable_is_symbol_constant(self, repl))
      return TypeChecker_get_expression_type(self->type_checker, repl, Nil);
    name = repl;
  }
}

SymbCategory SymbTable_get_symbol_category(const SymbTable* self, node_ptr name) {
  auto st = const_cast<SymbTable_ptr>(self);
  auto memo = st->category_memo.find(name);
  if (memo != st->category_memo.end() && memo->second != SYMBOL_INVALID)
    return static_cast<SymbCategory>(memo->second);
  int c;
  // The first matching kind wins. Defines and array defines do not get a category of their own but
  // the one computed from their flattened body, so a define over a state and an input variable is
  // reported as a state input define.
  if (SymbTable_is_symbol_constant(self, name))
    c = SYMBOL_CONSTANT;
  else if (SymbTable_is_symbol_frozen_var(self, name))
    c = SYMBOL_FROZEN_VAR;
  else if (SymbTable_is_symbol_state_var(self, name))
    c = SYMBOL_STATE_VAR;
  else if (SymbTable_is_symbol_input_var(self, name))
    c = SYMBOL_INPUT_VAR;
  else if (SymbTable_is_symbol_define(self, name))
    c = expression_category(st, SymbTable_get_define_flatten_body(self, name));
  else if (SymbTable_is_symbol_function(self, name))
    c = SYMBOL_FUNCTION;
  else if (SymbTable_is_symbol_parameter(self, name))
    c = SYMBOL_PARAMETER;
  else if (SymbTable_is_symbol_variable_array(self, name))
    c = SYMBOL_VARIABLE_ARRAY;
  else if (SymbTable_is_symbol_array_define(self, name))
    c = expression_category(st, SymbTable_get_array_define_flatten_body(self, name));
  else if (name != Nil && node_get_type(name) == ARRAY)
    c = SymbTable_get_symbol_category(self, car(name));
  else
    c = SYMBOL_INVALID;
  // Invalid is stored as well, but the test at the top passes over it, so a name that is declared
  // later is classified properly on the next request.
  st->category_memo[name] = c;
  return static_cast<SymbCategory>(c);
}

const char* SymbTable_sprint_category(SymbCategory category) {
  // The position in this table is the numeric value of the category, 0 to 16, so the order must
  // follow the enumeration. A new category needs an entry here and a higher limit in the check
  // below.
  static const char* const names[] = {
      "invalid",        "constant",          "frozen variable",   "state variable",
      "input variable", "state define",      "input define",      "state input define",
      "next define",    "state next define", "input next define", "state input next define",
      "define",         "function",          "parameter",         "array define",
      "variable array"};
  const int c = static_cast<int>(category);
  if (c < 0 || c > 16) error_unreachable_code();
  return names[c];
}

// Builds a new set on each call. Tags are stored as integers cast to nodes, so variables and
// functions sharing a tag contribute one member.
Set_t SymbTable_get_type_tags(const SymbTable* self) {
  Set_t res = Set_MakeEmpty();
  SymbTableIter iter;
  SYMB_TABLE_FOREACH(self, iter, STT_VAR | STT_FUNCTION) {
    SymbType_ptr t = SymbTable_get_symbol_type(self, SymbTable_iter_get_symbol(self, &iter));
    res = Set_AddMember(res, NODE_FROM_INT(SymbType_get_tag(t)));
  }
  return res;
}

// ---- Non-continuous variables and contents ---------------------------------------

void SymbTable_mark_var_as_non_continuous(SymbTable_ptr self, node_ptr var) {
  // Set operations return the set to use from then on, so the result has to be assigned back.
  self->non_continuous_vars = Set_AddMember(self->non_continuous_vars, var);
  // One trigger serves every marked variable.
  if (!self->non_continuous_trigger) {
    SymbCache_add_trigger(self->cache, unmark_removed_non_continuous, ST_TRIGGER_SYMBOL_REMOVE,
                          nullptr, false);
    self->non_continuous_trigger = true;
  }
}
bool SymbTable_is_var_non_continuous(const SymbTable* self, node_ptr var) {
  return Set_IsMember(self->non_continuous_vars, var);
}
void SymbTable_unmark_non_continuous_var(SymbTable_ptr self, node_ptr var) {
  self->non_continuous_vars = Set_RemoveMember(self->non_continuous_vars, var);
}
// The trigger stays registered and its flag stays set, so marking a variable later does not add a
// second trigger. The new empty set keeps the field valid for that trigger and for the membership
// test.
void SymbTable_unmark_all_non_continuous_vars(SymbTable_ptr self) {
  Set_ReleaseSet(self->non_continuous_vars);
  self->non_continuous_vars = Set_MakeEmpty();
}

bool SymbTable_contains_infinite_precision_variables(const SymbTable* self) {
  // A single function is enough for a positive answer, even when every variable has a finite type.
  return SymbCache_get_functions_num(self->cache) > 0 ||
         SymbCache_get_infinite_precision_vars_num(self->cache) > 0;
}
bool SymbTable_contains_continuous_variables(const SymbTable* self) {
  return SymbCache_get_continuous_vars_num(self->cache) > 0;
}
bool SymbTable_contains_enum_variables(const SymbTable* self) {
  return SymbCache_get_enum_vars_num(self->cache) > 0;
}
bool SymbTable_contains_array_variables(const SymbTable* self) {
  return SymbCache_get_variable_arrays_num(self->cache) > 0;
}
bool SymbTable_contains_functions(const SymbTable* self) {
  return SymbCache_get_functions_num(self->cache) > 0;
}
bool SymbTable_contains_clock_variables(const SymbTable* self) {
  SymbTableIter iter;
  // There is no counter consulted for clocks or, below, for words, so these two tests iterate over
  // the variables and stop at the first match. Their cost grows with the table, unlike the tests
  // above.
  SYMB_TABLE_FOREACH(self, iter, STT_VAR) {
    if (SymbType_is_clock(SymbTable_get_var_type(self, SymbTable_iter_get_symbol(self, &iter))))
      return true;
  }
  return false;
}
bool SymbTable_contains_word_variables(const SymbTable* self) {
  SymbTableIter iter;
  SYMB_TABLE_FOREACH(self, iter, STT_VAR) {
    if (SymbType_is_word(SymbTable_get_var_type(self, SymbTable_iter_get_symbol(self, &iter))))
      return true;
  }
  return false;
}

// ---- Array variables ----------------------------------------------------------

bool SymbTable_is_symbol_array_var_element(const SymbTable* self, node_ptr name) {
  // Peels indices from the outside in: for a[1][5] it asks first whether a[1] is a variable array,
  // and goes on to a with index 1 only if it is not. The first array found decides. An index that
  // is not a literal number or unsigned word gives false, so a[i] is not an element.
  while (name != Nil && node_get_type(name) == ARRAY) {
    node_ptr index = cdr(name);
    if (index == Nil) return false;
    const int itype = node_get_type(index);
    if (itype != NUMBER && itype != NUMBER_UNSIGNED_WORD) return false;
    node_ptr array = car(name);
    if (SymbTable_is_symbol_variable_array(self, array)) {
      SymbType_ptr t = SymbTable_get_variable_array_type(self, array);
      // An integer index must lie within the inclusive bounds: for 1..3, index 3 is accepted and 4
      // is not. A word index is compared by width alone, since an address of the right width, say
      // 4 bits for a 4-bit address type, cannot exceed the range.
      if (itype == NUMBER) {
        if (!SymbType_is_array(t)) return false;
        const int i = node_get_int(index);
        return SymbType_get_array_lower_bound(t) <= i && i <= SymbType_get_array_upper_bound(t);
      }
      return SymbType_is_wordarray(t) &&
             SymbType_get_wordarray_awidth(t) ==
                 WordNumber_get_width(static_cast<WordNumber_ptr>(index->left.wntype));
    }
    name = array;
  }
  return false;
}

node_ptr SymbTable_get_var_array_from_element(const SymbTable* self, node_ptr name) {
  node_ptr res = Nil;
  // Does not stop at the first array, so the outermost one wins: for a[1][2] the result is first
  // a[1], if that is a variable array, and then a. Indices are not checked, and Nil means that no
  // enclosing array was found.
  while (name != Nil && node_get_type(name) == ARRAY) {
    name = car(name);
    if (SymbTable_is_symbol_variable_array(self, name)) res = name;
  }
  return res;
}

node_ptr SymbTable_get_array_lower_bound_variable(const SymbTable* self, node_ptr name) {
  return bound_variable(self, name, false);
}
node_ptr SymbTable_get_array_upper_bound_variable(const SymbTable* self, node_ptr name) {
  return bound_variable(self, name, true);
}
// The kind of an array is read off the variable at its lower bound, reached through all nested
// dimensions. One element can speak for the rest only as long as an array's elements are all of
// one kind. The test for an array comes first, as a plain state variable would otherwise pass.
bool SymbTable_is_symbol_state_var_array(const SymbTable* self, node_ptr name) {
  return SymbTable_is_symbol_variable_array(self, name) &&
         SymbTable_is_symbol_state_var(self, SymbTable_get_array_lower_bound_variable(self, name));
}
bool SymbTable_is_symbol_frozen_var_array(const SymbTable* self, node_ptr name) {
  return SymbTable_is_symbol_variable_array(self, name) &&
         SymbTable_is_symbol_frozen_var(self, SymbTable_get_array_lower_bound_variable(self, name));
}
bool SymbTable_is_symbol_input_var_array(const SymbTable* self, node_ptr name) {
  return SymbTable_is_symbol_variable_array(self, name) &&
         SymbTable_is_symbol_input_var(self, SymbTable_get_array_lower_bound_variable(self, name));
}
