// Runs an outside program for tests (oracles such as berkeley-abc) straight
// from an argument vector, without a shell, and captures what it prints.
//
//   std::string abc = test_support::find_program({"berkeley-abc", "abc"});
//   test_support::RunResult r = test_support::run_program({abc, "-c", "read f.aig"});
#pragma once

#include <cstdlib>
#include <initializer_list>
#include <string>
#include <vector>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace test_support {

// The first of the names found as an executable on PATH (its full path), or "".
inline std::string find_program(std::initializer_list<const char*> names) {
  const char* path = std::getenv("PATH");
  if (!path) return "";
  for (const char* name : names) {
    std::string dirs = path;
    for (size_t start = 0; start <= dirs.size();) {
      size_t end = dirs.find(':', start);
      if (end == std::string::npos) end = dirs.size();
      const std::string candidate =
          (end > start ? dirs.substr(start, end - start) : std::string(".")) + "/" + name;
      if (access(candidate.c_str(), X_OK) == 0) return candidate;
      start = end + 1;
    }
  }
  return "";
}

struct RunResult {
  int status = -1;    // exit status, or -1 when it did not exit normally
  std::string output; // standard output and standard error, interleaved
};

// With usage, the finished child's resource usage goes there too.
inline RunResult run_program(const std::vector<std::string>& argv, rusage* usage = nullptr) {
  RunResult result;
  int fds[2];
  if (argv.empty() || pipe(fds) != 0) return result;
  const pid_t pid = fork();
  if (pid < 0) {
    close(fds[0]);
    close(fds[1]);
    return result;
  }
  if (pid == 0) {
    dup2(fds[1], 1);
    dup2(fds[1], 2);
    close(fds[0]);
    close(fds[1]);
    const int devnull = open("/dev/null", O_RDONLY);
    if (devnull >= 0) dup2(devnull, 0);
    std::vector<char*> args;
    for (const std::string& a : argv)
      args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    execv(args[0], args.data());
    _exit(127);
  }
  close(fds[1]);
  char buf[4096];
  for (ssize_t n; (n = read(fds[0], buf, sizeof buf)) != 0;) {
    if (n < 0) break;
    result.output.append(buf, size_t(n));
  }
  close(fds[0]);
  int status = 0;
  rusage ru{};
  if (wait4(pid, &status, 0, &ru) == pid && WIFEXITED(status)) result.status = WEXITSTATUS(status);
  if (usage != nullptr) *usage = ru;
  return result;
}

// A fresh directory under /tmp for files handed to outside programs,
// removed with its contents at the end of the scope; path() is empty when
// it could not be made.
class TempDir {
public:
  TempDir() {
    char tmpl[] = "/tmp/wardex-test-XXXXXX";
    const char* d = mkdtemp(tmpl);
    path_ = d ? d : "";
  }
  ~TempDir() {
    if (!path_.empty()) run_program({"/bin/rm", "-rf", path_});
  }
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  const std::string& path() const { return path_; }

private:
  std::string path_;
};

} // namespace test_support
