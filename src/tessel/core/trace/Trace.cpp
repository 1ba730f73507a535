// The public operations on traces: creation, copy and concatenation, steps,
// values and their iteration, loopbacks, rigid functions, comparison and
// completeness. The representation is in Trace_private.
#include "tessel/core/trace/Trace.h"

#include "tessel/core/compile/symb_table/SymbLayer.h"
#include "tessel/core/compile/symb_table/SymbTable.h"
#include "tessel/core/compile/type_checking/TypeChecker.h"
#include "tessel/core/node/NodeType.h"
#include "tessel/core/node/printers/MasterPrinter.h"
#include "tessel/core/opt/opt.h"
#include "tessel/core/trace/Trace_private.h"
#include "tessel/core/utils/ErrorMgr.h"
#include "tessel/core/utils/Logger.h"
#include "tessel/core/utils/OStream.h"
#include "tessel/core/utils/StreamMgr.h"
#include "tessel/core/utils/TesselEnvServices.h"
#include "tessel/core/compile/ExprMgr.h"

#include <cstdlib>

namespace {

// Steps are a doubly linked chain of frames whose value arrays run parallel to the symbol lists of
// their sections. A symbol is looked up as a section and an index; section_values then maps
// section and step to the array that reads, writes, copies and iteration use. An array may still
// be empty before its first write, so readers go through written_values, which takes that as
// unassigned. Frozen values exist once per trace, and a step's transitional defines sit in its
// predecessor's block, so relinking frames must also keep prev_defines right. Trace_freeze clears
// loopback marks, so marks are forced after it.
void log4(const Trace* t, const char* fmt, int id = 0) {
  TesselEnv_ptr env = t->environment;
  if (opt_verbose_level_ge(TesselEnv_options(env), 4)) Logger_log(TesselEnv_logger(env), fmt, id);
}

// sprint_node hands over a heap string; it is copied and freed here, so callers can use the result
// inside an error call without owning anything.
std::string printed(TesselEnv_ptr env, node_ptr n) {
  char* s = sprint_node(TesselEnv_wff_printer(env), n);
  std::string r = s;
  std::free(s);
  return r;
}

// Takes the caller's name, because __func__ in here would name this helper instead of the
// operation that was misused. Being noreturn, it lets callers use the step right after their null
// test.
[[noreturn]] void invalid_iterator(const Trace* t, const char* func) {
  ErrorMgr_internal_error(TesselEnv_errors(t->environment), "%s:%d:%s: invalid iterator.", __FILE__,
                          __LINE__, func);
}

// The array of a section's values at a step: the frozen store, the step's
// own arrays, or a slot of its (or its predecessor's) define block; null when
// the step has no storage for the section.
TraceValues* section_values(Trace_ptr t, TraceIter step, int section) {
  switch (section) {
  case TRACE_SECTION_FROZEN_VAR:
    // The step plays no part: a frozen value written at one step is read back at every step.
    return &t->frozen_values;
  case TRACE_SECTION_STATE_VAR:
    return &step->state_values;
  case TRACE_SECTION_INPUT_VAR:
    return &step->input_values;
  case TRACE_SECTION_STATE_DEFINE:
    // State defines depend on this step alone, so they use slot 0 of the step's own block and have
    // storage even at the first step.
    return &step->defines->slots[0];
  default:
    if (section < TRACE_SECTION_INPUT_DEFINE || section >= TRACE_SECTION_END)
      ErrorMgr_internal_error(TesselEnv_errors(t->environment), "%s:%d:%s: invalid section (%d)",
                              __FILE__, __LINE__, "trace_iter_get_section_base", section);
    // Sections 5 to 10 describe the transition into this step and are kept with its source:
    // section 5 uses slot 1 of the predecessor's block, section 10 slot 6. The first step has no
    // predecessor, hence no storage for them.
    return step->prev_defines == nullptr
               ? nullptr
               : &step->prev_defines->slots[section - TRACE_SECTION_STATE_DEFINE];
  }
}

// The section's values when written at this step, else null.
const TraceValues* written_values(Trace_ptr t, TraceIter step, int section) {
  const TraceValues* v = section_values(t, step, section);
  return v != nullptr && !v->empty() ? v : nullptr;
}

// The section's symbols when it has any.
bool has_symbols(const Trace* t, int section) {
  return !t->section_symbols[section].empty();
}

// The first selected section from `from` on that passes the test.
template <typename Has> int next_section(TraceIteratorType mask, int from, Has has) {
  // Returns TRACE_SECTION_END when nothing qualifies. With mask 6 (sections 1 and 2) and no frozen
  // value written, a search from 1 gives 2, and a search from 3 gives 11.
  int s = from;
  while (s < TRACE_SECTION_END && !((mask & (1u << s)) != 0 && has(s)))
    ++s;
  return s;
}

// Links a new frame after the last one, as appending a step does.
TraceIter link_new_frame(Trace_ptr t) {
  // The trace must already have a first frame, since last_frame is dereferenced. prev_defines is a
  // plain pointer into the block owned by the previous frame, so it is valid only while that frame
  // lives. The length counts transitions and therefore grows by one here, though it is 0 for a
  // trace of one step.
  TraceVarFrame* frame = t->var_frame_create();
  frame->defines = std::make_unique<TraceDefineFrame>();
  frame->prev_defines = t->last_frame->defines.get();
  frame->prev = t->last_frame;
  t->last_frame->next = frame;
  t->last_frame = frame;
  ++t->length;
  return frame;
}

Trace_ptr trace_create(SymbTable_ptr st, const char* desc, TraceType type, NodeList_ptr symbols,
                       bool is_volatile, bool allow_bits) {
  // The frame is added after trace_init, so the trace leaves here with one step and both
  // first_frame and last_frame usable by link_new_frame.
  auto* t = new Trace(SymbTable_get_environment(st));
  trace_init(t, st, 0, desc, type, symbols, is_volatile, allow_bits);
  trace_init_initial_frame(t, t->var_frame_create());
  return t;
}

bool same_language(const Trace* a, const Trace* b) {
  // Order is ignored. With equal lengths, finding each symbol of a in b is enough to show the
  // lists equal, provided a does not repeat a symbol: [x, y] matches [y, x], but not [x, z].
  if (NodeList_get_length(a->symbols) != NodeList_get_length(b->symbols)) return false;
  for (ListIter_ptr i = NodeList_get_first_iter(a->symbols); !ListIter_is_end(i);
       i = ListIter_get_next(i))
    if (!NodeList_belongs_to(b->symbols, NodeList_get_elem_at(a->symbols, i))) return false;
  return true;
}

} // namespace

