/* Interpolation on (two groups, every formula in the first), integer
 * arrays indexed by integer terms: the check is sat and every constant has
 * an integer value that, put back into the formulas, leaves them
 * satisfiable. A non-integral value of an index ("-9/2 has type Real") once
 * made the model refuse every value. */
#include <stdio.h>
#include <stdlib.h>
#include "quorix.h"
#include "trace_env.h"

static const char *formulas[] = {
    "(=> (= a0 a1) (not b1))",
    "(<= (+ x3 x0 (- 1)) (+ (div x1 2) 5))",
    "(or b2 (or (and (= (+ x2 (* 3 (ite (= (+ (* 5 (abs x2)) x2 5) (+ (abs x4) (abs x4))) x4 x0)) "
    "x3) (- 9)) (>= (+ (ite (= a1 a1) x1 x4) 6) 7) b1) (not b1)) (= (select (store a0 x1 x4) "
    "(select a1 x4)) 6))",
    "(not (or (>= (+ (select a1 x1) (abs (abs x1)) (- 1)) (+ x1 (abs x0) x2 5)) (= (not b1) (not "
    "b0))))",
    "(and (>= (+ (select (store a0 x2 x2) (select a1 x3)) (select (store a0 x3 x4) (* 4 x1)) x0 (- "
    "6)) 8) (not b2))",
    NULL};
static const char *ints[] = {"x0", "x1", "x2", "x3", "x4"};

int main(void)
{
    const char *options[] = {"interpolation", "true", NULL};
    qrx_env env = make_env(options);
    qrx_type it = qrx_get_integer_type(env), bt = qrx_get_bool_type(env);
    qrx_type at = qrx_get_array_type(env, it, it);
    for (int i = 0; i < 5; ++i) qrx_declare_function(env, ints[i], it);
    qrx_declare_function(env, "b0", bt);
    qrx_declare_function(env, "b1", bt);
    qrx_declare_function(env, "b2", bt);
    qrx_declare_function(env, "a0", at);
    qrx_declare_function(env, "a1", at);
    int ga = qrx_create_itp_group(env);
    qrx_create_itp_group(env);
    qrx_set_itp_group(env, ga);
    for (int i = 0; formulas[i]; ++i) qrx_assert_formula(env, qrx_from_string(env, formulas[i]));
    const int r = qrx_solve(env);
    printf("check: %d\n", r);
    if (r != 1) return 0;
    qrx_term values[5];
    int valued = 1;
    for (int i = 0; i < 5; ++i) {
        values[i] = qrx_get_model_value(env, qrx_from_string(env, ints[i]));
        if (!values[i]) {
            printf("  %s: %s\n", ints[i], qrx_last_error_message(env));
            valued = 0;
        }
    }
    printf("every integer valued: %s\n", valued ? "yes" : "no");
    if (!valued) return 0;
    /* The values put back: a fresh check of the formulas with them. */
    qrx_push_backtrack_point(env);
    for (int i = 0; i < 5; ++i)
        qrx_assert_formula(env, qrx_make_equal(env, qrx_from_string(env, ints[i]), values[i]));
    printf("the formulas with those values: %d\n", qrx_solve(env));
    qrx_pop_backtrack_point(env);
    qrx_destroy_env(env);
    return 0;
}
