// The theory check of a machine: which theory, beyond the ones an engine
// accepts, the variables of a scalar machine need. Engines that support
// only some theories run it before they start and refuse the model with
// one message.
//
//   if (Caldra_compile_check_theory_fsm_language_report(env, fsm, CALDRA_THEORY_BMC) != 0)
//     return 1;  // "FSM language is not compatible with expected types: ..."
#pragma once

struct TesselEnv;
typedef TesselEnv* TesselEnv_ptr;
class SexpFsm;
typedef SexpFsm* SexpFsm_ptr;

// The accepted-theory bits, and the result codes of the check.
enum CaldraFlagTheoryType {
  CALDRA_THEORY_NONE = 0,
  CALDRA_THEORY_BOOLEAN = 1,
  CALDRA_THEORY_LIA = 2,
  CALDRA_THEORY_LRA = 4,
  CALDRA_THEORY_LIRA = 8,
  CALDRA_THEORY_BV = 16,
  CALDRA_THEORY_UF = 32,
  CALDRA_THEORY_AR = 64,
};

// The sets the engines pass: SMT bounded model checking and incremental
// cone of influence (25), the IC3 front ends (5), the batch driver (17).
constexpr int CALDRA_THEORY_BMC = CALDRA_THEORY_BOOLEAN | CALDRA_THEORY_LIRA | CALDRA_THEORY_BV;
constexpr int CALDRA_THEORY_IC3 = CALDRA_THEORY_BOOLEAN | CALDRA_THEORY_LRA;
constexpr int CALDRA_THEORY_BATCH = CALDRA_THEORY_BOOLEAN | CALDRA_THEORY_BV;

// The environment key of the model's time domain: 1 untimed, 2 discrete, 3
// continuous (absent: untimed).
#define ENV_TIME_DOMAIN_TYPE "env_time_domain_type"
// The model's time domain: 1 untimed (also when the key is absent), 2
// discrete, 3 continuous.
int Caldra_time_domain(TesselEnv_ptr env);

// The explanation of a code ("" for 0), or null for a value that is none.
const char* CaldraFlagTheoryType_to_explanation(int code);

// 0 when the machine's variables need nothing outside the accepted set,
// else the code of the first unaccepted theory met (8 for integers mixed
// with reals when the set has bit 8). Never prints; a type tag the language
// cannot give is an internal error.
int Caldra_compile_check_theory_fsm_language(TesselEnv_ptr env, SexpFsm_ptr fsm, int accepted);
int Caldra_compile_check_theory_fsm_constraints(TesselEnv_ptr env, SexpFsm_ptr fsm, int accepted);
// The same; a non-zero code prints "FSM language is not compatible with
// expected types: found unexpected <explanation>" on the error stream and
// gives 1.
int Caldra_compile_check_theory_fsm_language_report(TesselEnv_ptr env, SexpFsm_ptr fsm,
                                                    int accepted);
int Caldra_compile_check_theory_fsm_constraints_report(TesselEnv_ptr env, SexpFsm_ptr fsm,
                                                       int accepted);
