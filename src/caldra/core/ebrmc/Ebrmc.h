// LTL properties of the bounded fragment checked on one trace by running
// their EBR monitor along it: the monitor starts in a state its initial
// condition allows, reads the trace's values step by step (the inputs of a
// step are those stored at the step after it) and the property is violated
// at the first step after which the monitor's invariant can fail.
//
//   int r = Ebrmc_check_ltlebr_on_trace(env, prop, trace);
//   // 1: "The property ... is violated on trace "1" at state "2"." was printed
//
// The monitor's layer lives in the symbol table and the encodings only while
// the check runs: it is removed on every way out, so its variables never
// appear in later traces, written models or encodings.
#pragma once

struct TesselEnv;
typedef TesselEnv* TesselEnv_ptr;
class Prop;
typedef Prop* Prop_ptr;
class Trace;
typedef Trace* Trace_ptr;

// 1 when the property is violated (with a message), 0 when it is not (with a
// message), 1 also without a message when the monitor cannot start or
// cannot read a step, -1 after a fatal error.
int Ebrmc_check_ltlebr_on_trace(TesselEnv_ptr env, Prop_ptr prop, Trace_ptr trace);
