// Private to the requirements analysis: while a check runs on the machines
// of the language alone, the cone of influence is off, since the engines
// would otherwise put the model's cone machines in their place.
#pragma once

#include "tessel/core/opt/opt.h"
#include "tessel/core/utils/TesselEnvServices.h"

class DizuzLanguageOnly {
public:
  DizuzLanguageOnly(TesselEnv_ptr env, bool ignore)
      : opts_(TesselEnv_options(env)), restore_(ignore && opt_cone_of_influence(opts_)) {
    if (restore_) unset_cone_of_influence(opts_);
  }
  ~DizuzLanguageOnly() {
    if (restore_) set_cone_of_influence(opts_);
  }
  DizuzLanguageOnly(const DizuzLanguageOnly&) = delete;
  DizuzLanguageOnly& operator=(const DizuzLanguageOnly&) = delete;

private:
  OptsHandler_ptr opts_;
  bool restore_; // the option was on
};
