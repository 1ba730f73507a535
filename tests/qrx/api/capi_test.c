/* The solver's C interface driven from C as its callers drive it:
 * version queries, configurations set by name or from text, environments
 * of their own or sharing a term manager, and every refusal. Exits nonzero
 * when a check fails. */
#include "qrx/api/quorix.h"
#include "qrx/api/tiny_sat.h"
#include "support/c_check.h"

#include <ctype.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

/* The two version texts are owned differently: qrx_get_version hands out an allocated text that
   the caller frees, while the id is a const text that is read and never freed here. */
static void test_version(void) {
  char* version = qrx_get_version();
  const char* prefix = "Quorix5 version ";
  CHECK(version != NULL && strncmp(version, prefix, strlen(prefix)) == 0);
  qrx_free(version);
  qrx_free(NULL);

  /* Twelve characters, all hexadecimal digits, make up the id; its length is checked first and its
     characters one by one below. */
  const char* id = qrx_get_version_id();
  CHECK(id != NULL && strlen(id) == 12);
  /* Testing id before id[i] keeps a null id from being dereferenced after the checks above have
     failed. The cast is needed because isxdigit is undefined for a negative char. */
  for (size_t i = 0; id && id[i]; ++i)
    CHECK(isxdigit((unsigned char)id[i]));
}

/* qrx_set_option: the result for each name and value. */
static void test_set_option(void) {
  /* Refused with -1 are an unknown or empty name, a value that is no number, a negative verbosity
     and a word that is no Boolean; accepted settings give 0. */
  static const struct {
    const char* name;
    const char* value;
    int expected;
  } cases[] = {
      {"no_such_option", "1", -1},       {"verbosity", "x", -1}, {"verbosity", "-1", -1},
      {"model_generation", "maybe", -1}, {"verbosity", "0", 0},  {"model_generation", "true", 0},
      {"random_seed", "7", 0},           {"", "1", -1},
  };
  /* The same configuration takes the rows one after another, so accepted settings follow refused
     ones on it and the environment made at the end sees the result of the whole sequence. */
  qrx_config cfg = qrx_create_config();
  CHECK(cfg != NULL);
  for (size_t i = 0; i < sizeof cases / sizeof cases[0]; ++i) {
    int got = qrx_set_option(cfg, cases[i].name, cases[i].value);
    /* One statement serves the whole table, so a mismatch is reported with the row's name and
       value; otherwise the failing row could not be told from the others. */
    if (got != cases[i].expected) {
      fprintf(stderr, "qrx_set_option(\"%s\", \"%s\") gave %d, expected %d\n", cases[i].name,
              cases[i].value, got, cases[i].expected);
      ++failures;
    }
  }
  /* A null name and a null value are refused with the same -1 as a bad one. */
  CHECK(qrx_set_option(cfg, NULL, "1") == -1);
  CHECK(qrx_set_option(cfg, "verbosity", NULL) == -1);
  /* The refused settings left the configuration usable. */
  qrx_env env = qrx_create_env(cfg);
  /* The configuration holds verbosity 0, model generation on and random seed 7 at this point, the
     three settings that the table had accepted. */
  CHECK(env != NULL);
  qrx_destroy_env(env);
  qrx_destroy_config(cfg);
}

/* qrx_parse_config accepts well-formed text and checks names and values
 * only when an environment is made from it. */
static void test_parse_config(void) {
  /* The two flags separate the two moments of checking. "no_such_option = 1" is well formed, so it
     parses (1) but gives no environment (0); the unclosed "[default" fails already in the parser
     (0, 0). */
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
    /* The comparison gives 0 or 1, so the flags in the table must be exactly 0 or 1; another
       nonzero number would count as a mismatch. */
    if ((cfg != NULL) != cases[i].parsed) {
      fprintf(stderr, "qrx_parse_config(\"%s\") %s\n", cases[i].text, cfg ? "accepted" : "refused");
      ++failures;
    }
    /* A refused text leaves nothing to build an environment over, so the env flag of such a row is
       not read. */
    if (!cfg) continue;
    qrx_env env = qrx_create_env(cfg);
    if ((env != NULL) != cases[i].env) {
      fprintf(stderr, "qrx_create_env over \"%s\" %s\n", cases[i].text,
              env ? "succeeded" : "failed");
      ++failures;
    }
    /* For the rows whose environment is refused this passes NULL, which qrx_destroy_env accepts;
       the configuration must still be destroyed, as the failed creation did not take it over. */
    qrx_destroy_env(env);
    qrx_destroy_config(cfg);
  }
  /* A null text is refused, whereas the empty text in the table is a valid configuration without
     settings. */
  CHECK(qrx_parse_config(NULL) == NULL);
}

/* Every logic name, known or not, gives the built-in defaults. */
static void test_default_config(void) {
  static const char* const logics[] = {"QF_LRA", "QF_BV", "NO_SUCH_LOGIC", ""};
  for (size_t i = 0; i < sizeof logics / sizeof logics[0]; ++i) {
    qrx_config cfg = qrx_create_default_config(logics[i]);
    CHECK(cfg != NULL);
    /* The refusal comes before the accepted setting, so each round also shows that a refused name
       leaves the configuration open to further settings. */
    CHECK(qrx_set_option(cfg, "no_such_option", "1") == -1);
    CHECK(qrx_set_option(cfg, "model_generation", "true") == 0);
    qrx_env env = qrx_create_env(cfg);
    CHECK(env != NULL);
    qrx_destroy_env(env);
    qrx_destroy_config(cfg);
  }
  /* NULL is not treated as an unknown logic: the empty name above gives defaults, a null one gives
     no configuration. */
  CHECK(qrx_create_default_config(NULL) == NULL);
}

/* Lifetimes of configurations and environments: which handles may be destroyed before others,
   which creations are refused, and that NULL may be passed to both destroy calls. */
static void test_environments(void) {
  /* A refused creation gives NULL, so a caller that cleans up without looking passes NULL to the
     destroy calls; the next two lines need nothing but a return from them. */
  CHECK(qrx_create_env(NULL) == NULL);
  qrx_destroy_env(NULL);
  qrx_destroy_config(NULL);

  qrx_config cfg = qrx_create_config();
  qrx_env env = qrx_create_env(cfg);
  CHECK(env != NULL);
  /* A new environment's message is the empty string and not a null pointer, so strcmp may be
     called on it straight away. The null test in front protects the call when creation failed. */
  CHECK(env != NULL && strcmp(qrx_last_error_message(env), "") == 0);
  /* A configuration failure has no environment to report to. */
  CHECK(qrx_set_option(cfg, "no_such_option", "1") == -1);
  /* The same text as before the failing qrx_set_option shows that the failure did not reach an
     environment made from that very configuration. */
  CHECK(env != NULL && strcmp(qrx_last_error_message(env), "") == 0);

  /* The configuration stays the caller's: destroyed first, or used again. */
  qrx_env shared = qrx_create_shared_env(cfg, env);
  /* Sharing a term manager does not mean sharing the handle: the new environment is separate and
     needs its own qrx_destroy_env. */
  CHECK(shared != NULL && shared != env);
  qrx_env again = qrx_create_env(cfg);
  CHECK(again != NULL && again != env);
  /* Three environments made from cfg are still alive here and are destroyed afterwards, so none of
     them may depend on the configuration after its creation. */
  qrx_destroy_config(cfg);
  qrx_destroy_env(shared);
  qrx_destroy_env(again);
  qrx_destroy_env(env);

  /* Parsing succeeds for this text, as test_parse_config shows, so bad is a real configuration
     whose contents are refused only when an environment is made from it. */
  qrx_config bad = qrx_parse_config("no_such_option = 1\n");
  qrx_config good = qrx_create_config();
  qrx_env sibling = qrx_create_env(good);
  /* The two refusals differ in one argument each: a bad configuration with a valid sibling, then a
     valid configuration without a sibling. */
  CHECK(qrx_create_shared_env(bad, sibling) == NULL);
  CHECK(qrx_create_shared_env(good, NULL) == NULL);
  qrx_destroy_env(sibling);
  qrx_destroy_config(good);
  qrx_destroy_config(bad);
}

/* The error convention on an environment: a failure's text stays until the
 * next failure, whatever succeeds in between. */
static void test_error_convention(void) {
  qrx_config cfg = qrx_create_config();
  qrx_env env = qrx_create_env(cfg);
  /* "1.2.3" has two decimal points and is no number. Its error text is the marker followed through
     the successful calls below. */
  CHECK(qrx_make_number(env, "1.2.3") == QRX_ERROR_TERM);
  CHECK(strcmp(qrx_last_error_message(env), "invalid argument to Number::from_str: 1.2.3") == 0);
  CHECK(qrx_make_true(env) != QRX_ERROR_TERM);
  CHECK(qrx_make_number(env, "7") != QRX_ERROR_TERM);
  /* Two successful makers ran since the failure and the text is unchanged, so the message alone
     does not tell whether the last call failed; the return value does. */
  CHECK(strcmp(qrx_last_error_message(env), "invalid argument to Number::from_str: 1.2.3") == 0);
  /* A maker given a term of the wrong sort keeps the term manager's text. */
  qrx_term one = qrx_make_int_number(env, 1);
  /* The integer 1 cannot be a conjunct. This second failure replaces the number's text, and only
     the phrase "type error" is looked for, not the full wording. */
  CHECK(qrx_make_and(env, one, qrx_make_true(env)) == QRX_ERROR_TERM);
  CHECK(strstr(qrx_last_error_message(env), "type error") != NULL);
  /* A configuration failure has no environment to report to. */
  CHECK(qrx_set_option(cfg, "no_such_option", "1") == -1);
  CHECK(strstr(qrx_last_error_message(env), "type error") != NULL);
  qrx_destroy_env(env);
  qrx_destroy_config(cfg);
}

/* qrx_parse_config_file reads from the file's position and leaves it open. */
static void test_parse_config_file(void) {
  FILE* f = tmpfile();
  CHECK(f != NULL);
  /* The calls below need an open stream, so the test ends here after recording the failure. */
  if (!f) return;
  fputs("# options\nmodel_generation = true\n", f);
  /* Writing left the position at the end of the file; without the rewind the parser would start
     there and see none of the text. */
  rewind(f);
  qrx_config cfg = qrx_parse_config_file(f);
  CHECK(cfg != NULL);
  qrx_env env = qrx_create_env(cfg);
  CHECK(env != NULL);
  qrx_destroy_env(env);
  qrx_destroy_config(cfg);
  /* The stream must still be open after the first parse for this to work. Going back to the start
     also gives the positioning call that C requires between reading and writing on one stream. */
  rewind(f);
  /* This overwrites the first 9 bytes of the old text and leaves the rest. "# options" with its
     newline took 10, so the file now holds "[default", an empty line and the model_generation
     line, and the unclosed header makes the parser refuse it. */
  fputs("[default\n", f);
  rewind(f);
  CHECK(qrx_parse_config_file(f) == NULL);
  /* Neither the accepted nor the refused parse closed the stream, so it is closed once, here. */
  fclose(f);
  CHECK(qrx_parse_config_file(NULL) == NULL);
}

/* The type predicates answer 1 for a match and 0 for another type, and give the parts of a
   matching type through output pointers. Types of one environment are compared by handle, since
   asking for the same type again gives the same one. */
