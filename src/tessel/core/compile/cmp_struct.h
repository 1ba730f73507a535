// The phase record: which steps of the model pipeline have run (model read,
// hierarchy built and flattened, variables encoded, machines built, BMC set
// up, cone of influence). Every environment holds its own record, made by
// Compile_init and freed by Compile_quit; every step sets its flag when it
// succeeds and the pipeline commands refuse a step whose predecessor is
// missing. Two environments side by side therefore never see each other's
// phases.
//
//   if (!cmp_struct_get_read_model(Compile_phases(env))) refuse("read_model");
//   cmp_struct_set_flatten_hrc(Compile_phases(env));
#pragma once

class TesselEnv;
typedef TesselEnv* TesselEnv_ptr;

struct cmp_struct;
typedef cmp_struct* cmp_struct_ptr;

// The environment key of the record.
#define ENV_COMPILE_PHASES "compile_phases"

// The record of the environment's pipeline; null outside
// Compile_init/Compile_quit.
cmp_struct_ptr Compile_phases(TesselEnv_ptr env);

// A new record, every flag 0; cmp_struct_quit frees one (null is ignored).
cmp_struct_ptr cmp_struct_init();
void cmp_struct_quit(cmp_struct_ptr self);

int cmp_struct_get_read_model(cmp_struct_ptr self);
void cmp_struct_set_read_model(cmp_struct_ptr self);
void cmp_struct_unset_read_model(cmp_struct_ptr self);
int cmp_struct_get_hrc_built(cmp_struct_ptr self);
void cmp_struct_set_hrc_built(cmp_struct_ptr self);
int cmp_struct_get_flatten_hrc(cmp_struct_ptr self);
void cmp_struct_set_flatten_hrc(cmp_struct_ptr self);
int cmp_struct_get_encode_variables(cmp_struct_ptr self);
void cmp_struct_set_encode_variables(cmp_struct_ptr self);
int cmp_struct_get_process_selector(cmp_struct_ptr self);
void cmp_struct_set_process_selector(cmp_struct_ptr self);
int cmp_struct_get_build_frames(cmp_struct_ptr self);
void cmp_struct_set_build_frames(cmp_struct_ptr self);
int cmp_struct_get_build_model(cmp_struct_ptr self);
void cmp_struct_set_build_model(cmp_struct_ptr self);
int cmp_struct_get_build_flat_model(cmp_struct_ptr self);
void cmp_struct_set_build_flat_model(cmp_struct_ptr self);
int cmp_struct_get_build_bool_model(cmp_struct_ptr self);
void cmp_struct_set_build_bool_model(cmp_struct_ptr self);
int cmp_struct_get_bmc_init(cmp_struct_ptr self);
void cmp_struct_set_bmc_init(cmp_struct_ptr self);
void cmp_struct_unset_bmc_init(cmp_struct_ptr self);
int cmp_struct_get_bmc_setup(cmp_struct_ptr self);
void cmp_struct_set_bmc_setup(cmp_struct_ptr self);
void cmp_struct_unset_bmc_setup(cmp_struct_ptr self);
int cmp_struct_get_fairness(cmp_struct_ptr self);
void cmp_struct_set_fairness(cmp_struct_ptr self);
int cmp_struct_get_coi(cmp_struct_ptr self);
void cmp_struct_set_coi(cmp_struct_ptr self);
