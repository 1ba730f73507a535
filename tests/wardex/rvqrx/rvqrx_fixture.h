// The SMT model of a model text built by go_qrx, the monitor database of
// the runtime monitors, and helpers that build SMT monitors and take
// heartbeats with observation texts.
#pragma once

#include "caldra/quorix/qrx_model_fixture.h"

#include "wardex/core/rvqrx/rvQrx.h"

#include "tessel/core/utils/TesselEnv.h"

#include <cstdint>
#include <string>

class RvQrxTest : public QrxModelTest {
protected:
  void SetUp() override {
    QrxModelTest::SetUp();
    RVsynth_init(env);
  }
  void TearDown() override {
    RVsynth_quit(env);
    QrxModelTest::TearDown();
  }
  QrxRV_monitor_ptr build(int index, unsigned depth) {
    QrxRV_monitor_ptr m = QrxRV_build_monitor_from_prop(prop(index), depth, false, nullptr);
    EXPECT_NE(m, nullptr) << printed();
    printed();
    return m;
  }
  // The printed verdict of one heartbeat on property 0.
  std::string beat(const std::string& observation, int index = 0) {
    EXPECT_EQ(QrxRV_heartbeat(env, index, flat(observation)), 0);
    return printed();
  }
  int counter() {
    return static_cast<int>(
        reinterpret_cast<std::intptr_t>(TesselEnv_get_value(env, RV_LTL_SPEC_COUNTER_KEY)));
  }
  // Stores a bare finite-state monitor for the property, destroying the
  // one it replaces.
  void replace_by_finite(int index) {
    RV_monitor_ptr finite = RV_monitor_create(env, prop(index), {});
    RV_register_monitor(env, prop(index), finite);
  }
};
