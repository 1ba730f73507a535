// The decision-diagram manager: creation of the package manager with the
// expression leaves and the callbacks that print leaves and report errors,
// and the manager's services on the order, variable blocks, reordering,
// counts, dumps and lists of diagrams. Package parameters, statistics and the
// reordering command's back end are in ddParams.cpp.
#include "tessel/core/dd/DDMgr.h"

#include "tessel/core/dd/dd.h"
#include "tessel/core/node/NodeMgr.h"
#include "tessel/core/node/NodeType.h"
#include "tessel/core/node/printers/MasterPrinter.h"
#include "tessel/core/opt/opt.h"
#include "tessel/core/utils/ErrorMgr.h"
#include "tessel/core/utils/Logger.h"
#include "tessel/core/utils/StreamMgr.h"
#include "tessel/core/utils/TesselEnv.h"
#include "tessel/core/utils/TesselEnvServices.h"
#include "tessel/core/compile/ExprMgr.h"

#include <cstdlib>
#include <cstring>

namespace {

// The text printed for the leaf that marks an undefined value (an if-then
// without else); it is never an expression.
constexpr const char* NO_VALUE_TEXT = "<no value>";

// The data pointer that the package hands to the leaf and error callbacks is the environment given
// to Cudd_Init in DDMgr_create. The interrupt hook is registered with a null pointer instead, so
// it must not use this.
TesselEnv_ptr env_of(void* data) {
  return static_cast<TesselEnv_ptr>(data);
}

void print_leaf(DdManager*, FILE* file, CUDD_VALUE_TYPE value, void* data) {
  // The marker is compared before anything else because the expression printer would treat it as a
  // node.
  if (value == CUDD_NO_VALUE)
    std::fputs(NO_VALUE_TEXT, file);
  else
    print_node(TesselEnv_wff_printer(env_of(data)), file, value);
}

char* sprint_leaf(DdManager*, CUDD_VALUE_TYPE value, void* data) {
  // The marker's text is duplicated on the heap, so the caller gets a string it may free and never
  // the constant itself.
  if (value == CUDD_NO_VALUE) return strdup(NO_VALUE_TEXT);
  return sprint_node(TesselEnv_wff_printer(env_of(data)), value);
}

// The package met a leaf that is neither TRUE, FALSE nor a FAILURE where a
// Boolean was needed.
void type_error(DdManager* dd, FILE* file, CUDD_VALUE_TYPE value, void* data) {
  // The text is written between the start and finish calls of the error manager, so that it comes
  // out as one complete error report. The leaf is printed by print_leaf, which also copes with the
  // no-value marker.
  ErrorMgr_ptr em = TesselEnv_errors(env_of(data));
  ErrorMgr_start_parsing_err(em);
  std::fprintf(file, "\ntype error: value = ");
  print_leaf(dd, file, value, data);
  std::fprintf(file, "\nExpected a boolean expression\n");
  ErrorMgr_finish_parsing_err(em);
}

void fatal_error(DdManager*, FILE* file, const char* message, void* data) {
  ErrorMgr_ptr em = TesselEnv_errors(env_of(data));
  ErrorMgr_start_parsing_err(em);
  std::fprintf(file, "\nFatal error: %s\n", message);
  ErrorMgr_finish_parsing_err(em);
}

// FAILURE leaves carry deferred errors; the no-value leaf is not a node.
int leaf_is_failure(CUDD_VALUE_TYPE value) {
  // Both comparisons must stay ahead of node_is_failure, which looks inside the node.
  return value != nullptr && value != CUDD_NO_VALUE && node_is_failure(value);
}

// Long operations give up when the user interrupts; the wrapper that sees
// the null result unwinds as an interrupt (DDMgr_report).
int interrupt_requested(DdManager*, void*) {
  return ErrorMgr_interrupt_pending() ? 1 : 0;
}

// A FILE that forwards what the package writes to the environment's output
// (or error) stream in force at the time of the write, so that the package
// follows every redirection of the streams.
FILE* forwarding_stream(TesselEnv_ptr env, bool error) {
  // The target stream is looked up inside each write callback, not once at creation. Fields left
  // zero mean no close callback, so closing this FILE leaves the environment's streams open.
  cookie_io_functions_t io{};
  io.write = error ? [](void* c, const char* buf, std::size_t n) -> ssize_t {
    FILE* to = StreamMgr_get_error_stream(TesselEnv_streams(static_cast<TesselEnv_ptr>(c)));
    return static_cast<ssize_t>(std::fwrite(buf, 1, n, to));
  }
  : [](void* c, const char* buf, std::size_t n) -> ssize_t {
      FILE* to = StreamMgr_get_output_stream(TesselEnv_streams(static_cast<TesselEnv_ptr>(c)));
      return static_cast<ssize_t>(std::fwrite(buf, 1, n, to));
    };
  FILE* file = fopencookie(env, "w", io);
  // Without buffering, text reaches the target during the write itself. Buffered text could come
  // out after a redirection and land in the wrong stream, or out of order with what the rest of
  // the program prints.
  if (file != nullptr) setvbuf(file, nullptr, _IONBF, 0);
  return file;
}

OptsHandler_ptr opts(TesselEnv_ptr env) {
  return OptsHandler_get_instance(env);
}

} // namespace

