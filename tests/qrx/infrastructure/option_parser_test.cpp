// Tests of the option parser: registration, typed values with range checks,
// priority levels, command-line words in the three Boolean styles, option
// files and the help listing.
#include "qrx/infrastructure/OptionParser.h"

#include "qrx/error_text.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

using qrx::OptionParser;

using qrx_test::message_of;

TEST(OptionParser, RegistrationAndReset) {
  OptionParser p(qrx::BOOL_STYLE_EXPLICIT, false);
  p.set_cur_help_group("G1");
  EXPECT_TRUE(p.add_option("a", qrx::OPT_INT, "first"));
  p.set_cur_help_group("G2");
  // A second registration under the same name is refused and leaves the first untouched: group 1
  // and type OPT_INT below are those of the first call, although G2 is now the current group.
  EXPECT_FALSE(p.add_option("a", qrx::OPT_BOOL, "again"));
  EXPECT_EQ(p.get_option("a")->group, 1);
  EXPECT_EQ(p.get_option("a")->index, 1);
  EXPECT_EQ(p.get_option("a")->type, qrx::OPT_INT);
  int v = 42;
  // With no value stored the getter returns false and leaves the caller's variable alone, so
  // callers can preset a default.
  EXPECT_FALSE(p.get_int_option("a", &v));
  EXPECT_EQ(v, 42);
  EXPECT_EQ(p.get_option_help("nothing"), "");
  p.reset();
  EXPECT_TRUE(p.add_option("b", qrx::OPT_INT, ""));
  // Reset restarts the numbering and forgets the help groups: index counts from 1, and group 0
  // marks an option added before any group was set.
  EXPECT_EQ(p.get_option("b")->index, 1);
  EXPECT_EQ(p.get_option("b")->group, 0);
  // Forgetting the values keeps the options: a later value of any level is stored.
  EXPECT_TRUE(p.parse_option("b", "7", 0));
  p.clear_values();
  EXPECT_FALSE(p.get_int_option("b", &v));
  EXPECT_TRUE(p.has_option("b", nullptr));
  // Without clear_values the 7 stored at level 0 would outrank this level 3 value. The return
  // value is true either way, so the check on v is what proves the 8 was stored.
  EXPECT_TRUE(p.parse_option("b", "8", 3));
  EXPECT_TRUE(p.get_int_option("b", &v));
  EXPECT_EQ(v, 8);
}

TEST(OptionParser, ValuesByTypeWithRangeChecks) {
  OptionParser p(qrx::BOOL_STYLE_EXPLICIT, false);
  p.add_option("u", qrx::OPT_UINT, "");
  p.add_option("i", qrx::OPT_INT, "");
  p.add_option("f", qrx::OPT_FLOAT, "");
  p.add_option("b", qrx::OPT_BOOL, "");
  p.add_option("s", qrx::OPT_STR, "");
  p.add_option("e", qrx::OPT_ENUM, "");
  EXPECT_TRUE(p.add_enum_value("e", "red", 3, "a colour"));
  EXPECT_FALSE(p.add_enum_value("e", "red", 4, ""));
  struct Case {
    const char* key;
    const char* text;
    bool ok;
  };
  // Numbers may not carry a plus sign or leading blanks. OPT_UINT stops at 2147483647, the largest
  // int, since values are read through get_int_option. A lone "-" or "." is accepted, while floats
  // refuse a sign and an exponent.
  const Case cases[] = {
      {"u", "12", true},          {"u", "-1", false},
      {"u", "+1", false},         {"u", "", false},
      {"u", " 1", false},         {"u", "2147483647", true},
      {"u", "2147483648", false}, {"u", "99999999999999999999", false},
      {"i", "-12", true},         {"i", "-", true},
      {"i", "-2147483648", true}, {"i", "-2147483649", false},
      {"i", "1x", false},         {"f", ".5", true},
      {"f", "5.", true},          {"f", ".", true},
      {"f", "-1.0", false},       {"f", "1e3", false},
      {"f", "1.2.3", false},      {"b", "true", true},
      {"b", "True", false},       {"s", "", true},
      {"e", "red", true},         {"e", "blue", false},
  };
  for (const Case& c : cases) {
    // message_of runs the call and returns the exception's text, or "(no error)" when nothing was
    // thrown. All values use level 5, so each accepted one replaces the one before it.
    const std::string msg = message_of([&] { p.parse_option(c.key, c.text, 5); });
    if (c.ok)
      EXPECT_EQ(msg, "(no error)") << c.key << "=" << c.text;
    else
      EXPECT_EQ(msg, std::string("bad value for option: ") + c.key + ", value: " + c.text)
          << c.key << "=" << c.text;
  }
  int i = 0;
  EXPECT_TRUE(p.get_int_option("i", &i));
  // The last accepted text for "i" was "-2147483648". The refused "-2147483649" and "1x" that
  // followed did not disturb the stored value.
  EXPECT_EQ(i, -2147483648);
  EXPECT_TRUE(p.get_int_option("e", &i));
  // An enum option is read as the integer registered with its name. Getting 3 also shows that the
  // refused second "red" did not overwrite it with 4.
  EXPECT_EQ(i, 3);
  EXPECT_EQ(message_of([&] { p.parse_option("zz", "1", 0); }), "unknown option: zz, value: 1");
}

