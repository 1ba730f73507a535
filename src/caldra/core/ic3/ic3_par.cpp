// IC3 portfolio runs: the protocol with the external portfolio program
// (status lines on its error stream, result and witness on its output),
// served over the three pipes at once, and the two variants: the SMT one
// sends VMT-LIB and reads SMT-LIB 2 witness terms, the AIG one sends ASCII
// AIGER and reads AIGER literals.
#include "caldra/core/ic3/ic3_par.h"

#include "caldra/core/aig/Smv2Aig.h"
#include "caldra/core/ic3/ic3_aiger.h"
#include "caldra/core/ic3/ic3_smt_int.h"
#include "caldra/core/ic3/ic3_trace.h"

#include "tessel/core/compile/FlatHierarchy.h"
#include "tessel/core/enc/bdd/BddEnc.h"
#include "tessel/core/enc/bool/BoolEnc.h"
#include "tessel/core/trace/TraceMgr.h"
#include "tessel/core/utils/ErrorMgr.h"
#include "tessel/core/opt/opt.h"
#include "tessel/core/utils/OptsHandler.h"
#include "tessel/core/utils/StreamMgr.h"
#include "tessel/core/utils/TesselEnv.h"
#include "tessel/core/utils/TesselEnvServices.h"

#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <memory>
#include <poll.h>
#include <unistd.h>

namespace {

const char kPortfolioExe[] = "ic3.portfolio_exe";
// Compared word for word with the text of an 'e' status line in ic3_par_status_line; this one
// message does not end the run.
const char kNoTraceMessage[] = "error computing counterexample trace";

StreamMgr_ptr streams_of(TesselEnv_ptr env) {
  return TesselEnv_streams(env);
}

// Reads the SMT witness: one term per line, ";" lines end steps, two in a
// row end the witness. 1 complete, 0 nothing before the end, -1 a partial
// witness or a term that does not parse.
int read_smt_witness(Ic3ParRun* run, FILE* out) {
  char* buf = nullptr;
  size_t cap = 0;
  bool after_end = false;
  bool any = false;
  int code = -1;
  while (ic3_par_getline(out, &buf, &cap)) {
    any = true;
    if (buf[0] == ';') {
      // Step ends are stored as null entries, and the second of the two closing ones is stored
      // too, so the list ends in two nulls. For the lines t1, ;, t2, ;, ; the list is t1, null,
      // t2, null, null.
      run->smt_witness.push_back(nullptr);
      if (after_end) {
        code = 1;
        break;
      }
      after_end = true;
      continue;
    }
    after_end = false;
    // Terms are parsed in the environment of the encoding, which the caller keeps until the trace
    // is built. Without an environment no term can be read and the witness counts as broken.
    qrx_term t = run->qenv != nullptr ? qrx_from_string(run->qenv, buf) : nullptr;
    if (t == nullptr) break;
    run->smt_witness.push_back(t);
  }
  std::free(buf);
  // A partial witness is dropped whole, so callers see either a complete list or an empty one.
  if (code != 1) run->smt_witness.clear();
  if (code == -1 && !any) return 0;
  return code;
}

// Reads the AIG witness: unsigned ints, 0 ends a step, two 0 in a row end
// the witness (after the loop index of a liveness run).
int read_aig_witness(Ic3ParRun* run, FILE* out) {
  unsigned v = 0;
  bool any = false;
  bool after_end = false;
  // The loop index is read apart from the loop below, because an index of 0 would otherwise pass
  // for a step end. The liveness input 0 5 0 0 gives the list 0, 5, 0, 0 and ends at the last 0.
  if (run->ltl) {
    if (std::fscanf(out, "%u", &v) != 1) return 0;
    run->aig_witness.push_back(static_cast<int>(v));
    any = true;
  }
  while (std::fscanf(out, "%u", &v) == 1) {
    any = true;
    run->aig_witness.push_back(static_cast<int>(v));
    if (v != 0) {
      after_end = false;
      continue;
    }
    if (after_end) return 1;
    after_end = true;
  }
  run->aig_witness.clear();
  return any ? -1 : 0;
}

// Keeps the descriptor's other flags. Needed because drain reads until nothing is left: on a
// blocking pipe its last read would wait for the child while the other pipes stand still.
void set_nonblocking(int fd) {
  const int flags = fcntl(fd, F_GETFL);
  if (flags >= 0) fcntl(fd, F_SETFL, flags | O_NONBLOCK);
}

void close_fd(int& fd) {
  if (fd >= 0) close(fd);
  fd = -1;
}

// Appends what is there to read; false at the end of the stream or on an
// error.
bool drain(int fd, std::string& into) {
  char chunk[65536];
  for (;;) {
    const ssize_t n = read(fd, chunk, sizeof chunk);
    if (n > 0) {
      into.append(chunk, static_cast<size_t>(n));
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    // True only when the pipe is empty for now. A read of 0 bytes, which is the end of the stream,
    // and other errors give false, and the caller then closes the descriptor.
    return n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK);
  }
}

// The output, once the child has closed it, read as the protocol says.
int read_result(Ic3ParRun* run, const std::string& text) {
  // An empty output is an error, as a solution line has to be followed by a result, and fmemopen
  // need not accept a size of 0.
  if (text.empty()) return -1;
  FILE* f = fmemopen(const_cast<char*>(text.data()), text.size(), "r");
  if (f == nullptr) return -1;
  const int code = ic3_par_read_output(run, f);
  std::fclose(f);
  return code;
}

} // namespace

