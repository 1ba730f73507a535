// A program linking libwardex alone that holds a finite-state monitor and an
// SMT monitor of one model and steps both through the one monitor interface
// (RV_monitor::heartbeat and reset, reached through the monitors' virtual
// tables, so no C++ symbol of the library is needed). The monitors come
// from the library's C functions, as a generated monitor makes them. Prints
// each step's verdicts; exits 1 on the first that differs from its table.
#include "wardex-lite/core/rvsynth/rv.h"
#include "wardex/libwardex/libwardex_c_face.h"

#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>

namespace {

const char kModel[] = "MODULE main VAR x : 0..3; b : boolean;\n"
                      "ASSIGN init(x) := 0;\n"
                      "LTLSPEC G (x <= 2)\n"
                      "LTLSPEC F b\n";

// A state, or "!hard" / "!soft" for a reset, and the verdicts (-1: the
// observation did not compile) of the
// finite-state monitor (G x <= 2) and the SMT one (F b) after it.
struct Step {
  const char* state;
  int finite, smt;
};
constexpr int kUnknown = static_cast<int>(RV_Verdict::Unknown);
constexpr int kTrue = static_cast<int>(RV_Verdict::True);
constexpr int kFalse = static_cast<int>(RV_Verdict::False);
const Step kSteps[] = {
    {"x = 0 & !b", kUnknown, kUnknown}, {"x = 3 & !b", kFalse, kUnknown},
    {"x = 2 & b", kFalse, kTrue},       {"x = ", -1, -1},
    {"!hard", kUnknown, kTrue},         {"x = 0 & b", kUnknown, kTrue},
};

char* key(const char* k) {
  return const_cast<char*>(k);
}

} // namespace

int main() {
  char path[] = "/tmp/wardex_monitor_interfaceXXXXXX";
  const int fd = mkstemp(path);
  if (fd < 0 || write(fd, kModel, sizeof kModel - 1) != static_cast<ssize_t>(sizeof kModel - 1))
    return 2;
  close(fd);

  capi::fn_env pairs[][2] = {{capi::Caldra_Init, capi::Caldra_Quit},
                             {capi::Wardex_Init, capi::Wardex_Quit}};
  capi::TesselCore_init_data();
  void* env = capi::TesselEnv_create();
  capi::TesselCore_init(env, pairs, 2);
  capi::set_verbose_level(capi::TesselEnv_get_value(env, key("+,_opts_handler")), 0);
  // The finite-state model (as a generated finite-state monitor builds it),
  // then the SMT one.
  const bool loaded = capi::Parser_read_model(env, path) == 0 &&
                      capi::CompileFlatten_flatten_smv(env, 1) == 0 &&
                      capi::Compile_create_flat_model(env) == 0 &&
                      capi::Compile_encode_variables(env, nullptr, 0) == 0 &&
                      capi::Compile_build_model(env, -1) == 0 && capi::Quorix_go(env, 0) == 0;
  unlink(path);
  if (!loaded) return 2;
  void* dba = capi::TesselEnv_get_value(env, key("+/_prop_dba"));
  void* finite_prop = capi::PropDbAccessor_get_prop_at_index(dba, 0);
  void* smt_prop = capi::PropDbAccessor_get_prop_at_index(dba, 1);
  RV_monitor* monitors[] = {
      static_cast<RV_monitor*>(capi::RV_build_monitor_from_props(
          env, capi::lsSingleton(finite_prop, nullptr), 0, nullptr, nullptr)),
      static_cast<RV_monitor*>(capi::QrxRV_build_monitor_from_prop(smt_prop, 3, 0, nullptr))};
  if (monitors[0] == nullptr || monitors[1] == nullptr || monitors[0]->is_smt() ||
      !monitors[1]->is_smt())
    return 2;

  int status = 0;
  for (const Step& s : kSteps) {
    const std::string state = s.state;
    int got[2];
    for (int i = 0; i < 2; ++i) {
      RV_Observation o;
      o.text = s.state;
      const RV_Step step =
          state[0] == '!' ? monitors[i]->reset(state == "!hard") : monitors[i]->heartbeat(o);
      // -1: the observation did not compile.
      got[i] = step.status == RV_StepStatus::BadObservation ? -1 : static_cast<int>(step.verdict);
    }
    std::printf("%s: %d %d\n", s.state, got[0], got[1]);
    if (got[0] != s.finite || got[1] != s.smt) {
      std::printf("  expected %d %d\n", s.finite, s.smt);
      status = 1;
    }
  }
  capi::TesselCore_quit(env);
  capi::TesselEnv_destroy(env);
  return status;
}
