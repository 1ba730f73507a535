// Typed access to the environment's well-known services: one inline accessor
// per direct-slot key, returning the service's own pointer type (null when
// the service is not there).
//
//   StreamMgr_ptr streams = TesselEnv_streams(env);
//   ErrorMgr_rpterr(TesselEnv_errors(env), "...");
//   node_ptr n = NodeMgr_find_node(TesselEnv_nodes(env), AND, a, b);
//
// The services' types are only declared here, so this header stands at the
// ground of the framework and every package may include it; the caller
// includes the service's own header to use it.
#pragma once

#include "tessel/core/utils/TesselEnv.h"

// Forward declarations are enough here because static_cast from void* to a pointer works on an
// incomplete type. The cast adjusts nothing and checks nothing, so a service must be stored under
// its key as a pointer to exactly the type its accessor names. A pointer to a base or derived
// class stored there could come back with the wrong address.
struct StreamMgr;
typedef StreamMgr* StreamMgr_ptr;
struct Logger;
typedef Logger* Logger_ptr;
class ErrorMgr;
typedef ErrorMgr* ErrorMgr_ptr;
// UStringMgr.h declares this class and typedef as well. C++ accepts a repeated typedef only while
// both name the same type, so the two must change together.
class UStringMgr;
typedef UStringMgr* UStringMgr_ptr;
class WordNumberMgr;
typedef WordNumberMgr* WordNumberMgr_ptr;
class OptsHandler;
typedef OptsHandler* OptsHandler_ptr;
class NodeMgr;
typedef NodeMgr* NodeMgr_ptr;
class MasterPrinter;
typedef MasterPrinter* MasterPrinter_ptr;
class MasterNormalizer;
typedef MasterNormalizer* MasterNormalizer_ptr;
class ExprMgr;
typedef ExprMgr* ExprMgr_ptr;
class MasterLogicRecognizer;
typedef MasterLogicRecognizer* MasterLogicRecognizer_ptr;
class SymbTable;
typedef SymbTable* SymbTable_ptr;
class MasterCompileFlattener;
typedef MasterCompileFlattener* MasterCompileFlattener_ptr;
class FormulaDependency;
typedef FormulaDependency* FormulaDependency_ptr;
class HrcNode;
typedef HrcNode* HrcNode_ptr;
struct HrcDumperFactories;
class TraceMgr;
typedef TraceMgr* TraceMgr_ptr;
class DDMgr;
typedef DDMgr* DDMgr_ptr;
class VarsHandler;
typedef VarsHandler* VarsHandler_ptr;
class BoolEnc;
typedef BoolEnc* BoolEnc_ptr;
class BddEnc;
typedef BddEnc* BddEnc_ptr;
class BeEnc;
typedef BeEnc* BeEnc_ptr;
class FsmBuilder;
typedef FsmBuilder* FsmBuilder_ptr;
class SexpFsm;
typedef SexpFsm* SexpFsm_ptr;
class BoolSexpFsm;
typedef BoolSexpFsm* BoolSexpFsm_ptr;
struct BddFsm;
typedef BddFsm* BddFsm_ptr;
struct BeFsm;
typedef BeFsm* BeFsm_ptr;

// Process services (utils, opt).
inline StreamMgr_ptr TesselEnv_streams(TesselEnv_ptr env) {
  // The second character of the key picks the slot: '"' is 34, and 34 - 33 gives slot 1. The rest
  // of the key is never compared, so another '+' key with the same second character would read and
  // overwrite this service.
  return static_cast<StreamMgr_ptr>(TesselEnv_get_value(env, ENV_STREAM_MANAGER));
}
inline Logger_ptr TesselEnv_logger(TesselEnv_ptr env) {
  return static_cast<Logger_ptr>(TesselEnv_get_value(env, ENV_LOGGER));
}
inline ErrorMgr_ptr TesselEnv_errors(TesselEnv_ptr env) {
  return static_cast<ErrorMgr_ptr>(TesselEnv_get_value(env, ENV_ERROR_MANAGER));
}
// This is the manager that init_string stores and quit_string removes, not the private one in
// which the environment interns its own keys. Handles from the two managers differ even for equal
// texts.
inline UStringMgr_ptr TesselEnv_strings(TesselEnv_ptr env) {
  return static_cast<UStringMgr_ptr>(TesselEnv_get_value(env, USTRING_MGR_KEY));
}
inline WordNumberMgr_ptr TesselEnv_words(TesselEnv_ptr env) {
  return static_cast<WordNumberMgr_ptr>(TesselEnv_get_value(env, WORD_NUMBER_MGR_KEY));
}
inline OptsHandler_ptr TesselEnv_options(TesselEnv_ptr env) {
  return static_cast<OptsHandler_ptr>(TesselEnv_get_value(env, ENV_OPTS_HANDLER));
}

// Nodes and their printers and normaliser (node).
inline NodeMgr_ptr TesselEnv_nodes(TesselEnv_ptr env) {
  return static_cast<NodeMgr_ptr>(TesselEnv_get_value(env, ENV_NODE_MGR));
}
// The three printer accessors return the same type, so the compiler can't notice swapped keys.
// Only '(', ')' and '*' (slots 7, 8 and 9) keep them apart.
inline MasterPrinter_ptr TesselEnv_wff_printer(TesselEnv_ptr env) {
  return static_cast<MasterPrinter_ptr>(TesselEnv_get_value(env, ENV_WFF_PRINTER));
}
inline MasterPrinter_ptr TesselEnv_iwff_printer(TesselEnv_ptr env) {
  return static_cast<MasterPrinter_ptr>(TesselEnv_get_value(env, ENV_IWFF_PRINTER));
}
inline MasterPrinter_ptr TesselEnv_sexp_printer(TesselEnv_ptr env) {
  return static_cast<MasterPrinter_ptr>(TesselEnv_get_value(env, ENV_SEXP_PRINTER));
}
inline MasterNormalizer_ptr TesselEnv_normalizer(TesselEnv_ptr env) {
  // The second '+' of "++_normalizer" is the slot character: 43 - 33 gives slot 10.
  return static_cast<MasterNormalizer_ptr>(TesselEnv_get_value(env, ENV_NODE_NORMALIZER));
}

