// The phase record of the model pipeline: thirteen flags, each 0 or 1, all 0
// when the record is made. The compile package makes each environment's
// record at start-up and frees it at shut-down, so a reset starts every
// phase afresh.
#include "tessel/core/compile/cmp_struct.h"

#include "tessel/core/utils/TesselEnv.h"

// Defined only here; other code holds a pointer and goes through the functions. A new flag needs a
// member, a CMP_STRUCT_FLAG line and its declarations in the header.
struct cmp_struct {
  int read_model = 0;
  int hrc_built = 0;
  int flatten_hrc = 0;
  int encode_variables = 0;
  int process_selector = 0;
  int build_frames = 0;
  int build_model = 0;
  int build_flat_model = 0;
  int build_bool_model = 0;
  int bmc_init = 0;
  int bmc_setup = 0;
  int fairness = 0;
  int coi = 0;
};

// The cast checks nothing at run time, so only a cmp_struct may be stored under this key.
cmp_struct_ptr Compile_phases(TesselEnv_ptr env) {
  return static_cast<cmp_struct_ptr>(TesselEnv_get_value(env, ENV_COMPILE_PHASES));
}

cmp_struct_ptr cmp_struct_init() {
  return new cmp_struct();
}

void cmp_struct_quit(cmp_struct_ptr self) {
  delete self;
}

// Pastes the flag's name into a getter and a setter: coi gives cmp_struct_get_coi and
// cmp_struct_set_coi. The setter can only raise the flag, so repeating it changes nothing. Both
// need a non-null record.
#define CMP_STRUCT_FLAG(flag)                                                                      \
  int cmp_struct_get_##flag(cmp_struct_ptr self) {                                                 \
    return self->flag;                                                                             \
  }                                                                                                \
  void cmp_struct_set_##flag(cmp_struct_ptr self) {                                                \
    self->flag = 1;                                                                                \
  }

CMP_STRUCT_FLAG(read_model)
CMP_STRUCT_FLAG(hrc_built)
CMP_STRUCT_FLAG(flatten_hrc)
CMP_STRUCT_FLAG(encode_variables)
CMP_STRUCT_FLAG(process_selector)
CMP_STRUCT_FLAG(build_frames)
CMP_STRUCT_FLAG(build_model)
CMP_STRUCT_FLAG(build_flat_model)
CMP_STRUCT_FLAG(build_bool_model)
CMP_STRUCT_FLAG(bmc_init)
CMP_STRUCT_FLAG(bmc_setup)
CMP_STRUCT_FLAG(fairness)
CMP_STRUCT_FLAG(coi)

#undef CMP_STRUCT_FLAG

void cmp_struct_unset_read_model(cmp_struct_ptr self) {
  // Clears this flag alone: flatten_hrc and the later phases keep their values.
  self->read_model = 0;
}

void cmp_struct_unset_bmc_init(cmp_struct_ptr self) {
  self->bmc_init = 0;
}

void cmp_struct_unset_bmc_setup(cmp_struct_ptr self) {
  // Leaves bmc_init as it was; the two are cleared separately.
  self->bmc_setup = 0;
}
