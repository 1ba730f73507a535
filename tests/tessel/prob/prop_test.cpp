// Properties and the property database on a small model read from text:
// properties of each type created from text and printed, the tabular and XML
// listings (the XML accepted by xmllint), search by name and index, cones of
// influence, verification in cone-size order, and the refusals.
#include "../compile/model_fixture.h"
#include "tessel/core/compile/build/compileBuild.h"
#include "tessel/core/compile/symb_table/SymbTable.h"
#include "tessel/core/compile/type_checking/TypeChecker.h"
#include "tessel/core/enc/be/BeEnc.h"
#include "tessel/core/enc/enc.h"
#include "tessel/core/fsm/bdd/BddFsm.h"
#include "tessel/core/fsm/be/BeFsm.h"
#include "tessel/core/fsm/sexp/BoolSexpFsm.h"
#include "tessel/core/fsm/sexp/SexpFsm.h"
#include "tessel/core/node/NodeMgr.h"
#include "tessel/core/prob/PropDbAccessor.h"
#include "tessel/core/prob/prop/Prop.h"
#include "tessel/core/set/Set.h"
#include "tessel/core/utils/OStream.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

// w flips when x is 3, so the cone of w holds x; y and x stand alone.
const char* const kModel = "MODULE main\n"
                           "VAR x : 0..3; y : boolean; w : boolean;\n"
                           "IVAR i : boolean;\n"
                           "ASSIGN init(x) := 0;\n"
                           "  next(x) := case x < 3 : x + 1; TRUE : 0; esac;\n"
                           "  next(y) := !y;\n"
                           "  next(w) := x = 3 ? !w : w;\n"
                           "SPEC AG (w -> x < 3)\n"
                           "LTLSPEC NAME live := G F y\n"
                           "INVARSPEC x != 2\n";

// The order in which the recording checkers saw properties, by index.
std::vector<int>* g_checked = nullptr;
// Stands in for a real checker: it logs the index and sets the verdict to true, so a later run
// over the database passes the property by. The callback gets just the environment and the
// property, which is why the log is reached through a global pointer.
void record(TesselEnv_ptr, Prop_ptr p) {
  g_checked->push_back(Prop_get_index(p));
  Prop_set_status(p, Prop_True);
}

// The three specifications of the model take the indices 0 (CTL), 1 (LTL, named live) and 2
// (invariant). The tests hard-code these numbers, and the first property a test adds gets 3, so
// reordering or extending the model text changes their expectations.
class PropTest : public ModelTest {
protected:
  PropTest() {
    EXPECT_TRUE(read_model(kModel));
    dba = PROP_DB_ACCESSOR(TesselEnv_get_value(env, ENV_PROP_DBA));
    g_checked = &checked;
    // As at the prompt: a syntax error is reported and the caller goes on.
    unset_batch(opts);
  }
  // The log is a member of the fixture and dies with it, so the global pointer must not outlive
  // the test.
  ~PropTest() override { g_checked = nullptr; }

  // What a print into an output stream wrote.
  template <typename Print> std::string capture(Print&& print) {
    // open_memstream sets buf and len reliably only after a flush or close, so the text is copied
    // after fclose. The stream wrapper goes first, while f is still open. The buffer belongs to
    // the caller and is released with free.
    char* buf = nullptr;
    std::size_t len = 0;
    FILE* f = open_memstream(&buf, &len);
    OStream_ptr s = OStream_create(f);
    print(s);
    OStream_destroy_safe(s);
    std::fclose(f);
    std::string r(buf, len);
    std::free(buf);
    return r;
  }
  // The defaults switch each filter off: no type, no status, and -1 for no index. The return code
  // of the listing is handed out through result when a test wants it.
  std::string listing(PropDb_PrintFmt fmt, Prop_Type type = Prop_NoType,
                      Prop_Status status = Prop_NoStatus, int index = -1, int* result = nullptr) {
    char* buf = nullptr;
    std::size_t len = 0;
    FILE* f = open_memstream(&buf, &len);
    const int r = PropDbAccessor_show_property(dba, false, fmt, type, status, index, f);
    std::fclose(f);
    if (result != nullptr) *result = r;
    std::string text(buf, len);
    std::free(buf);
    return text;
  }
  std::string printed(Prop_ptr p, PropPrintMethod m) {
    return capture([&](OStream_ptr s) { Prop_print(p, s, m); });
  }
  // The names of a cone, sorted.
  std::string cone_names(Set_t cone) {
    // Sorting makes the result independent of the iteration order of the set. Each name is
    // followed by a blank, so {x, w} gives "w x " and an empty cone gives "". The set is not
    // released here; that stays with the caller.
    std::vector<std::string> names;
    for (Set_Iterator_t it = Set_GetFirstIter(cone); !Set_IsEndIter(it); it = Set_GetNextIter(it))
      names.push_back(print(Set_GetMember(cone, it)));
    std::sort(names.begin(), names.end());
    std::string r;
    for (const auto& n : names)
      r += n + " ";
    return r;
  }

