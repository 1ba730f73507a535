// The portfolio protocol shared by the SMT and AIG portfolio runs: the run
// record, the bound map, the reading of status lines, results and
// witnesses, and the communication with the child over its three pipes.
//
//   Ic3ParRun run;
//   run.env = env; run.smt = false; run.model = aiger_text;
//   char* argv[] = {exe, "--sat", "-c", "single", nullptr};
//   if (qrx_subprocess_popen(exe, argv, ic3_aiger_portfolio_callback, &run, 7, nullptr) == 1)
//     ... run.result, run.aig_witness, run.engine ...
//
// The child's input, output and error stream are served together (poll),
// so a child that fills one pipe before it reads or writes another goes on;
// the status lines are still taken in order before the output is read.
#pragma once

#include "qrx/api/quorix.h"

#include <cstdio>
#include <map>
#include <string>
#include <vector>

class Prop;
typedef Prop* Prop_ptr;
class QrxEnc;
typedef QrxEnc* QrxEnc_ptr;
class QrxPropRewriter;
typedef QrxPropRewriter* QrxPropRewriter_ptr;
class SymbLayer;
typedef SymbLayer* SymbLayer_ptr;
class TesselEnv;
typedef TesselEnv* TesselEnv_ptr;

// The largest bound each engine reported, by engine name.
struct Ic3ParBoundMap {
  std::map<std::string, int> bounds;
};
Ic3ParBoundMap* ic3_par_boundmap_create();
void ic3_par_boundmap_destroy(Ic3ParBoundMap* map);
// Stores the bound when the engine is new (its bound reads as 0) or had a
// smaller one: true; false otherwise.
bool ic3_par_boundmap_update(Ic3ParBoundMap* map, const char* engine, int bound);

// One property's run.
struct Ic3ParRun {
  TesselEnv_ptr env = nullptr;
  bool smt = true;                   // SMT-LIB 2 witness terms, else AIGER literals
  bool ltl = false;                  // AIG: the witness begins with a loop index
  qrx_env qenv = nullptr;            // SMT: where witness terms are read
  std::string model;                 // written to the child's input
  int result = -1;                   // -1 until a result line was read
  Ic3ParBoundMap* bounds = nullptr;  // owned by the caller
  bool has_witness = false;          // a complete witness was read
  std::vector<qrx_term> smt_witness; // layout of qrx_ic3_witness
  std::vector<int> aig_witness;      // layout of tenic3_witness
  char engine[81] = {0};             // the engine that solved, cut to 80
  // SMT: what the run built for the property.
  QrxEnc_ptr enc = nullptr;
  Prop_ptr encoded = nullptr;
  SymbLayer_ptr layer = nullptr;
  QrxPropRewriter_ptr rw = nullptr;
};

// Reads up to a newline into *buf (grown by doubling, *cap its capacity),
// without the newline, terminated: true; false when the stream ends before
// a newline.
bool ic3_par_getline(FILE* stream, char** buf, size_t* cap);

// One status line (without its newline): 0 go on, 1 a solution line (the
// engine kept in the run), -1 a protocol error or an engine error.
int ic3_par_status_line(Ic3ParRun* run, const std::string& line);
// The result and witness on the child's output: 1 read, -1 a protocol
// error.
int ic3_par_read_output(Ic3ParRun* run, FILE* out);

// The communication callbacks of qrx_subprocess_popen (the run record as
// user data): 1 a result was read, 0 the status stream ended without a
// solution, -1 a protocol or I/O error. They close the three descriptors.
int ic3_smt_portfolio_callback(int in, int out, int err, void* run);
int ic3_aiger_portfolio_callback(int in, int out, int err, void* run);
// The common body; the run's `smt` chooses the variant.
int ic3_par_communicate(int in, int out, int err, Ic3ParRun* run);

// The value of "ic3.portfolio_exe", checked: an unset or non-executable
// path is reported through the error manager (which ends the command),
// with `tool` ("qrx_ic3" or "tenic3") in the message.
const char* ic3_par_executable(TesselEnv_ptr env, const char* tool);
