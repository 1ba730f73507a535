// Range checks of assigned values: the variable and its range are stored in
// the environment ("eucrv", "eucrr") with the mode flag ("eucrif"); values
// outside the range are reported through the error manager as range errors
// (fatal) or range warnings.
#include "tessel/core/node/range.h"

#include "tessel/core/node/NodeMgr.h"
#include "tessel/core/node/NodeType.h"
#include "tessel/core/utils/ErrorMgr.h"
#include "tessel/core/utils/TesselEnv.h"
#include "tessel/core/utils/TesselEnvServices.h"

namespace {

#define ENV_RANGE_VAR "eucrv"
#define ENV_RANGE_RANGE "eucrr"
#define ENV_RANGE_IS_ERROR "eucrif"

void report_out_of_range(TesselEnv_ptr env, node_ptr value) {
  auto var = static_cast<node_ptr>(TesselEnv_get_value(env, ENV_RANGE_VAR));
  // Error mode unless the flag was set to false.
  bool is_error =
      !TesselEnv_has_flag(env, ENV_RANGE_IS_ERROR) || TesselEnv_get_flag(env, ENV_RANGE_IS_ERROR);
  if (is_error)
    ErrorMgr_range_error(TesselEnv_errors(env), value, var);
  else
    ErrorMgr_range_warning(TesselEnv_errors(env), value, var);
}

} // namespace

void Utils_set_data_for_range_check(TesselEnv_ptr env, node_ptr var, node_ptr range) {
  TesselEnv_set_value(env, ENV_RANGE_VAR, var);
  TesselEnv_set_value(env, ENV_RANGE_RANGE, range);
}

void Utils_set_mode_for_range_check(TesselEnv_ptr env, bool is_error) {
  TesselEnv_set_flag(env, ENV_RANGE_IS_ERROR, is_error);
}

void Utils_range_check(TesselEnv_ptr env, node_ptr n) {
  if (n == Nil) ErrorMgr_internal_error(TesselEnv_errors(env), "Utils_range_check: n == Nil");
  if (node_get_type(n) == FAILURE) return;
  auto range = static_cast<node_ptr>(TesselEnv_get_value(env, ENV_RANGE_RANGE));
  if (node_get_type(n) == CONS) {
    for (node_ptr l = n; l != Nil; l = cdr(l)) {
      node_ptr value = car(l);
      if (node_get_type(value) != FAILURE && !in_list(value, range))
        report_out_of_range(env, value);
    }
  } else if (!in_list(n, range)) {
    report_out_of_range(env, n);
  }
}

void Utils_failure_node_check(TesselEnv_ptr env, node_ptr n) {
  if (n != Nil && node_get_type(n) == FAILURE)
    ErrorMgr_report_failure_node(TesselEnv_errors(env), n);
}

bool Utils_is_in_range(node_ptr s, node_ptr d) {
  if (d == Nil) return false;
  if (s != Nil && node_get_type(s) == CONS) {
    for (node_ptr l = s; l != Nil; l = cdr(l))
      if (!in_list(car(l), d)) return false;
    return true;
  }
  return in_list(s, d);
}

bool Utils_check_subrange(node_ptr subrange) {
  return node_get_int(cdr(subrange)) >= node_get_int(car(subrange));
}

bool Utils_check_subrange_not_negative(node_ptr subrange) {
  int low = node_get_int(car(subrange));
  return low >= 0 && node_get_int(cdr(subrange)) >= low;
}
