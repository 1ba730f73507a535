// SERE rewriting: the documented rewrites and trace tags, the Boolean
// constructors, the expansion of counted stars, and an oracle over random
// SEREs: the sets of words up to length 6 of the input, of the result of
// every single pass and of the final result are equal.
#include "tessel/psl/psl_fixture.h"

#include "caldra/core/sugar/sugarNormalize.h"
#include "caldra/core/sugar/sugarTessel.h"
#include "psl_letters.h"
#include "tessel/core/opt/opt.h"
#include "tessel/core/parser/psl/PslNode.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <set>
#include <string>
#include <unistd.h>
#include <unordered_map>
#include <vector>

namespace {

// The bound keeps every Lang finite, so a difference that shows in words of seven or more letters
// alone goes unseen. With three propositions the six-letter words already take 8^6 = 262144 bits.
constexpr int kMaxWord = 6;

// The words of a SERE up to kMaxWord letters, by length: bit w of lang[k]
// is the word of k letters whose letter i (a valuation of the propositions)
// is digit i, most significant first, in base 2^props.
class Words {
public:
  using Bits = std::vector<std::uint64_t>;
  using Lang = std::array<Bits, kMaxWord + 1>;

  // size_[k] is base_^k, the number of words of k letters: with two propositions the sizes run 1,
  // 4, 16, up to 4096.
  explicit Words(int props) : base_(1u << props) {
    size_[0] = 1;
    for (int k = 1; k <= kMaxWord; ++k)
      size_[k] = size_[k - 1] * base_;
  }

  // Lengths are rounded up to whole 64-bit blocks. Bits past size_[k] must stay zero, since two
  // Langs are compared block by block with ==.
  Lang empty() const {
    Lang l;
    for (int k = 0; k <= kMaxWord; ++k)
      l[k].assign((size_[k] + 63) / 64, 0);
    return l;
  }
  static bool get(const Bits& b, std::size_t i) { return ((b[i / 64] >> (i % 64)) & 1u) != 0; }
  static void set(Bits& b, std::size_t i) { b[i / 64] |= std::uint64_t{1} << (i % 64); }

  // The one-letter words on which the propositional expression holds.
  Lang letter(node_ptr e) const {
    Lang l = empty();
    for (unsigned x = 0; x < base_; ++x)
      if (holds(e, x)) set(l[1], x);
    return l;
  }
  Lang epsilon() const {
    Lang l = empty();
    set(l[0], 0);
    return l;
  }
  Lang unite(const Lang& a, const Lang& b) const {
    Lang l = a;
    for (int k = 0; k <= kMaxWord; ++k)
      for (std::size_t i = 0; i < l[k].size(); ++i)
        l[k][i] |= b[k][i];
    return l;
  }
  Lang intersect(const Lang& a, const Lang& b) const {
    Lang l = a;
    for (int k = 0; k <= kMaxWord; ++k)
      for (std::size_t i = 0; i < l[k].size(); ++i)
        l[k][i] &= b[k][i];
    return l;
  }
  // Words u.v (fuse: u.x and x.v share the letter x).
  Lang concat(const Lang& a, const Lang& b, bool fuse) const {
    // In the plain case u.v has index u * size_[j] + v, so for a fixed u its continuations form
    // one block that copy takes at once. Fusion starts both lengths at 1, as the empty word has no
    // letter to share.
    Lang l = empty();
    for (int i = fuse ? 1 : 0; i <= kMaxWord; ++i)
      for (int j = fuse ? 1 : 0; i + j - (fuse ? 1 : 0) <= kMaxWord; ++j) {
        const int k = i + j - (fuse ? 1 : 0);
        for (std::size_t u = 0; u < size_[i]; ++u) {
          if (!get(a[i], u)) continue;
          if (!fuse) {
            copy(b[j], 0, size_[j], l[k], u * size_[j]);
          } else {
            // x is the last letter of u; the words of b that begin with x start at x * block. In
            // base 4, u = 6 (letters 1 2) and v = 11 (letters 2 3) give x = 2 and block = 4, and
            // bit 11 lands on (6 - 2) * 4 + 11 = 27, the word 1 2 3.
            const std::size_t x = u % base_, block = size_[j - 1];
            copy(b[j], x * block, block, l[k], (u - x) * block + x * block);
          }
        }
      }
    return l;
  }
  // Each round allows one more factor. Six rounds are enough: a word of at most six letters splits
  // into at most six non-empty factors, and empty factors add nothing.
  Lang star(const Lang& a) const {
    Lang s = epsilon();
    for (int i = 0; i < kMaxWord; ++i)
      s = unite(epsilon(), concat(a, s, false));
    return s;
  }
  // A large n stops after kMaxWord + 2 = 8 factors with the same result: if a lacks the empty
  // word, seven factors already exceed the bound; if it has it, the sets stop growing after six. n
  // = 0 gives the empty word.
  Lang power(const Lang& a, int n) const {
    Lang p = epsilon();
    for (int i = 0; i < n && i <= kMaxWord + 1; ++i)
      p = concat(p, a, false);
    return p;
  }
  Lang all() const {
    Lang l = empty();
    for (int k = 0; k <= kMaxWord; ++k)
      for (std::size_t w = 0; w < size_[k]; ++w)
        set(l[k], w);
    return l;
  }

