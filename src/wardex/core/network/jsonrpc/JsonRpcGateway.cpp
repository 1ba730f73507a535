// The JSON-RPC 2.0 gateway: the listening sockets, one filter per connection
// between the client's socket and jsonrpc-glib (over an in-memory pipe), and
// the handlers of the calls and notifications, which step the monitors
// through MonitorStep.h. Everything runs on the main loop; a request is
// handled completely before the next.
#include "wardex/core/network/jsonrpc/JsonRpcGateway.h"

#include "tessel/core/opt/opt.h"
#include "tessel/core/utils/StreamMgr.h"
#include "tessel/core/utils/TesselEnvServices.h"
#include "wardex-lite/core/rvsynth/rv.h"
#include "wardex/core/network/MonitorStep.h"
#include "wardex/core/network/ObservationBounds.h"
#include "wardex/core/network/jsonrpc/JsonRpcFraming.h"
#include "wardex/core/network/jsonrpc/JsonRpcListen.h"
#include "wardex/core/network/jsonrpc/JsonRpcStreams.h"

#include <gio/gio.h>
#include <glib-unix.h>
#include <jsonrpc-glib.h>
#include <malloc.h>

#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/socket.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstring>
#include <deque>
#include <memory>
#include <unordered_map>
#include <unordered_set>
#include <vector>

class JsonRpcGateway;

namespace {

// One reply owed to the client, or one batch's array of them: the parts
// the server answers are filled in as its replies come, in the order of the
// calls passed on.
struct Part {
  std::string json;         // the reply, once known
  std::string id;           // a call passed on: its id as the client sent it
  bool from_server = false; // filled from the server's next reply
};

struct Answer {
  bool batch = false;
  std::vector<Part> parts;
  std::size_t waiting = 0; // parts the server has not answered yet
};

// One client connection. The filter reads the client's bytes, cuts them
// into messages and feeds the well-formed ones to jsonrpc-glib through an
// in-memory pipe (JsonRpcStreams.h), a few calls at a time; the server's
// replies come back through the pipe's hook and go out whole, in the order
// of the requests, with the filter's own error replies between them.
struct Connection {
  JsonRpcGateway* gateway = nullptr;
  gsize serial = 0;                 // names the connection to the handlers
  GSocketConnection* tcp = nullptr; // owned reference
  int tcp_fd = -1;
  GIOStream* pipe = nullptr;     // owned reference; jsonrpc-glib's client holds another
  guint tcp_in = 0, tcp_out = 0; // sources
  guint later = 0;               // the idle that finishes what a pipe hook began
  JsonRpcFrameReader from_client{JSONRPC_MAX_MESSAGE};
  JsonRpcFrameReader from_server{SIZE_MAX};
  std::string to_client;      // bytes not yet sent
  std::deque<Answer> answers; // replies owed, in the order of the requests
  bool closing = false;       // send what is queued for the client, then close
  bool client_ended = false;  // the client sent its last byte
  bool pipe_ended = false;    // the server was given end of stream
  bool client_lost = false;   // a send to the client failed: close
  // Sent a request with the token (always, without one): from then on it
  // counts against its address's cap.
  bool authenticated = false;
  std::string peer;       // the client's address
  gint64 connected = 0;   // when it was accepted
  gint64 last_served = 0; // when a request was last served (or connected)
  int awaiting = 0;       // calls with the server not yet answered
  int served = 0;         // requests served, counted up to kSteady
  // A batch's requests framed for the server and not passed on yet: they go
  // a few at a time, as pipelined ones do.
  std::deque<std::pair<std::string, bool>> held; // (framed request, a call)
  // The bytes of the held requests, and of the replies owed (their ids and
  // the replies known so far): counted with what waits for the client.
  std::size_t held_bytes = 0, answer_bytes = 0;
  // The most the connection held at once, for the memory handed back when
  // it closes.
  std::size_t held_most = 0;
  // While its big call is with the server: the replies it owes up to that
  // one's.
  int big_left = 0;
  // A first request with the token that waits for its address to have room.
  std::string deferred;
  guint tcp_err = 0; // watches for a reset while the socket is not read
  // Since when the client has left replies untaken (0: it takes them).
  gint64 untaken_since = 0;
};

// A connection accepted while no connection could give way: not read until
// there is room for it, in the order they came.
struct Parked {
  GSocketConnection* tcp; // owned reference
  gint64 since;
};

// The connections of one address that wait for room: those whose request
// had come when they were accepted go before those that had sent nothing.
struct Waiting {
  std::deque<Parked> ready, bare;
  std::size_t size() const { return ready.size() + bare.size(); }
};

// The bytes a connection may have waiting in its queues before the filter
// stops reading its client: a client that sends without reading the
// replies cannot make the server hold more.
constexpr std::size_t kMaxQueued = JSONRPC_MAX_MESSAGE;
// Bytes passed on to the server and not yet taken: with the calls not yet
// answered (JSONRPC_READ_AHEAD), what the server reads ahead of the client.
constexpr int kReadAhead = JSONRPC_READ_AHEAD;
constexpr std::size_t kPipeAhead = 64 * 1024;
// A connection that held more than this at once makes the allocator hand
// back its free memory kTrimDelayMs after it closes.
constexpr std::size_t kTrimAfter = 256 * 1024;
constexpr guint kTrimDelayMs = 200, kTrimAgainMs = 2000;
// A call longer than this (its observation is big: compiling it holds the
// main loop for a while) goes to the server only while no other big call
// is there, so that the others' calls are stepped between big ones.
constexpr std::size_t kBigCall = 64 * 1024;
// The pause after a big call (milliseconds) before the next is passed on:
// as long as the big call was with the server, so that big calls take at
// most about half of the main loop's time while others wait, within these
// bounds.
constexpr guint kBigPauseMs = 50;
constexpr guint kBigPauseMostMs = 2000;
// The bytes read from a socket in one go.
constexpr std::size_t kReadChunk = 64 * 1024;
// A client leaves its replies untaken when the socket takes no more of
// them, or more than this waits unsent in the socket; after kUntakenGrace
// microseconds of that, its connection is the first to give way.
constexpr int kUntakenBytes = 16 * 1024;
// The socket's own buffer of bytes for the client (the system doubles it).
constexpr int kSendBuffer = 32 * 1024;
constexpr gint64 kUntakenGrace = G_USEC_PER_SEC;
// Requests served up to which a connection gives way after those served
// less, whenever they were served.
constexpr int kSteady = 8;
// A connection served more than once and within kRecent microseconds of its
// last request served is served steadily: it gives way only when every
// connection it competes with is served steadily too (then the one served
// longest ago goes), so that a client served steadily keeps its place
// while newcomers and once-served connections give way, and clients that
// all keep busy still make room for a newcomer.
constexpr gint64 kRecent = 5 * G_USEC_PER_SEC;
// A connection never served does not give way within kFresh microseconds
// of its accept: its first request may be on its way.
constexpr gint64 kFresh = G_USEC_PER_SEC;
// The files the waiting room leaves to the rest of the process, when the
// process may open few.
constexpr long kFilesKept = 256;
// How often the parked connections are tried again (milliseconds), besides
// each time a connection closes or answers.
constexpr guint kAdmitPeriodMs = 100;
// The priority of the gateway's sources (JsonRpcListen.h): that of the
// idles in which jsonrpc-glib lets go of closed connections' clients.
constexpr gint kPriority = JSONRPC_SERVICE_PRIORITY;
// How long a stop waits for the server to answer the calls it has
// (microseconds).
constexpr gint64 kStopWait = 10 * G_USEC_PER_SEC;

} // namespace

