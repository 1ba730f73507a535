// The trace property set: for every invariant property of the property
// database and every trace of the trace manager, whether the trace
// falsifies the property. A pair is decided by asking, step by step,
// whether the step's values together with the negated invariant are
// satisfiable (SAT over fresh Boolean encodings, or SMT). A falsified
// property that was unchecked becomes False with the trace's number. The
// results stay in the environment ("_ctp_"), so a later run only checks
// again when new properties or traces came; they are printed per trace, per
// property or as XML.
//
//   Ctp_run(env, streams, props, traces, false, CTP_OUTPUT_PER_TRACE);
//   // "Trace 2 falsifies Property 0"
//
// A trace step without a value for a state or frozen variable ends the run
// through the error manager ("A complete trace is required; ...").
#pragma once

#include <vector>

struct TesselEnv;
typedef TesselEnv* TesselEnv_ptr;
struct StreamMgr;
typedef StreamMgr* StreamMgr_ptr;
class Prop;
typedef Prop* Prop_ptr;
class Trace;
typedef Trace* Trace_ptr;

// Output kinds.
enum { CTP_OUTPUT_PER_PROPERTY = 1, CTP_OUTPUT_PER_TRACE = 2, CTP_OUTPUT_XML = 3 };

// The environment key of the package's record.
#define CTP_DATA_KEY "_ctp_"

void Ctp_init(TesselEnv_ptr env);
// Destroys the record (ctp_destroy).
void Ctp_quit(TesselEnv_ptr env);
// The note that only invariants count, then the worker.
void Ctp_run(TesselEnv_ptr env, StreamMgr_ptr streams, const std::vector<Prop_ptr>& props,
             const std::vector<Trace_ptr>& traces, bool use_smt, int output_kind);
void ctp_worker(TesselEnv_ptr env, StreamMgr_ptr streams, const std::vector<Prop_ptr>& props,
                const std::vector<Trace_ptr>& traces, bool use_smt, int output_kind);
void ctp_destroy(TesselEnv_ptr env);
