// What the BDD machine tells a user: the options forward Emerson-Lei needs,
// the names of algorithms and formats, the totality check, the reports on
// reachable and fair states and fair transitions in each format, and the
// dot dump of its parts.
#include "bdd_model_fixture.h"
#include "tessel/core/fsm/bdd/bdd.h"
#include "tessel/core/utils/OptsHandler.h"
#include "tessel/core/utils/OStream.h"

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <iterator>
#include <string>
#include <vector>

namespace {

using test_support::ModelMachine;

class BddFsmReportTest : public BddModelTest {
protected:
  OStream_ptr out_stream() { return StreamMgr_get_output_ostream(streams()); }
  // What a file written by the body holds.
  template <typename Body> static std::string written(Body body) {
    // The stream sets buf and len at fclose, so the string is made after that and before the
    // buffer is freed. The body must not close f itself.
    char* buf = nullptr;
    std::size_t len = 0;
    FILE* f = open_memstream(&buf, &len);
    body(f);
    std::fclose(f);
    std::string r(buf, len);
    std::free(buf);
    return r;
  }
  bool option(const char* name) { return OptsHandler_get_bool_option_value(opts, name); }
};

TEST_F(BddFsmReportTest, ForwardEmersonLeiOptionsAreCheckedSetAndRestored) {
  const char* const names[] = {"forward_search", "ltl_tableau_forward_search",
                               "use_reachable_states", "counter_examples"};
  // Every combination of the four options, against every selection.
  for (int values = 0; values < 16; ++values) {
    // Bit i of values is the setting of names[i], and bit i of bits says whether that option is
    // selected for the check: 16 times 16 pairs.
    for (int bits = 0; bits < 16; ++bits) {
      // The shift binds before the mask, so values 5 switches on options 0 and 2, forward_search
      // and use_reachable_states.
      for (int i = 0; i < 4; ++i)
        OptsHandler_set_bool_option_value(opts, names[i], (values >> i & 1) != 0);
      // forward_search sets use_reachable_states too: read back what holds.
      bool before[4];
      for (int i = 0; i < 4; ++i)
        before[i] = option(names[i]);
      // The first three options must be on when selected, counter_examples must be off, and an
      // option not selected is ignored. With bits 9, forward_search on and counter_examples off is
      // met; with bits 8, counter_examples on is not.
      const bool met = ((bits & 1) == 0 || before[0]) && ((bits & 2) == 0 || before[1]) &&
                       ((bits & 4) == 0 || before[2]) && ((bits & 8) == 0 || !before[3]);
      errors_text();
      // The last argument asks for messages: false must leave the error stream empty even when the
      // check fails, true is tried after the loops.
      EXPECT_EQ(Bdd_elfwd_check_options(env, bits, false), met) << values << "/" << bits;
      EXPECT_EQ(errors_text(), "");
      // After this call the same selection must pass whatever the options were before. The restore
      // takes the same bits and the saved record.
      BddELFwdSavedOptions* saved = Bdd_elfwd_check_set_and_save_options(env, bits);
      EXPECT_TRUE(Bdd_elfwd_check_options(env, bits, false)) << values << "/" << bits;
      Bdd_elfwd_restore_options(env, bits, saved);
      // All four are compared, not just the selected ones, because setting one option can change
      // another.
      for (int i = 0; i < 4; ++i)
        EXPECT_EQ(option(names[i]), before[i]) << names[i] << " " << values << "/" << bits;
    }
  }
  set_counter_examples(opts);
  EXPECT_FALSE(Bdd_elfwd_check_options(env, BDD_ELFWD_OPT_COUNTER_EXAMPLES, true));
  EXPECT_EQ(errors_text(), "Forward Emerson-Lei must be used with counterexamples disabled "
                           "(feature not implemented yet).\n");
}

TEST_F(BddFsmReportTest, NamesOfAlgorithmsAndFormats) {
  const struct {
    const char* name;
    // The number expected from each parser, where -1 means the name is not recognised. Every name
    // is given to both, so an algorithm is no format and the other way round, and the case of
    // letters counts.
    int algorithm, format;
  } rows[] = {{"EL_bwd", 0, -1}, {"EL_fwd", 1, -1}, {"el_bwd", -1, -1}, {"smv", -1, 1},
              {"csv", -1, 2},    {"dot", -1, 3},    {"DOT", -1, -1},    {"", -1, -1}};
  for (const auto& r : rows) {
    EXPECT_EQ(Bdd_BddOregJusticeEmptinessBddAlgorithmType_from_string(r.name), r.algorithm)
        << r.name;
    EXPECT_EQ(BddFsm_trans_printer_format_from_string(r.name), r.format) << r.name;
    // Only a recognised format has a number to turn back into its name.
    if (r.format > 0) {
      EXPECT_STREQ(BddFsm_trans_printer_format_to_string(r.format), r.name);
    }
  }
  // Numbers out of range differ between the two: an algorithm gives the text "Unknown", a format
  // gives null.
  EXPECT_STREQ(Bdd_BddOregJusticeEmptinessBddAlgorithmType_to_string(2), "Unknown");
  EXPECT_EQ(BddFsm_trans_printer_format_to_string(0), nullptr);
  EXPECT_EQ(BddFsm_trans_printer_format_to_string(4), nullptr);
  EXPECT_EQ(BddFsm_trans_printer_get_avail_formats(), (std::vector<int>{1, 2, 3}));
  // Each name is followed by a space, the last one too.
  EXPECT_EQ(written([](FILE* f) { Bdd_print_available_BddOregJusticeEmptinessBddAlgorithms(f); }),
            "The available algorithms are: EL_bwd EL_fwd \n");
}

struct CheckCase {
  const char* name;
  const char* model;
  bool use_reachable;     // the option use_reachable_states
  bool compute_reachable; // before the check
  // Parts of the output, each searched for on its own, so their order is not checked.
  std::vector<const char*> printed;
  const char* warning; // a part of the error stream, or null
};

// In "reachable deadlock" x climbs from 0 to 3, where x < 3 fails and no step is left. In the two
// models over c the run cycles through 0 to 5, while 6 and 7 have no successor and are never
// reached; the verdict on them depends on whether reachability was computed. In the last, x stays
// FALSE from the start and fairness needs x TRUE, so the initial and the fair states are disjoint.
const CheckCase kChecks[] = {
    {"total",
     "MODULE main\nVAR x : boolean;\nASSIGN init(x) := FALSE; next(x) := !x;\n",
     true,
     false,
     {"The transition relation is total: No deadlock state exists\n"},
     nullptr},
    {"reachable deadlock",
     "MODULE main\nVAR x : 0..3;\nASSIGN init(x) := 0;\nTRANS x < 3 & next(x) = x + 1\n",
     true,
     false,
     {"The transition relation is not total. A state without\nsuccessors is:\n",
      "The transition relation is not deadlock-free.\nA deadlock state is:\n", "x = 3\n"},
     "Fair states set of the finite state machine is empty."},
    {"unreachable states without successors",
     "MODULE main\nVAR c : 0..7;\nINIT c = 0\nTRANS c < 5 ? next(c) = c + 1 : (c = 5 & next(c) = "
     "0)\n",
     false,
     true,
     {"successors is:\n", "However, all the states without successors are\nnon-reachable, so "
                          "the machine is deadlock-free.\n"},
     nullptr},
    {"reachable states unknown",
     "MODULE main\nVAR c : 0..7;\nINIT c = 0\nTRANS c < 5 ? next(c) = c + 1 : (c = 5 & next(c) = "
     "0)\n",
     false,
     false,
     {"NOTE: No-successor states could be non-reachable, so\n"},
     nullptr},
    {"fairness out of reach of the initial states",
     "MODULE main\nVAR x : boolean;\nASSIGN init(x) := FALSE; next(x) := x;\nJUSTICE x\n",
     false,
     false,
     {"is total"},
     "The intersection of initial set of states and the set of fair states of the finite state "
     "machine is empty."},
};

// The parameter is an index into kChecks.
class BddFsmCheckTest : public BddFsmReportTest, public ::testing::WithParamInterface<int> {};

TEST_P(BddFsmCheckTest, CheckOfTotalityAndDeadlocks) {
  const CheckCase& c = kChecks[GetParam()];
  SCOPED_TRACE(c.name);
  // The option is set before the machine is built, so that both the building and the check see it.
  OptsHandler_set_bool_option_value(opts, "use_reachable_states", c.use_reachable);
  std::unique_ptr<ModelMachine> m = machine(c.model);
  ASSERT_NE(m, nullptr);
  // Knowing the reachable states turns the NOTE that states could be non-reachable into the
  // verdict that the machine is deadlock-free.
  if (c.compute_reachable) {
    int layers = 0;
    BddFsm_compute_reachable(m->fsm, -1, -1, &layers);
  }
  // Both streams are emptied so that only the text of the check is examined.
  output();
  errors_text();
  BddFsm_check_machine(m->fsm);
  const std::string out = output(), err = errors_text();
  // Searching backwards from position 0 can match only there, so this tests how the output begins.
  EXPECT_EQ(out.rfind("\n##########################################################\n", 0), 0u)
      << out;
  for (const char* p : c.printed)
    EXPECT_NE(out.find(p), std::string::npos) << p << "\n" << out;
  // A null warning demands an empty error stream, not just the absence of a known message.
  if (c.warning == nullptr) {
    EXPECT_EQ(err, "");
  } else {
    EXPECT_NE(err.find(c.warning), std::string::npos) << err;
  }
}

// The end of the range is exclusive and follows the size of the array, so a case added to kChecks
// runs without a change here.
INSTANTIATE_TEST_SUITE_P(Models, BddFsmCheckTest,
                         ::testing::Range(0, static_cast<int>(std::size(kChecks))));

TEST_F(BddFsmReportTest, ReachableAndFairReports) {
  // The run goes 0, 1, 2, 3, 4, 5 and back to 0, so 6 of the 8 values are reachable, and c = 3
  // recurs in every round. The logarithm of 6 to base 2 is the 2.58496 in the reports.
  std::unique_ptr<ModelMachine> m =
      machine("MODULE main\nVAR c : 0..7;\nASSIGN init(c) := 0; next(c) := c < 5 ? c + 1 : 0;\n"
              "JUSTICE c = 3\n");
  ASSERT_NE(m, nullptr);
  output();
  EXPECT_EQ(BddFsm_print_reachable_states(m->fsm, env, out_stream(), false, false, false), 0);
  const std::string rule(70, '#');
  EXPECT_EQ(output(), rule +
                          "\nsystem diameter: 6\nreachable states: 6 (2^2.58496) out of 8 "
                          "(2^3)\n" +
                          rule + "\n");
  // Printing the reachable states also leaves this option switched on.
  EXPECT_TRUE(option("print_reachable"));
  // The three flags choose the form: the last one gives a formula, the first one, used next, lists
  // the states one by one.
  BddFsm_print_reachable_states_info(m->fsm, false, false, true, out_stream());
  const std::string formula = output();
  EXPECT_NE(formula.find("\nFORMULA = \n"), std::string::npos) << formula;
  BddFsm_print_reachable_states_info(m->fsm, true, false, false, out_stream());
  EXPECT_NE(output().find("------- State    6 ------"), std::string::npos);
  BddFsm_print_fair_states_info(m->fsm, false, out_stream());
  EXPECT_EQ(output(), "fair states: 6 (2^2.58496) out of 8 (2^3)\n");
  // The model has no inputs, so the pairs are as many as the states.
  BddFsm_print_fair_state_input_pairs_info(m->fsm, false, out_stream());
  EXPECT_EQ(output(), "Fair state-input pairs: 6 (2^2.58496) out of 8 (2^3)\n");
  // Only the beginning is compared, which leaves the node counts open.
  BddFsm_print_info(m->fsm, out_stream());
  EXPECT_EQ(output().rfind("Statistics on BDD FSM machine.\nBDD nodes representing init set of "
                           "states: ",
                           0),
            0u);
}

TEST_F(BddFsmReportTest, FairTransitionsInEachFormat) {
  // Two states swapped by each step; the input only widens the count.
  std::unique_ptr<ModelMachine> m = machine("MODULE main\nIVAR i : boolean;\nVAR x : boolean;\n"
                                            "ASSIGN init(x) := FALSE; next(x) := !x;\n");
  ASSERT_NE(m, nullptr);
  // Two states times two input values make 4 transitions, each state having a single successor for
  // either input.
  const std::string count = "Fair transitions: 4 (2^2) out of 4 (2^2)\n";
  // The transitions go to the given stream and the count to the standard output, so the two are
  // caught apart; the count must be the same in every format.
  auto listing = [&](int format) {
    output();
    std::string text = written([&](FILE* f) {
      OStream_ptr o = OStream_create(f);
      BddFsm_print_fair_transitions_info(m->fsm, format, o);
      // The stream is flushed and taken out of o before o is destroyed, because f belongs to
      // written, which closes it after the body.
      OStream_flush(o);
      OStream_reset_stream(o);
      OStream_destroy(o);
    });
    EXPECT_EQ(output(), count) << format;
    return text;
  };
  // The silent format lists nothing, yet the count is still printed.
  EXPECT_EQ(listing(BDD_FSM_TRANS_PRINTER_SILENT), "");
  // In the engine's cube order, the same in every run.
  EXPECT_EQ(listing(BDD_FSM_TRANS_PRINTER_CSV), "\"x\"\t\"i\"\t\"next(x)\"\tCurrID\tNextID\n"
                                                "\"TRUE\"\t\"TRUE\"\t\"FALSE\"\t1\t2\n"
                                                "\"FALSE\"\t\"TRUE\"\t\"TRUE\"\t2\t1\n"
                                                "\"TRUE\"\t\"FALSE\"\t\"FALSE\"\t1\t2\n"
                                                "\"FALSE\"\t\"FALSE\"\t\"TRUE\"\t2\t1\n");
  const std::string dot = listing(BDD_FSM_TRANS_PRINTER_DOT);
  // Edges are not merged: 1 -> 2 and 2 -> 1 appear once for each value of the input.
  EXPECT_EQ(dot.rfind("strict digraph {\n1 -> 2\n2 -> 1\n1 -> 2\n2 -> 1\n{ rank = sink;\n", 0), 0u)
      << dot;
  EXPECT_NE(dot.find("<TR><TD><FONT COLOR=\"blue\">2:</FONT></TD><TD><FONT COLOR=\"black\">x = "
                     "FALSE</FONT></TD></TR>\n"),
            std::string::npos)
      << dot;
  // The text ends at the brace, without a newline.
  EXPECT_EQ(dot.substr(dot.size() - 2), "\n}");
  const std::string smv = listing(BDD_FSM_TRANS_PRINTER_SMV);
  // The fourth transition is the last, from state 2 to state 1, numbered as in the other formats.
  EXPECT_NE(smv.find("------- Trans:    4 (Curr State ID: 2, Next State ID: 1) ------\n"),
            std::string::npos)
      << smv;
  EXPECT_NE(smv.find("next(x) = FALSE\n"), std::string::npos) << smv;
}

TEST_F(BddFsmReportTest, DumpLabelsThePartsAndTheBitsOfAnExpression) {
  std::unique_ptr<ModelMachine> m =
      machine("MODULE main\nVAR w : unsigned word[12]; b : boolean;\nASSIGN init(b) := TRUE;\n");
  ASSERT_NE(m, nullptr);
  // Starts at a value other than the expected 0, so the success must come from the call.
  int result = -1;
  const std::string graph = written([&](FILE* f) {
    result = BddFsm_dump_fsm(m->fsm, env, expr("w"), "w", true, false, true, false, true, f);
  });
  EXPECT_EQ(result, 0);
  // The parts switched on are labelled, and the word gets one label per bit, from w[0] to w[11].
  for (const char* label :
       {"\"  Init  \"", "\"  Trans  \"", "\"  Reachables  \"", "\"  w[0]  \"", "\"  w[11]  \""})
    EXPECT_NE(graph.find(label), std::string::npos) << label << "\n" << graph;
  // A part switched off leaves no label. Bit numbers are not padded, even though twelve bits need
  // two digits.
  EXPECT_EQ(graph.find("Invar"), std::string::npos);
  EXPECT_EQ(graph.find("w[00]"), std::string::npos);
  // With every part off the expression is still dumped, and a Boolean is labelled like a vector of
  // one bit, b[0].
  const std::string scalar = written([&](FILE* f) {
    BddFsm_dump_fsm(m->fsm, env, expr("b"), "b", false, false, false, false, false, f);
  });
  EXPECT_NE(scalar.find("\"  b[0]  \""), std::string::npos) << scalar;
}

} // namespace
