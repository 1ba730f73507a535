// The ABW reader: the automaton built from a file (node numbering, order of
// destinations, initial conjunctions and accepting states, repeated edges,
// labels as one literal), keywords and comments, errors as data and through
// the error manager, large inputs, and the string helpers.
#include "caldra/core/sugar/abw.h"
#include "sugar_fixture.h"
#include "tessel/node/node_fixture.h"
#include "tessel/utils/streams_fixture.h"

#include "tessel/core/utils/ErrorMgr.h"
#include "tessel/core/utils/StreamMgr.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdlib>
#include <string>
#include <vector>

using namespace sugar_test;

namespace {

// The const_cast is needed because fmemopen takes a non-const buffer; mode "r" never writes to it.
// The stream is closed before the result is returned, so callers look at the result with no stream
// behind it.
AbwReadResult readText(const std::string& text) {
  FILE* f = fmemopen(const_cast<char*>(text.data()), text.size(), "r");
  AbwReadResult r = ABW_Read(f);
  std::fclose(f);
  return r;
}

// Gives one inner list for each initial conjunction. Ids stay in stored order, unsorted, so
// comparisons also check the order of conjunctions and of the nodes inside them.
std::vector<std::vector<int>> initialIds(SugarAutomaton_ptr a) {
  std::vector<std::vector<int>> out;
  for (int i = 0; i < array_n(a->initial); ++i) {
    array_t* c = array_fetch(array_t*, a->initial, i);
    out.emplace_back();
    for (int j = 0; j < array_n(c); ++j)
      out.back().push_back(array_fetch(SugarAutomatonNode_ptr, c, j)->id);
  }
  return out;
}

std::vector<int> acceptingIds(SugarAutomaton_ptr a) {
  std::vector<int> out;
  for (int i = 0; i < array_n(a->accepting); ++i)
    out.push_back(array_fetch(SugarAutomatonNode_ptr, a->accepting, i)->id);
  return out;
}

const char* const example = "-- states q0 and q1\n"
                            "-> q0\n"
                            "q0 -> q0 Label \"TRUE\"\n"
                            "q0 -> q1 Label \"p\"\n"
                            "q1 -> q1 Label \"TRUE\"\n"
                            "AcceptStates q1\n";

TEST(AbwReader, ExampleFile) {
  AbwReadResult r = readText(example);
  ASSERT_NE(nullptr, r.automaton) << r.line << ": " << r.message;
  // The comparison starts at "\nArcs:", so text printed before it is not checked. The raw string
  // opens with a newline to match. TRUE counts as a symbol: three arcs carry two distinct labels.
  EXPECT_EQ(R"(
Arcs:
 -> q0(0)
    q0 -> q0  Label: 'TRUE'
    q0 -> q1  Label: 'p'
    q1 -> q1  Label: 'TRUE'

Accept States:
  {q1(1)}

Number of states:         2
Number of symbols:        2
Number of arcs:           3
Number of initial states: {1}
Number of accept states:  1

)",
            Sugar_AutomatonToText(r.automaton, 2)
                .substr(Sugar_AutomatonToText(r.automaton, 2).find("\nArcs:")));
  EXPECT_TRUE(dotAccepts(Sugar_AutomatonToDot(r.automaton)));
  Sugar_AutomatonFree(r.automaton);
}