class JsonRpcGateway {
public:
  TesselEnv_ptr env;
  JsonRpcGateway_options options;
  JsonRpcListener* listener = nullptr;
  JsonrpcServer* server = nullptr;
  gulong call_id = 0, notification_id = 0, accepted_id = 0;
  guint heartbeat_handler = 0;
  bool stopping = false; // no connection is read any more
  guint sweep = 0;       // the timeouts' periodic check
  std::unordered_map<Connection*, std::unique_ptr<Connection>> connections;
  std::unordered_map<gsize, Connection*> by_serial; // the open connections by serial
  gsize next_serial = 1;
  Connection* accepting = nullptr;                 // the connection jsonrpc-glib is taking
  std::unordered_map<std::string, int> per_peer;   // counted connections by address
  std::unordered_map<std::string, Waiting> parked; // accepted, waiting for room, by address
  std::size_t parked_count = 0;
  std::size_t waiting_room = JSONRPC_MAX_WAITING; // parked connections at most
  guint admit_soon = 0, admit_tick = 0;           // the sources that try them again
  guint trim = 0;             // hands the memory of closed connections back to the system
  bool trimmed_again = false; // the pending trim is the second after the closes
  // The connection whose big call is with the server (0: none), and those
  // whose next call is big, in the order they came to wait.
  gsize big_owner = 0;
  std::deque<gsize> big_waiting;
  guint big_pause = 0;  // the pause after a big call, while one waits
  gint64 big_since = 0; // when the big call was passed on
  int deferring = 0;    // connections whose first request with the token waits for room
};

namespace {

// The key under which a jsonrpc-glib client holds its connection's serial.
constexpr const char* kSerialKey = "wardex-connection-serial";

void print_error(TesselEnv_ptr env, const char* fmt, const char* a, const char* b = "") {
  StreamMgr_print_error(TesselEnv_streams(env), fmt, a, b);
}

// ---- The connection filter ------------------------------------------------------------

void schedule_admission(JsonRpcGateway* g);
void release_big(JsonRpcGateway* g);

// Trims at kTrimDelayMs and again kTrimAgainMs later: what the library
// and the monitors let go of after the connections closed goes back too.
gboolean on_trim(gpointer data) {
  auto* g = static_cast<JsonRpcGateway*>(data);
  g->trim = 0;
  malloc_trim(0);
  if (!g->trimmed_again) g->trim = g_timeout_add_full(kPriority, kTrimAgainMs, on_trim, g, nullptr);
  g->trimmed_again = !g->trimmed_again;
  return G_SOURCE_REMOVE;
}

void close_connection(Connection* c) {
  for (guint* id : {&c->tcp_in, &c->tcp_out, &c->later, &c->tcp_err})
    if (*id != 0) g_source_remove(*id);
  // What the server has not read yet is dropped; it reads end of stream
  // and closes its client, and its replies go nowhere.
  JsonRpc_pipe_detach(c->pipe);
  JsonRpc_pipe_discard(c->pipe);
  JsonRpc_pipe_end(c->pipe);
  g_object_unref(c->pipe);
  g_io_stream_close(G_IO_STREAM(c->tcp), nullptr, nullptr);
  g_object_unref(c->tcp);
  JsonRpcGateway* g = c->gateway;
  if (c->authenticated) {
    auto peer = g->per_peer.find(c->peer);
    if (peer != g->per_peer.end() && --peer->second <= 0) g->per_peer.erase(peer);
  }
  if (!c->deferred.empty()) --g->deferring;
  if (g->big_owner == c->serial) release_big(g);
  // What a connection that held much leaves free goes back to the system
  // (the allocator keeps it otherwise), once a moment after the last of the
  // closes, when the library has let go of their clients too.
  if (c->held_most > kTrimAfter && !g->stopping) {
    if (g->trim != 0) g_source_remove(g->trim);
    g->trim = g_timeout_add_full(kPriority, kTrimDelayMs, on_trim, g, nullptr);
    g->trimmed_again = false;
  }
  g->by_serial.erase(c->serial);
  g->connections.erase(c); // frees c

  schedule_admission(g);
}

gboolean on_tcp_in(gint fd, GIOCondition cond, gpointer data);
gboolean on_tcp_out(gint fd, GIOCondition cond, gpointer data);
gboolean on_tcp_err(gint fd, GIOCondition cond, gpointer data);

// Watches the client's socket from the main loop. The watch may recurse
// (none of its callbacks runs the loop), so that the loop does not take its
// descriptor out of the poll set and put it back around each dispatch,
// which costs two wake-ups of the loop per request.
guint watch(int fd, GIOCondition condition, GUnixFDSourceFunc callback, Connection* c) {
  GSource* source = g_unix_fd_source_new(fd, condition);
  g_source_set_callback(
      source, reinterpret_cast<GSourceFunc>(reinterpret_cast<void (*)()>(callback)), c, nullptr);
  g_source_set_can_recurse(source, TRUE);
  g_source_set_priority(source, kPriority);
  const guint id = g_source_attach(source, nullptr);
  g_source_unref(source);
  return id;
}

// The bytes the connection holds for its client and its requests: the
// replies not yet sent, the replies owed, the requests held and those the
// server has not read.
std::size_t queued_bytes(Connection* c) {
  const std::size_t now =
      c->to_client.size() + c->answer_bytes + c->held_bytes + JsonRpc_pipe_pending(c->pipe);
  if (now > c->held_most) c->held_most = now;
  return now;
}

bool backlogged(Connection* c) {
  return queued_bytes(c) > kMaxQueued;
}

// Whether the next request may be passed on to the server: not while more
// than kMaxQueued of replies wait for a client that does not take them.
bool may_pass_on(const Connection* c) {
  return !c->closing && !c->gateway->stopping && c->awaiting < kReadAhead &&
         JsonRpc_pipe_pending(c->pipe) < kPipeAhead && c->to_client.size() < kMaxQueued;
}

// Whether the client's socket is to be read: the requests read so far are
// passed on and the client has taken every reply the socket could take.
bool wants_reading(Connection* c) {
  return may_pass_on(c) && c->held.empty() && c->deferred.empty() && c->to_client.empty() &&
         !c->client_ended && !backlogged(c);
}

// Bytes the socket holds that its peer has not taken yet.
int unsent_in_socket(int fd) {
  int n = 0;
  return ioctl(fd, TIOCOUTQ, &n) == 0 ? n : 0;
}

// Notes, after a send, whether the client leaves its replies untaken.
void note_untaken(Connection* c) {
  if (!c->to_client.empty()) {
    if (c->untaken_since == 0) c->untaken_since = g_get_monotonic_time();
  } else if (c->untaken_since != 0 && unsent_in_socket(c->tcp_fd) <= kUntakenBytes) {
    c->untaken_since = 0;
  }
}

// Whether the client has left its replies untaken for the grace period.
bool untaken(Connection* c, gint64 now) {
  if (c->untaken_since == 0) return false;
  if (c->to_client.empty() && unsent_in_socket(c->tcp_fd) <= kUntakenBytes) {
    c->untaken_since = 0;
    return false;
  }
  return now - c->untaken_since >= kUntakenGrace;
}

// Sends what the queue holds without blocking; the rest waits for a
// writable socket (watched by *source). False when the peer is gone.
bool flush(int fd, std::string& queue, guint* source, GUnixFDSourceFunc on_writable,
           Connection* c) {
  std::size_t sent = 0;
  while (sent < queue.size()) {
    const ssize_t n = send(fd, queue.data() + sent, queue.size() - sent, MSG_NOSIGNAL);
    if (n > 0) {
      sent += static_cast<std::size_t>(n);
    } else if (n < 0 && errno == EINTR) {
      continue;
    } else if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
      break;
    } else {
      return false;
    }
  }
  queue.erase(0, sent);
  if (!queue.empty() && *source == 0) *source = watch(fd, G_IO_OUT, on_writable, c);
  return true;
}

