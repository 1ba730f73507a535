// The hand-written benchmarks under tests/fixtures/smtlib2, read from their
// files through the C interface and solved: the answers agree with z3 and
// cvc5 (non-linear ones may stay unknown), z3 accepts every model, and the
// formula printed back gets z3's answer.
#include "qrx/api/quorix.h"
#include "qrx/env/random_formulas.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>
#include "support/tests_dir.h"
#include "support/text_file.h"

namespace {

// Gives 1 for sat, 0 for unsat and -1 for anything else, such as a time limit or an error text.
// Only a line that is exactly one of the two words counts, so warnings mixed in from the error
// stream are passed over.
int cvc5_answer(const std::string& path) {
  std::unique_ptr<FILE, int (*)(FILE*)> p(
      popen(("cvc5 --lang=smt2 --fp-exp --tlimit=20000 " + path + " 2>&1").c_str(), "r"), pclose);
  std::string out;
  char buf[512];
  // If the command could not be started p is null, out stays empty and the answer is -1.
  while (p && std::fgets(buf, sizeof(buf), p.get()) != nullptr)
    out += buf;
  std::istringstream lines(out);
  for (std::string line; std::getline(lines, line);)
    if (line == "sat" || line == "unsat") return line == "sat" ? 1 : 0;
  return -1;
}

// Takes over a string allocated by the library: the text is copied, the original freed, and null
// becomes the empty string.
std::string take(char* text) {
  std::string s = text == nullptr ? "" : text;
  qrx_free(text);
  return s;
}

// The constants of t with a sort whose values z3 reads back.
std::vector<qrx_term> valued_constants(qrx_env env, qrx_term t) {
  // The walk keeps its own stack, so the depth of the term doesn't turn into nested calls.
  std::vector<qrx_term> out, stack{t};
  std::vector<std::string> seen;
  while (!stack.empty()) {
    qrx_term u = stack.back();
    stack.pop_back();
    // Terms are told apart by their printed text, so a shared subterm is expanded once and each
    // constant is listed once.
    const std::string text = take(qrx_term_repr(u));
    bool known = false;
    for (const auto& s : seen)
      known = known || s == text;
    if (known) continue;
    seen.push_back(text);
    for (size_t i = 0; i < qrx_term_arity(u); ++i)
      stack.push_back(qrx_term_get_arg(u, i));
    qrx_type ty = qrx_term_get_type(u);
    if (qrx_term_is_constant(env, u) == 1 &&
        (qrx_is_bool_type(env, ty) == 1 || qrx_is_integer_type(env, ty) == 1 ||
         qrx_is_rational_type(env, ty) == 1 || qrx_is_bv_type(env, ty, nullptr) == 1 ||
         qrx_is_fp_type(env, ty, nullptr, nullptr) == 1))
      out.push_back(u);
  }
  return out;
}

TEST(SmtLib2Fixtures, AnswersAndModelsAgreeWithTheOracles) {
  const std::filesystem::path dir = std::filesystem::path(WARDEX_TESTS_DIR) / "fixtures/smtlib2";
  int files = 0, unknown = 0;
  for (const auto& entry : std::filesystem::directory_iterator(dir)) {
    const std::string path = entry.path().string();
    const std::string text = read_text_file(path);
    const int z3 = qrx_test::z3_answer(text);
    const int cvc5 = cvc5_answer(path);
    // An expected answer is used only when z3 has one and cvc5 gives the same.
    ASSERT_NE(z3, -1) << path;
    ASSERT_EQ(cvc5, z3) << path;

    qrx_config cfg = qrx_create_config();
    // The option belongs to the configuration, so it is set before the environment is created from
    // it; the model values read below depend on it.
    qrx_set_option(cfg, "model_generation", "true");
    qrx_env env = qrx_create_env(cfg);
    qrx_destroy_config(cfg);
    FILE* f = std::fopen(path.c_str(), "r");
    ASSERT_NE(f, nullptr);
    qrx_term t = qrx_from_smtlib2_file(env, f);
    std::fclose(f);
    ASSERT_NE(t, nullptr) << path << ": " << qrx_last_error_message(env);
    const std::string printed = take(qrx_to_smtlib2(env, t));
    EXPECT_EQ(qrx_test::z3_answer(printed + "(check-sat)\n"), z3) << path << "\n" << printed;
    ASSERT_EQ(qrx_assert_formula(env, t), 0);
    const int got = qrx_solve(env);
    // Non-linear fixtures are recognised by their file name, and only for them is -1 accepted.
    const bool nonlinear = path.find("qf_nra") != std::string::npos;
    if (got == -1 && nonlinear) {
      ++unknown;
    } else {
      EXPECT_EQ(got, z3) << path;
    }
    if (got == 1) {
      // Each constant is fixed to its value from the model. If z3 still finds the printed formula
      // satisfiable with these equations added, the model does satisfy it.
      std::string pins;
      for (qrx_term c : valued_constants(env, t)) {
        qrx_term v = qrx_get_model_value(env, c);
        ASSERT_NE(v, nullptr) << path;
        pins += "(assert (= " + take(qrx_to_smtlib2_term(env, c)) + " " +
                take(qrx_to_smtlib2_term(env, v)) + "))\n";
      }
      std::string error;
      EXPECT_EQ(qrx_test::z3_answer(printed + pins + "(check-sat)\n", 20000, &error), 1)
          << path << " " << error << "\n"
          << printed << pins;
    }
    qrx_destroy_env(env);
    ++files;
  }
  // New fixtures may be added freely, while losing files below this count is noticed.
  EXPECT_GE(files, 18);
  std::printf("fixtures: %d, non-linear unknown: %d\n", files, unknown);
}

} // namespace
