// The environment's record of name counters.
#include "caldra/core/compile/CaldraNames.h"

#include "tessel/core/utils/TesselEnv.h"

namespace {
// Keeps one heap-allocated set of counters per environment: CaldraNames_of finds or makes it under
// this key, and CaldraNames_quit removes it from the environment and frees it.
const char* const kNamesKey = "caldra_generated_names";
} // namespace

CaldraNames& CaldraNames_of(TesselEnv_ptr env) {
  auto* names = static_cast<CaldraNames*>(TesselEnv_get_value(env, kNamesKey));
  if (names == nullptr) {
    names = new CaldraNames();
    TesselEnv_set_value(env, kNamesKey, names);
  }
  return *names;
}

void CaldraNames_quit(TesselEnv_ptr env) {
  if (!TesselEnv_has_value(env, kNamesKey)) return;
  delete static_cast<CaldraNames*>(TesselEnv_remove_value(env, kNamesKey));
}
