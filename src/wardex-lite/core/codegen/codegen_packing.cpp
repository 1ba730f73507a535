// The code that generated monitors use to pack observations: splitting one
// integer state into the state vector, and filtering the state vector down
// to the input vector; see codegen.h.
#include "wardex-lite/core/codegen/codegen.h"

#include <string>
#include <vector>

namespace {

// Value of a cube entry whose variable is not in the cube; any other value counts as present.
constexpr char kAbsent = 2;

// The next index at or after i present in the cube.
std::size_t next_present(const char* cube, std::size_t i) {
  // The walk has no end check, so a present entry must exist at or after i. Both generators keep
  // this by counting digits, which requires cubes that hold as many variables as the counts passed
  // with them.
  while (cube[i] == kAbsent)
    ++i;
  return i;
}

// Pads the LLVM comments into columns: callers pass whether a register number still has one digit.
// With k = 8, the srem line names %10 and %9, so only the second gets a space.
const char* blank(bool b) {
  return b ? " " : "";
}

// Writes the lines of one syntax, counting LLVM registers and Prolog
// variables as it goes.
class Emitter {
public:
  // The meaning of n depends on the syntax: an indentation for C and Lisp, the first free register
  // for LLVM IR, the first V number for Prolog. The word type is chosen from the parameter,
  // because syntax_ no longer tells the 64-bit form apart.
  Emitter(FILE* file, int syntax, long base, int n)
      : f_(file), syntax_(syntax == RV_SYNTAX_LLVM_IR_64 ? RV_SYNTAX_LLVM_IR : syntax),
        w_(syntax == RV_SYNTAX_LLVM_IR_64 ? "i64" : "i32"), base_(base),
        indent_(syntax == RV_SYNTAX_C_FAMILY || syntax == RV_SYNTAX_LISP ? n : 0), reg_(n), v_(n) {}

  // Starts a line of the C family or Lisp with the indentation.
  void pad() { std::fprintf(f_, "%*s", indent_, ""); }

  // Consumes one digit of the state.
  void consume() {
    switch (syntax_) {
    case RV_SYNTAX_C_FAMILY:
      pad();
      // Dropping the lowest digit is a division by the base, which in base 2 is a shift: 13
      // becomes 6. In base 3, 7 becomes 2.
      if (base_ == 2)
        std::fprintf(f_, "state >>= 1;\n");
      else
        std::fprintf(f_, "state /= %ldL;\n", base_);
      break;
    case RV_SYNTAX_LISP:
      pad();
      std::fprintf(f_, "(setq state (floor state %ld))\n", base_);
      break;
    case RV_SYNTAX_PROLOG:
      // A Prolog variable is bound once, so the quotient goes to a fresh V, and v_ moves on to
      // name it for the following digit.
      std::fprintf(f_, "    V%d is (V%d // %ld),\n", v_ + 1, v_, base_);
      ++v_;
      break;
    case RV_SYNTAX_LLVM_IR:
      std::fprintf(f_, "  %%%d = load %s, %s* %%state  ; state\n", reg_, w_, w_);
      if (base_ == 2)
        std::fprintf(f_, "  %%%d = lshr %s %%%d, 1        ; state >> 1L (= lshr/sdiv)\n", reg_ + 1,
                     w_, reg_);
      else
        std::fprintf(f_, "  %%%d = sdiv %s %%%d, %ld        ; state / %ldL (= lshr/sdiv)\n",
                     reg_ + 1, w_, reg_, base_, base_);
      std::fprintf(f_, "  store %s %%%d, %s* %%state   ; state := lshr/sdiv\n", w_, reg_ + 1, w_);
      // The load and the quotient took one register each. Unnamed LLVM values must be numbered
      // without gaps, so reg_ has to grow by exactly the registers written.
      reg_ += 2;
      break;
    }
  }