  // The words of the SERE, memoised by node (nodes are shared).
  const Lang& of(node_ptr s) const {
    // The returned reference stays valid while other nodes are added, because unordered_map does
    // not move its elements; compute can hold of(car(s)) while of(cdr(s)) inserts. A call of
    // forget ends it.
    auto it = memo_.find(s);
    if (it != memo_.end()) return it->second;
    return memo_.emplace(s, compute(s)).first->second;
  }
  void forget() const { memo_.clear(); }

private:
  Lang compute(node_ptr s) const {
    if (s == Nil) return letter(Nil);
    const int op = node_get_type(s);
    if (op == PSL_SERE) return PslNode_is_trans_propositional(car(s)) ? letter(car(s)) : of(car(s));
    switch (op) {
    case PSL_SERE_CONCAT:
      return concat(of(car(s)), of(cdr(s)), false);
    case PSL_SERE_FUSION:
      return concat(of(car(s)), of(cdr(s)), true);
    case PSL_SERE_COMPOUND: {
      // The operator node sits in the car and holds both operands. For {a} & {b ; c} the default
      // branch keeps the two-letter words with a and b on the first letter and c on the second.
      const Lang a = of(car(car(s))), b = of(cdr(car(s)));
      switch (node_get_type(car(s))) {
      case OR:
        return unite(a, b);
      case PSL_AMP_AMP:
        return intersect(a, b);
      default: // one matches, the other matches a prefix
        return unite(intersect(a, concat(b, all(), false)), intersect(b, concat(a, all(), false)));
      }
    }
    case PSL_SERE_REPEATED:
      return repetition(s);
    default:
      return letter(s);
    }
  }

  // Bits are or-ed in and never cleared, because different splits i + j of one length write to the
  // same dst.
  void copy(const Bits& src, std::size_t from, std::size_t n, Bits& dst, std::size_t to) const {
    // In the calls from concat both offsets are multiples of n, so blocks of 64 or more words
    // (three letters in base 4, two in base 8) go by whole integers and shorter ones bit by bit.
    if (n % 64 == 0 && from % 64 == 0 && to % 64 == 0) {
      for (std::size_t i = 0; i < n / 64; ++i)
        dst[to / 64 + i] |= src[from / 64 + i];
      return;
    }
    for (std::size_t i = 0; i < n; ++i)
      if (get(src, from + i)) set(dst, to + i);
  }

  static bool holds(node_ptr e, unsigned x) { return sugar_test::pslHolds(e, x); }