DDMgr::DDMgr(TesselEnv_ptr env) : EnvObject(env), errors(TesselEnv_errors(env)) {}

DDMgr::~DDMgr() {
  // The package goes first, while the streams it was told to write to are still open. The null
  // tests let a manager be deleted that was only partly set up, as happens when Cudd_Init fails.
  if (dd != nullptr) Cudd_Quit(dd);
  if (out != nullptr) std::fclose(out);
  if (err != nullptr) std::fclose(err);
}

void DDMgr::finalize(void*) {
  delete this;
}

DDMgr_ptr DDMgr_create(TesselEnv_ptr env) {
  auto* self = new DDMgr(env);
  ExprMgr_ptr exprs = TesselEnv_exprs(env);
  // The four expressions passed are the leaves for the numbers 0 and 1 and for FALSE and TRUE, so
  // diagrams hold expression nodes as leaf values. The expression manager must therefore exist
  // before this one is created.
  self->dd = Cudd_Init(0, 0, CUDD_UNIQUE_SLOTS, CUDD_CACHE_SLOTS, 0, ExprMgr_number(exprs, 0),
                       ExprMgr_number(exprs, 1), ExprMgr_false(exprs), ExprMgr_true(exprs),
                       print_leaf, sprint_leaf, type_error, fatal_error, env);
  if (self->dd == nullptr) {
    // The object is deleted before the report because ErrorMgr_rpterr is not expected to return.
    // The report uses env directly, as self is gone.
    delete self;
    ErrorMgr_rpterr(TesselEnv_errors(env), "%s",
                    "init_dd_package: Unable to initialize the manager.");
  }
  Cudd_SetLeafIsFailure(self->dd, leaf_is_failure);
  Cudd_SetInterruptHook(self->dd, interrupt_requested, nullptr);
  // An environment without streams is accepted; the package then keeps its default output. The
  // same holds for a forwarding stream that could not be opened.
  if (TesselEnv_streams(env) != nullptr) {
    self->out = forwarding_stream(env, false);
    self->err = forwarding_stream(env, true);
    if (self->out != nullptr) Cudd_SetStdout(self->dd, self->out);
    if (self->err != nullptr) Cudd_SetStderr(self->dd, self->err);
  }
  return self;
}

void DDMgr_destroy(DDMgr_ptr self) {
  Object_destroy(OBJECT(self), nullptr);
}

DdManager* DDMgr_get_dd_manager(DDMgr_ptr self) {
  return self->dd;
}

DDMgr_ptr DDMgr_get_instance(TesselEnv_ptr env) {
  return TesselEnv_dd(env);
}

