// The gateway's framing filter: Content-Length framing with a cap, and the
// check that lets only well-formed JSON-RPC 2.0 requests reach the server.
#include "wardex/core/network/jsonrpc/JsonRpcFraming.h"

#include "wardex/core/network/jsonrpc/JsonRpcScan.h"

#include <glib.h>

#include <cmath>
#include <cstring>
#include <utility>
#include <vector>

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
  return {JsonRpcCheck::REPLY, std::move(reply), nullptr, "", false, "", ""};
}

// The characters of a header name (an HTTP token).
bool token_char(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
         std::strchr("!#$%&'*+-.^_`|~", c) != nullptr;
}

// Whether a header line (without its end; complete when its end was read)
// cannot be one: its name is empty or holds a character no name has. A
// line of JSON, or a body sent without a header, is known at its first
// byte.
bool broken_header_line(const char* line, std::size_t n, bool complete) {
  if (!complete && n == 1 && line[0] == '\r') return false; // the end of the header, half read
  for (std::size_t i = 0; i < n; ++i) {
    if (line[i] == ':') return i == 0;
    if (!token_char(line[i])) return true;
  }
  return complete;
}

// ---- GVariant's serialized form ----------------------------------------------------
// The few types of a request passed on (texts, int64, doubles, booleans, an
// empty maybe, a{sv} dictionaries), written as GLib writes them in normal
// form, without the cost of GLib's type registry and builders.

// The size of a container's framing offsets: the least that can hold its
// total size.
std::size_t offset_size(std::size_t total) {
  return total == 0 ? 0 : total <= 0xff ? 1 : total <= 0xffff ? 2 : total <= 0xffffffff ? 4 : 8;
}

// The total size of a container of the given body and count of offsets.
std::size_t framed_size(std::size_t body, std::size_t offsets) {
  if (body + offsets <= 0xff) return body + offsets;
  if (body + 2 * offsets <= 0xffff) return body + 2 * offsets;
  if (body + 4 * offsets <= 0xffffffff) return body + 4 * offsets;
  return body + 8 * offsets;
}

// Offsets are little-endian whatever the host.
void put_offset(std::string& out, std::size_t value, std::size_t size) {
  for (std::size_t i = 0; i < size; ++i)
    out += static_cast<char>((value >> (8 * i)) & 0xff);
}

// A value in a variant ("v"): the value's bytes, a NUL and its type.
std::string in_variant(std::string value, const char* type) {
  value += '\0';
  value += type;
  return value;
}

// An a{sv} of (key, variant bytes) entries: each entry {sv} aligned to 8,
// its key, its variant aligned to 8 and the key's end; then the end of each
// entry.
std::string dictionary(const std::vector<std::pair<const char*, std::string>>& entries) {
  std::string out;
  std::vector<std::size_t> ends;
  for (const auto& [key, value] : entries) {
    out.append((8 - out.size() % 8) % 8, '\0');
    std::string entry = key;
    entry += '\0';
    const std::size_t key_end = entry.size();
    entry.append((8 - entry.size() % 8) % 8, '\0');
    entry += value;
    put_offset(entry, key_end, offset_size(framed_size(entry.size(), 1)));
    out += entry;
    ends.push_back(out.size());
  }
  const std::size_t size = offset_size(framed_size(out.size(), ends.size()));
  for (const std::size_t end : ends)
    put_offset(out, end, size);
  return out;
}

template <typename T> std::string bytes_of(T value) {
  return std::string(reinterpret_cast<const char*>(&value), sizeof value);
}

// The value of a scalar member, in a variant, as the server's JSON reader
// makes it.
std::string variant_of(const std::string& body, const JsonScanMember& m) {
  switch (m.kind) {
  case JsonScanMember::STRING:
    return in_variant(std::string(m.text.c_str()) + '\0', "s");
  case JsonScanMember::INTEGER:
    if (!m.int64_range)
      return in_variant(bytes_of<gint64>(body[m.begin] == '-' ? G_MININT64 : G_MAXINT64), "x");
    return in_variant(bytes_of<gint64>(g_ascii_strtoll(body.c_str() + m.begin, nullptr, 10)), "x");
  case JsonScanMember::NUMBER:
    return in_variant(bytes_of<double>(g_ascii_strtod(body.c_str() + m.begin, nullptr)), "d");
  case JsonScanMember::LITERAL:
    if (body[m.begin] != 'n') return in_variant(std::string(1, body[m.begin] == 't'), "b");
    break;
  case JsonScanMember::CONTAINER:
    break;
  }
  return in_variant("", "mv");
}

