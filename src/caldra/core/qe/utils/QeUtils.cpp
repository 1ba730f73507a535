// Benchmark timers: stopwatches, multi-lap timers and snapshot lists stored
// in the environment under their names, their printers, and the handler of
// the commands that print a timer report on the output stream and into a
// file.
#include "caldra/core/qe/utils/QeUtils.h"

#include "tessel/core/opt/opt.h"
#include "tessel/core/utils/StreamMgr.h"
#include "tessel/core/utils/TesselEnv.h"
#include "tessel/core/utils/TesselEnvServices.h"
#include "tessel/core/utils/TimerBench.h"
#include "tessel/core/utils/utils.h"
#include "tessel/core/utils/utils_io.h"

#include <cstdlib>
#include <vector>

namespace {

struct QeMtimer {
  TimerBench_ptr timer;   // the stopwatch
  std::vector<long> laps; // lap durations in ms, oldest first
  long last_lap_end = 0;  // the stopwatch's total at the end of the last lap
};

struct QeMtimerSnapshot {
  long total;             // the timer's total when taken
  std::vector<long> laps; // a copy of its laps
};

typedef std::vector<QeMtimerSnapshot> QeMtimerSnapshots;

QeMtimer* get_mtimer(TesselEnv_ptr env, const char* name) {
  return static_cast<QeMtimer*>(TesselEnv_get_value(env, name));
}

TimerBench_ptr get_timer(TesselEnv_ptr env, const char* name) {
  return static_cast<TimerBench_ptr>(TesselEnv_get_value(env, name));
}

void end_lap(QeMtimer* m) {
  TimerBench_stop(m->timer);
  const long total = TimerBench_get_time(m->timer);
  m->laps.push_back(total - m->last_lap_end);
  m->last_lap_end = total;
}

void print_laps(FILE* file, const char* name, int index, long total,
                const std::vector<long>& laps) {
  if (index > 0) {
    std::fprintf(file, "MTIMER %s.%d # tot # %ld ms\n", name, index, total);
    for (size_t i = 0; i < laps.size(); ++i)
      std::fprintf(file, "MTIMER %s.%d # lap %d # %ld ms\n", name, index, static_cast<int>(i + 1),
                   laps[i]);
  } else {
    std::fprintf(file, "MTIMER %s # tot # %ld ms\n", name, total);
    for (size_t i = 0; i < laps.size(); ++i)
      std::fprintf(file, "MTIMER %s # lap %d # %ld ms\n", name, static_cast<int>(i + 1), laps[i]);
  }
}

} // namespace

// ---- multi-lap timers ------------------------------------------------------

void Qe_utils_init_mtimer(TesselEnv_ptr env, const char* name) {
  QeMtimer* m = new QeMtimer;
  m->timer = TimerBench_create(name);
  TesselEnv_set_value(env, name, m);
}

void Qe_utils_quit_mtimer(TesselEnv_ptr env, const char* name) {
  QeMtimer* m = static_cast<QeMtimer*>(TesselEnv_remove_value(env, name));
  if (m == nullptr) return;
  TimerBench_destroy(m->timer);
  delete m;
}

void Qe_utils_start_mtimer(TesselEnv_ptr env, const char* name) {
  TimerBench_start(get_mtimer(env, name)->timer);
}

void Qe_utils_lap_mtimer(TesselEnv_ptr env, const char* name) {
  QeMtimer* m = get_mtimer(env, name);
  end_lap(m);
  TimerBench_start(m->timer);
}

void Qe_utils_stop_mtimer(TesselEnv_ptr env, const char* name) {
  end_lap(get_mtimer(env, name));
}

void Qe_utils_reset_mtimer(TesselEnv_ptr env, const char* name) {
  QeMtimer* m = get_mtimer(env, name);
  TimerBench_reset(m->timer);
  m->laps.clear();
  m->last_lap_end = 0;
}

void Qe_utils_print_mtimer(TesselEnv_ptr env, const char* name, FILE* file) {
  QeMtimer* m = get_mtimer(env, name);
  print_laps(file, name, 0, TimerBench_get_time(m->timer), m->laps);
}

