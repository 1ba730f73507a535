// Shared by the stream, logger and error-manager tests: capturing what a FILE
// receives, counting flushes and closes, and a master printer that prints
// ATOM nodes as their text.
#pragma once

#include "tessel/core/node/NodeType.h"
#include "tessel/core/node/printers/MasterPrinter.h"
#include "tessel/core/node/printers/PrinterBase.h"
#include "tessel/core/utils/StreamMgr.h"
#include "tessel/core/utils/TesselEnv.h"
#include "tessel/core/utils/UStringMgr.h"

#include <cstdio>
#include <string>
#include <vector>

namespace test_streams {

// A FILE whose text is kept in memory and whose closes are counted; the
// record outlives the FILE. A buffered sink receives text only when the FILE
// is flushed (or closed), which shows whether a stream flushed it.
struct Sink {
  std::string text; // what reached the FILE's device
  int closes = 0;
  FILE* file = nullptr;

  explicit Sink(bool buffered = false) {
    cookie_io_functions_t io{};
    io.write = [](void* c, const char* buf, std::size_t n) -> ssize_t {
      static_cast<Sink*>(c)->text.append(buf, n);
      return static_cast<ssize_t>(n);
    };
    io.close = [](void* c) -> int {
      ++static_cast<Sink*>(c)->closes;
      return 0;
    };
    file = fopencookie(this, "w", io);
    if (buffered) {
      setvbuf(file, nullptr, _IOFBF, 4096);
    } else {
      setvbuf(file, nullptr, _IONBF, 0); // every write reaches text at once
    }
  }
  Sink(const Sink&) = delete;
  Sink& operator=(const Sink&) = delete;
  // Closes the FILE unless a stream under test already did.
  ~Sink() {
    if (closes == 0) std::fclose(file);
  }
};

// Prints an ATOM as its text.
class AtomPrinter : public PrinterBase {
public:
  explicit AtomPrinter(TesselEnv_ptr env) : PrinterBase(env, "Test Atom Printer", ATOM, 1, false) {}
  int print_node(node_ptr n, int) override {
    return printer_base_print_string(
        this, UStringMgr_get_string_text(static_cast<string_ptr>(n->left.strtype)));
  }
};

// An environment with the stream manager, the string manager and a master
// printer of ATOMs; atoms are plain node records (not hash-consed).
class PrinterEnv {
public:
  PrinterEnv() {
    env = TesselEnv_create();
    Stream_init(env);
    init_string(env);
    printer = MasterPrinter_create(env);
    MasterNodeWalker_register_walker(printer, new AtomPrinter(env));
  }
  ~PrinterEnv() {
    Object_destroy(OBJECT(printer), nullptr);
    for (node_ptr n : atoms)
      delete n;
    quit_string(env);
    Stream_quit(env);
    TesselEnv_destroy(env);
  }
  PrinterEnv(const PrinterEnv&) = delete;
  PrinterEnv& operator=(const PrinterEnv&) = delete;

  node_ptr atom(const char* text) {
    auto* n = new node{};
    n->type = ATOM;
    n->left.strtype = UStringMgr_find_string(
        static_cast<UStringMgr_ptr>(TesselEnv_get_value(env, USTRING_MGR_KEY)), text);
    atoms.push_back(n);
    return n;
  }

  TesselEnv_ptr env = nullptr;
  MasterPrinter_ptr printer = nullptr;
  std::vector<node_ptr> atoms;
};

} // namespace test_streams
