// The gateway's framing filter: Content-Length framing with a cap, and the
// check that lets only well-formed JSON-RPC 2.0 requests reach the server.
#include "wardex/core/network/jsonrpc/JsonRpcFraming.h"

#include "wardex/core/network/jsonrpc/JsonRpcScan.h"

#include <glib.h>

#include <cstring>
#include <utility>

namespace {

// The Content-Length of one header line, or -1 when the line is another
// header; -2 when its value is not a plain non-negative number (a value
// beyond every cap reads as SIZE_MAX).
long long content_length_of(const std::string& line, std::size_t* value) {
  static const char kName[] = "content-length:";
  const std::size_t n = sizeof(kName) - 1;
  if (line.size() < n || g_ascii_strncasecmp(line.c_str(), kName, n) != 0) return -1;
  std::size_t i = n;
  while (i < line.size() && (line[i] == ' ' || line[i] == '\t'))
    ++i;
  std::size_t end = line.size();
  while (end > i && (line[end - 1] == ' ' || line[end - 1] == '\t'))
    --end;
  if (i == end) return -2;
  std::size_t v = 0;
  for (; i < end; ++i) {
    if (line[i] < '0' || line[i] > '9') return -2;
    const std::size_t d = static_cast<std::size_t>(line[i] - '0');
    v = v > (SIZE_MAX - d) / 10 ? SIZE_MAX : v * 10 + d;
  }
  *value = v;
  return 0;
}

JsonRpcCheck refusal(std::string reply) {
  return {JsonRpcCheck::REPLY, std::move(reply), nullptr, ""};
}

} // namespace

JsonRpcFrameReader::Event JsonRpcFrameReader::next(std::string* body) {
  if (broken_ != NEED_MORE) return broken_;
  if (!in_body_) {
    // Header lines end with "\n" (a "\r" before it is dropped); an empty
    // line ends the header.
    std::size_t pos = start_;
    bool have_length = false;
    std::size_t length = 0;
    for (;;) {
      const std::size_t nl = buffer_.find('\n', pos);
      if (nl == std::string::npos) {
        if (buffer_.size() - start_ > JSONRPC_MAX_HEADER) return broken_ = BAD_HEADER;
        return NEED_MORE;
      }
      if (nl + 1 - start_ > JSONRPC_MAX_HEADER) return broken_ = BAD_HEADER;
      std::size_t end = nl;
      if (end > pos && buffer_[end - 1] == '\r') --end;
      const std::string line = buffer_.substr(pos, end - pos);
      pos = nl + 1;
      if (line.empty()) break;
      std::size_t v = 0;
      const long long kind = content_length_of(line, &v);
      if (kind == -2 || (kind == 0 && have_length && v != length)) return broken_ = BAD_HEADER;
      if (kind == 0) {
        have_length = true;
        length = v;
      }
    }
    if (!have_length) return broken_ = BAD_HEADER;
    if (length > max_body_) return broken_ = TOO_LARGE;
    start_ = pos;
    body_length_ = length;
    in_body_ = true;
  }
  if (buffer_.size() - start_ < body_length_) return NEED_MORE;
  body->assign(buffer_, start_, body_length_);
  start_ += body_length_;
  in_body_ = false;
  // Drop what was handed out once it outweighs what is kept.
  if (start_ > 65536 && start_ * 2 > buffer_.size()) {
    buffer_.erase(0, start_);
    start_ = 0;
  }
  return FRAME;
}

std::string JsonRpc_frame(const std::string& body) {
  return "Content-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body;
}

std::string JsonRpc_error_body(const std::string& id, int code, const char* message) {
  gchar* quoted = g_strescape(message, nullptr);
  std::string body = "{\"jsonrpc\":\"2.0\",\"id\":" + id +
                     ",\"error\":{\"code\":" + std::to_string(code) + ",\"message\":\"" + quoted +
                     "\"}}";
  g_free(quoted);
  return body;
}

bool JsonRpc_token_equal(const std::string& a, const std::string& b) {
  // Every byte of the longer text is looked at, whatever the texts hold.
  const std::size_t n = a.size() > b.size() ? a.size() : b.size();
  unsigned char diff = a.size() == b.size() ? 0 : 1;
  for (std::size_t i = 0; i < n; ++i) {
    const unsigned char x = i < a.size() ? static_cast<unsigned char>(a[i]) : 0;
    const unsigned char y = i < b.size() ? static_cast<unsigned char>(b[i]) : 0;
    diff |= static_cast<unsigned char>(x ^ y);
  }
  return diff == 0;
}

