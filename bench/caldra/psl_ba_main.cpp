// PSL checking through the Boolean abstraction (check_pslspec_ba with its
// defaults: SAT decisions of the prime implicants) against the framework's
// BDD PSL checker (check_pslspec) on generated finite models with
// Boolean-structured properties, in one run: prints the processor seconds
// of each side, their ratio, and the number of verdicts that differ. Before
// them, two suffix implications on two fixed four-state models, whose
// completeness checks are long or run past their effort bound, each
// checked with check_pslspec_ba as written and with check_pslspec in a form
// it takes (their times and verdicts printed, counted among the differing
// ones). With
// a directory the models are only written there (model_<m>.smv, nothing
// checked), for runs of the program over them.
//
//   psl_ba_bench [MODELS] [SEED] [DIR]
#include "bench_time.h"
#include "caldra/caldra_bench_env.h"

#include "tessel/core/utils/Logger.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <sys/resource.h>
#include <unistd.h>
#include <vector>

namespace {

unsigned seed = 1;
unsigned rnd(unsigned n) {
  seed = seed * 1103515245u + 12345u;
  return (seed >> 16) % n;
}

std::string prop() {
  static const char* const props[] = {"a", "b", "!a", "(a & !b)", "(a | b)"};
  return props[rnd(5)];
}

std::string temporal() {
  switch (rnd(4)) {
  case 0:
    return "always (" + prop() + ")";
  case 1:
    return "eventually! (" + prop() + ")";
  case 2:
    return "(" + prop() + " until! " + prop() + ")";
  default:
    return "always (" + prop() + " -> next! " + prop() + ")";
  }
}

// A Boolean combination of three or four temporal subformulas.
std::string property() {
  std::string f = temporal();
  const int n = 2 + static_cast<int>(rnd(3));
  for (int i = 0; i < n; ++i)
    f = "(" + f + (rnd(2) == 0 ? " & " : " | ") +
        (rnd(3) == 0 ? "!(" + temporal() + ")" : temporal()) + ")";
  return f;
}

std::string model(int properties) {
  const unsigned n = 6 + rnd(5);
  auto set = [&] {
    std::string out;
    for (unsigned i = 0; i < n; ++i)
      if (rnd(2) == 0) out += (out.empty() ? "" : ", ") + std::to_string(i);
    return out.empty() ? std::to_string(rnd(n)) : out;
  };
  std::ostringstream m;
  m << "MODULE main\nVAR s : 0.." << n - 1 << ";\nASSIGN init(s) := {" << set()
    << "};\nnext(s) := case\n";
  for (unsigned i = 0; i < n; ++i)
    m << "  s = " << i << " : {" << set() << "};\n";
  m << "esac;\nDEFINE a := s in {" << set() << "}; b := s in {" << set() << "};\n";
  for (int i = 0; i < properties; ++i)
    m << "PSLSPEC " << property() << ";\n";
  return m.str();
}

// The text the checks printed since the last call.
struct Capture {
  FILE* f = std::tmpfile();
  long read = 0;
  std::string take() {
    std::fflush(f);
    std::fseek(f, read, SEEK_SET);
    std::string text;
    for (int c; (c = std::fgetc(f)) != EOF;)
      text += static_cast<char>(c);
    read += static_cast<long>(text.size());
    return text;
  }
};

// A fresh session's streams captured.
void capture(TesselEnv_ptr env, Capture& cap) {
  // each stream on its own handle of the capture (its owner closes it)
  auto handle = [&] {
    FILE* f = fdopen(dup(fileno(cap.f)), "a");
    setvbuf(f, nullptr, _IONBF, 0);
    return f;
  };
  StreamMgr_set_output_stream(TesselEnv_streams(env), cap.f);
  StreamMgr_set_error_stream(TesselEnv_streams(env), handle());
  Logger_quit(env);
  TesselEnv_set_value(env, ENV_LOGGER, Logger_create(handle()));
}

// The two models: s cycles through a, b, c and a fourth state (both suffix
// implications hold), or b holds for one or two steps after a, then c (the
// one with b[*1..2] holds, the one with a single b does not).
const char* const kSereNexts[] = {"(s + 1) mod 4",
                                  "case s = 0 : 1; s = 1 : {2, 3}; s = 3 : 2; TRUE : 0; esac"};
const char* const kSereBs[] = {"s = 1", "s = 1 | s = 3"};

// The fixed properties of one model: their verdicts that differ.
int sereChecks(const char* path, int model) {
  std::ofstream(path) << "MODULE main\nVAR s : 0..3;\nASSIGN init(s) := 0;\nnext(s) := "
                      << kSereNexts[model] << ";\nDEFINE a := s = 0; b := " << kSereBs[model]
                      << "; c := s = 2;\n"
                         "PSLSPEC always ({a} |-> {a ; b ; c});\n"
                         "PSLSPEC always ({a} |-> {a ; b[*1..2] ; c});\n"
                         "PSLSPEC always ({a} |-> {a ; b ; c}!);\n"
                         "PSLSPEC always (a -> next (b & next (c | (b & next c))));\n";
  TesselEnv_ptr env = caldra_bench_env(path, "go");
  Capture cap;
  capture(env, cap);
  const char* const names[] = {"{a} |-> {a ; b ; c}", "{a} |-> {a ; b[*1..2] ; c}"};
  int differ = 0;
  for (int i = 0; i < 2; ++i) {
    double t = bench_support::cpu(RUSAGE_SELF);
    Cmd_CommandExecute(env, ("check_pslspec -n " + std::to_string(i + 2)).c_str());
    const double bdd = bench_support::cpu(RUSAGE_SELF) - t;
    const bool holds = cap.take().find(" is true") != std::string::npos;
    t = bench_support::cpu(RUSAGE_SELF);
    Cmd_CommandExecute(env, ("check_pslspec_ba -n " + std::to_string(i)).c_str());
    const double ba = bench_support::cpu(RUSAGE_SELF) - t;
    const bool unsat = cap.take().find("The formula is unsatisfiable.") != std::string::npos;
    std::printf("model %d, always (%s): check_pslspec_ba %.3f s (%s), check_pslspec %.3f s (%s)\n",
                model, names[i], ba, unsat ? "true" : "false", bdd, holds ? "true" : "false");
    differ += holds != unsat;
  }
  caldra_bench_env_quit(env);
  return differ;
}

} // namespace

