// The C face of libwardex that the test programs call, declared as a
// generated monitor's header declares it (untyped pointers, int for the
// header's booleans).
#pragma once

namespace capi {
extern "C" {
// Declares the untyped entry points through which a program starts the library, takes a model
// through its steps, builds monitors and computes with word values. Callers run
// TesselCore_init_data, TesselEnv_create and TesselCore_init first, and end with TesselCore_quit
// and then TesselEnv_destroy. The model steps take the environment and work on what earlier steps
// did with it, so their order matters. Since handles are void pointers, the compiler cannot catch
// one passed in another's place.
typedef void (*fn_env)(void*);
void TesselCore_init_data(void);
void* TesselEnv_create(void);
void TesselEnv_destroy(void* env);
void* TesselEnv_get_value(void* env, char* key);
// Each row of pairs is a start function followed by its stop function, and count is the number of
// rows: {Caldra_Init, Caldra_Quit} and {Wardex_Init, Wardex_Quit} go in with count 2, not 4.
void TesselCore_init(void* env, fn_env (*pairs)[2], int count);
void TesselCore_quit(void* env);
void Caldra_Init(void* env);
void Caldra_Quit(void* env);
void Wardex_Init(void* env);
void Wardex_Quit(void* env);
void set_verbose_level(void* opts, int level);
// The model steps return 0 on success and 1 on failure. The working order is read, flatten, flat
// model, encode, build, then Quorix_go; encoding or building too early gives 1, and so does
// encoding a second time.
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
// Takes a list, so a single property is wrapped with lsSingleton first; a null list gives a null
// monitor. QrxRV_build_monitor_from_prop takes the bare property instead.
void* RV_build_monitor_from_props(void* env, void* props, int s_flag, void* observable_cube,
                                  void* observables);
void* QrxRV_build_monitor_from_prop(void* prop, unsigned int max_k, int s_flag, void* observables);
void* Compile_compile_simpwff_from_string(void* env, void* symb_table, char* text);
void* EnvObject_get_environment(void* self);
void bdd_free(void* dd, void* bdd);
char* get_input_file(void* opts);
int cmp_struct_get_read_model(void* self);
int cmp_struct_get_flatten_hrc(void* self);
int cmp_struct_get_encode_variables(void* self);
int cmp_struct_get_build_flat_model(void* self);
int cmp_struct_get_build_model(void* self);
int PropDbAccessor_prop_parse_and_add(void* dba, void* symb_table, char* text, int type,
                                      void* name);
void lsDestroy(void* list, void (*free_item)(void*));
void* NodeList_create(void);
void NodeList_destroy(void* list);
int RV_heartbeat_internal(void* monitor, void* observation);
int RV_reset_internal(void* monitor, int hard);
int RV_output_value(void* monitor);
int QrxRV_set_budget(void* monitor, int budget_ms);
int QrxRV_heartbeat_internal(void* monitor, void* observation);
int QrxRV_reset_internal(void* monitor, int hard);
void* simulate_get_constraints_from_string(void* env, char* text, void* bdd_enc, int allow_nexts,
                                           int allow_inputs);
// The inner extern keeps this a declaration: a braced extern "C" block alone would make it a
// definition in each source file that includes the header.
extern void* cmps;
// What a generated trace executor calls.
void TesselEnv_set_value(void* env, const char* key, void* value);
void* UStringMgr_create(void);
void* OptsHandler_create(void);
void* StreamMgr_create(void);
void* ErrorMgr_create(void* env);
void* WordNumberMgr_create(void* env);
void* WordNumberMgr_parsed_string_to_word_number(void* words, const char* text, const char** error);
void* WordNumberMgr_integer_to_word_number(void* words, unsigned long long value, int width);
// A negative value needs this signed form: passed to the unsigned one above, -1 would already have
// been converted to 18446744073709551615 by the call.
void* WordNumberMgr_signed_integer_to_word_number(void* words, long long value, int width);
void* WordNumberMgr_unary_minus(void* words, void* v);
void* WordNumberMgr_not(void* words, void* v);
void* WordNumberMgr_plus(void* words, void* a, void* b);
void* WordNumberMgr_minus(void* words, void* a, void* b);
void* WordNumberMgr_times(void* words, void* a, void* b);
// An operand's pointer type says nothing about its sign, so the caller chooses the reading by the
// function: the four bits 1110 stand for 14 unsigned and -2 signed.
void* WordNumberMgr_unsigned_divide(void* words, void* a, void* b);
void* WordNumberMgr_unsigned_mod(void* words, void* a, void* b);
void* WordNumberMgr_signed_divide(void* words, void* a, void* b);
void* WordNumberMgr_signed_mod(void* words, void* a, void* b);
void* WordNumberMgr_and(void* words, void* a, void* b);
void* WordNumberMgr_or(void* words, void* a, void* b);
void* WordNumberMgr_xor(void* words, void* a, void* b);
void* WordNumberMgr_xnor(void* words, void* a, void* b);
void* WordNumberMgr_implies(void* words, void* a, void* b);
void* WordNumberMgr_iff(void* words, void* a, void* b);
void* WordNumberMgr_concatenate(void* words, void* a, void* b);
void* WordNumberMgr_left_shift(void* words, void* v, int n);
void* WordNumberMgr_unsigned_right_shift(void* words, void* v, int n);
void* WordNumberMgr_signed_right_shift(void* words, void* v, int n);
void* WordNumberMgr_left_rotate(void* words, void* v, int n);
void* WordNumberMgr_right_rotate(void* words, void* v, int n);
void* WordNumberMgr_bit_select(void* words, void* v, int high, int low);
unsigned long long WordNumber_get_unsigned_value(void* v);
int WordNumber_get_bit(void* v, int n);
int WordNumber_equal(void* a, void* b);
int WordNumber_not_equal(void* a, void* b);
int WordNumber_unsigned_less(void* a, void* b);
int WordNumber_unsigned_less_or_equal(void* a, void* b);
int WordNumber_unsigned_greater(void* a, void* b);
int WordNumber_unsigned_greater_or_equal(void* a, void* b);
int WordNumber_signed_less(void* a, void* b);
int WordNumber_signed_less_or_equal(void* a, void* b);
int WordNumber_signed_greater(void* a, void* b);
int WordNumber_signed_greater_or_equal(void* a, void* b);
}
} // namespace capi
