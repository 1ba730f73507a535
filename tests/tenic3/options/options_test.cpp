// The engines' option set: defaults, setting and reading by name and alias,
// the refusals and their texts, copies, argument lists and the help.
#include "tenic3/options/Options.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace {

using tenic3::Options;

// Returns the text of the Options::error that f throws, or "(accepted)" when f returns, so one
// string comparison checks both that a call is refused and with which words. An exception of
// another type is not caught here and fails the running test.
std::string refusal(const std::function<void()>& f) {
  try {
    f();
  } catch (const Options::error& e) {
    return e.what();
  }
  return "(accepted)";
}

// getline drops the line ends, and a final newline adds no empty element, so the size of the
// result is the number of lines printed. Empty lines inside the text are kept.
std::vector<std::string> lines(const std::string& text) {
  std::vector<std::string> out;
  std::istringstream in(text);
  for (std::string l; std::getline(in, l);)
    out.push_back(l);
  return out;
}

std::string help(const Options& o, const std::string& header = "") {
  std::ostringstream out;
  o.print_help(out, header);
  return out.str();
}

// One option of the help: its name, alias (may be empty) and kind letter.
struct Listed {
  // Both are kept with their leading dash, as Options::set and Options::get take them.
  std::string name, alias;
  char kind;
};

// Takes the options from the help of a default object, so an option added to the help is covered
// by the tests built on this list without being named there.
std::vector<Listed> listed_options() {
  std::vector<Listed> out;
  for (const std::string& l : lines(help(Options()))) {
    // An rfind from position 0 is a prefix test. The indented algorithm and solver names have a
    // third blank where an option has its dash; -a and -sat-solver are left out because a word,
    // not a kind letter, follows their names.
    if (l.rfind("  -", 0) != 0 || l.rfind("  -a ALGORITHM", 0) == 0 ||
        l.rfind("  -sat-solver SOLVER", 0) == 0)
      continue;
    std::istringstream in(l);
    Listed o;
    std::string kind, next;
    in >> o.name >> kind >> next;
    // A comma after the kind letter announces an alias. "-seed N, -S N :" reads as name "-seed",
    // kind "N," and next "-S"; without an alias, as in "-ic3-indgen-mic-cubegen B : if", next is
    // only the colon and is dropped.
    if (!kind.empty() && kind.back() == ',') {
      kind.pop_back();
      o.alias = next;
    }
    o.kind = kind[0];
    out.push_back(o);
  }
  return out;
}

TEST(Options, Defaults) {
  const Options o;
  // get returns text whatever the option's type: booleans come back as "1" or "0", and an unset
  // list as the empty string. Aliases stand beside their full names to show that both read the
  // same value.
  const std::map<std::string, std::string> expected = {{"-seed", "42"},
                                                       {"-S", "42"},
                                                       {"-ic3-relind", "1"},
                                                       {"-ic3-sat-reset", "-1"},
                                                       {"-paramic3-params-list", ""},
                                                       {"-paramic3-params-prob-err", "0"},
                                                       {"-s", "minisat"},
                                                       {"-sat-solver", "minisat"},
                                                       {"-ic3-unroll", "4"},
                                                       {"-paramic3-params-prob-interval", "1000"},
                                                       {"-rlive-prune-dead", "1"},
                                                       {"-rlive-bdd-simplify", "0"}};
  for (const auto& [name, value] : expected)
    EXPECT_EQ(o.get(name), value) << name;
  // The public fields are read directly as well, since code may use them without going through
  // get.
  EXPECT_EQ(o.algorithm, "ic3");
  EXPECT_EQ(o.seed, 42);
  EXPECT_EQ(o.simpl_tsim_widen, 200);
  EXPECT_TRUE(o.simpl_td_bmc_prefix);
  EXPECT_EQ(o.maxdepth, 0);
  EXPECT_TRUE(o.bmc_incr_unroll);
}

