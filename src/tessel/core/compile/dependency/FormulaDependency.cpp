// The master dependency walker and the memo its walkers share. The master
// dispatches each node to the first registered walker that covers it and
// answers repeated questions from the symbol table's memo "fdh"; it also
// knows what each kind of declared name contributes (variables by the
// filter, define bodies memoised under the define's own key with an
// in-progress marker to catch circular definitions, variable arrays by
// their elements).
#include "tessel/core/compile/dependency/FormulaDependency.h"

#include "tessel/core/compile/DefineOrder.h"

#include "tessel/core/utils/TesselEnv.h"
#include "tessel/core/utils/TesselEnvServices.h"
#include "tessel/core/compile/dependency/DependencyBase.h"
#include "tessel/core/compile/dependency/dependency.h"
#include "tessel/core/compile/symb_table/SymbTable.h"
#include "tessel/core/node/NodeType.h"
#include "tessel/core/compile/symb_table/SymbType.h"
#include "tessel/core/node/NodeMgr.h"
#include "tessel/core/node/printers/MasterPrinter.h"
#include "tessel/core/utils/parser_lineno.h"
#include "tessel/core/utils/ErrorMgr.h"
#include "tessel/core/utils/StreamMgr.h"
#include "tessel/core/utils/WordNumberMgr.h"
#include "tessel/core/compile/ExprMgr.h"

#include <cstdint>

namespace {

// Tells apart the memo values that hold no set reference: null and the two sentinels. Anything
// that releases a stored value has to test this first, because a sentinel must not reach
// Set_ReleaseSet.
bool is_marker(Set_t value) {
  return value == nullptr || value == DEPENDENCY_IN_PROGRESS || value == DEPENDENCY_EMPTY_SET;
}

// Frees one memo entry: its heap key and the memo's reference to its set.
enum st_retval free_memo_entry(void* key, void* value, void*) {
  // The key was allocated by formula_dependency_insert_hash and belongs to the entry, so it goes
  // with it. ST_DELETE then makes the table drop the entry itself.
  Tuple5_destroy(static_cast<Tuple5_ptr>(key));
  Set_t set = static_cast<Set_t>(value);
  if (!is_marker(set)) Set_ReleaseSet(set);
  return ST_DELETE;
}

// Hash of a memo key. Each of the five words is mixed on its own before they
// are combined: the memo holds one key per (expression, context) pair, and
// a plain shifted sum of the addresses (as Tuple5_hash computes) maps the
// keys of one expression under many instance contexts, whose nodes lie on
// arithmetic ladders of addresses, to few buckets of a table whose sizes
// are 127 * 2^k, so the chains grow with the model.
int memo_key_hash(const void* key, int size) {
  const Tuple5* t = static_cast<const Tuple5*>(key);
  std::uint64_t h = 0x27D4EB2F165667C5ULL;
  for (void* w : {t->first, t->second, t->third, t->forth, t->fifth}) {
    std::uint64_t k = static_cast<std::uint64_t>(reinterpret_cast<std::uintptr_t>(w));
    k *= 0x9E3779B97F4A7C15ULL;
    // A multiplication carries bits only upwards, so the high half is folded back into the low
    // half. Otherwise words differing only in their high bits would keep equal low bits.
    k ^= k >> 32;
    // Multiplying after each word makes the position count: the same two nodes swapped between
    // formula and context give different hashes in general.
    h = (h ^ k) * 0xBF58476D1CE4E5B9ULL;
    h ^= h >> 29;
  }
  // The remainder is taken on the unsigned value, so the bucket lies in 0 to size - 1 and cannot
  // turn negative through the cast.
  return static_cast<int>(h % static_cast<std::uint64_t>(size));
}

// Packs an integer into a pointer-sized key word. The result is only compared and hashed, never
// dereferenced, and negative times stay distinct because the value is widened with its sign.
void* int_key(int i) {
  return reinterpret_cast<void*>(static_cast<std::intptr_t>(i));
}

// A variable as returned: with its time when the flag asks for it; NEXT
// applies to state and frozen variables only.
node_ptr timed_name(SymbTable_ptr st, node_ptr name, bool preserve_time, int time,
                    bool next_applies) {
  if (!preserve_time) return name;
  TesselEnv_ptr env = SymbTable_get_environment(st);
  ExprMgr_ptr em = TesselEnv_exprs(env);
  NodeMgr_ptr nodes = TesselEnv_nodes(env);
  // The NEXT marker is tested before the range check on time. Inputs and parameters that are
  // neither state nor frozen come back bare here. Without an expression manager the NEXT node is
  // built directly.
  if (time == DEPENDENCY_TIME_NEXT) {
    if (!next_applies) return name;
    return em != nullptr ? ExprMgr_next(em, name, st) : NodeMgr_find_node(nodes, NEXT, name, Nil);
  }
  // Time 3 on x yields x at time 3, built as ATTIME over x and the number 3 when there is no
  // expression manager. A negative time other than NEXT falls through to the bare name.
  if (time >= 0) {
    if (em != nullptr) return ExprMgr_attime(em, name, time, st);
    return NodeMgr_find_node(nodes, ATTIME, name,
                             NodeMgr_find_node(nodes, NUMBER, NODE_FROM_INT(time), Nil));
  }
  return name;
}

// The dependencies of defines in the memo, under one filter and time. A
// define is entered as the walk of its body would start: marked in progress
// and pushed on the error manager's "in definition of" stack.
class DefineDependencies : public DefineOrder {
public:
  // Lives for one call of define_dependencies and borrows all its pointers. Filter, flag and time
  // are fixed for its lifetime, so each define met in the run is looked up under the same three
  // key words.
  DefineDependencies(FormulaDependency_ptr self, SymbTable_ptr st, int filter, bool preserve_time,
                     int time, hash_ptr memo)
      : self_(self), st_(st), filter_(filter), preserve_time_(preserve_time), time_(time),
        memo_(memo),
        errors_(ERROR_MGR(TesselEnv_get_value(SymbTable_get_environment(st), ENV_ERROR_MANAGER))) {}