static void test_types(void) {
  qrx_config cfg = qrx_create_config();
  qrx_env env = qrx_create_env(cfg);
  /* The environment does not need its configuration after creation, so it is destroyed at once;
     the later tests follow the same pattern. */
  qrx_destroy_config(cfg);
  qrx_type b = qrx_get_bool_type(env), q = qrx_get_rational_type(env);
  qrx_type z = qrx_get_integer_type(env);
  CHECK(qrx_is_bool_type(env, b) && !qrx_is_bool_type(env, z));
  CHECK(qrx_is_rational_type(env, q) && qrx_is_integer_type(env, z));

  qrx_type bv8 = qrx_get_bv_type(env, 8);
  size_t width = 0;
  CHECK(qrx_is_bv_type(env, bv8, &width) == 1 && width == 8);
  /* An output the caller does not want may be NULL; the answer is the same. */
  CHECK(qrx_is_bv_type(env, bv8, NULL) == 1);
  CHECK(qrx_is_bv_type(env, z, &width) == 0);
  /* A second request for width 8 gives the first handle again, and qrx_type_equals agrees with the
     comparison of handles. */
  CHECK(qrx_get_bv_type(env, 8) == bv8 && qrx_type_equals(bv8, qrx_get_bv_type(env, 8)));

  qrx_type arr = qrx_get_array_type(env, z, bv8);
  qrx_type idx = NULL, elem = NULL;
  /* The index type comes first and the element type second, in the order in which
     qrx_get_array_type took them. */
  CHECK(qrx_is_array_type(env, arr, &idx, &elem) == 1 && idx == z && elem == bv8);
  CHECK(qrx_is_array_type(env, bv8, &idx, NULL) == 0);

  qrx_type rm = qrx_get_fp_roundingmode_type(env);
  CHECK(qrx_is_fp_roundingmode_type(env, rm) && !qrx_is_fp_roundingmode_type(env, b));
  /* The widths are 5 exponent bits and 10 mantissa bits. With the sign that makes 16 bits in all,
     the width test_makers needs when it turns a bit-vector into this type. */
  qrx_type f16 = qrx_get_fp_type(env, 5, 10);
  size_t e = 0, m = 0;
  CHECK(qrx_is_fp_type(env, f16, &e, &m) == 1 && e == 5 && m == 10);
  /* Either output may be left out on its own, here the exponent width. */
  CHECK(qrx_is_fp_type(env, f16, NULL, &m) == 1 && qrx_is_fp_type(env, bv8, &e, &m) == 0);

  /* Simple types: made once, named; compound types are not simple. */
  qrx_type s = qrx_get_simple_type(env, "S");
  CHECK(s != NULL && qrx_get_simple_type(env, "S") == s);
  /* The name comes back as a text of the caller's own, released with qrx_free after the
     comparison. */
  char* name = NULL;
  CHECK(qrx_is_simple_type(env, s, &name) == 1 && name && strcmp(name, "S") == 0);
  qrx_free(name);
  CHECK(qrx_is_simple_type(env, bv8, NULL) == 0);
  /* A null type gives -1 and a message, unlike a valid type of another kind, which gives 0 on the
     line above. */
  CHECK(qrx_is_simple_type(env, NULL, NULL) == -1);
  CHECK(strcmp(qrx_last_error_message(env), "invalid type") == 0);

  /* Function types: a count of 0 is refused without a message. */
  qrx_type params[2] = {z, s};
  qrx_type ft = qrx_get_function_type(env, params, 2, b);
  CHECK(ft != NULL);
  CHECK(qrx_get_function_type(env, params, 0, b) == NULL);
  /* The text is still the one left by the null type above, which shows that the refused function
     type stored none of its own. */
  CHECK(strcmp(qrx_last_error_message(env), "invalid type") == 0);
  /* The starting value 7 differs from both answers expected below, 2 for the function type and 0
     for the integer type, so each check proves that the call wrote the arity. */
  size_t arity = 7;
  qrx_type* ps = NULL;
  qrx_type ret = NULL;
  CHECK(qrx_is_function_type(env, ft, &arity, &ps, &ret) == 1);
  /* The parameter array is the caller's to free, but its elements are ordinary type handles and
     are not released. */
  CHECK(arity == 2 && ps && ps[0] == z && ps[1] == s && ret == b);
  qrx_free(ps);
  /* For a type that is no function the answer is 0 and the arity is still written, as 0; the two
     other outputs may be NULL. */
  CHECK(qrx_is_function_type(env, z, &arity, NULL, NULL) == 0 && arity == 0);

  /* Enumerations: the values in order; other types give 0 and no array. */
  const char* colours[] = {"red", "green", "blue"};
  qrx_type col = qrx_get_enum_type(env, "Colour", 3, colours);
  CHECK(col != NULL);
  size_t count = 0;
  qrx_decl* values = NULL;
  CHECK(qrx_is_enum_type(env, col, &count, &values) == 1 && count == 3 && values != NULL);
  /* Testing values first skips the loop when the call gave no array. The values are declarations
     in the order of the colours, and each name read from one is a separate text to free. */
  for (size_t i = 0; values && i < count; ++i) {
    char* n = qrx_decl_get_name(values[i]);
    CHECK(n && strcmp(n, colours[i]) == 0);
    qrx_free(n);
  }
  qrx_free(values);
  /* The address of count serves as a recognisable pointer and is never dereferenced. If the call
     wrote to the output, the comparison below would no longer find this address. */
  qrx_decl* untouched = (qrx_decl*)&count;
  count = 9;
  /* The count is overwritten, 9 becoming 0, while the array pointer stays as it was: a caller must
     go by the count or the answer, not by the pointer. */
  CHECK(qrx_is_enum_type(env, z, &count, &untouched) == 0 && count == 0);
  CHECK(untouched == (qrx_decl*)&count);

  char* repr = qrx_type_repr(bv8);
  CHECK(repr != NULL && strlen(repr) > 0);
  qrx_free(repr);
  CHECK(qrx_type_id(bv8) != qrx_type_id(z));

  /* Refusals keep the term manager's text. */
  CHECK(qrx_get_fp_type(env, 1, 1) == NULL);
  CHECK(strlen(qrx_last_error_message(env)) > 0);
  qrx_destroy_env(env);
}

/* Declarations are looked up by name, taken apart into arity, argument and return types, and told
   apart from built-in symbols by their tag. */
static void test_declarations(void) {
  qrx_config cfg = qrx_create_config();
  qrx_env env = qrx_create_env(cfg);
  qrx_destroy_config(cfg);
  qrx_type z = qrx_get_integer_type(env), b = qrx_get_bool_type(env);
  qrx_type params[2] = {z, z};
  qrx_decl f = qrx_declare_function(env, "f", qrx_get_function_type(env, params, 2, b));
  qrx_decl x = qrx_declare_function(env, "x", z);
  CHECK(f != NULL && x != NULL);
  CHECK(qrx_find_decl(env, "f") == f && qrx_find_decl(env, "x") == x);
  /* A name that is not found gives NULL but is no failure: the message on the next line is still
     empty. */
  CHECK(qrx_find_decl(env, "never_declared") == NULL);
  CHECK(strcmp(qrx_last_error_message(env), "") == 0);
  /* x was declared with a plain integer type and not with a function type; it counts as having no
     arguments, and its return type is its own type. */
  CHECK(qrx_decl_get_arity(f) == 2 && qrx_decl_get_arity(x) == 0);
  CHECK(qrx_decl_get_return_type(f) == b && qrx_decl_get_return_type(x) == z);
  CHECK(qrx_decl_get_arg_type(f, 0) == z && qrx_decl_get_arg_type(f, 1) == z);
  /* The first index past the end is refused with NULL: 2 for the binary f, and already 0 for the
     constant x. */
  CHECK(qrx_decl_get_arg_type(f, 2) == NULL && qrx_decl_get_arg_type(x, 0) == NULL);
  CHECK(qrx_decl_id(f) != qrx_decl_id(x));
  CHECK(qrx_decl_get_tag(env, x) == 0);
  qrx_term p = qrx_make_constant(env, qrx_declare_function(env, "p", b));
  qrx_term q = qrx_make_constant(env, qrx_declare_function(env, "q", b));
  qrx_term conj = qrx_make_and(env, p, q);
  /* The tag tells built-in symbols from declared ones: 0 for x above, nonzero for the symbol of a
     conjunction. */
  CHECK(conj != NULL && qrx_decl_get_tag(env, qrx_term_get_decl(conj)) != 0);
  CHECK(qrx_term_get_decl(qrx_make_constant(env, x)) == x);
  char* n = qrx_decl_get_name(f);
  CHECK(n && strcmp(n, "f") == 0);
  qrx_free(n);
  char* r = qrx_decl_repr(x);
  /* The text of a declaration starts with its name and a colon; what follows is left open by
     comparing two characters. */
  CHECK(r && strncmp(r, "x:", 2) == 0);
  qrx_free(r);
  /* A second declaration of a name is refused with the manager's text. */
  CHECK(qrx_declare_function(env, "x", b) == NULL);
  CHECK(strlen(qrx_last_error_message(env)) > 0);
  qrx_destroy_env(env);
}

/* A term made by every maker, each named so that a refusal tells which. */
#define MADE(t) made(env, #t, (t))
/* Gives its term back unchanged, null or not, so that MADE can stand inside a comparison or an
   argument. The macro passes the text of the call as what and takes the environment from a
   variable named env, which must be in scope where it is used. */
static qrx_term made(qrx_env env, const char* what, qrx_term t) {
  if (t == QRX_ERROR_TERM) {
    fprintf(stderr, "%s failed: %s\n", what, qrx_last_error_message(env));
    ++failures;
  }
  return t;
}

/* Declares the name and makes its constant in one step. The name must be new to the environment's
   term manager, because a second declaration is refused, as test_declarations shows for x. */
static qrx_term constant(qrx_env env, const char* name, qrx_type t) {
  return qrx_make_constant(env, qrx_declare_function(env, name, t));
}

/* One constant or two of each sort feed the makers, first to see that a term comes out and then to
   compare different ways to the same term. Those comparisons are between handles, which works
   because one term manager keeps a single copy of equal terms. */
