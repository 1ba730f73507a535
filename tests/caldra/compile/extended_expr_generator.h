// Generated expressions of the extended language over the variables x, y
// (real), i, j (integer), b, c (boolean) and the functions f : real -> real,
// g : real * integer -> integer, h : integer -> boolean, and their round
// trip: printed with the formula printer and the indenting one, read back
// and flattened, each gives the same normalised node and the same type.
#pragma once

#include "caldra_env_fixture.h"

#include "tessel/core/compile/symb_table/SymbType.h"
#include "tessel/core/node/normalizers/MasterNormalizer.h"

#include <random>
#include <string>
#include <vector>

// The declarations the generated expressions use.
#define EXTENDED_EXPR_MODEL                                                                        \
  "MODULE main\n"                                                                                  \
  "VAR x : real; y : real; i : integer; j : integer; c : boolean; b : boolean;\n"                  \
  "FUN f : real -> real; g : real * integer -> integer; h : integer -> boolean;\n"

// Random expressions of the extended kinds nested inside the framework's
// operators, as text: each kind has leaves and forms whose holes %r, %i and
// %b take a real, an integer and a boolean expression.
class Generator {
public:
  // With `transcendental`, the transcendental functions and pi too.
  Generator(unsigned seed, bool transcendental) : rng_(seed), transcendental_(transcendental) {}
  std::string make(char kind, int depth) {
    const Grammar& g = kind == 'r'   ? (transcendental_ ? kRealTranscendental : kReal)
                       : kind == 'i' ? (transcendental_ ? kIntegerTranscendental : kInteger)
                                     : kBoolean;
    if (depth == 0 || roll(6) == 0) return g.leaves[roll(static_cast<int>(g.leaves.size()))];
    const std::string form = g.forms[roll(static_cast<int>(g.forms.size()))];
    std::string out;
    for (std::size_t k = 0; k < form.size(); ++k) {
      if (form[k] == '%' && k + 1 < form.size()) {
        out += make(form[++k], depth - 1);
      } else {
        out += form[k];
      }
    }
    return out;
  }

private:
  struct Grammar {
    std::vector<std::string> leaves, forms;
  };
  inline static const Grammar kReal{
      {"x", "y", "1.5", "2.25"}, {"f(%r)", "(%r + %r)", "(%r @F~ %b)", "(%r @O~ %b)", "(%i * %r)"}};
  inline static const Grammar kRealTranscendental{{"x", "y", "1.5", "pi"},
                                                  {"f(%r)", "(%r + %r)", "(%r @F~ %b)", "sin(%r)",
                                                   "cos(%i)", "pow(%r, 2)", "sqrt(%r)", "exp(%r)",
                                                   "atan(%r)"}};
  inline static const Grammar kIntegerTranscendental{
      {"i", "j", "3"}, {"floor(%r)", "g(%r, %i)", "(%i - %i)", "pow(%i, 3)", "floor(ln(%r))"}};
  inline static const Grammar kInteger{{"i", "j", "3"},
                                       {"floor(%r)", "g(%r, %i)", "(%i - %i)", "(%i @F~ %b)"}};
  inline static const Grammar kBoolean{
      {"c", "b", "TRUE"},
      {"(%r < %r)", "h(%i)", "(%b & %b)", "(%i = %i)", "(%b @O~ %b)", "!%b", "(%b -> %b)"}};
  int roll(int n) { return std::uniform_int_distribution<int>(0, n - 1)(rng_); }
  std::mt19937 rng_;
  bool transcendental_;
};

inline void round_trip(CaldraEnvTest& t, unsigned seed, bool transcendental) {
  Generator gen(seed, transcendental);
  MasterNormalizer_ptr norm = TesselEnv_normalizer(t.env);
  for (int n = 0; n < 200; ++n) {
    const std::string text = n % 3 == 0   ? gen.make('b', 4)
                             : n % 3 == 1 ? "(" + gen.make('r', 4) + " > 0.5)"
                                          : "(" + gen.make('i', 4) + " = 1)";
    node_ptr e = MasterNormalizer_normalize_node(norm, t.flat(text));
    ASSERT_NE(e, Nil) << text;
    SymbType_ptr type = TypeChecker_get_expression_type(t.tc(), e, Nil);
    ASSERT_TRUE(type != nullptr && SymbType_is_boolean(type)) << text << "\n" << t.printed();
    for (MasterPrinter_ptr printer :
         {TesselEnv_wff_printer(t.env), TesselEnv_iwff_printer(t.env)}) {
      const std::string printed_text = t.print(printer, e);
      node_ptr again = MasterNormalizer_normalize_node(norm, t.flat(printed_text));
      EXPECT_EQ(again, e) << text << "\nprinted: " << printed_text;
      EXPECT_EQ(TypeChecker_get_expression_type(t.tc(), again, Nil), type) << printed_text;
    }
  }
}
