// What the trace package's own files share beyond the record of a trace
// (TraceBase.h): symbol lookups by section, set values, completeness and
// loop-back tests, and the categories of symbols. Only the files of
// tessel/core/trace/ include it.
#pragma once

#include "tessel/core/trace/TraceBase.h"

#include <vector>

// False when the symbol is not in the language.
bool trace_symbol_fwd_lookup(const Trace* self, node_ptr symbol, int* section, int* index);

// The elements of a set value (a tree of UNION nodes, or one element), each
// once, in the order met from the left.
std::vector<node_ptr> trace_set_elements(node_ptr value);
// A set value as traces keep it: its elements as a right-leaning chain of
// UNION nodes (the element itself when there is only one).
node_ptr trace_set_as_chain(TesselEnv_ptr env, node_ptr value);
node_ptr trace_symbol_bwd_lookup(const Trace* self, int section, int index);
int trace_symbol_get_category(const Trace* self, node_ptr symbol);
const char* trace_get_layer_from_symb(const Trace* self, node_ptr symbol);
bool trace_symbol_is_assigned(const Trace* self, TraceIter step, node_ptr symbol);

// Thawed: state equal to the last one's; frozen: the mark; never for the last
// step or in a simulation trace.
bool trace_step_is_loopback(const Trace* self, TraceIter step);
// The state comparison with the last step alone.
bool trace_step_test_loopback(const Trace* self, TraceIter step);

// Section of a symbol category (the unreachable-code trap for categories
// that have none) and back.
int trace_category_to_section(int category);
int trace_section_to_category(int section);
const char* trace_symb_category_to_string(int category);