// Expects dst to be initialised for the same language but still without frames, because arrays are
// copied whole and indexes must mean the same symbols in both. A null last_step, or one not met on
// the way, copies up to the end.
void trace_copy(Trace_ptr src, Trace_ptr dst, TraceIter last_step) {
  trace_init_initial_frame(dst, dst->var_frame_create());
  dst->frozen_values = src->frozen_values;
  TraceIter d = dst->first_frame;
  for (TraceIter s = src->first_frame; s != nullptr; s = s->next) {
    // Starts after the frozen section, which was copied once above. Transitional sections are read
    // and written through the predecessors' blocks, so d must already be linked to its predecessor
    // when its values are copied; link_new_frame at the end of the previous round sees to that.
    for (int section = TRACE_SECTION_STATE_VAR; section < TRACE_SECTION_END; ++section) {
      const TraceValues* from = written_values(src, s, section);
      if (from == nullptr) continue;
      TraceValues* to = section_values(dst, d, section);
      if (to != nullptr) *to = *from;
    }
    d->loopback = s->loopback;
    // Tested after the values are copied, so last_step is included, and before linking, so no
    // empty frame is left behind it.
    if (s == last_step || s->next == nullptr) break;
    d = link_new_frame(dst);
  }
  if (src->frozen) dst->frozen = true;
  // Map and lists are copied together: the map also holds keys left out of the lists, which are
  // still needed to detect a conflicting value later.
  dst->rigid_keys = src->rigid_keys;
  dst->rigid_values = src->rigid_values;
  dst->rigid_map = src->rigid_map;
}