JsonRpcCheck JsonRpc_check_message(const std::string& body, const std::string& token) {
  const JsonScan scan = JsonRpc_scan(body);
  if (!scan.syntax_ok)
    return refusal(JsonRpc_error_body("null", JSONRPC_PARSE_ERROR, "Parse error"));
  if (!scan.top_object)
    return refusal(JsonRpc_error_body("null", JSONRPC_INVALID_REQUEST, "Invalid Request"));
  // The id as sent when it is an integer, also one beyond 64 bits (refused
  // under its own text, so that the client can tell which request it was).
  const JsonScanMember* id = scan.top_member("id");
  const bool int_id = id != nullptr && id->kind == JsonScanMember::INTEGER;
  const std::string id_text = int_id ? body.substr(id->begin, id->end - id->begin) : "null";
  const auto invalid = [&](const char* message) {
    return refusal(JsonRpc_error_body(id_text, JSONRPC_INVALID_REQUEST, message));
  };
  if (scan.depth > JSONRPC_MAX_DEPTH)
    return invalid("Invalid Request: nested deeper than " G_STRINGIFY(JSONRPC_MAX_DEPTH) " levels");
  if (scan.max_members > JSONRPC_MAX_MEMBERS)
    return invalid(
        "Invalid Request: an object of more than " G_STRINGIFY(JSONRPC_MAX_MEMBERS) " members");
  if (int_id && !id->int64_range) return invalid("Invalid Request: the id does not fit 64 bits");
  const JsonScanMember* method = scan.top_member("method");
  const bool named = method != nullptr && method->kind == JsonScanMember::STRING;
  const bool notification = id == nullptr && named;
  if (!notification && (!int_id || !named)) return invalid("Invalid Request");
  const JsonScanMember* version = scan.top_member("jsonrpc");
  if (version == nullptr || version->kind != JsonScanMember::STRING || version->text != "2.0")
    return invalid("Invalid Request: \"jsonrpc\" must be \"2.0\"");
  if (scan.top_member("result") != nullptr || scan.top_member("error") != nullptr)
    return invalid("Invalid Request: a request has no \"result\" or \"error\"");
  if (scan.bad_text_outside_params || !method->text_ok)
    return invalid("Invalid Request: a text holds NUL or a lone surrogate");
  const JsonScanMember* params = scan.top_member("params");
  const bool params_object =
      params != nullptr && params->kind == JsonScanMember::CONTAINER && body[params->begin] == '{';
  // The token before anything that costs more than this scan.
  if (!token.empty()) {
    const JsonScanMember* t = params_object ? scan.params_member("token") : nullptr;
    if (t == nullptr || t->kind != JsonScanMember::STRING || !t->text_ok ||
        !JsonRpc_token_equal(t->text, token)) {
      if (notification) return {JsonRpcCheck::DROP, "", "Unauthorized", ""};
      return refusal(JsonRpc_error_body(id_text, JSONRPC_UNAUTHORIZED, "Unauthorized"));
    }
  }
  if (scan.bad_text_in_params) {
    if (notification) return {JsonRpcCheck::DROP, "", "a text holds NUL or a lone surrogate", ""};
    return refusal(JsonRpc_error_body(id_text, JSONRPC_INVALID_PARAMS,
                                      "Invalid params: a text holds NUL or a lone surrogate"));
  }
  // The request passed on holds only what the handlers read, each member
  // a scalar (a nested value, which every handler refuses, as null), so
  // that the JSON-RPC server's own parse is flat and small whatever the
  // client sent. Params that are no object, or none, come as null, which
  // the handlers refuse as they refuse any params that are not an object.
  // An integer beyond 64 bits comes as the nearest one of 64 bits (the
  // server's parser would wrap it around: 2^64 would read as 0).
  const auto raw = [&](const JsonScanMember& m) {
    if (m.kind == JsonScanMember::CONTAINER) return std::string("null");
    if (m.kind == JsonScanMember::INTEGER && !m.int64_range)
      return std::string(body[m.begin] == '-' ? "-9223372036854775808" : "9223372036854775807");
    return body.substr(m.begin, m.end - m.begin);
  };
  std::string forward = "{\"jsonrpc\":\"2.0\"";
  if (!notification) forward += ",\"id\":" + id_text;
  forward += ",\"method\":" + raw(*method) + ",\"params\":";
  if (params_object) {
    forward += '{';
    bool first = true;
    for (const char* key : {"index", "state", "instance", "token", "hard"})
      if (const JsonScanMember* m = scan.params_member(key)) {
        if (!first) forward += ',';
        first = false;
        forward += '"';
        forward += key;
        forward += "\":" + raw(*m);
      }
    forward += '}';
  } else {
    forward += "null";
  }
  forward += '}';
  // The server's parser takes what is rebuilt here: valid UTF-8 (checked by
  // the scan), texts without NUL or lone surrogates, integers of 64 bits,
  // numbers and literals, in a flat object of known keys.
  return {JsonRpcCheck::FORWARD, "", nullptr, std::move(forward), !notification};
}
