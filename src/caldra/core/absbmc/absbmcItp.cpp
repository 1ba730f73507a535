// Interpolation groups of abstract BMC.
#include "caldra/core/absbmc/absbmcItp.h"

#include "tessel/core/compile/ExprMgr.h"
#include "tessel/core/opt/opt.h"
#include "tessel/core/utils/ErrorMgr.h"
#include "tessel/core/utils/Logger.h"

namespace {

// Keeps track of which interpolation group of the solver holds which piece of an abstract path,
// and asserts formulas into those groups. A new piece goes into a group made for it, and the
// caller then appends the group's id to a record; a later strengthening finds the id by its
// position in the list. For an interpolant, the ids of a main and a simulation record are merged
// into one array that describes part A. Appending asserts nothing and asserting appends nothing,
// so callers must keep the list in step with the path.
int verbosity(TesselEnv_ptr env) {
  return get_verbose_level(TesselEnv_options(env));
}

} // namespace

// With owns set, the encoding is destroyed along with the record; otherwise it must stay alive for
// as long as the record is used.
AbsBmcItp::AbsBmcItp(QrxEnc_ptr e, bool owns)
    : EnvObject(e->environment), owns_encoding(owns), enc(e) {}

AbsBmcItp::~AbsBmcItp() {
  if (owns_encoding) QrxEnc_destroy(enc);
}

// The record deletes itself, so it has to be on the heap, as AbsBmcItp_create makes it.
void AbsBmcItp::finalize(void*) {
  delete this;
}

AbsBmcItp_ptr AbsBmcItp_create(QrxEnc_ptr enc, bool owns) {
  return new AbsBmcItp(enc, owns);
}

void AbsBmcItp_destroy(AbsBmcItp_ptr self) {
  Object_destroy(OBJECT(self), nullptr);
}

// The solver is not touched: formulas asserted earlier stay in their groups, and just their
// positions in the path are forgotten.
void AbsBmcItp_clean(AbsBmcItp_ptr self) {
  self->groups.clear();
}

std::vector<AbsBmcItpGroup>& AbsBmcItp_get_itp_groups(AbsBmcItp_ptr self) {
  return self->groups;
}

QrxEnc_ptr AbsBmcItp_get_menc(AbsBmcItp_ptr self) {
  return self->enc;
}

AbsBmcItpGroup AbsBmcItp_create_itp_group(AbsBmcItp_ptr, int group, int count) {
  return AbsBmcItpGroup{group, count};
}

// The count is read here and not at the assertion, so append before the backtrack count moves if
// it is to describe the asserted piece.
void AbsBmcItp_add_itp_group(AbsBmcItp_ptr self, int group) {
  self->groups.push_back(
      AbsBmcItp_create_itp_group(self, group, QrxEnc_get_backtrack_count(self->enc)));
}

void AbsBmcItp_add_group_and_expr_on_tail(AbsBmcItp_ptr self, int group, node_ptr) {
  AbsBmcItp_add_itp_group(self, group);
}

// A pure lookup that adds nothing. With i = 2 it reads entry 4, the equality group of step 2; a
// record of four entries has no such entry and gives -1.
int AbsBmcItp_add_expr_on_group_based_index(AbsBmcItp_ptr self, int i) {
  const std::size_t entry = 2 * static_cast<std::size_t>(i);
  if (i < 0 || entry >= self->groups.size()) return -1;
  return self->groups[entry].group;
}

void AbsBmcItp_set_group_and_assert_formula(QrxEnc_ptr enc, int group, node_ptr formula) {
  TesselEnv_ptr env = enc->environment;
  // The group has to be chosen before the assertion. It is not set back afterwards, so code that
  // asserts on the encoding directly must choose its own group first.
  qrx_set_itp_group(QrxEnc_get_environment(enc), group);
  QrxEnc_assert_expr(enc, formula);
  if (verbosity(env) > 4) {
    Logger_ptr logger = TesselEnv_logger(env);
    Logger_log(
        logger, "ASSERTED group %d time %d backtrack count  %d\n", group,
        ExprMgr_get_time(TesselEnv_exprs(env), BaseEnc_get_symb_table(BASE_ENC(enc)), formula),
        QrxEnc_get_backtrack_count(enc));
    Logger_nlog(logger, TesselEnv_wff_printer(env), "EXPRESSION %N\n\n",
                QrxEnc_normalize_expr(enc, formula));
  }
}

