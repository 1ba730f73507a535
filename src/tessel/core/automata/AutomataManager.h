// The settings every automaton operation reads: which encoders labels are
// made with, which construction algorithm, label kind and reduction are
// used, and what the operations keep (automaton types, completeness,
// support sets). Also the alphabet of minterms over a support.
//
//   AutomataManager_ptr m = AutomataManager_create(env);   // encoders read now
//   AutomataManager_set_keep_complete(m, true);
//   Set_t letters = AutomataManager_get_alphabet(m, support);
//   AutomataManager_destroy(m);
//
// The encoders are the environment's when it has them (else null) and are
// not owned; the manager owns nothing else. No setter checks its value.
#pragma once

#include "tessel/core/set/Set.h"
#include "tessel/core/utils/object.h"

class BoolEnc;
typedef BoolEnc* BoolEnc_ptr;
class BddEnc;
typedef BddEnc* BddEnc_ptr;

class AutomataManager : public EnvObject {
public:
  explicit AutomataManager(TesselEnv_ptr env);
  AutomataManager(const AutomataManager&) = delete;
  AutomataManager& operator=(const AutomataManager&) = delete;

  void finalize(void* arg) override;

  virtual int get_algorithm_type() const { return algorithm_type; }
  virtual void set_algorithm_type(int type) { algorithm_type = type; }
  virtual int get_label_type() const { return label_type; }
  virtual void set_label_type(int type) { label_type = type; }
  virtual int get_reduction_algo_type() const { return reduction_algo_type; }
  virtual void set_reduction_algo_type(int type) { reduction_algo_type = type; }
  virtual bool is_keep_automaton_type() const { return keep_automaton_type; }
  virtual void set_keep_automaton_type(bool keep) { keep_automaton_type = keep; }
  virtual bool is_keep_complete() const { return keep_complete; }
  virtual void set_keep_complete(bool keep) { keep_complete = keep; }
  virtual bool is_keep_support_set_in_location() const { return keep_support_set_in_location; }
  virtual void set_keep_support_set_in_location(bool keep) { keep_support_set_in_location = keep; }
  virtual bool is_use_length_abstraction() const { return use_length_abstraction; }
  virtual void set_use_length_abstraction(bool use) { use_length_abstraction = use; }
  virtual bool is_minimize_automaton() const { return minimize_automaton; }
  virtual void set_minimize_automaton(bool minimize) { minimize_automaton = minimize; }
  virtual bool is_use_sim_reduction() const { return use_sim_reduction; }
  virtual void set_use_sim_reduction(bool use) { use_sim_reduction = use; }
  virtual Set_t get_alphabet(Set_t support) const;

  BoolEnc_ptr bool_enc; // not owned; used for the keys of location sets
  BddEnc_ptr bdd_enc;   // not owned; the encoder of every label
  int algorithm_type = 1;
  int label_type = 0;
  int reduction_algo_type = 0;
  bool keep_automaton_type = false;
  bool keep_complete = false;
  bool keep_support_set_in_location = false;
  bool minimize_automaton = false;
  bool use_sim_reduction = true;       // stored and returned only
  bool use_length_abstraction = false; // stored and returned only
};
typedef AutomataManager* AutomataManager_ptr;

AutomataManager_ptr AutomataManager_create(TesselEnv_ptr env);
void AutomataManager_destroy(AutomataManager_ptr self);

BoolEnc_ptr AutomataManager_get_bool_enc(const AutomataManager* self);
BddEnc_ptr AutomataManager_get_bdd_enc(const AutomataManager* self);

int AutomataManager_get_algorithm_type(const AutomataManager* self);
void AutomataManager_set_algorithm_type(AutomataManager_ptr self, int type);
int AutomataManager_get_label_type(const AutomataManager* self);
void AutomataManager_set_label_type(AutomataManager_ptr self, int type);
int AutomataManager_get_reduction_algo_type(const AutomataManager* self);
void AutomataManager_set_reduction_algo_type(AutomataManager_ptr self, int type);
bool AutomataManager_is_keep_automaton_type(const AutomataManager* self);
void AutomataManager_set_keep_automaton_type(AutomataManager_ptr self, bool keep);
bool AutomataManager_is_keep_complete(const AutomataManager* self);
void AutomataManager_set_keep_complete(AutomataManager_ptr self, bool keep);
bool AutomataManager_is_keep_support_set_in_location(const AutomataManager* self);
void AutomataManager_set_keep_support_set_in_location(AutomataManager_ptr self, bool keep);
bool AutomataManager_is_use_length_abstraction(const AutomataManager* self);
void AutomataManager_set_use_length_abstraction(AutomataManager_ptr self, bool use);
bool AutomataManager_is_minimize_automaton(const AutomataManager* self);
void AutomataManager_set_minimize_automaton(AutomataManager_ptr self, bool minimize);
bool AutomataManager_is_use_sim_reduction(const AutomataManager* self);
void AutomataManager_set_use_sim_reduction(AutomataManager_ptr self, bool use);

// Every conjunction that takes each expression of the support plainly or
// negated, as a new set: {TRUE} for an empty support; for x1 ... xk the
// letters of x2 ... xk each conjoined with x1, then with !x1. Letters equal
// after simplification appear once.
Set_t AutomataManager_get_alphabet(const AutomataManager* self, Set_t support);
