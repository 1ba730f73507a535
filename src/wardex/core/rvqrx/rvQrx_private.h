// The SMT monitor's files share what is here: the small helpers of every
// technique, the answers of a side's step, and the steps one file makes for
// another. rvQrx.cpp holds the record (build, heartbeat, reset, settings),
// rvQrxObservation.cpp the compiling of observations, rvQrxSide.cpp a
// side's engine and checks, rvQrxFold.cpp the fold of observations into a
// belief, rvQrxRelease.cpp the transient spans and the release of their
// nodes.
#pragma once

#include "wardex/core/rvqrx/rvQrx.h"

#include "tessel/core/compile/build/compileFromString.h"

#include "caldra/core/ic3/ic3_smt.h"
#include "caldra/core/qe/qe.h"
#include "caldra/core/qe/qrx/qrx.h"
#include "caldra/core/quorix/unroll/QrxBmcModel.h"

#include "tessel/core/compile/ExprMgr.h"
#include "tessel/core/compile/compile.h"
#include "tessel/core/compile/FlatHierarchy.h"
#include "tessel/core/compile/dependency/FormulaDependency.h"
#include "tessel/core/compile/flattening/flattening.h"
#include "tessel/core/compile/symb_table/SymbLayer.h"
#include "tessel/core/compile/symb_table/SymbTable.h"
#include "tessel/core/compile/symb_table/SymbType.h"
#include "tessel/core/compile/type_checking/TypeChecker.h"
#include "tessel/core/enc/bdd/BddEnc.h"
#include "tessel/core/enc/bool/BaseEnc.h"
#include "tessel/core/enc/bool/BoolEnc.h"
#include "tessel/core/fsm/sexp/SexpFsm.h"
#include "tessel/core/node/IntegerConstant.h"
#include "tessel/core/node/NodeList.h"
#include "tessel/core/node/conjuncts.h"
#include "tessel/core/node/NodeMgr.h"
#include "tessel/core/node/normalizers/MasterNormalizer.h"
#include "tessel/core/opt/opt.h"
#include "tessel/core/prob/prop/Prop.h"
#include "tessel/core/prob/prop/Prop_Rewriter.h"
#include "tessel/core/set/Set.h"
#include "tessel/core/utils/ErrorMgr.h"
#include "tessel/core/utils/Logger.h"
#include "tessel/core/utils/OptsHandler.h"
#include "tessel/core/utils/StreamMgr.h"
#include "tessel/core/utils/TesselEnv.h"
#include "tessel/core/utils/TesselEnvServices.h"
#include "tessel/core/utils/UStringMgr.h"
#include "tessel/core/utils/utils.h"
#include "wardex-lite/core/rvsynth/rvGuarded.h"
#include "tessel/core/node/printers/MasterPrinter.h"
#include "tessel/core/trace/TraceUtils.h"

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <cstdio>
#include <optional>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

