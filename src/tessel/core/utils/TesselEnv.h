// The environment: the container handed to every package, command and object.
// It holds every process service and every model-dependent singleton under a
// string key, named Boolean flags, and hash tables whose life it manages.
//
//   TesselEnv_ptr env = TesselEnv_create();
//   TesselEnv_set_value(env, "+,_opts_handler", opts);  // a direct slot
//   TesselEnv_set_value(env, "my_table", table);          // an ordinary key
//   TesselEnv_set_flag(env, "cmdreentrant", true);
//   hash_ptr h = TesselEnv_get_handled_hash_ptr(env, "memo"); // freed with env
//   TesselEnv_destroy(env);   // frees the containers, never the values
//
// A key whose first character is '+' selects a direct slot by its second
// character alone (one array index, no hashing); any other key is interned
// and looked up. Getting an absent value or flag is not an error (null or
// false).
#pragma once

#include "tessel/core/utils/assoc.h"

struct TesselEnv;
typedef TesselEnv* TesselEnv_ptr;

TesselEnv_ptr TesselEnv_create();
void TesselEnv_destroy(TesselEnv_ptr self);

void* TesselEnv_get_value(TesselEnv_ptr self, const char* key);
// Whether a non-null value is stored under the key.
bool TesselEnv_has_value(TesselEnv_ptr self, const char* key);
void TesselEnv_set_value(TesselEnv_ptr self, const char* key, void* value);
// Stores like TesselEnv_set_value and returns the value replaced (or null).
void* TesselEnv_set_or_replace_value(TesselEnv_ptr self, const char* key, void* value);
// Clears the key and returns its old value (or null).
void* TesselEnv_remove_value(TesselEnv_ptr self, const char* key);

// True only when the flag was set to true.
bool TesselEnv_get_flag(TesselEnv_ptr self, const char* name);
// Whether the flag was ever set (and not removed).
bool TesselEnv_has_flag(TesselEnv_ptr self, const char* name);
void TesselEnv_set_flag(TesselEnv_ptr self, const char* name, bool value);
// Removes the flag and returns its old value (false when absent).
bool TesselEnv_remove_flag(TesselEnv_ptr self, const char* name);

// The pointer hash table stored under the key, created (and recorded to be
// freed with the environment) when there is none. Callers never free it.
hash_ptr TesselEnv_get_handled_hash_ptr(TesselEnv_ptr self, const char* key);

// Direct-slot keys of the framework's well-known singletons, one slot
// character each; TesselEnvServices.h reads them typed.
#define ENV_LOGGER "+!_logger"
#define ENV_STREAM_MANAGER "+\"_stream_mgr"
#define USTRING_MGR_KEY "+#_ustring_manager"
#define WORD_NUMBER_MGR_KEY "+$_word_number_mgr"
#define ENV_NODE_MGR "+%_node_manager"
#define ENV_ERROR_MANAGER "+&_error_manager"
#define ENV_EXPR_MANAGER "+'_expr_manager"
// The three master printers and the master normaliser of the node package.
#define ENV_WFF_PRINTER "+(_wff_printer"
#define ENV_IWFF_PRINTER "+)_iwff_printer"
#define ENV_SEXP_PRINTER "+*_sexp_printer"
#define ENV_NODE_NORMALIZER "++_normalizer"
#define ENV_OPTS_HANDLER "+,_opts_handler"
#define ENV_SYMB_TABLE "+-_symb_table"
#define ENV_FLAT_HIERARCHY "+._flat_hierarchy"
#define ENV_PROP_DBA "+/_prop_dba"
// The root of the module hierarchy (an HrcNode).
#define ENV_HRC_HIERARCHY "+0_hrc_hierarchy"
// The hierarchy dumpers' factories, one per dump format (HrcDumperFactories).
#define ENV_HRC_DUMPER_FACTORIES "ENV_HRC_DUMPER_FACTORIES"
#define ENV_FSM_BUILDER "+1_fsm_builder"
#define ENV_DD_MGR "+2_dd_manager"
#define ENV_DD_VARS_HANDLER "+3_dd_vars_hand"
#define ENV_TRACE_MGR "+4_trace_mgr"
// The model's machines: scalar and Boolean expression machines, BDD machine,
// BE machine.
#define ENV_SEXP_FSM "+5_sexp_fsm"
#define ENV_BOOL_FSM "+6_bool_fsm"
#define ENV_BDD_FSM "+7_bdd_fsm"
#define ENV_BE_FSM "+8_be_fsm"
#define ENV_BOOL_ENCODER "+9_bool_enc"
#define ENV_BDD_ENCODER "+:_bdd_enc"
#define ENV_BE_ENCODER "+;_be_enc"
// The global SMT encoding of the extended checker: a BaseEnc holding every
// layer committed to the Boolean encoding when it was built.
#define ENV_QRX_ENCODER "+<_qrx_enc"
// The masters of the compile package: flattener and dependency walker.
#define ENV_FLATTENER "+=_flattener"
#define ENV_DEPENDENCY "+>_dependency"
#define ENV_MASTER_LOGIC_RECOGNIZER "+?_master_logic_recognizer"
#define ENV_PROBLEM_DB "+@_problem_db"
// Node types that cannot be booleanised (an assoc: type -> non-null).
#define ENV_BOOLEANIZE_HASH "+A_booleanize_hash"
