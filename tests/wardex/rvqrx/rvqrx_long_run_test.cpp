// Long runs of the SMT monitor: its engines restart on the way, its
// encoders are made anew, and neither changes a verdict (checked against
// the finite-state monitor of the same model), while the memory stays
// flat.
#include "rvqrx_fixture.h"

#include "tessel/core/compile/symb_table/ResolveSymbol.h"
#include "tessel/core/compile/symb_table/SymbTable.h"
#include "tessel/core/node/NodeMgr.h"

#include <algorithm>
#include <fstream>
#include <map>
#include <string>
#include <vector>

namespace {

// The resident memory of this process, in KiB (0 where it cannot be read).
long resident_kib() {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line))
    if (line.rfind("VmRSS:", 0) == 0) return std::stol(line.substr(6));
  return 0;
}

struct LongCase {
  const char* property;
  unsigned depth;
};

// Full observations of a free model (every one has a run), so that the
// sides keep stepping and restarting for the whole stream; resets revive
// the sides a verdict emptied.
std::vector<std::string> long_stream(unsigned length, std::uint64_t seed) {
  RvLcg g{seed};
  std::vector<std::string> steps;
  for (unsigned k = 1; k <= length; ++k) {
    if (k == 100) steps.push_back("!hard");
    if (k % 17 == 0) steps.push_back("!soft");
    const std::string x = std::to_string(g.pick(3)), y = std::to_string(g.pick(3));
    steps.push_back("x = " + x + " & y = " + y + (g.pick(2) ? " & b" : " & !b"));
  }
  return steps;
}

class RvQrxLongRunTest : public RvQrxTest {};

// More than 64 restarts of a side after the hard reset (depth 0 restarts
// after every eighth observation since the last fold or reset, depth 1
// after every third), so that its encoder is made anew on the way; the
// property's verdict changes with the observations.
TEST_F(RvQrxLongRunTest, RenewedEnginesKeepTheVerdictsOfTheFiniteStateMonitor) {
  const std::vector<LongCase> cases = {{"G (x = 0 -> F (y = 2)) & G (x + y != 4 | b)", 0},
                                       {"G (x <= 1 | b)", 1}};
  for (const LongCase& c : cases) {
    SCOPED_TRACE(std::string(c.property) + " depth " + std::to_string(c.depth));
    const std::vector<std::string> steps = long_stream(c.depth == 0 ? 1400 : 380, 99);
    model(std::string("MODULE main VAR x : integer; y : integer; b : boolean;\n"
                      "INVAR x >= 0 & x <= 2 & y >= 0 & y <= 2;\nLTLSPEC ") +
          c.property + "\n");
    const std::vector<std::string> smt = smt_verdicts(c.depth, steps);
    QrxRV_monitor_ptr m = QrxRV_lookup_monitor(env, 0);
    ASSERT_NE(m, nullptr);
    EXPECT_GE(std::max(m->side_pos->restarts, m->side_neg->restarts), 64u)
        << m->side_pos->restarts << " " << m->side_neg->restarts;
    std::map<std::string, int> seen;
    for (const std::string& v : smt)
      seen[v] += 1;
    EXPECT_GE(seen.size(), 2u) << "one verdict only";
    fresh();
    ASSERT_EQ(run(std::string("MODULE main VAR x : 0..2; y : 0..2; b : boolean;\nLTLSPEC ") +
                      c.property + "\n",
                  "go"),
              0)
        << printed();
    const std::vector<std::string> finite = finite_verdicts(steps);
    fresh();
    ASSERT_EQ(smt.size(), finite.size());
    for (std::size_t i = 0; i < smt.size(); ++i)
      EXPECT_EQ(smt[i], finite[i]) << "heartbeat " << i;
  }
}

// A two-variable integer model with one repeated observation: the monitor
// of depth 0 grew by about 45 kB per heartbeat (every engine left its
// terms and symbols in the side's encoder). After the warm-up it now stays
// within a few MiB; the bound leaves room for any allocator.
TEST_F(RvQrxLongRunTest, SmtMonitorMemoryStaysFlatOverALongRun) {
  model("MODULE main VAR x : integer; y : integer;\nLTLSPEC G (x >= 0)\n");
  build(0, 0);
  long warm = 0;
  int unknown = 0;
  const int n = 400;
  for (int i = 0; i < n; ++i) {
    if (i == 100) warm = resident_kib();
    unknown +=
        beat("x = " + std::to_string(i % 7) + " & y = " + std::to_string(i % 3)) == "unknown\n";
  }
  EXPECT_EQ(unknown, n);
  const long grown = resident_kib() - warm;
  EXPECT_LT(grown, 8 * 1024) << "KiB over " << n - 100 << " heartbeats";
  EXPECT_EQ(beat("x = -1 & y = 0"), "false\n");
}

