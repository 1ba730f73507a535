// The commands of the simplification package: simplified models and
// properties, the simplified LTL check, predicate normalisation, the
// abstraction rewrites and the cluster and dependency reports.
#pragma once

struct TesselEnv;
typedef TesselEnv* TesselEnv_ptr;

void Simp_init_cmd(TesselEnv_ptr env);
bool Simp_quit_cmd(TesselEnv_ptr env);

int CommandWriteSimplifiedModelExpr(TesselEnv_ptr env, int argc, char** argv);
int CommandWriteSimplifiedModelAssign(TesselEnv_ptr env, int argc, char** argv);
int CommandCheckLtlSpecSimpl(TesselEnv_ptr env, int argc, char** argv);
int CommandSimplifyProperty(TesselEnv_ptr env, int argc, char** argv);
int CommandNormalizePredicate(TesselEnv_ptr env, int argc, char** argv);
int CommandFreeInputPropagation(TesselEnv_ptr env, int argc, char** argv);
int CommandPredicateAbstractionSimplification(TesselEnv_ptr env, int argc, char** argv);
int CommandWritePredClustersModel(TesselEnv_ptr env, int argc, char** argv);
int CommandWriteOrderedAssignments(TesselEnv_ptr env, int argc, char** argv);