  State state(node_ptr name) override {
    Tuple5 key;
    Set_t stored = lookup(name, key);
    if (stored == nullptr) return State::todo;
    return stored == DEPENDENCY_IN_PROGRESS ? State::in_progress : State::done;
  }
  // Sets up two things, the marker and the stack entry. Both must be undone together, by compute
  // on success or by abandon on failure.
  void enter(node_ptr name) override {
    Tuple5 key;
    make_key(name, key);
    formula_dependency_insert_hash(memo_, &key, DEPENDENCY_IN_PROGRESS);
    ErrorMgr_io_atom_push(errors_, name);
  }
  // The body is walked in the define's own context, not in that of whoever asked. While this runs
  // the marker is still in the memo, so meeting the same define again is recognised as circular.
  void compute(node_ptr name) override {
    Set_t result = formula_dependency_get_dependencies(
        self_, st_, SymbTable_get_define_body(st_, name), SymbTable_get_define_context(st_, name),
        filter_, preserve_time_, time_, memo_);
    // Reached only if the walk of the body returned. If it throws, the stack entry and the marker
    // are both still there for abandon to take away.
    ErrorMgr_io_atom_pop(errors_);
    if (filter_ & VFT_DEFINE) result = Set_AddMember(result, name);
    Tuple5 key;
    make_key(name, key);
    // Overwrites the marker with the result. The memo takes its own reference, which is why the
    // local one is released right after.
    formula_dependency_close_define_hash(memo_, &key, result);
    Set_ReleaseSet(result);
  }
  // The in-progress marker is taken out again, so that a later question on
  // the same define reports the real error, not a circular definition. The
  // located error path prints (and empties) the stack of definitions; other
  // errors leave it as it was, with this define on top.
  void abandon(node_ptr name) override {
    Tuple5 key;
    make_key(name, key);
    void* k = &key;
    void* v = nullptr;
    // st_delete redirects k from the local key to the heap key of the entry, so only a successful
    // delete may destroy it. The value is not released, which fits an entry still holding the
    // marker.
    if (st_delete(memo_, &k, &v)) Tuple5_destroy(static_cast<Tuple5_ptr>(k));
    if (!ErrorMgr_io_atom_is_empty(errors_) && ErrorMgr_io_atom_head(errors_) == name)
      ErrorMgr_io_atom_pop(errors_);
  }

