// Tests of the configuration record (defaults, owner links, copies), the
// configuration text (headers, levels, warnings, dump and load round trip)
// and the option table (registration, checks, dependent settings).
#include "qrx/infrastructure/Configuration.h"
#include "qrx/infrastructure/ConfigurationSetter.h"

#include "qrx/error_text.h"

#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

namespace {

using qrx::Configuration;

// A setter with the option table, exposing the parser for checks.
struct Setter : qrx::ConfigurationSetter {
  Setter() { initialize_options(); }
  qrx::OptionParser& options() { return parser; }
  // A smaller level takes precedence: the tests load text at level 2 and set single options at
  // level 0, which then win.
  void load_text(const std::string& text, int level) {
    std::istringstream in(text);
    load(in, level);
  }
  // The empty name makes dump leave out the section header, so the text starts directly with the
  // first option.
  std::string dumped(const Configuration& c) {
    std::ostringstream out;
    dump(&c, out, "");
    return out.str();
  }
};

using qrx_test::message_of;

// Empty lines are kept, and a last line without a newline still counts.
std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string l; std::getline(in, l);)
    lines.push_back(l);
  return lines;
}

// Every owner link of c points into c itself.
void expect_owners(const Configuration& c) {
  const Configuration* self = &c;
  EXPECT_EQ(c.owner.get(), self);
  EXPECT_EQ(c.preprocessor.owner.get(), self);
  EXPECT_EQ(c.dpll.owner.get(), self);
  // An inner preprocessor belongs to the engine that holds it, not to the whole record.
  EXPECT_EQ(c.dpll.preprocessor.owner.get(), &c.dpll);
  EXPECT_EQ(c.theory.owner.get(), self);
  for (auto* owner : {c.theory.euf.owner.get(), c.theory.la.owner.get(), c.theory.arr.owner.get(),
                      c.theory.bv.owner.get(), c.theory.fp.owner.get(), c.theory.na.owner.get(),
                      c.theory.fp.bv.owner.get()})
    EXPECT_EQ(owner, &c.theory);
  // The lazy engines skip a level: their owner is the record itself and not the bit-vector
  // settings around them, while their preprocessor again points at the engine.
  EXPECT_EQ(c.theory.bv.lazydpll.owner.get(), self);
  EXPECT_EQ(c.theory.bv.lazydpll.preprocessor.owner.get(), &c.theory.bv.lazydpll);
  EXPECT_EQ(c.theory.fp.bv.lazydpll.owner.get(), self);
  EXPECT_EQ(c.theory.fp.bv.lazydpll.preprocessor.owner.get(), &c.theory.fp.bv.lazydpll);
  EXPECT_EQ(c.printer.owner.get(), self);
  EXPECT_EQ(c.optimization.owner.get(), self);
  EXPECT_EQ(c.optimization.dpll.owner.get(), &c.optimization);
  EXPECT_EQ(c.optimization.maxdpll.owner.get(), &c.optimization);
}

TEST(Configuration, DefaultsAndInnerEngines) {
  const Configuration c;
  EXPECT_EQ(c.random_seed, 91648253);
  EXPECT_EQ(c.preprocessor.simplification, 55);
  EXPECT_EQ(c.preprocessor.ite_minimization_call_limit, 150000);
  EXPECT_EQ(c.theory.interface_eq_batch_size, 100);
  EXPECT_EQ(c.log_sections, std::vector<std::string>{""});
  EXPECT_EQ(c.dpll.branching_random_frequency, 0.001);
  // The same engine settings type has other defaults by place: 0.001 for the main engine, 0.0
  // inside BV and 0.01 inside FP. A change to the common defaults must not level these out.
  EXPECT_EQ(c.theory.bv.lazydpll.branching_random_frequency, 0.0);
  EXPECT_EQ(c.theory.fp.bv.lazydpll.branching_random_frequency, 0.01);
  EXPECT_EQ(c.theory.fp.bv.lazydpll.restart_strategy, 3);
  EXPECT_EQ(c.theory.fp.bv.lazydpll.branching_cache_phase, 1);
  EXPECT_TRUE(c.theory.fp.bv.lazydpll.glucose_var_activity);
  EXPECT_FALSE(c.theory.bv.lazydpll.glucose_var_activity);
  EXPECT_EQ(c.theory.bv.bit_blast_mode, 1);
  EXPECT_EQ(c.theory.fp.bv.bit_blast_mode, 2);
  // The ratio is an exact rational, so it is compared by its text and not as a floating-point
  // number.
  EXPECT_EQ(c.optimization.dpll.opt_dpll_bin_ratio.to_str(), "1/2");
  expect_owners(c);
}