// The same run with the observations compiled as the monitor server and
// the shell compile them: the node manager, which never gives back a shared
// node, kept about 64 nodes per heartbeat (flattened observations and
// beliefs, the lists of every engine's machine, the live signal made again
// at every renewal of a side's encoder: 2.5 KiB); after the warm-up it now
// stays as it is. The bound is a fifth of the old growth.
TEST_F(RvQrxLongRunTest, NodeManagerStaysFlatOverALongRunOfCompiledObservations) {
  model("MODULE main VAR x : integer; y : integer;\nLTLSPEC G (x >= 0)\n");
  build(0, 0);
  NodeMgr_ptr nodes = TesselEnv_nodes(env);
  auto step = [&](const std::string& text) {
    node_ptr o = Compile_compile_simpwff_from_string(env, TesselEnv_symb_table(env), text.c_str());
    EXPECT_NE(o, Nil) << printed();
    EXPECT_TRUE(interface_step(0, o));
    return printed();
  };
  std::uint64_t warm = 0;
  int unknown = 0;
  const int n = 400;
  for (int i = 0; i < n; ++i) {
    // Past the first renewal of the sides' encoders (64 restarts).
    if (i == 100) warm = NodeMgr_get_memory_in_use(nodes);
    unknown +=
        step("x = " + std::to_string(i % 7) + " & y = " + std::to_string(i % 3)) == "unknown\n";
  }
  EXPECT_EQ(unknown, n);
  const std::uint64_t grown = NodeMgr_get_memory_in_use(nodes) - warm;
  EXPECT_LT(grown, 150u * 1024) << "bytes of nodes over " << n - 100 << " heartbeats";
  EXPECT_EQ(step("x = -1 & y = 0"), "false\n");
}

// One heartbeat through the monitor interface, as the shell and the
// monitor server step it: its nodes are transient.
RV_Verdict interface_beat(QrxRV_monitor_ptr m, const std::string& text) {
  RV_Observation o;
  o.text = text.c_str();
  const RV_Step r = m->heartbeat(o);
  EXPECT_EQ(r.status, RV_StepStatus::Ok) << text;
  return r.verdict;
}

// Observations refused for their syntax or their types, sent again and
// again as a hostile client would: each refusal gives back the nodes its
// reading made, and the monitor goes on.
TEST_F(RvQrxLongRunTest, RefusedObservationsLeaveNoNodeBehind) {
  model("MODULE main VAR x : integer; r : real; b : boolean; m : {idle, busy};\n"
        "LTLSPEC G (x >= 0)\n");
  build(0, 0);
  QrxRV_monitor_ptr mon = QrxRV_lookup_monitor(env, 0);
  ASSERT_NE(mon, nullptr);
  EXPECT_EQ(interface_beat(mon, "x = 0"), RV_Verdict::Unknown);
  NodeMgr_ptr nodes = TesselEnv_nodes(env);
  auto unshared = [&] { return NodeMgr_get_node_count(nodes) - NodeMgr_get_shared_count(nodes); };
  const std::vector<std::string> refused = {
      "x =",   "x = 1 & (b |", "m ..0/-- =",         "(x > 0", "x = 1 & m = busy & b = 3",
      "r = b", "x + + 1",      "m = idle | m = *dle"};
  std::uint64_t warm = 0;
  for (int round = 0; round < 40; ++round) {
    if (round == 4) warm = unshared();
    for (const std::string& text : refused) {
      RV_Observation o;
      o.text = text.c_str();
      EXPECT_NE(mon->heartbeat(o).status, RV_StepStatus::Ok) << text;
    }
    printed();
  }
  EXPECT_LE(unshared(), warm + 8) << "over " << 36 * refused.size() << " refusals";
  EXPECT_EQ(interface_beat(mon, "x = 1"), RV_Verdict::Unknown);
  EXPECT_EQ(interface_beat(mon, "x = -1"), RV_Verdict::False);
}

// Names the model does not have, of many components, refused across
// releases of the transient nodes: the resolver's memo of qualified names
// goes with the nodes it names, so no later name is built over a freed one
// (which would make a node that holds itself, and hang the next message).
TEST_F(RvQrxLongRunTest, UnknownDottedNamesAcrossReleasesStayWellFormed) {
  model("MODULE main VAR x : integer; b : boolean;\nLTLSPEC G (x >= 0)\n");
  QrxRV_set_release_nodes(env, 0);
  build(0, 0);
  QrxRV_monitor_ptr mon = QrxRV_lookup_monitor(env, 0);
  ASSERT_NE(mon, nullptr);
  EXPECT_EQ(interface_beat(mon, "x = 0"), RV_Verdict::Unknown);
  const std::vector<std::string> names = {"a.b", "a.b.c", "x.y", "x.y.z.w", "b.c.a", "a.b.c.d.e"};
  for (int round = 0; round < 30; ++round) {
    for (std::size_t i = 0; i < names.size(); ++i) {
      const std::string text = names[(i + round) % names.size()] + " = 1";
      RV_Observation o;
      o.text = text.c_str();
      EXPECT_NE(mon->heartbeat(o).status, RV_StepStatus::Ok) << text;
      printed();
      // Released after the heartbeat: the memo names none of its nodes.
      EXPECT_EQ(ResolveSymbol_memo_size(SymbTable_get_resolver(TesselEnv_symb_table(env))), 0u)
          << text;
    }
    EXPECT_EQ(interface_beat(mon, "x = " + std::to_string(round + 1)), RV_Verdict::Unknown);
  }
  NodeMgr_self_check(TesselEnv_nodes(env));
  EXPECT_EQ(interface_beat(mon, "x = -1"), RV_Verdict::False);
}

