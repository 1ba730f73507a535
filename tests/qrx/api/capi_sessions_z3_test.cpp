// Random incremental sessions through the C interface against z3
// (capi_sessions.h). The test run replays a modest seeded number; the long
// run takes its size from the environment:
//   QRX_SESSIONS=2000 QRX_SESSIONS_SEED=1 qrx_tests --gtest_filter='CApiSessions.*'
// QRX_SESSIONS_ALL=1 also turns on the parts this run leaves out while
// their faults are worked on (the models of NRA sessions and integer
// equalities), and QRX_SESSIONS_FREE_INPUTS=0 leaves free-input
// propagation out; the seeds that fail are printed with their calls.
#include "qrx/api/capi_sessions.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

long from_environment(const char* name, long fallback) {
  const char* value = std::getenv(name);
  return value != nullptr && *value != '\0' ? std::strtol(value, nullptr, 10) : fallback;
}

// Runs the sessions of count seeds from first, printing each fault with
// its seed; the failing seeds.
std::string run_seeds(long first, long count, const qrx_sessions::Features& features,
                      qrx_sessions::Tally& tally) {
  std::string failed;
  for (long seed = first; seed < first + count; ++seed) {
    const std::size_t before = tally.faults.size();
    qrx_sessions::SeededChoices choices(static_cast<std::uint64_t>(seed));
    qrx_sessions::run_session(choices, features, tally);
    for (std::size_t i = before; i < tally.faults.size(); ++i) {
      std::printf("session %ld: %s\n", seed, tally.faults[i].c_str());
      failed += " " + std::to_string(seed);
    }
  }
  return failed;
}

TEST(CApiSessions, AgreeWithZ3) {
  const long count = from_environment("QRX_SESSIONS", 40);
  const long first = from_environment("QRX_SESSIONS_SEED", 1);
  qrx_sessions::Features features = from_environment("QRX_SESSIONS_ALL", 0) != 0
                                        ? qrx_sessions::Features{}
                                        : qrx_sessions::Features::settled();
  features.free_inputs = from_environment("QRX_SESSIONS_FREE_INPUTS", 1) != 0;
  qrx_sessions::Tally tally;
  const std::string failed = run_seeds(first, count, features, tally);
  std::printf("%d sessions (%d with a sibling): %d checks, %d sat, %d unsat, %d undecided "
              "(z3 %d); %d models, %d cores, %d interpolants, %d simplifications checked; "
              "%d collections; %zu faults\n",
              tally.sessions, tally.sibling_sessions, tally.checks, tally.sat, tally.unsat,
              tally.undecided, tally.oracle_undecided, tally.models_checked, tally.cores_checked,
              tally.interpolants_checked, tally.simplifications_checked, tally.collections,
              tally.faults.size());
  for (const auto& [reason, n] : tally.undecided_reasons)
    std::printf("  undecided %d: %s\n", n, reason.c_str());
  EXPECT_TRUE(tally.faults.empty()) << "failing seeds:" << failed;
}

// Sessions over an enumerated sort of three values (constants of it, its
// values, case splits, distinctness, an integer function on it): the sort
// has exactly its values in every check. QRX_ENUM_SESSIONS sets the size of
// the run.
TEST(CApiSessions, EnumeratedSortsAgreeWithZ3) {
  const long count = from_environment("QRX_ENUM_SESSIONS", 60);
  const long first = from_environment("QRX_SESSIONS_SEED", 1);
  qrx_sessions::Features features;
  features.enumerations = true;
  qrx_sessions::Tally tally;
  const std::string failed = run_seeds(first, count, features, tally);
  std::printf("%d sessions: %d checks, %d sat, %d unsat, %d undecided (z3 %d); %d models; "
              "%zu faults\n",
              tally.sessions, tally.checks, tally.sat, tally.unsat, tally.undecided,
              tally.oracle_undecided, tally.models_checked, tally.faults.size());
  EXPECT_TRUE(tally.faults.empty()) << "failing seeds:" << failed;
  EXPECT_GT(tally.unsat, 0);
  EXPECT_GT(tally.models_checked, 0);
}