const char* TraceType_to_string(TesselEnv_ptr env, TraceType type) {
  switch (type) {
  case TRACE_TYPE_UNSPECIFIED:
    return "Unspecified";
  case TRACE_TYPE_COUNTEREXAMPLE:
    return "Counterexample";
  case TRACE_TYPE_SIMULATION:
    return "Simulation";
  case TRACE_TYPE_EXECUTION:
    return "Execution";
  case TRACE_TYPE_INDUCTION_SEQUENCE:
    return "Induction Sequence";
  default:
    ErrorMgr_internal_error(TesselEnv_errors(env), "%s:%d:%s: unexpected trace type. (%d)",
                            __FILE__, __LINE__, __func__, type);
  }
}

// ---- Creation, copy, destruction -------------------------------------------

Trace_ptr Trace_create(SymbTable_ptr st, const char* desc, TraceType type, NodeList_ptr symbols,
                       bool is_volatile) {
  return trace_create(st, desc, type, symbols, is_volatile, false);
}

Trace_ptr Trace_create_allow_bits(SymbTable_ptr st, const char* desc, TraceType type,
                                  NodeList_ptr symbols, bool is_volatile) {
  return trace_create(st, desc, type, symbols, is_volatile, true);
}

Trace_ptr Trace_copy(Trace_ptr self, TraceIter last_step, bool is_volatile) {
  // allow_bits is passed on because the language is built anew from the symbol list; without it,
  // bit selections admitted to the source would be dropped and the indexes of the two traces would
  // no longer agree.
  auto* dst = new Trace(self->environment);
  trace_init(dst, self->symb_table, self->kind, self->has_desc ? self->desc.c_str() : nullptr,
             self->type, self->symbols, is_volatile, self->allow_bits);
  trace_copy(self, dst, last_step);
  return dst;
}

Trace_ptr Trace_concat(Trace_ptr self, Trace_ptr* other) {
  // Happens before the null test, so self is thawed even when there is nothing to append.
  Trace_thaw(self);
  Trace_ptr t2 = *other;
  if (t2 == nullptr) return self;
  ErrorMgr_ptr em = TesselEnv_errors(self->environment);
  // Frames are moved, not converted, so their arrays must fit self's language.
  if (!same_language(self, t2))
    ErrorMgr_internal_error(em, "%s:%d:%s: Trace languages mismatch detected. [L(t1) != L(t2)]",
                            __FILE__, __LINE__, __func__);
  if (Trace_is_registered(t2))
    ErrorMgr_internal_error(em, "%s:%d:%s: Cannot concatenate a registered trace", __FILE__,
                            __LINE__, __func__);

  // A frozen value of self wins; the one from t2 only fills a gap.
  for (std::size_t i = 0; i < self->frozen_values.size(); ++i)
    if (self->frozen_values[i] == nullptr) self->frozen_values[i] = t2->frozen_values.at(i);

  // t2's first step merges into self's last: its values are dropped.
  TraceVarFrame* junction = t2->first_frame;
  TraceVarFrame* rest = junction->next;
  if (rest != nullptr) {
    rest->prev = self->last_frame;
    // The old prev_defines points into the junction's block, which is destroyed with t2 below, so
    // it would dangle. From here on the transition into rest uses the block of self's last step.
    // This must be done before last_frame moves on.
    rest->prev_defines = self->last_frame->defines.get();
    self->last_frame->next = rest;
    self->last_frame = t2->last_frame;
  }
  // Lengths add up without correction because the merged step counts once: 3 steps (length 2) and
  // 2 steps (length 1) give 4 steps, length 3.
  self->length += t2->length;
  // Cuts the moved frames off, so that destroying t2 releases the junction alone and not the steps
  // self now owns.
  junction->next = nullptr;
  t2->first_frame = junction;
  t2->last_frame = junction;

  // On a shared key self's value is kept, even if t2 has another. Only listed keys are carried
  // over; artifact functions, which t2 keeps in its map alone, are not.
  for (std::size_t i = 0; i < t2->rigid_keys.size(); ++i) {
    node_ptr key = t2->rigid_keys[i];
    if (self->rigid_map.count(key) != 0) continue;
    self->rigid_map[key] = t2->rigid_values[i];
    self->rigid_keys.push_back(key);
    self->rigid_values.push_back(t2->rigid_values[i]);
  }
  Trace_destroy(t2);
  *other = nullptr;
  return self;
}

