// The error manager (see ErrorMgr.h): recovery points as a counted stack
// unwound by ErrorMgr_unwind, the exit path, located errors with the
// "in definition of" trail, internal errors, warning tags, the interrupt poll
// point and the out-of-memory handler. Deferred failures (FAILURE nodes) are
// in ErrorMgr_failure.cpp and the message catalogue in ErrorMgr_catalogue.cpp;
// both share the helpers of ErrorMgrPrivate.h.
#include "tessel/core/utils/ErrorMgr.h"
#include "tessel/core/utils/OutOfMemory.h"

#include "libs/dd/util/util.h"
#include "tessel/core/utils/ErrorMgrPrivate.h"
#include "tessel/core/utils/Logger.h"
#include "tessel/core/utils/OptsHandler.h"
#include "tessel/core/utils/StreamMgr.h"
#include "tessel/core/utils/TesselCoreIdentity.h"
#include "tessel/core/utils/TesselEnv.h"
#include "tessel/core/utils/TesselEnvServices.h"
#include "tessel/core/utils/UStringMgr.h"
#include "tessel/core/utils/parser_lineno.h"

#include <atomic>
#include <gmp.h>
#include <new>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>

namespace {

// Requests recorded by the signal handlers, taken at the poll points.
std::atomic<int> interrupt_requested{0};
std::atomic<int> flush_requested{0};
static_assert(std::atomic<int>::is_always_lock_free, "signal flags must be lock-free");

// The commands running that end by std::bad_alloc when memory runs out.
int recoverable_depth = 0;

// The allocators' hook: the lines go straight to stderr (nothing else may be
// allocated), then the running command ends by std::bad_alloc, or, with no
// command running, the process with status 1.
void out_of_memory_handler(std::size_t size) {
  std::fputs("\n##################################################\n", stderr);
  std::fprintf(stderr, "### Out of memory allocating %lu bytes\n",
               static_cast<unsigned long>(size));
  std::fputs("##################################################\n", stderr);
  std::fflush(stderr);
  if (recoverable_depth > 0) throw std::bad_alloc();
  std::exit(1);
}

// GMP's allocation functions: a refused block goes to the hook (GMP's own
// ones abort the process). The blocks are the C library's, as GMP's
// defaults make them, so blocks made before these were installed are freed
// alike.
void* gmp_allocate(std::size_t size) {
  void* p = std::malloc(size);
  if (p == nullptr) out_of_memory_handler(size);
  return p;
}

void* gmp_reallocate(void* block, std::size_t /*old_size*/, std::size_t new_size) {
  void* p = std::realloc(block, new_size);
  if (p == nullptr) out_of_memory_handler(new_size);
  return p;
}

void gmp_free(void* block, std::size_t /*size*/) {
  std::free(block);
}

// A plain printf format straight to the error stream's FILE (no indentation);
// nothing when the stream has no FILE.
void error_file_vprintf(ErrorMgr_ptr self, const char* fmt, va_list args) {
  FILE* err = StreamMgr_get_error_stream(self->streams);
  if (err != nullptr) std::vfprintf(err, fmt, args);
}

} // namespace

ErrorMgr::ErrorMgr(TesselEnv_ptr env)
    : EnvObject(env), options(TesselEnv_options(env)), streams(TesselEnv_streams(env)),
      strings(TesselEnv_strings(env)) {}

void ErrorMgr::finalize(void*) {
  delete this;
}

void Error_init(TesselEnv_ptr env) {
  TesselEnv_set_value(env, ENV_ERROR_MANAGER, ErrorMgr_create(env));
}

void Error_quit(TesselEnv_ptr env) {
  ErrorMgr_destroy(ERROR_MGR(TesselEnv_remove_value(env, ENV_ERROR_MANAGER)));
}

ErrorMgr_ptr ErrorMgr_create(TesselEnv_ptr env) {
  return new ErrorMgr(env);
}

void ErrorMgr_destroy(ErrorMgr_ptr self) {
  Object_destroy(OBJECT(self), nullptr);
}

StreamMgr_ptr ErrorMgr_get_stream_manager(const ErrorMgr* self) {
  return self->streams;
}

UStringMgr_ptr ErrorMgr_get_string_manager(const ErrorMgr* self) {
  return self->strings;
}

OptsHandler_ptr ErrorMgr_get_options_handler(const ErrorMgr* self) {
  return self->options;
}

node_ptr ErrorMgr_get_the_node(const ErrorMgr* self) {
  return self->the_node;
}

