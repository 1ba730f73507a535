// The C interface's SMT-LIB 2 readers and writers, over the environment's
// SMT-LIB 2 input and output.
#include "qrx/api/Records.h"
#include "qrx/env/Streams.h"

#include <sstream>

using qrx::api::env_guarded;
using qrx::api::guarded;
using qrx::api::handle;
using qrx::api::malloc_copy;
using qrx::api::term_arg;

qrx_term qrx_from_string(qrx_env env, const char* data) {
  return env_guarded<qrx_term>(env, nullptr, [&] {
    // Building a std::string from a null pointer is undefined, so NULL is refused first.
    if (data == nullptr) throw qrx::Exception("null text");
    return handle(env->environment->from_smt2(std::string(data)));
  });
}

qrx_term qrx_from_smtlib2(qrx_env env, const char* data) {
  return env_guarded<qrx_term>(env, nullptr, [&] {
    if (data == nullptr) throw qrx::Exception("null text");
    // The braces matter: with parentheses this line would declare a function named in instead of a
    // stream.
    std::istringstream in{std::string(data)};
    return handle(env->environment->from_smt2_script(in));
  });
}

qrx_term qrx_from_smtlib2_file(qrx_env env, FILE* f) {
  return env_guarded<qrx_term>(env, nullptr, [&] {
    if (f == nullptr) throw qrx::Exception("null file");
    qrx::file_istream in(f);
    return handle(env->environment->from_smt2_script(in));
  });
}

// A NULL logic is passed on as an empty name, and any nonzero use_defines switches definitions on.
char* qrx_to_smtlib2_ext(qrx_env env, qrx_term formula, const char* logic, int use_defines) {
  return env_guarded<char*>(env, nullptr, [&] {
    std::ostringstream out;
    out << qrx::Environment::outsmt2script{env->environment.get(), term_arg(env, formula),
                                           logic == nullptr ? "" : logic, use_defines != 0};
    return malloc_copy(out.str());
  });
}

// Needs no guard of its own, because the call it forwards to has one and already returns NULL on
// failure.
char* qrx_to_smtlib2(qrx_env env, qrx_term formula) {
  return qrx_to_smtlib2_ext(env, formula, nullptr, 0);
}

int qrx_to_smtlib2_ext_file(qrx_env env, qrx_term formula, const char* logic, int use_defines,
                            FILE* f) {
  return env_guarded<int>(env, -1, [&] {
    if (f == nullptr) throw qrx::Exception("null file");
    // The term is checked before a stream is put over f, so a refused term leaves the file
    // untouched.
    const qrx::Term_* t = term_arg(env, formula);
    qrx::file_ostream out(f);
    out << qrx::Environment::outsmt2script{env->environment.get(), t, logic == nullptr ? "" : logic,
                                           use_defines != 0};
    return 0;
  });
}

int qrx_to_smtlib2_file(qrx_env env, qrx_term formula, FILE* f) {
  return qrx_to_smtlib2_ext_file(env, formula, nullptr, 0, f);
}

// Prints through to_smt2_string rather than through the script writer used above.
char* qrx_to_smtlib2_term(qrx_env env, qrx_term t) {
  return env_guarded<char*>(env, nullptr, [&] {
    return malloc_copy(env->environment->to_smt2_string(term_arg(env, t)));
  });
}