// The answers at the front that are complete go to the client's queue: a
// batch as one array, or nothing when none of its requests is answered.
void queue_ready_answers(Connection* c) {
  while (!c->answers.empty() && c->answers.front().waiting == 0) {
    Answer& a = c->answers.front();
    if (!a.batch) {
      c->to_client += JsonRpc_frame(a.parts.front().json);
    } else if (!a.parts.empty()) {
      std::string array = "[";
      for (const Part& p : a.parts) {
        if (array.size() > 1) array += ',';
        array += p.json;
      }
      c->to_client += JsonRpc_frame(array + "]");
    }
    for (const Part& p : a.parts)
      c->answer_bytes -= p.json.size() + p.id.size();
    c->answers.pop_front();
    if (c->answers.empty()) schedule_admission(c->gateway);
  }
}

// Stops reading the client: what is queued for it still goes out, the
// server's later replies are dropped.
void begin_closing(Connection* c) {
  c->closing = true;
  if (c->tcp_in != 0) {
    g_source_remove(c->tcp_in);
    c->tcp_in = 0;
  }
  JsonRpc_pipe_detach(c->pipe);
}

enum class Drained { OPEN, ENDED, FAILED };

// Reads what the socket holds, at most about limit bytes, into the reader.
Drained drain(int fd, JsonRpcFrameReader& reader, std::size_t limit) {
  char buf[65536];
  for (std::size_t got = 0;;) {
    const ssize_t n = recv(fd, buf, sizeof buf, 0);
    if (n > 0) {
      reader.feed(buf, static_cast<std::size_t>(n));
      got += static_cast<std::size_t>(n);
      if (static_cast<std::size_t>(n) < sizeof buf || got >= limit) return Drained::OPEN;
      continue;
    }
    if (n == 0) return Drained::ENDED;
    if (errno == EINTR) continue;
    if (errno == EAGAIN || errno == EWOULDBLOCK) return Drained::OPEN;
    return Drained::FAILED;
  }
}

void finish_later(Connection* c);

// Why a connection may give way to a new one, the most ready first.
enum class Yield {
  ENDED,    // its client is gone, with nothing sent to answer
  NO_TOKEN, // it has not sent the token
  UNTAKEN,  // its client leaves its replies untaken
  IDLE,     // nothing of it waits: the one served least, then longest ago
  SERVING,  // a request of it is with the server, waits in its socket or is
            // answered; or it came a moment ago, or is served steadily: it
            // does not give way
};

// Whether the connection came a moment ago and was never served: its first
// request may be on its way.
bool fresh(const Connection* c, gint64 now) {
  return c->served == 0 && now - c->connected < kFresh;
}

// Whether the connection was served once, a moment ago, and its address is
// not flooding the waiting room (fewer of its connections wait than its
// cap): its next request may be on its way. A flooding address's
// once-served connections make room for its waiting ones at once.
bool just_served_once(const Connection* c, gint64 now) {
  if (c->served != 1 || now - c->last_served >= kFresh) return false;
  const auto it = c->gateway->parked.find(c->peer);
  const std::size_t waiting = it == c->gateway->parked.end() ? 0 : it->second.size();
  return waiting < static_cast<std::size_t>(c->gateway->options.max_per_peer);
}

// Whether the connection is served steadily (kRecent).
bool steady(const Connection* c, gint64 now) {
  return c->served >= 2 && now - c->last_served < kRecent;
}

Yield may_yield(Connection* c, gint64 now) {
  if (c->closing) return Yield::SERVING; // already on its way out
  if (untaken(c, now)) return Yield::UNTAKEN;
  if (c->awaiting != 0 || !c->answers.empty() || !c->to_client.empty() || !c->held.empty() ||
      !c->deferred.empty())
    return Yield::SERVING;
  // What its socket holds: a whole request waiting there is served next,
  // and a client gone, however recently it came, goes first.
  if (!c->client_ended) {
    const std::size_t before = c->from_client.pending();
    const Drained d = drain(c->tcp_fd, c->from_client, kReadChunk);
    if (d == Drained::ENDED) c->client_ended = true;
    if (c->from_client.has_message()) {
      finish_later(c);
      return Yield::SERVING;
    }
    if (d == Drained::FAILED) c->client_lost = true;
    if (c->from_client.pending() != before) finish_later(c);
  } else if (c->from_client.has_message()) {
    return Yield::SERVING;
  }
  if (c->client_ended || c->client_lost) return Yield::ENDED;
  if (fresh(c, now) || just_served_once(c, now)) return Yield::SERVING;
  return c->authenticated ? Yield::IDLE : Yield::NO_TOKEN;
}

// Whether a connection that may yield so goes before the chosen one; the
// address's connections (among all, when the cap of all is at stake) count
// too: those of the address that holds more go first.
bool yields_before(Yield why, const Connection* c, int c_peers, Yield chosen_why,
                   const Connection* chosen, int chosen_peers) {
  if (why != chosen_why) return why < chosen_why;
  switch (why) {
  case Yield::UNTAKEN:
    return c->untaken_since < chosen->untaken_since;
  case Yield::IDLE: {
    if (c_peers != chosen_peers) return c_peers > chosen_peers;
    const int a = c->served < kSteady ? c->served : kSteady;
    const int b = chosen->served < kSteady ? chosen->served : kSteady;
    return a != b ? a < b : c->last_served < chosen->last_served;
  }
  default:
    return c->connected < chosen->connected;
  }
}

// Closes the connection that gives way first (Yield) among those of the
// address that count against its cap, or among all (peer null), never the
// given one. A connection served steadily gives way only when all it
// competes with are served steadily. False when none may go.
bool give_way(JsonRpcGateway* g, const std::string* peer, const Connection* keep) {
  const gint64 now = g_get_monotonic_time();
  std::unordered_map<std::string, int> peers; // connections by address, for the cap of all
  if (peer == nullptr)
    for (auto& entry : g->connections)
      ++peers[entry.first->peer];
  auto peers_of = [&](const Connection* c) { return peer == nullptr ? peers[c->peer] : 0; };
  Connection* chosen = nullptr;
  Yield chosen_why = Yield::SERVING;
  bool all_steady = true;
  Connection* steady_chosen = nullptr; // the steady one served longest ago
  for (auto& entry : g->connections) {
    Connection* c = entry.first;
    if (c == keep || (peer != nullptr && (c->peer != *peer || !c->authenticated))) continue;
    const bool is_steady = steady(c, now) && !c->closing;
    if (!is_steady) all_steady = false;
    const Yield why = may_yield(c, now);
    if (why == Yield::SERVING) continue;
    if (is_steady && why == Yield::IDLE) {
      if (steady_chosen == nullptr || c->last_served < steady_chosen->last_served)
        steady_chosen = c;
      continue;
    }
    if (chosen == nullptr ||
        yields_before(why, c, peers_of(c), chosen_why, chosen, peers_of(chosen))) {
      chosen = c;
      chosen_why = why;
    }
  }
  if (chosen == nullptr && all_steady) chosen = steady_chosen;
  if (chosen == nullptr) return false;
  close_connection(chosen);
  return true;
}

// Whether the address has room for one more counted connection besides
// `keep`, one of its connections giving way when it is at its cap.
bool make_room_for(JsonRpcGateway* g, const std::string& peer, const Connection* keep) {
  auto known = g->per_peer.find(peer);
  if (known == g->per_peer.end() || known->second < g->options.max_per_peer) return true;
  return give_way(g, &peer, keep);
}

gboolean on_big_pause_end(gpointer data);

// The server has answered the big call (or its connection closed): after a
// pause in which the calls that came meanwhile are stepped, the
// connections waiting with one try again, in the order they came (the
// first takes the place, the others wait again).
void release_big(JsonRpcGateway* g) {
  g->big_owner = 0;
  if (g->big_pause == 0 && !g->big_waiting.empty() && !g->stopping) {
    const gint64 held_ms = (g_get_monotonic_time() - g->big_since) / 1000;
    g->big_pause = g_timeout_add_full(
        kPriority, static_cast<guint>(std::clamp<gint64>(held_ms, kBigPauseMs, kBigPauseMostMs)),
        on_big_pause_end, g, nullptr);
  }
}

