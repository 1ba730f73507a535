/* An assumption the makers fold to false ((distinct x x)) refutes a check
 * on its own, before any search: the unsat assumptions are that one, and
 * the unsat core is empty in every core mode (modes 1 and 3, which read
 * the core from a proof, refused it: no search, no proof). */
#include <stdio.h>
#include "quorix.h"
#include "trace_env.h"

int main(void)
{
    const char *modes[] = {"1", "2", "3"};
    for (int m = 0; m < 3; ++m) {
        const char *options[] = {"unsat_core_generation", modes[m], NULL};
        qrx_env env = make_env(options);
        qrx_declare_function(env, "x", qrx_get_integer_type(env));
        qrx_declare_function(env, "b", qrx_get_bool_type(env));
        qrx_assert_formula(env, qrx_from_string(env, "(<= x 3)"));
        qrx_term as[2] = {qrx_from_string(env, "b"), qrx_from_string(env, "(distinct x x)")};
        int r = qrx_solve_with_assumptions(env, as, 2);
        size_t na = 0, nc = 0;
        qrx_term *ua = qrx_get_unsat_assumptions(env, &na);
        qrx_term *core = qrx_get_unsat_core(env, &nc);
        printf("mode %s: %d, %zu unsat assumption(s), core: %s (%zu)\n", modes[m], r, na,
               core ? "given" : qrx_last_error_message(env), nc);
        qrx_free(ua);
        qrx_free(core);
        qrx_destroy_env(env);
    }
    return 0;
}
