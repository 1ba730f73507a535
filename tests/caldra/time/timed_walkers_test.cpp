// The walkers of timed models: flattening (also inside module instances),
// dependencies, predicate walkers, the formula and s-expression printers,
// the hierarchy dumps in the model language (read back to the same flat
// model) and in XML, and the typing rules of the timed constructs with
// their messages under the option combinations.
#include "timed_env_fixture.h"

#include "caldra/core/time/TimePkg.h"
#include "caldra/core/time/dependency/TimedDependencyCore.h"
#include "caldra/core/time/printers/TimedPrinters.h"
#include "caldra/core/time/walker/TimedChecker.h"
#include "caldra/core/time/walker/TimedCompile.h"

#include "tessel/core/compile/dependency/dependency.h"
#include "tessel/core/compile/pne/pne.h"
#include "tessel/core/node/symbols.h"
#include "tessel/core/set/Set.h"

#include <algorithm>
#include <vector>

namespace {

const char kDiscrete[] = "@TIME_DOMAIN discrete\n"
                         "MODULE sub(p)\n"
                         "DEFINE lo := 2;\n"
                         "LTLSPEC G [lo, +oo) p\n"
                         "LTLSPEC G (time_until(p) >= 0)\n"
                         "MODULE main\n"
                         "VAR x : boolean; c : clock; s : sub(x);\n"
                         "FROZENVAR f : 0..5;\n";

class TimedWalkersTest : public TimedEnvTest {
protected:
  void SetUp() override {
    TimedEnvTest::SetUp();
    ASSERT_EQ(read(kDiscrete), 0) << printed();
    printed();
  }
  node_ptr in_instance(const std::string& text) {
    node_ptr ctx = NodeMgr_find_node(nm(), DOT, Nil, sym_intern(env, "s"));
    return Compile_FlattenSexp(st(), parse(text), ctx);
  }
};

TEST_F(TimedWalkersTest, FlatteningInAnInstanceKeepsTheOperatorsAndFlattensBounds) {
  node_ptr until = in_instance("time_until(p)");
  ASSERT_EQ(node_get_type(until), TIME_UNTIL);
  EXPECT_EQ(car(until), flat("x"));
  EXPECT_EQ(cdr(until), Nil);
  node_ptr g = in_instance("G [lo, +oo) p");
  ASSERT_EQ(node_get_type(g), OP_GLOBAL);
  EXPECT_EQ(car(g), flat("x"));
  EXPECT_EQ(car(cdr(g)), flat("s.lo"));
  EXPECT_EQ(node_get_type(cdr(cdr(g))), PLUS_INFINITY);
  node_ptr step = in_instance("X~ Y~ p");
  EXPECT_EQ(node_get_type(step), OP_TIMED_NEXT);
  EXPECT_EQ(node_get_type(car(step)), OP_TIMED_PREC);
  EXPECT_EQ(car(car(step)), flat("x"));
  EXPECT_EQ(flat("time"), flat("time"));
}

TEST_F(TimedWalkersTest, TimeHasNoDependenciesAndIsItsOwnPredicate) {
  node_ptr time = flat("time");
  Set_t d = Formula_GetDependencies(st(), time, Nil);
  EXPECT_TRUE(Set_IsEmpty(d));
  Set_ReleaseSet(d);
  d = Formula_GetDependencies(st(), flat("toint(x) + time"), Nil);
  EXPECT_TRUE(Set_IsSingleton(d) && Set_IsMember(d, flat("x")));
  Set_ReleaseSet(d);

  MasterCompilePredicateExtractor_ptr pe = MasterCompilePredicateExtractor_create(st(), true);
  Set_t preds = MasterCompilePredicateExtractor_compute_preds(pe, time);
  EXPECT_TRUE(Set_IsSingleton(preds) && Set_IsMember(preds, time));
  MasterCompilePredicateExtractor_destroy(pe);
  MasterCompilePredicateNormaliser_ptr pn = MasterCompilePredicateNormaliser_create(st());
  EXPECT_EQ(MasterCompilePredicateNormaliser_normalise_specification(pn, time), time);
  Set_t only = Set_MakeEmpty();
  MasterCompilePredicateNormaliser_get_predicates_only(pn, &only, time);
  EXPECT_TRUE(Set_IsEmpty(only));
  Set_ReleaseSet(only);
  MasterCompilePredicateNormaliser_destroy(pn);
}

TEST_F(TimedWalkersTest, PrintedForms) {
  // x inside a form: its text alone, without the line break the printer
  // adds after a framework node printed on its own.
  std::string x = sexp(flat("x"));
  x.pop_back();
  struct Case {
    const char* text;
    const char* wff;
    std::string sexp; // empty: not compared
  } cases[] = {
      {"time", "time", "(TIME)\n"},
      {"time_until(x)", "time_until(x)", "\n(TIME_UNTIL( " + x + "))\n"},
      {"time_since(x)", "time_since(x)", "\n(TIME_SINCE( " + x + "))\n"},
      {"X~ x", " X~ x", "\n(X~ " + x + ")\n"},
      {"Y~ x", " Y~ x", "\n(Y~ " + x + ")\n"},
      {"!(X~ x)", "!( X~ x)", ""},
      {"X~ (Y~ x)", " X~ ( Y~ x)", ""},
      {"G [2, +oo) x", " G [2,+oo) x", ""},
      {"O [f, +oo) x", " O [f,+oo) x", ""},
      {"F [0, 3] x", " F [0,3] x", ""},
  };
  for (const Case& c : cases) {
    node_ptr e = flat(c.text);
    EXPECT_EQ(wff(e), c.wff) << c.text;
    if (!c.sexp.empty()) {
      EXPECT_EQ(sexp(e), c.sexp) << c.text;
    }
  }
  node_ptr clock = NodeMgr_find_node(nm(), CLOCK, Nil, Nil);
  EXPECT_EQ(wff(clock), "clock");
  EXPECT_EQ(sexp(clock), "(CLOCK)\n");
  EXPECT_EQ(sexp(NodeMgr_find_node(nm(), URGENT, flat("x"), Nil)), "\n(URGENT " + x + ")\n");
  // An unbounded end given as the number -1 prints as "+oo" in a timed
  // model; an untimed model leaves the node to the extended printer.
  node_ptr g =
      NodeMgr_find_node(nm(), OP_GLOBAL, flat("x"),
                        NodeMgr_find_node(nm(), TWODOTS, flat("2"),
                                          NodeMgr_find_node(nm(), NUMBER, NODE_FROM_INT(-1), Nil)));
  EXPECT_EQ(wff(g), " G [2,+oo) x");
  TesselEnv_set_value(env, ENV_TIME_DOMAIN_TYPE, reinterpret_cast<void*>(std::intptr_t{1}));
  EXPECT_EQ(wff(g), " G [2,-1] x");
  TesselEnv_set_value(env, ENV_TIME_DOMAIN_TYPE, reinterpret_cast<void*>(std::intptr_t{2}));
}

} // namespace

