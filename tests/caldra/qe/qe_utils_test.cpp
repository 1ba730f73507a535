// The benchmark timers: lap bookkeeping seen through their reports, the
// snapshot lists, and the report command's options and files.
#include "caldra/core/qe/utils/QeUtils.h"

#include "tessel/bmc/bmc_env_fixture.h"

#include <fstream>
#include <sstream>
#include <sys/stat.h>
#include <vector>

namespace {

// A total still at -1 means no tot line was found, which keeps a missing timer apart from one that
// reports 0 ms.
struct Report {
  long total = -1;
  std::vector<long> laps;
};

// The tot and lap figures of the lines of one timer name in a report.
Report parse(const std::string& text, const std::string& name) {
  Report r;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) {
    // Both prefixes carry the separator after the name, so looking for "snap.1" does not pick up
    // lines of "snap.10". The rfind from position 0 is a starts-with test.
    const std::string tot = "MTIMER " + name + " # tot # ";
    const std::string lap = "MTIMER " + name + " # lap ";
    if (line.rfind(tot, 0) == 0) {
      r.total = std::stol(line.substr(tot.size()));
    } else if (line.rfind(lap, 0) == 0) {
      // For "MTIMER t # lap 2 # 15", rest is "2 # 15": stoi reads the lap number 2, which must
      // follow the one lap already stored, and the text after "# " gives the figure 15.
      const std::string rest = line.substr(lap.size());
      EXPECT_EQ(std::stoi(rest), static_cast<int>(r.laps.size()) + 1) << line;
      r.laps.push_back(std::stol(rest.substr(rest.find("# ") + 2)));
    }
  }
  return r;
}

long sum(const std::vector<long>& v) {
  long s = 0;
  for (long x : v)
    s += x;
  return s;
}

// The volatile variable keeps the compiler from dropping the loop, so that a lap has some work to
// measure.
void burn() {
  volatile unsigned long x = 0;
  for (unsigned long i = 0; i < 2000000; ++i)
    x = x + i;
}

class QeUtilsTest : public BmcEnvTest<> {
protected:
  std::string mtimer_report(const char* name) {
    // Drops what was printed before, so that the returned text holds this report alone.
    printed();
    Qe_utils_print_mtimer(env, name, out);
    return printed();
  }
  std::string tmp_dir() {
    // mkdtemp overwrites the X's in place, so the name must be a writable array and not a string
    // literal.
    char dir[] = "/tmp/wardex_qeutilsXXXXXX";
    EXPECT_NE(mkdtemp(dir), nullptr);
    dirs.push_back(dir);
    return dir;
  }
  void TearDown() override {
    // The directories still hold files at this point, hence rm -rf. A failed removal is only an
    // EXPECT, so the base TearDown still runs.
    for (const std::string& d : dirs)
      EXPECT_EQ(std::system(("rm -rf " + d).c_str()), 0);
    BmcEnvTest<>::TearDown();
  }
  std::vector<std::string> dirs;
};

// Has the callback signature that Qe_utils_cmd_benchmark takes. The timer name is fixed, so a test
// must create "bench_t" first.
void print_bench(TesselEnv_ptr env, FILE* file) {
  Qe_utils_print_mtimer(env, "bench_t", file);
}

// A file that cannot be opened reads as an empty string, in which count finds nothing.
std::string read_file(const std::string& path) {
  std::ifstream f(path);
  std::stringstream s;
  s << f.rdbuf();
  return s.str();
}

int count(const std::string& text, const std::string& what) {
  int n = 0;
  for (size_t p = text.find(what); p != std::string::npos; p = text.find(what, p + 1))
    ++n;
  return n;
}

} // namespace

TEST_F(QeUtilsTest, LapsAddUpToTheTotalAndResetClearsThem) {
  Qe_utils_init_mtimer(env, "t");
  Qe_utils_start_mtimer(env, "t");
  burn();
  Qe_utils_stop_mtimer(env, "t");
  Report once = parse(mtimer_report("t"), "t");
  // No lap was requested: stopping the timer closes the running lap, which then equals the total.
  ASSERT_EQ(once.laps.size(), 1u);
  EXPECT_EQ(once.laps[0], once.total);
  EXPECT_EQ(Qe_utils_get_mtimer_laps(env, "t"), 1);

  Qe_utils_reset_mtimer(env, "t");
  EXPECT_EQ(mtimer_report("t"), "MTIMER t # tot # 0 ms\n");

  Qe_utils_start_mtimer(env, "t");
  for (int i = 0; i < 3; ++i) {
    burn();
    Qe_utils_lap_mtimer(env, "t");
  }
  burn();
  Qe_utils_stop_mtimer(env, "t");
  Report four = parse(mtimer_report("t"), "t");
  // Three lap calls close three laps and the stop closes the fourth.
  ASSERT_EQ(four.laps.size(), 4u);
  EXPECT_EQ(sum(four.laps), four.total);
  EXPECT_EQ(Qe_utils_get_mtimer_total(env, "t"), four.total);
  Qe_utils_quit_mtimer(env, "t");
  EXPECT_FALSE(TesselEnv_has_value(env, "t"));
}