long Qe_utils_get_mtimer_total(TesselEnv_ptr env, const char* name) {
  return get_mtimer(env, name)->last_lap_end;
}

int Qe_utils_get_mtimer_laps(TesselEnv_ptr env, const char* name) {
  return static_cast<int>(get_mtimer(env, name)->laps.size());
}

// ---- snapshots ---------------------------------------------------------------

void Qe_utils_init_mtimer_snapshot(TesselEnv_ptr env, const char* list_name) {
  TesselEnv_set_value(env, list_name, new QeMtimerSnapshots);
}

void Qe_utils_take_mtimer_snapshot(TesselEnv_ptr env, const char* mtimer_name,
                                   const char* list_name) {
  QeMtimer* m = get_mtimer(env, mtimer_name);
  auto* list = static_cast<QeMtimerSnapshots*>(TesselEnv_get_value(env, list_name));
  list->push_back({TimerBench_get_time(m->timer), m->laps});
}

void Qe_utils_print_mtimer_snapshot(TesselEnv_ptr env, const char* list_name, FILE* file) {
  auto* list = static_cast<QeMtimerSnapshots*>(TesselEnv_get_value(env, list_name));
  int k = 0;
  for (const QeMtimerSnapshot& s : *list)
    print_laps(file, list_name, ++k, s.total, s.laps);
}

void Qe_utils_quit_mtimer_snapshot(TesselEnv_ptr env, const char* list_name) {
  delete static_cast<QeMtimerSnapshots*>(TesselEnv_remove_value(env, list_name));
}

// ---- simple timers -----------------------------------------------------------

void Qe_utils_init_timer(TesselEnv_ptr env, const char* name) {
  TesselEnv_set_value(env, name, TimerBench_create(name));
}

void Qe_utils_quit_timer(TesselEnv_ptr env, const char* name) {
  TimerBench_ptr t = static_cast<TimerBench_ptr>(TesselEnv_remove_value(env, name));
  if (t != nullptr) TimerBench_destroy(t);
}

void Qe_utils_start_timer(TesselEnv_ptr env, const char* name) {
  TimerBench_start(get_timer(env, name));
}

void Qe_utils_stop_timer(TesselEnv_ptr env, const char* name) {
  TimerBench_stop(get_timer(env, name));
}

void Qe_utils_reset_timer(TesselEnv_ptr env, const char* name) {
  TimerBench_reset(get_timer(env, name));
}

void Qe_utils_print_timer(TesselEnv_ptr env, const char* name, FILE* file) {
  const char* input = get_input_file(TesselEnv_options(env));
  std::fprintf(file, "%s # %ld \n", input != nullptr ? Utils_StripPath(input) : "",
               TimerBench_get_time(get_timer(env, name)));
}

// ---- report command ----------------------------------------------------------

int Qe_utils_cmd_benchmark(Qe_utils_benchmark_printer printer, TesselEnv_ptr env, int argc,
                           char** argv) {
  StreamMgr_ptr streams = TesselEnv_streams(env);
  const char* file_name = nullptr;
  const char* mode = nullptr;
  Utils_getopt_state st;
  Utils_getopt_init(&st);
  int c;
  while ((c = Utils_getopt(&st, argc, argv, "w:a:e:")) != -1) {
    if ((c == 'w' || c == 'a') && file_name == nullptr) {
      file_name = st.optarg;
      mode = c == 'w' ? "w" : "a";
      continue;
    }
    StreamMgr_print_error(streams, "Bad usage of %s.\n", argv[0]);
    return 1;
  }

  printer(env, StreamMgr_get_output_stream(streams));
  if (file_name == nullptr) return 0;
  FILE* file = std::fopen(file_name, mode);
  if (file == nullptr) {
    StreamMgr_print_error(streams, "Unable to open file \"%s\".\n", file_name);
    return 1;
  }
  printer(env, file);
  std::fclose(file);
  return 0;
}