namespace rvqrx_internal {

inline bool verbose_gt(TesselEnv_ptr env, int level) {
  return opt_verbose_level_gt(TesselEnv_options(env), level);
}

inline ExprMgr_ptr exprs_of(QrxRV_monitor_ptr self) {
  return TesselEnv_exprs(self->environment);
}

inline void print_out(TesselEnv_ptr env, const char* fmt, node_ptr n) {
  StreamMgr_nprint_output(TesselEnv_streams(env), TesselEnv_wff_printer(env), fmt, n);
}

inline void commit_once(BaseEnc_ptr enc, const char* layer) {
  if (!BaseEnc_layer_occurs(enc, layer)) BaseEnc_commit_layer(enc, layer);
}

// The names of the layers committed in the encoder, copied: they outlive
// it.
inline std::vector<std::string> committed_layers(QrxEnc_ptr enc) {
  std::vector<std::string> names;
  for (const char* name : BaseEnc_get_committed_layer_names(BASE_ENC(enc)))
    names.emplace_back(name);
  return names;
}

// Commits the layers in the encoder under a recovery point; false when one
// could not be committed (its message printed).
inline bool commit_layers(TesselEnv_ptr env, QrxEnc_ptr enc,
                          const std::vector<std::string>& names) {
  return ErrorMgr_protect(TesselEnv_errors(env), [&] {
           for (const std::string& name : names)
             commit_once(BASE_ENC(enc), name.c_str());
         }) == 0;
}

inline void destroy_list(NodeList_ptr& l) {
  if (l != nullptr) NodeList_destroy(l);
  l = nullptr;
}
// What a side's step found: no fair run agrees with the observations, one
// does, the side's engine could not be set up to ask, or the heartbeat's
// budget ran out before an answer.
enum class SideAnswer { empty, nonempty, unanswered, undecided };
// What is left of a heartbeat's proof budget (QrxRV_proof_budget), which
// the sides' proofs that no fair run exists share, the most the next one
// may take of it, and whether the other side may still try one after it
// (the next one then takes at most half of the heartbeat's time left).
struct ProofTime {
  std::chrono::steady_clock::duration left;
  std::chrono::steady_clock::duration most;
  bool shared = false;
};

// ---- A side (rvQrxSide.cpp)

// The side's hierarchy starts where its belief says (the initial
// assignments are part of the belief).
void set_side_init(TesselEnv_ptr env, QrxRV_nonemptiness_ptr side, node_ptr belief);
// Releases the side's engine and property (the encoder and the live-signal
// hierarchy stay for the next set-up).
void release_engine(TesselEnv_ptr env, QrxRV_nonemptiness_ptr side);
// Releases the side's engine and forgets the observations it held.
void drop_observations(TesselEnv_ptr env, QrxRV_nonemptiness_ptr side);
// Sets the side's engine up from its belief: 0, else the side is marked to
// be set up again at its next step.
int nonemptiness_setup(TesselEnv_ptr env, QrxRV_nonemptiness_ptr side, SexpFsm_ptr fsm);
// Makes the side's SMT encoder and live signal, then its engine from the
// belief: 2 when the live signal could not be made, else the set-up's
// result.
int make_encoder(TesselEnv_ptr env, QrxRV_nonemptiness_ptr side, SexpFsm_ptr fsm);
// Releases the side's engine, its SMT encoder and its live signal.
void drop_encoder(TesselEnv_ptr env, QrxRV_nonemptiness_ptr side);
// The bound a side's search starts at.
int lasso_bound(QrxRV_monitor_ptr self);
// A new side over the machine, its engine set up (the set-up's result in
// *setup_result).
QrxRV_nonemptiness_ptr nonemptiness_create(QrxRV_monitor_ptr self, SexpFsm_ptr fsm, bool positive,
                                           int* setup_result);
// The side's step with the observation: its safety check within the
// heartbeat's deadline, its engine runs within the slice from now on, its
// proof within `proofs`.
SideAnswer timed_step(QrxRV_monitor_ptr self, QrxRV_nonemptiness_ptr side, SexpFsm_ptr fsm,
                      node_ptr vars, node_ptr obs, std::chrono::steady_clock::time_point deadline,
                      std::chrono::milliseconds slice, ProofTime& proofs);

// ---- The fold (rvQrxFold.cpp)

// Folds the side's observations into its belief; false when an exact fold
// failed and the side keeps its observations unfolded.
bool fold(QrxRV_monitor_ptr self, QrxRV_nonemptiness_ptr side, SexpFsm_ptr fsm, node_ptr vars);

// ---- The transient release (rvQrxRelease.cpp)

// One heartbeat of a monitor whose sides are built: every shared node it
// makes is transient (NodeMgr.h), and so are the entries it adds to the
// encoders' evaluation caches and the type checkers' memos, of which the
// most recent RV_OBSERVATION_MEMO stay. Once more than QrxRV_release_nodes
// transient nodes are in the node manager besides those the last release
// left (held by the monitors), RV_release_transient frees the ones no
// monitor holds: the memory of a long run is bounded by the model
// and the sides' beliefs, however many new values the observations bring.
class HeartbeatSpan {
public:
  explicit HeartbeatSpan(QrxRV_monitor_ptr self);
  ~HeartbeatSpan();
  HeartbeatSpan(const HeartbeatSpan&) = delete;
  HeartbeatSpan& operator=(const HeartbeatSpan&) = delete;

private:
  QrxRV_monitor_ptr self_;
  bool active_;
};

} // namespace rvqrx_internal
