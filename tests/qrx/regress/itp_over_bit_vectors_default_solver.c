/* Interpolation over bit-vectors under the default options: the eager
 * bit-vector solver gives no proofs, so every check answered unknown ("eager
 * bv solver does not support proof generation"), the satisfiable one too.
 * The lazy solver decides them: A = {x0 <u x1} is sat with a model that
 * holds, B = {x1 <u x0} makes it unsat, and the interpolant of A is A's own
 * atom (z3 agrees: A and B are each satisfiable, their conjunction is not).
 * The same with theory.bv.eager set to true by the caller, and with proofs
 * asked for without interpolation (the proof is given). */
#include <stdio.h>
#include "quorix.h"

static void run(const char *eager, const char *what)
{
    qrx_config cfg = qrx_create_config();
    qrx_set_option(cfg, "model_generation", "true");
    if (eager) qrx_set_option(cfg, "theory.bv.eager", eager);
    qrx_set_option(cfg, what, "true");
    qrx_env env = qrx_create_env(cfg);
    qrx_destroy_config(cfg);
    printf("%s, theory.bv.eager %s:\n", what, eager ? eager : "by default");
    qrx_type bv8 = qrx_get_bv_type(env, 8);
    qrx_declare_function(env, "x0", bv8);
    qrx_declare_function(env, "x1", bv8);
    const int itp = what[0] == 'i';
    int ga = itp ? qrx_create_itp_group(env) : -1, gb = itp ? qrx_create_itp_group(env) : -1;
    if (ga >= 0) qrx_set_itp_group(env, ga);
    qrx_assert_formula(env, qrx_from_string(env, "(bvult x0 x1)"));
    int r = qrx_solve(env);
    printf("  A: %d%s\n", r, r < 0 ? qrx_last_error_message(env) : "");
    if (r == 1) {
        qrx_term v = qrx_get_model_value(env, qrx_from_string(env, "(bvult x0 x1)"));
        char *text = v ? qrx_to_smtlib2_term(env, v) : NULL;
        printf("  (bvult x0 x1) in the model: %s\n", text ? text : qrx_last_error_message(env));
        qrx_free(text);
    }
    if (gb >= 0) qrx_set_itp_group(env, gb);
    qrx_assert_formula(env, qrx_from_string(env, "(bvult x1 x0)"));
    r = qrx_solve(env);
    printf("  A and B: %d%s\n", r, r < 0 ? qrx_last_error_message(env) : "");
    if (ga >= 0) {
        qrx_term it = qrx_get_interpolant(env, &ga, 1);
        char *text = it ? qrx_to_smtlib2_term(env, it) : NULL;
        printf("  interpolant of A: %s\n", text ? text : qrx_last_error_message(env));
        qrx_free(text);
    } else {
        qrx_proof_manager pm = qrx_get_proof_manager(env);
        qrx_proof p = pm ? qrx_get_proof(pm) : NULL;
        printf("  proof: %s\n", p ? "given" : qrx_last_error_message(env));
        qrx_destroy_proof_manager(pm);
    }
    qrx_destroy_env(env);
}

int main(void)
{
    run(NULL, "interpolation");
    run("true", "interpolation");
    run(NULL, "proof_generation");
    return 0;
}