void ErrorMgr_set_the_node(ErrorMgr_ptr self, node_ptr node) {
  self->the_node = node;
}

// ---- Recovery points -------------------------------------------------------

int ErrorMgr_new_long_jmp(ErrorMgr_ptr self) {
  if (self->recovery_count >= ERRORMGR_MAX_RECOVERY_POINTS) {
    ErrorMgr_internal_error(self, "ErrorMgr: more than %d recovery points armed\n",
                            ERRORMGR_MAX_RECOVERY_POINTS);
  }
  self->io_atoms_at_point.resize(self->recovery_count);
  self->io_atoms_at_point.push_back(self->io_atoms.size());
  return self->recovery_count++;
}

void ErrorMgr_cancel_long_jmp(ErrorMgr_ptr self) {
  if (self->recovery_count > 0) --self->recovery_count;
}

void ErrorMgr_long_jmp(ErrorMgr_ptr self) {
  if (self->recovery_count <= 0) return;
  --self->recovery_count;
  throw ErrorMgr_unwind{self->recovery_count};
}

bool ErrorMgr_long_jmp_armed(const ErrorMgr* self) {
  return self->recovery_count > 0;
}

void ErrorMgr_io_atom_unwind_to(ErrorMgr_ptr self, int point) {
  if (point < 0 || static_cast<std::size_t>(point) >= self->io_atoms_at_point.size()) return;
  const std::size_t depth = self->io_atoms_at_point[static_cast<std::size_t>(point)];
  if (self->io_atoms.size() > depth) self->io_atoms.resize(depth);
}

void ErrorMgr_reset_long_jmp(ErrorMgr_ptr self) {
  self->recovery_count = 0;
}

void ErrorMgr_release_long_jmp(ErrorMgr_ptr self, int point) {
  if (point < 0) point = 0;
  if (self->recovery_count > point) self->recovery_count = point;
}

// ---- Interrupts --------------------------------------------------------------

void ErrorMgr_interrupt_handler(int) {
  interrupt_requested.store(1, std::memory_order_relaxed);
}

void ErrorMgr_flush_handler(int) {
  flush_requested.store(1, std::memory_order_relaxed);
}

bool ErrorMgr_interrupt_pending() {
  return interrupt_requested.load(std::memory_order_relaxed) != 0;
}

void ErrorMgr_clear_interrupt() {
  interrupt_requested.store(0, std::memory_order_relaxed);
}

void ErrorMgr_set_interrupt_action(ErrorMgr_ptr self, ErrorMgr_interrupt_action action) {
  self->interrupt_action = action;
}

void ErrorMgr_poll(ErrorMgr_ptr self) {
  if (flush_requested.exchange(0, std::memory_order_relaxed) != 0) {
    StreamMgr_flush_streams(self->streams);
    Logger_ptr logger = TesselEnv_logger(self->environment);
    if (logger != nullptr) OStream_flush(Logger_get_ostream(logger));
  }
  // Without a recovery point the request stays pending, so that the next
  // poll under a point (a node allocation, a solver's check) delivers it.
  if (self->recovery_count <= 0) return;
  if (interrupt_requested.exchange(0, std::memory_order_relaxed) == 0) return;
  if (self->interrupt_action != nullptr) self->interrupt_action(self->environment);
  ErrorMgr_long_jmp(self);
}

// ---- Exit and reports ------------------------------------------------------

void ErrorMgr_tessel_exit(ErrorMgr_ptr self, int status) {
  ErrorMgr_long_jmp(self); // returns only when no point is armed
  if (OptsHandler_get_int_option_value(self->options, OPT_VERBOSE_LEVEL) > 0) {
    StreamMgr_print_error(self->streams, "%s: exit(%d)\n",
                          OptsHandler_get_string_option_value(self->options, OPT_PROGRAM_NAME),
                          status);
  }
  StreamMgr_flush_streams(self->streams);
  std::exit(status);
}

void ErrorMgr_start_parsing_err(ErrorMgr_ptr self) {
  StreamMgr_flush_streams(self->streams);
  StreamMgr_print_error(self->streams, "\n");
  const char* input = tessel_yylineno == PARSER_COMMAND_LINE
                          ? "<command-line>"
                          : OptsHandler_get_string_option_value(self->options, OPT_INPUT_FILE);
  StreamMgr_print_error(self->streams, "file %s: ", input != nullptr ? input : "stdin");
  if (tessel_yylineno > 0) StreamMgr_print_error(self->streams, "line %d: ", tessel_yylineno);
}