gboolean on_big_pause_end(gpointer data) {
  auto* g = static_cast<JsonRpcGateway*>(data);
  g->big_pause = 0;
  std::deque<gsize> waiting;
  waiting.swap(g->big_waiting);
  for (gsize serial : waiting) {
    const auto it = g->by_serial.find(serial);
    if (it != g->by_serial.end()) finish_later(it->second);
  }
  return G_SOURCE_REMOVE;
}

// Passes on the held requests while the server may read ahead; a big call
// waits while another is with the server.
void feed_held(Connection* c) {
  JsonRpcGateway* g = c->gateway;
  while (!c->held.empty() && may_pass_on(c)) {
    const std::string& framed = c->held.front().first;
    if (c->held.front().second && framed.size() > kBigCall) {
      if (g->big_owner != 0 || g->big_pause != 0) {
        if (std::find(g->big_waiting.begin(), g->big_waiting.end(), c->serial) ==
            g->big_waiting.end())
          g->big_waiting.push_back(c->serial);
        break;
      }
      g->big_owner = c->serial;
      g->big_since = g_get_monotonic_time();
      c->big_left = c->awaiting + 1;
    }
    JsonRpc_pipe_feed(c->pipe, framed.data(), framed.size());
    if (c->held.front().second) ++c->awaiting;
    c->held_bytes -= framed.size();
    c->held.pop_front();
  }
}

// False when the body waits (in c->deferred) for its address to have room.
bool take_body(Connection* c, const std::string& body) {
  JsonRpcGateway* g = c->gateway;
  const JsonRpcBody checked = JsonRpc_check_body(body, g->options.token);
  if (!c->authenticated) {
    for (const JsonRpcCheck& check : checked.items) {
      if (check.kind != JsonRpcCheck::FORWARD) continue;
      // The first request with the token: from now on it counts against
      // its address's cap.
      if (!make_room_for(g, c->peer, c)) {
        // Tried again by the admission's periodic round (not at once: the
        // room comes when a connection ends or lets its replies wait).
        c->deferred = body;
        ++g->deferring;
        schedule_admission(g);
        return false;
      }
      c->authenticated = true;
      ++g->per_peer[c->peer];
      break;
    }
  }
  Answer answer;
  answer.batch = checked.batch;
  for (const JsonRpcCheck& check : checked.items) {
    if (check.kind == JsonRpcCheck::FORWARD) {
      // In the GVariant form, which the server reads without a JSON parse.
      c->held.emplace_back("Content-Length: " + std::to_string(check.variant.size()) +
                               "\r\nContent-Type: application/gvariant\r\n\r\n" + check.variant,
                           check.call);
      c->held_bytes += c->held.back().first.size();
      if (check.call) {
        ++answer.waiting;
        answer.parts.push_back({"", check.id, true});
        c->answer_bytes += check.id.size();
      }
    } else if (check.kind == JsonRpcCheck::REPLY) {
      answer.parts.push_back({check.reply, "", false});
      c->answer_bytes += check.reply.size();
    } else {
      print_error(g->env, "[handle_notification] refused JSON-RPC notification: %s\n",
                  check.reason);
    }
  }
  if (answer.batch || !answer.parts.empty()) c->answers.push_back(std::move(answer));
  feed_held(c);
  return true;
}

// Passes on the requests the client's bytes hold while the server may read
// ahead. False when the client's stream is lost (it cannot be cut into
// messages): what was answered goes out, the rest is dropped, and the
// connection closes.
bool pass_on(Connection* c) {
  std::string body;
  feed_held(c);
  if (!c->deferred.empty() && may_pass_on(c)) {
    body = std::move(c->deferred);
    c->deferred.clear();
    --c->gateway->deferring;
    take_body(c, body);
  }
  while (may_pass_on(c) && c->held.empty() && c->deferred.empty()) {
    const JsonRpcFrameReader::Event e = c->from_client.next(&body);
    if (e == JsonRpcFrameReader::NEED_MORE) break;
    if (e == JsonRpcFrameReader::FRAME) {
      take_body(c, body);
      continue;
    }
    queue_ready_answers(c);
    c->answers.clear();
    c->held.clear();
    c->held_bytes = c->answer_bytes = 0;
    c->awaiting = 0;
    c->to_client += JsonRpc_frame(JsonRpc_error_body(
        "null", JSONRPC_PARSE_ERROR,
        e == JsonRpcFrameReader::TOO_LARGE ? "Message too large" : "Invalid header"));
    begin_closing(c);
    return false;
  }
  // The client has ended and every whole message it sent is passed on:
  // the server reads end of stream after them (and then closes).
  if (c->client_ended && !c->pipe_ended && may_pass_on(c) && c->held.empty() &&
      c->deferred.empty()) {
    c->pipe_ended = true;
    JsonRpc_pipe_end(c->pipe);
  }
  queue_ready_answers(c);
  return true;
}

// Passes on what may be, sends what is queued, and reads the client while
// it should be: false when the connection was closed (c is gone).
bool serve(Connection* c) {
  pass_on(c);
  if (!flush(c->tcp_fd, c->to_client, &c->tcp_out, on_tcp_out, c) ||
      (c->closing && c->to_client.empty())) {
    close_connection(c);
    return false;
  }
  note_untaken(c);
  const bool read = wants_reading(c);
  if (read && c->tcp_in == 0) {
    c->tcp_in = watch(c->tcp_fd, G_IO_IN, on_tcp_in, c);
  } else if (!read && c->tcp_in != 0) {
    g_source_remove(c->tcp_in);
    c->tcp_in = 0;
  }
  // A socket that is not read is still watched for its client's reset, so
  // that what it sent and the server has not stepped is dropped at once.
  const bool guard = c->tcp_in == 0 && !c->closing;
  if (guard && c->tcp_err == 0) {
    c->tcp_err = watch(c->tcp_fd, static_cast<GIOCondition>(G_IO_ERR | G_IO_HUP), on_tcp_err, c);
  } else if (!guard && c->tcp_err != 0) {
    g_source_remove(c->tcp_err);
    c->tcp_err = 0;
  }
  return true;
}

gboolean on_tcp_err(gint, GIOCondition, gpointer data) {
  auto* c = static_cast<Connection*>(data);
  c->tcp_err = 0;
  close_connection(c);
  return G_SOURCE_REMOVE;
}

gboolean on_tcp_out(gint, GIOCondition, gpointer data) {
  auto* c = static_cast<Connection*>(data);
  c->tcp_out = 0; // this source ends here; flush adds another when needed
  serve(c);
  return G_SOURCE_REMOVE;
}

gboolean on_tcp_in(gint, GIOCondition, gpointer data) {
  auto* c = static_cast<Connection*>(data);
  const Drained d = drain(c->tcp_fd, c->from_client, kReadChunk);
  // A message being read counts with what the connection held at most.
  c->held_most = std::max(c->held_most, c->from_client.pending());
  if (d == Drained::FAILED) {
    // The client is gone (reset): nothing more is stepped for it.
    close_connection(c);
    return G_SOURCE_REMOVE;
  }
  if (d == Drained::ENDED) {
    // The client has ended (or only stopped sending): the requests it sent
    // are still answered.
    g_source_remove(c->tcp_in);
    c->tcp_in = 0;
    c->client_ended = true;
  }
  if (!serve(c)) return G_SOURCE_REMOVE;
  return c->tcp_in != 0 ? G_SOURCE_CONTINUE : G_SOURCE_REMOVE;
}

// ---- The server's side of the pipe -----------------------------------------------------
// The hooks run within jsonrpc-glib's own calls: what may close the
// connection, or pass on more requests, runs from the idle `later`, once
// the server's call has returned.