  PropDbAccessor_ptr dba = nullptr;
  std::vector<int> checked;
};

TEST_F(PropTest, PropertiesOfEachTypeAreCreatedFromTextAndPrinted) {
  const struct {
    Prop_Type type;
    const char* text;
    const char* formula; // the "formula" print
    const char* type_name;
  } cases[] = {
      {Prop_Ctl, "AG (x < 3 -> EX y)", "AG (x < 3 -> EX y) ", "CTL"},
      {Prop_Ltl, "G F y", " G ( F y) ", "LTL"},
      {Prop_Invar, "x != 2", "x != 2 ", "Invar"},
      {Prop_Compute, "MIN [ x = 0 , x = 3 ]", "MIN [ x = 0 , x = 3 ]  ", "Quantitative"},
      {Prop_Psl, "always (y -> next! !y)", "always ((y -> next! (!y))) ", "PSL"},
  };
  for (const auto& c : cases) {
    // Creating a property from text does not enter it in the database, so the test owns p and
    // destroys it at the end of each round.
    Prop_ptr p = Prop_create_from_string(env, c.text, c.type);
    ASSERT_NE(nullptr, p) << c.text << errors_text();
    // The formula print ends in a blank, and LTL operators bring blanks of their own, so "G F y"
    // comes back as " G ( F y) ". The blanks are part of the expected text.
    EXPECT_EQ(c.formula, printed(p, PROP_PRINT_FMT_FORMATTED)) << c.text;
    EXPECT_STREQ(c.type_name, Prop_get_type_as_string(p));
    EXPECT_EQ(Prop_NoStatus, Prop_get_status(p));
    // A property fresh from text has index 0 although it was never added, so the index alone does
    // not tell whether a property is registered.
    EXPECT_EQ(0, Prop_get_index(p));
    // A property without a context reports "Main". The returned string is the caller's to free.
    char* ctx = Prop_get_context_text(p);
    EXPECT_STREQ("Main", ctx);
    std::free(ctx);
    Prop_destroy(p);
  }
  // Incomplete text gives a null result plus a message naming the expected kind of expression, and
  // control comes back here normally.
  EXPECT_EQ(nullptr, Prop_create_from_string(env, "AG (", Prop_Ctl));
  EXPECT_NE(std::string::npos,
            errors_text().find("Parsing error: expected an \"CTL\" expression.\n"));
}

