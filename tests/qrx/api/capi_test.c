/* The solver's C interface driven from C as its callers drive it:
 * version queries, configurations set by name or from text, environments
 * of their own or sharing a term manager, and every refusal. Exits nonzero
 * when a check fails. */
#include "qrx/api/quorix.h"
#include "support/c_check.h"

#include <ctype.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

static void test_version(void) {
  char* version = qrx_get_version();
  const char* prefix = "Quorix5 version ";
  CHECK(version != NULL && strncmp(version, prefix, strlen(prefix)) == 0);
  qrx_free(version);
  qrx_free(NULL);

  const char* id = qrx_get_version_id();
  CHECK(id != NULL && strlen(id) == 12);
  for (size_t i = 0; id && id[i]; ++i)
    CHECK(isxdigit((unsigned char)id[i]));
}

/* qrx_set_option: the result for each name and value. */
static void test_set_option(void) {
  static const struct {
    const char* name;
    const char* value;
    int expected;
  } cases[] = {
      {"no_such_option", "1", -1},       {"verbosity", "x", -1}, {"verbosity", "-1", -1},
      {"model_generation", "maybe", -1}, {"verbosity", "0", 0},  {"model_generation", "true", 0},
      {"random_seed", "7", 0},           {"", "1", -1},
  };
  qrx_config cfg = qrx_create_config();
  CHECK(cfg != NULL);
  for (size_t i = 0; i < sizeof cases / sizeof cases[0]; ++i) {
    int got = qrx_set_option(cfg, cases[i].name, cases[i].value);
    if (got != cases[i].expected) {
      fprintf(stderr, "qrx_set_option(\"%s\", \"%s\") gave %d, expected %d\n", cases[i].name,
              cases[i].value, got, cases[i].expected);
      ++failures;
    }
  }
  CHECK(qrx_set_option(cfg, NULL, "1") == -1);
  CHECK(qrx_set_option(cfg, "verbosity", NULL) == -1);
  /* The refused settings left the configuration usable. */
  qrx_env env = qrx_create_env(cfg);
  CHECK(env != NULL);
  qrx_destroy_env(env);
  qrx_destroy_config(cfg);
}

/* qrx_parse_config accepts well-formed text and checks names and values
 * only when an environment is made from it. */
static void test_parse_config(void) {
  static const struct {
    const char* text;
    int parsed; /* qrx_parse_config gives a configuration */
    int env;    /* qrx_create_env over it gives an environment */
  } cases[] = {
      {"", 1, 1},
      {"# a comment\nverbosity = 0\nmodel_generation = true\n", 1, 1},
      {"[default]\nverbosity = 0\n[QF_LRA]\nverbosity = 1\n", 1, 1},
      {"no_such_option = 1\n", 1, 0},
      {"verbosity = x\n", 1, 0},
      {"[default\nverbosity = 0\n", 0, 0},
  };
  for (size_t i = 0; i < sizeof cases / sizeof cases[0]; ++i) {
    qrx_config cfg = qrx_parse_config(cases[i].text);
    if ((cfg != NULL) != cases[i].parsed) {
      fprintf(stderr, "qrx_parse_config(\"%s\") %s\n", cases[i].text, cfg ? "accepted" : "refused");
      ++failures;
    }
    if (!cfg) continue;
    qrx_env env = qrx_create_env(cfg);
    if ((env != NULL) != cases[i].env) {
      fprintf(stderr, "qrx_create_env over \"%s\" %s\n", cases[i].text,
              env ? "succeeded" : "failed");
      ++failures;
    }
    qrx_destroy_env(env);
    qrx_destroy_config(cfg);
  }
  CHECK(qrx_parse_config(NULL) == NULL);
}

/* Every logic name, known or not, gives the built-in defaults. */
static void test_default_config(void) {
  static const char* const logics[] = {"QF_LRA", "QF_BV", "NO_SUCH_LOGIC", ""};
  for (size_t i = 0; i < sizeof logics / sizeof logics[0]; ++i) {
    qrx_config cfg = qrx_create_default_config(logics[i]);
    CHECK(cfg != NULL);
    CHECK(qrx_set_option(cfg, "no_such_option", "1") == -1);
    CHECK(qrx_set_option(cfg, "model_generation", "true") == 0);
    qrx_env env = qrx_create_env(cfg);
    CHECK(env != NULL);
    qrx_destroy_env(env);
    qrx_destroy_config(cfg);
  }
  CHECK(qrx_create_default_config(NULL) == NULL);
}

static void test_environments(void) {
  CHECK(qrx_create_env(NULL) == NULL);
  qrx_destroy_env(NULL);
  qrx_destroy_config(NULL);

  qrx_config cfg = qrx_create_config();
  qrx_env env = qrx_create_env(cfg);
  CHECK(env != NULL);
  CHECK(env != NULL && strcmp(qrx_last_error_message(env), "") == 0);
  /* A configuration failure has no environment to report to. */
  CHECK(qrx_set_option(cfg, "no_such_option", "1") == -1);
  CHECK(env != NULL && strcmp(qrx_last_error_message(env), "") == 0);

  /* The configuration stays the caller's: destroyed first, or used again. */
  qrx_env shared = qrx_create_shared_env(cfg, env);
  CHECK(shared != NULL && shared != env);
  qrx_env again = qrx_create_env(cfg);
  CHECK(again != NULL && again != env);
  qrx_destroy_config(cfg);
  qrx_destroy_env(shared);
  qrx_destroy_env(again);
  qrx_destroy_env(env);

  qrx_config bad = qrx_parse_config("no_such_option = 1\n");
  qrx_config good = qrx_create_config();
  qrx_env sibling = qrx_create_env(good);
  CHECK(qrx_create_shared_env(bad, sibling) == NULL);
  CHECK(qrx_create_shared_env(good, NULL) == NULL);
  qrx_destroy_env(sibling);
  qrx_destroy_config(good);
  qrx_destroy_config(bad);
}

int main(void) {
  test_version();
  test_set_option();
  test_parse_config();
  test_default_config();
  test_environments();
  if (failures) fprintf(stderr, "%d check(s) failed\n", failures);
  return failures ? 1 : 0;
}
