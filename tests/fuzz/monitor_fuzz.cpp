// Fuzz target of the monitor commands over a model built once per process.
// The input is a script: lines up to a line "--" are monitor commands
// (build_monitor, heartbeat, verify_constraint, state_estimation; other
// lines are skipped), the rest is the observables file obs.txt that
// `build_monitor -C obs.txt` reads. After each input every monitor is
// dropped. Inputs that could reach the shell's other commands or the rest
// of the file system (';', '/', '~') are skipped; no process is launched
// (see fuzz_support.h).
#include "fuzz_support.h"

#include "tessel/core/parser/parser.h"
#include "tessel/shell/cmd/cmd.h"
#include "wardex-lite/core/wardex_lite.h"
#include "wardex-lite/shell/cinit/WardexLiteShell.h"

#include <cstring>
#include <string>

namespace {

const char kModel[] = "MODULE main\n"
                      "IVAR i : boolean;\n"
                      "VAR x : boolean; b : boolean; y : 0..5; m : {idle, busy, done};\n"
                      "  w : unsigned word[3];\n"
                      "ASSIGN init(x) := FALSE; next(x) := !x;\n"
                      "  init(y) := 0; next(y) := i ? (y + 1) mod 6 : y;\n"
                      "  init(m) := idle; next(m) := case m = idle & i : busy; m = busy : done;\n"
                      "    TRUE : idle; esac;\n"
                      "  next(w) := w + 0ud3_1;\n"
                      "DEFINE d := x & b; e := y > 2;\n"
                      "LTLSPEC NAME p := G (x -> X !x)\n"
                      "LTLSPEC G (m = busy -> F m = done)\n"
                      "LTLSPEC (y < 3) U (m = done) | G !e\n";

const char* const kCommands[] = {"build_monitor", "heartbeat", "verify_constraint",
                                 "state_estimation"};

bool monitor_command(const std::string& line) {
  for (const char* name : kCommands) {
    const size_t n = std::strlen(name);
    if (line.compare(0, n, name) == 0 && (line.size() == n || line[n] == ' ')) return true;
  }
  return false;
}

// The model, read and built on the first input.
bool model_ready(TesselEnv_ptr env) {
  static int state = 0; // 0 not tried, 1 built, 2 failed
  if (state == 0) {
    Wardex_lite_Init(env);
    Wardex_lite_init_cmd(env);
    const std::string model =
        fuzz::write_file("m.smv", reinterpret_cast<const uint8_t*>(kModel), sizeof(kModel) - 1);
    state = 2;
    fuzz::guarded([&] {
      if (Cmd_CommandExecute(env, ("read_model -i " + model).c_str()) == 0 &&
          Cmd_CommandExecute(env, "go") == 0)
        state = 1;
    });
  }
  return state == 1;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string input = fuzz::text(data, size);
  if (input.find_first_of(";/~") != std::string::npos) return 0;
  TesselEnv_ptr env = fuzz::env();
  if (!model_ready(env)) return 0;

  std::string commands = input;
  std::string observables;
  const size_t split = input.find("\n--\n");
  if (split != std::string::npos) {
    commands = input.substr(0, split);
    observables = input.substr(split + 4);
  }
  fuzz::write_file("obs.txt", reinterpret_cast<const uint8_t*>(observables.data()),
                   observables.size());
  for (const std::string& line : fuzz::lines(commands)) {
    if (!monitor_command(line)) continue;
    fuzz::guarded_in_scratch_dir([&] { Cmd_CommandExecute(env, line.c_str()); });
  }
  Wardex_lite_Reset(env);
  // The parser keeps the last text's syntax errors until it reads again.
  parser_free_parsed_syntax_errors(env);
  return 0;
}