TEST(OptionParser, PriorityLevels) {
  OptionParser p(qrx::BOOL_STYLE_EXPLICIT, false);
  p.add_option("n", qrx::OPT_UINT, "");
  p.parse_option("n", "1", 0);
  // A lower level number has the higher priority. The value 2 at level 2 is ignored because level
  // 0 already supplied 1, yet the call still returns true.
  EXPECT_TRUE(p.parse_option("n", "2", 2));
  // The text is checked even when its level is too weak to be stored, so a bad value is reported
  // and not silently skipped.
  EXPECT_EQ(message_of([&] { p.parse_option("n", "x", 2); }), "bad value for option: n, value: x");
  int v;
  ASSERT_TRUE(p.get_int_option("n", &v));
  EXPECT_EQ(v, 1);
  // An equal level replaces the stored value, so the later of two settings from the same source
  // wins: 1 becomes 3.
  p.parse_option("n", "3", 0);
  p.get_int_option("n", &v);
  EXPECT_EQ(v, 3);
}

TEST(OptionParser, CommandLineWordsInEachStyle) {
  std::vector<std::string> rest;
  {
    OptionParser p(qrx::BOOL_STYLE_EXPLICIT, false);
    p.add_option("flag", qrx::OPT_BOOL, "");
    p.add_option("count", qrx::OPT_UINT, "");
    // argv[0] is skipped, and words that are not options go to rest in their order. The command
    // line accepts "True" although parse_option refuses that spelling.
    const char* argv[] = {"prog", "file", "-flag=True", "-count=3", "x"};
    p.parse_args(5, argv, rest, 0);
    bool b = false;
    int n = 0;
    EXPECT_TRUE(p.get_bool_option("flag", &b) && b);
    EXPECT_TRUE(p.get_int_option("count", &n) && n == 3);
    EXPECT_EQ(rest, (std::vector<std::string>{"file", "x"}));
    // With false as the second constructor argument an unknown option is an error; the parser
    // built with true further down passes such words on to rest.
    const char* bad[] = {"prog", "-foo=1"};
    EXPECT_EQ(message_of([&] { p.parse_args(2, bad, rest, 0); }),
              "unknown option: foo, value: 1, command-line: -foo=1");
    // The explicit style wants a value for Booleans too, so a bare "-flag" is a format error,
    // reported with an empty value.
    const char* empty[] = {"prog", "-flag"};
    EXPECT_EQ(message_of([&] { p.parse_args(2, empty, rest, 0); }),
              "bad option format: flag, value: , command-line: -flag");
  }
  {
    OptionParser p(qrx::BOOL_STYLE_NO_PREFIX, false);
    p.add_option("flag", qrx::OPT_BOOL, "");
    p.add_option("count", qrx::OPT_UINT, "");
    // In this style the bare name means true and the "no_" prefix means false. Both words have
    // level 0, so the second one decides.
    const char* argv[] = {"prog", "-flag", "-no_flag"};
    p.parse_args(3, argv, rest, 0);
    // Starts as true so that the false checked below must have come from the parser.
    bool b = true;
    EXPECT_TRUE(p.get_bool_option("flag", &b));
    EXPECT_FALSE(b);
    // The prefix is only valid for Booleans. The message names the option without it, as "count",
    // while the command-line part keeps the word as typed.
    const char* bad[] = {"prog", "-no_count=3"};
    EXPECT_EQ(message_of([&] { p.parse_args(2, bad, rest, 0); }),
              "bad option format: count, value: 3, command-line: -no_count=3");
  }
  {
    OptionParser p(qrx::BOOL_STYLE_PLUS_MINUS, true);
    p.add_option("count", qrx::OPT_UINT, "");
    // Empties the words gathered by the first parser, so that the comparison below sees just those
    // of this call.
    rest.clear();
    // In this style "+" introduces an option that carries a value. "-unknown" matches no
    // registered option and lands in rest together with "plain".
    const char* argv[] = {"prog", "+count=3", "-unknown", "plain"};
    p.parse_args(4, argv, rest, 0);
    int n = 0;
    EXPECT_TRUE(p.get_int_option("count", &n) && n == 3);
    EXPECT_EQ(rest, (std::vector<std::string>{"-unknown", "plain"}));
    // For an option that is not Boolean the minus form is refused even though the value 3 itself
    // would be valid.
    const char* bad[] = {"prog", "-count=3"};
    EXPECT_EQ(message_of([&] { p.parse_args(2, bad, rest, 0); }),
              "bad option format: count, value: 3, command-line: -count=3");
  }
}

