/* In an interpolating environment the definitions that an assumption needs
 * (here those of an integer modulus) go in the current interpolation
 * group. Before any group is set such a check was refused with "No
 * interpolation group for atom: 2", and the model query after it said
 * "model generation not enabled". The check is refused with a message that
 * says what is missing, the query says there is no model, and once a group
 * is set the same check is taken (z3: sat). An assumption that needs no
 * definition is taken before any group. */
#include <stdio.h>
#include "quorix.h"

static void report(qrx_env env, const char *what, int r)
{
    printf("%s: %d%s%s\n", what, r, r < 0 ? " " : "", r < 0 ? qrx_last_error_message(env) : "");
}

int main(void)
{
    qrx_config cfg = qrx_create_config();
    qrx_set_option(cfg, "model_generation", "true");
    qrx_set_option(cfg, "interpolation", "true");
    qrx_env env = qrx_create_env(cfg);
    qrx_destroy_config(cfg);
    qrx_declare_function(env, "x2", qrx_get_integer_type(env));
    qrx_declare_function(env, "b1", qrx_get_bool_type(env));
    int g0 = qrx_create_itp_group(env);
    qrx_create_itp_group(env);
    qrx_term plain = qrx_from_string(env, "b1");
    report(env, "an atom assumed before any group", qrx_solve_with_assumptions(env, &plain, 1));
    qrx_term a[2] = {qrx_from_string(env, "b1"),
                     qrx_from_string(env, "(not (<= (* (- 2) x2) (mod x2 3)))")};
    report(env, "a modulus assumed before any group", qrx_solve_with_assumptions(env, a, 2));
    qrx_term v = qrx_get_model_value(env, qrx_from_string(env, "x2"));
    printf("model value: %s\n", v ? "given" : qrx_last_error_message(env));
    qrx_set_itp_group(env, g0);
    report(env, "the same in group 0", qrx_solve_with_assumptions(env, a, 2));
    v = qrx_get_model_value(env, qrx_from_string(env, "x2"));
    printf("model value: %s\n", v ? "given" : qrx_last_error_message(env));
    qrx_destroy_env(env);
    return 0;
}
