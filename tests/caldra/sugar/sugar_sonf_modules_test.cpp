// The records of SONF simple formulas (memoised per formula and mode, shared
// premise automata, fresh variable families), their modules and printouts,
// the package's memo tables across start-up, shut-down and reset, and the
// layer of the automaton checks, gone after a check that fails.
#include "../compile/caldra_env_fixture.h"

#include "caldra/core/sugar/sugarNormalize.h"
#include "caldra/core/sugar/sugarTessel.h"
#include "caldra/core/sugar/sugarTesselBmc.h"
#include "caldra/core/sugar/sugarTesselSonf.h"
#include "caldra/core/sugar/sugarTessel_FMCAD.h"

#include "tessel/core/bmc/bmcDump.h"
#include "tessel/core/bmc/bmcUtils.h"
#include "tessel/core/prob/PropDbAccessor.h"
#include "tessel/core/prob/prop/Prop.h"
#include "tessel/core/utils/assoc.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <unistd.h>

namespace {

// Runs the SONF translation in a booted environment: SetUp loads a model with four booleans, and
// each test turns PSL text or hand-built nodes into formulas, hands them to the translator and
// inspects the records, module printouts, memo tables or command output that come back. Text
// becomes a node in psl, a simple formula in simple and a record in records; text and into turn
// nodes and printer output back into strings. The two tests on bounded checking reset the
// environment and load their own model with go_bmc. Records come from tables kept in the
// environment, so what one call builds is visible to the next.
class SonfModulesTest : public CaldraEnvTest {
public:
  // gtest constructs the fixture before it calls SetUp, so the flag is already in place when
  // CaldraEnvTest::SetUp runs.
  SonfModulesTest() { extended_commands = true; }

protected:
  // A fatal failure here makes gtest skip the test body, so no test goes on without the model.
  // Formulas parsed against this model use just the names declared in it.
  void SetUp() override {
    CaldraEnvTest::SetUp();
    ASSERT_EQ(run("MODULE main\nVAR a : boolean; b : boolean; c : boolean; p : boolean;\n"
                  "PSLSPEC always (a -> next b);\n",
                  "go"),
              0)
        << printed();
  }
  node_ptr psl(const char* text) {
    node_ptr f = psl_get_formula_from_string(env, text);
    EXPECT_NE(f, Nil) << text;
    return f;
  }
  // The first simple formula of the property's normal form.
  node_ptr simple(const char* text) {
    // The negation normal form is taken first and its result normalised. The head of the list is
    // read out before the struct is deleted, and an empty list gives Nil, which fails the test
    // without stopping it.
    normalized_psl_ptr norm = PslNormalize_fmcad(env, PslNNF(nm(), psl(text)));
    node_ptr f = norm->psl != Nil ? car(norm->psl) : Nil;
    delete norm;
    EXPECT_NE(f, Nil) << text;
    return f;
  }
  lsList list(std::initializer_list<node_ptr> fs) {
    lsList l = lsCreate();
    for (node_ptr f : fs)
      lsNewEnd(l, f, LS_NH);
    return l;
  }
  // Returns one entry per input formula, in the same order, with a null pointer where the
  // translator made no record. Both lists are destroyed with a null free function, so the records
  // survive them. The caller must not free them either: the same formula yields the same pointer
  // again.
  std::vector<Sugar_Automaton_SMV_ptr> records(std::initializer_list<node_ptr> fs, int mode) {
    lsList in = list(fs);
    lsList out = psl_automata_list_fmcad(TesselEnv_bool_enc(env), in, mode);
    std::vector<Sugar_Automaton_SMV_ptr> r;
    for (lsElem* e = out->top; e != nullptr; e = e->nextPtr)
      r.push_back(static_cast<Sugar_Automaton_SMV_ptr>(e->userData));
    lsDestroy(in, nullptr);
    lsDestroy(out, nullptr);
    return r;
  }
  std::string text(node_ptr e) {
    // sprint_node hands over a heap string, freed here after the copy; a null result reads as the
    // empty text.
    char* s = sprint_node(TesselEnv_wff_printer(env), e);
    std::string r = s == nullptr ? "" : s;
    std::free(s);
    return r;
  }
  template <class F> std::string into(F&& f) {
    FILE* t = std::tmpfile();
    f(t);
    // The stream changes from writing to reading, which needs the flush and the reposition in
    // between. The character is kept in an int below because EOF lies outside the values of a
    // char.
    std::fflush(t);
    std::rewind(t);
    std::string s;
    for (int c; (c = std::fgetc(t)) != EOF;)
      s += static_cast<char>(c);
    std::fclose(t);
    return s;
  }
};

TEST_F(SonfModulesTest, RecordsAreMemoisedPerFormulaAndMode) {
  node_ptr f = simple("always (p -> ({a ; b} |-> {c}))");
  node_ptr g = simple("always (c -> ({a ; b} |-> {p}))");
  auto r = records({f, f}, 0);
  ASSERT_EQ(r.size(), 2u);
  ASSERT_NE(r[0], nullptr);
  EXPECT_EQ(r[0], r[1]);
  // two implications with one premise: one premise automaton, two families
  node_ptr premise = car(car(cdr(car(f))));
  // The path to the premise: car of f is the implication under always, its cdr the suffix
  // operator, the car of that the COLON pair, and the car of the pair the premise. The same node
  // serves as key for g, whose premise has the same text.
  void* automaton = sugar_memoized(env, SUGAR_AUTOMATA_MEMO_HASH, premise);
  EXPECT_NE(automaton, nullptr);
  auto s = records({g}, 0);
  EXPECT_EQ(sugar_memoized(env, SUGAR_AUTOMATA_MEMO_HASH, premise), automaton);
  // q_SI_<n>_<id>, or q_SC_L_<n>_<id>: the construction's number
  auto number = [](const std::string& v) {
    // Finds the last underscore, then the one before it, and lets atoi stop at the next non-digit.
    // For q_SI_12_3 the underscores are at 7 and 4, so atoi reads "12_3" from position 5 and
    // returns 12.
    const size_t last = v.rfind('_', v.size() - 2);
    return std::atoi(v.c_str() + v.rfind('_', last - 1) + 1);
  };
  const std::string v0 = text(car(r[0]->LR)), v1 = text(car(s[0]->LR));
  ASSERT_EQ(v0.rfind("q_S", 0), 0u) << v0;
  // The difference is exactly one because the repeated f in the first call was answered from the
  // memo and used up no number, while g, though it shares the premise automaton, takes a family of
  // its own.
  EXPECT_EQ(number(v1), number(v0) + 1) << v0 << " " << v1;
  EXPECT_NE(records({f}, 2)[0], r[0]); // another mode, another record
  // a premise that never ends needs nothing: TRUE and no variable
  auto mk = [&](int k, node_ptr l, node_ptr r = Nil) { return NodeMgr_find_node(nm(), k, l, r); };
  // A SERE whose only letter is FALSE can never match. The formula around it is built by hand and
  // goes straight to records, past the normalisation in simple.
  node_ptr nothing = mk(PSL_SERE, mk(FALSEEXP, Nil));
  node_ptr strong = mk(NOT, Nil);
  node_ptr p = psl("p"), c = psl("c");
  auto never = records(
      {mk(PSL_ALWAYS, mk(IMPLIES, p, mk(PSL_SUFFIX_IMPL_OVERLAP, mk(COLON, nothing, c), strong)))},
      0);
  ASSERT_NE(never[0], nullptr);
  EXPECT_EQ(text(never[0]->TLR), "TRUE");
  EXPECT_EQ(never[0]->LR, Nil);
  // a formula of another form has no record in the monitor modes
  EXPECT_EQ(records({psl("always a")}, 0)[0], nullptr);
}

TEST_F(SonfModulesTest, ModulesCarryTheirSectionsInOrder) {
  // the normal forms of an implication and of its negation: one of them
  // is a suffix conjunction (with Rempty), the other an implication
  auto r = records({simple("always (p -> ({a ; b} |-> {c}))")}, 0);
  auto impl = records({simple("always (p -> !({a ; b} |-> {c}))")}, 0);
  // Which of the two formulas normalises to the conjunction is not assumed. If the first record
  // has no Rempty the two vectors trade places, so from here on r is the one with Rempty and impl
  // the one without; the assertions that follow confirm it.
  if (r[0] != nullptr && r[0]->Rempty_symbol == Nil) std::swap(r, impl);
  ASSERT_NE(r[0], nullptr);
  ASSERT_NE(r[0]->Rempty_symbol, Nil);
  MasterPrinter_ptr printer = TesselEnv_wff_printer(env);
  // This call and the one for the text named without differ in both flags: 0 for the module and 1
  // for the printer give the MODULE header and the JUSTICE section, 1 and 0 give neither.
  const std::string with = into([&](FILE* f) {
    psl_SONF_print_module(f, printer, Sugar_Automaton_SMVGetLTLModule(env, r[0], 0), 1);
  });
  const std::string rempty = text(r[0]->Rempty_symbol);
  EXPECT_EQ(with.rfind("MODULE norm_psl_spec_", 0), 0u) << with;
  for (const char* part : {"VAR\n   q_SC_", "DEFINE\n   ", "TRANS\n   ", "INIT\n   TRUE\n"})
    EXPECT_NE(with.find(part), std::string::npos) << part << "\n" << with;
  EXPECT_NE(with.find("JUSTICE\n   " + rempty + "\n"), std::string::npos) << with;
  const std::string without = into([&](FILE* f) {
    psl_SONF_print_module(f, printer, Sugar_Automaton_SMVGetLTLModule(env, r[0], 1), 0);
  });
  EXPECT_EQ(without.find("JUSTICE"), std::string::npos) << without;
  EXPECT_EQ(without.find("MODULE"), std::string::npos) << without;
  // an implication's record has no Rempty: its module ends with INIT
  ASSERT_NE(impl[0], nullptr);
  ASSERT_EQ(impl[0]->Rempty_symbol, Nil);
  const std::string m = into([&](FILE* f) {
    psl_SONF_print_module(f, printer, Sugar_Automaton_SMVGetLTLModule(env, impl[0], 0), 0);
  });
  const std::string end = "INIT\n   TRUE\n";
  // Has to be fatal: with a shorter text the unsigned subtraction in the next check would wrap and
  // substr would throw.
  ASSERT_GE(m.size(), end.size());
  EXPECT_EQ(m.substr(m.size() - end.size()), end) << m;
  EXPECT_EQ(m.find("JUSTICE"), std::string::npos) << m;
}

TEST_F(SonfModulesTest, BreakpointAndBuchiModulesEndAsDocumented) {
  MasterPrinter_ptr printer = TesselEnv_wff_printer(env);
  SugarAutomaton_ptr a = Sugar_TesselAutomatonGenerate(env, psl("eventually! a"));
  Sugar_Automaton_SMV_ptr smv = Sugar_AutomatonGetSMV(st(), a, 0);
  const std::string ltl =
      into([&](FILE* f) { Sugar_Automaton_SMVPrintModule(f, printer, smv, 1, 1); });
  EXPECT_EQ(ltl.rfind("MODULE main \n\n--variables for symbols: \nVAR a : boolean;\n", 0), 0u)
      << ltl;
  // The expected ending is put together from the record's own Rempty symbol, so the check does not
  // depend on the name the translation picked.
  const std::string tail = "LTLSPEC ! G F (" + text(smv->Rempty_symbol) + ") \n\n";
  EXPECT_EQ(ltl.substr(ltl.size() - tail.size()), tail) << ltl;
  const std::string fair =
      into([&](FILE* f) { Sugar_Automaton_SMVPrintModule(f, printer, smv, 0, 0); });
  EXPECT_NE(fair.find("FAIRNESS " + text(smv->Rempty_symbol) + " \n\nLTLSPEC F FALSE  \n\n"),
            std::string::npos)
      << fair;
  Sugar_Automaton_SMVFree(env, smv);
  Sugar_AutomatonFree(a);
  // an automaton without accepting locations: FALSE fairness
  SugarAutomaton_ptr none = Sugar_TesselAutomatonGenerate(env, psl("eventually! FALSE"));
  SugarAutomaton_ptr nbw = Sugar_AutomatonExpand(none);
  Sugar_Automaton_SMV_ptr b = Sugar_AutomatonGetSMV(st(), nbw, 1);
  const std::string buchi =
      into([&](FILE* f) { Sugar_Automaton_SMVPrintModuleBuchi(f, printer, b, 0); });
  // F is Nil when the expanded automaton has no accepting location, and the FALSE fairness is the
  // expected ending in just that case.
  if (b->F == Nil) {
    const std::string end = "FAIRNESS ( FALSE )\n\n";
    EXPECT_EQ(buchi.substr(buchi.size() - end.size()), end) << buchi;
  }
  Sugar_Automaton_SMVFree(env, b);
  Sugar_AutomatonFree(nbw);
  Sugar_AutomatonFree(none);
}

TEST_F(SonfModulesTest, FirstModulesOfAProcessAreNumberedFromOne) {
  // In the threadsafe style gtest starts the test binary anew for the child and runs just this
  // test there. A plain fork would inherit counters that earlier tests have already advanced, and
  // the first module would not be number 1.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  auto body = [&] {
    Sugar_Automaton_SMV_ptr r = Sugar_Automaton_SMVCreate(env);
    // Transition and initial condition are the same TRUE node, enough of a record to make a module
    // from. Asking twice with one record shows that the number grows per request, not per record.
    r->TLR = r->I = NodeMgr_find_node(nm(), TRUEEXP, Nil, Nil);
    const std::string one = text(car(car(Sugar_Automaton_SMVGetLTLModule(env, r, 0))));
    const std::string two = text(car(car(Sugar_Automaton_SMVGetLTLModule(env, r, 0))));
    // The child has no other way to report than its exit code, so both names are folded into it: 0
    // when both match, 1 otherwise.
    std::exit(one == "norm_psl_spec_1" && two == "norm_psl_spec_2" ? 0 : 1);
  };
  EXPECT_EXIT(body(), testing::ExitedWithCode(0), "");
}