namespace {

// The lines of a flat model after its first (which names the file read),
// sorted: a dump declares instances before the other variables, which
// changes the order of declarations only.
std::vector<std::string> flat_lines(const std::string& s) {
  std::vector<std::string> lines;
  std::size_t at = s.find('\n');
  while (at != std::string::npos && at + 1 < s.size()) {
    const std::size_t next = s.find('\n', at + 1);
    lines.push_back(s.substr(at + 1, next == std::string::npos ? next : next - at - 1));
    at = next;
  }
  std::sort(lines.begin(), lines.end());
  return lines;
}

// Every timed construct, inside a module instance as well.
std::string timed_model(const char* domain) {
  return std::string("@TIME_DOMAIN ") + domain +
         "\n"
         "MODULE sub(p)\n"
         "VAR k : clock; r : real noncontinuous;\n"
         "URGENT p;\n"
         "INVAR k <= 4;\n"
         "LTLSPEC G (time_until(p) >= 0)\n"
         "LTLSPEC G [1, +oo) (p -> X~ p)\n"
         "MODULE main\n"
         "VAR x : boolean; n : 0..3; cs : array 0..1 of clock; s : sub(x);\n"
         "FROZENVAR f : 0..5;\n"
         "INVAR cs[0] <= 5;\n"
         "TRANS next(cs[1]) = 0 | next(x);\n"
         "LTLSPEC F [0, f] x\n"
         "LTLSPEC H [0, 2] (Y~ x)\n"
         "LTLSPEC O [1, +oo) x\n"
         "LTLSPEC G ((n @F~ x) = (n @O~ x))\n"
         "LTLSPEC G (time_since(x) > 2 | time > 2)\n";
}

TEST_F(TimedEnvTest, ModelDumpsCarryTheTimeDomainAndReadBack) {
  struct Case {
    std::string model;
    const char* annotation; // null: none
    const char* attribute;  // null: none
  } cases[] = {
      {timed_model("discrete"), "@TIME_DOMAIN discrete\n", " time_domain=\"discrete\""},
      {timed_model("continuous"), "@TIME_DOMAIN continuous\n", " time_domain=\"continuous\""},
      {"MODULE main\nVAR x : boolean;\nLTLSPEC G x\n", nullptr, nullptr},
  };
  for (const Case& c : cases) {
    ASSERT_EQ(read(c.model), 0) << printed();
    const std::vector<std::string> flat = flat_lines(output_of("write_flat_model -o %f"));
    const std::string smv = output_of("hrc_dump_model -f smv -o %f");
    const std::string xml = output_of("hrc_dump_model -f xml -o %f");
    if (c.annotation != nullptr) {
      EXPECT_NE(smv.find(std::string("\n") + c.annotation + "\n"), std::string::npos) << smv;
      EXPECT_NE(xml.find(std::string("<SmvHRC xmlns=\"urn:wardex:hierarchy\"") + c.attribute + ">"),
                std::string::npos)
          << xml;
    } else {
      EXPECT_EQ(smv.find("@TIME_DOMAIN"), std::string::npos) << smv;
      EXPECT_EQ(xml.find("time_domain"), std::string::npos) << xml;
    }
    EXPECT_NE(smv.find("URGENT") != std::string::npos, c.annotation == nullptr) << smv;
    // The dump reads back to the same flat model.
    ASSERT_EQ(Cmd_CommandExecute(env, "reset"), 0) << printed();
    ASSERT_EQ(read(smv), 0) << smv << printed();
    EXPECT_EQ(flat_lines(output_of("write_flat_model -o %f")), flat);
    ASSERT_EQ(Cmd_CommandExecute(env, "reset"), 0) << printed();
  }
}

} // namespace

