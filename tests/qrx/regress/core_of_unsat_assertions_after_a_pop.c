/* Assertions refuted by a search stay unsatisfiable until a pop takes the
 * refuted ones away; the checks in between answer unsat without a search
 * and the unsat core is read again from that search's final conflict (with
 * unsat_core_generation=3, after each pop). A check under a false
 * assumption cleared that conflict, and the core after the next pop failed
 * with "no unsatisfiability proof". Each core must be the first assertion,
 * which is false on its own (z3: unsat). */
#include <stdio.h>
#include "quorix.h"

static void core(qrx_env env, const char *what)
{
    size_t n = 0;
    qrx_term *c = qrx_get_unsat_core(env, &n);
    char *text = c && n == 1 ? qrx_term_repr(c[0]) : NULL;
    printf("%s: %s\n", what, text ? text : c ? "a core of another size" : qrx_last_error_message(env));
    qrx_free(text);
    qrx_free(c);
}

int main(void)
{
    qrx_config cfg = qrx_create_config();
    qrx_set_option(cfg, "unsat_core_generation", "3");
    qrx_set_option(cfg, "debug.term_simplifications", "false");
    qrx_env env = qrx_create_env(cfg);
    qrx_destroy_config(cfg);
    qrx_declare_function(env, "x", qrx_get_rational_type(env));
    qrx_declare_function(env, "b", qrx_get_bool_type(env));
    qrx_assert_formula(env, qrx_from_string(env, "(and b (>= 2.0 (* 3.5 1.5)))"));
    printf("check: %d\n", qrx_solve(env));
    core(env, "core");
    qrx_push_backtrack_point(env);
    qrx_assert_formula(env, qrx_from_string(env, "(<= x 1.0)"));
    printf("check in a backtrack point: %d\n", qrx_solve(env));
    core(env, "core");
    qrx_term f = qrx_from_string(env, "(not true)");
    printf("check under a false assumption: %d\n", qrx_solve_with_assumptions(env, &f, 1));
    qrx_pop_backtrack_point(env);
    printf("check after the pop: %d\n", qrx_solve(env));
    core(env, "core");
    qrx_destroy_env(env);
    return 0;
}
