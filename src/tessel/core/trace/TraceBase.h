// The record of a trace, for the classes that derive their own kind of
// trace from it (in this package and in the layers above): a derived class
// constructs its record, calls `trace_init` with its own kind, installs its
// first frame with `trace_init_initial_frame` and may override `equals`,
// `var_frame_create` and `finalize` (calling `trace_deinit` before
// releasing itself); its own completeness test and step iterator build on
// `trace_step_is_complete` and `trace_iter_i`. Everything else goes through
// Trace.h.
//
//   class LassoTrace : public Trace {                  // a kind of its own
//   public:
//     explicit LassoTrace(TesselEnv_ptr env) : Trace(env) {}
//     TraceVarFrame* var_frame_create() override;
//   };
//   trace_init(TRACE(t), st, 1, "lasso", type, symbols, false, false);
//   trace_init_initial_frame(TRACE(t), t->var_frame_create());
//
// Where values live: section 1 in one store for the whole trace; sections 2
// and 3 in the step's own arrays; section 4 in slot 0 of the step's define
// block; the transitional sections 5 to 10 (which describe the transition
// into a step) in slots 1 to 6 of the previous step's define block, reached
// through `prev_defines`. An empty array is one not written yet; a null slot
// is an unassigned value.
#pragma once

#include "tessel/core/trace/Trace.h"
#include "tessel/core/utils/object.h"

#include <cstdio>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#define TRACE_SECTIONS 11 // sections 1 to 10, slot 0 unused

typedef std::vector<node_ptr> TraceValues;

// The defines of one step (slot 0) and of the transition out of it (slots 1
// to 6 for sections 5 to 10).
struct TraceDefineFrame {
  TraceValues slots[7];
};

// One step.
class TraceVarFrame : public Object {
public:
  void finalize(void* arg) override;

  TraceValues state_values;                  // one slot per state variable
  TraceValues input_values;                  // one slot per input variable
  bool loopback = false;                     // explicit mark, read when frozen
  std::unique_ptr<TraceDefineFrame> defines; // owned
  TraceDefineFrame* prev_defines = nullptr;  // the previous step's block, or null
  TraceVarFrame* next = nullptr;
  TraceVarFrame* prev = nullptr;
};

class Trace : public EnvObject {
public:
  explicit Trace(TesselEnv_ptr env) : EnvObject(env) {}
  Trace(const Trace&) = delete;
  Trace& operator=(const Trace&) = delete;

  void finalize(void* arg) override; // trace_deinit, then releases the record
  virtual bool equals(const Trace* other) const;
  virtual TraceVarFrame* var_frame_create();
  virtual bool is_complete_vars(NodeList_ptr vars, FILE* report);

  TraceType type = TRACE_TYPE_UNSPECIFIED;
  std::string desc;                                   // empty: "<generic trace>"
  bool has_desc = false;                              // whether a description was given
  int kind = 0;                                       // 0 here; derived classes pass their own
  int id = -1;                                        // -1 while unregistered
  int length = 0;                                     // transitions
  bool frozen = false;                                // loopbacks are explicit marks
  bool is_volatile = false;                           // the caller's symbol table is used
  bool allow_bits = false;                            // bit selections may be in the language
  SymbTable_ptr symb_table = nullptr;                 // owned unless volatile
  NodeList_ptr symbols = nullptr;                     // the language, in creation order
  NodeList_ptr s_vars = nullptr;                      // state variables, table order
  NodeList_ptr sf_vars = nullptr;                     // state and frozen variables, table order
  NodeList_ptr i_vars = nullptr;                      // input variables, table order
  TraceVarFrame* first_frame = nullptr;               // owned, with the frames after it
  TraceVarFrame* last_frame = nullptr;                //
  TraceValues frozen_values;                          // one slot per frozen variable
  int counts[TRACE_SECTIONS] = {};                    // symbols per section
  TraceValues section_symbols[TRACE_SECTIONS];        // per section, language order
  std::unordered_map<node_ptr, int> sections_of;      // symbol -> section
  std::unordered_map<node_ptr, int> index_of;         // symbol -> index in its section
  std::unordered_map<node_ptr, std::string> layer_of; // symbol -> declaring layer
  std::vector<node_ptr> rigid_keys;                   // insertion order
  std::vector<node_ptr> rigid_values;                 // the keys' values
  std::unordered_map<node_ptr, node_ptr> rigid_map;   // every key recorded -> value
};

// Fills a freshly constructed record: symbol table, language, sections.
void trace_init(Trace_ptr self, SymbTable_ptr st, int kind, const char* desc, TraceType type,
                NodeList_ptr symbols, bool is_volatile, bool allow_bits);
// Creates the frozen store and makes the frame the first and last step.
void trace_init_initial_frame(Trace_ptr self, TraceVarFrame* frame);
// Copies the source's steps up to last_step (all when null), its frozen
// values, marks and rigid functions into a freshly initialised record
// (trace_init done, no frame yet): the first frame and every further one
// come from the destination's var_frame_create.
void trace_copy(Trace_ptr src, Trace_ptr dst, TraceIter last_step);
// Frees frames, lists and (unless volatile) the owned symbol table.
void trace_deinit(Trace_ptr self);
// Sizes a new frame's state and input arrays for the trace's language.
void trace_var_frame_init(Trace_ptr self, TraceVarFrame* frame);
void trace_var_frame_deinit(TraceVarFrame* frame);

int trace_get_kind(const Trace* self);
// Whether every variable of vars has a value at the step (number k, from
// 1), inputs only when inputs_needed; a variable outside the language
// passes only when it is an input and the trace has no transition. With a
// report, the first failure is described there.
bool trace_step_is_complete(const Trace* self, TraceIter step, int k, NodeList_ptr vars,
                            bool inputs_needed, FILE* report);
// The position of a step of the trace, from 1.
unsigned trace_iter_i(const Trace* self, TraceIter step);
