// Signatures of declared functions. The argument and return types are
// private copies owned by the function; the main type, a copy of one
// argument's type, tells the function encoders which representation to use.
#include "tessel/core/compile/symb_table/NFunction.h"

#include "tessel/core/compile/symb_table/SymbType.h"

#include <vector>

namespace {

// Builds, copies, compares and frees function signatures. Both create functions and the copy go
// through make_function, which duplicates each type it is given and then picks the main type from
// its own argument list. The list stores type pointers cast to node pointers, and arg_at is the
// one place that casts them back. The getters return the function's own pointers, so what they
// give is valid only until NFunction_destroy.
SymbType_ptr arg_at(NodeList_ptr args, ListIter_ptr it) {
  return reinterpret_cast<SymbType_ptr>(NodeList_get_elem_at(args, it));
}

// The argument whose type the encoders use, or null.
SymbType_ptr compute_main_type(NodeList_ptr args) {
  bool word_seen = false;
  bool numeric_seen = false;
  SymbType_ptr main_type = nullptr;
  // The scan does not stop at the first match, so a later argument can replace an earlier choice:
  // {bool, word4} picks bool and then word4, and {word4, word8} ends with word8.
  for (ListIter_ptr it = NodeList_get_first_iter(args); !ListIter_is_end(it);
       it = ListIter_get_next(it)) {
    SymbType_ptr t = arg_at(args, it);
    if (SymbType_is_word(t)) {
      main_type = t;
      word_seen = true;
    } else if (word_seen) {
      if (!numeric_seen && SymbType_is_boolean(t)) main_type = t;
    } else if (SymbType_is_infinite_precision(t) || SymbType_is_pure_int_enum(t)) {
      main_type = t;
      numeric_seen = true;
      word_seen = false;
    } else if (!numeric_seen && SymbType_is_boolean(t)) {
      main_type = t;
    }
  }
  // Still null when there are no arguments or none passed a test above; callers of
  // NFunction_get_main_type must expect that.
  return main_type;
}

NFunction_ptr make_function(int num_args, SymbType_ptr* args, SymbType_ptr return_type,
                            bool uninterpreted, void* body) {
  NFunction_ptr f = new NFunction();
  f->args = NodeList_create();
  for (int i = 0; i < num_args; ++i)
    NodeList_append(f->args, reinterpret_cast<node_ptr>(SymbType_copy(args[i])));
  f->return_type = SymbType_copy(return_type);
  f->uninterpreted = uninterpreted;
  f->body = body;
  // The result points into f->args, so it is copied below. That gives main_type an owner of its
  // own and lets the destructor free it apart from the arguments.
  SymbType_ptr main_type = compute_main_type(f->args);
  f->main_type = main_type != nullptr ? SymbType_copy(main_type) : nullptr;
  return f;
}

} // namespace

NFunction_ptr NFunction_create_uninterpreted(int num_args, SymbType_ptr* args,
                                             SymbType_ptr return_type) {
  return make_function(num_args, args, return_type, true, nullptr);
}

NFunction_ptr NFunction_create_interpreted(int num_args, SymbType_ptr* args,
                                           SymbType_ptr return_type, void* body) {
  return make_function(num_args, args, return_type, false, body);
}

NFunction_ptr NFunction_copy(NFunction_ptr self) {
  // Holds borrowed pointers only; make_function copies the types, so nothing here needs freeing.
  std::vector<SymbType_ptr> args;
  for (ListIter_ptr it = NodeList_get_first_iter(self->args); !ListIter_is_end(it);
       it = ListIter_get_next(it))
    args.push_back(arg_at(self->args, it));
  // The flag is fixed to true and the body to null, so copying an interpreted function gives one
  // that NFunction_equals reports as different from its source.
  return make_function(static_cast<int>(args.size()), args.data(), self->return_type, true,
                       nullptr);
}

// Frees the types one by one before the list that holds them. The body is left alone because the
// function does not own it.
void NFunction_destroy(NFunction_ptr self) {
  for (ListIter_ptr it = NodeList_get_first_iter(self->args); !ListIter_is_end(it);
       it = ListIter_get_next(it))
    SymbType_destroy(arg_at(self->args, it));
  NodeList_destroy(self->args);
  SymbType_destroy(self->return_type);
  if (self->main_type != nullptr) SymbType_destroy(self->main_type);
  delete self;
}

int NFunction_get_args_number(NFunction_ptr self) {
  return NodeList_get_length(self->args);
}
NodeList_ptr NFunction_get_args(NFunction_ptr self) {
  return self->args;
}
SymbType_ptr NFunction_get_return_type(NFunction_ptr self) {
  return self->return_type;
}
SymbType_ptr NFunction_get_main_type(NFunction_ptr self) {
  return self->main_type;
}
bool NFunction_is_uninterpreted(NFunction_ptr self) {
  return self->uninterpreted;
}
void* NFunction_get_body(NFunction_ptr self) {
  return self->body;
}

bool NFunction_equals(NFunction_ptr self, NFunction_ptr other) {
  if (self->uninterpreted != other->uninterpreted) return false;
  // Equal lengths are required before the loop below, which tests only the first iterator for its
  // end and advances the second along with it.
  if (NFunction_get_args_number(self) != NFunction_get_args_number(other)) return false;
  // Types are compared by SymbType_equals, not by address, as each function holds private copies.
  // The main type needs no test of its own because it is computed from the arguments.
  if (!SymbType_equals(self->return_type, other->return_type)) return false;
  ListIter_ptr a = NodeList_get_first_iter(self->args);
  ListIter_ptr b = NodeList_get_first_iter(other->args);
  for (; !ListIter_is_end(a); a = ListIter_get_next(a), b = ListIter_get_next(b))
    if (!SymbType_equals(arg_at(self->args, a), arg_at(other->args, b))) return false;
  return true;
}
