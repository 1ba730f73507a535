// Executing and completing timed traces through their discretisation.
#include "caldra/core/time/TimedTraceExecutors.h"

#include "caldra/core/time/trace/TimedTrace.h"
#include "caldra/core/time/untime/UntimeTraces.h"

#include "tessel/core/trace/Trace.h"
#include "tessel/core/trace/TraceMgr.h"
#include "tessel/core/trace/TraceBase.h"
#include "tessel/core/utils/TesselEnvServices.h"

#include <cstdio>
#include <memory>

namespace {

// Lets a unique_ptr release a trace through Trace_destroy, so the intermediate traces below are
// freed on every return path.
struct TraceDeleter {
  void operator()(Trace_ptr t) const { Trace_destroy(t); }
};
using TraceHolder = std::unique_ptr<Trace, TraceDeleter>;

// The untimed executor with the timed one's verbosity and streams for as
// long as the object lives.
class Delegate {
public:
  // The initialisers save the inner executor's settings before the body overwrites them. The outer
  // executor is only read here and not kept.
  Delegate(BaseTraceExecutor_ptr inner, BaseTraceExecutor_ptr outer)
      : inner(inner), verbosity(inner->verbosity), out(inner->output_stream),
        err(inner->error_stream) {
    inner->verbosity = outer->verbosity;
    inner->output_stream = outer->output_stream;
    inner->error_stream = outer->error_stream;
  }
  // A copy would put the saved settings back a second time, perhaps over newer ones.
  Delegate(const Delegate&) = delete;
  Delegate& operator=(const Delegate&) = delete;
  ~Delegate() {
    inner->verbosity = verbosity;
    inner->output_stream = out;
    inner->error_stream = err;
  }

private:
  BaseTraceExecutor_ptr inner;
  // The inner executor's own settings, held for the destructor. The streams are borrowed and are
  // not closed here.
  int verbosity;
  FILE* out;
  FILE* err;
};

// The untimed environment's executor of the name, or null after refusing
// the trace.
BaseTraceExecutor_ptr untimed_executor(BaseTraceExecutor_ptr self, TranslateUntime_ptr translator,
                                       Trace_ptr trace, bool complete, const char* name) {
  BaseTraceExecutor_ptr inner = nullptr;
  // Both callers cast the trace with TIMED_TRACE once this function returns an executor, so the
  // kind is checked here. The untimed model must exist before its environment is asked for a trace
  // manager.
  if (trace_get_kind(trace) == TRACE_KIND_TIMED &&
      TranslateBase_get_dst_model(TRANSLATE_BASE(translator)) != nullptr) {
    TraceMgr_ptr tm = TesselEnv_traces(translate_untime_get_disc_env(translator));
    // Complete and partial executors are looked up separately, so "smt" can name one of each.
    inner = complete ? TraceMgr_get_complete_trace_executor(tm, name)
                     : TraceMgr_get_partial_trace_executor(tm, name);
  }
  if (inner == nullptr)
    std::fprintf(BaseTraceExecutor_get_error_stream(self), "This executor needs a timed trace.\n");
  return inner;
}

} // namespace

// ---- complete executor --------------------------------------------------------

TimedCompleteTraceExecutor_ptr TimedCompleteTraceExecutor_create(TranslateUntime_ptr translator) {
  // The translator must not be null, since its environment is read here, and it must outlive the
  // executor, which keeps a bare pointer to it.
  auto* self = new TimedCompleteTraceExecutor(translator->environment, translator);
  timed_complete_trace_executor_init(self, translator);
  return self;
}

void timed_complete_trace_executor_init(TimedCompleteTraceExecutor_ptr self,
                                        TranslateUntime_ptr translator) {
  self->translator = translator;
}

void timed_complete_trace_executor_deinit(TimedCompleteTraceExecutor_ptr self) {
  self->translator = nullptr;
}

