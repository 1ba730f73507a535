// Traces between a timed model and its untimed translation: a timed trace
// discretised into an infinite trace of the untimed model, a lasso of the
// untimed model made an infinite trace whose diverging symbols grow by the
// step's delay in the loop, and an infinite trace of the untimed model
// carried back as a timed trace of the timed model. Values are ported into
// the target environment, so a result outlives the other environment.
//
//   InfiniteTrace_ptr d = TranslateUntime_discretize_trace(t, timed, nullptr);
//   TimedTrace_ptr back = caldra_translate_untime_trace(t, d);    // caller owns both
#pragma once

#include "caldra/core/time/trace/TimedTrace.h"
#include "caldra/core/time/untime/TranslateUntime.h"

// `symbols` (main-environment symbols) may be null for the trace's language.
InfiniteTrace_ptr TranslateUntime_discretize_trace(TranslateUntime_ptr translator,
                                                   TimedTrace_ptr timed_trace,
                                                   NodeList_ptr symbols);
// `diverging` (caller's list) gets `time` appended for a lasso without it.
InfiniteTrace_ptr caldra_translate_untime_build_infinite_trace(TranslateUntime_ptr translator,
                                                               Trace_ptr trace,
                                                               NodeList_ptr diverging);
TimedTrace_ptr caldra_translate_untime_trace(TranslateUntime_ptr translator, Trace_ptr trace);