int main(int argc, char** argv) {
  const int models = argc > 1 ? std::atoi(argv[1]) : 40;
  seed = argc > 2 ? static_cast<unsigned>(std::atoi(argv[2])) : 1u;
  const int per = 5;
  double ba = 0, bdd = 0;
  int checks = 0, differ = 0;
  if (argc > 3) {
    for (int m = 0; m < models; ++m)
      std::ofstream(std::string(argv[3]) + "/model_" + std::to_string(m) + ".smv") << model(per);
    return 0;
  }
  char path[] = "/tmp/wardex_psl_ba_benchXXXXXX";
  close(mkstemp(path));
  differ += sereChecks(path, 0) + sereChecks(path, 1);
  for (int m = 0; m < models; ++m) {
    std::ofstream(path) << model(per);
    TesselEnv_ptr env = caldra_bench_env(path, "go");
    Capture cap;
    capture(env, cap);
    for (int i = 0; i < per; ++i) {
      const std::string n = std::to_string(i);
      double t = bench_support::cpu(RUSAGE_SELF);
      Cmd_CommandExecute(env, ("check_pslspec -n " + n).c_str());
      bdd += bench_support::cpu(RUSAGE_SELF) - t;
      const std::string b = cap.take();
      t = bench_support::cpu(RUSAGE_SELF);
      Cmd_CommandExecute(env, ("check_pslspec_ba -n " + n).c_str());
      ba += bench_support::cpu(RUSAGE_SELF) - t;
      const std::string a = cap.take();
      const bool holds = b.find(" is true") != std::string::npos;
      const bool unsat = a.find("The formula is unsatisfiable.") != std::string::npos;
      ++checks;
      differ += holds != unsat;
    }
    caldra_bench_env_quit(env);
  }
  unlink(path);
  std::printf("checks %d, verdicts differing %d\n", checks, differ);
  std::printf("check_pslspec_ba: %.3f s\ncheck_pslspec: %.3f s\nratio: %.2f\n", ba, bdd,
              bdd > 0 ? ba / bdd : 0.0);
  return differ == 0 ? 0 : 1;
}