  // Advances the weight by the base.
  void advance() {
    switch (syntax_) {
    case RV_SYNTAX_C_FAMILY:
      pad();
      if (base_ == 2)
        std::fprintf(f_, "base <<= 1;\n");
      else
        std::fprintf(f_, "base *= %ldL;\n", base_);
      break;
    case RV_SYNTAX_LISP:
      pad();
      std::fprintf(f_, "(setq base (* base %ld))\n", base_);
      break;
    case RV_SYNTAX_PROLOG:
      std::fprintf(f_, "    B%d is (B%d * %ld),\n", b_ + 1, b_, base_);
      ++b_;
      break;
    case RV_SYNTAX_LLVM_IR:
      std::fprintf(f_, "  %%%d = load %s, %s* %%base   ; base\n", reg_, w_, w_);
      if (base_ == 2)
        std::fprintf(f_, "  %%%d = shl %s %%%d, 1         ; base << 1L (= shl/mul)\n", reg_ + 1, w_,
                     reg_);
      else
        std::fprintf(f_, "  %%%d = mul %s %%%d, %ld       ; base * %ldL (= shl/mul)\n", reg_ + 1,
                     w_, reg_, base_, base_);
      std::fprintf(f_, "  store %s %%%d, %s* %%base    ; base := shl/mul\n", w_, reg_ + 1, w_);
      reg_ += 2;
      break;
    }
  }

  // Both at once, where the syntax writes them together.
  void consume_and_advance() {
    switch (syntax_) {
    case RV_SYNTAX_C_FAMILY:
      pad();
      if (base_ == 2)
        std::fprintf(f_, "state >>= 1; base <<= 1;\n");
      else
        std::fprintf(f_, "state /= %ldL; base *= %ldL;\n", base_, base_);
      break;
    case RV_SYNTAX_LISP:
      // The two assignments share one setq form, so its closing parenthesis comes only after the
      // base line.
      pad();
      std::fprintf(f_, "(setq state (floor state %ld)\n", base_);
      pad();
      std::fprintf(f_, "      base  (* base %ld))\n", base_);
      break;
    default:
      // Prolog and LLVM IR have no joint form; each step updates its own counter, so the two calls
      // can simply follow each other.
      consume();
      advance();
      break;
    }
  }

  // Starts a new word of the vector with weight 1.
  void restart_weight(const char* what) {
    switch (syntax_) {
    case RV_SYNTAX_C_FAMILY:
      pad();
      std::fprintf(f_, "base = 1L; /* next %s */\n", what);
      break;
    case RV_SYNTAX_LISP:
      pad();
      std::fprintf(f_, "(setq base 1) ; next %s\n", what);
      break;
    case RV_SYNTAX_PROLOG:
      // A new B variable is needed because the previous one is already bound to the last weight of
      // the full word.
      ++b_;
      std::fprintf(f_, "    B%d is 1, %% next %s\n", b_, what);
      break;
    case RV_SYNTAX_LLVM_IR:
      break; // each caller has its own line
    }
  }

  // Adds the current digit to word j of the vector (first: the word's first
  // digit; h: digits already in the word).
  void add_digit(const char* vec, const char* prolog_sum, int j, int h) {
    switch (syntax_) {
    case RV_SYNTAX_C_FAMILY:
      pad();
      // The first digit assigns and later ones add, so the C vector needs no clearing beforehand.
      // In base 3, state 7 gives 1 * 1, then state 2 and base 3 give 2 * 3, and the word is 7
      // again.
      std::fprintf(
          f_, h == 0 ? "%s[%d] = (state %% %ldL) * base;\n" : "%s[%d] += (state %% %ldL) * base;\n",
          vec, j, base_);
      break;
    case RV_SYNTAX_LISP:
      pad();
      // Lisp adds even the first digit, so the vector must hold zeros before this code runs.
      std::fprintf(f_, "(incf (svref %s %d) (* base (mod state %ld)))\n", vec, j, base_);
      break;
    case RV_SYNTAX_PROLOG:
      // Each partial sum gets its own name, word then digit count: S0_1, then S0_2 is S0_1 plus
      // the next digit. The last name of a word holds its full value, and both generators pick it
      // up by its digit count.
      if (h == 0)
        std::fprintf(f_, "    %s%d_%d is (V%d mod %ld) * B%d,\n", prolog_sum, j, 1, v_, base_, b_);
      else
        std::fprintf(f_, "    %s%d_%d is %s%d_%d + (V%d mod %ld) * B%d,\n", prolog_sum, j, h + 1,
                     prolog_sum, j, h, v_, base_, b_);
      break;
    case RV_SYNTAX_LLVM_IR:
      break; // each caller has its own lines
    }
  }