void Trace_destroy(Trace_ptr self) {
  Object_destroy(OBJECT(self), nullptr);
}

// ---- Identity and metadata ---------------------------------------------------

int Trace_get_id(const Trace* self) {
  return self->id;
}

const char* Trace_get_desc(const Trace* self) {
  return self->has_desc ? self->desc.c_str() : "<generic trace>";
}

void Trace_set_desc(Trace_ptr self, const char* desc) {
  self->has_desc = desc != nullptr;
  self->desc = desc != nullptr ? desc : "";
}

TraceType Trace_get_type(const Trace* self) {
  return self->type;
}

void Trace_set_type(Trace_ptr self, TraceType type) {
  self->type = type;
}

int Trace_get_length(const Trace* self) {
  return self->length;
}

// One fetch decides, since the iterator passes over unassigned symbols and its first result is
// already a value. Inputs are not looked at.
bool Trace_is_empty(Trace_ptr self) {
  if (self->length != 0) return false;
  TraceStepIter it;
  node_ptr sym, val;
  Trace_step_iter(&it, self, self->first_frame, TRACE_ITER_SF_SYMBOLS);
  return !Trace_step_iter_fetch(&it, &sym, &val);
}

bool Trace_is_volatile(const Trace* self) {
  return self->is_volatile;
}

bool Trace_is_frozen(const Trace* self) {
  return self->frozen;
}

bool Trace_is_thawed(const Trace* self) {
  return !self->frozen;
}

void Trace_freeze(Trace_ptr self) {
  // Returning early keeps the marks of a trace that is already frozen. Otherwise old marks are
  // wiped, so a newly frozen trace starts without loopbacks, including those it had by computation
  // while thawed.
  if (self->frozen) return;
  for (TraceIter s = self->first_frame; s != nullptr; s = s->next)
    s->loopback = false;
  self->frozen = true;
  log4(self, "trace (id = %d) is now frozen\n", self->id);
}

void Trace_thaw(Trace_ptr self) {
  // Marks stay in the frames; a later Trace_freeze is what clears them.
  self->frozen = false;
  log4(self, "trace (id = %d) is now thawed\n", self->id);
}

void Trace_register(Trace_ptr self, int id) {
  self->id = id;
  log4(self, "trace is now registered (id = %d)\n", id);
}

void Trace_unregister(Trace_ptr self) {
  // -1 is the id that Trace_is_registered takes as unregistered, and such a trace may again be
  // consumed by Trace_concat.
  self->id = -1;
  log4(self, "trace is now unregistered\n");
}

bool Trace_is_registered(const Trace* self) {
  return self->id != -1;
}

// ---- Language ----------------------------------------------------------------

SymbTable_ptr Trace_get_symb_table(Trace_ptr self) {
  return self->symb_table;
}

NodeList_ptr Trace_get_symbols(Trace_ptr self) {
  return self->symbols;
}

NodeList_ptr Trace_get_s_vars(Trace_ptr self) {
  return self->s_vars;
}

NodeList_ptr Trace_get_sf_vars(Trace_ptr self) {
  return self->sf_vars;
}

NodeList_ptr Trace_get_i_vars(Trace_ptr self) {
  return self->i_vars;
}

// The lookup table is built from the filtered language, so a symbol passed at creation but left
// out of the language gives false.
bool Trace_symbol_in_language(Trace_ptr self, node_ptr symbol) {
  return self->sections_of.count(symbol) != 0;
}