gboolean on_later(gpointer data) {
  auto* c = static_cast<Connection*>(data);
  c->later = 0;
  if (c->client_lost)
    close_connection(c);
  else
    serve(c);
  return G_SOURCE_REMOVE;
}

void finish_later(Connection* c) {
  if (c->later == 0) c->later = g_idle_add_full(kPriority, on_later, c, nullptr);
}

// Whether requests wait to be passed on, or the socket to be read again.
bool more_to_serve(Connection* c) {
  if (!may_pass_on(c)) return false;
  return !c->held.empty() || !c->deferred.empty() || c->from_client.pending() > 0 ||
         (c->client_ended && !c->pipe_ended) || (c->tcp_in == 0 && wants_reading(c));
}

void note_served(Connection* c) {
  c->last_served = g_get_monotonic_time();
  if (c->served < kSteady) ++c->served;
}

// The next server reply fills the first part that waits for it.
void fill_next_part(Connection* c, const std::string& body) {
  for (Answer& a : c->answers) {
    if (a.waiting == 0) continue;
    for (Part& p : a.parts) {
      if (!p.from_server || !p.json.empty()) continue;
      // The server answers in the GVariant form; a JSON object (which no
      // GVariant dictionary of its keys starts like) goes out as it is.
      if (!body.empty() && body[0] == '{')
        p.json = body;
      else if (JsonRpc_reply_with_id(body, p.id, &p.json))
        note_served(c);
      c->answer_bytes += p.json.size();
      --a.waiting;
      return;
    }
  }
}

// The server wrote: whole replies go to the client at once, in order.
void on_server_wrote(void* data, const char* bytes, std::size_t n) {
  auto* c = static_cast<Connection*>(data);
  c->from_server.feed(bytes, n);
  std::string body;
  bool replied = false;
  while (c->from_server.next(&body) == JsonRpcFrameReader::FRAME) {
    fill_next_part(c, body);
    if (c->awaiting > 0) --c->awaiting;
    if (c->gateway->big_owner == c->serial && --c->big_left == 0) release_big(c->gateway);
    replied = true;
  }
  if (!replied) return;
  queue_ready_answers(c);
  if (c->tcp_out == 0 && !c->client_lost &&
      !flush(c->tcp_fd, c->to_client, &c->tcp_out, on_tcp_out, c)) {
    c->client_lost = true;
    finish_later(c);
    return;
  }
  note_untaken(c);
  if (more_to_serve(c)) finish_later(c);
}

// The server took requests: more may be passed on.
void on_server_read(void* data) {
  auto* c = static_cast<Connection*>(data);
  if (more_to_serve(c)) finish_later(c);
}

// The server closed its side (it read end of stream, or failed): what is
// queued still goes to the client, then the connection closes.
void on_server_closed(void* data) {
  auto* c = static_cast<Connection*>(data);
  begin_closing(c);
  finish_later(c);
}

// The numeric address of the connection's peer ("" when unknown).
std::string peer_of(GSocketConnection* tcp) {
  std::string text;
  GSocketAddress* remote = g_socket_connection_get_remote_address(tcp, nullptr);
  if (remote != nullptr && G_IS_INET_SOCKET_ADDRESS(remote)) {
    GInetAddress* address = g_inet_socket_address_get_address(G_INET_SOCKET_ADDRESS(remote));
    gchar* a = g_inet_address_to_string(address);
    text = a;
    g_free(a);
    // A client reaching an IPv6 socket over IPv4 is the IPv4 address.
    if (text.rfind("::ffff:", 0) == 0 && text.find('.') != std::string::npos)
      text.erase(0, std::strlen("::ffff:"));
  }
  if (remote != nullptr) g_object_unref(remote);
  return text;
}

// Seconds a connection may go without authenticating.
int auth_deadline(const JsonRpcGateway* g) {
  const int idle = g->options.idle_timeout;
  return idle > 0 && idle < JSONRPC_AUTH_DEADLINE ? idle : JSONRPC_AUTH_DEADLINE;
}

// Ends the connections past their time, none of whose requests is with
// the server: one that has not authenticated within its deadline, one not
// served within the idle timeout.
gboolean on_sweep(gpointer data) {
  auto* g = static_cast<JsonRpcGateway*>(data);
  const gint64 now = g_get_monotonic_time();
  const gint64 idle_limit = now - gint64{g->options.idle_timeout} * G_USEC_PER_SEC;
  const gint64 auth_limit = now - gint64{auth_deadline(g)} * G_USEC_PER_SEC;
  std::vector<Connection*> idle;
  for (auto& entry : g->connections) {
    Connection* c = entry.first;
    if (c->awaiting != 0 || c->closing || !c->answers.empty()) continue;
    if ((!c->authenticated && c->connected < auth_limit) ||
        (g->options.idle_timeout > 0 && c->last_served < idle_limit))
      idle.push_back(c);
  }
  for (Connection* c : idle)
    close_connection(c);
  return G_SOURCE_CONTINUE;
}

// Serves an accepted connection from now on.
void open_connection(JsonRpcGateway* g, GSocketConnection* tcp, std::string peer) {
  auto owned = std::make_unique<Connection>();
  Connection* c = owned.get();
  c->gateway = g;
  c->serial = g->next_serial++;
  c->tcp = G_SOCKET_CONNECTION(g_object_ref(tcp));
  GSocket* socket = g_socket_connection_get_socket(tcp);
  g_socket_set_blocking(socket, false);
  c->tcp_fd = g_socket_get_fd(socket);
  // The replies the system holds for a client are bounded as well: one
  // that does not take them fills the socket soon, is no longer read, and
  // gives way first.
  const int send_buffer = kSendBuffer;
  setsockopt(c->tcp_fd, SOL_SOCKET, SO_SNDBUF, &send_buffer, sizeof send_buffer);
  // Each reply goes out as soon as it is known: held back until the
  // client acknowledges the one before (which a client waiting for both
  // delays), the second of two pipelined replies would wait tens of
  // milliseconds.
  const int no_delay = 1;
  setsockopt(c->tcp_fd, IPPROTO_TCP, TCP_NODELAY, &no_delay, sizeof no_delay);
  c->pipe = JsonRpc_pipe_new({on_server_wrote, on_server_read, on_server_closed, c});
  g->accepting = c;
  jsonrpc_server_accept_io_stream(g->server, c->pipe);
  g->accepting = nullptr;
  c->peer = std::move(peer);
  c->connected = c->last_served = g_get_monotonic_time();
  c->authenticated = g->options.token.empty();
  if (c->authenticated) ++g->per_peer[c->peer];
  c->tcp_in = watch(c->tcp_fd, G_IO_IN, on_tcp_in, c);
  g->by_serial.emplace(c->serial, c);
  g->connections.emplace(c, std::move(owned));
}

// Whether a new connection from the address has room: at a cap, a
// connection gives way to it (Yield); with a token, the address's cap
// counts only the connections that have authenticated.
bool room_for(JsonRpcGateway* g, const std::string& peer) {
  return (g->connections.size() < JSONRPC_MAX_CONNECTIONS || give_way(g, nullptr, nullptr)) &&
         (!g->options.token.empty() || make_room_for(g, peer, nullptr));
}

void close_parked(Parked& p) {
  g_io_stream_close(G_IO_STREAM(p.tcp), nullptr, nullptr);
  g_object_unref(p.tcp);
}

