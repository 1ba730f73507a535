// A trace: a finite sequence of steps of the model. The first step is a
// state; every further step is reached by one transition and carries the
// inputs of that transition together with the state it leads to. Each step
// assigns constant expressions to symbols of the trace's language (frozen,
// state and input variables, defines of every kind, constants), split into
// ten sections by symbol category. Values and symbols are hash-consed nodes:
// two values are equal exactly when they are the same node.
//
//   Trace_ptr t = Trace_create(st, "my trace", TRACE_TYPE_SIMULATION, symbols, false);
//   TraceIter s = Trace_first_iter(t);
//   Trace_step_put_value(t, s, x, one);          // false: ill typed or not in language
//   s = Trace_append_step(t);                    // the next state and its inputs
//   TraceStepIter it;
//   node_ptr sym, val;
//   TRACE_STEP_FOREACH(t, s, TRACE_ITER_SF_VARS, it, sym, val) use(sym, val);
//   Trace_destroy(t);
//
// Modes: a thawed trace computes its loopbacks (a step whose state equals the
// last state's); a frozen trace keeps explicit marks set with
// `Trace_step_force_loopback`. A simulation trace never has loopbacks.
// A trace registered with the trace manager belongs to it. Misuse (a null
// step, a symbol outside the language where one is required) is an internal
// error naming the function.
#pragma once

#include "tessel/core/node/NodeList.h"
#include "tessel/core/node/node.h"

class SymbTable;
typedef SymbTable* SymbTable_ptr;
class OStream;
typedef OStream* OStream_ptr;
struct TesselEnv;
typedef TesselEnv* TesselEnv_ptr;

class Trace;
typedef Trace* Trace_ptr;
class TraceVarFrame;

#define TRACE(x) (static_cast<Trace_ptr>(x))
#define TRACE_CHECK_INSTANCE(x) ((void)(x))

typedef int TraceType;
enum {
  TRACE_TYPE_UNSPECIFIED = -1,
  TRACE_TYPE_COUNTEREXAMPLE = 0,
  TRACE_TYPE_SIMULATION = 1,
  TRACE_TYPE_EXECUTION = 2,
  TRACE_TYPE_INDUCTION_SEQUENCE = 3,
};

// The sections of a trace's language, 1 to 10; TRACE_SECTION_END ends an
// iteration.
enum TraceSection {
  TRACE_SECTION_INVALID = 0,
  TRACE_SECTION_FROZEN_VAR = 1,
  TRACE_SECTION_STATE_VAR = 2,
  TRACE_SECTION_INPUT_VAR = 3,
  TRACE_SECTION_STATE_DEFINE = 4,
  TRACE_SECTION_INPUT_DEFINE = 5,
  TRACE_SECTION_STATE_INPUT_DEFINE = 6,
  TRACE_SECTION_NEXT_DEFINE = 7,
  TRACE_SECTION_STATE_NEXT_DEFINE = 8,
  TRACE_SECTION_INPUT_NEXT_DEFINE = 9,
  TRACE_SECTION_STATE_INPUT_NEXT_DEFINE = 10,
  TRACE_SECTION_END = 11,
};

// Iteration masks: bit (1 << section) selects a section.
typedef unsigned int TraceIteratorType;
enum : unsigned int {
  TRACE_ITER_NONE = 0,
  TRACE_ITER_F_VARS = 2,
  TRACE_ITER_S_VARS = 4,
  TRACE_ITER_I_VARS = 8,
  TRACE_ITER_SF_VARS = 6,
  TRACE_ITER_S_DEFINES = 16,
  TRACE_ITER_I_DEFINES = 32,
  TRACE_ITER_SI_DEFINES = 64,
  TRACE_ITER_N_DEFINES = 128,
  TRACE_ITER_SN_DEFINES = 256,
  TRACE_ITER_IN_DEFINES = 512,
  TRACE_ITER_SIN_DEFINES = 1024,
  TRACE_ITER_SF_SYMBOLS = 22,
  TRACE_ITER_I_SYMBOLS = 40,
  TRACE_ITER_COMBINATORIAL = 1984,
  TRACE_ITER_TRANSITIONAL = 2016,
  TRACE_ITER_ALL = 2046,
};