static void test_makers(void) {
  qrx_config cfg = qrx_create_config();
  qrx_env env = qrx_create_env(cfg);
  qrx_destroy_config(cfg);
  qrx_type b = qrx_get_bool_type(env), q = qrx_get_rational_type(env);
  qrx_type z = qrx_get_integer_type(env), bv8 = qrx_get_bv_type(env, 8);
  qrx_type f16 = qrx_get_fp_type(env, 5, 10);
  qrx_term p = constant(env, "p", b), r = constant(env, "r", b);
  qrx_term x = constant(env, "x", q), y = constant(env, "y", q);
  qrx_term i = constant(env, "i", z), j = constant(env, "j", z);
  qrx_term u = constant(env, "u", bv8), v = constant(env, "v", bv8);
  qrx_term fa = constant(env, "fa", f16), fb = constant(env, "fb", f16);
  qrx_term rm = constant(env, "rm", qrx_get_fp_roundingmode_type(env));
  /* The array goes from integers to 8-bit vectors, which fixes the operands below: i and j are
     indices, u and v are elements. */
  qrx_type arrt = qrx_get_array_type(env, z, bv8);
  qrx_term a = constant(env, "a", arrt);

  /* The terms are not released one by one; they belong to the environment's term manager. */
  MADE(qrx_make_iff(env, p, r));
  MADE(qrx_make_or(env, p, r));
  MADE(qrx_make_and(env, p, r));
  MADE(qrx_make_not(env, p));
  MADE(qrx_make_equal(env, x, y));
  MADE(qrx_make_leq(env, x, y));
  MADE(qrx_make_plus(env, x, y));
  MADE(qrx_make_times(env, x, y));
  MADE(qrx_make_divide(env, x, y));
  MADE(qrx_make_floor(env, x));
  MADE(qrx_make_pi(env));
  MADE(qrx_make_exp(env, x));
  MADE(qrx_make_sin(env, x));
  MADE(qrx_make_log(env, x));
  MADE(qrx_make_pow(env, x, y));
  MADE(qrx_make_asin(env, x));
  MADE(qrx_make_term_ite(env, p, x, y));
  MADE(qrx_make_array_write(env, a, i, u));
  MADE(qrx_make_array_read(env, a, j));
  /* A constant array is made from the whole array type and not from its index type, together with
     the element stored at every index. */
  MADE(qrx_make_array_const(env, arrt, v));
  MADE(qrx_make_bv_concat(env, u, v));
  /* The high bit comes before the low one, and both are included: bits 5 down to 2 give a 4-bit
     term. */
  MADE(qrx_make_bv_extract(env, 5, 2, u));
  MADE(qrx_make_bv_or(env, u, v));
  MADE(qrx_make_bv_xor(env, u, v));
  MADE(qrx_make_bv_and(env, u, v));
  MADE(qrx_make_bv_not(env, u));
  MADE(qrx_make_bv_lshl(env, u, v));
  MADE(qrx_make_bv_lshr(env, u, v));
  MADE(qrx_make_bv_ashr(env, u, v));
  MADE(qrx_make_bv_plus(env, u, v));
  MADE(qrx_make_bv_minus(env, u, v));
  MADE(qrx_make_bv_neg(env, u));
  MADE(qrx_make_bv_times(env, u, v));
  MADE(qrx_make_bv_udiv(env, u, v));
  MADE(qrx_make_bv_urem(env, u, v));
  MADE(qrx_make_bv_sdiv(env, u, v));
  MADE(qrx_make_bv_srem(env, u, v));
  MADE(qrx_make_bv_ult(env, u, v));
  MADE(qrx_make_bv_uleq(env, u, v));
  MADE(qrx_make_bv_slt(env, u, v));
  MADE(qrx_make_bv_sleq(env, u, v));
  MADE(qrx_make_bv_comp(env, u, v));
  MADE(qrx_make_bv_rol(env, 3, u));
  MADE(qrx_make_bv_ror(env, 3, u));
  MADE(qrx_make_bv_zext(env, 4, u));
  MADE(qrx_make_bv_sext(env, 4, u));
  MADE(qrx_make_fp_roundingmode_nearest_even(env));
  MADE(qrx_make_fp_roundingmode_zero(env));
  MADE(qrx_make_fp_roundingmode_plus_inf(env));
  MADE(qrx_make_fp_roundingmode_minus_inf(env));
  MADE(qrx_make_fp_equal(env, fa, fb));
  MADE(qrx_make_fp_lt(env, fa, fb));
  MADE(qrx_make_fp_leq(env, fa, fb));
  MADE(qrx_make_fp_neg(env, fa));
  MADE(qrx_make_fp_plus(env, rm, fa, fb));
  MADE(qrx_make_fp_minus(env, rm, fa, fb));
  MADE(qrx_make_fp_times(env, rm, fa, fb));
  MADE(qrx_make_fp_div(env, rm, fa, fb));
  MADE(qrx_make_fp_sqrt(env, rm, fa));
  MADE(qrx_make_fp_min(env, fa, fb));
  MADE(qrx_make_fp_max(env, fa, fb));
  MADE(qrx_make_fp_round_to_int(env, rm, fa));
  MADE(qrx_make_fp_abs(env, fa));
  /* The target format's widths come first, then the rounding mode, then the term; the mode is
     needed because a conversion between formats can be inexact in general. */
  MADE(qrx_make_fp_cast(env, 8, 23, rm, fa));
  MADE(qrx_make_fp_to_ubv(env, 8, rm, fa));
  MADE(qrx_make_fp_from_sbv(env, 5, 10, rm, u));
  MADE(qrx_make_fp_from_ubv(env, 5, 10, rm, u));
  MADE(qrx_make_fp_as_ieeebv(env, fa));
  /* The concatenation of two 8-bit terms gives the 16 bits that the format takes: 1 sign bit, 5
     exponent bits and 10 mantissa bits. A bit-vector of another width would not match the format. */
  MADE(qrx_make_fp_from_ieeebv(env, 5, 10, qrx_make_bv_concat(env, u, v)));
  MADE(qrx_make_fp_isnan(env, fa));
  MADE(qrx_make_fp_isinf(env, fa));
  MADE(qrx_make_fp_iszero(env, fa));
  MADE(qrx_make_fp_issubnormal(env, fa));
  MADE(qrx_make_fp_isnormal(env, fa));
  MADE(qrx_make_fp_isneg(env, fa));
  MADE(qrx_make_fp_ispos(env, fa));
  MADE(qrx_make_fp_plus_inf(env, 5, 10));
  MADE(qrx_make_fp_minus_inf(env, 5, 10));
  MADE(qrx_make_fp_nan(env, 5, 10));
  /* 1/3 has no finite binary expansion, so a rational needs a rounding mode to become a
     floating-point number. The number given by its bits on the next line takes none. */
  MADE(qrx_make_fp_rat_number(env, "1/3", 5, 10, qrx_make_fp_roundingmode_zero(env)));
  MADE(qrx_make_fp_bits_number(env, "15360", 5, 10));
  MADE(qrx_make_int_to_bv(env, 8, i));
  MADE(qrx_make_int_from_ubv(env, u));
  MADE(qrx_make_int_from_sbv(env, u));
  /* 200 fits 8 bits as an unsigned number, whose largest is 255, though it lies above the largest
     signed one, 127. */
  MADE(qrx_make_bv_int_number(env, 200, 8));

  /* The signed conversion under both names. */
  CHECK(MADE(qrx_make_fp_to_bv(env, 8, rm, fa)) == qrx_make_fp_to_sbv(env, 8, rm, fa));
  /* Booleans compare by equivalence, other sorts by equality. */
  CHECK(MADE(qrx_make_eq(env, p, r)) == qrx_make_iff(env, p, r));
  CHECK(MADE(qrx_make_eq(env, i, j)) == qrx_make_equal(env, i, j));

  /* Numbers: text, int, GMP rational (reduced) and integers. */
  mpq_t half;
  mpq_init(half);
  mpq_set_ui(half, 2, 4); /* not canonical on purpose */
  /* GMP's mpq_set_ui does not reduce, so the maker receives 2/4. The handles can be equal only if
     it brings the fraction to 1/2 itself. */
  CHECK(MADE(qrx_make_number(env, "1/2")) == qrx_make_mpq_number(env, half));
  mpq_clear(half);
  CHECK(MADE(qrx_make_int_number(env, -3)) == qrx_make_number(env, "-3"));
  mpz_t big;
  mpz_init_set_str(big, "255", 10);
  CHECK(MADE(qrx_make_bv_mpz_number(env, big, 8)) == qrx_make_bv_number(env, "255", 8, 10));
  /* The argument after the text is the width and the last one the base: "ff" in base 16, "255" in
     base 10 and eight ones in base 2 all name the same 8-bit number. */
  CHECK(MADE(qrx_make_bv_number(env, "ff", 8, 16)) == qrx_make_bv_number(env, "255", 8, 10));
  CHECK(MADE(qrx_make_bv_number(env, "11111111", 8, 2)) == qrx_make_bv_int_number(env, 255, 8));
  /* The integer is used again, now as the modulus of a congruence between i and j. */
  mpz_set_ui(big, 3);
  qrx_term congr = MADE(qrx_make_int_modular_congruence(env, big, i, j));
  mpz_t modulus;
  mpz_init(modulus);
  /* The recogniser writes the modulus into a GMP integer that the caller has initialised and
     clears; the null test comes first so that a failed maker's term is not passed on. */
  CHECK(congr && qrx_term_is_int_modular_congruence(env, congr, modulus) == 1);
  CHECK(mpz_cmp_ui(modulus, 3) == 0);
  CHECK(qrx_term_is_int_modular_congruence(env, i, modulus) == 0);
  mpz_clear(modulus);
  mpz_clear(big);
  /* A numeral that does not fit its width is refused. */
  CHECK(qrx_make_bv_number(env, "256", 8, 10) == QRX_ERROR_TERM);

  /* Applications of declarations, built-in symbols included. */
  qrx_type params[2] = {z, z};
  /* g takes two integers to an integer. The makers below get no argument count, so the array must
     hold as many terms as the declaration has parameters, here two. */
  qrx_decl g = qrx_declare_function(env, "g", qrx_get_function_type(env, params, 2, z));
  qrx_term args[2] = {i, j};
  qrx_term gij = MADE(qrx_make_uf(env, g, args));
  CHECK(gij == qrx_make_term(env, g, args));
  qrx_term pr[2] = {p, r};
  /* The declaration of a built-in symbol is taken from a term made with it. Applying it to the
     same two arguments must lead back to the same conjunction. */
  qrx_decl and_decl = qrx_term_get_decl(qrx_make_and(env, p, r));
  CHECK(MADE(qrx_make_term(env, and_decl, pr)) == qrx_make_and(env, p, r));

  /* Quantifiers. */
  qrx_term k = MADE(qrx_make_variable(env, "k", z));
  /* The body uses k, made with qrx_make_variable and not as a constant, because the two quantifier
     makers below bind such a variable. */
  qrx_term body = qrx_make_leq(env, k, i);
  CHECK(qrx_term_is_forall(env, MADE(qrx_make_forall(env, k, body))));
  CHECK(qrx_term_is_exists(env, MADE(qrx_make_exists(env, k, body))));
  /* Here i is an ordinary constant: qrx_existentially_quantify takes constants and binds them
     itself, unlike the makers above. */
  qrx_term vars[1] = {i};
  qrx_term ex = MADE(qrx_existentially_quantify(env, qrx_make_leq(env, i, j), vars, 1));
  CHECK(qrx_term_is_exists(env, ex) && qrx_term_is_quantifier(env, ex));
  /* With a count of 0 the array may be NULL, and the body comes back as the same handle, without a
     quantifier around it. */
  CHECK(qrx_existentially_quantify(env, body, NULL, 0) == body);

  /* Copies: the term itself within one term manager, rebuilt elsewhere. */
  CHECK(qrx_make_copy_from(env, gij, env) == gij);
  /* Two further environments from one configuration: other has a term manager of its own, shared
     uses that of env. The copies below turn on this difference. */
  qrx_config cfg2 = qrx_create_config();
  qrx_env other = qrx_create_env(cfg2);
  qrx_env shared = qrx_create_shared_env(cfg2, env);
  qrx_destroy_config(cfg2);
  CHECK(qrx_make_copy_from(shared, gij, env) == gij);
  qrx_term copy = MADE(qrx_make_copy_from(other, gij, env));
  /* Rebuilding the term elsewhere also declares its symbols there, which is why g can now be found
     in other. */
  CHECK(copy != gij && qrx_find_decl(other, "g") != NULL);
  char* r1 = qrx_term_repr(gij);
  char* r2 = qrx_term_repr(copy);
  /* Handles of different term managers cannot show that two terms agree, so the copy is compared
     by its text. */
  CHECK(r1 && r2 && strcmp(r1, r2) == 0);
  qrx_free(r1);
  qrx_free(r2);
  qrx_destroy_env(shared);
  /* The sibling and its terms outlive a shared environment. */
  CHECK(qrx_make_plus(env, i, j) != QRX_ERROR_TERM);
  qrx_destroy_env(other);
  qrx_destroy_env(env);
}