int AbsBmcItp_create_group_and_assert_formula(QrxEnc_ptr enc, node_ptr formula) {
  TesselEnv_ptr env = enc->environment;
  const int group = qrx_create_itp_group(QrxEnc_get_environment(enc));
  if (group < 0)
    ErrorMgr_internal_error(TesselEnv_errors(env), "%s:%d:%s: Could not create itp group.",
                            "caldra/core/absbmc/absbmcItp", __LINE__, __func__);
  AbsBmcItp_set_group_and_assert_formula(enc, group, formula);
  if (verbosity(env) > 4)
    Logger_nlog(TesselEnv_logger(env), TesselEnv_wff_printer(env),
                "Asserted formula into group num %d\n%N\n", group, formula);
  return group;
}

void AbsBmcItp_add_new_preds_on_group(AbsBmcItp_ptr self, const std::vector<node_ptr>& formulas,
                                      int n) {
  TesselEnv_ptr env = self->environment;
  for (int i = 0; i <= n; ++i) {
    node_ptr f = static_cast<std::size_t>(i) < formulas.size() ? formulas[i] : Nil;
    if (f == Nil) continue;
    // Entry 2i must already be in the record: a formula for step n needs at least 2n+1 entries.
    const int group = self->groups[2 * static_cast<std::size_t>(i)].group;
    AbsBmcItp_set_group_and_assert_formula(self->enc, group, f);
    if (verbosity(env) > 4)
      Logger_nlog(TesselEnv_logger(env), TesselEnv_wff_printer(env),
                  "Asserted new abstraction cond: group %d\n%N\n", group, f);
  }
}

void AbsBmcItp_add_new_preds_on_trans_groups(AbsBmcItp_ptr self,
                                             const std::vector<node_ptr>& formulas, int n) {
  TesselEnv_ptr env = self->environment;
  Logger_ptr logger = TesselEnv_logger(env);
  for (int s = 0; s < n; ++s) {
    node_ptr f = static_cast<std::size_t>(s) < formulas.size() ? formulas[s] : Nil;
    if (f == Nil) continue;
    // For s = 1 this is entry 3, the transition into step 2, which the log shows with the times 4
    // and 5 of that step.
    const int group = self->groups[2 * static_cast<std::size_t>(s) + 1].group;
    AbsBmcItp_set_group_and_assert_formula(self->enc, group, f);
    if (verbosity(env) >= 3)
      Logger_log(logger, "Updated step %d:  %d/%d,%d\n", s + 1, group, 2 * s + 2, 2 * s + 3);
    if (verbosity(env) > 4)
      Logger_log(logger, "Updated trans condition at step %d using group %d\n", s, group);
  }
}

std::vector<int> AbsBmcItp_itp_groups_to_part_a(AbsBmcItp_ptr main, AbsBmcItp_ptr sim, int cut,
                                                int init_group) {
  TesselEnv_ptr env = main->environment;
  Logger_ptr logger = TesselEnv_logger(env);
  const bool chatty = verbosity(env) > 4;
  std::vector<int> out(3 * static_cast<std::size_t>(cut) + 1, -1);
  if (chatty) {
    Logger_log(logger, "\nFormula A for interpolation");
    Logger_log(logger, "\npart_a[0] = Init Condition, group num %d", init_group);
  }
  out[0] = init_group;
  if (cut > 0) {
    // Main entries fill the positions that are not multiples of 3, simulation entries the others.
    // With cut = 2 the result is init, main 0, main 1, sim 0, main 2, main 3, sim 1. So main needs
    // at least 2*cut entries and sim at least cut.
    for (int k = 1; k <= 2 * cut; ++k)
      out[k + (k - 1) / 2] = main->groups[k - 1].group;
    for (int k = 1; k <= cut; ++k)
      out[3 * k] = sim->groups[k - 1].group;
  }
  if (chatty) {
    Logger_log(logger, "Part_a:");
    for (int k = 0; k < cut; ++k)
      Logger_log(logger, " %d, ", out[k]);
    Logger_log(logger, "\n");
  }
  return out;
}

node_ptr AbsBmcItp_get_interpolant(QrxEnc_ptr enc, const int* groups, int count) {
  TesselEnv_ptr env = enc->environment;
  qrx_env solver = QrxEnc_get_environment(enc);
  // With count = 4 part A is the initial group, the equality and simulation of step 0 and the
  // transition into step 1.
  std::vector<int> a(groups, groups + count);
  qrx_term itp = qrx_get_interpolant(solver, a.data(), a.size());
  if (itp == QRX_ERROR_TERM)
    ErrorMgr_internal_error(TesselEnv_errors(env), "Error in the computation of interpolant.\n%s\n",
                            qrx_last_error_message(solver));
  if (verbosity(env) > 6)
    Logger_nlog(TesselEnv_logger(env), TesselEnv_wff_printer(env), "\ninterpolant size %d\n%N",
                count, QrxEnc_term_to_timed_expr(enc, itp));
  return QrxEnc_term_to_untimed_expr(enc, itp);
}
