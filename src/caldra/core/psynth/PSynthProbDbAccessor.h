// The parameter-synthesis problem database: the view of the framework's
// problem database restricted to the tag "_tags_psynth_problem" (and to
// untagged problems), stored under "_PSynthProblem_DBA".
//
//   PSynthProbDbAccessor_ptr dba = PSynthProbDbAccessor_create(db);
//   PSynthProbDbAccessor_print(dba, stdout);  // "There are no param synth problems\n"
//   PSynthProbDbAccessor_destroy(dba);
#pragma once

#include "tessel/core/prob/ProblemDb.h"

#include <cstdio>

#define PSYNTH_PROBLEM_DBA "_PSynthProblem_DBA"

class PSynthProbDbAccessor : public ProblemDbAccessor {
public:
  // The count line, then "%03d: ", the problem and "\n" for each.
  void print(FILE* out, std::uint64_t mask) override;
};
typedef PSynthProbDbAccessor* PSynthProbDbAccessor_ptr;

PSynthProbDbAccessor_ptr PSynthProbDbAccessor_create(ProblemDb_ptr db);
void PSynthProbDbAccessor_destroy(PSynthProbDbAccessor_ptr self);
void PSynthProbDbAccessor_print(PSynthProbDbAccessor_ptr self, FILE* out);

// Compiles the flat hierarchy's parameter-synthesis problems into the
// database: 0 when every problem was added, 1 at the first that is not.
// Problems are not compiled yet: a model that declares one gets
// "ERROR: parameter synthesis problems cannot be compiled yet\n" and 1; a
// model without any succeeds with nothing added.
int PSynthCompile_AndUpdateDatabase(TesselEnv_ptr env);
