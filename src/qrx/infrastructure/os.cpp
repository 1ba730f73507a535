// Processes over pipes, temporary files, CPU time, memory, local time,
// terminal tests and the solver's identity texts, over POSIX and Linux's
// /proc. The child side of subprocess_popen only calls async-signal-safe
// functions between fork and exec.
#include "qrx/infrastructure/os.h"

#include "qrx/infrastructure/Exception.h"
#include "qrx/infrastructure/FileBuf.h"

#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <gmp.h>
#include <istream>
#include <ostream>
#include <sstream>
#include <sys/resource.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#ifndef QRX_REVISION
#define QRX_REVISION "000000000000"
#endif

extern char** environ;

namespace qrx {

namespace os {

namespace {

// Ignores SIGPIPE in the caller while it lives (a dead child then makes a
// write fail with EPIPE); the child gets the caller's old disposition back.
class SigpipeGuard {
public:
  SigpipeGuard() {
    struct sigaction ignore {};
    ignore.sa_handler = SIG_IGN;
    sigemptyset(&ignore.sa_mask);
    sigaction(SIGPIPE, &ignore, &old_);
  }
  ~SigpipeGuard() { sigaction(SIGPIPE, &old_, nullptr); }
  void restore_in_child() const { sigaction(SIGPIPE, &old_, nullptr); }

private:
  struct sigaction old_ {}; // the caller's disposition
};

} // namespace

int subprocess_popen(const char* path, char* const* argv, SubprocessCommunicateFunc& comm,
                     SubprocessOpts opts) {
  int fds[3][2] = {{-1, -1}, {-1, -1}, {-1, -1}}; // stdin, stdout, stderr pipes
  auto close_all = [&] {
    for (auto& p : fds)
      for (int& fd : p)
        if (fd >= 0) {
          close(fd);
          fd = -1;
        }
  };
  for (int i = 0; i < 3; ++i) {
    if ((opts.flags & (1 << i)) != 0 && pipe2(fds[i], O_CLOEXEC) != 0) {
      close_all();
      return -1;
    }
  }
  SigpipeGuard guard;
  const pid_t pid = fork();
  if (pid < 0) {
    close_all();
    return -1;
  }
  if (pid == 0) {
    guard.restore_in_child();
    // Pipe ends are close-on-exec; dup2 gives the child's copies without it.
    if (fds[0][0] >= 0 && dup2(fds[0][0], 0) < 0) _exit(127);
    if (fds[1][1] >= 0 && dup2(fds[1][1], 1) < 0) _exit(127);
    if (fds[2][1] >= 0 && dup2(fds[2][1], 2) < 0) _exit(127);
    if (opts.env == nullptr) {
      if (opts.use_path)
        execvp(path, argv);
      else
        execv(path, argv);
    } else if (opts.use_path) {
      environ = const_cast<char**>(opts.env);
      execvp(path, argv);
    } else {
      execve(path, argv, opts.env);
    }
    _exit(127);
  }
  int in = -1, out = -1, err = -1;
  if (fds[0][0] >= 0) {
    close(fds[0][0]);
    in = fds[0][1];
  }
  if (fds[1][0] >= 0) {
    close(fds[1][1]);
    out = fds[1][0];
  }
  if (fds[2][0] >= 0) {
    close(fds[2][1]);
    err = fds[2][0];
  }
  const int status = comm(in, out, err);
  int wstatus = 0;
  while (waitpid(pid, &wstatus, 0) < 0 && errno == EINTR) {
  }
  if (status != 0) return status;
  return WIFEXITED(wstatus) ? WEXITSTATUS(wstatus) : 0;
}

int subprocess_popen(const std::vector<std::string>& args, SubprocessCommunicateFunc& comm,
                     SubprocessOpts opts) {
  std::vector<char*> argv;
  for (const std::string& a : args)
    argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  return subprocess_popen(argv[0], argv.data(), comm, opts);
}

FILE* open_fd(int fd, const char* mode) {
  return fdopen(fd, mode);
}

int get_fd(FILE* f) {
  return fileno(f);
}

int close_fd(int fd) {
  return close(fd);
}

std::string temp_file_name() {
  std::uint64_t state = static_cast<std::uint64_t>(time(nullptr)) & 0xFFFFFFFFu;
  std::string name;
  for (int i = 0; i < 20; ++i) {
    state = state * 25214903917ULL + 11;
    const auto r = static_cast<std::uint32_t>(state >> 16);
    name.push_back(static_cast<char>('a' + r % 25));
  }
  name += ".XXXXXX";
  const int fd = mkostemp(name.data(), O_CLOEXEC);
  if (fd < 0) throw Exception("impossible to create temporary file name");
  close(fd);
  return name;
}

int delete_file(const std::string& path) {
  if (unlink(path.c_str()) != 0) throw Exception("impossible to delete file '") << path << "'";
  return 0;
}

} // namespace os

double get_cpu_time_sec() {
  // The process's processor clock counts user and system time together, at
  // a finer grain and for less than the resource usage report (the timers
  // of the provers read it around every query).
  struct timespec t {};
  if (clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t) == 0)
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) / 1e9;
  struct rusage u {};
  getrusage(RUSAGE_SELF, &u);
  auto sec = [](const timeval& v) {
    return static_cast<double>(v.tv_sec) + static_cast<double>(v.tv_usec) / 1000000.0;
  };
  return sec(u.ru_utime) + sec(u.ru_stime);
}