// Turns a failed package operation into the right kind of stop: an interrupt is polled, lack of
// memory ends the program with status 1, and anything else is reported with the caller's text.
void DDMgr_report(DDMgr_ptr self, const char* text) {
  const Cudd_ErrorType code = Cudd_ReadErrorCode(self->dd);
  // The code stays set in the package until cleared. Left there, it would make a later, different
  // failure look like this one.
  Cudd_ClearErrorCode(self->dd);
  if (code == CUDD_TERMINATION) ErrorMgr_poll(self->errors); // unwinds when a command runs
  if (code == CUDD_MEMORY_OUT || code == CUDD_TOO_MANY_NODES || code == CUDD_MAX_MEM_EXCEEDED) {
    // Counted before the exit call, since nothing after that call can be relied on to run.
    ++self->memory_failures;
    ErrorMgr_error_msg(self->errors, "The decision diagrams ran out of memory.\n");
    ErrorMgr_tessel_exit(self->errors, 1);
  }
  ErrorMgr_rpterr(self->errors, "%s", text);
}

unsigned DDMgr_memory_failures(DDMgr_ptr self) {
  return self->memory_failures;
}

// ---- Order ---------------------------------------------------------------------------

int dd_get_size(DDMgr_ptr dd) {
  return Cudd_ReadSize(dd->dd);
}

int dd_get_index_at_level(DDMgr_ptr dd, int level) {
  // Level is a position in the order, index the fixed number of a variable. With variable 2 on
  // top, level 0 gives index 2. The package answers a negative number for a level out of range,
  // which is reported here.
  int index = Cudd_ReadInvPerm(dd->dd, level);
  if (index < 0)
    ErrorMgr_rpterr(dd->errors, "dd_get_index_at_level: level %d out of bound.", level);
  return index;
}

int dd_get_level_at_index(DDMgr_ptr dd, int index) {
  // The inverse of dd_get_index_at_level, but without a check: a negative answer of the package
  // goes back to the caller.
  return Cudd_ReadPerm(dd->dd, index);
}

int dd_set_order(DDMgr_ptr dd, int* permutation) {
  // Entry i of the array is the index of the variable to put at level i, so {2, 0, 1} puts
  // variable 2 on top. The array needs one entry for each variable in the manager. The result is 0
  // on failure.
  return Cudd_ShuffleHeap(dd->dd, permutation);
}

MtrNode* dd_new_var_block(DDMgr_ptr dd, int index, int size) {
  // This is the index of constant nodes, which have no place in the order, so there is no block to
  // make; callers must expect a null.
  if (index == CUDD_MAXINDEX) return nullptr;
  // The block starts at the level where variable index now stands: index 4 at level 7 with size 2
  // covers levels 7 and 8. MTR_FIXED keeps the order inside the block, while reordering may still
  // move it as a whole.
  MtrNode* group = Cudd_MakeTreeNode(dd->dd, static_cast<unsigned>(index),
                                     static_cast<unsigned>(size), MTR_FIXED);
  if (group == nullptr) ErrorMgr_rpterr(dd->errors, "%s", "dd_new_var_block: group = NULL");
  TesselEnv_ptr env = EnvObject_get_environment(dd);
  Logger_vlog(TesselEnv_logger(env), opts(env), 6, "dd_new_var_block: low=%d, idx=%d, size=%d\n",
              static_cast<int>(group->low), index, size);
  return group;
}

int dd_free_var_block(DDMgr_ptr dd, MtrNode* group) {
  TesselEnv_ptr env = EnvObject_get_environment(dd);
  // Logged before the group is dissolved, because its fields cannot be read afterwards.
  Logger_vlog(TesselEnv_logger(env), opts(env), 6, "dd_free_var_block: low=%d, idx=%d, size=%d\n",
              static_cast<int>(group->low), static_cast<int>(group->index),
              static_cast<int>(group->size));
  // The result is 0 when the group was dissolved and 1 when the package refused, which is the case
  // for the root of the group tree.
  return Mtr_DissolveGroup(group) == nullptr ? 1 : 0;
}

// ---- Reordering ----------------------------------------------------------------------

void dd_autodyn_enable(DDMgr_ptr dd, int method) {
  // A method that cannot be set is ignored in silence and the current setting stays; dd_reorder
  // treats the same case as a failure.
  if (!Dd_is_settable_method(method)) return;
  Cudd_AutodynEnable(dd->dd, static_cast<Cudd_ReorderingType>(method));
}

void dd_autodyn_disable(DDMgr_ptr dd) {
  Cudd_AutodynDisable(dd->dd);
}

