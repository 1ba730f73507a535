// Range checks applied when a value is assigned to a variable of a finite
// range, and the tests on subranges and FAILURE nodes used with them.
//
//   Utils_set_data_for_range_check(env, var, range);   // range: a cons list
//   Utils_set_mode_for_range_check(env, false);        // warnings, not errors
//   Utils_range_check(env, value);   // reports every value outside the range
//
// In error mode (the default) the first value outside the range is a fatal
// range error of the variable; FAILURE values always pass.
#pragma once

#include "tessel/core/node/node.h"

struct TesselEnv;
typedef TesselEnv* TesselEnv_ptr;

// Stores the variable ("eucrv") and its range ("eucrr") for the next checks.
void Utils_set_data_for_range_check(TesselEnv_ptr env, node_ptr var, node_ptr range);
// Whether a value outside the range is an error (flag "eucrif").
void Utils_set_mode_for_range_check(TesselEnv_ptr env, bool is_error);
// Checks the value, or every value of a CONS list, against the stored range.
// A null value is an internal error.
void Utils_range_check(TesselEnv_ptr env, node_ptr n);
// Reports the failure a FAILURE node carries (does not return); otherwise
// nothing.
void Utils_failure_node_check(TesselEnv_ptr env, node_ptr n);
// False for an empty range; for a CONS list, whether every element is in the
// range; otherwise whether the value is.
bool Utils_is_in_range(node_ptr s, node_ptr d);
// For TWODOTS of NUMBER bounds: high >= low.
bool Utils_check_subrange(node_ptr subrange);
// For TWODOTS of NUMBER bounds: low >= 0 and high >= low.
bool Utils_check_subrange_not_negative(node_ptr subrange);
