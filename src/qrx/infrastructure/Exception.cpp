// The solver's exception base: a message built piece by piece in a string
// stream, with a cached copy of its text for what().
#include "qrx/infrastructure/Exception.h"

namespace qrx {

Exception::Exception(const std::string& msg, bool raise_assertion) {
  stream_ << msg;
  if (raise_assertion) dump_msg_and_raise_assertion();
}

Exception::Exception(const Exception& other) : std::exception(other) {
  stream_ << other.get_message();
}

const char* Exception::what() const noexcept {
  try {
    return get_message().c_str();
  } catch (...) {
    return "";
  }
}

const std::string& Exception::get_message() const {
  message_ = stream_.str();
  return message_;
}

} // namespace qrx
