// Bounded problems written to files for an external solver or a graph
// viewer: DIMACS CNF with a commented table from CNF variables back to
// model variables and times, or the problem's circuit as a da Vinci or GDL
// graph. File names come from a template with @-macros ("@f" the model
// file without directory and extension, "@F" the model file as typed, "@k"
// the bound, "@l" the loopback, "@n" the property index or "undef", "@@" an
// at sign), followed by the extension of the dump type.
//
//   Bmc_Dump_WriteProblem(be_enc, cnf, prop, k, l, BMC_DUMP_DIMACS, "@f_k@k");
//
// A file that cannot be opened gives a warning box naming it, on the output
// stream; a template whose expansion is too long is refused with a message.
#pragma once

#include "tessel/core/enc/be/BeEnc.h"
#include "tessel/core/prob/prop/Prop.h"
#include "tessel/core/rbc/be.h"

#include "tessel/core/utils/utils.h"

#include <cstdio>
#include <vector>

typedef int Bmc_DumpType;
enum { BMC_DUMP_NONE = 0, BMC_DUMP_DIMACS = 1, BMC_DUMP_DA_VINCI = 2, BMC_DUMP_GDL = 3 };

// The macros of dump file names in their order of expansion, for bound k,
// loopback l and property index (-1 for none): "@@" (through a placeholder,
// so the escape gives a literal at sign), "@F", "@f", "@k", "@l", "@n".
// The texts they name live as long as the record.
class BmcDumpMacros {
public:
  BmcDumpMacros(TesselEnv_ptr env, int k, int l, int prop_index);
  BmcDumpMacros(const BmcDumpMacros&) = delete;
  BmcDumpMacros& operator=(const BmcDumpMacros&) = delete;
  const SubstString* table() const { return table_; }
  std::size_t size() const { return sizeof table_ / sizeof *table_; }

private:
  char loop_[16];
  std::vector<char> stripped_;
  SubstString table_[7];
};

// Writes one problem of bound k and loopback l; nothing for BMC_DUMP_NONE.
void Bmc_Dump_WriteProblem(BeEnc_ptr be_enc, Be_Cnf_ptr cnf, Prop_ptr prop, int k, int l,
                           Bmc_DumpType dump_type, const char* dump_fname_template);
// The DIMACS form of a problem over times 0..length, to an open file.
void Bmc_Dump_DimacsProblem(BeEnc_ptr be_enc, Be_Cnf_ptr cnf, int length, FILE* dimacsfile);
// The same for an invariant problem (times 0..1).
void Bmc_Dump_DimacsInvarProblem(BeEnc_ptr be_enc, Be_Cnf_ptr cnf, FILE* dimacsfile);
// Open, write, close: 0, or 1 after the warning box when the file cannot be
// opened.
int Bmc_Dump_DimacsProblemFilename(BeEnc_ptr be_enc, Be_Cnf_ptr cnf, const char* filename,
                                   int length);
int Bmc_Dump_DimacsInvarProblemFilename(BeEnc_ptr be_enc, Be_Cnf_ptr cnf, const char* filename);
