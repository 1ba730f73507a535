// Parameter synthesis with 6 to 8 Boolean parameters (synth_param's IC3
// engines over the AIG encoding: engine 0, parametric IC3, and engine 3 on
// an invariant, parametric BMC with IC3) against brute force: one
// berkeley-abc `pdr` run per valuation of the parameters, on the AIGER of
// the model with that valuation fixed. Both sides in one run on the same
// generated models; the regions must agree with the verdicts of the
// brute force (the program exits 1 otherwise). The engines are timed in
// this process from the call (processor seconds), abc as finished
// children; writing the AIGER files is not timed.
//
//   psynth_region_bench [MODELS]
#include "bench_time.h"
#include "caldra/caldra_bench_env.h"
#include "support/subprocess.h"

#include "caldra/core/psynth/PSynthProbDbAccessor.h"
#include "caldra/core/psynth/param/PSynthResolve.h"

#include "tessel/core/compile/ExprMgr.h"
#include "tessel/core/dd/ddOps.h"
#include "tessel/core/enc/bdd/BddEnc.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include <sys/resource.h>

namespace {

struct Model {
  int params;
  std::string body; // everything after the parameter declarations
  std::string safe; // the invariant
};

// A model whose false parameters each enable nondeterministic steps of a
// few counters; the invariant bounds a sum of them.
Model generate(unsigned seed) {
  std::mt19937 rng(seed);
  auto pick = [&](int n) { return static_cast<int>(rng() % static_cast<unsigned>(n)); };
  Model m;
  m.params = 6 + pick(3);
  auto off = [&] { return "!p" + std::to_string(pick(m.params)); };
  m.body = "VAR x : 0..7; y : 0..7; z : boolean;\n"
           "ASSIGN init(x) := 0; init(y) := 0; init(z) := FALSE;\n";
  m.body += "next(x) := case " + off() + " & x < 7 : {x, x + 1}; " + off() + " & " + off() +
            " : 0; TRUE : x; esac;\n";
  m.body += "next(y) := case " + off() + " & y < 7 & z : {y, y + 1}; " + off() +
            " : {y, 0}; TRUE : y; esac;\n";
  m.body += "next(z) := case " + off() + " | " + off() + " : {z, !z}; TRUE : z; esac;\n";
  m.safe = "x + y < " + std::to_string(6 + pick(5));
  return m;
}

std::string params_line(const Model& m, unsigned bits, bool fixed) {
  std::string s = fixed ? "DEFINE" : "FROZENVAR";
  for (int i = 0; i < m.params; ++i)
    s += " p" + std::to_string(i) +
         (fixed ? std::string(" := ") + (bits >> i & 1 ? "TRUE" : "FALSE") : " : boolean") + ";";
  return s + "\n";
}

// The engine's region, its processor seconds in *seconds, and for each
// valuation whether it lies in the region; empty when the engine failed.
std::vector<bool> engine_side(const std::string& path, const Model& m, int engine,
                              double* seconds) {
  std::string plist;
  for (int i = 0; i < m.params; ++i)
    plist += (i == 0 ? "p" : ", p") + std::to_string(i);
  std::ofstream(path) << "MODULE main\n"
                      << params_line(m, 0, false) << m.body << "PARSYNTH g := { " << plist
                      << " | G (" << m.safe << "), MONONEG }\n";
  TesselEnv_ptr env = caldra_bench_env(path, "go; build_boolean_model");
  auto* dba = static_cast<PSynthProbDbAccessor_ptr>(TesselEnv_get_value(env, PSYNTH_PROBLEM_DBA));
  auto* p = dynamic_cast<PSynthProblem_ptr>(ProblemDbAccessor_get_problem_at_index(dba, 0));
  std::vector<bool> in;
  const double before = bench_support::cpu(RUSAGE_SELF);
  node_ptr region = Nil;
  if (engine == 0) {
    PSynthOptions o;
    PSynth_init_options(&o);
    if (PSynth_resolve_problem(p, &o) == 0) region = PSynthProblem_get_region(p);
  } else {
    // Engine 3 on the invariant itself (the resolution would force IC3).
    Prop_ptr inv = Prop_create_partial(env, car(Prop_get_expr(p->property)), Prop_Invar);
    Prop_set_environment_fsms(env, inv);
    ParamConfig c;
    Param_init_config(&c);
    c.engine = 3;
    c.monotonicity = 2;
    c.layering = true;
    region = Param_compute_region(env, inv, p->params, c);
    Prop_destroy(inv);
  }
  *seconds = bench_support::cpu(RUSAGE_SELF) - before;
  if (region != Nil) {
    BddEnc_ptr enc = TesselEnv_bdd_enc(env);
    DDMgr_ptr dd = BddEnc_get_dd_manager(enc);
    bdd_ptr r = BddEnc_expr_to_bdd(enc, region, Nil);
    for (unsigned bits = 0; bits < (1u << m.params); ++bits) {
      // The valuation as a BDD cube over the parameter variables.
      bdd_ptr v = bdd_true(dd);
      for (int i = 0; i < m.params; ++i) {
        node_ptr var = p->params[static_cast<std::size_t>(i)];
        node_ptr lit = bits >> i & 1 ? var : ExprMgr_not(TesselEnv_exprs(env), var);
        bdd_ptr l = BddEnc_expr_to_bdd(enc, lit, Nil);
        bdd_and_accumulate(dd, &v, l);
        bdd_free(dd, l);
      }
      bdd_ptr both = bdd_and(dd, r, v);
      in.push_back(bdd_isnot_false(dd, both));
      bdd_free(dd, both);
      bdd_free(dd, v);
    }
    bdd_free(dd, r);
  }
  caldra_bench_env_quit(env);
  return in;
}

} // namespace

