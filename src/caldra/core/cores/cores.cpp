// The cores package's start and stop, and the extraction over one property
// or over every LTL property of the database (cores.h).
#include "caldra/core/cores/cores.h"

#include "caldra/core/cores/CoreExtractor.h"

#include "tessel/core/opt/opt.h"
#include "tessel/core/prob/PropDbAccessor.h"
#include "tessel/core/prob/prop/Prop.h"
#include "tessel/core/utils/Logger.h"
#include "tessel/core/utils/StreamMgr.h"
#include "tessel/core/utils/TesselEnv.h"
#include "tessel/core/utils/TesselEnvServices.h"

namespace {

constexpr const char* INITIALIZED = "cores_initialized";

bool verbose(TesselEnv_ptr env) {
  return opt_verbose_level_gt(TesselEnv_options(env), 0);
}

} // namespace

void ExtractCoreLtlSpecOpts_init(ExtractCoreLtlSpecOpts* opts) {
  // Zero stands for "not given" in the pick policy and the indent, but algorithm_type needs 2 for
  // it, since 0 already selects STR.
  opts->pick_policy = 0;
  opts->algorithm_type = 2;
  opts->rewrite_policy = 1;
  opts->indent_increment = 0;
  opts->options = 0;
}

void Cores_Init(TesselEnv_ptr env) {
  if (verbose(env)) Logger_log(TesselEnv_logger(env), "Initializing the Cores package... \n");
  TesselEnv_set_flag(env, INITIALIZED, true);
}

void Cores_Quit(TesselEnv_ptr env) {
  TesselEnv_remove_flag(env, INITIALIZED);
  if (verbose(env)) Logger_log(TesselEnv_logger(env), "Quitting the Cores package... \n");
}

int Cores_extract_core_ltlspec(TesselEnv_ptr env, Prop_ptr prop,
                               const ExtractCoreLtlSpecOpts* opts) {
  Cores_CoreExtractor_ptr x = Cores_CoreExtractor_create(env);
  // Frees the extractor on every way out of the function, the early return for a single property
  // included.
  struct Destroy {
    Cores_CoreExtractor_ptr x;
    ~Destroy() { Cores_CoreExtractor_destroy(x); }
  } destroy{x};
  Cores_CoreExtractor_set_pick_policy(x, opts->pick_policy);
  Cores_CoreExtractor_set_algorithm_type(x, opts->algorithm_type);
  Cores_CoreExtractor_set_rewrite_policy(x, opts->rewrite_policy);
  // Without a positive increment neither indent setter is called, so the extractor keeps its own
  // indentation settings.
  if (opts->indent_increment > 0) {
    Cores_CoreExtractor_set_indent(x, 0);
    Cores_CoreExtractor_set_indent_increment(x, opts->indent_increment);
  }
  Cores_CoreExtractor_set_options(x, opts->options);
  // The extractor's 0 is the failure here and becomes 1; its other results, the skip code 1
  // included, give 0.
  if (prop != nullptr) return Cores_CoreExtractor_extract_core(x, prop) == 0 ? 1 : 0;

  int counted = 0;
  int skipped = 0;
  int result = 0;
  PropDbAccessor_ptr dba = TesselEnv_prop_db(env);
  const int size = PropDbAccessor_get_size(dba);
  for (int i = 0; i < size; ++i) {
    Prop_ptr p = PropDbAccessor_get_prop_at_index(dba, i);
    if (p == nullptr || Prop_get_type(p) != Prop_Ltl) continue;
    ++counted;
    const int r = Cores_CoreExtractor_extract_core(x, p);
    // One extractor serves the whole loop, so its state is reset before the next property, with
    // the settings above made just once.
    Cores_CoreExtractor_reset(x);
    if (r == 0) {
      result = 1;
      break;
    }
    // A skipped property does not fail the run: with 5 LTL properties of which 2 return 1 and none
    // 0, the warning reads "skipped 2/5" and the result is 0.
    if (r == 1) ++skipped;
  }
  if (skipped > 0) {
    StreamMgr_print_error(TesselEnv_streams(env), "Warning: skipped %d/%d formulas \n", skipped,
                          counted);
  }
  return result;
}
