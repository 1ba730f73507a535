// Requirements analysis, its parts: the common type of a requirement set and
// the refused mixes, the conversions the three constructions apply, the
// engine names, the verdict messages (the error status included), the
// conversion log and the parameter regions of the requirements.
#include "caldra/compile/caldra_env_fixture.h"

#include "caldra/core/dizuz/Dizuz.h"

#include "tessel/core/opt/opt.h"
#include "tessel/core/prob/PropDbAccessor.h"
#include "tessel/core/utils/Logger.h"
#include "tessel/core/utils/TesselEnv.h"

#include <cstdlib>
#include <string>
#include <vector>

namespace {

// One property for each type the analysis tells apart, over a p that starts TRUE and keeps its
// value and a q that nothing constrains. The two PSL entries differ in kind: psl has an LTL
// equivalent, while the body of obe is a branching-time formula. The tests look the properties up
// by these names.
const char kModel[] = "MODULE main\n"
                      "VAR p : boolean; q : boolean;\n"
                      "ASSIGN init(p) := TRUE; next(p) := p;\n"
                      "LTLSPEC NAME ltl := G p\n"
                      "INVARSPEC NAME inv := q\n"
                      "SPEC NAME ctl := AG p\n"
                      "PSLSPEC NAME psl := always p;\n"
                      "PSLSPEC NAME obe := AG p;\n";

class DizuzTest : public CaldraEnvTest {
protected:
  // The flag is assigned ahead of the base SetUp, so it already holds while that runs.
  void SetUp() override {
    extended_commands = true;
    CaldraEnvTest::SetUp();
  }
  // Two steps, from name to index and from index to property. The tests never destroy what this
  // returns, unlike the properties that the constructions build.
  Prop_ptr named(const char* name) {
    PropDbAccessor_ptr dba = TesselEnv_prop_db(env);
    return PropDbAccessor_get_prop_at_index(dba, PropDbAccessor_prop_parse_name(dba, name));
  }
  // The set of the named properties, in order; the caller releases it.
  Set_t set(const std::vector<const char*>& names) {
    // Set_AddMember hands back the set to go on with, so its result must be assigned each time. An
    // empty list of names gives the empty set.
    Set_t s = Set_MakeEmpty();
    for (const char* n : names)
      s = Set_AddMember(s, reinterpret_cast<Set_Element_t>(named(n)));
    return s;
  }
  // The text comes in an allocated buffer that the caller frees, so it is copied before the
  // release.
  static std::string body(Prop_ptr p) {
    char* t = Prop_get_text(p);
    std::string r = t;
    std::free(t);
    return r;
  }
};

// The order of the names matters for a refused mix, because the message speaks for the member that
// comes second: ctl then ltl gives the LTL/PSL message, ltl then ctl the CTL one. Accepted mixes
// give the same type in either order.
TEST_F(DizuzTest, CommonTypeOfASetAndItsRefusedMixes) {
  load(kModel);
  const struct {
    // An empty list is accepted with Prop_NoType, the same type that the refused rows carry. Only
    // the error column tells the two apart.
    std::vector<const char*> names;
    Prop_Type type;    // when accepted
    const char* error; // the fatal error otherwise
  } cases[] = {
      {{}, Prop_NoType, nullptr},
      {{"inv"}, Prop_Invar, nullptr},
      {{"inv", "ltl"}, Prop_Ltl, nullptr},
      {{"ltl", "inv"}, Prop_Ltl, nullptr},
      {{"inv", "ctl"}, Prop_Ctl, nullptr},
      {{"ctl", "inv"}, Prop_Ctl, nullptr},
      {{"psl", "inv"}, Prop_Ltl, nullptr},
      {{"ctl", "ltl"}, Prop_NoType, "LTL/PSL can occur only with other LTL/PSL/INVAR properties"},
      {{"ctl", "psl"}, Prop_NoType, "LTL/PSL can occur only with other LTL/PSL/INVAR properties"},
      {{"ltl", "ctl"}, Prop_NoType, "CTL can occur only with other CTL or INVAR properties"},
      {{"obe"}, Prop_NoType, "Only PSL convertible to LTL are supported"},
  };
  for (const auto& c : cases) {
    Set_t s = set(c.names);
    Prop_Type type = Prop_NoType;
    // Drops what earlier cases printed, so that the message found below belongs to this one.
    printed();
    // A fatal error leaves the lambda early and makes the result nonzero. The set is released
    // after the protected call, so both outcomes pass through the release.
    const int stopped =
        ErrorMgr_protect(TesselEnv_errors(env), [&] { type = dizuz_get_min_common_prop_type(s); });
    const std::string out = printed();
    Set_ReleaseSet(s);
    std::string what;
    for (const char* n : c.names)
      what += std::string(n) + " ";
    if (c.error == nullptr) {
      EXPECT_EQ(stopped, 0) << what << out;
      EXPECT_EQ(type, c.type) << what;
    } else {
      EXPECT_NE(stopped, 0) << what;
      EXPECT_NE(out.find(c.error), std::string::npos) << what << out;
    }
  }
}

// Consistency and possibility are built as the negated conjunction, so a counterexample to the
// property is a witness. An assertion becomes an implication written as a disjunction: inv with
// ltl gives (!( G q) |  G p). With no requirements only the assertion itself is left.
TEST_F(DizuzTest, ConstructionsConvertEachMemberToTheCommonType) {
  load(kModel);
  const struct {
    std::vector<const char*> reqs;
    const char* other; // possibility or assertion
    int question;      // 0 consistency, 1 possibility, 2 assertion
    const char* text;
    Prop_Type type;
  } cases[] = {
      {{"inv", "ltl"}, nullptr, 0, "!( G q &  G p)", Prop_Ltl},
      {{"inv", "ctl"}, nullptr, 0, "!(AG q & AG p)", Prop_Ctl},
      {{"inv"}, nullptr, 0, "!q", Prop_Invar},
      {{"ltl"}, "inv", 1, "!( G q &  G p)", Prop_Ltl},
      {{}, "inv", 1, "!q", Prop_Invar},
      {{"inv"}, "ltl", 2, "(!( G q) |  G p)", Prop_Ltl},
      {{}, "ltl", 2, " G p", Prop_Ltl},
      {{}, "inv", 2, "q", Prop_Invar},
      {{}, "psl", 2, " G p", Prop_Ltl},
  };
  for (const auto& c : cases) {
    Set_t s = set(c.reqs);
    Prop_ptr p = c.question == 0   ? Dizuz_get_conjunction(env, s)
                 : c.question == 1 ? Dizuz_get_possibility(env, s, named(c.other))
                                   : Dizuz_get_assertion(env, s, named(c.other));
    // The set goes before the property is looked at, so the built property must not depend on it.
    Set_ReleaseSet(s);
    EXPECT_EQ(body(p), c.text) << c.question << " " << (c.other ? c.other : "");
    EXPECT_EQ(Prop_get_type(p), c.type) << c.text;
    EXPECT_EQ(Prop_get_status(p), Prop_Unchecked) << c.text;
    // The constructions return a property that the caller owns.
    Prop_destroy(p);
  }
}

// There are two separate refusals: a source that cannot become the requested type, and a requested
// type that is no valid result at all. Each has its own message.
TEST_F(DizuzTest, ConversionsRefuseLtlToCtlAndLogAtLevelThree) {
  load(kModel);
  printed();
  EXPECT_NE(ErrorMgr_protect(TesselEnv_errors(env),
                             [&] { dizuz_get_converted_prop_expr(named("ltl"), Prop_Ctl); }),
            0);
  EXPECT_NE(printed().find("Invalid property type"), std::string::npos);
  EXPECT_NE(ErrorMgr_protect(TesselEnv_errors(env),
                             [&] { dizuz_get_converted_prop_expr(named("ltl"), Prop_Psl); }),
            0);
  EXPECT_NE(printed().find("Invalid result property type"), std::string::npos);

  char* buf = nullptr;
  std::size_t len = 0;
  // The memory stream brings buf and len up to date only when it is flushed or closed, so they are
  // read after the logger is destroyed.
  FILE* sink = open_memstream(&buf, &len);
  Logger_ptr mine = Logger_create(sink);
  // The environment's own logger is kept aside and put back before the temporary one is destroyed,
  // so the environment never points to a dead logger.
  void* theirs = TesselEnv_set_or_replace_value(env, ENV_LOGGER, mine);
  set_verbose_level(TesselEnv_options(env), 3);
  dizuz_get_converted_prop_expr(named("inv"), Prop_Ltl);
  set_verbose_level(TesselEnv_options(env), 0);
  TesselEnv_set_or_replace_value(env, ENV_LOGGER, theirs);
  Logger_destroy(mine);
  const std::string log(buf, len);
  std::free(buf);
  for (const char* line :
       {"dizuz_get_converted_prop_expr: Prop Res type: 103\n",
        "dizuz_get_converted_prop_expr: Prop type 105\n", "dizuz_get_converted_prop_expr: Input:\n",
        "dizuz_get_converted_prop_expr: Output:\n G q\n"})
    EXPECT_NE(log.find(line), std::string::npos) << line << log;
}

// Matching is exact: a different case, a trailing blank, an empty text or an unknown name all give
// 0, which no engine uses.
TEST_F(DizuzTest, EngineNamesAreExact) {
  const struct {
    const char* text;
    int engine;
  } cases[] = {{"bdd", 1}, {"sat", 2}, {"ic3", 3},  {"qrx", 4}, {"kzeno", 5},
               {"BDD", 0}, {"", 0},    {"sat ", 0}, {"smt", 0}};
  for (const auto& c : cases)
    EXPECT_EQ(Dizuz_engine_from_string(c.text), c.engine) << c.text;
}

TEST_F(DizuzTest, VerdictMessagesFollowTheStatus) {
  load(kModel);
  Prop_ptr p = Prop_create_partial(env, Prop_get_expr(named("ltl")), Prop_Ltl);
  // Only the number is set and no trace is made here. The messages for a found witness or
  // counterexample must repeat it.
  Prop_set_trace(p, 7);
  // The status reads the wrong way round at first sight, because the analysed property is the
  // negated question: Prop_False means consistent, or that a possibility exists.
  // DIZUZ_STATUS_ERROR gives a message and the result 1 for consistency, but for possibility no
  // text and 0.
  const struct {
    int status;
    int (*show)(TesselEnv_ptr, Prop_ptr);
    const char* text;
    int result;
  } cases[] = {
      {Prop_False, Dizuz_show_consistency_result, "DizUz: given requisites are consistent\n", 0},
      {Prop_True, Dizuz_show_consistency_result, "DizUz: given requisites are NOT consistent\n", 0},
      {Prop_Unchecked, Dizuz_show_consistency_result,
       "DizUz: could not find if requisites are consistent or not\n", 0},
      {DIZUZ_STATUS_ERROR, Dizuz_show_consistency_result, "DizUz: an error occurred\n", 1},
      {Prop_NoStatus, Dizuz_show_consistency_result, "", 0},
      {Prop_Unchecked, Dizuz_show_possibility_result, "DizUz: cannot say if possibility exists\n",
       0},
      {Prop_True, Dizuz_show_possibility_result, "DizUz: possibility does not exist\n", 0},
      {Prop_False, Dizuz_show_possibility_result,
       "DizUz: possibility exists, and trace 7 is a witness\n", 0},
      {DIZUZ_STATUS_ERROR, Dizuz_show_possibility_result, "", 0},
      {Prop_Unchecked, Dizuz_show_assertion_result, "DizUz: cannot say if assertion holds\n", 0},
      {Prop_True, Dizuz_show_assertion_result, "DizUz: assertion holds\n", 0},
      {Prop_False, Dizuz_show_assertion_result,
       "DizUz: assertion does not hold, and trace 7 is a ctx\n", 0},
  };
  for (const auto& c : cases) {
    Prop_set_status(p, static_cast<Prop_Status>(c.status));
    // The text is compared as a whole below, so nothing older may be left in the output.
    printed();
    EXPECT_EQ(c.show(env, p), c.result) << c.text;
    EXPECT_EQ(printed(), c.text);
  }
  Prop_destroy(p);
}

TEST_F(DizuzTest, ParameterRegionsOfTheRequirements) {
  // G x holds exactly when the parameter a starts x.
  load("MODULE main\n"
       "FROZENVAR a : boolean;\n"
       "VAR x : boolean;\n"
       "ASSIGN init(x) := a; next(x) := x;\n"
       "LTLSPEC NAME gx := G x\n");
  ASSERT_EQ(Cmd_CommandExecute(env, "go; go_bmc; go_qrx"), 0) << printed();
  Set_t s = set({"gx"});
  const std::vector<node_ptr> params{flat("a")};
  // Both values of the last argument must give the same region. Since x starts as a and then keeps
  // its value, G x holds for a = TRUE alone, which is the region a.
  for (bool smt : {true, false}) {
    node_ptr klive = Dizuz_get_param_region_klive(env, s, params, false, smt);
    ASSERT_NE(klive, Nil) << smt << printed();
    EXPECT_EQ(wff(klive), "a") << smt;
  }
  node_ptr bmc = Dizuz_get_param_region_bmc(env, s, params, false, true);
  ASSERT_NE(bmc, Nil) << printed();
  EXPECT_EQ(wff(bmc), "a");
  // On the language alone x is free: no value of a makes G x hold.
  for (bool smt : {true, false}) {
    // The fourth argument sets the model aside, and the link between x and a goes with it. An
    // empty region is the expression FALSE, which is not the same as Nil.
    node_ptr free_x = Dizuz_get_param_region_klive(env, s, params, true, smt);
    ASSERT_NE(free_x, Nil) << smt << printed();
    EXPECT_EQ(wff(free_x), "FALSE") << smt;
  }
  Set_ReleaseSet(s);
}

} // namespace