TEST(Configuration, CopiesKeepTheirOwnOwners) {
  auto a = std::make_unique<Configuration>();
  a->random_seed = 7;
  a->theory.fp.bv.lazydpll.preprocessor.mode = 2;
  a->log_sections = {"x", "y"};
  Configuration b;
  a->copy_to(&b);
  // The source is destroyed before the links are checked, so a link that was copied verbatim would
  // now dangle instead of pointing into b.
  a.reset();
  expect_owners(b);
  EXPECT_EQ(b.random_seed, 7);
  EXPECT_EQ(b.theory.fp.bv.lazydpll.preprocessor.mode, 2);
  EXPECT_EQ(b.log_sections, (std::vector<std::string>{"x", "y"}));
  // Self-assignment must neither empty the list nor disturb the owner links.
  b = b;
  EXPECT_EQ(b.log_sections, (std::vector<std::string>{"x", "y"}));
  expect_owners(b);

  Configuration c;
  // Copying one engine's settings into another place takes the values but not the owner: the
  // target still belongs to c, although the source belongs to b.
  b.dpll.copy_to(&c.theory.bv.lazydpll);
  EXPECT_EQ(c.theory.bv.lazydpll.owner.get(), &c);
  expect_owners(c);
}

TEST(OptionTable, RegistersEveryOptionInItsGroup) {
  Setter s;
  std::ostringstream help;
  s.options().print_help(help, "", qrx::PRINT_ORDER_GROUP, qrx::PRINT_STYLE_BELOW);
  const std::string text = help.str();
  // rfind with position 0 can match only at the start, so this is a prefix test. The general group
  // comes first and so has no blank line before its title, unlike the groups below.
  EXPECT_EQ(text.rfind("General options:\n", 0), 0u);
  for (const char* title : {"Debug options:", "Printer options:", "Preprocessor options:",
                            "DPLL options:", "Theory options:"})
    EXPECT_NE(text.find(std::string("\n\n") + title + "\n"), std::string::npos) << title;
  int entries = 0;
  // An option's entry starts with a space and a dash. The value lists inside help texts, such as
  // "- 0 : assume ...", are written without that space in the strings below.
  for (const std::string& line : lines_of(text))
    if (line.rfind(" -", 0) == 0) ++entries;
  EXPECT_EQ(entries, 147);
  const std::pair<const char*, const char*> helps[] = {
      {"theory.bv.lazydpll.ghost_filtering",
       "\"dpll.ghost_filtering\" option for the inner DPLL solver used by BV in lazy mode."},
      {"theory.fp.dpll.restart_initial",
       "\"dpll.restart_initial\" option for the inner DPLL solver used by FP."},
      {"theory.euf.low_priority", "If true, run the EUF solver after the other solvers."},
      {"theory.na.div_by_zero_mode",
       "Select the semantics used for division (and remainder) by zero. Possible values are:\n"
       "- 0 : assume division by zero always return 0\n- 1 : use an uninterpreted function to "
       "leave the result unspecified (this is the semantics mandated by SMT-LIB)."},
  };
  for (const auto& [key, help] : helps)
    EXPECT_EQ(s.options().get_option_help(key), help) << key;
}