TEST(AbwReader, OrderOfNodesDestinationsInitialsAndAcceptingStates) {
  AbwReadResult r = readText("-> a & b\n-> c\n"
                             "q0 -> q1, q2 Label \"p\"\n"
                             "q0 -> q1, q2 Label \"p\"\n"
                             "q0 -> q2, q1 Label \"p\"\n"
                             "q1 -> q1, q1 Label \"x & !(y | z) -> w\"\n"
                             "AcceptStates q1, c, d\n");
  ASSERT_NE(nullptr, r.automaton) << r.message;
  SugarAutomaton_ptr a = r.automaton;
  // Edges first (source, then destinations from last to first), then the
  // initial conjunctions and accepting states from last to first.
  auto* first = static_cast<SugarAutomatonEdge_ptr>(a->edges->top->userData);
  // The first edge numbers its source q0 as 0, then walks its destinations backwards, so q2
  // becomes 1 and q1 becomes 2.
  EXPECT_EQ((std::vector<int>{0}), std::vector<int>{first->source->id});
  EXPECT_EQ((std::vector<int>{1, 2}), ids(first->dests)); // q2, q1
  // Four edge lines leave two edges: the three from q0 have the same label and the same
  // destinations.
  EXPECT_EQ(2, lsLength(a->edges));                       // the repeat is dropped, in either order
  auto* last = static_cast<SugarAutomatonEdge_ptr>(a->edges->bottom->userData);
  EXPECT_EQ("x & !(y | z) -> w", labelText(last->label));
  // Within one edge a repeated destination is kept, so "q1, q1" stays two entries.
  EXPECT_EQ((std::vector<int>{2, 2}), ids(last->dests));
  EXPECT_EQ((std::vector<std::vector<int>>{{3}, {4, 5}}), initialIds(a)); // c; b & a
  // Only d is new here and takes 6, after 3 for c and 4 and 5 for b and a. The names c and q1 find
  // their existing nodes.
  EXPECT_EQ((std::vector<int>{6, 3, 2}), acceptingIds(a));                // d, c, q1
  // The symbols are "p" and the whole text "x & !(y | z) -> w", which is not split into its
  // variables.
  EXPECT_EQ(2, lsLength(a->symbols));
  Sugar_AutomatonFree(a);
}

TEST(AbwReader, KeywordsCommentsAndNames) {
  struct Case {
    const char* text;
    int nodes;
    int edges;
  };
  // In turn: names that merely begin with a keyword; a block comment hiding an initial line, with
  // an empty label; names containing $, # and -, with no blanks around tokens; an unclosed comment
  // after a complete automaton, which does not spoil the result.
  const Case cases[] = {
      {"-> Labels\nLabels -> AcceptStatesX Label \"x\"\nAcceptStates Labels\n", 2, 1},
      {"/-- a block\n-> q0 --/ -> q0\nq0 -> q0 Label \"\" -- a line comment\nAcceptStates q0", 1,
       1},
      {"->q_1$#-x\nq_1$#-x -> q_1$#-x Label \"a\"AcceptStates q_1$#-x", 1, 1},
      {"-> q0\nq0 -> q0 Label \"t\"\nAcceptStates q0\n/-- never closed", 1, 1},
  };
  for (const Case& c : cases) {
    // The unclosed comment writes a message to stdout. The capture is ended before the ASSERT,
    // which may leave the test, because gtest allows just one stdout capture at a time.
    testing::internal::CaptureStdout();
    AbwReadResult r = readText(c.text);
    testing::internal::GetCapturedStdout();
    ASSERT_NE(nullptr, r.automaton) << c.text << "\n" << r.message;
    EXPECT_EQ(c.nodes, lsLength(r.automaton->nodes)) << c.text;
    EXPECT_EQ(c.edges, lsLength(r.automaton->edges)) << c.text;
    Sugar_AutomatonFree(r.automaton);
  }
}

