// The gateway's framing filter: Content-Length framing with a cap, and the
// check that lets only well-formed JSON-RPC 2.0 requests reach the server.
#include "wardex/core/network/jsonrpc/JsonRpcFraming.h"

#include <json-glib/json-glib.h>

#include <cstring>
#include <memory>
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

struct ParserDeleter {
  void operator()(JsonParser* p) const { g_object_unref(p); }
};

struct NodeDeleter {
  void operator()(JsonNode* n) const { json_node_unref(n); }
};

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

JsonRpcCheck JsonRpc_check_message(const std::string& body) {
  std::unique_ptr<JsonParser, ParserDeleter> parser(json_parser_new_immutable());
  if (body.empty() || !json_parser_load_from_data(parser.get(), body.data(),
                                                  static_cast<gssize>(body.size()), nullptr))
    return refusal(JsonRpc_error_body("null", JSONRPC_PARSE_ERROR, "Parse error"));
  JsonNode* root = json_parser_get_root(parser.get());
  if (root == nullptr || !JSON_NODE_HOLDS_OBJECT(root))
    return refusal(JsonRpc_error_body("null", JSONRPC_INVALID_REQUEST, "Invalid Request"));
  JsonObject* obj = json_node_get_object(root);
  JsonNode* id = json_object_get_member(obj, "id");
  JsonNode* method = json_object_get_member(obj, "method");
  const bool int_id =
      id != nullptr && JSON_NODE_HOLDS_VALUE(id) && json_node_get_value_type(id) == G_TYPE_INT64;
  const std::string id_text = int_id ? std::to_string(json_node_get_int(id)) : "null";
  const bool named = method != nullptr && JSON_NODE_HOLDS_VALUE(method) &&
                     json_node_get_value_type(method) == G_TYPE_STRING;
  const bool notification = id == nullptr && named;
  if (!notification && (!int_id || !named))
    return refusal(JsonRpc_error_body(id_text, JSONRPC_INVALID_REQUEST, "Invalid Request"));
  // The server takes only messages with params: missing ones come as null,
  // which the handlers refuse as they refuse any params that are not an
  // object.
  JsonRpcCheck forward{JsonRpcCheck::FORWARD, "", nullptr, ""};
  if (!json_object_has_member(obj, "params")) {
    std::unique_ptr<JsonNode, NodeDeleter> copy(json_node_copy(root));
    json_object_set_null_member(json_node_get_object(copy.get()), "params");
    gchar* text = json_to_string(copy.get(), false);
    forward.body = text;
    g_free(text);
  }
  GVariant* v = json_gvariant_deserialize(root, nullptr, nullptr);
  if (v == nullptr) {
    if (notification) return {JsonRpcCheck::DROP, "", "content the server cannot carry", ""};
    return refusal(JsonRpc_error_body(id_text, JSONRPC_INVALID_REQUEST, "Invalid Request"));
  }
  g_variant_unref(g_variant_take_ref(v));
  return forward;
}