int dd_reordering_status(DDMgr_ptr dd, int* method) {
  Cudd_ReorderingType m = CUDD_REORDER_SAME;
  // The package fills in the method whether or not automatic reordering is on, so the returned
  // flag is the only sign of its state. Callers that want just the flag may pass a null method.
  int on = Cudd_ReorderingStatus(dd->dd, &m);
  if (method != nullptr) *method = static_cast<int>(m);
  return on;
}

int dd_get_ordering_method(DDMgr_ptr dd) {
  int method = 0;
  dd_reordering_status(dd, &method);
  return method;
}

void dd_reorder(DDMgr_ptr dd, int method, int min_size) {
  // An unsettable method goes straight to the report without calling the package. A diagram table
  // smaller than min_size is left alone, and that still counts as success.
  if (!Dd_is_settable_method(method) ||
      Cudd_ReduceHeap(dd->dd, static_cast<Cudd_ReorderingType>(method), min_size) == 0)
    DDMgr_report(dd, "dd_reorder: reordering of ADD/BDD fails.");
}

int dd_get_reorderings(DDMgr_ptr dd) {
  return Cudd_ReadReorderings(dd->dd);
}

// Keeps automatic reordering off for the lifetime of the object. Scopes may nest: an inner one
// finds it already off, remembers that and restores nothing, so it comes back on only when the
// outer one ends.
DdReorderingOff::DdReorderingOff(DDMgr_ptr dd) : dd_(dd) {
  was_on_ = dd_reordering_status(dd_, &method_) != 0;
  if (was_on_) dd_autodyn_disable(dd_);
}

DdReorderingOff::~DdReorderingOff() {
  if (was_on_) dd_autodyn_enable(dd_, method_);
}

// ---- Counts and dumps ------------------------------------------------------------------

int get_dd_nodes_allocated(DDMgr_ptr dd) {
  // Counts the nodes in the unique table, dead ones not yet collected included, so the figure can
  // drop without any reference being released.
  return static_cast<int>(Cudd_ReadKeys(dd->dd));
}

int dd_checkzeroref(DDMgr_ptr dd) {
  // Returns how many nodes still have references beyond those the package expects; 0 means that no
  // reference was left behind.
  return Cudd_CheckZeroRef(dd->dd);
}

int dd_dump_dot(DDMgr_ptr dd, int n, DdNode** roots, const char** inames, const char** onames,
                FILE* file) {
  // The casts only fit the package's signature, which lacks const. Either name array may be null,
  // and the package then makes up names. The result is 0 on failure.
  return Cudd_DumpDot(dd->dd, n, roots, const_cast<char**>(inames), const_cast<char**>(onames),
                      file);
}

int dd_dump_davinci(DDMgr_ptr dd, int n, DdNode** roots, const char** inames, const char** onames,
                    FILE* file) {
  return Cudd_DumpDaVinci(dd->dd, n, roots, const_cast<char**>(inames), const_cast<char**>(onames),
                          file);
}

int dd_printminterm(DDMgr_ptr dd, DdNode* f) {
  return Cudd_PrintMinterm(dd->dd, f);
}

// ---- Lists of diagrams -----------------------------------------------------------------

node_ptr map_dd(DDMgr_ptr dd, NPFDD f, node_ptr list) {
  // The new list keeps the order: (a b c) becomes (f(a) f(b) f(c)), and an empty list gives Nil.
  // The input cells are not changed.
  NodeMgr_ptr nodes = TesselEnv_nodes(EnvObject_get_environment(dd));
  node_ptr head = Nil;
  node_ptr tail = Nil;
  for (node_ptr l = list; l != Nil; l = cdr(l)) {
    auto* r = reinterpret_cast<node_ptr>(f(dd, reinterpret_cast<DdNode*>(car(l))));
    node_ptr cell = NodeMgr_new_node(nodes, CONS, r, Nil);
    if (head == Nil)
      head = cell;
    else
      setcdr(tail, cell);
    tail = cell;
  }
  return head;
}

void walk_dd(DDMgr_ptr dd, VPFDD f, node_ptr list) {
  for (node_ptr l = list; l != Nil; l = cdr(l))
    f(dd, reinterpret_cast<DdNode*>(car(l)));
}