  // The context is Nil because a define's context comes from the symbol table. Questions from
  // different contexts therefore share one entry, while another filter, flag or time gets its own.
  void make_key(node_ptr name, Tuple5& key) const {
    formula_dependency_mk_hash_key(name, Nil, filter_, preserve_time_, time_, &key);
  }
  Set_t lookup(node_ptr name, Tuple5& key) const {
    make_key(name, key);
    return formula_dependency_lookup_hash(memo_, &key);
  }

private:
  FormulaDependency_ptr self_;
  SymbTable_ptr st_;
  int filter_;
  bool preserve_time_;
  int time_;
  hash_ptr memo_;
  ErrorMgr_ptr errors_;
};

Set_t define_dependencies(FormulaDependency_ptr self, SymbTable_ptr st, node_ptr name, int filter,
                          bool preserve_time, int time, hash_ptr memo) {
  DefineDependencies defines(self, st, filter, preserve_time, time, memo);
  Tuple5 key;
  Set_t stored = defines.lookup(name, key);
  // The marker here means the question came from inside the walk of this define's own body. The
  // call does not return, so the marker never gets as far as Set_Copy below.
  if (stored == DEPENDENCY_IN_PROGRESS) formula_dependency_report_circular(st, name);
  if (stored == nullptr) {
    DefineOrder_run(defines, st, name);
    stored = defines.lookup(name, key);
  }
  // The empty-set marker is not a real set and must be turned into one before it leaves the memo.
  // Otherwise the caller receives a reference of its own and has to release it.
  if (stored == nullptr || stored == DEPENDENCY_EMPTY_SET) return Set_MakeEmpty();
  return Set_Copy(stored);
}

// The element names of a variable array, in index order.
Set_t variable_array_dependencies(FormulaDependency_ptr self, SymbTable_ptr st, node_ptr name,
                                  int filter, bool preserve_time, int time, hash_ptr memo) {
  TesselEnv_ptr env = SymbTable_get_environment(st);
  NodeMgr_ptr nodes = TesselEnv_nodes(env);
  SymbType_ptr type = SymbTable_get_variable_array_type(st, name);
  Set_t result = Set_MakeEmpty();
  // Each element is resolved as a declared name in its own right, so the filter and time apply per
  // element. The call goes back into the function that led here, this time with the ARRAY node
  // instead of the array's name.
  auto add_element = [&](node_ptr index) {
    node_ptr element = NodeMgr_find_node(nodes, ARRAY, name, index);
    Set_t deps = formula_dependency_get_definition_dependencies(self, st, element, filter,
                                                                preserve_time, time, memo);
    result = Set_Union(result, deps);
    Set_ReleaseSet(deps);
  };
  if (SymbType_is_wordarray(type)) {
    WordNumberMgr_ptr words = TesselEnv_words(env);
    const int width = SymbType_get_wordarray_awidth(type);
    // Shifting a 64-bit value by 64 or more is undefined, hence the separate case. An address
    // width of 3 gives 8 elements, with indices 0 to 7, and each further bit doubles the work.
    const std::uint64_t count = width >= 64 ? UINT64_MAX : (std::uint64_t(1) << width);
    for (std::uint64_t i = 0; i < count; ++i)
      add_element(NodeMgr_find_node(
          nodes, NUMBER_UNSIGNED_WORD,
          reinterpret_cast<node_ptr>(WordNumberMgr_integer_to_word_number(words, i, width)), Nil));
  } else {
    // Both bounds are included and may be negative: -1 to 2 gives four elements. If low is above
    // high, the result is the empty set.
    const int low = SymbType_get_array_lower_bound(type);
    const int high = SymbType_get_array_upper_bound(type);
    for (int i = low; i <= high; ++i)
      add_element(NodeMgr_find_node(nodes, NUMBER, NODE_FROM_INT(i), Nil));
  }
  return result;
}

} // namespace

