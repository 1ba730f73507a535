// XML traces: a trace written by the document printer and read back by the
// loader keeps its type, description, values at every step and loopbacks;
// escaping; element names matched as prefixes; misplaced and unknown
// symbols; and hostile files, each refused with a clear message.
#include "trace_fixture.h"
#include "tessel/core/trace/TraceMgr.h"
#include "tessel/core/trace/TraceOpt.h"
#include "tessel/core/trace/TraceXmlTag.h"
#include "tessel/core/trace/loaders/TraceXmlLoader.h"

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <unistd.h>
#include <utility>
#include <vector>

namespace {

// Round trips go through one temporary file: dump or write_file fills it, load reads it. Since
// there is a single path, each write replaces the previous document, and a test that needs the old
// text must take it with read_file first.
class TraceXmlTest : public TraceModelTest {
protected:
  void SetUp() override {
    TraceModelTest::SetUp();
    mgr = TesselEnv_traces(env);
    // mkdtemp replaces the trailing XXXXXX in place, so this has to be a writable array and not a
    // pointer to a literal. The fresh directory keeps concurrent runs from sharing a file.
    char dir[] = "/tmp/wardex_xmlXXXXXX";
    ASSERT_NE(mkdtemp(dir), nullptr);
    path = std::string(dir) + "/t.xml";
    folder = dir;
  }
  void TearDown() override {
    // The file goes first because rmdir removes only empty directories. A test may have deleted
    // the file already; the result is ignored, so that does no harm.
    std::remove(path.c_str());
    rmdir(folder.c_str());
  }
  void write_file(const std::string& text) {
    // Binary mode keeps the bytes as given, which matters for documents whose errors are checked
    // by line number.
    std::ofstream f(path, std::ios::binary);
    f << text;
  }
  std::string read_file() {
    std::ifstream f(path, std::ios::binary);
    std::stringstream s;
    s << f.rdbuf();
    return s.str();
  }
  // Writes a registered trace with a printer into the file.
  void dump(Trace_ptr t, int plugin) {
    // Mode "w" truncates, so a second dump in the same test leaves nothing of the first.
    FILE* f = std::fopen(path.c_str(), "w");
    ASSERT_NE(f, nullptr);
    TraceOpt_ptr o = TraceOpt_create_from_env(env);
    TraceOpt_set_output_stream(o, f);
    // The trace must be registered before this call: its id counts from 1, while the plugin call
    // takes a position that counts from 0.
    EXPECT_EQ(0, TraceMgr_execute_plugin(mgr, o, plugin, Trace_get_id(t) - 1));
    TraceOpt_destroy(o);
    // Closing flushes the buffered text. Reading the file before this point could find it short.
    std::fclose(f);
  }
  // Returns null when the loader refuses the file. With a flag set, an undefined symbol or one in
  // the wrong section stops the load; with it cleared, the loader warns and goes on. A trace that
  // loads is also recorded in the fixture, so the caller must not destroy it.
  Trace_ptr load(bool halt_undefined = true, bool halt_section = true) {
    NodeList_ptr l = language();
    TraceXmlLoader_ptr loader = TraceXmlLoader_create(path.c_str(), halt_undefined, halt_section);
    Trace_ptr t = TraceLoader_load_trace(loader, st, l);
    TraceXmlLoader_destroy(loader);
    NodeList_destroy(l);
    if (t != nullptr) loaded.push_back(t);
    return t;
  }
  // Every assigned (symbol, value) of a step, in iteration order.
  std::vector<std::pair<node_ptr, node_ptr>> values(Trace_ptr t, TraceIter s) {
    std::vector<std::pair<node_ptr, node_ptr>> r;
    TraceStepIter it;
    node_ptr symbol, value;
    // The pairs hold node pointers, not text. Comparing two such vectors therefore demands the
    // very same nodes in the same order.
    TRACE_STEP_FOREACH(t, s, TRACE_ITER_ALL, it, symbol, value) {
      r.emplace_back(symbol, value);
    }
    return r;
  }
  std::string doc(const std::string& body) {
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<counter-example type=\"0\" desc=\"d\">\n" +
           body + "</counter-example>\n";
  }
  ~TraceXmlTest() override {
    // This body runs before the base destructors, so the traces go while what the base fixture set
    // up still exists.
    for (Trace_ptr t : loaded)
      Trace_destroy(t);
  }

