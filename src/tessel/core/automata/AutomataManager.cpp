// The automata manager: settings with their defaults and the alphabet.
#include "tessel/core/automata/AutomataManager.h"

#include "tessel/core/utils/TesselEnv.h"
#include "tessel/core/utils/TesselEnvServices.h"
#include "tessel/core/compile/ExprMgr.h"

#include <vector>

// Holds the settings that automaton operations consult and builds the alphabet over a support.
// Each encoder is looked up once, at construction, and only after asking whether the environment
// has it; one registered later is not picked up. Most free functions forward to virtual methods,
// so a derived manager can override a setting, whereas the two encoder getters read the fields
// directly.
AutomataManager::AutomataManager(TesselEnv_ptr env)
    : EnvObject(env),
      bool_enc(TesselEnv_has_value(env, ENV_BOOL_ENCODER) ? TesselEnv_bool_enc(env) : nullptr),
      bdd_enc(TesselEnv_has_value(env, ENV_BDD_ENCODER) ? TesselEnv_bdd_enc(env) : nullptr) {}

void AutomataManager::finalize(void*) {
  delete this;
}

// Each element doubles the number of letters, so n elements give up to 2^n, which makes large
// supports expensive. For a support iterated as a, b, the pass over b gives b and !b, and the pass
// over a gives b & a, b & !a, !b & a and !b & !a. The caller receives a new set.
Set_t AutomataManager::get_alphabet(Set_t support) const {
  ExprMgr_ptr exprs = TesselEnv_exprs(environment);
  std::vector<node_ptr> elements;
  for (Set_Iterator_t it = Set_GetFirstIter(support); !Set_IsEndIter(it); it = Set_GetNextIter(it))
    elements.push_back(Set_GetMember(support, it));

  // Built from the last element back: each earlier element splits every
  // letter of the elements after it.
  std::vector<node_ptr> letters{ExprMgr_true(exprs)};
  for (auto x = elements.rbegin(); x != elements.rend(); ++x) {
    std::vector<node_ptr> next;
    // The first pass replaces the initial TRUE instead of conjoining with it. TRUE therefore
    // survives only when the support is empty and the loop never runs.
    if (x == elements.rbegin()) {
      next = {*x, ExprMgr_not(exprs, *x)};
    } else {
      for (node_ptr r : letters) {
        next.push_back(ExprMgr_and(exprs, r, *x));
        next.push_back(ExprMgr_and(exprs, r, ExprMgr_not(exprs, *x)));
      }
    }
    letters = std::move(next);
  }
  // Collecting into a set drops repeated letters, so the result can be smaller than the vector.
  Set_t result = Set_MakeEmpty();
  for (node_ptr letter : letters)
    result = Set_AddMember(result, letter);
  return result;
}

AutomataManager_ptr AutomataManager_create(TesselEnv_ptr env) {
  return new AutomataManager(env);
}

void AutomataManager_destroy(AutomataManager_ptr self) {
  Object_destroy(OBJECT(self), nullptr);
}

BoolEnc_ptr AutomataManager_get_bool_enc(const AutomataManager* self) {
  return self->bool_enc;
}
BddEnc_ptr AutomataManager_get_bdd_enc(const AutomataManager* self) {
  return self->bdd_enc;
}

int AutomataManager_get_algorithm_type(const AutomataManager* self) {
  return self->get_algorithm_type();
}
void AutomataManager_set_algorithm_type(AutomataManager_ptr self, int type) {
  self->set_algorithm_type(type);
}
int AutomataManager_get_label_type(const AutomataManager* self) {
  return self->get_label_type();
}
// A location made from the manager copies this value, so a change reaches only locations created
// afterwards. Existing ones keep checking new labels against their old kind.
void AutomataManager_set_label_type(AutomataManager_ptr self, int type) {
  self->set_label_type(type);
}
int AutomataManager_get_reduction_algo_type(const AutomataManager* self) {
  return self->get_reduction_algo_type();
}
void AutomataManager_set_reduction_algo_type(AutomataManager_ptr self, int type) {
  self->set_reduction_algo_type(type);
}
bool AutomataManager_is_keep_automaton_type(const AutomataManager* self) {
  return self->is_keep_automaton_type();
}
void AutomataManager_set_keep_automaton_type(AutomataManager_ptr self, bool keep) {
  self->set_keep_automaton_type(keep);
}
bool AutomataManager_is_keep_complete(const AutomataManager* self) {
  return self->is_keep_complete();
}
void AutomataManager_set_keep_complete(AutomataManager_ptr self, bool keep) {
  self->set_keep_complete(keep);
}
bool AutomataManager_is_keep_support_set_in_location(const AutomataManager* self) {
  return self->is_keep_support_set_in_location();
}
// This too is copied into each location at creation, so it should be set before the locations are
// made.
void AutomataManager_set_keep_support_set_in_location(AutomataManager_ptr self, bool keep) {
  self->set_keep_support_set_in_location(keep);
}
bool AutomataManager_is_use_length_abstraction(const AutomataManager* self) {
  return self->is_use_length_abstraction();
}
void AutomataManager_set_use_length_abstraction(AutomataManager_ptr self, bool use) {
  self->set_use_length_abstraction(use);
}
bool AutomataManager_is_minimize_automaton(const AutomataManager* self) {
  return self->is_minimize_automaton();
}
void AutomataManager_set_minimize_automaton(AutomataManager_ptr self, bool minimize) {
  self->set_minimize_automaton(minimize);
}
bool AutomataManager_is_use_sim_reduction(const AutomataManager* self) {
  return self->is_use_sim_reduction();
}
void AutomataManager_set_use_sim_reduction(AutomataManager_ptr self, bool use) {
  self->set_use_sim_reduction(use);
}

// Goes through the virtual method, so a derived manager may supply another alphabet.
Set_t AutomataManager_get_alphabet(const AutomataManager* self, Set_t support) {
  return self->get_alphabet(support);
}
