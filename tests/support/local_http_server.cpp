/*
 * Accepts loopback connections on one thread and hands each to its own thread, which reads one
 * request, records it, picks a reply and closes the socket. The settings and the request list are
 * shared under mutex_, and released_ wakes connections waiting on a hold, a hang or a drip.
 * Settings are read when needed, not at accept: a hold is checked between reads, and the reply is
 * picked once reading ends. Destruction sets stop_, wakes the waiters and joins the threads.
 */
#include "support/local_http_server.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace tarvix::test {

LocalHttpServer::LocalHttpServer()
{
    listenFd_ = ::socket(AF_INET, SOCK_STREAM, 0);
    int one = 1;
    ::setsockopt(listenFd_, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    // A small receive window, so that a held request body stops its client part-way.
    int window = 64 * 1024;
    ::setsockopt(listenFd_, SOL_SOCKET, SO_RCVBUF, &window, sizeof window);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    addr.sin_port = 0;
    ::bind(listenFd_, reinterpret_cast<sockaddr *>(&addr), sizeof addr);
    ::listen(listenFd_, 16);
    socklen_t len = sizeof addr;
    ::getsockname(listenFd_, reinterpret_cast<sockaddr *>(&addr), &len);
    port_ = ntohs(addr.sin_port);
    thread_ = std::thread([this] { Serve(); });
}

LocalHttpServer::~LocalHttpServer()
{
    {
        std::lock_guard lock(mutex_);
        // Set under mutex_ so that a waiter cannot test stop_, miss the change and then sleep
        // through the notify.
        stop_ = true;
    }
    released_.notify_all();
    // The accept thread goes first: it alone adds to connections_, so after this join the list can
    // be walked without the lock.
    thread_.join();
    for (std::thread &connection : connections_)
        connection.join();
    ::close(listenFd_);
}

QByteArray LocalHttpServer::BaseUrl() const { return "http://127.0.0.1:" + QByteArray::number(port_); }

void LocalHttpServer::SetReply(int status, const QByteArray &body)
{
    std::lock_guard lock(mutex_);
    status_ = status;
    body_ = body;
}

void LocalHttpServer::SetHandler(Handler handler)
{
    std::lock_guard lock(mutex_);
    handler_ = std::move(handler);
}

// Returns a copy, since connection threads keep appending. A request appears once its reading
// ends, so one still held is absent.
QList<QByteArray> LocalHttpServer::Requests() const
{
    std::lock_guard lock(mutex_);
    return requests_;
}

int LocalHttpServer::RequestCount() const
{
    std::lock_guard lock(mutex_);
    return int(requests_.size());
}

void LocalHttpServer::ReleaseHung()
{
    {
        std::lock_guard lock(mutex_);
        // Stays set: later replies with Hang are counted in hung_ but go out without waiting.
        hangReleased_ = true;
    }
    released_.notify_all();
}

void LocalHttpServer::HoldBodies(qsizetype after)
{
    std::lock_guard lock(mutex_);
    holdAfter_ = after;
}

void LocalHttpServer::ReleaseBodies()
{
    {
        std::lock_guard lock(mutex_);
        holdAfter_ = -1;
    }
    released_.notify_all();
}

void LocalHttpServer::Serve()
{
    while (!stop_) {
        pollfd pfd{listenFd_, POLLIN, 0};
        // The 50 ms limit brings the loop back to stop_; a plain blocking accept could keep the
        // destructor waiting in join.
        if (::poll(&pfd, 1, 50) <= 0)
            continue;
        const int fd = ::accept(listenFd_, nullptr, nullptr);
        if (fd < 0)
            continue;
        std::lock_guard lock(mutex_);
        connections_.emplace_back([this, fd] { ServeConnection(fd); });
    }
}

namespace {

// Waits on `cv` until `done` holds, the server stops, or the peer closed the connection.
template <typename Done>
bool WaitWhileConnected(std::unique_lock<std::mutex> &lock, std::condition_variable &cv, int fd, Done done)
{
    while (!done()) {
        // Nothing notifies released_ when a peer leaves, so the wait is cut into 20 ms slices to
        // look at the socket in between.
        cv.wait_for(lock, std::chrono::milliseconds(20));
        pollfd pfd{fd, POLLRDHUP, 0};
        if (::poll(&pfd, 1, 0) > 0 && (pfd.revents & (POLLRDHUP | POLLHUP | POLLERR)))
            return false;
    }
    return true;
}

// headEnd is the offset of the "\r\n\r\n" that ends the head. "GET /a?b=1 HTTP/1.1" gives Path
// "/a" and Query "b=1"; a repeated header keeps its last value.
HttpRequest ParseRequest(const QByteArray &raw, qsizetype headEnd)
{
    HttpRequest request;
    const QList<QByteArray> lines = raw.left(headEnd).split('\n');
    const QList<QByteArray> first = lines.value(0).trimmed().split(' ');
    request.Method = first.value(0);
    const QByteArray target = first.value(1);
    const qsizetype q = target.indexOf('?');
    request.Path = q < 0 ? target : target.left(q);
    request.Query = q < 0 ? QByteArray() : target.mid(q + 1);
    for (qsizetype i = 1; i < lines.size(); ++i) {
        const qsizetype colon = lines.at(i).indexOf(':');
        if (colon > 0)
            request.Headers.insert(lines.at(i).left(colon).trimmed().toLower(), lines.at(i).mid(colon + 1).trimmed());
    }
    request.Body = raw.mid(headEnd + 4);
    return request;
}

} // namespace

void LocalHttpServer::ServeConnection(int fd)
{
    QByteArray request;
    char buffer[4096];
    qsizetype expected = -1;
    qsizetype headEnd = -1;
    bool counted = false;
    while (!stop_) {
        if (headEnd >= 0) {
            std::unique_lock lock(mutex_);
            // Checked between reads of up to 4096 bytes: with a 200-byte head and a full first
            // read, 3896 body bytes are in before a hold at 1000 begins. A request already
            // complete has left the loop and is not held.
            if (holdAfter_ >= 0 && request.size() - headEnd - 4 >= holdAfter_) {
                if (!counted) {
                    ++held_;
                    counted = true;
                }
                if (!WaitWhileConnected(lock, released_, fd, [this] { return holdAfter_ < 0 || stop_; })) {
                    ::close(fd);
                    return;
                }
            }
        }
        pollfd cpfd{fd, POLLIN, 0};
        if (::poll(&cpfd, 1, 5000) <= 0)
            break;
        const ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
        if (n <= 0)
            break;
        request.append(buffer, n);
        if (headEnd < 0) {
            headEnd = request.indexOf("\r\n\r\n");
            if (headEnd >= 0) {
                qsizetype length = 0;
                for (const QByteArray &line : request.left(headEnd).split('\n'))
                    if (line.toLower().startsWith("content-length:"))
                        length = line.mid(15).trimmed().toLongLong();
                // A head ending at 50 with a length of 10 makes 64 bytes in all; without a
                // Content-Length the request ends with its head.
                expected = headEnd + 4 + length;
            }
        }
        if (expected >= 0 && request.size() >= expected)
            break;
    }
    HttpReply reply;
    Handler handler;
    {
        std::lock_guard lock(mutex_);
        requests_ << request;
        reply.Status = status_;
        reply.Body = body_;
        reply.ContentType = "text/xml";
        handler = handler_;
    }
    // Called without mutex_, so a handler may use this server's own methods, and two handlers may
    // run at once. A request without a complete head gets the configured reply.
    if (handler && headEnd >= 0)
        reply = handler(ParseRequest(request, headEnd));
    if (reply.Hang) {
        ++hung_;
        std::unique_lock lock(mutex_);
        const bool connected = WaitWhileConnected(lock, released_, fd, [this] { return hangReleased_ || stop_; });
        if (!connected || stop_) {
            ::close(fd);
            return;
        }
    }
    if (!reply.Close) {
        // With a Body of 10 bytes and Missing at 5 the header says 15 while 10 are sent.
        const QByteArray length =
            reply.NoLength ? QByteArray()
                           : "\r\nContent-Length: " + QByteArray::number(reply.Body.size() + reply.Padding + reply.Missing);
        const QByteArray answer = "HTTP/1.1 " + QByteArray::number(reply.Status) + " X\r\nContent-Type: " +
                                  reply.ContentType + length + "\r\nConnection: close\r\n\r\n" + reply.Body;
        bool sent = true;
        if (reply.DripMs > 0) {
            // A slow service: byte after byte until the answer ends, the client hangs up or the
            // server stops.
            for (qsizetype i = 0; sent && i < answer.size(); ++i) {
                // MSG_NOSIGNAL makes a send to a departed client fail with an error instead of
                // raising SIGPIPE, which by default ends the process.
                sent = ::send(fd, answer.constData() + i, 1, MSG_NOSIGNAL) == 1;
                std::unique_lock lock(mutex_);
                if (released_.wait_for(lock, std::chrono::milliseconds(reply.DripMs), [this] { return stop_.load(); }))
                    sent = false;
            }
        } else {
            sent = ::send(fd, answer.constData(), size_t(answer.size()), MSG_NOSIGNAL) == ssize_t(answer.size());
        }
        const QByteArray piece(64 * 1024, 'x');
        for (qint64 left = reply.Padding; sent && left > 0 && !stop_;) {
            const qint64 n = qMin<qint64>(left, piece.size());
            const ssize_t done = ::send(fd, piece.constData(), size_t(n), MSG_NOSIGNAL);
            sent = done > 0; // the client hung up
            // send may take part of a piece, so only what it took is subtracted: 150000 goes as
            // 65536, 65536 and 18928 when each is taken whole.
            left -= done > 0 ? done : 0;
        }
    }
    ::close(fd);
}

} // namespace tarvix::test
