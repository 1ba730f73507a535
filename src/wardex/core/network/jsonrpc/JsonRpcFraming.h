// The framing filter in front of the JSON-RPC server: messages arrive as
// "Content-Length: N\r\n\r\n" followed by N bytes of JSON. The reader cuts
// a byte stream into bodies and refuses, before a body is read, a header
// that announces more than the cap, has no usable Content-Length, grows
// without end or holds a line that is no header line (JSON sent without a
// header is refused at its first byte). The checker then decides, body by
// body, what reaches the JSON-RPC server: well-formed requests and
// notifications go on, anything else is answered here with the JSON-RPC
// 2.0 error of the refusal; a batch is decided request by request.
//
//   JsonRpcFrameReader reader(JSONRPC_MAX_MESSAGE);
//   reader.feed(bytes, n);
//   std::string body;
//   while (reader.next(&body) == JsonRpcFrameReader::FRAME)
//     for (const JsonRpcCheck& c : JsonRpc_check_body(body).items)  // FORWARD, REPLY or DROP
//       ...;
#pragma once

#include <cstddef>
#include <string>
#include <vector>

// The largest message body the gateway reads (1 MiB).
#define JSONRPC_MAX_MESSAGE (1024 * 1024)
// The longest header section, terminator included.
#define JSONRPC_MAX_HEADER 8192

// JSON-RPC 2.0 error codes of the gateway.
#define JSONRPC_PARSE_ERROR (-32700)
#define JSONRPC_INVALID_REQUEST (-32600)
#define JSONRPC_METHOD_NOT_FOUND (-32601)
#define JSONRPC_INVALID_PARAMS (-32602)
#define JSONRPC_NO_MONITOR (-32000)
#define JSONRPC_UNAUTHORIZED (-32001)
// The waiting room is full and the connection's address holds the most of it.
#define JSONRPC_BUSY (-32002)

class JsonRpcFrameReader {
public:
  enum Event {
    NEED_MORE,  // no whole message buffered yet
    FRAME,      // *body holds the next body
    BAD_HEADER, // no, a negative or non-numeric Content-Length, an endless header or a
                // line that is no header line
    TOO_LARGE,  // the header announces more than the cap
  };
  explicit JsonRpcFrameReader(std::size_t max_body) : max_body_(max_body) {}

  void feed(const char* data, std::size_t n) { buffer_.append(data, n); }
  // The next event; after BAD_HEADER or TOO_LARGE the stream cannot be
  // resynchronised and the reader answers the same event again.
  Event next(std::string* body);
  // Bytes buffered and not yet handed out.
  std::size_t pending() const { return buffer_.size() - start_; }
  // Whether a whole message is buffered: next() would give FRAME.
  bool has_message() const;

private:
  std::size_t max_body_;
  std::string buffer_;
  std::size_t start_ = 0;       // first byte not handed out
  std::size_t body_length_ = 0; // of the header read, while its body is awaited
  bool in_body_ = false;
  Event broken_ = NEED_MORE; // BAD_HEADER or TOO_LARGE once the stream is lost
};

// A message framed for the wire.
std::string JsonRpc_frame(const std::string& body);
// The body of an error reply; id is the JSON text of the id ("null" when
// the request has none usable).
std::string JsonRpc_error_body(const std::string& id, int code, const char* message);
// An error message that carries a text for the error's "data" member
// through the JSON-RPC server, which takes a message only: the two joined
// by a separator no message holds, split again by JsonRpc_reply_with_id.
std::string JsonRpc_message_with_data(const char* message, const std::string& data);

struct JsonRpcCheck {
  enum Kind {
    FORWARD, // a call with an integer or text id, or a notification: to the JSON-RPC server
    REPLY,   // refused: reply holds the error body to send
    DROP,    // a refused notification: nothing is sent, reason says why
  } kind;
  std::string reply;
  const char* reason = nullptr;
  std::string body;  // FORWARD: the message to pass on
  bool call = false; // FORWARD: a call, which the server answers
  // FORWARD: the same message in jsonrpc-glib's other wire form, the
  // serialized bytes of a GVariant "a{sv}" holding what the server's JSON
  // reader would make of body (objects as a{sv}, integers as int64, other
  // numbers as doubles, null as an empty maybe), read without a JSON parse.
  std::string variant;
  std::string id; // a call's id as sent (its JSON text), to answer it under
};

// A body decided: one message, or the requests of a batch in order.
struct JsonRpcBody {
  bool batch = false; // the replies go out as one array (none when it is empty)
  std::vector<JsonRpcCheck> items;
};

// Decides a body after the streaming scan (JsonRpcScan.h), before any
// JSON parser sees it: -32700 for a body that is not JSON (id null);
// -32600 for one that is not a request: not an object, nested deeper than
// JSONRPC_MAX_DEPTH, an object of more than JSONRPC_MAX_MEMBERS members, an
// id that is neither a text nor an integer of 64 bits (one beyond them is
// refused under its own text), no method name, a "jsonrpc" other than
// "2.0", a "result" or "error" member, a key, the method or the id holding
// NUL or a lone surrogate (such an id is answered as null, which every
// JSON reader takes);
// -32001 when a token is given and the params' "token" differs; -32602 for
// such a text under the params. A refused notification is dropped. What is
// passed on is rebuilt from the members the handlers read (an integer
// beyond 64 bits as the nearest one of 64 bits), as JSON and as a GVariant.
JsonRpcCheck JsonRpc_check_message(const std::string& body, const std::string& token = "");
// A body that is an array is a batch: each element checked as a message of
// its own. An empty batch, one nested deeper than its elements may be, or
// one of more than JSONRPC_MAX_BATCH requests is one -32600 (id null), not
// a batch. Any other body is the one message JsonRpc_check_message decides.
JsonRpcBody JsonRpc_check_body(const std::string& body, const std::string& token = "");

// The reply in the GVariant form (what the server wrote) as JSON under the
// given id text: {"jsonrpc":"2.0","id":<id>,"result"|"error":...}, an
// error's message made by JsonRpc_message_with_data split into "message"
// and "data". True when it is a result.
bool JsonRpc_reply_with_id(const std::string& bytes, const std::string& id, std::string* json);

// The JSON text of a message in the GVariant wire form (what jsonrpc-glib
// writes to a peer that speaks it), as the server's JSON writer would
// print it: dictionaries as objects, maybes as null or their value, other
// arrays and tuples as arrays.
std::string JsonRpc_variant_to_json(const std::string& bytes);

// Whether two texts are equal, in a time that does not depend on where
// they differ.
bool JsonRpc_token_equal(const std::string& a, const std::string& b);