  // A missing count is a star, and an upper bound that is no NUMBER is read as unbounded: from 2
  // upwards is two copies and then a star. If lo exceeds the upper bound, the loop does not run
  // and the set is empty.
  Lang range(const Lang& a, node_ptr count) const {
    if (count == Nil) return star(a);
    if (node_get_type(count) == NUMBER) return power(a, node_get_int(count));
    const int lo = node_get_int(car(count));
    if (node_get_type(cdr(count)) != NUMBER) return concat(power(a, lo), star(a), false);
    Lang l = empty();
    for (int k = lo; k <= node_get_int(cdr(count)); ++k)
      l = unite(l, power(a, k));
    return l;
  }

  Lang repetition(node_ptr s) const {
    const int kind = node_get_type(car(s));
    node_ptr operand = car(car(s));
    node_ptr count = cdr(s);
    const Lang x = operand == Nil ? letter(Nil) : of(operand);
    switch (kind) {
    case PSL_REPEAT_STAR:
      return range(x, count);
    case PSL_REPEAT_PLUS:
      return concat(x, star(x), false);
    default: {
      // b[->n]: n occurrences of b, each after a run of !b; b[=n]: then !b*
      Lang notB = empty();
      for (unsigned v = 0; v < base_; ++v)
        if (!get(x[1], v)) set(notB[1], v);
      const Lang occ = concat(star(notB), x, false);
      // A missing count on [->] means one occurrence and must not reach range, which would read
      // Nil as a star. b[->2] becomes !b[*] ; b ; !b[*] ; b, and b[=0] comes out as !b[*] alone.
      const Lang once = count == Nil ? occ : range(occ, count);
      return kind == PSL_REPEAT_EQ ? concat(once, star(notB), false) : once;
    }
    }
  }

  unsigned base_;
  std::size_t size_[kMaxWord + 1];
  mutable std::unordered_map<node_ptr, Lang> memo_;
};

class RandomSere;

class SereRewriteTest : public PslTest {
  friend class RandomSere;

protected:
  SereRewriteTest() {
    SugarTessel_Init(env);
    set_verbose_level(TesselEnv_options(env), 1);
    trace_ = std::tmpfile();
    StreamMgr_set_error_stream(streams, trace_);
  }
  // The error stream goes back before trace_ is closed, so that it does not point to a closed
  // file.
  ~SereRewriteTest() override {
    StreamMgr_reset_error_stream(streams);
    std::fclose(trace_);
    SugarTessel_Quit(env);
  }

  // The trace written since the last call, forgotten.
  std::string takeTrace() {
    // Buffered text has to reach the file before it is read from the start. The second rewind sets
    // the write position back to 0; without it the next trace would land at its old offset, behind
    // a run of zero bytes.
    std::fflush(trace_);
    std::rewind(trace_);
    std::string t;
    char buf[4096];
    std::size_t k;
    while ((k = std::fread(buf, 1, sizeof buf, trace_)) > 0)
      t.append(buf, k);
    std::rewind(trace_);
    EXPECT_EQ(ftruncate(fileno(trace_), 0), 0);
    return t;
  }
  // The tags of the exit lines of a trace.
  static std::set<std::string> tags(const std::string& trace) {
    std::set<std::string> out;
    const std::string lead = "-- SERE Rewrite -- ";
    for (std::size_t at = trace.find(lead); at != std::string::npos;
         at = trace.find(lead, at + 1)) {
      // From "-- SERE Rewrite -- &&5.1:Exit: {FALSE}" the set receives "&&5.1:Exit"; the 5 added
      // to end covers ":Exit". For an Enter line the next ":Exit:" lies beyond the end of the line
      // or is absent, and nothing is added.
      const std::size_t from = at + lead.size();
      const std::size_t end = trace.find(":Exit:", from);
      const std::size_t eol = trace.find('\n', from);
      if (end != std::string::npos && end < eol) out.insert(trace.substr(from, end + 5 - from));
    }
    return out;
  }

  node_ptr A(const char* name) { return atom(name); }
  node_ptr L(node_ptr e) { return br(e); }
  node_ptr L(const char* name) { return br(atom(name)); }
  // With & one side may match a prefix of the other's word; the && of AndLen wants both to match
  // the same word.
  node_ptr And(node_ptr x, node_ptr y) { return comp(x, AND, y); }
  node_ptr AndLen(node_ptr x, node_ptr y) { return comp(x, PSL_AMP_AMP, y); }
  node_ptr Alt(node_ptr x, node_ptr y) { return comp(x, OR, y); }
  node_ptr rep(int kind, node_ptr operand, node_ptr count = Nil) {
    return n(PSL_SERE_REPEATED, n(kind, operand), count);
  }

