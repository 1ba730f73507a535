// The tables of a monitor automaton for table-driven generated code.
//
// Generated monitors run the explicit monitor automaton the same way in
// every language: the caller keeps a location number (1 to N, 0 is no
// location), a reset table maps a location to its reset target, and each
// location owns a transition table sorted by a packed observation key,
// searched by binary search with the packed current observation (the C
// target turns small tables into one directly indexed step table; see
// codegen_c.h).
//
// Observations are packed digit by digit, 30 digits to a signed 64-bit word:
// the k-th variable of an order adds digit * base^(k mod 30) to word k / 30.
// In base 2 (full observability) a digit is 1 for true and 0 otherwise; in
// base 3 (partial observability) 1 for true, 2 for false and 0 for unknown.
// Keys are packed over the observable variables by ascending BDD index;
// state vectors over all variables of the variables cube.
//
// A table-driven generator prepares the tables in one step, before any file
// (RV_MonitorTables below): it counts the bits, refuses what tables cannot
// serve (RV_codegen_refusal), synthesises the automaton and fills the reset
// table and, for each location in the automaton's location list order, its
// transition table (AutomataMonitorLoc_fill_table). Generators that need
// only the counts take RV_CodegenBits.
//
//   RV_MonitorTables t;
//   if (!t.prepare(m, vars, level, hard_reset, partial)) return 1;  // reported
//   RV_generate_file_header(m, file, t.nbits_all, t.nbits_obs, 1, 1, t.filter);
//   for (int id : t.ids) ... t.tables[id], t.sizes[id] ...
//
// Entries are ordered by RV_codegen_compare_keys: words compared from word 0
// upward as signed 64-bit integers with < and >, the first difference
// deciding. Generated comparisons must do the same: a base-3 word reaches
// 3^30 - 1, so the difference of two words does not fit an int.
#pragma once

#include "tessel/core/dd/DDMgr.h"
#include "tessel/core/dd/ddOps.h"
#include "tessel/core/utils/TesselEnv.h"
#include "wardex-lite/core/rvsynth/rvVerdict.h"

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

class RV_monitor;
typedef RV_monitor* RV_monitor_ptr;
class Automaton;
typedef Automaton* Automaton_ptr;
class AutomataMonitorLoc;
typedef AutomataMonitorLoc* AutomataMonitorLoc_ptr;
class MasterPrinter;
typedef MasterPrinter* MasterPrinter_ptr;
struct StreamMgr;
typedef StreamMgr* StreamMgr_ptr;
typedef struct node* node_ptr;

// Digits held by one packed word, as the generated headers state it.
constexpr int RV_CODEGEN_SEGMENT = 30;

// Observable bits at most under partial observability: the synthesis tries
// 3^k observation cubes for every set of states it splits.
constexpr std::size_t RV_CODEGEN_MAX_PARTIAL_BITS = 16;

// The number of words that hold n digits.
constexpr std::size_t RV_codegen_width(std::size_t nbits) {
  return (nbits + RV_CODEGEN_SEGMENT - 1) / RV_CODEGEN_SEGMENT;
}

// One transition of a location: the packed label, the output of its end
// location (written into the code as its number, rvVerdict.h) and the end
// location's id.
struct RV_trans_entry {
  std::int64_t* key = nullptr; // width words, owned
  std::size_t width = 0;
  RV_Verdict output = RV_Verdict::Unknown;
  int next = 0;
};

// Picks one cube of the variables cube (the monitor's observable cube when
// vars is null) and one of the monitor's observable cube into two new
// arrays of dd_get_size bytes (1 true, 0 false, 2 absent), which the caller
// frees with std::free. nbits_all counts the variables present in the
// first, nbits_obs the indexes present in both.
void RV_get_number_of_bits(RV_monitor_ptr monitor, bdd_ptr vars, char** state_cube,
                           std::size_t* nbits_all, char** obs_cube, std::size_t* nbits_obs);

