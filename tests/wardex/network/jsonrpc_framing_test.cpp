// The gateway's framing filter: how byte streams are cut into messages and
// refused, what reaches the JSON-RPC server, and the token comparison.
#include "wardex/core/network/jsonrpc/JsonRpcFraming.h"
#include "wardex/core/network/jsonrpc/JsonRpcGateway.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// The events and bodies of a stream fed in pieces of `chunk` bytes, up to
// the first refusal.
std::vector<std::string> cut(const std::string& stream, std::size_t chunk, std::size_t cap = 64) {
  JsonRpcFrameReader reader(cap);
  std::vector<std::string> out;
  for (std::size_t at = 0; at < stream.size(); at += chunk) {
    reader.feed(stream.data() + at, std::min(chunk, stream.size() - at));
    std::string body;
    for (;;) {
      const JsonRpcFrameReader::Event e = reader.next(&body);
      if (e == JsonRpcFrameReader::NEED_MORE) break;
      if (e == JsonRpcFrameReader::FRAME) {
        out.push_back(body);
        continue;
      }
      out.push_back(e == JsonRpcFrameReader::TOO_LARGE ? "<too large>" : "<bad header>");
      return out;
    }
  }
  return out;
}

struct FramingCase {
  const char* what;
  std::string stream;
  std::vector<std::string> expected;
};

TEST(JsonRpcFraming, CutsStreamsIntoBodiesAndRefusesBadHeaders) {
  const std::string big(65, 'x');
  const std::vector<FramingCase> cases = {
      {"two messages", "Content-Length: 2\r\n\r\n{}Content-Length: 3\r\n\r\n[1]", {"{}", "[1]"}},
      {"bare newlines and other headers",
       "Content-Type: application/json\nContent-Length:  2 \n\n{}",
       {"{}"}},
      {"the name in any case", "content-LENGTH: 1\r\n\r\n7", {"7"}},
      {"an empty body", "Content-Length: 0\r\n\r\n", {""}},
      {"exactly the cap",
       "Content-Length: 64\r\n\r\n" + std::string(64, 'y'),
       {std::string(64, 'y')}},
      {"a body not yet complete", "Content-Length: 5\r\n\r\n{}", {}},
      {"no Content-Length", "Content-Type: x\r\n\r\n{}", {"<bad header>"}},
      {"a negative length", "Content-Length: -2\r\n\r\n{}", {"<bad header>"}},
      {"a non-numeric length", "Content-Length: 2a\r\n\r\n{}", {"<bad header>"}},
      {"an empty length", "Content-Length:\r\n\r\n{}", {"<bad header>"}},
      {"two lengths that differ",
       "Content-Length: 2\r\nContent-Length: 3\r\n\r\n{}",
       {"<bad header>"}},
      {"one past the cap", "Content-Length: 65\r\n\r\n" + big, {"<too large>"}},
      {"10^12", "Content-Length: 1000000000000\r\n\r\n", {"<too large>"}},
      {"beyond 64 bits", "Content-Length: 99999999999999999999999999\r\n\r\n", {"<too large>"}},
      {"an endless header", "X-Pad: " + std::string(JSONRPC_MAX_HEADER, 'a'), {"<bad header>"}},
      {"a good message, then a lost stream",
       "Content-Length: 2\r\n\r\n{}Content-Length: x\r\n\r\n",
       {"{}", "<bad header>"}},
  };
  for (const FramingCase& c : cases)
    for (std::size_t chunk : {std::size_t{1}, std::size_t{7}, std::size_t{100000}})
      EXPECT_EQ(cut(c.stream, chunk), c.expected) << c.what << ", pieces of " << chunk;
}

