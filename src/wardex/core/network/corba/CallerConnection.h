// Whether the client of a CORBA call is still connected. The ORB hands a
// call to the servant on one of its threads; before that, on the same
// thread, the request's interceptor notes the socket the request came
// on. The servant reads it there and, when its operation's turn comes on
// the main loop, asks whether the client has closed or reset that
// connection: the operation of a client that is gone is not run.
//
//   CallerConnection_install();               // once the ORB is initialised
//   ...
//   CallerConnection_remove();                // before it is destroyed
//   // an ORB thread, in the servant:
//   const int fd = CallerConnection_current();
//   // the main thread:
//   if (CallerConnection_gone(fd)) ...        // nobody waits for the answer
#pragma once

// Notes each request's connection from now on, until the removal (main
// thread; a second install does nothing).
void CallerConnection_install();
void CallerConnection_remove();
// The socket of the connection whose request this thread is serving, or -1
// when the ORB does not say (a call that is not over TCP).
int CallerConnection_current();
// Whether the peer of the socket has closed or reset its connection (false
// for -1).
bool CallerConnection_gone(int fd);