std::uint64_t get_mem_used_bytes() {
  FILE* f = std::fopen("/proc/self/statm", "re");
  if (f == nullptr) return 0;
  unsigned long size = 0, resident = 0;
  const int n = std::fscanf(f, "%lu %lu", &size, &resident);
  std::fclose(f);
  if (n != 2) return 0;
  const long page = sysconf(_SC_PAGESIZE);
  return page > 0 ? static_cast<std::uint64_t>(resident) * static_cast<std::uint64_t>(page) : 0;
}

std::uint64_t get_mem_allocated_bytes() {
  struct rusage u {};
  if (getrusage(RUSAGE_SELF, &u) != 0) return 0;
  return static_cast<std::uint64_t>(u.ru_maxrss) * 1024; // kilobytes on Linux
}

std::uint64_t get_total_system_memory_bytes() {
  const long pages = sysconf(_SC_PHYS_PAGES), page = sysconf(_SC_PAGESIZE);
  if (pages <= 0 || page <= 0) return 0;
  return static_cast<std::uint64_t>(pages) * static_cast<std::uint64_t>(page);
}

struct tm get_local_time(const long* when) {
  struct tm result {};
  const time_t t = static_cast<time_t>(*when);
  if (localtime_r(&t, &result) == nullptr) result = tm{};
  return result;
}

bool is_terminal(const std::istream& in) {
  const auto* buf = dynamic_cast<const file_inbuf*>(in.rdbuf());
  if (buf == nullptr || buf->file() == nullptr) return false;
  const int fd = fileno(buf->file());
  return fd >= 0 && isatty(fd) == 1;
}

bool is_terminal(const std::ostream& out) {
  const auto* buf = dynamic_cast<const file_outbuf*>(out.rdbuf());
  if (buf == nullptr || buf->file() == nullptr) return false;
  const int fd = fileno(buf->file());
  return fd >= 0 && isatty(fd) == 1;
}

std::string program_name() {
  return "Quorix5";
}

std::string program_version() {
  std::ostringstream s;
  s << program_name() << " version " << QRX_REVISION << " (" << __DATE__ << " " << __TIME__
    << ", gmp " << __GNU_MP_VERSION << "." << __GNU_MP_VERSION_MINOR << "."
    << __GNU_MP_VERSION_PATCHLEVEL << ", ";
#if defined(__clang__)
  s << "clang " << __clang_major__ << "." << __clang_minor__;
#elif defined(__GNUC__)
  s << "gcc " << __GNUC__ << "." << __GNUC_MINOR__;
#else
  s << "unknown compiler";
#endif
  s << ", 64-bit)";
  return s.str();
}

std::string program_authors() {
  return "the Quorix developers, the Wardex project";
}

std::string program_license() {
  return "Copyright (c) the Wardex project. All rights reserved.\n"
         "Quorix is part of Wardex and may be used, copied and modified only\n"
         "under the terms of the licence that comes with Wardex.\n";
}

} // namespace qrx
