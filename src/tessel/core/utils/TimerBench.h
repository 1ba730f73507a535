// A named CPU-time stopwatch. Times are milliseconds of process CPU time
// (util_cpu_time); a watch accumulates the time of every lap between a
// start and a stop, and counts its starts.
//
//   TimerBench_ptr w = TimerBench_create("flattening");
//   TimerBench_start(w);
//   ...
//   TimerBench_stop(w);              // the watch must be running
//   TimerBench_print(w, stdout, nullptr);
//   TimerBench_destroy(w);
#pragma once

#include <cstdio>

struct TimerBench;
typedef TimerBench* TimerBench_ptr;

// A stopped watch with total 0, no laps and its own copy of the name.
TimerBench_ptr TimerBench_create(const char* name);
void TimerBench_destroy(TimerBench_ptr self);
// Starts a lap (laps + 1) and returns now.
long TimerBench_start(TimerBench_ptr self);
// Ends the running lap, adds it to the total and returns its length.
long TimerBench_stop(TimerBench_ptr self);
bool TimerBench_is_running(TimerBench_ptr self);
// Total and laps become 0; a running watch restarts its lap now. Returns now.
long TimerBench_reset(TimerBench_ptr self);
// The total, plus the running lap so far.
long TimerBench_get_time(TimerBench_ptr self);
long TimerBench_get_laps(TimerBench_ptr self);
// Prints "TIMER <name> # <msg> # <time> # <laps> laps # Stopped\n" (or
// "Running\n"); without a message the message field is empty ("# #").
void TimerBench_print(TimerBench_ptr self, FILE* file, const char* msg);
