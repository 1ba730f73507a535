// Whether running out of memory ends the running command or the process.
// The out-of-memory handler that init_memory (ErrorMgr.h) installs for the
// allocator hook and GMP's allocation functions prints the three
// out-of-memory lines straight on stderr, then, while an
// OutOfMemoryEndsCommand lives, throws std::bad_alloc (the command
// dispatcher holds one per command and reports it), else ends the process
// with status 1 (no recovery point honoured).
#pragma once

class OutOfMemoryEndsCommand {
public:
  OutOfMemoryEndsCommand();
  ~OutOfMemoryEndsCommand();
  OutOfMemoryEndsCommand(const OutOfMemoryEndsCommand&) = delete;
  OutOfMemoryEndsCommand& operator=(const OutOfMemoryEndsCommand&) = delete;
};
