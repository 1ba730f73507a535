// Fuzz target of the JSON-RPC gateway: the input is the byte stream a
// client sends on one connection, framed or not. The gateway runs in this
// process on loopback over a finite-state monitor built once; the input is
// written, the client's side is half-closed, and the main loop runs until
// the server closes the connection. Every reply must be a framed JSON-RPC
// object holding a result or an error, and every request passed on must
// read the same in both of its forms; anything else stops the run.
#include "fuzz_support.h"

#include "tessel/shell/cmd/cmd.h"
#include "wardex-lite/core/wardex_lite.h"
#include "wardex-lite/shell/cinit/WardexLiteShell.h"
#include "wardex/core/network/jsonrpc/JsonRpcFraming.h"
#include "wardex/core/network/jsonrpc/JsonRpcGateway.h"

#include <arpa/inet.h>
#include <glib.h>
#include <json-glib/json-glib.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

const char kModel[] = "MODULE main\n"
                      "VAR x : 0..3; b : boolean;\n"
                      "ASSIGN init(x) := 0;\n"
                      "LTLSPEC NAME p := G (x < 3)\n"
                      "LTLSPEC NAME q := G (b -> F x = 2)\n";

// The gateway's port, started with a monitor for property 0 on the first
// input; -1 when that failed.
int gateway_port(TesselEnv_ptr env) {
  static int port = -2;
  if (port != -2) return port;
  port = -1;
  Wardex_lite_Init(env);
  Wardex_lite_init_cmd(env);
  const std::string model =
      fuzz::write_file("m.smv", reinterpret_cast<const uint8_t*>(kModel), sizeof(kModel) - 1);
  bool built = false;
  fuzz::guarded([&] {
    built = Cmd_CommandExecute(env, ("read_model -i " + model).c_str()) == 0 &&
            Cmd_CommandExecute(env, "go") == 0 &&
            Cmd_CommandExecute(env, "build_monitor -n 0") == 0;
  });
  if (!built) return port;
  int listened = -1;
  if (start_jsonrpc_gateway(env, {"127.0.0.1", 0, "Service", ""}, &listened) != nullptr)
    port = listened;
  return port;
}

// The GVariant form of a request passed on is, byte for byte, what the
// server's JSON reader makes of its JSON form.
void check_variant(const JsonRpcCheck& check) {
  JsonParser* parser = json_parser_new_immutable();
  if (!json_parser_load_from_data(parser, check.body.data(), static_cast<gssize>(check.body.size()),
                                  nullptr))
    std::abort();
  GVariant* v = json_gvariant_deserialize(json_parser_get_root(parser), nullptr, nullptr);
  g_object_unref(parser);
  if (v == nullptr) std::abort();
  g_variant_ref_sink(v);
  if (check.variant !=
      std::string(static_cast<const char*>(g_variant_get_data(v)), g_variant_get_size(v)))
    std::abort();
  g_variant_unref(v);
}

// The replies the input asks for when its stream is never refused: one per
// call passed on and one per refused message, one per batch that holds
// either; -1 when the stream is refused (the calls still with the server
// then go unanswered).
int replies_asked(const uint8_t* data, size_t size) {
  JsonRpcFrameReader reader(JSONRPC_MAX_MESSAGE);
  reader.feed(reinterpret_cast<const char*>(data), size);
  std::string body;
  int asked = 0;
  for (;;) {
    const JsonRpcFrameReader::Event e = reader.next(&body);
    if (e == JsonRpcFrameReader::NEED_MORE) return asked;
    if (e != JsonRpcFrameReader::FRAME) return -1;
    const JsonRpcBody checked = JsonRpc_check_body(body);
    int answered = 0;
    for (const JsonRpcCheck& check : checked.items) {
      if (check.kind == JsonRpcCheck::FORWARD) check_variant(check);
      answered += check.kind == JsonRpcCheck::REPLY || check.call;
    }
    asked += checked.batch ? (answered > 0 ? 1 : 0) : answered;
  }
}

// A reply object: a result or an error, not both.
void check_reply_object(JsonNode* node) {
  if (node == nullptr || !JSON_NODE_HOLDS_OBJECT(node)) std::abort();
  JsonObject* obj = json_node_get_object(node);
  if (json_object_has_member(obj, "result") == json_object_has_member(obj, "error")) std::abort();
}

void check_replies(const std::string& received, int asked) {
  JsonRpcFrameReader reader(SIZE_MAX);
  reader.feed(received.data(), received.size());
  std::string body;
  int replies = 0;
  while (reader.next(&body) == JsonRpcFrameReader::FRAME) {
    ++replies;
    JsonParser* parser = json_parser_new();
    if (!json_parser_load_from_data(parser, body.data(), static_cast<gssize>(body.size()), nullptr))
      std::abort();
    JsonNode* root = json_parser_get_root(parser);
    if (root != nullptr && JSON_NODE_HOLDS_ARRAY(root)) {
      // A batch's replies, never an empty array.
      JsonArray* replies_of_batch = json_node_get_array(root);
      if (json_array_get_length(replies_of_batch) == 0) std::abort();
      for (guint i = 0; i < json_array_get_length(replies_of_batch); ++i)
        check_reply_object(json_array_get_element(replies_of_batch, i));
    } else {
      check_reply_object(root);
    }
    g_object_unref(parser);
  }
  if (reader.pending() != 0) std::abort(); // a reply cut short
  // Every call the filter passed on is one the server read and answered.
  if (asked >= 0 && replies != asked) std::abort();
  if (std::getenv("WARDEX_FUZZ_SHOW") != nullptr) std::fprintf(stderr, "replies: %d\n", replies);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  TesselEnv_ptr env = fuzz::env();
  const int port = gateway_port(env);
  if (port < 0) return 0;

  const int fd = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_port = htons(static_cast<uint16_t>(port));
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
    close(fd);
    return 0;
  }
  std::string received;
  size_t sent = 0;
  bool ended = false;
  bool closed = false;
  // The loop runs until the server closes; the bound only guards a hang.
  for (int round = 0; round < 200000; ++round) {
    if (sent < size) {
      const ssize_t n = send(fd, data + sent, size - sent, MSG_DONTWAIT | MSG_NOSIGNAL);
      if (n > 0) sent += static_cast<size_t>(n);
      if (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK) sent = size;
    } else if (!ended) {
      shutdown(fd, SHUT_WR);
      ended = true;
    }
    g_main_context_iteration(nullptr, false);
    char buf[65536];
    const ssize_t n = recv(fd, buf, sizeof buf, MSG_DONTWAIT);
    if (n > 0) received.append(buf, static_cast<size_t>(n));
    if (n == 0 || (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK)) {
      closed = n == 0; // an orderly close: every reply has come
      break;
    }
  }
  close(fd);
  // Let the server see the close.
  for (int round = 0; round < 100 && g_main_context_iteration(nullptr, false); ++round) {
  }
  check_replies(received, closed ? replies_asked(data, size) : -1);
  return 0;
}
