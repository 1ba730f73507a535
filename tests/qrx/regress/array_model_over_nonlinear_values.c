/* The array model reads its indices and elements where the model store
 * reads every arithmetic term. When the search takes the model of the
 * non-linear solver's own check (here for the divisions of the moduli,
 * with the makers' simplification off and the engine's inprocessing on),
 * that model stands for the arithmetic terms; the array values were built
 * from the linear solver's values instead, so an array read used as the
 * index of another read had two values and the last query of a model
 * failed with "Invalid model". Each check prints its answer and whether
 * every constant has a value; the last also whether the read of a read is
 * at least x0, as its assertion says. */
#include <stdio.h>
#include <stdlib.h>
#include "quorix.h"
#include "trace_env.h"

static const char *names[] = {"x0", "x1", "x2", "x3", "b0", "b1", "b2", "a0", "a1"};

static void check(qrx_env env, const char **texts, int n)
{
    qrx_term as[2];
    for (int i = 0; i < n; ++i) as[i] = qrx_from_string(env, texts[i]);
    int r = n > 0 ? qrx_solve_with_assumptions(env, as, (size_t)n) : qrx_solve(env);
    int valued = r == 1;
    for (int k = 0; r == 1 && k < 9; ++k)
        if (!qrx_get_model_value(env, qrx_from_string(env, names[k]))) {
            printf("  %s: %s\n", names[k], qrx_last_error_message(env));
            valued = 0;
        }
    printf("check under %d assumptions: %d, every constant valued: %s\n", n, r,
           valued ? "yes" : "no");
}

static void assert_text(qrx_env env, const char *text)
{
    qrx_assert_formula(env, qrx_from_string(env, text));
}

int main(void)
{
    const char *options[] = {"debug.term_simplifications", "false",
                             "theory.na.div_by_zero_mode", "1",
                             "shallow_incrementality", "true",
                             "dpll.preprocessor.mode", "2", NULL};
    qrx_env env = make_env(options);
    qrx_type i = qrx_get_integer_type(env);
    qrx_type a = qrx_get_array_type(env, i, i);
    for (int k = 0; k < 4; ++k) qrx_declare_function(env, names[k], i);
    for (int k = 4; k < 7; ++k) qrx_declare_function(env, names[k], qrx_get_bool_type(env));
    for (int k = 7; k < 9; ++k) qrx_declare_function(env, names[k], a);
    const char *first[] = {"(not (<= (- x0 1) (select a1 x2)))", "(not b0)"};
    check(env, first, 2);
    assert_text(env, "(< (select (store a0 3 x1) (- x2 x3)) (- x3 (+ (- 2) x3)))");
    check(env, NULL, 0);
    assert_text(env, "(>= (select a1 (select a0 x1)) x0)");
    assert_text(env, "(or (not (>= x3 x0)) (= b2 (= a1 a0)))");
    const char *last[] = {"(>= (+ x3 x2) (mod (- 2) 3))", "(not b2)"};
    check(env, last, 2);
    qrx_term held = qrx_get_model_value(env, qrx_from_string(env, "(>= (select a1 (select a0 x1)) x0)"));
    char *text = held ? qrx_term_repr(held) : NULL;
    printf("the read of a read: %s\n", text ? text : qrx_last_error_message(env));
    qrx_free(text);
    qrx_destroy_env(env);
    return 0;
}