// Callers rely on this not returning: they go on to treat the stored value as a real set, which
// the in-progress marker is not.
[[noreturn]] void formula_dependency_report_circular(SymbTable_ptr st, node_ptr name) {
  TesselEnv_ptr env = SymbTable_get_environment(st);
  ErrorMgr_error_circular(TesselEnv_errors(env), name);
}

// ---- The master -----------------------------------------------------------------

FormulaDependency::FormulaDependency(TesselEnv_ptr env) : MasterNodeWalker(env) {}

FormulaDependency::~FormulaDependency() = default;

// Hands back a new master on the same environment, without adding any walkers here.
MasterNodeWalker_ptr FormulaDependency::make_empty() const {
  return new FormulaDependency(environment);
}

FormulaDependency_ptr FormulaDependency_create(TesselEnv_ptr env) {
  return new FormulaDependency(env);
}

void FormulaDependency_destroy(FormulaDependency_ptr self) {
  delete self;
}

Set_t FormulaDependency_get_dependencies(FormulaDependency_ptr self, SymbTable_ptr st,
                                         node_ptr formula, node_ptr context) {
  return FormulaDependency_get_dependencies_by_type(self, st, formula, context, VFT_CNIF, false);
}

Set_t FormulaDependency_get_dependencies_by_type(FormulaDependency_ptr self, SymbTable_ptr st,
                                                 node_ptr formula, node_ptr context, int filter,
                                                 bool preserve_time) {
  // Nil has to be answered before the next line, which reads the line number out of the node.
  if (formula == Nil) return Set_MakeEmpty();
  ParserLineScope line(node_get_lineno(formula));
  return formula_dependency_get_dependencies(self, st, formula, context, filter, preserve_time,
                                             DEPENDENCY_TIME_NONE,
                                             formula_dependency_get_hash(self, st));
}

Set_t FormulaDependency_formulae_get_dependencies(FormulaDependency_ptr self, SymbTable_ptr st,
                                                  node_ptr formula1, node_ptr formula2,
                                                  node_ptr formula3) {
  return FormulaDependency_formulae_get_dependencies_by_type(self, st, formula1, formula2, formula3,
                                                             VFT_CNIF, false);
}

// A Nil formula contributes the empty set, so callers with fewer than three formulas can pass Nil
// for the rest. All three are asked in the Nil context, and their sets are joined in argument
// order.
Set_t FormulaDependency_formulae_get_dependencies_by_type(FormulaDependency_ptr self,
                                                          SymbTable_ptr st, node_ptr formula1,
                                                          node_ptr formula2, node_ptr formula3,
                                                          int filter, bool preserve_time) {
  Set_t result = Set_MakeEmpty();
  for (node_ptr f : {formula1, formula2, formula3}) {
    Set_t part =
        FormulaDependency_get_dependencies_by_type(self, st, f, Nil, filter, preserve_time);
    result = Set_Union(result, part);
    Set_ReleaseSet(part);
  }
  return result;
}

// Empties the memo completely instead of trimming it: with a limit of 1000, 1000 entries stay and
// 1001 are all dropped. Call it only between walks, since it would also remove in-progress markers
// and with them the detection of circular defines. Sets already returned hold their own references
// and stay valid.
void FormulaDependency_bound_memo(FormulaDependency_ptr self, SymbTable_ptr st, std::size_t most) {
  hash_ptr memo = formula_dependency_get_hash(self, st);
  if (static_cast<std::size_t>(st_count(memo)) > most)
    clear_assoc_and_free_entries(memo, free_memo_entry);
}

