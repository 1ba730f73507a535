// The one exception base of the solver. A component reports a failure by
// building an object of its own nested class (derived from qrx::Exception),
// streaming the values that complete the message into it, and throwing it:
//
//   struct Parser { struct error : qrx::Exception { using Exception::Exception; }; };
//   throw Parser::error("the number ") << n << " doesn't fit in " << w << " bits";
//
// Streaming into a nested error keeps its type, so the throw above is caught
// by a handler for Parser::error as well as by one for qrx::Exception or
// std::exception. what() answers the text built so far and never throws.
#pragma once

#include <concepts>
#include <exception>
#include <sstream>
#include <string>
#include <utility>

namespace qrx {

class Exception : public std::exception {
public:
  // Starts the message with msg. The flag only selects whether the assertion
  // hook runs, and the hook does nothing.
  explicit Exception(const std::string& msg, bool raise_assertion = true);
  // The copy has the source's text at the moment of copying; later streaming
  // into either does not reach the other.
  Exception(const Exception& other);
  Exception& operator=(const Exception&) = delete;
  ~Exception() override = default;

  // The message built so far; "" if building the text fails. The pointer is
  // valid until the next what() or get_message() on this object.
  const char* what() const noexcept override;
  // The message built so far.
  const std::string& get_message() const;

  // Appends a value printed with the ordinary stream formatting.
  template <class T> void append(const T& value) { stream_ << value; }

private:
  void dump_msg_and_raise_assertion() {}

  std::ostringstream stream_;   // the message built so far
  mutable std::string message_; // cached copy of the stream's text
};

// Streams a value into an exception and answers the same object with its own
// type, so that `throw X::error("...") << v` throws an X::error.
template <class E, class T>
requires std::derived_from<std::remove_cvref_t<E>, Exception> std::remove_cvref_t<E>
&operator<<(E&& e, const T& value) {
  e.append(value);
  return e;
}

} // namespace qrx
