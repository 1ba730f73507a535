// The hierarchy localiser on what the commands do not show: a localisation
// that keeps nothing, a symbol no instance declares, the input hierarchy
// left as it was, and the refusals of the local invariant check.
#include "../compile/caldra_env_fixture.h"

#include "caldra/core/hrc/dumpers/CaldraHrcDumperSmv.h"
#include "caldra/core/hrc/hrcLocalize.h"

#include "tessel/core/hrc/HrcNode.h"
#include "tessel/core/hrc/dumpers/HrcDumper.h"
#include "tessel/core/hrc/hrc.h"
#include "tessel/core/parser/ord/ParserOrd.h"
#include "tessel/core/set/Set.h"

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

const char* const kModel = "MODULE M(p)\n"
                           "VAR v : {idle, busy}; w : boolean;\n"
                           "ASSIGN next(v) := case p : busy; TRUE : idle; esac;\n"
                           "INVARSPEC v = idle | p\n"
                           "MODULE main\n"
                           "VAR x : boolean; m : M(x);\n"
                           "ASSIGN next(x) := !x;\n"
                           "INVARSPEC x | !x\n"
                           "LTLSPEC G x\n";

class HrcLocalizeTest : public CaldraEnvTest {
protected:
  HrcNode_ptr root() { return TesselEnv_hierarchy(env); }

  // The model-language dump of a hierarchy.
  std::string dump(HrcNode_ptr h) {
    char* buf = nullptr;
    std::size_t len = 0;
    FILE* out = open_memstream(&buf, &len);
    HrcDumper_ptr d = CaldraHrcDumperSmv_create(env, out);
    Hrc_DumpModel(h, d);
    std::fflush(out);
    std::string text(buf, len);
    HrcDumper_destroy(d);
    std::free(buf);
    return text;
  }

  // The names of a variable-ordering text as a set.
  Set_t names(const char* text) {
    ParserOrd_ptr p = ParserOrd_create(env);
    EXPECT_EQ(ParserOrd_parse_from_string(p, text), 0);
    Set_t set = Set_MakeEmpty();
    NodeList_ptr list = ParserOrd_get_vars_list(p);
    for (ListIter_ptr i = NodeList_get_first_iter(list); !ListIter_is_end(i);
         i = ListIter_get_next(i))
      set = Set_AddMember(set, NodeList_get_elem_at(list, i));
    ParserOrd_destroy(p);
    return set;
  }

  static int count(Oiter it) {
    int n = 0;
    for (; !Oiter_is_end(it); it = Oiter_next(it))
      ++n;
    return n;
  }
};

TEST_F(HrcLocalizeTest, KeepingNothingGivesTheTopLevelWithOnlyTheConstants) {
  load(kModel);
  const std::string before = dump(root());
  for (const char* text : {"", "zz", "m.zz"}) {
    printed();
    Set_t set = names(text);
    HrcNode_ptr local = hrc_localize_localize_hierarchy(root(), set, true);
    Set_ReleaseSet(set);
    const std::string report = printed();
    ASSERT_NE(local, nullptr) << text;
    EXPECT_TRUE(HrcNode_is_root(local)) << text;
    EXPECT_TRUE(HrcNode_is_leaf(local)) << text;
    EXPECT_EQ(HrcNode_get_vars_num(local), 0) << text;
    EXPECT_EQ(count(HrcNode_get_next_assign_exprs_iter(local)), 0) << text;
    EXPECT_EQ(count(HrcNode_get_invar_properties_iter(local)), 0) << text;
    // The symbolic constants of the model, so that the result reads back.
    EXPECT_EQ(HrcNode_get_constants_num(local), 2) << text;
    // A name no instance declares is reported and dropped.
    if (*text != '\0') {
      EXPECT_NE(report.find(std::string("HrcLocalization: Undefined symbol \"") + text + "\""),
                std::string::npos)
          << report;
    }
    HrcNode_destroy_recur(local);
  }
  EXPECT_EQ(dump(root()), before);
}

TEST_F(HrcLocalizeTest, TheInputHierarchyIsLeftAsItWas) {
  load(kModel);
  const std::string before = dump(root());
  for (bool recursive : {false, true}) {
    Set_t set = names("m.v x");
    HrcNode_ptr local = hrc_localize_localize_hierarchy(root(), set, recursive);
    Set_ReleaseSet(set);
    const std::string text = dump(local);
    EXPECT_NE(text.find("MODULE M_m(p)"), std::string::npos) << text;
    EXPECT_EQ(text.find("w : boolean"), std::string::npos) << text;
    HrcNode_destroy_recur(local);
  }
  EXPECT_EQ(dump(root()), before);
}

TEST_F(HrcLocalizeTest, OnlyContextualisedInvariantsAreCheckedLocally) {
  load(kModel);
  ASSERT_EQ(Cmd_CommandExecute(env, "go"), 0) << printed();
  printed();
  // The database holds the LTL property, the invariant of m, then the
  // top-level invariant. The invariant of m fails on the whole model too
  // (v starts free): the local counterexample replays there.
  const struct {
    int index;
    int result;
    const char* says;
  } cases[] = {
      {0, 1, "Specified property is not an invariant specification\n"},
      {1, 0,
       "-- invariant (v = idle | p) IN m is false\n-- as demonstrated by the following "
       "execution sequence\n"},
      {1, 0,
       "-- The trace has been proved to be compatible with the original model, the result is "
       "trustable\n"},
      {2, 1,
       "Cannot check invariant '(x | !x) '\nLocalized invariant checking can be used only with "
       "contextualized invariant (i.e. in a MODULE instance)\n"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Mc_Invar_Loc_check_invar_loc(env, nullptr, c.index, false), c.result) << c.index;
    const std::string out = printed();
    EXPECT_NE(out.find(c.says), std::string::npos) << c.index << "\n" << out;
  }
  // All of them, recursively: the contextualised one is checked and needs
  // no replay, the other is reported.
  EXPECT_EQ(Mc_Invar_Loc_check_invar_loc(env, nullptr, -1, true), 0);
  const std::string all = printed();
  EXPECT_NE(all.find("-- invariant (v = idle | p) IN m is false"), std::string::npos) << all;
  EXPECT_EQ(all.find("compatible"), std::string::npos) << all;
  EXPECT_NE(all.find("Cannot check invariant '(x | !x) '"), std::string::npos) << all;
  // A formula given as text joins the database: checked locally when it
  // names its instance.
  EXPECT_EQ(Mc_Invar_Loc_check_invar_loc(env, "m.v = idle | x", -1, false), 1);
  EXPECT_EQ(Mc_Invar_Loc_check_invar_loc(env, "w | !w IN m", -1, true), 0);
  EXPECT_NE(printed().find("-- invariant (w | !w) IN m is true"), std::string::npos);
}

} // namespace