TEST(Options, SetAndGetByNameAndAlias) {
  struct Case {
    const char* set;
    const char* value;
    const char* get;
    const char* expected;
  };
  // What get returns is the stored value printed anew, not the text given: "2" for a boolean comes
  // back as "1", " 12" loses its leading blank, and "1e-7" becomes "1e-07". The -1 rows are the
  // lowest values those two bounded options take; -2 is refused in
  // BadValuesRefusedNotReadAsNumbers.
  const Case cases[] = {
      {"-S", "7", "-seed", "7"},
      {"-ic3-relind", "0", "-ic3-relind", "0"},
      {"-ic3-relind", "2", "-i", "1"},
      {"-verb", "3", "-v", "3"},
      {"-k", " 12", "-maxdepth", "12"},
      {"-ic3-sat-reset", "-5", "-r", "-5"},
      {"-seed", "0", "-S", "0"},
      {"-simpl", "3", "-p", "3"},
      {"-ic3-indgen-mic-up", "-1", "-X", "-1"},
      {"-paramic3-monotonic-atmost", "-1", "-paramic3-monotonic-atmost", "-1"},
      {"-paramic3-params-prob-err", "0.25", "-paramic3-params-prob-err", "0.25"},
      {"-paramic3-params-prob-err", "1e-7", "-paramic3-params-prob-err", "1e-07"},
      {"-paramic3-params-list", "", "-paramic3-params-list", ""},
      {"-paramic3-params-list", "p q r", "-paramic3-params-list", "p q r"},
      {"-sat-solver", "minisat-core", "-s", "minisat-core"},
      {"-s", "minisat-core", "-sat-solver", "minisat-core"},
  };
  for (const Case& c : cases) {
    // A new object for each row, so that no value set by an earlier row can satisfy a later one.
    Options o;
    EXPECT_TRUE(o.set(c.set, c.value));
    EXPECT_EQ(o.get(c.get), c.expected) << c.set << " " << c.value;
  }
  // Several settings on one object must add up, and each must arrive in the field that other code
  // reads.
  Options o;
  o.set("-a", "bmc");
  o.set("-k", "10");
  o.set("-bmc-mindepth", "3");
  o.set("-v", "2");
  EXPECT_EQ(o.algorithm, "bmc");
  EXPECT_EQ(o.maxdepth, 10);
  EXPECT_EQ(o.bmc_mindepth, 3);
  EXPECT_EQ(o.verbosity, 2);
}

TEST(Options, Refusals) {
  struct Case {
    const char* name;
    const char* value;
    const char* message;
  };
  // Messages repeat the name as it was typed, so "-v" is not turned into "-verb". Names and values
  // are matched with their case. An empty value counts as a missing argument for numbers and
  // booleans, but for -a it is looked up like any other name and refused as unknown.
  const Case cases[] = {
      {"-verb", "", "missing argument for option -verb"},
      {"-v", "", "missing argument for option -v"},
      {"-seed", "", "missing argument for option -seed"},
      {"-ic3-relind", "", "missing argument for option -ic3-relind"},
      {"-paramic3-params-prob-err", "", "missing argument for option -paramic3-params-prob-err"},
      {"-SEED", "1", "unknown option `-SEED'"},
      {"-nope", "1", "unknown option `-nope'"},
      {"-h", "", "unknown option `-h'"},
      {"-a", "foo", "unknown algorithm `foo'"},
      {"-a", "IC3", "unknown algorithm `IC3'"},
      {"-a", "", "unknown algorithm `'"},
      {"-s", "MiniSat", "unknown solver `MiniSat'"},
      {"-sat-solver", "cadical", "unknown solver `cadical'"},
  };
  for (const Case& c : cases) {
    Options o;
    EXPECT_EQ(refusal([&] { o.set(c.name, c.value); }), c.message) << c.name;
  }
  // Reading refuses unknown names too, with the same text as setting.
  const Options o;
  EXPECT_EQ(o.get("-a"), "ic3");
  EXPECT_EQ(refusal([&] { o.get("-Seed"); }), "unknown option `-Seed'");
}