TEST_F(PropTest, PrintMethodsCutNameAndFallBack) {
  // 41 characters are cut to 40 and " [...]"; 40 are printed whole.
  const std::string atom37(37, 'a');
  // "y = " has 4 characters, so 37 letters make 41 and 36 make 40, one on each side of the limit.
  // The long name is not declared in the model, yet creation succeeds: names are not resolved at
  // this step.
  Prop_ptr p41 = Prop_create_from_string(env, ("y = " + atom37).c_str(), Prop_Invar);
  Prop_ptr p40 = Prop_create_from_string(env, ("y = " + atom37.substr(1)).c_str(), Prop_Invar);
  ASSERT_NE(nullptr, p41);
  ASSERT_NE(nullptr, p40);
  EXPECT_EQ("y = " + atom37 + " ", printed(p41, PROP_PRINT_FMT_FORMATTED));
  EXPECT_EQ("y = " + atom37.substr(1) + " [...]", printed(p41, PROP_PRINT_FMT_TRUNCATED));
  const std::string full40 = "y = " + atom37.substr(1);
  // The truncated form leaves out the trailing blank of the formula print, and that blank does not
  // count towards the limit: this text with its blank would be 41 characters long.
  EXPECT_EQ(full40, printed(p40, PROP_PRINT_FMT_TRUNCATED));

  // Index: "[i] "; an unregistered property (-1) prints truncated. Name:
  // quoted; without one the index form.
  Prop_set_index(p40, -1);
  // The index had to be set to -1 by hand, since creation leaves it at 0 and the print would then
  // be "[0] ". The name form falls back twice here: no name leads to the index form, and no valid
  // index leads to the truncated formula.
  EXPECT_EQ(full40.substr(0, 40), printed(p40, PROP_PRINT_FMT_INDEX));
  EXPECT_EQ(full40.substr(0, 40), printed(p40, PROP_PRINT_FMT_NAME));
  // Properties fetched from the database stay owned by it, so live is not destroyed below as p41
  // and p40 are.
  Prop_ptr live = PropDbAccessor_get_prop_at_index(dba, 1);
  EXPECT_EQ("[1] ", printed(live, PROP_PRINT_FMT_INDEX));
  EXPECT_EQ("'live'", printed(live, PROP_PRINT_FMT_NAME));
  EXPECT_EQ("[0] ", printed(PropDbAccessor_get_prop_at_index(dba, 0), PROP_PRINT_FMT_NAME));
  Prop_destroy(p41);
  Prop_destroy(p40);
}

TEST_F(PropTest, TabularListingOfTheModel) {
  // One row gets a verdict and a trace number, so the expected table shows both filled columns and
  // the N/A entries of properties that have neither.
  Prop_ptr invar = PropDbAccessor_get_prop_at_index(dba, 2);
  Prop_set_status(invar, Prop_False);
  Prop_set_trace(invar, 3);
  const std::string expected =
      "**** PROPERTY LIST [ Type, Status, Counter-example Number, Name ] ****\n"
      "--------------------------  PROPERTY LIST  -------------------------\n"
      "000 :AG (w -> x < 3) \n"
      "  [CTL            Unchecked      N/A    N/A]\n"
      "001 : G ( F y) \n"
      "  [LTL            Unchecked      N/A    live]\n"
      "002 :x != 2 \n"
      "  [Invar          False          3      N/A]\n";
  // The expected text serves again for the filtered listing: its two header lines, up to "000",
  // followed by the row from "001" to just before "002". A filtered row therefore keeps its
  // database index and is not renumbered.
  EXPECT_EQ(expected, listing(PROPDB_PRINT_FMT_TABULAR));
  // Filters by type and by status.
  EXPECT_EQ(expected.substr(0, expected.find("000")) +
                expected.substr(expected.find("001"), expected.find("002") - expected.find("001")),
            listing(PROPDB_PRINT_FMT_TABULAR, Prop_Ltl));
  EXPECT_NE(std::string::npos,
            listing(PROPDB_PRINT_FMT_TABULAR, Prop_NoType, Prop_False).find("002 :"));
  EXPECT_EQ(std::string::npos,
            listing(PROPDB_PRINT_FMT_TABULAR, Prop_NoType, Prop_False).find("000 :"));

  // A COMPUTE property shows its number in the status column.
  const int q =
      PropDbAccessor_prop_parse_and_add(dba, st, "MAX [ x = 0 , x = 3 ]", Prop_Compute, Nil);
  // The model fills the indices 0 to 2, so the added property must land at 3.
  ASSERT_EQ(3, q) << errors_text();
  // Without a computed number the status column would not read "Undefined"; setting it explicitly
  // avoids running a real computation.
  Prop_set_number_undefined(PropDbAccessor_get_prop_at_index(dba, q));
  EXPECT_NE(std::string::npos, listing(PROPDB_PRINT_FMT_TABULAR, Prop_Compute)
                                   .find("  [Quantitative   Undefined      N/A    N/A]\n"));

  // Only an index: its row, or 1 for a free slot.
  int result = -1;
  EXPECT_NE(
      std::string::npos,
      listing(PROPDB_PRINT_FMT_TABULAR, Prop_NoType, Prop_NoStatus, 1, &result).find("001 : G"));
  EXPECT_EQ(0, result);
  // Index 9 is a free slot: the call returns 1, but the closing tag is still written, so the
  // output ends as a complete document does.
  const std::string none = listing(PROPDB_PRINT_FMT_XML, Prop_NoType, Prop_NoStatus, 9, &result);
  EXPECT_EQ(1, result);
  EXPECT_NE(std::string::npos, none.find("</properties>\n"));
}

