// The untimed model of timed models: one table of models with the messages
// their translation gives or the shapes of the untimed INIT, TRANS and
// INVAR, and the main environment left as it was.
#include "timed_env_fixture.h"

#include "caldra/core/time/untime/TranslateUntime.h"

#include "tessel/core/compile/FlatHierarchy.h"
#include "tessel/core/compile/cmp_struct.h"
#include "tessel/core/parser/model_parser.h"
#include "tessel/core/utils/TesselEnv.h"

#include <vector>

namespace {

class UntimeTest : public TimedEnvTest {
public:
  FlatHierarchy_ptr fh() {
    return static_cast<FlatHierarchy_ptr>(TesselEnv_get_value(env, ENV_FLAT_HIERARCHY));
  }
  // The printed destination expression.
  std::string show(TranslateUntime_ptr t, node_ptr e) {
    if (e == Nil) return "<none>";
    char* s = sprint_node(TesselEnv_wff_printer(translate_untime_get_disc_env(t)), e);
    std::string r = s;
    free(s);
    return r;
  }
  // Translates: 0 and the destination, or 2 after an error.
  int translate(TranslateUntime_ptr t, FlatHierarchy_ptr* dst) {
    return ErrorMgr_protect(TesselEnv_errors(env),
                            [&] { *dst = TranslateBase_get_dst_model(TRANSLATE_BASE(t)); });
  }
};

std::string timed(const std::string& vars, const std::string& body) {
  return "@TIME_DOMAIN continuous\nMODULE main\nVAR b : boolean; n : 0..3; c : clock;" + vars +
         "\n" + body;
}

TEST_F(UntimeTest, ModelsAndTheirUntimedShapes) {
  struct Case {
    std::string model;
    std::vector<std::string> messages;           // empty: translated
    std::vector<std::string> init, trans, invar; // substrings of each section
  } cases[] = {
      // No INIT, TRANS or URGENT: the bare frame.
      {timed("", ""),
       {},
       {"time = 0", "__iota"},
       {"__is_timed_trans", "next(c) = c + __delta", "next(b) = b", "__delta > 0", "next(__iota)"},
       {}},
      {timed("", "INIT b\nTRANS next(n) = n\nURGENT b;\n"),
       {},
       {"b", "time = 0"},
       {"__delta = 0", "next(n) = n", "next(time) = time + __delta"},
       {}},
      // An array of clocks becomes an array of the time type, framed element-wise.
      {timed(" a : array 0..2 of clock;", "INVAR b -> a[1] <= 5;\n"),
       {},
       {},
       {"next(a[1]) = a[1] + __delta"},
       {"a[1] <= 5"}},
      // Assignments: next() only in discrete steps, init() in INIT.
      {timed("", "ASSIGN init(n) := 1; next(n) := (n + 1) mod 4;\n"),
       {},
       {"n = 1"},
       {"!__is_timed_trans"},
       {}},
      // Timed invariants and their refusals.
      {timed("", "INVAR n > 0 -> c <= 5;\n"), {}, {}, {}, {"c <= 5"}},
      {timed("", "INVAR c <= 5;\n"), {"The invariant can not contain `Clock`"}, {}, {}, {}},
      {timed("", "INVAR c >= 5 -> b;\n"),
       {"can not contain `clock` type on the left side"},
       {},
       {},
       {}},
      {timed("", "INVAR b -> c != 5;\n"), {"is not a convex formula"}, {}, {}, {}},
      // Reserved names.
      {timed(" __iota : boolean;", ""), {"Invalid usage of reserved word: __iota"}, {}, {}, {}},
      {timed(" __delta : boolean;", ""), {"Invalid usage of reserved word: __delta"}, {}, {}, {}},
      // A frozen clock is a modelling mistake.
      {timed("", "FROZENVAR fc : array 0..1 of clock;\n"),
       {"A frozen variable cannot have a clock type", "fc"},
       {},
       {},
       {}},
  };
  bool first = true;
  for (const Case& c : cases) {
    if (!first) {
      TearDown();
      SetUp();
    }
    first = false;
    restart_printed();
    ASSERT_EQ(read(c.model), 0) << c.model << printed();
    node_ptr tree = parsed_tree;
    cmp_struct_ptr phases = Compile_phases(env);
    const int flags = cmp_struct_get_flatten_hrc(phases);
    TranslateUntime_ptr t = TranslateUntime_create(env, fh());
    FlatHierarchy_ptr dst = nullptr;
    const int r = translate(t, &dst);
    EXPECT_EQ(parsed_tree, tree);
    EXPECT_EQ(Compile_phases(env), phases);
    EXPECT_EQ(cmp_struct_get_flatten_hrc(phases), flags);
    const std::string out = printed();
    if (!c.messages.empty()) {
      EXPECT_NE(r, 0) << c.model;
      std::size_t at = 0;
      for (const std::string& m : c.messages) {
        at = out.find(m, at);
        EXPECT_NE(at, std::string::npos) << c.model << "\nwant: " << m << "\ngot: " << out;
        if (at == std::string::npos) break;
      }
    } else {
      ASSERT_EQ(r, 0) << c.model << out;
      ASSERT_NE(dst, nullptr);
      const std::string init = show(t, FlatHierarchy_get_init(dst));
      const std::string trans = show(t, FlatHierarchy_get_trans(dst));
      const std::string invar = show(t, FlatHierarchy_get_invar(dst));
      for (const std::string& s : c.init)
        EXPECT_NE(init.find(s), std::string::npos) << c.model << "\nINIT " << init;
      for (const std::string& s : c.trans)
        EXPECT_NE(trans.find(s), std::string::npos) << c.model << "\nTRANS " << trans;
      for (const std::string& s : c.invar)
        EXPECT_NE(invar.find(s), std::string::npos) << c.model << "\nINVAR " << invar;
    }
    if (getenv("UNTIME_SHOW") && dst != nullptr)
      printf("%s\nINIT %s\nTRANS %s\nINVAR %s\n", c.model.c_str(),
             show(t, FlatHierarchy_get_init(dst)).c_str(),
             show(t, FlatHierarchy_get_trans(dst)).c_str(),
             show(t, FlatHierarchy_get_invar(dst)).c_str());
    TranslateUntime_destroy(t);
    EXPECT_EQ(parsed_tree, tree);
  }
}

TEST_F(UntimeTest, UntimedModelHasNoDestination) {
  ASSERT_EQ(read("MODULE main\nVAR b : boolean;\n"), 0) << printed();
  TranslateUntime_ptr t = TranslateUntime_create(env, fh());
  EXPECT_EQ(TranslateBase_get_dst_model(TRANSLATE_BASE(t)), nullptr);
  EXPECT_EQ(TranslateBase_get_dst_model(TRANSLATE_BASE(t)), nullptr);
  EXPECT_EQ(TranslateBase_get_src_model(TRANSLATE_BASE(t)), fh());
  TranslateUntime_destroy(t);
}

} // namespace
