// The representation of traces: building the language and its sections,
// frames, lookups of symbols, loopback tests, and the tables of sections
// and categories. The public operations are in Trace.cpp.
#include "tessel/core/trace/Trace_private.h"

#include "tessel/core/compile/symb_table/SymbLayer.h"
#include "tessel/core/compile/symb_table/SymbTable.h"
#include "tessel/core/compile/symb_table/SymbType.h"
#include "tessel/core/compile/type_checking/TypeChecker.h"
#include "tessel/core/node/NodeMgr.h"
#include "tessel/core/node/NodeType.h"
#include "tessel/core/node/printers/MasterPrinter.h"
#include "tessel/core/opt/opt.h"
#include "tessel/core/set/Set.h"
#include "tessel/core/utils/ErrorMgr.h"
#include "tessel/core/utils/Logger.h"
#include "tessel/core/utils/StreamMgr.h"
#include "tessel/core/utils/TesselEnvServices.h"
#include "tessel/core/utils/error_stops.h"

#include <algorithm>
#include <cstdlib>

namespace {

// Sets up, indexes and tears down the storage of a trace. trace_init filters the given symbols
// into the language, then numbers them by section; frames size their value arrays from the
// resulting counts, so the sections must be built before a frame is made. A value is found by its
// section and its index there, and the lookups translate between that pair and the symbol.
// Loopback tests compare whole state arrays of frames, and trace_deinit releases the frames, lists
// and any symbol table copy.
bool verbose_ge(TesselEnv_ptr env, int level) {
  return opt_verbose_level_ge(TesselEnv_options(env), level);
}

// The printer's buffer is released with free, so its text is copied into a string first.
std::string printed(TesselEnv_ptr env, node_ptr n) {
  char* s = sprint_node(TesselEnv_wff_printer(env), n);
  std::string r = s;
  std::free(s);
  return r;
}

// The section arrays, counts and the three maps, from the language.
void trace_build_sections(Trace_ptr self, SymbTable_ptr given) {
  for (int s = 0; s < TRACE_SECTIONS; ++s) {
    self->counts[s] = 0;
    self->section_symbols[s].clear();
  }
  self->sections_of.clear();
  self->index_of.clear();
  self->layer_of.clear();
  for (ListIter_ptr i = NodeList_get_first_iter(self->symbols); !ListIter_is_end(i);
       i = ListIter_get_next(i)) {
    node_ptr sym = NodeList_get_elem_at(self->symbols, i);
    const int category = SymbTable_get_symbol_category(given, sym);
    // Functions stay in the symbols list but get no section, index or layer.
    // trace_symbol_fwd_lookup therefore fails for them, and trace_category_to_section, which has
    // no case for them, is not reached.
    if (category == SYMBOL_FUNCTION) continue;
    const int section = trace_category_to_section(category);
    self->sections_of[sym] = section;
    // The index is the symbol's place in section_symbols, because the count grows with each push.
    // The third state variable gets index 2 and leaves the count at 3. trace_symbol_bwd_lookup
    // relies on this match.
    self->index_of[sym] = self->counts[section]++;
    self->section_symbols[section].push_back(sym);
    SymbLayer_ptr layer = SymbTable_symbol_get_layer(given, sym);
    self->layer_of[sym] = layer != nullptr ? SymbLayer_get_name(layer) : "";
  }

  TesselEnv_ptr env = self->environment;
  if (!verbose_ge(env, 4)) return;
  Logger_ptr log = TesselEnv_logger(env);
  // Indexed by section, so the order must follow the section numbers; slot 0 is a filler that the
  // loop below skips. Each label is a format string taking the count.
  static const char* const labels[TRACE_SECTIONS] = {"",
                                                     "frozen variables [ %d ] : ",
                                                     "state variables: [ %d ] : ",
                                                     "input variables: [ %d ] : ",
                                                     "state defines:  [ %d ] : ",
                                                     "input defines: [ %d ] : ",
                                                     "state-input defines: [ %d ] : ",
                                                     "next defines: [ %d ] : ",
                                                     "state-next defines: [ %d ] : ",
                                                     "input-next defines: [ %d ] : ",
                                                     "state-input-next defines: [ %d ] : "};
  Logger_log(log, "\n\n=======================\n");
  Logger_log(log, "Trace allocation stats:\n");
  Logger_log(log, "=======================\n\n");
  for (int s = TRACE_SECTION_FROZEN_VAR; s < TRACE_SECTION_END; ++s) {
    Logger_log(log, labels[s], self->counts[s]);
    for (node_ptr sym : self->section_symbols[s])
      Logger_log(log, "%s ", printed(env, sym).c_str());
    Logger_log(log, "\n");
  }
  Logger_log(log, "\n");
}

// Returns variables in the symbol table's iteration order, not in the order of the language. It
// tests membership in sections_of, so trace_build_sections must have run. The trace keeps the new
// list and trace_deinit destroys it.
NodeList_ptr language_vars(Trace_ptr self, SymbTable_ptr given, unsigned int kind) {
  NodeList_ptr r = NodeList_create();
  SymbTableIter it;
  SYMB_TABLE_FOREACH(given, it, kind) {
    node_ptr v = SymbTable_iter_get_symbol(given, &it);
    if (self->sections_of.count(v) != 0) NodeList_append(r, v);
  }
  return r;
}

} // namespace

