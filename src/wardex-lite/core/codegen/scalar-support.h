// The scalar interface of generated monitors: the typed front of the
// table-driven step function. The caller of the generated code fills a
// structure with the values of the model's variables (C) or a dict (Python);
// the generated function turns the observable ones into the packed input
// words of the transition tables (base 2) and takes the step.
//
//   RV_generate_scalar_interface(m, "mon", source, header, width_obs, RV_SCALAR_C, false, false,
//                                false, nullptr, nullptr);
//
// Besides the function it writes the symbolic constants of the model with
// the integer values it gives them (C: defines in the header; Python: module
// constants), the maps from each enumerative value to the integer its
// encoding bits form, the order of the input bits (C header comment), and
// the input and mask structures (C header).
//
// An input bit's position is its digit in the table keys: its rank among
// the observable bits by BDD index, or its place in the explicit list of
// observables when the monitor was built with one. Bit p goes into word
// p / 30 with weight 2^(p mod 30).
#pragma once

#include "wardex-lite/core/rvsynth/rvHooks.h"

#include "tessel/core/enc/bool/BoolEnc.h"
#include "tessel/core/node/node.h"

#include <cstdio>
#include <set>
#include <string>
#include <unordered_map>
#include <vector>

class SymbType;
typedef SymbType* SymbType_ptr;

enum { RV_SCALAR_C = 0, RV_SCALAR_PYTHON = 6 };

// The symbolic constants of a model and the integers given to them: a
// constant's value is its number minus 1.
struct traverse_sym_t {
  std::unordered_map<node_ptr, int> numbers; // constant -> number
  std::vector<node_ptr> constants;           // in order of first appearance
  int count = 0;                             // numbers given out
  std::vector<node_ptr> table;               // value -> constant, or null
  // Scratch of the variable being numbered.
  std::set<int> var_ints;
  std::vector<node_ptr> var_constants;
};

void free_traverse_sym_t(traverse_sym_t* self);

// Writes the scalar interface (mode RV_SCALAR_C or RV_SCALAR_PYTHON; the
// header stream is null for Python) and returns 0, or -1 for another mode
// without writing anything. With constants_out the constants record goes to
// the caller, who frees it with free_traverse_sym_t. With the symbolic flag
// (C) the constants and structures are written, with the constant names
// in a table by value, and the function's body is the symbolic monitor's
// (RV_generate_symbolic_interface, symbolic-monitor.h). With partial the
// inputs are packed in base 3 for tables of partial observations: the
// variables whose mask is clear (C) or that the dict leaves out (Python)
// are unknown.
int RV_generate_scalar_interface(RV_monitor_ptr monitor, const char* name, FILE* main, FILE* header,
                                 std::size_t input_words, int mode, bool symbolic,
                                 bool infinite_state, bool booleanize,
                                 RV_bool_wrapping_print_fn wrap, traverse_sym_t** constants_out,
                                 bool partial = false);

// Empty when the monitor's variables and the model's constants take
// distinct identifiers in generated C (or Python) code, else the refusal
// that names two of them that the mangling of names makes one.
std::string RV_codegen_name_clash(RV_monitor_ptr monitor, bool python);

// The head of the Python monitor class, up to the line that opens `run`.
void RV_generate_python_class_def(FILE* file, const char* name, std::size_t input_words);

// The visitors of BoolEnc_traverse_encoding: numbering constants (data: a
// traverse_sym_t), counting leaves (data: an int) and collecting each
// leaf's value with the integer its bit values form (data: a
// RV_scalar_map_builder). A bit that the path to a leaf does not test reads
// as 1, as the encoder's own codes have it.
void RV_traverse_encoding_symbols(BoolEnc_ptr enc, int kind, node_ptr node, void* data);
void RV_traverse_encoding_counter(BoolEnc_ptr enc, int kind, node_ptr node, void* data);
void RV_traverse_encoding_helper(BoolEnc_ptr enc, int kind, node_ptr node, void* data);

// One entry of an enumerative variable's map and the record the helper
// visitor fills.
struct RV_scalar_map_entry {
  node_ptr value;
  int sort_value; // the constant's value, or the number
  unsigned bits;  // bit i of the encoding true: 2^i
};
struct RV_scalar_map_builder {
  const traverse_sym_t* constants;
  std::vector<int> bit_values; // by bit index; a bit off the path reads 1
  std::vector<int> path;       // the bits tested on the way to the current node
  std::vector<RV_scalar_map_entry> entries;
};
// Orders map entries by value.
bool RV_traverse_map_comparator(const RV_scalar_map_entry& a, const RV_scalar_map_entry& b);