void append_json_text(std::string& out, const char* text) {
  out += '"';
  for (const char* p = text; *p != '\0'; ++p) {
    const unsigned char ch = static_cast<unsigned char>(*p);
    if (ch == '"' || ch == '\\') {
      out += '\\';
      out += static_cast<char>(ch);
    } else if (ch < 0x20) {
      char escape[8];
      g_snprintf(escape, sizeof escape, "\\u%04x", ch);
      out += escape;
    } else {
      out += static_cast<char>(ch);
    }
  }
  out += '"';
}

void append_json(std::string& out, GVariant* v) {
  switch (g_variant_classify(v)) {
  case G_VARIANT_CLASS_BOOLEAN:
    out += g_variant_get_boolean(v) ? "true" : "false";
    return;
  case G_VARIANT_CLASS_BYTE:
    out += std::to_string(g_variant_get_byte(v));
    return;
  case G_VARIANT_CLASS_INT16:
    out += std::to_string(g_variant_get_int16(v));
    return;
  case G_VARIANT_CLASS_UINT16:
    out += std::to_string(g_variant_get_uint16(v));
    return;
  case G_VARIANT_CLASS_INT32:
    out += std::to_string(g_variant_get_int32(v));
    return;
  case G_VARIANT_CLASS_UINT32:
    out += std::to_string(g_variant_get_uint32(v));
    return;
  case G_VARIANT_CLASS_INT64:
    out += std::to_string(g_variant_get_int64(v));
    return;
  case G_VARIANT_CLASS_UINT64:
    out += std::to_string(g_variant_get_uint64(v));
    return;
  case G_VARIANT_CLASS_HANDLE:
    out += std::to_string(g_variant_get_handle(v));
    return;
  case G_VARIANT_CLASS_DOUBLE: {
    const double d = g_variant_get_double(v);
    if (!std::isfinite(d)) {
      out += "null"; // JSON has no infinities
      return;
    }
    char text[G_ASCII_DTOSTR_BUF_SIZE];
    out += g_ascii_dtostr(text, sizeof text, d);
    return;
  }
  case G_VARIANT_CLASS_STRING:
  case G_VARIANT_CLASS_OBJECT_PATH:
  case G_VARIANT_CLASS_SIGNATURE:
    append_json_text(out, g_variant_get_string(v, nullptr));
    return;
  case G_VARIANT_CLASS_VARIANT: {
    GVariant* inner = g_variant_get_variant(v);
    append_json(out, inner);
    g_variant_unref(inner);
    return;
  }
  case G_VARIANT_CLASS_MAYBE:
    if (g_variant_n_children(v) == 0) {
      out += "null";
      return;
    }
    break;
  default:
    break;
  }
  // Arrays, tuples and a maybe's value; a dictionary whose keys are texts
  // is an object.
  const gsize n = g_variant_n_children(v);
  const GVariantType* type = g_variant_get_type(v);
  const bool object =
      g_variant_type_is_array(type) && g_variant_type_is_dict_entry(g_variant_type_element(type)) &&
      g_variant_type_equal(g_variant_type_key(g_variant_type_element(type)), G_VARIANT_TYPE_STRING);
  if (g_variant_classify(v) == G_VARIANT_CLASS_MAYBE) {
    GVariant* child = g_variant_get_child_value(v, 0);
    append_json(out, child);
    g_variant_unref(child);
    return;
  }
  out += object ? '{' : '[';
  for (gsize i = 0; i < n; ++i) {
    if (i > 0) out += ',';
    GVariant* child = g_variant_get_child_value(v, i);
    if (object) {
      GVariant* key = g_variant_get_child_value(child, 0);
      GVariant* value = g_variant_get_child_value(child, 1);
      append_json_text(out, g_variant_get_string(key, nullptr));
      out += ':';
      append_json(out, value);
      g_variant_unref(key);
      g_variant_unref(value);
    } else {
      append_json(out, child);
    }
    g_variant_unref(child);
  }
  out += object ? '}' : ']';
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
        if (buffer_.size() - start_ > JSONRPC_MAX_HEADER ||
            broken_header_line(buffer_.data() + pos, buffer_.size() - pos, false))
          return broken_ = BAD_HEADER;
        return NEED_MORE;
      }
      if (nl + 1 - start_ > JSONRPC_MAX_HEADER) return broken_ = BAD_HEADER;
      std::size_t end = nl;
      if (end > pos && buffer_[end - 1] == '\r') --end;
      const std::string line = buffer_.substr(pos, end - pos);
      pos = nl + 1;
      if (line.empty()) break;
      if (broken_header_line(line.data(), line.size(), true)) return broken_ = BAD_HEADER;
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

