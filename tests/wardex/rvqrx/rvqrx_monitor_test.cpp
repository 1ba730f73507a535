// The SMT monitor through its C++ interface: build and deinit, the
// tableau numbering, the heartbeat and reset verdict sequences, the lookup
// messages, and the monitor database shared with the finite-state monitors.
#include "rvqrx_fixture.h"

#include "tessel/core/compile/symb_table/SymbLayer.h"
#include "tessel/core/compile/symb_table/SymbTable.h"
#include "tessel/core/enc/bool/BaseEnc.h"
#include "tessel/core/fsm/sexp/SexpFsm.h"
#include "tessel/core/opt/opt.h"
#include "tessel/core/set/Set.h"

#include <cstdint>
#include <string>
#include <vector>

namespace {

const char* const kIntModel = "MODULE main VAR x : integer;\nLTLSPEC G (x >= 0)\n";

TEST_F(RvQrxTest, AcceptanceSequenceWithHardReset) {
  model(kIntModel);
  build(0, 0);
  EXPECT_EQ(beat("x = 1"), "unknown\n");
  EXPECT_EQ(beat("x = -1"), "false\n");
  EXPECT_EQ(beat("x = 1"), "false\n");
  EXPECT_TRUE(interface_reset(0, true));
  EXPECT_EQ(beat("x = 1"), "unknown\n");
  EXPECT_EQ(beat("x = 2"), "unknown\n");
}

TEST_F(RvQrxTest, LookupFailuresAndFiniteStateMonitors) {
  model(kIntModel);
  struct Case {
    int index;
    const char* message;
  } cases[] = {{7, "There's no property at this index!\n"}, {0, "There's no monitor built!\n"}};
  for (const Case& c : cases) {
    EXPECT_EQ(QrxRV_lookup_monitor(env, c.index), nullptr);
    EXPECT_EQ(printed(), c.message);
  }
  // A finite-state monitor stored for the property is refused by the SMT
  // front ends, and replaced by an SMT build.
  RV_monitor_ptr finite = RV_monitor_create(env, prop(0), {prop(0)});
  RV_register_monitor(env, prop(0), finite);
  EXPECT_EQ(QrxRV_lookup_monitor(env, 0), nullptr);
  EXPECT_EQ(printed(), "The monitor of this property is not an SMT monitor.\n");
  EXPECT_TRUE(finite->refuse_kind(true));
  EXPECT_EQ(printed(), "The monitor of this property is not an SMT monitor.\n");
  EXPECT_FALSE(finite->refuse_kind(false));
  QrxRV_monitor_ptr m = build(0, 0);
  EXPECT_EQ(RV_find_monitor(env, prop(0)), m);
  EXPECT_EQ(beat("x = 1"), "unknown\n");
  // Each kind refuses the commands of the other kind in its own words.
  EXPECT_FALSE(m->refuse_kind(true));
  EXPECT_TRUE(m->refuse_kind(false));
  EXPECT_EQ(printed(), "The monitor of this property is an SMT monitor: use -x.\n");
}

TEST_F(RvQrxTest, BuildTwiceNumbersTableauxAndListsVariables) {
  model("MODULE main VAR a : integer; b : boolean;\n"
        "LTLSPEC G (a >= 0)\nLTLSPEC F b\n");
  EXPECT_FALSE(TesselEnv_has_value(env, RV_LTL_SPEC_COUNTER_KEY));
  QrxRV_monitor_ptr m = build(0, 4);
  EXPECT_EQ(counter(), 3);
  EXPECT_EQ(build(0, 9), m);
  EXPECT_EQ(m->max_depth, 4);
  EXPECT_EQ(counter(), 3);
  build(1, 0);
  EXPECT_EQ(counter(), 4);
  EXPECT_EQ(SymbTable_get_layer(st(), SymbLayer_get_name(m->prop_layer)), m->prop_layer);
  // The variable list is the machine's variable set in reverse order.
  std::vector<node_ptr> set_order;
  Set_t vars = SexpFsm_get_vars(m->fsm_pos_sexp);
  for (Set_Iterator_t it = Set_GetFirstIter(vars); !Set_IsEndIter(it); it = Set_GetNextIter(it))
    set_order.push_back(Set_GetMember(vars, it));
  std::vector<node_ptr> listed;
  for (node_ptr l = m->vars_pos; l != Nil; l = cdr(l))
    listed.insert(listed.begin(), car(l));
  EXPECT_EQ(listed, set_order);
  EXPECT_EQ(m->vars_neg, m->vars_pos);
  EXPECT_GE(listed.size(), 3u); // a, b and a tableau variable
}

TEST_F(RvQrxTest, DeinitWithoutHeartbeatRemovesTheLayer) {
  model(kIntModel);
  QrxRV_monitor_ptr m = build(0, 0);
  EXPECT_EQ(m->side_pos, nullptr);
  EXPECT_EQ(m->side_neg, nullptr);
  const std::string layer = SymbLayer_get_name(m->prop_layer);
  EXPECT_TRUE(BaseEnc_layer_occurs(BASE_ENC(m->enc), layer.c_str()));
  replace_by_finite(0); // destroys the SMT monitor
  EXPECT_EQ(SymbTable_get_layer(st(), layer.c_str()), nullptr);
}

TEST_F(RvQrxTest, VerdictSequences) {
  struct Case {
    const char* model;
    std::vector<std::string> steps; // observations; "!hard", "!soft" reset
    std::vector<std::string> verdicts;
  } cases[] = {
      // An observation no state meets gives error until a reset.
      {"MODULE main VAR x : integer; b : boolean;\nLTLSPEC G (x >= 0)\n",
       {"x = 1 & x = 2", "x = 1", "!hard", "x = 1"},
       {"error", "error", "unknown"}},
      {"MODULE main VAR x : integer; b : boolean;\nLTLSPEC F b\n",
       {"b", "!b", "!hard", "!b"},
       {"true", "true", "unknown"}},
      // A soft reset before any heartbeat changes nothing but the flags.
      {"MODULE main VAR x : integer;\nLTLSPEC G (x >= 0)\n",
       {"!soft", "x = 1", "x = -1"},
       {"unknown", "false"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.model);
    model(c.model);
    QrxRV_monitor_ptr m = build(0, 0);
    std::vector<std::string> got;
    for (const std::string& s : c.steps) {
      if (s == "!hard" || s == "!soft") {
        EXPECT_TRUE(interface_reset(0, s == "!hard"));
        EXPECT_TRUE(m->side_pos_alive && m->side_neg_alive);
        continue;
      }
      const std::string out = beat(s);
      ASSERT_FALSE(out.empty());
      got.push_back(out.substr(0, out.size() - 1));
      EXPECT_NE(m->side_pos, nullptr);
      EXPECT_NE(m->side_neg, nullptr);
    }
    EXPECT_EQ(got, c.verdicts);
    TearDown();
    SetUp();
  }
}

} // namespace

namespace {

// A side restarts after twice the depth plus one observations (never
// with depth 0); the verdicts go on as before the restart.
TEST_F(RvQrxTest, BoundedDepthRestartsAfterTwiceTheDepth) {
  for (unsigned depth : {0u, 3u}) {
    SCOPED_TRACE(depth);
    model("MODULE main VAR x : integer; b : boolean;\nLTLSPEC G b\n");
    build(0, depth);
    set_verbose_level(TesselEnv_options(env), 2);
    std::vector<std::string> outs;
    for (int i = 0; i < 8; ++i)
      outs.push_back(beat("b"));
    set_verbose_level(TesselEnv_options(env), 0);
    const std::string marker = "-- forcely re-creating BMC solver (" +
                               std::to_string(2 * depth + 1) + ", " + std::to_string(depth) + ")\n";
    for (int i = 0; i < 8; ++i) {
      const bool restarted = outs[i].find("-- forcely re-creating") != std::string::npos;
      EXPECT_EQ(restarted, depth != 0 && i == static_cast<int>(2 * depth)) << i;
      if (restarted) {
        EXPECT_NE(outs[i].find(marker), std::string::npos);
      }
      EXPECT_EQ(outs[i].substr(outs[i].rfind('\n', outs[i].size() - 2) + 1), "unknown\n") << i;
    }
    TearDown();
    SetUp();
  }
}

// At depth 0 the short search finds the lassos of both sides (the
// positive one loops on the observed state, the negative one falls below 0
// first), so no heartbeat runs IC3-IPA and each side keeps its engine until
// its eighth observation, which every observation fixes, folds.
TEST_F(RvQrxTest, DepthZeroKeepsItsEngineWhileTheShortSearchDecides) {
  model("MODULE main VAR x : integer;\nTRANS next(x) <= x + 1;\nLTLSPEC G (x >= 0)\n");
  build(0, 0);
  QrxRV_monitor_ptr m = QrxRV_lookup_monitor(env, 0);
  ASSERT_NE(m, nullptr);
  set_verbose_level(TesselEnv_options(env), 2);
  for (int i = 0; i < 10; ++i) {
    SCOPED_TRACE(i);
    const std::string out = beat("x = " + std::to_string(i / 2));
    EXPECT_EQ(out.find("-- calling full IC3-IPA solver"), std::string::npos);
    EXPECT_EQ(out.substr(out.rfind('\n', out.size() - 2) + 1), "unknown\n");
    for (QrxRV_nonemptiness_ptr side : {m->side_pos, m->side_neg}) {
      EXPECT_EQ(side->count, static_cast<std::uint64_t>((i + 1) % 8));
      EXPECT_EQ(side->restarts, i >= 7 ? 1u : 0u);
    }
  }
  set_verbose_level(TesselEnv_options(env), 0);
}

TEST_F(RvQrxTest, SoftResetRestartsThePropertyAfterTheLastState) {
  struct Case {
    const char* model;
    std::vector<std::string> steps;
    std::vector<std::string> verdicts;
  } cases[] = {
      // x cycles 0, 1, 2: after the soft reset the property starts at x = 2.
      {"MODULE main VAR x : integer; ASSIGN init(x) := 0;\n"
       "next(x) := case x < 2 : x + 1; TRUE : 0; esac;\nLTLSPEC x = 0\n",
       {"x = 0", "x = 1", "!soft", "x = 2", "!soft", "x = 4"},
       {"true", "true", "false", "error"}},
      {"MODULE main VAR x : integer; b : boolean; ASSIGN init(x) := 0;\n"
       "next(x) := case x < 2 : x + 1; TRUE : 0; esac;\nLTLSPEC b\n",
       {"b", "!soft", "!b", "!soft", "x = 2 & b"},
       {"true", "false", "true"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.model);
    model(c.model);
    build(0, 0);
    std::vector<std::string> got;
    for (const std::string& s : c.steps) {
      if (s == "!soft") {
        EXPECT_TRUE(interface_reset(0, false)) << printed();
        continue;
      }
      const std::string out = beat(s);
      got.push_back(out.substr(0, out.size() - 1));
    }
    EXPECT_EQ(got, c.verdicts);
    TearDown();
    SetUp();
  }
}

} // namespace
