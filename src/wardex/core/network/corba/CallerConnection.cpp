// The request interceptor that notes the socket of the connection a CORBA
// request came on, for the thread that serves it, and the check of that
// socket's peer.
#include "wardex/core/network/corba/CallerConnection.h"

// clang-format off: the ORB's headers need this order
#include <omniORB4/CORBA.h>
#include <omniORB4/omniInterceptors.h>
#include <omniORB4/internal/giopStrand.h>
#include <omniORB4/internal/giopStream.h>
#include <omniORB4/internal/GIOP_S.h>
#include <omniORB4/tcpConnection.h>
// clang-format on

#include <poll.h>

namespace {

thread_local int current_fd = -1;
// Whether the interceptor is in the ORB's list (main thread only).
bool installed = false;

CORBA::Boolean note_connection(omni::omniInterceptors::serverReceiveRequest_T::info_T& info) {
  current_fd = -1;
  try {
    omni::giopStrand& strand = info.giop_s.strand();
    if (auto* tcp = dynamic_cast<omni::tcpConnection*>(strand.connection))
      current_fd = tcp->handle();
  } catch (...) {
    // Nothing is known of this connection: its calls run as ever.
  }
  return true;
}

} // namespace

void CallerConnection_install() {
  if (installed) return;
  omniORB::getInterceptors()->serverReceiveRequest.add(note_connection);
  installed = true;
}

void CallerConnection_remove() {
  if (!installed) return;
  omniORB::getInterceptors()->serverReceiveRequest.remove(note_connection);
  installed = false;
}

int CallerConnection_current() {
  return current_fd;
}

bool CallerConnection_gone(int fd) {
  if (fd < 0) return false;
  pollfd p{fd, POLLRDHUP, 0};
  if (poll(&p, 1, 0) != 1) return false;
  return (p.revents & (POLLRDHUP | POLLHUP | POLLERR | POLLNVAL)) != 0;
}