TEST(AbwReader, ErrorsAsData) {
  struct Case {
    const char* text;
    int line;
    const char* message;
  };
  // The line is where reading stopped, so input that ends too early after a final newline reports
  // the following line: two newlines give 3. In "q0-> q0" the minus belongs to the name, which
  // leaves a lone ">" as the illegal character. A label cannot run over a line end, and blank
  // lines count.
  const Case cases[] = {
      {"-> q0\nq0 -> q0 Label \"t\"\n", 3, "syntax error"},               // no AcceptStates
      {"-> q0\nAcceptStates q0\n", 2, "syntax error"},                    // no edge
      {"q0 -> q0 Label \"t\"\nAcceptStates q0\n", 1, "syntax error"},     // no initial
      {"-> q0\nq0 -> q0 Label \"t\"\nAcceptStates\n", 4, "syntax error"}, // empty accepting list
      {"-> q0\nq0 -> q0 Label \"t\"\nAcceptStates q0 AcceptStates q0", 3, "syntax error"},
      {"-> q0\nq0-> q0 Label \"t\"\nAcceptStates q0\n", 2, "Illegal character in parsing abw"},
      {"-> q0\nq0 -> q0 Label \"t\nAcceptStates q0\n", 2, "Illegal character in parsing abw"},
      {"-> q0\n\nq0 -> q0 Label 7\n", 3, "Illegal character in parsing abw"},
      {"", 1, "syntax error"},
  };
  for (const Case& c : cases) {
    AbwReadResult r = readText(c.text);
    EXPECT_EQ(nullptr, r.automaton) << c.text;
    EXPECT_EQ(c.message, r.message) << c.text;
    EXPECT_EQ(c.line, r.line) << c.text;
  }
  // An unclosed block comment is reported and ends the input.
  testing::internal::CaptureStdout();
  AbwReadResult r = readText("-> q0\n/-- q0 -> q0 Label \"t\" AcceptStates q0\n");
  EXPECT_NE(std::string::npos,
            testing::internal::GetCapturedStdout().find("no terminator for multiline comment"));
  EXPECT_EQ(nullptr, r.automaton);
  // Only "-> q0" remains before the comment, so the parse fails for lack of an edge; the comment
  // itself adds nothing to the returned message.
  EXPECT_EQ("syntax error", r.message);
}

// Sends the environment's error stream to a sink, so tests can compare the exact text
// ABW_ReadFromFile reports.
class AbwReadFromFileTest : public NodeEnvTest {
protected:
  AbwReadFromFileTest() {
    streams = TesselEnv_streams(env);
    StreamMgr_set_error_stream(streams, err.file);
  }
  // The destructor body runs before members are destroyed, so the stream manager lets go of
  // err.file while err still exists.
  ~AbwReadFromFileTest() override { StreamMgr_reset_error_stream(streams); }

  // 0 with the automaton, or 2 when the read ended the command.
  int read(const std::string& text, SugarAutomaton_ptr* out) {
    FILE* f = fmemopen(const_cast<char*>(text.data()), text.size(), "r");
    // When the read ends the command, the assignment to *out never happens and the caller's value
    // stays. The stream is opened and closed outside the protected call, so it is closed on both
    // paths.
    const int status = ErrorMgr_protect(errmgr, [&] { *out = ABW_ReadFromFile(env, f); });
    std::fclose(f);
    return status;
  }

  test_streams::Sink err;
  StreamMgr_ptr streams;
};

TEST_F(AbwReadFromFileTest, ErrorsEndTheCommand) {
  SugarAutomaton_ptr a = nullptr;
  EXPECT_EQ(0, read(example, &a));
  ASSERT_NE(nullptr, a);
  Sugar_AutomatonFree(a);
  // Reset so that the null check after the failing read proves nothing was assigned.
  a = nullptr;
  EXPECT_EQ(2, read("-> q0\nAcceptStates q0\n", &a));
  EXPECT_EQ(nullptr, a);
  EXPECT_EQ("abw parser: error syntax error\n", err.text);
  err.text.clear();
  EXPECT_EQ(2, read("-> q0\n q0 -> q0 Label \"t\" ?", &a));
  EXPECT_EQ("line 2: Illegal character in parsing abw\n", err.text);
}