// Values were read with atoi ("x" as 0, "3x" as 3, "true" as false) and a
// negative seed reached the SAT solver's random choice; now every value is
// read whole and within its option's range, and a refusal changes nothing.
TEST(Options, BadValuesRefusedNotReadAsNumbers) {
  struct Case {
    const char* name;
    const char* value;
  };
  // The rows cover text after a number, a fraction for an integer, a number too large for a 32-bit
  // int, a non-finite double, and values just outside an option's range: -simpl takes 3 in
  // SetAndGetByNameAndAlias, and 4 is refused here.
  const Case cases[] = {
      {"-seed", "x"},
      {"-seed", "-1"},
      {"-S", "-5"},
      {"-verb", "3x"},
      {"-k", "1.5"},
      {"-maxdepth", "99999999999"},
      {"-ic3-relind", "true"},
      {"-paramic3-params-prob-err", "abc"},
      {"-paramic3-params-prob-err", "0.5x"},
      {"-paramic3-params-prob-err", "inf"},
      {"-simpl", "4"},
      {"-simpl", "-1"},
      {"-l2s-kind", "3"},
      {"-ic3-indgen-order", "6"},
      {"-ic3-indgen-mic-up", "-2"},
      {"-simpl-ve-sat", "3"},
      {"-paramic3-monotonic-layering", "3"},
      {"-paramic3-monotonic-atmost", "-2"},
      {"-live-single-fairness-encoding", "3"},
      {"-live-extract-encoding", "-1"},
  };
  const Options fresh;
  for (const Case& c : cases) {
    Options o;
    EXPECT_EQ(refusal([&] { o.set(c.name, c.value); }),
              std::string("invalid value `") + c.value + "' for option " + c.name);
    // The refused call must leave the default in place, so the value is compared with that of an
    // untouched object.
    EXPECT_EQ(o.get(c.name), fresh.get(c.name)) << c.name;
  }
}

// A refused algorithm or solver name is kept, and travels with copies; no
// other refusal changes a value.
TEST(Options, RefusedNamesAreStored) {
  Options o;
  EXPECT_THROW(o.set("-a", "foo"), Options::error);
  EXPECT_THROW(o.set("-s", "bar"), Options::error);
  const Options copy(o);
  EXPECT_EQ(copy.algorithm, "foo");
  EXPECT_EQ(copy.get("-s"), "bar");
  // Unlike the two names above, a number that is refused leaves the old value standing.
  EXPECT_THROW(o.set("-seed", ""), Options::error);
  EXPECT_EQ(o.get("-seed"), "42");
}

// Copies and assignments are independent, and each one's table reaches its
// own fields.
TEST(Options, CopiesAreIndependent) {
  Options a;
  a.set("-k", "5");
  Options b(a);
  EXPECT_EQ(b.get("-k"), "5");
  // Set by name on the copy, then read from the fields: were b's table still bound to a's fields,
  // a.maxdepth would become 9 and b.maxdepth would stay 5.
  b.set("-k", "9");
  b.set("-paramic3-params-list", "x");
  EXPECT_EQ(b.maxdepth, 9);
  EXPECT_EQ(a.maxdepth, 5);
  EXPECT_EQ(a.get("-paramic3-params-list"), "");
  Options c;
  // Assignment goes to an object that already has its own table, so it must carry the values over
  // and leave that table bound to c.
  c = b;
  c.set("-maxdepth", "11");
  EXPECT_EQ(c.maxdepth, 11);
  EXPECT_EQ(c.get("-paramic3-params-list"), "x");
  EXPECT_EQ(b.maxdepth, 9);
}

// Every option of the help is settable, readable through its alias, and
// owns a field of its own: setting it changes no other option.
TEST(Options, EveryOptionReachesItsOwnField) {
  const std::vector<Listed> all = listed_options();
  // The count excludes -a and -sat-solver, which listed_options skips. A new option changes this
  // number, the kind counts below (25 + 1 + 38 + 2 = 66) and the line count in Help.
  ASSERT_EQ(all.size(), 66u);
  int aliases = 0;
  std::map<char, int> kinds;
  for (const Listed& l : all) {
    aliases += !l.alias.empty();
    ++kinds[l.kind];
  }
  EXPECT_EQ(aliases, 31);
  EXPECT_EQ(kinds, (std::map<char, int>{{'B', 25}, {'D', 1}, {'N', 38}, {'S', 2}}));

  const Options fresh;
  for (const Listed& target : all) {
    Options o;
    // A value within every option's range that differs from its default.
    const std::string value = fresh.get(target.name) == "1"   ? "0"
                              : target.kind == 'B'            ? "5"
                              : fresh.get(target.name) == "2" ? "1"
                                                              : "2";
    // A boolean that is 0 by default gets "5" and must read back as "1", one that is 1 gets "0";
    // other kinds get "2", or "1" when 2 is already the default. The value must differ from the
    // default, or the checks below would prove nothing.
    o.set(target.name, value);
    EXPECT_EQ(o.get(target.alias.empty() ? target.name : target.alias),
              target.kind == 'B' ? (value == "5" ? "1" : "0") : value)
        << target.name;
    // Compares every other listed option with its default, which exposes two table entries that
    // share one field.
    for (const Listed& other : all) {
      if (other.name != target.name) {
        EXPECT_EQ(o.get(other.name), fresh.get(other.name))
            << "setting " << target.name << " changed " << other.name;
      }
    }
  }
}

