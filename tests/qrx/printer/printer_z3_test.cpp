// Printed formulas against the oracles: every random formula of every
// logic, written as a whole SMT-LIB 2 document (let bindings or define-fun
// definitions), must get from z3 the answer z3 gives to the formula's own
// text; a few of each logic also go to the cvc5 binary.
#include "support/temp_dir.h"
#include "qrx/api/quorix.h"
#include "qrx/env/random_formulas.h"
#include "qrx/printer/SmtLib2TermPrinter.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>

namespace {

using qrx_test::Logic;

// The last "sat" or "unsat" line of the cvc5 binary on a script: 1, 0, or
// -1 (the small floating-point formats of the random formulas need its
// experimental floating-point solver).
int cvc5_answer(const std::string& script) {
  const std::string file = test_support::process_temp_dir() + "printer_cvc5.smt2";
  std::ofstream(file) << script;
  std::unique_ptr<FILE, int (*)(FILE*)> p(
      popen(("cvc5 --lang=smt2 --fp-exp --tlimit=20000 " + file + " 2>&1").c_str(), "r"), pclose);
  std::string out;
  char buf[512];
  while (p && std::fgets(buf, sizeof(buf), p.get()) != nullptr)
    out += buf;
  std::remove(file.c_str());
  int answer = -1;
  std::istringstream lines(out);
  for (std::string line; std::getline(lines, line);)
    if (line == "sat" || line == "unsat") answer = line == "sat" ? 1 : 0;
  return answer;
}

TEST(PrinterOracle, PrintedFormulasKeepTheirAnswers) {
  const Logic logics[] = {Logic::QF_UF, Logic::QF_LRA,   Logic::QF_LIA,  Logic::QF_BV,
                          Logic::QF_FP, Logic::QF_UFLIA, Logic::QF_UFLRA};
  qrx::Configuration config;
  for (Logic logic : logics) {
    qrx_test::FormulaGenerator gen(logic, 1234);
    qrx::TermManager tm;
    int compared = 0;
    for (int i = 0; i < 9; ++i) {
      const qrx_test::RandomFormula f = gen.next(tm);
      const int want = qrx_test::z3_answer(f.script());
      if (want == -1) continue;
      std::ostringstream lets, defs;
      qrx::SmtLibTermPrinter(false, &tm, &config.printer, qrx_test::logic_name(logic), "")
          .print_formula(lets, f.term);
      qrx::SmtLib2TermPrinter(&tm, &config.printer, "", "", true, nullptr)
          .print_formula(defs, f.term);
      // cvc5 reserves symbols that start with a dot: its documents get labels
      // of a plain prefix.
      qrx::Configuration plain;
      plain.printer.defines_prefix = "def_";
      std::ostringstream cvc5_doc;
      qrx::SmtLib2TermPrinter(&tm, &plain.printer, "", "", true, nullptr)
          .print_formula(cvc5_doc, f.term);
      // z3 does not know the standard divisibility predicate: those formulas
      // go to cvc5 alone.
      const bool divisible = defs.str().find("(_ divisible ") != std::string::npos;
      if (!divisible) {
        for (const std::string& doc : {lets.str(), defs.str()}) {
          std::string error;
          EXPECT_EQ(qrx_test::z3_answer(doc + "(check-sat)\n", 20000, &error), want)
              << qrx_test::logic_name(logic) << " #" << i << " " << error << "\n"
              << doc;
        }
      }
      if (i < 3 || divisible) {
        EXPECT_EQ(cvc5_answer(cvc5_doc.str() + "(check-sat)\n"), want) << cvc5_doc.str();
      }
      ++compared;
    }
    EXPECT_GT(compared, 4) << qrx_test::logic_name(logic);
  }
}

// The conversion of an integer to a bit-vector (the integer modulo 2^w) is
// written in the form both z3 and cvc5 read, and the solver reads its own
// text back: negative, wide and in-range integers, constant and not.
TEST(PrinterOracle, IntToBitVectorIsWrittenInAFormZ3AndCvc5Read) {
  struct Case {
    const char* assertions;
    int answer;
  } cases[] = {
      {"(assert (= ((_ int2bv 8) x) #xff))(assert (= x (- 1)))", 1},
      {"(assert (= ((_ int2bv 8) x) #x2c))(assert (= x 300))", 1},
      {"(assert (= ((_ int2bv 4) x) #b1101))(assert (= x (- 3)))", 1},
      {"(assert (= ((_ int2bv 4) x) #b0011))(assert (= x (- 3)))", 0},
      {"(assert (= ((_ int2bv 4) x) #b0101))(assert (< x 0))(assert (> x (- 20)))", 1},
      {"(assert (= ((_ int2bv 4) x) ((_ int2bv 4) (+ x 16))))(assert (= y ((_ int2bv 4) 7)))", 1},
      {"(assert (not (= ((_ int2bv 4) x) ((_ int2bv 4) (+ x 16)))))", 0},
  };
  for (const Case& c : cases) {
    const std::string script =
        std::string("(declare-fun x () Int)(declare-fun y () (_ BitVec 4))") + c.assertions;
    std::string written;
    for (int round = 0; round < 2; ++round) {
      // The first round reads the case, the second what the first wrote.
      qrx_config cfg = qrx_create_config();
      qrx_env env = qrx_create_env(cfg);
      qrx_destroy_config(cfg);
      const qrx_term f = qrx_from_smtlib2(env, round == 0 ? script.c_str() : written.c_str());
      ASSERT_NE(f, QRX_ERROR_TERM) << c.assertions << "\n"
                                   << written << "\n"
                                   << qrx_last_error_message(env);
      char* text = qrx_to_smtlib2(env, f);
      ASSERT_NE(text, nullptr) << c.assertions;
      written = text;
      qrx_free(text);
      ASSERT_EQ(qrx_assert_formula(env, f), 0);
      EXPECT_EQ(qrx_solve(env), c.answer) << c.assertions;
      qrx_destroy_env(env);
      EXPECT_EQ(written.find("to_bv"), std::string::npos) << written;
      EXPECT_EQ(qrx_test::z3_answer(written + "(check-sat)\n"), c.answer) << written;
      EXPECT_EQ(cvc5_answer(written + "(check-sat)\n"), c.answer) << written;
    }
  }
}

} // namespace
