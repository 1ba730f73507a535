// The gateway's framing filter: how byte streams are cut into messages and
// refused, what reaches the JSON-RPC server, and the token comparison.
#include "wardex/core/network/jsonrpc/JsonRpcFraming.h"
#include "wardex/core/network/jsonrpc/JsonRpcGateway.h"
#include "wardex/core/network/jsonrpc/JsonRpcScan.h"

#include <gtest/gtest.h>
#include <json-glib/json-glib.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

// The events and bodies of a stream fed in pieces of `chunk` bytes, up to
// the first refusal.
std::vector<std::string> cut(const std::string& stream, std::size_t chunk, std::size_t cap = 64) {
  // One reader serves the whole stream, so a header or body split between two pieces is joined by
  // the state it keeps. The default cap of 64 is what the 64 and 65 byte cases of the table are
  // built around.
  JsonRpcFrameReader reader(cap);
  std::vector<std::string> out;
  for (std::size_t at = 0; at < stream.size(); at += chunk) {
    reader.feed(stream.data() + at, std::min(chunk, stream.size() - at));
    std::string body;
    // One piece can complete several messages, so the reader is drained until it asks for more.
    // With the stream fed whole, "{}" and "[1]" both come out of a single feed.
    for (;;) {
      const JsonRpcFrameReader::Event e = reader.next(&body);
      if (e == JsonRpcFrameReader::NEED_MORE) break;
      if (e == JsonRpcFrameReader::FRAME) {
        out.push_back(body);
        continue;
      }
      // A refusal has to end the loop: the reader repeats it on later calls and would never reach
      // NEED_MORE. Bodies cut before it stay in the list, so a good message followed by a bad
      // header gives {"{}", "<bad header>"}.
      out.push_back(e == JsonRpcFrameReader::TOO_LARGE ? "<too large>" : "<bad header>");
      return out;
    }
  }
  return out;
}

// An expected list that is empty means the reader is still waiting, which differs from {""}, one
// complete message with an empty body.
struct FramingCase {
  const char* what;
  std::string stream;
  std::vector<std::string> expected;
};

TEST(JsonRpcFraming, CutsStreamsIntoBodiesAndRefusesBadHeaders) {
  // One byte more than the default cap of cut(), so the refused body is really present in the
  // stream and the refusal does not come from missing bytes.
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
      {"a body without a header",
       R"({"jsonrpc":"2.0","id":1,"method":"heartbeat"})",
       {"<bad header>"}},
      {"newline-delimited JSON",
       "{\"jsonrpc\":\"2.0\"}\n{\"jsonrpc\":\"2.0\"}\n",
       {"<bad header>"}},
      {"a batch without a header", "[{}]", {"<bad header>"}},
      {"a line without a colon", "Content-Length 2\r\n\r\n{}", {"<bad header>"}},
      {"an empty name", "Content-Length: 2\r\n: x\r\n\r\n{}", {"<bad header>"}},
      {"a space in a name", "Content Length: 2\r\n\r\n{}", {"<bad header>"}},
      {"JSON after a message", "Content-Length: 2\r\n\r\n{}{}", {"{}", "<bad header>"}},
  };
  // The outcome must not depend on where the stream is split. Pieces of 1 byte break up every line
  // ending and header name, pieces of 7 split at uneven places, and the large size hands over many
  // bytes at once.
  for (const FramingCase& c : cases)
    for (std::size_t chunk : {std::size_t{1}, std::size_t{7}, std::size_t{100000}})
      EXPECT_EQ(cut(c.stream, chunk), c.expected) << c.what << ", pieces of " << chunk;
}

// Only the header is fed, so a reader that waited for the body before judging its length would
// answer NEED_MORE here and could be made to store an oversized body first.
TEST(JsonRpcFraming, RefusesTooLargeBeforeTheBodyArrives) {
  JsonRpcFrameReader reader(JSONRPC_MAX_MESSAGE);
  // The limit itself is allowed, so limit plus one is the smallest length that must be refused.
  const std::string header =
      "Content-Length: " + std::to_string(JSONRPC_MAX_MESSAGE + 1) + "\r\n\r\n";
  reader.feed(header.data(), header.size());
  std::string body;
  EXPECT_EQ(reader.next(&body), JsonRpcFrameReader::TOO_LARGE);
  EXPECT_EQ(reader.next(&body), JsonRpcFrameReader::TOO_LARGE); // the stream stays lost
}

