// The untiming translator: the untimed ("discrete") model of a timed flat
// hierarchy, built in a second environment that shares the main one's error
// manager, streams and logger. Every step of the untimed model is either a
// discrete step (time stands still, the source transition relation holds)
// or a timed step (time and every clock advance by the positive delay
// `__delta`, every other framed state variable keeps its value).
//
//   TranslateUntime_ptr t = TranslateUntime_create(env, timed_fh);
//   FlatHierarchy_ptr d = TranslateBase_get_dst_model(TRANSLATE_BASE(t)); // first call translates
//   ...                                   // nodes of d live in translate_untime_get_disc_env(t)
//   TranslateUntime_destroy(t);
//
// On every way out of an operation, errors included, the main environment's
// parse tree and compilation-phase record are as they were.
#pragma once

#include "tessel/core/node/node.h"
#include "tessel/core/utils/object.h"

#include <vector>

class TesselEnv;
typedef TesselEnv* TesselEnv_ptr;
class FlatHierarchy;
typedef FlatHierarchy* FlatHierarchy_ptr;
class SymbTable;
typedef SymbTable* SymbTable_ptr;
class SymbType;
typedef SymbType* SymbType_ptr;
class SymbLayer;
typedef SymbLayer* SymbLayer_ptr;
class Trace;
typedef Trace* Trace_ptr;
class Prop;
typedef Prop* Prop_ptr;
class NodeList;
typedef NodeList* NodeList_ptr;
class TimedTraceSimulate;
typedef TimedTraceSimulate* TimedTraceSimulate_ptr;

class TranslateBase;
typedef TranslateBase* TranslateBase_ptr;
class TranslateUntime;
typedef TranslateUntime* TranslateUntime_ptr;
#define TRANSLATE_BASE(x) (static_cast<TranslateBase_ptr>(x))

// The abstract translator: a source model and a lazily built destination.
class TranslateBase : public EnvObject {
public:
  TranslateBase(TesselEnv_ptr env, FlatHierarchy_ptr src);
  void finalize(void* arg) override;
  Object_ptr copy() const override { return nullptr; }

  // The pure operations report "TranslateBase: Pure virtual method not
  // implemented\n" as an internal error.
  virtual void translate();
  virtual Prop_ptr trans_property(Prop_ptr prop, SymbLayer_ptr layer);
  virtual Trace_ptr trans_trace(Trace_ptr trace);
  // Translates once, then the destination (null when nothing was built).
  virtual FlatHierarchy_ptr get_dst_model();
  virtual FlatHierarchy_ptr get_src_model();

  FlatHierarchy_ptr src_model;
  bool translated = false;
  FlatHierarchy_ptr dst_model = nullptr;
};

TranslateBase_ptr TranslateBase_create(TesselEnv_ptr env, FlatHierarchy_ptr src_model);
void caldra_translate_base_init(TranslateBase_ptr self, TesselEnv_ptr env,
                                FlatHierarchy_ptr src_model);
void caldra_translate_base_deinit(TranslateBase_ptr self);
void TranslateBase_destroy(TranslateBase_ptr self);
void TranslateBase_translate(TranslateBase_ptr self);
Prop_ptr TranslateBase_trans_property(TranslateBase_ptr self, Prop_ptr prop, SymbLayer_ptr layer);
Trace_ptr TranslateBase_trans_trace(TranslateBase_ptr self, Trace_ptr trace);
FlatHierarchy_ptr TranslateBase_get_dst_model(TranslateBase_ptr self);
FlatHierarchy_ptr TranslateBase_get_src_model(TranslateBase_ptr self);

// The diverging-variables map: for each timed variable of the destination,
// in insertion order, the conditions under which it diverges.
struct DivergingVarsMap {
  std::vector<std::pair<node_ptr, NodeList_ptr>> entries;
  // The list of the symbol, made (empty) when missing.
  NodeList_ptr list_of(node_ptr symbol);
  NodeList_ptr find(node_ptr symbol) const;
  void clear();
};

class TranslateUntime : public TranslateBase {
public:
  TranslateUntime(TesselEnv_ptr env, FlatHierarchy_ptr src);
  void finalize(void* arg) override;
  void translate() override;
  Prop_ptr trans_property(Prop_ptr prop, SymbLayer_ptr layer) override;
  Trace_ptr trans_trace(Trace_ptr trace) override;

  TesselEnv_ptr disc_env;
  SymbType_ptr time_type = nullptr;
  node_ptr time_var = Nil;
  node_ptr delta_var = Nil;
  node_ptr is_timed_var = Nil;
  node_ptr iota_var = Nil;
  DivergingVarsMap diverging_vars;
  node_ptr time_bounds = Nil;
  // Symbols of the translation, not of the source model, in the order added.
  std::vector<node_ptr> reserved_vars;
  // Whether the discrete environment's packages are started.
  bool disc_started = false;
  TimedTraceSimulate_ptr trace_simulator = nullptr;
};

TranslateUntime_ptr TranslateUntime_create(TesselEnv_ptr env, FlatHierarchy_ptr src_model);
void caldra_translate_untime_init(TranslateUntime_ptr self, TesselEnv_ptr env,
                                  FlatHierarchy_ptr src_model);
void TranslateUntime_destroy(TranslateUntime_ptr self);

node_ptr caldra_translate_untime_get_time_var(TranslateUntime_ptr self);
node_ptr caldra_translate_untime_get_delta_var(TranslateUntime_ptr self);
node_ptr caldra_translate_untime_get_iota_var(TranslateUntime_ptr self);
node_ptr caldra_translate_untime_get_is_timed_var(TranslateUntime_ptr self);
TesselEnv_ptr translate_untime_get_disc_env(TranslateUntime_ptr self);
// Whether the symbol (of the destination) belongs to the translation.
bool translate_untime_is_reserved(TranslateUntime_ptr self, node_ptr symbol);
void translate_untime_add_reserved(TranslateUntime_ptr self, node_ptr symbol);

// The reserved symbols, declared in layer "model" of the destination table;
// a name already declared prints "Invalid usage of reserved word: NAME" and
// fails (null for the first two, an error for `time`).
node_ptr caldra_translate_untime_create_delta_var(TranslateUntime_ptr self, SymbTable_ptr dst_st);
node_ptr caldra_translate_untime_create_is_timed_var(TranslateUntime_ptr self,
                                                     SymbTable_ptr dst_st);
node_ptr caldra_translate_untime_create_time_var(TranslateUntime_ptr self, SymbTable_ptr dst_st,
                                                 SymbType_ptr type);
// The simulator of the translation, made on the first call.
TimedTraceSimulate_ptr TranslateUntime_get_trace_simulator(TranslateUntime_ptr self);
// The translate operation.
void caldra_translate_untime_model(TranslateUntime_ptr self);
// At the verbose level or above, logs "diverging symbols map:" and one
// "\tSYMBOL :COND, COND, " line per entry, in insertion order ("\tNULL"
// for no map).
void log_diverging_vars_map(TesselEnv_ptr env, const DivergingVarsMap* map, int level);
