// Families of sequential circuits as AIGER records, for tests and
// benchmarks of the AIG engines: each comes safe (its bad state is
// unreachable) or unsafe (its bad state is first reached at a known frame),
// with one bad-state property, one justice property (the bad state
// infinitely often, under the family's fairness constraint, if any; left
// out on request) and the bad state as its only output as well.
//
//   test_support::GeneratedModel m = test_support::generate("counter", 5, false);
//   aiger_open_and_write_to_file(m.aig.get(), "counter5.aig");
//   m.bad_frame == 5   // the first frame in which the bad state holds
//
// Families (size n):
//   counter   an n-bit-enough counter with an enable input; unsafe: bad when
//             it reaches n (frame n); safe: it counts modulo n, bad at n.
//   shift     an n-stage shift register; unsafe: bad when every stage holds
//             a one (frame n); safe: two copies fed the same input, bad when
//             they differ.
//   arbiter   a round-robin token arbiter of n >= 2 clients, bad when two are
//             granted at once; unsafe: client n-1 is also granted while the
//             token is at client n-2 (frame n-2).
//   fifo      an n-place FIFO of one-bit data with an occupancy counter, bad
//             when the counter passes n; safe: pushes into a full FIFO are
//             ignored; unsafe: they are counted (frame n+1).
// For liveness alone, make_pulse gives a justice property whose signal
// recurs (a ring) or settles after exactly n pulses (a line).
#pragma once

#include "libs/aiger/aiger.h"
#include "support/aiger_sim.h"

#include <stdexcept>
#include <string>
#include <vector>

namespace test_support {

// Builds a record numbered as the binary encoding wants it: inputs first,
// then latches (their next states set afterwards), then AND gates.
class AigerBuilder {
public:
  AigerBuilder(unsigned inputs, unsigned latches) : aig_(make_aiger()) {
    for (unsigned i = 0; i < inputs; ++i)
      aiger_add_input(aig_.get(), 2 * (i + 1), nullptr);
    for (unsigned i = 0; i < latches; ++i)
      aiger_add_latch(aig_.get(), 2 * (inputs + i + 1), 0, nullptr);
    next_ = inputs + latches + 1;
  }

  unsigned input(unsigned i) const { return aig_->inputs[i].lit; }
  unsigned latch(unsigned i) const { return aig_->latches[i].lit; }
  void set_next(unsigned i, unsigned next) { aig_->latches[i].next = next; }
  void set_reset(unsigned i, unsigned reset) { aig_->latches[i].reset = reset; }

  unsigned and2(unsigned a, unsigned b) {
    if (a == 0 || b == 0 || a == aiger_not(b)) return 0;
    if (a == 1 || a == b) return b;
    if (b == 1) return a;
    const unsigned lhs = 2 * next_++;
    aiger_add_and(aig_.get(), lhs, a > b ? a : b, a > b ? b : a);
    return lhs;
  }
  unsigned or2(unsigned a, unsigned b) { return aiger_not(and2(aiger_not(a), aiger_not(b))); }
  unsigned xor2(unsigned a, unsigned b) {
    return or2(and2(a, aiger_not(b)), and2(aiger_not(a), b));
  }
  unsigned mux(unsigned sel, unsigned then_lit, unsigned else_lit) {
    return or2(and2(sel, then_lit), and2(aiger_not(sel), else_lit));
  }
  // The word bits (least significant first) equal the constant value.
  unsigned equals(const std::vector<unsigned>& bits, unsigned long long value) {
    unsigned all = 1;
    for (size_t i = 0; i < bits.size(); ++i)
      all = and2(all, (value >> i) & 1 ? bits[i] : aiger_not(bits[i]));
    return all;
  }
  // bits + carry_in, least significant first.
  std::vector<unsigned> increment(const std::vector<unsigned>& bits, unsigned carry_in) {
    std::vector<unsigned> sum;
    unsigned carry = carry_in;
    for (unsigned b : bits) {
      sum.push_back(xor2(b, carry));
      carry = and2(b, carry);
    }
    return sum;
  }

  // Makes bad the output, the bad-state property and, with liveness, the
  // justice property under the fairness constraints.
  Aiger finish(unsigned bad, bool liveness, const std::vector<unsigned>& fairness = {}) {
    aiger_add_output(aig_.get(), bad, "bad");
    aiger_add_bad(aig_.get(), bad, "bad");
    if (liveness) add_justice(bad, "bad infinitely often", fairness);
    return finish_record();
  }

