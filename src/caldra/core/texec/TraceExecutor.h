// The C trace-executor writer: for the scalar machine of the model, one C
// source file that, compiled against libwardex and expat, reads a trace in
// the XML trace format and checks it step by step against the model (INIT at
// the first step, INVAR at every step, TRANS between steps, the defines'
// values). The whole file is built and checked before the output file is
// opened: a refusal (an unsupported symbol kind, type or expression) leaves
// no file and an existing file untouched.
//
//   TraceExecutor_ptr w = TraceExecutor_create(path, fsm, st, true);
//   int rc = TraceExecutor_output_model(w);   // 0, or 1 after a message
//   TraceExecutor_destroy(w);
#pragma once

#include <string>

struct TesselEnv;
typedef TesselEnv* TesselEnv_ptr;
struct SexpFsm;
typedef SexpFsm* SexpFsm_ptr;
struct SymbTable;
typedef SymbTable* SymbTable_ptr;

struct TraceExecutor;
typedef TraceExecutor* TraceExecutor_ptr;

TraceExecutor_ptr TraceExecutor_create(const char* path, SexpFsm_ptr sexp_fsm,
                                       SymbTable_ptr symb_table, bool completeness);
// Writes the file; 1 after a message on the error stream when the model
// cannot be translated or the file cannot be created.
int TraceExecutor_output_model(TraceExecutor_ptr self);
void TraceExecutor_destroy(TraceExecutor_ptr self);

// The whole text of the executor, or a refusal: false with the message.
bool TraceExecutor_generate(TraceExecutor_ptr self, std::string* text, std::string* message);

// create, output, destroy: the writer's result.
int Trace_executor_dump_c(TesselEnv_ptr env, SexpFsm_ptr sexp_fsm, const char* path,
                          bool completeness);

// The name forms of the generated code: letters and digits kept, any other
// character as "_" and three digits of its code; a C string literal's body.
std::string TraceExecutor_identifier_form(const std::string& text);
std::string TraceExecutor_string_form(const std::string& text);

// The package (it has no state) and its command.
void Trace_Executor_init(TesselEnv_ptr env);
void Trace_Executor_quit(TesselEnv_ptr env);
void Trace_Executor_reset(TesselEnv_ptr env);