void TraceVarFrame::finalize(void*) {
  trace_var_frame_deinit(this);
  delete this;
}

void Trace::finalize(void*) {
  trace_deinit(this);
  delete this;
}

TraceVarFrame* Trace::var_frame_create() {
  auto* frame = new TraceVarFrame();
  trace_var_frame_init(this, frame);
  return frame;
}

void trace_init(Trace_ptr self, SymbTable_ptr st, int kind, const char* desc, TraceType type,
                NodeList_ptr symbols, bool is_volatile, bool allow_bits) {
  TesselEnv_ptr env = self->environment;
  self->kind = kind;
  self->is_volatile = is_volatile;
  self->allow_bits = allow_bits;
  // A volatile trace borrows the caller's table, which must then outlive it; any other trace works
  // on its own copy, which trace_deinit destroys. Categories and layers are still read from the
  // given table during this setup.
  self->symb_table = is_volatile ? st : SymbTable_copy(st, Set_MakeEmpty());

  // The language (trace_set_language).
  TypeChecker_ptr tc = SymbTable_get_type_checker(self->symb_table);
  const bool has_artifacts = SymbTable_layer_class_exists(st, ARTIFACTS_LAYERS_CLASS);
  self->symbols = NodeList_create();
  for (ListIter_ptr i = NodeList_get_first_iter(symbols); !ListIter_is_end(i);
       i = ListIter_get_next(i)) {
    node_ptr sym = NodeList_get_elem_at(symbols, i);
    if (verbose_ge(env, 6))
      Logger_log(TesselEnv_logger(env),
                 "%s:%d:%s: considering symbol '%s' for inclusion in language\n", __FILE__,
                 __LINE__, "trace_set_language", printed(env, sym).c_str());
    // Bits, arrays and symbols of artifact layers are dropped silently, whereas a symbol without a
    // valid category is an internal error. The type test comes first, so an array is skipped
    // before its category is looked at.
    if (!allow_bits && node_get_type(sym) == BIT) continue;
    SymbType_ptr t = TypeChecker_get_expression_type(tc, sym, Nil);
    if (t != nullptr && SymbType_is_array(t)) continue;
    if (SymbTable_get_symbol_category(st, sym) == SYMBOL_INVALID)
      ErrorMgr_internal_error(TesselEnv_errors(env), "%s:%d:%s: Invalid symbol detected (%s)",
                              __FILE__, __LINE__, "trace_set_language", printed(env, sym).c_str());
    if (has_artifacts) {
      SymbLayer_ptr layer = SymbTable_symbol_get_layer(st, sym);
      if (layer != nullptr &&
          SymbTable_is_layer_in_class(st, SymbLayer_get_name(layer), ARTIFACTS_LAYERS_CLASS))
        continue;
    }
    if (verbose_ge(env, 6))
      Logger_log(TesselEnv_logger(env), "%s:%d:%s: adding symbol '%s' to language\n", __FILE__,
                 __LINE__, "trace_set_language", printed(env, sym).c_str());
    NodeList_append(self->symbols, sym);
  }
  // An empty language is accepted, and the warning appears only from verbosity 4.
  if (NodeList_get_length(self->symbols) == 0 && verbose_ge(env, 4))
    StreamMgr_print_error(TesselEnv_streams(env), "Warning: Trace has empty language.\n");

  // The order matters: language_vars keeps just the variables that already have a section.
  trace_build_sections(self, st);
  self->s_vars = language_vars(self, st, STT_STATE_VAR);
  self->sf_vars = language_vars(self, st, STT_STATE_FROZEN_VAR);
  self->i_vars = language_vars(self, st, STT_INPUT_VAR);

  // A new trace is thawed, unregistered and of length 0. Its first frame is attached separately by
  // trace_init_initial_frame.
  Trace_thaw(self);
  self->type = type;
  Trace_set_desc(self, desc);
  Trace_unregister(self);
  self->length = 0;
}

