// The C functions of existential elimination and of the formula
// simplifiers, judged by z3, and the descriptor and subprocess services.
#include "qrx/api/Records.h"
#include "qrx/existelim/qe_oracle.h"
#include "qrx/terms/SubtermWalk.h"

#include <gtest/gtest.h>

#include <string>
#include <unistd.h>

namespace {

using qrx::api::term_of;

// The constants are declared under the names that the texts given to t() use, so "(<= 0 x)" and
// the handle x speak of the same term. The configuration can be destroyed at once, as the
// environment does not need it afterwards.
struct CEnv {
  qrx_env env;
  qrx_term x, y, b;
  CEnv() {
    qrx_config cfg = qrx_create_config();
    env = qrx_create_env(cfg);
    qrx_destroy_config(cfg);
    x = qrx_make_constant(env, qrx_declare_function(env, "x", qrx_get_rational_type(env)));
    y = qrx_make_constant(env, qrx_declare_function(env, "y", qrx_get_rational_type(env)));
    b = qrx_make_constant(env, qrx_declare_function(env, "b", qrx_get_bool_type(env)));
  }
  ~CEnv() { qrx_destroy_env(env); }
  qrx_term t(const char* text) { return qrx_from_string(env, text); }
  qrx::TermManager& tm() { return *env->environment->get_term_manager(); }
  // Whether z3 proves the two formulas equivalent.
  bool equivalent(qrx_term a, qrx_term b) {
    // Only the answer 1 counts as equivalent. Any other value of valid() gives false, so a test
    // cannot pass on a query that z3 left open.
    qrx_test::QeOracle z3(tm());
    return z3.valid(z3.equiv(z3.text(term_of(a)), z3.text(term_of(b)))) == 1;
  }
};

TEST(CApiExistElim, EliminatesWithBothAlgorithms) {
  CEnv c;
  const qrx_term f = c.t("(and (<= 0 x) (<= x y) (<= y 3))");
  qrx_term vars[] = {c.x};
  // Both algorithms run with the options all off and all on: four calls on one formula.
  for (int alg : {0, 1}) {
    for (qrx_exist_elim_options opts :
         {qrx_exist_elim_options{0, 0, 0}, qrx_exist_elim_options{1, 1, 1}}) {
      const qrx_term r = qrx_exist_elim(c.env, f, vars, 1, alg, opts);
      ASSERT_NE(r, QRX_ERROR_TERM) << qrx_last_error_message(c.env);
      // An x between 0 and y exists just when 0 <= y, so the exact result leaves y between 0 and
      // 3.
      EXPECT_TRUE(c.equivalent(r, c.t("(and (<= 0 y) (<= y 3))"))) << alg;
      // Equivalence alone would accept a result that still mentions x in a redundant atom, so the
      // subterms of r are compared with x itself, by pointer.
      bool has_x = false;
      qrx::walk_subterms({term_of(r)}, [&](const qrx::Term_* u) {
        has_x = has_x || u == term_of(c.x);
        return true;
      });
      EXPECT_FALSE(has_x);
    }
  }
  // A constant formula (as encoders simplify an unsatisfiable one) stays
  // itself.
  for (const char* constant : {"true", "false"})
    for (int alg : {0, 1}) {
      const qrx_term r = qrx_exist_elim(c.env, c.t(constant), vars, 1, alg, {0, 0, 0});
      ASSERT_NE(r, QRX_ERROR_TERM) << constant << ": " << qrx_last_error_message(c.env);
      EXPECT_TRUE(c.equivalent(r, c.t(constant))) << constant;
    }
  // An unknown algorithm does no work and keeps the last error as it was.
  EXPECT_EQ(qrx_pop_backtrack_point(c.env), -1);
  // The pop with no open point fails first. Its message is copied into a string, so that the
  // comparison below sets a text from before the call against one from after it, not one buffer
  // against itself.
  const std::string before = qrx_last_error_message(c.env);
  EXPECT_EQ(qrx_exist_elim(c.env, f, vars, 1, 2, {0, 0, 0}), QRX_ERROR_TERM);
  EXPECT_EQ(before, qrx_last_error_message(c.env));
}

TEST(CApiExistElim, ProjectsUnderAModel) {
  CEnv c;
  const qrx_term f = c.t("(and (<= 0 x) (<= x y) (<= y 3) (or b (<= y 1)))");
  qrx_term vars[] = {c.x, c.b};
  // x is given twice: the later value counts.
  qrx_term terms[] = {c.x, c.y, c.b, c.x};
  // Paired with terms by position. The first x = 5 would break x <= y at y = 2; with the later x =
  // 1 the formula holds, since 0 <= 1 <= 2 <= 3 and b is true.
  qrx_term values[] = {c.t("5"), c.t("2"), c.t("true"), c.t("1")};
  const qrx_term p = qrx_exist_elim_model(c.env, f, vars, 2, terms, values, 4);
  ASSERT_NE(p, QRX_ERROR_TERM) << qrx_last_error_message(c.env);
  qrx_test::QeOracle z3(c.tm());
  const std::string pt = z3.text(term_of(p));
  // A projection may be narrower than the quantified formula: it must hold at the model's y = 2
  // and, by the next check, imply that a fitting x and b exist. A result as narrow as y = 2 would
  // pass both.
  EXPECT_EQ(z3.valid(z3.implies("(= y 2)", pt)), 1) << pt;
  EXPECT_EQ(z3.valid(z3.implies(pt, z3.exists({term_of(c.x), term_of(c.b)}, term_of(f)))), 1);

  values[3] = c.t("5"); // x = 5 > y falsifies the formula
  EXPECT_EQ(qrx_exist_elim_model(c.env, f, vars, 2, terms, values, 4), QRX_ERROR_TERM);
  EXPECT_STREQ(qrx_last_error_message(c.env), "bad model for formula");
}

TEST(CApiSimplifiers, KeepTheFormulaAndDropRedundantAtoms) {
  CEnv c;
  const qrx_term two = c.t("(or (<= x 1) (<= x 2))");
  const qrx_term r = qrx_lra_simplify(c.env, two);
  ASSERT_NE(r, QRX_ERROR_TERM) << qrx_last_error_message(c.env);
  EXPECT_TRUE(c.equivalent(r, c.t("(<= x 2)")));
  // Both atoms together would still be equivalent to x <= 2, so the LEQ atoms are counted: x <= 1
  // implies x <= 2 and has to go.
  int atoms = 0;
  qrx::walk_subterms({term_of(r)}, [&](const qrx::Term_* u) {
    if (c.tm().get_tag(u->get_symbol()) == qrx::SymbolTag::LEQ) ++atoms;
    return true;
  });
  EXPECT_EQ(atoms, 1);

  // Each has something to remove: the second opens with a tautology and reduces to x <= 1 => b,
  // and the third splits x <= 1 on y <= 2 and so equals x <= 1.
  const char* formulas[] = {
      "(not (= b (and (<= x y) (or b (<= y 1)))))",
      "(and (or b (not b)) (=> (<= x 1) (and b (<= x 1))))",
      "(or (and (<= x 1) (<= y 2)) (and (<= x 1) (not (<= y 2))))",
  };
  for (const char* text : formulas) {
    const qrx_term f = c.t(text);
    for (auto fn : {qrx_lra_simplify, qrx_aig_simplify, qrx_to_nnf}) {
      const qrx_term g = fn(c.env, f);
      ASSERT_NE(g, QRX_ERROR_TERM) << text << ": " << qrx_last_error_message(c.env);
      EXPECT_TRUE(c.equivalent(f, g)) << text;
    }
  }
}

TEST(CApiSimplifiers, RedundancyRemovalWithDivisibilityNeverRefuses) {
  CEnv c;
  const qrx_term i =
      qrx_make_constant(c.env, qrx_declare_function(c.env, "i", qrx_get_integer_type(c.env)));
  // Even i from 0 or odd i from 1, which together are the integers from 0 on: 4 enters by the
  // first part, 3 by the second.
  const qrx_term f = c.t("(or (and (<= 0 i) ((_ divisible 2) i)) "
                         "(and (<= 1 i) ((_ divisible 2) (- i 1))))");
  const qrx_term g = qrx_lra_simplify(c.env, f);
  ASSERT_NE(g, QRX_ERROR_TERM) << qrx_last_error_message(c.env);
  EXPECT_TRUE(c.equivalent(g, c.t("(<= 0 i)")));
  // The same atoms under elimination with the redundancy removal.
  const qrx_term h = c.t("(and (= x (* 2 y)) (or (and (<= 0 i) ((_ divisible 2) i)) "
                         "(and (<= 1 i) ((_ divisible 2) (- i 1)))))");
  // For each y the equation x = 2 * y has a solution, so removing x leaves just the part over i,
  // and the result must equal g.
  qrx_term vars[] = {c.x};
  const qrx_term r = qrx_exist_elim(c.env, h, vars, 1, 1, {0, 0, 1});
  ASSERT_NE(r, QRX_ERROR_TERM) << qrx_last_error_message(c.env);
  EXPECT_TRUE(c.equivalent(r, g));
  (void)i;
}

TEST(CApiExistElim, UninterpretedDivisibilityIsRefusedAtOnce) {
  CEnv c;
  qrx_type int_type = qrx_get_integer_type(c.env);
  qrx_decl g =
      qrx_declare_function(c.env, "g", qrx_get_function_type(c.env, &int_type, 1, int_type));
  qrx_term v0 = qrx_make_constant(c.env, qrx_declare_function(c.env, "v0", int_type));
  qrx_term v4 = qrx_make_constant(c.env, qrx_declare_function(c.env, "v4", int_type));
  qrx_term args[] = {v0};
  mpz_t three;
  // The number belongs to the caller, who clears it once the term is built; f is used afterwards
  // without it.
  mpz_init_set_ui(three, 3);
  const qrx_term f = qrx_make_int_modular_congruence(c.env, three, qrx_make_uf(c.env, g, args),
                                                     qrx_make_int_number(c.env, 0));
  mpz_clear(three);
  ASSERT_NE(f, QRX_ERROR_TERM) << qrx_last_error_message(c.env);
  // v4 does not occur in f, so the refusal comes from what the formula contains, here the function
  // g under a congruence modulo 3, and not from the variable to eliminate.
  qrx_term vars[] = {v4};
  for (int alg : {0, 1}) {
    EXPECT_EQ(qrx_exist_elim(c.env, f, vars, 1, alg, {0, 0, 0}), QRX_ERROR_TERM);
    EXPECT_NE(
        std::string(qrx_last_error_message(c.env)).find("over linear arithmetic and Booleans"),
        std::string::npos)
        << qrx_last_error_message(c.env);
  }
  qrx_term terms[] = {v0};
  qrx_term values[] = {qrx_make_int_number(c.env, 1)};
  EXPECT_EQ(qrx_exist_elim_model(c.env, f, vars, 1, terms, values, 1), QRX_ERROR_TERM);
  // Non-linear products are outside too; linear ones are not.
  const qrx_term square = c.t("(<= (* x x) y)");
  // Here x is multiplied by itself. In the accepted formula below, 3 * x and y / 2 each have a
  // constant operand and stay linear.
  EXPECT_EQ(qrx_exist_elim(c.env, square, vars, 1, 1, {0, 0, 0}), QRX_ERROR_TERM);
  EXPECT_NE(qrx_exist_elim(c.env, c.t("(<= (* 3 x) (/ y 2))"), vars, 1, 1, {0, 0, 0}),
            QRX_ERROR_TERM);
}

TEST(CApiProcesses, DescriptorsPassThrough) {
  int fds[2];
  ASSERT_EQ(pipe(fds), 0);
  FILE* w = qrx_open_fd(fds[1], "w");
  ASSERT_NE(w, nullptr);
  EXPECT_EQ(qrx_get_fd(w), fds[1]);
  // Closing the stream closes fds[1] with it, so only the read end is left to close by descriptor.
  fclose(w);
  EXPECT_EQ(qrx_close_fd(fds[0]), 0);
  // The second close must report the failure. This holds while nothing opens a descriptor in
  // between, as the number could then be in use again.
  EXPECT_EQ(qrx_close_fd(fds[0]), -1);
  EXPECT_EQ(qrx_open_fd(-1, "r"), nullptr);
}

// What the callback saw, and in answer what it is to return. The descriptors start at 0, so a -1
// found later was written by the callback.
struct Talk {
  int in = 0, out = 0, err = 0;
  std::string read_back;
  int answer = 0;
};

int read_all(int fd, std::string& into) {
  char buf[256];
  // Stops at end of file or at an error. End of file comes only when the last write end is closed,
  // so this waits for the child to finish writing.
  for (ssize_t n; (n = read(fd, buf, sizeof buf)) > 0;)
    into.append(buf, static_cast<std::size_t>(n));
  return close(fd);
}

int talk_to_cat(int in, int out, int err, void* data) {
  Talk& t = *static_cast<Talk*>(data);
  t.in = in;
  t.out = out;
  t.err = err;
  if (in >= 0) {
    const char text[] = "through the pipes";
    EXPECT_EQ(write(in, text, sizeof text - 1), static_cast<ssize_t>(sizeof text - 1));
    // cat copies until its input ends. With this end still open it would go on waiting, and so
    // would the read of its output below.
    close(in);
  }
  if (out >= 0) read_all(out, t.read_back);
  if (err >= 0) {
    std::string e;
    read_all(err, e);
    EXPECT_EQ(e, "");
  }
  return t.answer;
}

TEST(CApiProcesses, SubprocessTalksThroughPipes) {
  char cat[] = "/bin/cat";
  char* cat_argv[] = {cat, nullptr};
  Talk all;
  // The mask 7 gives the callback all three pipes, and 0 gives none, which it sees as -1 for each.
  EXPECT_EQ(qrx_subprocess_popen("/bin/cat", cat_argv, talk_to_cat, &all, 7, nullptr), 0);
  EXPECT_EQ(all.read_back, "through the pipes");
  EXPECT_GE(all.in, 0);
  EXPECT_GE(all.err, 0);

  Talk none;
  EXPECT_EQ(qrx_subprocess_popen("/bin/cat", cat_argv, talk_to_cat, &none, 0, nullptr), 0);
  EXPECT_EQ(none.in, -1);
  EXPECT_EQ(none.out, -1);
  EXPECT_EQ(none.err, -1);

  char sh[] = "sh", c[] = "-c", code[] = "exit 3";
  char* exit_argv[] = {sh, c, code, nullptr};
  Talk quiet;
  // quiet.answer is still 0 here, which lets the shell's exit code 3 through as the result.
  EXPECT_EQ(qrx_subprocess_popen("/bin/sh", exit_argv, talk_to_cat, &quiet, 0, nullptr), 3);
  quiet.answer = 5; // the callback's own answer wins over the exit code
  EXPECT_EQ(qrx_subprocess_popen("/bin/sh", exit_argv, talk_to_cat, &quiet, 0, nullptr), 5);
  // The path is taken literally: no search along PATH.
  EXPECT_NE(qrx_subprocess_popen("cat", cat_argv, talk_to_cat, &none, 0, nullptr), 0);
}

} // namespace