// The bits of a monitor's variables cube and observable cube, counted by
// RV_get_number_of_bits (owned), and the words that hold them.
struct RV_CodegenBits {
  char* state_cube = nullptr;
  std::size_t nbits_all = 0;
  char* obs_cube = nullptr;
  std::size_t nbits_obs = 0;
  std::size_t width_all = 0;
  std::size_t width_obs = 0;

  RV_CodegenBits() = default;
  RV_CodegenBits(const RV_CodegenBits&) = delete;
  RV_CodegenBits& operator=(const RV_CodegenBits&) = delete;
  ~RV_CodegenBits();
  // Counts over the variables cube (null: the monitor's observable cube).
  void count(RV_monitor_ptr monitor, bdd_ptr vars_cube);
  // Whether tables can key the monitor's transitions over these bits;
  // otherwise the refusal (RV_codegen_refusal) is on the error stream.
  bool tables_possible(RV_monitor_ptr monitor, bool partial) const;
};

// The tables of a monitor automaton that every table-driven generator
// writes: the counts, the synthesised automaton's N locations (ids 1 to N,
// I the initial one) in list order, the reset table (N + 1 slots) and each
// location's sorted transition table (N + 1 slots, slot 0 empty).
struct RV_MonitorTables : RV_CodegenBits {
  RV_monitor_ptr monitor = nullptr;
  int base = 2;
  bool filter = false;      // the variables cube is not the observable cube
  bool reset_table = false; // locations, at level 3 or 4
  int N = 0;
  int I = 0;
  std::vector<int> ids;
  std::vector<int> resets;
  std::vector<RV_trans_entry*> tables;
  std::vector<std::size_t> sizes;

  RV_MonitorTables() = default;
  ~RV_MonitorTables();
  // Counts the bits over the variables cube (null: the observable cube),
  // refuses what tables cannot serve, synthesises at the level with the
  // reset (partial: base 3) and fills the tables; false after a message on
  // the error stream.
  bool prepare(RV_monitor_ptr m, bdd_ptr vars_cube, int level, bool hard_reset, bool partial);
};

// Why tables cannot be written for these counts, or the empty string:
// no observable variable (a key of no word), a variables cube that lacks
// observable variables (keys wider than their words), base 3 for a monitor
// built with a list of observables (its keys exist in base 2 only), or base 3
// over more than RV_CODEGEN_MAX_PARTIAL_BITS observable bits. Generators ask before
// they write any file and print the text as the error.
std::string RV_codegen_refusal(RV_monitor_ptr monitor, const char* state_cube, const char* obs_cube,
                               std::size_t nbits_obs, int base);

// A new zero-initialised key of RV_codegen_width(nbits_obs) words holding the
// label's digits over the indexes present in the observable cube array.
std::int64_t* RV_generate_labels_with_masks(DDMgr_ptr dd, bdd_ptr label, const char* obs_cube,
                                            std::size_t nbits_obs, int base);

// A new key packed against an explicit list of observable bits: bit j is 1
// when the label meets the j-th BDD. Base 3 is an internal error.
std::int64_t* RV_generate_labels_with_observables(TesselEnv_ptr env, DDMgr_ptr dd, bdd_ptr label,
                                                  const std::vector<bdd_ptr>& obs_bdds,
                                                  std::size_t nbits_obs, int base);

// -1, 0 or 1 as lhs orders before, equal to or after rhs over width words.
int RV_codegen_compare_keys(const std::int64_t* lhs, const std::int64_t* rhs, std::size_t width);

// The entry of a sorted table whose key equals the given one, or null.
const RV_trans_entry* RV_codegen_find_transition(const RV_trans_entry* table, std::size_t size,
                                                 const std::int64_t* key);

// Builds the sorted table of the location's transitions into *table (null
// when it has none) and returns its number of entries. The slot is the
// caller's number for the location and is not read.
std::size_t AutomataMonitorLoc_fill_table(RV_monitor_ptr monitor, RV_trans_entry** table, int slot,
                                          AutomataMonitorLoc_ptr loc, const char* obs_cube,
                                          std::size_t nbits_obs, int base);

