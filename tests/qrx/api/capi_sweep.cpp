// The C-interface sweep: every function of the solver's, the SMT IC3
// engine's and the AIG engines' C headers called with failure values
// (NULL handles, NULL texts and arrays), with valid handles and NULL for the
// rest, and with hostile values; each case in a child process of its own.
// A case passes when its call returns (a refused call gives its failure
// value): a crash, an abort or a hang fails it, and so does a handle given
// back by a call made of failure values alone.
//
//   qrx_capi_sweep            # every case; the failing ones are listed
//   qrx_capi_sweep K          # case K alone, in this process
#include "qrx/api/quorix.h"
#include "qrx/ic3/api/qrxic3.h"
#include "tenic3/api/tenic3.h"

#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <type_traits>
#include <vector>

namespace {

qrx_config C;
qrx_env E, E2;
qrx_ic3 H;
tenic3_t* T;
aiger* AIG;
qrx_term B, X, O;
qrx_type BT;
qrx_decl BD;
qrx_term TA[64];
qrx_type TYA[64];
qrx_decl DA[64];
const char* SA[64];
const char* BADS = "(assert (> x \xff\xfe\x01 (((((";
FILE* BADF;
mpz_t MZ;
mpq_t MQ;
alignas(16) char OUTBUF[1 << 16];
const size_t HUGE = size_t(1) << 40;
bool ended; // the case destroyed a handle of the set-up

void setup() {
  C = qrx_create_config();
  qrx_set_option(C, "model_generation", "true");
  qrx_set_option(C, "interpolation", "true");
  qrx_set_option(C, "unsat_core_generation", "1");
  E = qrx_create_env(C);
  E2 = qrx_create_env(C);
  BT = qrx_get_bool_type(E);
  BD = qrx_declare_function(E, "b", BT);
  B = qrx_make_constant(E, BD);
  X = qrx_make_constant(E, qrx_declare_function(E, "x", qrx_get_integer_type(E)));
  O = qrx_make_constant(E2, qrx_declare_function(E2, "o", qrx_get_integer_type(E2)));
  for (int i = 0; i < 64; ++i) {
    TA[i] = i % 2 ? X : B;
    TYA[i] = BT;
    DA[i] = BD;
    SA[i] = i % 2 ? "v1" : "v0";
  }
  H = qrx_create_ic3(E);
  T = tenic3_new();
  AIG = aiger_init();
  aiger_add_input(AIG, 2, "i");
  aiger_add_latch(AIG, 4, 2, "l");
  aiger_add_output(AIG, 4, "bad");
  BADF = std::tmpfile();
  if (BADF != nullptr) {
    std::fputs("(declare-fun ((( \xff garbage", BADF);
    std::rewind(BADF);
  }
  mpz_init(MZ);
  mpq_init(MQ);
  mpq_set_ui(MQ, 1, 3);
}

// What a case's call gave: the library's own texts and arrays are freed,
// its handles destroyed, so that a sanitised run sees only real leaks.
template <class R> void release(R) {}
void release(char* p) {
  qrx_free(p);
}
void release(char** p) {
  qrx_free(p);
}
void release(qrx_term* p) {
  qrx_free(p);
}
void release(qrx_model m) {
  qrx_destroy_model(m);
}
void release(qrx_model_iterator m) {
  qrx_destroy_model_iterator(m);
}
void release(qrx_proof_manager m) {
  qrx_destroy_proof_manager(m);
}
void release(qrx_config c) {
  if (c != C) qrx_destroy_config(c);
}
void release(qrx_env e) {
  if (e != E && e != E2) qrx_destroy_env(e);
}
void release(qrx_ic3 h) {
  if (h != H) qrx_destroy_ic3(h);
}
void release(qrx_tcc_env t) {
  qrx_destroy_tcc_env(t);
}
void release(tenic3_t* t) {
  if (t != T) tenic3_delete(t);
}

// In the null pass a call whose arguments are all failure values gives its
// own failure value: NULL for a handle, an array or a text it hands out
// (a text the library keeps, such as a message, may be given), the header's
// failure value for a number.
template <class R> void result(const char*, R r, bool null_pass, long long failure) {
  if constexpr (std::is_pointer_v<R> && !std::is_same_v<R, const char*>) {
    if (null_pass && r != nullptr) std::exit(5);
  }
  if constexpr (std::is_integral_v<R>) {
    if (null_pass && static_cast<long long>(r) != failure) std::exit(6);
  }
  if constexpr (!std::is_same_v<R, const char*>) release(r);
}
void done(const char*, bool ends) {
  ended = ended || ends;
}

#include "capi_sweep_cases.inc"

void teardown() {
  if (ended) return;
  qrx_destroy_ic3(H);
  tenic3_delete(T);
  aiger_reset(AIG);
  qrx_destroy_env(E);
  qrx_destroy_env(E2);
  qrx_destroy_config(C);
  if (BADF != nullptr) std::fclose(BADF);
  mpz_clear(MZ);
  mpq_clear(MQ);
}

int run_alone(int k) {
  setup();
  run_case(k);
  teardown();
  return 0;
}

} // namespace

int main(int argc, char** argv) {
  if (argc == 2) return run_alone(std::atoi(argv[1]));
  // Each case in a child of its own, with a wide time limit: the sweep's
  // calls are refused or answered at once.
  // The cases run in a scratch directory: a call given a garbage text as a
  // file name may make that file.
  char scratch[] = "/tmp/qrx_capi_sweep.XXXXXX";
  if (mkdtemp(scratch) == nullptr || chdir(scratch) != 0) return 4;
  std::vector<std::string> failed;
  for (int k = 0; k < kCases; ++k) {
    std::fflush(nullptr);
    const pid_t pid = fork();
    if (pid == 0) {
      // The child's output (the library's messages) is not the sweep's.
      if (std::freopen("/dev/null", "w", stdout) == nullptr) _exit(4);
      if (std::freopen("/dev/null", "w", stderr) == nullptr) _exit(4);
      alarm(120);
      _exit(run_alone(k));
    }
    int status = 0;
    if (pid < 0 || waitpid(pid, &status, 0) != pid) {
      failed.push_back(std::to_string(k) + ": could not run");
      continue;
    }
    if (WIFEXITED(status) && WEXITSTATUS(status) == 0) continue;
    std::string why = WIFSIGNALED(status) ? std::string("signal ") + strsignal(WTERMSIG(status))
                                          : "exit " + std::to_string(WEXITSTATUS(status));
    failed.push_back(std::to_string(k) + ": " + why);
  }
  std::error_code ignored;
  std::filesystem::remove_all(scratch, ignored);
  for (const std::string& f : failed)
    std::printf("case %s\n", f.c_str());
  std::printf("%d cases, %zu failed\n", kCases, failed.size());
  return failed.empty() ? 0 : 1;
}
