// The infinite-trace record: creation, copy, equality, concatenation and
// its list of diverging symbols, over the framework's trace representation.
#include "caldra/core/time/infinite_trace/InfiniteTrace.h"

#include "tessel/core/compile/symb_table/SymbTable.h"
#include "tessel/core/utils/StreamMgr.h"
#include "tessel/core/utils/TesselEnvServices.h"
#include "tessel/core/utils/error_stops.h"

#include <vector>

namespace {

// The list without repetitions, in first-occurrence order.
NodeList_ptr unique_copy(NodeList_ptr symbols) {
  // The result is an empty list, not null, when the input is null, so the loops over
  // diverging_symbs need no null test. For the input d, e, d the result is d, e; the caller owns
  // it.
  NodeList_ptr r = NodeList_create();
  if (symbols == nullptr) return r;
  for (ListIter_ptr i = NodeList_get_first_iter(symbols); !ListIter_is_end(i);
       i = ListIter_get_next(i)) {
    node_ptr s = NodeList_get_elem_at(symbols, i);
    if (!NodeList_belongs_to(r, s)) NodeList_append(r, s);
  }
  return r;
}

} // namespace

// The members are released before the record itself is deleted, so the deinit still works on a
// live object.
void InfiniteTrace::finalize(void*) {
  infinite_trace_deinit(this);
  delete this;
}

// The diverging symbols are compared as sets, whatever their order. Equal lengths plus one-way
// membership are enough only because neither list has repetitions: d, e equals e, d, while d, e
// and d, f fail on e.
bool InfiniteTrace::equals(const Trace* other) const {
  if (!Trace::equals(other)) return false;
  const auto* o = dynamic_cast<const InfiniteTrace*>(other);
  if (o == nullptr) return false;
  if (NodeList_get_length(diverging_symbs) != NodeList_get_length(o->diverging_symbs)) return false;
  for (ListIter_ptr i = NodeList_get_first_iter(diverging_symbs); !ListIter_is_end(i);
       i = ListIter_get_next(i))
    if (!NodeList_belongs_to(o->diverging_symbs, NodeList_get_elem_at(diverging_symbs, i)))
      return false;
  return true;
}

// Overridden so that a step created through the virtual method is a frame of this trace's own
// class.
TraceVarFrame* InfiniteTrace::var_frame_create() {
  return InfiniteTraceVarFrame_create(this);
}

void InfiniteTraceVarFrame::finalize(void*) {
  infinite_trace_var_frame_deinit(this);
  delete this;
}

InfiniteTrace_ptr InfiniteTrace_create(SymbTable_ptr st, const char* desc, TraceType type,
                                       NodeList_ptr symbols, NodeList_ptr diverging_symbols,
                                       bool is_volatile, bool allow_bits) {
  auto* self = new InfiniteTrace(SymbTable_get_environment(st));
  infinite_trace_init(self, st, TRACE_KIND_INFINITE, desc, type, symbols, diverging_symbols,
                      is_volatile, allow_bits);
  // The first step is added only after the record is initialised, because the frame is made for
  // that trace. infinite_trace_init leaves it out so that a copy can bring its own steps.
  infinite_trace_init_initial_frame(self, self->var_frame_create());
  return self;
}

void infinite_trace_init(InfiniteTrace_ptr self, SymbTable_ptr st, int kind, const char* desc,
                         TraceType type, NodeList_ptr symbols, NodeList_ptr diverging_symbols,
                         bool is_volatile, bool allow_bits) {
  // The base record comes first, then the freeze, and the trace's own list of diverging symbols
  // last. The kind is a parameter so that a timed trace can share this code.
  trace_init(self, st, kind, desc, type, symbols, is_volatile, allow_bits);
  Trace_freeze(self);
  self->diverging_symbs = unique_copy(diverging_symbols);
}

void infinite_trace_deinit(InfiniteTrace_ptr self) {
  // The list belongs to this trace and is freed before the base part. Clearing the pointer keeps a
  // freed list from being reachable.
  if (self->diverging_symbs != nullptr) NodeList_destroy(self->diverging_symbs);
  self->diverging_symbs = nullptr;
  trace_deinit(self);
}

void infinite_trace_init_initial_frame(InfiniteTrace_ptr self, TraceVarFrame* frame) {
  trace_init_initial_frame(self, frame);
}

void InfiniteTrace_destroy(InfiniteTrace_ptr self) {
  Trace_destroy(self);
}