// Answers a connection that finds the waiting room full "busy" and closes
// it: what its client sent is read first (a socket closed with bytes unread
// resets its connection, and the client could lose the reply).
void refuse_busy(GSocketConnection* tcp) {
  const int fd = g_socket_get_fd(g_socket_connection_get_socket(tcp));
  static const std::string busy = JsonRpc_frame(JsonRpc_error_body(
      "null", JSONRPC_BUSY, "Server busy: too many connections from this address wait"));
  JsonRpcFrameReader dropped(0);
  drain(fd, dropped, kReadChunk);
  (void)send(fd, busy.data(), busy.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
  shutdown(fd, SHUT_WR);
  g_io_stream_close(G_IO_STREAM(tcp), nullptr, nullptr);
}

int bytes_waiting(GSocketConnection* tcp);

// The next of the address's waiting connections to open: the first whose
// request had come, else the first of the others whose request has come
// since, else the first of those.
Parked next_parked(Waiting& w) {
  std::deque<Parked>& q = !w.ready.empty() ? w.ready : w.bare;
  auto it = q.begin();
  if (&q == &w.bare)
    it = std::find_if(q.begin(), q.end(), [](const Parked& p) { return bytes_waiting(p.tcp) > 0; });
  if (it == q.end()) it = q.begin();
  Parked p = *it;
  q.erase(it);
  return p;
}

// Opens the parked connections that have room now (one that waited past
// the idle timeout is closed): those of the addresses with the fewest
// connections first, each address's in the order they came (those whose
// request had come first), so that one address's flood does not hold the
// others back.
void admit(JsonRpcGateway* g) {
  if (g->stopping || g->parked_count == 0) return;
  const gint64 now = g_get_monotonic_time();
  const gint64 limit = now - gint64{g->options.idle_timeout} * G_USEC_PER_SEC;
  std::unordered_map<std::string, int> open;
  for (const auto& entry : g->connections)
    ++open[entry.first->peer];
  std::vector<std::pair<int, std::string>> order;
  for (auto& [peer, w] : g->parked) {
    // The oldest come first in each queue.
    for (std::deque<Parked>* q : {&w.ready, &w.bare})
      while (g->options.idle_timeout > 0 && !q->empty() && q->front().since < limit) {
        close_parked(q->front());
        q->pop_front();
        --g->parked_count;
      }
    if (w.size() != 0) order.emplace_back(open[peer], peer);
  }
  std::stable_sort(order.begin(), order.end(),
                   [](const auto& a, const auto& b) { return a.first < b.first; });
  for (const auto& [count, peer] : order) {
    Waiting& w = g->parked[peer];
    bool full = false;
    while (w.size() != 0) {
      if (g->connections.size() >= JSONRPC_MAX_CONNECTIONS && !give_way(g, nullptr, nullptr)) {
        full = true;
        break;
      }
      if (g->options.token.empty() && !make_room_for(g, peer, nullptr)) break;
      Parked p = next_parked(w);
      --g->parked_count;
      open_connection(g, p.tcp, peer);
      g_object_unref(p.tcp);
    }
    // Once no connection gives way to one, none is tried again this round.
    if (full) break;
  }
  for (auto it = g->parked.begin(); it != g->parked.end();)
    it = it->second.size() == 0 ? g->parked.erase(it) : std::next(it);
}

// The connections whose first request with the token waits try again.
void retry_deferred(JsonRpcGateway* g) {
  if (g->deferring == 0) return;
  for (auto& entry : g->connections)
    if (!entry.first->deferred.empty()) finish_later(entry.first);
}

bool anything_waits(const JsonRpcGateway* g) {
  return g->parked_count != 0 || g->deferring > 0;
}

gboolean on_admit_soon(gpointer data) {
  auto* g = static_cast<JsonRpcGateway*>(data);
  g->admit_soon = 0;
  admit(g);
  return G_SOURCE_REMOVE;
}

gboolean on_admit_tick(gpointer data) {
  auto* g = static_cast<JsonRpcGateway*>(data);
  admit(g);
  retry_deferred(g);
  if (anything_waits(g)) return G_SOURCE_CONTINUE;
  g->admit_tick = 0;
  return G_SOURCE_REMOVE;
}

// Tries the waiting connections again once the loop is free, and every
// kAdmitPeriodMs while some wait (a client leaving its replies untaken
// gives way only after its grace period, with nothing else happening).
void schedule_admission(JsonRpcGateway* g) {
  if (g->stopping || !anything_waits(g)) return;
  if (g->admit_soon == 0 && g->parked_count != 0)
    g->admit_soon = g_idle_add_full(kPriority, on_admit_soon, g, nullptr);
  if (g->admit_tick == 0)
    g->admit_tick = g_timeout_add_full(kPriority, kAdmitPeriodMs, on_admit_tick, g, nullptr);
}

// Bytes the client has sent that wait in the socket.
int bytes_waiting(GSocketConnection* tcp) {
  int n = 0;
  const int fd = g_socket_get_fd(g_socket_connection_get_socket(tcp));
  return ioctl(fd, FIONREAD, &n) == 0 ? n : 0;
}

// Makes a place in the full waiting room for a connection of the address:
// the newest waiting connection of the address with the most waiting gives
// it up (answered "busy"), when that address has more waiting than this
// one would. False when the newcomer is the surplus.
bool make_waiting_room(JsonRpcGateway* g, const std::string& peer) {
  auto most = g->parked.end();
  for (auto it = g->parked.begin(); it != g->parked.end(); ++it)
    if (most == g->parked.end() || it->second.size() > most->second.size()) most = it;
  if (most == g->parked.end() || most->first == peer) return false;
  auto mine = g->parked.find(peer);
  const std::size_t would = (mine == g->parked.end() ? 0 : mine->second.size()) + 1;
  if (most->second.size() <= would) return false;
  std::deque<Parked>& q = !most->second.bare.empty() ? most->second.bare : most->second.ready;
  refuse_busy(q.back().tcp);
  g_object_unref(q.back().tcp);
  q.pop_back();
  --g->parked_count;
  return true;
}

// Closes the waiting connections whose clients have gone: reset, or hung
// up with nothing sent (one that sent a request and shut its side may
// still wait for the reply, and stays). Connections opened and closed in
// quick succession would otherwise fill the waiting room with connections
// nobody waits on, and newcomers would be answered busy.
void drop_departed(JsonRpcGateway* g) {
  std::vector<pollfd> fds;
  fds.reserve(g->parked_count);
  for (auto& entry : g->parked)
    for (const std::deque<Parked>* q : {&entry.second.ready, &entry.second.bare})
      for (const Parked& p : *q)
        fds.push_back({g_socket_get_fd(g_socket_connection_get_socket(p.tcp)), POLLRDHUP, 0});
  if (fds.empty() || poll(fds.data(), fds.size(), 0) <= 0) return;
  // The queues are walked in the order their descriptors were polled.
  std::size_t n = 0;
  for (auto it = g->parked.begin(); it != g->parked.end();) {
    for (std::deque<Parked>* q : {&it->second.ready, &it->second.bare}) {
      std::deque<Parked> kept;
      for (Parked& p : *q) {
        const short r = fds[n++].revents;
        if ((r & (POLLERR | POLLHUP)) == 0 && ((r & POLLRDHUP) == 0 || bytes_waiting(p.tcp) > 0)) {
          kept.push_back(p);
          continue;
        }
        close_parked(p);
        --g->parked_count;
      }
      q->swap(kept);
    }
    it = it->second.size() == 0 ? g->parked.erase(it) : std::next(it);
  }
}

void on_incoming(GSocketConnection* tcp, void* data) {
  auto* g = static_cast<JsonRpcGateway*>(data);
  std::string peer = peer_of(tcp);
  if (g->parked_count == 0 && room_for(g, peer)) {
    open_connection(g, tcp, std::move(peer));
    return;
  }
  // The waiting room is shared by the addresses: one that holds more than
  // its share gives up its surplus, so that the others are still accepted
  // and served.
  if (g->parked_count >= g->waiting_room) drop_departed(g);
  if (g->parked_count >= g->waiting_room && !make_waiting_room(g, peer)) {
    refuse_busy(tcp);
    return;
  }
  // It waits, unread, for a connection to end or give way; those of other
  // addresses may go first.
  Waiting& w = g->parked[peer];
  (bytes_waiting(tcp) > 0 ? w.ready : w.bare)
      .push_back({G_SOCKET_CONNECTION(g_object_ref(tcp)), g_get_monotonic_time()});
  ++g->parked_count;
  admit(g);
  schedule_admission(g);
}

// ---- The handlers ---------------------------------------------------------------------

struct Refusal {
  int code;
  const char* message;
};

constexpr Refusal kUnauthorized{JSONRPC_UNAUTHORIZED, "Unauthorized"};
constexpr Refusal kDoesNotCompile{JSONRPC_INVALID_PARAMS,
                                  "Invalid params: \"state\" does not compile"};
constexpr Refusal kStepNotMade{JSONRPC_INVALID_PARAMS, "Invalid params"};

// A text member of the params, or null when absent; *bad when present and
// not a text.
const char* text_member(GVariant* params, const char* key, bool* bad) {
  const char* text = nullptr;
  GVariant* v = g_variant_lookup_value(params, key, nullptr);
  if (v == nullptr) return nullptr;
  if (g_variant_is_of_type(v, G_VARIANT_TYPE_STRING))
    text = g_variant_get_string(v, nullptr); // params keeps the text alive
  else
    *bad = true;
  g_variant_unref(v);
  return text;
}

bool is_object(GVariant* params) {
  return params != nullptr && g_variant_is_of_type(params, G_VARIANT_TYPE_VARDICT);
}

// Whether the params carry the gateway's token (always, without one).
bool authorized(JsonRpcGateway* g, GVariant* params) {
  if (g->options.token.empty()) return true;
  if (!is_object(params)) return false;
  bool bad = false;
  const char* token = text_member(params, "token", &bad);
  return token != nullptr && JsonRpc_token_equal(token, g->options.token);
}

// The property index the params name, or a refusal.
bool read_index(JsonRpcGateway* g, GVariant* params, int* index, Refusal* refusal) {
  bool bad = false;
  const char* instance = text_member(params, "instance", &bad);
  if (bad || (instance != nullptr && g->options.instance != instance)) {
    *refusal = {JSONRPC_INVALID_PARAMS, "Invalid params: unknown \"instance\""};
    return false;
  }
  GVariant* v = g_variant_lookup_value(params, "index", nullptr);
  *refusal = {JSONRPC_INVALID_PARAMS, "Invalid params: \"index\" must be an integer or a name"};
  if (v == nullptr) return false;
  bool ok = true;
  if (g_variant_is_of_type(v, G_VARIANT_TYPE_INT64)) {
    const gint64 i = g_variant_get_int64(v);
    *index = i < 0 || i > INT_MAX ? -1 : static_cast<int>(i);
  } else if (g_variant_is_of_type(v, G_VARIANT_TYPE_STRING)) {
    *index = MonitorStep_index_of_name(g->env, g_variant_get_string(v, nullptr));
    if (*index < 0) {
      *refusal = {JSONRPC_INVALID_PARAMS, "Invalid params: \"index\" names no property"};
      ok = false;
    }
  } else {
    ok = false;
  }
  g_variant_unref(v);
  return ok;
}

void on_replied(GObject* client, GAsyncResult* result, gpointer data) {
  GError* error = nullptr;
  if (!jsonrpc_client_reply_finish(JSONRPC_CLIENT(client), result, &error)) {
    print_error(static_cast<TesselEnv_ptr>(data), "Error: a JSON-RPC reply was not sent: %s\n",
                error->message);
    g_error_free(error);
  }
}

void refuse(JsonRpcGateway* g, JsonrpcClient* client, GVariant* id, const Refusal& r) {
  jsonrpc_client_reply_error_async(client, id, r.code, r.message, nullptr, on_replied, g->env);
}

// The lines that trace each call, at a verbose level above 0.
void trace_call(JsonRpcGateway* g, const char* where, const char* method) {
  if (opt_verbose_level_gt(TesselEnv_options(g->env), 0))
    print_error(g->env, "[%s] received JSON-RPC call: %s\n", where, method);
}

// The connection (not yet closed) the server's client reads, or null (also for a
// client the gateway has not named: serials start at 1).
Connection* connection_of(JsonRpcGateway* g, JsonrpcClient* client) {
  const auto it =
      g->by_serial.find(GPOINTER_TO_SIZE(g_object_get_data(G_OBJECT(client), kSerialKey)));
  return it == g->by_serial.end() ? nullptr : it->second;
}

// Whether the connection the server's client reads is closed or closing:
// its requests not yet stepped are dropped. A client the gateway has not
// named is taken as open.
bool client_gone(JsonRpcGateway* g, JsonrpcClient* client) {
  if (g_object_get_data(G_OBJECT(client), kSerialKey) == nullptr) return false;
  const Connection* c = connection_of(g, client);
  return c == nullptr || c->closing || c->client_lost;
}

// Every call passes here first: the token, then the method.
gboolean handle_call(JsonrpcServer*, JsonrpcClient* client, const gchar* method, GVariant* id,
                     GVariant* params, gpointer data) {
  auto* g = static_cast<JsonRpcGateway*>(data);
  try {
    trace_call(g, "handle_call", method);
    // A call of a connection closed meanwhile is not answered: nobody
    // would read the answer.
    if (client_gone(g, client)) return true;
    if (!authorized(g, params)) {
      refuse(g, client, id, kUnauthorized);
      return true;
    }
    if (g_strcmp0(method, "heartbeat") == 0) return false;
    refuse(g, client, id, {JSONRPC_METHOD_NOT_FOUND, "Method not found"});
  } catch (...) {
    // Nothing unwinds through the server's frames.
  }
  return true;
}

void answer_heartbeat(JsonRpcGateway* g, JsonrpcClient* client, GVariant* id, GVariant* params) {
  if (!is_object(params)) {
    refuse(g, client, id, {JSONRPC_INVALID_PARAMS, "Invalid params: an object is expected"});
    return;
  }
  int index = -1;
  Refusal refusal{};
  if (!read_index(g, params, &index, &refusal)) {
    refuse(g, client, id, refusal);
    return;
  }
  bool bad = false;
  const char* state = text_member(params, "state", &bad);
  if (state == nullptr) {
    refuse(g, client, id, {JSONRPC_INVALID_PARAMS, "Invalid params: \"state\" must be a text"});
    return;
  }
  switch (Observation_check_bounds(state, std::strlen(state))) {
  case OBSERVATION_TOO_LONG:
    refuse(g, client, id,
           {JSONRPC_INVALID_PARAMS, "Invalid params: \"state\" is longer than " G_STRINGIFY(
                                        OBSERVATION_MAX_BYTES) " bytes"});
    return;
  case OBSERVATION_TOO_DEEP:
    refuse(g, client, id,
           {JSONRPC_INVALID_PARAMS, "Invalid params: \"state\" is nested deeper than " G_STRINGIFY(
                                        OBSERVATION_MAX_NESTING) " levels"});
    return;
  case OBSERVATION_WITHIN:
    break;
  }
  const MonitorStep_result r = MonitorStep_heartbeat(g->env, index, state);
  switch (r.status) {
  case MONITOR_STEP_NO_PROPERTY:
    refuse(g, client, id, {JSONRPC_INVALID_PARAMS, "There's no property at this index!"});
    return;
  case MONITOR_STEP_NO_MONITOR:
    refuse(g, client, id, {JSONRPC_NO_MONITOR, "There's no monitor built!"});
    return;
  case MONITOR_STEP_BAD_STATE:
  case MONITOR_STEP_FAILED: {
    // Why, as the server's error stream says it, in the error's data; a
    // step that could not be made is no verdict either.
    const Refusal refusal = r.status == MONITOR_STEP_BAD_STATE ? kDoesNotCompile : kStepNotMade;
    const std::string message = JsonRpc_message_with_data(refusal.message, r.reason);
    jsonrpc_client_reply_error_async(client, id, refusal.code, message.c_str(), nullptr, on_replied,
                                     g->env);
    return;
  }
  default:
    jsonrpc_client_reply_async(client, id, g_variant_new_string(RV_verdict_word(r.verdict)),
                               nullptr, on_replied, g->env);
  }
}

void handle_heartbeat(JsonrpcServer*, JsonrpcClient* client, const gchar* method, GVariant* id,
                      GVariant* params, gpointer data) {
  auto* g = static_cast<JsonRpcGateway*>(data);
  try {
    trace_call(g, "handle_heartbeat", method);
    answer_heartbeat(g, client, id, params);
  } catch (...) {
    refuse(g, client, id, {JSONRPC_INVALID_PARAMS, "Invalid params"});
  }
}

void answer_reset(JsonRpcGateway* g, JsonrpcClient* client, const gchar* method, GVariant* params) {
  if (client_gone(g, client)) return;
  const char* why = nullptr;
  int index = -1;
  Refusal refusal{};
  bool hard = false;
  if (!authorized(g, params)) {
    why = kUnauthorized.message;
  } else if (g_strcmp0(method, "reset") != 0) {
    why = "unknown method";
  } else if (!is_object(params)) {
    why = "an object is expected as params";
  } else if (!read_index(g, params, &index, &refusal)) {
    why = refusal.message;
  } else if (GVariant* h = g_variant_lookup_value(params, "hard", nullptr)) {
    if (g_variant_is_of_type(h, G_VARIANT_TYPE_BOOLEAN))
      hard = g_variant_get_boolean(h);
    else
      why = "Invalid params: \"hard\" must be a boolean";
    g_variant_unref(h);
  }
  if (why != nullptr) {
    print_error(g->env, "[handle_notification] refused JSON-RPC notification %s: %s\n", method,
                why);
    return;
  }
  if (MonitorStep_reset(g->env, index, hard) != MONITOR_STEP_OK) return;
  if (Connection* c = connection_of(g, client)) note_served(c);
}

// The server writes its replies in the GVariant form too, which the
// filter prints as JSON for the client.
// It holds the serial of its connection.
void on_client_accepted(JsonrpcServer*, JsonrpcClient* client, gpointer data) {
  jsonrpc_client_set_use_gvariant(client, TRUE);
  auto* g = static_cast<JsonRpcGateway*>(data);
  if (g->accepting != nullptr)
    g_object_set_data(G_OBJECT(client), kSerialKey, GSIZE_TO_POINTER(g->accepting->serial));
}

void handle_notification(JsonrpcServer*, JsonrpcClient* client, const gchar* method,
                         GVariant* params, gpointer data) {
  try {
    answer_reset(static_cast<JsonRpcGateway*>(data), client, method, params);
  } catch (...) {
    // Nothing unwinds through the server's frames.
  }
}

} // namespace

