// How the SMT-LIB scanners take their input: what a stream has ready, at
// least as much as asked for in the middle of a long token, and long tokens
// read whole through streams that deliver a few characters at a time.
#include "qrx/api/quorix.h"
#include "qrx/smtlib/ScannerInput.h"
#include "qrx/smtlib/SmtLib1Parser.h"
#include "qrx/smtlib/SmtLib2Parser.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <istream>
#include <streambuf>
#include <string>
#include <utility>
#include <vector>

namespace {

// A text delivered chunk characters per refill; only the current chunk is
// ready.
class Trickle : public std::streambuf {
public:
  Trickle(std::string text, std::size_t chunk) : text_(std::move(text)), chunk_(chunk) {}

protected:
  int_type underflow() override {
    if (pos_ >= text_.size()) return traits_type::eof();
    const std::size_t n = std::min(chunk_, text_.size() - pos_);
    char* p = text_.data() + pos_;
    setg(p, p, p + n);
    pos_ += n;
    return traits_type::to_int_type(*p);
  }

private:
  std::string text_;
  std::size_t chunk_;
  std::size_t pos_ = 0;
};

TEST(ScannerInput, ReadsWhatIsReadyOrAtLeastWhatIsAsked) {
  Trickle buf(std::string(1000, 'a'), 10);
  std::istream in(&buf);
  std::vector<char> out(2000);
  // Nothing ready yet: one character, then the rest of its chunk.
  EXPECT_EQ(qrx::read_available(in, out.data(), 500), 10);
  // Asked for at least 95: whole chunks up to that, never beyond max.
  EXPECT_EQ(qrx::read_available(in, out.data(), 500, 95), 100);
  EXPECT_EQ(qrx::read_available(in, out.data(), 42, 95), 42);
  // The end of the input ends a read short, then reads 0.
  EXPECT_EQ(qrx::read_available(in, out.data(), 2000, 2000), 848);
  EXPECT_EQ(qrx::read_available(in, out.data(), 2000, 2000), 0);
  EXPECT_EQ(std::count(out.begin(), out.begin() + 848, 'a'), 848);
}

// A token far longer than the scanner's buffer, through a stream of 7
// characters per refill: its text arrives whole in every reader.
TEST(ScannerInput, LongTokensArriveWholeThroughSmallRefills) {
  const std::string digits(200003, '7');
  qrx::TermManager tm;
  {
    Trickle buf("(declare-fun x () Int)(assert (> x " + digits + "))", 7);
    std::istream in(&buf);
    qrx::SmtLib2Parser p(&tm, false);
    const qrx::Term_* f = p.parse(in);
    const qrx::Term_* x = tm.make_constant(tm.make_symbol("x", tm.get_int_type()));
    EXPECT_EQ(f, tm.make_not(tm.make_leq(x, tm.make_number(qrx::QNumber::from_str(digits)))));
  }
  {
    const std::string bits(100001, '1');
    Trickle buf("(declare-fun b () (_ BitVec 100001))(assert (= b #b" + bits + "))", 7);
    std::istream in(&buf);
    qrx::SmtLib2Parser p(&tm, false);
    const qrx::Term_* f = p.parse(in);
    qrx::QNumber all;
    qrx::BVNumber::pow2(100001, all);
    all -= qrx::QNumber(1);
    const qrx::Term_* b = tm.make_constant(tm.make_symbol("b", tm.get_bv_type(100001)));
    EXPECT_EQ(f, tm.make_equal(b, tm.make_bv_number(all, 100001)));
  }
  {
    Trickle buf("(benchmark b :extrafuns ((y Int)) :formula (< y " + digits + "))", 7);
    std::istream in(&buf);
    qrx::SmtLib1Parser p(&tm);
    const qrx::Term_* y = tm.make_constant(tm.make_symbol("y", tm.get_int_type()));
    EXPECT_EQ(p.parse(in),
              tm.make_not(tm.make_leq(tm.make_number(qrx::QNumber::from_str(digits)), y)));
  }
}

} // namespace
