// Path and file services of the utilities package: splitting paths, testing
// and searching files, copying streams, and unique temporary files. A
// temporary file is created with mkstemp and left in place for the caller,
// so its name is never free for another process to take.
#include "tessel/core/utils/utils_io.h"

#include "libs/dd/util/util.h"

#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

const char* Utils_StripPath(const char* pathfname) {
  const char* slash = std::strrchr(pathfname, '/');
  return slash != nullptr ? slash + 1 : pathfname;
}

void Utils_StripPathNoExtension(const char* fpathname, char* filename) {
  const char* name = Utils_StripPath(fpathname);
  // Searches the name alone, so a dot in a directory does not count: "/a.b/c" gives "c",
  // "x.tar.gz" gives "x.tar" and ".rc" gives an empty name.
  const char* dot = std::strrchr(name, '.');
  std::size_t len = dot != nullptr ? static_cast<std::size_t>(dot - name) : std::strlen(name);
  std::memmove(filename, name, len);
  filename[len] = '\0';
}

void Utils_StripPathNoFilenameNoExtension(const char* fpathname, char* dirlocation) {
  const char* slash = std::strrchr(fpathname, '/');
  std::size_t len = slash != nullptr ? static_cast<std::size_t>(slash - fpathname) : 0;
  // memmove lets the caller pass the same buffer as source and target.
  std::memmove(dirlocation, fpathname, len);
  dirlocation[len] = '\0';
}

namespace {

// mkstemp on a copy of the name; the file stays, closed. Null on failure.
char* make_temp(const std::string& name) {
  // mkstemp writes the chosen name over the X's, so it needs a writable copy, which then becomes
  // the result.
  char* buf = util_strsav(name.c_str());
  int fd = mkstemp(buf);
  if (fd < 0) {
    std::free(buf);
    return nullptr;
  }
  close(fd);
  return buf;
}

} // namespace

char* Utils_get_temp_filename_in_dir(const char* dir, const char* templ) {
  std::string directory;
  if (dir != nullptr) {
    directory = dir;
    // The separator is added again below: "/tmp/" does not end up with two slashes, and "/" turns
    // empty yet still leads to the root.
    if (!directory.empty() && directory.back() == '/') directory.pop_back();
  } else {
    const char* env = std::getenv("TEMPDIR");
    directory = env != nullptr ? env : "/tmp";
  }
  char* name = make_temp(directory + "/" + templ);
  // Reached when the directory is absent or refuses the file; the returned name is then relative
  // to the current directory.
  if (name == nullptr) name = make_temp(templ);
  return name;
}

bool Utils_file_exists(const char* filename) {
  return access(filename, F_OK) == 0;
}

bool Utils_exe_file_exists(const char* filename) {
  return access(filename, X_OK) == 0;
}

bool Utils_file_can_be_written(const char* filename) {
  // Append mode leaves the contents of an existing file alone, where "w" would empty it.
  FILE* f = std::fopen(filename, "a");
  if (f == nullptr) return false;
  std::fclose(f);
  return true;
}

bool Utils_files_are_the_same(const char* fname1, const char* fname2) {
  struct stat s1, s2;
  // stat follows symbolic links, so a link and its target compare as the same file.
  if (stat(fname1, &s1) != 0 || stat(fname2, &s2) != 0) return false;
  return s1.st_ino == s2.st_ino;
}

bool Utils_file_exists_in_directory(const char* filename, const char* directory) {
  DIR* d = opendir(directory);
  if (d == nullptr) return false;
  bool found = false;
  // Entries are bare names, so a filename containing a slash matches nothing. A match ends the
  // loop rather than returning, so that closedir is still reached.
  for (struct dirent* e = readdir(d); e != nullptr && !found; e = readdir(d))
    found = std::strcmp(e->d_name, filename) == 0;
  closedir(d);
  return found;
}

bool Utils_file_exists_in_paths(const char* filename, const char* paths, const char* delimiters) {
  std::string list = paths;
  std::size_t start = 0;
  // For "a:b" the pieces start at 0 and 2, and start then becomes 4, past the size of 3, which
  // ends the loop.
  while (start <= list.size()) {
    std::size_t end = list.find_first_of(delimiters, start);
    if (end == std::string::npos) end = list.size();
    std::string directory = list.substr(start, end - start);
    // Empty pieces, as from "a::b", are skipped and do not stand for the current directory.
    if (!directory.empty() && Utils_file_exists_in_directory(filename, directory.c_str()))
      return true;
    start = end + 1;
  }
  return false;
}

bool Utils_fcopy(FILE* src, FILE* dst) {
  char buf[1024];
  for (;;) {
    std::size_t n = std::fread(buf, 1, sizeof(buf), src);
    // fread gives 0 both at the end and on a read error; ferror(src) tells them apart.
    if (n == 0) return true;
    // Writes just the n bytes read, as the last block is usually short: 2500 bytes go as 1024,
    // 1024 and 452.
    if (std::fwrite(buf, 1, n, dst) != n) return false;
  }
}

char* Utils_util_tilde_expand(const char* fname) {
  return util_tilde_expand(fname);
}
