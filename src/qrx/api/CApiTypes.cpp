// The C interface's types and declarations: built-in, parametric, simple,
// enumerated and function types, their predicates, and the declaration,
// lookup and queries of function symbols.
#include "qrx/api/Records.h"

#include <cstring>

using qrx::api::decl_arg;
using qrx::api::env_guarded;
using qrx::api::guarded;
using qrx::api::handle;
using qrx::api::malloc_array;
using qrx::api::malloc_copy;
using qrx::api::type_arg;

namespace {

// Dereferences env without a test, so it may be called only inside a body run by env_guarded,
// which has already turned a null env away.
qrx::TermManager& terms(qrx_env env) {
  return *env->environment->get_term_manager();
}

// A type made by body(term manager) on env; null with the message kept.
template <class F> qrx_type make_type(qrx_env env, F&& body) {
  // terms(env) is evaluated within the guarded lambda, never before the null test. Callers also
  // unwrap their type arguments in body, so that a refused one leaves its text in env.
  return env_guarded<qrx_type>(env, nullptr, [&] { return handle(body(terms(env))); });
}

// A predicate on a type of env: body(term manager, type) as 1 or 0; -1 for a
// null environment or type.
template <class F> int type_predicate(qrx_env env, qrx_type t, F&& body) {
  // A null type makes type_arg throw, which gives -1 with "invalid type" kept; 0 is left for a
  // valid type that does not match.
  return env_guarded(env, -1, [&] { return body(terms(env), type_arg(t)) ? 1 : 0; });
}

// The handle checks of the queries given no environment.
const qrx::Type* checked(qrx_type t) {
  // This and the overload below let query take either kind of handle: the two C handle types are
  // distinct pointers, so the right one is picked at compile time.
  return type_arg(t);
}
const qrx::Symbol* checked(qrx_decl d) {
  return decl_arg(d);
}

// A query of a type or declaration given without its environment: a null
// handle gives the failure value.
template <class T, class H, class F> T query(H h, T failed, F&& body) {
  // With no environment there is nowhere to keep a message, so guarded gets a null text pointer
  // and the reason is dropped. Callers name T explicitly, since a bare 0 or nullptr would deduce
  // the wrong type.
  return guarded<T>(nullptr, failed, [&] { return body(checked(h)); });
}

} // namespace