  std::FILE* trace_;
};

// Nodes are compared by pointer, so each constructor has to return the very node that n() gives
// for the simplified expression. The numbers 1 and 0 count as TRUE and FALSE.
TEST_F(SereRewriteTest, BooleanConstructorsSimplifyConstantsAndComplements) {
  node_ptr a = A("a"), b = A("b"), t = T(), f = F(), na = n(NOT, a);
  struct Case {
    node_ptr got, want;
  } cases[] = {
      {psl_make_and(nodemgr, a, a), a},
      {psl_make_and(nodemgr, a, na), f},
      {psl_make_and(nodemgr, num(1), b), b},
      {psl_make_and(nodemgr, a, num(0)), f},
      {psl_make_and(nodemgr, a, b), n(AND, a, b)},
      {psl_make_or(nodemgr, na, a), t},
      {psl_make_or(nodemgr, f, b), b},
      {psl_make_or(nodemgr, a, t), t},
      {psl_make_or(nodemgr, a, b), n(OR, a, b)},
      {psl_make_not(nodemgr, num(1)), f},
      {psl_make_not(nodemgr, na), a},
      {psl_make_not(nodemgr, b), n(NOT, b)},
      {psl_make_implies(nodemgr, a, a), t},
      {psl_make_implies(nodemgr, na, a), a},
      {psl_make_implies(nodemgr, t, b), b},
      {psl_make_implies(nodemgr, f, b), t},
      {psl_make_implies(nodemgr, na, f), a},
      {psl_make_implies(nodemgr, a, f), n(NOT, a)},
      {psl_make_implies(nodemgr, a, b), n(IMPLIES, a, b)},
  };
  for (std::size_t i = 0; i < std::size(cases); ++i)
    EXPECT_EQ(cases[i].got, cases[i].want) << "case " << i << ": " << wff(cases[i].got);
}

// Copies nest to the right and the alternatives of a range to the left: b[*1:3] is (b | b;b) |
// b;(b;b). The reversed range 2 to 1 expands to two copies, its lower bound, and a star without
// operand to copies of {TRUE}.
TEST_F(SereRewriteTest, CountedStarsUnrollAndOtherRepetitionsStay) {
  node_ptr b = L("b");
  node_ptr tStar0 = rep(PSL_REPEAT_STAR, T(), num(0));
  struct Case {
    node_ptr in, want;
  } cases[] = {
      {star(b, num(3)), cat(b, cat(b, b))},
      {star(b, range(1, 3)), Alt(Alt(b, cat(b, b)), cat(b, cat(b, b)))},
      {star(b, range(0, 1)), Alt(tStar0, b)},
      {star(b, range(2, 1)), cat(b, b)},
      {star(b, num(1)), b},
      {rep(PSL_REPEAT_STAR, Nil, num(2)), cat(L(T()), L(T()))},
      {star(b, num(0)), star(b, num(0))},
      {plus(b), plus(b)},
      {star(b, n(PSL_RANGE, num(1), n(PSL_INF))), star(b, n(PSL_RANGE, num(1), n(PSL_INF)))},
      {L(cat(star(b, num(2)), L("a"))), cat(cat(b, b), L("a"))},
  };
  for (const Case& c : cases)
    EXPECT_EQ(PSL_sere_expand_repetitions(env, c.in), c.want)
        << wff(c.in) << " gave " << wff(PSL_sere_expand_repetitions(env, c.in));
}

TEST_F(SereRewriteTest, DocumentedRewritesAndTheirTags) {
  node_ptr a = A("a"), b = A("b"), c = A("c");
  // r1 has two letters and r2 three. For {r1}[*] && {r2}[*] the common length is 6, so the
  // expected star sets 6/2 = 3 copies of r1 against 6/3 = 2 copies of r2.
  node_ptr r1 = cat(L("a"), L("b")), r2 = cat(L("c"), cat(L("a"), L("b")));
  // The tag must be among those traced, though other rules may fire too. In the &4.4 row the right
  // side can match the empty word, so {a} alone stays as an alternative to the fusion.
  struct Case {
    node_ptr in, want;
    const char* tag;
  } cases[] = {
      {AndLen(L(a), L(b)), L(n(AND, a, b)), "&&1:Exit"},
      {AndLen(L(a), L(a)), L(a), "&&1:Exit"},
      {AndLen(L(a), L(n(NOT, a))), L(F()), "&&1:Exit"},
      {AndLen(L(a), cat(L(b), L(c))), L(F()), "&&5.1:Exit"},
      {AndLen(L(a), cat(L(b), star(L(c)))), L(n(AND, a, b)), "&&5.2:Exit"},
      {AndLen(cat(L(a), L("p")), cat(L(b), L("q"))),
       cat(L(n(AND, a, b)), L(n(AND, atom("p"), atom("q")))), "&&12:Exit"},
      {AndLen(star(L(a)), star(L(b))), star(n(AND, a, b)), "&&9:Exit"},
      {AndLen(star(L(r1)), star(L(r2))), star(AndLen(cat(r1, cat(r1, r1)), cat(r2, r2))),
       "&&16:Exit"},
      {Alt(cat(L(a), L(b)), cat(L(a), L(c))), cat(L(a), Alt(L(b), L(c))), "|1.1:Exit"},
      {Alt(L(a), L(a)), L(a), "|1.2:Exit"},
      {And(L(a), cat(L(b), L(c))), cat(L(n(AND, a, b)), L(c)), "&2:Exit"},
      {And(L(a), cat(star(L(b)), star(L(c)))), Alt(L(a), fus(L(a), cat(star(b), star(c)))),
       "&4.4:Exit"},
      {And(L(a), plus(L(b))), And(L(a), plus(b)), "&17:Exit"},
  };
  for (const Case& k : cases) {
    takeTrace();
    const node_ptr got = PSL_rewrite_sere(env, k.in);
    const std::string trace = takeTrace();
    EXPECT_EQ(got, k.want) << wff(k.in) << " gave " << wff(got);
    EXPECT_EQ(tags(trace).count(k.tag), 1u) << wff(k.in) << "\n" << trace;
  }
}

TEST_F(SereRewriteTest, TraceLinesAreWholeOnTheErrorStreamAndMemoisedRewritesRepeat) {
  node_ptr in = AndLen(L("a"), cat(L("b"), L("c")));
  testing::internal::CaptureStdout();
  const node_ptr first = PSL_rewrite_sere(env, in);
  const std::string out = testing::internal::GetCapturedStdout();
  const std::string trace = takeTrace();
  EXPECT_EQ(out, "");
  EXPECT_NE(trace.find("-- SERE Rewrite -- Enter: {{a} && {{b}; {c}}}\n"), std::string::npos)
      << trace;
  EXPECT_NE(trace.find("-- SERE Rewrite -- &&5.1:Exit: {FALSE}\n"), std::string::npos) << trace;
  // No SugarTessel_Reset may come between the two calls: it would empty the memo table, and the
  // rule would be traced again.
  const node_ptr second = PSL_rewrite_sere(env, in);
  const std::string again = takeTrace();
  EXPECT_EQ(first, second);
  // the pass finds the node in the memo table: one Enter line, no rule
  EXPECT_EQ(tags(again).size(), 0u) << again;
}

TEST_F(SereRewriteTest, DeepSeresCostNoCallStack) {
  set_verbose_level(TesselEnv_options(env), 0); // the trace of a deep SERE is quadratic
  node_ptr chain = L("a");
  node_ptr alts = L("b");
  // chain nests to the right and alts to the left, 10000 levels each, so recursion along either
  // operand would go that deep.
  for (int i = 0; i < 10000; ++i) {
    chain = cat(L(i % 2 == 0 ? "b" : "c"), chain);
    alts = Alt(alts, cat(L("a"), L("b")));
  }
  EXPECT_EQ(PSL_rewrite_sere(env, chain), chain);
  takeTrace();
  EXPECT_TRUE(psl_sere_accepts_empty(star(chain)));
  EXPECT_EQ(psl_sere_compute_length(env, chain), 10001);
  EXPECT_NE(PSL_rewrite_sere(env, alts), Nil);
  takeTrace();
}

// A random SERE of PSL nodes over the first props propositions.
class RandomSere {
public:
  RandomSere(SereRewriteTest& t, unsigned seed, int props) : t_(t), seed_(seed), props_(props) {}