bool Trace_covers_language(Trace_ptr self, NodeList_ptr symbols) {
  for (ListIter_ptr i = NodeList_get_first_iter(symbols); !ListIter_is_end(i);
       i = ListIter_get_next(i))
    if (!Trace_symbol_in_language(self, NodeList_get_elem_at(symbols, i))) return false;
  return true;
}

// ---- Steps -------------------------------------------------------------------

TraceIter Trace_first_iter(const Trace* self) {
  return self->first_frame;
}

TraceIter Trace_last_iter(const Trace* self) {
  return self->last_frame;
}

TraceIter Trace_ith_iter(const Trace* self, unsigned i) {
  // Walks from the nearer end. With 5 steps, i = 2 compares 1 < 4 and moves once from the first; i
  // = 5 compares 4 < 1 and stays on the last. Unsigned wrap-around keeps bad positions harmless: i
  // = 0 walks backwards off the front, i = 6 is caught by the final test, and i = 7 walks forwards
  // off the end, all giving null.
  const unsigned steps = static_cast<unsigned>(self->length) + 1;
  if (i - 1 < steps + 1 - i) {
    TraceIter s = self->first_frame;
    for (unsigned k = 1; k < i && s != nullptr; ++k)
      s = s->next;
    return s;
  }
  TraceIter s = self->last_frame;
  for (unsigned k = steps; k > i && s != nullptr; --k)
    s = s->prev;
  return i > steps ? nullptr : s;
}

TraceIter TraceIter_get_next(TraceIter iter) {
  return iter->next;
}

TraceIter TraceIter_get_prev(TraceIter iter) {
  return iter->prev;
}

bool TraceIter_is_end(TraceIter iter) {
  return iter == nullptr;
}

TraceIter Trace_append_step(Trace_ptr self) {
  return link_new_frame(self);
}

// ---- Values ------------------------------------------------------------------

node_ptr Trace_step_get_value(Trace_ptr self, TraceIter step, node_ptr symbol) {
  // A null result means unassigned, whether the array was never written, the step has no storage
  // for the section, or the entry itself is null. A symbol outside the language is an error
  // instead, so callers unsure of it ask Trace_symbol_in_language first.
  if (step == nullptr) invalid_iterator(self, "Trace_step_get_value");
  int section = 0, index = 0;
  if (!trace_symbol_fwd_lookup(self, symbol, &section, &index))
    ErrorMgr_internal_error(TesselEnv_errors(self->environment),
                            "%s:%d:%s:  symbol not in language (%s).", __FILE__, __LINE__,
                            "Trace_step_get_value", printed(self->environment, symbol).c_str());
  const TraceValues* v = written_values(self, step, section);
  return v == nullptr ? Nil : (*v)[index];
}

bool Trace_symbol_is_assigned(Trace_ptr self, TraceIter step, node_ptr symbol) {
  return Trace_step_get_value(self, step, symbol) != Nil;
}

// Const variant used by the completeness check. The cast only satisfies section_values, which
// returns arrays open to writing; nothing is changed here. Unlike the public variant it does not
// test step for null.
bool trace_symbol_is_assigned(const Trace* self, TraceIter step, node_ptr symbol) {
  int section = 0, index = 0;
  if (!trace_symbol_fwd_lookup(self, symbol, &section, &index))
    ErrorMgr_internal_error(TesselEnv_errors(self->environment), "%s:%d:%s: Symbol not found (%s)",
                            __FILE__, __LINE__, __func__,
                            printed(self->environment, symbol).c_str());
  const TraceValues* v = written_values(const_cast<Trace_ptr>(self), step, section);
  return v != nullptr && (*v)[index] != Nil;
}

