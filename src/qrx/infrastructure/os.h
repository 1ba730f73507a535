// The solver's thin layer over the operating system and the texts by which
// it names itself.
//
//   struct Talk : qrx::os::SubprocessCommunicateFunc {
//     int operator()(int in, int out, int err) override { ...; return 0; }
//   } talk;
//   int status = qrx::os::subprocess_popen({"/bin/cat"}, talk, {3, nullptr, false});
//
// subprocess_popen runs a program with pipes to its standard streams and
// hands their parent ends to a callback, which owns and closes them; it
// returns the callback's status if not 0, else the child's exit code (0 when
// killed by a signal; 127 when the program could not be started), or -1 when
// a pipe or the fork failed (the callback is then not called). Pipes are
// close-on-exec, and a child that stops reading does not kill the caller
// with SIGPIPE: writes to it fail with EPIPE instead.
#pragma once

#include <cstdint>
#include <cstdio>
#include <ctime>
#include <iosfwd>
#include <string>
#include <vector>

namespace qrx {

namespace os {

struct SubprocessOpts {
  int flags;        // 1: pipe to stdin; 2: pipe from stdout; 4: pipe from stderr
  char* const* env; // the child's environment (NULL-terminated), or null to inherit
  bool use_path;    // look the program up along PATH (of env when given)
};

class SubprocessCommunicateFunc {
public:
  virtual ~SubprocessCommunicateFunc() = default;
  // Talks to the child over the parent ends of its pipes (-1 for a stream
  // without a pipe) and closes them; answers 0 for success.
  virtual int operator()(int in, int out, int err) = 0;
};

int subprocess_popen(const char* path, char* const* argv, SubprocessCommunicateFunc& comm,
                     SubprocessOpts opts);
// args[0] is the program; args must not be empty.
int subprocess_popen(const std::vector<std::string>& args, SubprocessCommunicateFunc& comm,
                     SubprocessOpts opts);

// A C stream over a descriptor (null on failure), its descriptor, and
// closing a descriptor (0, or -1 on failure).
FILE* open_fd(int fd, const char* mode);
int get_fd(FILE* f);
int close_fd(int fd);

// Creates an empty file (mode 0600) with a new 27-character name in the
// current directory and returns the name; throws qrx::Exception
// "impossible to create temporary file name" on failure.
std::string temp_file_name();
// Removes a file and returns 0; throws qrx::Exception
// "impossible to delete file '<path>'" on failure.
int delete_file(const std::string& path);

} // namespace os

// CPU time of the process (user + system), in seconds.
double get_cpu_time_sec();
// Current and peak resident memory of the process, physical memory of the
// machine, in bytes; 0 when the system cannot tell.
std::uint64_t get_mem_used_bytes();
std::uint64_t get_mem_allocated_bytes();
std::uint64_t get_total_system_memory_bytes();
// Broken-down local time of *when (seconds since the epoch); all fields 0
// if the conversion fails.
struct tm get_local_time(const long* when);

// True only for a stream over one of the solver's buffers (file_inbuf,
// file_outbuf) whose C stream is a terminal; the standard library's own
// streams, string and file streams are never terminals here.
bool is_terminal(const std::istream& in);
bool is_terminal(const std::ostream& out);

// "Quorix5".
std::string program_name();
// "Quorix5 version <revision> (<date> <time>, gmp <x.y.z>, <compiler>, 64-bit)".
std::string program_version();
std::string program_authors();
std::string program_license();

} // namespace qrx