extern "C" {

qrx_type qrx_get_bool_type(qrx_env env) {
  return make_type(env, [](qrx::TermManager& tm) { return tm.get_bool_type(); });
}

qrx_type qrx_get_rational_type(qrx_env env) {
  // What the C interface calls rational is the term manager's real type; qrx_is_rational_type
  // compares with the same object.
  return make_type(env, [](qrx::TermManager& tm) { return tm.get_real_type(); });
}

qrx_type qrx_get_integer_type(qrx_env env) {
  return make_type(env, [](qrx::TermManager& tm) { return tm.get_int_type(); });
}

qrx_type qrx_get_bv_type(qrx_env env, size_t width) {
  return make_type(env, [&](qrx::TermManager& tm) { return tm.get_bv_type(width); });
}

qrx_type qrx_get_array_type(qrx_env env, qrx_type index_type, qrx_type element_type) {
  return make_type(env, [&](qrx::TermManager& tm) {
    // Either part may be the result of a failed type maker: its null handle is refused here, so
    // nested calls fail as a whole.
    return tm.get_array_type(type_arg(index_type), type_arg(element_type));
  });
}

qrx_type qrx_get_fp_roundingmode_type(qrx_env env) {
  return make_type(env, [&](qrx::TermManager& tm) { return tm.get_fprounding_type(); });
}

qrx_type qrx_get_fp_type(qrx_env env, size_t exp_width, size_t mant_width) {
  return make_type(env,
                   [&](qrx::TermManager& tm) { return tm.get_fp_type(exp_width, mant_width); });
}

qrx_type qrx_get_simple_type(qrx_env env, const char* name) {
  return make_type(env, [&](qrx::TermManager& tm) {
    if (name == nullptr) throw qrx::Exception("invalid type name");
    return tm.get_simple_type(name, false);
  });
}

qrx_type qrx_get_function_type(qrx_env env, qrx_type* param_types, size_t count,
                               qrx_type return_type) {
  // Tested before the guard is entered, so this NULL leaves the environment's last message as it
  // was, even when other arguments are null too.
  if (count == 0) return nullptr;
  return make_type(env, [&](qrx::TermManager& tm) {
    // count is at least 1 here, so a null array can't be valid. A null entry inside it is refused
    // by type_arg in the loop, and the vector is released as the exception leaves.
    if (param_types == nullptr) throw qrx::Exception("invalid type array");
    std::vector<const qrx::Type*> params(count);
    for (size_t i = 0; i < count; ++i)
      params[i] = type_arg(param_types[i]);
    return tm.get_function_type(params, type_arg(return_type));
  });
}

qrx_type qrx_get_enum_type(qrx_env env, const char* name, size_t count, const char** values) {
  return make_type(env, [&](qrx::TermManager& tm) {
    if (name == nullptr) throw qrx::Exception("invalid type name");
    std::vector<std::string> names;
    names.reserve(count);
    // With count 0 the loop does not run and values is never read, so it may be null then.
    for (size_t i = 0; i < count; ++i) {
      // Building a std::string from a null pointer is undefined behaviour, so each entry is tested
      // before it is copied.
      if (values[i] == nullptr) throw qrx::Exception("invalid enum value name");
      names.emplace_back(values[i]);
    }
    return tm.get_enum_type(name, names);
  });
}

int qrx_is_bool_type(qrx_env env, qrx_type t) {
  return type_predicate(env, t, [](qrx::TermManager& tm, const qrx::Type* type) {
    // Identity is the whole test: the term manager keeps one object per type, so equal types have
    // equal pointers. The rational, integer and rounding-mode predicates rely on the same rule.
    return type == tm.get_bool_type();
  });
}

int qrx_is_rational_type(qrx_env env, qrx_type t) {
  return type_predicate(env, t, [](qrx::TermManager& tm, const qrx::Type* type) {
    return type == tm.get_real_type();
  });
}

int qrx_is_integer_type(qrx_env env, qrx_type t) {
  return type_predicate(env, t, [](qrx::TermManager& tm, const qrx::Type* type) {
    return type == tm.get_int_type();
  });
}

int qrx_is_fp_roundingmode_type(qrx_env env, qrx_type t) {
  return type_predicate(env, t, [](qrx::TermManager& tm, const qrx::Type* type) {
    return type == tm.get_fprounding_type();
  });
}

int qrx_is_array_type(qrx_env env, qrx_type t, qrx_type* out_index_type,
                      qrx_type* out_element_type) {
  return type_predicate(env, t, [&](qrx::TermManager& tm, const qrx::Type* type) {
    // The parts are received in locals and copied out only after a positive answer, which keeps
    // the caller's variables untouched when the result is 0 or -1.
    const qrx::Type* index = nullptr;
    const qrx::Type* element = nullptr;
    if (!tm.is_array_type(type, &index, &element)) return false;
    if (out_index_type) *out_index_type = handle(index);
    if (out_element_type) *out_element_type = handle(element);
    return true;
  });
}

int qrx_is_bv_type(qrx_env env, qrx_type t, size_t* out_width) {
  return type_predicate(env, t, [&](qrx::TermManager& tm, const qrx::Type* type) {
    // is_bv_type writes an unsigned long, which is not the same type as size_t on every platform
    // (64-bit Windows has a 32-bit one), so the caller's pointer can't be handed over directly.
    unsigned long width = 0;
    if (!tm.is_bv_type(type, &width)) return false;
    if (out_width) *out_width = width;
    return true;
  });
}

int qrx_is_fp_type(qrx_env env, qrx_type t, size_t* out_exp_width, size_t* out_mant_width) {
  return type_predicate(env, t, [&](qrx::TermManager& tm, const qrx::Type* type) {
    // Both widths take the same detour through unsigned long as in qrx_is_bv_type, and each out
    // argument may be null independently.
    unsigned long e = 0;
    unsigned long m = 0;
    if (!tm.is_fp_type(type, &e, &m)) return false;
    if (out_exp_width) *out_exp_width = e;
    if (out_mant_width) *out_mant_width = m;
    return true;
  });
}

int qrx_is_enum_type(qrx_env env, qrx_type t, size_t* out_count, qrx_decl** out_values) {
  // Runs in the guard directly rather than through type_predicate, because a negative answer must
  // also write the count.
  return env_guarded(env, -1, [&] {
    std::vector<const qrx::Symbol*> values;
    if (!terms(env).is_enum_type(type_arg(t), &values)) {
      if (out_count) *out_count = 0;
      return 0;
    }
    // The array is allocated and filled before either out argument is written. If malloc fails,
    // the exception gives -1 and both keep their old values. On success the caller owns the array
    // and releases it with qrx_free.
    if (out_values) {
      qrx_decl* out = malloc_array<qrx_decl>(values.size());
      for (size_t i = 0; i < values.size(); ++i)
        out[i] = handle(values[i]);
      *out_values = out;
    }
    if (out_count) *out_count = values.size();
    return 1;
  });
}

int qrx_is_simple_type(qrx_env env, qrx_type t, char** out_name) {
  return env_guarded(env, -1, [&] {
    const qrx::Type* type = type_arg(t);
    // The test is on structure alone: any type without components answers 1, and a compound one
    // answers 0 with out_name left unwritten.
    if (type->get_num_components() != 0) return 0;
    if (out_name) *out_name = malloc_copy(type->get_name());
    return 1;
  });
}

int qrx_is_function_type(qrx_env env, qrx_type t, size_t* out_arity, qrx_type** out_param_types,
                         qrx_type* out_return_type) {
  return env_guarded(env, -1, [&] {
    std::vector<const qrx::Type*> params;
    const qrx::Type* result = nullptr;
    // On a negative answer only the arity is written; the parameter array and return type keep
    // what the caller had in them.
    if (!terms(env).is_function_type(type_arg(t), &params, &result)) {
      if (out_arity) *out_arity = 0;
      return 0;
    }
    // Allocation is the step that can fail here, so it comes before the writes. For a function
    // from two integers to Bool the caller gets an array of two handles, arity 2 and the Bool
    // type.
    if (out_param_types) {
      qrx_type* out = malloc_array<qrx_type>(params.size());
      for (size_t i = 0; i < params.size(); ++i)
        out[i] = handle(params[i]);
      *out_param_types = out;
    }
    if (out_arity) *out_arity = params.size();
    if (out_return_type) *out_return_type = handle(result);
    return 1;
  });
}

int qrx_type_equals(qrx_type t1, qrx_type t2) {
  // -1 counts as true in a C condition, so a caller must compare the answer with 1. Nothing here
  // can throw, hence no guard.
  if (t1 == nullptr || t2 == nullptr) return -1;
  return t1 == t2;
}

size_t qrx_type_id(qrx_type t) {
  // 0 is the answer for a null type.
  return query<size_t>(t, 0, [](const qrx::Type* type) { return type->get_id(); });
}

char* qrx_type_repr(qrx_type t) {
  // The text is copied into a malloc block because the C caller can't own a std::string; qrx_free
  // releases it.
  return query<char*>(t, nullptr,
                      [](const qrx::Type* type) { return malloc_copy(type->to_str()); });
}

qrx_decl qrx_declare_function(qrx_env env, const char* name, qrx_type t) {
  return env_guarded<qrx_decl>(env, nullptr, [&] {
    if (name == nullptr) throw qrx::Exception("invalid symbol name");
    // The symbol is declared through the environment, not the term manager, and qrx_find_decl
    // looks names up through the same object.
    return handle(env->environment->declare_function(name, type_arg(t)));
  });
}

qrx_decl qrx_find_decl(qrx_env env, const char* name) {
  // Both tests come before the guard, and the guard is given no place for a text. A failed lookup
  // therefore doesn't disturb the message of an earlier failure, and callers can probe for a name
  // freely.
  if (name == nullptr || env == nullptr) return nullptr;
  return guarded<qrx_decl>(nullptr, nullptr,
                           [&] { return handle(env->environment->get_symbol(name)); });
}

qrx_decl qrx_term_get_decl(qrx_term t) {
  // Without an environment the term can only be checked for null, not for the term manager it
  // belongs to, and a refusal keeps no message.
  return guarded<qrx_decl>(nullptr, nullptr,
                           [&] { return handle(qrx::api::term_arg(t)->get_symbol()); });
}

size_t qrx_decl_id(qrx_decl d) {
  return query<size_t>(d, 0, [](const qrx::Symbol* s) { return s->get_id(); });
}

int qrx_decl_get_tag(qrx_env env, qrx_decl d) {
  // Tags are asked of the term manager, which is why this query needs env while its neighbours do
  // not. -1 is a failure; 0 is a real answer, given for declared symbols.
  return env_guarded(env, -1, [&] { return static_cast<int>(terms(env).get_tag(decl_arg(d))); });
}

qrx_type qrx_decl_get_return_type(qrx_decl d) {
  return query<qrx_type>(d, nullptr,
                         [](const qrx::Symbol* s) { return handle(s->get_output_type()); });
}

size_t qrx_decl_get_arity(qrx_decl d) {
  // 0 is both the arity of a constant and the answer for a null handle, so the caller must test
  // the handle to tell them apart.
  return query<size_t>(d, 0, [](const qrx::Symbol* s) { return s->get_arity(); });
}

qrx_type qrx_decl_get_arg_type(qrx_decl d, size_t index) {
  // The return type is spelled out because the two return statements, nullptr and a handle, would
  // otherwise deduce different types.
  return query<qrx_type>(d, nullptr, [&](const qrx::Symbol* s) -> qrx_type {
    // This bound keeps get_component within the argument types, and it also answers every index
    // for a constant, whose arity is 0.
    if (index >= s->get_arity()) return nullptr;
    // Arguments start at component 1, hence the shift: with arity 2, index 0 reads component 1 and
    // index 1 reads component 2.
    return handle(s->get_type()->get_component(index + 1));
  });
}

char* qrx_decl_get_name(qrx_decl d) {
  return query<char*>(d, nullptr, [](const qrx::Symbol* s) { return malloc_copy(s->get_name()); });
}

char* qrx_decl_repr(qrx_decl d) {
  return query<char*>(d, nullptr, [](const qrx::Symbol* s) {
    // A symbol f whose type prints as T gives "f:T". The joined string is a temporary, so its text
    // must be copied before it is destroyed.
    return malloc_copy(s->get_name() + ":" + s->get_type()->to_str());
  });
}

} // extern "C"
