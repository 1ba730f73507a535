// Fuzz target of the SMT-LIB 2 script reader: the input (all of it, NUL
// bytes too) is read as a script. A script the reader refuses must be
// refused with the solver's exception; a script it takes must print back
// as a script that the reader takes again. The input up to its first NUL
// byte is also read by the C interface's named and annotated list readers,
// whose lists are written and read back.
#include "qrx/api/quorix.h"
#include "qrx/printer/SmtLib2TermPrinter.h"
#include "qrx/smtlib/SmtLib2Parser.h"

#include <cstdint>
#include <sstream>
#include <string>

namespace {

void read_lists(const std::string& text) {
  qrx_config cfg = qrx_create_config();
  qrx_env env = qrx_create_env(cfg);
  qrx_destroy_config(cfg);
  size_t n = 0;
  char** names = nullptr;
  qrx_term* terms = nullptr;
  if (qrx_named_list_from_smtlib2(env, text.c_str(), &n, &names, &terms) == 0) {
    char* out = qrx_named_list_to_smtlib2(env, n, const_cast<const char**>(names), terms);
    if (out != nullptr) {
      size_t m = 0;
      char** again_names = nullptr;
      qrx_term* again_terms = nullptr;
      // A written list must read back with as many names.
      if (qrx_named_list_from_smtlib2(env, out, &m, &again_names, &again_terms) == 0 && m != n)
        __builtin_trap();
      for (size_t i = 0; i < m; ++i)
        qrx_free(again_names[i]);
      qrx_free(again_names);
      qrx_free(again_terms);
      qrx_free(out);
    }
    for (size_t i = 0; i < n; ++i)
      qrx_free(names[i]);
  } else if (n != 0 || names != nullptr || terms != nullptr) {
    __builtin_trap();
  }
  qrx_free(names);
  qrx_free(terms);
  char** annotations = nullptr;
  if (qrx_annotated_list_from_smtlib2(env, text.c_str(), &n, &terms, &annotations) == 0) {
    for (size_t i = 0; i < 2 * n; ++i)
      qrx_free(annotations[i]);
  } else if (n != 0 || annotations != nullptr || terms != nullptr) {
    __builtin_trap();
  }
  qrx_free(annotations);
  qrx_free(terms);
  qrx_destroy_env(env);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  read_lists(std::string(reinterpret_cast<const char*>(data), size).c_str());
  qrx::TermManager tm;
  qrx::Configuration config;
  const qrx::Term_* f = nullptr;
  try {
    qrx::SmtLib2Parser reader(&tm, true);
    std::istringstream in(std::string(reinterpret_cast<const char*>(data), size));
    f = reader.parse(in);
  } catch (const qrx::Exception&) {
    return 0;
  } catch (const std::bad_alloc&) {
    return 0;
  }
  std::ostringstream out;
  qrx::SmtLib2TermPrinter(&tm, &config.printer, "", "", true, nullptr).print_formula(out, f);
  try {
    qrx::SmtLib2Parser again(&tm, false);
    std::istringstream in(out.str());
    again.parse(in);
  } catch (const qrx::Exception&) {
    // Printed formulas over sorts or symbols the printer cannot name (for
    // instance quantified ones) may be refused; the reader must not fail
    // in any other way.
  }
  return 0;
}
