// Signatures of declared functions: argument types, return type and the main
// type the function encoders use to pick a representation. A function type
// (SymbType of tag function) owns its NFunction.
//
//   SymbType_ptr args[2] = {bool_t, word4_t};
//   NFunction_ptr f = NFunction_create_uninterpreted(2, args, bool_t);
//   SymbType_ptr m = NFunction_get_main_type(f);   // a copy of word4_t
//   NFunction_destroy(f);    // the caller's types are left alone
#pragma once

#include "tessel/core/node/NodeList.h"

class SymbType;
typedef SymbType* SymbType_ptr;

class NFunction {
public:
  NodeList_ptr args = nullptr;        // private copies of the argument types
  SymbType_ptr return_type = nullptr; // private copy
  bool uninterpreted = true;
  void* body = nullptr;             // not owned
  SymbType_ptr main_type = nullptr; // private copy or null
};
typedef NFunction* NFunction_ptr;

// Every type is copied; the caller keeps its own.
NFunction_ptr NFunction_create_uninterpreted(int num_args, SymbType_ptr* args,
                                             SymbType_ptr return_type);
NFunction_ptr NFunction_create_interpreted(int num_args, SymbType_ptr* args,
                                           SymbType_ptr return_type, void* body);
// A new uninterpreted function over copies of the types.
NFunction_ptr NFunction_copy(NFunction_ptr self);
void NFunction_destroy(NFunction_ptr self);

int NFunction_get_args_number(NFunction_ptr self);
// The list of argument types (SymbType_ptr elements), owned by the function.
NodeList_ptr NFunction_get_args(NFunction_ptr self);
SymbType_ptr NFunction_get_return_type(NFunction_ptr self);
SymbType_ptr NFunction_get_main_type(NFunction_ptr self);
bool NFunction_is_uninterpreted(NFunction_ptr self);
void* NFunction_get_body(NFunction_ptr self);
bool NFunction_equals(NFunction_ptr self, NFunction_ptr other);
