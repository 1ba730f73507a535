// The utilities: numbers read from text, the option parser, strings and
// macro expansion, paths and temporary files.
#include "tessel/core/utils/utils.h"
#include "tessel/core/utils/utils_io.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

// Status 0 means success and 1 failure. A number may be followed by whitespace and then anything,
// so "12\tx" reads as 12 but "12x" fails; an empty text reads as 0. 4294967296 is 2^32, which
// would become 0 if it were cut to 32 bits instead of refused.
TEST(UtilsNumbers, Str2Int) {
  struct Case {
    const char* text;
    int status;
    int value; // checked on success
  } cases[] = {
      {"12", 0, 12},
      {"12 ", 0, 12},
      {"12\tx", 0, 12},
      {"-7", 0, -7},
      {"  +3", 0, 3},
      {"", 0, 0},
      {"12x", 1, 0},
      {"4294967296", 1, 0},
      {"2147483647", 0, 2147483647},
      {"-2147483648", 0, INT32_MIN},
      {"2147483648", 1, 0},
      {"99999999999999999999", 1, 0},
  };
  for (const Case& c : cases) {
    int v = -1;
    EXPECT_EQ(util_str2int(c.text, &v), c.status) << c.text;
    if (c.status == 0) {
      EXPECT_EQ(v, c.value) << c.text;
    }
  }
  // A failed call leaves the target alone, even for "3z", where a digit comes before the bad
  // character.
  int v = 5;
  EXPECT_EQ(util_str2int(nullptr, &v), 1);
  EXPECT_EQ(v, 5);
  EXPECT_EQ(util_str2int("3z", &v), 1);
  EXPECT_EQ(v, 5);
}

TEST(UtilsNumbers, Str2LongAndIncremental) {
  long l = 0;
  EXPECT_EQ(util_str2long("4294967296", &l), 0);
  // The value refused for an int above fits here, which takes a 64-bit long.
  EXPECT_EQ(l, 4294967296L);
  EXPECT_EQ(util_str2long("1e", &l), 1);

  char text[] = "12,13";
  char* end = nullptr;
  int v = 0;
  // The incremental form accepts any character after the number and reports where it stopped: end
  // points at the comma, index 2. Values out of range still fail.
  EXPECT_EQ(util_str2int_incr(text, &end, &v), 0);
  EXPECT_EQ(v, 12);
  EXPECT_EQ(end, text + 2);
  char big[] = "4294967296";
  EXPECT_EQ(util_str2int_incr(big, &end, &v), 1);

  EXPECT_TRUE(util_is_string_null(nullptr));
  EXPECT_TRUE(util_is_string_null(""));
  EXPECT_FALSE(util_is_string_null(" "));
}

struct Parse {
  std::vector<std::string> seen; // "a", "b=value", "?"
  int index_after;
};

// The words are taken by value, so argv points into strings that belong to this call and live
// until it returns.
Parse parse(std::vector<std::string> words, const char* letters) {
  std::vector<char*> argv;
  for (std::string& w : words)
    argv.push_back(w.data());
  Utils_getopt_state st;
  // All progress is kept in st, so each run starts from the beginning, whatever the run before it
  // did.
  Utils_getopt_init(&st);
  Parse p;
  int c;
  while ((c = Utils_getopt(&st, static_cast<int>(argv.size()), argv.data(), letters)) != -1) {
    std::string s(1, static_cast<char>(c));
    // optarg is null for a letter without an argument, which is how "a" and "b=value" come to be
    // told apart in seen.
    if (st.optarg != nullptr) s += std::string("=") + st.optarg;
    p.seen.push_back(s);
    // Parsing ends at the first error, so seen holds at most one "?", as its last entry.
    if (c == '?') break;
  }
  p.index_after = st.optind;
  return p;
}

