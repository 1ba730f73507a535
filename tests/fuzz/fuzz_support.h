// What every fuzz target shares: one framework instance for the whole
// process (all packages and the shell's commands, outside batch mode, its
// output streams thrown away, the standard input empty, a scratch directory
// of its own for the files it reads and writes), protected runs that turn an
// unwind into a normal return, and the reset between runs.
//
//   extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
//     TesselEnv_ptr env = fuzz::env();
//     std::string text = fuzz::text(data, size);
//     fuzz::guarded([&] { read_it(env, text.c_str()); });
//     fuzz::reset();
//     return 0;
//   }
//
// No process is ever launched from a fuzz target: shell escapes, pagers and
// preprocessors fail as if the system could not start them.
//
// Setting WARDEX_FUZZ_SHOW in the environment keeps the framework's output
// and error streams, to see what an input does.
#pragma once

#include "tessel/core/cinit/TesselCore.h"
#include "tessel/core/utils/TesselEnv.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

class Trace;
typedef Trace* Trace_ptr;

namespace fuzz {

// The framework, set up on the first call.
TesselEnv_ptr env();
// A layer above the framework started as the tool starts it: its packages
// before the framework's commands and its commands after them. Called
// before the first env(); resets start and stop them too.
void add_layer(FP_V_E init, FP_V_E quit, FP_V_E init_cmd, FP_V_E quit_cmd);

// The input as text, cut at its first NUL byte.
std::string text(const uint8_t* data, size_t size);
// The text's lines, without their newlines; a text ending in a newline
// ends with an empty line.
std::vector<std::string> lines(const std::string& text);

// Runs body under a recovery point: 0 when it ended normally, 2 when an
// error unwound to the point.
int guarded(const std::function<void()>& body);

// The same with the scratch directory as the working directory (restored
// afterwards).
int guarded_in_scratch_dir(const std::function<void()>& body);

// Writes the bytes to the named file of the scratch directory and returns
// its absolute path.
std::string write_file(const char* name, const uint8_t* data, size_t size);

// The framework with the model text written to the named file of the
// scratch directory, read, and the commands run after it (errors end them
// quietly); for targets that keep one model across runs.
TesselEnv_ptr read_model(const char* name, const char* model, const char* then);
// Writes the trace with the trace manager's plugin number `plugin` into the
// file (aborting when it cannot be opened); false when the plugin failed.
bool write_trace(TesselEnv_ptr env, Trace_ptr trace, int plugin, const std::string& path);

// Throws away the model and everything built from it, as the shell's
// `reset` does.
void reset();

// Also forgets what the shell collected (aliases, changed options) and
// empties the scratch directory.
void reset_shell();

} // namespace fuzz
