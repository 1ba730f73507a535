// The steps of an SMT IC3 check, shared by the invariant and LTL front ends,
// the portfolio runs and the IC3 model writer, and the owners that release
// a check's run encoding, rewriter and engine however the check ends.
//
//   Ic3SmtEncodingOwner enc(Ic3_smt_create_mencoder_extended(env, nullptr));
//   Ic3SmtRewriterOwner rw(QrxPropRewriter_create(env, prop, 1, 0, enc.get(), nullptr));
//   int index = -1;
//   Ic3SmtEngineOwner engine(ic3_smt_build_engine(env, enc.get(), rewritten, 1, em, &index));
//   ic3_smt_set_invar_options(enc.get(), &engine.handle, index, opts, nullptr, nullptr);
//   ... prove under a recovery point, ic3_smt_report_invar_result ...
//
// Declared in this order, the owners release engine, rewriter (its monitor
// layer leaving every encoding and the symbol table) and encoding.
#pragma once

#include "caldra/core/ic3/ic3_smt.h"
#include "caldra/core/quorix/checkers/QrxPropRewriter.h"

#include <memory>

class BddEnc;
typedef BddEnc* BddEnc_ptr;
class ExprMgr;
typedef ExprMgr* ExprMgr_ptr;
class FlatHierarchy;
typedef FlatHierarchy* FlatHierarchy_ptr;

struct Ic3SmtEncodingRelease {
  void operator()(QrxEnc_ptr enc) const { QrxEnc_destroy(enc); }
};
using Ic3SmtEncodingOwner = std::unique_ptr<QrxEnc, Ic3SmtEncodingRelease>;

// Owns an engine handle; `handle` may be passed by address to the engine's
// callbacks, which may replace it.
class Ic3SmtEngineOwner {
public:
  explicit Ic3SmtEngineOwner(qrx_ic3 h = nullptr) : handle(h) {}
  Ic3SmtEngineOwner(const Ic3SmtEngineOwner&) = delete;
  Ic3SmtEngineOwner& operator=(const Ic3SmtEngineOwner&) = delete;
  ~Ic3SmtEngineOwner() { reset(nullptr); }
  qrx_ic3 get() const { return handle; }
  qrx_ic3 release() {
    qrx_ic3 h = handle;
    handle = nullptr;
    return h;
  }
  void reset(qrx_ic3 h) {
    if (handle != nullptr && handle != h) qrx_destroy_ic3(handle);
    handle = h;
  }

  qrx_ic3 handle; // owned
};

struct Ic3SmtHierarchyRelease {
  void operator()(FlatHierarchy_ptr fh) const;
};
using HierarchyOwner = std::unique_ptr<FlatHierarchy, Ic3SmtHierarchyRelease>;

struct Ic3SmtPropRelease {
  void operator()(Prop_ptr p) const;
};
using PropOwner = std::unique_ptr<Prop, Ic3SmtPropRelease>;

// Copies status and trace back to the original property (when a rewritten
// one exists), then destroys the rewriter.
struct Ic3SmtRewriterRelease {
  void operator()(QrxPropRewriter_ptr rw) const;
};
using Ic3SmtRewriterOwner = std::unique_ptr<QrxPropRewriter, Ic3SmtRewriterRelease>;

// The initial formula, the transition formula (invariants at both ends,
// validity masks, frozen variables kept) and the property at time 0, over
// the property's scalar machine.
void ic3_smt_get_model_formulas(QrxEnc_ptr enc, Prop_ptr prop, ExprMgr_ptr em, node_ptr* init,
                                node_ptr* trans, node_ptr* property);
// A new engine over the encoding's solver environment loaded with the
// property's model; *prop_index the engine's index of the property. A
// refusal of the engine is an internal error.
qrx_ic3 ic3_smt_build_engine(TesselEnv_ptr env, QrxEnc_ptr enc, Prop_ptr prop,
                             qrx_ic3_prop_kind kind, ExprMgr_ptr em, int* prop_index);
// Verbosity, "ic3core.max_frames", the three "ic3ipa." options, the setup
// callback, then the engine's mode (1 with abstraction, else 0) unless the
// callback answered 255.
void ic3_smt_set_invar_options(QrxEnc_ptr enc, qrx_ic3* engine, int prop_index,
                               const Ic3Qrxic3Opts* opts, Ic3SmtSetupCallback setup,
                               void* setup_data);
// The engine's proof of the property under a recovery point: 0 with the
// engine's code in *code, 1 when an error unwound to the point. A proof
// the encoder's termination test stopped because of a pending interrupt
// unwinds further, to the caller's point.
int ic3_smt_prove(TesselEnv_ptr env, qrx_ic3 engine, int index, int* code);
// The engine's result code turned into the property's status, messages and
// trace (or handed to the result callback); the check's result. A violated
// property whose witness the engine cannot give (for any reason but "error
// computing counterexample trace") keeps status false without a trace, and
// the check fails with 1.
int ic3_smt_report_invar_result(TesselEnv_ptr env, QrxEnc_ptr enc, qrx_ic3 engine, Prop_ptr prop,
                                int result, const Ic3Qrxic3Opts* opts,
                                Ic3SmtResultCallback result_cb, void* result_data);
// With positive verbosity, "IC3 statistics:" and the engine's pairs.
void ic3_smt_print_stats(TesselEnv_ptr env, qrx_ic3 engine, int verbosity);
// The engine's search-bound callback; data is the environment.
void ic3_smt_print_bound(int bound, void* data);

// ---- VMT-LIB models (ic3_smt_vmt.cpp) ----------------------------------------

class NodeMgr;
typedef NodeMgr* NodeMgr_ptr;
class SymbLayer;
typedef SymbLayer* SymbLayer_ptr;
class SymbType;
typedef SymbType* SymbType_ptr;
// The conversion context of a read (declaration and term maps, failure).
struct Ic3VmtContext;

// Visitors for qrx_visit_term over an Ic3VmtContext: the uninterpreted
// functions applied, in order of first occurrence; the expression of each
// subterm, in post-order (the visit stops at the first failure).
int ic3_vmt_collect_functions(qrx_env env, qrx_term t, int preorder, void* context);
int ic3_vmt_convert_term(qrx_env env, qrx_term t, int preorder, void* context);
// The solver constant t declared in the layer as a state or input variable
// named `name` (by default by its symbol); Nil when its type is unsupported
// or the name taken.
node_ptr ic3_vmt_declare_var(TesselEnv_ptr env, qrx_env qenv, NodeMgr_ptr nm, SymbLayer_ptr layer,
                             qrx_term t, bool state, const char* name = nullptr);
// Boolean, integer, real, unsigned words and arrays over integer or word
// indices of supported elements; null otherwise.
SymbType_ptr ic3_vmt_type_to_symb_type(TesselEnv_ptr env, qrx_env qenv, qrx_type t);
// The type node of an integer, real, word or array type; Nil otherwise
// (Boolean included).
node_ptr ic3_vmt_type_to_type_node(NodeMgr_ptr nm, ExprMgr_ptr em, qrx_env qenv, qrx_type t);
