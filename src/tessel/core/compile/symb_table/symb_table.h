// The symbol-table package: starts and stops the environment's main symbol
// table ("+-_symb_table") and hands out the shared type instances, one per
// kind and parameters, compared by identity.
//
//   SymbTablePkg_init(env);
//   SymbTable_ptr st = SymbTablePkg_get_symb_table(env);
//   SymbType_ptr b = SymbTablePkg_boolean_type(env);
//   SymbType_ptr w = SymbTablePkg_signed_word_type(env, 8);
//   SymbTablePkg_quit(env);
#pragma once

#include "tessel/core/compile/symb_table/SymbTable.h"
#include "tessel/core/compile/symb_table/SymbType.h"

void SymbTablePkg_init(TesselEnv_ptr env);
void SymbTablePkg_quit(TesselEnv_ptr env);
// The environment's main table.
SymbTable_ptr SymbTablePkg_get_symb_table(TesselEnv_ptr env);

SymbType_ptr SymbTablePkg_no_type(TesselEnv_ptr env);
SymbType_ptr SymbTablePkg_statement_type(TesselEnv_ptr env);
SymbType_ptr SymbTablePkg_boolean_type(TesselEnv_ptr env);
SymbType_ptr SymbTablePkg_pure_symbolic_enum_type(TesselEnv_ptr env);
SymbType_ptr SymbTablePkg_int_symbolic_enum_type(TesselEnv_ptr env);
SymbType_ptr SymbTablePkg_pure_int_enum_type(TesselEnv_ptr env);
SymbType_ptr SymbTablePkg_integer_type(TesselEnv_ptr env);
SymbType_ptr SymbTablePkg_real_type(TesselEnv_ptr env);
SymbType_ptr SymbTablePkg_continuous_type(TesselEnv_ptr env);
SymbType_ptr SymbTablePkg_clock_type(TesselEnv_ptr env);
SymbType_ptr SymbTablePkg_clock_inner_type(TesselEnv_ptr env);
SymbType_ptr SymbTablePkg_unsigned_word_type(TesselEnv_ptr env, int width);
SymbType_ptr SymbTablePkg_signed_word_type(TesselEnv_ptr env, int width);
SymbType_ptr SymbTablePkg_wordarray_type(TesselEnv_ptr env, int awidth, SymbType_ptr subtype);
SymbType_ptr SymbTablePkg_array_type(SymbType_ptr subtype, int lower_bound, int upper_bound);
SymbType_ptr SymbTablePkg_intarray_type(TesselEnv_ptr env, SymbType_ptr subtype);
SymbType_ptr SymbTablePkg_boolean_set_type(TesselEnv_ptr env);
SymbType_ptr SymbTablePkg_integer_set_type(TesselEnv_ptr env);
SymbType_ptr SymbTablePkg_real_set_type(TesselEnv_ptr env);
SymbType_ptr SymbTablePkg_symbolic_set_type(TesselEnv_ptr env);
SymbType_ptr SymbTablePkg_integer_symbolic_set_type(TesselEnv_ptr env);
SymbType_ptr SymbTablePkg_error_type(TesselEnv_ptr env);
