// Timed specification patterns on the SMT model: absence, universality and
// existence of a state formula p within a time bound T, precedence of q
// before p and response q to p within T. Each check extends the model by a
// fresh real pattern clock c that advances as the time variable does, turns
// the pattern into an LTL property over the extended model and proves it on
// the non-Zeno paths with the K-zeno LTL check.
//
//   VidoriZenoOpts opts;
//   VidoriZenoOpts_init(&opts, env);
//   opts.time_var = tv;
//   std::unique_ptr<VidoriPatternResult> r =
//       vidoriPatterns_check_universality(env, TesselEnv_sexp_fsm(env), p, T, opts);
//   if (r == nullptr) ...;                // the K-zeno check failed
//
// The clock lives in the layer "_layer_vidori_patterns" (class "Artifacts
// Class"), which leaves the encodings and the symbol table with the pattern
// machine on every way out; each check declares a clock of a new name.
#pragma once

#include "caldra/core/vidori/vidori.h"

#include "tessel/core/prob/prop/Prop.h"

#include <memory>

class SexpFsm;
typedef SexpFsm* SexpFsm_ptr;

struct VidoriPatternResult {
  Prop_Status status = Prop_Unchecked; // Unchecked, True or False
  int trace = -1;                      // index in the trace manager of the counterexample
};

// p, q and T are flattened expressions over sexp_fsm; opts.time_var is the
// time variable. Null when the K-zeno check failed. At verbose level 2 and
// above, "LTL for the pattern: " and the property go to the output stream.
std::unique_ptr<VidoriPatternResult> vidoriPatterns_check_absence(TesselEnv_ptr env,
                                                                  SexpFsm_ptr sexp_fsm, node_ptr p,
                                                                  node_ptr T, VidoriZenoOpts opts);
std::unique_ptr<VidoriPatternResult> vidoriPatterns_check_universality(TesselEnv_ptr env,
                                                                       SexpFsm_ptr sexp_fsm,
                                                                       node_ptr p, node_ptr T,
                                                                       VidoriZenoOpts opts);
std::unique_ptr<VidoriPatternResult> vidoriPatterns_check_existence(TesselEnv_ptr env,
                                                                    SexpFsm_ptr sexp_fsm,
                                                                    node_ptr p, node_ptr T,
                                                                    VidoriZenoOpts opts);
std::unique_ptr<VidoriPatternResult>
vidoriPatterns_check_precedence(TesselEnv_ptr env, SexpFsm_ptr sexp_fsm, node_ptr p, node_ptr q,
                                node_ptr T, VidoriZenoOpts opts);
std::unique_ptr<VidoriPatternResult>
vidoriPatterns_check_response_global(TesselEnv_ptr env, SexpFsm_ptr sexp_fsm, node_ptr p,
                                     node_ptr q, node_ptr T, VidoriZenoOpts opts);