bool Trace_step_put_value(Trace_ptr self, TraceIter step, node_ptr symbol, node_ptr value) {
  if (step == nullptr) invalid_iterator(self, "Trace_step_put_value");
  int section = 0, index = 0;
  if (!trace_symbol_fwd_lookup(self, symbol, &section, &index)) return false;
  TraceValues* v = section_values(self, step, section);
  if (v == nullptr) return false; // a transition into the first step
  // The first write to a section sizes its array for all its symbols at once, so that any index
  // from the lookup is valid and the others read as unassigned.
  if (v->empty()) v->assign(self->counts[section], nullptr);
  // The value stored is the result of this call, not necessarily the node passed in, so a set may
  // read back as a different node.
  value = trace_set_as_chain(self->environment, value);
  (*v)[index] = value;

  ExprMgr_ptr exprs = TesselEnv_exprs(self->environment);
  // A set value is checked as membership, a single one as equality. Nil is tested first so that
  // the type is read only from a real node. The check comes after the store, so a false result
  // does not undo the write.
  node_ptr eq = value != Nil && node_get_type(value) == UNION
                    ? ExprMgr_setin(exprs, symbol, value, self->symb_table)
                    : ExprMgr_equal(exprs, symbol, value, self->symb_table);
  return TypeChecker_is_expression_wellformed(SymbTable_get_type_checker(self->symb_table), eq,
                                              Nil);
}

void Trace_step_iter(TraceStepIter* iter, Trace_ptr self, TraceIter step, TraceIteratorType mask) {
  if (step == nullptr) invalid_iterator(self, "Trace_step_iter");
  iter->trace = self;
  iter->step = step;
  iter->mask = mask;
  iter->index = 0;
  // Placed on the first selected section with written values, or on TRACE_SECTION_END when there
  // is none, in which case the first fetch returns false.
  iter->section = next_section(mask, TRACE_SECTION_FROZEN_VAR,
                               [&](int s) { return written_values(self, step, s) != nullptr; });
}

bool Trace_step_iter_fetch(TraceStepIter* iter, node_ptr* symbol, node_ptr* value) {
  // A default-constructed iterator has no trace and simply yields nothing.
  if (iter == nullptr || iter->trace == nullptr) return false;
  Trace_ptr t = iter->trace;
  while (iter->section < TRACE_SECTION_END) {
    const TraceValues* v = written_values(t, iter->step, iter->section);
    while (v != nullptr && iter->index < static_cast<int>(v->size())) {
      // The index moves on before the null test and before returning, so both a skipped entry and
      // the next call continue behind this one. Section symbols and values share the index.
      const int i = iter->index++;
      if ((*v)[i] == Nil) continue;
      *symbol = t->section_symbols[iter->section][i];
      *value = (*v)[i];
      return true;
    }
    // The index must restart with the section, or the first symbols of the next one would be
    // skipped. With mask 22 the order is sections 1, 2, 4; once the end is reached, further calls
    // keep returning false and leave the outputs untouched.
    iter->index = 0;
    iter->section = next_section(iter->mask, iter->section + 1, [&](int s) {
      return written_values(t, iter->step, s) != nullptr;
    });
  }
  return false;
}

// Works on the language alone, so unlike Trace_step_iter it needs no step and also yields symbols
// without a value.
void Trace_symbols_iter(TraceSymbolsIter* iter, Trace_ptr self, TraceIteratorType mask) {
  iter->trace = self;
  iter->mask = mask;
  iter->index = 0;
  iter->section =
      next_section(mask, TRACE_SECTION_FROZEN_VAR, [&](int s) { return has_symbols(self, s); });
}

bool Trace_symbols_iter_fetch(TraceSymbolsIter* iter, node_ptr* symbol) {
  if (iter == nullptr || iter->trace == nullptr) return false;
  Trace_ptr t = iter->trace;
  while (iter->section < TRACE_SECTION_END) {
    const TraceValues& syms = t->section_symbols[iter->section];
    if (iter->index < static_cast<int>(syms.size())) {
      *symbol = syms[iter->index++];
      return true;
    }
    iter->index = 0;
    iter->section =
        next_section(iter->mask, iter->section + 1, [&](int s) { return has_symbols(t, s); });
  }
  return false;
}

