// Throughput of the model-language scanner and grammar on a generated model
// file of 10^5 lines: variable declarations, defines over arithmetic and
// Boolean operators, next-state assignments with case expressions, and
// invariant and LTL specifications (each checked against its expression
// kind). The file is read through a FILE buffer as a model file is, one
// white-space-terminated word per refill. Each iteration parses into a fresh
// environment (set-up not timed), so node allocation is measured cold. The
// rate is in model lines per second ("lines_per_second").
#include "support/tessel_startup.h"
#include "tessel/core/utils/TesselEnv.h"
#include "tessel/core/node/NodeMgr.h"
#include "tessel/core/opt/opt.h"
#include "tessel/core/parser/model_parser.h"
#include "tessel/core/parser/parser.h"
#include "tessel/core/utils/ErrorMgr.h"
#include "tessel/core/utils/Logger.h"
#include "tessel/core/utils/StreamMgr.h"
#include "tessel/core/utils/TesselEnv.h"
#include "tessel/core/utils/UStringMgr.h"
#include "tessel/core/utils/WordNumberMgr.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>

namespace {

constexpr int kLines = 100000;

// The packages the parser stands on, in a fresh environment.
class Env {
public:
  Env() {
    up.start(WordNumber_init, WordNumber_quit);
    up.start(Parser_Init, Parser_Quit);
  }
  test_support::TesselStartup up;
  TesselEnv_ptr env = up.env;
};

// A model of exactly kLines lines in five sections of equal size.
FILE* generated_model() {
  FILE* f = std::tmpfile();
  const int per_section = (kLines - 6) / 5;
  int lines = 0;
  auto line = [&](const std::string& text) {
    std::fputs(text.c_str(), f);
    std::fputc('\n', f);
    ++lines;
  };
  line("MODULE main");
  line("VAR");
  for (int i = 0; i < per_section; ++i)
    line("  v" + std::to_string(i) + " : 0..15; -- a counter");
  line("DEFINE");
  for (int i = 0; i < per_section; ++i)
    line("  d" + std::to_string(i) + " := v" + std::to_string(i) + " + v" +
         std::to_string((i + 1) % per_section) + " * 2 > 3 & !(v" +
         std::to_string((i + 2) % per_section) + " = 1);");
  line("ASSIGN");
  for (int i = 0; i < per_section; ++i)
    line("  next(v" + std::to_string(i) + ") := case d" + std::to_string(i) + " : (v" +
         std::to_string(i) + " + 1) mod 16; TRUE : v" + std::to_string(i) + "; esac;");
  for (int i = 0; i < per_section; ++i)
    line("INVARSPEC v" + std::to_string(i) + " < 16");
  line("LTLSPEC G (v0 > 1 -> F v1 = 3)");
  while (lines < kLines)
    line("LTLSPEC NAME p" + std::to_string(lines) + " := G (v0 > 1 -> X (v1 = 3 U d0))");
  std::rewind(f);
  return f;
}

void BM_ParseModelFile(benchmark::State& state) {
  FILE* model = generated_model();
  for (auto _ : state) {
    state.PauseTiming();
    Env e;
    std::rewind(model);
    __tessel_parser_env__ = e.env;
    parsed_tree = Nil;
    parse_mode_flag = PARSE_MODULES;
    tessel_yylineno = 1;
    tessel_yyin = model;
    yy_buffer_state* buffer = tessel_yy_create_buffer(model, 16384);
    tessel_yy_switch_to_buffer(buffer);
    tessel_yyrestart(model);
    state.ResumeTiming();

    int result = 0;
    ErrorMgr_protect(ERROR_MGR(TesselEnv_get_value(e.env, ENV_ERROR_MANAGER)),
                     [&] { result = tessel_yyparse(); });
    benchmark::DoNotOptimize(parsed_tree);

    state.PauseTiming();
    tessel_yy_delete_buffer(buffer);
    if (result != 0) state.SkipWithError("the generated model did not parse");
    state.ResumeTiming();
  }
  state.counters["lines_per_second"] =
      benchmark::Counter(static_cast<double>(kLines) * static_cast<double>(state.iterations()),
                         benchmark::Counter::kIsRate);
  std::fclose(model);
  tessel_yyin = nullptr;
}

BENCHMARK(BM_ParseModelFile)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace
