// Reserved words and command names as names of symbols and sorts: the
// SMT-LIB 2 printer quotes them, so its own reader reads every script it
// writes back to the same formula, and z3 reads it too.
#include "qrx/api/quorix.h"
#include "qrx/env/random_formulas.h"
#include "qrx/smtlib/capi_env.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Every reserved word and command name of SMT-LIB 2.6, and the further
// words the reader takes as tokens of its own.
const std::vector<std::string> reserved_words = {"!",
                                                 "_",
                                                 "as",
                                                 "BINARY",
                                                 "DECIMAL",
                                                 "exists",
                                                 "HEXADECIMAL",
                                                 "forall",
                                                 "let",
                                                 "match",
                                                 "NUMERAL",
                                                 "par",
                                                 "STRING",
                                                 "assert",
                                                 "check-sat",
                                                 "check-sat-assuming",
                                                 "declare-const",
                                                 "declare-datatype",
                                                 "declare-datatypes",
                                                 "declare-fun",
                                                 "declare-sort",
                                                 "define-fun",
                                                 "define-fun-rec",
                                                 "define-funs-rec",
                                                 "define-sort",
                                                 "echo",
                                                 "exit",
                                                 "get-assertions",
                                                 "get-assignment",
                                                 "get-info",
                                                 "get-model",
                                                 "get-option",
                                                 "get-proof",
                                                 "get-unsat-assumptions",
                                                 "get-unsat-core",
                                                 "get-value",
                                                 "pop",
                                                 "push",
                                                 "reset",
                                                 "reset-assertions",
                                                 "set-info",
                                                 "set-logic",
                                                 "set-option",
                                                 "declare-enum-sort",
                                                 "define-const",
                                                 "check-sat-assumptions",
                                                 "get-interpolant",
                                                 "check-allsat",
                                                 ".internal-parse-terms",
                                                 "minimize",
                                                 "maximize",
                                                 "minmax",
                                                 "maxmin",
                                                 "assert-soft",
                                                 "get-objectives",
                                                 "load-objective-model"};

// Each reserved word as a Boolean constant, as a sort with a constant and
// as a function with a bar inside its name: the script printed both ways
// reads back to the formula, and z3 reads the words as names.
TEST(ReservedWords, PrintedNamesReadBackToTheSameFormula) {
  qrx_test::CApiEnv e;
  qrx_type bool_type = qrx_get_bool_type(e.env);
  qrx_term all = qrx_make_true(e.env);
  qrx_term words = qrx_make_true(e.env);
  for (const std::string& word : reserved_words) {
    qrx_type sort = qrx_get_simple_type(e.env, word.c_str());
    qrx_term p = qrx_make_constant(e.env, qrx_declare_function(e.env, word.c_str(), bool_type));
    qrx_term c = qrx_make_constant(e.env, qrx_declare_function(e.env, ("c" + word).c_str(), sort));
    qrx_type ftype = qrx_get_function_type(e.env, &sort, 1, bool_type);
    qrx_term args[] = {c};
    qrx_term fc =
        qrx_make_uf(e.env, qrx_declare_function(e.env, (word + "|f").c_str(), ftype), args);
    ASSERT_NE(fc, nullptr) << word << ": " << qrx_last_error_message(e.env);
    all = qrx_make_and(e.env, all, qrx_make_and(e.env, p, qrx_make_not(e.env, fc)));
    words = qrx_make_and(e.env, words, p);
  }
  for (int defines : {0, 1}) {
    const std::string text = qrx_test::take(qrx_to_smtlib2_ext(e.env, all, nullptr, defines));
    ASSERT_FALSE(text.empty()) << qrx_last_error_message(e.env);
    EXPECT_EQ(qrx_from_smtlib2(e.env, text.c_str()), all) << text << qrx_last_error_message(e.env);
  }
  // z3 takes no bar inside a quoted symbol; the words alone it reads.
  const std::string plain = qrx_test::take(qrx_to_smtlib2(e.env, words));
  EXPECT_EQ(qrx_test::z3_answer(plain + "(check-sat)\n"), 1) << plain;
}

} // namespace