TEST(JsonRpcFraming, RefusesTooLargeBeforeTheBodyArrives) {
  JsonRpcFrameReader reader(JSONRPC_MAX_MESSAGE);
  const std::string header =
      "Content-Length: " + std::to_string(JSONRPC_MAX_MESSAGE + 1) + "\r\n\r\n";
  reader.feed(header.data(), header.size());
  std::string body;
  EXPECT_EQ(reader.next(&body), JsonRpcFrameReader::TOO_LARGE);
  EXPECT_EQ(reader.next(&body), JsonRpcFrameReader::TOO_LARGE); // the stream stays lost
}

struct CheckCase {
  const char* body;
  JsonRpcCheck::Kind kind;
  const char* reply; // REPLY: the whole error body; FORWARD: the body passed on ("" : unchanged)
};

TEST(JsonRpcFraming, PassesRequestsAndAnswersTheRest) {
  const std::vector<CheckCase> cases = {
      {R"({"jsonrpc":"2.0","id":1,"method":"heartbeat","params":{"index":0,"state":"x = 1"}})",
       JsonRpcCheck::FORWARD, ""},
      {R"({"jsonrpc":"2.0","method":"reset","params":{"index":0}})", JsonRpcCheck::FORWARD, ""},
      {R"({"jsonrpc":"2.0","id":2,"method":"heartbeat"})", JsonRpcCheck::FORWARD,
       R"({"jsonrpc":"2.0","id":2,"method":"heartbeat","params":null})"},
      {"", JsonRpcCheck::REPLY,
       R"({"jsonrpc":"2.0","id":null,"error":{"code":-32700,"message":"Parse error"}})"},
      {"{\"id\":1,", JsonRpcCheck::REPLY,
       R"({"jsonrpc":"2.0","id":null,"error":{"code":-32700,"message":"Parse error"}})"},
      {"[1,2]", JsonRpcCheck::REPLY,
       R"({"jsonrpc":"2.0","id":null,"error":{"code":-32600,"message":"Invalid Request"}})"},
      {"17", JsonRpcCheck::REPLY,
       R"({"jsonrpc":"2.0","id":null,"error":{"code":-32600,"message":"Invalid Request"}})"},
      {R"({"jsonrpc":"2.0","id":"a","method":"heartbeat","params":{}})", JsonRpcCheck::REPLY,
       R"({"jsonrpc":"2.0","id":null,"error":{"code":-32600,"message":"Invalid Request"}})"},
      {R"({"jsonrpc":"2.0","id":null,"method":"heartbeat","params":{}})", JsonRpcCheck::REPLY,
       R"({"jsonrpc":"2.0","id":null,"error":{"code":-32600,"message":"Invalid Request"}})"},
      {R"({"jsonrpc":"2.0","id":4,"params":{}})", JsonRpcCheck::REPLY,
       R"({"jsonrpc":"2.0","id":4,"error":{"code":-32600,"message":"Invalid Request"}})"},
      {R"({"jsonrpc":"2.0","id":5,"method":7,"params":{}})", JsonRpcCheck::REPLY,
       R"({"jsonrpc":"2.0","id":5,"error":{"code":-32600,"message":"Invalid Request"}})"},
  };
  for (const CheckCase& c : cases) {
    const JsonRpcCheck check = JsonRpc_check_message(c.body);
    EXPECT_EQ(check.kind, c.kind) << c.body;
    EXPECT_EQ(c.kind == JsonRpcCheck::REPLY ? check.reply : check.body, c.reply) << c.body;
  }
}

TEST(JsonRpcFraming, TokensMatchOnlyWhenEqual) {
  EXPECT_TRUE(JsonRpc_token_equal("s3cret", "s3cret"));
  EXPECT_TRUE(JsonRpc_token_equal("", ""));
  for (const char* other : {"s3creT", "s3cre", "s3crett", "", "S3cret"})
    EXPECT_FALSE(JsonRpc_token_equal("s3cret", other)) << other;
  EXPECT_FALSE(JsonRpc_token_equal(std::string("a\0b", 3), std::string("a\0c", 3)));
}

} // namespace
