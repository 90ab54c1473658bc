#pragma once

#include <QByteArray>
#include <QtGlobal>

// The connections that libcurl keeps for the HTTP client, as the client sees
// them: the host each was opened for and the requests it carries now and has
// carried. libcurl neither says which connection a request goes out on nor lets
// a caller close one; so the client follows the sockets through libcurl's
// socket callbacks, learns each request's connection from the addresses that
// libcurl names just before it sends, and ends a connection by shutting its
// socket down, which libcurl then finds dead and closes itself. Shared by every
// thread.
namespace KeptConnections {

using Id = quint64; // 0: none

// libcurl opened `socket` for a connection to `host` ("name:port").
void opened(int socket, const QByteArray &host);
// libcurl is done with `socket`: forgets it, then closes it; 0 or -1 as close() does.
int close(int socket);

struct Use
{
    Id connection = 0; // 0: not one of the sockets seen opening
    // The connection carried a request before this one, or carries one beside it.
    bool reused = false;
};

// A request goes out on the connection between these addresses (those that
// libcurl's pre-request callback names).
Use requestStarts(const char *remoteIp, long remotePort, const char *localIp, long localPort);
// That request no longer uses the connection: it ended, failed or was given up.
void requestEnds(Id connection);

// A request to `host` on connection `failed` found the link dead: the host's
// idle connections end now and `failed` once it carries nothing more, so that
// later requests go out on new ones; connections that carry a request go on.
void distrust(const QByteArray &host, Id failed);

} // namespace KeptConnections