// None of these starts can begin a header line or end a header, so the answer must be BAD_HEADER
// at once. Waiting for a line end would leave a client that sends bare JSON without a newline
// hanging with no reply. In "\r\r" the first byte could still begin a line end; it is the second
// that rules it out.
TEST(JsonRpcFraming, RefusesJsonWithoutAHeaderAtItsFirstByte) {
  for (const char* first : {"{", "[", " ", "\"", "\r\r"}) {
    JsonRpcFrameReader reader(JSONRPC_MAX_MESSAGE);
    reader.feed(first, std::strlen(first));
    std::string body;
    EXPECT_EQ(reader.next(&body), JsonRpcFrameReader::BAD_HEADER) << first;
  }
  // A header line, or the header's end, half read waits for the rest.
  for (const char* part : {"Content-Len", "Content-Length: 2\r\n\r", "X-A: {\r\n"}) {
    // The brace in "X-A: {" is harmless because it stands in a header's value, not at the start of
    // a line. The lone "\r" at the end of the second text may still be followed by "\n", so it has
    // to wait too.
    JsonRpcFrameReader reader(JSONRPC_MAX_MESSAGE);
    reader.feed(part, std::strlen(part));
    std::string body;
    EXPECT_EQ(reader.next(&body), JsonRpcFrameReader::NEED_MORE) << part;
  }
}

// An empty reply on a FORWARD case means that the body must come through byte for byte. DROP cases
// have nothing to compare, and their reply is ignored.
struct CheckCase {
  std::string body;
  JsonRpcCheck::Kind kind;
  std::string reply; // REPLY: the whole error body; FORWARD: the body passed on ("" : unchanged)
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
      {R"({"jsonrpc":"2.0","id":"a","method":"heartbeat","params":{}})", JsonRpcCheck::FORWARD, ""},
      {R"({"jsonrpc":"2.0","id":"a\u0041","method":7,"params":{}})", JsonRpcCheck::REPLY,
       R"({"jsonrpc":"2.0","id":"a\u0041","error":{"code":-32600,"message":"Invalid Request"}})"},
      {R"({"jsonrpc":"2.0","id":1.5,"method":"heartbeat","params":{}})", JsonRpcCheck::REPLY,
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
    // The table leaves reply empty for unchanged bodies, so the input itself becomes the expected
    // text.
    const std::string expected = c.reply.empty() ? c.body : c.reply;
    EXPECT_EQ(c.kind == JsonRpcCheck::REPLY ? check.reply : check.body, expected) << c.body;
  }
}

// The error body of a refusal under the id's text.
std::string error_of(const std::string& id, int code, const std::string& message) {
  // Both id and message are pasted in as they are. The id must already be JSON text, 7 for a
  // number or "x" with its quotes for a string, and a message holding quotes would need them
  // escaped by the caller.
  return "{\"jsonrpc\":\"2.0\",\"id\":" + id + ",\"error\":{\"code\":" + std::to_string(code) +
         ",\"message\":\"" + message + "\"}}";
}

// Opens the given number of levels around inner and closes them again: two levels of '[' around 0
// give [[0]], and two of '{' give {"a":{"a":0}}. An object level ends in a colon, so inner must
// not be empty with '{', whereas [[]] is valid with an empty inner.
std::string nested(std::size_t levels, char open, char close, const std::string& inner) {
  std::string s;
  for (std::size_t i = 0; i < levels; ++i)
    s += open == '{' ? std::string("{\"a\":") : std::string(1, open);
  s += inner;
  return s + std::string(levels, close);
}

