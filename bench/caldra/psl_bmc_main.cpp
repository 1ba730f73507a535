// PSL bounded model checking through the properties' automata against the
// framework's PSL BMC on the same generated models and LTL-subset PSL
// properties, both in one run: sugar_check_pslspec_bmc against
// check_pslspec_bmc, and sugar_pslspec_zigzag_inc_bmc against
// check_pslspec_sbmc_inc, with the same bound. Prints each side's processor
// time and the ratio; exits 1 when the BMC verdicts differ.
//
//   psl_bmc_bench [K]
#include "caldra/caldra_bench_env.h"

#include "tessel/core/prob/PropDbAccessor.h"
#include "tessel/core/prob/prop/Prop.h"

#include <cstdio>
#include <ctime>
#include <fstream>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

// A counter of n values stepped by an input, a flag that follows it, and
// properties over both.
std::string model(int n) {
  std::string m = "MODULE main\nVAR c : 0.." + std::to_string(n - 1) +
                  "; go : boolean; f : boolean;\n"
                  "ASSIGN init(c) := 0; init(f) := FALSE;\n"
                  "  next(c) := case go : (c + 1) mod " +
                  std::to_string(n) +
                  "; TRUE : c; esac;\n"
                  "  next(f) := c = " +
                  std::to_string(n - 1) + ";\n";
  m += "PSLSPEC always (f -> next (c = 0 | c = 1));\n";
  m += "PSLSPEC always (go -> eventually! f);\n";
  m += "PSLSPEC never (c = " + std::to_string(n - 1) + " & f);\n";
  m += "PSLSPEC always (c = 1 -> next (c = 1 | c = 2));\n";
  return m;
}

struct Side {
  double seconds = 0;
  std::vector<int> falses; // the properties found false, by index
};

// Runs the check on each property of a freshly built model; the time of the
// checks only.
Side run(const std::string& path, const std::string& command, int k, int props) {
  Side s;
  for (int i = 0; i < props; ++i) {
    TesselEnv_ptr env = caldra_bench_env(path, "go_bmc; set bmc_loopback *");
    const std::string cmd = command + " -k " + std::to_string(k) + " -n " + std::to_string(i);
    const std::clock_t t = std::clock();
    Cmd_CommandExecute(env, cmd.c_str());
    s.seconds += static_cast<double>(std::clock() - t) / CLOCKS_PER_SEC;
    Prop_ptr p = PropDbAccessor_get_prop_at_index(TesselEnv_prop_db(env), i);
    if (Prop_get_status(p) == Prop_False) s.falses.push_back(i);
    caldra_bench_env_quit(env);
  }
  return s;
}

} // namespace

int main(int argc, char** argv) {
  const int k = argc > 1 ? std::atoi(argv[1]) : 14;
  char dir[] = "/tmp/wardex_pslbmcXXXXXX";
  if (mkdtemp(dir) == nullptr) return 1;
  double automata = 0, framework = 0, automataInc = 0, frameworkInc = 0;
  bool same = true;
  std::printf("%-10s %10s %10s %10s %10s\n", "model", "sugar_bmc", "psl_bmc", "sugar_inc",
              "psl_inc");
  for (int n : {4, 6, 8, 10}) {
    const std::string path = std::string(dir) + "/m" + std::to_string(n) + ".smv";
    std::ofstream(path) << model(n);
    const Side a = run(path, "sugar_check_pslspec_bmc", k, 4);
    const Side b = run(path, "check_pslspec_bmc", k, 4);
    const Side c = run(path, "sugar_pslspec_zigzag_inc_bmc", k, 4);
    const Side d = run(path, "check_pslspec_sbmc_inc", k, 4);
    if (a.falses != b.falses) {
      std::printf("verdicts differ on the counter of %d values\n", n);
      same = false;
    }
    std::printf("counter%-3d %10.3f %10.3f %10.3f %10.3f\n", n, a.seconds, b.seconds, c.seconds,
                d.seconds);
    automata += a.seconds;
    framework += b.seconds;
    automataInc += c.seconds;
    frameworkInc += d.seconds;
    std::remove(path.c_str());
  }
  rmdir(dir);
  std::printf("total      %10.3f %10.3f %10.3f %10.3f\n", automata, framework, automataInc,
              frameworkInc);
  std::printf("ratio bmc %.2f, ratio inc %.2f, ratio both %.2f (goal <= 2.00)\n",
              automata / framework, automataInc / frameworkInc,
              (automata + automataInc) / (framework + frameworkInc));
  return same ? 0 : 1;
}
