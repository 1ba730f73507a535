// The names of the SAT solvers of this build (only MiniSat), as options check
// them and usage texts list them, and the factory that makes them.
#include "tessel/core/sat/sat.h"

#include "libs/dd/util/util.h"
#include "tessel/core/opt/opt.h"
#include "tessel/core/sat/solvers/SatMinisat.h"
#include "tessel/core/utils/Logger.h"
#include "tessel/core/utils/StreamMgr.h"
#include "tessel/core/utils/TesselEnvServices.h"

#include <string>
#include <strings.h>

namespace {

constexpr const char* kSolvers[] = {"MiniSat"};

// Makes the solver the name asks for, with the log lines of the
// incremental or non-incremental form.
SatIncSolver_ptr create_solver(TesselEnv_ptr env, const char* satSolver, bool incremental,
                               bool proof) {
  bool talk = opt_verbose_level_gt(OptsHandler_get_instance(env), 0);
  Logger_ptr logger = TesselEnv_logger(env);
  if (talk) {
    if (incremental)
      Logger_log(logger, "Creating an incremental SAT solver instance '%s'...\n", satSolver);
    else
      Logger_log(logger, "Creating a SAT solver instance '%s' ...\n", satSolver);
  }
  const char* name = Sat_NormalizeSatSolverName(satSolver);
  if (name == nullptr) {
    if (talk) Logger_log(logger, "Failed: '%s' is not available\n", satSolver);
    return nullptr;
  }
  SatIncSolver_ptr solver = SAT_INC_SOLVER(SatMinisat_create(env, name, proof));
  if (talk) {
    if (incremental)
      Logger_log(logger, "Created an incremental SAT solver instance '%s'\n", satSolver);
    else
      Logger_log(logger, "Created an SAT solver instance '%s'\n", satSolver);
  }
  return solver;
}

constexpr const char* OPT_SAT_SOLVER = "sat_solver";

SatProofBackend proof_backend = nullptr;

// The proof back end's solver when one is set (and the name is known).
SatIncSolver_ptr create_proof_solver(TesselEnv_ptr env, const char* satSolver, bool incremental) {
  if (proof_backend == nullptr || Sat_NormalizeSatSolverName(satSolver) == nullptr)
    return create_solver(env, satSolver, incremental, true);
  return proof_backend(env);
}

// The check and get functions of sat_solver; the user data is the
// environment (null in a registry copied without it: stderr).
bool check_solver_name(OptsHandler_ptr, const char* value, void* arg) {
  if (Sat_NormalizeSatSolverName(value) != nullptr) return true;
  auto* env = static_cast<TesselEnv_ptr>(arg);
  StreamMgr_ptr streams = env != nullptr ? TesselEnv_streams(env) : nullptr;
  Sat_PrintAvailableSolvers(streams != nullptr ? StreamMgr_get_error_stream(streams) : stderr);
  return false;
}

void* get_solver_name(OptsHandler_ptr, const char* value, void*) {
  return const_cast<char*>(Sat_NormalizeSatSolverName(value));
}

} // namespace

void Sat_init(TesselEnv_ptr env) {
  if (OptsHandler_ptr opts = OptsHandler_get_instance(env))
    OptsHandler_set_option_converters(opts, OPT_SAT_SOLVER, check_solver_name, get_solver_name,
                                      env);
}

SatSolver_ptr Sat_CreateNonIncSolver(TesselEnv_ptr env, const char* satSolver) {
  return SAT_SOLVER(create_solver(env, satSolver, false, false));
}

SatIncSolver_ptr Sat_CreateIncSolver(TesselEnv_ptr env, const char* satSolver) {
  return create_solver(env, satSolver, true, false);
}

SatSolver_ptr Sat_CreateNonIncProofSolver(TesselEnv_ptr env, const char* satSolver) {
  return SAT_SOLVER(create_proof_solver(env, satSolver, false));
}

SatIncSolver_ptr Sat_CreateIncProofSolver(TesselEnv_ptr env, const char* satSolver) {
  return create_proof_solver(env, satSolver, true);
}

void Sat_set_proof_backend(SatProofBackend backend) {
  proof_backend = backend;
}

SatProofBackend Sat_get_proof_backend() {
  return proof_backend;
}

char* Sat_GetAvailableSolversString() {
  std::string names;
  for (const char* s : kSolvers) {
    names += s;
    names += ' ';
  }
  return util_strsav(names.c_str());
}

const char* Sat_NormalizeSatSolverName(const char* name) {
  if (name == nullptr) return nullptr;
  for (const char* s : kSolvers)
    if (strcasecmp(s, name) == 0) return s;
  return nullptr;
}

void Sat_PrintAvailableSolvers(FILE* file) {
  std::fprintf(file, "The available SAT solvers are: ");
  for (const char* s : kSolvers)
    std::fprintf(file, "%s ", s);
  std::fprintf(file, "\n");
}