// Depth has to be measured without recursion into the input, since a recursive parser could run
// out of stack on 40000 levels. The id is still wanted for the reply, even when it comes after the
// part that is too deep.
TEST(JsonRpcFraming, DeepNestingIsRefusedBeforeAnyParser) {
  // The head opens the request object and leaves it open, so each body below ends with one more
  // closing brace.
  const std::string head = R"({"jsonrpc":"2.0","id":7,"method":"heartbeat","params":)";
  const std::string bad = "Invalid Request: nested deeper than 64 levels";
  struct Case {
    const char* what;
    std::string body;
    std::string reply; // "" : passed on
  };
  // The request object and the params object are levels one and two, so 62 arrays inside make
  // exactly 64 and pass, and 63 make 65 and are refused. The text cut at 40001 characters holds
  // 40000 opening brackets and the 0 but no closing bracket: the parse error then wins over the
  // depth, and the id 7 read before it is not used. Bare arrays are no request at all and get the
  // plain message.
  const std::vector<Case> cases = {
      {"40000 arrays in the params", head + nested(40000, '[', ']', "0") + "}",
       error_of("7", -32600, bad)},
      {"40000 objects in the params", head + nested(40000, '{', '}', "0") + "}",
       error_of("7", -32600, bad)},
      {"40000 bare arrays", nested(40000, '[', ']', ""),
       error_of("null", -32600, "Invalid Request")},
      {"the id after the nesting",
       R"({"jsonrpc":"2.0","method":"heartbeat","params":)" + nested(100, '[', ']', "") +
           R"(,"id":9})",
       error_of("9", -32600, bad)},
      {"nesting cut short", head + nested(40000, '[', ']', "0").substr(0, 40001),
       error_of("null", -32700, "Parse error")},
      {"64 levels pass",
       head + "{\"index\":0,\"state\":\"x = 1\",\"n\":" + nested(62, '[', ']', "0") + "}}", ""},
      {"65 levels do not",
       head + "{\"index\":0,\"state\":\"x = 1\",\"n\":" + nested(63, '[', ']', "0") + "}}",
       error_of("7", -32600, bad)},
  };
  for (const Case& c : cases) {
    const JsonRpcCheck check = JsonRpc_check_message(c.body);
    if (c.reply.empty()) {
      // The member "n" that carried the nesting is missing from the forwarded body: members that
      // the handlers do not read are left out, so deep values do not travel further.
      EXPECT_EQ(check.kind, JsonRpcCheck::FORWARD) << c.what;
      EXPECT_EQ(
          check.body,
          R"({"jsonrpc":"2.0","id":7,"method":"heartbeat","params":{"index":0,"state":"x = 1"}})")
          << c.what;
    } else {
      EXPECT_EQ(check.kind, JsonRpcCheck::REPLY) << c.what;
      EXPECT_EQ(check.reply, c.reply) << c.what;
    }
  }
}

TEST(JsonRpcFraming, ObjectsOfTooManyMembersAreRefused) {
  // The object stays open so that members can still be added. With index and state, the 4094
  // generated members make 4096, which passes; "one more" makes 4097, which is refused.
  std::string params = "{\"index\":0,\"state\":\"x = 1\"";
  for (int i = 0; i < 4094; ++i)
    params += ",\"k" + std::to_string(i) + "\":0";
  const std::string head = R"({"jsonrpc":"2.0","id":3,"method":"heartbeat","params":)";
  EXPECT_EQ(JsonRpc_check_message(head + params + "}}").kind, JsonRpcCheck::FORWARD);
  EXPECT_EQ(JsonRpc_check_message(head + params + ",\"one more\":0}}").reply,
            error_of("3", -32600, "Invalid Request: an object of more than 4096 members"));
}

// What the JSON-RPC server makes of a request: its parse and the params as
// it hands them to the handlers, printed; "" when it could not read it.
std::string server_reads(const std::string& body, std::string* params = nullptr) {
  // Returns "" when the body was read and "unread" when the parse or the conversion gave nothing;
  // in the second case *params is left as it was. Errors are not collected, so a failure shows
  // only as v staying null.
  JsonParser* parser = json_parser_new_immutable();
  GVariant* v = nullptr;
  if (json_parser_load_from_data(parser, body.data(), static_cast<gssize>(body.size()), nullptr))
    v = json_gvariant_deserialize(json_parser_get_root(parser), nullptr, nullptr);
  g_object_unref(parser);
  if (v == nullptr) return "unread";
  // The new variant starts with a floating reference. Sinking it makes this function the owner, so
  // the single unref at the end releases it.
  g_variant_ref_sink(v);
  if (params != nullptr) {
    GVariant* p = g_variant_lookup_value(v, "params", nullptr);
    // Printing with type annotations is what makes the expected texts spell out int64 and @mv, so
    // a number that changed its type fails as well as one that changed its value. The literal
    // "none" is duplicated so that g_free fits both branches.
    gchar* text = p != nullptr ? g_variant_print(p, true) : g_strdup("none");
    *params = text;
    g_free(text);
    if (p != nullptr) g_variant_unref(p);
  }
  g_variant_unref(v);
  return "";
}

