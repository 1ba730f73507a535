// The generated circuit families: their files are sound and round-trip
// exactly, their bad states hold first where they say (random simulation
// here, berkeley-abc's bmc3 and pdr as oracles), and berkeley-abc's rewrite
// of each file, read back by this library, behaves as the original.
#include "libs/aiger/aiger.h"
#include "libs/aiger/aiger_fixture.h"
#include "support/aiger_models.h"
#include "support/aiger_sim.h"
#include "support/subprocess.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <random>
#include <regex>
#include <string>
#include <unistd.h>

namespace {

using aigertest::read_text;
using aigertest::write_text;
using test_support::Aiger;
using test_support::AigerSim;
using test_support::GeneratedModel;

// One generated circuit to test, printed by case_name and shared by both parameterised suites
// below.
struct ModelCase {
  std::string family;
  unsigned n;
  bool safe;
};

// Crosses each family with four sizes and both verdicts, so a family gives 4 * 2 = 8 cases in each
// suite.
std::vector<ModelCase> model_cases() {
  std::vector<ModelCase> cases;
  for (const std::string& f : test_support::model_families())
    for (unsigned n : {2u, 3u, 5u, 7u})
      for (bool safe : {false, true})
        cases.push_back({f, n, safe});
  return cases;
}

// gtest wants unique names of letters, digits and underscores, so the parts are joined without
// separators: a family "arbiter" with n = 3 and safe set gives "arbiter3safe".
std::string case_name(const ::testing::TestParamInfo<ModelCase>& info) {
  return info.param.family + std::to_string(info.param.n) + (info.param.safe ? "safe" : "unsafe");
}

// The plain TEST of the same name at the end does not clash, since the instantiated suite is
// called Families/GeneratedModels.
class GeneratedModels : public ::testing::TestWithParam<ModelCase> {};

TEST_P(GeneratedModels, FilesAreSoundAndRoundTrip) {
  const ModelCase& c = GetParam();
  GeneratedModel m = test_support::generate(c.family, c.n, c.safe);
  ASSERT_EQ(aiger_check(m.aig.get()), nullptr) << aiger_error(m.aig.get());
  // The simulation test below indexes bad()[0] and justice()[0][0], so it relies on these counts.
  EXPECT_EQ(m.aig->num_bad, 1u);
  EXPECT_EQ(m.aig->num_justice, 1u);
  const std::string binary = write_text(m.aig.get(), aiger_binary_mode);
  const std::string ascii = write_text(m.aig.get(), aiger_ascii_mode);
  EXPECT_EQ(binary.rfind("aig ", 0), 0u);
  EXPECT_EQ(write_text(read_text(binary).get(), aiger_binary_mode), binary);
  // Going through the binary form must not change the ASCII text, which holds only if the
  // generator already numbers its variables as the binary encoding does.
  EXPECT_EQ(write_text(read_text(binary).get(), aiger_ascii_mode), ascii);
  EXPECT_EQ(write_text(read_text(ascii).get(), aiger_ascii_mode), ascii);
}

TEST_P(GeneratedModels, BadStateNeverHoldsBeforeItsFrame) {
  const ModelCase& c = GetParam();
  GeneratedModel m = test_support::generate(c.family, c.n, c.safe);
  AigerSim sim(m.aig.get());
  // A fixed seed per size and verdict makes a failure repeatable: n = 3 with safe set seeds 3 * 31
  // + 1 = 94.
  std::mt19937_64 rng(c.n * 31 + c.safe);
  // A negative bad_frame means that no frame is claimed. The loop below includes the horizon, so
  // such a model runs 25 frames, 0 to 24, and a model with bad_frame 5 runs frames 0 to 5.
  const int horizon = m.bad_frame < 0 ? 24 : m.bad_frame;
  uint64_t seen_at_frame = 0;
  for (int run = 0; run < 64; ++run) {
    sim.reset(0);
    // Each input is, for a whole run, fair, mostly true or mostly false, so
    // that deep bad states are met too.
    std::vector<unsigned> bias(m.aig->num_inputs);
    for (unsigned& b : bias)
      b = unsigned(rng() % 3);
    for (int t = 0; t <= horizon; ++t) {
      std::vector<uint64_t> in = test_support::random_inputs(m.aig.get(), rng);
      // OR with two more random words makes each bit true with chance 7/8, AND makes it 1/8, and
      // bias 0 leaves it at 1/2. The bits of a word stay independent of each other.
      for (size_t i = 0; i < in.size(); ++i) {
        if (bias[i] == 1) in[i] |= rng() | rng();
        if (bias[i] == 2) in[i] &= rng() & rng();
      }
      sim.step(in);
      // The single justice literal must follow the bad state bit for bit, at every frame.
      ASSERT_EQ(sim.justice()[0][0], sim.bad()[0]);
      // Before the claimed frame every bit must be clear, since one set bit is a bad state met too
      // early. At the frame itself hits are only gathered, because random inputs need not reach it
      // in each run.
      if (t < horizon || m.bad_frame < 0)
        ASSERT_EQ(sim.bad()[0], 0u) << "bad state at frame " << t;
      else
        seen_at_frame |= sim.bad()[0];
    }
  }
  // One hit in one bit of one run is enough to show that the claimed frame is reachable.
  if (m.bad_frame >= 0) {
    EXPECT_NE(seen_at_frame, 0u) << "bad state never met at its frame";
  }
}

// berkeley-abc (an oracle, run as a program) and a scratch directory.
class AbcOracle : public ::testing::TestWithParam<ModelCase> {
protected:
  // A skip or a failed ASSERT here keeps the test body from running, so the bodies may rely on
  // abc_ and dir_ being set.
  void SetUp() override {
    abc_ = test_support::find_program({"berkeley-abc", "abc"});
    if (abc_.empty()) GTEST_SKIP() << "berkeley-abc (or abc) is not on PATH: oracle tests skipped";
    // mkdtemp replaces the X characters in place, so the template must be a writable array and not
    // a pointer to a literal.
    char dir[] = "/tmp/aiger_abc_XXXXXX";
    ASSERT_NE(mkdtemp(dir), nullptr);
    dir_ = dir;
  }
  void TearDown() override {
    for (const char* f : {"/f.aig", "/g.aig"})
      std::remove((dir_ + f).c_str());
    // rmdir takes only an empty directory, so the circuit files are removed before it.
    if (!dir_.empty()) rmdir(dir_.c_str());
  }
  // Runs the script as one command and returns what it printed. EXPECT is used because the fatal
  // ASSERT macros do not compile in a function that returns a value.
  std::string abc(const std::string& script) {
    test_support::RunResult r = test_support::run_program({abc_, "-c", script});
    EXPECT_EQ(r.status, 0) << r.output;
    return r.output;
  }
  std::string abc_, dir_;
};

TEST_P(AbcOracle, RewrittenFileBehavesAsTheOriginal) {
  const ModelCase& c = GetParam();
  // abc reads no liveness sections.
  GeneratedModel m = test_support::generate(c.family, c.n, c.safe, false);
  const std::string f = dir_ + "/f.aig", g = dir_ + "/g.aig";
  ASSERT_TRUE(aiger_open_and_write_to_file(m.aig.get(), f.c_str()));
  abc("read " + f + "; write_aiger " + g);
  Aiger back = test_support::make_aiger();
  ASSERT_EQ(aiger_open_and_read_from_file(back.get(), g.c_str()), nullptr)
      << aiger_error(back.get());
  // abc writes the outputs, then the bad states, as its bad states.
  aiger* a = m.aig.get();
  ASSERT_EQ(back->num_inputs, a->num_inputs);
  ASSERT_EQ(back->num_outputs + back->num_bad, a->num_outputs + a->num_bad);
  AigerSim original(a), rewritten(back.get());
  std::mt19937_64 rng(c.n);
  for (int run = 0; run < 8; ++run) {
    original.reset(0);
    rewritten.reset(0);
    for (int t = 0; t < 30; ++t) {
      const auto in = test_support::random_inputs(a, rng);
      original.step(in);
      rewritten.step(in);
      // Joining outputs and bad states on both sides hides which section a signal sits in: outputs
      // {o} and bad {b} compare equal to no outputs and bad {o, b}.
      std::vector<uint64_t> want = original.outputs(), got = rewritten.outputs();
      want.insert(want.end(), original.bad().begin(), original.bad().end());
      got.insert(got.end(), rewritten.bad().begin(), rewritten.bad().end());
      ASSERT_EQ(got, want) << "frame " << t;
    }
  }
}

// Safe models must be proved by pdr, and for unsafe ones bmc3 must find the first bad frame
// exactly where the generator puts it.
TEST_P(AbcOracle, BadStateFrameAgreesWithBmcAndProofs) {
  const ModelCase& c = GetParam();
  GeneratedModel m = test_support::generate(c.family, c.n, c.safe, false);
  const std::string f = dir_ + "/f.aig";
  ASSERT_TRUE(aiger_open_and_write_to_file(m.aig.get(), f.c_str()));
  if (c.safe) {
    const std::string out = abc("read " + f + "; pdr");
    EXPECT_NE(out.find("Property proved"), std::string::npos) << out;
    return;
  }
  // The bound lies a little past the claimed frame, 7 for bad_frame 4, so that a bad state coming
  // slightly late is reported with its frame and fails the comparison below.
  const std::string out = abc("read " + f + "; bmc3 -F " + std::to_string(m.bad_frame + 3));
  std::smatch match;
  ASSERT_TRUE(std::regex_search(out, match, std::regex("asserted in frame (\\d+)"))) << out;
  EXPECT_EQ(std::stoi(match[1]), m.bad_frame);
}

INSTANTIATE_TEST_SUITE_P(Families, GeneratedModels, ::testing::ValuesIn(model_cases()), case_name);
INSTANTIATE_TEST_SUITE_P(Families, AbcOracle, ::testing::ValuesIn(model_cases()), case_name);

// An unknown name and a size below the smallest one used above are refused with the same exception
// type.
TEST(GeneratedModels, UnknownFamilyOrSizeIsRefused) {
  EXPECT_THROW(test_support::generate("nope", 3, true), std::invalid_argument);
  EXPECT_THROW(test_support::generate("arbiter", 1, true), std::invalid_argument);
}

} // namespace
