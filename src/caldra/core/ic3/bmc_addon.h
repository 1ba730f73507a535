// The BMC add-on: unbounded invariant checking by Craig interpolation next
// to the framework's SAT-based bounded model checking. "mcmillan" and
// "itp_seq" run over the framework's SAT interface and need a back end that
// logs proofs; "mcmillan2", "itp_seq2", "avy" and "falsification2" hand the
// property to the AIG engine library's "itp", "itps", "avy" and "bmc".
//
//   Quorix_bmc_check_properties(TesselEnv_prop_db(env), Bmc_GenSolveInvar_interpolants,
//                               nullptr, 10);   // every INVARSPEC, bound 10
//
// Each algorithm leaves a property whose status is not unchecked alone and
// prints its verdict on the output stream.
#pragma once

class Prop;
typedef Prop* Prop_ptr;
class PropDbAccessor;
typedef PropDbAccessor* PropDbAccessor_ptr;
class TesselEnv;
typedef TesselEnv* TesselEnv_ptr;

typedef int (*BmcAddonChecker)(TesselEnv_ptr env, Prop_ptr prop, int bound);

// With a property, checker(env, property, bound); otherwise the checker on
// every INVARSPEC of the database in list order, the first non-zero result
// returned, or 0.
int Quorix_bmc_check_properties(PropDbAccessor_ptr db, BmcAddonChecker checker, Prop_ptr prop,
                                int bound);

// McMillan's interpolation ("mcmillan") and interpolation sequences
// ("itp_seq") over the framework's SAT interface: 0, or 1 after "no proof
// generation available for solver <name>" when the SAT back end logs no
// proofs.
int Bmc_GenSolveInvar_interpolants(TesselEnv_ptr env, Prop_ptr prop, int bound);
int Bmc_GenSolveInvar_interpolation_sequence(TesselEnv_ptr env, Prop_ptr prop, int bound);
// The AIG library's algorithms: 0; the interpolating ones (all but
// "falsification2") 1 after "no proof generation available for solver
// <name>" when the library's solver logs no proofs.
int Bmc_GenSolveInvar_interpolants_tenic3(TesselEnv_ptr env, Prop_ptr prop, int bound);
int Bmc_GenSolveInvar_interpolation_sequence_tenic3(TesselEnv_ptr env, Prop_ptr prop, int bound);
int Bmc_GenSolveInvar_avy_tenic3(TesselEnv_ptr env, Prop_ptr prop, int bound);
int Bmc_GenSolveInvar_falsification_tenic3(TesselEnv_ptr env, Prop_ptr prop, int bound);
// The invariant defaults of the AIG front end with `algorithm`, `bound` and
// preprocessing 1, then the verdict line.
int bmc_gen_solve_invar_tenic3(TesselEnv_ptr env, Prop_ptr prop, int bound, const char* algorithm);

// The package's start and stop: nothing to do.
void Bmc_Addon_init(TesselEnv_ptr env);
void Bmc_Addon_quit(TesselEnv_ptr env);