// ---- bound map ------------------------------------------------------------------

Ic3ParBoundMap* ic3_par_boundmap_create() {
  return new Ic3ParBoundMap();
}

void ic3_par_boundmap_destroy(Ic3ParBoundMap* map) {
  delete map;
}

// Tells whether the bound is news: for one engine, calls with 3, 3, 5, 4 answer true, false, true,
// false. The stored bound never goes down.
bool ic3_par_boundmap_update(Ic3ParBoundMap* map, const char* engine, int bound) {
  auto it = map->bounds.find(engine);
  if (it == map->bounds.end()) {
    map->bounds.emplace(engine, bound);
    return true;
  }
  if (it->second >= bound) return false;
  it->second = bound;
  return true;
}

// ---- reading -----------------------------------------------------------------------

bool ic3_par_getline(FILE* stream, char** buf, size_t* cap) {
  if (*buf == nullptr || *cap == 0) {
    *cap = 128;
    *buf = static_cast<char*>(std::realloc(*buf, *cap));
  }
  size_t len = 0;
  for (int c; (c = std::fgetc(stream)) != EOF;) {
    // Tested before the character is looked at, so the closing '\0' has room on each exit. With
    // 127 characters in 128 bytes the next one doubles the buffer to 256.
    if (len + 1 >= *cap) {
      *cap *= 2;
      *buf = static_cast<char*>(std::realloc(*buf, *cap));
    }
    if (c == '\n') {
      (*buf)[len] = '\0';
      return true;
    }
    (*buf)[len++] = static_cast<char>(c);
  }
  (*buf)[len] = '\0';
  // A last line without a newline lands here as well: its text is in the buffer, yet the loop in
  // read_smt_witness ends as if there were no line.
  return false;
}

// Answers 0 to go on, 1 when a solution is announced and -1 to give up the run; an unknown or
// empty line gives up too.
int ic3_par_status_line(Ic3ParRun* run, const std::string& line) {
  StreamMgr_ptr streams = streams_of(run->env);
  const char kind = line.empty() ? '\0' : line[0];
  const std::string rest = line.size() > 2 ? line.substr(2) : std::string();
  switch (kind) {
  case 'u': {
    int bound = 0;
    int used = 0;
    // %n does not count as a conversion, so 1 means that the number was read. For "u 12 ic3" the
    // scan starts after the 'u', `used` becomes 4 and the name starts at "ic3".
    if (std::sscanf(line.c_str() + 1, "%d %n", &bound, &used) != 1) return -1;
    const char* name = line.c_str() + 1 + used;
    if (ic3_par_boundmap_update(run->bounds, name, bound)) {
      StreamMgr_print_output(streams, "-- engine %s reached bound %d\n", name, bound);
      StreamMgr_flush_streams(streams);
    }
    return 0;
  }
  case 'e': {
    if (!run->smt) return -1;
    const size_t blank = rest.find(' ');
    const std::string name = rest.substr(0, blank);
    const std::string message = blank == std::string::npos ? std::string() : rest.substr(blank + 1);
    if (message == kNoTraceMessage) {
      StreamMgr_print_output(streams, "-- engine %s could not compute a counterexample trace\n",
                             name.c_str());
      StreamMgr_flush_streams(streams);
      return 0;
    }
    StreamMgr_print_output(streams, "-- engine %s internal error: %s\n", name.c_str(),
                           message.c_str());
    StreamMgr_flush_streams(streams);
    return -1;
  }
  case '.':
    StreamMgr_print_output(streams, "-- solution found by engine %s\n", rest.c_str());
    StreamMgr_flush_streams(streams);
    std::snprintf(run->engine, sizeof run->engine, "%s", rest.c_str());
    return 1;
  default:
    return -1;
  }
}

