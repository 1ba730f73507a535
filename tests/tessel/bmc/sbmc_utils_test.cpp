// What the SBMC engines share: state indices, the unique id in variable
// names, the loop-variable layer, the records and the containers.
#include "bmc_env_fixture.h"

#include "tessel/core/bmc/sbmc/sbmcPkg.h"
#include "tessel/core/bmc/sbmc/sbmcStructs.h"
#include "tessel/core/bmc/sbmc/sbmcUtils.h"
#include "tessel/core/compile/symb_table/SymbTable.h"
#include "tessel/core/node/NodeMgr.h"
#include "tessel/core/node/printers/MasterPrinter.h"
#include "tessel/core/utils/ErrorMgr.h"

#include <cstdint>
#include <cstdlib>
#include <string>

namespace {

// Checks the exact variable names, state indices and container contents that the shared SBMC
// helpers produce. Names join a run id, advanced when a state record or the loop variable is
// created, to a suffix, often numbered by a counter the caller passes by address. The order of
// calls inside a test therefore decides each expected name. Tests that declare symbols load this
// one-variable model first, while the container tests need only the environment and made-up keys.
constexpr const char* kModel = "MODULE main\n"
                               "VAR x : boolean;\n"
                               "ASSIGN init(x) := FALSE; next(x) := !x;\n"
                               "LTLSPEC G x\n";

class SbmcUtilsTest : public BmcEnvTest<> {
protected:
  // The printer hands back a heap buffer, so it is copied and freed here and callers can compare
  // without owning anything.
  std::string text(node_ptr n) {
    char* s = sprint_node(TesselEnv_wff_printer(env), n);
    std::string r(s);
    std::free(s);
    return r;
  }
  // Makes distinct pointer values to serve as keys: key(0) is 8 and key(5) is 48. The added 8
  // keeps key(0) from being null. No node lies behind them, so they must not be dereferenced or
  // printed.
  node_ptr key(int i) { return reinterpret_cast<node_ptr>(static_cast<std::intptr_t>(8 * i + 8)); }
};

TEST(SbmcStateIndices, IndicesAndTheirTexts) {
  // Indices 0 and 1 are taken by L and E, so model time t lives at index t + 2; index 7 therefore
  // prints as "5".
  EXPECT_EQ(sbmc_L_state(), 0);
  EXPECT_EQ(sbmc_E_state(), 1);
  struct Case {
    unsigned int index;
    const char* text;
  };
  for (const Case& c : {Case{0, "L"}, Case{1, "E"}, Case{2, "0"}, Case{7, "5"}}) {
    char* s = sbmc_real_k_string(c.index);
    EXPECT_STREQ(s, c.text);
    std::free(s);
  }
  for (int t : {0, 1, 9}) {
    // The two conversions must be inverses: time 9 becomes index 11 and comes back as 9.
    EXPECT_EQ(sbmc_real_k(t), t + 2);
    EXPECT_EQ(sbmc_model_k(sbmc_real_k(t)), static_cast<unsigned int>(t));
  }
}

TEST_F(SbmcUtilsTest, EachRunNamesItsVariablesWithTheNextId) {
  ASSERT_TRUE(load(kModel)) << printed();
  SymbTable_ptr st = TesselEnv_symb_table(env);
  SymbLayer_ptr layer = SymbTable_create_layer(st, "sbmc test", SYMB_LAYER_POS_DEFAULT);
  // One counter runs through all allocations of this test: 2 after the fresh pair, 5 after the
  // three translation variables, 6 after the last single one. It does not restart with a new id.
  unsigned int counter = 0;

  sbmc_state_vars* first = sbmc_state_vars_create(env);
  EXPECT_EQ(sbmc_get_unique_id(env), 0);
  array_t* vars = sbmc_n_fresh_state_vars(env, layer, 2, &counter);
  ASSERT_EQ(array_n(vars), 2);
  EXPECT_EQ(text(array_fetch(node_ptr, vars, 0)), "0_#LTL_t0");
  EXPECT_EQ(text(array_fetch(node_ptr, vars, 1)), "0_#LTL_t1");
  EXPECT_TRUE(SymbTable_is_symbol_state_var(st, array_fetch(node_ptr, vars, 1)));
  array_free(vars);

  // A node of past depth 2 gets three variables: copy 0 in the depth-0
  // list, copies 1 and 2 each at the front of the other list.
  sbmc_node_info* info = sbmc_alloc_node_info();
  // The depth must be set before the allocation, which creates depth + 1 variables.
  sbmc_node_info_set_past_depth(info, 2);
  sbmc_allocate_trans_vars(env, info, layer, sbmc_state_vars_get_translation_vars_pd0(first),
                           sbmc_state_vars_get_translation_vars_pdx(first), &counter);
  EXPECT_EQ(array_n(sbmc_node_info_get_trans_vars(info)), 3);
  // Reuses copy 0 as the l variable, so t2 shows up twice in the listing below.
  sbmc_state_vars_set_l_var(first, array_fetch(node_ptr, sbmc_node_info_get_trans_vars(info), 0));
  char* buf = nullptr;
  std::size_t len = 0;
  FILE* mem = open_memstream(&buf, &len);
  sbmc_state_vars_print(first, mem);
  // The buffer and length of a memory stream are only valid after a flush or close, so the stream
  // is closed before the text is read.
  std::fclose(mem);
  const std::string listing(buf, len);
  std::free(buf);
  EXPECT_NE(listing.find("The 0 state variables in transition relation are: \n"
                         "The l variable is: 0_#LTL_t2\n"),
            std::string::npos)
      << listing;
  // Copy 1 is t3 and copy 2 is t4; inserting at the front puts t4 first.
  EXPECT_NE(listing.find("Translation state variables at depth 0 are: 0_#LTL_t2\n"
                         "Translation state variables at depth d>0 are: 0_#LTL_t4,0_#LTL_t3\n"),
            std::string::npos)
      << listing;
  EXPECT_NE(listing.find("The 0 system variables in the simple path constraint are: \n"),
            std::string::npos)
      << listing;

  hash_ptr map = sbmc_node_info_assoc_create();
  node_ptr f = Prop_get_expr_core(prop(0));
  sbmc_node_info_assoc_insert(map, f, info);
  EXPECT_EQ(sbmc_node_info_assoc_find(map, f), info);
  EXPECT_EQ(sbmc_node_info_assoc_find(map, Nil), nullptr);
  // Takes the address of the map so that the caller's pointer can be nulled.
  sbmc_node_info_assoc_free(&map);
  EXPECT_EQ(map, nullptr);
  sbmc_state_vars_destroy(first);

  sbmc_state_vars* second = sbmc_state_vars_create(env);
  EXPECT_EQ(text(sbmc_1_fresh_state_var(env, layer, &counter)), "1_#LTL_t5");
  EXPECT_EQ(counter, 6u);
  sbmc_state_vars_destroy(second);

  // The same name again cannot be declared.
  sbmc_reset_unique_id(env);
  // One increment after a reset gives id 0, so the suffix below rebuilds 0_#LTL_t0, which the
  // layer still holds although its record is destroyed.
  sbmc_increment_unique_id(env);
  EXPECT_NE(ErrorMgr_protect(TesselEnv_errors(env),
                             [&] { sbmc_add_new_state_variable(env, layer, "#LTL_t0"); }),
            0);
  EXPECT_NE(printed().find("0_#LTL_t0"), std::string::npos);
  // The layer goes last because the clash above depends on its symbols still being declared.
  SymbTable_remove_layer(st, layer);
}

TEST_F(SbmcUtilsTest, LoopVariableLayerComesAndGoes) {
  ASSERT_TRUE(load(kModel)) << printed();
  SymbTable_ptr st = TesselEnv_symb_table(env);
  BddEnc_ptr bdd = TesselEnv_bdd_enc(env);
  BeFsm_ptr fsm = TesselEnv_be_fsm(env);
  EXPECT_EQ(sbmc_loop_var_name_get(env), Nil);

  sbmc_add_loop_variable(bdd, fsm);
  node_ptr first = sbmc_loop_var_name_get(env);
  ASSERT_NE(first, Nil);
  EXPECT_EQ(text(first), "0_#SBMC_LTL_l");
  EXPECT_TRUE(SymbTable_is_symbol_state_var(st, first));
  // Added again: the first layer goes, the new variable has the next id.
  sbmc_add_loop_variable(bdd, fsm);
  EXPECT_EQ(text(sbmc_loop_var_name_get(env)), "1_#SBMC_LTL_l");
  // Only the declaration is gone; the node itself is used again below as a value for the setter.
  EXPECT_FALSE(SymbTable_is_symbol_declared(st, first));

  sbmc_remove_loop_variable(bdd, fsm);
  EXPECT_EQ(sbmc_loop_var_name_get(env), Nil);
  EXPECT_EQ(SymbTable_get_layer(st, SBMC_LOOPVAR_LAYER_NAME), nullptr);

  sbmc_loop_var_name_set(env, first);
  EXPECT_EQ(sbmc_loop_var_name_get(env), first);
  sbmc_loop_var_name_set(env, Nil);
  EXPECT_EQ(sbmc_loop_var_name_get(env), Nil);

  // The package's quit resets the id: the next run is 0 again.
  SBmc_Quit(env);
  sbmc_increment_unique_id(env);
  EXPECT_EQ(sbmc_get_unique_id(env), 0);
}

TEST_F(SbmcUtilsTest, HashGrowsKeepingFirstValues) {
  Bmc_Hash h = Bmc_Hash_new_htable(env);
  EXPECT_EQ(h->capacity, 127);
  EXPECT_EQ(Bmc_Hash_find(h, key(1)), -1);
  // With 127 slots, 126 keys still fit without growing, which puts the threshold exactly at the
  // next new key.
  for (int i = 0; i < 126; ++i)
    Bmc_Hash_insert(h, key(i), i);
  EXPECT_EQ(h->capacity, 127);
  Bmc_Hash_insert(h, key(5), 99); // present: keeps 5
  // The repeated key must neither be counted nor trigger growth.
  EXPECT_EQ(Bmc_Hash_size(h), 126);
  Bmc_Hash_insert(h, key(126), 126); // the 127th key doubles the table
  EXPECT_EQ(h->capacity, 254);
  // Forces further growth, after which every key must still find its value in the enlarged table.
  for (int i = 127; i < 1000; ++i)
    Bmc_Hash_insert(h, key(i), i);
  EXPECT_EQ(Bmc_Hash_size(h), 1000);
  for (int i = 0; i < 1000; ++i)
    ASSERT_EQ(Bmc_Hash_find(h, key(i)), i);
  // -1 means absent, while 0 is a real value, stored under key(0).
  EXPECT_EQ(Bmc_Hash_find(h, key(1000)), -1);
  Bmc_Hash_delete_table(h);
}

TEST_F(SbmcUtilsTest, StackAndSetHoldWhatWasPut) {
  Bmc_Stack s = Bmc_Stack_new_stack(env);
  for (int i = 0; i < 300; ++i)
    Bmc_Stack_push(s, key(i));
  EXPECT_EQ(Bmc_Stack_size(s), 300);
  EXPECT_EQ(Bmc_Stack_top(s), key(299));
  // Popping must return the keys in reverse order of pushing, down to an empty stack.
  for (int i = 299; i >= 0; --i)
    ASSERT_EQ(Bmc_Stack_pop(s), key(i));
  EXPECT_EQ(Bmc_Stack_size(s), 0);
  Bmc_Stack_delete(s);

  hash_ptr set = sbmc_set_create();
  sbmc_set_insert(set, key(3));
  EXPECT_EQ(sbmc_set_is_in(set, key(3)), 1);
  EXPECT_EQ(sbmc_set_is_in(set, key(4)), 0);
  sbmc_set_destroy(set);
  // Destroying a null set must be accepted.
  sbmc_set_destroy(nullptr);
}

} // namespace