// A step of a trace; null is the end.
typedef TraceVarFrame* TraceIter;

// The assigned values of one step in the sections of a mask.
struct TraceStepIter {
  Trace_ptr trace = nullptr;
  TraceIter step = nullptr;
  TraceIteratorType mask = TRACE_ITER_NONE;
  int section = TRACE_SECTION_END;
  int index = 0;
};

// The language symbols of the sections of a mask.
struct TraceSymbolsIter {
  Trace_ptr trace = nullptr;
  TraceIteratorType mask = TRACE_ITER_NONE;
  int section = TRACE_SECTION_END;
  int index = 0;
};

#define TRACE_FOREACH(trace, iter)                                                                 \
  for (TraceIter iter = Trace_first_iter(trace); !TraceIter_is_end(iter);                          \
       iter = TraceIter_get_next(iter))

#define TRACE_STEP_FOREACH(trace, step, mask, iter, symb, value)                                   \
  for (Trace_step_iter(&(iter), trace, step, mask);                                                \
       Trace_step_iter_fetch(&(iter), &(symb), &(value));)

#define TRACE_SYMBOLS_FOREACH(trace, mask, iter, symb)                                             \
  for (Trace_symbols_iter(&(iter), trace, mask); Trace_symbols_iter_fetch(&(iter), &(symb));)

// "Unspecified", "Counterexample", "Simulation", "Execution",
// "Induction Sequence"; any other value is an internal error.
const char* TraceType_to_string(TesselEnv_ptr env, TraceType type);

// ---- Creation, copy, destruction -------------------------------------------

// A new trace of one step without values. A volatile trace uses the given
// symbol table; otherwise it owns a copy. The language is the given symbols,
// in order, less array-typed ones, bit selections and symbols of layers of
// the "Artifacts Class".
Trace_ptr Trace_create(SymbTable_ptr st, const char* desc, TraceType type, NodeList_ptr symbols,
                       bool is_volatile);
// The same, with bit selections admitted to the language.
Trace_ptr Trace_create_allow_bits(SymbTable_ptr st, const char* desc, TraceType type,
                                  NodeList_ptr symbols, bool is_volatile);
// The steps from the first up to and including last_step (all of them when
// null), unregistered; frozen with the same marks when the source is frozen.
Trace_ptr Trace_copy(Trace_ptr self, TraceIter last_step, bool is_volatile);
// Appends *other (whose first step merges into self's last, keeping self's
// values) and consumes it: *other becomes null. Languages must be equal and
// *other must not be registered. Thaws self.
Trace_ptr Trace_concat(Trace_ptr self, Trace_ptr* other);
void Trace_destroy(Trace_ptr self);

// ---- Identity and metadata ---------------------------------------------------

int Trace_get_id(const Trace* self);
// The description, or "<generic trace>".
const char* Trace_get_desc(const Trace* self);
void Trace_set_desc(Trace_ptr self, const char* desc);
TraceType Trace_get_type(const Trace* self);
void Trace_set_type(Trace_ptr self, TraceType type);
// The number of transitions (steps - 1).
int Trace_get_length(const Trace* self);
// Length 0 and no frozen, state or state-define value in the first step.
bool Trace_is_empty(Trace_ptr self);
bool Trace_is_volatile(const Trace* self);
bool Trace_is_frozen(const Trace* self);
bool Trace_is_thawed(const Trace* self);
void Trace_freeze(Trace_ptr self);
void Trace_thaw(Trace_ptr self);

// Called by the trace manager only.
void Trace_register(Trace_ptr self, int id);
void Trace_unregister(Trace_ptr self);
bool Trace_is_registered(const Trace* self);

