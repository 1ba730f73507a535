// The hook slots: their defaults, registration, and a null registration
// restoring the default of that slot only.
#include "wardex-lite/core/rvsynth/rvHooks.h"

#include <gtest/gtest.h>

namespace {

int seven(TesselEnv_ptr, int) {
  return 7;
}
int zero(TesselEnv_ptr) {
  return 0;
}

TEST(RvHooks, DefaultsAnswerMissing) {
  RV_hooks_reset();
  const RV_HookRegistry& h = RV_hooks();
  EXPECT_EQ(-1, h.booleanize_model(nullptr));
  EXPECT_EQ(-1, h.verify_property(nullptr, nullptr, nullptr, 1, 0, 0, nullptr, false, 2, -1));
  EXPECT_EQ(-1, h.build_monitor_from_prop(nullptr, nullptr, 0, -1, false, nullptr));
  EXPECT_EQ(-1, h.reset(nullptr, 0, true));
  EXPECT_EQ(-1, h.heartbeat(nullptr, 0, Nil));
  EXPECT_EQ(-1, h.infinite_s_e(nullptr, 0));
  EXPECT_EQ(-1, h.infinite_check_constraint(nullptr, 0, Nil));
  EXPECT_EQ(-1, h.check_booleanizer(nullptr));
  EXPECT_EQ(Nil, h.booleanize_heartbeat(nullptr, "x"));
  EXPECT_EQ(Nil, h.debooleanize_heartbeat(nullptr, "x"));
  h.bool_wrapping_print(nullptr, nullptr, Nil, "x", nullptr, nullptr, 0);
}

TEST(RvHooks, NullRestoresThatSlotOnly) {
  RV_hooks_reset();
  register_future_infinite_s_e(seven);
  register_future_check_booleanizer(zero);
  EXPECT_EQ(7, RV_hooks().infinite_s_e(nullptr, 3));
  EXPECT_EQ(0, RV_hooks().check_booleanizer(nullptr));
  register_future_infinite_s_e(nullptr);
  EXPECT_EQ(-1, RV_hooks().infinite_s_e(nullptr, 3));
  EXPECT_EQ(0, RV_hooks().check_booleanizer(nullptr));
  RV_hooks_reset();
  EXPECT_EQ(-1, RV_hooks().check_booleanizer(nullptr));
}

} // namespace