InfiniteTrace_ptr InfiniteTrace_copy(InfiniteTrace_ptr self, TraceIter last_step,
                                     bool is_volatile) {
  // The copy takes the source's kind, so a timed source keeps the timed kind although the record
  // is an InfiniteTrace. No initial frame is created, since infinite_trace_copy supplies the
  // steps.
  auto* copy = new InfiniteTrace(self->environment);
  infinite_trace_init(copy, self->symb_table, self->kind,
                      self->has_desc ? self->desc.c_str() : nullptr, self->type, self->symbols,
                      self->diverging_symbs, is_volatile, self->allow_bits);
  infinite_trace_copy(self, copy, last_step);
  return copy;
}

void infinite_trace_copy(InfiniteTrace_ptr src, InfiniteTrace_ptr dst, TraceIter last_step) {
  trace_copy(src, dst, last_step);
  Trace_freeze(dst);
  // The destination already holds a list from its initialisation; it is freed before being
  // replaced, or it would leak.
  if (dst->diverging_symbs != nullptr) NodeList_destroy(dst->diverging_symbs);
  dst->diverging_symbs = unique_copy(src->diverging_symbs);
}

// Returns the list itself, not a copy: the caller must not destroy it, and additions should go
// through infinite_trace_add_diverging_symbol to keep it free of repetitions, which equals depends
// on.
NodeList_ptr InfiniteTrace_get_diverging_symbs(InfiniteTrace_ptr self) {
  return self->diverging_symbs;
}

void infinite_trace_add_diverging_symbol(InfiniteTrace_ptr self, node_ptr symbol) {
  if (!NodeList_belongs_to(self->diverging_symbs, symbol))
    NodeList_append(self->diverging_symbs, symbol);
}

InfiniteTrace_ptr InfiniteTrace_concat(InfiniteTrace_ptr self, InfiniteTrace_ptr* other) {
  // A loop in the first trace fixes what follows its last step, so nothing can be appended. This
  // and the check of the diverging symbols come before either trace is changed.
  if (Trace_has_loopback(self)) {
    StreamMgr_print_output(TesselEnv_streams(self->environment),
                           "can not append steps to an InfiniteTrace with a loop");
    error_unreachable_code_at("core/time/infinite_trace/InfiniteTrace", 263,
                              "infinite_trace_concat");
  }
  if (*other != nullptr) {
    NodeList_ptr theirs = (*other)->diverging_symbs;
    for (ListIter_ptr i = NodeList_get_first_iter(theirs); !ListIter_is_end(i);
         i = ListIter_get_next(i))
      if (!NodeList_belongs_to(self->diverging_symbs, NodeList_get_elem_at(theirs, i)))
        error_unreachable_code_at("core/time/infinite_trace/InfiniteTrace", 270,
                                  "infinite_trace_concat");
  }
  // The loopbacks of the second trace stay loopbacks of the result, at
  // their new positions (freezing alone would drop them).
  std::vector<int> loops;
  if (*other != nullptr) {
    // Positions are collected now because the concatenation consumes *other. With a length of 2
    // for self, the first step of *other gets position 2 and its second 3; they are marked below
    // through the 1-based indices 3 and 4.
    int pos = Trace_get_length(self);
    for (TraceIter s = Trace_first_iter(*other); s != nullptr; s = TraceIter_get_next(s), ++pos)
      if (Trace_step_is_loopback(*other, s)) loops.push_back(pos);
  }
  // A separate variable is needed because a pointer to an InfiniteTrace pointer does not convert
  // to a pointer to a Trace pointer. *other is then cleared by hand, so the caller is not left
  // with the consumed trace.
  Trace_ptr second = *other;
  Trace_concat(self, &second);
  *other = nullptr;
  // The freeze must precede the marking: done the other way round, it would drop the loopbacks
  // just restored.
  Trace_freeze(self);
  for (int pos : loops)
    Trace_ith_iter(self, static_cast<unsigned>(pos) + 1)->loopback = true;
  return self;
}

TraceVarFrame* InfiniteTraceVarFrame_create(InfiniteTrace_ptr trace) {
  auto* frame = new InfiniteTraceVarFrame();
  infinite_trace_var_frame_init(frame, trace);
  return frame;
}

void infinite_trace_var_frame_init(InfiniteTraceVarFrame* frame, InfiniteTrace_ptr trace) {
  trace_var_frame_init(trace, frame);
}

void infinite_trace_var_frame_deinit(InfiniteTraceVarFrame* frame) {
  trace_var_frame_deinit(frame);
}

void InfiniteTraceVarFrame_destroy(InfiniteTraceVarFrame* frame) {
  Object_destroy(OBJECT(frame), nullptr);
}

bool infinite_trace_is_infinite(const Trace* trace) {
  // Null counts as not infinite. The test relies on the order of the kinds, so a new kind above 0
  // would be taken for an infinite one.
  return trace != nullptr && trace_get_kind(trace) > TRACE_KIND_PLAIN;
}