void trace_init_initial_frame(Trace_ptr self, TraceVarFrame* frame) {
  // Frozen variables have one value for the whole trace, so their array sits in the trace and not
  // in the frames.
  self->frozen_values.assign(self->counts[TRACE_SECTION_FROZEN_VAR], nullptr);
  // Both ends are overwritten without releasing anything, so the trace must have no frames yet.
  // The first frame has no step before it, hence no previous defines.
  self->first_frame = self->last_frame = frame;
  frame->defines = std::make_unique<TraceDefineFrame>();
  frame->prev_defines = nullptr;
}

// Slot i belongs to the symbol with index i in its section, and starts null. The language must not
// change size afterwards, or the arrays would no longer fit the indexes.
void trace_var_frame_init(Trace_ptr self, TraceVarFrame* frame) {
  frame->state_values.assign(self->counts[TRACE_SECTION_STATE_VAR], nullptr);
  frame->input_values.assign(self->counts[TRACE_SECTION_INPUT_VAR], nullptr);
}

void trace_var_frame_deinit(TraceVarFrame* frame) {
  frame->state_values.clear();
  frame->input_values.clear();
  frame->defines.reset();
}

void trace_deinit(Trace_ptr self) {
  for (TraceVarFrame* f = self->first_frame; f != nullptr;) {
    // The link is read before the frame is destroyed, because its finalize deletes it.
    TraceVarFrame* next = f->next;
    Object_destroy(OBJECT(f), nullptr);
    f = next;
  }
  // Clearing the pointers here and below makes a second call find nothing to release.
  self->first_frame = self->last_frame = nullptr;
  for (NodeList_ptr* l : {&self->symbols, &self->s_vars, &self->sf_vars, &self->i_vars}) {
    if (*l != nullptr) NodeList_destroy(*l);
    *l = nullptr;
  }
  if (!self->is_volatile && self->symb_table != nullptr) SymbTable_destroy(self->symb_table);
  self->symb_table = nullptr;
}

int trace_get_kind(const Trace* self) {
  return self->kind;
}

// Flattens nested unions with an explicit stack instead of recursion. Duplicates are dropped by
// node identity and the first occurrence keeps its place: UNION(UNION(a, b), UNION(c, a)) gives a,
// b, c. A value that is not a union, Nil included, gives a list with that one element.
std::vector<node_ptr> trace_set_elements(node_ptr value) {
  std::vector<node_ptr> elements;
  std::vector<node_ptr> pending{value};
  while (!pending.empty()) {
    node_ptr n = pending.back();
    pending.pop_back();
    if (n != Nil && node_get_type(n) == UNION) {
      // The right side is pushed first so that the left side is popped first, which keeps
      // left-to-right order.
      pending.push_back(cdr(n));
      pending.push_back(car(n));
    } else if (std::find(elements.begin(), elements.end(), n) == elements.end()) {
      elements.push_back(n);
    }
  }
  return elements;
}

// Rebuilds a union as a right-nested chain without duplicates: elements a, b, c become UNION(a,
// UNION(b, c)), and UNION(a, a) becomes plain a. Elements are not sorted, so {a, b} and {b, a}
// stay different.
node_ptr trace_set_as_chain(TesselEnv_ptr env, node_ptr value) {
  if (value == Nil || node_get_type(value) != UNION) return value;
  const std::vector<node_ptr> elements = trace_set_elements(value);
  NodeMgr_ptr nodes = TesselEnv_nodes(env);
  node_ptr r = elements.back();
  for (auto e = elements.rbegin() + 1; e != elements.rend(); ++e)
    r = NodeMgr_find_node(nodes, UNION, *e, r);
  return r;
}

