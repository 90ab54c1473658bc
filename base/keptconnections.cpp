/*
 * Keeps one record per open socket in a single list under one mutex, and counts the requests on
 * each. A record starts with only a socket, an id and a host; the next request to start fills in
 * the addresses of both ends, and the pair is then what ties a request to its connection. The id
 * handed out at that point must come back when the request ends, or the connection never counts as
 * idle again. Shutdowns happen only under the mutex and only on listed sockets.
 */
#include "base/keptconnections.h"

#include <QByteArray>

#include <algorithm>
#include <mutex>
#include <vector>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

struct Connection
{
    int socket = -1;
    KeptConnections::Id id = 0;
    QByteArray host;
    // "address port" of each end, read once the socket is connected.
    QByteArray local;
    QByteArray remote;
    int carrying = 0;
    int carried = 0;
    bool doomed = false; // ends once it carries nothing
};

class Book
{
public:
    std::mutex lock;
    std::vector<Connection> connections;
    KeptConnections::Id lastId = 0;
};

Book &book()
{
    // Lives as long as the process: libcurl may close sockets while it ends.
    static Book *const instance = new Book;
    return *instance;
}

QByteArray endText(const char *address, long port)
{
    // Holds at least the space and a port, even for a null address, so it never equals the empty
    // text of an end not yet known.
    return QByteArray(address ? address : "") + ' ' + QByteArray::number(static_cast<qint64>(port));
}

// "address port" of a socket's end; empty while it is not connected.
QByteArray endOf(int socket, bool peer)
{
    sockaddr_storage address{};
    socklen_t size = sizeof address;
    auto *const raw = reinterpret_cast<sockaddr *>(&address);
    if ((peer ? ::getpeername(socket, raw, &size) : ::getsockname(socket, raw, &size)) != 0)
        return {};
    char text[INET6_ADDRSTRLEN] = {};
    long port = 0;
    if (address.ss_family == AF_INET) {
        const auto *const v4 = reinterpret_cast<const sockaddr_in *>(&address);
        ::inet_ntop(AF_INET, &v4->sin_addr, text, sizeof text);
        port = ntohs(v4->sin_port);
    } else if (address.ss_family == AF_INET6) {
        const auto *const v6 = reinterpret_cast<const sockaddr_in6 *>(&address);
        ::inet_ntop(AF_INET6, &v6->sin6_addr, text, sizeof text);
        port = ntohs(v6->sin6_port);
    } else {
        return {};
    }
    return endText(text, port);
}

// The socket stays open for libcurl to close; its next look finds it ended.
void end(Connection &connection)
{
    ::shutdown(connection.socket, SHUT_RDWR);
    // Cleared so that a later requestEnds does not shut the socket down again; the record itself
    // stays until close().
    connection.doomed = false;
}

} // namespace

namespace KeptConnections {

void opened(int socket, const QByteArray &host)
{
    Book &b = book();
    const std::lock_guard<std::mutex> guard(b.lock);
    Connection connection;
    connection.socket = socket;
    // Counts from 1, which leaves 0 for none. Ids are not reused as socket numbers are, so a late
    // requestEnds for a closed connection matches nothing.
    connection.id = ++b.lastId;
    connection.host = host;
    b.connections.push_back(connection);
}

int close(int socket)
{
    {
        Book &b = book();
        const std::lock_guard<std::mutex> guard(b.lock);
        // Forgotten before the number is free for another socket.
        b.connections.erase(std::remove_if(b.connections.begin(), b.connections.end(),
                                           [socket](const Connection &connection) {
                                               return connection.socket == socket;
                                           }),
                            b.connections.end());
    }
    // Runs after the mutex is released; with the record already gone, end() cannot hit a new
    // socket that gets the same number.
    return ::close(socket);
}

Use requestStarts(const char *remoteIp, long remotePort, const char *localIp, long localPort)
{
    const QByteArray local = endText(localIp, localPort);
    const QByteArray remote = endText(remoteIp, remotePort);
    Book &b = book();
    const std::lock_guard<std::mutex> guard(b.lock);
    for (Connection &connection : b.connections) {
        // Tried again at each request until both ends are known. A socket can have a local address
        // before it has a peer, so a missing remote clears local too.
        if (connection.local.isEmpty()) {
            connection.local = endOf(connection.socket, false);
            connection.remote = endOf(connection.socket, true);
            if (connection.remote.isEmpty())
                connection.local.clear();
        }
        if (connection.local != local || connection.remote != remote)
            continue;
        Use use;
        use.connection = connection.id;
        // Read before the count goes up: the first request sees carried 0 and gets false, the
        // second sees 1 and gets true.
        use.reused = connection.carried > 0;
        ++connection.carried;
        ++connection.carrying;
        return use;
    }
    return {};
}

void requestEnds(Id id)
{
    if (id == 0)
        return;
    Book &b = book();
    const std::lock_guard<std::mutex> guard(b.lock);
    for (Connection &connection : b.connections) {
        if (connection.id != id)
            continue;
        // Stops at 0: a count of -1 would make the next request look idle while it runs.
        connection.carrying = std::max(0, connection.carrying - 1);
        if (connection.doomed && connection.carrying == 0)
            end(connection);
        return;
    }
}

// With an idle connection that has carried 2 requests, the failed one carrying 1 and another
// carrying 1, the first is shut down now, the second when requestEnds brings it to 0, and the
// third is left alone.
void distrust(const QByteArray &host, Id failed)
{
    Book &b = book();
    const std::lock_guard<std::mutex> guard(b.lock);
    for (Connection &connection : b.connections) {
        if (connection.host != host)
            continue;
        // One that has carried nothing yet is still being made for a request.
        if (connection.carrying == 0 && connection.carried > 0)
            end(connection);
        else if (connection.id == failed)
            connection.doomed = true;
    }
}

} // namespace KeptConnections