// A counter observed with a new value at every heartbeat: each one brought
// its shared nodes (its constants, the images and substitutions made of
// them), about 47 a heartbeat kept for good, 6 KiB of memory. The nodes no
// side holds are now freed once a bound is passed: the node memory after
// the first releases stays as it is, and the verdicts are the ones a
// release after every heartbeat gives.
TEST_F(RvQrxLongRunTest, NewValuesLeaveNoNodesOnceReleased) {
  const std::string counter = "MODULE main VAR n : integer; x : integer;\nINIT n = 0\n"
                              "TRANS next(n) = n + 1\nLTLSPEC G (x >= 0)\n";
  for (std::size_t bound : {std::size_t{4000}, std::size_t{0}}) {
    SCOPED_TRACE("release past " + std::to_string(bound) + " nodes");
    fresh(); // a new environment: its own node manager
    NodeMgr_ptr nodes = TesselEnv_nodes(env);
    QrxRV_set_release_nodes(env, bound);
    model(counter);
    build(0, 0);
    QrxRV_monitor_ptr m = QrxRV_lookup_monitor(env, 0);
    ASSERT_NE(m, nullptr);
    const int n = bound == 0 ? 120 : 600;
    std::uint64_t warm = 0;
    std::vector<RV_Verdict> verdicts;
    for (int i = 0; i < n; ++i) {
      if (i == n / 3) warm = NodeMgr_get_memory_in_use(nodes);
      verdicts.push_back(
          interface_beat(m, "n = " + std::to_string(i) + " & x = " + std::to_string(i % 7)));
    }
    EXPECT_EQ(std::count(verdicts.begin(), verdicts.end(), RV_Verdict::Unknown), n);
    const std::uint64_t grown = NodeMgr_get_memory_in_use(nodes) - warm;
    // Without the release: 2n/3 heartbeats times 3.6 KiB.
    if (bound != 0) {
      EXPECT_LT(grown, 200u * 1024) << "bytes of nodes over " << 2 * n / 3;
    }
    EXPECT_EQ(interface_beat(m, "n = " + std::to_string(n) + " & x = -1"), RV_Verdict::False);
    EXPECT_EQ(interface_beat(m, "n = 0 & x = 0"), RV_Verdict::Error);
  }
}

// The long run of the finite-state comparison with a release of the
// transient nodes after every heartbeat: every encoder, engine and memo the
// monitor let go of is made again, and no verdict changes.
TEST_F(RvQrxLongRunTest, ReleasesAfterEveryHeartbeatKeepTheVerdictsOfTheFiniteStateMonitor) {
  const char* property = "G (x = 0 -> F (y = 2)) & G (x + y != 4 | b)";
  const std::vector<std::string> steps = long_stream(160, 7);
  QrxRV_set_release_nodes(env, 0);
  model(std::string("MODULE main VAR x : integer; y : integer; b : boolean;\n"
                    "INVAR x >= 0 & x <= 2 & y >= 0 & y <= 2;\nLTLSPEC ") +
        property + "\n");
  build(0, 0);
  QrxRV_monitor_ptr m = QrxRV_lookup_monitor(env, 0);
  ASSERT_NE(m, nullptr);
  std::vector<std::string> smt;
  for (const std::string& s : steps) {
    if (s[0] == '!') {
      ASSERT_EQ(m->reset(s == "!hard").status, RV_StepStatus::Ok);
      continue;
    }
    smt.push_back(RV_verdict_word(interface_beat(m, s)));
  }
  fresh();
  ASSERT_EQ(run(std::string("MODULE main VAR x : 0..2; y : 0..2; b : boolean;\nLTLSPEC ") +
                    property + "\n",
                "go"),
            0)
      << printed();
  const std::vector<std::string> finite = finite_verdicts(steps);
  fresh();
  ASSERT_EQ(smt.size(), finite.size());
  for (std::size_t i = 0; i < smt.size(); ++i)
    EXPECT_EQ(smt[i], finite[i]) << "heartbeat " << i;
}

} // namespace