  // At depth 0 the pick is forced to a leaf, which ends the recursion. Each conjunction operator
  // holds two of the sixteen numbers, twice the share of a concatenation or fusion.
  node_ptr make(int depth) {
    const unsigned pick = depth <= 0 ? 0 : rnd(16);
    // Where a call has two sub() arguments, C++ leaves open which one draws its numbers first, so
    // a seed may give another SERE under another compiler.
    auto sub = [&] { return make(depth - 1); };
    switch (pick) {
    case 0:
    case 1:
      return t_.br(prop());
    case 2:
      return t_.cat(sub(), sub());
    case 3:
      return t_.fus(sub(), sub());
    case 4:
      return t_.comp(sub(), OR, sub());
    case 5:
    case 6:
      return t_.comp(sub(), AND, sub());
    case 7:
    case 8:
      return t_.comp(sub(), PSL_AMP_AMP, sub());
    case 9:
      return t_.star(sub());
    case 10:
      return t_.plus(sub());
    case 11:
      return t_.star(sub(), t_.num(static_cast<int>(rnd(4))));
    case 12: {
      // Bounds run from 0:0 to 2:4 and are never reversed. The oracle needs this: Words::range
      // makes a reversed range empty, whereas the expansion gives lo copies.
      const int lo = static_cast<int>(rnd(3));
      return t_.star(sub(), t_.range(lo, lo + static_cast<int>(rnd(3))));
    }
    case 13:
      return t_.star(t_.br(prop()));
    case 14:
      return rep(PSL_REPEAT_GOTO, rnd(3) == 0 ? Nil : t_.num(1 + static_cast<int>(rnd(3))));
    default:
      return rep(PSL_REPEAT_EQ, t_.num(static_cast<int>(rnd(3))));
    }
  }

private:
  unsigned rnd(unsigned n) {
    // A linear congruential step whose unsigned overflow wraps modulo 2^32. Its low bits repeat
    // quickly, hence the shift; n must not be 0.
    seed_ = seed_ * 1103515245u + 12345u;
    return (seed_ >> 16) % n;
  }
  node_ptr name() {
    static const char* const names[] = {"a", "b", "c"};
    return t_.atom(names[rnd(static_cast<unsigned>(props_))]);
  }
  node_ptr prop() {
    switch (rnd(7)) {
    case 0:
      return t_.T();
    case 1:
      return t_.n(NOT, name());
    case 2:
      return t_.n(AND, name(), name());
    default:
      return name();
    }
  }
  node_ptr rep(int kind, node_ptr count) {
    return t_.n(PSL_SERE_REPEATED, t_.n(kind, name()), count);
  }