// Frees the keys and the tables of slots below count that have entries.
void RV_codegen_free_trans_table(RV_trans_entry** tables, const std::size_t* sizes,
                                 std::size_t count);

// The reset table of a monitor automaton of N locations: N + 1 slots, slot 0
// holds 0, slot id the id of that location's reset location, or 1 when it
// has none.
std::vector<int> RV_codegen_reset_table(Automaton_ptr automaton);

// Writes the comment block that opens every generated C-family file; every
// line of a property text that spans lines stays inside the comment.
void RV_generate_file_header(RV_monitor_ptr monitor, FILE* file, std::size_t nbits_all,
                             std::size_t nbits_obs, int reset_table, int trans_table,
                             int input_filter);

// ---- Packing code in generated files ---------------------------------------
//
// The code that turns the caller's observation into the input vector the
// tables are keyed by, for four output syntaxes. Names in the emitted code
// (declared by the caller's generated function): `state` (one integer
// holding all variables, consumed digit by digit), `base` (the weight),
// `states` (the state vector), `inputs` (the input vector); in LLVM IR
// `%state`, `%base` (i32 slots) and `%states`, `%inputs` (i32 arrays), or
// i64 ones in the 64-bit form that holds base-3 words; in Prolog the
// numbered variables V<i> (state) and B<i> (weight), the state words S<j>,
// and partial sums S<j>_<h> and I<j>_<h>.

enum RV_codegen_syntax {
  RV_SYNTAX_C_FAMILY = 0, // C, C++, Java
  RV_SYNTAX_LISP = 3,
  RV_SYNTAX_LLVM_IR = 4,
  RV_SYNTAX_PROLOG = 5,
  RV_SYNTAX_LLVM_IR_64 = 6, // LLVM IR with i64 words
};

// Writes the code that splits one integer state (base-`base` digits in the
// order of the variables cube) into the words of the state vector. n is the
// indentation (C family, Lisp), the first free register (LLVM IR) or the
// first free V number (Prolog, whose code ends with a call of the
// predicate); returns the next free register or V number, n otherwise.
int RV_generate_input_supports(RV_monitor_ptr monitor, FILE* file, const char* predicate,
                               int syntax, const char* state_cube, std::size_t nbits_all, int base,
                               int n);

// Writes the code that copies the observable digits of the state vector
// into the input vector, packed as the table keys are. n and the result as
// for RV_generate_input_supports; the third argument is not read.
int RV_generate_input_filters(RV_monitor_ptr monitor, FILE* file, const char* unused, int syntax,
                              const char* state_cube, std::size_t nbits_all, const char* obs_cube,
                              std::size_t nbits_obs, int base, int n);

class SymbType;
typedef SymbType* SymbType_ptr;

// The C type of a model variable in generated code: "int" for Boolean,
// enumerative and integer variables, the fixed-width integer types for words
// of up to 64 bits ("unsigned long long" and "long long" beyond), "double"
// for real-valued ones (real, continuous, clock). Any other type is
// unreachable code.
const char* codegen_var_type_to_c_type(SymbType_ptr type);

// The text as the inside of a C string literal: backslash, double quote and
// question mark (no trigraph) escaped, new lines, tabs and carriage returns
// by their escapes, other control characters as three octal digits.
std::string RV_codegen_c_string(const std::string& text);

// The text of a node through printer; empty when the printer gives none.
std::string RV_codegen_node_text(MasterPrinter_ptr printer, node_ptr n);

// The path of a generated file: "directory/name.ext", or "name.ext" when
// directory is null.
std::string RV_codegen_file_name(const char* directory, const char* name, const char* ext);

// The file opened for writing, or null after "Unable to open file" on
// streams' error stream.
FILE* RV_codegen_open_for_writing(StreamMgr_ptr streams, const std::string& path);
