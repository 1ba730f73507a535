// The base of the library's exceptions: one message, copied when thrown.
//
//   class error : public tenic3::MessageError {
//     using MessageError::MessageError;
//   };
#pragma once

#include <exception>
#include <string>

namespace tenic3 {

class MessageError : public std::exception {
public:
  explicit MessageError(const std::string& message) : message_(message) {}
  const char* what() const noexcept override { return message_.c_str(); }

private:
  std::string message_;
};

} // namespace tenic3
