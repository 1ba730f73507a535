// A theory lemma whose partial interpolant is the weighted sum of its
// hypotheses that lie on A: a refutation by a linear combination of its
// hypotheses, made once and asked again for each colouring of its atoms.
// The interpolation queries on one refutation (one per choice of A groups,
// the cuts of a path one after another) then pay for the hypotheses that
// change side, not for the whole derivation each time.
//
//   std::unique_ptr<qrx::SummedLemma> s = source->summed_lemma(lemma_proof);
//   std::vector<char> on_a(s->atoms().size());   // 1: the atom is of A
//   const qrx::Term_* i = s->interpolant(on_a);
#pragma once

#include <vector>

namespace qrx {

class Term_;

class SummedLemma {
public:
  virtual ~SummedLemma() = default;
  SummedLemma(const SummedLemma&) = delete;
  SummedLemma& operator=(const SummedLemma&) = delete;

  // The atoms of the hypotheses, each once.
  virtual const std::vector<const Term_*>& atoms() const = 0;
  // The partial interpolant when atoms()[i] is of A exactly where on_a[i]
  // (the others of B): the same term the theory's interpolator gives for
  // that colouring, or one equivalent to it.
  virtual const Term_* interpolant(const std::vector<char>& on_a) = 0;

protected:
  SummedLemma() = default;
};

} // namespace qrx
