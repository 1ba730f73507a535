/* Interpolation groups across checks: the group a formula is filed in is the
 * one the caller set, whatever an earlier check asserted last, and the groups
 * outlive a collection. Four sessions over Booleans a and b:
 *   B-only conflict after a sat check: A = {(not a)}, check, then b and
 *     (not b) in B: the interpolant of A is true (A is satisfiable);
 *   A-only conflict after a sat check: B = {b}, A set, check, then a and
 *     (not a) in A: the interpolant of A is false;
 *   after a collection: A = {b}, check, (not b) in B, qrx_gc_env: b;
 *   a collection before the first check: A = {b}, B = {(not b)}: b. */
#include <stdio.h>
#include <string.h>
#include "quorix.h"

enum session { B_CONFLICT, A_CONFLICT, GC_AFTER_CHECK, GC_FIRST };

static int run(enum session s)
{
    qrx_config cfg = qrx_create_config();
    qrx_set_option(cfg, "interpolation", "true");
    qrx_set_option(cfg, "model_generation", "true");
    qrx_env env = qrx_create_env(cfg);
    qrx_destroy_config(cfg);
    qrx_term a = qrx_make_constant(env, qrx_declare_function(env, "a", qrx_get_bool_type(env)));
    qrx_term b = qrx_make_constant(env, qrx_declare_function(env, "b", qrx_get_bool_type(env)));
    int ga = qrx_create_itp_group(env), gb = qrx_create_itp_group(env);
    qrx_term keep[2] = {a, b};
    qrx_set_itp_group(env, ga);
    if (s == B_CONFLICT) {
        qrx_assert_formula(env, qrx_make_not(env, a));
        qrx_set_itp_group(env, gb);
        printf("first check: %d\n", qrx_solve(env));
        qrx_assert_formula(env, b);
        qrx_assert_formula(env, qrx_make_not(env, b));
    } else if (s == A_CONFLICT) {
        qrx_set_itp_group(env, gb);
        qrx_assert_formula(env, b);
        qrx_set_itp_group(env, ga);
        printf("first check: %d\n", qrx_solve(env));
        qrx_assert_formula(env, a);
        qrx_assert_formula(env, qrx_make_not(env, a));
    } else {
        qrx_assert_formula(env, b);
        qrx_set_itp_group(env, gb);
        if (s == GC_AFTER_CHECK) printf("first check: %d\n", qrx_solve(env));
        qrx_assert_formula(env, qrx_make_not(env, b));
        printf("gc: %d\n", qrx_gc_env(env, keep, 2));
        /* The groups are still there. */
        printf("set group: %d\n", qrx_set_itp_group(env, ga));
    }
    printf("check: %d\n", qrx_solve(env));
    qrx_term it = qrx_get_interpolant(env, &ga, 1);
    char *text = it ? qrx_to_smtlib2_term(env, it) : NULL;
    printf("interpolant of A: %s\n", text ? text : qrx_last_error_message(env));
    qrx_free(text);
    qrx_destroy_env(env);
    return 0;
}

int main(int argc, const char **argv)
{
    (void)argc;
    (void)argv;
    const char *names[] = {"B-only conflict", "A-only conflict", "gc after a check",
                           "gc before the first check"};
    for (int s = B_CONFLICT; s <= GC_FIRST; ++s) {
        printf("%s\n", names[s]);
        fflush(stdout);
        run((enum session)s);
    }
    return 0;
}
