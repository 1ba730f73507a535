// The SMT model of a model text built by go_qrx, the monitor database of
// the runtime monitors, and helpers that build SMT monitors and take
// heartbeats with observation texts.
#pragma once

#include "caldra/quorix/qrx_model_fixture.h"

#include "wardex/core/rvqrx/rvQrx.h"

#include "tessel/core/utils/TesselEnv.h"

#include <cstdint>
#include <string>
#include <vector>

// A small deterministic generator, so every run checks the same cases.
struct RvLcg {
  std::uint64_t s;
  unsigned pick(unsigned n) {
    s = s * 6364136223846793005ull + 1442695040888963407ull;
    return static_cast<unsigned>((s >> 33) % n);
  }
  template <typename T> const T& of(const std::vector<T>& v) { return v[pick(v.size())]; }
};

// The last line of a printed text, without its newline.
inline std::string rv_last_line(const std::string& out) {
  const std::size_t end = out.size() - 1;
  return out.substr(out.rfind('\n', end - 1) + 1, end - out.rfind('\n', end - 1) - 1);
}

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
  // The verdicts of the SMT monitor of property 0 (depth 3) of the model
  // on the observations; "!hard" and "!soft" are resets.
  std::vector<std::string> smt_verdicts(const std::string& text,
                                        const std::vector<std::string>& steps) {
    model(text);
    std::vector<std::string> got;
    if (QrxRV_build_monitor_from_prop(prop(0), 3, false, nullptr) == nullptr) return got;
    printed();
    for (const std::string& s : steps) {
      if (s == "!hard" || s == "!soft") {
        QrxRV_reset(env, 0, s == "!hard");
        printed();
        continue;
      }
      QrxRV_heartbeat(env, 0, flat(s));
      got.push_back(rv_last_line(printed()));
    }
    return got;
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