TEST(Options, ParseArgumentLists) {
  Options o;
  EXPECT_TRUE(o.parse({"-k", "4", "-s", "minisat-core", "-paramic3-params-list", ""}).empty());
  EXPECT_EQ(o.maxdepth, 4);
  EXPECT_EQ(o.sat_solver, "minisat-core");

  // Arguments take effect from left to right, and those before the refused one stay set: -verb is
  // already 2 when -seed is found without a value.
  Options p;
  EXPECT_EQ(refusal([&] {
              p.parse({"-verb", "2", "-seed"});
            }),
            "missing argument for option -seed");
  EXPECT_EQ(p.verbosity, 2);

  // The first refusal ends the parsing, so the -verb that follows is not applied.
  Options q;
  EXPECT_EQ(refusal([&] { q.parse({"-h", "-verb", "2"}); }), "unknown option `-h'");
  EXPECT_EQ(q.verbosity, 0);

  Options r;
  // The first element looks like an option: if it were read, "-verb" would take "-k" as its value
  // and be refused.
  const char* argv[] = {"-verb", "-k", "8", "-a", "bmc"};
  r.parse(5, argv);
  EXPECT_EQ(r.maxdepth, 8);
  EXPECT_EQ(r.algorithm, "bmc");
  EXPECT_EQ(r.verbosity, 0); // argv[0] is skipped
}

TEST(Options, Help) {
  Options changed;
  // The seed is changed so that the "[default: 42]" expected below shows that the help prints
  // defaults, not the object's current values.
  changed.set("-seed", "7");
  const std::vector<std::string> l = lines(help(changed, "usage: engine [options]"));
  // Header, -a line, 21 algorithms, solver line, 2 solvers and 66 options make 92 lines. The fixed
  // indices below rest on this: algorithms at 2 to 22, solvers at 24 and 25, options from 26 on.
  ASSERT_EQ(l.size(), 1u + 1 + 21 + 1 + 2 + 66);
  EXPECT_EQ(l[0], "usage: engine [options]");
  EXPECT_EQ(l[1], "  -a ALGORITHM : select algorithm to use. Available algorithms:");
  EXPECT_EQ(l[2], std::string(18, ' ') + "ic3");
  EXPECT_EQ(l[22], std::string(18, ' ') + "rlive");
  EXPECT_EQ(l[23],
            "  -sat-solver SOLVER, -s SOLVER : select SAT solver to use. Available solvers:");
  EXPECT_EQ(l[24], std::string(15, ' ') + "minisat");
  EXPECT_EQ(l[25], std::string(15, ' ') + "minisat-core");
  EXPECT_EQ(l[26],
            "  -aic3-ref-bmc B, -z B : if nonzero, use BMC for abstraction refinement in aic3 "
            "[default: 1]");
  const std::string text = help(changed);
  EXPECT_EQ(lines(text)[0], l[1]); // no header line without a header
  for (const char* expected :
       {"  -seed N, -S N : set random seed [default: 42]\n",
        "  -ic3-indgen-mic-cubegen B : if true, use cube preimage generalization in MIC "
        "[default: 0]\n",
        "  -paramic3-params-prob-err D : bound on the probability error (0: no bound) "
        "[default: 0]\n",
        "  -paramic3-params-list S : space-separated list of parameters for the paramic3 "
        "algorithm [default: ]\n",
        "  -ic3-sat-reset N, -r N : reset sat solver every N temporary clauses in IC3 (0: "
        "never) [default: -1]\n"})
    EXPECT_NE(text.find(expected), std::string::npos) << expected;
  // Each option is compared with the one before it, so the loop starts at the second. The name
  // runs from column 2 to the next blank: in "  -seed N" the blank is at 7, giving 5 characters.
  // Strict byte order also rules out a name listed twice.
  for (std::size_t i = 27; i < l.size(); ++i) {
    const std::string a = l[i - 1].substr(2, l[i - 1].find(' ', 2) - 2);
    const std::string b = l[i].substr(2, l[i].find(' ', 2) - 2);
    EXPECT_LT(std::strcmp(a.c_str(), b.c_str()), 0) << a << " before " << b;
  }
}

} // namespace
