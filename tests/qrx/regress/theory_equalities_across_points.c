/* An equality one theory finds and hands to another stays as long as the
 * level it was found at: received at a backtrack point while the engine
 * opened the next one (a formula's terms meet the E-graph when the check
 * brings the formula to the engine, the arithmetic took the equality at its
 * first check inside the new point), it went with that point's pop. Here
 * (select a1 x0) and (select a0 x0) are equal through (= a0 a1), the
 * arithmetic lost it, and the last check answered with a model the model
 * builder refused ("Invalid model"). */
#include <stdio.h>
#include <stdlib.h>
#include "quorix.h"
#include "trace_env.h"

/* A sat answer's model is read, as a caller reads it: each constant's
 * value. */
static void read_model(qrx_env env, int r)
{
    const char *names[] = {"x0", "x1", "x2", "x3", "b0", "b1", "b2", "a0", "a1"};
    for (int k = 0; r == 1 && k < 9; ++k) qrx_get_model_value(env, qrx_from_string(env, names[k]));
}

static void check(qrx_env env)
{
    int r = qrx_solve(env);
    printf("check: %d\n", r);
    read_model(env, r);
}

static void assume(qrx_env env, const char **texts, int n)
{
    qrx_term as[3];
    for (int i = 0; i < n; ++i) as[i] = qrx_from_string(env, texts[i]);
    int r = qrx_solve_with_assumptions(env, as, (size_t)n);
    printf("check under %d assumptions: %d\n", n, r);
    if (n < 3) read_model(env, r);
}

static void assert_text(qrx_env env, const char *text)
{
    qrx_assert_formula(env, qrx_from_string(env, text));
}

static const char *value(qrx_env env, const char *term, char **text)
{
    qrx_term v = qrx_get_model_value(env, qrx_from_string(env, term));
    *text = v ? qrx_term_repr(v) : NULL;
    return *text ? *text : qrx_last_error_message(env);
}

int main(void)
{
    const char *options[] = {"theory.na.div_by_zero_mode", "0",
                             "preprocessor.toplevel_propagation", "false",
                             "preprocessor.simplification", "4",
                             "preprocessor.ite_minimization", "false",
                             "preprocessor.full_cnf_conversion", "true",
                             "dpll.preprocessor.mode", "0", NULL};
    qrx_env env = make_env(options);
    qrx_type i = qrx_get_integer_type(env);
    qrx_type a = qrx_get_array_type(env, i, i);
    const char *ints[] = {"x0", "x1", "x2", "x3"};
    for (int k = 0; k < 4; ++k) qrx_declare_function(env, ints[k], i);
    const char *bools[] = {"b0", "b1", "b2"};
    for (int k = 0; k < 3; ++k) qrx_declare_function(env, bools[k], qrx_get_bool_type(env));
    qrx_declare_function(env, "a0", a);
    qrx_declare_function(env, "a1", a);
    check(env);
    assert_text(env, "(= a0 a1)");
    check(env);
    assert_text(env, "(=> (< (div (- 2) 2) (* (- 2) (select a0 x0))) (<= (+ (* 1 x2) (- 2)) x1))");
    assert_text(env, "b2");
    qrx_push_backtrack_point(env);
    assert_text(env, "(=> (and (= a1 (store a0 3 x1)) (< (select a1 x2) x3)) "
                     "(<= (+ (+ 0 (- 3)) (* (- 1) x1)) x2))");
    qrx_push_backtrack_point(env);
    const char *first[] = {"b1", "(not (= (store a1 x0 x3) a1))"};
    assume(env, first, 2);
    assert_text(env, "(< (* 3 x2) x3)");
    qrx_pop_backtrack_point(env);
    assert_text(env, "(or (=> b1 (>= (- x1 (- 2)) (ite (>= x1 (* 2 (- 3))) 0 x3))) "
                     "(= b1 (<= x2 (select a1 x0))))");
    assert_text(env, "(and (or (= (store a0 x3 (- 3)) a1) (<= x2 (+ (- 1) (- 1)))) "
                     "(=> (>= (* 2 x0) x1) b2))");
    qrx_push_backtrack_point(env);
    const char *second[] = {"(<= (- x0 x2) (+ x1 2))", "(= (+ x0 x0) 1)"};
    assume(env, second, 2);
    qrx_pop_backtrack_point(env);
    const char *last[] = {"(not (< (select a1 x3) (mod x3 2)))", "b1", "(< (- x0 x0) x1)"};
    assume(env, last, 3);
    char *t0 = NULL, *t1 = NULL, *t2 = NULL;
    printf("b0: %s\n", value(env, "b0", &t0));
    const char *r0 = value(env, "(select a0 x0)", &t1), *r1 = value(env, "(select a1 x0)", &t2);
    printf("the reads at x0 agree: %s\n", t1 && t2 && atol(r0) == atol(r1) ? "yes" : "no");
    qrx_free(t0);
    qrx_free(t1);
    qrx_free(t2);
    qrx_destroy_env(env);
    return 0;
}