// Both orders come from the rows' ranks: each rank names one place, the
// places of each order are 0..n-1, and dump leaves out only the three
// options it never wrote.
TEST(OptionTable, EveryRowHasBothRanksAndNoRankTwice) {
  // Distinct ranks within 0..n-1, n of them, leave no gap. So the range check and the duplicate
  // check together prove that each order is complete: 147 places for applying, 147 - 3 = 144 for
  // dumping.
  const auto ranks = qrx::ConfigurationSetter::option_ranks();
  ASSERT_EQ(ranks.size(), 147u);
  const int rows = static_cast<int>(ranks.size());
  const int dumped = rows - 3;
  std::set<int> applied, written;
  std::set<std::string> unwritten;
  for (const auto& r : ranks) {
    EXPECT_TRUE(r.apply >= 0 && r.apply < rows) << r.key;
    EXPECT_TRUE(applied.insert(r.apply).second) << r.key << " shares apply rank " << r.apply;
    // A dump rank of -1 marks an option that is not written. Its apply rank has been checked above
    // all the same.
    if (r.dump == -1) {
      unwritten.insert(r.key);
      continue;
    }
    EXPECT_TRUE(r.dump >= 0 && r.dump < dumped) << r.key;
    EXPECT_TRUE(written.insert(r.dump).second) << r.key << " shares dump rank " << r.dump;
  }
  EXPECT_EQ(applied.size(), ranks.size());
  EXPECT_EQ(static_cast<int>(written.size()), dumped);
  EXPECT_EQ(unwritten, (std::set<std::string>{"theory.euf.low_priority",
                                              "theory.la.interpolation_laz_split_mixed_eq",
                                              "theory.na.div_by_zero_mode"}));
}

TEST(OptionTable, EveryOptionIsAppliedToItsField) {
  // Setting every registered option to a non-default value and dumping
  // shows each written key changed; applying twice changes nothing more.
  Setter s;
  Configuration fresh;
  const std::string defaults = s.dumped(fresh);
  std::istringstream in(defaults);
  std::ostringstream changed;
  for (const std::string& line : lines_of(defaults)) {
    // The key ends at the first " = " and the value starts three characters later. For
    // "debug.log_sections = " that start is the end of the line, which substr accepts and answers
    // with an empty value.
    const std::string key = line.substr(0, line.find(" = "));
    const std::string value = line.substr(line.find(" = ") + 3);
    // The dump carries no types, so the option table supplies the type that decides which
    // replacement value will parse.
    qrx::OptionType type;
    ASSERT_TRUE(s.options().has_option(key, &type)) << key;
    std::string other;
    switch (type) {
    case qrx::OPT_BOOL:
      other = value == "true" ? "false" : "true";
      break;
    case qrx::OPT_FLOAT:
      // 0.5 and 0.25 are exact in binary, so they pass through parsing and printing without a
      // change of text.
      other = value == "0.5" ? "0.25" : "0.5";
      break;
    case qrx::OPT_STR:
      other = key == "debug.log_sections" ? "a,b" : "name";
      break;
    default:
      // 1 and 2 serve for the remaining types; 2 is used only where the default is already 1, so
      // the new value differs from the old one.
      other = value == "1" ? "2" : "1";
      break;
    }
    changed << key << " = " << other << "\n";
  }
  // A second setter takes the changed text, so that nothing held by s can influence the result.
  Setter t;
  t.load_text(changed.str(), 2);
  Configuration c;
  t.update_config(&c);
  const std::vector<std::string> before = lines_of(defaults), after = lines_of(t.dumped(c));
  ASSERT_EQ(before.size(), after.size());
  // Lines are compared by index, which works because dump writes its options in one fixed order
  // whatever their values.
  for (std::size_t i = 0; i < before.size(); ++i) {
    // interpolation/unsat cores set proof_generation and top-level propagation
    if (before[i].rfind("proof_generation", 0) == 0 ||
        before[i].rfind("preprocessor.toplevel_propagation =", 0) == 0)
      continue;
    EXPECT_NE(before[i], after[i]);
  }
  // The round trip of this non-default record through dump and load.
  Setter u;
  u.load_text(t.dumped(c), 2);
  Configuration d;
  u.update_config(&d);
  EXPECT_EQ(u.dumped(d), t.dumped(c));
}

