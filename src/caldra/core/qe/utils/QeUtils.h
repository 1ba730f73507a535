// Benchmark timers kept in the environment under their names, so that any
// package can start, lap, stop and print a timer another one created. Times
// are milliseconds of process CPU time (TimerBench).
//
//   Qe_utils_init_mtimer(env, "cubes");
//   Qe_utils_start_mtimer(env, "cubes");
//   ... Qe_utils_lap_mtimer(env, "cubes"); ...
//   Qe_utils_stop_mtimer(env, "cubes");
//   Qe_utils_print_mtimer(env, "cubes", stdout);  // "MTIMER cubes # tot # 12 ms"
//   Qe_utils_quit_mtimer(env, "cubes");
//
// A multi-lap timer is a stopwatch, the list of its lap durations and the
// total at the end of its last lap. A snapshot list holds copies {total,
// laps} of a multi-lap timer taken at chosen moments. Start is called only
// on a stopped timer, lap and stop only on a running one.
#pragma once

#include <cstdio>

class TesselEnv;
typedef TesselEnv* TesselEnv_ptr;

// ---- multi-lap timers ----------------------------------------------------
// The name must not be in use.
void Qe_utils_init_mtimer(TesselEnv_ptr env, const char* name);
void Qe_utils_quit_mtimer(TesselEnv_ptr env, const char* name);
void Qe_utils_start_mtimer(TesselEnv_ptr env, const char* name);
// Ends the running lap, records it and starts the next one.
void Qe_utils_lap_mtimer(TesselEnv_ptr env, const char* name);
// Ends the running lap and records it.
void Qe_utils_stop_mtimer(TesselEnv_ptr env, const char* name);
// Total 0 and no lap.
void Qe_utils_reset_mtimer(TesselEnv_ptr env, const char* name);
// "MTIMER <name> # tot # <total> ms\n", then "MTIMER <name> # lap <k> # <ms> ms\n"
// for each lap numbered from 1.
void Qe_utils_print_mtimer(TesselEnv_ptr env, const char* name, FILE* file);
// The total at the end of the last lap, and the number of laps recorded.
long Qe_utils_get_mtimer_total(TesselEnv_ptr env, const char* name);
int Qe_utils_get_mtimer_laps(TesselEnv_ptr env, const char* name);

// ---- snapshots of multi-lap timers -----------------------------------------
void Qe_utils_init_mtimer_snapshot(TesselEnv_ptr env, const char* list_name);
// Appends {the timer's total, a copy of its laps} to the list.
void Qe_utils_take_mtimer_snapshot(TesselEnv_ptr env, const char* mtimer_name,
                                   const char* list_name);
// For snapshot k from 1: "MTIMER <list>.<k> # tot # <total> ms\n" and its laps.
void Qe_utils_print_mtimer_snapshot(TesselEnv_ptr env, const char* list_name, FILE* file);
void Qe_utils_quit_mtimer_snapshot(TesselEnv_ptr env, const char* list_name);

// ---- simple timers ---------------------------------------------------------
void Qe_utils_init_timer(TesselEnv_ptr env, const char* name);
void Qe_utils_quit_timer(TesselEnv_ptr env, const char* name);
void Qe_utils_start_timer(TesselEnv_ptr env, const char* name);
void Qe_utils_stop_timer(TesselEnv_ptr env, const char* name);
void Qe_utils_reset_timer(TesselEnv_ptr env, const char* name);
// "<base name of the option input_file> # <total> \n".
void Qe_utils_print_timer(TesselEnv_ptr env, const char* name, FILE* file);

// ---- report command --------------------------------------------------------
typedef void (*Qe_utils_benchmark_printer)(TesselEnv_ptr env, FILE* file);
// The handler of a benchmark command with the options "-w file" (truncate)
// and "-a file" (append): prints the report on the output stream and, when
// a file is named, into it. Bad usage prints "Bad usage of <command>.\n" on
// the error stream and returns 1; a report file that cannot be opened is
// said on the error stream and gives 1 after the report on the output stream.
int Qe_utils_cmd_benchmark(Qe_utils_benchmark_printer printer, TesselEnv_ptr env, int argc,
                           char** argv);
