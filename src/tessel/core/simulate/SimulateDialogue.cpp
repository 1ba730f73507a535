// The reads of an interactive simulation dialogue.
#include "tessel/core/simulate/SimulateDialogue.h"

#include "tessel/core/utils/ErrorMgr.h"
#include "tessel/core/utils/StreamMgr.h"
#include "tessel/core/utils/TesselEnvServices.h"

DialogueInterrupts::DialogueInterrupts() {
  struct sigaction action {};
  action.sa_handler = ErrorMgr_interrupt_handler;
  sigemptyset(&action.sa_mask);
  // With no SA_RESTART in the flags, the signal makes a blocked read fail instead of resuming, so
  // getc and fgets return EOF and the dialogue can end.
  action.sa_flags = 0;
  sigaction(SIGINT, &action, &previous_);
}

DialogueInterrupts::~DialogueInterrupts() {
  sigaction(SIGINT, &previous_, nullptr);
}

DialogueInput::DialogueInput(TesselEnv_ptr env)
    : streams_(TesselEnv_streams(env)), in_(StreamMgr_get_input_stream(streams_)) {}

bool DialogueInput::line(std::string& text) {
  text.clear();
  if (!ready()) return false;
  for (int c; (c = std::getc(in_)) != '\n';) {
    // Input ending after "ab" gives true with "ab"; input ending before any character gives false.
    if (c == EOF) return text_ended(!text.empty());
    text.push_back(static_cast<char>(c));
  }
  return true;
}

bool DialogueInput::newline() {
  std::string ignored;
  return line(ignored);
}

bool DialogueInput::piece(char* buf, int room) {
  if (!ready()) return false;
  if (std::fgets(buf, room, in_) == nullptr) return text_ended(false);
  return true;
}

bool DialogueInput::ready() {
  StreamMgr_flush_streams(streams_);
  return !ErrorMgr_interrupt_pending();
}

bool DialogueInput::text_ended(bool have_text) {
  const bool interrupted = ErrorMgr_interrupt_pending();
  // The end-of-file or error mark stays on the stream until cleared, and would spoil the reads of
  // a later dialogue. The pending interrupt is only looked at, so the caller can still find it.
  std::clearerr(in_);
  return have_text && !interrupted;
}