int ic3_par_read_output(Ic3ParRun* run, FILE* out) {
  int result = 0;
  // The newline in the format swallows all white space after the number, so the witness reader
  // starts at its first character.
  if (std::fscanf(out, "%d\n", &result) != 1) return -1;
  run->result = result;
  if (result != 1) return 1;
  const int w = run->smt ? read_smt_witness(run, out) : read_aig_witness(run, out);
  if (w < 0) return -1;
  // A missing witness (0) still counts as a read result: the verdict stands and the callers build
  // no trace. A broken one fails the whole reading.
  run->has_witness = w == 1;
  return 1;
}

// ---- the child -------------------------------------------------------------------

int ic3_par_communicate(int in, int out, int err, Ic3ParRun* run) {
  for (int fd : {in, out, err})
    if (fd >= 0) set_nonblocking(fd);
  size_t written = 0;
  if (in >= 0 && run->model.empty()) close_fd(in);
  std::string status, output;
  bool solved = false;
  int code = 0;
  // Serves the three pipes in one loop because the child may write status or output before it has
  // taken the whole model; sending the model first could leave both sides waiting for each other.
  for (;;) {
    // The status stream ends without a solution line: no solution.
    if (!solved && err < 0) break;
    // After the solution line the whole output is read.
    if (solved && out < 0) {
      code = read_result(run, output);
      break;
    }
    // At least one descriptor is in the set: the tests above leave the loop when `err` is closed
    // before a solution, or `out` after it. The endless timeout thus has something to wait for.
    pollfd fds[3];
    nfds_t n = 0;
    if (in >= 0) fds[n++] = {in, POLLOUT, 0};
    if (err >= 0) fds[n++] = {err, POLLIN, 0};
    if (out >= 0) fds[n++] = {out, POLLIN, 0};
    if (poll(fds, n, -1) < 0) {
      if (errno == EINTR) continue;
      code = -1;
      break;
    }
    for (nfds_t i = 0; i < n; ++i) {
      if (fds[i].revents == 0) continue;
      if (fds[i].fd == in) {
        const ssize_t w = write(in, run->model.data() + written, run->model.size() - written);
        // `written` remembers how far a partial write got. An error other than EAGAIN or EINTR
        // closes the model pipe but not the loop, because the verdict comes from the other two
        // pipes.
        if (w > 0) written += static_cast<size_t>(w);
        if ((w < 0 && errno != EAGAIN && errno != EINTR) || written == run->model.size())
          close_fd(in);
      } else if (fds[i].fd == err) {
        // After the solution line the status stream is only drained.
        if (!drain(err, status)) close_fd(err);
        if (solved) {
          status.clear();
          continue;
        }
        // Handles whole lines and keeps the tail: after "u 3 ic" nothing happens until "3" and a
        // newline arrive with a later read. A tail still without a newline when the stream closes
        // is dropped.
        size_t start = 0;
        for (size_t nl; !solved && (nl = status.find('\n', start)) != std::string::npos;
             start = nl + 1) {
          const int r = ic3_par_status_line(run, status.substr(start, nl - start));
          if (r < 0) {
            code = -1;
            break;
          }
          solved = r == 1;
        }
        if (code < 0) break;
        status.erase(0, start);
        if (solved) status.clear();
      } else if (!drain(out, output)) {
        close_fd(out);
      }
    }
    if (code < 0) break;
  }
  close_fd(in);
  close_fd(out);
  close_fd(err);
  return code;
}

int ic3_smt_portfolio_callback(int in, int out, int err, void* data) {
  auto* run = static_cast<Ic3ParRun*>(data);
  run->smt = true;
  return ic3_par_communicate(in, out, err, run);
}

int ic3_aiger_portfolio_callback(int in, int out, int err, void* data) {
  auto* run = static_cast<Ic3ParRun*>(data);
  run->smt = false;
  return ic3_par_communicate(in, out, err, run);
}

