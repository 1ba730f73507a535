// The automata manager: its defaults, the encoders it reads when it is
// made, and the alphabet of minterms over a support.
#include "../dd/dd_fixture.h"
#include "tessel/core/automata/AutomataManager.h"
#include "tessel/core/automata/automata.h"
#include "tessel/core/node/printers/MasterPrinter.h"
#include "tessel/core/node/symbols.h"

#include <cstdlib>
#include <string>
#include <vector>

namespace {

// Checks the manager's default settings, two of its setters, and the alphabet it derives from a
// set of symbols. `alphabet` wraps that derivation: it interns the names, asks a fresh manager for
// the letters and returns them printed in set order, so tests compare plain strings and hold no
// handles.
class AutomataManagerTest : public DdEnvTest {
protected:
  std::vector<std::string> alphabet(const std::vector<const char*>& names) {
    Set_t support = Set_MakeEmpty();
    for (const char* n : names)
      support = Set_AddMember(support, sym_intern(env, n));
    AutomataManager_ptr m = AutomataManager_create(env);
    Set_t letters = AutomataManager_get_alphabet(m, support);
    std::vector<std::string> r;
    for (Set_Iterator_t it = Set_GetFirstIter(letters); !Set_IsEndIter(it);
         it = Set_GetNextIter(it)) {
      // The printed string is heap memory owned by the caller; the vector stores its own copy, so
      // it can be freed at once.
      char* s = sprint_node(TesselEnv_wff_printer(env), Set_GetMember(letters, it));
      r.push_back(s);
      std::free(s);
    }
    Set_ReleaseSet(letters);
    Set_ReleaseSet(support);
    AutomataManager_destroy(m);
    return r;
  }
};

TEST_F(AutomataManagerTest, DefaultsAndSettings) {
  AutomataManager_ptr m = AutomataManager_create(env);
  // The manager uses the environment's BDD encoder itself, not a second one, hence the pointer
  // comparison.
  EXPECT_EQ(TesselEnv_bdd_enc(env), AutomataManager_get_bdd_enc(m));
  EXPECT_EQ(AUTOMATA_ALGORITHM_LABELS, AutomataManager_get_algorithm_type(m));
  EXPECT_EQ(AUTOMATA_LABEL_BDD, AutomataManager_get_label_type(m));
  EXPECT_EQ(AUTOMATA_REDUCTION_SIMULATION, AutomataManager_get_reduction_algo_type(m));
  EXPECT_FALSE(AutomataManager_is_keep_automaton_type(m));
  EXPECT_FALSE(AutomataManager_is_keep_complete(m));
  EXPECT_FALSE(AutomataManager_is_keep_support_set_in_location(m));
  EXPECT_FALSE(AutomataManager_is_minimize_automaton(m));
  EXPECT_TRUE(AutomataManager_is_use_sim_reduction(m));
  EXPECT_FALSE(AutomataManager_is_use_length_abstraction(m));
  AutomataManager_set_algorithm_type(m, AUTOMATA_ALGORITHM_AUTO);
  AutomataManager_set_keep_complete(m, true);
  EXPECT_EQ(AUTOMATA_ALGORITHM_AUTO, AutomataManager_get_algorithm_type(m));
  EXPECT_TRUE(AutomataManager_is_keep_complete(m));
  AutomataManager_destroy(m);
}

// Each added symbol doubles the letters: 1, 2, 4, then 8 for three symbols. An empty support still
// has one letter, TRUE, the empty conjunction. For a and b the symbol added last varies slowest,
// so both letters with b come before those with !b.
TEST_F(AutomataManagerTest, AlphabetTakesEachElementPlainOrNegated) {
  EXPECT_EQ((std::vector<std::string>{"TRUE"}), alphabet({}));
  EXPECT_EQ((std::vector<std::string>{"a", "!a"}), alphabet({"a"}));
  EXPECT_EQ((std::vector<std::string>{"(b & a)", "(b & !a)", "(!b & a)", "(!b & !a)"}),
            alphabet({"a", "b"}));
  EXPECT_EQ(8u, alphabet({"a", "b", "c"}).size());
}

} // namespace
