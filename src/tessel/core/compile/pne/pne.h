// The predicate normaliser and extractor package: two lists of walker
// entries kept in the environment, from which every new master normaliser
// and master extractor creates its walkers. Layers with node types of their
// own register entries here, or replace a core walker by name.
//
//   PnePkg_init(env);                                   // from Compile_init
//   static PnePkgWalkerEntry mine = {"My Normaliser", my_create};
//   PnePkg_unregister_predicate_normaliser_walker(env, "Predicate Normaliser core");
//   PnePkg_register_predicate_normaliser_walker(env, &mine);
//   PnePkg_quit(env);                                   // from Compile_quit
//
// New entries go to the front of a list; masters create walkers from the
// front. Entries still in a list when it is destroyed are freed with it, so
// registered entries must be made with PnePkg_walker_entry_create.
#pragma once

#include "tessel/core/node/NodeWalker.h"

struct TesselEnv;
typedef TesselEnv* TesselEnv_ptr;

#define ENV_PREDICATE_NORMALISER_WALKERS "PredicateNormaliserCoreWalkers"
#define ENV_PREDICATE_EXTRACTOR_WALKERS "PredicateExtractorCoreWalkers"

// Makes a new walker: (environment, name).
typedef NodeWalker_ptr (*PnePkgWalkerCreateFun)(TesselEnv_ptr env, const char* name);

// One registry entry: the walker's name and its create function.
struct PnePkgWalkerEntry {
  char* name;                   // own copy
  PnePkgWalkerCreateFun create; // makes the walker
};
typedef PnePkgWalkerEntry* PnePkgWalkerEntry_ptr;

// A new entry with a copy of the name; PnePkg_walker_entry_destroy frees it.
PnePkgWalkerEntry_ptr PnePkg_walker_entry_create(const char* name, PnePkgWalkerCreateFun create);
void PnePkg_walker_entry_destroy(PnePkgWalkerEntry_ptr entry);

void PnePkg_init(TesselEnv_ptr env);
void PnePkg_quit(TesselEnv_ptr env);
void PredicateNormaliserPkg_init(TesselEnv_ptr env);
void PredicateNormaliserPkg_quit(TesselEnv_ptr env);
void PredicateExtractorPkg_init(TesselEnv_ptr env);
void PredicateExtractorPkg_quit(TesselEnv_ptr env);

void PnePkg_init_predicate_normaliser_walkers_list(TesselEnv_ptr env);
void PnePkg_init_predicate_extractor_walkers_list(TesselEnv_ptr env);
void PnePkg_register_predicate_normaliser_walker(TesselEnv_ptr env, PnePkgWalkerEntry_ptr entry);
void PnePkg_register_predicate_extractor_walker(TesselEnv_ptr env, PnePkgWalkerEntry_ptr entry);
// Takes the first entry with that name out of the list; it is not freed
// (it stays the caller's). False when none has that name.
bool PnePkg_unregister_predicate_normaliser_walker(TesselEnv_ptr env, const char* name);
// Takes the first entry with that name out of the list and frees it.
bool PnePkg_unregister_predicate_extractor_walker(TesselEnv_ptr env, const char* name);
void PnePkg_destroy_predicate_normaliser_walkers_list(TesselEnv_ptr env);
void PnePkg_destroy_predicate_extractor_walkers_list(TesselEnv_ptr env);