// The GVariant form of what is passed on holds, byte for byte, what the
// server's JSON reader makes of the JSON form.
void expect_variant_as_read(const JsonRpcCheck& check) {
  // The ASSERT macros require a void function and leave only this helper, not the test that called
  // it, so a caller's loop goes on with its next case.
  JsonParser* parser = json_parser_new_immutable();
  ASSERT_TRUE(json_parser_load_from_data(parser, check.body.data(),
                                         static_cast<gssize>(check.body.size()), nullptr))
      << check.body;
  GVariant* v = json_gvariant_deserialize(json_parser_get_root(parser), nullptr, nullptr);
  g_object_unref(parser);
  ASSERT_NE(v, nullptr) << check.body;
  g_variant_ref_sink(v);
  // The raw serialised bytes are compared, not the values, so check.variant must also match in
  // member order, padding and framing offsets.
  const std::string read(static_cast<const char*>(g_variant_get_data(v)), g_variant_get_size(v));
  EXPECT_EQ(g_variant_is_of_type(v, G_VARIANT_TYPE_VARDICT), TRUE) << check.body;
  EXPECT_EQ(check.variant, read) << check.body;
  g_variant_unref(v);
}

// Every request passed on is one the server reads (it drops the connection
// on one it cannot), with the values the client sent; an integer beyond 64
// bits as the nearest one of 64 bits, never wrapped around.
TEST(JsonRpcFraming, WhatIsPassedOnIsReadAsSent) {
  // Each out of range integer would look valid if it wrapped: 18446744073709551616 is 2^64 and
  // would become index 0, and -18446744073709551617 would become -1. They are clamped to the ends
  // of the signed 64 bit range instead. 1e999 is too large for a double and reads as inf, and a
  // nested object in place of a text reads as null.
  const std::string call = R"({"jsonrpc":"2.0","id":5,"method":"heartbeat","params":)";
  const struct {
    std::string params;
    const char* read; // the params as the server hands them on
  } cases[] = {
      {R"({"index":0,"state":"x = \u00e9\n\ud83d\ude00"})",
       "{'index': <int64 0>, 'state': <'x = \u00e9\\n\U0001F600'>}"},
      {R"({"index":18446744073709551616,"state":"x"})",
       "{'index': <int64 9223372036854775807>, 'state': <'x'>}"},
      {R"({"index":-18446744073709551617,"hard":true})",
       "{'index': <int64 -9223372036854775808>, 'hard': <true>}"},
      {R"({"index":9223372036854775808,"hard":null})",
       "{'index': <int64 9223372036854775807>, 'hard': <@mv nothing>}"},
      {R"({"index":-0,"state":1e999,"instance":-1.5E-3,"token":false})",
       "{'index': <int64 0>, 'state': <inf>, 'instance': <-0.0015>, 'token': <false>}"},
      {R"({"index":"p","state":{"deep":[1,2]}})", "{'index': <'p'>, 'state': <@mv nothing>}"},
  };
  for (const auto& c : cases) {
    const JsonRpcCheck check = JsonRpc_check_message(call + c.params + "}");
    // Stops the test here because the body and variant examined below are meaningful only for a
    // request that is passed on.
    ASSERT_EQ(check.kind, JsonRpcCheck::FORWARD) << c.params;
    std::string params;
    EXPECT_EQ(server_reads(check.body, &params), "") << check.body;
    EXPECT_EQ(params, c.read) << check.body;
    expect_variant_as_read(check);
  }
}

// Long texts widen the GVariant form's framing offsets to 2 and 4 bytes.
TEST(JsonRpcFraming, LongRequestsArePassedOnInBothForms) {
  // GVariant picks the offset size by the size of each container: one byte up to 255 bytes, two up
  // to 65535, then four. At 200 the text itself stays under 256 bytes while the whole message goes
  // over, so both sizes meet in one message; 70000 forces four bytes, and 0 covers the empty text.
  for (const std::size_t length : {0, 200, 300, 70000}) {
    const JsonRpcCheck check = JsonRpc_check_message(
        R"({"jsonrpc":"2.0","id":1,"method":"heartbeat","params":{"index":0,"state":")" +
        std::string(length, 'x') + R"("}})");
    ASSERT_EQ(check.kind, JsonRpcCheck::FORWARD) << length;
    expect_variant_as_read(check);
  }
}

