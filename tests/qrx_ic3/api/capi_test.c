/* The SMT IC3 engine's C interface driven from C as its callers drive it: a
 * counter over the integers proved safe and unsafe, its witness, and the
 * answers for a null handle. Exits nonzero when a check fails. */
#include "qrx/ic3/api/qrxic3.h"
#include "support/c_check.h"

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

/* Whether one of the literals from w[0] up to the next NULL is x = value. */
static int step_has_value(qrx_env env, qrx_term x, const qrx_term* w, const char* value) {
  qrx_term k = qrx_make_number(env, value);
  qrx_term a = qrx_make_equal(env, x, k), b = qrx_make_equal(env, k, x);
  for (; *w != NULL; ++w)
    if (*w == a || *w == b) return 1;
  return 0;
}

/* x = 0, x' = x + 1: x >= 0 holds; x < 3 fails after four steps. */
static void test_counter(void) {
  qrx_config cfg = qrx_create_config();
  qrx_env env = qrx_create_env(cfg);
  qrx_destroy_config(cfg);
  CHECK(env != NULL);
  qrx_type num = qrx_get_integer_type(env);
  qrx_term x = qrx_make_constant(env, qrx_declare_function(env, "x", num));
  qrx_term xn = qrx_make_constant(env, qrx_declare_function(env, "x_next", num));
  qrx_term zero = qrx_make_number(env, "0");
  qrx_term one = qrx_make_number(env, "1");
  qrx_term three = qrx_make_number(env, "3");

  qrx_ic3 h = qrx_create_ic3(env);
  CHECK(h != NULL);
  CHECK(qrx_ic3_add_state_var(h, x, xn) == 0);
  CHECK(qrx_ic3_set_init(h, qrx_make_equal(env, x, zero)) == 0);
  CHECK(qrx_ic3_set_trans(h, qrx_make_equal(env, xn, qrx_make_plus(env, x, one))) == 0);
  CHECK(qrx_ic3_add_invar_property(h, qrx_make_leq(env, zero, x)) == 0);
  CHECK(qrx_ic3_add_invar_property(h, qrx_make_not(env, qrx_make_leq(env, three, x))) == 1);
  CHECK(qrx_ic3_init(h, 0) == 0);

  CHECK(qrx_ic3_prove(h, 0) == 0);
  CHECK(qrx_ic3_prove(h, 1) == 1);
  qrx_term* w = qrx_ic3_witness(h);
  CHECK(w != NULL);
  if (w != NULL) {
    static const char* const values[] = {"0", "1", "2", "3"};
    const qrx_term* step = w;
    int steps = 0;
    do { /* a step's literals and its NULL; one more NULL ends the witness */
      if (steps < 4) CHECK(step_has_value(env, x, step, values[steps]));
      ++steps;
      while (*step != NULL)
        ++step;
      ++step;
    } while (*step != NULL);
    CHECK(steps == 4);
    qrx_free(w);
  }
  CHECK(qrx_ic3_witness_loopback(h) == -1);
  CHECK(strcmp(qrx_ic3_last_error_message(h), "invalid loopback") == 0);

  char** stats = qrx_ic3_stats(h);
  CHECK(stats != NULL);
  if (stats != NULL) {
    for (char** s = stats; *s != NULL; s += 2) {
      qrx_free(s[0]);
      qrx_free(s[1]);
    }
    qrx_free(stats);
  }
  qrx_destroy_ic3(h);
  qrx_destroy_env(env);
}

/* A null handle gives every function's failure value. */
static void test_null_handle(void) {
  CHECK(qrx_create_ic3(NULL) == NULL);
  qrx_destroy_ic3(NULL);
  CHECK(qrx_ic3_prove(NULL, 0) == -1);
  CHECK(qrx_ic3_last_error_message(NULL) == NULL);
  CHECK(qrx_ic3_no_answer_reason(NULL) == -1);
  CHECK(qrx_ic3_init(NULL, 0) == -1);
  CHECK(qrx_ic3_witness(NULL) == NULL);
  CHECK(qrx_ic3_stats(NULL) == NULL);
  CHECK(qrx_ic3_get_property_kind(NULL, 0) == 0);
  CHECK(qrx_ic3_get_learnt_info(NULL) == NULL);
  CHECK(qrx_ic3_set_learnt_info(NULL, NULL) == 1);
  qrx_ic3_destroy_learnt_info(NULL);
}

static void test_version(void) {
  char* v = qrx_ic3_get_version();
  const char* prefix = "qrxic3 version ";
  CHECK(v != NULL && strncmp(v, prefix, strlen(prefix)) == 0);
  qrx_free(v);
  /* The engine names the revision the solver names. */
  CHECK(strcmp(qrx_ic3_get_version_id(), qrx_get_version_id()) == 0);
}

int main(void) {
  test_counter();
  test_null_handle();
  test_version();
  if (failures != 0) fprintf(stderr, "%d checks failed\n", failures);
  return failures != 0;
}
