// The word-number record, shared by the word-number functions and the
// manager that makes the records unique. Nothing outside them reads it.
#pragma once

#include "tessel/core/utils/BigNumber.h"
#include "tessel/core/utils/WordNumber.h"

#include <memory>
#include <string>

// An immutable pair of width and value, owned by its manager.
class WordNumber {
public:
  WordNumber(int width, BigNumber* value) : width(width), value(value) {}
  ~WordNumber() { BigNumber_free_number(value); }
  WordNumber(const WordNumber&) = delete;
  WordNumber& operator=(const WordNumber&) = delete;

  const int width;        // 1 to 2147483647
  BigNumber* const value; // owned: below 2^width
};

// A BigNumber handle released when it goes out of scope.
struct BigNumberDeleter {
  void operator()(BigNumber* n) const { BigNumber_free_number(n); }
};
using BigNumberHandle = std::unique_ptr<BigNumber, BigNumberDeleter>;

// The unsigned base-16 text of a width and a value ("0uh8_C8"), appended to
// out after clearing it: the key of the manager's unique table.
void WordNumber_key_text(int width, const BigNumber* value, std::string& out);
