// The parameter-synthesis problem database: the view of the framework's
// problem database restricted to the tag "_tags_psynth_problem" (and to
// untagged problems), stored under "_PSynthProblem_DBA".
//
//   PSynthProbDbAccessor_ptr dba = PSynthProbDbAccessor_create(db);
//   int i = PSynthProbDbAccessor_parse_and_add(dba, st, "p := { a | G x }");
//   PSynthProbDbAccessor_print(dba, stdout);  // "There is 1 param synth problem:\n..."
//   PSynthProbDbAccessor_destroy(dba);
#pragma once

#include "caldra/core/psynth/PSynthProblem.h"

#include "tessel/core/prob/ProblemDb.h"

#include <cstdio>

#define PSYNTH_PROBLEM_DBA "_PSynthProblem_DBA"

class SymbTable;
typedef SymbTable* SymbTable_ptr;

class PSynthProbDbAccessor : public ProblemDbAccessor {
public:
  // The count line, then "%03d: ", the problem and "\n" for each.
  void print(FILE* out, std::uint64_t mask) override;
};
typedef PSynthProbDbAccessor* PSynthProbDbAccessor_ptr;

PSynthProbDbAccessor_ptr PSynthProbDbAccessor_create(ProblemDb_ptr db);
void PSynthProbDbAccessor_destroy(PSynthProbDbAccessor_ptr self);
void PSynthProbDbAccessor_print(PSynthProbDbAccessor_ptr self, FILE* out);
// The new index (the problem then carries the view's tags), or -1 with
// nothing added when a visible problem has the same name.
int PSynthProbDbAccessor_add(PSynthProbDbAccessor_ptr self, PSynthProblem_ptr problem);
// The text after "PARSYNTH " (terminated by ";\n"), flattened, compiled,
// checked as model problems are and added: the index, or -1 after the
// message ("Parsing error: expected an \"SYNTH\" expression.\n", the check's
// message, or "ERROR: synth problems named \"%N\" already added in the
// database\n").
int PSynthProbDbAccessor_parse_and_add(PSynthProbDbAccessor_ptr self, SymbTable_ptr symb_table,
                                       const char* text);
// The index of the visible problem of that flattened name, or -1.
int PSynthProbDbAccessor_index_from_problem_name(PSynthProbDbAccessor_ptr self, node_ptr name);