bool trace_symbol_fwd_lookup(const Trace* self, node_ptr symbol, int* section, int* index) {
  // For an unknown symbol the outputs are left untouched. The at() below finds its key because
  // both maps are filled together.
  auto s = self->sections_of.find(symbol);
  if (s == self->sections_of.end()) return false;
  *section = s->second;
  *index = self->index_of.at(symbol);
  return true;
}

node_ptr trace_symbol_bwd_lookup(const Trace* self, int section, int index) {
  // An index past the end throws std::out_of_range; the section itself is not checked and must be
  // a valid one.
  return self->section_symbols[section].at(index);
}

int trace_symbol_get_category(const Trace* self, node_ptr symbol) {
  int section = 0, index = 0;
  if (!trace_symbol_fwd_lookup(self, symbol, &section, &index)) {
    TesselEnv_ptr env = self->environment;
    ErrorMgr_internal_error(TesselEnv_errors(env), "%s:%d:%s: Symbol not found (%s)", __FILE__,
                            __LINE__, __func__, printed(env, symbol).c_str());
  }
  // The category comes from the section, so a constant is reported as a state define, the section
  // it was filed under.
  return trace_section_to_category(section);
}

const char* trace_get_layer_from_symb(const Trace* self, node_ptr symbol) {
  auto l = self->layer_of.find(symbol);
  // Null means the symbol has no entry, while "" means it had no layer when the trace was built.
  // The text belongs to the trace.
  return l == self->layer_of.end() ? nullptr : l->second.c_str();
}

unsigned trace_iter_i(const Trace* self, TraceIter step) {
  unsigned i = 1;
  // Counts from 1 by walking the list, so the cost grows with the position. A null step gives one
  // more than the number of frames: 4 for a trace of three.
  for (TraceIter s = self->first_frame; s != step && s != nullptr; s = s->next)
    ++i;
  return i;
}

bool trace_step_test_loopback(const Trace* self, TraceIter step) {
  // Compares slot by slot, by node pointer, so equal sets held as different nodes do not match.
  // Frozen variables need no test, as their values are shared by all frames. The last frame
  // matches itself, which trace_step_is_loopback rules out before calling this.
  return step->state_values == self->last_frame->state_values;
}

bool trace_step_is_loopback(const Trace* self, TraceIter step) {
  if (step == nullptr || self->type == TRACE_TYPE_SIMULATION) return false;
  if (step == self->last_frame) return false;
  // A frozen trace answers from the flag stored in the step; a thawed one compares again on each
  // call, since its values or last frame may still change.
  return self->frozen ? step->loopback : trace_step_test_loopback(self, step);
}

int trace_category_to_section(int category) {
  switch (category) {
  case SYMBOL_CONSTANT:
    return TRACE_SECTION_STATE_DEFINE;
  case SYMBOL_FROZEN_VAR:
  case SYMBOL_STATE_VAR:
  case SYMBOL_INPUT_VAR:
  case SYMBOL_STATE_DEFINE:
  case SYMBOL_INPUT_DEFINE:
  case SYMBOL_STATE_INPUT_DEFINE:
  case SYMBOL_NEXT_DEFINE:
  case SYMBOL_STATE_NEXT_DEFINE:
  case SYMBOL_INPUT_NEXT_DEFINE:
  case SYMBOL_STATE_INPUT_NEXT_DEFINE:
    // Sections are numbered one below their categories, so the two enumerations must keep the same
    // order. A state variable is category 3 and section 2.
    return category - 1;
  default:
    error_unreachable_code();
  }
}

int trace_section_to_category(int section) {
  // The range check keeps out slot 0, so the result is never SYMBOL_CONSTANT.
  if (section < TRACE_SECTION_FROZEN_VAR || section >= TRACE_SECTION_END) error_unreachable_code();
  return section + 1;
}

const char* trace_symb_category_to_string(int category) {
  static const char* const names[] = {"",
                                      "constant",
                                      "frozen variable",
                                      "state variable",
                                      "input variable",
                                      "state define",
                                      "input define",
                                      "state-input define",
                                      "next define",
                                      "state-next define",
                                      "input-next define",
                                      "state-input-next define"};
  // The check comes before the table is indexed; a new category needs both a name at its number
  // and a wider range here.
  if (category < SYMBOL_CONSTANT || category > SYMBOL_STATE_INPUT_NEXT_DEFINE)
    error_unreachable_code();
  return names[category];
}