TEST(OptionParser, ConfigFiles) {
  // A writable array is needed because mkstemp replaces the X characters in place. It also creates
  // and opens the file; only the name is used from then on, so the descriptor is closed at once.
  char path[] = "/tmp/qrx_optionsXXXXXX";
  const int fd = mkstemp(path);
  ASSERT_GE(fd, 0);
  close(fd);
  {
    std::ofstream f(path);
    // The first "=" separates name from value, so "a" receives "b = c". A trailing backslash
    // continues the value on the next line; a comment in between is skipped and the indentation is
    // dropped, giving "one two".
    f << "# comment\n\na = b = c\nlist = one \\\n# between\n  two\n";
  }
  OptionParser p(qrx::BOOL_STYLE_EXPLICIT, false);
  p.add_option("a", qrx::OPT_STR, "");
  p.add_option("list", qrx::OPT_STR, "");
  p.add_option("n", qrx::OPT_UINT, "");
  p.parse_config_file(path, 0);
  std::string s;
  EXPECT_TRUE(p.get_str_option("a", &s));
  EXPECT_EQ(s, "b = c");
  EXPECT_TRUE(p.get_str_option("list", &s));
  EXPECT_EQ(s, "one two");
  {
    std::ofstream f(path);
    f << "# c\nn = 1\nx\n";
  }
  EXPECT_EQ(message_of([&] { p.parse_config_file(path, 0); }),
            std::string("invalid line 3 in config file: ") + path);
  {
    std::ofstream f(path);
    // Here the line is well formed but the value is refused, so the parser's own message is added
    // in brackets after the file name.
    f << "n = -4\n";
  }
  EXPECT_EQ(message_of([&] { p.parse_config_file(path, 0); }),
            std::string("invalid line 1 in config file: ") + path +
                " (bad value for option: n, value: -4)");
  // Removing the file both cleans up and sets up the last case, a file that cannot be opened.
  unlink(path);
  EXPECT_EQ(message_of([&] { p.parse_config_file(path, 0); }),
            std::string("unable to open config file: ") + path);
}

TEST(OptionParser, Help) {
  OptionParser p(qrx::BOOL_STYLE_EXPLICIT, false);
  p.set_cur_help_group("General options:");
  p.add_option("verbosity", qrx::OPT_UINT, "Set the vebosity level.");
  std::ostringstream below;
  p.print_help(below, "", qrx::PRINT_ORDER_GROUP, qrx::PRINT_STYLE_BELOW);
  // The group name is the heading, OPT_UINT is shown as INT, and the text follows on its own line,
  // indented by ten blanks. The empty title prints no line.
  EXPECT_EQ(below.str(), "General options:\n -verbosity=INT\n          Set the vebosity level.\n");

  p.set_cur_help_group("Other:");
  p.add_option("flag", qrx::OPT_BOOL, "deprecated");
  // The 75-letter word does not fit on the first help line, so the wrapper moves it to a new one
  // and leaves a line of ten blanks behind. A wrapped text keeps a blank after each word, while
  // the short text of "verbosity" has none.
  p.add_option("long", qrx::OPT_STR, std::string(75, 'w') + " short words follow here and wrap");
  std::ostringstream out;
  p.print_help(out, "Usage", qrx::PRINT_ORDER_GROUP, qrx::PRINT_STYLE_BELOW);
  // The help text "deprecated" does not appear: "-flag=BOOL" is followed directly by the next
  // option. An empty line separates the groups.
  EXPECT_EQ(out.str(), "Usage\nGeneral options:\n -verbosity=INT\n          Set the vebosity "
                       "level.\n\nOther:\n -flag=BOOL\n -long=STR\n          \n          " +
                           std::string(75, 'w') +
                           " \n          short words follow here and wrap \n");
  std::ostringstream compact;
  p.print_help(compact, "", qrx::PRINT_ORDER_ADDED, qrx::PRINT_STYLE_COMPACT);
  // The first 40 characters are exactly one entry: 15 for the option, a tab, 23 for the text and
  // the newline. No group heading comes before it in this order.
  EXPECT_EQ(compact.str().substr(0, 40), " -verbosity=INT\tSet the vebosity level.\n");
  std::ostringstream column;
  OptionParser q(qrx::BOOL_STYLE_NO_PREFIX, false);
  q.add_option("x", qrx::OPT_BOOL, "ex");
  q.add_option("yy", qrx::OPT_UINT, "why");
  // Under the "no_" style a Boolean is listed as "-[no_]x" with no type. Both entries happen to be
  // eight characters wide, so no padding shows up in the expected text.
  q.print_help(column, "", qrx::PRINT_ORDER_NAME, qrx::PRINT_STYLE_COLUMN);
  // The help column starts one blank after the widest entry.
  EXPECT_EQ(column.str(), " -[no_]x ex\n -yy=INT why\n");
}

} // namespace
