/* A collection frees nothing a later call names: the symbols the constraint
 * encoder made for division by zero (rationals, and bit-vectors with
 * theory.bv.div_by_zero_mode=1) and for min/max of zeros
 * (theory.fp.minmax_zero_mode=4) are made again after it, and the
 * assertions of an environment sharing the term manager stay alive while
 * its solver is rebuilt. Each check after the collection must be sat with
 * a model that satisfies the new assertion. */
#include <stdio.h>
#include "quorix.h"

static qrx_env make_env(const char *option, const char *value)
{
    qrx_config cfg = qrx_create_config();
    qrx_set_option(cfg, "model_generation", "true");
    if (option) qrx_set_option(cfg, option, value);
    qrx_env env = qrx_create_env(cfg);
    qrx_destroy_config(cfg);
    return env;
}

/* Solves, then prints the answer and the model value of the formula. */
static void check(qrx_env env, const char *what, qrx_term formula)
{
    int r = qrx_solve(env);
    const char *value = "-";
    if (r == 1) {
        qrx_term v = qrx_get_model_value(env, formula);
        value = qrx_term_is_true(env, v) ? "true" : "not true";
    }
    printf("%s: %d, model value %s %s\n", what, r, value, r < 0 ? qrx_last_error_message(env) : "");
}

/* first inside a popped point, a collection keeping the constants, then
 * second. */
static void session(const char *what, const char *option, const char *value, int sort,
                    const char *first, const char *second)
{
    qrx_env env = make_env(option, value);
    qrx_type type = sort == 0   ? qrx_get_rational_type(env)
                    : sort == 1 ? qrx_get_bv_type(env, 8)
                                : qrx_get_fp_type(env, 5, 10);
    qrx_term keep[2] = {qrx_make_constant(env, qrx_declare_function(env, "a", type)),
                        qrx_make_constant(env, qrx_declare_function(env, "b", type))};
    qrx_push_backtrack_point(env);
    qrx_term f = qrx_from_string(env, first);
    qrx_assert_formula(env, f);
    check(env, what, f);
    qrx_pop_backtrack_point(env);
    qrx_gc_env(env, keep, 2);
    for (int round = 0; round < 2; ++round) {
        f = qrx_from_string(env, second);
        qrx_assert_formula(env, f);
        check(env, round ? "  and again" : "  after the collection", f);
        qrx_gc_env(env, keep, 2);
    }
    qrx_destroy_env(env);
}

int main(void)
{
    session("rational division", NULL, NULL, 0, "(= (/ a b) 1.0)", "(= (/ b a) 2.0)");
    session("bit-vector division", "theory.bv.div_by_zero_mode", "1", 1,
            "(= (bvudiv a b) #x01)", "(and (= (bvudiv b a) #x02) (= (bvurem a b) #x01))");
    session("floating-point minimum", "theory.fp.minmax_zero_mode", "4", 2,
            "(and (fp.isZero a) (= (fp.min a b) a))", "(and (fp.isZero b) (= (fp.max b a) b))");

    /* The owner collects while a sibling holds assertions of its own. */
    qrx_env env = make_env(NULL, NULL);
    qrx_config cfg = qrx_create_config();
    qrx_set_option(cfg, "model_generation", "true");
    qrx_env sib = qrx_create_shared_env(cfg, env);
    qrx_destroy_config(cfg);
    qrx_declare_function(env, "x", qrx_get_rational_type(env));
    qrx_declare_function(env, "y", qrx_get_rational_type(env));
    qrx_term g = qrx_from_string(sib, "(and (= (/ x y) 3.0) (< 0.0 y 1.0))");
    qrx_assert_formula(sib, g);
    check(sib, "sibling", g);
    printf("owner's collection: %d\n", qrx_gc_env(env, NULL, 0));
    check(sib, "  sibling after it", g);
    qrx_term h = qrx_from_string(sib, "(> (* x y) 0.5)");
    qrx_assert_formula(sib, h);
    check(sib, "  sibling, one more", h);
    qrx_destroy_env(sib);
    qrx_destroy_env(env);

    /* A sibling with nothing asserted yet: its solver is built again after
     * the collections, not before them. */
    env = make_env(NULL, NULL);
    cfg = qrx_create_config();
    sib = qrx_create_shared_env(cfg, env);
    qrx_destroy_config(cfg);
    qrx_term keep[5];
    const char *names[] = {"x0", "x1", "x2", "x3"};
    for (int i = 0; i < 4; ++i)
        keep[i] = qrx_make_constant(env, qrx_declare_function(env, names[i],
                                                              qrx_get_integer_type(env)));
    keep[4] = qrx_from_string(env, "(>= x0 x2)");
    qrx_gc_env(env, keep, 5);
    qrx_assert_formula(env, qrx_from_string(env, "(<= (mod x0 2) (+ x1 x0))"));
    qrx_gc_env(env, keep, 4);
    g = qrx_from_string(sib, "(and (>= (- 3 x2) (ite (<= (abs x3) 2) x2 x3)) (<= (+ x0 3) x3))");
    qrx_assert_formula(sib, g);
    printf("sibling after two collections: %d\n", qrx_solve(sib));
    qrx_destroy_env(sib);
    qrx_destroy_env(env);
    return 0;
}