// A reply in the GVariant form reads, as JSON, as the server's JSON writer
// would have written it.
TEST(JsonRpcFraming, RepliesInTheGVariantFormReadAsJson) {
  // The first two replies have the shape of a result and an error, with quotes, a backslash, a
  // newline, a tab and a control character that must be escaped. The others cover the ends of the
  // integer range, empty arrays, nothing values, tuples and an empty dictionary.
  for (const char* reply : {
           "{'jsonrpc': <'2.0'>, 'id': <int64 -9223372036854775808>, 'result': <'unknown'>}",
           "{'jsonrpc': <'2.0'>, 'id': <int64 3>, 'error': <{'code': <int32 -32602>, "
           "'message': <'Invalid params: \"state\" must be a text\\\n\t\u00e9\x01'>}>}",
           "{'id': <int64 9223372036854775807>, 'result': <{'a': <[1, 2]>, 'b': <@av []>, "
           "'c': <@mv nothing>, 'd': <1.5>, 'e': <true>, 'f': <(uint32 7, byte 0x08)>}>}",
           "@a{sv} {}",
       }) {
    GVariant* v = g_variant_ref_sink(g_variant_new_parsed(reply));
    const std::string bytes(static_cast<const char*>(g_variant_get_data(v)), g_variant_get_size(v));
    gchar* expected = json_gvariant_serialize_data(v, nullptr);
    const std::string got = JsonRpc_variant_to_json(bytes);
    // Both texts are parsed and compared as trees, so spacing or a different escape for the same
    // character is no difference.
    JsonNode* want = json_from_string(expected, nullptr);
    JsonNode* have = json_from_string(got.c_str(), nullptr);
    ASSERT_NE(have, nullptr) << got;
    EXPECT_TRUE(json_node_equal(want, have)) << got << " against " << expected;
    json_node_unref(want);
    json_node_unref(have);
    g_free(expected);
    g_variant_unref(v);
  }
}

// An error whose message carries a reason goes out with it as its data.
TEST(JsonRpcFraming, AnErrorsReasonGoesOutAsItsData) {
  // The reason travels inside the message string, because the reply built below has only a code
  // and a message to carry it. JsonRpc_reply_with_id separates the two again and writes the reason
  // as "data", with its quotes escaped.
  const std::string message =
      JsonRpc_message_with_data("Invalid params", "observation 3: not a \"Boolean\" expression");
  // The %s inserts the message as a string value instead of as text to be parsed, so the quotes in
  // the reason cannot upset the format.
  GVariant* v = g_variant_ref_sink(g_variant_new_parsed(
      "{'jsonrpc': <'2.0'>, 'id': <int64 3>, 'error': <{'code': <int32 -32602>, 'message': <%s>}>}",
      message.c_str()));
  const std::string bytes(static_cast<const char*>(g_variant_get_data(v)), g_variant_get_size(v));
  std::string json;
  EXPECT_FALSE(JsonRpc_reply_with_id(bytes, "\"x\"", &json));
  EXPECT_EQ(
      json,
      R"({"jsonrpc":"2.0","id":"x","error":{"code":-32602,"message":"Invalid params","data":"observation 3: not a \"Boolean\" expression"}})");
  g_variant_unref(v);
}

// Whether a whole message waits, without taking it.
TEST(JsonRpcFraming, AWholeMessageIsToldFromAPartOfOne) {
  // has_message must say true exactly where next() would give a FRAME. A zero length message is
  // complete as soon as its header ends. The length 99 is over the cap of 64, so it never counts
  // as a waiting message, although next() answers with a refusal there and not with NEED_MORE.
  for (const auto& c : std::vector<std::pair<std::string, bool>>{
           {"", false},
           {"Content-Len", false},
           {"Content-Length: 2\r\n\r\n{", false},
           {"Content-Length: 2\r\n\r\n{}", true},
           {"X: y\nContent-Length: 0\n\n", true},
           {"Content-Length: 99\r\n\r\n{}", false},
       }) {
    JsonRpcFrameReader reader(64);
    reader.feed(c.first.data(), c.first.size());
    // Asked before next(), which would take the message out of the reader.
    EXPECT_EQ(reader.has_message(), c.second) << c.first;
    std::string body;
    EXPECT_EQ(reader.next(&body) == JsonRpcFrameReader::FRAME, c.second) << c.first;
  }
}