  SereRewriteTest& t_;
  unsigned seed_;
  int props_;
};

TEST_F(SereRewriteTest, RewritingKeepsTheWordsOfRandomSeres) {
  // Each of these tags has to turn up at least once over the whole run; a tag that is traced but
  // not listed passes unnoticed.
  const char* const allTags[] = {
      "&&1:Exit",   "&&2:Exit",   "&&3:Exit",   "&&4:Exit",   "&&5.1:Exit", "&&5.2:Exit",
      "&&5.3:Exit", "&&5.4:Exit", "&&6.1:Exit", "&&6.2:Exit", "&&6.3:Exit", "&&6.4:Exit",
      "&&7:Exit",   "&&8:Exit",   "&&9:Exit",   "&&10:Exit",  "&&11:Exit",  "&&12:Exit",
      "&&13:Exit",  "&&14:Exit",  "&&15:Exit",  "&&16:Exit",  "&&17:Exit",  "&1:Exit",
      "&2:Exit",    "&3:Exit",    "&4.1:Exit",  "&4.2:Exit",  "&4.3:Exit",  "&4.4:Exit",
      "&5.1:Exit",  "&5.2:Exit",  "&5.3:Exit",  "&5.4:Exit",  "&6:Exit",    "&8:Exit",
      "&9:Exit",    "&10:Exit",   "&11:Exit",   "&12:Exit",   "&13:Exit",   "&14:Exit",
      "&15:Exit",   "&16:Exit",   "&17:Exit",   "|1.1:Exit",  "|1.2:Exit",  "|2:Exit"};
  // shapes that random SEREs of this size seldom take
  node_ptr a = L("a"), b = L("b"), c = L("c");
  node_ptr sb = star(b), sc = star(c), pb = plus(b);
  const std::vector<node_ptr> shapes = {AndLen(a, cat(sb, c)),
                                        AndLen(a, cat(sb, sc)),
                                        AndLen(cat(sb, c), a),
                                        AndLen(cat(sb, sc), a),
                                        AndLen(cat(star(a), b), cat(c, sb)),
                                        AndLen(cat(c, sb), cat(star(a), b)),
                                        AndLen(cat(star(a), sb), cat(sc, star(a))),
                                        And(a, cat(pb, c)),
                                        And(a, cat(pb, sc)),
                                        And(a, cat(sb, c)),
                                        And(a, cat(sb, sc)),
                                        And(cat(pb, c), a),
                                        And(cat(pb, sc), a),
                                        And(cat(sb, c), a),
                                        And(cat(sb, sc), a),
                                        And(star(cat(a, b)), star(cat(c, a))),
                                        AndLen(a, cat(b, sc))};
  std::set<std::string> seen;
  const Words words2(2), words3(3);
  const unsigned randoms = 5000;
  for (unsigned i = 0; i < randoms + shapes.size(); ++i) {
    // 500 of the 5000 random SEREs use three propositions. Their six-letter sets take 32 KB each
    // against 512 bytes with two; words3 is emptied at each turn, while words2 keeps its entries.
    const int props = i < randoms && i % 10 == 9 ? 3 : 2;
    const Words& words = props == 3 ? words3 : words2;
    words3.forget();
    RandomSere gen(*this, 7919u * i + 17u, props);
    const node_ptr in = i < randoms ? gen.make(1 + static_cast<int>(i % 3)) : shapes[i - randoms];
    const Words::Lang want = words.of(in);
    SugarTessel_Reset(env);
    node_ptr s = PSL_sere_expand_repetitions(env, in);
    ASSERT_EQ(words.of(s), want) << "expansion of " << wff(in) << " gave " << wff(s);
    // Runs until a pass leaves changed false. Apart from a failed check nothing else ends the
    // loop, so rules that undo each other would keep it going.
    for (bool changed = true; changed;) {
      changed = false;
      node_ptr next = PSL_sere_rewrite_1(env, s, &changed);
      ASSERT_EQ(words.of(next), want)
          << "pass on " << wff(s) << " gave " << wff(next) << "\nfrom " << wff(in) << "\n"
          << takeTrace();
      s = next;
    }
    SugarTessel_Reset(env);
    const node_ptr out = PSL_rewrite_sere(env, in);
    ASSERT_EQ(words.of(out), want) << wff(in) << " gave " << wff(out);
    // When nothing fails, the trace is taken here alone, so it covers the single passes as well as
    // the complete rewrite.
    for (const std::string& t : tags(takeTrace()))
      seen.insert(t);
  }
  // Coverage depends on the seeds, the weights in RandomSere::make and the shapes; a change there
  // can leave a tag unseen although the rewriting is the same.
  for (const char* t : allTags)
    EXPECT_EQ(seen.count(t), 1u) << t << " never applied";
}

} // namespace
