// The SMT model written in the solver's native text (the text that
// qrx_from_qrx_string reads), a debugging aid: the flattened model unrolled
// over a few steps, one declaration per variable and step ("VAR x__AT0 :
// integer"), one definition per define and step ("DEFINE d__AT0 : boolean
// := (...)"), and the initial condition, invariants and transitions as
// "FORMULA" lines over the timed names. Frozen variables are declared at
// every step, each later copy kept equal to the first by a FORMULA line.
//
//   Quorix_write_model_flat(env, hierarchy, "model.qrx");  // two steps
//   char* n = Quorix_sprint_var_at_time(env, x, 3);        // "x__AT3"
//   std::free(n);
//
// Expressions are written iteratively, so deep ones need no deep stack.
#pragma once

#include <cstdio>
#include <vector>

struct TesselEnv;
typedef TesselEnv* TesselEnv_ptr;
struct node;
typedef node* node_ptr;
class FlatHierarchy;
typedef FlatHierarchy* FlatHierarchy_ptr;
class QrxEnc;
typedef QrxEnc* QrxEnc_ptr;
class SymbLayer;
typedef SymbLayer* SymbLayer_ptr;
class SymbTable;
typedef SymbTable* SymbTable_ptr;
class TypeChecker;
typedef TypeChecker* TypeChecker_ptr;

// Steps of untimed names: the current state, the next state, either.
enum { QUORIX_UNTIMED_CURRENT = -2, QUORIX_UNTIMED_NEXT = -1, QUORIX_UNTIMED_DONTCARE = -3 };

// Writes two steps of the model to the file, or to the output stream
// without one; 0, or 1 when the file cannot be opened or the writing fails.
int Quorix_write_model_flat(TesselEnv_ptr env, FlatHierarchy_ptr hierarchy, const char* file_name);

// Writes n steps from step first: declarations and definitions to
// unrolled_file (none when it is null), the initial condition to
// init_file (with the step-0 declarations too when the files differ), then
// invariants, transitions and predicates to unrolled_file. Failures leave
// through the error manager or as QuorixWriteFailure.
void Quorix_write_hierarchy(FILE* init_file, FILE* unrolled_file, QrxEnc_ptr enc,
                            SymbLayer_ptr scratch, const std::vector<const char*>& layers,
                            const std::vector<const char*>* second_layers, node_ptr predicates,
                            FlatHierarchy_ptr hierarchy, int first, int n);
// Each conjunct of the expression as a FORMULA line at the step.
void Quorix_write_flatten_expr(FILE* file, TypeChecker_ptr tc, node_ptr expr, int step);
// The expression normalised and booleanised (predicates over finite
// variables become their Boolean encoding in the scratch layer), then as
// Quorix_write_flatten_expr.
void Quorix_booleanize_write_flatten_expr(FILE* file, QrxEnc_ptr enc, SymbLayer_ptr scratch,
                                          node_ptr expr, int step);
// Declares the input, frozen and state variables of the layers at the step.
void Quorix_write_all_vars_in_layers(FILE* file, QrxEnc_ptr enc,
                                     const std::vector<const char*>& layers, int step);
// The expression with its variables replaced by atoms of their timed names.
node_ptr Quorix_instantiate_expr_at_time(SymbTable_ptr st, node_ptr expr, int step);
// The timed name of the variable (see the steps above); std::free it.
char* Quorix_sprint_var_at_time(TesselEnv_ptr env, node_ptr var, int step);

// A writing that stopped at an operator the text cannot express, after its
// message.
struct QuorixWriteFailure {};
