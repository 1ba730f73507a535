// The value types of IC3: cubes, the lemmas kept in frames, proof
// obligations and the queue that serves them.
//
//   tenic3::FrameCube lemma(cube);                 // cube sorted by aig_lt
//   if (lemma.subsumes(other)) other.active = false;
//   tenic3::ProofObligationQueue q;
//   q.push(&obligation);                           // lowest level first,
//   tenic3::ProofObligation* next = q.pop();       // newest first among equals
//
// A cube is a vector of AIG literals read as their conjunction, at most one
// literal per variable; the lemma of a blocked cube is its negation.
#pragma once

#include <cstdint>
#include <vector>

namespace tenic3 {

typedef std::vector<unsigned long> Cube;

// True when every literal of a occurs in b (sign included); `sorted` states
// that both cubes are sorted by aig_lt.
bool subsumes(const Cube& a, const Cube& b, bool sorted);

// Bit (variable index mod 64) set for each literal's variable.
std::uint64_t cube_signature(const Cube& cube);

// One lemma of a frame: the blocked cube, sorted by aig_lt.
class FrameCube {
public:
  Cube lits;
  // Quick filter for subsumption: 1 for a non-empty cube, 0 for the empty one.
  std::uint64_t abstraction;
  // False once a stronger lemma replaced this one (kept until compaction).
  bool active;
  // The variables of the cube as a set of 64 bits: a cube can subsume only
  // cubes whose signature contains its own.
  std::uint64_t signature = 0;
  // A counterexample to pushing the lemma one frame up: a whole state of its
  // frame with a successor in the cube, one bit per state variable (bit i of
  // the i-th state variable of the model, set when true), and the count of
  // lemmas recorded when it was last known to lie in the frame; empty when
  // none is kept.
  std::vector<std::uint64_t> ctp;
  std::size_t ctp_stamp = 0;

  FrameCube() : abstraction(0), active(true) {}
  explicit FrameCube(const Cube& cube) : lits(cube), abstraction(0), active(true) {
    calc_abstraction();
  }

  // Also the variable signature (see `cube_signature`).
  void calc_abstraction() {
    abstraction = lits.empty() ? 0 : 1;
    signature = cube_signature(lits);
  }
  // True when this lemma implies the other's: each literal of this cube
  // occurs in the other.
  bool subsumes(const FrameCube& other) const;
};

// A cube to block at a frame, with the link towards the bad cube.
class ProofObligation {
public:
  const Cube* cube;      // the states to block (not owned)
  Cube inputs;           // inputs leading from `cube` into next's cube
  std::int32_t level;    // frame to block at; 0 meets the initial states
  std::int32_t serial;   // creation number within one blocking run
  ProofObligation* next; // the successor's obligation; null for the bad cube

  ProofObligation(const Cube* cube, std::int32_t level, std::int32_t serial)
      : cube(cube), level(level), serial(serial), next(nullptr) {}

  // Obligations on the chain from this one to the bad cube, this one included.
  unsigned length() const;
};

// A binary heap of obligations: lowest level on top, and among equal levels
// the highest serial (the most recently made).
class ProofObligationQueue {
public:
  bool empty() const { return heap_.empty(); }
  std::size_t size() const { return heap_.size(); }
  ProofObligation* top() const { return heap_.front(); }
  void push(ProofObligation* po);
  // Removes and returns the top; the queue must not be empty.
  ProofObligation* pop();
  void clear() { heap_.clear(); }

  // True when a is served before b.
  static bool before(const ProofObligation* a, const ProofObligation* b) {
    return a->level < b->level || (a->level == b->level && a->serial > b->serial);
  }

private:
  std::vector<ProofObligation*> heap_;
};

} // namespace tenic3