const char* ic3_par_executable(TesselEnv_ptr env, const char* tool) {
  ErrorMgr_ptr errors = TesselEnv_errors(env);
  const char* exe =
      OptsHandler_get_string_option_value(OptsHandler_get_instance(env), kPortfolioExe);
  if (exe == nullptr || exe[0] == '\0')
    ErrorMgr_rpterr(errors, "%s portfolio executable not set\n", tool);
  if (access(exe, X_OK) != 0)
    ErrorMgr_rpterr(errors, "%s portfolio executable '%s' not found\n", tool, exe);
  return exe;
}

// ---- the variants ---------------------------------------------------------------

namespace {

// Runs the child; anything but a read result is reported (and ends the
// command).
void run_child(TesselEnv_ptr env, const char* exe, const char* mode, bool smt, Ic3ParRun* run) {
  const char* tool = smt ? "qrx_ic3" : "tenic3";
  std::string a0 = exe, a1 = smt ? "--smt" : "--sat", a2 = "-c", a3 = mode;
  char* argv[] = {a0.data(), a1.data(), a2.data(), a3.data(), nullptr};
  const int r = qrx_subprocess_popen(
      exe, argv, smt ? ic3_smt_portfolio_callback : ic3_aiger_portfolio_callback, run, 7, nullptr);
  // 1 is the answer of a callback that read a result. 0, where the status stream ended without a
  // solution line, is reported like a failure.
  if (r != 1) ErrorMgr_rpterr(TesselEnv_errors(env), "error %d while executing %s\n", r, tool);
}

// "<ENGINE> counterexample", cut to 96 characters.
void describe(Trace_ptr trace, char* engine) {
  for (char* c = engine; *c != '\0'; ++c)
    *c = static_cast<char>(std::toupper(static_cast<unsigned char>(*c)));
  char desc[97];
  std::snprintf(desc, sizeof desc, "%s counterexample", engine);
  Trace_set_desc(trace, desc);
}

struct BoundsOwner {
  Ic3ParBoundMap* map = ic3_par_boundmap_create();
  BoundsOwner() = default;
  BoundsOwner(const BoundsOwner&) = delete;
  BoundsOwner& operator=(const BoundsOwner&) = delete;
  ~BoundsOwner() { ic3_par_boundmap_destroy(map); }
};

struct ConverterRelease {
  void operator()(Smv2Aig_ptr c) const { Smv2Aig_destroy(c); }
};

// The AIGER model in ASCII form.
std::string aiger_text(Smv2Aig_ptr conv) {
  char* buf = nullptr;
  size_t size = 0;
  FILE* f = open_memstream(&buf, &size);
  if (f == nullptr) return std::string();
  Smv2Aig_dump(conv, f, false);
  // Closing the stream is what makes `buf` and `size` final, so both are read after it.
  std::fclose(f);
  std::string text(buf, size);
  std::free(buf);
  return text;
}

} // namespace