int main(int argc, char** argv) {
  const int models = argc > 1 ? std::atoi(argv[1]) : 6;
  const std::string abc = test_support::find_program({"berkeley-abc"});
  if (abc.empty()) {
    std::fprintf(stderr, "berkeley-abc not found\n");
    return 1;
  }
  test_support::TempDir dir;
  const std::string path = dir.path() + "/m.smv";
  std::printf("%-8s %6s %12s %12s %12s %8s %8s\n", "model", "params", "engine0 (s)", "engine3 (s)",
              "abc pdr (s)", "ratio0", "ratio3");
  double t0 = 0, t3 = 0, ta = 0;
  bool agree = true;
  for (int k = 0; k < models; ++k) {
    const Model m = generate(static_cast<unsigned>(k));
    double s0 = 0, s3 = 0;
    const std::vector<bool> r0 = engine_side(path, m, 0, &s0);
    const std::vector<bool> r3 = engine_side(path, m, 3, &s3);
    double sa = 0;
    std::vector<bool> safe;
    for (unsigned bits = 0; bits < (1u << m.params); ++bits) {
      const std::string fixed = dir.path() + "/f.smv";
      std::ofstream(fixed) << "MODULE main\n"
                           << params_line(m, bits, true) << m.body << "INVARSPEC " << m.safe
                           << "\n";
      TesselEnv_ptr env = caldra_bench_env(
          fixed, "go; build_boolean_model; write_aiger_model -b -i -d " + dir.path() + " -p f");
      caldra_bench_env_quit(env);
      const double before = bench_support::cpu(RUSAGE_CHILDREN);
      const test_support::RunResult r =
          test_support::run_program({abc, "-c", "read " + dir.path() + "/f_invar_0.aig; pdr"});
      sa += bench_support::cpu(RUSAGE_CHILDREN) - before;
      safe.push_back(r.output.find("Property proved") != std::string::npos);
    }
    const bool ok = r0 == safe && r3 == safe;
    agree = agree && ok;
    t0 += s0;
    t3 += s3;
    ta += sa;
    std::printf("%-8d %6d %12.3f %12.3f %12.3f %8.3f %8.3f%s\n", k, m.params, s0, s3, sa,
                sa > 0 ? s0 / sa : 0.0, sa > 0 ? s3 / sa : 0.0, ok ? "" : "  REGIONS DIFFER");
  }
  std::printf("%-8s %6s %12.3f %12.3f %12.3f %8.3f %8.3f   (goal: at most 1.00)\n", "total", "", t0,
              t3, ta, ta > 0 ? t0 / ta : 0.0, ta > 0 ? t3 / ta : 0.0);
  return agree ? 0 : 1;
}