TEST_F(PropTest, XmlListingIsPinnedAndWellFormed) {
  // The name holds two characters that XML reserves, so it must come out as "a&lt;b&amp;c". The
  // formula sits in a CDATA section instead, where its "<" and "->" stay as they are.
  Prop_set_name(PropDbAccessor_get_prop_at_index(dba, 0), name("a<b&c"));
  const std::string xml = listing(PROPDB_PRINT_FMT_XML, Prop_Ctl);
  const std::string row = "  <property>\n"
                          "    <name>a&lt;b&amp;c</name>\n"
                          "    <index>0</index>\n"
                          "    <formula><![CDATA[\n"
                          "AG (w -> x < 3) \n"
                          "]]>\n"
                          "</formula>\n"
                          "    <type>CTL</type>\n"
                          "    <status>UNCHECKED</status>\n"
                          "    <bound>-1</bound>\n"
                          "    <trace>0</trace>\n"
                          " </property>\n\n";
  // An XML declaration is valid at the very start only, hence position 0. The comparison stops at
  // the opening quote of the namespace, so its value is not pinned.
  ASSERT_EQ(0u, xml.find("<?xml version=\"1.0\"?>\n<properties xmlns=\"")) << xml;
  EXPECT_NE(std::string::npos, xml.find(row)) << xml;
  // The last closing tag must start exactly its own length before the end, which proves that
  // nothing follows it.
  EXPECT_EQ(xml.size() - std::string("</properties>\n").size(), xml.rfind("</properties>\n"));

  // The whole listing, and the empty one, pass xmllint.
  ProblemDbAccessor_clean(dba);
  // The database was emptied just before. The first listing was taken earlier as a string, so both
  // documents are at hand for the loop.
  const std::string empty = listing(PROPDB_PRINT_FMT_XML);
  EXPECT_NE(std::string::npos, empty.find("  <!-- The properties DB is empty. -->\n"));
  for (const std::string& doc : {xml, empty}) {
    // mkstemp overwrites the six X characters in place, so the path must be a writable array, and
    // it is declared inside the loop to give each document a fresh template.
    char path[] = "/tmp/wardex_propsXXXXXX";
    const int fd = mkstemp(path);
    ASSERT_EQ(static_cast<ssize_t>(doc.size()), write(fd, doc.data(), doc.size()));
    close(fd);
    // The exit status is the verdict. A machine without xmllint also yields a nonzero status, so
    // the tool has to be on the PATH for this test to pass. Its messages are dropped, and the
    // document itself is shown on failure.
    const std::string cmd = std::string("xmllint --noout ") + path + " 2>/dev/null";
    EXPECT_EQ(0, std::system(cmd.c_str())) << doc;
    unlink(path);
  }
}

