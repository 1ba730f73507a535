// The reader: what it makes of sound files, and how it refuses unsound ones
// with a text naming the line or byte at fault.
#include "libs/aiger/aiger.h"
#include "support/aiger_sim.h"
#include "libs/aiger/aiger_fixture.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <string>

namespace {

using test_support::Aiger;
// Each read starts from a new record, since the reader refuses one that already holds something
// (see RefusesNonEmptyRecord).
Aiger make() {
  return test_support::make_aiger();
}

using aigertest::kFull;

// The inputs of a binary file need no bytes: as many as its latches,
// gates, outputs and properties read are taken, and up to 65536 more.
TEST(AigerRead, BinaryInputsFollowWhatTheFileReads) {
  struct Row {
    unsigned inputs, outputs, latches; // each output and latch reads the next input
    bool taken;
  };
  // The rows sit on both sides of the limit. With 100000 outputs and 34464 latches, 134464 inputs
  // are read and 134464 + 65536 = 200000 are allowed; with one latch less the limit is 199999 and
  // the same 200000 inputs are refused.
  for (const Row& r : {Row{65536, 0, 0, true}, Row{65537, 0, 0, false}, Row{65537, 1, 0, true},
                       Row{200000, 100000, 34464, true}, Row{200000, 100000, 34463, false}}) {
    // A binary header must have M = I + L + A. There are no gates here, so M is inputs plus
    // latches, as in 200000 + 34464 = 234464.
    std::string text = "aig " + std::to_string(r.inputs + r.latches) + " " +
                       std::to_string(r.inputs) + " " + std::to_string(r.latches) + " " +
                       std::to_string(r.outputs) + " 0\n";
    // Counts variables, not literals: the first line reads literal 2, the next 4, and outputs go
    // on where the latches stopped. In each row latches plus outputs do not exceed the inputs, so
    // every literal written names a different input.
    unsigned next = 1;
    for (unsigned l = 0; l < r.latches; ++l)
      text += std::to_string(2 * next++) + "\n";
    for (unsigned o = 0; o < r.outputs; ++o)
      text += std::to_string(2 * next++) + "\n";
    Aiger a = make();
    const char* err = aiger_read_from_buffer(a.get(), text.data(), text.size());
    EXPECT_EQ(err == nullptr, r.taken) << r.inputs << " inputs: " << (err ? err : "taken");
    if (err == nullptr) {
      EXPECT_EQ(a->num_inputs, r.inputs);
    }
  }
}

// The header counts of kFull are, in order, M = 7, I = 2, L = 1, O = 1, A = 4, B = 1, C = 1, J = 1
// and F = 1. The sections follow in that order, except that the gates come last, after the
// fairness literal.
TEST(AigerRead, SoundAsciiFileFillsEveryField) {
  Aiger a = make();
  ASSERT_EQ(aiger_read_from_string(a.get(), kFull), nullptr) << aiger_error(a.get());
  EXPECT_EQ(a->maxvar, 7u);
  ASSERT_EQ(a->num_inputs, 2u);
  ASSERT_EQ(a->num_latches, 1u);
  EXPECT_EQ(a->latches[0].lit, 6u);
  EXPECT_EQ(a->latches[0].next, 13u);
  EXPECT_EQ(a->latches[0].reset, 6u); // uninitialised
  ASSERT_EQ(a->num_bad, 1u);
  EXPECT_EQ(a->bad[0].lit, 9u);
  ASSERT_EQ(a->num_constraints, 1u);
  EXPECT_EQ(a->constraints[0].lit, 14u);
  ASSERT_EQ(a->num_justice, 1u);
  // The justice section gives its size, 2, on a line of its own before the literals 6 and 11.
  ASSERT_EQ(a->justice[0].size, 2u);
  EXPECT_EQ(a->justice[0].lits[0], 6u);
  EXPECT_EQ(a->justice[0].lits[1], 11u);
  ASSERT_EQ(a->num_fairness, 1u);
  EXPECT_EQ(a->fairness[0].lit, 4u);
  ASSERT_EQ(a->num_ands, 4u);
  EXPECT_STREQ(a->inputs[0].name, "request");
  EXPECT_STREQ(a->inputs[1].name, "grant 0");
  EXPECT_STREQ(a->latches[0].name, "busy");
  EXPECT_STREQ(a->bad[0].name, "overflow");
  EXPECT_STREQ(a->justice[0].name, "progress");
  // A signal without a symbol line has a null name, not an empty one.
  EXPECT_EQ(a->outputs[0].name, nullptr);
  ASSERT_NE(a->comments[0], nullptr);
  EXPECT_STREQ(a->comments[0], "made by hand");
  EXPECT_STREQ(a->comments[1], "second line");
  // A null pointer ends the comment list; there is no separate count to check.
  EXPECT_EQ(a->comments[2], nullptr);

  // Lookups take a literal and give null when it is defined as something else: 10 is a gate, 4 an
  // input and 6 the latch.
  aiger_and* g = aiger_is_and(a.get(), 10);
  ASSERT_NE(g, nullptr);
  EXPECT_EQ(g->rhs0, 5u);
  EXPECT_EQ(aiger_is_and(a.get(), 4), nullptr);
  EXPECT_NE(aiger_is_input(a.get(), 4), nullptr);
  EXPECT_EQ(aiger_is_latch(a.get(), 6), &a->latches[0]);
  EXPECT_STREQ(aiger_get_symbol(a.get(), 6), "busy");
  const unsigned char* coi = aiger_coi(a.get());
  // The array is indexed by variable, with 0 for the constant. Output 12 leads to variables 1 to 6
  // through gates 8 and 10, while variable 7 (gate 14) is reached only from the constraint.
  for (unsigned v = 0; v <= a->maxvar; ++v)
    EXPECT_TRUE(coi[v]) << v;
}

TEST(AigerRead, GatesInAnyOrderAndUnusedVariables) {
  // ASCII gates may come before their operands, and variables may be left
  // unused (here 3 and 5).
  Aiger a = make();
  // Gate 12 = 8 & 3 stands before gate 8 = 2 & 4. M is 6 although only four variables are defined,
  // which the ASCII form allows and the binary form refuses (see "binary M mismatch" below).
  ASSERT_EQ(aiger_read_from_string(a.get(), "aag 6 2 0 1 2\n2\n4\n12\n12 8 3\n8 2 4\n"), nullptr)
      << aiger_error(a.get());
  EXPECT_EQ(a->num_ands, 2u);
  EXPECT_EQ(aiger_check(a.get()), nullptr);
}

TEST(AigerRead, BinaryFileDecodesDeltas) {
  // aig 5 2 1 1 2: inputs 2 4, latch 6 (next 10, reset 1), output 11,
  // gates 8 = 6 & 2, 10 = 8 & 4 (deltas 2 4 and 2 4).
  const std::string text =
      std::string("aig 5 2 1 1 2\n10 1\n11\n") + "\x02\x04\x02\x04" + "l0 q\nc\nnote\n";
  Aiger a = make();
  ASSERT_EQ(aiger_read_from_buffer(a.get(), text.data(), text.size()), nullptr)
      << aiger_error(a.get());
  ASSERT_EQ(a->num_inputs, 2u);
  // Input and latch literals are not stored in a binary file but follow from their position:
  // inputs take 2 and 4, then the latch takes 6.
  EXPECT_EQ(a->inputs[1].lit, 4u);
  EXPECT_EQ(a->latches[0].lit, 6u);
  EXPECT_EQ(a->latches[0].reset, 1u);
  // Gate literals go on from the latch, so the first is 8. Each delta is subtracted from the value
  // before it: 8 - 2 = 6 and 6 - 4 = 2 for the first gate, 10 - 2 = 8 and 8 - 4 = 4 for the
  // second.
  EXPECT_EQ(a->ands[0].lhs, 8u);
  EXPECT_EQ(a->ands[0].rhs0, 6u);
  EXPECT_EQ(a->ands[0].rhs1, 2u);
  EXPECT_EQ(a->ands[1].rhs0, 8u);
  EXPECT_EQ(a->ands[1].rhs1, 4u);
  // The symbol table starts right after the last delta byte, with no newline between them.
  EXPECT_STREQ(a->latches[0].name, "q");
  EXPECT_STREQ(a->comments[0], "note");
}

// An unsound file and the message it must give. The text is a std::string because some cases
// contain zero bytes.
struct Refusal {
  const char* what;
  std::string text;
  const char* error; // the start of the reader's message
};

class AigerRefusal : public ::testing::TestWithParam<Refusal> {};

// The size is passed along with the data, so a zero byte does not end the input. Searching
// backwards from position 0 can match only at the start, which makes rfind a prefix test.
TEST_P(AigerRefusal, NamesTheLineOrByte) {
  const Refusal& r = GetParam();
  Aiger a = make();
  const char* err = aiger_read_from_buffer(a.get(), r.text.data(), r.text.size());
  ASSERT_NE(err, nullptr) << r.what;
  EXPECT_EQ(std::string(err).rfind(r.error, 0), 0u) << r.what << ": " << err;
  // The record keeps the same message that the call returned.
  EXPECT_STREQ(aiger_error(a.get()), err);
}

// Lines count from 1, bytes from 0: "aig 2 1 0 0 1\n" takes bytes 0 to 13, so its first delta is
// byte 14. Gate 4 there allows a first delta of 1 to 4: 0 would make it its own operand and 5
// would go below zero. A first delta of 2 leaves 2, so a second delta of 3 is too large. The
// overflowing delta is refused at its fifth byte, 18. Texts with zero bytes give their length, 14
// + 2 = 16, since the constructor would otherwise stop at the first zero.
const Refusal kRefusals[] = {
    {"empty file", "", "line 1: unexpected end of file"},
    {"bad magic", "aog 1 1 0 0 0\n2\n", "line 1: the header does not start"},
    {"two spaces in the header", "aag  1 1 0 0 0\n", "line 1: expected M"},
    {"too few header numbers", "aag 1 1 0 0\n2\n", "line 1: expected a space in the header"},
    {"ten header numbers", "aag 1 1 0 0 0 0 0 0 0 0\n", "line 1: expected the end of the header"},
    {"number too large", "aag 99999999999 0 0 0 0\n", "line 1: M is too large"},
    {"M beyond literals", "aag 2147483648 0 0 0 0\n", "line 1: M = 2147483648 is above"},
    {"more definitions than M", "aag 1 1 0 0 1\n2\n", "line 1: I + L + A = 2 is above M = 1"},
    {"binary M mismatch", "aig 3 1 0 0 1\n", "line 1: M = 3 is not I + L + A = 2"},
    {"binary inputs beyond reason", "aig 20000000 20000000 0 0 0\n",
     "line 1: 20000000 inputs are more"},
    {"binary inputs read by nothing", "aig 10000000 10000000 0 0 0\n",
     "line 1: 10000000 of the 10000000 inputs are read by no latch, gate, output or property"},
    {"truncated inputs", "aag 2 2 0 0 0\n2\n", "line 3: unexpected end of file"},
    {"truncated line", "aag 1 1 0 0 0\n2", "line 2: unexpected end of file, expected a newline"},
    {"literal above maximum", "aag 1 1 0 1 0\n2\n4\n", "line 3: literal 4 is above the maximum"},
    {"undefined literal", "aag 2 1 0 1 0\n2\n5\n", "line 3: literal 5 is undefined"},
    {"undefined gate operand", "aag 3 1 0 0 1\n2\n6 2 4\n", "line 3: literal 4 is undefined"},
    {"doubly defined", "aag 2 2 0 0 0\n2\n2\n", "line 3: variable 1 is defined twice"},
    {"gate redefines latch", "aag 3 1 1 0 1\n2\n4 2\n4 2 2\n", "line 4: variable 2 is defined"},
    {"negated input", "aag 1 1 0 0 0\n3\n", "line 2: input literal 3 is negated"},
    {"constant input", "aag 1 1 0 0 0\n0\n", "line 2: input literal 0 is a constant"},
    {"negated gate", "aag 2 1 0 0 1\n2\n5 2 2\n", "line 3: AND gate literal 5 is negated"},
    {"self loop", "aag 2 1 0 0 1\n2\n4 4 2\n", "line 3: AND gate 4 depends on itself"},
    {"cycle of two", "aag 3 1 0 0 2\n2\n4 6 2\n6 2 5\n", "line 3: AND gate 4 depends"},
    {"bad reset", "aag 1 0 1 0 0\n2 2 3\n", "line 2: reset value 3 of latch 2"},
    {"justice literal", "aag 1 1 0 0 0 0 0 1 0\n2\n2\n2\n5\n", "line 5: literal 5 is above"},
    {"truncated justice", "aag 1 1 0 0 0 0 0 1 0\n2\n4000000000\n2\n",
     "line 5: unexpected end of file"},
    {"truncated binary gates", "aig 2 1 0 0 1\n", "byte 14: unexpected end of file in AND gate 4"},
    {"zero delta", std::string("aig 2 1 0 0 1\n\x00\x00", 16), "byte 14: first delta 0"},
    {"delta beyond the gate", std::string("aig 2 1 0 0 1\n\x05\x00", 16), "byte 14: first delta 5"},
    {"second delta beyond", "aig 2 1 0 0 1\n\x02\x03", "byte 14: second delta 3"},
    {"delta overflow", "aig 2 1 0 0 1\n\xff\xff\xff\xff\x7f", "byte 18: delta of AND gate 4"},
    {"binary latch reset", "aig 1 0 1 0 0\n2 3\n", "line 2: reset value 3"},
    {"symbol out of range", "aag 1 1 0 0 0\n2\ni1 x\n", "line 3: symbol of input 1"},
    {"symbol twice", "aag 1 1 0 0 0\n2\ni0 x\ni0 y\n", "line 4: second symbol of input 0"},
    {"symbol without newline", "aag 1 1 0 0 0\n2\ni0 x", "line 3: unexpected end of file"},
    {"garbage after body", "aag 1 1 0 0 0\n2\nx\n", "line 3: expected a symbol"},
};

// Without a naming function gtest numbers the cases by position, which is why the failure messages
// print what.
INSTANTIATE_TEST_SUITE_P(Cases, AigerRefusal, ::testing::ValuesIn(kRefusals));

// The gates' tables are sized from the header's count as far as the bytes
// left can hold: a file (whose size is known), a stream (whose is not) and
// a buffer give the same record, or the same error where the header
// declares more gates than the file holds (at the largest count, tables
// sized from the header alone would take some 40 GB).
TEST(AigerRead, EverySourceReadsTheDeclaredGatesAlike) {
  struct Case {
    const char* what;
    std::string text;
  };
  // The first two cases are sound. The last two declare about two thousand million gates but hold
  // one byte of a gate or a single gate line, so they must end in an error.
  const Case cases[] = {
      {"binary", std::string("aig 5 2 1 1 2\n10 1\n11\n") + "\x02\x04\x02\x04" + "l0 q\nc\n"},
      {"ascii", "aag 4 2 0 1 2\n2\n4\n8\n6 2 4\n8 6 3\n"},
      {"binary, far more gates declared than held", "aig 2147483647 0 0 0 2147483647\n\x02"},
      {"ascii, far more gates declared than held", "aag 2147483647 1 0 0 2147483646\n2\n4 2 2\n"},
  };
  // The record as text: every gate, then the error.
  auto summary = [](aiger* a, const char* err) {
    std::string s = err != nullptr ? std::string(err) : "";
    // Gates are listed only after a successful read, so for a refused file just the message is
    // compared. The sound ASCII case gives " 6=2&4 8=6&3".
    if (err == nullptr)
      for (unsigned i = 0; i < a->num_ands; ++i)
        s += " " + std::to_string(a->ands[i].lhs) + "=" + std::to_string(a->ands[i].rhs0) + "&" +
             std::to_string(a->ands[i].rhs1);
    return s;
  };
  for (const Case& c : cases) {
    // The result from the buffer is the reference for the other two sources.
    Aiger from_buffer = make();
    const std::string expected = summary(
        from_buffer.get(), aiger_read_from_buffer(from_buffer.get(), c.text.data(), c.text.size()));
    // mkstemp writes the final name into this array, which is then used to remove the file.
    char path[] = "/tmp/aiger_read_XXXXXX";
    const int fd = mkstemp(path);
    ASSERT_GE(fd, 0);
    FILE* file = fdopen(fd, "w+b");
    ASSERT_NE(file, nullptr);
    ASSERT_EQ(std::fwrite(c.text.data(), 1, c.text.size(), file), c.text.size());
    // C requires a repositioning call between writing and reading on one stream; this one also
    // puts the reader at the first byte.
    std::rewind(file);
    Aiger from_file = make();
    EXPECT_EQ(summary(from_file.get(), aiger_read_from_file(from_file.get(), file)), expected)
        << c.what;
    // The reader leaves the file open, so closing it falls to the test.
    std::fclose(file);
    std::remove(path);
    // The state handed to the callback: the text and the position of the next byte.
    struct Stream {
      const std::string* text;
      std::size_t at;
    } stream{&c.text, 0};
    Aiger from_stream = make();
    // The lambda captures nothing, so it converts to a plain function pointer, and its state has
    // to come through the void pointer.
    const char* err = aiger_read_generic(from_stream.get(), &stream, [](void* state) {
      auto* s = static_cast<Stream*>(state);
      // The cast keeps a byte 0xff at 255; as a negative char it could equal EOF and end the input
      // early. Once the text is used up, every further call gives EOF again.
      return s->at < s->text->size() ? static_cast<unsigned char>((*s->text)[s->at++]) : EOF;
    });
    EXPECT_EQ(summary(from_stream.get(), err), expected) << c.what;
  }
}

// The text is a sound header of an empty circuit, so the refusal can come only from the input
// already in the record.
TEST(AigerRead, RefusesNonEmptyRecord) {
  Aiger a = make();
  aiger_add_input(a.get(), 2, nullptr);
  EXPECT_NE(aiger_read_from_string(a.get(), "aag 0 0 0 0 0\n"), nullptr);
}

TEST(AigerRead, MissingFileIsAnError) {
  Aiger a = make();
  const char* err = aiger_open_and_read_from_file(a.get(), "/nonexistent/dir/x.aig");
  ASSERT_NE(err, nullptr);
  EXPECT_NE(std::string(err).find("/nonexistent/dir/x.aig"), std::string::npos) << err;
}

// Adding a gate does not check its operands, so a record may be unsound while it is being built,
// and aiger_check finds this later.
TEST(AigerCheck, BuiltRecordsAreCheckedAsFilesAre) {
  Aiger a = make();
  aiger_add_input(a.get(), 2, "x");
  aiger_add_and(a.get(), 4, 2, 6);
  aiger_add_output(a.get(), 4, nullptr);
  const char* err = aiger_check(a.get());
  ASSERT_NE(err, nullptr);
  // There is no file behind this record, so the message names the gate by its index in place of a
  // line.
  EXPECT_STREQ(err, "AND gate 0: literal 6 is undefined");
  EXPECT_EQ(aiger_is_and(a.get(), 4), nullptr); // no lookup in an unsound record
  // Defining 6 makes the record sound. The latch takes its next value from gate 4, which reads the
  // latch, but a loop through a latch is no cycle of gates. The largest literal, 6, gives maxvar
  // 3.
  aiger_add_latch(a.get(), 6, 5, "l");
  aiger_add_reset(a.get(), 6, 1);
  EXPECT_EQ(aiger_check(a.get()), nullptr);
  EXPECT_EQ(a->maxvar, 3u);
  EXPECT_NE(aiger_is_and(a.get(), 4), nullptr);
}

} // namespace