// ---- Loopbacks ---------------------------------------------------------------

bool Trace_step_is_loopback(Trace_ptr self, TraceIter step) {
  return trace_step_is_loopback(self, step);
}

bool Trace_has_loopback(Trace_ptr self) {
  for (TraceIter s = self->first_frame; s != nullptr; s = s->next)
    if (trace_step_is_loopback(self, s)) return true;
  return false;
}

bool Trace_validate_loopback(Trace_ptr self, int k) {
  // Positions count from 0 and Trace_ith_iter from 1, so k = 0 asks about the first step. The sign
  // is tested before the cast to unsigned.
  return k >= 0 && trace_step_is_loopback(self, Trace_ith_iter(self, static_cast<unsigned>(k) + 1));
}

int Trace_get_loopback_count(Trace_ptr self) {
  int n = 0;
  for (TraceIter s = self->first_frame; s != nullptr; s = s->next)
    n += trace_step_is_loopback(self, s) ? 1 : 0;
  return n;
}

int Trace_get_first_loopback_from(Trace_ptr self, TraceIter* step) {
  TraceIter s = step == nullptr ? self->first_frame : *step;
  if (s == nullptr) return -1;
  // trace_iter_i counts from 1, hence the - 1. With loopbacks at positions 1 and 3, starting at
  // position 2 returns 3 and moves *step there. The start is included, so to find the next one the
  // caller must first advance *step; when none is found *step is unchanged.
  for (int pos = static_cast<int>(trace_iter_i(self, s)) - 1; s != nullptr; s = s->next, ++pos) {
    if (trace_step_is_loopback(self, s)) {
      if (step != nullptr) *step = s;
      return pos;
    }
  }
  return -1;
}

void Trace_step_force_loopback(Trace_ptr self, TraceIter step) {
  // Only a warning: the mark is set even when the states differ. Freeze the trace beforehand,
  // since Trace_freeze would erase a mark set earlier.
  if (!trace_step_test_loopback(self, step))
    StreamMgr_print_error(TesselEnv_streams(self->environment),
                          "WARNING: state not a loopback state\n");
  step->loopback = true;
}

void Trace_print_loopbacks(Trace_ptr self, OStream_ptr out) {
  bool any = false;
  int pos = 0;
  for (TraceIter s = self->first_frame; s != nullptr; s = s->next, ++pos) {
    if (!trace_step_is_loopback(self, s)) continue;
    if (!any) OStream_printf(out, "The available loopbacks are:");
    // The separator goes before each number but the first, which gives "The available loopbacks
    // are: 1, 3. " for positions 1 and 3.
    OStream_printf(out, any ? ", %d" : " %d", pos);
    any = true;
  }
  if (!any) OStream_printf(out, "The trace does not contain any loopback");
  OStream_printf(out, ". \n");
}

// ---- Rigid functions ---------------------------------------------------------

bool Trace_rigidfunctions_put_value(Trace_ptr self, node_ptr key, node_ptr value) {
  auto known = self->rigid_map.find(key);
  // Node identity is enough to compare the values. A conflicting value is refused and the stored
  // one kept.
  if (known != self->rigid_map.end()) return known->second == value;
  self->rigid_map[key] = value;
  SymbTable_ptr st = self->symb_table;
  // The function's name is the car of the key. A function without a layer counts as an ordinary
  // one.
  SymbLayer_ptr layer = SymbTable_function_get_layer(st, car(key));
  const bool artifact =
      layer != nullptr && SymbTable_layer_class_exists(st, ARTIFACTS_LAYERS_CLASS) &&
      SymbTable_is_layer_in_class(st, SymbLayer_get_name(layer), ARTIFACTS_LAYERS_CLASS);
  // Artifact functions are remembered only in the map: a second, different value is still refused,
  // but they do not appear in Trace_rigidfunctions_get_values or in comparisons.
  if (!artifact) {
    self->rigid_keys.push_back(key);
    self->rigid_values.push_back(value);
  }
  return true;
}

