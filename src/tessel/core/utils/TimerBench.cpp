// The named CPU-time stopwatch: laps accumulated into a total, with the
// running lap counted by the readers while the watch runs.
#include "tessel/core/utils/TimerBench.h"

#include "libs/dd/util/util.h"

#include <string>

struct TimerBench {
  long start;       // start of the running lap, -1 while stopped
  long total;       // time of the finished laps
  long laps;        // number of starts
  std::string name; // the watch's name
};

TimerBench_ptr TimerBench_create(const char* name) {
  return new TimerBench{-1, 0, 0, std::string(name)};
}

void TimerBench_destroy(TimerBench_ptr self) {
  delete self;
}

long TimerBench_start(TimerBench_ptr self) {
  self->start = util_cpu_time();
  ++self->laps;
  return self->start;
}

long TimerBench_stop(TimerBench_ptr self) {
  long lap = util_cpu_time() - self->start;
  self->total += lap;
  self->start = -1;
  return lap;
}

bool TimerBench_is_running(TimerBench_ptr self) {
  return self->start != -1;
}

long TimerBench_reset(TimerBench_ptr self) {
  long now = util_cpu_time();
  self->total = 0;
  self->laps = 0;
  if (TimerBench_is_running(self)) self->start = now;
  return now;
}

long TimerBench_get_time(TimerBench_ptr self) {
  long time = self->total;
  if (TimerBench_is_running(self)) time += util_cpu_time() - self->start;
  return time;
}

long TimerBench_get_laps(TimerBench_ptr self) {
  return self->laps;
}

void TimerBench_print(TimerBench_ptr self, FILE* file, const char* msg) {
  if (msg != nullptr) {
    std::fprintf(file, "TIMER %s # %s # %ld # ", self->name.c_str(), msg,
                 TimerBench_get_time(self));
  } else {
    std::fprintf(file, "TIMER %s # # %ld # ", self->name.c_str(), TimerBench_get_time(self));
  }
  std::fprintf(file, "%ld laps # ", self->laps);
  std::fprintf(file, TimerBench_is_running(self) ? "Running\n" : "Stopped\n");
}