TEST_F(PropTest, SearchByNameIndexAndTrace) {
  // An unknown name and text that is no name at all both give -1; the second also reports a
  // parsing error, which is how the two can be told apart.
  EXPECT_EQ(1, PropDbAccessor_prop_parse_name(dba, "live"));
  EXPECT_EQ(-1, PropDbAccessor_prop_parse_name(dba, "dead"));
  EXPECT_EQ(-1, PropDbAccessor_prop_parse_name(dba, "x +"));
  EXPECT_NE(std::string::npos, errors_text().find("Parsing error: expected a property name.\n"));

  // The text names 2, 0, 1 and then 2 again. The result keeps the order of first mention and drops
  // the repeat.
  std::vector<int> got;
  for (Prop_ptr p : PropDbAccessor_get_props_at_indices(dba, "2,0-1:2"))
    got.push_back(Prop_get_index(p));
  EXPECT_EQ((std::vector<int>{2, 0, 1}), got);
  // An index out of range does not return an empty list: it unwinds to the recovery point, which
  // protect reports as status 2.
  EXPECT_EQ(2, protect([&] { PropDbAccessor_get_props_at_indices(dba, "5"); }));
  EXPECT_NE(std::string::npos,
            errors_text().find("Problem index 5 is not valid (must be in the range [0,2])"));

  // The stored trace number is one above the index used in the search: a property holding 4 is
  // found by 3, and searching for 4 finds nothing.
  Prop_set_trace(PropDbAccessor_get_prop_at_index(dba, 2), 4);
  EXPECT_EQ(2, PropDbAccessor_get_prop_index_from_trace_index(dba, 3));
  EXPECT_EQ(-1, PropDbAccessor_get_prop_index_from_trace_index(dba, 4));
  EXPECT_EQ(2, Prop_get_index(PropDbAccessor_get_last(dba)));
  // One past the last index is answered with null here, unlike the index list above, which raises
  // an error.
  EXPECT_EQ(nullptr, PropDbAccessor_get_prop_at_index(dba, 3));

  // This property is built on the very expression of a registered one, so a membership test that
  // compared expressions would wrongly accept it. It was never added, so the test destroys it.
  Prop_ptr loose =
      Prop_create_partial(env, Prop_get_expr(PropDbAccessor_get_last(dba)), Prop_Invar);
  EXPECT_FALSE(PropDbAccessor_is_prop_registered(dba, loose));
  EXPECT_TRUE(PropDbAccessor_is_prop_registered(dba, PropDbAccessor_get_last(dba)));
  Prop_destroy(loose);
}

TEST_F(PropTest, LookingNamesUpLeavesNoNodeBehind) {
  // A command that names its property at every step (a monitor's
  // heartbeat) looks the name up each time: the node store stays as it was.
  const struct {
    const char* text;
    int index;
  } names[] = {{"live", 1}, {"dead", -1}, {"m.live", -1}, {"live[2]", -1}};
  // A first round lets each lookup create whatever nodes it needs once. The counts are taken after
  // it, so the 4000 lookups that follow must add nothing. The list mixes a hit with misses, since
  // both paths have to clean up.
  for (const auto& n : names)
    EXPECT_EQ(n.index, PropDbAccessor_prop_parse_name(dba, n.text)) << n.text;
  NodeMgr_ptr nodes = TesselEnv_nodes(env);
  const std::uint64_t shared = NodeMgr_get_shared_count(nodes);
  const std::uint64_t in_use = NodeMgr_get_node_count(nodes);
  for (int i = 0; i < 1000; ++i)
    for (const auto& n : names)
      EXPECT_EQ(n.index, PropDbAccessor_prop_parse_name(dba, n.text)) << n.text;
  EXPECT_EQ(shared, NodeMgr_get_shared_count(nodes));
  // Nor the parsed names' unshared trees.
  EXPECT_EQ(in_use, NodeMgr_get_node_count(nodes));
}