TEST_F(AbwReadFromFileTest, PrintersWriteTheReadAutomaton) {
  SugarAutomaton_ptr a = nullptr;
  ASSERT_EQ(0, read(example, &a));
  test_streams::Sink out;
  StreamMgr_set_output_stream(streams, out.file);
  Sugar_AutomatonPrint(a, streams, 3);
  // Printing null must add nothing, since the sink is later compared with the text of one
  // automaton alone.
  Sugar_AutomatonPrint(nullptr, streams, 3);
  // The output stream is restored before the local sink goes out of scope.
  StreamMgr_reset_output_stream(streams);
  EXPECT_EQ(Sugar_AutomatonToText(a, 3), out.text);
  test_streams::Sink dot;
  Sugar_AutomatonPrintDot(a, dot.file);
  Sugar_AutomatonPrintDot(nullptr, dot.file);
  EXPECT_EQ(Sugar_AutomatonToDot(a), dot.text);
  EXPECT_NE(std::string::npos, dot.text.find("  q0 -> q1 [label=\"p\"];\n"));
  Sugar_AutomatonFree(a);
}

// Cuts both texts after every byte, which stops the reader inside comments, names, labels and
// arrows.
TEST(AbwReader, EveryPrefixGivesAnAutomatonOrALocatedError) {
  const std::string universal =
      "/-- two initial conjunctions,\n    universal edges --/\n-> a & b\n-> c\n"
      "a -> b, c Label \"x & !(y | z)\"\nb -> b Label \"TRUE\"\n"
      "c -> a, a Label \"w -> v\"\nAcceptStates b, c\n";
  for (const std::string& text : {std::string(example), universal}) {
    for (size_t n = 0; n <= text.size(); ++n) {
      // Cuts inside the block comment make the reader print to stdout.
      testing::internal::CaptureStdout();
      AbwReadResult r = readText(text.substr(0, n));
      testing::internal::GetCapturedStdout();
      if (r.automaton != nullptr) {
        // Some cuts are valid files: "AcceptStates q" simply names a new node q. An automaton
        // never comes back with an empty accepting list.
        EXPECT_GE(array_n(r.automaton->accepting), 1);
        Sugar_AutomatonFree(r.automaton);
      } else {
        EXPECT_FALSE(r.message.empty()) << n;
        EXPECT_GE(r.line, 1) << n;
      }
    }
  }
}

TEST(AbwReader, LargeInputs) {
  // A label of 10^5 characters and a chain of 10^5 edges.
  std::string text = "-> q0\nq0 -> q1 Label \"" + std::string(100000, 'a') + "\"\n";
  // Adds edges 1 to 99999 to the one from q0, giving 100000 edges over the 100001 nodes q0 to
  // q100000.
  for (int i = 1; i < 100000; ++i)
    text += "q" + std::to_string(i) + " -> q" + std::to_string(i + 1) + " Label \"p\"\n";
  text += "AcceptStates q100000\n";
  AbwReadResult r = readText(text);
  ASSERT_NE(nullptr, r.automaton) << r.message;
  EXPECT_EQ(100001, lsLength(r.automaton->nodes));
  EXPECT_EQ(100000, lsLength(r.automaton->edges));
  auto* first = static_cast<SugarAutomatonEdge_ptr>(r.automaton->edges->top->userData);
  // The long label sits on the first edge, and its full length shows that it was not truncated.
  EXPECT_EQ(100000u, std::string(array_fetch(SugarLabel_ptr, first->label, 0)->name).size());
  Sugar_AutomatonFree(r.automaton);
}

TEST(AbwStrings, IntToStrAndConcatenations) {
  struct Case {
    int n;
    const char* text;
  };
  // INT_MIN has no positive counterpart in int, so a conversion that simply negates its argument
  // would overflow.
  for (const Case& c :
       {Case{-7, "-7"}, Case{0, "0"}, Case{INT_MIN, "-2147483648"}, Case{INT_MAX, "2147483647"}}) {
    char* s = util_inttostr(c.n);
    EXPECT_STREQ(c.text, s);
    std::free(s);
  }
  // Both helpers return new strings that the caller releases with free; an empty argument adds
  // nothing.
  char* s3 = util_strcat3("a", "", "bc");
  char* s4 = util_strcat4("q", "L", "_", "3");
  EXPECT_STREQ("abc", s3);
  EXPECT_STREQ("qL_3", s4);
  std::free(s3);
  std::free(s4);
}

} // namespace
