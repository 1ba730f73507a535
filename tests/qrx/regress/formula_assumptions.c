/* Assumptions are taken whatever the makers made of them: a Boolean
 * equality is an equivalence, a caller may pass any connective; each is
 * assumed through a literal of its own and comes back as given among the
 * unsat assumptions, inside and after backtrack points. The definitions an
 * assumption's atom needs (the if-then-else and the division of a modulus)
 * go to the engine as they are: rewritten, they once defined another term
 * than the one the atom names, and the check answered with a model that
 * falsified the assumption. */
#include <stdio.h>
#include <stdlib.h>
#include "quorix.h"
#include "trace_env.h"

static void print_term(qrx_term t)
{
    char *text = t ? qrx_term_repr(t) : NULL;
    printf(" %s", text ? text : "?");
    qrx_free(text);
}

/* The answer; the unsat assumptions by their place among the given ones;
 * the model values asked for. */
static void show(qrx_env env, const char *what, const char **texts, int n, const char **values)
{
    qrx_term as[4];
    for (int i = 0; i < n; ++i) as[i] = qrx_from_string(env, texts[i]);
    int r = qrx_solve_with_assumptions(env, as, (size_t)n);
    printf("%s: %d", what, r);
    if (r < 0) printf(" %s", qrx_last_error_message(env));
    if (r == 0) {
        size_t count = 0;
        qrx_term *core = qrx_get_unsat_assumptions(env, &count);
        printf(", unsat assumptions:");
        for (int i = 0; i < n; ++i)
            for (size_t k = 0; core && k < count; ++k)
                if (core[k] == as[i]) printf(" #%d", i + 1);
        printf(" (%d of them)", (int)count);
        qrx_free(core);
    }
    for (; r == 1 && values && *values; ++values) {
        printf(", %s =", *values);
        print_term(qrx_get_model_value(env, qrx_from_string(env, *values)));
    }
    printf("\n");
}

int main(void)
{
    qrx_env env = make_env(NULL);
    qrx_declare_function(env, "x", qrx_get_integer_type(env));
    qrx_declare_function(env, "b", qrx_get_bool_type(env));
    qrx_declare_function(env, "c", qrx_get_bool_type(env));
    qrx_assert_formula(env, qrx_from_string(env, "(<= x 3)"));
    const char *equal[] = {"(= b c)", "(not c)", "b"};
    const char *equal_sat[] = {"(= b c)", "(not c)"};
    const char *conj[] = {"(and b (>= x 4))"};
    const char *conj_sat[] = {"(and b (>= x 3))"};
    const char *negated[] = {"(not (or b (>= x 0)))"};
    const char *in_point[] = {"(or (not b) (>= x 5))"};
    const char *bc[] = {"b", "c", NULL};
    const char *bx[] = {"b", "x", NULL};
    const char *b[] = {"b", NULL};
    show(env, "(= b c), (not c), b", equal, 3, NULL);
    show(env, "(= b c), (not c)", equal_sat, 2, bc);
    show(env, "(and b (>= x 4))", conj, 1, NULL);
    show(env, "(and b (>= x 3))", conj_sat, 1, bx);
    show(env, "(not (or b (>= x 0)))", negated, 1, b);
    qrx_push_backtrack_point(env);
    qrx_assert_formula(env, qrx_from_string(env, "b"));
    show(env, "inside a point with b: (or (not b) (>= x 5))", in_point, 1, NULL);
    qrx_pop_backtrack_point(env);
    show(env, "after it: (or (not b) (>= x 5))", in_point, 1, b);
    show(env, "again: (and b (>= x 4))", conj, 1, NULL);
    qrx_destroy_env(env);

    /* Without the makers' simplification and top-level propagation, the
     * atom keeps its modulus of constants, (mod (- 3) 3) = 0. */
    const char *plain[] = {"debug.term_simplifications", "false",
                           "preprocessor.toplevel_propagation", "false", NULL};
    env = make_env(plain);
    qrx_declare_function(env, "x2", qrx_get_integer_type(env));
    qrx_declare_function(env, "x3", qrx_get_integer_type(env));
    const char *mod[] = {"(< (mod (- 3) 3) (- x3 x2))"};
    const char *diff[] = {"(< 0 (- x3 x2))", NULL};
    show(env, "(< (mod (- 3) 3) (- x3 x2))", mod, 1, diff);
    qrx_destroy_env(env);
    return 0;
}