  TraceMgr_ptr mgr = nullptr;
  std::string path, folder;
  // Traces owned by the fixture, destroyed in its destructor. Failed loads add nothing.
  std::vector<Trace_ptr> loaded;
};

TEST_F(TraceXmlTest, TagNamesMatchAsPrefixes) {
  // The given text has to be a prefix of the element name, not the other way round: "st" finds
  // state, while "states" is longer than the name and is invalid.
  EXPECT_EQ(TraceXmlTag_from_string("st"), TRACE_XML_TAG_STATE);
  EXPECT_EQ(TraceXmlTag_from_string(""), TRACE_XML_TAG_TRACE);
  EXPECT_EQ(TraceXmlTag_from_string("rigid-functions"), TRACE_XML_TAG_RIGID_FUNCTIONS);
  EXPECT_EQ(TraceXmlTag_from_string("states"), TRACE_XML_TAG_INVALID);
  EXPECT_STREQ(TraceXmlTag_to_string(TRACE_XML_TAG_COMBINATORIAL), "combinatorial");
}

TEST_F(TraceXmlTest, WrittenTraceReadsBackStepByStep) {
  // Three states, the third equal to the first: a loop back to step 1.
  Trace_ptr t = trace_of({{true, 0}, {false, 1}, {true, 0}});
  // Spaces, angle brackets, quotes and the ampersand each need escaping in an attribute, and the
  // description must come back unchanged after loading.
  Trace_set_desc(t, "a <quoted> \"desc\" & more");
  TraceIter s1 = Trace_first_iter(t);
  // An unsigned word of width 3 with value 5. With the array element below, it covers values
  // beyond plain Booleans and ranges.
  node_ptr w5 = expr("0ud3_5");
  node_ptr a0 = elem("a", 0);
  for (TraceIter s = s1; s != nullptr; s = TraceIter_get_next(s)) {
    Trace_step_put_value(t, s, name("w"), w5);
    Trace_step_put_value(t, s, a0, T());
    // Inputs belong to the step they lead to, so the first step gets none.
    if (s != s1) Trace_step_put_value(t, s, name("i"), F());
  }
  Trace_step_put_value(t, s1, name("f"), T());
  Trace_freeze(t);
  // The freeze comes first because marks made by hand are what a frozen trace reports. Steps 1 and
  // 3 agree on each value, so no warning is printed, as the empty error text below confirms.
  Trace_step_force_loopback(t, s1);
  TraceMgr_register_trace(mgr, t);
  EXPECT_EQ(errors_text(), "");

  dump(t, 4);
  const std::string xml = read_file();
  // Searching backwards from position 0 can match only at position 0, so this tests that the file
  // starts with the text. The id is the one that registration gave.
  EXPECT_EQ(xml.rfind("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<counter-example type=\"0\" "
                      "id=\"1\" desc=\"a&#032;&lt;quoted&gt;&#032;&quot;desc&quot;&#032;&amp;"
                      "&#032;more\" >\n",
                      0),
            0u)
      << xml;
  // The file numbers loop steps from 1, so a loop to the first step is written as 1, not as the
  // position 0 that the loopback listing would print.
  EXPECT_NE(xml.find("\t<loops> 1 </loops>\n"), std::string::npos) << xml;

  Trace_ptr r = load();
  ASSERT_NE(r, nullptr) << errors_text();
  EXPECT_EQ(Trace_get_type(r), TRACE_TYPE_COUNTEREXAMPLE);
  EXPECT_STREQ(Trace_get_desc(r), Trace_get_desc(t));
  // Loading does not register the trace. It does freeze it, so its loops are the marks read from
  // the file and not ones worked out again from equal states.
  EXPECT_FALSE(Trace_is_registered(r));
  EXPECT_TRUE(Trace_is_frozen(r));
  // An assertion, not an expectation: the loop below advances both iterators but tests only the
  // first for the end.
  ASSERT_EQ(Trace_get_length(r), Trace_get_length(t));
  int k = 1;
  for (TraceIter a = Trace_first_iter(t), b = Trace_first_iter(r); a != nullptr;
       a = TraceIter_get_next(a), b = TraceIter_get_next(b), ++k) {
    EXPECT_EQ(values(t, a), values(r, b)) << "step " << k;
    EXPECT_EQ(Trace_step_is_loopback(t, a), Trace_step_is_loopback(r, b)) << "step " << k;
  }
  EXPECT_EQ(errors_text(), "");

  // The embedded form is the same element without the declaration.
  dump(t, 6);
  // Everything after the first newline is the document without its XML declaration.
  EXPECT_EQ(read_file(), xml.substr(xml.find('\n') + 1));
}

TEST_F(TraceXmlTest, EveryTypeReadsBack) {
  for (TraceType type : {TRACE_TYPE_UNSPECIFIED, TRACE_TYPE_COUNTEREXAMPLE, TRACE_TYPE_SIMULATION,
                         TRACE_TYPE_EXECUTION, TRACE_TYPE_INDUCTION_SEQUENCE}) {
    // Each round registers one more trace, and dump finds it by its own id, so earlier ones do not
    // get in the way.
    Trace_ptr t = trace_of({{true, 0}, {false, 1}});
    Trace_set_type(t, type);
    Trace_freeze(t);
    TraceMgr_register_trace(mgr, t);
    dump(t, 4);
    Trace_ptr r = load();
    ASSERT_NE(r, nullptr) << type << ": " << errors_text();
    EXPECT_EQ(Trace_get_type(r), type);
  }
}

TEST_F(TraceXmlTest, UnknownAndMisplacedSymbols) {
  // Two separate faults: zz is not a symbol at all and comes twice, and i is a known input placed
  // in a state section. y is in order and must survive.
  const std::string body = "\t<node>\n\t\t<state id=\"1\">\n"
                           "\t\t\t<value variable=\"zz\">1</value>\n"
                           "\t\t\t<value variable=\"zz\">2</value>\n"
                           "\t\t\t<value variable=\"y\">2</value>\n"
                           "\t\t\t<value variable=\"i\">TRUE</value>\n"
                           "\t\t</state>\n\t</node>\n";
  write_file(doc(body));
  // With both flags set the load stops at the first fault, so the message names zz and never gets
  // as far as i.
  EXPECT_EQ(load(), nullptr);
  EXPECT_EQ(errors_text(), "Error: undefined symbol 'zz' is in section state (time 1).\n"
                           "(Each symbol is reported only once)\n\n");

  // Warnings instead: zz reported once and dropped, the input moves on to
  // the next step.
  Trace_ptr r = load(false, false);
  ASSERT_NE(r, nullptr);
  // zz stands twice in the document but is warned about once. The second warning comes from i,
  // which is kept.
  EXPECT_EQ(errors_text(), "Warning: undefined symbol 'zz' is in section state (time 1).\n"
                           "(Each symbol is reported only once)\n\n"
                           "Warning: input variable 'i' is in section state (time 1).\n"
                           "(Each symbol is reported only once)\n\n");
  // The document has one state, but moving i to the step after it creates a second step, hence one
  // transition.
  ASSERT_EQ(Trace_get_length(r), 1);
  EXPECT_EQ(Trace_step_get_value(r, Trace_first_iter(r), name("y")), num(2));
  EXPECT_EQ(Trace_step_get_value(r, Trace_ith_iter(r, 2), name("i")), T());
  EXPECT_EQ(Trace_get_type(r), TRACE_TYPE_COUNTEREXAMPLE);

  // A missing file fails silently.
  std::remove(path.c_str());
  EXPECT_EQ(load(), nullptr);
  EXPECT_EQ(errors_text(), "");
}

TEST_F(TraceXmlTest, HostileFilesFailWithAClearMessage) {
  const std::string state1 = "\t<node>\n\t\t<state id=\"1\">\n"
                             "\t\t\t<value variable=\"y\">0</value>\n\t\t</state>\n\t</node>\n";
  // Each of nine levels refers ten times to the one below, so lol9 would stand for 10^9 copies of
  // a three-letter text. The expected message is about the document type declaration itself, so
  // the file must be turned down for having one.
  std::string lol = "<!DOCTYPE counter-example [\n<!ENTITY lol0 \"lol\">\n";
  for (int i = 1; i < 10; ++i) {
    lol += "<!ENTITY lol" + std::to_string(i) + " \"";
    for (int j = 0; j < 10; ++j)
      lol += "&lol" + std::to_string(i - 1) + ";";
    lol += "\">\n";
  }
  lol += "]>\n<counter-example type=\"0\" desc=\"&lol9;\">&lol9;</counter-example>\n";
  // A valid document whose first half serves as the truncated case. It is loaded whole at the end,
  // so the failure of the half comes from the cut and not from its content.
  const std::string full = doc(state1 + "\t<loops> </loops>\n");
  struct Case {
    const char* what;
    std::string text;
    // Any part of the expected error text. An empty one matches everything, and such a case then
    // rests on the check that some error was printed.
    const char* message;
  };
  const Case cases[] = {
      {"huge id", doc("\t<node>\n\t\t<state id=\"2000000000\">\n\t\t</state>\n\t</node>\n"),
       "Error: step id \"2000000000\" in XML File is beyond the"},
      {"id overflowing an int", doc("<node><state id=\"99999999999999999999999\"/></node>"),
       "is beyond the"},
      {"id not a number", doc("<node><state id=\"1e3\"/></node>"),
       "Error: invalid step id \"1e3\" in XML File (must be a decimal number)\n"},
      {"negative id", doc("<node><state id=\"-1\"/></node>"), "(must be a decimal number)"},
      {"id going back", doc("<node><state id=\"2\"/><state id=\"1\"/></node>"),
       "Invalid time : <1> detected in XML File\n"},
      {"unknown type", "<counter-example type=\"7\"></counter-example>",
       "Error: invalid trace type \"7\" in XML File (must be -1, 0, 1, 2 or 3)\n"},
      {"type past the last", "<counter-example type=\"4\"></counter-example>",
       "(must be -1, 0, 1, 2 or 3)"},
      {"type below unspecified", "<counter-example type=\"-2\"></counter-example>",
       "(must be -1, 0, 1, 2 or 3)"},
      {"number as a name",
       doc(state1 + "<node><state id=\"2\"><value variable=\"8\">0</value>"
                    "</state></node>"),
       "Error: at line 8 of XML File, \"8\" is not the name of a variable or function\n"},
      {"word as a name",
       doc("<node><state id=\"1\"><value variable=\"0ud3_1\">0</value></state></node>"),
       "\"0ud3_1\" is not the name of a variable or function\n"},
      {"negative number as a name",
       doc("<node><state id=\"1\"><value function=\"-1\">0</value></state></node>"),
       "\"-1\" is not the name of a variable or function\n"},
      {"value outside the range",
       doc("<node><state id=\"1\"><value variable=\"y\">7</value></state></node>"),
       "Error: at line 3 of XML File, \"7\" is not a possible value of y\n"},
      {"set with a value outside the range",
       doc("<node><state id=\"1\"><value variable=\"y\">1, 4</value></state></node>"),
       "\"1, 4\" is not a possible value of y\n"},
      {"over-long name",
       doc("<node><state id=\"1\"><value variable=\"" + std::string(20000, 'y') +
           "\">0</value></state></node>"),
       "Error: a name in XML File is longer than 16381 characters\n"},
      {"over-long value",
       doc("<node><state id=\"1\"><value variable=\"y\">" + std::string(20000, '1') +
           "</value></state></node>"),
       "Error: a value in XML File is longer than 16381 characters\n"},
      {"over-long assignment",
       doc("<node><state id=\"1\"><value variable=\"" + std::string(16381, 'y') + "\">" +
           std::string(16379, '1') + ",2</value></state></node>"),
       "Error: an assignment in XML File is longer than 32767 characters\n"},
      {"entity bomb", lol, "Error: document type declarations are not accepted in XML traces\n"},
      {"external entity",
       "<!DOCTYPE counter-example [<!ENTITY xxe SYSTEM \"file:///etc/passwd\">]>\n"
       "<counter-example desc=\"&xxe;\"></counter-example>\n",
       "Error: document type declarations are not accepted in XML traces\n"},
      {"external DTD",
       "<!DOCTYPE counter-example SYSTEM \"http://127.0.0.1:9/t.dtd\">\n"
       "<counter-example></counter-example>\n",
       "Error: document type declarations are not accepted in XML traces\n"},
      {"undeclared entity", "<counter-example desc=\"&xxe;\"></counter-example>\n",
       "At line 1: Entity 'xxe' not defined\n"},
      {"truncated file", full.substr(0, full.size() / 2), "At line "},
      {"empty file", "", "Error: the XML File is empty\n"},
      {"unknown element", doc("<nodes/>"), "Invalid TAG : <nodes> Encountered in XML File\n"},
      {"loop beyond the trace", doc(state1 + "\t<loops> 1 ,5 </loops>\n"),
       "Error: loop step 5 in XML File is not a step of the trace (it has 1)\n"},
      {"value that does not parse",
       doc("<node><state id=\"1\"><value variable=\"y\">)(</value></state></node>"),
       "Error: the assignment \"y = )(\" in XML File cannot be read\n"},
      {"value that is an expression",
       doc("<node><state id=\"1\"><value variable=\"y\">1 | x = y</value></state></node>"),
       "cannot be read"},
      {"ill-typed value",
       doc("<node><state id=\"1\"><value variable=\"y\">TRUE</value></state></node>"), ""},
  };
  for (const Case& c : cases) {
    write_file(c.text);
    EXPECT_EQ(load(), nullptr) << c.what;
    // Taken once into a variable because reading the errors clears them, and two checks need the
    // text.
    const std::string err = errors_text();
    EXPECT_NE(err.find(c.message), std::string::npos) << c.what << ": " << err;
    EXPECT_NE(err, "") << c.what;
  }
  // The well-formed file the truncated one was cut from loads.
  write_file(full);
  EXPECT_NE(load(), nullptr) << errors_text();
}

} // namespace