JsonRpcGateway_ptr start_jsonrpc_gateway(TesselEnv_ptr env, const JsonRpcGateway_options& options,
                                         int* port) {
  auto g = std::make_unique<JsonRpcGateway>();
  g->env = env;
  g->options = options;
  // The waiting room leaves files to the rest of the process.
  struct rlimit files {};
  if (getrlimit(RLIMIT_NOFILE, &files) == 0 && files.rlim_cur != RLIM_INFINITY) {
    const long spare = static_cast<long>(files.rlim_cur) - JSONRPC_MAX_CONNECTIONS - kFilesKept;
    g->waiting_room = static_cast<std::size_t>(
        std::clamp<long>(spare, JSONRPC_MAX_CONNECTIONS, JSONRPC_MAX_WAITING));
  }
  GError* error = nullptr;
  int listened = options.port;
  g->listener = JsonRpc_listen(options.address, options.port, JSONRPC_LISTEN_BACKLOG, on_incoming,
                               g.get(), &listened, &error);
  if (g->listener == nullptr) {
    StreamMgr_print_error(TesselEnv_streams(env),
                          "Error: cannot listen for JSON-RPC on %s:%d: %s\n",
                          options.address.c_str(), options.port, error->message);
    g_error_free(error);
    return nullptr;
  }
  *port = listened;

  JsonRpc_make_streams_pollable();
  g->server = jsonrpc_server_new();
  g->notification_id =
      g_signal_connect(g->server, "notification", G_CALLBACK(handle_notification), g.get());
  g->call_id = g_signal_connect(g->server, "handle-call", G_CALLBACK(handle_call), g.get());
  g->accepted_id =
      g_signal_connect(g->server, "client-accepted", G_CALLBACK(on_client_accepted), g.get());
  g->heartbeat_handler =
      jsonrpc_server_add_handler(g->server, "heartbeat", handle_heartbeat, g.get(), nullptr);
  if (options.idle_timeout > 0 || !options.token.empty()) {
    // Checked a few times per timeout, at most once a second.
    int shortest = options.token.empty() ? options.idle_timeout : auth_deadline(g.get());
    const guint period = shortest >= 4 ? static_cast<guint>(shortest / 4) : 1;
    g->sweep = g_timeout_add_seconds_full(kPriority, period, on_sweep, g.get(), nullptr);
  }
  return g.release();
}

