// The C face of libwardex that the test programs call, declared as a
// generated monitor's header declares it (untyped pointers, int for the
// header's booleans).
#pragma once

namespace capi {
extern "C" {
typedef void (*fn_env)(void*);
void TesselCore_init_data(void);
void* TesselEnv_create(void);
void TesselEnv_destroy(void* env);
void* TesselEnv_get_value(void* env, char* key);
void TesselCore_init(void* env, fn_env (*pairs)[2], int count);
void TesselCore_quit(void* env);
void Caldra_Init(void* env);
void Caldra_Quit(void* env);
void Wardex_Init(void* env);
void Wardex_Quit(void* env);
void set_verbose_level(void* opts, int level);
int Parser_read_model(void* env, char* file);
int Parser_read_model_from_string(void* env, const char* name, const char* text);
int Parser_ReadIdentifierExprFromString(void* env, const char* text, void** result);
int CompileFlatten_flatten_smv(void* env, int calc_vars_constr);
int Compile_create_flat_model(void* env);
int Compile_encode_variables(void* env, char* input_order_file, int only_if_enums);
int Compile_build_model(void* env, int partition_method);
int Quorix_go(void* env, int force_build);
void* PropDbAccessor_get_prop_at_index(void* dba, int index);
void* lsSingleton(void* data, void** item_handle);
void* RV_build_monitor_from_props(void* env, void* props, int s_flag, void* observable_cube,
                                  void* observables);
void* QrxRV_build_monitor_from_prop(void* prop, unsigned int max_k, int s_flag, void* observables);
void* Compile_compile_simpwff_from_string(void* env, void* symb_table, char* text);
}
} // namespace capi