// Sessions that once went wrong, with every feature on: an array model over
// the values of the non-linear solver's own check (705), models of NRA
// sessions whose factors the rebuilt linear model moved (1127, 1680, 2308,
// 4107, 4184; 2697), a unit lemma of the arithmetic in a refutation to
// interpolate (300), which must give an interpolant, and the unsat core
// of refuted assertions after a false assumption and a pop (4607), and the
// interpolant after a check under an assumed atom no group holds, whose
// learnt clauses the refutation resolves on (4314), and an equality the
// congruence solver sent to the arithmetic at level 0 over terms of atoms
// told inside a backtrack point, which stayed on the simplex after the
// point's pop (792, 2946), and a conflict analysis with proofs that a
// theory's explanation broke off ("can't produce proofs"), whose
// resolution chain was never freed (225; a leak under the sanitizers),
// and an interpolant after a collection whose refutation holds a
// backtrack point's label guarding formulas of both sides, which must not
// reach the interpolant (5351), and the model after an assertion over an
// atom that a lemma (the split of a disequality) had made, whose
// constants no solver then valued (6962), and an interpolant over the
// fresh constant free-input propagation made for a term that came back in
// another group (6583), and an array model after a collection that
// falsified a store equality: the integer model of the internal search,
// kept for an equality of two reads the E-graph sent after it, was moved
// by the separation of interface values as if the equality had not come,
// and the reads of one array got two elements at one index (6807), and
// an integer model after a pop that moved the simplex values away from the
// integral ones an earlier check had found (21506: a basic variable at 1/3),
// and the model after the pop of a shallow backtrack point inside which an
// assumption over an integer division was given: the division's definition
// went with the point's label, and the model read the value the search left
// to its if-then-else encoding (31830: (mod x0 3) at 7; 41555: a model
// query after such a pop that the store refused as "Invalid model"), and a
// check with proof-based unsat cores over bit-vectors whose division by
// zero brought the congruence solver: a conflict of the eager solver over
// an interface equality had no proof, and the check failed ("can't produce
// proofs", 114659).
// With the default features (957) and with every one (2990): an integer
// index that got a variable number of the simplex back from a popped atom,
// and with it the fraction its last owner had, valued in the array model.
// With the default features: a constant that freed a term in one check and
// came back only in the definition of a constant top-level propagation
// eliminated, whose model value could not be computed (8174), and such a
// definition over a bit-vector remainder by zero as a function of the
// dividend, which the model left without a value (9843), and two arrays
// made unequal where the formula had their equality only positively, whose
// extensionality lemma the array solver left out before the combination
// of theories recorded the equality with both polarities: the model met
// equal array values and no model could be built (11899), and an
// interpolant true over a refutation that resolved on the value of a
// product of two constants, an atom the arithmetic made that no group
// holds, coloured A by the resolution but B by the lemmas over it (24486),
// and, in the same session with the interpolation settings drawn, a
// resolution on an atom the arithmetic made for an integer division that no
// group holds, over shared symbols, taken for one on a mixed atom: no
// interpolant (24486), and a bit-vector model under an assumed constant
// that top-level propagation had eliminated, whose definition came back
// over a constant free-input propagation had taken for a free input: the
// model could not value the free input's term (79279), and the unsat
// core after the pop of a shallow backtrack point inside which a formula
// folded to false: the core was still that formula (93287), and the
// unsat core after the pop of a shallow backtrack point, which named a
// formula asserted inside it: the core of an earlier check there, kept
// because the pop never reached the core store (112805).
TEST(CApiSessions, SessionsOnceWrongAgreeWithZ3) {
  qrx_sessions::Tally tally;
  for (const std::uint64_t seed :
       {225,  300,  705,  792,  1127, 1680, 2308, 2697,  2946,  2990,  4107,
        4184, 4314, 4607, 5351, 6583, 6807, 6962, 21506, 31830, 41555, 114659}) {
    qrx_sessions::SeededChoices choices(seed);
    qrx_sessions::run_session(choices, qrx_sessions::Features{}, tally);
  }
  for (const std::uint64_t seed : {957, 8174, 9843, 11899, 24486, 79279, 93287, 112805}) {
    qrx_sessions::SeededChoices default_features(seed);
    qrx_sessions::run_session(default_features, qrx_sessions::Features::settled(), tally);
  }
  for (const std::string& f : tally.faults)
    ADD_FAILURE() << f;
  EXPECT_GE(tally.interpolants_checked, 1);
  for (const auto& [reason, n] : tally.undecided_reasons) {
    EXPECT_EQ(reason.find("interpolant:"), std::string::npos) << reason;
    EXPECT_EQ(reason.find("can't produce proofs"), std::string::npos) << reason;
  }
}

// Non-linear checks whose linear values theory combination moved after the
// products were confirmed ended unknown ("the model of the non-linear check
// does not satisfy the assertions") where z3 answers sat: every such check
// now answers, with a model z3 accepts. The seed of seeds 1 to 1,500 that
// met it (in an NRA session with push and pop).
TEST(CApiSessions, NonlinearChecksKeepTheirModelsAgreeWithZ3) {
  qrx_sessions::Tally tally;
  std::string guarded;
  for (const std::uint64_t seed : {1127}) {
    const auto before = tally.undecided_reasons;
    qrx_sessions::SeededChoices choices(seed);
    qrx_sessions::run_session(choices, qrx_sessions::Features{}, tally);
    const char* const lost = "the model of the non-linear check does not satisfy the assertions";
    for (const auto& [reason, n] : tally.undecided_reasons) {
      auto it = before.find(reason);
      if (reason.find(lost) != std::string::npos && (it == before.end() || it->second < n))
        guarded += " " + std::to_string(seed);
    }
  }
  for (const std::string& f : tally.faults)
    ADD_FAILURE() << f;
  EXPECT_EQ(guarded, "") << "sessions with a check left unknown by the model's guard";
  EXPECT_GT(tally.models_checked, 0);
}

} // namespace
