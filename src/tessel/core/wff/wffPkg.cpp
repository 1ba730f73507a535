// Start-up and shut-down of the formula package: the environment's
// expression manager, master logic recogniser and list of formula-rewriter
// creators (a stack: the creator registered last comes first).
#include "tessel/core/wff/wff.h"

#include "tessel/core/utils/Slist.h"
#include "tessel/core/utils/TesselEnv.h"
#include "tessel/core/utils/assoc.h"
#include "tessel/core/compile/ExprMgr.h"
#include "tessel/core/wff/lr/MasterLogicRecognizer.h"
#include "tessel/core/wff/rewriters/WffRewriterCore.h"
#include "tessel/core/wff/w2w.h"

namespace {

// The list must already be stored under ENV_WFF_REWRITER_LIST, so this is usable only after
// WffPkg_init has stored it and before WffPkg_quit takes it out.
Slist_ptr rewriter_list(TesselEnv_ptr env) {
  return static_cast<Slist_ptr>(TesselEnv_get_value(env, ENV_WFF_REWRITER_LIST));
}

// Creators travel through the list as data pointers.
void* creator_as_element(WffRewriterCreator creator) {
  // Registration and removal both convert through here, so the same creator gives an equal pointer
  // each time and can be found again in the list.
  return reinterpret_cast<void*>(creator);
}

} // namespace

void WffPkg_init(TesselEnv_ptr env) {
  TesselEnv_set_value(env, ENV_EXPR_MANAGER, ExprMgr_create(env));
  TesselEnv_set_value(env, ENV_MASTER_LOGIC_RECOGNIZER,
                      MasterLogicRecognizer_create_with_default_recognizers(env));
  TesselEnv_set_value(env, ENV_WFF_REWRITER_LIST, Slist_create());
  // The list has to be in the environment before this call, because the registration looks it up
  // there.
  WffPkg_register_rewriter(env, WffRewriterCore_create);
}

void WffPkg_quit(TesselEnv_ptr env) {
  // The memo is only emptied, unlike the three entries below, which are taken out of the
  // environment and destroyed.
  clear_assoc(TesselEnv_get_handled_hash_ptr(env, WFF2NNF_HASH));
  // Each entry is tested first, so an entry that is not in the environment is passed over.
  if (TesselEnv_has_value(env, ENV_EXPR_MANAGER))
    ExprMgr_destroy(EXPR_MGR(TesselEnv_remove_value(env, ENV_EXPR_MANAGER)));
  if (TesselEnv_has_value(env, ENV_MASTER_LOGIC_RECOGNIZER))
    MasterLogicRecognizer_destroy(
        MASTER_LOGIC_RECOGNIZER(TesselEnv_remove_value(env, ENV_MASTER_LOGIC_RECOGNIZER)));
  if (TesselEnv_has_value(env, ENV_WFF_REWRITER_LIST))
    Slist_destroy(static_cast<Slist_ptr>(TesselEnv_remove_value(env, ENV_WFF_REWRITER_LIST)));
}

void WffPkg_register_rewriter(TesselEnv_ptr env, WffRewriterCreator creator) {
  Slist_push(rewriter_list(env), creator_as_element(creator));
}

bool WffPkg_unregister_rewriter(TesselEnv_ptr env, WffRewriterCreator creator) {
  return Slist_remove(rewriter_list(env), creator_as_element(creator));
}