TEST(UtilsGetopt, LettersArgumentsAndEnd) {
  // The argument of b may be joined to the letter or be the next word. Index 5 is "file", the
  // first word that is neither an option nor an argument.
  Parse p = parse({"prog", "-a", "-bvalue", "-b", "x", "file"}, "ab:");
  EXPECT_EQ(p.seen, (std::vector<std::string>{"a", "b=value", "b=x"}));
  EXPECT_EQ(p.index_after, 5);

  // Letters can share one dash: a is reported first, then b takes the next word, which leaves
  // "rest" at index 3.
  p = parse({"prog", "-ab", "arg", "rest"}, "ab:");
  EXPECT_EQ(p.seen, (std::vector<std::string>{"a", "b=arg"}));
  EXPECT_EQ(p.index_after, 3);

  // A double dash ends the options and is itself consumed, so the index is 2. The single dash
  // below also ends them but stays as an operand, at index 1.
  p = parse({"prog", "--", "-a"}, "a");
  EXPECT_TRUE(p.seen.empty());
  EXPECT_EQ(p.index_after, 2);

  p = parse({"prog", "-", "-a"}, "a");
  EXPECT_TRUE(p.seen.empty());
  EXPECT_EQ(p.index_after, 1);

  p = parse({"prog"}, "a");
  EXPECT_TRUE(p.seen.empty());
  EXPECT_EQ(p.index_after, 1);
}

TEST(UtilsGetopt, ErrorsGoToStderr) {
  testing::internal::CaptureStderr();
  Parse p = parse({"prog", "-b"}, "ab:");
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "prog: b requires an argument\n");
  EXPECT_EQ(p.seen, (std::vector<std::string>{"?"}));

  testing::internal::CaptureStderr();
  p = parse({"prog", "-z"}, "ab:");
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "prog: unknown option z\n");
  EXPECT_EQ(p.seen, (std::vector<std::string>{"?"}));

  testing::internal::CaptureStderr();
  // The colon in "ab:" only marks b as taking an argument; it is not an option letter itself.
  p = parse({"prog", "-:"}, "ab:");
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "prog: unknown option :\n");
}

std::string escaped(const char* text) {
  char* buf = nullptr;
  std::size_t len = 0;
  FILE* f = open_memstream(&buf, &len);
  Utils_str_escape_xml_file(text, f);
  // Closing the memory stream fixes buf and len, so it must happen before they are read.
  std::fclose(f);
  std::string s(buf, len);
  std::free(buf);
  return s;
}

TEST(UtilsStrings, XmlEscapes) {
  EXPECT_EQ(escaped("a<b &"), "a&lt;b&#032;&amp;");
  EXPECT_EQ(escaped("\t\"'>!\"#"), "&#009;&quot;&apos;&gt;&#033;&quot;#");
  // Control characters that XML 1.0 does not allow become the replacement character U+FFFD, 65533
  // in decimal. Tab, carriage return and newline are allowed and keep their own codes.
  EXPECT_EQ(escaped("\x01z\x0b\x1f\r\n"), "&#65533;z&#65533;&#65533;&#013;&#010;");
  EXPECT_EQ(escaped(nullptr), "");
}

// The size counts the terminator and may be one more than needed, but in no case here less: "10"
// gives exactly 3, whereas "9" also gives 3 and "11" gives 4.
TEST(UtilsStrings, IntegersAndBits) {
  struct Case {
    int value;
    const char* text;
    int size;
  } cases[] = {{0, "0", 2},
               {-7, "-7", 3},
               {1, "1", 2},
               {9, "9", 3},
               {10, "10", 3},
               {11, "11", 4},
               {1000, "1000", 5},
               {INT32_MIN, "-2147483648", 12},
               {INT32_MAX, "2147483647", 12}};
  for (const Case& c : cases) {
    char* s = Utils_int_to_str(c.value);
    EXPECT_STREQ(s, c.text);
    // Utils_int_to_str returns allocated memory that the caller must free.
    std::free(s);
    EXPECT_EQ(Utils_int_size_as_string(c.value), c.size) << c.value;
  }
  // The result is the number of bits needed to write the value, and at least 1: 255 takes 8 bits,
  // 256 takes 9, and 0 still gives 1.
  EXPECT_EQ(Utils_log2_round(0), 1);
  EXPECT_EQ(Utils_log2_round(1), 1);
  EXPECT_EQ(Utils_log2_round(2), 2);
  EXPECT_EQ(Utils_log2_round(255), 8);
  EXPECT_EQ(Utils_log2_round(256), 9);
  // INT32_MIN - 1 overflows an int, so a comparison by subtraction could not be relied on for this
  // pair.
  int a = INT32_MIN, b = 1;
  EXPECT_LT(Utils_ptr_compar(&a, &b), 0);
  EXPECT_GT(Utils_ptr_compar(&b, &a), 0);
}

