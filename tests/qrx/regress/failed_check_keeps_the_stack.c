/* A check that fails half-way keeps every assertion and backtrack point, and
 * an option of one environment leaves its siblings alone:
 * - with debug.term_simplifications=false every check works (the
 *   if-then-else pass is left out), and the unsatisfiable assertion stays;
 * - a sibling asking for that option over a manager that simplifies is
 *   refused, with the reason kept in the environment it was to share;
 * - a check interrupted while the pending assertions are handed over (the
 *   termination test fires at once) leaves them in place: the next check
 *   answers from all of them, and a pop after it pops the stack only. */
#include <stdio.h>
#include "quorix.h"

static int polls_left;
static int stop_soon(void *data)
{
    (void)data;
    return polls_left-- <= 0;
}

static qrx_env make_env(int simplify)
{
    qrx_config cfg = qrx_create_config();
    qrx_set_option(cfg, "model_generation", "true");
    if (!simplify) qrx_set_option(cfg, "debug.term_simplifications", "false");
    qrx_env env = qrx_create_env(cfg);
    qrx_destroy_config(cfg);
    qrx_declare_function(env, "x", qrx_get_integer_type(env));
    return env;
}

static void assert_text(qrx_env env, const char *text)
{
    qrx_assert_formula(env, qrx_from_string(env, text));
}

static void solve(qrx_env env, const char *what)
{
    int r = qrx_solve(env);
    printf("%s: %d %s\n", what, r, r < 0 ? qrx_last_error_message(env) : "");
}

int main(void)
{
    /* The option itself. */
    qrx_env env = make_env(0);
    assert_text(env, "(<= x 5)");
    solve(env, "own, (<= x 5)");
    assert_text(env, "(= (abs x) (- 1))");
    solve(env, "own, first");
    solve(env, "own, second");
    qrx_destroy_env(env);

    /* A sibling with the option refused; one that agrees is made. */
    env = make_env(1);
    assert_text(env, "(= (abs x) (- 1))");
    qrx_config c2 = qrx_create_config();
    qrx_set_option(c2, "debug.term_simplifications", "false");
    qrx_env sib = qrx_create_shared_env(c2, env);
    printf("sibling with the option: %s (%s)\n", sib ? "made" : "refused",
           qrx_last_error_message(env));
    qrx_destroy_config(c2);
    solve(env, "shared, first");
    c2 = qrx_create_config();
    sib = qrx_create_shared_env(c2, env);
    qrx_destroy_config(c2);
    assert_text(sib, "(= x 3)");
    solve(sib, "agreeing sibling");
    solve(env, "shared, second");
    qrx_destroy_env(sib);
    qrx_destroy_env(env);

    /* The option's pop after a check. */
    env = make_env(0);
    assert_text(env, "(<= x 5)");
    qrx_push_backtrack_point(env);
    assert_text(env, "(= (abs x) (- 1))");
    solve(env, "own, inside the point");
    printf("pop: %d\n", qrx_pop_backtrack_point(env));
    solve(env, "own, after the pop");
    qrx_destroy_env(env);

    /* Interrupted checks, with and without a pop after them. */
    for (int pop = 0; pop < 2; ++pop) {
        env = make_env(1);
        assert_text(env, "(<= x 5)");
        qrx_push_backtrack_point(env);
        assert_text(env, "(= (abs x) (- 1))");
        qrx_push_backtrack_point(env);
        assert_text(env, "(>= x 2)");
        polls_left = 0;
        qrx_set_termination_test(env, stop_soon, NULL);
        solve(env, pop ? "interrupted, then a pop" : "interrupted");
        if (pop) {
            int r = qrx_pop_backtrack_point(env);
            printf("pop: %d, points %d\n", r, qrx_num_backtrack_points(env));
        }
        qrx_set_termination_test(env, NULL, NULL);
        solve(env, "again");
        int r = qrx_pop_backtrack_point(env);
        printf("pop: %d, points %d\n", r, qrx_num_backtrack_points(env));
        solve(env, "after the pop");
        qrx_destroy_env(env);
    }
    return 0;
}
