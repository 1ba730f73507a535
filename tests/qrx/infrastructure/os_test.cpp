// Tests of the operating-system services: a child process over pipes
// (statuses, exec failure, a child that stops reading), temporary files,
// terminal detection and the version text.
#include "qrx/infrastructure/Exception.h"
#include "qrx/infrastructure/FileBuf.h"
#include "qrx/infrastructure/os.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <gmp.h>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace {

using qrx::os::SubprocessCommunicateFunc;
using qrx::os::SubprocessOpts;

// Writes a text to the child and reads back its standard output.
struct Echo : SubprocessCommunicateFunc {
  std::string input, output;
  // The descriptors as handed over, kept for the tests to inspect; -1 stands for a stream that was
  // not piped.
  int fds[3] = {0, 0, 0};
  int status = 0;
  bool close_on_exec = true; // every descriptor handed over is close-on-exec
  // The order matters: the whole input is written and its pipe closed before anything is read. A
  // child such as cat only finishes at end of input, so reading first would block for good. The
  // input must be short enough for the pipes, since nobody drains the output meanwhile.
  int operator()(int in, int out, int err) override {
    fds[0] = in, fds[1] = out, fds[2] = err;
    for (int fd : fds)
      if (fd >= 0 && (fcntl(fd, F_GETFD) & FD_CLOEXEC) == 0) close_on_exec = false;
    if (in >= 0) {
      EXPECT_EQ(write(in, input.data(), input.size()), static_cast<ssize_t>(input.size()));
      close(in);
    }
    if (out >= 0) {
      char buf[256];
      ssize_t n;
      // Runs until read returns 0, when the child's end is closed, or a negative error.
      while ((n = read(out, buf, sizeof buf)) > 0)
        output.append(buf, static_cast<size_t>(n));
      close(out);
    }
    if (err >= 0) close(err);
    return status;
  }
};

TEST(Subprocess, TalksToCatOverPipes) {
  Echo echo;
  echo.input = "hello, child\n";
  // The first option is a bit mask: 1 asks for the input pipe and 2 for the output pipe, so 3
  // gives both and leaves the error descriptor at -1.
  EXPECT_EQ(qrx::os::subprocess_popen({"/bin/cat"}, echo, SubprocessOpts{3, nullptr, false}), 0);
  EXPECT_EQ(echo.output, "hello, child\n");
  EXPECT_TRUE(echo.close_on_exec);
  EXPECT_GE(echo.fds[0], 0);
  EXPECT_EQ(echo.fds[2], -1);
}

TEST(Subprocess, Statuses) {
  Echo none;
  EXPECT_EQ(qrx::os::subprocess_popen({"/bin/sh", "-c", "exit 5"}, none, {0, nullptr, false}), 5);
  EXPECT_EQ(none.fds[0], -1);
  EXPECT_EQ(none.fds[1], -1);
  Echo three;
  three.status = 3;
  // A non-zero result of the callback takes precedence over the child's exit status: 3 is
  // returned, not 5.
  EXPECT_EQ(qrx::os::subprocess_popen({"/bin/sh", "-c", "exit 5"}, three, {0, nullptr, false}), 3);
  Echo killed;
  // A child ended by a signal has no exit status of its own, and the call then yields 0.
  EXPECT_EQ(qrx::os::subprocess_popen({"/bin/sh", "-c", "kill -9 $$"}, killed, {0, nullptr, false}),
            0);
  Echo missing;
  // A program that cannot be executed shows up as status 127, the value shells use for a command
  // not found, and not as an exception.
  EXPECT_EQ(qrx::os::subprocess_popen({"/nonexistent/program"}, missing, {3, nullptr, false}), 127);
}

TEST(Subprocess, SearchesThePathOfTheGivenEnvironment) {
  Echo echo;
  char path[] = "PATH=/bin:/usr/bin";
  char marker[] = "QRX_MARK=seen";
  char* env[] = {path, marker, nullptr};
  // "sh" contains no slash, so it has to be found through a PATH, here the one in env. The echoed
  // marker shows that the child really runs with this environment.
  EXPECT_EQ(qrx::os::subprocess_popen({"sh", "-c", "echo $QRX_MARK"}, echo, {2, env, true}), 0);
  EXPECT_EQ(echo.output, "seen\n");
}

