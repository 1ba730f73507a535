// The reads of an interactive simulation dialogue on the input stream of an
// environment: SIGINT is caught while a dialogue runs (its handler only
// records the request, and the read that it breaks returns), and each read
// gives false at the end of the input or on an interrupt, which ends the
// dialogue. The caller tells the two apart with ErrorMgr_interrupt_pending
// and consumes the interrupt once the previous handler is back.
//
//   bool chosen;
//   {
//     DialogueInterrupts interrupts;
//     DialogueInput reader(env);
//     char buf[8];
//     chosen = reader.piece(buf, sizeof buf);
//   }
//   if (!chosen && ErrorMgr_interrupt_pending()) ErrorMgr_clear_interrupt();
#pragma once

#include <csignal>
#include <cstdio>
#include <string>

struct TesselEnv;
typedef TesselEnv* TesselEnv_ptr;
struct StreamMgr;
typedef StreamMgr* StreamMgr_ptr;

// SIGINT records an interrupt for the lifetime of the object, without
// restarting the read it breaks; the previous action is put back on every
// way out.
class DialogueInterrupts {
public:
  DialogueInterrupts();
  ~DialogueInterrupts();
  DialogueInterrupts(const DialogueInterrupts&) = delete;
  DialogueInterrupts& operator=(const DialogueInterrupts&) = delete;

private:
  struct sigaction previous_ {};
};

// Reads of the environment's input stream; each flushes the streams first.
class DialogueInput {
public:
  explicit DialogueInput(TesselEnv_ptr env);

  // A whole line, of any length, without its newline.
  bool line(std::string& text);
  // Characters up to a newline.
  bool newline();
  // At most room - 1 characters, up to and including a newline.
  bool piece(char* buf, int room);

private:
  bool ready();
  // After getc or fgets gave EOF: a last line without its newline still
  // counts when the input really ended.
  bool text_ended(bool have_text);

  StreamMgr_ptr streams_;
  FILE* in_;
};