void ErrorMgr_finish_parsing_err(ErrorMgr_ptr self) {
  StreamMgr_print_error(self->streams, "\n");
  ErrorMgr_print_io_atom_stack(self);
  ErrorMgr_tessel_exit(self, 1);
}

void error_start_located(ErrorMgr_ptr self, const char* fmt, va_list args) {
  ErrorMgr_start_parsing_err(self);
  error_file_vprintf(self, fmt, args);
}

void ErrorMgr_rpterr(ErrorMgr_ptr self, const char* fmt, ...) {
  if (*fmt != '\0') {
    va_list args;
    va_start(args, fmt);
    error_start_located(self, fmt, args);
    va_end(args);
  }
  ErrorMgr_finish_parsing_err(self);
}

void ErrorMgr_error_msg(ErrorMgr_ptr self, const char* fmt, ...) {
  if (*fmt == '\0') return;
  va_list args;
  va_start(args, fmt);
  error_file_vprintf(self, fmt, args);
  va_end(args);
}

void ErrorMgr_warning_msg(ErrorMgr_ptr self, const char* fmt, ...) {
  StreamMgr_print_error(self->streams, "\n\n*** Warning *** \n");
  va_list args;
  va_start(args, fmt);
  error_file_vprintf(self, fmt, args);
  va_end(args);
  StreamMgr_print_error(self->streams, "\n*** Warning *** \n\n");
}

void ErrorMgr_internal_error(ErrorMgr_ptr self, const char* fmt, ...) {
  StreamMgr_flush_streams(self->streams);
  FILE* err = StreamMgr_get_error_stream(self->streams);
  if (err != nullptr) {
    std::fputs("\n\n*** internal error *** \n", err);
    va_list args;
    va_start(args, fmt);
    std::vfprintf(err, fmt, args);
    va_end(args);
    const char* report = TesselCore_get_bug_report_message();
    std::fprintf(err, "\n%s\n", report != nullptr ? report : "");
    std::fputs("Send a copy of this output and your input.\n", err);
  }
  ErrorMgr_tessel_exit(self, 1);
}

void ErrorMgr_io_atom_push(ErrorMgr_ptr self, node_ptr atom) {
  self->io_atoms.push_back(atom);
}

void ErrorMgr_io_atom_pop(ErrorMgr_ptr self) {
  if (self->io_atoms.empty()) ErrorMgr_internal_error(self, "io_atom_pop: stack empty");
  self->io_atoms.pop_back();
}

node_ptr ErrorMgr_io_atom_head(ErrorMgr_ptr self) {
  if (self->io_atoms.empty()) ErrorMgr_internal_error(self, "io_atom_pop: stack empty");
  return self->io_atoms.back();
}

bool ErrorMgr_io_atom_is_empty(ErrorMgr_ptr self) {
  return self->io_atoms.empty();
}

void ErrorMgr_print_io_atom_stack(ErrorMgr_ptr self) {
  // The trail names nodes: the node package prints it. Without its printer
  // the trail is still emptied, so that the next message starts clean.
  if (self->trail_printer != nullptr)
    self->trail_printer(self);
  else
    self->io_atoms.clear();
}

void ErrorMgr_set_trail_printer(ErrorMgr_ptr self, ErrorMgr_trail_printer printer) {
  self->trail_printer = printer;
}

// ---- Warning tags ----------------------------------------------------------

void ErrorMgr_enable_tag(ErrorMgr_ptr self, const char* tag) {
  auto it = self->tags.find(UStringMgr_find_string(self->strings, tag));
  if (it != self->tags.end()) it->second = 1;
}

void ErrorMgr_disable_tag(ErrorMgr_ptr self, const char* tag) {
  self->tags[UStringMgr_find_string(self->strings, tag)] = 0;
}

bool error_mgr_tag_enabled(ErrorMgr_ptr self, const char* tag) {
  auto it = self->tags.find(UStringMgr_find_string(self->strings, tag));
  return it == self->tags.end() || it->second == 1;
}

// ---- Out of memory ---------------------------------------------------------

OutOfMemoryEndsCommand::OutOfMemoryEndsCommand() {
  ++recoverable_depth;
}

OutOfMemoryEndsCommand::~OutOfMemoryEndsCommand() {
  --recoverable_depth;
}

void init_memory() {
  MMoutOfMemory = out_of_memory_handler;
  mp_set_memory_functions(gmp_allocate, gmp_reallocate, gmp_free);
}