TEST(Subprocess, AChildThatStopsReadingDoesNotKillTheCaller) {
  struct Flood : SubprocessCommunicateFunc {
    int failed_errno = 0;
    int operator()(int in, int, int) override {
      // 64 blocks of 64 KiB make 4 MiB, far more than a pipe normally holds, so the writes cannot
      // all succeed against a child that exits without reading. The failure must arrive as EPIPE;
      // an unhandled SIGPIPE would end the test process instead.
      const std::string block(65536, 'x');
      for (int i = 0; i < 64; ++i) {
        if (write(in, block.data(), block.size()) < 0) {
          // Saved straight away, because the close below may change errno.
          failed_errno = errno;
          break;
        }
      }
      close(in);
      return 0;
    }
  } flood;
  EXPECT_EQ(qrx::os::subprocess_popen({"/bin/true"}, flood, {1, nullptr, false}), 0);
  EXPECT_EQ(flood.failed_errno, EPIPE);
}

TEST(OsFiles, TemporaryFilesAndDeletion) {
  // The files already exist when their names are returned, which is what the stat call relies on:
  // empty, and readable and writable by the owner alone.
  const std::string a = qrx::os::temp_file_name(), b = qrx::os::temp_file_name();
  EXPECT_EQ(a.size(), 27u);
  EXPECT_NE(a, b);
  struct stat st {};
  ASSERT_EQ(stat(a.c_str(), &st), 0);
  EXPECT_EQ(st.st_size, 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  EXPECT_EQ(qrx::os::delete_file(a), 0);
  EXPECT_EQ(qrx::os::delete_file(b), 0);
  try {
    // The file is gone by now, so a second deletion has to throw; reaching ADD_FAILURE means that
    // it did not.
    qrx::os::delete_file(a);
    ADD_FAILURE();
  } catch (const qrx::Exception& e) {
    EXPECT_EQ(e.get_message(), "impossible to delete file '" + a + "'");
  }
}

TEST(OsQueries, TerminalsMemoryAndTime) {
  std::ostringstream text;
  EXPECT_FALSE(qrx::is_terminal(text));
  // Counts on standard output being redirected while the tests run.
  EXPECT_FALSE(qrx::is_terminal(std::cout));
  FILE* f = std::tmpfile();
  qrx::file_outbuf buf(f);
  std::ostream out(&buf);
  EXPECT_FALSE(qrx::is_terminal(out));
  out << "written" << std::flush;
  // The flush pushes the text through the buffer into the FILE, so its position equals the seven
  // characters of "written".
  EXPECT_EQ(std::ftell(f), 7);
  std::fclose(f);
  EXPECT_GT(qrx::get_mem_used_bytes(), 0u);
  EXPECT_GE(qrx::get_mem_allocated_bytes(), qrx::get_mem_used_bytes() / 2);
  EXPECT_GT(qrx::get_total_system_memory_bytes(), qrx::get_mem_used_bytes());
  EXPECT_GE(qrx::get_cpu_time_sec(), 0.0);
  // One day after the epoch, not zero: in time zones behind UTC, time 0 still falls in 1969.
  // tm_year counts from 1900, hence 70.
  const long epoch_day = 86400;
  EXPECT_EQ(qrx::get_local_time(&epoch_day).tm_year, 70);
}

TEST(Identity, NameAndVersion) {
  EXPECT_EQ(qrx::program_name(), "Quorix5");
  const std::string v = qrx::program_version();
  // rfind with position 0 can match only at the start, which makes this a prefix test.
  EXPECT_EQ(v.rfind("Quorix5 version ", 0), 0u) << v;
  // Built from the macros of the GMP header this test is compiled with, so the expected text
  // follows the installed library.
  const std::string gmp = std::string(", gmp ") + std::to_string(__GNU_MP_VERSION) + "." +
                          std::to_string(__GNU_MP_VERSION_MINOR) + "." +
                          std::to_string(__GNU_MP_VERSION_PATCHLEVEL) + ", ";
  EXPECT_NE(v.find(gmp), std::string::npos) << v;
  EXPECT_EQ(v.substr(v.size() - 9), ", 64-bit)");
  EXPECT_FALSE(qrx::program_authors().empty());
  EXPECT_FALSE(qrx::program_license().empty());
}

} // namespace
