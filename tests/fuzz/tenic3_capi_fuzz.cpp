// Fuzz target of the AIG engines' C interface: the input chooses a small
// AIGER circuit (inputs, latches with their resets, gates, one bad-state or
// justice property), a few engines and options. Every engine's answer must
// be one of the three verdicts, no two engines may contradict each other,
// the certificate of an IC3 proof must be accepted, and a counterexample
// (complete, with -full-cex) must replay on the circuit.
#include "libs/aiger/aiger.h"
#include "tenic3/api/tenic3.h"

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

struct Bytes {
  const uint8_t* data;
  size_t size;
  size_t at = 0;
  unsigned next(unsigned n) { return n == 0 ? 0 : (at < size ? data[at++] : 0) % n; }
};

[[noreturn]] void finding(const std::string& what) {
  __builtin_trap();
  (void)what;
}

// Values of every literal of the circuit for one step.
struct Sim {
  aiger* a;
  std::vector<bool> val;
  explicit Sim(aiger* aig) : a(aig), val(aig->maxvar + 1, false) {}
  bool lit(unsigned l) const { return val[l / 2] != ((l & 1) != 0); }
  void gates() {
    for (unsigned i = 0; i < a->num_ands; ++i)
      val[a->ands[i].lhs / 2] = lit(a->ands[i].rhs0) && lit(a->ands[i].rhs1);
  }
};

// Replays a witness (runs of AIGER literals, the first number the loop of a
// lasso) on the circuit: listed latch values agree with the simulation, the
// bad literal holds at the last step or the lasso closes on its loop step
// with every justice literal true somewhere in the loop.
bool replays(aiger* a, const int* w, bool justice) {
  size_t i = 0;
  const int loop = justice ? w[i++] : -1;
  std::vector<std::vector<int>> steps;
  for (; w[i] != 0; ++i) {
    steps.emplace_back();
    for (; w[i] != 0; ++i)
      if (w[i] > 1) steps.back().push_back(w[i]);
  }
  if (steps.empty()) return false;
  Sim s(a);
  for (unsigned l = 0; l < a->num_latches; ++l)
    s.val[a->latches[l].lit / 2] = a->latches[l].reset == 1;
  for (int l : steps[0])
    s.val[static_cast<unsigned>(l) / 2] = (l & 1) == 0;
  std::vector<bool> loop_state, seen(justice ? a->justice[0].size : 0, false);
  for (size_t k = 0; k < steps.size(); ++k) {
    for (unsigned j = 0; j < a->num_inputs; ++j)
      s.val[a->inputs[j].lit / 2] = false;
    for (int l : steps[k]) {
      const unsigned v = static_cast<unsigned>(l) / 2;
      bool is_latch = false;
      for (unsigned j = 0; j < a->num_latches; ++j)
        is_latch = is_latch || a->latches[j].lit / 2 == v;
      if (is_latch && s.val[v] != ((l & 1) == 0)) return false;
      if (!is_latch) s.val[v] = (l & 1) == 0;
    }
    s.gates();
    if (static_cast<int>(k) == loop)
      for (unsigned j = 0; j < a->num_latches; ++j)
        loop_state.push_back(s.val[a->latches[j].lit / 2]);
    if (justice && static_cast<int>(k) >= loop)
      for (size_t c = 0; c < seen.size(); ++c)
        seen[c] = seen[c] || s.lit(a->justice[0].lits[c]);
    if (!justice && k + 1 == steps.size()) return s.lit(a->bad[0].lit);
    std::vector<bool> next;
    for (unsigned j = 0; j < a->num_latches; ++j)
      next.push_back(s.lit(a->latches[j].next));
    for (unsigned j = 0; j < a->num_latches; ++j)
      s.val[a->latches[j].lit / 2] = next[j];
  }
  if (loop < 0 || static_cast<size_t>(loop) >= steps.size()) return false;
  for (unsigned j = 0; j < a->num_latches; ++j)
    if (s.val[a->latches[j].lit / 2] != loop_state[j]) return false;
  for (bool b : seen)
    if (!b) return false;
  return true;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  Bytes in{data, size};
  const unsigned ni = in.next(3), nl = 1 + in.next(3), na = in.next(6);
  const bool justice = in.next(2) == 1;
  aiger* a = aiger_init();
  const unsigned maxvar = ni + nl + na;
  for (unsigned i = 0; i < ni; ++i)
    aiger_add_input(a, 2 * (i + 1), nullptr);
  auto pick = [&](unsigned upto) { return 2 * in.next(upto + 1) + in.next(2); };
  for (unsigned i = 0; i < nl; ++i) {
    const unsigned v = ni + 1 + i;
    const unsigned r = in.next(3);
    aiger_add_latch(a, 2 * v, pick(maxvar), nullptr);
    aiger_add_reset(a, 2 * v, r < 2 ? r : 2 * v);
  }
  for (unsigned i = 0; i < na; ++i) {
    const unsigned v = ni + nl + 1 + i;
    aiger_add_and(a, 2 * v, pick(v - 1), pick(v - 1));
  }
  if (justice) {
    unsigned lits[2] = {pick(maxvar), pick(maxvar)};
    aiger_add_justice(a, 1 + in.next(2), lits, nullptr);
  } else {
    aiger_add_bad(a, pick(maxvar), nullptr);
  }
  static const char* const safety[] = {"ic3", "aic3", "bmc", "ind"};
  static const char* const liveness[] = {"ic3", "l2s-ic3", "l2s-aic3", "rlive", "bmc", "l2s-ind"};
  int holds = 0, fails = 0;
  const unsigned runs = 2 + in.next(3);
  for (unsigned r = 0; r < runs; ++r) {
    const char* engine = justice ? liveness[in.next(6)] : safety[in.next(4)];
    tenic3_t* h = tenic3_new();
    if (tenic3_init(h, a) != 0) {
      tenic3_delete(h);
      break;
    }
    tenic3_setopt(h, "-a", engine);
    tenic3_setopt(h, "-maxdepth", "12");
    tenic3_setopt(h, "-seed", std::to_string(in.next(100)).c_str());
    tenic3_setopt(h, "-simpl", std::to_string(in.next(4)).c_str());
    if (in.next(3) == 0) tenic3_setopt(h, "-simpl-td", "3");
    if (in.next(2)) tenic3_setopt(h, "-ic3-indgen-mic", "1");
    if (justice) {
      tenic3_setopt(h, "-live-single-fairness-encoding", std::to_string(in.next(3)).c_str());
      if (in.next(3) == 0) tenic3_setopt(h, "-simpl-live-extract", "1");
    }
    const int result = tenic3_prove(h, 0);
    if (result < 0 || result > 2) finding(tenic3_last_error_message(h));
    holds += result == 0;
    fails += result == 1;
    if (result == 1) {
      int* w = tenic3_witness(h);
      if (!w || !replays(a, w, justice)) finding("counterexample does not replay");
      tenic3_free(w);
    } else if (result == 0 && std::string(engine) == "ic3") {
      if (tenic3_check_witness(h) != 1) finding("certificate refuted");
    }
    tenic3_delete(h);
  }
  aiger_reset(a);
  if (holds > 0 && fails > 0) finding("engines disagree");
  return 0;
}