TEST_F(SonfModulesTest, StartUpQuitAndResetKeepEightEmptyTables) {
  const char* keys[] = {SB00_EH00_MEMO_HASH,
                        SUFFIX_OPERATOR_MEMO_HASH,
                        SERE_MEMO_HASH,
                        SOS_AUTOMATA_MEMO_HASH,
                        SUGAR_AUTOMATA_MEMO_HASH,
                        SUGAR_AUTOMATA_ADDON_MEMO_HASH,
                        REPLACE_VAR_NORMALIZE_MEMO_HASH,
                        SONF_REPLACE_VAR_NORMALIZE_MEMO_HASH};
  node_ptr f = psl("always (a -> next b)");
  SugarAutomaton_ptr first = Sugar_TesselAutomatonGenerateMemoizing(env, f);
  EXPECT_EQ(Sugar_TesselAutomatonGenerateMemoizing(env, f), first);
  // From here on first must not be used, since its table owned it. Quit takes the keys themselves
  // out of the environment, whereas Reset further down leaves tables that can still be looked up.
  SugarTessel_Quit(env);
  for (const char* k : keys)
    EXPECT_FALSE(TesselEnv_has_value(env, k)) << k;
  SugarTessel_Init(env);
  for (const char* k : keys) {
    ASSERT_TRUE(TesselEnv_has_value(env, k)) << k;
    EXPECT_EQ(sugar_memoized(env, k, f), nullptr) << k;
  }
  ASSERT_NE(Sugar_TesselAutomatonGenerateMemoizing(env, f), nullptr);
  // The tables own their values: quit and reset free them (a sanitizer build
  // reports the automata otherwise), and the next request builds anew.
  SugarTessel_Reset(env);
  // The proof that the table was emptied is this null lookup. Comparing the rebuilt pointer with
  // the old one would prove nothing, as the allocator may hand out the same address again.
  EXPECT_EQ(sugar_memoized(env, SUGAR_AUTOMATA_MEMO_HASH, f), nullptr);
  SugarAutomaton_ptr rebuilt = Sugar_TesselAutomatonGenerateMemoizing(env, f);
  ASSERT_NE(rebuilt, nullptr);
  EXPECT_EQ(sugar_memoized(env, SUGAR_AUTOMATA_MEMO_HASH, f), rebuilt);
}