// The memo belongs to the symbol table and is found by name, so masters working on the same table
// share their answers. free_memo_entry is passed along because the entries own heap keys and set
// references.
hash_ptr formula_dependency_get_hash(FormulaDependency_ptr, SymbTable_ptr st) {
  return SymbTable_get_handled_hash_ptr(st, DEPENDENCY_HASH_NAME, Tuple5_compare, memo_key_hash,
                                        free_memo_entry, nullptr,
                                        SymbTable_clear_handled_remove_action_hash, nullptr);
}

Set_t formula_dependency_get_dependencies(FormulaDependency_ptr self, SymbTable_ptr st,
                                          node_ptr formula, node_ptr context, int filter,
                                          bool preserve_time, int time, hash_ptr memo) {
  // Registration order decides when ranges overlap, as the first walker that accepts the node
  // answers alone.
  for (NodeWalker_ptr w : self->walkers) {
    if (!NodeWalker_can_handle(w, formula)) continue;
    Tuple5 key;
    formula_dependency_mk_hash_key(formula, context, filter, preserve_time, time, &key);
    Set_t stored = formula_dependency_lookup_hash(memo, &key);
    if (stored == DEPENDENCY_EMPTY_SET) return Set_MakeEmpty();
    // Define entries use the Nil context, so a define's name asked for directly with Nil can meet
    // its own marker here.
    if (stored == DEPENDENCY_IN_PROGRESS) formula_dependency_report_circular(st, formula);
    if (stored != nullptr) return Set_Copy(stored);
    // The master does not store the answer. That is left to the walker, as the PSL walker does
    // under this same key before it returns.
    return DependencyBase_get_dependencies(DEPENDENCY_BASE(w), st, formula, context, filter,
                                           preserve_time, time, memo);
  }
  // A node that no walker covers counts as having no dependencies and raises no error.
  return Set_MakeEmpty();
}

Set_t formula_dependency_get_definition_dependencies(FormulaDependency_ptr self, SymbTable_ptr st,
                                                     node_ptr name, int filter, bool preserve_time,
                                                     int time, hash_ptr memo) {
  if (SymbTable_is_symbol_var(st, name) || SymbTable_is_symbol_parameter(st, name)) {
    const bool input = SymbTable_is_symbol_input_var(st, name);
    const bool state = SymbTable_is_symbol_state_var(st, name);
    const bool frozen = SymbTable_is_symbol_frozen_var(st, name);
    const bool param = SymbTable_is_symbol_parameter(st, name);
    // A parameter is returned whatever the filter says, while variables need the bit of their
    // kind. With only VFT_CURRENT set, a plain input yields the empty set.
    if ((input && (filter & VFT_INPUT)) || (state && (filter & VFT_CURRENT)) ||
        (frozen && (filter & VFT_FROZEN)) || param)
      return Set_MakeSingleton(timed_name(st, name, preserve_time, time, state || frozen));
    return Set_MakeEmpty();
  }
  if (SymbTable_is_symbol_function(st, name))
    return (filter & VFT_FUNCTION) ? Set_MakeSingleton(name) : Set_MakeEmpty();
  if (SymbTable_is_symbol_define(st, name))
    return define_dependencies(self, st, name, filter, preserve_time, time, memo);
  // Unlike a define, an array define gets no marker and no entry under its own name here. Only its
  // body goes through the master, and the name is added afterwards if the filter asks for defines.
  if (SymbTable_is_symbol_array_define(st, name)) {
    Set_t result = formula_dependency_get_dependencies(
        self, st, SymbTable_get_array_define_body(st, name),
        SymbTable_get_array_define_context(st, name), filter, preserve_time, time, memo);
    if (filter & VFT_DEFINE) result = Set_AddMember(result, name);
    return result;
  }
  if (SymbTable_is_symbol_variable_array(st, name))
    return variable_array_dependencies(self, st, name, filter, preserve_time, time, memo);
  // Guards the type read against Nil. Constants count only as ATOM, DOT or CONTEXT nodes; a
  // constant of another type falls through to the undefined symbol error.
  const int type = name != Nil ? node_get_type(name) : 0;
  if (SymbTable_is_symbol_constant(st, name) && (type == ATOM || type == DOT || type == CONTEXT))
    return (filter & VFT_CONSTS) ? Set_MakeSingleton(name) : Set_MakeEmpty();

  // Reached when no kind of declaration matched. Nothing is returned after the exit call, so it
  // must not come back.
  TesselEnv_ptr env = SymbTable_get_environment(st);
  StreamMgr_ptr streams = TesselEnv_streams(env);
  MasterPrinter_ptr printer = TesselEnv_wff_printer(env);
  StreamMgr_nprint_error(streams, printer, "Undefined symbol \"%N\"\n", name);
  ErrorMgr_tessel_exit(TesselEnv_errors(env), 1);
}

