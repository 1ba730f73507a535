// The implicit predicate abstraction of abstract BMC: predicates (Boolean
// expressions over the model's variables) grouped by the refinement step
// that added them, and mirror variables whose values the abstraction keeps
// exactly. Two states are abstractly equal when they agree on every
// predicate and every mirror. Predicates and mirrors are hash-consed records
// (PRED and MIRROR nodes), so equal records are the same pointer.
//
//   AbsBmc_Abstraction_ptr abs = AbsBmc_Abstraction_create(env);
//   AbsBmc_Abstraction_add_predicates_from_expr(abs, p, 0);  // the atoms of p
//   AbsBmc_Abstraction_inc_refinement_count(abs);
//   AbsBmc_Abstraction_add_predicates_from_expr_list(abs, fresh, 1);
//   AbsBmcAbstractionIter it;
//   for (AbsBmc_Abstraction_gen_iter(abs, &it, 2, 0); !AbsBmc_Abstraction_iter_is_end(abs, &it);
//        AbsBmc_Abstraction_iter_next(abs, &it))
//     use(AbsBmc_Abstraction_iter_get_element(abs, &it));   // PRED or MIRROR
//   AbsBmc_Abstraction_destroy(abs);
#pragma once

#include "tessel/core/node/NodeList.h"
#include "tessel/core/node/node.h"
#include "tessel/core/set/Set.h"
#include "tessel/core/utils/TesselEnvServices.h"
#include "tessel/core/utils/object.h"

#include <cstdio>
#include <vector>

class QrxEnc;
typedef QrxEnc* QrxEnc_ptr;
class SexpFsm;
typedef SexpFsm* SexpFsm_ptr;

// ---- predicate and mirror records ---------------------------------------------
// PRED(EQDEF(name, expr), NUMBER(time)), made with NodeMgr_find_node so
// that equal arguments give the same record. Without a name the default
// one is DOT(none, ATOM(the expression as the model printer prints it)).
node_ptr pred_create(TesselEnv_ptr env, node_ptr name, node_ptr expr, int time);
node_ptr pred_get_eqdef(node_ptr pred);
node_ptr pred_get_name(node_ptr pred);
node_ptr pred_get_expr(node_ptr pred);
int pred_get_time(node_ptr pred);
// pred_create with the default name.
node_ptr AbsBmc_Abstraction_create_pred(TesselEnv_ptr env, node_ptr expr, int time);
// MIRROR(var, none).
node_ptr AbsBmc_Abstraction_create_mirror(TesselEnv_ptr env, node_ptr var);

// ---- the abstraction ----------------------------------------------------------
class AbsBmc_Abstraction : public EnvObject {
public:
  explicit AbsBmc_Abstraction(TesselEnv_ptr env);
  ~AbsBmc_Abstraction() override;
  AbsBmc_Abstraction(const AbsBmc_Abstraction&) = delete;
  AbsBmc_Abstraction& operator=(const AbsBmc_Abstraction&) = delete;
  void finalize(void* arg) override;

  int refinement_count = 0;
  std::vector<Set_t> preds; // set t: the predicate records of time t
  unsigned pred_count = 0;  // successful additions over all sets
  Set_t mirrors = nullptr;  // MIRROR records
};
typedef AbsBmc_Abstraction* AbsBmc_Abstraction_ptr;

// Iteration modes.
enum { ABSBMC_ITER_PREDS = 0, ABSBMC_ITER_MIRRORS = 1, ABSBMC_ITER_ALL = 2 };

// An iterator on the caller's stack: the current set and position, the index
// of the current predicate set (-1 on the mirrors) and the mode.
struct AbsBmcAbstractionIter {
  Set_t set = nullptr;
  Set_Iterator_t pos = nullptr;
  int index = -1;
  int mode = ABSBMC_ITER_ALL;
};

