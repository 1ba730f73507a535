// General utilities shared by the decision-diagram engine and its clients:
// the allocator with its out-of-memory hook, text copies, process CPU time,
// tilde expansion and file search along a path.
//
//   char* s = util_strsav("text");   // a malloc'ed copy, released with FREE
//   long t0 = util_cpu_time();        // milliseconds of CPU time used so far
//
// Allocation: MMalloc/MMrealloc return null when memory cannot be had, after
// calling the hook MMoutOfMemory (when one is installed) with the requested
// size. A client that installs a hook which does not return (the framework's
// ends the process) never sees null. The library itself never exits.
#pragma once

#include <cstddef>
#include <cstdio>
#include <cstdlib>

// Called with the requested size when an allocation fails; null: no hook.
extern void (*MMoutOfMemory)(std::size_t size);

void* MMalloc(std::size_t size);
void* MMrealloc(void* obj, std::size_t size);

#define ALLOC(type, num) (static_cast<type*>(MMalloc(sizeof(type) * static_cast<std::size_t>(num))))
#define REALLOC(type, obj, num)                                                                    \
  (static_cast<type*>(MMrealloc((obj), sizeof(type) * static_cast<std::size_t>(num))))
#define FREE(obj) ((obj) ? (std::free(obj), (obj) = 0) : 0)

// A malloc'ed copy of the text (null for a null text).
char* util_strsav(const char* s);

// CPU time used by the process so far, in milliseconds.
long util_cpu_time();
// The process's resource usage (machine name, user and system time, memory,
// page faults, blocks and context switches), one figure a line.
void util_print_cpu_stats(FILE* fp);

// A malloc'ed copy of the path with a leading "~" or "~user" replaced by the
// home directory (of the current user from HOME, or of the named user).
// Paths that do not start with a tilde, or name an unknown user, are copied.
char* util_tilde_expand(const char* fname);

// Searches the file along the colon-separated path (an empty entry or "."
// meaning the current directory; tildes are expanded) and returns a
// malloc'ed name of the first candidate accessible in the given mode ("r",
// "w" or "x"), or null. A name that starts with "/" or "~" is not searched
// along the path: it is checked as it stands.
char* util_file_search(const char* file, const char* path, const char* mode);
