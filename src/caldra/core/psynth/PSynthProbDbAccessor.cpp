// The parameter-synthesis view of the problem database.
#include "caldra/core/psynth/PSynthProbDbAccessor.h"

#include "tessel/core/compile/FlatHierarchy.h"
#include "tessel/core/utils/StreamMgr.h"
#include "tessel/core/utils/TesselEnv.h"
#include "tessel/core/utils/TesselEnvServices.h"

void PSynthProbDbAccessor::print(FILE* out, std::uint64_t mask) {
  const int n = ProblemDbAccessor_count_problems(this);
  if (n < 1) {
    std::fprintf(out, "There are no param synth problems\n");
    return;
  }
  if (n == 1)
    std::fprintf(out, "There is 1 param synth problem:\n");
  else
    std::fprintf(out, "There are %d param synth problems:\n", n);
  ProblemDbAccessor::print(out, mask);
}

PSynthProbDbAccessor_ptr PSynthProbDbAccessor_create(ProblemDb_ptr db) {
  auto* self = new PSynthProbDbAccessor();
  self->db = db;
  self->tags_mask = ProblemDb_get_tags(db, "_tags_psynth_problem");
  return self;
}

void PSynthProbDbAccessor_destroy(PSynthProbDbAccessor_ptr self) {
  delete self;
}

void PSynthProbDbAccessor_print(PSynthProbDbAccessor_ptr self, FILE* out) {
  self->print(out, self->tags_mask);
}

int PSynthCompile_AndUpdateDatabase(TesselEnv_ptr env) {
  auto* fh = static_cast<FlatHierarchy_ptr>(TesselEnv_get_value(env, ENV_FLAT_HIERARCHY));
  if (fh == nullptr || FlatHierarchy_get_psynth_problems(fh) == Nil) return 0;
  StreamMgr_print_error(TesselEnv_streams(env),
                        "ERROR: parameter synthesis problems cannot be compiled yet\n");
  return 1;
}