  // Borrowed from the caller; the emitter writes to it but does not close it.
  FILE* f_;
  int syntax_;    // the 64-bit form of LLVM IR is LLVM IR ...
  const char* w_; // ... with i64 words, state and weight (else i32)
  long base_;
  // Zero for Prolog and LLVM IR, where n is a counter and not a width.
  int indent_;
  int reg_;   // LLVM IR: the next free register
  int v_;     // Prolog: the current V variable
  // Starts at 0 whatever n is, matching the literal B0 that both generators bind to 1.
  int b_ = 0; // Prolog: the current B variable
};

} // namespace

// Emits straight-line code with one step per digit: take state modulo the base, add it at the
// current weight to states[j], then divide the state and raise the weight. Only Prolog gets
// opening lines here; for the other syntaxes state and base must already be set up, with base at
// 1. Returns the next free number for Prolog (V) and LLVM IR (register), else n unchanged.
int RV_generate_input_supports(RV_monitor_ptr /*monitor*/, FILE* file, const char* predicate,
                               int syntax, const char* state_cube, std::size_t nbits_all, int base,
                               int n) {
  Emitter e(file, syntax, base, n);
  // From here on the folded syntax is compared, so one LLVM test covers both word sizes; w carries
  // the difference.
  syntax = e.syntax_;
  const char* w = e.w_;
  if (syntax == RV_SYNTAX_PROLOG) {
    std::fprintf(file, "    B%d is 1,\n", 0);
    std::fprintf(file, "    V%d is S,\n", n);
  }
  const std::size_t width = RV_codegen_width(nbits_all);
  std::string segment_digits; // Prolog: the digits of each segment
  // One digit count per word of the vector, with at least one slot because the Prolog ending reads
  // slot 0 even when there are no digits.
  std::vector<int> digits_in(width == 0 ? 1 : width, 0);
  int j = 0;
  std::size_t index = 0;
  for (std::size_t t = 0; t < nbits_all; ++t, ++index) {
    index = next_present(state_cube, index);
    // The word is closed only when another digit arrives, so a digit count that exactly fills the
    // last word does not open an empty one.
    if (digits_in[j] == RV_CODEGEN_SEGMENT) {
      ++j;
      if (syntax == RV_SYNTAX_LLVM_IR)
        std::fprintf(file, "store %s 1, %s* %%base      ; <next segment>\n", w, w);
      else
        e.restart_weight("segment");
    }
    if (syntax == RV_SYNTAX_LLVM_IR) {
      // One digit takes seven registers, k to k + 6: weight, state, digit, product, element
      // address, old word and sum. The old word is loaded and added to, so the states array must
      // start at zero.
      const int k = e.reg_;
      std::fprintf(file, "  %%%d = load %s, %s* %%base   %s; base\n", k, w, w, blank(k < 10));
      std::fprintf(file, "  %%%d = load %s, %s* %%state  %s; state\n", k + 1, w, w, blank(k < 9));
      std::fprintf(file, "  %%%d = srem %s %%%d, %ld        %s%s; state %% %ldL (= srem)\n", k + 2,
                   w, k + 1, static_cast<long>(base), blank(k < 8), blank(k < 9),
                   static_cast<long>(base));
      std::fprintf(file, "  %%%d = mul %s %%%d, %%%d       %s%s%s; srem * base (= mul)\n", k + 3, w,
                   k + 2, k, blank(k < 7), blank(k < 8), blank(k < 9));
      // An LLVM comment ends with its line, so the instruction can continue with its operands on
      // the next one.
      std::fprintf(file, "  %%%d = getelementptr inbounds %s; &states[%d]\n", k + 4, blank(k < 6),
                   j);
      std::fprintf(file, "        [%zu x %s], [%zu x %s]* %%states, i32 0, i32 %d\n", width, w,
                   width, w, j);
      std::fprintf(file, "  %%%d = load %s, %s* %%%d     %s%s; states[%d]\n", k + 5, w, w, k + 4,
                   blank(k < 5), blank(k < 6), j);
      std::fprintf(file, "  %%%d = add %s %%%d, %%%d       %s%s%s; states[%d] + mul (= add)\n",
                   k + 6, w, k + 5, k + 3, blank(k < 4), blank(k < 5), blank(k < 7), j);
      std::fprintf(file, "  store %s %%%d, %s* %%%d      %s%s; states[%d] := add\n", w, k + 6, w,
                   k + 4, blank(k < 4), blank(k < 6), j);
      // Must be set before consume and advance run, since they number their registers from reg_.
      e.reg_ = k + 7;
    } else {
      e.add_digit("states", "S", j, digits_in[j]);
    }
    ++digits_in[j];
    // Nothing reads the state or the weight after the last digit, so no step is written for them.
    if (t + 1 == nbits_all) break;
    e.consume();
    // After a full word the weight restarts at 1 with the next digit, so advancing it would be
    // wasted; the state must still lose its digit.
    if (digits_in[j] != RV_CODEGEN_SEGMENT) e.advance();
  }
  if (syntax == RV_SYNTAX_PROLOG) {
    // Calls the predicate with the final partial sum of each word: a word that took two digits is
    // passed as S0_2.
    std::fprintf(file, "    %s([S0_%d", predicate, digits_in[0]);
    for (int s = 1; s <= j; ++s)
      std::fprintf(file, ", S%zu_%d", static_cast<std::size_t>(s), digits_in[s]);
    std::fprintf(file, "], R, L, V, NL).\n\n");
    return e.v_ + 1;
  }
  return syntax == RV_SYNTAX_LLVM_IR ? e.reg_ : n;
}

