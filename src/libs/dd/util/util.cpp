// Allocation with an out-of-memory hook, text copies, CPU time, tilde
// expansion and file search (see util.h).
#include "libs/dd/util/util.h"

#include <cstring>
#include <ctime>
#include <pwd.h>
#include <string>
#include <sys/resource.h>
#include <unistd.h>

// Allocation calls the hook below on failure and then still returns null, so a hook that returns
// leaves the caller to handle it. The text and path functions build on this: their results come
// from MMalloc through util_strsav, belong to the caller and are released with FREE. File search
// expands tildes first, then tests each candidate with access().
void (*MMoutOfMemory)(std::size_t size) = nullptr;

void* MMalloc(std::size_t size) {
  // malloc(0) may return null, which would look like a failure and call the hook; asking for one
  // byte keeps null for real failures.
  if (size == 0) size = 1;
  void* p = std::malloc(size);
  if (p == nullptr && MMoutOfMemory != nullptr) MMoutOfMemory(size);
  return p;
}

void* MMrealloc(void* obj, std::size_t size) {
  if (size == 0) size = 1;
  // When realloc fails, the block at obj stays allocated with its contents, and the caller still
  // owns it.
  void* p = std::realloc(obj, size);
  if (p == nullptr && MMoutOfMemory != nullptr) MMoutOfMemory(size);
  return p;
}

char* util_strsav(const char* s) {
  if (s == nullptr) return nullptr;
  std::size_t n = std::strlen(s) + 1;
  char* r = static_cast<char*>(MMalloc(n));
  if (r != nullptr) std::memcpy(r, s, n);
  return r;
}

long util_cpu_time() {
  struct rusage ru;
  if (getrusage(RUSAGE_SELF, &ru) != 0) return 0;
  // Counts user time only, not system time: 2 s and 345678 us give 2345.
  return static_cast<long>(ru.ru_utime.tv_sec) * 1000 + ru.ru_utime.tv_usec / 1000;
}

void util_print_cpu_stats(FILE* fp) {
  struct rusage ru;
  if (getrusage(RUSAGE_SELF, &ru) != 0) std::memset(&ru, 0, sizeof ru);
  char host[256] = "unknown";
  if (gethostname(host, sizeof host) != 0) std::strcpy(host, "unknown");
  // gethostname may leave a truncated name without a terminator.
  host[sizeof host - 1] = '\0';
  struct rlimit data;
  long limit = -1;
  // The limit stays -1 when there is none or it can't be read; both print as unlimited.
  if (getrlimit(RLIMIT_DATA, &data) == 0 && data.rlim_cur != RLIM_INFINITY)
    limit = static_cast<long>(data.rlim_cur / 1024);
  const auto seconds = [](const timeval& t) {
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_usec) / 1e6;
  };
  std::fprintf(fp, "Runtime Statistics\n");
  std::fprintf(fp, "------------------\n");
  std::fprintf(fp, "Machine name: %s\n", host);
  std::fprintf(fp, "User time   %6.1f seconds\n", seconds(ru.ru_utime));
  std::fprintf(fp, "System time %6.1f seconds\n\n", seconds(ru.ru_stime));
  std::fprintf(fp, "Maximum resident size            = %5ldK\n", ru.ru_maxrss);
  if (limit < 0) {
    std::fprintf(fp, "Virtual memory limit             = unlimited\n\n");
  } else {
    std::fprintf(fp, "Virtual memory limit             = %5ldK\n\n", limit);
  }
  std::fprintf(fp, "Major page faults = %ld\n", ru.ru_majflt);
  std::fprintf(fp, "Minor page faults = %ld\n", ru.ru_minflt);
  std::fprintf(fp, "Swaps = %ld\n", ru.ru_nswap);
  std::fprintf(fp, "Input blocks = %ld\n", ru.ru_inblock);
  std::fprintf(fp, "Output blocks = %ld\n", ru.ru_oublock);
  std::fprintf(fp, "Context switch (voluntary) = %ld\n", ru.ru_nvcsw);
  std::fprintf(fp, "Context switch (involuntary) = %ld\n", ru.ru_nivcsw);
}

namespace {

std::string tilde_expand(const std::string& name) {
  if (name.empty() || name[0] != '~') return name;
  std::size_t slash = name.find('/');
  // For "~ann/x" the slash is at 4, so user is "ann" and rest "/x"; for "~/x" user is empty and
  // HOME is tried before the password entry.
  std::string user = name.substr(1, slash == std::string::npos ? std::string::npos : slash - 1);
  std::string rest = slash == std::string::npos ? std::string() : name.substr(slash);
  const char* home = nullptr;
  if (user.empty()) {
    home = std::getenv("HOME");
    if (home == nullptr) {
      struct passwd* pw = getpwuid(getuid());
      if (pw != nullptr) home = pw->pw_dir;
    }
  } else {
    struct passwd* pw = getpwnam(user.c_str());
    if (pw != nullptr) home = pw->pw_dir;
  }
  if (home == nullptr) return name;
  return std::string(home) + rest;
}

bool accessible(const std::string& name, const char* mode) {
  int how = F_OK;
  // Letters add up, so "rw" needs both rights; other characters are ignored, and a null or empty
  // mode tests existence only.
  for (const char* m = mode; m != nullptr && *m != '\0'; ++m) {
    if (*m == 'r')
      how |= R_OK;
    else if (*m == 'w')
      how |= W_OK;
    else if (*m == 'x')
      how |= X_OK;
  }
  return access(name.c_str(), how) == 0;
}

} // namespace

char* util_tilde_expand(const char* fname) {
  if (fname == nullptr) return nullptr;
  return util_strsav(tilde_expand(fname).c_str());
}

char* util_file_search(const char* file, const char* path, const char* mode) {
  if (file == nullptr) return nullptr;
  std::string f(file);
  if (f.empty()) return nullptr;
  if (f[0] == '/' || f[0] == '~' || path == nullptr) {
    std::string name = tilde_expand(f);
    return accessible(name, mode) ? util_strsav(name.c_str()) : nullptr;
  }
  std::string p(path);
  std::size_t start = 0;
  while (true) {
    std::size_t colon = p.find(':', start);
    std::string dir =
        p.substr(start, colon == std::string::npos ? std::string::npos : colon - start);
    // With file "f", the path "/a::~/b" tries "/a/f", then "f", then "b/f" under the home
    // directory.
    std::string name = (dir.empty() || dir == ".") ? f : tilde_expand(dir) + "/" + f;
    if (accessible(name, mode)) return util_strsav(name.c_str());
    // Tested after the candidate, so the last entry is tried too; an empty path counts as one
    // empty entry.
    if (colon == std::string::npos) break;
    start = colon + 1;
  }
  return nullptr;
}