TEST(ConfigurationText, DumpOfTheDefaultsAndRoundTrip) {
  Setter s;
  Configuration c;
  const std::string text = s.dumped(c);
  const std::vector<std::string> lines = lines_of(text);
  // 144 is the 147 registered options less the three that are not dumped. The set below has the
  // same size, so no line is written twice.
  EXPECT_EQ(lines.size(), 144u);
  const std::set<std::string> unique(lines.begin(), lines.end());
  EXPECT_EQ(unique.size(), 144u);
  for (const char* line :
       {"random_seed = 91648253", "debug.log_sections = ", "dpll.restart_geometric_factor = 1.5",
        "verbosity = 0", "debug.api_call_trace_dump_config = true"})
    EXPECT_TRUE(unique.count(line)) << line;
  EXPECT_EQ(lines[0], "verbosity = 0");
  Setter t;
  t.load_text(text, 2);
  Configuration d;
  t.update_config(&d);
  // Equal text after loading shows that each dumped value, the empty list text included, parses
  // back to what was written.
  EXPECT_EQ(t.dumped(d), text);
  std::ostringstream named;
  s.dump(&c, named, "mine");
  EXPECT_EQ(named.str().rfind("[mine]\nverbosity = 0\n", 0), 0u);
  // dump switches the stream to boolalpha and leaves it so; a caller that goes on writing bools to
  // the stream gets "true" and "false".
  EXPECT_TRUE(named.flags() & std::ios::boolalpha);
}

TEST(ConfigurationText, WarningsLevelsAndInvalidValues) {
  Setter s;
  // One good line and two bad ones: the bad ones are collected and reported together, and the good
  // one still takes effect, as the check of verbosity shows.
  s.load_text("verbosity = 2\nfoo = 1\ndpll.restart_initial = x\n", 2);
  Configuration c;
  EXPECT_EQ(message_of([&] { s.update_config(&c); }),
            "2 error(s) while parsing the configuration file:\nunknown option: foo, value: "
            "1\nbad value for option: dpll.restart_initial, value: x");
  EXPECT_EQ(c.verbosity, 2u);
  // The collected errors aren't cleared by the first report, so a second update throws again.
  EXPECT_THROW(s.update_config(&c), qrx::ConfigurationSetter::warning);

  Setter t;
  // set_option accepts the text as it is; the value 4 is refused only when update_config applies
  // it. That raises a parser error, not the warning used for bad lines of a file.
  t.set_option("unsat_core_generation", "4", 0);
  Configuration d;
  try {
    t.update_config(&d);
    ADD_FAILURE();
  } catch (const qrx::OptionParser::error& e) {
    EXPECT_EQ(e.get_message(), "invalid value for option unsat_core_generation: "
                               "unsat_core_generation, value: 4");
  }
  // The refused value must not reach the record, which keeps its default.
  EXPECT_EQ(d.unsat_core_generation, 0);

  // Level 0 wins over text at level 2; the active section wins over the
  // unnamed one.
  Setter u;
  u.set_option("random_seed", "5", 0);
  u.load_text("random_seed = 6\nverbosity = 1\n[fast]\nverbosity = 3\n", 2);
  u.set_active_config("fast");
  Configuration e;
  u.update_config(&e);
  // random_seed is 5 from level 0 although the text says 6, and verbosity is 3 from [fast]
  // although the unnamed section says 1.
  EXPECT_EQ(e.random_seed, 5);
  EXPECT_EQ(e.verbosity, 3u);
}

