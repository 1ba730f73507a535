// The predicate normaliser and extractor package: the two walker lists in
// the environment, registration and removal of entries by name, and the
// start-up and shut-down of both lists with the core entries. Every log line
// is written only at verbose level above 4.
#include "tessel/core/compile/pne/pne.h"

#include "libs/dd/util/util.h"
#include "tessel/core/compile/pne/PredicateExtractor.h"
#include "tessel/core/compile/pne/PredicateNormaliser.h"
#include "tessel/core/opt/opt.h"
#include "tessel/core/utils/Logger.h"
#include "tessel/core/utils/Slist.h"
#include "tessel/core/utils/TesselEnv.h"
#include "tessel/core/utils/TesselEnvServices.h"

#include <cstring>

namespace {

// Keeps two lists of walker entries as values in the environment, each under its own key and
// created on first use. The normaliser and extractor functions pass their key and log text to the
// same few helpers, which look up, create, search and destroy a list. Start-up makes a list and
// pushes the core entry, registration pushes further entries, and shut-down frees the entries
// still listed and takes the key away. The state lives in the environment, so two environments
// have separate registries. Removal by name differs in ownership: the normaliser side leaves the
// entry allocated, the extractor side frees it.
void pne_log(TesselEnv_ptr env, const char* text) {
  auto* opts = TesselEnv_options(env);
  auto* logger = TesselEnv_logger(env);
  // An environment without options or a logger is accepted and gives silence, so the registry
  // functions need neither service to do their work.
  if (opts == nullptr || logger == nullptr || !opt_verbose_level_gt(opts, 4)) return;
  Logger_log(logger, "%s", text);
}

// Does nothing when the key is already set, so a repeated call keeps the existing list and its
// entries. Registration relies on this and calls it every time.
void init_list(TesselEnv_ptr env, const char* key, const char* message) {
  if (TesselEnv_has_value(env, key)) return;
  pne_log(env, message);
  TesselEnv_set_value(env, key, Slist_create());
}

Slist_ptr get_list(TesselEnv_ptr env, const char* key) {
  if (!TesselEnv_has_value(env, key)) return nullptr;
  return static_cast<Slist_ptr>(TesselEnv_get_value(env, key));
}

// The first entry of the list with that name, or null.
PnePkgWalkerEntry_ptr find_entry(Slist_ptr list, const char* name) {
  // A null list comes from get_list when the key is not set; treating it as empty lets removal by
  // name report false before initialisation or after shut-down.
  if (list == nullptr) return nullptr;
  for (Siter it = Slist_first(list); !Siter_is_end(it); it = Siter_next(it)) {
    auto* entry = static_cast<PnePkgWalkerEntry_ptr>(Siter_element(it));
    // With duplicate names the entry nearest the front wins, so one removal uncovers the next
    // entry of that name rather than clearing them all.
    if (std::strcmp(entry->name, name) == 0) return entry;
  }
  return nullptr;
}

// Frees the list together with the entries still in it. Pointers to those entries, held by whoever
// registered them, are dangling afterwards. A missing key makes the call do nothing.
void destroy_list(TesselEnv_ptr env, const char* key, const char* message) {
  if (!TesselEnv_has_value(env, key)) return;
  // The key goes first, so the environment never refers to a list whose entries are being freed,
  // and a later initialisation starts with a new list.
  auto* list = static_cast<Slist_ptr>(TesselEnv_remove_value(env, key));
  for (Siter it = Slist_first(list); !Siter_is_end(it); it = Siter_next(it))
    PnePkg_walker_entry_destroy(static_cast<PnePkgWalkerEntry_ptr>(Siter_element(it)));
  pne_log(env, message);
  // The iterators above walk this list, so it can be destroyed only after the loop.
  Slist_destroy(list);
}

} // namespace

// The name is duplicated, so the caller may reuse or free its own string. The entry belongs to the
// caller until it is registered.
PnePkgWalkerEntry_ptr PnePkg_walker_entry_create(const char* name, PnePkgWalkerCreateFun create) {
  return new PnePkgWalkerEntry{util_strsav(name), create};
}

void PnePkg_walker_entry_destroy(PnePkgWalkerEntry_ptr entry) {
  if (entry == nullptr) return;
  // The name was allocated by util_strsav and needs free, while the entry itself came from new and
  // needs delete; the two must not be swapped.
  std::free(entry->name);
  delete entry;
}

void PnePkg_init(TesselEnv_ptr env) {
  PredicateExtractorPkg_init(env);
  PredicateNormaliserPkg_init(env);
}

void PnePkg_quit(TesselEnv_ptr env) {
  PredicateExtractorPkg_quit(env);
  PredicateNormaliserPkg_quit(env);
}

