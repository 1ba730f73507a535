// Untiming of what is stated over a timed model: properties (strengthened,
// for LTL and invariants, by the assumptions that make the untimed model's
// super-dense time behave), simulation constraints, property patterns, KLTL
// and parameter-synthesis problems. Results live in the discrete
// environment; auxiliary variables go to the caller's layer.
//
//   Prop_ptr d = TranslateBase_trans_property(TRANSLATE_BASE(t), prop, layer); // caller owns d
#pragma once

#include "caldra/core/time/untime/TranslateUntime.h"

class StreamMgr;
typedef StreamMgr* StreamMgr_ptr;

Prop_ptr caldra_translate_untime_property(TranslateUntime_ptr translator, Prop_ptr prop,
                                          SymbLayer_ptr layer);
Prop_ptr untime_property(TranslateUntime_ptr translator, Prop_ptr prop, SymbLayer_ptr layer);
// Null, after "Constraint cannot contain `time at` operators" (no layer and
// an auxiliary variable needed) or "Constraint cannot contain `time`
// comparisons" on the streams' error stream (streams may be null), for an
// expression that cannot be a plain constraint of the untimed model.
node_ptr TranslateUntime_trans_expression(TranslateUntime_ptr translator, node_ptr expr,
                                          SymbLayer_ptr layer, StreamMgr_ptr streams);
node_ptr TranslateUntime_trans_prop_pattern(TranslateUntime_ptr translator, node_ptr patterns,
                                            SymbLayer_ptr layer, StreamMgr_ptr streams);
// Null for a null problem.
node_ptr TranslateUntime_trans_kltlproblem(TranslateUntime_ptr translator, node_ptr problem,
                                           SymbLayer_ptr layer);
node_ptr TranslateUntime_trans_psynth(TranslateUntime_ptr translator, node_ptr problem,
                                      SymbLayer_ptr layer);