TEST(ConfigurationText, ChecksAndDependentSettings) {
  struct Case {
    const char* text;
    bool ok;
  };
  // The cases sit on the edges of the accepted ranges: 63 passes and 64 fails, a frequency of 1
  // passes and 1.5 fails. 4294967296 is 2^32, one more than 32 bits can hold.
  const Case cases[] = {{"random_seed = 0", false},
                        {"dpll.preprocessor.elimination_phase = 0", false},
                        {"dpll.preprocessor.elimination_phase = 1", true},
                        {"preprocessor.simplification = 63", true},
                        {"preprocessor.simplification = 64", false},
                        {"dpll.branching_random_frequency = 1", true},
                        {"dpll.branching_random_frequency = 1.5", false},
                        {"random_seed = 4294967296", false}};
  for (const Case& c : cases) {
    Setter s;
    s.load_text(c.text, 2);
    Configuration config;
    const std::string msg = message_of([&] { s.update_config(&config); });
    EXPECT_EQ(msg == "(no error)", c.ok) << c.text << ": " << msg;
  }
  Setter s;
  s.load_text("interpolation = true\nproof_generation = false\n"
              "dpll.branching_random_frequency = 0.3\ndebug.log_sections = ALL\n",
              2);
  Configuration c;
  s.update_config(&c);
  // Interpolation needs proofs, so it overrides the explicit false in the text, and it switches
  // top-level propagation off as well.
  EXPECT_TRUE(c.proof_generation);
  EXPECT_FALSE(c.preprocessor.toplevel_propagation);
  // The option is parsed as a float and then widened, so the field holds about 0.300000012 and not
  // the double nearest to 0.3.
  EXPECT_EQ(c.dpll.branching_random_frequency, static_cast<double>(0.3f));
  // ALL on its own is stored as an empty list, which differs from the default list holding one
  // empty string. dump turns the empty list back into ALL.
  EXPECT_TRUE(c.log_sections.empty());
  EXPECT_NE(s.dumped(c).find("debug.log_sections = ALL\n"), std::string::npos);

  Setter t;
  t.load_text("unsat_core_generation = 2\ndpll.store_tlemmas = false\n"
              "debug.log_sections = ALL,x\ntheory.fp.dpll.restart_strategy = 1\n",
              2);
  Configuration d;
  t.update_config(&d);
  EXPECT_FALSE(d.dpll.store_tlemmas);
  // Next to another name, ALL has no special meaning and stays an ordinary entry.
  EXPECT_EQ(d.log_sections, (std::vector<std::string>{"ALL", "x"}));
  // The key theory.fp.dpll reaches the engine nested in FP's own bit-vector settings; the engine
  // of the BV theory must stay untouched.
  EXPECT_EQ(d.theory.fp.bv.lazydpll.restart_strategy, 1);
  EXPECT_EQ(d.theory.bv.lazydpll.restart_strategy, 0);
}

TEST(ConfigurationText, Headers) {
  Setter s;
  // The header [a, b] puts its lines into both sections, so they apply when b is active. A #
  // starts a comment only at the beginning of a line; after a value it becomes part of the value.
  // Spaces inside the brackets and the carriage return are dropped.
  s.load_text("  # comment\n[a, b]\nverbosity = 1 # trailing\n[ default ]\nrandom_seed = 9\r\n"
              "[a]\nmodel_generation = true\n",
              2);
  s.set_active_config("b");
  Configuration c;
  EXPECT_EQ(message_of([&] { s.update_config(&c); }),
            "1 error(s) while parsing the configuration file:\nbad value for option: verbosity, "
            "value: 1 # trailing");
  EXPECT_EQ(c.random_seed, 9);
  for (const char* bad : {"[", "[]", "[  ]", "[a", "[a]x", "[,a]", "[a,,b]", "[a,]"}) {
    Setter t;
    // A malformed header is thrown by load itself, not kept for update_config like a bad value.
    // The message shows the header in the place of a key, with an empty value.
    EXPECT_EQ(message_of([&] { t.load_text(std::string("x = 1\n") + bad + "\n", 2); }),
              std::string("bad format of configuration file: ") + bad + ", value: ")
        << bad;
  }
  Setter d;
  d.load_default();
  Configuration e;
  d.update_config(&e);
  EXPECT_EQ(d.dumped(e), d.dumped(Configuration()));
}

} // namespace
