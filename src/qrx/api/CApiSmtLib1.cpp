// The C interface's SMT-LIB 1 readers and writers: a benchmark reader over
// the environment's term manager for each call, and the version-1 printer.
#include "qrx/api/Records.h"
#include "qrx/env/Streams.h"
#include "qrx/printer/SmtLibTermPrinter.h"
#include "qrx/smtlib/SmtLib1Parser.h"

#include <sstream>

using qrx::api::env_guarded;
using qrx::api::guarded;
using qrx::api::handle;
using qrx::api::malloc_copy;
using qrx::api::term_arg;

namespace {

const qrx::Term_* read_benchmark(qrx_env env, std::istream& in) {
  qrx::SmtLib1Parser reader(env->environment->get_term_manager(), &env->environment->get_config());
  return reader.parse(in);
}

void write_benchmark(qrx_env env, qrx_term formula, std::ostream& out) {
  qrx::Environment* e = env->environment.get();
  qrx::SmtLib1TermPrinter printer(e->get_term_manager(), &e->get_config().printer, "", "");
  printer.print_formula(out, term_arg(env, formula));
  out.flush();
}

} // namespace

qrx_term qrx_from_smtlib1(qrx_env env, const char* data) {
  return env_guarded<qrx_term>(env, nullptr, [&] {
    if (data == nullptr) throw qrx::Exception("null text");
    std::istringstream in{std::string(data)};
    return handle(read_benchmark(env, in));
  });
}

qrx_term qrx_from_smtlib1_file(qrx_env env, FILE* f) {
  return env_guarded<qrx_term>(env, nullptr, [&] {
    if (f == nullptr) throw qrx::Exception("null file");
    qrx::file_istream in(f);
    return handle(read_benchmark(env, in));
  });
}

char* qrx_to_smtlib1(qrx_env env, qrx_term formula) {
  return env_guarded<char*>(env, nullptr, [&] {
    std::ostringstream out;
    write_benchmark(env, formula, out);
    return malloc_copy(out.str());
  });
}

int qrx_to_smtlib1_file(qrx_env env, qrx_term formula, FILE* f) {
  return env_guarded<int>(env, 1, [&] {
    if (f == nullptr) throw qrx::Exception("null file");
    qrx::file_ostream out(f);
    write_benchmark(env, formula, out);
    // A write the stream could not pass on is a failure, not a success.
    if (out.fail()) throw qrx::Exception("write error");
    return 0;
  });
}