namespace {

// The time package's stop takes its walkers and the time domain away; a
// new start puts them back; a start over a time domain already set is our
// own fault.
TEST_F(CaldraEnvTest, TimePackageStopsAndStartsAgain) {
  auto walker = [&](void* master, const char* name) {
    return MasterNodeWalker_get_walker(MASTER_NODE_WALKER(master), name);
  };
  EXPECT_EQ(Caldra_time_domain(env), 1);
  EXPECT_NE(walker(TesselEnv_flattener(env), TIMED_FLATTENER_NAME), nullptr);
  TimePkg_quit(env);
  EXPECT_FALSE(TesselEnv_has_value(env, ENV_TIME_DOMAIN_TYPE));
  EXPECT_EQ(walker(TesselEnv_flattener(env), TIMED_FLATTENER_NAME), nullptr);
  EXPECT_EQ(walker(TesselEnv_wff_printer(env), TIMED_PRINTER_WFF_NAME), nullptr);
  EXPECT_EQ(walker(TesselEnv_dependency(env), TIMED_DEPENDENCY_NAME), nullptr);
  EXPECT_EQ(walker(tc(), TIMED_CHECKER_EXPR_NAME), nullptr);
  // The extended walkers come back first, as Caldra_Init starts them.
  CaldraCompilePkg_init(env);
  CaldraNodePkg_quit(env);
  CaldraNodePkg_init(env);
  TimePkg_init(env);
  EXPECT_NE(walker(TesselEnv_sexp_printer(env), TIMED_PRINTER_SEXP_NAME), nullptr);
  EXPECT_NE(walker(tc(), TIMED_CHECKER_STATEMENT_NAME), nullptr);
  EXPECT_EQ(walker(TesselEnv_flattener(env), CALDRA_FLATTENER_NAME), nullptr);
  EXPECT_EQ(ErrorMgr_protect(TesselEnv_errors(env), [&] { TimePkg_init(env); }), 2);
  EXPECT_NE(printed().find("env_time_domain_type already set"), std::string::npos);
}

} // namespace