TEST(UtilsStrings, CaseAndInterning) {
  EXPECT_EQ(Utils_strcasecmp("ABc", "abC"), 0);
  EXPECT_LT(Utils_strcasecmp("abc", "ABD"), 0);
  char s[] = "aZ9b_";
  // The text is changed in place, hence the array. Digits and the underscore stay as they are.
  EXPECT_STREQ(Utils_strupr(s), "AZ9B_");

  UStringMgr_ptr strings = UStringMgr_create();
  string_ptr a = Utils_generate_string(strings, "x_%d", 3);
  EXPECT_EQ(a, UStringMgr_find_string(strings, "x_3"));
  std::string long_text(150, 'q');
  string_ptr cut = Utils_generate_string(strings, "%s", long_text.c_str());
  // Text beyond 99 characters is dropped without an error, so long names that differ only after
  // that point would get the same handle.
  EXPECT_EQ(std::string(UStringMgr_get_string_text(cut)), std::string(99, 'q'));
  UStringMgr_destroy(strings);
}

TEST(UtilsStrings, MacroExpansion) {
  char buf[64] = "out_@K_@K.txt";
  // The tag says which member of the value is read, so it has to match the one assigned on the
  // next line. Every occurrence of the pattern is replaced, not just the first.
  SubstString k{"@K", {sv_integer, {}}, "%d"};
  k.value.assign.integer = 12;
  EXPECT_TRUE(apply_string_macro_expansion(&k, buf, sizeof(buf)));
  EXPECT_STREQ(buf, "out_12_12.txt");

  // An expansion containing the pattern is not expanded again.
  char self[64] = "[$]";
  SubstString s{"$", {sv_string, {}}, "%s$"};
  s.value.assign.string = "a";
  EXPECT_TRUE(apply_string_macro_expansion(&s, self, sizeof(self)));
  EXPECT_STREQ(self, "[a$]");

  // A result that would not fit leaves the buffer as it was.
  char small[8] = "@K@K";
  SubstString big{"@K", {sv_string, {}}, "%s"};
  big.value.assign.string = "long";
  EXPECT_FALSE(apply_string_macro_expansion(&big, small, sizeof(small)));
  // The first replacement gives "long@K", 7 bytes with the terminator, and stays in the buffer.
  // The second would need 9 of the 8 bytes, so it is not made and the call returns false.
  EXPECT_STREQ(small, "long@K");

  SubstString undef{"@K", {sv_undef, {}}, "%d"};
  char u[8] = "@K";
  EXPECT_EXIT(apply_string_macro_expansion(&undef, u, sizeof(u)), ::testing::ExitedWithCode(4),
              "reached invalid code");
  // A value of any length expands when the buffer holds it.
  SubstString huge{"@K", {sv_string, {}}, "%300s"};
  huge.value.assign.string = "x";
  char wide[400] = "<@K>";
  EXPECT_TRUE(apply_string_macro_expansion(&huge, wide, sizeof(wide)));
  EXPECT_EQ(std::string(wide), "<" + std::string(299, ' ') + "x>");
  // The exit above took place in a child process, so u still holds "@K". The 300 characters do not
  // fit in its 8 bytes.
  EXPECT_FALSE(apply_string_macro_expansion(&huge, u, sizeof(u)));
}

TEST(UtilsIo, PathParts) {
  char buf[64];
  EXPECT_STREQ(Utils_StripPath("a/b/c.smv"), "c.smv");
  EXPECT_STREQ(Utils_StripPath("c.smv"), "c.smv");
  // Only the last extension goes, and only the file name is searched for it: the dot in "dir.d"
  // does not matter.
  Utils_StripPathNoExtension("dir/name.tar.gz", buf);
  EXPECT_STREQ(buf, "name.tar");
  Utils_StripPathNoExtension("dir.d/name", buf);
  EXPECT_STREQ(buf, "name");
  Utils_StripPathNoFilenameNoExtension("/a/b/m4", buf);
  EXPECT_STREQ(buf, "/a/b");
  // The result has no trailing slash, so a file in the root directory and one without any
  // directory both give an empty string.
  Utils_StripPathNoFilenameNoExtension("/m4", buf);
  EXPECT_STREQ(buf, "");
  Utils_StripPathNoFilenameNoExtension("m4", buf);
  EXPECT_STREQ(buf, "");
}

