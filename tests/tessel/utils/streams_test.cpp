// Output streams, the stream manager and the node-aware printers: indentation
// of the format's own lines, the conversion rules (argument sizes, rejected
// conversions), "%N", buffer cutting and FILE ownership.
#include "streams_fixture.h"

#include "tessel/core/utils/OStream.h"
#include "tessel/core/utils/StreamMgr.h"
#include "tessel/core/utils/UtilsIO.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <unistd.h>
#include <vector>

namespace {

using test_streams::PrinterEnv;
using test_streams::Sink;

// The formats of one case go to the same stream, so whether it stands at the start of a line
// carries over from one print to the next. One level is two blanks wide: indent 2 expects four.
struct IndentCase {
  int indent;
  std::vector<const char*> prints; // formats printed one after the other
  const char* expected;
};

// In the first case "a\nb" puts four blanks before a and before b and ends mid-line, so "c\n"
// simply continues it as "bc". The indentation is written when text or a newline follows, not when
// a line ends; otherwise the outputs would finish with stray blanks.
TEST(OStreamTest, IndentsEachLineOfTheFormat) {
  const IndentCase cases[] = {
      {2, {"a\nb", "c\n"}, "    a\n    bc\n"}, // no indent mid-line
      {1, {"\n\n"}, "  \n  \n"},               // empty lines are indented too
      {3, {"", "", "x"}, "      x"},           // empty formats write nothing
      {0, {"a\n", "b\n"}, "a\nb\n"},
      {-1, {"a\n"}, "a\n"}, // negative levels write nothing
  };
  for (const auto& c : cases) {
    Sink sink;
    OStream_ptr s = OStream_create(sink.file);
    OStream_set_indent_size(s, c.indent);
    for (const char* f : c.prints)
      OStream_printf(s, f, 0);
    // The sink is unbuffered, so the text can be compared while the stream is still open.
    EXPECT_EQ(sink.text, c.expected) << "indent " << c.indent;
    OStream_destroy(s);
    // OStream_destroy has closed the FILE, and the count of 1 also keeps the Sink's destructor
    // from closing it again.
    EXPECT_EQ(sink.closes, 1);
  }
}

TEST(OStreamTest, ArgumentTextIsNeverIndented) {
  Sink sink;
  OStream_ptr s = OStream_create(sink.file);
  OStream_inc_indent_size(s);
  // The newline inside the argument leaves y in column zero, while the newline after ">" belongs
  // to the format and makes the next line start with blanks.
  OStream_printf(s, "<%s>\n%d%%\n", "x\ny", 7);
  EXPECT_EQ(sink.text, "  <x\ny>\n  7%\n");
  OStream_destroy(s);
}

TEST(OStreamTest, WithoutSplitNewlineIndentsOncePerPrint) {
  Sink sink;
  OStream_ptr s = OStream_create(sink.file);
  OStream_set_split_newline(s, false);
  OStream_set_indent_size(s, 1);
  // Even without splitting, the stream remembers how the last print ended: "a\nb" ends mid-line,
  // so c gets no blanks, and "c\n" ends a line, so d does. The e stays bare because its newline
  // lies inside one format.
  OStream_printf(s, "a\nb");   // at line start: one indentation
  OStream_printf(s, "c\n");    // not at line start
  OStream_printf(s, "d\ne\n"); // at line start again
  EXPECT_EQ(sink.text, "  a\nbc\n  d\ne\n");
  OStream_destroy(s);
}

TEST(OStreamTest, TakesArgumentsOfTheSizeTheConversionNames) {
  Sink sink;
  OStream_ptr s = OStream_create(sink.file);
  // The low 32 bits of 2^40 are all zero, so reading any of these arguments as a 32-bit int would
  // show up as a wrong number.
  const std::int64_t big = INT64_C(1) << 40;
  // Arguments for %hd and %hhd arrive as int and are narrowed when printed: 70000 - 65536 = 4464
  // and 300 - 256 = 44.
  OStream_printf(s, "%ld %lld %zu|%hd %hhd %c|%5.2f %Lg|%-4s|%x\n", static_cast<long>(big),
                 static_cast<long long>(-big), static_cast<std::size_t>(big), 70000, 300, 'q',
                 3.14159, static_cast<long double>(0.5), "ab", 255u);
  EXPECT_EQ(sink.text, "1099511627776 -1099511627776 1099511627776|4464 44 q| 3.14 0.5|ab  |ff\n");
  OStream_destroy(s);
}

TEST(OStreamTest, PrintsNodesThroughThePrinter) {
  PrinterEnv pe;
  Sink sink;
  OStream_ptr s = OStream_create(sink.file);
  OStream_inc_indent_size(s);
  // Text printed by way of "%N" counts as argument text: the newline within the second atom brings
  // no indentation, whereas the one in the format does.
  OStream_nprintf(s, pe.printer, "%N = %d;\n%N\n", pe.atom("x"), 3, pe.atom("a\nb"));
  EXPECT_EQ(sink.text, "  x = 3;\n  a\nb\n");
  OStream_destroy(s);
}

TEST(OStreamTest, FileOwnership) {
  // Both sinks are buffered, so text stays empty until something flushes the FILE. That is what
  // lets the checks below tell a flush from a mere write.
  Sink a(true), b(true);
  OStream_ptr s = OStream_create(a.file);
  OStream_printf(s, "one");
  OStream_set_stream(s, a.file); // the same FILE: neither flushed nor closed
  EXPECT_EQ(a.text, "");
  EXPECT_EQ(a.closes, 0);
  OStream_set_stream(s, b.file); // replaced: flushed and closed
  EXPECT_EQ(a.text, "one");
  EXPECT_EQ(a.closes, 1);

  OStream_printf(s, "two");
  // The FILE goes back to the caller with "two" still in its buffer. Attaching it again below
  // loses nothing, so b ends up with "two" and not "lost".
  EXPECT_EQ(OStream_reset_stream(s), b.file); // detached, not flushed
  OStream_printf(s, "lost");                  // no FILE: nothing happens
  EXPECT_EQ(OStream_flush(s), 0);
  OStream_set_stream(s, b.file);
  // The copy writes to the same FILE as s. Only one of the two may close it, hence
  // OStream_destroy_safe for s and the closing OStream_destroy for c, which must come last.
  OStream_ptr c = OStream_copy(s);
  OStream_destroy_safe(s); // flushes, never closes
  EXPECT_EQ(b.text, "two");
  EXPECT_EQ(b.closes, 0);
  OStream_printf(c, "three");
  OStream_destroy(c);
  EXPECT_EQ(b.text, "twothree");
  EXPECT_EQ(b.closes, 1);

  OStream_ptr out = OStream_create(stdout);
  OStream_destroy(out); // never closes stdout
  EXPECT_NE(std::fputs("", stdout), EOF);
}

TEST(OStreamTest, CreateFileTruncatesOrAppends) {
  char path[] = "/tmp/ostream_testXXXXXX";
  // mkstemp replaces the X characters in place, so path has to be a writable array. Only the name
  // is needed, and the descriptor is closed at once.
  const int fd = mkstemp(path);
  ASSERT_GE(fd, 0);
  close(fd);
  // The file holds "0", then "01", then "011", and the last round truncates it to "0" again. Each
  // stream is destroyed before the next opens the file, so its text has been written out by then.
  for (int append : {0, 1, 1, 0}) {
    OStream_ptr s = OStream_create_file(path, append);
    OStream_printf(s, "%d", append);
    OStream_destroy(s);
  }
  FILE* f = std::fopen(path, "r");
  char buf[16] = {};
  ASSERT_NE(std::fgets(buf, sizeof(buf), f), nullptr);
  std::fclose(f);
  std::remove(path);
  EXPECT_STREQ(buf, "0");
}

// The list includes forms that printf itself accepts, such as "%lf" and "%*d", and ends with "%5",
// which has no conversion letter at all.
TEST(OStreamDeathTest, UnsupportedConversionsStop) {
  const char* formats[] = {"%lf", "%*d", "%n", "%jd", "%Ld", "%ls", "%hc", "%5"};
  for (const char* f : formats) {
    Sink sink;
    OStream_ptr s = OStream_create(sink.file);
    // The exit happens in a child process. The parent's stream is untouched by it and still has to
    // be destroyed here.
    EXPECT_EXIT(OStream_printf(s, f, 1, 2), testing::ExitedWithCode(4), "reached invalid code")
        << f;
    OStream_destroy(s);
  }
}

TEST(OStreamDeathTest, NodeWithoutPrinterStops) {
  Sink sink;
  OStream_ptr s = OStream_create(sink.file);
  EXPECT_EXIT(OStream_nprintf(s, nullptr, "%N", nullptr), testing::ExitedWithCode(4),
              "reached invalid code");
  OStream_destroy(s);
}

TEST(OStreamDeathTest, UnopenableFileStops) {
  EXPECT_EXIT(OStream_create_file("/nonexistent-dir/x", 0), testing::ExitedWithCode(4),
              "OStream_create_file: reached invalid code");
}

TEST(UtilsIOTest, SnprintfCutsAndCountsTheFullText) {
  PrinterEnv pe;
  char buf[16];
  // As with snprintf, the result is the length of the whole text and the size includes the
  // terminator: size 5 keeps "abcd" and returns 7.
  EXPECT_EQ(UtilsIO_node_snprintf(nullptr, buf, 5, "abcdefg"), 7);
  EXPECT_STREQ(buf, "abcd");
  EXPECT_EQ(UtilsIO_node_snprintf(nullptr, buf, sizeof(buf), "1%%2"), 4); // kept doubled
  EXPECT_STREQ(buf, "1%%2");
  // The limit covers node text and plain text together: "<node>tail" has 10 characters, of which
  // size 6 keeps five.
  EXPECT_EQ(UtilsIO_node_snprintf(pe.printer, buf, 6, "<%N>%s", pe.atom("node"), "tail"), 10);
  EXPECT_STREQ(buf, "<node");
  EXPECT_EQ(UtilsIO_node_snprintf(nullptr, buf, 4, "%d", 123456), 6);
  EXPECT_STREQ(buf, "123");
  // The marker shows that with size 0 not even a terminator is stored.
  buf[0] = 'z';
  EXPECT_EQ(UtilsIO_node_snprintf(nullptr, buf, 0, "abc"), 3); // size 0: nothing stored
  EXPECT_EQ(buf[0], 'z');
}

TEST(UtilsIOTest, FprintfCountsWhatItWrites) {
  PrinterEnv pe;
  Sink sink;
  // Here "%%" comes out as a single percent sign, unlike in UtilsIO_node_snprintf, so the count is
  // 2 + 1 + 3 = 6.
  EXPECT_EQ(UtilsIO_node_fprintf(pe.printer, sink.file, "%N%%%03d", pe.atom("ab"), 7), 6);
  EXPECT_EQ(sink.text, "ab%007");
}

// The length runs from the percent sign through the conversion letter, and text after it is
// ignored: "%-08.3lx rest" gives 8.
TEST(UtilsIOTest, ParamLenTable) {
  struct Case {
    const char* spec;
    int len;
    UtilsIOParamClass cls;
    UtilsIOParamSize size;
  } cases[] = {
      {"%d", 2, UTILSIO_PARAM_INT, UTILSIO_SIZE_NONE},
      {"%-08.3lx rest", 8, UTILSIO_PARAM_INT, UTILSIO_SIZE_L},
      {"%lld", 4, UTILSIO_PARAM_INT, UTILSIO_SIZE_LL},
      {"%llld", 5, UTILSIO_PARAM_INT, UTILSIO_SIZE_L}, // l after ll is l again
      {"%hhu", 4, UTILSIO_PARAM_INT, UTILSIO_SIZE_HH},
      {"%hhhu", 5, UTILSIO_PARAM_INT, UTILSIO_SIZE_H},
      {"%zu", 3, UTILSIO_PARAM_INT, UTILSIO_SIZE_Z},
      {"%c", 2, UTILSIO_PARAM_CHAR, UTILSIO_SIZE_NONE},
      {"%10s", 4, UTILSIO_PARAM_STRING, UTILSIO_SIZE_NONE},
      {"%p", 2, UTILSIO_PARAM_PTR, UTILSIO_SIZE_NONE},
      {"%Lg", 3, UTILSIO_PARAM_FLOAT, UTILSIO_SIZE_BIG_L},
      {"%E", 2, UTILSIO_PARAM_FLOAT, UTILSIO_SIZE_NONE},
  };
  for (const auto& c : cases) {
    UtilsIOParamClass cls;
    UtilsIOParamSize size;
    EXPECT_EQ(UtilsIO_get_param_len(c.spec, &cls, &size), c.len) << c.spec;
    EXPECT_EQ(cls, c.cls) << c.spec;
    EXPECT_EQ(size, c.size) << c.spec;
  }
}

TEST(StreamMgrTest, IndentationAndRedirection) {
  StreamMgr_ptr sm = StreamMgr_create();
  EXPECT_EQ(StreamMgr_get_error_stream(sm), stderr);
  EXPECT_EQ(StreamMgr_get_output_stream(sm), stdout);
  EXPECT_EQ(StreamMgr_get_input_stream(sm), stdin);

  Sink out, err;
  StreamMgr_set_output_stream(sm, out.file);
  StreamMgr_set_error_stream(sm, err.file);
  StreamMgr_inc_indent_size(sm);
  StreamMgr_inc_indent_size(sm);
  // The two increments raised both streams to level 2. This lowers the error stream alone to 1, so
  // its line gets two blanks and the output line four.
  OStream_dec_indent_size(StreamMgr_get_error_ostream(sm));
  EXPECT_EQ(StreamMgr_get_indent_size(sm), 2); // the output stream's level
  StreamMgr_print_output(sm, "o\n");
  StreamMgr_print_error(sm, "e\n");
  EXPECT_EQ(out.text, "    o\n");
  EXPECT_EQ(err.text, "  e\n");

  StreamMgr_reset_indent_size(sm);
  // Detaching hands the FILEs back before the manager is destroyed, which leaves closing them to
  // the sinks.
  EXPECT_EQ(StreamMgr_reset_output_stream(sm), out.file);
  EXPECT_EQ(StreamMgr_reset_error_stream(sm), err.file);
  StreamMgr_destroy(sm); // detached FILEs stay open; stdin stays open
  EXPECT_EQ(out.closes, 0);
  EXPECT_EQ(err.closes, 0);
  EXPECT_NE(fileno(stdin), -1);
}

TEST(StreamMgrTest, OwnsItsInputUnlessStdin) {
  Sink in;
  StreamMgr_ptr sm = StreamMgr_create();
  StreamMgr_set_input_stream(sm, in.file);
  // The manager closes the FILE here, so the Sink's destructor finds a count of 1 and leaves it
  // alone.
  StreamMgr_destroy(sm);
  EXPECT_EQ(in.closes, 1);
}

} // namespace
