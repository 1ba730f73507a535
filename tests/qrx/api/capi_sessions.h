// Random incremental sessions through the solver's C interface, judged by
// z3 in process: declarations, assertions (in interpolation groups when the
// session interpolates), backtrack points to depth 5, checks with and
// without assumptions (constants the makers fold among them), collections
// keeping some terms, qrx_simplify, qrx_to_nnf, model values of constants
// and of compound terms, and a second environment over the same term
// manager, in LIA, LRA, NIA, NRA, BV, arrays and over an enumerated sort
// with an integer function on it, under random settings of
// every preprocessor option and, in interpolating sessions, of every
// interpolation option of linear arithmetic and of the Boolean search. Each
// answer is compared with z3's on the session's current assertions; a sat
// answer's model is checked by z3 (the assertions, the assumptions and every
// model value together must be satisfiable), an unsat answer's assumptions
// core must be unsatisfiable with the assertions, its unsat core (proof- or
// assumption-based) must be asserted formulas unsatisfiable together, and
// each interpolant I of A against B must make A and (not I), and I and B,
// unsatisfiable. z3's timeouts are never a fault.
//
//   qrx_sessions::SeededChoices choices(seed);
//   qrx_sessions::Tally tally;
//   qrx_sessions::run_session(choices, qrx_sessions::Features{}, tally);
//   // tally.faults: one text per wrong answer, with the session's calls
//
// The choices come from a seeded generator (the differential test) or from
// the bytes of a fuzz input (the fuzz target), through the same language.
#pragma once

#include <cstdint>
#include <map>
#include <random>
#include <string>
#include <vector>

namespace qrx_sessions {

// Where a session takes its choices from.
class Choices {
public:
  virtual ~Choices() = default;
  // A choice in [0, n), n > 0.
  virtual unsigned pick(unsigned n) = 0;
  // A choice in [0, n) from a stream of its own: the choices added to the
  // language after others leave the sessions of the earlier ones as they
  // were.
  virtual unsigned pick_aside(unsigned n) { return pick(n); }
  // Whether the session should go on.
  virtual bool more() const { return true; }
};

class SeededChoices : public Choices {
public:
  explicit SeededChoices(std::uint64_t seed) : gen_(seed), aside_(seed ^ 0x9e3779b97f4a7c15ULL) {}
  unsigned pick(unsigned n) override { return draw(gen_, n); }
  unsigned pick_aside(unsigned n) override { return draw(aside_, n); }

private:
  static unsigned draw(std::mt19937_64& gen, unsigned n) {
    return static_cast<unsigned>(std::uniform_int_distribution<unsigned>(0, n - 1)(gen));
  }
  std::mt19937_64 gen_, aside_;
};

// The bytes of a fuzz input, one a choice; zeros once they are used up.
class ByteChoices : public Choices {
public:
  ByteChoices(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}
  unsigned pick(unsigned n) override { return pos_ < size_ ? data_[pos_++] % n : 0; }
  bool more() const override { return pos_ < size_; }

private:
  const std::uint8_t* data_;
  std::size_t size_;
  std::size_t pos_ = 0;
};

// The parts a session may use; one left out keeps its faults out of a run
// (the faults of another area, listed where they are worked on).
struct Features {
  bool interpolation = true;  // interpolating sessions (LIA, LRA)
  bool nonlinear = true;      // NIA and NRA sessions
  bool nra_models = true;     // z3's check of the models of NRA sessions
  bool lia_equalities = true; // integer equality atoms
  bool free_inputs = true;    // preprocessor.free_input_propagation among the settings
  bool enumerations = false;  // sessions over an enumerated sort in place of the logics above
  // Without the parts whose faults are worked on elsewhere.
  static Features settled() {
    Features f;
    f.nra_models = false;
    f.lia_equalities = false;
    return f;
  }
};

struct Tally {
  int sessions = 0;
  int checks = 0, sat = 0, unsat = 0, undecided = 0, oracle_undecided = 0;
  int models_checked = 0, cores_checked = 0, interpolants_checked = 0;
  int simplifications_checked = 0, collections = 0, sibling_sessions = 0;
  std::map<std::string, int> undecided_reasons; // qrx's texts of -1 answers
  std::vector<std::string> faults;              // each with the session's calls
  std::string last_calls;                       // the calls of the last session
};

// Runs one session; its faults go to tally.faults.
void run_session(Choices& choices, const Features& features, Tally& tally);

// z3's answer on an SMT-LIB script (its check-sat added), as the sessions
// judge with it: 1 sat, 0 unsat, -1 undecided, -2 when z3 refuses it.
int z3_answer(const std::string& script);

} // namespace qrx_sessions
