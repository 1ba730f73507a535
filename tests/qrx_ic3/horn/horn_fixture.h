// Shared set-up of the Horn-clause tests: a term manager configured as the
// engine's Horn reader configures its own, a reader over it, and the whole
// pipeline of a script (read, rewrite, load, prove) through the C
// interface (qrx_ic3_from_vmtlib, qrx_ic3_init, qrx_ic3_prove), in a forked
// child under an alarm.
//
//   HornParse p(script);                        // p.error empty, or the reader's message
//   int r = prove_horn_script(script, &error);  // 1 holds, 0 violated, -1 error, -2 no answer
#pragma once

#include "qrx/ic3/api/qrxic3.h"
#include "qrx/ic3/horn/Smt2HornParser.h"
#include "qrx/simplification/StdTermSimplifier.h"

#include "qrx_ic3/forked_run.h"

#include <memory>
#include <sstream>
#include <string>

namespace qrx_ic3_test {

struct HornParse {
  explicit HornParse(const std::string& script) : simpl(tm) {
    tm.set_simplifier(&simpl);
    tm.set_simplification(true);
    tm.set_bool_args_restriction(false);
    parser = std::make_unique<qrx::ic3::Smt2HornParser>(&tm);
    std::istringstream in(script);
    try {
      parser->parse(in);
    } catch (const std::exception& e) {
      error = e.what();
    }
  }
  ~HornParse() {
    parser.reset();
    tm.set_simplifier(nullptr);
  }
  const std::vector<qrx::ic3::HornClause>& clauses() const { return parser->get_clauses(); }

  qrx::TermManager tm;
  qrx::StdTermSimplifier simpl;
  std::unique_ptr<qrx::ic3::Smt2HornParser> parser;
  std::string error;
};

// Loads a HORN script into the handle's model, as a user does, through
// qrx_ic3_from_vmtlib: 0, or -1 with the message in error.
inline int load_horn(qrx_ic3 h, const std::string& script, std::string* error) {
  if (qrx_ic3_from_vmtlib(h, script.c_str()) == 0) return 0;
  if (error != nullptr) *error = qrx_ic3_last_error_message(h);
  return -1;
}

// The verdict of the engine on a HORN script, with its witness checked by
// the engine's checker: 1 holds, 0 violated, -1 an error (message in
// error, when the run came back), -2 no answer within the alarm.
inline int prove_horn_script(const std::string& script, std::string* error = nullptr,
                             unsigned seconds = 20) {
  qrx_config cfg = qrx_create_config();
  qrx_env env = qrx_create_env(cfg);
  qrx_destroy_config(cfg);
  qrx_ic3 h = qrx_create_ic3(env);
  std::string err;
  int r = load_horn(h, script, &err);
  if (r == 0) {
    qrx_ic3_setopt(h, "ic3core.debug_check_witness", "true");
    r = run_forked(seconds, [&] {
      if (qrx_ic3_init(h, 0) != 0) return 3;
      const int p = qrx_ic3_prove(h, 0);
      return p == 0 ? 1 : p == 1 ? 0 : 4;
    });
    r = r == 1 || r == 0 ? r : r == 3 || r == 4 ? -1 : -2;
  }
  if (error != nullptr) *error = err;
  qrx_destroy_ic3(h);
  qrx_destroy_env(env);
  return r;
}

} // namespace qrx_ic3_test
