// The packing code written into generated monitors: the C-family code is
// compiled and run, the LLVM IR is run by the interpreter, both against the
// reference packing on random states; the Lisp and Prolog texts of a small
// state are compared whole.
#include "codegen_support.h"

#include "wardex-lite/core/codegen/codegen.h"

#include <gtest/gtest.h>

#include <functional>
#include <random>
#include <sstream>

namespace {

using codegen_test::pack;
using codegen_test::run;
using codegen_test::ScratchDir;
using codegen_test::words_text;

// Checks generated code that splits one large state number into words of 30 digits and then
// filters those words down to the observable digits. For the C family and LLVM IR the emitted text
// is wrapped in a small program and run on random states, and what it prints is compared with the
// plain packing done by pack(). For Lisp and Prolog selected stretches of the text are compared.
// The state and observable cubes come from a Layout by way of Cubes, and emit() collects what a
// generator writes to its FILE.
constexpr char kAbsent = 2;

// A cube array whose present indexes are the given ones (a cube array has
// one byte per BDD index; the value of a present variable does not matter).
std::string cube(std::size_t size, const std::vector<std::size_t>& present) {
  // Indexes that are not listed keep the absent mark; the listed ones get 1.
  std::string c(size, kAbsent);
  for (std::size_t i : present)
    c[i] = 1;
  return c;
}

// Runs a generator on a stream in memory and returns the text it wrote.
std::string emit(const std::function<void(FILE*)>& body) {
  char* buf = nullptr;
  std::size_t len = 0;
  FILE* f = open_memstream(&buf, &len);
  body(f);
  // The buffer and its length are settled only once the stream is flushed or closed, so the close
  // must come before the copy. The buffer then belongs to the caller, hence the free.
  std::fclose(f);
  std::string s(buf, len);
  std::free(buf);
  return s;
}

struct Layout {
  const char* name;
  // The number of values a digit can take, and so the factor between the weights of neighbouring
  // digits.
  int base;
  std::size_t nbits_all;
  std::vector<bool> observable; // per variable of the state order
};

// Variables at every other BDD index; observables as the layout says.
struct Cubes {
  // Variable k sits at BDD index 2k + 1 and the even indexes stay absent, so a generator that
  // confuses an index with a position gives wrong output. With three variables the present indexes
  // are 1, 3 and 5 in an array of 8.
  explicit Cubes(const Layout& l) {
    std::vector<std::size_t> all, obs;
    for (std::size_t k = 0; k < l.nbits_all; ++k) {
      all.push_back(2 * k + 1);
      if (l.observable[k]) obs.push_back(2 * k + 1);
    }
    state = cube(2 * l.nbits_all + 2, all);
    observable = cube(2 * l.nbits_all + 2, obs);
    nbits_obs = obs.size();
  }
  // The generators get pointers into these strings, so the object must outlive the calls.
  std::string state, observable;
  std::size_t nbits_obs;
};

// Evaluates the predicate for each position from 0 to n - 1, to write down which variables are
// observable.
std::vector<bool> every(std::size_t n, const std::function<bool(std::size_t)>& p) {
  std::vector<bool> v(n);
  for (std::size_t k = 0; k < n; ++k)
    v[k] = p(k);
  return v;
}

TEST(PackingEmitters, CFamilyCodeSplitsAndFiltersAsTheTablesPack) {
  // The sizes make the state cross word borders: 62 digits fill words of 30, 30 and 2, and 39
  // digits fill 30 and 9. Hiding digits 29 and 30 removes the last digit of one word and the first
  // of the next, where the filter must change input words without losing its place. The states
  // still fit a 64-bit long: 2^62 and 3^39, about 4.05e18, lie below 2^63.
  const std::vector<Layout> layouts = {
      {"all observable, base 2", 2, 62, every(62, [](std::size_t) { return true; })},
      {"every third hidden, base 2", 2, 62, every(62, [](std::size_t k) { return k % 3 != 1; })},
      {"hidden at word ends, base 3", 3, 39,
       every(39, [](std::size_t k) { return k != 29 && k != 30; })},
      {"one variable, base 3", 3, 1, {true}},
      {"all observable, base 3", 3, 39, every(39, [](std::size_t) { return true; })},
  };
  // The fixed seed gives the same states on every run.
  std::mt19937 rng(7);
  for (const Layout& l : layouts) {
    SCOPED_TRACE(l.name);
    const Cubes c(l);
    // The numbers of words before and after filtering; they size the arrays in the program and
    // must agree with the number of words that pack() returns.
    const std::size_t wall = RV_codegen_width(l.nbits_all), wobs = RV_codegen_width(c.nbits_obs);
    const std::string split = emit([&](FILE* f) {
      // For the C family the last argument is the indentation of the emitted lines, and the same
      // value is returned.
      EXPECT_EQ(2, RV_generate_input_supports(nullptr, f, "p", RV_SYNTAX_C_FAMILY, c.state.data(),
                                              l.nbits_all, l.base, 2));
    });
    const std::string filter = emit([&](FILE* f) {
      EXPECT_EQ(2, RV_generate_input_filters(nullptr, f, nullptr, RV_SYNTAX_C_FAMILY,
                                             c.state.data(), l.nbits_all, c.observable.data(),
                                             c.nbits_obs, l.base, 2));
    });
    std::ostringstream src;
    // The split code expects state and base to be declared around it, while the filter code
    // declares its own. The arrays in main are not cleared between states, so the first digit of a
    // word has to assign and the later ones add.
    src << "#include <stdio.h>\n"
        << "static void split(long state, long *states) {\n  long base = 1L;\n"
        << split << "}\n"
        << "static void filter(long *states, long *inputs) {\n"
        << filter << "}\n"
        << "int main(void) {\n  long state, states[" << wall << "], inputs[" << wobs << "];\n"
        << "  while (scanf(\"%ld\", &state) == 1) {\n"
        << "    split(state, states);\n"
        << "    for (int i = 0; i < " << wall << "; ++i) printf(\"%ld \", states[i]);\n"
        << "    printf(\"\\n\");\n"
        << "    filter(states, inputs);\n"
        << "    for (int i = 0; i < " << wobs << "; ++i) printf(\"%ld \", inputs[i]);\n"
        << "    printf(\"\\n\");\n  }\n  return 0;\n}\n";
    std::string input, expected;
    for (int round = 0; round < 40; ++round) {
      std::vector<int> digits(l.nbits_all), obs_digits;
      long long state = 0, weight = 1;
      for (std::size_t k = 0; k < l.nbits_all; ++k) {
        // The generator is drawn from in round 0 as well, although its digits are then replaced by
        // the largest ones, base - 1.
        digits[k] = static_cast<int>(rng() % l.base);
        if (round == 0) digits[k] = l.base - 1; // the largest state
        state += digits[k] * weight;
        weight *= l.base;
        // Hidden digits are left out and the rest move together, so an observable digit can land
        // in a lower position, or an earlier word, than it had in the state.
        if (l.observable[k]) obs_digits.push_back(digits[k]);
      }
      input += std::to_string(state) + "\n";
      // Two lines per state, the split words and then the filtered ones, in the order in which the
      // program prints them.
      expected += words_text(pack(digits, l.base)) + words_text(pack(obs_digits, l.base));
    }
    // Declared inside the loop, so each layout gets a folder of its own that is removed once its
    // comparison is done.
    ScratchDir dir;
    dir.write("p.c", src.str());
    dir.write("in", input);
    EXPECT_EQ(run("cc -std=c11 -Wall -Werror -o " + dir.file("p") + " " + dir.file("p.c") +
                  " 2>&1 && " + dir.file("p") + " < " + dir.file("in")),
              expected)
        << src.str();
  }
}

TEST(PackingEmitters, FilterWeightsCountOnlyObservableDigits) {
  // a hidden variable between two observable ones
  const Layout l = {"", 2, 3, {true, false, true}};
  const Cubes c(l);
  // A hidden digit moves the state on but leaves the weight alone. With all three digits 1 the
  // state is 7: the first digit adds 1 * 1 and leaves state 3 and base 2, the hidden one leaves
  // state 1, and the last adds 1 * 2. The result 3 is the packing of the two observable digits.
  EXPECT_EQ(emit([&](FILE* f) {
              RV_generate_input_filters(nullptr, f, nullptr, RV_SYNTAX_C_FAMILY, c.state.data(), 3,
                                        c.observable.data(), 2, 2, 2);
            }),
            "  long state = states[0], base = 1L;\n"
            "  inputs[0] = (state % 2L) * base;\n"
            "  state >>= 1; base <<= 1;\n"
            "  state >>= 1;\n"
            "  inputs[0] += (state % 2L) * base;\n");
  // a single variable: one digit line and nothing else
  const Layout one = {"", 3, 1, {true}};
  const Cubes c1(one);
  // No step to a next digit follows, since there is none, and the indentation of 4 is the last
  // argument.
  EXPECT_EQ(emit([&](FILE* f) {
              RV_generate_input_supports(nullptr, f, "p", RV_SYNTAX_C_FAMILY, c1.state.data(), 1, 3,
                                         4);
            }),
            "    states[0] = (state % 3L) * base;\n");
}

// The LLVM IR code runs in a function of its own, whose locals %state and
// %base hold the state and the weight; registers start where it is told.
TEST(PackingEmitters, LlvmIrCodeRunsAsTheTablesPack) {
  // Of the 34 variables every fourth is hidden, eight in all, so two state words are filtered into
  // a single input word of 26 digits.
  const Layout l = {"", 2, 34, every(34, [](std::size_t k) { return k % 4 != 2; })};
  const Cubes c(l);
  const std::size_t wall = RV_codegen_width(l.nbits_all), wobs = RV_codegen_width(c.nbits_obs);
  int next_split = 0, next_filter = 0;
  const std::string split = emit([&](FILE* f) {
    // In LLVM IR the last argument is the first free register number, and the next free one is
    // returned. The expected 368 is made up of 34 digits at 7 registers, 33 steps of the state at
    // 2, and 32 steps of the weight at 2. There is one weight step fewer because the weight starts
    // again at 1 where the second word begins.
    next_split = RV_generate_input_supports(nullptr, f, "p", RV_SYNTAX_LLVM_IR, c.state.data(),
                                            l.nbits_all, l.base, 0);
  });
  const std::string filter = emit([&](FILE* f) {
    next_filter =
        RV_generate_input_filters(nullptr, f, nullptr, RV_SYNTAX_LLVM_IR, c.state.data(),
                                  l.nbits_all, c.observable.data(), c.nbits_obs, l.base, 0);
  });
  const std::string W = std::to_string(wall), I = std::to_string(wobs);
  std::ostringstream ir;
  // The emitted code uses plain numbers for its registers, counting from 0. The entry blocks and
  // parameters therefore carry names, as unnamed ones would take numbers from the same sequence.
  // split stores the state and the weight 1 before its emitted code, while filter merely provides
  // the two locals. The loop in show tests its bound after printing, so it needs at least one
  // word.
  ir << "declare i32 @printf(i8*, ...)\n"
     << "@fmt = private constant [4 x i8] c\"%d \\00\"\n"
     << "@nl = private constant [2 x i8] c\"\\0A\\00\"\n"
     << "define void @split(i32 %s, [" << W << " x i32]* %states) {\nentry:\n"
     << "  %state = alloca i32\n  %base = alloca i32\n"
     << "  store i32 %s, i32* %state\n  store i32 1, i32* %base\n"
     << split << "  ret void\n}\n"
     << "define void @filter([" << W << " x i32]* %states, [" << I << " x i32]* %inputs) {\n"
     << "entry:\n  %state = alloca i32\n  %base = alloca i32\n"
     << filter << "  ret void\n}\n"
     << "define void @show(i32* %p, i32 %n) {\nentry:\n  br label %loop\nloop:\n"
     << "  %i = phi i32 [0, %entry], [%j, %loop]\n"
     << "  %q = getelementptr i32, i32* %p, i32 %i\n  %v = load i32, i32* %q\n"
     << "  %f = getelementptr [4 x i8], [4 x i8]* @fmt, i32 0, i32 0\n"
     << "  call i32 (i8*, ...) @printf(i8* %f, i32 %v)\n"
     << "  %j = add i32 %i, 1\n  %c = icmp slt i32 %j, %n\n  br i1 %c, label %loop, label %done\n"
     << "done:\n  %g = getelementptr [2 x i8], [2 x i8]* @nl, i32 0, i32 0\n"
     << "  call i32 (i8*, ...) @printf(i8* %g)\n  ret void\n}\n"
     << "define i32 @main() {\nentry:\n"
     << "  %states = alloca [" << W << " x i32]\n  %inputs = alloca [" << I << " x i32]\n";
  std::string expected;
  std::mt19937 rng(3);
  // Each round adds its calls to the one main function. A register name can be defined just once
  // in a function, so %s and %i carry the round number.
  for (int round = 0; round < 6; ++round) {
    // every state word starts at 0: the emitted code adds into it
    const std::string r = std::to_string(round);
    std::vector<int> digits(l.nbits_all), obs_digits;
    int state = 0;
    for (std::size_t k = 0; k < l.nbits_all; ++k) {
      // Digits 31 to 33 stay 0, so the second word, which begins at digit 30, varies in that digit
      // alone.
      digits[k] = k < 31 ? static_cast<int>(rng() % 2) : 0; // what an i32 state holds
      state |= digits[k] << k;
      if (l.observable[k]) obs_digits.push_back(digits[k]);
    }
    // The IR adds into its words from the first digit on, so both arrays are cleared before every
    // round; without this a round would add to the sums of the one before.
    ir << "  store [" << W << " x i32] zeroinitializer, [" << W << " x i32]* %states\n"
       << "  store [" << I << " x i32] zeroinitializer, [" << I << " x i32]* %inputs\n"
       << "  call void @split(i32 " << state << ", [" << W << " x i32]* %states)\n"
       << "  %s" << r << " = getelementptr [" << W << " x i32], [" << W
       << " x i32]* %states, i32 0, i32 0\n"
       << "  call void @show(i32* %s" << r << ", i32 " << W << ")\n"
       << "  call void @filter([" << W << " x i32]* %states, [" << I << " x i32]* %inputs)\n"
       << "  %i" << r << " = getelementptr [" << I << " x i32], [" << I
       << " x i32]* %inputs, i32 0, i32 0\n"
       << "  call void @show(i32* %i" << r << ", i32 " << I << ")\n";
    expected += words_text(pack(digits, 2)) + words_text(pack(obs_digits, 2));
  }
  ir << "  ret i32 0\n}\n";
  ScratchDir dir;
  dir.write("p.ll", ir.str());
  // The interpreter's error messages go into the same output, so IR that is rejected shows up in
  // the comparison.
  EXPECT_EQ(run("lli " + dir.file("p.ll") + " 2>&1"), expected) << ir.str();
  // registers continue without gaps: the next free one is returned
  EXPECT_EQ(34 * 7 + 33 * 2 + 32 * 2, next_split); // no weight step after a 30th digit
  EXPECT_GT(next_filter, 0);
}

TEST(PackingEmitters, LispAndPrologTexts) {
  // 31 variables: the 31st starts segment 1
  const Layout l = {"", 3, 31, every(31, [](std::size_t k) { return k != 1; })};
  const Cubes c(l);
  const std::string lisp = emit([&](FILE* f) {
    EXPECT_EQ(
        4, RV_generate_input_supports(nullptr, f, "p", RV_SYNTAX_LISP, c.state.data(), 31, 3, 4));
  });
  // Finding the text at position 0 makes it the beginning of the output. incf adds to the array
  // element, so the Lisp code relies on the words being 0 beforehand.
  EXPECT_EQ(0u, lisp.find("    (incf (svref states 0) (* base (mod state 3)))\n"
                          "    (setq state (floor state 3))\n"
                          "    (setq base (* base 3))\n"
                          "    (incf"))
      << lisp;
  // At the border between words the weight is set back to 1 where it would otherwise be multiplied
  // by 3, and the index moves from 0 to 1, while the state is divided as usual.
  EXPECT_NE(lisp.find("    (setq state (floor state 3))\n"
                      "    (setq base 1) ; next segment\n"
                      "    (incf (svref states 1) (* base (mod state 3)))\n"),
            std::string::npos)
      << lisp;
  const std::string prolog = emit([&](FILE* f) {
    // For Prolog the call returns 31 here, the number of variables handled, where the call for
    // Lisp returned its indentation.
    EXPECT_EQ(31, RV_generate_input_supports(nullptr, f, "step", RV_SYNTAX_PROLOG, c.state.data(),
                                             31, 3, 0));
  });
  // A Prolog variable is bound once, so every step introduces a new name: V for the remaining
  // state, B for the weight and S for the partial sum of a word.
  EXPECT_EQ(0u, prolog.find("    B0 is 1,\n"
                            "    V0 is S,\n"
                            "    S0_1 is (V0 mod 3) * B0,\n"
                            "    V1 is (V0 // 3),\n"
                            "    B1 is (B0 * 3),\n"))
      << prolog;
  // The last partial sum of each word, S0_30 and S1_1, is its final value, and these are what the
  // closing call passes on in a list.
  EXPECT_NE(prolog.find("    S0_30 is S0_29 + (V29 mod 3) * B29,\n"
                        "    V30 is (V29 // 3),\n"
                        "    B30 is 1, % next segment\n"
                        "    S1_1 is (V30 mod 3) * B30,\n"
                        "    step([S0_30, S1_1], R, L, V, NL).\n\n"),
            std::string::npos)
      << prolog;
  const std::string pfilter = emit([&](FILE* f) {
    RV_generate_input_filters(nullptr, f, nullptr, RV_SYNTAX_PROLOG, c.state.data(), 31,
                              c.observable.data(), 30, 3, 0);
  });
  // Variable 1 is hidden: V goes on from V1 to V2, but no new weight is made, so the digit taken
  // from V2 is multiplied by B1. The numbers of V and B drift apart from here on.
  EXPECT_NE(pfilter.find("    I0_1 is (V0 mod 3) * B0,\n"
                         "    V1 is (V0 // 3),\n"
                         "    B1 is (B0 * 3),\n"
                         "    V2 is (V1 // 3),\n"
                         "    I0_2 is I0_1 + (V2 mod 3) * B1,\n"),
            std::string::npos)
      << pfilter;
  // The last 17 characters are exactly this line with its line break. It binds the plain name I0
  // to the sum reached after all 30 observable digits.
  EXPECT_EQ(pfilter.substr(pfilter.size() - 17), "    I0 is I0_30,\n") << pfilter;
}

} // namespace
