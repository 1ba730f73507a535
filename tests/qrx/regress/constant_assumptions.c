/* Assumptions the term makers folded to a constant are taken: true
 * constrains nothing, false makes the check unsatisfiable with itself as
 * the unsat assumptions, inside and outside backtrack points and next to
 * ordinary atoms. A term that is not Boolean is refused, and that refusal
 * keeps the assertions. The unsat assumptions are only ever the caller's (an
 * assertion inside a backtrack point once came back as one). */
#include <stdio.h>
#include "quorix.h"

static void show(qrx_env env, const char *what, const char **texts, int n)
{
    qrx_term as[3];
    for (int i = 0; i < n; ++i) as[i] = qrx_from_string(env, texts[i]);
    int r = qrx_solve_with_assumptions(env, as, (size_t)n);
    printf("%s: %d %s", what, r, r < 0 ? qrx_last_error_message(env) : "");
    if (r == 0) {
        size_t count = 0;
        qrx_term *core = qrx_get_unsat_assumptions(env, &count);
        printf("core:");
        for (size_t i = 0; core && i < count; ++i) {
            char *text = qrx_term_repr(core[i]);
            printf(" %s", text);
            qrx_free(text);
        }
        qrx_free(core);
    }
    printf("\n");
}

int main(void)
{
    qrx_config cfg = qrx_create_config();
    qrx_env env = qrx_create_env(cfg);
    qrx_destroy_config(cfg);
    qrx_declare_function(env, "x", qrx_get_integer_type(env));
    qrx_declare_function(env, "b", qrx_get_bool_type(env));
    qrx_assert_formula(env, qrx_from_string(env, "(<= x 3)"));
    const char *folded_false[] = {"b", "(= (+ x x) 1)"};
    const char *plain_false[] = {"b", "false"};
    const char *plain_true[] = {"b", "true"};
    const char *folded_true[] = {"(not (= (+ x x) 1))", "(>= x 3)"};
    const char *true_then_conflict[] = {"true", "(>= x 4)", "b"};
    const char *not_boolean[] = {"(+ x 1)"};
    show(env, "b, (= (+ x x) 1)", folded_false, 2);
    show(env, "b, false", plain_false, 2);
    show(env, "b, true", plain_true, 2);
    show(env, "(not (= (+ x x) 1)), (>= x 3)", folded_true, 2);
    show(env, "true, (>= x 4), b", true_then_conflict, 3);
    qrx_push_backtrack_point(env);
    qrx_assert_formula(env, qrx_from_string(env, "b"));
    show(env, "inside a point: b, false", plain_false, 2);
    show(env, "inside a point: b, true", plain_true, 2);
    qrx_pop_backtrack_point(env);
    show(env, "a number", not_boolean, 1);
    printf("plain check after it: %d\n", qrx_solve(env));
    qrx_destroy_env(env);

    cfg = qrx_create_config();
    qrx_set_option(cfg, "preprocessor.simplification", "63");
    qrx_set_option(cfg, "dpll.preprocessor.mode", "1");
    env = qrx_create_env(cfg);
    qrx_destroy_config(cfg);
    qrx_declare_function(env, "x0", qrx_get_bv_type(env, 8));
    qrx_declare_function(env, "x2", qrx_get_bv_type(env, 8));
    qrx_push_backtrack_point(env);
    qrx_assert_formula(env, qrx_from_string(env, "(= x0 (bvnot (bvor x0 #x07)))"));
    const char *bv[] = {"(bvult #x01 (bvmul x2 #x02))"};
    show(env, "an unsatisfiable point", bv, 1);
    qrx_destroy_env(env);
    return 0;
}
