// The solver's streams over C files and over several sources: output in
// blocks of 1024 characters, input through the descriptor or fgetc, reads
// interrupted by a signal, read errors, and the order of a multi-source text.
#include "qrx/env/Streams.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <fcntl.h>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace qrx_test {
namespace {

// Every byte value, twice, so that a byte taken for end-of-file shows.
std::string all_bytes(std::size_t n) {
  // Byte i is i modulo 256, so 1024 bytes hold each value four times. The value 0xff matters most:
  // as a signed char it is -1, the same as EOF, unless the buffer converts it to unsigned first.
  std::string s;
  for (std::size_t i = 0; i < n; ++i)
    s.push_back(static_cast<char>(i % 256));
  return s;
}

std::string read_all(std::istream& in) {
  // These iterators read the stream's buffer directly: they skip no white space and leave the
  // stream's state flags alone.
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

long file_size(FILE* f) {
  struct stat st;
  // The size counts only what has reached the descriptor. Text still held in the stream's buffer
  // or in that of the FILE does not show, which lets the tests see when a write happens.
  EXPECT_EQ(fstat(fileno(f), &st), 0);
  return static_cast<long>(st.st_size);
}

// The expected sizes follow the pending text: 1024 characters write nothing, one more pushes out
// 1024, x and yz make 1027 at the flush, and the four of tail make 1031 at destruction.
TEST(FileOstream, WritesOnlyFullBlocksUntilFlushedOrDestroyed) {
  FILE* f = std::tmpfile();
  ASSERT_NE(f, nullptr);
  {
    qrx::file_ostream out(f);
    const std::string text = all_bytes(1024);
    out << text;
    EXPECT_EQ(file_size(f), 0) << "1024 characters fill the buffer without writing";
    out << 'x';
    EXPECT_EQ(file_size(f), 1024) << "the 1025th character writes the full buffer";
    out << "yz";
    EXPECT_EQ(file_size(f), 1024);
    out.flush();
    EXPECT_EQ(file_size(f), 1027);
    EXPECT_TRUE(out.good());
    out << "tail";
    EXPECT_EQ(file_size(f), 1027);
  }
  EXPECT_EQ(file_size(f), 1031) << "destruction writes what is pending";
  // The stream does not close the FILE it was given, so the test can still read it back and closes
  // it itself.
  std::rewind(f);
  std::string back(1031, '\0');
  ASSERT_EQ(std::fread(back.data(), 1, back.size(), f), back.size());
  EXPECT_EQ(back, all_bytes(1024) + "xyztail");
  std::fclose(f);
}

TEST(FileOstream, AFileThatCannotTakeTheTextFailsTheStream) {
  FILE* f = std::fopen("/dev/full", "w");
  if (f == nullptr) GTEST_SKIP() << "no /dev/full";
  qrx::file_ostream out(f);
  // Thirteen characters fit in the buffer, so the stream still looks good; the device refuses the
  // bytes only when the flush writes them.
  out << "(assert true)";
  EXPECT_TRUE(out.good());
  out.flush();
  EXPECT_TRUE(out.bad()) << "a lost write is reported, not taken for success";
  std::fclose(f);
}

TEST(FileIstream, ReadsEveryByteThroughTheDescriptorOrFgetc) {
  const std::string text = all_bytes(3000) + "\xff";
  FILE* disk = std::tmpfile();
  ASSERT_NE(disk, nullptr);
  ASSERT_EQ(std::fwrite(text.data(), 1, text.size(), disk), text.size());
  // The bytes must leave the buffer of the FILE before the descriptor is moved back to the start,
  // because the stream may read through the descriptor.
  std::fflush(disk);
  ASSERT_EQ(lseek(fileno(disk), 0, SEEK_SET), 0);
  std::string memory_text = text;
  FILE* memory = fmemopen(memory_text.data(), memory_text.size(), "r");
  ASSERT_NE(memory, nullptr);
  ASSERT_EQ(fileno(memory), -1) << "fmemopen gives a FILE without descriptor";

  for (FILE* f : {disk, memory}) {
    qrx::file_istream in(f);
    EXPECT_EQ(read_all(in), text);
    // read_all has not touched the flags, so it is this get that meets the end and sets eof.
    EXPECT_EQ(in.get(), EOF);
    EXPECT_TRUE(in.eof());
    EXPECT_FALSE(in.bad());
  }
  std::fclose(disk);
  std::fclose(memory);
}

// The handler runs on the reader's thread while the test's thread polls the count, hence an
// atomic.
std::atomic<int> interruptions{0};
void count_interruption(int) {
  ++interruptions;
}

// The system call the thread is blocked in, or -1 while it runs.
long blocked_in(pid_t tid) {
  // The first field of this Linux file is the number of the system call, or the word running. A
  // file that cannot be read, as for a finished thread, also gives -1.
  std::ifstream f("/proc/self/task/" + std::to_string(tid) + "/syscall");
  std::string first;
  if (!(f >> first) || first == "running") return -1;
  return std::stol(first);
}

// Waits until the thread is blocked in read or has finished.
bool wait_for_read(pid_t tid, const std::atomic<bool>& done) {
  // Gives up after ten thousand sleeps of a millisecond, at least ten seconds, so that a stuck
  // reader is reported.
  for (int i = 0; i < 10000; ++i) {
    if (done || blocked_in(tid) == SYS_read) return !done;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  ADD_FAILURE() << "the reader neither blocked nor finished";
  return false;
}

TEST(FileIstream, AReadInterruptedBySignalLosesNothing) {
  struct sigaction handler = {}, previous = {};
  handler.sa_handler = count_interruption;
  handler.sa_flags = 0; // no SA_RESTART: the blocked read fails with EINTR
  sigemptyset(&handler.sa_mask);
  ASSERT_EQ(sigaction(SIGUSR1, &handler, &previous), 0);
  interruptions = 0;

  int fds[2];
  ASSERT_EQ(pipe(fds), 0);
  FILE* r = fdopen(fds[0], "r");
  ASSERT_NE(r, nullptr);
  std::atomic<pid_t> tid{0};
  std::atomic<bool> done{false};
  std::string got;
  std::thread reader([&] {
    tid = static_cast<pid_t>(syscall(SYS_gettid));
    qrx::file_istream in(r);
    got = read_all(in);
    done = true;
  });
  // No thread has the id 0, so it marks that the reader has not yet stored its own.
  while (tid == 0)
    std::this_thread::yield();

  ASSERT_EQ(write(fds[1], "(assert a)", 10), 10);
  // The reader has taken the first text and waits for more: interrupt it.
  if (wait_for_read(tid, done)) {
    // The signal is aimed at the reader's thread. Sent to the whole process, it could be handled
    // by another thread and leave the read undisturbed.
    pthread_kill(reader.native_handle(), SIGUSR1);
    while (interruptions == 0)
      std::this_thread::yield();
    // The second text is held back until the reader is blocked in read again or has finished. A
    // reader that took the interruption for the end would finish with the first text only.
    wait_for_read(tid, done);
  }
  EXPECT_EQ(write(fds[1], "(assert b)", 10), 10);
  // Closing the write end is what gives the reader its end of file; without it the join would wait
  // forever.
  close(fds[1]);
  reader.join();
  std::fclose(r);
  sigaction(SIGUSR1, &previous, nullptr);

  EXPECT_EQ(interruptions, 1);
  EXPECT_EQ(got, "(assert a)(assert b)");
}

TEST(FileIstream, OtherReadErrorsAreReportedNotTakenForTheEnd) {
  char name[] = "/tmp/wardex-streams-XXXXXX";
  const int fd = mkstemp(name);
  ASSERT_GE(fd, 0);
  close(fd);
  struct Case {
    const char* what;
    FILE* file;
  };
  // Both files open without error and fail only at the read: the first descriptor does not allow
  // reading, and a directory cannot be read as bytes.
  const std::vector<Case> cases = {
      {"a file opened for writing only", std::fopen(name, "w")},
      {"a directory", std::fopen("/", "r")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_NE(c.file, nullptr);
    {
      qrx::file_istream in(c.file);
      std::string word;
      // Formatted input catches what its buffer throws, sets badbit, and passes the exception on
      // only if the stream's exception mask includes badbit. Both the catch and the check of bad
      // below rely on that.
      try {
        in >> word;
        ADD_FAILURE() << "the read error was taken for the end of the text";
      } catch (const qrx::file_inbuf::error& e) {
        EXPECT_EQ(std::string(e.what()).rfind("read error: ", 0), 0u) << e.what();
      }
      EXPECT_TRUE(in.bad());
    }
    {
      qrx::file_istream in(c.file);
      std::istringstream head("(check-sat"), tail(")");
      qrx::multi_istream all;
      all.add(head);
      all.add(in);
      all.add(tail);
      std::string text;
      // No source holds a line break, so getline has to read past the head into the failing file.
      EXPECT_THROW(std::getline(all, text), qrx::file_inbuf::error)
          << "a source's error reaches the multi-source reader";
    }
    std::fclose(c.file);
  }
  unlink(name);
}

TEST(MultiIstream, ReadsItsSourcesInOrderAsOneText) {
  // Covers no source at all, empty sources at the start, middle and end, a 0xff byte inside a
  // source, and sources longer than a block.
  const std::vector<std::vector<std::string>> cases = {
      {},
      {""},
      {"", "", ""},
      {"(.internal-parse-terms (", "(and a b) c", "))"},
      {"", "x", "", "", "y\xffz", ""},
      {all_bytes(2500), "|", all_bytes(700)},
  };
  for (const auto& parts : cases) {
    std::vector<std::istringstream> sources;
    sources.reserve(parts.size());
    std::string expected;
    for (const std::string& p : parts) {
      sources.emplace_back(p);
      expected += p;
    }
    qrx::multi_istream all;
    for (std::istringstream& s : sources)
      all.add(s);
    EXPECT_EQ(read_all(all), expected) << "with " << parts.size() << " sources";
    // With eofbit set, get would return EOF without asking the buffer, so the flags are cleared to
    // make it ask again.
    all.clear();
    EXPECT_EQ(all.get(), EOF) << "the end holds for later requests too";
  }
}

TEST(MultiIstream, FramesAFileAndKeepsTheLastCharacterForPutback) {
  std::string body = "(= x y)";
  FILE* memory = fmemopen(body.data(), body.size(), "r");
  ASSERT_NE(memory, nullptr);
  qrx::file_istream file(memory);
  std::istringstream head("(("), tail("))");
  qrx::multi_istream all;
  all.add(head);
  all.add(file);
  all.add(tail);
  // Asked of the buffer itself, a refused putback sets no flag; unget on the stream would set
  // badbit and spoil the reads that follow.
  EXPECT_EQ(all.rdbuf()->sungetc(), EOF) << "nothing to put back before the first character";
  EXPECT_EQ(all.get(), '(');
  EXPECT_EQ(all.get(), '(');
  EXPECT_EQ(all.get(), '(') << "the file follows the head";
  // Puts back the first character of the file, so the rest is the whole body (= x y) followed by
  // the two closing brackets of the tail.
  ASSERT_TRUE(all.unget());
  EXPECT_EQ(read_all(all), "(= x y)))");
  std::fclose(memory);
}

} // namespace
} // namespace qrx_test
