// Generated C monitors: steps per second of the table lookup, and the time
// the synthesis of the monitor automaton takes per location.
//
// Steps: the model has four free Boolean variables (every observation is
// possible) and the property G (a0 -> F (a1 & X a2)), so the monitor keeps
// answering unknown and moves between its locations. The monitor is
// written as C code (FFI front, level 3) twice: with the step table (the
// form its size gets) and with the sorted tables and their search (the form
// of monitors over the step table's cap); a third run steps the sorted
// tables as generated monitors did before the step table (bsearch() and a
// comparison called by pointer). Each is compiled with cc -O2 together with
// a driver that packs 2^16 random observations (one word each) and feeds
// 10^8 of them, in a loop, to the new API (N_ex). The driver times its loop
// in processor time (on a shared machine the monotonic clock counts the
// other programs' turns too); all forms must count the same verdicts and
// end in the same location. A last run calls an empty step of the same
// signature in the same loop: the cost of the call and of the driver's own
// work, below which no step behind a call can go. A fifth run builds the
// step-table monitor and the driver with link-time optimisation (cc -O2
// -flto), so that the compiler may inline the step into the loop, as for a
// caller that compiles the monitor with its own code; it must count the
// same verdicts too. Goal: 5*10^8 steps per second; there is no peer.
//
// Synthesis: properties G (a0 -> X^n a1) for growing n need a location per
// pending obligation; for each, the synthesis time (processor time) and
// the time per location.
//
// Usage: rv_codegen_bench [steps]   (default 100000000)
#include "../tessel/generated_models.h"
#include "tessel/core/automata/Automaton.h"
#include "tessel/core/cinit/TesselCore.h"
#include "tessel/core/compile/build/compileBuild.h"
#include "tessel/core/compile/compileFlatten.h"
#include "tessel/core/parser/parser.h"
#include "tessel/core/prob/PropDbAccessor.h"
#include "tessel/core/utils/ErrorMgr.h"
#include "tessel/core/utils/StreamMgr.h"
#include "tessel/core/utils/TesselEnvServices.h"
#include "wardex-lite/core/codegen/codegen_c.h"
#include "wardex-lite/core/rvsynth/rv.h"
#include "wardex-lite/core/rvsynth/rvFsmView.h"
#include "wardex-lite/core/rvsynth/rvSynth.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace {

std::string model_text(int synthesis_max) {
  std::string m = "MODULE main\nVAR a0 : boolean; a1 : boolean; a2 : boolean; a3 : boolean;\n";
  m += "LTLSPEC G (a0 -> F (a1 & X a2))\n";
  for (int n = 1; n <= synthesis_max; ++n) {
    std::string xs;
    for (int i = 0; i < n; ++i)
      xs += "X ";
    m += "LTLSPEC G (a0 -> " + xs + "a1)\n";
  }
  return m;
}

const char* DRIVER = R"(#include <stdio.h>
#include <stdlib.h>
#include <time.h>
#include "mon.h"

#ifndef STEP
#define STEP mon_ex
#endif
RV_value STEP(long *, size_t, RV_reset, int *);

int main(int argc, char **argv)
{
  long steps = atol(argv[1]);
  enum { N = 1 << 16 };
  static long obs[N];
  unsigned seed = 1;
  for (int i = 0; i < N; ++i) {
    seed = seed * 1103515245u + 12345u;
    obs[i] = (seed >> 16) & 15;
  }
  int loc = 0;
  long verdicts[8] = {0};
  STEP(obs, 1, HARD_RESET, &loc);
  struct timespec t0, t1;
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t0);
  for (long i = 0; i < steps; ++i)
    ++verdicts[STEP(&obs[i & (N - 1)], 1, NO_RESET, &loc) & 7];
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t1);
  double s = (t1.tv_sec - t0.tv_sec) + (t1.tv_nsec - t0.tv_nsec) * 1e-9;
  printf("%s: steps %ld  seconds %.3f  steps/s %.3g  (goal 5e8)\n", argv[2], steps, s,
         steps / s);
  printf("verdicts: unknown %ld  true %ld  false %ld  error %ld  last location %d\n",
         verdicts[0], verdicts[1], verdicts[2], verdicts[3], loc);
  return 0;
}
)";

