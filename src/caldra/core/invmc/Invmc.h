// Invariants checked on one trace of the trace manager instead of on the
// model: at each step the values the trace gives (state and input variables,
// the frozen values of the first step, the rigid-function values) are
// conjoined and the SMT solver is asked whether some completion of what the
// step leaves unassigned violates the invariant.
//
//   int r = Invmc_check_invarspec_on_trace(env, prop, trace);
//   // 1: "... is not satisfied on trace "2" at state "3"." was printed
//
// The check makes and destroys its own SMT encoding; the trace is not
// changed. Errors of the encoding leave through the error manager to the
// caller's recovery point.
#pragma once

#include <cstdint>

struct TesselEnv;
typedef TesselEnv* TesselEnv_ptr;
struct node;
typedef node* node_ptr;
class Prop;
typedef Prop* Prop_ptr;
class Trace;
typedef Trace* Trace_ptr;
class SymbTable;
typedef SymbTable* SymbTable_ptr;
class QrxEnc;
typedef QrxEnc* QrxEnc_ptr;
class BddEnc;
typedef BddEnc* BddEnc_ptr;
class ExprMgr;
typedef ExprMgr* ExprMgr_ptr;
class TraceVarFrame;

void Invmc_init(TesselEnv_ptr env);
void Invmc_quit(TesselEnv_ptr env);

// 1 when the invariant can fail at some step (after "The property %N is not
// satisfied on trace \"%d\" at state \"%d\".\n"), 0 otherwise (after "The
// property %N is satisfied on trace \"%d\".\n").
int Invmc_check_invarspec_on_trace(TesselEnv_ptr env, Prop_ptr prop, Trace_ptr trace);

// What the on-trace checks share.
//
// var <-> value for a Boolean variable, var = value otherwise.
node_ptr Invmc_value_equality(ExprMgr_ptr em, SymbTable_ptr st, node_ptr var, node_ptr value);
// The conjunction of the equalities of the step's assigned variables of the
// sections of mask (true when there are none).
node_ptr Invmc_step_formula(TesselEnv_ptr env, Trace_ptr trace, TraceVarFrame* step, unsigned mask);

class BoolEnc;
typedef BoolEnc* BoolEnc_ptr;
class BeEnc;
typedef BeEnc* BeEnc_ptr;
class SatSolver;
typedef SatSolver* SatSolver_ptr;

// A fresh Boolean encoding of the symbol table and a Boolean-expression
// encoding over it, each with every layer of the table committed; both are
// destroyed with their owner.
class InvmcBoolEncodings {
public:
  explicit InvmcBoolEncodings(SymbTable_ptr st);
  ~InvmcBoolEncodings();
  InvmcBoolEncodings(const InvmcBoolEncodings&) = delete;
  InvmcBoolEncodings& operator=(const InvmcBoolEncodings&) = delete;
  BoolEnc_ptr bool_enc() const { return bool_enc_; }
  BeEnc_ptr be_enc() const { return be_enc_; }

private:
  BoolEnc_ptr bool_enc_;
  BeEnc_ptr be_enc_;
};

// The expression (over the model's variables, timed or untimed) made Boolean
// with the BDD encoding, a circuit of the BE encoding and a CNF (the option
// rbc_rbc2cnf_algorithm, polarity 1), added to the group of the solver and
// forced to polarity 1 there.
void Invmc_add_to_sat_group(TesselEnv_ptr env, BeEnc_ptr be_enc, SatSolver_ptr solver,
                            std::intptr_t group, node_ptr expr);

// An SMT encoding over the BDD encoding that is destroyed with its owner, on
// every way out.
class InvmcEncoding {
public:
  explicit InvmcEncoding(BddEnc_ptr bdd_enc);
  ~InvmcEncoding();
  InvmcEncoding(const InvmcEncoding&) = delete;
  InvmcEncoding& operator=(const InvmcEncoding&) = delete;
  QrxEnc_ptr get() const { return enc_; }

private:
  QrxEnc_ptr enc_;
};
