// Fuzz target of the AIGER reader: the input (all of it, NUL bytes too) is
// read as an AIGER file. A file the reader takes must be one an importer can
// walk without meeting an undefined literal, and must write back, in both
// encodings, to a text that reads back to itself; a file it refuses must be
// refused with a located message.
#include "libs/aiger/aiger.h"

#include <cstdint>
#include <cstring>
#include <string>

namespace {

int put(char ch, void* state) {
  static_cast<std::string*>(state)->push_back(ch);
  return static_cast<unsigned char>(ch);
}

std::string write(aiger* a, aiger_mode mode) {
  std::string out;
  if (!aiger_write_generic(a, mode, &out, put)) __builtin_trap();
  return out;
}

// Reading text and writing it in mode gives text again.
void expect_fixpoint(const std::string& text, aiger_mode mode) {
  aiger* b = aiger_init();
  if (aiger_read_from_buffer(b, text.data(), text.size())) __builtin_trap();
  if (write(b, mode) != text) __builtin_trap();
  aiger_reset(b);
}

// Every literal an importer follows is a constant, an input, a latch or an
// AND gate of the record.
void expect_defined(aiger* a, unsigned lit) {
  if (lit > 2 * a->maxvar + 1) __builtin_trap();
  lit = aiger_strip(lit);
  if (lit < 2) return;
  if (!aiger_is_input(a, lit) && !aiger_is_latch(a, lit) && !aiger_is_and(a, lit)) __builtin_trap();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  aiger* a = aiger_init();
  const char* err = aiger_read_from_buffer(a, reinterpret_cast<const char*>(data), size);
  if (err) {
    if (std::strncmp(err, "line ", 5) != 0 && std::strncmp(err, "byte ", 5) != 0) __builtin_trap();
  } else {
    for (unsigned i = 0; i < a->num_ands; ++i) {
      if (aiger_is_and(a, a->ands[i].lhs) != &a->ands[i]) __builtin_trap();
      expect_defined(a, a->ands[i].rhs0);
      expect_defined(a, a->ands[i].rhs1);
    }
    for (unsigned i = 0; i < a->num_latches; ++i)
      expect_defined(a, a->latches[i].next);
    for (unsigned i = 0; i < a->num_outputs; ++i)
      expect_defined(a, a->outputs[i].lit);
    for (unsigned i = 0; i < a->num_bad; ++i)
      expect_defined(a, a->bad[i].lit);
    for (unsigned i = 0; i < a->num_constraints; ++i)
      expect_defined(a, a->constraints[i].lit);
    for (unsigned i = 0; i < a->num_fairness; ++i)
      expect_defined(a, a->fairness[i].lit);
    for (unsigned j = 0; j < a->num_justice; ++j)
      for (unsigned k = 0; k < a->justice[j].size; ++k)
        expect_defined(a, a->justice[j].lits[k]);
    if (a->maxvar < (1u << 20)) {
      const unsigned char* coi = aiger_coi(a);
      for (unsigned v = 0; v <= a->maxvar; ++v)
        if (!coi[v]) __builtin_trap();
    }
    expect_fixpoint(write(a, aiger_ascii_mode), aiger_ascii_mode);
    expect_fixpoint(write(a, aiger_binary_mode), aiger_binary_mode);
  }
  aiger_reset(a);
  return 0;
}