// A check that ends in an error (here the refused no-loopback marker)
// leaves no layer behind, and the next check declares it again.
TEST_F(SonfModulesTest, TheAutomatonLayerGoesOnEveryWayOut) {
  ASSERT_EQ(Cmd_CommandExecute(env, "reset"), 0);
  ASSERT_EQ(run("MODULE main\nVAR a : boolean; b : boolean;\n"
                "PSLSPEC always (a -> next b);\n",
                "go_bmc"),
            0);
  // Called for its effect, not its result: it takes the output collected while loading the model,
  // so the search below concerns the check alone.
  printed();
  EXPECT_NE(Cmd_CommandExecute(env, "sugar_check_pslspec_bmc -k 2 -l X"), 0);
  EXPECT_NE(printed().find("No loopback is no allowed while checking for language emptiness\n"),
            std::string::npos);
  EXPECT_EQ(SymbTable_get_layer(st(), SUGAR_ABW_LAYER_NAME), nullptr);
  EXPECT_EQ(Cmd_CommandExecute(env, "sugar_check_pslspec_bmc -k 2"), 0);
  EXPECT_NE(printed().find("  is false\n"), std::string::npos);
  EXPECT_EQ(SymbTable_get_layer(st(), SUGAR_ABW_LAYER_NAME), nullptr);
}

