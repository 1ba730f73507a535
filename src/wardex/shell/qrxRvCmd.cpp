// The full layer's hook functions and their installation.
#include "wardex/shell/qrxRvCmd.h"

#include "tessel/core/utils/StreamMgr.h"
#include "tessel/core/utils/TesselEnvServices.h"
#include "tessel/core/utils/object.h"
#include "wardex-lite/core/rvsynth/rv.h"
#include "wardex-lite/core/rvsynth/rvHooks.h"
#include "wardex/core/codegen/codegen_fmu.h"
#include "wardex/core/codegen/codegen_fmu3.h"
#include "wardex/core/codegen/codegen_langs.h"

#include <cctype>
#include <string>

int qrx_rv_generate_monitor_hook(const char* language, RV_monitor_ptr monitor,
                                 const char* module_name, const char* name, int level, bool partial,
                                 bdd_ptr cube, bool bool_wrapper) {
  std::string lang = language;
  for (char& c : lang)
    c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  using Generator = int (*)(RV_monitor_ptr, const char*, const char*, int, bool, bdd_ptr);
  const struct {
    const char* language;
    Generator generate;
  } table_driven[] = {
      {"cpp", RV_generate_cpp_code},   {"java", RV_generate_java_code},
      {"lisp", RV_generate_lisp_code}, {"prolog", RV_generate_prolog_code},
      {"llvm", RV_generate_llvm_code},
  };
  for (const auto& target : table_driven)
    if (lang == target.language)
      return target.generate(monitor, module_name, name, level, partial, cube);
  const bool fmi2 = lang == "fmu" || lang == "fmu2";
  if (!fmi2 && lang != "fmu3") return -1;
  if (partial) {
    // A unit's inputs are packed as full observations, which tables of
    // partial observations never match.
    StreamMgr_print_error(TesselEnv_streams(EnvObject_get_environment(monitor)),
                          "Error: -p (partial observability) is not supported for target "
                          "language \"%s\": its inputs are packed as full observations.\n",
                          language);
    return 1;
  }
  const RV_bool_wrapping_print_fn wrapping = RV_hooks().bool_wrapping_print;
  return fmi2 ? RV_generate_FMU(monitor, name, level, cube, bool_wrapper, wrapping)
              : RV_generate_FMU3(monitor, name, level, cube, bool_wrapper, wrapping);
}

int qrx_rv_booleanize_model_hook(TesselEnv_ptr env) {
  StreamMgr_print_error(TesselEnv_streams(env),
                        "Error: the -w booleanizer is not available: it needs the "
                        "infinite-state layer.\n");
  return 1;
}

void QrxRV_init_cmd(TesselEnv_ptr /* env */) {
  register_future_generate_monitor(qrx_rv_generate_monitor_hook);
  register_future_booleanize_model(qrx_rv_booleanize_model_hook);
}

void QrxRV_quit_cmd(TesselEnv_ptr /* env */) {
  register_future_generate_monitor(nullptr);
  register_future_booleanize_model(nullptr);
}
