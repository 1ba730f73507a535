// The writers: ASCII, binary and gzip files read back as they were written,
// renumbering for the binary encoding keeps the behaviour, and unsound
// records are not written.
#include "libs/aiger/aiger.h"
#include "libs/aiger/aiger_fixture.h"
#include "support/aiger_sim.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <unistd.h>

namespace {

using aigertest::read_text;
using aigertest::write_text;
using test_support::Aiger;
using test_support::AigerSim;
using test_support::make_aiger;

std::string slurp(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Both circuits, driven by the same random inputs, show the same outputs,
// bad states, constraints, justice and fairness values at every step.
void expect_same_behaviour(aiger* a, aiger* b, int steps = 40) {
  ASSERT_EQ(a->num_inputs, b->num_inputs);
  AigerSim sa(a), sb(b);
  std::mt19937_64 rng(7);
  const uint64_t undefined = rng();
  sa.reset(undefined);
  sb.reset(undefined);
  for (int t = 0; t < steps; ++t) {
    const auto in = test_support::random_inputs(a, rng);
    sa.step(in);
    sb.step(in);
    ASSERT_EQ(sa.outputs(), sb.outputs()) << "step " << t;
    ASSERT_EQ(sa.bad(), sb.bad()) << "step " << t;
    ASSERT_EQ(sa.constraints(), sb.constraints()) << "step " << t;
    ASSERT_EQ(sa.justice(), sb.justice()) << "step " << t;
    ASSERT_EQ(sa.fairness(), sb.fairness()) << "step " << t;
  }
}

TEST(AigerWrite, AsciiRoundTripIsExact) {
  Aiger a = read_text(aigertest::kFull);
  EXPECT_EQ(write_text(a.get(), aiger_ascii_mode), aigertest::kFull);
}

TEST(AigerWrite, BinaryRenumbersAndKeepsBehaviour) {
  // Out-of-order gates, unused variables, operands in either order or
  // equal (a zero byte in the binary file), an uninitialised latch: the binary file is renumbered,
  // the record is not.
  const std::string ascii = "aag 9 2 1 1 4 1 0 1\n"
                            "18\n"
                            "4\n"
                            "8 17 8\n"
                            "16\n"
                            "15\n"
                            "1\n"
                            "16\n"
                            "16 14 5\n"
                            "14 9 18\n"
                            "12 4 19\n"
                            "6 4 4\n"
                            "i0 a\n"
                            "o0 out\n";
  for (const std::string& text : {ascii, std::string(aigertest::kFull)}) {
    Aiger a = read_text(text);
    const std::string binary = write_text(a.get(), aiger_binary_mode);
    EXPECT_EQ(write_text(a.get(), aiger_ascii_mode), text) << "the record itself changed";
    Aiger b = read_text(binary);
    expect_same_behaviour(a.get(), b.get());
    EXPECT_STREQ(b->inputs[0].name, a->inputs[0].name);
    // A binary file read and written again is the same file.
    EXPECT_EQ(write_text(b.get(), aiger_binary_mode), binary);
    // Only the binary file's record is numbered as the binary form wants,
    // and renumbering the other in place gives that numbering.
    EXPECT_FALSE(aiger_is_reencoded(a.get()));
    EXPECT_TRUE(aiger_is_reencoded(b.get()));
    aiger_reencode(a.get());
    EXPECT_TRUE(aiger_is_reencoded(a.get()));
    EXPECT_EQ(write_text(a.get(), aiger_binary_mode), binary);
  }
}

TEST(AigerWrite, BinaryOfSparseRecordNumbersOnlyWhatIsDefined) {
  // The largest variable there is, and nothing below it: renumbering must
  // not cost memory in proportion to M.
  Aiger a = read_text("aag 2147483647 1 0 1 1\n4294967292\n4294967295\n4294967294 4294967293 1\n");
  EXPECT_EQ(write_text(a.get(), aiger_binary_mode), "aig 2 1 0 1 1\n5\n\x01\x02");
}

TEST(AigerWrite, FilesRoundTripInEveryEncoding) {
  char dir_template[] = "/tmp/aiger_write_XXXXXX";
  ASSERT_NE(mkdtemp(dir_template), nullptr);
  const std::string dir = dir_template;
  Aiger a = read_text(aigertest::kFull);
  const std::string ascii = write_text(a.get(), aiger_ascii_mode);
  const std::string binary = write_text(a.get(), aiger_binary_mode);
  // Names a shell would act on are plain names here.
  const std::string stem = dir + "/x y;$(touch pwned)`touch pwned`'";
  struct Case {
    const char* suffix;
    const std::string& text;
    bool gz;
  } cases[] = {{".aag", ascii, false},
               {".aig", binary, false},
               {".aag.gz", ascii, true},
               {".aig.gz", binary, true}};
  for (const Case& c : cases) {
    const std::string path = stem + c.suffix;
    ASSERT_TRUE(aiger_open_and_write_to_file(a.get(), path.c_str())) << aiger_error(a.get());
    const std::string raw = slurp(path);
    if (c.gz) {
      ASSERT_GE(raw.size(), 2u);
      EXPECT_EQ(raw.substr(0, 2), "\x1f\x8b") << c.suffix << " is not compressed";
    } else {
      EXPECT_EQ(raw, c.text) << c.suffix;
    }
    Aiger b = make_aiger();
    ASSERT_EQ(aiger_open_and_read_from_file(b.get(), path.c_str()), nullptr)
        << aiger_error(b.get());
    EXPECT_EQ(write_text(b.get(), c.text == ascii ? aiger_ascii_mode : aiger_binary_mode), c.text)
        << c.suffix;
    std::remove(path.c_str());
  }
  EXPECT_NE(access("pwned", F_OK), 0) << "a shell ran the file name";
  rmdir(dir.c_str());
}

TEST(AigerWrite, TruncatedGzipIsRefused) {
  char path[] = "/tmp/aiger_trunc_XXXXXX.aig.gz";
  const int fd = mkstemps(path, 7);
  ASSERT_GE(fd, 0);
  close(fd);
  Aiger a = read_text(aigertest::kFull);
  ASSERT_TRUE(aiger_open_and_write_to_file(a.get(), path));
  std::string raw = slurp(path);
  raw.resize(raw.size() / 2);
  std::ofstream(path, std::ios::binary) << raw;
  Aiger b = make_aiger();
  EXPECT_NE(aiger_open_and_read_from_file(b.get(), path), nullptr);
  std::remove(path);
}

TEST(AigerWrite, UnsoundRecordOrShortBufferIsNotWritten) {
  Aiger a = make_aiger();
  aiger_add_input(a.get(), 2, nullptr);
  aiger_add_output(a.get(), 6, nullptr); // undefined
  char buf[256];
  EXPECT_FALSE(aiger_write_to_string(a.get(), aiger_ascii_mode, buf, sizeof buf));
  EXPECT_STREQ(aiger_error(a.get()), "output 0: literal 6 is undefined");

  Aiger b = read_text(aigertest::kFull);
  EXPECT_FALSE(aiger_write_to_string(b.get(), aiger_ascii_mode, buf, 10));
  EXPECT_NE(aiger_error(b.get()), nullptr);
}

TEST(AigerWrite, BuiltRecordWritesHeaderCountsAsNeeded) {
  Aiger a = make_aiger();
  aiger_add_input(a.get(), 2, nullptr);
  aiger_add_latch(a.get(), 4, 3, "q");
  aiger_add_and(a.get(), 6, 4, 2);
  aiger_add_constraint(a.get(), 6, nullptr);
  aiger_add_comment(a.get(), "two\nlines");
  EXPECT_EQ(write_text(a.get(), aiger_ascii_mode),
            "aag 3 1 1 0 1 0 1\n2\n4 3\n6\n6 4 2\nl0 q\nc\ntwo\nlines\n");
}

} // namespace