class UtilsFiles : public ::testing::Test {
protected:
  void SetUp() override {
    char tmpl[] = "/tmp/utils_testXXXXXX";
    // mkdtemp fills in the template in place, so dir can be copied from it only afterwards.
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    dir = tmpl;
  }
  void TearDown() override { std::system(("rm -rf " + dir).c_str()); }
  std::string dir;
};

// The name handed out must stay taken: its file exists until the caller
// removes it, so no other process can create it in between.
TEST_F(UtilsFiles, TemporaryNamesStayTaken) {
  // One directory is given with a trailing slash and one without; either is accepted, and the
  // prefix check on a shows that no second slash is added.
  char* a = Utils_get_temp_filename_in_dir((dir + "/").c_str(), "TesselXXXXXX");
  char* b = Utils_get_temp_filename_in_dir(dir.c_str(), "TesselXXXXXX");
  ASSERT_NE(a, nullptr);
  ASSERT_NE(b, nullptr);
  EXPECT_STRNE(a, b);
  EXPECT_EQ(std::string(a).rfind(dir + "/Tessel", 0), 0u) << a;
  EXPECT_TRUE(Utils_file_exists(a));
  EXPECT_TRUE(Utils_file_exists(b));
  // The caller has two duties for each name: to remove the file and to free the string.
  std::remove(a);
  std::remove(b);
  std::free(a);
  std::free(b);
}

TEST_F(UtilsFiles, TemporaryNameInAMissingDirectoryFallsBackToTheCurrentOne) {
  char cwd[4096];
  ASSERT_NE(getcwd(cwd, sizeof(cwd)), nullptr);
  // The fallback creates its file in the current directory, so the test moves into its own
  // temporary one first. The working directory belongs to the whole process and is restored at the
  // end for the tests that follow.
  ASSERT_EQ(chdir(dir.c_str()), 0);
  char* name = Utils_get_temp_filename_in_dir("/nonexistent/dir", "TesselXXXXXX");
  ASSERT_NE(name, nullptr);
  EXPECT_EQ(std::string(name).rfind("Tessel", 0), 0u);
  EXPECT_TRUE(Utils_file_exists(name));
  std::remove(name);
  std::free(name);
  ASSERT_EQ(chdir(cwd), 0);
}

TEST_F(UtilsFiles, ExistenceSearchAndCopy) {
  std::string f = dir + "/prog";
  // Asking whether the file can be written creates it, and the checks below depend on that. The
  // new file has no execute permission until chmod grants it.
  ASSERT_TRUE(Utils_file_can_be_written(f.c_str())); // creates it
  EXPECT_TRUE(Utils_file_exists(f.c_str()));
  EXPECT_FALSE(Utils_exe_file_exists(f.c_str()));
  chmod(f.c_str(), 0755);
  EXPECT_TRUE(Utils_exe_file_exists(f.c_str()));
  // The paths differ as text but lead to the same file, so comparing the strings would not be
  // enough.
  EXPECT_TRUE(Utils_files_are_the_same(f.c_str(), (dir + "/./prog").c_str()));
  EXPECT_FALSE(Utils_files_are_the_same(f.c_str(), "/nonexistent"));
  EXPECT_TRUE(Utils_file_exists_in_directory("prog", dir.c_str()));
  EXPECT_FALSE(Utils_file_exists_in_directory("pro", dir.c_str()));
  std::string paths = "/nonexistent;" + dir + ":/tmp";
  // Each character of the last argument is a separator, so ";" and ":" can be mixed in one list.
  // The search leaves the list itself unchanged.
  EXPECT_TRUE(Utils_file_exists_in_paths("prog", paths.c_str(), ":;"));
  EXPECT_EQ(paths, "/nonexistent;" + dir + ":/tmp");
  EXPECT_FALSE(Utils_file_exists_in_paths("prog", "/nonexistent", ":;"));

  std::string text(3000, 'x');
  FILE* src = fmemopen(text.data(), text.size(), "r");
  char* out = nullptr;
  std::size_t len = 0;
  FILE* dst = open_memstream(&out, &len);
  EXPECT_TRUE(Utils_fcopy(src, dst));
  // Utils_fcopy leaves both streams open. Closing dst is what makes out and len final, so it comes
  // before the comparison.
  std::fclose(src);
  std::fclose(dst);
  EXPECT_EQ(std::string(out, len), text);
  std::free(out);
}

} // namespace
