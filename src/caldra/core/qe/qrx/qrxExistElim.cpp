// Existential elimination by the solver: each variable to eliminate becomes
// the solver variables of its encodable parts at its time, and the
// solver's Fourier-Motzkin or Loos-Weispfenning elimination gives a
// quantifier-free term that is converted back to an expression.
#include "caldra/core/qe/qrx/qrxExistElim.h"

#include "tessel/core/node/NodeList.h"
#include "tessel/core/node/NodeType.h"
#include "tessel/core/opt/opt.h"
#include "tessel/core/utils/ErrorMgr.h"
#include "tessel/core/utils/StreamMgr.h"
#include "tessel/core/utils/TesselEnv.h"
#include "tessel/core/utils/TesselEnvServices.h"
#include "tessel/core/utils/error_stops.h"

#include <vector>

namespace {

// The variable a bound-variable node names and its time.
void untime(node_ptr v, node_ptr* var, int* t) {
  switch (node_get_type(v)) {
  case ATTIME:
    *var = car(v);
    *t = node_get_int(cdr(v));
    return;
  case NEXT:
    *var = car(v);
    *t = 1;
    return;
  default:
    *var = v;
    *t = 0;
  }
}

node_ptr exist_elim(QrxEnc_ptr enc, node_ptr formula, Set_t vars, QeQrxOpts opts, bool timed) {
  TesselEnv_ptr env = enc->environment;
  if (get_verbose_level(TesselEnv_options(env)) > 1)
    StreamMgr_print_output(TesselEnv_streams(env),
                           timed ? "-- calling Qe_Qrx_timed_exist_elim()\n"
                                 : "-- calling Qe_Qrx_untimed_exist_elim()\n");
  qrx_term term = QrxEnc_expr_to_term(enc, formula);
  std::vector<qrx_term> terms;
  for (Set_Iterator_t it = Set_GetFirstIter(vars); !Set_IsEndIter(it); it = Set_GetNextIter(it)) {
    node_ptr var = Nil;
    int t = 0;
    untime(Set_GetMember(vars, it), &var, &t);
    NodeList_ptr one = NodeList_create();
    NodeList_append(one, var);
    NodeList_ptr parts = QrxEnc_get_encodable_vars(enc, one);
    NodeList_destroy(one);
    for (ListIter_ptr p = NodeList_get_first_iter(parts); !ListIter_is_end(p);
         p = ListIter_get_next(p)) {
      QrxEnc_allocates_vars_upto_time(enc, t);
      qrx_term v = QrxEnc_term_from_timed_var(enc, NodeList_get_elem_at(parts, p), t);
      if (v != nullptr) terms.push_back(v);
    }
    NodeList_destroy(parts);
  }
  if (opts.engine != QE_QRX_FM && opts.engine != QE_QRX_LW) error_unreachable_code();
  qrx_exist_elim_options switches{opts.toplevel_propagation, opts.boolean_simplifications,
                                  opts.remove_redundant_constraints};
  qrx_term result = qrx_exist_elim(QrxEnc_get_environment(enc), term, terms.data(), terms.size(),
                                   opts.engine, switches);
  if (result == QRX_ERROR_TERM) {
    const char* msg = qrx_last_error_message(QrxEnc_get_environment(enc));
    ErrorMgr_rpterr(TesselEnv_errors(env), "Quantifier elimination failed: %s",
                    msg != nullptr ? msg : "");
  }
  return timed ? QrxEnc_term_to_timed_expr(enc, result)
               : QrxEnc_term_to_untimed_expr_optimized(enc, result);
}

} // namespace

node_ptr Qe_Qrx_untimed_exist_elim(QrxEnc_ptr enc, node_ptr formula, Set_t vars, QeQrxOpts opts) {
  return exist_elim(enc, formula, vars, opts, false);
}

node_ptr Qe_Qrx_timed_exist_elim(QrxEnc_ptr enc, node_ptr formula, Set_t vars, QeQrxOpts opts) {
  return exist_elim(enc, formula, vars, opts, true);
}