TEST_F(PropTest, ConesOfInfluenceAndTheirOrder) {
  // Property 0 mentions w and x, and next(w) reads x, so its cone is {w, x}. Property 1 depends on
  // y alone and property 2 on x alone.
  const char* const cones[] = {"w x ", "y ", "x "};
  for (int i = 0; i < 3; ++i) {
    // Each computed cone is a set of its own that the caller must release; the same goes for the
    // cones in the entries and groups below.
    Set_t cone = Prop_compute_cone(PropDbAccessor_get_prop_at_index(dba, i), fh, st);
    EXPECT_EQ(cones[i], cone_names(cone)) << i;
    Set_ReleaseSet(cone);
  }

  // Cones of sizes 2, 1, 1: the two small ones in index order, then the
  // large one; the two cones {y} and {x} stay apart when grouped.
  std::vector<int> order;
  for (const PropDb_ConeEntry& e : PropDbAccessor_get_ordered_properties(dba, fh)) {
    order.push_back(Prop_get_index(e.prop));
    Set_ReleaseSet(e.cone);
  }
  EXPECT_EQ((std::vector<int>{1, 2, 0}), order);
  // This formula has the cone {y}, the same as property 1, so the two share a group. With {x} and
  // {w, x} that makes groups of 2, 1 and 1 properties, still ordered by cone size.
  const int dup = PropDbAccessor_prop_parse_and_add(dba, st, "G (y | !y)", Prop_Ltl, Nil);
  ASSERT_EQ(3, dup);
  std::vector<size_t> sizes;
  for (const PropDb_ConeGroup& g : PropDbAccessor_get_coi_grouped_properties(dba, fh)) {
    sizes.push_back(g.props.size());
    Set_ReleaseSet(g.cone);
  }
  EXPECT_EQ((std::vector<size_t>{2, 1, 1}), sizes);

  // All three kinds go to the same recorder, because a property whose kind has no checker would
  // end the run with an error.
  for (auto kind : {PROP_CHECKER_CTL, PROP_CHECKER_LTL, PROP_CHECKER_INVAR})
    Prop_register_checker(env, kind, record);
  set_use_coi_size_sorting(opts);
  EXPECT_EQ(0, PropDbAccessor_check_property(dba, Prop_NoType, nullptr, -1));
  // The new property 3 has a cone of size 1 and so runs before property 0, whose cone has size 2,
  // although its index is higher.
  EXPECT_EQ((std::vector<int>{1, 2, 3, 0}), checked);
  // Verified properties are not checked again.
  EXPECT_EQ(0, PropDbAccessor_check_property(dba, Prop_NoType, nullptr, 1));
  EXPECT_EQ(4u, checked.size());
}

TEST_F(PropTest, VerificationWithoutACheckerIsAnErrorNotAVerdict) {
  // A null checker counts as none, so the CTL property can be verified and the LTL one cannot.
  Prop_register_checker(env, PROP_CHECKER_CTL, record);
  Prop_register_checker(env, PROP_CHECKER_LTL, nullptr);
  // Index order is needed here: property 0 is then reached before the LTL property fails. Sorting
  // by cone size would put property 1 first.
  unset_use_coi_size_sorting(opts);
  EXPECT_EQ(1, PropDbAccessor_check_property(dba, Prop_NoType, nullptr, -1));
  EXPECT_NE(std::string::npos,
            errors_text().find("Checking of LTL properties is not available.\n"));
  EXPECT_EQ((std::vector<int>{0}), checked);
  // The verdict reached before the failure is kept, and the property without a checker stays
  // unchecked instead of getting a false result.
  EXPECT_EQ(Prop_True, Prop_get_status(PropDbAccessor_get_prop_at_index(dba, 0)));
  EXPECT_EQ(Prop_Unchecked, Prop_get_status(PropDbAccessor_get_prop_at_index(dba, 1)));

  // A new formula is parsed, added and checked.
  EXPECT_EQ(0, PropDbAccessor_check_property(dba, Prop_Ctl, "EF y", -1));
  // The new formula received index 3 and was the one checked; the LTL property left unchecked
  // above was not tried again.
  EXPECT_EQ((std::vector<int>{0, 3}), checked);
  EXPECT_EQ(1, PropDbAccessor_check_property(dba, Prop_Ctl, "EF", -1));
}

