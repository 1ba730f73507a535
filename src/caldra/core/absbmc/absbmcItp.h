// Interpolation groups of abstract BMC: each piece of an abstract path is
// asserted into its own interpolation group of the SMT solver, so that an
// infeasible simulation can be cut anywhere for an interpolant and a later
// refinement can strengthen a piece in place. A record keeps the ordered
// groups of one path on one encoding.
//
// The main record of a path of length J lists the abstraction-equality
// group of step 0, then for each step i = 1..J its transition group (entry
// 2i-1) and its equality group (entry 2i). A simulation record lists the
// concrete-simulation groups of steps 0, 1, 2, ...
//
//   AbsBmcItp_ptr main = AbsBmcItp_create(enc, false);
//   int g = AbsBmcItp_create_group_and_assert_formula(enc, eq0);
//   AbsBmcItp_add_group_and_expr_on_tail(main, g, eq0);
//   ...
//   std::vector<int> a = AbsBmcItp_itp_groups_to_part_a(main, sim, cut, g_init);
//   node_ptr itp = AbsBmcItp_get_interpolant(enc, a.data(), 3 * j + 1);
#pragma once

#include "caldra/core/quorix/enc/QrxEnc.h"

#include "tessel/core/utils/object.h"

#include <vector>

// One group of a path: its id and the encoding's backtrack count when it
// was appended.
struct AbsBmcItpGroup {
  int group;
  int backtrack_count;
};

class AbsBmcItp : public EnvObject {
public:
  AbsBmcItp(QrxEnc_ptr enc, bool owns);
  ~AbsBmcItp() override;
  AbsBmcItp(const AbsBmcItp&) = delete;
  AbsBmcItp& operator=(const AbsBmcItp&) = delete;
  void finalize(void* arg) override;

  bool owns_encoding;
  QrxEnc_ptr enc;
  std::vector<AbsBmcItpGroup> groups;
};
typedef AbsBmcItp* AbsBmcItp_ptr;

AbsBmcItp_ptr AbsBmcItp_create(QrxEnc_ptr enc, bool owns);
void AbsBmcItp_destroy(AbsBmcItp_ptr self);
// Empties the group list; the record stays usable.
void AbsBmcItp_clean(AbsBmcItp_ptr self);
std::vector<AbsBmcItpGroup>& AbsBmcItp_get_itp_groups(AbsBmcItp_ptr self);
QrxEnc_ptr AbsBmcItp_get_menc(AbsBmcItp_ptr self);

AbsBmcItpGroup AbsBmcItp_create_itp_group(AbsBmcItp_ptr self, int group, int count);
// Appends {group, the encoding's backtrack count}; the formula is not kept.
void AbsBmcItp_add_itp_group(AbsBmcItp_ptr self, int group);
void AbsBmcItp_add_group_and_expr_on_tail(AbsBmcItp_ptr self, int group, node_ptr formula);
// The group of entry 2i, or -1 when the list is shorter.
int AbsBmcItp_add_expr_on_group_based_index(AbsBmcItp_ptr self, int i);

// A new group holding the formula: its id.
int AbsBmcItp_create_group_and_assert_formula(QrxEnc_ptr enc, node_ptr formula);
// Asserts the formula into an existing group.
void AbsBmcItp_set_group_and_assert_formula(QrxEnc_ptr enc, int group, node_ptr formula);
// formulas[i] (null: unchanged) into the equality group of step i, i = 0..n.
void AbsBmcItp_add_new_preds_on_group(AbsBmcItp_ptr self, const std::vector<node_ptr>& formulas,
                                      int n);
// formulas[s] (null: unchanged) into the transition group of step s+1,
// s = 0..n-1.
void AbsBmcItp_add_new_preds_on_trans_groups(AbsBmcItp_ptr self,
                                             const std::vector<node_ptr>& formulas, int n);
// The 3*cut+1 groups whose prefixes of 3j+1 speak of the state of step j:
// the initial group, then per step k < cut its equality, its next
// transition and its simulation group.
std::vector<int> AbsBmcItp_itp_groups_to_part_a(AbsBmcItp_ptr main, AbsBmcItp_ptr sim, int cut,
                                                int init_group);
// The interpolant of the groups against the rest, untimed. A failure is an
// internal error.
node_ptr AbsBmcItp_get_interpolant(QrxEnc_ptr enc, const int* groups, int count);