/* The calls a visit makes, recorded as "+name" (before the arguments) and
 * "-name" (after); the answer of a call before may be forced for one term. */
struct visit_log {
  /* The record grows by appending and is cut off, not overrun, when full: a visit whose text
     passes 511 characters would lose its end and fail the comparison. */
  char text[512];
  /* NULL stands for no forced term, since no visited term equals it; the callback then answers 0
     throughout. */
  qrx_term forced_term;
  /* What the answers do can be read from the expected texts in test_queries: 0 goes on, 1 skips
     the arguments but still makes the call after, and 2 ends the visit. */
  int forced_answer;
  int nested; /* start a visit of the term from inside the callback */
};

static int record_visit(qrx_env env, qrx_term t, int preorder, void* user_data) {
  struct visit_log* log = user_data;
  char* repr = qrx_term_repr(t);
  size_t used = strlen(log->text);
  /* The string stays terminated within its 512 bytes, so used is at most 511 and the remaining
     size never falls below 1. */
  snprintf(log->text + used, sizeof log->text - used, "%s%s ", preorder ? "+" : "-",
           repr ? repr : "?");
  qrx_free(repr);
  /* The inner visit has nested set to 0, so the nesting stops after one level. Its record is
     thrown away: what counts is that it succeeds and that the outer record is not disturbed. */
  if (log->nested && preorder) {
    struct visit_log inner = {"", NULL, 0, 0};
    CHECK(qrx_visit_term(env, t, record_visit, &inner) == 0);
  }
  /* An answer is forced only on the call before the arguments; the call after answers 0 even for
     the forced term. */
  if (preorder && t == log->forced_term) return log->forced_answer;
  return 0;
}

/* Runs one visit and compares the whole record, so that order, repetition and missing calls all
   show. The visit itself must give 0 even when a callback ends it early. */
static void expect_visit(qrx_env env, qrx_term t, qrx_term forced, int answer, int nested,
                         const char* expected) {
  struct visit_log log = {"", forced, answer, nested};
  CHECK(qrx_visit_term(env, t, record_visit, &log) == 0);
  if (strcmp(log.text, expected) != 0) {
    fprintf(stderr, "visit gave \"%s\", expected \"%s\"\n", log.text, expected);
    ++failures;
  }
}

static void test_queries(void) {
  qrx_config cfg = qrx_create_config();
  qrx_env env = qrx_create_env(cfg);
  qrx_destroy_config(cfg);
  qrx_type b = qrx_get_bool_type(env), z = qrx_get_integer_type(env);
  qrx_type bv8 = qrx_get_bv_type(env, 8);
  qrx_term p = constant(env, "p", b), q = constant(env, "q", b);
  qrx_term a = constant(env, "a", z), x = constant(env, "x", z), y = constant(env, "y", z);
  qrx_type params[2] = {z, z};
  qrx_decl f = qrx_declare_function(env, "f", qrx_get_function_type(env, params, 2, z));
  qrx_term faa_args[2] = {a, a};
  /* The same constant stands in both places, so that the visits below can show a shared subterm
     being reached once. */
  qrx_term faa = qrx_make_uf(env, f, faa_args);
  qrx_term pq = qrx_make_and(env, p, q);

  /* Structure. */
  CHECK(qrx_term_arity(faa) == 2 && qrx_term_get_arg(faa, 0) == a);
  /* An index past the last argument gives NULL: 2 for the binary application, 0 for a constant. */
  CHECK(qrx_term_get_arg(faa, 2) == NULL && qrx_term_get_arg(a, 0) == NULL);
  CHECK(qrx_term_get_type(faa) == z && qrx_term_get_type(pq) == b);
  CHECK(qrx_term_id(faa) != qrx_term_id(a));

  /* Recognisers. */
  qrx_term u = constant(env, "u", bv8), w = constant(env, "w", bv8);
  qrx_term leq = qrx_make_leq(env, x, y);
  CHECK(qrx_term_is_true(env, qrx_make_true(env)) && qrx_term_is_false(env, qrx_make_false(env)));
  CHECK(qrx_term_is_and(env, pq) && !qrx_term_is_or(env, pq));
  CHECK(qrx_term_is_or(env, qrx_make_or(env, p, q)) && qrx_term_is_not(env, qrx_make_not(env, p)));
  CHECK(qrx_term_is_iff(env, qrx_make_iff(env, p, q)));
  /* An inequality is an atom although it has arguments; a conjunction is Boolean too but is not
     one. */
  CHECK(qrx_term_is_leq(env, leq) && qrx_term_is_atom(env, leq) && !qrx_term_is_atom(env, pq));
  CHECK(qrx_term_is_atom(env, p) && qrx_term_is_boolean_constant(env, p));
  /* A constant of any sort satisfies the general test, while the Boolean one also looks at the
     sort: the integer a passes the first and fails the second. */
  CHECK(!qrx_term_is_boolean_constant(env, a) && qrx_term_is_constant(env, a));
  CHECK(qrx_term_is_plus(env, qrx_make_plus(env, x, y)));
  CHECK(qrx_term_is_uf(env, faa) && !qrx_term_is_uf(env, a));
  CHECK(qrx_term_is_equal(env, qrx_make_equal(env, x, y)));
  CHECK(qrx_term_is_term_ite(env, qrx_make_term_ite(env, p, x, y)));
  CHECK(qrx_term_is_pi(env, qrx_make_pi(env)) && qrx_term_is_exp(env, qrx_make_exp(env, x)));
  CHECK(qrx_term_is_bv_plus(env, qrx_make_bv_plus(env, u, w)) == 1);
  size_t hi = 0, lo = 0, amount = 0;
  /* The bounds come back in the order in which the maker took them, high before low. */
  CHECK(qrx_term_is_bv_extract(env, qrx_make_bv_extract(env, 6, 1, u), &hi, &lo) == 1);
  CHECK(hi == 6 && lo == 1);
  CHECK(qrx_term_is_bv_zext(env, qrx_make_bv_zext(env, 3, u), &amount) == 1 && amount == 3);
  CHECK(qrx_term_is_bv_rol(env, qrx_make_bv_rol(env, 2, u), &amount) == 1 && amount == 2);
  /* u is no rotation, so the answer is 0 and amount keeps the 2 read from the rotation above: an
     output means something only after an answer of 1. */
  CHECK(qrx_term_is_bv_ror(env, u, &amount) == 0 && amount == 2);
  const char* vals[] = {"on", "off"};
  qrx_type sw = qrx_get_enum_type(env, "Switch", 2, vals);
  qrx_decl* values = NULL;
  size_t count = 0;
  CHECK(qrx_is_enum_type(env, sw, &count, &values) == 1);
  /* The type gives its values as declarations, so one has to be made into a constant before it can
     be tested as a term. */
  CHECK(values && qrx_term_is_enum_value(env, qrx_make_constant(env, values[0])));
  qrx_free(values);
  qrx_type f16 = qrx_get_fp_type(env, 5, 10);
  qrx_term fa = constant(env, "fa", f16);
  qrx_term rne = qrx_make_fp_roundingmode_nearest_even(env);
  CHECK(qrx_term_is_fp_roundingmode_nearest_even(env, rne) &&
        !qrx_term_is_fp_roundingmode_zero(env, rne));
  CHECK(qrx_term_is_fp_plus(env, qrx_make_fp_plus(env, rne, fa, fa)));
  /* The term is made under the signed name and recognised under the plain one, since both names
     stand for one conversion, as test_makers checks. */
  CHECK(qrx_term_is_fp_to_bv(env, qrx_make_fp_to_sbv(env, 8, rne, fa)));
  CHECK(qrx_term_is_fp_isnan(env, qrx_make_fp_isnan(env, fa)));
  CHECK(qrx_term_is_int_from_ubv(env, qrx_make_int_from_ubv(env, u)));

  /* Numbers. */
  mpq_t value;
  mpq_init(value);
  CHECK(qrx_term_to_number(env, qrx_make_number(env, "-7/3"), value) == 0);
  /* The sign is carried by the numerator and the denominator stays positive: -7 and 3. */
  CHECK(mpz_cmp_si(mpq_numref(value), -7) == 0 && mpz_cmp_ui(mpq_denref(value), 3) == 0);
  CHECK(qrx_term_is_number(env, qrx_make_number(env, "5")) && !qrx_term_is_number(env, a));
  CHECK(qrx_term_to_number(env, a, value) == -1);
  /* The refused conversion of a has left the number alone, so value still holds -7/3. */
  CHECK(mpz_cmp_si(mpq_numref(value), -7) == 0);
  mpq_clear(value);

  /* Visits: each distinct subterm once, the last argument first. */
  expect_visit(env, faa, NULL, 0, 0, "+(f a a) +a -a -(f a a) ");
  expect_visit(env, pq, NULL, 0, 0, "+(`and` p q) +q -q +p -p -(`and` p q) ");
  /* The same visit once more must give the same record: what a visit has marked as seen may not
     carry over to the next. */
  expect_visit(env, pq, NULL, 0, 0, "+(`and` p q) +q -q +p -p -(`and` p q) ");
  /* Answer 1 on the conjunction leaves out p and q, yet its own call after is still made. */
  expect_visit(env, pq, pq, 1, 0, "+(`and` p q) -(`and` p q) ");
  expect_visit(env, pq, pq, 2, 0, "+(`and` p q) ");
  /* Ending the visit at q also drops what was pending: p is never reached, and neither q nor the
     conjunction gets its call after. */
  expect_visit(env, pq, q, 2, 0, "+(`and` p q) +q ");
  /* An inner visit started from each call before leaves the outer record identical to that of the
     plain visit. */
  expect_visit(env, pq, NULL, 0, 1, "+(`and` p q) +q -q +p -p -(`and` p q) ");

  /* Substitution, all at once; the later pair of a term wins. */
  qrx_term fxy_args[2] = {x, y}, fyx_args[2] = {y, x};
  qrx_term fxy = qrx_make_uf(env, f, fxy_args);
  /* The pairs are x to a, y to x and x to y, and the last replaces the first. Done at once they
     turn f(x, y) into f(y, x); done one after another, x to y and then y to x would give f(x, x). */
  qrx_term from[3] = {x, y, x}, to[3] = {a, x, y};
  CHECK(qrx_apply_substitution(env, fxy, 3, from, to) == qrx_make_uf(env, f, fyx_args));
  /* Without pairs both arrays may be NULL, and the term comes back as the same handle. */
  CHECK(qrx_apply_substitution(env, fxy, 0, NULL, NULL) == fxy);
  /* p is Boolean and the term it would replace, x, is an integer; the pair must be refused, or the
     result would be ill-typed. */
  qrx_term wrong[1] = {p};
  CHECK(qrx_apply_substitution(env, fxy, 1, from, wrong) == QRX_ERROR_TERM);
  CHECK(strcmp(qrx_last_error_message(env), "substitution between terms of incompatible types") ==
        0);
  qrx_destroy_env(env);
}

