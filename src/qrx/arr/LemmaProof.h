// The proof records of array lemmas: which axiom instance a lemma is. The
// facade exports them as external proofs and the interpolator reads them.
// Each is reference counted like every proof node (one reference at birth).
#pragma once

#include "qrx/dpll/Proof.h"
#include "qrx/terms/TheoryLit.h"

#include <vector>

namespace qrx {
class Term_;

namespace arr {

class LemmaProof : public qrx::proof::Proof {};

// The write lemma store(a, i, e)[i] = e of the write w.
class WriteProof : public LemmaProof {
public:
  WriteProof(const Term_* w, const Term_* i) : write(w), index(i) {}
  const Term_* write;
  const Term_* index;
};

// The lemma (not p) or q of a read q on an array equal to a constant array.
class ConstProof : public LemmaProof {
public:
  ConstProof(const Term_* p, const Term_* q) : premise(p), conclusion(q) {}
  const Term_* premise;
  const Term_* conclusion;
};

// A read-over-write (or constant-equality) lemma: its clause, in order.
class RoWProof : public LemmaProof {
public:
  explicit RoWProof(std::vector<TheoryLit> lits) : literals(std::move(lits)) {}
  std::vector<TheoryLit> literals;
};

// The extensionality lemma a = b or a[k] != b[k]; k may be null.
class ExtProof : public LemmaProof {
public:
  ExtProof(const Term_* a, const Term_* b, const Term_* k) : first(a), second(b), index(k) {}
  const Term_* first;
  const Term_* second;
  const Term_* index;
};

} // namespace arr
} // namespace qrx
