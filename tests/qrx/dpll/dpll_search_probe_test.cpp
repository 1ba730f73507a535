// The search trajectory of the engine on a few generated instances: the
// counts of conflicts, decisions, propagations and watch visits for each
// seed, with and without the SAT-level preprocessor. Changes to the data
// structures of the engine (clause storage, watch lists) must leave these
// counts as they are; a change of the search itself updates the table.
// The generators draw from the standard library's mt19937 and shuffle, so
// the table holds for the library the project builds with.
#include "qrx/dpll/cnf.h"

#include <gtest/gtest.h>

namespace {

struct Probe {
  const char* name;
  int seed, mode;
  std::uint64_t conflicts, decisions, propagations, visits;
  bool sat;
};

qrx_test::Cnf probe_instance(const std::string& name) {
  if (name == "3sat-150") return qrx_test::random_ksat(150, 639, 3, 7);
  if (name == "3sat-200u") return qrx_test::random_ksat(200, 880, 3, 11);
  if (name == "3sat-120") return qrx_test::random_ksat(120, 511, 3, 3);
  if (name == "php-7-6") return qrx_test::pigeonhole(7, 6);
  if (name == "parity-16") return qrx_test::parity_chains(16, true, 2);
  return qrx_test::colouring(250, 575, 3, 5);
}

// name, seed, preprocessor mode; conflicts, decisions, propagations, watch
// visits; the answer.
const Probe probes[] = {
    {"3sat-200u", 0, 0, 9768, 11543, 369636, 1508003, false},
    {"3sat-200u", 1, 0, 9983, 11831, 371786, 1493043, false},
    {"3sat-200u", 2, 0, 12411, 14537, 469072, 1948820, false},
    {"3sat-200u", 0, 1, 11358, 13365, 421454, 1758758, false},
    {"3sat-200u", 1, 1, 10339, 12262, 381651, 1558190, false},
    {"3sat-200u", 2, 1, 11076, 12989, 415874, 1703133, false},
    {"3sat-150", 0, 0, 446, 611, 14261, 39848, true},
    {"3sat-150", 1, 0, 748, 929, 23861, 82322, true},
    {"3sat-150", 2, 0, 255, 360, 8241, 21660, true},
    {"3sat-150", 0, 1, 464, 606, 15142, 42620, true},
    {"3sat-150", 1, 1, 1043, 1290, 32314, 119305, true},
    {"3sat-150", 2, 1, 486, 628, 15261, 46941, true},
    {"3sat-120", 0, 0, 738, 910, 21310, 67416, true},
    {"3sat-120", 1, 0, 361, 450, 10155, 32080, true},
    {"3sat-120", 2, 0, 226, 307, 6069, 18044, true},
    {"3sat-120", 0, 1, 232, 291, 5941, 17351, true},
    {"3sat-120", 1, 1, 286, 374, 7437, 22909, true},
    {"3sat-120", 2, 1, 295, 364, 7619, 23923, true},
    {"php-7-6", 0, 0, 732, 880, 9536, 56838, false},
    {"php-7-6", 1, 0, 739, 884, 9388, 47789, false},
    {"php-7-6", 2, 0, 817, 961, 10881, 61660, false},
    {"php-7-6", 0, 1, 846, 983, 8546, 44689, false},
    {"php-7-6", 1, 1, 910, 1077, 9234, 41434, false},
    {"php-7-6", 2, 1, 879, 1018, 9058, 46074, false},
    {"parity-16", 0, 0, 5899, 6144, 109629, 189874, false},
    {"parity-16", 1, 0, 7859, 8182, 135807, 239916, false},
    {"parity-16", 2, 0, 5271, 5514, 83097, 164670, false},
    {"parity-16", 0, 1, 2973, 3712, 20580, 53949, false},
    {"parity-16", 1, 1, 6100, 7860, 54542, 129093, false},
    {"parity-16", 2, 1, 9794, 11537, 90278, 197197, false},
    {"colour-250", 0, 0, 416, 598, 59364, 89421, true},
    {"colour-250", 1, 0, 933, 1315, 142168, 241279, true},
    {"colour-250", 2, 0, 1264, 1692, 192140, 352395, true},
    {"colour-250", 0, 1, 340, 426, 28356, 67880, true},
    {"colour-250", 1, 1, 472, 568, 39646, 92502, true},
    {"colour-250", 2, 1, 1288, 1622, 107638, 279185, true},
};

TEST(DpllSearchProbe, CountsOfTheSearchPerSeed) {
  for (const Probe& p : probes) {
    SCOPED_TRACE(std::string(p.name) + " seed " + std::to_string(p.seed) + " mode " +
                 std::to_string(p.mode));
    qrx::Configuration config;
    config.random_seed = p.seed;
    config.dpll.preprocessor.mode = p.mode;
    qrx::DpllSolver s(&config.dpll, nullptr);
    const qrx_test::Cnf cnf = probe_instance(p.name);
    qrx_test::load(s, cnf);
    EXPECT_EQ(s.solve(), p.sat);
    const qrx::DpllSolver::Stats st = s.get_stats();
    EXPECT_EQ(st.conflicts, p.conflicts);
    EXPECT_EQ(st.decisions, p.decisions);
    EXPECT_EQ(st.propagations, p.propagations);
    EXPECT_EQ(st.watched_clauses_visited, p.visits);
  }
}

} // namespace