TEST_F(PropTest, RefusalsWhenAdding) {
  // Input variables end a CTL property with the row of the property, which
  // is not in the database yet (index -1); LTL takes them.
  EXPECT_EQ(2, protect([&] { PropDbAccessor_prop_parse_and_add(dba, st, "AG i", Prop_Ctl, Nil); }));
  // The row number is padded to three digits, so -1 appears as "-001".
  EXPECT_NE(std::string::npos,
            errors_text().find("Property contains input variables:\n"
                               "-001 :AG i \n"
                               "  [CTL            Unchecked      N/A    N/A]\n"));
  // Index 3 shows that the refused CTL property took no slot.
  EXPECT_EQ(3, PropDbAccessor_prop_parse_and_add(dba, st, "G (i -> y)", Prop_Ltl, Nil));
  // An input variable in the formula calls for rewriting; property 1 reads the state variable y
  // alone and does not need it.
  EXPECT_TRUE(Prop_needs_rewriting(st, PropDbAccessor_get_prop_at_index(dba, 3)));
  EXPECT_FALSE(Prop_needs_rewriting(st, PropDbAccessor_get_prop_at_index(dba, 1)));
  // Badly typed: the message names the property, nothing is added.
  EXPECT_EQ(-1, PropDbAccessor_prop_parse_and_add(dba, st, "x + 1", Prop_Invar, Nil));
  // The formula print ends in a blank, and the backspace after it lets a terminal draw the closing
  // quote over that blank. The captured text holds both characters.
  EXPECT_NE(std::string::npos,
            errors_text().find("ERROR: Property \"x + 1 \b\" is not correct or not well typed.\n"));
  // Three properties from the model plus the LTL one: neither the refused nor the badly typed
  // formula was stored.
  EXPECT_EQ(4, PropDbAccessor_get_size(dba));
  // The AG-only check's warning names the property as a specification.
  ErrorMgr_warning_non_ag_only_spec(errors, PropDbAccessor_get_prop_at_index(dba, 1));
  EXPECT_NE(
      std::string::npos,
      errors_text().find("\n********   WARNING   ********\nThe specification  G ( F y)  \n"
                         "is not an AG-only formula: Skipped\n******** END WARNING ********\n"));
  // Zero means that the type matches; a mismatch returns 1 and prints both types.
  EXPECT_EQ(0, Prop_check_type(PropDbAccessor_get_prop_at_index(dba, 0), Prop_Ctl));
  EXPECT_EQ(1, Prop_check_type(PropDbAccessor_get_prop_at_index(dba, 0), Prop_Ltl));
  EXPECT_NE(std::string::npos, errors_text().find("Error: specified property type is CTL, but "
                                                  "type LTL was expected.\n"));
}

TEST_F(PropTest, ConversionToInvariantAndEnvironmentMachines) {
  Prop_ptr g = Prop_create_from_string(env, "G (x < 3 & next(y))", Prop_Ltl);
  Prop_ptr gf = Prop_create_from_string(env, "G F y", Prop_Ltl);
  // G p becomes the invariant p when p holds no further temporal operator; next(y) is allowed and
  // is carried over. In G F y the body is itself temporal, so there is no invariant and the result
  // is null. The source property is left intact and is used again below.
  Prop_ptr inv = Prop_convert_to_invar(g);
  ASSERT_NE(nullptr, inv);
  EXPECT_EQ(Prop_Invar, Prop_get_type(inv));
  EXPECT_EQ(-1, Prop_get_index(inv));
  EXPECT_EQ("(x < 3 & next(y)) ", printed(inv, PROP_PRINT_FMT_FORMATTED));
  EXPECT_EQ(nullptr, Prop_convert_to_invar(gf));
  Prop_destroy(inv);
  Prop_destroy(gf);

  // The model's machine is copied into the property; absent keys leave the
  // property's machines alone.
  SexpFsm_ptr model = SexpFsm_create(fh, FlatHierarchy_get_vars(fh));
  // Just the scalar machine is placed in the environment, which is why the BDD machine of the
  // property is still null after the call.
  TesselEnv_set_value(env, ENV_SEXP_FSM, model);
  Prop_set_environment_fsms(env, g);
  ASSERT_NE(nullptr, Prop_get_scalar_sexp_fsm(g));
  EXPECT_NE(model, Prop_get_scalar_sexp_fsm(g));
  EXPECT_TRUE(Set_Equals(SexpFsm_get_vars(model), SexpFsm_get_vars(Prop_get_scalar_sexp_fsm(g))));
  EXPECT_EQ(nullptr, Prop_get_bdd_fsm(g));
  EXPECT_EQ(st, Prop_get_symb_table(g));
  // The entry is removed before the machine is destroyed, or the environment would keep a dangling
  // pointer. The property is unaffected because it holds its own copy.
  TesselEnv_remove_value(env, ENV_SEXP_FSM);
  SexpFsm_destroy(model);
  Prop_ptr copy = Prop_copy(g);
  // Copying a property duplicates its machine too, so the copy and the original can each be
  // destroyed on their own.
  EXPECT_NE(Prop_get_scalar_sexp_fsm(g), Prop_get_scalar_sexp_fsm(copy));
  Prop_destroy(copy);
  Prop_destroy(g);
}

