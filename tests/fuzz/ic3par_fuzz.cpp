// Fuzz target of the IC3 portfolio protocol: the input's first byte chooses
// the variant (SMT or AIG, liveness or not), the rest up to a NUL byte is
// what the child writes on its error stream (status lines) and the rest
// after it what it writes on its output (result and witness). Whatever it
// is, the reading gives a result (1), no solution (0) or a protocol error
// (-1).
#include "fuzz_support.h"

#include "caldra/core/ic3/ic3_par.h"

#include <algorithm>
#include <fcntl.h>
#include <string>
#include <unistd.h>

namespace {

// A pipe holding the bytes, its write end closed; -1 when it cannot be made.
int pipe_of(const std::string& bytes) {
  int fds[2];
  if (pipe(fds) != 0) return -1;
  const size_t size = std::min<size_t>(bytes.size(), 60000); // within the pipe's buffer
  const bool ok = write(fds[1], bytes.data(), size) == static_cast<ssize_t>(size);
  close(fds[1]);
  if (!ok) {
    close(fds[0]);
    return -1;
  }
  return fds[0];
}

qrx_env solver_env() {
  static qrx_env env = [] {
    qrx_config cfg = qrx_create_config();
    qrx_env e = qrx_create_env(cfg);
    qrx_destroy_config(cfg); // the environment keeps its copy
    return e;
  }();
  return env;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  TesselEnv_ptr env = fuzz::env();
  const std::string rest(reinterpret_cast<const char*>(data) + 1, size - 1);
  const size_t nul = rest.find('\0');
  const std::string status = rest.substr(0, nul);
  const std::string output = nul == std::string::npos ? std::string() : rest.substr(nul + 1);
  Ic3ParRun run;
  run.env = env;
  run.smt = (data[0] & 1) != 0;
  run.ltl = (data[0] & 2) != 0;
  run.qenv = solver_env();
  Ic3ParBoundMap* bounds = ic3_par_boundmap_create();
  run.bounds = bounds;
  const int err = pipe_of(status);
  const int out = pipe_of(output);
  int code = 0;
  if (err >= 0 && out >= 0) {
    code = ic3_par_communicate(-1, out, err, &run);
  } else {
    if (err >= 0) close(err);
    if (out >= 0) close(out);
  }
  ic3_par_boundmap_destroy(bounds);
  if (code != 1 && code != 0 && code != -1) __builtin_trap();
  if (code == 1 && run.has_witness && run.smt_witness.empty() && run.aig_witness.empty())
    __builtin_trap();
  return 0;
}
