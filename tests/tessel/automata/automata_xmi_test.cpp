// Automata written as XMI state machines: the documents of both flavours
// are well-formed XML (xmllint reads them), large automata included;
// states, transitions, triggers and identifier lists are written as
// specified, and every attribute value is escaped.
#include "automata_oracle.h"

#include "tessel/core/automata/AutomataNamedLoc.h"
#include "tessel/core/automata/AutomatonXmi.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <unistd.h>

namespace {

class AutomataXmiTest : public AutomataLangTest {
protected:
  AutomataXmiTest() {
    char templ[] = "/tmp/automata_xmiXXXXXX";
    dir = mkdtemp(templ);
  }
  ~AutomataXmiTest() override { std::system(("rm -rf '" + dir + "'").c_str()); }

  // An automaton of named locations: (final, name) per location, location 1
  // initial, and transitions (from, to, label text).
  Automaton_ptr named(const std::vector<std::pair<bool, const char*>>& locs,
                      const std::vector<std::tuple<int, int, const char*>>& trans) {
    Automaton_ptr a = keep(Automaton_create());
    automaton_init_type_complete(a, manager);
    for (const auto& [final, name] : locs) {
      AutomataNamedLoc_ptr l =
          AutomataNamedLoc_create_and_add_to_automaton(manager, a, final, name);
      if (AbstractAutomaton_get_location_count(a) == 1)
        AbstractAutomaton_add_initial_location(a, l);
    }
    for (const auto& [from, to, label] : trans)
      Automaton_new_transition(manager, a, from, to, expr(label));
    return a;
  }

  // The document written in the flavour; `valid` tells whether xmllint
  // reads it.
  std::string xmi(Automaton_ptr a, int format, bool& valid) {
    const std::string path = dir + "/a.xmi";
    FILE* f = std::fopen(path.c_str(), "w");
    Automaton_print_xmi(a, env, f, format);
    std::fclose(f);
    valid = std::system(("xmllint --noout '" + path + "' 2>/dev/null").c_str()) == 0;
    std::ifstream in(path);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }

  std::string dir;
};

bool has(const std::string& text, const std::string& part) {
  return text.find(part) != std::string::npos;
}

TEST_F(AutomataXmiTest, StatesAndTransitionsInBothFlavours) {
  Automaton_ptr a = named({{false, "Initial"}, {true, "s<1>"}, {false, "it's \"x\" & y"}},
                          {{1, 2, "TRUE"}, {2, 3, "a & !b"}, {2, 2, "b"}, {3, 2, "a"}});
  for (int format : {static_cast<int>(AUTOMATON_XMI_EA), 0}) {
    SCOPED_TRACE(format);
    bool valid = false;
    const std::string doc = xmi(a, format, valid);
    EXPECT_TRUE(valid) << doc;
    EXPECT_EQ(0u,
              doc.find("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<xmi:XMI xmi:version=\"2.1\""));
    EXPECT_EQ(format == AUTOMATON_XMI_EA, has(doc, "\n  <xmi:Documentation exporter="));
    const std::string in = format == AUTOMATON_XMI_EA ? "\n        " : "\n      ";
    // The initial pseudostate, and escaped names and id lists.
    EXPECT_TRUE(has(doc, in + "<subvertex xmi:type=\"uml:Pseudostate\" xmi:id=\"_s1\" "
                              "name=\"Initial\" kind=\"initial\" outgoing=\"_t"))
        << doc;
    EXPECT_TRUE(has(doc, "name=\"s&lt;1&gt;\"")) << doc;
    EXPECT_TRUE(has(doc, "name=\"it&apos;s&#032;&quot;x&quot;&#032;&amp;&#032;y\"")) << doc;
    EXPECT_TRUE(has(doc, "&#032;_t")) << doc; // two transitions out of s<1>
    // A true label has no trigger; the others are named by their label.
    EXPECT_TRUE(has(doc, "kind=\"local\" target=\"_s2\" source=\"_s1\" />")) << doc;
    EXPECT_TRUE(has(doc, "<trigger xmi:type=\"uml:Trigger\"")) << doc;
    EXPECT_TRUE(has(doc, "name=\"(a&#032;&amp;&#032;&#033;b)\"")) << doc;
    int transitions = 0;
    for (std::size_t at = doc.find("<transition "); at != std::string::npos;
         at = doc.find("<transition ", at + 1))
      ++transitions;
    EXPECT_EQ(4, transitions);
    EXPECT_EQ(format == AUTOMATON_XMI_EA, has(doc, "<element subject=\"_s3\" />"));
    EXPECT_EQ(doc.size() - 11, doc.rfind("</xmi:XMI>\n"));
  }
}

TEST_F(AutomataXmiTest, LargeAutomataAndUnwritableCharacters) {
  // Many transitions into one state make long id lists.
  std::vector<std::pair<bool, const char*>> locs{{false, "Initial"}};
  std::vector<std::tuple<int, int, const char*>> trans;
  for (int i = 2; i <= 600; ++i) {
    locs.emplace_back(i % 2 == 0, "state\x01name");
    trans.emplace_back(1, i, "a");
    trans.emplace_back(i, 2, "b");
  }
  bool valid = false;
  const std::string doc = xmi(named(locs, trans), AUTOMATON_XMI_EA, valid);
  EXPECT_TRUE(valid);
  EXPECT_TRUE(has(doc, "name=\"state&#xFFFD;name\""));
  EXPECT_TRUE(has(doc, "_t1198"));
  EXPECT_TRUE(has(doc, "<element subject=\"_s600\" />"));
}

TEST_F(AutomataXmiTest, ASingleInitialLocation) {
  bool valid = false;
  const std::string doc = xmi(named({{false, "Initial"}}, {}), 0, valid);
  EXPECT_TRUE(valid);
  EXPECT_TRUE(has(doc, "kind=\"initial\" outgoing=\"\" incoming=\"\" />"));
  EXPECT_FALSE(has(doc, "<transition"));
}

} // namespace
