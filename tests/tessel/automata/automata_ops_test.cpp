// The language and shape operations of automata on a table of small
// automata over the letters of a and b, against the explicit oracle: every
// operation's language up to a word length is the one computed on word
// sets, under each construction algorithm, with and without completion;
// determinised and minimised automata have the minimal size. Also the
// algorithm chooser's decisions and a few shapes the operations promise.
#include "automata_oracle.h"

#include "tessel/core/automata/utils/AutomataAlgoChooser.h"

#include <algorithm>

namespace {

constexpr int kLen = 5;

// Location 1 is initial.
const std::vector<AutomatonSpec> kTable = {
    {1, {}, {}},                                                // nothing
    {2, {2}, {{1, 2, "a"}}},                                    // the letter a
    {2, {2}, {{1, 2, "a"}, {2, 2, "b"}}},                       // a, then b's
    {2, {2}, {{1, 1, "TRUE"}, {1, 2, "b"}}},                    // ends with b
    {2, {1}, {{1, 2, "a"}, {2, 1, "!a"}}},                      // (a ; !a)*
    {3, {1, 2, 3}, {{1, 2, "a"}, {1, 3, "b"}, {3, 2, "TRUE"}}}, // short words
    {2, {1}, {{1, 2, "TRUE"}, {2, 1, "TRUE"}}},                 // even length
    {3, {3}, {{1, 2, "a"}, {1, 3, "a"}, {2, 3, "!b"}, {3, 3, "a | b"}}},
};

struct Config {
  int algorithm;
  bool complete;
  bool types;
};

class AutomataOpsTest : public AutomataLangTest, public ::testing::WithParamInterface<Config> {
protected:
  AutomataOpsTest() {
    AutomataManager_set_algorithm_type(manager, GetParam().algorithm);
    AutomataManager_set_keep_complete(manager, GetParam().complete);
    AutomataManager_set_keep_automaton_type(manager, GetParam().types);
  }
  Words lang(Automaton_ptr a) { return language(keep(a), kLen); }
};

TEST_P(AutomataOpsTest, BinaryOperationsMatchTheWordSets) {
  const Words all = all_words(kLen);
  std::vector<Automaton_ptr> as;
  std::vector<Words> ls;
  for (const AutomatonSpec& spec : kTable) {
    as.push_back(build(spec));
    ls.push_back(language(as.back(), kLen));
  }
  for (std::size_t i = 0; i < as.size(); ++i)
    for (std::size_t j = 0; j < as.size(); ++j) {
      SCOPED_TRACE(testing::Message() << "automata " << i << " and " << j);
      Automaton_ptr a = as[i];
      Automaton_ptr b = as[j];
      const Words& la = ls[i];
      const Words& lb = ls[j];
      EXPECT_EQ(words_union(la, lb), lang(Automaton_union(manager, a, b)));
      EXPECT_EQ(words_intersection(la, lb), lang(Automaton_intersection(manager, a, b)));
      EXPECT_EQ(words_union(words_intersection(words_concat(la, all, kLen), lb),
                            words_intersection(la, words_concat(lb, all, kLen))),
                lang(Automaton_and(manager, a, b)));
      EXPECT_EQ(words_concat(la, lb, kLen), lang(Automaton_concatenation(manager, a, b)));
      EXPECT_EQ(words_fusion(la, lb, kLen), lang(Automaton_fusion(manager, a, b)));
      EXPECT_EQ(words_difference(la, lb), lang(Automaton_difference(manager, a, b)));
      const bool contained = words_difference(la, lb).empty();
      EXPECT_EQ(contained, Automaton_containment(manager, a, b));
      EXPECT_EQ(la == lb, Automaton_equals(manager, a, b));
    }
  // The operands are left as they were.
  for (std::size_t i = 0; i < as.size(); ++i)
    EXPECT_EQ(ls[i], language(as[i], kLen)) << i;
}

TEST_P(AutomataOpsTest, UnaryOperationsMatchTheWordSets) {
  const Words all = all_words(kLen);
  for (std::size_t i = 0; i < kTable.size(); ++i) {
    SCOPED_TRACE(testing::Message() << "automaton " << i);
    Automaton_ptr a = build(kTable[i]);
    const Words la = language(a, kLen);
    Words mirrored;
    for (std::string w : la) {
      std::reverse(w.begin(), w.end());
      mirrored.insert(w);
    }
    EXPECT_EQ(la.empty(), Automaton_emptyness_check(manager, a));
    EXPECT_EQ(words_difference(all, la), lang(Automaton_complement(manager, a)));
    EXPECT_EQ(words_star(la, kLen), lang(Automaton_kleene_star(manager, a)));
    EXPECT_EQ(words_plus(la, kLen), lang(Automaton_kleene_plus(manager, a)));
    EXPECT_EQ(words_concat(words_concat(la, la, kLen), la, kLen),
              lang(Automaton_concatenation_n_times(manager, a, 2)));
    EXPECT_EQ(mirrored, lang(Automaton_reverse(manager, a)));
    EXPECT_EQ(la, lang(Automaton_prune(manager, a)));
    EXPECT_EQ(la, lang(Automaton_prune_non_accepting_paths(manager, a)));

    // Determinised, then minimised: deterministic, of the minimal size.
    Automaton_ptr det = keep(Automaton_determinize(manager, a));
    bool deterministic = false;
    live_size(det, deterministic);
    EXPECT_TRUE(deterministic);
    EXPECT_EQ(la, language(det, kLen));
    Automaton_ptr min = keep(Automaton_minimize(manager, det));
    EXPECT_EQ(la, language(min, kLen));
    EXPECT_EQ(minimal_dfa_size(a), live_size(min, deterministic));
    EXPECT_TRUE(deterministic);

    for (int reduction : {AUTOMATA_REDUCTION_SIMULATION, AUTOMATA_REDUCTION_REVERSE_DETERMINIZE}) {
      AutomataManager_set_reduction_algo_type(manager, reduction);
      Automaton_ptr r = keep(Automaton_nfa_reduction(manager, a));
      EXPECT_EQ(la, language(r, kLen)) << "reduction " << reduction;
      if (reduction == AUTOMATA_REDUCTION_SIMULATION) {
        EXPECT_LE(AbstractAutomaton_get_location_count(r), AbstractAutomaton_get_location_count(a));
      }
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Algorithms, AutomataOpsTest,
                         ::testing::Values(Config{AUTOMATA_ALGORITHM_LABELS, false, false},
                                           Config{AUTOMATA_ALGORITHM_ALPHABET, false, false},
                                           Config{AUTOMATA_ALGORITHM_AUTO, false, true},
                                           Config{AUTOMATA_ALGORITHM_LABELS, true, true},
                                           Config{AUTOMATA_ALGORITHM_ALPHABET, true, false},
                                           Config{AUTOMATA_ALGORITHM_AUTO, true, false}));

// ---- shapes -------------------------------------------------------------

using AutomataShapeTest = AutomataLangTest;

TEST_F(AutomataShapeTest, OperationsBuildTheShapesTheyPromise) {
  Automaton_ptr a = build({2, {2}, {{1, 2, "a"}}});
  // The plus of one letter: I -a-> F and I -a-> I, non-deterministic.
  Automaton_ptr plus = keep(Automaton_kleene_plus(manager, a));
  EXPECT_EQ(2, AbstractAutomaton_get_location_count(plus));
  EXPECT_EQ(AUTOMATA_TYPE_NON_DETERMINISTIC, plus->automaton_type);
  EXPECT_EQ(2, AutomataLoc_get_transitions_count(Automaton_get_unique_init_loc(plus)));

  // Stars of stars merge the transitions that reach one target along
  // several ways: the initial location's transitions grow at most by one
  // per star (copying them doubled them at each level).
  Automaton_ptr star = keep(Automaton_kleene_star(manager, a));
  Automaton_ptr nested = star;
  constexpr int kLevels = 20;
  for (int k = 0; k < kLevels; ++k)
    nested = keep(Automaton_kleene_star(manager, nested));
  EXPECT_EQ(language(star, kLen), language(nested, kLen));
  EXPECT_LE(AutomataLoc_get_transitions_count(Automaton_get_unique_init_loc(nested)),
            AutomataLoc_get_transitions_count(Automaton_get_unique_init_loc(star)) + kLevels);

  // Two a-transitions to accepting locations determinise, with either
  // algorithm, into one a-transition to the subset of both and the rest to
  // a sink that loops on true.
  Automaton_ptr two = build({3, {2, 3}, {{1, 2, "a"}, {1, 3, "a"}}});
  for (int algo : {AUTOMATA_ALGORITHM_LABELS, AUTOMATA_ALGORITHM_ALPHABET}) {
    AutomataManager_set_algorithm_type(manager, algo);
    Automaton_ptr d = keep(Automaton_determinize(manager, two));
    EXPECT_EQ(3, AbstractAutomaton_get_location_count(d)) << algo;
    AutomataLoc_ptr sink = AbstractAutomaton_get_sink_location(d);
    ASSERT_NE(nullptr, sink);
    EXPECT_FALSE(AutomataLoc_is_final(sink));
    EXPECT_EQ(language(d, kLen), (Words{"1", "3"}));
  }

  // The reversal of a[*] accepts a[*] again: both its initial location and
  // the image of the source's are accepting.
  Automaton_ptr astar = build({1, {1}, {{1, 1, "a"}}});
  Automaton_ptr rev = keep(Automaton_reverse(manager, astar));
  EXPECT_EQ(language(astar, kLen), language(rev, kLen));
  EXPECT_TRUE(AutomataLoc_is_final(Automaton_get_unique_init_loc(rev)));
  EXPECT_EQ(2, Slist_get_size(rev->final_locations));

  // a intersected with !a: nothing, a single location after pruning.
  Automaton_ptr nota = build({2, {2}, {{1, 2, "!a"}}});
  Automaton_ptr none = keep(Automaton_intersection(manager, a, nota));
  EXPECT_TRUE(Automaton_emptyness_check(manager, none));
  EXPECT_EQ(1, AbstractAutomaton_get_location_count(none));

  // Reduction by reversal and determinisation is the minimisation.
  AutomataManager_set_reduction_algo_type(manager, AUTOMATA_REDUCTION_REVERSE_DETERMINIZE);
  Automaton_ptr reduced = keep(Automaton_nfa_reduction(manager, two));
  Automaton_ptr minimal = keep(Automaton_minimize(manager, two));
  EXPECT_EQ(AbstractAutomaton_get_location_count(minimal),
            AbstractAutomaton_get_location_count(reduced));
  EXPECT_TRUE(Automaton_equals(manager, reduced, minimal));
  // A count of 0 gives the operand back.
  EXPECT_EQ(a, Automaton_concatenation_n_times(manager, a, 0));
}

TEST_F(AutomataShapeTest, AnUnknownAlgorithmIsAnInternalError) {
  Automaton_ptr a = build({2, {2}, {{1, 2, "a"}}});
  AutomataManager_set_algorithm_type(manager, 7);
  EXPECT_EQ(2, protect([&] { keep(Automaton_determinize(manager, a)); }));
  EXPECT_NE(std::string::npos, errors_text().find("Unknown type of algorithm: 7"));
  AutomataManager_set_reduction_algo_type(manager, 9);
  EXPECT_EQ(2, protect([&] { keep(Automaton_nfa_reduction(manager, a)); }));
  EXPECT_NE(std::string::npos, errors_text().find("Unknown type of reduction algorithm: 9"));
}

// ---- the algorithm chooser ----------------------------------------------

TEST_F(AutomataShapeTest, TheChooserEnumeratesLettersWhileTheyAreFewerThanPairs) {
  struct Case {
    const char* support; // labels of the second location's transition
    int expected;
  };
  // Two transitions against one (n = 3): 2^3 letters are no more than 9
  // pairs, 2^4 are.
  const Case cases[] = {{"c", AUTOMATA_ALGORITHM_ALPHABET}, {"c & d", AUTOMATA_ALGORITHM_LABELS}};
  AutomataManager_set_algorithm_type(manager, AUTOMATA_ALGORITHM_AUTO);
  for (const Case& k : cases) {
    Automaton_ptr x = build({3, {}, {{1, 2, "a"}, {1, 3, "b"}}});
    Automaton_ptr y = build({2, {}, {{1, 2, k.support}}});
    AutomataAlgoChooser_ptr c = AutomataAlgoChooser_create();
    EXPECT_EQ(k.expected,
              AutomataAlgoChooser_choose_from_location_couple(
                  c, manager, Automaton_get_unique_init_loc(x), Automaton_get_unique_init_loc(y)))
        << k.support;
    EXPECT_EQ(std::string(k.support) == "c" ? 3 : 4,
              Set_GiveCardinality(AutomataAlgoChooser_get_last_support(c)));
    AutomataAlgoChooser_destroy(c);
  }
  // Under the labels algorithm no support is computed.
  AutomataManager_set_algorithm_type(manager, AUTOMATA_ALGORITHM_LABELS);
  Automaton_ptr x = build({2, {}, {{1, 2, "a & b & c & d"}}});
  AutomataAlgoChooser_ptr c = AutomataAlgoChooser_create();
  AutomataLoc_ptr i = Automaton_get_unique_init_loc(x);
  EXPECT_EQ(AUTOMATA_ALGORITHM_LABELS,
            AutomataAlgoChooser_choose_from_location_couple(c, manager, i, i));
  EXPECT_EQ(nullptr, AutomataAlgoChooser_get_last_support(c));
  AutomataAlgoChooser_destroy(c);
}

} // namespace