int Ic3_smt_check_property_portfolio(TesselEnv_ptr env, Prop_ptr prop, Ic3Qrxic3Opts* opts) {
  const char* exe = ic3_par_executable(env, "qrx_ic3");
  ExprMgr_ptr em = TesselEnv_exprs(env);
  const bool ltl = Prop_get_type(prop) == Prop_Ltl;
  Ic3ParRun run;
  run.env = env;
  run.smt = true;
  BoundsOwner bounds;
  run.bounds = bounds.map;
  // Declared so that the owners release live property, engine, rewriter
  // and encoding in that order.
  Ic3SmtEncodingOwner enc(Ic3_smt_create_mencoder_extended(env, nullptr));
  Prop_compute_ground_sexp_fsm(env, prop);
  Ic3SmtRewriterOwner rw;
  PropOwner live;
  SymbLayer_ptr layer = nullptr;
  {
    // The engine serves only to write the model as text, so it is gone before the child starts.
    // The encoding stays, since the witness terms are parsed and the trace is built with it.
    Ic3SmtEngineOwner engine;
    int index = -1;
    if (ltl) {
      FlatHierarchy_ptr fh = nullptr;
      Ic3_smt_ltl2livesignal(enc.get(), prop, &fh, &layer);
      // Frees the tableau hierarchy at the end of this branch, after the live property and the
      // engine have been built.
      HierarchyOwner tableau(fh);
      live.reset(ic3_smt_make_live_property(enc.get(), Prop_get_scalar_sexp_fsm(prop), fh));
      run.encoded = live.get();
      engine.reset(ic3_smt_build_engine(env, enc.get(), live.get(), QRX_IC3_LIVENESS, em, &index));
    } else {
      rw.reset(QrxPropRewriter_create(env, prop, 1, 0, enc.get(), nullptr));
      run.encoded = Prop_Rewriter_rewrite(rw.get());
      engine.reset(
          ic3_smt_build_engine(env, enc.get(), run.encoded, QRX_IC3_INVARIANT, em, &index));
    }
    char* text = qrx_ic3_to_vmtlib(engine.get());
    if (text != nullptr) {
      run.model = text;
      qrx_free(text);
    }
  }
  run.enc = enc.get();
  run.layer = layer;
  run.rw = rw.get();
  run.qenv = QrxEnc_get_environment(enc.get());
  try {
    // run_child can leave by an exception, and the tableau layer must be taken out of the encoding
    // on that way as well.
    run_child(env, exe, ltl ? "live" : "single", true, &run);
  } catch (...) {
    if (layer != nullptr) ic3_smt_remove_ltl_layer(enc.get(), prop, layer);
    throw;
  }
  // The verdict is written to the encoded property first. Other result codes leave its status as
  // it was.
  if (run.result == QRX_IC3_HOLDS) Prop_set_status(run.encoded, Prop_True);
  if (run.result == QRX_IC3_VIOLATED) {
    Prop_set_status(run.encoded, Prop_False);
    if (opts->counter_examples && run.has_witness) {
      Trace_ptr trace = ic3_smt_create_trace(run.smt_witness.data(), enc.get(), -1, em);
      Prop_set_trace(run.encoded, TraceMgr_register_trace(TesselEnv_traces(env), trace) + 1);
      describe(trace, run.engine);
    }
  }
  // Comes after the trace, which is built while the layer is still in the encoding. The LTL
  // property then takes over status and trace from `live`, which is released when this function
  // returns.
  if (layer != nullptr) ic3_smt_remove_ltl_layer(enc.get(), prop, layer);
  if (ltl) {
    Prop_set_status(prop, Prop_get_status(live.get()));
    Prop_set_trace(prop, Prop_get_trace(live.get()));
  }
  return 0;
}

Trace_ptr Ic3_aiger_check_property_portfolio(TesselEnv_ptr env, Prop_ptr prop, Ic3Tenic3Opts* opts,
                                             BddEnc_ptr enc) {
  const char* exe = ic3_par_executable(env, "tenic3");
  if (Prop_get_bool_sexp_fsm(prop) == nullptr) Prop_compute_ground_sexp_fsm(env, prop);
  BoolSexpFsm_ptr fsm = Prop_get_bool_sexp_fsm(prop);
  if (fsm == nullptr) {
    StreamMgr_print_error(streams_of(env),
                          "The Boolean model of the property has not been built\n");
    return nullptr;
  }
  std::unique_ptr<Smv2Aig, ConverterRelease> conv(Smv2Aig_create(enc, fsm));
  Smv2Aig_set_property(conv.get(), prop);
  aiger* aig = Smv2Aig_get_aiger_manager(conv.get());
  Ic3ParRun run;
  run.env = env;
  run.smt = false;
  run.ltl = opts->ltl;
  run.model = aiger_text(conv.get());
  BoundsOwner bounds;
  run.bounds = bounds.map;
  // Of the options only `ltl` reaches the child, as its mode; bound, algorithm and the other
  // engine settings play no part in this run.
  run_child(env, exe, opts->ltl ? "live" : "single", false, &run);
  if (run.result == TENIC3_HOLDS) Prop_set_status(prop, Prop_True);
  // Any code but the two verdicts leaves the status unchanged and gives no trace.
  if (run.result != TENIC3_VIOLATED) return nullptr;
  Prop_set_status(prop, Prop_False);
  if (!opts->counter_examples || !run.has_witness) return nullptr;
  Trace_ptr trace =
      ic3_aiger_create_trace(env, run.aig_witness.data(), opts, aiger_is_reencoded(aig) != 0,
                             BoolEncClient_get_bool_enc(BOOL_ENC_CLIENT(enc)), conv.get(),
                             Prop_get_be_fsm(prop), TesselEnv_exprs(env), TesselEnv_traces(env));
  Prop_set_trace(prop, TraceMgr_register_trace(TesselEnv_traces(env), trace) + 1);
  describe(trace, run.engine);
  return trace;
}
