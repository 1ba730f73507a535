// The BE machine and the propositional filter of its fairness conditions.
#include "tessel/core/fsm/be/BeFsm.h"

#include "tessel/core/enc/be/BeConv.h"
#include "tessel/core/node/NodeMgr.h"
#include "tessel/core/opt/opt.h"
#include "tessel/core/utils/Logger.h"
#include "tessel/core/utils/TesselEnvServices.h"
#include "tessel/core/wff/lr/MasterLogicRecognizer.h"

#include <string>
#include <vector>

// Builds the machine by filtering the justice conditions first and then converting them together
// with INIT, INVAR and TRANS through the encoder. The filtered list is only an intermediate: its
// cells are fresh, so freeing them after the conversion leaves the source machine's own justice
// list intact. The resulting record can then be copied, or combined with another machine by the
// synchronous product.
BeFsm_ptr BeFsm_create_from_sexp_fsm(BeEnc_ptr be_enc, BoolSexpFsm_ptr bfsm) {
  SexpFsm_ptr sexp = SEXP_FSM(bfsm);
  TesselEnv_ptr env = be_enc->environment;
  node_ptr justice = Bmc_CheckFairnessListForPropositionalFormulae(env, SexpFsm_get_justice(sexp));
  BeFsm_ptr self = BeFsm_create(be_enc, Bmc_Conv_Bexp2Be(be_enc, SexpFsm_get_init(sexp)),
                                Bmc_Conv_Bexp2Be(be_enc, SexpFsm_get_invar(sexp)),
                                Bmc_Conv_Bexp2Be(be_enc, SexpFsm_get_trans(sexp)),
                                Bmc_Conv_BexpList2BeList(be_enc, justice));
  free_list(TesselEnv_nodes(env), justice);
  return self;
}

BeFsm_ptr BeFsm_create(BeEnc_ptr be_enc, be_ptr init, be_ptr invar, be_ptr trans,
                       node_ptr fairness_list) {
  // The initialisers follow the field order of BeFsm. Three neighbouring fields have the type
  // be_ptr, so swapping two of them would still compile.
  return new BeFsm{be_enc, init, invar, trans, fairness_list};
}

BeFsm_ptr BeFsm_copy(const BeFsm* self) {
  // Copies the pointers only. A later product on either machine replaces that machine's own fields
  // and adds cells in front of the shared list, so the other still sees its old contents.
  return new BeFsm(*self);
}

void BeFsm_destroy(BeFsm_ptr self) {
  delete self;
}

BeEnc_ptr BeFsm_get_be_encoding(const BeFsm* self) {
  return self->be_enc;
}
be_ptr BeFsm_get_init(const BeFsm* self) {
  return self->init;
}
be_ptr BeFsm_get_invar(const BeFsm* self) {
  return self->invar;
}
be_ptr BeFsm_get_trans(const BeFsm* self) {
  return self->trans;
}
node_ptr BeFsm_get_fairness_list(const BeFsm* self) {
  return self->fairness_list;
}

void BeFsm_apply_synchronous_product(BeFsm_ptr self, const BeFsm* other) {
  Be_Manager_ptr be = BeEnc_get_be_manager(self->be_enc);
  NodeMgr_ptr nodes = TesselEnv_nodes(self->be_enc->environment);
  // Conditions are taken over without conversion, and the conjunctions below are built in self's
  // manager, so both machines must use expressions of the same manager. Adding c, d to a, b gives
  // d, c, a, b.
  for (node_ptr l = other->fairness_list; l != Nil; l = cdr(l))
    self->fairness_list = NodeMgr_cons(nodes, car(l), self->fairness_list);
  self->init = Be_And(be, self->init, other->init);
  self->trans = Be_And(be, self->trans, other->trans);
  self->invar = Be_And(be, self->invar, other->invar);
}

node_ptr Bmc_CheckFairnessListForPropositionalFormulae(TesselEnv_ptr env, node_ptr list) {
  MasterLogicRecognizer_ptr lr = TesselEnv_logic_recognizer(env);
  std::vector<node_ptr> kept;
  std::vector<int> offending;
  int index = 0;
  // index counts every condition, kept or not, so the warning gives positions in the caller's
  // list. For p, F q, r, G s the kept ones are p and r, and the reported indexes are "1, 3".
  for (node_ptr l = list; l != Nil; l = cdr(l), ++index) {
    if (MasterLogicRecognizer_recognize(lr, car(l), Nil) == LOGIC_PROPOSITIONAL) {
      kept.push_back(car(l));
    } else {
      offending.push_back(index);
    }
  }
  // The verbose level governs the warning only; offending conditions are left out of the result at
  // any level.
  if (!offending.empty() && opt_verbose_level_gt(TesselEnv_options(env), 0)) {
    std::string indexes;
    for (int i : offending)
      indexes += (indexes.empty() ? "" : ", ") + std::to_string(i);
    Logger_ptr log = TesselEnv_logger(env);
    if (offending.size() == 1) {
      Logger_log(log,
                 "Warning!\n  One offending fairness formula contains one or more temporal "
                 "operators.\n  The offending formula has been found at index [%s] into the "
                 "fairness list.\n  (The first formula is located at index zero.)\n  The invalid "
                 "formula will be ignored.\n",
                 indexes.c_str());
    } else {
      Logger_log(log,
                 "Warning!\n  %d offending fairness formulae contain one or more temporal "
                 "operators.\n  The offending formulae have been found at indexes [%s] into the "
                 "fairness list.\n  (The first formula is located at index zero.)\n  All invalid "
                 "formulae will be ignored.\n",
                 static_cast<int>(offending.size()), indexes.c_str());
    }
  }
  NodeMgr_ptr nodes = TesselEnv_nodes(env);
  node_ptr result = Nil;
  // Consing adds in front, so walking kept from its end restores the list order. If nothing was
  // kept, the result stays Nil.
  for (auto it = kept.rbegin(); it != kept.rend(); ++it)
    result = NodeMgr_cons(nodes, *it, result);
  return result;
}