// Destruction goes through the virtual finalize, so a derived class can add its own clean-up.
void TimedCompleteTraceExecutor_destroy(TimedCompleteTraceExecutor_ptr self) {
  self->finalize(nullptr);
}

void TimedCompleteTraceExecutor::finalize(void*) {
  timed_complete_trace_executor_deinit(this);
  // The object must have come from new, as in the create function, and must not be touched after
  // this.
  delete this;
}

bool TimedCompleteTraceExecutor::execute(Trace_ptr trace, int* steps) {
  BaseTraceExecutor_ptr inner = untimed_executor(this, translator, trace, true, "smt");
  if (inner == nullptr) {
    // The step count is optional for the caller; a refused trace reports 0 steps.
    if (steps != nullptr) *steps = 0;
    return false;
  }
  TraceHolder discrete(
      TRACE(TranslateUntime_discretize_trace(translator, TIMED_TRACE(trace), nullptr)));
  // Declared after the discrete trace, so it ends first: the settings last through the execution
  // in the return statement and are put back before the trace is freed.
  Delegate delegate(inner, this);
  // Missing values are reported here; the untimed executor refuses them.
  Trace_is_complete(discrete.get(), Trace_get_sf_vars(discrete.get()), true);
  // The result is dropped, as for the variables above: the call is made for its report, and the
  // execution follows either way.
  Trace_is_complete(discrete.get(), Trace_get_i_vars(discrete.get()), true);
  return CompleteTraceExecutor_execute(COMPLETE_TRACE_EXECUTOR(inner), discrete.get(), steps);
}

// ---- partial executor ---------------------------------------------------------

TimedPartialTraceExecutor_ptr TimedPartialTraceExecutor_create(TranslateUntime_ptr translator,
                                                               int restart) {
  auto* self = new TimedPartialTraceExecutor(translator->environment, translator, restart);
  timed_partial_trace_executor_init(self, translator, restart);
  return self;
}

void timed_partial_trace_executor_init(TimedPartialTraceExecutor_ptr self,
                                       TranslateUntime_ptr translator, int restart) {
  self->translator = translator;
  self->restart = restart;
}

void timed_partial_trace_executor_deinit(TimedPartialTraceExecutor_ptr self) {
  self->translator = nullptr;
}

void TimedPartialTraceExecutor_destroy(TimedPartialTraceExecutor_ptr self) {
  self->finalize(nullptr);
}

void TimedPartialTraceExecutor::finalize(void*) {
  timed_partial_trace_executor_deinit(this);
  delete this;
}

// The timed trace is discretised, completed by the untimed executor and translated back. Null
// means either a refusal, with steps set to 0, or no completion, with steps as the untimed
// executor left it.
Trace_ptr TimedPartialTraceExecutor::execute(Trace_ptr trace, NodeList_ptr language, int* steps) {
  // Any non-zero restart selects "smt_r", not just 1.
  BaseTraceExecutor_ptr inner =
      untimed_executor(this, translator, trace, false, restart != 0 ? "smt_r" : "smt");
  if (inner == nullptr) {
    if (steps != nullptr) *steps = 0;
    return nullptr;
  }
  TraceHolder discrete(
      TRACE(TranslateUntime_discretize_trace(translator, TIMED_TRACE(trace), language)));
  TraceHolder completion;
  {
    // The block ends the delegation before the way back, so the untimed executor has its own
    // settings again when the completion is translated. The completion is declared outside to
    // survive it.
    Delegate delegate(inner, this);
    // The symbols come from the discrete trace, because the completion is made in the untimed
    // model, not in the timed one.
    completion.reset(PartialTraceExecutor_execute(PARTIAL_TRACE_EXECUTOR(inner), discrete.get(),
                                                  Trace_get_symbols(discrete.get()), steps));
  }
  if (completion == nullptr) return nullptr;
  // The untimed completion is still owned here and is freed after the translation; only the
  // translated trace reaches the caller.
  return TranslateBase_trans_trace(TRANSLATE_BASE(translator), completion.get());
}