bool JsonRpcFrameReader::has_message() const {
  if (broken_ != NEED_MORE) return false;
  if (in_body_) return buffer_.size() - start_ >= body_length_;
  // The header's end, then its length as next() reads it.
  std::size_t pos = start_;
  std::size_t length = 0;
  for (;;) {
    const std::size_t nl = buffer_.find('\n', pos);
    if (nl == std::string::npos) return false;
    std::size_t end = nl;
    if (end > pos && buffer_[end - 1] == '\r') --end;
    const std::string line = buffer_.substr(pos, end - pos);
    pos = nl + 1;
    if (line.empty()) break;
    std::size_t v = 0;
    if (content_length_of(line, &v) == 0) length = v;
  }
  return length <= max_body_ && buffer_.size() - pos >= length;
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

namespace {
// Between an error's message and its data (JsonRpc_message_with_data).
constexpr char kDataSeparator = '\x1e';
} // namespace

std::string JsonRpc_message_with_data(const char* message, const std::string& data) {
  return std::string(message) + kDataSeparator + data;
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

namespace {

JsonRpcCheck check_scanned(const std::string& body, const JsonScan& scan,
                           const std::string& token) {
  if (!scan.syntax_ok)
    return refusal(JsonRpc_error_body("null", JSONRPC_PARSE_ERROR, "Parse error"));
  if (!scan.top_object)
    return refusal(JsonRpc_error_body("null", JSONRPC_INVALID_REQUEST, "Invalid Request"));
  // The id as sent when it is an integer, also one beyond 64 bits (refused
  // under its own text, so that the client can tell which request it was),
  // or a text.
  const JsonScanMember* id = scan.top_member("id");
  const bool int_id = id != nullptr && id->kind == JsonScanMember::INTEGER;
  const bool text_id = id != nullptr && id->kind == JsonScanMember::STRING;
  // A text id with NUL or a lone surrogate cannot be echoed in JSON every
  // reader takes: refused under null.
  const bool usable_id = int_id || (text_id && id->text_ok);
  const std::string id_text = usable_id ? body.substr(id->begin, id->end - id->begin) : "null";
  const auto invalid = [&](const char* message) {
    return refusal(JsonRpc_error_body(id_text, JSONRPC_INVALID_REQUEST, message));
  };
  if (scan.depth > JSONRPC_MAX_DEPTH)
    return invalid("Invalid Request: nested deeper than " G_STRINGIFY(JSONRPC_MAX_DEPTH) " levels");
  if (scan.max_members > JSONRPC_MAX_MEMBERS)
    return invalid(
        "Invalid Request: an object of more than " G_STRINGIFY(JSONRPC_MAX_MEMBERS) " members");
  if (int_id && !id->int64_range) return invalid("Invalid Request: the id does not fit 64 bits");
  if (text_id && !id->text_ok)
    return invalid("Invalid Request: a text holds NUL or a lone surrogate");
  const JsonScanMember* method = scan.top_member("method");
  const bool named = method != nullptr && method->kind == JsonScanMember::STRING;
  const bool notification = id == nullptr && named;
  if (!notification && (!usable_id || !named)) return invalid("Invalid Request");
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
      if (notification) return {JsonRpcCheck::DROP, "", "Unauthorized", "", false, "", ""};
      return refusal(JsonRpc_error_body(id_text, JSONRPC_UNAUTHORIZED, "Unauthorized"));
    }
  }
  if (scan.bad_text_in_params) {
    if (notification)
      return {JsonRpcCheck::DROP, "", "a text holds NUL or a lone surrogate", "", false, "", ""};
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
  std::vector<std::pair<const char*, std::string>> message{
      {"jsonrpc", in_variant(std::string("2.0") + '\0', "s")}};
  if (!notification) {
    forward += ",\"id\":" + id_text;
    message.emplace_back("id", variant_of(body, *id));
  }
  forward += ",\"method\":" + raw(*method) + ",\"params\":";
  message.emplace_back("method", variant_of(body, *method));
  if (params_object) {
    forward += '{';
    std::vector<std::pair<const char*, std::string>> members;
    for (const char* key : {"index", "state", "instance", "token", "hard"})
      if (const JsonScanMember* m = scan.params_member(key)) {
        if (!members.empty()) forward += ',';
        forward += '"';
        forward += key;
        forward += "\":" + raw(*m);
        members.emplace_back(key, variant_of(body, *m));
      }
    forward += '}';
    message.emplace_back("params", in_variant(dictionary(members), "a{sv}"));
  } else {
    forward += "null";
    message.emplace_back("params", in_variant("", "mv"));
  }
  forward += '}';
  // The server's parser takes what is rebuilt here: valid UTF-8 (checked by
  // the scan), texts without NUL or lone surrogates, integers of 64 bits,
  // numbers and literals, in a flat object of known keys.
  return {JsonRpcCheck::FORWARD,
          "",
          nullptr,
          std::move(forward),
          !notification,
          dictionary(message),
          notification ? "" : id_text};
}

} // namespace

JsonRpcCheck JsonRpc_check_message(const std::string& body, const std::string& token) {
  return check_scanned(body, JsonRpc_scan(body), token);
}

JsonRpcBody JsonRpc_check_body(const std::string& body, const std::string& token) {
  JsonRpcBody out;
  const JsonScan scan = JsonRpc_scan(body);
  if (!scan.syntax_ok || !scan.top_array) {
    out.items.push_back(check_scanned(body, scan, token));
    return out;
  }
  // A batch: each element is a request of its own, nested one level less.
  if (scan.item_count == 0 || scan.depth > JSONRPC_MAX_DEPTH + 1) {
    out.items.push_back(
        refusal(JsonRpc_error_body("null", JSONRPC_INVALID_REQUEST, "Invalid Request")));
    return out;
  }
  if (scan.item_count > JSONRPC_MAX_BATCH) {
    out.items.push_back(refusal(JsonRpc_error_body(
        "null", JSONRPC_INVALID_REQUEST,
        "Invalid Request: a batch of more than " G_STRINGIFY(JSONRPC_MAX_BATCH) " requests")));
    return out;
  }
  out.batch = true;
  for (const auto& [begin, end] : scan.items)
    out.items.push_back(JsonRpc_check_message(body.substr(begin, end - begin), token));
  return out;
}

namespace {

// An error object; a message made by JsonRpc_message_with_data goes out as
// its message and its data.
void append_error(std::string& out, GVariant* error) {
  GVariant* e = g_variant_is_of_type(error, G_VARIANT_TYPE_VARIANT) ? g_variant_get_variant(error)
                                                                    : g_variant_ref(error);
  GVariant* code = nullptr;
  const char* message = nullptr;
  if (g_variant_is_of_type(e, G_VARIANT_TYPE_VARDICT)) {
    code = g_variant_lookup_value(e, "code", nullptr);
    g_variant_lookup(e, "message", "&s", &message);
  }
  const char* separator = message != nullptr ? std::strchr(message, kDataSeparator) : nullptr;
  if (code == nullptr || separator == nullptr) {
    append_json(out, e);
  } else {
    out += "{\"code\":";
    append_json(out, code);
    out += ",\"message\":";
    append_json_text(out, std::string(message, separator).c_str());
    out += ",\"data\":";
    append_json_text(out, separator + 1);
    out += '}';
  }
  if (code != nullptr) g_variant_unref(code);
  g_variant_unref(e);
}

} // namespace

bool JsonRpc_reply_with_id(const std::string& bytes, const std::string& id, std::string* json) {
  GVariant* v = g_variant_new_from_data(G_VARIANT_TYPE_VARDICT, bytes.data(), bytes.size(), FALSE,
                                        nullptr, nullptr);
  g_variant_ref_sink(v);
  GVariant* result = g_variant_lookup_value(v, "result", nullptr);
  GVariant* error = result == nullptr ? g_variant_lookup_value(v, "error", nullptr) : nullptr;
  *json = "{\"jsonrpc\":\"2.0\",\"id\":" + id;
  if (result != nullptr) {
    *json += ",\"result\":";
    append_json(*json, result);
  } else if (error != nullptr) {
    *json += ",\"error\":";
    append_error(*json, error);
  } else {
    *json += ",\"result\":null";
  }
  *json += '}';
  const bool is_result = result != nullptr;
  for (GVariant* member : {result, error, v})
    if (member != nullptr) g_variant_unref(member);
  return is_result;
}

std::string JsonRpc_variant_to_json(const std::string& bytes) {
  GVariant* v = g_variant_new_from_data(G_VARIANT_TYPE_VARDICT, bytes.data(), bytes.size(), FALSE,
                                        nullptr, nullptr);
  g_variant_ref_sink(v);
  std::string json;
  append_json(json, v);
  g_variant_unref(v);
  return json;
}