/* Answers 1, which asks the solver to stop, and counts its calls through user_data, which must
   therefore point to an int. */
static int stop_now(void* user_data) {
  ++*(int*)user_data;
  return 1;
}

/* Collection keeps what is listed and what the assertions reach; the
 * termination test can be set and turned off again. */
static void test_gc_and_termination(void) {
  qrx_config cfg = qrx_create_config();
  qrx_env env = qrx_create_env(cfg);
  qrx_destroy_config(cfg);
  qrx_type z = qrx_get_integer_type(env);
  qrx_term x = constant(env, "x", z), y = constant(env, "y", z);
  qrx_term kept = qrx_make_leq(env, x, y);
  qrx_term tokeep[1] = {kept};
  /* The listed term is kept together with its arguments, which are parts of it; the check below
     relies on both. */
  if (qrx_gc_env(env, tokeep, 1) != 0) {
    fprintf(stderr, "qrx_gc_env failed: %s\n", qrx_last_error_message(env));
    ++failures;
  }
  char* repr = qrx_term_repr(kept);
  CHECK(repr != NULL);
  qrx_free(repr);
  /* Building the inequality again from its own arguments gives the old handle, so the collection
     kept the arguments as well as the entry by which equal terms are found. */
  CHECK(qrx_make_leq(env, qrx_term_get_arg(kept, 0), qrx_term_get_arg(kept, 1)) == kept);
  /* With nothing kept, only the environment's own terms remain. */
  CHECK(qrx_gc_env(env, NULL, 0) == 0);
  /* From here on x, y and kept may no longer be used, since the collection above listed nothing
     and nothing is asserted. The environment itself goes on making terms. */
  CHECK(qrx_make_true(env) != QRX_ERROR_TERM);
  int calls = 0;
  /* The solver is given the address of a local variable, so the test has to be turned off before
     this function returns or the environment destroyed by then; both are done below. */
  CHECK(qrx_set_termination_test(env, stop_now, &calls) == 0);
  CHECK(qrx_set_termination_test(env, NULL, NULL) == 0);
  qrx_destroy_env(env);
}

/* Solving through C: an unsatisfiable pair of bounds, a reset, a
 * satisfiable bound with its model, backtrack points and model handles. */
static void test_solving(void) {
  /* Model generation is an option of the configuration and has to be set before the environment is
     made from it. */
  qrx_config cfg = qrx_create_config();
  CHECK(qrx_set_option(cfg, "model_generation", "true") == 0);
  qrx_env env = qrx_create_env(cfg);
  qrx_destroy_config(cfg);
  qrx_term x = constant(env, "x", qrx_get_integer_type(env));
  qrx_term one = qrx_make_int_number(env, 1), zero = qrx_make_int_number(env, 0);
  CHECK(qrx_assert_formula(env, qrx_make_leq(env, one, x)) == 0);
  /* Together with the bound before it this asks for 1 <= x <= 0, which no integer meets. */
  CHECK(qrx_assert_formula(env, qrx_make_leq(env, x, zero)) == 0);
  CHECK(qrx_solve(env) == QRX_UNSAT);
  /* After an unsatisfiable check there is no model, and both ways to one are refused: the value
     gives the error term, the handle NULL. */
  CHECK(qrx_get_model_value(env, x) == QRX_ERROR_TERM);
  CHECK(qrx_get_model(env) == NULL);
  CHECK(strcmp(qrx_last_error_message(env), "no model available") == 0);

  /* The reset removes the assertions but not the terms: x, one and zero are used again below. */
  CHECK(qrx_reset_env(env) == 0);
  CHECK(qrx_assert_formula(env, qrx_make_leq(env, one, x)) == 0);
  size_t count = 0;
  /* The array is the caller's to free, while the terms in it are not. */
  qrx_term* asserted = qrx_get_asserted_formulas(env, &count);
  CHECK(asserted != NULL && count == 1);
  qrx_free(asserted);
  CHECK(qrx_solve(env) == QRX_SAT);
  qrx_term value = qrx_get_model_value(env, x);
  mpq_t q;
  mpq_init(q);
  /* The solver may choose any value from 1 upwards, so the test asks for at least 1 and not for
     one certain number. */
  CHECK(value != NULL && qrx_term_to_number(env, value, q) == 0 && mpq_cmp_si(q, 1, 1) >= 0);

  /* A model handle outlives the next check; two references, two releases. */
  qrx_model m = qrx_get_model(env);
  qrx_model again = qrx_get_model(env);
  CHECK(m != NULL && m == again);
  /* This gives back one of the two references. The model must stay usable through m, which the
     next line relies on. */
  qrx_destroy_model(again);
  CHECK(qrx_model_eval(m, x) == value);
  int pairs = 0;
  qrx_model_iterator it = qrx_model_create_iterator(m);
  CHECK(it != QRX_ERROR_MODEL_ITERATOR);
  /* The iterator is tested in the condition because a failed creation would leave nothing to ask.
     At least the pair for x is expected, and it must agree with the value read from the
     environment. */
  while (it && qrx_model_iterator_has_next(it)) {
    qrx_term t = NULL, v = NULL;
    CHECK(qrx_model_iterator_next(it, &t, &v) == 0 && t != NULL && v != NULL);
    if (t == x) CHECK(v == value);
    ++pairs;
  }
  /* One variable serves for both outputs and starts as a known term; a call past the last pair
     must answer -1 and write neither. */
  qrx_term untouched = one;
  CHECK(it && qrx_model_iterator_next(it, &untouched, &untouched) == -1 && untouched == one);
  qrx_destroy_model_iterator(it);
  CHECK(pairs >= 1);
  /* An iterator can also be made from the environment directly, without holding a model handle. */
  it = qrx_create_model_iterator(env);
  CHECK(it != NULL && qrx_model_iterator_has_next(it));
  qrx_destroy_model_iterator(it);
  qrx_destroy_model_iterator(NULL);

  /* Backtrack points: x <= 0 under one, then gone with it. */
  CHECK(qrx_num_backtrack_points(env) == 0);
  CHECK(qrx_push_backtrack_point(env) == 0 && qrx_num_backtrack_points(env) == 1);
  CHECK(qrx_assert_formula(env, qrx_make_leq(env, x, zero)) == 0);
  CHECK(qrx_solve(env) == QRX_UNSAT);
  /* The last check was unsatisfiable, so the environment has no model now, yet the handle still
     gives the value from the earlier check. */
  CHECK(qrx_model_eval(m, x) == value);
  CHECK(qrx_pop_backtrack_point(env) == 0 && qrx_num_backtrack_points(env) == 0);
  /* Removing the point took x <= 0 away with it; 1 <= x alone is satisfiable again. */
  CHECK(qrx_solve(env) == QRX_SAT);
  qrx_destroy_model(m);
  /* With no point left, the pop is refused and does not merely do nothing. */
  CHECK(qrx_pop_backtrack_point(env) == -1);
  CHECK(strcmp(qrx_last_error_message(env), "no backtrack points to pop") == 0);

  /* Preferred atoms must be Boolean constants. */
  qrx_term p = constant(env, "p", qrx_get_bool_type(env));
  CHECK(qrx_add_preferred_for_branching(env, p, 0) == 0);
  CHECK(qrx_add_preferred_for_branching(env, p, 2) == 0);
  /* x is a constant but an integer one, so it is refused where p was accepted. */
  CHECK(qrx_add_preferred_for_branching(env, x, 1) == -1);
  CHECK(qrx_clear_preferred_for_branching(env) == 0);
  mpq_clear(q);
  qrx_destroy_env(env);

  /* Without model generation there is no model value. */
  cfg = qrx_create_config();
  env = qrx_create_env(cfg);
  qrx_destroy_config(cfg);
  /* The old x went with its environment, so the constant is made anew in this one. */
  x = constant(env, "x", qrx_get_integer_type(env));
  CHECK(qrx_assert_formula(env, qrx_make_leq(env, qrx_make_int_number(env, 1), x)) == 0);
  CHECK(qrx_solve(env) == QRX_SAT);
  CHECK(qrx_get_model_value(env, x) == QRX_ERROR_TERM);
  /* The check was satisfiable, so the reason differs from "no model available" above: here the
     option was never set. */
  CHECK(strcmp(qrx_last_error_message(env), "model generation not enabled") == 0);
  qrx_destroy_env(env);
}

/* Needs no counter and does not touch user_data, so it can be installed with NULL, which stop_now
   would dereference. */
static int stop_at_once(void* user_data) {
  (void)user_data;
  return 1;
}

/* A termination function answering 1 makes the check give -1. */
static void test_termination(void) {
  qrx_config cfg = qrx_create_config();
  qrx_env env = qrx_create_env(cfg);
  qrx_destroy_config(cfg);
  qrx_term x = constant(env, "x", qrx_get_integer_type(env));
  qrx_term y = constant(env, "y", qrx_get_integer_type(env));
  /* One of x <= y and y <= x holds for any two integers, so the formula is satisfiable and the -1
     below can come only from the termination function. */
  CHECK(qrx_assert_formula(
            env, qrx_make_or(env, qrx_make_leq(env, x, y), qrx_make_leq(env, y, x))) == 0);
  CHECK(qrx_set_termination_test(env, stop_at_once, NULL) == 0);
  CHECK(qrx_solve(env) == -1);
  CHECK(strcmp(qrx_last_error_message(env), "user-requested termination") == 0);
  CHECK(qrx_set_termination_test(env, NULL, NULL) == 0);
  /* A stopped check does no lasting harm: once the function is removed, the same environment
     decides the same assertion. */
  CHECK(qrx_solve(env) == QRX_SAT);
  qrx_destroy_env(env);
}

/* Assumptions {p, not q} on p -> q: unsatisfiable, and both come back with
 * the caller's signs; a connective is taken and comes back as given; a
 * non-Boolean term is refused; the unsat core and the stored theory
 * lemmas. */
