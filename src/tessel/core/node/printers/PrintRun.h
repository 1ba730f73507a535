// The work list shared by the framework's own printer walkers (model syntax,
// s-expressions, PSL): a printer describes the form of one node as a
// sequence of parts (texts, sub-expressions with a priority, indentation
// steps), and the run prints the parts in order with an explicit stack, so
// that spines of any length never deepen the call stack.
//
//   PrintRun run(this);
//   return run.run(n, priority, [&](node_ptr m, int prio) { run.text("!"); run.node(car(m), 17);
//   return 1; });
//
// A sub-expression the printer itself handles goes through its
// transformation chain and is expanded in the same run; any other goes to
// the printer's master. The first failed write or sub-print stops the run
// (result 0); parts added with `close` are still written then, innermost
// first, whatever their own writes give.
#pragma once

#include "tessel/core/node/printers/PrinterBase.h"

#include <string>
#include <utility>
#include <vector>

class PrintRun {
public:
  explicit PrintRun(PrinterBase_ptr printer) : printer_(printer) {}

  // Parts of the form being expanded, in printing order.
  void text(const char* s) { pending_.push_back(Part{Part::TEXT, 0, Nil, s, {}}); }
  void text(std::string s) { pending_.push_back(Part{Part::TEXT, 0, Nil, nullptr, std::move(s)}); }
  void node(node_ptr n, int priority) {
    pending_.push_back(Part{Part::NODE, priority, n, nullptr, {}});
  }
  void indent() { pending_.push_back(Part{Part::INDENT, 0, Nil, nullptr, {}}); }
  void deindent() { pending_.push_back(Part{Part::DEINDENT, 0, Nil, nullptr, {}}); }
  void close(const char* s) { pending_.push_back(Part{Part::CLOSE, 0, Nil, s, {}}); }

  // Writes text at once (the parts before it are already printed when a
  // form is expanded).
  int write(const char* s) { return printer_base_print_string(printer_, s); }

  // Prints the node: expand(node, priority) describes each node this printer
  // handles (it may write directly, and answers 0 on a failed write).
  template <class Expand> int run(node_ptr n, int priority, Expand&& expand) {
    int ok = expand(n, priority);
    flush_pending();
    while (ok && !stack_.empty()) {
      Part p = std::move(stack_.back());
      stack_.pop_back();
      switch (p.kind) {
      case Part::TEXT:
      case Part::CLOSE:
        ok = write(p.ctext != nullptr ? p.ctext : p.otext.c_str());
        break;
      case Part::INDENT:
        ok = master_printer_indent(MASTER_PRINTER(printer_->master));
        break;
      case Part::DEINDENT:
        ok = master_printer_deindent(MASTER_PRINTER(printer_->master));
        break;
      case Part::NODE:
        if (printer_base_can_handle(printer_, p.node)) {
          ok = expand(node_walker_run_transformation_chain(printer_, p.node), p.priority);
          flush_pending();
        } else {
          ok = master_printer_print_node(MASTER_PRINTER(printer_->master), p.node, p.priority);
        }
        break;
      }
    }
    if (ok) return 1;
    // A failure: the closing texts of the forms still open are written.
    pending_.clear();
    for (auto it = stack_.rbegin(); it != stack_.rend(); ++it)
      if (it->kind == Part::CLOSE) (void)write(it->ctext);
    stack_.clear();
    return 0;
  }

private:
  struct Part {
    enum Kind { TEXT, NODE, INDENT, DEINDENT, CLOSE } kind;
    int priority;      // enclosing priority given to a sub-expression
    node_ptr node;     // the sub-expression
    const char* ctext; // a static text, or null for an owned one
    std::string otext; // an owned text
  };

  // Moves the parts of the form just expanded onto the stack, first part on
  // top.
  void flush_pending() {
    for (auto it = pending_.rbegin(); it != pending_.rend(); ++it)
      stack_.push_back(std::move(*it));
    pending_.clear();
  }

  PrinterBase_ptr printer_;
  std::vector<Part> stack_;   // parts still to print, the next on top
  std::vector<Part> pending_; // parts of the form being expanded, in order
};