// Dumping without solving writes one DIMACS file per bound and decides
// nothing.
TEST_F(SonfModulesTest, ADumpWithoutSolvingWritesOneFilePerBound) {
  ASSERT_EQ(Cmd_CommandExecute(env, "reset"), 0);
  ASSERT_EQ(run("MODULE main\nVAR a : boolean; b : boolean;\n"
                "PSLSPEC always (a -> next b);\n",
                "go_bmc"),
            0);
  // mkdtemp overwrites the six X characters in place, so this has to be a writable array and not a
  // pointer to a literal.
  char dir[] = "/tmp/wardex_psldumpXXXXXX";
  ASSERT_NE(mkdtemp(dir), nullptr);
  // The bound replaces @k and the dump adds the extension, so bound 2 is written to p2.dimacs in
  // the directory.
  const std::string tmpl = std::string(dir) + "/p@k";
  Prop_ptr p = PropDbAccessor_get_prop_at_index(TesselEnv_prop_db(env), 0);
  printed();
  EXPECT_EQ(Sugar_BmcGenSolvePsl(env, p, 3, Bmc_Utils_GetAllLoopbacks(), 1, 0, BMC_DUMP_DIMACS, 1,
                                 tmpl.c_str()),
            0);
  const std::string out = printed();
  EXPECT_EQ(out.find("counterexample"), std::string::npos) << out;
  EXPECT_EQ(out.find("is false"), std::string::npos) << out;
  EXPECT_EQ(Prop_get_status(p), Prop_Unchecked);
  // The maximum bound 3 is included, which makes four files, p0 to p3. Each is removed after its
  // check because rmdir deletes a directory only when it is empty.
  for (int k = 0; k <= 3; ++k) {
    const std::string f = std::string(dir) + "/p" + std::to_string(k) + ".dimacs";
    EXPECT_EQ(access(f.c_str(), F_OK), 0) << f;
    std::remove(f.c_str());
  }
  rmdir(dir);
}

} // namespace