static void test_assumptions_and_cores(void) {
  qrx_config cfg = qrx_create_config();
  /* Both options are needed before the environment exists: the first for the core, the second for
     the theory lemmas read near the end of this part. */
  CHECK(qrx_set_option(cfg, "unsat_core_generation", "1") == 0);
  CHECK(qrx_set_option(cfg, "dpll.store_tlemmas", "true") == 0);
  qrx_env env = qrx_create_env(cfg);
  qrx_destroy_config(cfg);
  qrx_type b = qrx_get_bool_type(env);
  qrx_term p = constant(env, "p", b), q = constant(env, "q", b);
  qrx_term not_q = qrx_make_not(env, q);
  CHECK(qrx_assert_formula(env, qrx_make_or(env, qrx_make_not(env, p), q)) == 0);
  qrx_term assumed[2] = {p, not_q};
  CHECK(qrx_solve_with_assumptions(env, assumed, 2) == QRX_UNSAT);
  size_t count = 0;
  qrx_term* failed = qrx_get_unsat_assumptions(env, &count);
  CHECK(failed != NULL && count == 2);
  /* The failed assumptions may come in any order, so they are counted by handle. Two entries with
     one hit each leave no room for a duplicate or for a rewritten literal. */
  int saw_p = 0, saw_not_q = 0;
  for (size_t i = 0; failed && i < count; ++i) {
    saw_p += failed[i] == p;
    saw_not_q += failed[i] == not_q;
  }
  CHECK(saw_p == 1 && saw_not_q == 1);
  qrx_free(failed);
  /* Without the assumptions the assertion is satisfiable again. */
  CHECK(qrx_solve(env) == QRX_SAT);
  qrx_term conj[1] = {qrx_make_and(env, p, q)};
  CHECK(qrx_solve_with_assumptions(env, conj, 1) == QRX_SAT);
  /* The conjunction of p and not q already contradicts p -> q by itself, so q need not be
     reported; hence at least one failed assumption is asked for, and the conjunction must be the
     first. */
  qrx_term against[2] = {qrx_make_and(env, p, not_q), q};
  CHECK(qrx_solve_with_assumptions(env, against, 2) == QRX_UNSAT);
  failed = qrx_get_unsat_assumptions(env, &count);
  CHECK(failed != NULL && count >= 1 && failed[0] == against[0]);
  qrx_free(failed);
  qrx_term number[1] = {qrx_make_int_number(env, 1)};
  /* An assumption has to be Boolean. The integer 1 gives -1, the value of a failed call, and not
     an answer about satisfiability. */
  CHECK(qrx_solve_with_assumptions(env, number, 1) == -1);
  CHECK(strcmp(qrx_last_error_message(env), "assumptions can only be Boolean terms") == 0);

  /* x <= 0, x >= 1 and an unrelated r: the core leaves r out. */
  qrx_type z = qrx_get_integer_type(env);
  qrx_term x = constant(env, "x", z);
  qrx_term r = constant(env, "r", b);
  /* Clearing p -> q leaves the core below to be drawn from the three new assertions alone. */
  CHECK(qrx_reset_env(env) == 0);
  qrx_term low = qrx_make_leq(env, x, qrx_make_int_number(env, 0));
  qrx_term high = qrx_make_leq(env, qrx_make_int_number(env, 1), x);
  CHECK(qrx_assert_formula(env, low) == 0);
  /* r stands between the two bounds and has nothing to do with x, so a core of exactly two
     formulas must have left it out. */
  CHECK(qrx_assert_formula(env, r) == 0);
  CHECK(qrx_assert_formula(env, high) == 0);
  CHECK(qrx_solve(env) == QRX_UNSAT);
  qrx_term* core = qrx_get_unsat_core(env, &count);
  CHECK(core != NULL && count == 2);
  for (size_t i = 0; core && i < count; ++i)
    CHECK(core[i] == low || core[i] == high);
  qrx_free(core);
  qrx_term* lemmas = qrx_get_theory_lemmas(env, &count);
  /* Just the array is asked for, without a claim about how many lemmas the search has stored. */
  CHECK(lemmas != NULL);
  qrx_free(lemmas);
  qrx_destroy_env(env);

  /* Without core generation the core is refused. */
  cfg = qrx_create_config();
  env = qrx_create_env(cfg);
  qrx_destroy_config(cfg);
  /* False is unsatisfiable without any theory or search, which is enough to reach the refusal of
     the core. */
  CHECK(qrx_assert_formula(env, qrx_make_false(env)) == 0);
  CHECK(qrx_solve(env) == QRX_UNSAT);
  CHECK(qrx_get_unsat_core(env, &count) == NULL);
  CHECK(strcmp(qrx_last_error_message(env), "unsat core generation not enabled") == 0);
  qrx_destroy_env(env);
}

struct enumeration {
  int models;
  /* Counting starts before the comparison, so models is at least 1 whenever it is compared and 0
     can never match. */
  int stop_after; /* answer 0 on this model (0: never) */
  int pairs;      /* pairs read through the diversification iterator */
};

/* The array holds size terms and a null one after them, which is read here at index size. The
   answer turns to 0 on the model numbered stop_after, and that ends the enumeration. */
static int count_model(qrx_term* model, int size, void* user_data) {
  struct enumeration* e = user_data;
  CHECK(model[size] == NULL);
  ++e->models;
  return e->models != e->stop_after;
}

/* Reads the iterator to its end and does not destroy it. As in count_model, the answer is 0 on the
   model numbered stop_after. */
static int count_diversified(qrx_model_iterator it, void* user_data) {
  struct enumeration* e = user_data;
  ++e->models;
  while (qrx_model_iterator_has_next(it)) {
    qrx_term t, v;
    CHECK(qrx_model_iterator_next(it, &t, &v) == 0);
    ++e->pairs;
  }
  return e->models != e->stop_after;
}

/* All-SAT over p, q on (p or q) finds three models; a callback answering 0
 * stops it with -1; diversification over p finds both values and leaves a
 * blocking clause per model asserted. */
static void test_enumeration(void) {
  qrx_config cfg = qrx_create_config();
  CHECK(qrx_set_option(cfg, "model_generation", "true") == 0);
  CHECK(qrx_set_option(cfg, "preprocessor.toplevel_propagation", "false") == 0);
  qrx_env env = qrx_create_env(cfg);
  qrx_destroy_config(cfg);
  qrx_type b = qrx_get_bool_type(env);
  qrx_term p = constant(env, "p", b), q = constant(env, "q", b);
  qrx_term important[2] = {p, q};
  /* The same enumeration goes through both entry points, each between a push and a pop, so that
     neither sees the assertions of the other. */
  for (int ext = 0; ext < 2; ++ext) {
    CHECK(qrx_push_backtrack_point(env) == 0);
    CHECK(qrx_assert_formula(env, qrx_make_or(env, p, q)) == 0);
    struct enumeration e = {0, 0, 0};
    int n = ext ? qrx_all_sat_ext(env, important, 2, -1, count_model, &e)
                : qrx_all_sat(env, important, 2, count_model, &e);
    /* Of the four assignments to p and q only the one with both false breaks the disjunction,
       which leaves three. The callback's own count must agree with the result. */
    CHECK(n == 3 && e.models == 3);
    CHECK(qrx_pop_backtrack_point(env) == 0);
  }
  CHECK(qrx_push_backtrack_point(env) == 0);
  CHECK(qrx_assert_formula(env, qrx_make_or(env, p, q)) == 0);
  /* Stopping at the second of three models ends the enumeration early, so the result is -1 and not
     the number seen so far. */
  struct enumeration stopped = {0, 2, 0};
  CHECK(qrx_all_sat(env, important, 2, count_model, &stopped) == -1);
  CHECK(stopped.models == 2);
  CHECK(strcmp(qrx_last_error_message(env), "AllSat hook returned false, aborting") == 0);
  CHECK(qrx_pop_backtrack_point(env) == 0);

  qrx_term diversifiers[1] = {p};
  CHECK(qrx_push_backtrack_point(env) == 0);
  CHECK(qrx_assert_formula(env, qrx_make_or(env, p, q)) == 0);
  struct enumeration d = {0, 0, 0};
  /* Only p is varied: p true and p false can each be extended to satisfy the disjunction, so two
     models come back, where enumerating over p and q gave three. */
  CHECK(qrx_solve_diversify(env, diversifiers, 1, count_diversified, &d) == 2);
  CHECK(d.models == 2 && d.pairs > 0);
  size_t count = 0;
  qrx_term* asserted = qrx_get_asserted_formulas(env, &count);
  /* The three are the asserted disjunction and one blocking clause for each of the two models. */
  CHECK(asserted != NULL && count == 3);
  /* The first blocking clause excludes the value of p found first, and the solver is free to start
     with either, so both p and its negation are accepted. */
  if (asserted && count == 3) CHECK(asserted[1] == qrx_make_not(env, p) || asserted[1] == p);
  qrx_free(asserted);
  CHECK(qrx_pop_backtrack_point(env) == 0);
  qrx_destroy_env(env);

  /* Without model generation there is no diversification. */
  cfg = qrx_create_config();
  env = qrx_create_env(cfg);
  qrx_destroy_config(cfg);
  struct enumeration none = {0, 0, 0};
  CHECK(qrx_solve_diversify(env, NULL, 0, count_diversified, &none) == -1);
  CHECK(strcmp(qrx_last_error_message(env),
               "model generation must be enabled for diversification") == 0);
  qrx_destroy_env(env);
}

/* A fresh environment's statistics: the thirteen search figures at 0, then
 * the theories' groups. */
static void test_search_stats(void) {
  /* The order matters here: the text is compared line by line from its start. */
  static const char* const names[] = {
      ":cnf-variables",
      ":cnf-literals",
      ":cnf-clauses",
      ":sat-checks",
      ":sat-restarts",
      ":sat-decisions",
      ":sat-random-decisions",
      ":sat-propagations",
      ":sat-theory-propagations",
      ":sat-watched-clauses-visited",
      ":sat-binary-watched-clauses-visited",
      ":sat-conflicts",
      ":sat-theory-conflicts",
  };
  qrx_config cfg = qrx_create_config();
  qrx_env env = qrx_create_env(cfg);
  qrx_destroy_config(cfg);
  char* stats = qrx_get_search_stats(env);
  CHECK(stats != NULL);
  /* Points to the start of the next line to compare and moves on by the length of each line that
     matched. */
  const char* line = stats;
  for (size_t i = 0; stats && i < sizeof names / sizeof names[0]; ++i) {
    char expected[64];
    /* The longest name has 35 characters, so with the figure, the newline and the terminator it
       stays well within the 64 bytes. The newline is part of the comparison and keeps a figure
       such as 01 from passing. */
    snprintf(expected, sizeof expected, "%s 0\n", names[i]);
    if (strncmp(line, expected, strlen(expected)) != 0) {
      fprintf(stderr, "statistics line %zu: %.40s\n", i, line);
      ++failures;
      /* After a mismatch the position no longer falls on the start of a known line, so further
         comparisons would report nothing useful. */
      break;
    }
    line += strlen(expected);
  }
  /* The theories' figures are searched for anywhere in the text, as their place is not fixed by
     this test. */
  CHECK(stats && strstr(stats, ":theory-necessary-interface-equalities 0\n") != NULL);
  CHECK(stats && strstr(stats, ":euf-total-calls 0\n") != NULL);
  qrx_free(stats);
  qrx_destroy_env(env);
}

/* Outside core extractors: one keeping every group, one answering an empty
 * core, one claiming more groups than there are clauses. */
static int keep_all_groups(int* clauses, int* groups, int* count, void* user_data) {
  (void)clauses;
  /* Counts the distinct groups written so far. They go to the front of the same array; kept never
     passes i, so no entry is overwritten before it has been read. */
  int kept = 0;
  for (int i = 0; i < *count; ++i) {
    /* Group 0 is treated as already seen and is not reported. With groups 1, 0, 1, 2 the array
       starts with 1, 2 and the count becomes 2. */
    int seen = groups[i] == 0;
    for (int j = 0; j < kept && !seen; ++j)
      seen = groups[j] == groups[i];
    if (!seen) groups[kept++] = groups[i];
  }
  *count = kept;
  /* Shows the caller that the extractor ran; user_data must point to an int. */
  ++*(int*)user_data;
  return 0;
}

