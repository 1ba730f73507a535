// Start and stop of the timed walkers.
#include "caldra/core/time/TimePkg.h"

#include "caldra/core/compile/CaldraTheory.h"
#include "caldra/core/time/dependency/TimedDependencyCore.h"
#include "caldra/core/time/hrc/dumpers/TimedHrcDumpers.h"
#include "caldra/core/time/printers/TimedPrinters.h"
#include "caldra/core/time/trace/TimedTracePkg.h"
#include "caldra/core/time/walker/TimedChecker.h"
#include "caldra/core/time/walker/TimedCompile.h"

#include "tessel/core/utils/ErrorMgr.h"
#include "tessel/core/utils/TesselEnv.h"

#include <cstdint>

void TimePkg_init(TesselEnv_ptr env) {
  if (TesselEnv_has_value(env, ENV_TIME_DOMAIN_TYPE))
    ErrorMgr_internal_error(TesselEnv_errors(env), "%s already set", ENV_TIME_DOMAIN_TYPE);
  TesselEnv_set_value(env, ENV_TIME_DOMAIN_TYPE, reinterpret_cast<void*>(std::intptr_t{1}));
  TimedFlatteningPkg_init(env);
  TimedHrcPkg_init(env);
  TimedTypeCheckingPkg_init(env);
  TimedDependencyPkg_init(env);
  TimedPredicateNormaliserPkg_init(env);
  TimedPredicateExtractorPkg_init(env);
  TimedPrinterPkg_init(env);
  TimedTracePkg_init(env);
}

void TimePkg_quit(TesselEnv_ptr env) {
  TimedTracePkg_quit(env);
  TimedPrinterPkg_quit(env);
  TimedPredicateExtractorPkg_quit(env);
  TimedPredicateNormaliserPkg_quit(env);
  TimedHrcPkg_quit(env);
  TimedFlatteningPkg_quit(env);
  TimedDependencyPkg_quit(env);
  TimedTypeCheckingPkg_quit(env);
  if (TesselEnv_has_value(env, ENV_TIME_DOMAIN_TYPE))
    (void)TesselEnv_remove_value(env, ENV_TIME_DOMAIN_TYPE);
}