// ---- Memo operations ------------------------------------------------------------

void formula_dependency_mk_hash_key(node_ptr formula, node_ptr context, int filter,
                                    bool preserve_time, int time, Tuple5_ptr key) {
  Tuple5_init(key, formula, context, int_key(filter), int_key(preserve_time ? 1 : 0),
              int_key(time));
  Tuple5_freeze(key);
}

// Null means there is no entry; otherwise the result may be a marker or a set. A set is only lent
// by the memo, so callers have to copy it before handing it on.
Set_t formula_dependency_lookup_hash(hash_ptr memo, Tuple5_ptr key) {
  void* value = nullptr;
  if (st_lookup(memo, key, &value)) return static_cast<Set_t>(value);
  return nullptr;
}

namespace {

void* stored_value(Set_t value) {
  // The markers must be caught before Set_IsEmpty, which expects a real set. An empty result is
  // stored as its own marker, so a computed empty answer stays distinct from a missing entry.
  if (value == DEPENDENCY_IN_PROGRESS || value == DEPENDENCY_EMPTY_SET) return value;
  if (Set_IsEmpty(value)) return DEPENDENCY_EMPTY_SET;
  return Set_Copy(Set_Freeze(value));
}

} // namespace

void formula_dependency_insert_hash(hash_ptr memo, Tuple5_ptr key, Set_t value) {
  // Callers build their keys on the stack, so the table needs a heap copy that outlives them.
  Tuple5_ptr heap_key =
      Tuple5_create(Tuple5_get_first(key), Tuple5_get_second(key), Tuple5_get_third(key),
                    Tuple5_get_forth(key), Tuple5_get_fifth(key));
  Tuple5_freeze(heap_key);
  void* old = nullptr;
  if (st_lookup(memo, key, &old)) {
    // Replacing an entry keeps its heap key.
    formula_dependency_close_define_hash(memo, key, value);
    Tuple5_destroy(heap_key);
    return;
  }
  // From here the table owns the heap key and the reference taken by stored_value. free_memo_entry
  // gives both back.
  st_insert(memo, heap_key, stored_value(value));
}

void formula_dependency_close_define_hash(hash_ptr memo, Tuple5_ptr key, Set_t value) {
  void* slot = nullptr;
  // Insert and close call each other, but only once: insert comes here when the key exists, and
  // this goes to insert when it does not.
  if (!st_find(memo, key, &slot)) {
    formula_dependency_insert_hash(memo, key, value);
    return;
  }
  void** value_slot = static_cast<void**>(slot);
  Set_t old = static_cast<Set_t>(*value_slot);
  *value_slot = stored_value(value);
  // The old set is released only after the new value is stored. If both are the same set,
  // releasing first could drop its last reference before the copy is taken.
  if (!is_marker(old)) Set_ReleaseSet(old);
}