/* A count of 0 with a return of 0 is a valid answer: the extractor succeeded and names no group. */
static int empty_core(int* clauses, int* groups, int* count, void* user_data) {
  (void)clauses, (void)groups, (void)user_data;
  *count = 0;
  return 0;
}

/* Reports success but raises the count past the number of clauses it was given, so the solver has
   to notice the impossible count without trusting the return value. */
static int too_many(int* clauses, int* groups, int* count, void* user_data) {
  (void)clauses, (void)groups, (void)user_data;
  *count += 5;
  return 0;
}

static void test_external_cores(void) {
  static const qrx_unsat_core_extractor extractors[] = {keep_all_groups, empty_core, too_many};
  /* Matched by position with the extractors: a core of two formulas, a core of none, and -1 for a
     refusal. */
  static const int expected[] = {2, 0, -1};
  for (size_t k = 0; k < 3; ++k) {
    qrx_config cfg = qrx_create_config();
    CHECK(qrx_set_option(cfg, "unsat_core_generation", "2") == 0);
    qrx_env env = qrx_create_env(cfg);
    qrx_destroy_config(cfg);
    qrx_term x = constant(env, "x", qrx_get_integer_type(env));
    CHECK(qrx_assert_formula(env, qrx_make_leq(env, x, qrx_make_int_number(env, 0))) == 0);
    CHECK(qrx_assert_formula(env, qrx_make_leq(env, qrx_make_int_number(env, 1), x)) == 0);
    CHECK(qrx_solve(env) == QRX_UNSAT);
    int calls = 0;
    /* The value 99 fits none of the expected sizes, so the empty core passes only if the call has
       written 0. */
    size_t count = 99;
    qrx_term* core = qrx_get_unsat_core_ext(env, &count, extractors[k], &calls);
    if (expected[k] < 0) {
      CHECK(core == NULL);
      CHECK(strcmp(qrx_last_error_message(env),
                   "failure in computing unsat core with external extractor") == 0);
    } else {
      /* An empty core is still an array and not NULL; a null result is kept for failure. */
      CHECK(core != NULL && count == (size_t)expected[k]);
    }
    /* Null after the refused extractor, which qrx_free accepts, as test_version shows. */
    qrx_free(core);
    /* The other two extractors ignore user_data, so the count says something for the first one
       alone. */
    if (k == 0) CHECK(calls == 1);
    qrx_destroy_env(env);
  }
}

/* The outside engine decides Boolean structure and arithmetic together with
 * the solver's theories. */
static void test_external_engine(void) {
  struct tiny_sat* engine = tiny_sat_new();
  CHECK(engine != NULL);
  /* Nothing below can run without an engine, and the failure is already recorded. */
  if (!engine) return;
  qrx_config cfg = qrx_create_config();
  CHECK(qrx_set_option(cfg, "model_generation", "true") == 0);
  qrx_env env = qrx_create_env(cfg);
  qrx_destroy_config(cfg);
  /* The engine has to be set while nothing is asserted, as the second half of this test shows. */
  CHECK(qrx_set_external_dpll_engine(env, &engine->base) == 0);
  qrx_type z = qrx_get_integer_type(env), b = qrx_get_bool_type(env);
  qrx_term x = constant(env, "x", z), y = constant(env, "y", z);
  qrx_term p = constant(env, "p", b);
  qrx_term zero = qrx_make_int_number(env, 0), three = qrx_make_int_number(env, 3);
  /* p -> x <= y; not p -> y + 3 <= x; x = 0, y = 0. */
  CHECK(qrx_assert_formula(env, qrx_make_or(env, qrx_make_not(env, p), qrx_make_leq(env, x, y))) ==
        0);
  CHECK(qrx_assert_formula(
            env, qrx_make_or(env, p, qrx_make_leq(env, qrx_make_plus(env, y, three), x))) == 0);
  CHECK(qrx_assert_formula(env, qrx_make_equal(env, x, zero)) == 0);
  CHECK(qrx_push_backtrack_point(env) == 0);
  CHECK(qrx_assert_formula(env, qrx_make_equal(env, y, zero)) == 0);
  /* With x = 0 and y = 0, p false would need 0 + 3 <= 0, so p must be true, and p true asks for 0
     <= 0, which holds. The value of p is thus forced and can be checked exactly. */
  CHECK(qrx_solve(env) == QRX_SAT);
  CHECK(qrx_get_model_value(env, p) == qrx_make_true(env));
  /* With y = 1 instead, p and x <= y still hold; with y = -1, nothing does. */
  CHECK(qrx_pop_backtrack_point(env) == 0);
  CHECK(qrx_push_backtrack_point(env) == 0);
  /* Now neither value of p works: p true needs 0 <= -1, and p false needs -1 + 3 <= 0. */
  CHECK(qrx_assert_formula(env, qrx_make_equal(env, y, qrx_make_int_number(env, -1))) == 0);
  CHECK(qrx_solve(env) == QRX_UNSAT);
  CHECK(qrx_pop_backtrack_point(env) == 0);
  /* With the point removed y is free again, so p true and y = 0 would do. The engine must have let
     go of what it learnt under the removed assertion. */
  CHECK(qrx_solve(env) == QRX_SAT);
  CHECK(!engine->overflow);
  /* The environment was given a pointer into the engine, so it is destroyed first. The engine
     stays the caller's and is freed separately. */
  qrx_destroy_env(env);
  free(engine);

  /* An engine is refused once something is asserted. */
  cfg = qrx_create_config();
  env = qrx_create_env(cfg);
  qrx_destroy_config(cfg);
  engine = tiny_sat_new();
  /* True changes nothing logically, but it counts as an assertion and is enough for the refusal. */
  CHECK(qrx_assert_formula(env, qrx_make_true(env)) == 0);
  CHECK(engine && qrx_set_external_dpll_engine(env, &engine->base) == -1);
  CHECK(strcmp(qrx_last_error_message(env),
               "can't set external solver, assertion stack is not empty") == 0);
  qrx_destroy_env(env);
  /* A refused engine was not taken over, so it is freed here; free also accepts NULL if the
     allocation failed. */
  free(engine);
  int* out = NULL;
  /* The calls an engine makes back into the solver answer a null callback handle with -1. */
  CHECK(qrx_dpll_callback_ask_theory_reason(NULL, 1, NULL) == -1);
  CHECK(qrx_dpll_callback_model_found(NULL, NULL, &out) == -1);
}

/* The consistency checker over x <= 0 and x >= 1: the blame falls on the
 * oldest assumption no successful check covered. */
static void test_consistency_checker(void) {
  qrx_config cfg = qrx_create_config();
  qrx_env env = qrx_create_env(cfg);
  qrx_destroy_config(cfg);
  qrx_term x = constant(env, "x", qrx_get_integer_type(env));
  qrx_term low = qrx_make_leq(env, x, qrx_make_int_number(env, 0));
  qrx_term high = qrx_make_leq(env, qrx_make_int_number(env, 1), x);
  qrx_term p = constant(env, "p", qrx_get_bool_type(env));
  /* The rounds differ in one step: the second checks after assuming x <= 0 and before assuming x
     >= 1. A new checker in each round keeps the first from influencing the second. */
  for (int checked_first = 0; checked_first < 2; ++checked_first) {
    qrx_tcc_env tcc = qrx_create_tcc_env(env);
    CHECK(tcc != NULL);
    /* Both constraints are made known to the checker before any of them is assumed. */
    CHECK(qrx_tcc_add_constraint(tcc, low) == 0 && qrx_tcc_add_constraint(tcc, high) == 0);
    CHECK(qrx_tcc_assume(tcc, low, 1) == 0);
    /* p takes no part in the conflict, so it serves as a marker: a check that finds no conflict
       must leave it in place. */
    qrx_term blamed = p;
    if (checked_first) CHECK(qrx_tcc_check(tcc, 0, &blamed) == 1 && blamed == p);
    CHECK(qrx_tcc_assume(tcc, high, 1) == 0);
    CHECK(qrx_tcc_check(tcc, 0, &blamed) == 0);
    /* Without the check in between, x <= 0 is the oldest uncovered assumption and gets the blame.
       Once a successful check has covered it, the blame moves to x >= 1. */
    CHECK(blamed == (checked_first ? high : low));
    blamed = p;
    /* The full solve promises less than the check: either of the two conflicting assumptions may
       be named. Resetting blamed first shows that the call really wrote one. */
    CHECK(qrx_tcc_solve(tcc, &blamed) == 0 && (blamed == low || blamed == high));
    /* Undoing x >= 1 makes it consistent again; the value of x <= 0 reads. */
    CHECK(qrx_tcc_undo(tcc, high) == 0);
    CHECK(qrx_tcc_check(tcc, 0, &blamed) == 1);
    CHECK(qrx_tcc_get_value(tcc, low) == 1);
    /* The value of a negated atom is read from the atom itself, so it is the opposite of the 1 on
       the line above. */
    CHECK(qrx_tcc_get_value(tcc, qrx_make_not(env, low)) == 0);
    /* An atom without a variable is registered when assumed. */
    CHECK(qrx_tcc_get_value(tcc, p) == -1);
    /* Assuming the negation registers p without an earlier qrx_tcc_add_constraint, and its value,
       -1 before, can then be read as 0. */
    CHECK(qrx_tcc_assume(tcc, qrx_make_not(env, p), 1) == 0);
    CHECK(qrx_tcc_solve(tcc, &blamed) == 1);
    CHECK(qrx_tcc_get_value(tcc, p) == 0);
    CHECK(qrx_tcc_undo_all(tcc) == 0);
    qrx_destroy_tcc_env(tcc);
  }
  /* A background formula. */
  qrx_tcc_env tcc = qrx_create_tcc_env(env);
  /* The formula says p -> x >= 1. Assuming p and x <= 0 is contradictory only through it, so the
     conflict below shows that qrx_tcc_solve takes the formula into account. */
  CHECK(qrx_tcc_assert_formula(tcc, qrx_make_or(env, qrx_make_not(env, p), high)) == 0);
  CHECK(qrx_tcc_add_constraint(tcc, low) == 0);
  CHECK(qrx_tcc_assume(tcc, p, 1) == 0 && qrx_tcc_assume(tcc, low, 1) == 0);
  qrx_term blamed = NULL;
  CHECK(qrx_tcc_solve(tcc, &blamed) == 0);
  /* Without x <= 0 the rest, p and x >= 1, is consistent. */
  CHECK(qrx_tcc_undo(tcc, low) == 0 && qrx_tcc_solve(tcc, &blamed) == 1);
  qrx_destroy_tcc_env(tcc);
  qrx_destroy_tcc_env(NULL);
  qrx_destroy_env(env);
}

/* Whether the text of t names `name`. */
static int mentions(qrx_term t, const char* name) {
  /* The search is for a piece of the text, so the name must not occur inside another symbol of the
     same term. */
  char* repr = qrx_term_repr(t);
  int found = repr != NULL && strstr(repr, name) != NULL;
  qrx_free(repr);
  return found;
}

