// The streaming scan of a message body that runs before any JSON library
// sees it: one pass, no recursion, whatever the nesting. It checks the
// JSON syntax (UTF-8 text, RFC 8259 grammar), measures the nesting and the
// largest object, flags texts a C string cannot carry (an escaped NUL, a
// lone surrogate), and keeps the members of the top-level object and of its
// "params" object with their raw text, so that the gateway can decide and
// rebuild a request without a parser that recurses. Of a top-level array (a
// batch) it keeps where each element lies, for a scan of its own.
//
//   JsonScan s = JsonRpc_scan(body);
//   if (!s.syntax_ok) ... -32700 ...
//   const JsonScanMember* id = s.top_member("id");
#pragma once

#include <cstddef>
#include <string>
#include <utility>
#include <vector>

// The deepest nesting of arrays and objects a message may have (the
// top-level object is level 1).
#define JSONRPC_MAX_DEPTH 64
// The most members one object of a message may have.
#define JSONRPC_MAX_MEMBERS 4096
// The most requests one batch may hold.
#define JSONRPC_MAX_BATCH 4096

struct JsonScanMember {
  enum Kind { STRING, INTEGER, NUMBER, LITERAL, CONTAINER };
  std::string key;          // decoded
  Kind kind = LITERAL;      //
  std::size_t begin = 0;    // the raw value: body[begin, end)
  std::size_t end = 0;      //
  std::string text;         // STRING: the decoded text
  bool int64_range = false; // INTEGER: fits a signed 64-bit integer
  bool text_ok = true;      // STRING: no NUL and no lone surrogate
};

struct JsonScan {
  bool syntax_ok = false;
  bool top_object = false;              // the body is one object
  std::size_t depth = 0;                // the deepest nesting seen
  std::size_t max_members = 0;          // of the largest object
  bool bad_text_outside_params = false; // a key or text with NUL or lone surrogate
  bool bad_text_in_params = false;      // the same under the top-level "params"
  std::vector<JsonScanMember> top;      // the top-level object's members, in order
  std::vector<JsonScanMember> params;   // the last top-level "params" object's members
  bool top_array = false;               // the body is one array
  std::size_t item_count = 0;           // its elements
  std::vector<std::pair<std::size_t, std::size_t>> items; // the first JSONRPC_MAX_BATCH + 1
                                                          // of them: body[first, second)

  // The last member of that name (as a JSON parser keeps it), or null.
  const JsonScanMember* top_member(const char* key) const;
  const JsonScanMember* params_member(const char* key) const;
};

JsonScan JsonRpc_scan(const std::string& body);