// Walks the state variables in cube order and copies only the observed digits, packed without
// gaps. In base 2 with three variables, the middle one unobserved, state 5 adds 1 * 1, skips a 0,
// then adds 1 * 2, giving input 3. Every observed variable must also be in the state cube, or the
// walk passes the end of the cubes before the count is reached.
int RV_generate_input_filters(RV_monitor_ptr /*monitor*/, FILE* file, const char* /*unused*/,
                              int syntax, const char* state_cube, std::size_t nbits_all,
                              const char* obs_cube, std::size_t nbits_obs, int base, int n) {
  Emitter e(file, syntax, base, n);
  syntax = e.syntax_;
  const char* w = e.w_;
  const std::size_t width_all = RV_codegen_width(nbits_all);
  const std::size_t width_obs = RV_codegen_width(nbits_obs);
  // Copies states[s] into the %state slot, from which the digit steps read, and advances the
  // register count by the two it used.
  auto load_state_word = [&](int s) {
    const int r = e.reg_;
    std::fprintf(file,
                 "  %%%d = getelementptr inbounds [%zu x %s], [%zu x %s]* %%states, i32 0, "
                 "i32 %d\n",
                 r, width_all, w, width_all, w, s);
    std::fprintf(file, "  %%%d = load %s, %s* %%%d\n", r + 1, w, w, r);
    std::fprintf(file, "  store %s %%%d, %s* %%state\n", w, r + 1, w);
    e.reg_ = r + 2;
  };
  switch (syntax) {
  case RV_SYNTAX_C_FAMILY:
    e.pad();
    std::fprintf(file, "long state = states[0], base = 1L;\n");
    break;
  case RV_SYNTAX_PROLOG:
    std::fprintf(file, "    B%d is 1,\n", 0);
    std::fprintf(file, "    V%d is S0,\n", n);
    break;
  case RV_SYNTAX_LLVM_IR:
    load_state_word(0);
    std::fprintf(file, "  store %s 1, %s* %%base\n", w, w);
    break;
  // Lisp gets no opening line, so state must already hold the first word and base must be 1.
  default:
    break;
  }
  std::vector<int> inputs_in(width_obs == 0 ? 1 : width_obs, 0);
  // State and input words fill at different rates, because unobserved digits use up state words
  // only; hence separate counters for each side.
  int s = 0, consumed = 0; // state word and its digits taken
  int j = 0;               // input word
  std::size_t copied = 0;
  for (std::size_t index = 0; copied < nbits_obs; ++index) {
    index = next_present(state_cube, index);
    if (consumed == RV_CODEGEN_SEGMENT) {
      ++s;
      consumed = 0;
      switch (syntax) {
      case RV_SYNTAX_C_FAMILY:
        e.pad();
        std::fprintf(file, "state = states[%d]; /* next state segment */\n", s);
        break;
      case RV_SYNTAX_LISP:
        e.pad();
        std::fprintf(file, "(setq state (elt states %d)) ; next state segment\n", s);
        break;
      case RV_SYNTAX_PROLOG:
        std::fprintf(file, "    V%d is S%d, %% next segment\n", e.v_ + 1, s);
        ++e.v_;
        break;
      case RV_SYNTAX_LLVM_IR:
        load_state_word(s);
        break;
      }
    }
    // At least one more digit is still to be copied here, so the word opened is sure to receive
    // one.
    if (inputs_in[j] == RV_CODEGEN_SEGMENT) {
      ++j;
      if (syntax == RV_SYNTAX_LLVM_IR)
        std::fprintf(file, "  store %s 1, %s* %%base\n", w, w);
      else if (syntax == RV_SYNTAX_PROLOG) {
        ++e.b_;
        std::fprintf(file, "%*s    B%d is 1, %% next input segment\n", n, "", e.b_);
      } else
        e.restart_weight("input segment");
    }
    ++consumed;
    if (obs_cube[index] == kAbsent) {
      // An unobserved digit is dropped from the state while the weight stays, which keeps the
      // input digits adjacent. At the end of a state word even that is needless, as the next word
      // replaces the state.
      if (consumed != RV_CODEGEN_SEGMENT) e.consume();
      continue;
    }
    if (syntax == RV_SYNTAX_LLVM_IR) {
      const int f = e.reg_;
      std::fprintf(file, "  %%%d = load %s, %s* %%base   ; base\n", f, w, w);
      std::fprintf(file, "  %%%d = load %s, %s* %%state  ; state\n", f + 1, w, w);
      std::fprintf(file, "  %%%d = srem %s %%%d, %ld        ; state %% %ldL (= srem)\n", f + 2, w,
                   f + 1, static_cast<long>(base), static_cast<long>(base));
      std::fprintf(file, "  %%%d = mul %s %%%d, %%%d       ; srem * base (= mul)\n", f + 3, w,
                   f + 2, f);
      std::fprintf(file, "  %%%d = getelementptr inbounds ; &inputs[%d]\n", f + 4, j);
      std::fprintf(file, "        [%zu x %s], [%zu x %s]* %%inputs, i32 0, i32 %d\n", width_obs, w,
                   width_obs, w, j);
      std::fprintf(file, "  %%%d = load %s, %s* %%%d     ; inputs[%d]\n", f + 5, w, w, f + 4, j);
      std::fprintf(file, "  %%%d = add %s %%%d, %%%d       ; inputs[%d] + mul (= add)\n", f + 6, w,
                   f + 5, f + 3, j);
      std::fprintf(file, "  store %s %%%d, %s* %%%d      ; inputs[%d] := add\n", w, f + 6, w, f + 4,
                   j);
      e.reg_ = f + 7;
    } else {
      e.add_digit("inputs", "I", j, inputs_in[j]);
    }
    ++inputs_in[j];
    ++copied;
    // Variables after the last observed one get no code at all.
    if (copied == nbits_obs) break;
    if (consumed == RV_CODEGEN_SEGMENT) {
      // The state word is used up and will be reloaded, so only the weight may need a step, and
      // not even that when the input word is full too.
      if (inputs_in[j] != RV_CODEGEN_SEGMENT) e.advance();
    } else {
      e.consume_and_advance();
    }
  }
  if (syntax == RV_SYNTAX_PROLOG) {
    // Binds each input word to its last partial sum under the plain name I0, I1 and so on. The
    // closing comma leaves the clause body open for further goals.
    std::fprintf(file, "    I0 is I0_%d", inputs_in[0]);
    for (int w = 1; w <= j; ++w)
      std::fprintf(file, ",\n    I%zu is I%zu_%d", static_cast<std::size_t>(w),
                   static_cast<std::size_t>(w), inputs_in[w]);
    std::fprintf(file, ",\n");
    return e.v_ + 1;
  }
  return syntax == RV_SYNTAX_LLVM_IR ? e.reg_ : n;
}