TEST_F(QeUtilsTest, SnapshotsPrintNumberedCopies) {
  Qe_utils_init_mtimer(env, "t");
  Qe_utils_init_mtimer_snapshot(env, "snap");
  Qe_utils_start_mtimer(env, "t");
  Qe_utils_stop_mtimer(env, "t");
  Qe_utils_take_mtimer_snapshot(env, "t", "snap");
  // The timer is not reset in between, so its first lap stays and this run adds two, one by the
  // lap call and one by the stop: 1 + 2 = 3 in the second snapshot. The first must still show 1,
  // which proves it is a copy.
  Qe_utils_start_mtimer(env, "t");
  Qe_utils_lap_mtimer(env, "t");
  Qe_utils_stop_mtimer(env, "t");
  Qe_utils_take_mtimer_snapshot(env, "t", "snap");
  printed();
  Qe_utils_print_mtimer_snapshot(env, "snap", out);
  const std::string text = printed();
  EXPECT_EQ(parse(text, "snap.1").laps.size(), 1u);
  EXPECT_EQ(parse(text, "snap.2").laps.size(), 3u);
  EXPECT_EQ(text.rfind("MTIMER snap.1 # tot # ", 0), 0u) << text;
  EXPECT_EQ(count(text, "MTIMER snap.3"), 0);
  Qe_utils_quit_mtimer_snapshot(env, "snap");
  Qe_utils_quit_mtimer(env, "t");
}

TEST_F(QeUtilsTest, SimpleTimerPrintsTheModelFileName) {
  Qe_utils_init_timer(env, "s");
  ASSERT_EQ(Cmd_CommandExecute(env, "set input_file /some/dir/model.smv"), 0);
  Qe_utils_start_timer(env, "s");
  Qe_utils_stop_timer(env, "s");
  // With the time back at zero the expected line is exact, however long the run took.
  Qe_utils_reset_timer(env, "s");
  printed();
  Qe_utils_print_timer(env, "s", out);
  EXPECT_EQ(printed(), "model.smv # 0 \n");
  Qe_utils_quit_timer(env, "s");
}

TEST_F(QeUtilsTest, ReportCommandWritesTheOutputStreamAndTheNamedFile) {
  // Never started, so its report is a fixed text that can be compared whole.
  Qe_utils_init_mtimer(env, "bench_t");
  const std::string dir = tmp_dir();
  const std::string appended = dir + "/a.txt", written = dir + "/w.txt";
  const std::string missing = dir + "/missing/r.txt";
  const std::string report = "MTIMER bench_t # tot # 0 ms\n", bad = "Bad usage of bench.\n";
  struct Case {
    std::vector<std::string> args;
    int result;
    std::string output, error; // what the two streams receive
  };
  // The cases run in order and share the two files: -a twice leaves two reports, -w twice leaves
  // one because the second run overwrites the first. The refused call with both options must add
  // to neither, or the counts after the loop would be off.
  const Case cases[] = {
      {{"bench"}, 0, report, ""},
      {{"bench", "-a", appended}, 0, report, ""},
      {{"bench", "-a", appended}, 0, report, ""},
      {{"bench", "-w", written}, 0, report, ""},
      {{"bench", "-w", written}, 0, report, ""},
      {{"bench", "-w", written, "-a", appended}, 1, "", bad},
      {{"bench", "-e", "x"}, 1, "", bad},
      {{"bench", "-w", missing}, 1, report, "Unable to open file \"" + missing + "\".\n"},
  };
  for (const Case& c : cases) {
    // The pointers refer to the strings in c.args, which outlive the call.
    std::vector<char*> argv;
    for (const std::string& a : c.args)
      argv.push_back(const_cast<char*>(a.c_str()));
    printed();
    EXPECT_EQ(Qe_utils_cmd_benchmark(print_bench, env, static_cast<int>(argv.size()), argv.data()),
              c.result)
        << c.args.back();
    // Both streams go to one file: the report comes before the error.
    EXPECT_EQ(printed(), c.output + c.error) << c.args.back();
  }
  EXPECT_EQ(count(read_file(appended), "MTIMER bench_t # tot #"), 2);
  EXPECT_EQ(count(read_file(written), "MTIMER bench_t # tot #"), 1);
  Qe_utils_quit_mtimer(env, "bench_t");
}
