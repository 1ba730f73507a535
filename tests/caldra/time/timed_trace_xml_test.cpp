// The XML format of timed and infinite traces: generated traces (stems and
// lassos, discrete and timed steps, non-continuous variables, diverging
// symbols, quoted names) written by the stand-alone writer, or by the
// embedded one inside a document that supplies the declaration, are
// accepted by xmllint and read back equal to the original, timing
// included, under the reading rule that after a discrete transition the
// time reads back as `time`. Then the readers' refusals.
#include "timed_trace_fixture.h"

#include "support/temp_dir.h"

#include "caldra/core/time/trace/TimedTracePkg.h"
#include "caldra/core/time/trace/plugins/TimedTraceXmlDumper.h"

#include "tessel/core/fsm/sexp/SexpFsm.h"

#include <cstdlib>
#include <fstream>
#include <random>
#include <sstream>
#include <unistd.h>

namespace {

// Writes timed and infinite traces as XML, reads them back and compares them, then gives the
// readers small handmade documents with known outcomes. load_model comes first in each test,
// because symbols, values and the fsm passed to the readers are taken from the environment it
// fills. write stores a trace in a new temporary file and records the path in files, which xmllint
// checks in a single call and TearDown removes. printed hands over the collected messages and
// clears them, so a test can tell the messages of one read from those of the next.
const char kTimedModel[] =
    "@TIME_DOMAIN continuous\n"
    "MODULE main\n"
    "VAR x : 0..3; c : clock; m : 0..3 noncontinuous; \"q<&>\\\"r\" : boolean;\n"
    "IVAR i : boolean;\n"
    "FROZENVAR f : 0..5;\n";

// The quoted name contains <, &, > and an escaped quote, characters that XML text or attributes
// must escape. The integer d can grow without bound, which lets a lasso diverge in it.
const char kUntimedModel[] = "MODULE main\n"
                             "VAR d : integer; x : 0..3; \"q<&>\\\"r\" : boolean;\n"
                             "IVAR i : boolean; u : 0..2;\n"
                             "FROZENVAR f : 0..5;\n";

class TimedTraceXml : public TimedTraceTest {
public:
  // Setting the variable KEEP_TTXML keeps the written files for inspection after a failure.
  void TearDown() override {
    if (std::getenv("KEEP_TTXML") == nullptr)
      for (const std::string& f : files)
        std::remove(f.c_str());
    TimedTraceTest::TearDown();
  }
  // A failed assertion leaves this function but not the calling test, which goes on with the
  // failure recorded. The last call drops what reading the model printed, so that later checks for
  // empty output see the trace readers' messages alone.
  void load_model(const char* model) {
    ASSERT_EQ(read(model, "flatten_hierarchy; build_flat_model"), 0) << printed();
    printed();
  }
  SexpFsm_ptr fsm() { return TesselEnv_sexp_fsm(env); }

  // Writes the trace with the key's writer into a new file; the embedded
  // writer's element gets the declaration from the enclosing document.
  std::string write(Trace_ptr t, bool embedded) {
    // mkstemp replaces the six X characters, creates the file and returns an open descriptor. That
    // is closed at once, because the text is written through a separate stream.
    char path[] = "/tmp/wardex_ttxmlXXXXXX";
    close(mkstemp(path));
    files.push_back(path);
    const std::string text =
        shown(embedded ? "env_trace_embedded_xml_dumper" : "env_trace_xml_dumper", t);
    std::ofstream out(path);
    // The embedded writer leaves the declaration out, and it has to be the very first thing in the
    // document.
    if (embedded) out << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";
    out << text;
    // The stream is closed on leaving the function, so the file is complete when the caller opens
    // the returned path.
    return path;
  }
  // Where xmllint's messages go.
  static std::string lint_log() { return test_support::process_temp_dir() + "xmllint.txt"; }
  // xmllint's verdict on every file written so far.
  int xmllint() {
    // One command covers all files, so the result is 0 just when every one of them is well-formed.
    // A missing xmllint gives a non-zero status too.
    std::string cmd = "xmllint --noout";
    for (const std::string& f : files)
      cmd += " " + f;
    return std::system((cmd + " 2>" + lint_log()).c_str());
  }
  std::string text_of(const std::string& path) {
    std::ifstream in(path);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }

  std::vector<std::string> files;
};

// A random constant time or delay of the continuous domain.
const char* some_real(std::mt19937& rng, bool nonzero) {
  // The remainders below must match the lengths of the two arrays, 7 and 5. The first holds no
  // zero, because a time elapse needs a positive delay.
  static const char* const reals[] = {"0.5", "1.5", "2.0", "3.25", "f'1/3", "f'7/2", "10.0"};
  static const char* const with_zero[] = {"0.0", "0.5", "4.75", "f'2/3", "6.0"};
  return nonzero ? reals[rng() % 7] : with_zero[rng() % 5];
}

// The traces need not be runs of the model: values and times are drawn independently, and a later
// time may be smaller than an earlier one. What is tested is that the format carries them through
// unchanged.
TEST_F(TimedTraceXml, TimedTracesRoundTrip) {
  load_model(kTimedModel);
  NodeList_ptr language = symbols({"x", "c", "m", "\"q<&>\\\"r\"", "i", "f"});
  const char* const state[] = {"x", "c", "m", "\"q<&>\\\"r\""};
  const char* const divergers[] = {"x", "c", "\"q<&>\\\"r\""};
  std::mt19937 rng(20261229);
  // The clock zero of the environment serves both as the starting time and as the delay of a
  // discrete step.
  const node_ptr zero = get_clock_zero(env);
  int lassos = 0, discrete = 0, timed_steps = 0, noncont = 0;
  for (int n = 0; n < 400; ++n) {
    const int steps = 1 + static_cast<int>(rng() % 6);
    // 0 stands for no loop; otherwise the loop starts at a step before the last one. With 4 steps
    // the remainder is 0 to 2 and the loop step 1 to 3. A single step cannot form a lasso, and the
    // first test also keeps the remainder from dividing by zero.
    const int loop = steps >= 2 && rng() % 2 == 0 ? 1 + static_cast<int>(rng() % (steps - 1)) : 0;
    NodeList_ptr diverging = NodeList_create();
    for (const char* d : divergers)
      if (rng() % 2 == 0) NodeList_prepend(diverging, e(d));
    TimedTrace_ptr t = TimedTrace_create(st(), "run <&> \"1\"", TRACE_TYPE_COUNTEREXAMPLE, language,
                                         diverging, false, false);
    NodeList_destroy(diverging);
    Trace_ptr tr = TRACE(t);
    std::vector<bool> timed_into(steps + 2, false); // transition k enters step k
    // f is frozen, so it gets its one value in the first step.
    put(tr, 1, "f", std::to_string(rng() % 6));
    for (int k = 1; k <= steps; ++k) {
      if (k > 1) Trace_append_step(tr);
      for (const char* s : state) {
        // The last step of a lasso is the loop step reached again, so it takes over that step's
        // values instead of drawing new ones.
        if (k == steps && loop != 0) {
          Trace_step_put_value(tr, step(tr, k), e(s),
                               Trace_step_get_value(tr, step(tr, loop), e(s)));
          continue;
        }
        if (std::string(s) == "c")
          put(tr, k, s, some_real(rng, false));
        else if (s[0] == '"')
          put(tr, k, s, rng() % 2 ? "TRUE" : "FALSE");
        else
          put(tr, k, s, std::to_string(rng() % 4));
      }
      // Inputs belong to the transition entering step k, so step 1 has none. One time in five the
      // input stays unassigned, which must survive the round trip as well.
      if (k > 1 && rng() % 5 != 0) put(tr, k, "i", rng() % 2 ? "TRUE" : "FALSE");
      // Timing: a step with iota FALSE is left by a time elapse; a time
      // elapse from a step with iota TRUE reaches one with iota FALSE.
      if (k == 1) {
        timing(t, 1, zero, T(), nullptr);
        continue;
      }
      TraceIter from = step(tr, k - 1);
      // Comparing pointers is enough here, because the constants are shared nodes. A step with
      // iota FALSE can be left by a time elapse alone; from the others it is an even chance.
      const bool elapse = TimedTrace_get_iota(t, from) == F() || rng() % 2 == 0;
      timed_into[k] = elapse;
      // The delay is stored on the step being left and the time on the step being entered. A
      // discrete transition has delay zero and keeps the time.
      TimedTrace_set_delta(t, from, elapse ? e(some_real(rng, true)) : zero);
      TimedTrace_set_time(t, step(tr, k),
                          elapse ? e(some_real(rng, true)) : TimedTrace_get_time(t, from));
      // For two elapses after a step with iota TRUE, the first leads to FALSE and the second back
      // to TRUE. Every discrete transition ends in TRUE.
      TimedTrace_set_iota(t, step(tr, k),
                          elapse && TimedTrace_get_iota(t, from) == T() ? F() : T());
      (elapse ? timed_steps : discrete)++;
    }
    if (loop != 0) {
      Trace_step_force_loopback(tr, step(tr, loop));
      // Overwrites what the loop above chose for the last step: as the loop step reached again, it
      // must have the same iota and be left by the same delay.
      TimedTrace_set_iota(t, step(tr, steps), TimedTrace_get_iota(t, step(tr, loop)));
      TimedTrace_set_delta(t, step(tr, steps), TimedTrace_get_delta(t, step(tr, loop)));
      ++lassos;
    }
    // What reads back: after a discrete transition the time is `time`
    // unless a later timed transition states it.
    TimedTrace_ptr expected = TimedTrace_copy(t, nullptr, false);
    for (int j = 2; j <= steps; ++j) {
      // The next transition states the time of step j when it is timed, as its starting time. In a
      // lasso this counts only while step j + 1 lies before the loop step: with j = 2 and a timed
      // transition into 3, loop 4 keeps the constant, while loop 3 gives `time`. Testing j < steps
      // first keeps the index within the steps of the trace.
      const bool stated = j < steps && timed_into[j + 1] && (loop == 0 || loop > j + 1);
      if (!timed_into[j] && !stated)
        TimedTrace_set_time(expected, step(TRACE(expected), j), time_keyword());
    }
    // Every fourth trace goes through the embedded writer, so both writers face the same mix of
    // shapes.
    const bool embedded = n % 4 == 3;
    const std::string path = write(tr, embedded);
    // Counts the files that really contain the element, since traces without a timed transition
    // would not exercise it.
    noncont += text_of(path).find("<noncontinuous_variables>") != std::string::npos ? 1 : 0;
    Trace_ptr back = TimedTracePkg_read_trace(env, fsm(), path.c_str(), true, true);
    ASSERT_NE(back, nullptr) << text_of(path) << printed();
    EXPECT_EQ(trace_get_kind(back), TRACE_KIND_TIMED);
    EXPECT_TRUE(Trace_equals(back, TRACE(expected))) << text_of(path);
    EXPECT_EQ(printed(), "") << text_of(path);
    Trace_destroy(back);
    TimedTrace_destroy(expected);
    TimedTrace_destroy(t);
  }
  // The generator reaches every shape it is meant to.
  EXPECT_GT(lassos, 100);
  // A change to the generator or the seed could make a shape rare without any comparison failing;
  // these floors catch that.
  EXPECT_GT(discrete, 200);
  EXPECT_GT(timed_steps, 200);
  EXPECT_GT(noncont, 50);
  EXPECT_EQ(xmllint(), 0) << text_of(lint_log());
}

TEST_F(TimedTraceXml, InfiniteTracesRoundTrip) {
  load_model(kUntimedModel);
  NodeList_ptr language = symbols({"d", "x", "\"q<&>\\\"r\"", "i", "u", "f"});
  NodeList_ptr diverging = symbols({"d", "\"q<&>\\\"r\""});
  std::mt19937 rng(135);
  // Expressions over d itself, with the input u, the state variable x and the frozen f, so that a
  // value can depend on the step before and differ in each pass of the loop.
  const char* const loop_values[] = {"d", "d + 2", "d + u", "d - x", "3 + d", "d + f"};
  for (int n = 0; n < 200; ++n) {
    const int steps = 1 + static_cast<int>(rng() % 6);
    const int loop = steps >= 2 && rng() % 3 != 0 ? 1 + static_cast<int>(rng() % (steps - 1)) : 0;
    InfiniteTrace_ptr t = InfiniteTrace_create(st(), "lasso", TRACE_TYPE_COUNTEREXAMPLE, language,
                                               rng() % 4 == 0 ? nullptr : diverging, false, false);
    Trace_ptr tr = TRACE(t);
    put(tr, 1, "f", std::to_string(rng() % 6));
    for (int k = 1; k <= steps; ++k) {
      if (k > 1) {
        Trace_append_step(tr);
        put(tr, k, "i", rng() % 2 ? "TRUE" : "FALSE");
        put(tr, k, "u", std::to_string(rng() % 3));
      }
      // As in the timed test, the last step of a lasso repeats the values of the loop step.
      if (k == steps && loop != 0) {
        for (const char* s : {"d", "x", "\"q<&>\\\"r\""})
          Trace_step_put_value(tr, step(tr, k), e(s),
                               Trace_step_get_value(tr, step(tr, loop), e(s)));
        continue;
      }
      // Expressions appear strictly after the loop step; up to it d is a constant, which gives
      // them a value to start from. With 5 steps and loop 2, steps 1 and 2 hold constants, 3 and 4
      // expressions, and 5 copies step 2.
      put(tr, k, "d", loop != 0 && k > loop ? loop_values[rng() % 6] : std::to_string(rng() % 9));
      put(tr, k, "x", std::to_string(rng() % 4));
      put(tr, k, "\"q<&>\\\"r\"", rng() % 2 ? "TRUE" : "FALSE");
    }
    if (loop != 0) Trace_step_force_loopback(tr, step(tr, loop));
    const std::string path = write(tr, n % 4 == 1);
    // The element must be present exactly when the list is not empty.
    EXPECT_EQ(text_of(path).find("<diverging-symbols>") != std::string::npos,
              !NodeList_is_empty(InfiniteTrace_get_diverging_symbs(t)));
    Trace_ptr back = InfiniteTracePkg_read_trace(env, fsm(), path.c_str(), true, true);
    ASSERT_NE(back, nullptr) << text_of(path) << printed();
    EXPECT_EQ(trace_get_kind(back), TRACE_KIND_INFINITE);
    EXPECT_TRUE(Trace_equals(back, tr)) << text_of(path);
    EXPECT_EQ(printed(), "") << text_of(path);
    Trace_destroy(back);
    InfiniteTrace_destroy(t);
  }
  EXPECT_EQ(xmllint(), 0) << text_of(lint_log());
}

// A document of two steps around the given elements: `between` stands
// between the two nodes, `head` after the opening of the trace.
std::string document(const std::string& between, const std::string& head = "") {
  // x is 0 in the first step and 1 in the second, and the empty loops element means there is no
  // lasso. The transition into step 2 goes between the nodes, where the writer puts it too.
  return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<counter-example type=\"0\" desc=\"d\" >\n" +
         head +
         "\t<node>\n\t\t<state id=\"1\">\n\t\t\t<value "
         "variable=\"x\">0</value>\n\t\t</state>\n\t</node>\n" +
         between +
         "\t<node>\n\t\t<state id=\"2\">\n\t\t\t<value "
         "variable=\"x\">1</value>\n\t\t</state>\n\t</node>\n\t<loops> "
         "</loops>\n</counter-example>\n";
}

TEST_F(TimedTraceXml, ReadersRefuseWhatTheyDoNotKnow) {
  load_model(kTimedModel);
  const std::string invalid = "Invalid TAG : <transition> Encountered in XML File\n";
  // What the expression parser itself reports on a text it cannot read.
  const std::string kSyntaxError =
      "\nfile <command-line>: at the end of the text: syntax error\n\n";
  // In "loaded 0.0 TRUE 2.5 / 2.5 FALSE -" the first step has time 0.0, iota TRUE and delay 2.5,
  // and the second has time 2.5, iota FALSE and no delay, a null being shown as "-". A refused
  // document yields messages alone, without the word loaded.
  struct Case {
    std::string between, head;
    std::string status; // "loaded ..." with the timing read, or the messages
  } cases[] = {
      {"\t<transition id=\"2\" type=\"timed\" from=\"0.0\" to=\"2.5\" "
       "delta=\"2.5\">\t</transition>\n",
       "", "loaded 0.0 TRUE 2.5 / 2.5 FALSE -"},
      {"\t<transition id=\"2\" type=\"discrete\"/>\n", "", "loaded 0.0 TRUE 0.0 / time TRUE -"},
      {"\t<transition id=\"2\" type=\"timed\" from=\"0.0\" to=\"1.0\" "
       "delta=\"1.0\">\n\t\t<noncontinuous_variables/>\n\t</transition>\n",
       "", "loaded 0.0 TRUE 1.0 / 1.0 FALSE -"},
      // Step 2 is not read yet: id 2, one beyond the steps read, names step 1.
      {"\t<transition id=\"2\" type=\"timed\" from=\"1.0\" to=\"1.0\" "
       "delta=\"0.0\">\t</transition>\n",
       "", "loaded 1.0 TRUE 0.0 / 1.0 TRUE -"},
      {"\t<transition id=\"1\" type=\"discrete\"/>\n", "", invalid},
      {"\t<transition id=\"3\" type=\"discrete\"/>\n", "", invalid},
      {"\t<transition id=\"2\" type=\"jump\"/>\n", "", invalid},
      {"\t<transition id=\"2\" type=\"timed\" from=\"x + 1\" to=\"1.0\" delta=\"1.0\"/>\n", "",
       invalid},
      {"\t<transition id=\"2\" type=\"timed\" from=\"0.0\" to=\"1.0\" delta=\"(((\"/>\n", "",
       kSyntaxError + invalid},
      {"\t<transition id=\"2\" kind=\"timed\"/>\n", "", invalid},
      {"\t<noncontinuous_variables/>\n", "",
       "Invalid TAG : <noncontinuous_variables> Encountered in XML File\n"},
      {"\t<diverging-symbol>x</diverging-symbol>\n", "",
       "Invalid TAG : <diverging-symbol> Encountered in XML File\n"},
      {"\t<jump/>\n", "", "Invalid TAG : <jump> Encountered in XML File\n"},
      // A diverging symbol that does not parse is passed over.
      {"",
       "\t<diverging-symbols>\n\t\t<diverging-symbol>(((</"
       "diverging-symbol>\n\t\t<diverging-symbol>x</diverging-symbol>\n\t</diverging-symbols>\n",
       kSyntaxError + "loaded - - - / 0.0 TRUE - diverging x"},
  };
  for (const Case& c : cases) {
    char path[] = "/tmp/wardex_ttxmlXXXXXX";
    close(mkstemp(path));
    files.push_back(path);
    // The temporary stream closes at the end of this statement, so the reader below finds the
    // whole document.
    std::ofstream(path) << document(c.between, c.head);
    Trace_ptr t = TimedTracePkg_read_trace(env, fsm(), path, true, true);
    // Taken before the trace is looked at, so the messages come first in the compared text, ahead
    // of "loaded".
    std::string got = printed();
    if (t != nullptr) {
      got += "loaded";
      for (int k = 1; k <= 2; ++k) {
        for (node_ptr v : {TimedTrace_get_time(TIMED_TRACE(t), step(t, k)),
                           TimedTrace_get_iota(TIMED_TRACE(t), step(t, k)),
                           TimedTrace_get_delta(TIMED_TRACE(t), step(t, k))})
          got += " " + (v == nullptr ? std::string("-") : wff(v));
        if (k == 1) got += " /";
      }
      // A timed trace is also an infinite trace, and its diverging symbols are reached through
      // that type.
      NodeList_ptr d = InfiniteTrace_get_diverging_symbs(INFINITE_TRACE(t));
      if (!NodeList_is_empty(d)) got += " diverging";
      for (ListIter_ptr i = NodeList_get_first_iter(d); !ListIter_is_end(i);
           i = ListIter_get_next(i))
        got += " " + wff(NodeList_get_elem_at(d, i));
      Trace_destroy(t);
    }
    // Cuts the text from "At line" on, so that the expected strings need no positions in the
    // document. A text that begins with it is left whole, as cutting would leave nothing to
    // compare.
    if (got.rfind("At line", 0) == std::string::npos && got.find("At line") != std::string::npos)
      got = got.substr(0, got.find("At line"));
    EXPECT_EQ(got, c.status) << document(c.between, c.head);
  }
}

TEST_F(TimedTraceXml, CutDocumentsLoadOrFailAndRegisterNothing) {
  load_model(kTimedModel);
  // Holds a diverging symbol, a timed transition and a non-continuous value, so that the cuts fall
  // inside each of these elements.
  const std::string whole = document(
      "\t<transition id=\"2\" type=\"timed\" from=\"0.0\" to=\"1.0\" delta=\"1.0\">\n"
      "\t\t<noncontinuous_variables>\n\t\t\t<noncontinuous variable=\"m\">1</noncontinuous>\n"
      "\t\t</noncontinuous_variables>\n\t</transition>\n",
      "\t<diverging-symbols>\n\t\t<diverging-symbol>c</diverging-symbol>\n\t</"
      "diverging-symbols>\n");
  // Taken before the first read, to be compared with the size after all of them.
  const int registered = TraceMgr_get_size(TesselEnv_traces(env));
  char path[] = "/tmp/wardex_ttxmlXXXXXX";
  close(mkstemp(path));
  files.push_back(path);
  int loaded = 0, cuts = 0;
  // Every cut ends right after a closing angle bracket, so the tags that remain are whole and just
  // the rest of the document is lacking. The first cut leaves nothing but the XML declaration, and
  // the last keeps everything up to the end of the root element.
  for (std::size_t at = whole.find('>'); at != std::string::npos; at = whole.find('>', at + 1)) {
    // Opening the file for writing empties it, so one path serves all cuts without remains of a
    // longer one.
    std::ofstream(path) << whole.substr(0, at + 1);
    for (bool timed : {true, false}) {
      Trace_ptr t = timed ? TimedTracePkg_read_trace(env, fsm(), path, true, true)
                          : InfiniteTracePkg_read_trace(env, fsm(), path, false, false);
      loaded += t != nullptr ? 1 : 0;
      if (t != nullptr) Trace_destroy(t);
    }
    ++cuts;
  }
  // Drops the messages of the many refused reads, whose wording is not compared here.
  printed();
  EXPECT_GT(cuts, 20);
  EXPECT_EQ(loaded, 1); // the whole document, with the timed reader
  // The readers hand the trace to the caller and do not enter it into the manager, whether they
  // succeed or fail.
  EXPECT_EQ(TraceMgr_get_size(TesselEnv_traces(env)), registered);
}

TEST_F(TimedTraceXml, WriterWritesTransitionsBetweenTheNodes) {
  load_model(kTimedModel);
  TimedTrace_ptr t = timed(symbols({"x", "m"}), 4, symbols({"\"q<&>\\\"r\""}));
  // The times follow from the delays: 0.0 + 0.0, then 0.0 + 2.5 = 2.5, then 2.5 + 1.0 = 3.5. The
  // zero delay makes the first transition a discrete one.
  const char* const times[] = {"0.0", "0.0", "2.5", "3.5"};
  const char* const deltas[] = {"0.0", "2.5", "1.0", nullptr};
  for (int k = 1; k <= 4; ++k) {
    timing(t, k, e(times[k - 1]), k == 3 ? F() : T(),
           deltas[k - 1] != nullptr ? e(deltas[k - 1]) : nullptr);
    put(TRACE(t), k, "x", "0");
    // m equals the step number, so the written value tells which step it came from. Step 3, the
    // one with iota FALSE, is the target of the first timed transition and the source of the
    // second, and both carry 3.
    put(TRACE(t), k, "m", std::to_string(k));
  }
  const std::string text = shown("env_trace_xml_dumper", TRACE(t));
  std::string got;
  // Collects the pieces by tag, each reaching up to the next node, and leaves out the nodes
  // themselves. This way the comparison covers the added elements and not the layout of the
  // states.
  for (const char* tag : {"\t<diverging-symbols>", "\t<transition"})
    for (std::size_t at = text.find(tag); at != std::string::npos; at = text.find(tag, at + 1))
      got += text.substr(at, text.find("\t<node>", at) - at);
  EXPECT_EQ(got, "\t<diverging-symbols>\n\t\t<diverging-symbol>&quot;q&lt;&amp;&gt;\\&quot;r&quot;"
                 "</diverging-symbol>\n\t</diverging-symbols>\n"
                 "\t<transition id=\"2\" type=\"discrete\"/>\n"
                 "\t<transition id=\"3\" type=\"timed\" from=\"0.0\" to=\"2.5\" delta=\"2.5\">\n"
                 "\t\t<noncontinuous_variables>\n"
                 "\t\t\t<noncontinuous variable=\"m\">3</noncontinuous>\n"
                 "\t\t</noncontinuous_variables>\n\t</transition>\n"
                 "\t<transition id=\"4\" type=\"timed\" from=\"2.5\" to=\"3.5\" delta=\"1.0\">\n"
                 "\t\t<noncontinuous_variables>\n"
                 "\t\t\t<noncontinuous variable=\"m\">3</noncontinuous>\n"
                 "\t\t</noncontinuous_variables>\n\t</transition>\n")
      << text;
  // A plain trace gets neither.
  Trace_ptr plain = Trace_create(st(), "p", TRACE_TYPE_COUNTEREXAMPLE, symbols({"x"}), false);
  // Two steps are needed, as a transition could only stand between two nodes.
  Trace_append_step(plain);
  EXPECT_EQ(shown("env_trace_xml_dumper", plain).find("<transition"), std::string::npos);
  Trace_destroy(plain);
  TimedTrace_destroy(t);
}

} // namespace
