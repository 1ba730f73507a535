// The framework's decision-diagram package: the manager of the environment
// ("+2_dd_manager") with its variables handler, and the names of the dynamic
// reordering methods that options and commands print and accept.
//
//   const char* name = DynOrderTypeConvertToString(4);   // "sift"
//   int method = StringConvertToDynOrderType("sift");    // 4; 1 when unknown
#pragma once

struct TesselEnv;
typedef TesselEnv* TesselEnv_ptr;

// Numbers of the dynamic reordering methods.
typedef enum dd_reorderingtype {
  REORDER_SAME = 0,
  REORDER_NONE = 1,
  REORDER_RANDOM = 2,
  REORDER_RANDOM_PIVOT = 3,
  REORDER_SIFT = 4,
  REORDER_SIFT_CONV = 5,
  REORDER_SYMM_SIFT = 6,
  REORDER_SYMM_SIFT_CONV = 7,
  REORDER_WINDOW2 = 8,
  REORDER_WINDOW3 = 9,
  REORDER_WINDOW4 = 10,
  REORDER_WINDOW2_CONV = 11,
  REORDER_WINDOW3_CONV = 12,
  REORDER_WINDOW4_CONV = 13,
  REORDER_GROUP_SIFT = 14,
  REORDER_GROUP_SIFT_CONV = 15,
  REORDER_ANNEALING = 16,
  REORDER_GENETIC = 17,
  REORDER_LINEAR = 18,
  REORDER_LINEAR_CONV = 19,
  REORDER_LAZY_SIFT = 20,
  REORDER_EXACT = 21,
} dd_reorderingtype;

// Creates the manager and its variables handler; removes and destroys both.
void Dd_init(TesselEnv_ptr env);
void Dd_quit(TesselEnv_ptr env);

// The name of a reordering method; a number that is not a method (1, 20 or
// outside 0..21) is an unreachable-code stop.
const char* DynOrderTypeConvertToString(int method);
// The method of a name (the inverse of the above); 1 for any other text.
int StringConvertToDynOrderType(const char* name);
