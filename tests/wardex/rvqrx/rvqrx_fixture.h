// The SMT model of a model text built by go_qrx, the monitor database of
// the runtime monitors, and helpers that build SMT monitors and take
// heartbeats with observation texts. The SMT monitor's own tests: they see
// its record (rvQrx_private.h) besides the interface.
#pragma once

#include "caldra/quorix/qrx_model_fixture.h"
#include "wardex-lite/core/rvsynth/rvFsm_private.h"

#include "wardex/core/rvqrx/rvQrx_private.h"

#include "tessel/core/compile/compile.h"
#include "tessel/core/enc/bdd/BddEnc.h"
#include "tessel/core/utils/TesselEnv.h"
#include "tessel/core/utils/TesselEnvServices.h"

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
  template <typename T> const T& of(const std::vector<T>& v) {
    return v[pick(static_cast<unsigned>(v.size()))];
  }
};
using Lcg = RvLcg;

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
    QrxRV_monitor_ptr m =
        QrxRV_monitor_of(QrxRV_build_monitor_from_prop(prop(index), depth, false, nullptr));
    EXPECT_NE(m, nullptr) << printed();
    printed();
    return m;
  }
  // One heartbeat of the property's SMT monitor through the monitor
  // interface, its verdict printed as the shell prints it: false, with only
  // the messages printed, when there is no SMT monitor or the step could not
  // be made.
  bool interface_step(int index, node_ptr observation) {
    QrxRV_monitor_ptr m = QrxRV_lookup_monitor(env, index);
    if (m == nullptr) return false;
    RV_Observation o;
    o.expr = observation;
    const RV_Step s = m->heartbeat(o);
    if (s.status != RV_StepStatus::Ok) return false;
    RV_print_verdict_line(env, nullptr, 0, s.verdict);
    return true;
  }
  // A hard or soft reset of the property's SMT monitor through the monitor
  // interface.
  bool interface_reset(int index, bool hard) {
    QrxRV_monitor_ptr m = QrxRV_lookup_monitor(env, index);
    return m != nullptr && m->reset(hard).status == RV_StepStatus::Ok;
  }
  // The printed verdict of one heartbeat on property 0.
  std::string beat(const std::string& observation, int index = 0) {
    EXPECT_TRUE(interface_step(index, flat(observation)));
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
        interface_reset(0, s == "!hard");
        printed();
        continue;
      }
      interface_step(0, flat(s));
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

  // A new environment for the next case.
  void fresh() {
    TearDown();
    SetUp();
  }
  // The verdicts of a stream of observations on property 0 of the model
  // built, "!hard" and "!soft" standing for resets: through the SMT
  // monitor of the depth, or through the finite-state monitor.
  std::vector<std::string> smt_verdicts(unsigned depth, const std::vector<std::string>& stream) {
    std::vector<std::string> got;
    if (QrxRV_build_monitor_from_prop(prop(0), depth, false, nullptr) == nullptr) return got;
    printed();
    for (const std::string& s : stream) {
      if (s == "!hard" || s == "!soft") {
        interface_reset(0, s == "!hard");
        printed();
        continue;
      }
      interface_step(0, flat(s));
      const std::string out = printed();
      const std::size_t start = out.rfind('\n', out.size() - 2);
      const std::size_t from = start == std::string::npos ? 0 : start + 1;
      got.push_back(out.substr(from, out.size() - 1 - from));
    }
    return got;
  }
  std::vector<std::string> finite_verdicts(const std::vector<std::string>& stream) {
    std::vector<std::string> got;
    RV_monitor_ptr m = RV_build_monitor_from_props(env, {prop(0)}, false, nullptr, nullptr);
    if (m == nullptr) return got;
    printed();
    BddEnc_ptr enc = TesselEnv_bdd_enc(env);
    for (const std::string& s : stream) {
      if (s == "!hard" || s == "!soft") {
        m->reset(s == "!hard");
        continue;
      }
      node_ptr e = Compile_compile_simpwff_from_string(env, st(), s.c_str());
      bdd_ptr o = BddEnc_expr_to_bdd(enc, e, Nil);
      m->heartbeat({.bdd = o});
      bdd_free(BddEnc_get_dd_manager(enc), o);
      got.push_back(RV_verdict_word(m->current_verdict()));
    }
    printed();
    return got;
  }
};
