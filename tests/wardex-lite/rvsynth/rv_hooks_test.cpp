// The hook slots: their defaults, registration, and a null registration
// restoring the default of that slot only.
#include "wardex-lite/core/rvsynth/rvHooks.h"

#include <gtest/gtest.h>

namespace {

// Seven differs from both the -1 of the default and the 0 of the other stub, so the result of a
// call shows which function the slot holds.
int seven(TesselEnv_ptr) {
  return 7;
}
int zero(TesselEnv_ptr) {
  return 0;
}

TEST(RvHooks, DefaultsAnswerMissing) {
  // Registrations outlive a test, so each test first puts the slots back.
  RV_hooks_reset();
  const RV_HookRegistry& h = RV_hooks();
  EXPECT_EQ(-1, h.booleanize_model(nullptr));
  EXPECT_EQ(-1, h.build_monitor_from_prop(nullptr, nullptr, 0, -1, false, nullptr));
  EXPECT_EQ(-1, h.check_booleanizer(nullptr));
  EXPECT_EQ(Nil, h.booleanize_heartbeat(nullptr, "x"));
  EXPECT_EQ(Nil, h.debooleanize_heartbeat(nullptr, "x"));
  // This slot gives no result to compare; the call only has to return.
  h.bool_wrapping_print(nullptr, nullptr, Nil, "x", nullptr, nullptr, 0);
}

TEST(RvHooks, NullRestoresThatSlotOnly) {
  RV_hooks_reset();
  register_future_booleanize_model(seven);
  register_future_check_booleanizer(zero);
  EXPECT_EQ(7, RV_hooks().booleanize_model(nullptr));
  EXPECT_EQ(0, RV_hooks().check_booleanizer(nullptr));
  register_future_booleanize_model(nullptr);
  EXPECT_EQ(-1, RV_hooks().booleanize_model(nullptr));
  EXPECT_EQ(0, RV_hooks().check_booleanizer(nullptr));
  // The slot still holding zero goes from 0 back to -1.
  RV_hooks_reset();
  EXPECT_EQ(-1, RV_hooks().check_booleanizer(nullptr));
}

} // namespace