  // Makes signal the output and the justice property under the fairness
  // constraints, with no bad-state property.
  Aiger finish_justice(unsigned signal, const std::vector<unsigned>& fairness) {
    aiger_add_output(aig_.get(), signal, "signal");
    add_justice(signal, "signal infinitely often", fairness);
    return finish_record();
  }

  aiger* get() { return aig_.get(); }

private:
  Aiger aig_;
  unsigned next_;

  void add_justice(unsigned signal, const char* name, const std::vector<unsigned>& fairness) {
    aiger_add_justice(aig_.get(), 1, &signal, name);
    for (unsigned f : fairness)
      aiger_add_fairness(aig_.get(), f, nullptr);
  }
  Aiger finish_record() {
    // Variables the folding left unused stay declared: M = I + L + A.
    aig_->maxvar = aig_->num_inputs + aig_->num_latches + aig_->num_ands;
    return std::move(aig_);
  }
};

struct GeneratedModel {
  Aiger aig;
  int bad_frame; // the first frame where the bad state holds, -1 for a safe model
};

inline unsigned bits_for(unsigned long long value) {
  unsigned w = 1;
  while (w < 63 && (value >> w) != 0)
    ++w;
  return w;
}

inline GeneratedModel make_counter(unsigned n, bool safe, bool liveness = true) {
  if (n == 0 && safe) throw std::invalid_argument("a safe counter counts modulo n >= 1");
  const unsigned w = bits_for(n);
  AigerBuilder b(1, w);
  aiger_add_comment(b.get(), ("counter of " + std::to_string(n)).c_str());
  const unsigned en = b.input(0);
  std::vector<unsigned> count;
  for (unsigned i = 0; i < w; ++i)
    count.push_back(b.latch(i));
  std::vector<unsigned> next = b.increment(count, en);
  if (safe) {
    // Modulo n: from n - 1 an enabled step goes back to 0.
    const unsigned wrap = b.and2(en, b.equals(count, n - 1));
    for (unsigned& bit : next)
      bit = b.and2(aiger_not(wrap), bit);
  }
  for (unsigned i = 0; i < w; ++i)
    b.set_next(i, next[i]);
  const unsigned bad = b.equals(count, n);
  return {b.finish(bad, liveness, {en}), safe ? -1 : int(n)};
}

inline GeneratedModel make_shift_register(unsigned n, bool safe, bool liveness = true) {
  if (n == 0) throw std::invalid_argument("a shift register has n >= 1 stages");
  const unsigned copies = safe ? 2 : 1;
  AigerBuilder b(1, copies * n);
  aiger_add_comment(b.get(), ("shift register of " + std::to_string(n)).c_str());
  const unsigned d = b.input(0);
  for (unsigned c = 0; c < copies; ++c)
    for (unsigned i = 0; i < n; ++i)
      b.set_next(c * n + i, i == 0 ? d : b.latch(c * n + i - 1));
  unsigned bad = 1;
  if (safe) {
    bad = 0;
    for (unsigned i = 0; i < n; ++i)
      bad = b.or2(bad, b.xor2(b.latch(i), b.latch(n + i)));
  } else {
    for (unsigned i = 0; i < n; ++i)
      bad = b.and2(bad, b.latch(i));
  }
  return {b.finish(bad, liveness), safe ? -1 : int(n)};
}

inline GeneratedModel make_arbiter(unsigned n, bool safe, bool liveness = true) {
  if (n < 2) throw std::invalid_argument("an arbiter has n >= 2 clients");
  AigerBuilder b(n, n);
  aiger_add_comment(b.get(), ("round-robin arbiter of " + std::to_string(n)).c_str());
  b.set_reset(0, 1); // the token starts at client 0
  for (unsigned i = 0; i < n; ++i)
    b.set_next(i, b.latch((i + n - 1) % n));
  std::vector<unsigned> grant(n);
  for (unsigned i = 0; i < n; ++i)
    grant[i] = b.and2(b.input(i), b.latch(i));
  if (!safe) grant[n - 1] = b.and2(b.input(n - 1), b.or2(b.latch(n - 1), b.latch(n - 2)));
  unsigned bad = 0;
  for (unsigned i = 0; i < n; ++i)
    for (unsigned j = i + 1; j < n; ++j)
      bad = b.or2(bad, b.and2(grant[i], grant[j]));
  return {b.finish(bad, liveness, {b.input(0)}), safe ? -1 : int(n - 2)};
}

inline GeneratedModel make_fifo(unsigned n, bool safe, bool liveness = true) {
  if (n == 0) throw std::invalid_argument("a FIFO has n >= 1 places");
  // Inputs: push, pop, data. Latches: n valid bits (a thermometer code of
  // the occupancy, place 0 filled first), n data bits, and the occupancy
  // counter that the overflow check reads.
  const unsigned w = bits_for(n + 1);
  AigerBuilder b(3, 2 * n + w);
  aiger_add_comment(b.get(), ("FIFO of " + std::to_string(n)).c_str());
  const unsigned push = b.input(0), pop = b.input(1), din = b.input(2);
  auto valid = [&](unsigned i) { return b.latch(i); };
  auto data = [&](unsigned i) { return b.latch(n + i); };
  std::vector<unsigned> count;
  for (unsigned i = 0; i < w; ++i)
    count.push_back(b.latch(2 * n + i));
  const unsigned full = valid(n - 1);
  const unsigned empty = aiger_not(valid(0));
  const unsigned accept = safe ? b.and2(push, aiger_not(full)) : push;
  const unsigned take = b.and2(pop, aiger_not(empty));
  const unsigned grow = b.and2(accept, aiger_not(take));
  const unsigned shrink = b.and2(take, aiger_not(accept));
  for (unsigned i = 0; i < n; ++i) {
    // Growing moves the thermometer up one place, shrinking down one.
    const unsigned below = i == 0 ? 1 : valid(i - 1);
    const unsigned above = i + 1 < n ? valid(i + 1) : 0;
    b.set_next(i, b.mux(grow, below, b.mux(shrink, above, valid(i))));
    // Accepted data enter at place 0 and push the others along.
    b.set_next(n + i, b.mux(accept, i == 0 ? din : data(i - 1), data(i)));
  }
  // count - 1 is the complement of (complement of count) + 1.
  std::vector<unsigned> up = b.increment(count, 1), flipped;
  for (unsigned c : count)
    flipped.push_back(aiger_not(c));
  std::vector<unsigned> down = b.increment(flipped, 1);
  for (unsigned i = 0; i < w; ++i)
    b.set_next(2 * n + i, b.mux(grow, up[i], b.mux(shrink, aiger_not(down[i]), count[i])));
  const unsigned overflow = b.equals(count, n + 1);
  return {b.finish(overflow, liveness, {pop}), safe ? -1 : int(n + 1)};
}

// A justice property whose signal pulses n times or forever: n stages
// moved along one place per step (per enabled step with `enable`, under the
// fairness constraint enable), the signal being the last stage. Recurring:
// the stages form a ring holding one token, so the signal recurs every n
// steps (a lasso violates the justice property). Settling: a line of n
// stages that start full and are filled with zeros, so the signal holds
// exactly n times and then never again (the property holds, by k-liveness
// with k = n). No bad-state property; the signal is the only output.
// bad_frame is the first frame of the signal when it recurs, -1 otherwise.
inline GeneratedModel make_pulse(unsigned n, bool recurring, bool enable = false) {
  if (n == 0) throw std::invalid_argument("a pulse has n >= 1 stages");
  AigerBuilder b(enable ? 1 : 0, n);
  aiger_add_comment(b.get(), ("pulse of " + std::to_string(n)).c_str());
  const unsigned en = enable ? b.input(0) : 1;
  for (unsigned i = 0; i < n; ++i) {
    const unsigned from = i > 0 ? b.latch(i - 1) : recurring ? b.latch(n - 1) : 0;
    b.set_next(i, b.mux(en, from, b.latch(i)));
    b.set_reset(i, recurring ? (i == 0 ? 1 : 0) : 1);
  }
  return {b.finish_justice(b.latch(n - 1),
                           enable ? std::vector<unsigned>{en} : std::vector<unsigned>{}),
          recurring ? int(n - 1) : -1};
}

inline const std::vector<std::string>& model_families() {
  static const std::vector<std::string> families = {"counter", "shift", "arbiter", "fifo"};
  return families;
}

// liveness false leaves out the justice and fairness sections (for tools
// that do not read them).
inline GeneratedModel generate(const std::string& family, unsigned n, bool safe,
                               bool liveness = true) {
  if (family == "counter") return make_counter(n, safe, liveness);
  if (family == "shift") return make_shift_register(n, safe, liveness);
  if (family == "arbiter") return make_arbiter(n, safe, liveness);
  if (family == "fifo") return make_fifo(n, safe, liveness);
  throw std::invalid_argument("unknown model family '" + family + "'");
}

} // namespace test_support
