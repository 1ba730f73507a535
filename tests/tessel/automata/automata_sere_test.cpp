// SEREs read by the PSL reader become automata that accept exactly the
// words the SERE describes: for a table of SEREs, the automaton's words up
// to a length are those computed from the SERE's meaning on word sets,
// with and without the reduction of compounds. Counted and other
// repetitions are refused as unknown operators.
#include "automata_oracle.h"

#include "tessel/core/automata/AutomatonOps.h"
#include "tessel/core/automata/AutomatonSere.h"
#include "tessel/core/parser/parser.h"
#include "tessel/core/parser/psl/PslNode.h"

namespace {

constexpr int kLen = 4;

class AutomataSereTest : public AutomataLangTest {
protected:
  node_ptr sere(const std::string& text) { return psl_sere(text); }

  Words one_letter(node_ptr e) {
    Words r;
    AutomataLabel_ptr l = automata_create_label_from_expr(AUTOMATA_LABEL_BDD,
                                                          AutomataManager_get_bdd_enc(manager), e);
    for (int k : letters_of(l))
      r.insert(std::string(1, static_cast<char>('0' + k)));
    AutomataLabel_destroy(l);
    return r;
  }

  // The words of a SERE, from its meaning.
  Words meaning(node_ptr r) {
    const Words all = all_words(kLen);
    if (PslNode_is_propositional(r)) return one_letter(r);
    switch (node_get_type(r)) {
    case PSL_SERE:
      return meaning(car(r));
    case PSL_SERE_CONCAT:
      return words_concat(meaning(car(r)), meaning(cdr(r)), kLen);
    case PSL_SERE_FUSION:
      return words_fusion(meaning(car(r)), meaning(cdr(r)), kLen);
    case PSL_SERE_COMPOUND: {
      const Words x = meaning(car(car(r)));
      const Words y = meaning(cdr(car(r)));
      switch (node_get_type(car(r))) {
      case OR:
        return words_union(x, y);
      case PSL_AMP_AMP:
        return words_intersection(x, y);
      default: // &: the shorter may end first
        return words_union(words_intersection(words_concat(x, all, kLen), y),
                           words_intersection(x, words_concat(y, all, kLen)));
      }
    }
    case PSL_SERE_REPEATED: {
      const Words body =
          car(car(r)) == Nil ? one_letter(ExprMgr_true(exprs)) : meaning(car(car(r)));
      return node_get_type(car(r)) == PSL_REPEAT_PLUS ? words_plus(body, kLen)
                                                      : words_star(body, kLen);
    }
    case NOT:
      return words_difference(all, meaning(car(r)));
    default:
      return one_letter(r);
    }
  }
};

const char* const kSeres[] = {
    "a",
    "TRUE",
    "FALSE",
    "a ; b",
    "a ; b ; !a",
    "a & b ; a | b",
    "a[*]",
    "{a}[*]",
    "{{a}}[*]",
    "{a ; b}[*]",
    "a[*] ; b",
    "a ; [*] ; b",
    "[*]",
    "[+]",
    "{a}[+]",
    "{a ; b}[+]",
    "{a} | {b ; b}",
    "{a[*]} && {b[*]}",
    "{a ; b} & {TRUE}",
    "{a ; [*]} & {b ; b ; b}",
    "{a ; TRUE} : {b ; a}",
    "{{a} | {b}} ; [*]",
    "{{a ; b}[*]} && {[*] ; b}",
    "{{{a}[+]} : {{b}[+]}} ; !a",
};

TEST_F(AutomataSereTest, AutomataAcceptTheWordsOfTheirSeres) {
  for (bool reduce : {false, true}) {
    AutomataManager_set_minimize_automaton(manager, reduce);
    for (const char* text : kSeres) {
      SCOPED_TRACE(testing::Message() << text << (reduce ? " (reduced)" : ""));
      node_ptr s = sere(text);
      Automaton_ptr a = keep(Automaton_create_from_sere(manager, s));
      EXPECT_EQ(meaning(s), language(a, kLen));
    }
  }
  // Negation: the words the operand does not accept.
  node_ptr s = NodeMgr_find_node(nodes, NOT, sere("a ; b"), Nil);
  EXPECT_EQ(meaning(s), language(keep(Automaton_create_from_sere(manager, s)), kLen));
}

TEST_F(AutomataSereTest, ShapesOfSmallSeres) {
  // {a ; b}: initial, middle and accepting locations.
  EXPECT_EQ(3, AbstractAutomaton_get_location_count(
                   keep(Automaton_create_from_sere(manager, sere("a ; b")))));
  // {a}[*]: one accepting location with a self-loop.
  Automaton_ptr star = keep(Automaton_create_from_sere(manager, sere("{a}[*]")));
  EXPECT_EQ(1, AbstractAutomaton_get_location_count(star));
  EXPECT_TRUE(AutomataLoc_is_final(Automaton_get_unique_init_loc(star)));
}

// A conjunction built within a limit stops only when the whole one would
// pass it, with what it knows of the whole's size, and otherwise is the
// whole one.
TEST_F(AutomataSereTest, ConjunctionsStopOnlyWhenTheWholeWouldPassTheLimit) {
  const std::pair<const char*, const char*> operands[] = {
      {"a ; b", "b[*]"},
      {"{a ; [*]}[*] : b", "[*] ; a ; [*]"},
      {"{a[*] : b} & {[*] ; b}", "{b ; a}[+] ; [*]"},
      {"{a}[+] : {[*]}", "{[*] : b}[*]"},
  };
  auto size = [](Automaton_ptr x) {
    return static_cast<long long>(AbstractAutomaton_get_location_count(x)) +
           AbstractAutomaton_get_transitions_count(x);
  };
  for (const auto& [l, r] : operands) {
    SCOPED_TRACE(testing::Message() << l << " & " << r);
    Automaton_ptr a = keep(Automaton_create_from_sere(manager, sere(l)));
    Automaton_ptr b = keep(Automaton_create_from_sere(manager, sere(r)));
    Automaton_ptr whole = keep(automaton_and(manager, a, b));
    const long long n = size(whole);
    for (long long limit : {n + 1, n, n - 1, n / 2, 1LL, 0LL}) {
      SCOPED_TRACE(limit);
      long long known = -1;
      Automaton_ptr c = automaton_and_within(manager, a, b, limit, &known);
      if (c == nullptr) {
        EXPECT_GT(known, limit);
        EXPECT_LE(known, n);
      } else {
        keep(c);
        EXPECT_GE(limit, 0);
        EXPECT_EQ(n, size(c));
        EXPECT_EQ(language(whole, kLen), language(c, kLen));
      }
      if (limit >= n) {
        EXPECT_NE(nullptr, c);
      }
    }
  }
}

TEST_F(AutomataSereTest, OtherRepetitionsAreUnknownOperators) {
  for (const char* text : {"{a}[*3]", "{a}[*1:2]", "a[=2]", "a[->1]"}) {
    SCOPED_TRACE(text);
    node_ptr s = sere(text);
    errors_text();
    EXPECT_EQ(2, protect([&] { keep(Automaton_create_from_sere(manager, s)); }));
    EXPECT_NE(std::string::npos,
              errors_text().find("Unknown operator in sere: " +
                                 std::to_string(static_cast<int>(PSL_SERE_REPEATED))));
  }
}

} // namespace