// The step that monitors were generated with before the step table, for
// comparison in the same run: the C library's bsearch() over the sorted
// tables of the sorted-search form, with the comparison called by pointer.
// Hard resets go through the generated step.
const char* FORMER_STEP = R"(#include "mon.c"

static int former_cmp(const void *lhs, const void *rhs)
{
  const trans_t *_lhs = (const trans_t *)lhs;
  const trans_t *_rhs = (const trans_t *)rhs;

  if (_lhs -> input < _rhs -> input) {
    return -1;
  } else if (_lhs -> input > _rhs -> input) {
    return 1;
  } else {
    return 0;
  }
}

RV_value former_ex(long *inputs, size_t width, RV_reset reset, int *current_loc)
{
  trans_t *table, key, *result;
  size_t size;
  RV_value output;

  if (NULL == current_loc) {
    return RV_INVALID_LOC;
  }
  if (HARD_RESET == reset) {
    return mon_ex(inputs, width, reset, current_loc);
  }
  if (*current_loc <= 0 || *current_loc >= (int)(sizeof size_table / sizeof size_table[0])) {
    return RV_INVALID_LOC;
  }
  if (width < 1) return RV_INVALID_ARG;
  if (SOFT_RESET == reset) {
    int i = *current_loc;
    *current_loc = reset_table[i];
  }
  table = data_table[*current_loc];
  size = size_table[*current_loc];
  if (0 == size) {
    result = NULL;
  } else {
    key.input = inputs[0];
    result = (trans_t *)bsearch(&key, table, size, sizeof(trans_t), former_cmp);
  }
  if (result) {
    output = result->output;
    *current_loc = result->next_loc;
  } else {
    output = RV_ERROR;
  }
  return output;
}
)";

// A step that does nothing, called as the generated one is: the floor of
// the driver's loop.
const char* EMPTY_STEP = R"(#include "mon.h"

RV_value empty_ex(long *inputs, size_t width, RV_reset reset, int *current_loc)
{
  (void)inputs;
  (void)width;
  if (HARD_RESET == reset) *current_loc = 1;
  return RV_UNKNOWN;
}
)";

} // namespace

