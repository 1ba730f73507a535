// The extended problem databases.
#include "caldra/core/prob/CaldraProbPkg.h"

#include "caldra/core/kltl/KltlProblem.h"
#include "caldra/core/prob/patterns/patterns.h"
#include "caldra/core/psynth/PSynthProbDbAccessor.h"

#include "tessel/core/node/contexts.h"
#include "tessel/core/parser/parser.h"
#include "tessel/core/prob/ProblemDb.h"
#include "tessel/core/utils/ErrorMgr.h"
#include "tessel/core/utils/StreamMgr.h"
#include "tessel/core/utils/TesselEnv.h"
#include "tessel/core/utils/TesselEnvServices.h"

// Keeps two accessors over the shared problem database in the environment, with a flag that
// records whether the model's problems were compiled into it. Init expects that database to be
// stored already, and quit destroys the accessors but not the database. Populating does not test
// the flag, so callers ask first to avoid compiling the problems twice. Turning a typed name into
// a flattened one is independent of this state.
void CaldraProbPkg_init(TesselEnv_ptr env) {
  auto* db = static_cast<ProblemDb_ptr>(TesselEnv_get_value(env, ENV_PROBLEM_DB));
  auto* psynth = static_cast<PSynthProbDbAccessor_ptr>(
      TesselEnv_set_or_replace_value(env, PSYNTH_PROBLEM_DBA, PSynthProbDbAccessor_create(db)));
  if (psynth != nullptr) PSynthProbDbAccessor_destroy(psynth);
  auto* kltl = static_cast<KltlProbDbAccessor_ptr>(
      TesselEnv_set_or_replace_value(env, KLTL_PROBLEM_DBA, KltlProbDbAccessor_create(db)));
  if (kltl != nullptr) KltlProbDbAccessor_destroy(kltl);
  PatternPkg_init(env);
}

void CaldraProbPkg_quit(TesselEnv_ptr env) {
  PatternPkg_quit(env);
  // Cleared so that a later init does not start with databases that count as filled.
  TesselEnv_set_flag(env, CALDRA_PROB_DBS_INITIALIZED, false);
  auto* psynth =
      static_cast<PSynthProbDbAccessor_ptr>(TesselEnv_remove_value(env, PSYNTH_PROBLEM_DBA));
  if (psynth != nullptr) PSynthProbDbAccessor_destroy(psynth);
  auto* kltl = static_cast<KltlProbDbAccessor_ptr>(TesselEnv_remove_value(env, KLTL_PROBLEM_DBA));
  if (kltl != nullptr) KltlProbDbAccessor_destroy(kltl);
}

bool CaldraProbPkg_has_populated_databases(TesselEnv_ptr env) {
  return TesselEnv_get_flag(env, CALDRA_PROB_DBS_INITIALIZED);
}

int CaldraProbPkg_populate_databases(TesselEnv_ptr env) {
  const int psynth = PSynthCompile_AndUpdateDatabase(env);
  const int kltl = KltlCompile_AndUpdateDatabase(env);
  // Both compilations have already run, so a failure in one does not hide the other's messages:
  // results 0 and 1 give 1.
  const int result = psynth | kltl;
  if (result == 0) TesselEnv_set_flag(env, CALDRA_PROB_DBS_INITIALIZED, true);
  return result;
}

node_ptr CaldraProbPkg_problem_name_from_text(TesselEnv_ptr env, const char* text) {
  node_ptr parsed = Nil;
  // Starts as a failure, so a parser that stops early is not mistaken for success.
  int status = 1;
  const int stopped = ErrorMgr_protect(TesselEnv_errors(env), [&] {
    status = Parser_ReadIdentifierExprFromString(env, text, &parsed);
  });
  if (stopped != 0 || status != 0 || parsed == Nil) {
    StreamMgr_print_error(TesselEnv_streams(env), "Parsing error: expected a valid name.\n");
    return Nil;
  }
  node_ptr name = Nil;
  // The parser wraps the name, which is the first operand. An error while flattening returns Nil
  // without the parsing message.
  if (ErrorMgr_protect(TesselEnv_errors(env),
                       [&] { name = CompileFlatten_concat_contexts(env, Nil, car(parsed)); }) != 0)
    return Nil;
  return name;
}
