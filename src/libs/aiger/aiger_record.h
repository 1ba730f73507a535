// The record behind an aiger pointer: the public fields point into the
// containers held here. Shared by the record, reader and writer sources.
#ifndef WARDEX_LIBS_AIGER_AIGER_RECORD_H
#define WARDEX_LIBS_AIGER_AIGER_RECORD_H

#include "libs/aiger/aiger.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

namespace aiger_impl {

// The kinds of entries of a record, in file order.
enum Section : unsigned {
  kInputs,
  kLatches,
  kOutputs,
  kBad,
  kConstraints,
  kJustice,
  kFairness,
  kAnds,
  kSections
};

// What defines a variable: nothing, an input, a latch or an AND gate, with
// its position in its array.
struct Definition {
  enum Kind : uint8_t { kNone, kInput, kLatch, kAnd } kind = kNone;
  unsigned index = 0;
};

// Variable -> definition, dense when the variables are mostly defined and
// hashed when the maximum variable is far above what the record defines.
class DefinitionIndex {
public:
  void reset(unsigned maxvar, size_t defined);
  // Records var's definition; returns the earlier one when there is one
  // (and keeps it).
  Definition define(unsigned var, Definition def);
  // Records var's definition when it has none yet; false (and no change)
  // when it has one.
  bool define_new(unsigned var, Definition def);
  Definition find(unsigned var) const;
  bool defined(unsigned var) const;

private:
  bool dense_ = true;
  std::vector<uint8_t> kind_;
  std::vector<unsigned> index_;
  std::unordered_map<unsigned, Definition> sparse_;
};

// Names an entry of the record in an error text: "line 7: " for a file
// being read, "latch 2: " for a record checked on its own. sub is the
// position of a literal inside a justice property.
using Locator = std::function<std::string(Section, unsigned index, unsigned sub)>;

struct Record : aiger {
  std::vector<aiger_symbol> sections[kAnds];
  std::vector<aiger_and> and_gates;
  std::vector<std::unique_ptr<char[]>> strings;
  std::vector<std::unique_ptr<unsigned[]>> literal_arrays;
  std::vector<char*> comment_lines{nullptr};
  std::string error;
  std::vector<unsigned char> coi;
  DefinitionIndex index;
  // The AND gates (positions in ands) with operands before the gates that
  // use them; valid with the index.
  std::vector<unsigned> and_order;
  bool index_valid = false;

  Record();
  // Points the public fields at the containers after a change.
  void sync();
  char* keep_string(const char* text, size_t len);
  void add_symbol(Section s, unsigned lit, const char* name);
  bool empty() const;
  // Checks the record as aiger_check describes; on failure stores the error
  // (prefixed by where's text for the entry at fault) and returns false.
  bool check(const Locator& where);
  bool fail(std::string text);
};

inline Record* record(aiger* aig) {
  return static_cast<Record*>(aig);
}

// The largest variable whose literals fit an unsigned number.
constexpr unsigned kMaxVar = (~0u - 1) / 2;

const char* section_name(Section s);

inline bool ends_with(const std::string& s, const char* suffix) {
  const std::string tail = suffix;
  return s.size() >= tail.size() && s.compare(s.size() - tail.size(), tail.size(), tail) == 0;
}

// The literals aiger_reencode gives a record whose index is valid: inputs,
// then latches, then AND gates in and_order (operands first).
class Renumbering {
public:
  explicit Renumbering(const Record& r) : r_(r), and_rank_(r.num_ands) {
    for (unsigned k = 0; k < r.num_ands; ++k)
      and_rank_[r.and_order[k]] = k;
  }
  unsigned operator()(unsigned lit) const {
    if (lit < 2) return lit;
    const Definition d = r_.index.find(lit / 2);
    const unsigned var = d.kind == Definition::kInput ? d.index + 1
                         : d.kind == Definition::kLatch
                             ? r_.num_inputs + d.index + 1
                             : r_.num_inputs + r_.num_latches + and_rank_[d.index] + 1;
    return 2 * var + (lit & 1);
  }

private:
  const Record& r_;
  std::vector<unsigned> and_rank_;
};

} // namespace aiger_impl

#endif