/* Simplification protects the listed terms; without a list it only
 * normalises. Nothing is asserted. */
static void test_simplify(void) {
  qrx_config cfg = qrx_create_config();
  qrx_env env = qrx_create_env(cfg);
  qrx_destroy_config(cfg);
  qrx_type z = qrx_get_integer_type(env);
  qrx_term p = constant(env, "pflag", qrx_get_bool_type(env));
  qrx_term x = constant(env, "xdef", z), y = constant(env, "ykept", z);
  qrx_term f = qrx_make_and(
      env, p,
      qrx_make_and(env, qrx_make_equal(env, x, qrx_make_int_number(env, 3)),
                   qrx_make_equal(env, y, qrx_make_plus(env, x, qrx_make_int_number(env, 1)))));
  /* y is protected while x is not, and x = 3 defines it. It can be replaced in y = x + 1, which
     leaves a condition on y alone, so the name of x disappears and that of y stays. */
  qrx_term keep[1] = {y};
  qrx_term s = qrx_simplify(env, f, keep, 1);
  CHECK(s != QRX_ERROR_TERM && !mentions(s, "xdef") && mentions(s, "ykept"));
  /* A null list: normalisation only, and x stays. */
  qrx_term n = qrx_simplify(env, f, NULL, 0);
  CHECK(n != QRX_ERROR_TERM && mentions(n, "xdef"));
  /* Starts at 1 so that the 0 expected below must come from the call; an empty list is still a
     non-null array. */
  size_t count = 1;
  qrx_term* asserted = qrx_get_asserted_formulas(env, &count);
  CHECK(asserted != NULL && count == 0);
  qrx_free(asserted);
  qrx_destroy_env(env);
}

/* Counts the nodes under p and checks that children come first. */
static int walk_proof(qrx_proof p, int depth) {
  /* Bounds the recursion: a node deeper than 10000 counts as 0 and is not followed. */
  if (depth > 10000) return 0;
  /* A term inside a proof is a leaf: it has no name and no children, and its contents are read
     with qrx_proof_get_term. Other nodes have a name. */
  if (qrx_proof_is_term(p)) {
    CHECK(qrx_proof_get_term(p) != QRX_ERROR_TERM && qrx_proof_get_arity(p) == 0);
    CHECK(qrx_proof_get_name(p) == NULL);
    return 1;
  }
  CHECK(qrx_proof_get_name(p) != NULL);
  /* Starts with the node itself. A child shared by several parents is walked and counted once for
     each way to it, so the result is not the number of distinct nodes. */
  int n = 1;
  for (int i = 0; i < qrx_proof_get_arity(p); ++i) {
    qrx_proof c = qrx_proof_get_child(p, i);
    /* Ids grow from the children to the parent, so a proof can be written out in the order of its
       ids without naming a step before it is defined. */
    CHECK(c != NULL && qrx_proof_id(c) < qrx_proof_id(p));
    if (c) n += walk_proof(c, depth + 1);
  }
  /* The indices just outside the range, arity and -1, both give NULL. */
  CHECK(qrx_proof_get_child(p, qrx_proof_get_arity(p)) == NULL);
  CHECK(qrx_proof_get_child(p, -1) == NULL);
  return n;
}

/* Interpolation groups and interpolants, and the refutation's export. */
static void test_interpolation_and_proofs(void) {
  qrx_config cfg = qrx_create_config();
  CHECK(qrx_set_option(cfg, "interpolation", "true") == 0);
  qrx_env env = qrx_create_env(cfg);
  qrx_destroy_config(cfg);
  qrx_term a = constant(env, "a", qrx_get_bool_type(env));
  qrx_term b = constant(env, "b", qrx_get_bool_type(env));
  CHECK(qrx_assert_formula(env, a) == -1); /* no group yet */
  int g0 = qrx_create_itp_group(env), g1 = qrx_create_itp_group(env);
  /* Groups are numbered one after another, so the 5 tried on the next line was never handed out. */
  CHECK(g0 >= 0 && g1 == g0 + 1);
  CHECK(qrx_set_itp_group(env, 5) == -1);
  CHECK(strcmp(qrx_last_error_message(env), "Invalid interpolation group") == 0);
  /* The listed groups form the first side of the interpolation problem; the remaining ones form
     the second. */
  int groups[1] = {g0};
  /* Interpolants come from a refutation, so the request is refused as long as no check has
     answered unsatisfiable. */
  CHECK(qrx_get_interpolant(env, groups, 1) == QRX_ERROR_TERM);
  CHECK(strcmp(qrx_last_error_message(env), "the environment status is not UNSAT") == 0);
  /* The group set here applies to the assertions that follow, until another is set. It must come
     before qrx_assert_formula. */
  CHECK(qrx_set_itp_group(env, g0) == 0);
  CHECK(qrx_assert_formula(env, qrx_make_and(env, a, qrx_make_or(env, a, b))) == 0);
  CHECK(qrx_set_itp_group(env, g1) == 0);
  CHECK(qrx_assert_formula(env, qrx_make_or(env, qrx_make_not(env, a), qrx_make_false(env))) == 0);
  CHECK(qrx_solve(env) == QRX_UNSAT);
  /* The first side is a and (a or b), the second amounts to not a. The interpolant a follows from
     the first, contradicts the second and leaves out b, which the second does not mention. */
  CHECK(qrx_get_interpolant(env, groups, 1) == a);
  /* With the sides exchanged, the interpolant has to follow from not a and contradict a, which not
     a does. */
  groups[0] = g1;
  CHECK(qrx_get_interpolant(env, groups, 1) == qrx_make_not(env, a));
  /* An empty first side can imply nothing but true; with a count of 0 the array may be NULL. */
  CHECK(qrx_get_interpolant(env, NULL, 0) == qrx_make_true(env));

  qrx_proof_manager pm = qrx_get_proof_manager(env);
  CHECK(pm != NULL);
  if (pm) {
    qrx_proof root = qrx_get_proof(pm);
    CHECK(root != NULL && !qrx_proof_is_term(root));
    /* A refutation has at least a step and something it rests on, so a walk that counts a single
       node would mean an empty export. */
    if (root) CHECK(walk_proof(root, 0) > 1);
    /* The nodes are read through the manager, so it is released after the walk. */
    qrx_destroy_proof_manager(pm);
  }
  qrx_destroy_proof_manager(NULL);
  qrx_destroy_env(env);

  /* Without interpolation or proofs. */
  cfg = qrx_create_config();
  env = qrx_create_env(cfg);
  qrx_destroy_config(cfg);
  CHECK(qrx_create_itp_group(env) == -1);
  CHECK(strcmp(qrx_last_error_message(env), "Interpolation not enabled in this environment") == 0);
  CHECK(qrx_set_itp_group(env, 0) == -1);
  CHECK(qrx_get_interpolant(env, NULL, 0) == QRX_ERROR_TERM);
  qrx_term c = constant(env, "c", qrx_get_bool_type(env));
  CHECK(qrx_assert_formula(env, c) == 0);
  CHECK(qrx_assert_formula(env, qrx_make_not(env, c)) == 0);
  CHECK(qrx_solve(env) == QRX_UNSAT);
  /* The check was unsatisfiable, but neither interpolation nor proofs were switched on, so no
     refutation was kept to export. */
  CHECK(qrx_get_proof_manager(env) == NULL);
  /* No message is kept for a missing proof. */
  CHECK(strcmp(qrx_last_error_message(env), "Interpolation not enabled in this environment") == 0);
  qrx_destroy_env(env);
}

/* Named lists from C: read, written back and read again; a failed read
 * leaves a count of 0 and null arrays. */
static void test_named_lists(void) {
  qrx_config cfg = qrx_create_config();
  qrx_env env = qrx_create_env(cfg);
  qrx_destroy_config(cfg);
  size_t count = 0;
  char** names = NULL;
  qrx_term* terms = NULL;
  /* The script is read into three parallel outputs: the count, the names and the terms, both
     arrays in the order of the assertions. */
  CHECK(qrx_named_list_from_smtlib2(env,
                                    "(declare-fun p () Bool) (declare-fun q () Bool)"
                                    "(assert (! (or p q) :named both)) (assert (! p :named one))",
                                    &count, &names, &terms) == 0);
  CHECK(count == 2);
  /* The block reads names[0] and names[1], so it is skipped when the count is wrong. */
  if (count == 2) {
    CHECK(strcmp(names[0], "both") == 0 && strcmp(names[1], "one") == 0);
    /* The cast is needed because C does not convert char ** to const char ** implicitly. */
    char* script = qrx_named_list_to_smtlib2(env, count, (const char**)names, terms);
    CHECK(script != NULL);
    size_t again_count = 0;
    char** again_names = NULL;
    qrx_term* again_terms = NULL;
    /* The script is read back into the same environment, where p and q are already declared; this
       must succeed and lead to the same terms. */
    CHECK(qrx_named_list_from_smtlib2(env, script, &again_count, &again_names, &again_terms) == 0);
    CHECK(again_count == 2);
    for (size_t i = 0; i < again_count; ++i) {
      /* The script names the very terms it was written from. */
      size_t j = strcmp(again_names[i], names[0]) == 0 ? 0 : 1;
      /* The name read back is first matched to its place in the original list, so the order of the
         entries in the script does not matter. */
      CHECK(strcmp(again_names[i], names[j]) == 0 && again_terms[i] == terms[j]);
      /* Each name is a text of its own and is freed before the array that holds it; the terms need
         only their array freed. */
      qrx_free(again_names[i]);
    }
    qrx_free(again_names);
    qrx_free(again_terms);
    qrx_free(script);
  }
  for (size_t i = 0; i < count; ++i)
    qrx_free(names[i]);
  qrx_free(names);
  qrx_free(terms);

  /* The count is 7 and the two pointers still hold the addresses freed above, so the zeros
     expected below can only come from the failing call. */
  count = 7;
  /* The first assertion is complete and the second breaks off. Nothing may be handed out for the
     first, or the caller would have to clean up after a failure. */
  CHECK(qrx_named_list_from_smtlib2(env, "(assert (! p :named one)) (assert (! (", &count, &names,
                                    &terms) == -1);
  CHECK(count == 0 && names == NULL && terms == NULL);
  CHECK(strstr(qrx_last_error_message(env), "(line: 1)") != NULL);
  qrx_destroy_env(env);
}

/* Runs the tests in sequence. Each makes its own configurations and environments and destroys
   them, so the common failure count is what they share and their order does not matter. */
int main(void) {
  test_version();
  test_set_option();
  test_parse_config();
  test_default_config();
  test_environments();
  test_error_convention();
  test_parse_config_file();
  test_types();
  test_declarations();
  test_makers();
  test_queries();
  test_gc_and_termination();
  test_solving();
  test_termination();
  test_assumptions_and_cores();
  test_enumeration();
  test_search_stats();
  test_external_cores();
  test_external_engine();
  test_consistency_checker();
  test_simplify();
  test_interpolation_and_proofs();
  test_named_lists();
  if (failures) fprintf(stderr, "%d check(s) failed\n", failures);
  /* The count is reduced to 0 or 1, because an exit status keeps only its low 8 bits on POSIX
     systems: 256 failures returned as they are would read as success. */
  return failures ? 1 : 0;
}