bool any_awaiting(const JsonRpcGateway* g) {
  for (const auto& entry : g->connections)
    if (entry.first->awaiting != 0) return true;
  return false;
}

void stop_jsonrpc_gateway(JsonRpcGateway_ptr self) {
  if (self->sweep != 0) g_source_remove(self->sweep);
  for (guint* id : {&self->admit_soon, &self->admit_tick, &self->trim, &self->big_pause})
    if (*id != 0) g_source_remove(*id);
  JsonRpc_listener_close(self->listener);
  for (auto& entry : self->parked)
    for (std::deque<Parked>* q : {&entry.second.ready, &entry.second.bare})
      for (Parked& p : *q)
        close_parked(p);
  self->parked.clear();
  self->parked_count = 0;
  // No request is read or passed on any more: what a connection read and
  // did not pass on is dropped unanswered. The calls the server has are
  // stepped and answered as ever (its handlers stay until they are), and
  // those replies go out before the connections close.
  self->stopping = true;
  for (auto& entry : self->connections) {
    Connection* c = entry.first;
    if (c->tcp_in != 0) g_source_remove(c->tcp_in);
    c->tcp_in = 0;
    c->held.clear();
    c->deferred.clear();
  }
  const gint64 end = g_get_monotonic_time() + kStopWait;
  while (any_awaiting(self) && g_get_monotonic_time() < end)
    if (!g_main_context_iteration(nullptr, false)) g_usleep(1000);
  for (int round = 0; round < 1000 && g_main_context_iteration(nullptr, false); ++round) {
  }
  // What the clients sent and nobody will read is taken from the sockets
  // first: closed with it unread, a socket resets its connection, and the
  // client could lose the replies it has not read yet.
  for (auto& entry : self->connections) {
    JsonRpcFrameReader dropped(0);
    for (int round = 0;
         round < 16 && drain(entry.first->tcp_fd, dropped, kReadChunk) == Drained::OPEN &&
         dropped.pending() > 0;
         ++round)
      dropped = JsonRpcFrameReader(0);
  }
  while (!self->connections.empty())
    close_connection(self->connections.begin()->first);
  g_signal_handler_disconnect(self->server, self->call_id);
  g_signal_handler_disconnect(self->server, self->notification_id);
  g_signal_handler_disconnect(self->server, self->accepted_id);
  jsonrpc_server_remove_handler(self->server, self->heartbeat_handler);
  g_object_unref(self->server);
  // The clients jsonrpc-glib closes finish on the loop: let them.
  for (int round = 0; round < 1000 && g_main_context_iteration(nullptr, false); ++round) {
  }
  delete self;
}

int JsonRpcGateway_connection_count(JsonRpcGateway_ptr self) {
  return static_cast<int>(self->connections.size());
}

bool JsonRpcGateway_is_every_interface(const std::string& address) {
  return address == "0.0.0.0" || address == "::";
}