NodeList_ptr Trace_rigidfunctions_get_values(Trace_ptr self) {
  NodeList_ptr r = NodeList_create();
  ExprMgr_ptr exprs = TesselEnv_exprs(self->environment);
  for (std::size_t i = 0; i < self->rigid_keys.size(); ++i)
    NodeList_append(r, ExprMgr_equal(exprs, self->rigid_keys[i], self->rigid_values[i], nullptr));
  return r;
}

// ---- Comparison and completeness -----------------------------------------------

bool Trace_equals(const Trace* self, const Trace* other) {
  if (self == other) return true;
  if (self == nullptr || other == nullptr) return false;
  return self->equals(other);
}

// Arrays are compared entry by entry through node pointers, which is valid because equal values
// are the same node. Lengths are checked first, so both chains end together in the loop.
bool Trace::equals(const Trace* other) const {
  if (length != other->length || kind != other->kind) return false;
  if (!same_language(this, other)) return false;
  if (frozen_values != other->frozen_values) return false;
  for (TraceIter a = first_frame, b = other->first_frame; a != nullptr && b != nullptr;
       a = a->next, b = b->next) {
    if (a->input_values != b->input_values || a->state_values != b->state_values) return false;
    // Compares the outcome of the loopback test rather than the marks, so a frozen and a thawed
    // trace can be equal. Rigid functions are compared as lists, so their insertion order counts.
    if (trace_step_is_loopback(this, a) != trace_step_is_loopback(other, b)) return false;
  }
  return rigid_keys == other->rigid_keys && rigid_values == other->rigid_values;
}

bool Trace_is_complete(Trace_ptr self, NodeList_ptr vars, bool report) {
  // A null stream is what silences the report further down.
  FILE* out = report ? StreamMgr_get_error_stream(TesselEnv_streams(self->environment)) : nullptr;
  return self->is_complete_vars(vars, out);
}

bool Trace::is_complete_vars(NodeList_ptr vars, FILE* report) {
  // k is the step number shown in the report, counted from 1. Inputs are not required at step 1,
  // as no transition leads to it; the first incomplete step ends the check.
  int k = 1;
  for (TraceIter step = first_frame; step != nullptr; step = step->next, ++k)
    if (!trace_step_is_complete(this, step, k, vars, k != 1, report)) return false;
  return true;
}

bool trace_step_is_complete(const Trace* self, TraceIter step, int k, NodeList_ptr vars,
                            bool inputs_needed, FILE* report) {
  MasterPrinter_ptr wff = TesselEnv_wff_printer(self->environment);
  for (ListIter_ptr i = NodeList_get_first_iter(vars); !ListIter_is_end(i);
       i = ListIter_get_next(i)) {
    node_ptr v = NodeList_get_elem_at(vars, i);
    const int category = SymbTable_get_symbol_category(self->symb_table, v);
    // Functions have no value per step; theirs are kept as rigid functions, so they are not
    // required here.
    if (category == SYMBOL_FUNCTION) continue;
    int section = 0, index = 0;
    if (trace_symbol_fwd_lookup(self, v, &section, &index)) {
      // Skips the variable even when an input is stored at this step; frozen variables are still
      // checked, through the store shared by all steps.
      if (!inputs_needed && section == TRACE_SECTION_INPUT_VAR) continue;
      if (trace_symbol_is_assigned(self, step, v)) continue;
      if (report != nullptr) {
        std::fprintf(report, "Trace is missing a value for variable at step %d : ", k);
        print_node(wff, report, v);
        std::fprintf(report, "\n");
      }
      return false;
    }
    // A trace of one step has no transition, so an input variable missing from its language can be
    // ignored. In a longer trace it makes the check fail already at step 1, before any input value
    // is needed.
    if (category == SYMBOL_INPUT_VAR && self->length == 0) continue;
    if (report != nullptr) {
      std::fprintf(report, "Variable does not belong to trace language : ");
      print_node(wff, report, v);
      std::fprintf(report, "\n");
    }
    return false;
  }
  return true;
}