AbsBmc_Abstraction_ptr AbsBmc_Abstraction_create(TesselEnv_ptr env);
// The abstraction of the machine's declared predicates and mirrors; mirrors
// only with flag 0 or 1. With an encoding each predicate is normalised and
// split into its atoms. A declared predicate or mirror that is not
// acceptable prints why and ends the command (status 1).
AbsBmc_Abstraction_ptr AbsBmc_Abstraction_new_from_fsm(TesselEnv_ptr env, SexpFsm_ptr fsm,
                                                       int flag);
AbsBmc_Abstraction_ptr AbsBmc_Abstraction_new_from_fsm_norm(TesselEnv_ptr env, SexpFsm_ptr fsm,
                                                            QrxEnc_ptr enc, int flag);
void AbsBmc_Abstraction_destroy(AbsBmc_Abstraction_ptr self);

bool AbsBmc_Abstraction_add_predicate(AbsBmc_Abstraction_ptr self, node_ptr pred);
// Adds a record of the time for every atom of the expression; the number
// of atoms found (present ones included).
int AbsBmc_Abstraction_add_predicates_from_expr(AbsBmc_Abstraction_ptr self, node_ptr expr,
                                                int time);
int AbsBmc_Abstraction_add_predicates_from_list(AbsBmc_Abstraction_ptr self, NodeList_ptr preds);
// One record of the time per expression (not split into atoms).
void AbsBmc_Abstraction_add_predicates_from_expr_list(AbsBmc_Abstraction_ptr self,
                                                      NodeList_ptr exprs, int time);
bool AbsBmc_Abstraction_add_mirror(AbsBmc_Abstraction_ptr self, node_ptr mirror);
int AbsBmc_Abstraction_add_mirrors_from_list(AbsBmc_Abstraction_ptr self, NodeList_ptr mirrors);
// A new list of the atoms of the expression: its maximal sub-expressions that
// are not Boolean connectives, in left-to-right first-occurrence order.
NodeList_ptr AbsBmc_Abstraction_extract_predicates(AbsBmc_Abstraction_ptr self, node_ptr expr);
// A new list of the expressions of the list that the abstraction does not
// have at the time, in list order.
NodeList_ptr AbsBmc_Abstraction_filter_expr_pred_list(AbsBmc_Abstraction_ptr self,
                                                      NodeList_ptr exprs, int time);
// Whether the abstraction has the expression at the time: in a set below
// the time, or its default-named record in the set of the time.
bool AbsBmc_Abstraction_has_pred_expr(AbsBmc_Abstraction_ptr self, node_ptr expr, int time);
bool AbsBmc_Abstraction_is_boolean_expr(node_ptr node);

int AbsBmc_Abstraction_get_refinement_count(AbsBmc_Abstraction_ptr self);
unsigned AbsBmc_Abstraction_get_predicates_count(AbsBmc_Abstraction_ptr self);
int AbsBmc_Abstraction_get_mirrors_count(AbsBmc_Abstraction_ptr self);
bool AbsBmc_Abstraction_isnot_empty(AbsBmc_Abstraction_ptr self);
void AbsBmc_Abstraction_inc_refinement_count(AbsBmc_Abstraction_ptr self);

// Mode 0 predicates from the set of the index on, 1 mirrors only, 2 the
// predicates then the mirrors; another mode is our own bug.
void AbsBmc_Abstraction_gen_iter(AbsBmc_Abstraction_ptr self, AbsBmcAbstractionIter* iter, int mode,
                                 int index);
bool AbsBmc_Abstraction_iter_is_end(AbsBmc_Abstraction_ptr self, AbsBmcAbstractionIter* iter);
node_ptr AbsBmc_Abstraction_iter_get_element(AbsBmc_Abstraction_ptr self,
                                             AbsBmcAbstractionIter* iter);
void AbsBmc_Abstraction_iter_next(AbsBmc_Abstraction_ptr self, AbsBmcAbstractionIter* iter);

void AbsBmc_Abstraction_print(AbsBmc_Abstraction_ptr self, FILE* file);
