// What the monitor commands and the code writer share (see the header).
#include "wardex-lite/core/rvsynth/rvFront.h"

#include "tessel/core/compile/compile.h"
#include "tessel/core/prob/PropDbAccessor.h"
#include "tessel/core/utils/ErrorMgr.h"
#include "tessel/core/utils/StreamMgr.h"
#include "tessel/core/utils/TesselEnvServices.h"
#include "tessel/shell/prop/propCmd.h"
#include "wardex-lite/core/rvsynth/rv.h"

namespace {

// One flag for the whole process, not one per environment; RV_print_usage reads it at each call,
// so a change shows from the next usage on.
bool lite_mode = true;

} // namespace

int RV_print_usage(TesselEnv_ptr env, const RV_Usage& usage) {
  StreamMgr_ptr streams = TesselEnv_streams(env);
  // The first line is itself the format, so a literal percent sign in it must be doubled; the
  // other lines go through "%s" and print as they stand.
  StreamMgr_print_error(streams, usage.first, lite_mode ? "" : usage.flags);
  for (const RV_UsageLine& line : usage.lines)
    if (!line.full || !lite_mode) StreamMgr_print_error(streams, "%s", line.text);
  return 1;
}

bool RV_select(RV_Selection& sel, char flag, const char* arg) {
  // The count rises even on a refused call, and the earlier choice stays: 'n' with "0", then 'P'
  // with "x", returns false with number still "0", name null and given 2.
  if (sel.given++ > 0) return false;
  // Only the pointer is kept, so the argument text must outlive the selection.
  if (flag == 'n') sel.number = arg;
  if (flag == 'P') sel.name = arg;
  if (flag == 'p') sel.formula = arg;
  return true;
}

int RV_selected_index(TesselEnv_ptr env, const RV_Selection& sel) {
  StreamMgr_ptr streams = TesselEnv_streams(env);
  PropDbAccessor_ptr dba = TesselEnv_prop_db(env);
  if (sel.number != nullptr) {
    const int index = PropShell_get_prop_index_from_string(dba, sel.number);
    if (index == -1) {
      StreamMgr_print_error(streams, "Invalid property number %d\n", -1);
      return -2;
    }
    return index;
  }
  if (sel.name != nullptr) {
    // The properties enter the database when the model is flattened; before,
    // reading the name (a parse) would also drop the model read so far.
    const bool flattened = Compile_check_if_flattening_was_built(env, nullptr) == 0;
    const int index = flattened ? PropDbAccessor_prop_parse_name(dba, sel.name) : -1;
    if (index == -1) {
      StreamMgr_print_error(streams, "No property named \"%s\"\n", sel.name);
      if (!flattened)
        StreamMgr_print_error(streams, "The model's properties are known once it is flattened "
                                       "(go, go_qrx or flatten_hierarchy).\n");
      return -2;
    }
    return index;
  }
  // A formula also ends here, so -1 alone does not mean that nothing was selected; sel.formula
  // tells the two apart.
  return -1;
}

bdd_ptr RV_constraint_bdd(TesselEnv_ptr env, const char* text) {
  bdd_ptr result = nullptr;
  // An error raised while reading is caught here and becomes null instead of unwinding into the
  // caller.
  if (ErrorMgr_protect(TesselEnv_errors(env), [&] {
        result =
            Simulate_get_constraints_from_string(env, text, TesselEnv_bdd_enc(env), false, true);
      }) != 0)
    return nullptr;
  return result;
}

bool Wardex_lite_mode() {
  return lite_mode;
}

void Wardex_lite_set_mode(bool lite) {
  lite_mode = lite;
}
