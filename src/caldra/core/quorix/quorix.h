// The SMT package: its options and start-up, the flag that says the SMT
// model of the current model was built, and the building of that model
// (the framework's pipeline up to variable encoding, then the global SMT
// encoding under "+<_qrx_enc").
//
//   Quorix_init(env);                       // at package start-up
//   if (Quorix_go(env, false) != 0) return 1;
//   if (Quorix_check_if_model_was_built(env, errstream) != 0) return 1;
//   QrxEnc_ptr enc = Qrx_get_qrx_encoding(env);
//   Quorix_quit(env);                       // destroys the global encoding
#pragma once

#include <cstdio>

struct TesselEnv;
typedef TesselEnv* TesselEnv_ptr;
struct node;
typedef node* node_ptr;
class BddEnc;
typedef BddEnc* BddEnc_ptr;

// Environment flags of the package.
#define QUORIX_INITIALIZED_FLAG "quorix_initialized"
#define QUORIX_MODEL_BUILT_FLAG "env_qrx_is_built"
// Whether constant arrays in solver models are expanded.
#define QRX_CONSTANT_ARRAY_EXPAND_TYPE "qrx_constant_array_expand_type"

// Starts the package once (the options of the SMT encoding, the
// determinisation-layer numbering, the SMT BMC tables, the simulation
// state, the transcendental walkers).
void Quorix_init(TesselEnv_ptr env);
// Stops a started package: releases the simulation state and the SMT BMC
// tables, destroys the global SMT encoding and clears the built flag.
void Quorix_quit(TesselEnv_ptr env);

// Runs the phases of the model pipeline not run yet (read, flatten, fill the
// extended problem databases, flat model, variable encoding), creates the
// global SMT encoding unless the model counts as built, then installs the
// SMT trace services. 0 on success, 1 when a phase failed (after its own
// message; nothing later is touched).
int Quorix_go(TesselEnv_ptr env, bool force_executors);
// Creates the global SMT encoding unless one exists and marks the model as
// built; installs no trace service. Always 0.
int Quorix_compile_encode_variables(TesselEnv_ptr env);
// 0 when the SMT model was built; otherwise 1, after "SMT model not built.
// Use the 'go_qrx' command." on the given stream when there is one.
int Quorix_check_if_model_was_built(TesselEnv_ptr env, FILE* err);
void quorix_reset_model_built(TesselEnv_ptr env);

// The expression normalised by a private SMT encoder over bdd_enc (the
// encoding's non-Boolean layers committed, frozen variables kept at time
// 0), which is destroyed before returning. Translation errors leave
// through the error manager.
node_ptr Quorix_normalize_expr(BddEnc_ptr bdd_enc, node_ptr expr);