int main(int argc, char** argv) {
  const long steps = argc > 1 ? std::atol(argv[1]) : 100000000L;
  const int synthesis_max = 7;

  TesselCore_init_data();
  TesselEnv_ptr env = TesselEnv_create();
  TesselCore_init(env, nullptr, 0);
  RVsynth_init(env);
  FILE* sink = std::fopen("/dev/null", "w");
  StreamMgr_set_output_stream(TesselEnv_streams(env), sink);

  char dir[] = "/tmp/wardex_cgbenchXXXXXX";
  if (mkdtemp(dir) == nullptr) return 1;
  const std::string model = std::string(dir) + "/m.smv";
  const std::string text = model_text(synthesis_max);
  FILE* f = std::fopen(model.c_str(), "w");
  std::fputs(text.c_str(), f);
  std::fclose(f);

  bool ok = false;
  ErrorMgr_protect(TesselEnv_errors(env), [&] {
    ok = Parser_ReadSMVFromFile(env, model.c_str()) == 0 &&
         CompileFlatten_flatten_smv(env, false) == 0 &&
         Compile_encode_variables(env, nullptr, false) == 0 &&
         Compile_create_flat_model(env) == 0 && Compile_build_model(env, -1) == 0;
  });
  PropDbAccessor_ptr dba = TesselEnv_prop_db(env);
  auto monitor_of = [&](int index) {
    RV_monitor_ptr m = nullptr;
    ErrorMgr_protect(TesselEnv_errors(env), [&] {
      m = RV_build_monitor_from_props(env, {PropDbAccessor_get_prop_at_index(dba, index)}, false,
                                      nullptr, nullptr);
    });
    return m;
  };
  RV_monitor_ptr monitor = ok ? monitor_of(0) : nullptr;
  if (monitor == nullptr) {
    std::fprintf(stderr, "rv_codegen_bench: the monitor could not be built\n");
    return 1;
  }
  f = std::fopen((std::string(dir) + "/driver.c").c_str(), "w");
  std::fputs(DRIVER, f);
  std::fclose(f);
  f = std::fopen((std::string(dir) + "/former.c").c_str(), "w");
  std::fputs(FORMER_STEP, f);
  std::fclose(f);
  f = std::fopen((std::string(dir) + "/empty.c").c_str(), "w");
  std::fputs(EMPTY_STEP, f);
  std::fclose(f);
  // The step table, the sorted tables (a cap of no cell), the former step
  // over the sorted tables, and the empty step (whose verdicts differ).
  // Last, the step table built with link-time optimisation, which lets the
  // compiler inline the step into the driver's loop.
  const struct {
    const char* form;
    std::size_t cap;
    const char* sources;
  } forms[] = {{"step-table", RV_CODEGEN_STEP_TABLE_MAX_CELLS, "mon.c"},
               {"sorted-search", 0, "mon.c"},
               {"former-bsearch", 0, "-DSTEP=former_ex ../former.c"},
               {"empty-step", 0, "-DSTEP=empty_ex ../empty.c"},
               {"step-table-lto", RV_CODEGEN_STEP_TABLE_MAX_CELLS, "-flto mon.c"}};
  constexpr int form_count = sizeof forms / sizeof forms[0];
  std::string counts[form_count];
  for (int i = 0; i < form_count; ++i) {
    const std::string sub = std::string(dir) + "/" + forms[i].form;
    RV_CodegenOptions options;
    options.directory = sub.c_str();
    options.name = "mon";
    RV_CCodeForm ffi;
    ffi.scalar = false;
    ffi.step_table_max = forms[i].cap;
    if (mkdir(sub.c_str(), 0700) != 0 || RV_generate_c_code(monitor, options, ffi) != 0) {
      std::fprintf(stderr, "rv_codegen_bench: the monitor could not be written\n");
      return 1;
    }
    if (i == 0)
      std::printf(
          "property G (a0 -> F (a1 & X a2)), level 3: %d locations\n",
          AbstractAutomaton_get_location_count(ABSTRACT_AUTOMATON(RV_fsm_view(monitor).automaton)));
    const std::string build =
        "cd " + sub + " && cc -O2 -I. -o driver ../driver.c " + forms[i].sources;
    if (std::system(build.c_str()) != 0) {
      std::fprintf(stderr, "rv_codegen_bench: the generated monitor does not compile\n");
      return 1;
    }
    const std::string drive = sub + "/driver " + std::to_string(steps) + " " + forms[i].form;
    FILE* out = popen(drive.c_str(), "r");
    if (out == nullptr) return 1;
    char line[256];
    while (std::fgets(line, sizeof line, out) != nullptr) {
      std::fputs(line, stdout);
      if (std::strncmp(line, "verdicts:", 9) == 0) counts[i] = line;
    }
    if (pclose(out) != 0) return 1;
  }
  if (counts[0].empty() || counts[0] != counts[1] || counts[0] != counts[2] ||
      counts[0] != counts[4]) {
    std::fprintf(stderr, "rv_codegen_bench: the forms disagree\n");
    return 1;
  }

  std::printf("\nsynthesis (level 3) of G (a0 -> X^n a1):\n");
  std::printf("%4s %10s %12s %16s\n", "n", "locations", "seconds", "ms/location");
  for (int n = 1; n <= synthesis_max; ++n) {
    RV_monitor_ptr m = monitor_of(n);
    if (m == nullptr) return 1;
    const double t0 = bench_models::cpu_seconds();
    const int r = RV_synthesize(m, 3, false, false);
    const double s = bench_models::cpu_seconds() - t0;
    if (r != 0) return 1;
    const int locs =
        AbstractAutomaton_get_location_count(ABSTRACT_AUTOMATON(RV_fsm_view(m).automaton));
    std::printf("%4d %10d %12.4f %16.4f\n", n, locs, s, 1000.0 * s / locs);
  }

  std::system((std::string("rm -rf ") + dir).c_str());
  std::fclose(StreamMgr_reset_output_stream(TesselEnv_streams(env)));
  RVsynth_quit(env);
  TesselCore_quit(env);
  TesselEnv_destroy(env);
  TesselCore_free_data();
  return 0;
}