// The list is created only if absent, but the core entry is pushed on each call, so a second call
// without a quit between them leaves two core entries. If a layer registered an entry X earlier, X
// is kept and the core entry lands in front of it.
void PredicateNormaliserPkg_init(TesselEnv_ptr env) {
  pne_log(env, "Instantiating the Predicate Normaliser instance within the given environment...\n");
  PnePkg_init_predicate_normaliser_walkers_list(env);
  PnePkg_register_predicate_normaliser_walker(
      env,
      PnePkg_walker_entry_create(PREDICATE_NORMALISER_CORE_NAME, PredicateNormaliserCore_create));
}

void PredicateNormaliserPkg_quit(TesselEnv_ptr env) {
  pne_log(env, "Clearing the Predicate Normaliser instance in the given environment...\n");
  PnePkg_destroy_predicate_normaliser_walkers_list(env);
}

void PredicateExtractorPkg_init(TesselEnv_ptr env) {
  pne_log(env, "Instantiating the Predicate Extractor instance within the given environment...\n");
  PnePkg_init_predicate_extractor_walkers_list(env);
  PnePkg_register_predicate_extractor_walker(
      env,
      PnePkg_walker_entry_create(PREDICATE_EXTRACTOR_CORE_NAME, PredicateExtractorCore_create));
}

void PredicateExtractorPkg_quit(TesselEnv_ptr env) {
  pne_log(env, "Clearing the Predicate Extractor instance in the given environment...\n");
  PnePkg_destroy_predicate_extractor_walkers_list(env);
}

void PnePkg_init_predicate_normaliser_walkers_list(TesselEnv_ptr env) {
  init_list(env, ENV_PREDICATE_NORMALISER_WALKERS,
            "Initializing the PredicateNormaliserCoreWalkers Slist within the given "
            "environment...\n");
}

void PnePkg_init_predicate_extractor_walkers_list(TesselEnv_ptr env) {
  init_list(env, ENV_PREDICATE_EXTRACTOR_WALKERS,
            "Initializing the PredicateExtractorCoreWalkers Slist within the given "
            "environment...\n");
}

void PnePkg_register_predicate_normaliser_walker(TesselEnv_ptr env, PnePkgWalkerEntry_ptr entry) {
  // Creates the list on demand, so get_list below cannot return null and a layer may register
  // before the package is initialised.
  PnePkg_init_predicate_normaliser_walkers_list(env);
  pne_log(env, "Registering the predicate normaliser within the given environment...\n");
  Slist_push(get_list(env, ENV_PREDICATE_NORMALISER_WALKERS), entry);
}

void PnePkg_register_predicate_extractor_walker(TesselEnv_ptr env, PnePkgWalkerEntry_ptr entry) {
  PnePkg_init_predicate_extractor_walkers_list(env);
  pne_log(env, "Registering the predicate extractor instance within the given environment...\n");
  Slist_push(get_list(env, ENV_PREDICATE_EXTRACTOR_WALKERS), entry);
}

// On success the caller must already hold a pointer to the entry if it wants to free or register
// it again, since only a bool is returned.
bool PnePkg_unregister_predicate_normaliser_walker(TesselEnv_ptr env, const char* name) {
  pne_log(env, "Removing the predicate normalise instance within the given environment...\n");
  Slist_ptr list = get_list(env, ENV_PREDICATE_NORMALISER_WALKERS);
  PnePkgWalkerEntry_ptr entry = find_entry(list, name);
  if (entry == nullptr) return false;
  return Slist_remove(list, entry);
}

bool PnePkg_unregister_predicate_extractor_walker(TesselEnv_ptr env, const char* name) {
  pne_log(env, "Removing the predicate extractor instance within the given environment...\n");
  Slist_ptr list = get_list(env, ENV_PREDICATE_EXTRACTOR_WALKERS);
  PnePkgWalkerEntry_ptr entry = find_entry(list, name);
  // The entry is freed only once it has left the list; otherwise destroy_list would later free it
  // a second time.
  if (entry == nullptr || !Slist_remove(list, entry)) return false;
  PnePkg_walker_entry_destroy(entry);
  return true;
}

void PnePkg_destroy_predicate_normaliser_walkers_list(TesselEnv_ptr env) {
  destroy_list(env, ENV_PREDICATE_NORMALISER_WALKERS,
               "Clearing the Predicate instance in the given environment...\n");
}

void PnePkg_destroy_predicate_extractor_walkers_list(TesselEnv_ptr env) {
  destroy_list(env, ENV_PREDICATE_EXTRACTOR_WALKERS,
               "Clearing the Predicate Extractor instance in the given environment...\n");
}