// ---- Language ----------------------------------------------------------------

SymbTable_ptr Trace_get_symb_table(Trace_ptr self);
// The trace's own lists; callers do not free them.
NodeList_ptr Trace_get_symbols(Trace_ptr self);
NodeList_ptr Trace_get_s_vars(Trace_ptr self);
NodeList_ptr Trace_get_sf_vars(Trace_ptr self);
NodeList_ptr Trace_get_i_vars(Trace_ptr self);
bool Trace_symbol_in_language(Trace_ptr self, node_ptr symbol);
// Every symbol of the list is in the language (true for an empty list).
bool Trace_covers_language(Trace_ptr self, NodeList_ptr symbols);

// ---- Steps -------------------------------------------------------------------

TraceIter Trace_first_iter(const Trace* self);
TraceIter Trace_last_iter(const Trace* self);
// The i-th step, from 1; i = steps + 1 gives the end.
TraceIter Trace_ith_iter(const Trace* self, unsigned i);
TraceIter TraceIter_get_next(TraceIter iter);
TraceIter TraceIter_get_prev(TraceIter iter);
bool TraceIter_is_end(TraceIter iter);
// A new last step; its transitional defines belong to the transition from the
// previous last step.
TraceIter Trace_append_step(Trace_ptr self);

// ---- Values ------------------------------------------------------------------

// The value, or null when unassigned.
node_ptr Trace_step_get_value(Trace_ptr self, TraceIter step, node_ptr symbol);
bool Trace_symbol_is_assigned(Trace_ptr self, TraceIter step, node_ptr symbol);
// Stores the value; false for a symbol outside the language (nothing stored),
// for a transitional symbol at the first step (nothing stored), and for a
// value of the wrong type (stored all the same).
bool Trace_step_put_value(Trace_ptr self, TraceIter step, node_ptr symbol, node_ptr value);

void Trace_step_iter(TraceStepIter* iter, Trace_ptr self, TraceIter step, TraceIteratorType mask);
// False at the end; section by section, in language order within one.
bool Trace_step_iter_fetch(TraceStepIter* iter, node_ptr* symbol, node_ptr* value);
void Trace_symbols_iter(TraceSymbolsIter* iter, Trace_ptr self, TraceIteratorType mask);
bool Trace_symbols_iter_fetch(TraceSymbolsIter* iter, node_ptr* symbol);

// ---- Loopbacks (positions from 0) --------------------------------------------

bool Trace_step_is_loopback(Trace_ptr self, TraceIter step);
bool Trace_has_loopback(Trace_ptr self);
bool Trace_validate_loopback(Trace_ptr self, int k);
int Trace_get_loopback_count(Trace_ptr self);
// From *step (inclusive; the first step when the pointer step is null): the
// position of the first loopback met, with *step moved there; -1 when none.
int Trace_get_first_loopback_from(Trace_ptr self, TraceIter* step);
// Marks the step (warning when its state differs from the last one).
void Trace_step_force_loopback(Trace_ptr self, TraceIter step);
void Trace_print_loopbacks(Trace_ptr self, OStream_ptr out);

// ---- Rigid functions ---------------------------------------------------------

// A key keeps its first value: true when value is that value.
bool Trace_rigidfunctions_put_value(Trace_ptr self, node_ptr key, node_ptr value);
// A new list of key = value, in insertion order; the caller destroys it.
NodeList_ptr Trace_rigidfunctions_get_values(Trace_ptr self);

// ---- Comparison and completeness -----------------------------------------------

// Same length, kind, language, frozen values, state and input values and
// loopbacks, and rigid functions; defines, descriptions and types are not
// compared.
bool Trace_equals(const Trace* self, const Trace* other);
// Every variable of vars has a value at every step (inputs not at the first);
// with report, the first failure is described on the error stream.
bool Trace_is_complete(Trace_ptr self, NodeList_ptr vars, bool report);