TEST_F(PropTest, ConeOfInfluenceMachinesAtEachLevel) {
  // The variables must be encoded before a BDD machine over them can be built.
  ASSERT_EQ(0, Compile_encode_variables(env, nullptr, false));
  Prop_ptr ctl = PropDbAccessor_get_prop_at_index(dba, 0); // cone {w, x}
  Prop_ptr ltl = PropDbAccessor_get_prop_at_index(dba, 1); // cone {y}

  // Scalar and BDD machines over the cone; the BDD machine is then kept.
  Prop_apply_coi_for_bdd(env, ctl);
  ASSERT_NE(nullptr, Prop_get_scalar_sexp_fsm(ctl));
  EXPECT_EQ("w x ", cone_names(SexpFsm_get_vars(Prop_get_scalar_sexp_fsm(ctl))));
  EXPECT_EQ("w x ", cone_names(Prop_get_cone(ctl)));
  // The pointer is remembered to show that the second call returns without replacing the machine;
  // a rebuilt one would leave callers with a stale pointer.
  BddFsm_ptr bdd = Prop_get_bdd_fsm(ctl);
  ASSERT_NE(nullptr, bdd);
  Prop_apply_coi_for_bdd(env, ctl);
  EXPECT_EQ(bdd, Prop_get_bdd_fsm(ctl));

  // With cone_of_influence off the ground machine is the model's (copied).
  ASSERT_EQ(0, Compile_create_flat_model(env));
  // All four variables appear, the input i included, although the property reads y alone.
  // Switching the option on cuts the same property down to its cone at the next call.
  EXPECT_EQ("i w x y ", cone_names(SexpFsm_get_vars(Prop_compute_ground_sexp_fsm(env, ltl))));
  set_cone_of_influence(opts);
  EXPECT_EQ("y ", cone_names(SexpFsm_get_vars(Prop_compute_ground_sexp_fsm(env, ltl))));

  // Boolean and BE machines in the layer "determ_001", removed again.
  Enc_init_be_encoding(env);
  // The BE encoder must know the model's variables before a BE machine can refer to them.
  BaseEnc_commit_layer(BASE_ENC(TesselEnv_be_enc(env)), "model");
  // Working on a copy keeps the database property as it was. Clearing the boolean machine leaves
  // the next call to build one over the cone.
  Prop_ptr fresh = Prop_copy(ltl);
  Prop_set_bool_sexp_fsm(fresh, nullptr);
  Prop_apply_coi_for_bmc(env, fresh);
  ASSERT_NE(nullptr, Prop_get_be_fsm(fresh));
  EXPECT_EQ("y ", cone_names(SexpFsm_get_vars(Prop_get_bool_sexp_fsm(fresh))));
  EXPECT_NE(nullptr, SymbTable_get_layer(st, "determ_001"));
  // This call undoes the one above and must come while the property still exists: the layer lives
  // in the symbol table, not in the property.
  Prop_destroy_coi_for_bmc(fresh);
  EXPECT_EQ(nullptr, SymbTable_get_layer(st, "determ_001"));
  Prop_destroy(fresh);
}

} // namespace