// What jsonrpc-glib would drop with the whole connection, ids it would not
// echo exactly and texts a C string cannot carry are answered here.
TEST(JsonRpcFraming, InvalidMessagesAreAnsweredWithTheirErrors) {
  // The fragments are joined by hand: m ends with its own comma because params follow it, while p
  // has none and is closed by the caller.
  const std::string p = R"("params":{"index":0,"state":"x = 1"})";
  const std::string m = R"("method":"heartbeat",)";
  const std::string version =
      R"({"jsonrpc":"2.0","id":1,"error":{"code":-32600,"message":"Invalid Request: \"jsonrpc\" must be \"2.0\""}})";
  // Holds only the tail of the reply, since each case puts its own id in front. Such an id is
  // returned digit for digit although it does not fit 64 bits.
  const std::string wide =
      R"("error":{"code":-32600,"message":"Invalid Request: the id does not fit 64 bits"}})";
  const std::string bad_text =
      R"({"jsonrpc":"2.0","id":1,"error":{"code":-32602,"message":"Invalid params: a text holds NUL or a lone surrogate"}})";
  const std::vector<CheckCase> cases = {
      {R"({"jsonrpc":"1.0","id":1,"method":"heartbeat","params":{}})", JsonRpcCheck::REPLY,
       version},
      {R"({"id":1,"method":"heartbeat","params":{}})", JsonRpcCheck::REPLY, version},
      {R"({"jsonrpc":2,"id":1,"method":"heartbeat","params":{}})", JsonRpcCheck::REPLY, version},
      {R"({"jsonrpc":"2.0","id":1,"method":"heartbeat","result":0,"params":{}})",
       JsonRpcCheck::REPLY,
       R"({"jsonrpc":"2.0","id":1,"error":{"code":-32600,"message":"Invalid Request: a request has no \"result\" or \"error\""}})"},
      {R"({"jsonrpc":"2.0","id":18446744073709551616,"method":"heartbeat","params":{}})",
       JsonRpcCheck::REPLY, R"({"jsonrpc":"2.0","id":18446744073709551616,)" + wide},
      {R"({"jsonrpc":"2.0","id":9223372036854775808,"method":"heartbeat","params":{}})",
       JsonRpcCheck::REPLY, R"({"jsonrpc":"2.0","id":9223372036854775808,)" + wide},
      {R"({"jsonrpc":"2.0","id":9223372036854775807,"method":"heartbeat","params":{}})",
       JsonRpcCheck::FORWARD, ""},
      {R"({"jsonrpc":"2.0","id":-9223372036854775808,"method":"heartbeat","params":{}})",
       JsonRpcCheck::FORWARD, ""},
      {R"({"jsonrpc":"2.0","id":1,"method":"heartbeat\u0000ignored",)" + p + "}",
       JsonRpcCheck::REPLY,
       R"({"jsonrpc":"2.0","id":1,"error":{"code":-32600,"message":"Invalid Request: a text holds NUL or a lone surrogate"}})"},
      {R"({"jsonrpc":"2.0","id":1,)" + m + R"("params":{"index":0,"state":"x = 0\u0000 & (((("}})",
       JsonRpcCheck::REPLY, bad_text},
      {R"({"jsonrpc":"2.0","id":1,)" + m + R"("params":{"index":"p\u0000","state":"x = 0"}})",
       JsonRpcCheck::REPLY, bad_text},
      {R"({"jsonrpc":"2.0","id":1,)" + m + R"("params":{"index":0,"state":"\ud800x"}})",
       JsonRpcCheck::REPLY, bad_text},
      {R"({"jsonrpc":"2.0","id":1,)" + m + R"("params":{"index":0,"state":"x\udc00"}})",
       JsonRpcCheck::REPLY, bad_text},
      {R"({"jsonrpc":"2.0","id":1,)" + m + R"("params":{"index":0,"state\u0000":"x = 0"}})",
       JsonRpcCheck::REPLY, bad_text},
      {"{\"jsonrpc\":\"2.0\",\"id\":1,\"method\":\"heart\xff\"}", JsonRpcCheck::REPLY,
       R"({"jsonrpc":"2.0","id":null,"error":{"code":-32700,"message":"Parse error"}})"},
      {R"({"jsonrpc":"2.0","method":"reset","params":{"index":"\ud800"}})", JsonRpcCheck::DROP, ""},
      // An id that no strict reader would take back is answered under null.
      {R"({"jsonrpc":"2.0","id":"a\ud800",)" + p + "}", JsonRpcCheck::REPLY,
       R"({"jsonrpc":"2.0","id":null,"error":{"code":-32600,"message":"Invalid Request: a text holds NUL or a lone surrogate"}})"},
      // A surrogate pair is a character; escapes stay as sent.
      {R"({"jsonrpc":"2.0","id":1,)" + m + R"("params":{"index":0,"state":"x = \ud83d\ude00"}})",
       JsonRpcCheck::FORWARD, ""},
      // Only the members the handlers read are passed on, nested values as null.
      {R"({"jsonrpc":"2.0","id":2,"extra":[0,0,0],"method":"heartbeat","params":{"state":"x = 1","junk":[0,0],"index":{"a":1},"state":"x = 2"}})",
       JsonRpcCheck::FORWARD,
       R"({"jsonrpc":"2.0","id":2,"method":"heartbeat","params":{"index":null,"state":"x = 2"}})"},
      {R"({"jsonrpc":"2.0","id":2,"method":"heartbeat","params":[0,"x = 1"]})",
       JsonRpcCheck::FORWARD, R"({"jsonrpc":"2.0","id":2,"method":"heartbeat","params":null})"},
  };
  for (const CheckCase& c : cases) {
    const JsonRpcCheck check = JsonRpc_check_message(c.body);
    EXPECT_EQ(check.kind, c.kind) << c.body;
    // Each accepted body is also run through the server's own reader, because a body that passed
    // the check but could not be read there would cost the client its connection.
    if (check.kind == JsonRpcCheck::FORWARD) {
      EXPECT_EQ(server_reads(check.body), "") << c.body;
      expect_variant_as_read(check);
    }
    if (c.kind == JsonRpcCheck::DROP) continue;
    const std::string expected = c.reply.empty() ? c.body : c.reply;
    EXPECT_EQ(c.kind == JsonRpcCheck::REPLY ? check.reply : check.body, expected) << c.body;
  }
}

// The second argument is the token that the request must carry. A token text with a NUL gets
// Unauthorized and not the error for bad texts, so the token is judged first; only with the right
// token does a bad state text bring the params error. A notification without the token cannot be
// answered and is dropped.
TEST(JsonRpcFraming, TheTokenIsCheckedBeforeTheRequestIsPassedOn) {
  const std::string call = R"({"jsonrpc":"2.0","id":4,"method":"heartbeat","params":)";
  const std::string unauthorized =
      R"({"jsonrpc":"2.0","id":4,"error":{"code":-32001,"message":"Unauthorized"}})";
  EXPECT_EQ(JsonRpc_check_message(call + R"({"index":0,"state":"x"}})", "k3y").reply, unauthorized);
  // As a C string this token would end at the NUL and equal "k3y", so the comparison must see its
  // full length.
  EXPECT_EQ(JsonRpc_check_message(call + R"({"token":"k3y\u0000"}})", "k3y").reply, unauthorized);
  EXPECT_EQ(JsonRpc_check_message(call + R"(null})", "k3y").reply, unauthorized);
  EXPECT_EQ(JsonRpc_check_message(call + R"({"token":"k3y","state":"\u0000"}})", "k3y").reply,
            error_of("4", -32602, "Invalid params: a text holds NUL or a lone surrogate"));
  EXPECT_EQ(JsonRpc_check_message(call + R"({"token":"k3y"}})", "k3y").kind, JsonRpcCheck::FORWARD);
  EXPECT_EQ(
      JsonRpc_check_message(R"({"jsonrpc":"2.0","method":"reset","params":{"index":0}})", "k3y")
          .kind,
      JsonRpcCheck::DROP);
}

TEST(JsonRpcFraming, TokensMatchOnlyWhenEqual) {
  EXPECT_TRUE(JsonRpc_token_equal("s3cret", "s3cret"));
  EXPECT_TRUE(JsonRpc_token_equal("", ""));
  // Covers a change in the last and in the first character, one character too few, one too many,
  // and the empty text.
  for (const char* other : {"s3creT", "s3cre", "s3crett", "", "S3cret"})
    EXPECT_FALSE(JsonRpc_token_equal("s3cret", other)) << other;
  // The explicit length of 3 is needed, since a string built from the plain literal would stop at
  // the NUL and both sides would be "a".
  EXPECT_FALSE(JsonRpc_token_equal(std::string("a\0b", 3), std::string("a\0c", 3)));
}

// A batch is decided request by request; what cannot be one is a single
// refusal.
TEST(JsonRpcFraming, BatchesAreCheckedRequestByRequest) {
  // The first two texts are the building blocks of the batches: one with an id, which is a call,
  // and one without, which is a notification.
  const std::string call = R"({"jsonrpc":"2.0","id":1,"method":"heartbeat","params":{}})";
  const std::string reset = R"({"jsonrpc":"2.0","method":"reset","params":{"index":0}})";
  const std::string invalid =
      R"({"jsonrpc":"2.0","id":null,"error":{"code":-32600,"message":"Invalid Request"}})";
  struct Case {
    const char* what;
    std::string body;
    bool batch;
    std::vector<std::string> items; // per item: "call <id>", "notification" or the reply
  };
  std::string wide = "[";
  // The loop runs through JSONRPC_MAX_BATCH itself and so makes one request more than the limit.
  for (int i = 0; i <= JSONRPC_MAX_BATCH; ++i)
    wide += (i > 0 ? "," : "") + reset;
  wide += "]";
  // The batch flag is false whenever the whole body gets one answer: a single message, an empty
  // batch, or a batch refused as a whole. With [1,2] it stays true and each number earns its own
  // refusal. For depth, 65 arrays inside the batch array are refused together, while the batch
  // array, a request object and 62 arrays make 64 levels and pass.
  const std::vector<Case> cases = {
      {"one message", call, false, {"call 1"}},
      {"an empty batch", "[]", false, {invalid}},
      {"numbers", "[1,2]", true, {invalid, invalid}},
      {"calls, notifications and refusals",
       "[" + call + "," + reset + ",{\"foo\":1}," +
           R"({"jsonrpc":"2.0","id":"b","method":"heartbeat"})" + "]",
       true,
       {"call 1", "notification", invalid, "call \"b\""}},
      {"notifications only",
       "[" + reset + "," + reset + "]",
       true,
       {"notification", "notification"}},
      {"deeper than its requests may be", "[" + nested(65, '[', ']', "0") + "]", false, {invalid}},
      {"as deep as its requests may be",
       "[" + std::string(R"({"jsonrpc":"2.0","method":"reset","params":)") +
           nested(62, '[', ']', "0") + "}]",
       true,
       {"notification"}},
      {"too many requests",
       wide,
       false,
       {R"({"jsonrpc":"2.0","id":null,"error":{"code":-32600,"message":"Invalid Request: a batch of more than 4096 requests"}})"}},
      {"not JSON",
       "[" + call + ",",
       false,
       {R"({"jsonrpc":"2.0","id":null,"error":{"code":-32700,"message":"Parse error"}})"}},
  };
  for (const Case& c : cases) {
    const JsonRpcBody body = JsonRpc_check_body(c.body);
    EXPECT_EQ(body.batch, c.batch) << c.what;
    std::vector<std::string> got;
    // A forwarded item counts as a call or a notification by its call flag. The id is the JSON
    // text as sent, so a string id keeps its quotes and shows up as call "b".
    for (const JsonRpcCheck& item : body.items)
      got.push_back(item.kind == JsonRpcCheck::FORWARD
                        ? (item.call ? "call " + item.id : std::string("notification"))
                        : item.reply);
    EXPECT_EQ(got, c.items) << c.what;
  }
}

// The server's reply goes out under the id as the client sent it.
TEST(JsonRpcFraming, RepliesGoOutUnderTheIdAsSent) {
  const struct {
    const char* reply;
    const char* id;
    bool result;
    const char* json;
  } cases[] = {
      {"{'jsonrpc': <'2.0'>, 'id': <int64 3>, 'result': <'unknown'>}", "\"caf\\u00e9\"", true,
       R"({"jsonrpc":"2.0","id":"caf\u00e9","result":"unknown"})"},
      {"{'jsonrpc': <'2.0'>, 'id': <int64 3>, 'error': <{'code': <int32 -32602>, "
       "'message': <'Invalid params'>}>}",
       "7", false,
       R"({"jsonrpc":"2.0","id":7,"error":{"code":-32602,"message":"Invalid params"}})"},
  };
  for (const auto& c : cases) {
    GVariant* v = g_variant_ref_sink(g_variant_new_parsed(c.reply));
    const std::string bytes(static_cast<const char*>(g_variant_get_data(v)), g_variant_get_size(v));
    std::string json;
    EXPECT_EQ(JsonRpc_reply_with_id(bytes, c.id, &json), c.result) << c.reply;
    EXPECT_EQ(json, c.json) << c.reply;
    g_variant_unref(v);
  }
}

} // namespace
