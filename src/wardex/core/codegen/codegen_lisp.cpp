// The Common Lisp target: the tables as global parameters, a monitor class
// whose instances hash every location's entries by their key words, and
// the two methods of the generic function `run`.
#include "wardex/core/codegen/codegen_frame.h"
#include "wardex/core/codegen/codegen_langs.h"

namespace {

void write_tables(const MonitorFrame& fr, FILE* f, const char* name) {
  if (fr.reset_table) {
    std::fprintf(f, ";; reset table\n(defparameter *%s-reset-table*\n  #(0 ", name);
    // The literal 0 fills index 0, so a location id indexes the vector directly. It also counts as
    // the first item of row 1, which therefore ends after id 19 with "; L1".
    frame_write_rows(f, fr.N, 20, " ", "; L", "", "    ",
                     [&](int id) { std::fprintf(f, "%d", fr.resets[id]); });
    std::fprintf(f, "))\n\n");
  }
  if (fr.N == 0) return;
  for (int id : fr.ids) {
    std::fprintf(f, "(defparameter *%s-data-%d+\n  '(", name, id);
    // An entry with one key word 5, output 1 and next location 3 comes out as (#x5 1 3). A Lisp
    // comment runs to the end of its line, so the line break after each full row is what keeps the
    // closing parentheses below from being swallowed when the last entry fills its row.
    frame_write_entries(f, fr.tables[id], fr.sizes[id],
                        {"    ", "(#x%lx", " #x%lx", " %d %d)", "", " ; L", "", false});
    std::fprintf(f, "))\n\n");
  }
  // The vector is quoted, so it holds the symbols of the data parameters and not their lists. The
  // initializer written by write_classes has to go through symbol-value to reach the entries.
  std::fprintf(f, "(defparameter *%s-data-table*\n  '#(nil\n     ", name);
  // The loop stops before the last id because the closing parentheses follow that one on the same
  // line, where a row comment would hide them.
  for (int id = 1; id < fr.N; ++id) {
    std::fprintf(f, "*%s-data-%d+ ", name, id);
    if (id % 4 == 0) std::fprintf(f, "; L%d\n     ", id / 4);
  }
  std::fprintf(f, "*%s-data-%d+))\n\n", name, fr.N);
  std::fprintf(f, "(defparameter *%s-size-table*\n  #(0 ", name);
  frame_write_rows(f, fr.N, 20, " ", "; L", "", "    ",
                   [&](int id) { std::fprintf(f, "%zu", fr.sizes[id]); });
  std::fprintf(f, "))\n\n");
}

void write_classes(const MonitorFrame& fr, FILE* f, const char* name) {
  std::fprintf(f, ";;; base monitor class\n(defclass base-monitor ()\n");
  // A new instance starts in the initial location, so it can be run without a hard reset first.
  std::fprintf(f, "  ((current-loc :type fixnum :accessor current-loc :initform %d)\n", fr.I);
  std::fprintf(f, "   (reset-table :type simple-vector :reader reset-table)\n");
  std::fprintf(f, "   (trans-table :type simple-vector :reader trans-table))\n");
  std::fprintf(f, "  (:documentation \"Wardex base monitor class\"))\n\n");
  std::fprintf(f, ";;; generic function\n(defgeneric run (instance states reset)\n");
  std::fprintf(f, "  (:documentation \"monitor entry function\"))\n\n");
  std::fprintf(f, ";; per-monitor structure\n(defclass %s-trans ()\n", name);
  std::fprintf(f, "  ((input    :reader monitor-input  :initarg :input)\n");
  // Word 0 is called plain input and numbering starts at the second word: three key words give
  // input, input1 and input2. The loops over k below must use the same names, since they
  // destructure the entries and fill these slots.
  for (size_t k = 1; k < fr.width_obs; ++k)
    std::fprintf(f, "   (input%zu   :reader monitor-input%zu :initarg :input%zu)\n", k, k, k);
  std::fprintf(f, "   (output   :reader monitor-output :initarg :output)\n");
  std::fprintf(f, "   (next-loc :reader next-loc :initarg :next-loc))\n");
  std::fprintf(f, "  (:documentation \"per-monitor transition table entry\"))\n\n");
  std::fprintf(f, ";;; monitor class\n(defclass %s (base-monitor)\n  ()\n", name);
  std::fprintf(f, "  (:documentation \"Wardex monitor class\"))\n\n");

  std::fprintf(f, "(defmethod initialize-instance :after ((instance %s) &rest initargs)\n", name);
  std::fprintf(f,
               "  (declare (ignore initargs))\n  (with-slots (reset-table trans-table) instance\n");
  // Without a reset table the slot stays unbound. That is harmless to run, whose :soft clause is
  // written under the same condition.
  if (fr.reset_table) std::fprintf(f, "    (setq reset-table (copy-seq *%s-reset-table*))\n", name);
  // One slot more than there are locations, so that index 0 stays nil and ids 1 to N index
  // directly.
  std::fprintf(f, "    (setq trans-table (make-sequence 'simple-vector %d\n", fr.N + 1);
  std::fprintf(f, "                                     :initial-element nil))\n");
  if (fr.N > 0) {
    std::fprintf(f, "    (loop for i from 1 upto %d\n", fr.N);
    // The keys are fresh lists, which only match by content; the default eql test would compare
    // their identity and miss every lookup. The size is just the initial capacity.
    std::fprintf(f, "          as h = (make-hash-table :test #'equal\n");
    std::fprintf(f, "                                  :size (svref *%s-size-table* i))\n", name);
    std::fprintf(f, "          as l = (symbol-value (svref *%s-data-table* i)) do\n", name);
    std::fprintf(f, "      (setf (svref trans-table i) h)\n      (loop for (input ");
    for (size_t k = 1; k < fr.width_obs; ++k)
      std::fprintf(f, "input%zu ", k);
    std::fprintf(f, "output next-loc) in l do\n        (setf (gethash (list input");
    for (size_t k = 1; k < fr.width_obs; ++k)
      std::fprintf(f, " input%zu", k);
    std::fprintf(f, ") h)\n              (make-instance '%s-trans\n", name);
    std::fprintf(f, "                :input input ");
    for (size_t k = 1; k < fr.width_obs; ++k)
      std::fprintf(f, ":input%zu input%zu ", k, k);
    // The six parentheses close make-instance, setf, both loops, with-slots and the method. The
    // branch without locations has only the last two to close.
    std::fprintf(f, ":output output :next-loc next-loc))))))\n\n");
  } else {
    std::fprintf(f, "    ))\n\n");
  }
}

void write_entries(const MonitorFrame& fr, FILE* f, const char* name) {
  // The two methods differ in the class of their second argument. This one takes the state as a
  // single integer, spreads it over a vector of width_all words and calls run again, which then
  // dispatches to the sequence method.
  std::fprintf(f, ";;; old API\n(defmethod run ((instance %s) (state integer) (reset symbol))\n",
               name);
  std::fprintf(f, "  (let ((states (make-sequence 'simple-vector %zu :initial-element 0))\n",
               fr.width_all);
  std::fprintf(f, "        (base 1))\n");
  RV_generate_input_supports(fr.monitor, f, nullptr, RV_SYNTAX_LISP, fr.state_cube, fr.nbits_all,
                             fr.base, 4);
  std::fprintf(f, "    (run instance states reset)))\n\n");

  std::fprintf(f, ";;; new API\n(defmethod run ((instance %s) (states sequence) (reset symbol))\n",
               name);
  // This test runs before the reset is looked at, so a location outside 1 to N returns :error
  // whatever the reset argument is. Past it, the location is a valid index for both tables.
  std::fprintf(f, "  ;; validate inputs\n  (if (not (and (<= 1 (current-loc instance))\n");
  std::fprintf(f, "                (<= (current-loc instance) %d)))\n", fr.N);
  std::fprintf(f, "      (return-from run :error))\n");
  std::fprintf(f, "  ;; handle resets\n  (case reset\n");
  // The case form is left open here and closed by whichever branch follows. A symbol that matches
  // no clause, such as nil, leaves the location as it is.
  std::fprintf(f, "    (:hard (setf (current-loc instance) %d))", fr.I);
  if (fr.reset_table) {
    std::fprintf(f, "\n    (:soft (setf (current-loc instance)\n");
    std::fprintf(f, "                 (svref (reset-table instance) (current-loc instance)))))\n");
  } else {
    std::fprintf(f, ")\n");
  }
  std::fprintf(f, "  ;; input filtering (if necessary)\n");
  if (fr.filter) {
    std::fprintf(f, "  (let ((inputs (make-sequence 'simple-vector %zu :initial-element 0))\n",
                 fr.width_obs);
    std::fprintf(f, "        (state (elt states 0)) (base 1))\n");
    RV_generate_input_filters(fr.monitor, f, nullptr, RV_SYNTAX_LISP, fr.state_cube, fr.nbits_all,
                              fr.obs_cube, fr.nbits_obs, fr.base, 4);
  } else {
    // Without filtering the caller's sequence is itself the search key, so it needs exactly
    // width_obs words: equal does not match lists of different lengths.
    std::fprintf(f, "  (let ((inputs states))\n");
  }
  std::fprintf(f, "    ;; perform hash-table search\n");
  std::fprintf(f, "    (let* ((table (svref (trans-table instance) (current-loc instance)))\n");
  // The sequence is turned into a list because the hash keys are lists of the words in the same
  // order.
  std::fprintf(f, "           (result (and table (gethash (coerce inputs 'list) table))))\n");
  std::fprintf(f, "      (cond (result\n");
  // The location moves only on a match. A miss returns :error and keeps the current location,
  // including one that a reset has just set.
  std::fprintf(f, "             (setf (current-loc instance) (next-loc result))\n");
  std::fprintf(f, "             (ecase (monitor-output result)\n");
  std::fprintf(f, "               (%d :true)\n               (%d :false)\n", 1, 2);
  std::fprintf(f, "               (%d :unknown)))\n            (t :error)))))\n", 0);
}

} // namespace

int RV_generate_lisp_code(RV_monitor_ptr monitor, const char* module_name, const char* name,
                          int level, bool partial, bdd_ptr vars_cube) {
  MonitorFrame fr;
  // The tables are prepared before the file is opened, so a failed preparation leaves an existing
  // file untouched.
  if (!fr.prepare(monitor, vars_cube, level, partial)) return 1;
  const MonitorName n(name);
  FilePtr f = fr.open(n.file(n.base, "lisp"));
  if (!f) return 1;
  // The generated file does not define this package; it must exist before the file is loaded.
  std::fprintf(f.get(), "(in-package :%s)\n\n", module_name);
  write_tables(fr, f.get(), n.base.c_str());
  write_classes(fr, f.get(), n.base.c_str());
  write_entries(fr, f.get(), n.base.c_str());
  return 0;
}