// Formulas (wff).
inline ExprMgr_ptr TesselEnv_exprs(TesselEnv_ptr env) {
  return static_cast<ExprMgr_ptr>(TesselEnv_get_value(env, ENV_EXPR_MANAGER));
}
inline MasterLogicRecognizer_ptr TesselEnv_logic_recognizer(TesselEnv_ptr env) {
  return static_cast<MasterLogicRecognizer_ptr>(
      TesselEnv_get_value(env, ENV_MASTER_LOGIC_RECOGNIZER));
}

// The model (hrc, compile) and its traces (trace).
inline HrcNode_ptr TesselEnv_hierarchy(TesselEnv_ptr env) {
  // The slot is read afresh on each call, so a pointer the caller keeps does not follow a later
  // TesselEnv_set_value. No ownership passes either: the environment doesn't free the object, and
  // a service destroyed without clearing its key leaves a dangling pointer here.
  return static_cast<HrcNode_ptr>(TesselEnv_get_value(env, ENV_HRC_HIERARCHY));
}
inline HrcDumperFactories* TesselEnv_hrc_dumper_factories(TesselEnv_ptr env) {
  // This key has no leading '+', so unlike the other accessors this one interns the text and
  // probes the hash table of ordinary values. Its whole text counts, not one character.
  return static_cast<HrcDumperFactories*>(TesselEnv_get_value(env, ENV_HRC_DUMPER_FACTORIES));
}
inline SymbTable_ptr TesselEnv_symb_table(TesselEnv_ptr env) {
  return static_cast<SymbTable_ptr>(TesselEnv_get_value(env, ENV_SYMB_TABLE));
}
inline MasterCompileFlattener_ptr TesselEnv_flattener(TesselEnv_ptr env) {
  return static_cast<MasterCompileFlattener_ptr>(TesselEnv_get_value(env, ENV_FLATTENER));
}
inline FormulaDependency_ptr TesselEnv_dependency(TesselEnv_ptr env) {
  return static_cast<FormulaDependency_ptr>(TesselEnv_get_value(env, ENV_DEPENDENCY));
}
inline TraceMgr_ptr TesselEnv_traces(TesselEnv_ptr env) {
  return static_cast<TraceMgr_ptr>(TesselEnv_get_value(env, ENV_TRACE_MGR));
}

// Decision diagrams (dd).
inline DDMgr_ptr TesselEnv_dd(TesselEnv_ptr env) {
  return static_cast<DDMgr_ptr>(TesselEnv_get_value(env, ENV_DD_MGR));
}
inline VarsHandler_ptr TesselEnv_dd_vars(TesselEnv_ptr env) {
  return static_cast<VarsHandler_ptr>(TesselEnv_get_value(env, ENV_DD_VARS_HANDLER));
}

// Encodings (enc).
inline BoolEnc_ptr TesselEnv_bool_enc(TesselEnv_ptr env) {
  // The encoders sit in neighbouring slots: '9' is 24, ':' is 25 and ';' is 26. Slot 27 ('<',
  // ENV_QRX_ENCODER) has no accessor here.
  return static_cast<BoolEnc_ptr>(TesselEnv_get_value(env, ENV_BOOL_ENCODER));
}
inline BddEnc_ptr TesselEnv_bdd_enc(TesselEnv_ptr env) {
  return static_cast<BddEnc_ptr>(TesselEnv_get_value(env, ENV_BDD_ENCODER));
}
inline BeEnc_ptr TesselEnv_be_enc(TesselEnv_ptr env) {
  return static_cast<BeEnc_ptr>(TesselEnv_get_value(env, ENV_BE_ENCODER));
}

// Machines (fsm).
inline FsmBuilder_ptr TesselEnv_fsm_builder(TesselEnv_ptr env) {
  return static_cast<FsmBuilder_ptr>(TesselEnv_get_value(env, ENV_FSM_BUILDER));
}
// The model's machines, stored by the compilation phases; null until built.
inline SexpFsm_ptr TesselEnv_sexp_fsm(TesselEnv_ptr env) {
  return static_cast<SexpFsm_ptr>(TesselEnv_get_value(env, ENV_SEXP_FSM));
}
inline BoolSexpFsm_ptr TesselEnv_bool_fsm(TesselEnv_ptr env) {
  // As declared here, BoolSexpFsm and SexpFsm are unrelated types, so the results of this accessor
  // and TesselEnv_sexp_fsm can't be mixed up without a compile error.
  return static_cast<BoolSexpFsm_ptr>(TesselEnv_get_value(env, ENV_BOOL_FSM));
}
inline BddFsm_ptr TesselEnv_bdd_fsm(TesselEnv_ptr env) {
  return static_cast<BddFsm_ptr>(TesselEnv_get_value(env, ENV_BDD_FSM));
}
inline BeFsm_ptr TesselEnv_be_fsm(TesselEnv_ptr env) {
  return static_cast<BeFsm_ptr>(TesselEnv_get_value(env, ENV_BE_FSM));
}
