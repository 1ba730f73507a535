// A bit-parallel simulator of AIGER circuits for tests: 64 runs at once,
// one per bit of a word. Each step evaluates the gates from the inputs and
// the latch values, records the outputs, bad states, constraints, justice
// and fairness literals, then moves the latches to their next states.
//
//   test_support::AigerSim sim(aig);
//   sim.reset(rng());                    // uninitialised latches take these bits
//   sim.step(inputs);                    // one word per input
//   uint64_t bad0 = sim.bad()[0];
#pragma once

#include "libs/aiger/aiger.h"

#include <cstdint>
#include <memory>
#include <random>
#include <string>
#include <string>
#include <stdexcept>
#include <utility>
#include <vector>

namespace test_support {

// An owned record, freed with aiger_reset.
struct AigerDeleter {
  void operator()(aiger* a) const { aiger_reset(a); }
};
using Aiger = std::unique_ptr<aiger, AigerDeleter>;
inline Aiger make_aiger() {
  return Aiger(aiger_init());
}

// The file text of a record (binary texts may hold NUL bytes); "" when the
// writer refuses it.
inline std::string aiger_text(aiger* a, aiger_mode mode) {
  std::string out;
  auto put = [](char ch, void* state) {
    static_cast<std::string*>(state)->push_back(ch);
    return int(static_cast<unsigned char>(ch));
  };
  return aiger_write_generic(a, mode, &out, put) ? out : std::string();
}

// A record read from a file text; an empty record when the reader refuses
// it (its error is in aiger_error).
inline Aiger aiger_from_text(const std::string& text) {
  Aiger a = make_aiger();
  aiger_read_from_buffer(a.get(), text.data(), text.size());
  return a;
}

class AigerSim {
public:
  // aig must be sound (aiger_check); it is read, never changed, and must
  // outlive the simulator.
  explicit AigerSim(aiger* aig) : aig_(aig), value_(size_t(aig->maxvar) + 1, 0) {
    if (aiger_check(aig)) throw std::invalid_argument(aiger_error(aig));
    // Gates in an order where operands come first (ASCII files may list
    // them in any order).
    std::vector<uint8_t> seen(aig->num_ands, 0);
    std::vector<std::pair<unsigned, unsigned>> stack;
    for (unsigned root = 0; root < aig->num_ands; ++root) {
      if (seen[root]) continue;
      seen[root] = 1;
      stack.push_back({root, 0});
      while (!stack.empty()) {
        auto& [g, k] = stack.back();
        if (k == 2) {
          order_.push_back(g);
          stack.pop_back();
          continue;
        }
        const unsigned operand = k++ == 0 ? aig->ands[g].rhs0 : aig->ands[g].rhs1;
        if (aiger_and* a = aiger_is_and(aig, aiger_strip(operand))) {
          const unsigned idx = unsigned(a - aig->ands);
          if (!seen[idx]) {
            seen[idx] = 1;
            stack.push_back({idx, 0});
          }
        }
      }
    }
    reset(0);
  }

  // Latches to their reset values; an uninitialised latch takes the bits of
  // undefined.
  void reset(uint64_t undefined) {
    state_.assign(aig_->num_latches, 0);
    for (unsigned i = 0; i < aig_->num_latches; ++i) {
      const aiger_symbol& l = aig_->latches[i];
      state_[i] = l.reset == 0 ? 0 : l.reset == 1 ? ~0ull : undefined;
    }
  }

  void step(const std::vector<uint64_t>& inputs) {
    for (unsigned i = 0; i < aig_->num_inputs; ++i)
      value_[aig_->inputs[i].lit / 2] = inputs.at(i);
    for (unsigned i = 0; i < aig_->num_latches; ++i)
      value_[aig_->latches[i].lit / 2] = state_[i];
    for (unsigned g : order_) {
      const aiger_and& a = aig_->ands[g];
      value_[a.lhs / 2] = lit(a.rhs0) & lit(a.rhs1);
    }
    auto grab = [&](const aiger_symbol* syms, unsigned n, std::vector<uint64_t>& out) {
      out.resize(n);
      for (unsigned i = 0; i < n; ++i)
        out[i] = lit(syms[i].lit);
    };
    grab(aig_->outputs, aig_->num_outputs, outputs_);
    grab(aig_->bad, aig_->num_bad, bad_);
    grab(aig_->constraints, aig_->num_constraints, constraints_);
    grab(aig_->fairness, aig_->num_fairness, fairness_);
    justice_.resize(aig_->num_justice);
    for (unsigned j = 0; j < aig_->num_justice; ++j) {
      justice_[j].resize(aig_->justice[j].size);
      for (unsigned k = 0; k < aig_->justice[j].size; ++k)
        justice_[j][k] = lit(aig_->justice[j].lits[k]);
    }
    for (unsigned i = 0; i < aig_->num_latches; ++i)
      state_[i] = lit(aig_->latches[i].next);
  }

  // The value of a literal in the last step.
  uint64_t lit(unsigned l) const {
    const uint64_t v = l < 2 ? 0 : value_[l / 2];
    return (l & 1) ? ~v : v;
  }

  const std::vector<uint64_t>& outputs() const { return outputs_; }
  const std::vector<uint64_t>& bad() const { return bad_; }
  const std::vector<uint64_t>& constraints() const { return constraints_; }
  const std::vector<uint64_t>& fairness() const { return fairness_; }
  const std::vector<std::vector<uint64_t>>& justice() const { return justice_; }
  const std::vector<uint64_t>& latches() const { return state_; }

private:
  aiger* aig_;
  std::vector<unsigned> order_;
  std::vector<uint64_t> value_;
  std::vector<uint64_t> state_;
  std::vector<uint64_t> outputs_, bad_, constraints_, fairness_;
  std::vector<std::vector<uint64_t>> justice_;
};

// Random words for the inputs of one step.
inline std::vector<uint64_t> random_inputs(const aiger* aig, std::mt19937_64& rng) {
  std::vector<uint64_t> in(aig->num_inputs);
  for (auto& w : in)
    w = rng();
  return in;
}

} // namespace test_support
