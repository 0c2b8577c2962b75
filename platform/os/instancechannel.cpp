/*
 * Passes the folder and arguments of a later start to the running one over a local socket. send()
 * connects, writes one encoded message and closes; the closing marks the end of the message, as no
 * length is sent. On the listening side accept() gathers the bytes of each connection and, once it
 * is closed, decodes them and calls the receiver. Both sides build the path with socketPath(), so
 * equal names meet at the same socket.
 */
#include "platform/os/instancechannel.h"

#include <QByteArray>
#include <QDeadlineTimer>
#include <QLocalServer>
#include <QLocalSocket>
#include <QThread>
#include <algorithm>
#include <filesystem>
#include <stdexcept>

#include "platform/os/folders.h"

namespace os {
namespace {

// Far more than any command line; a peer that sends more is cut off.
constexpr qsizetype kMaxMessage = 1 << 20;

// runtimeFolder() creates the folder when needed and throws when it cannot be had, so both the
// constructor and send() can fail here.
QString socketPath(std::string_view name) {
    if (name.empty() || name == "." || name == ".." || name.find('/') != std::string_view::npos) {
        throw std::invalid_argument("ソケット名が不正です: " + std::string(name));
    }
    return QString::fromStdString(runtimeFolder() + std::string(name) + ".socket");
}

// Each part ends in a NUL: neither a path nor an argument can hold one.
QByteArray encode(const std::vector<std::string>& parts) {
    QByteArray bytes;
    for (const auto& part : parts) {
        bytes.append(part.data(), static_cast<qsizetype>(part.size()));
        bytes.append('\0');
    }
    return bytes;
}

// Bytes after the last NUL are dropped, so a part cut short is not taken for a whole one. Empty
// arguments survive: "/w", NUL, "a", NUL, NUL gives "/w", "a" and "".
std::vector<std::string> decode(const QByteArray& bytes) {
    std::vector<std::string> parts;
    qsizetype start = 0;
    for (qsizetype end = bytes.indexOf('\0'); end >= 0; end = bytes.indexOf('\0', start)) {
        parts.emplace_back(bytes.constData() + start, static_cast<std::size_t>(end - start));
        start = end + 1;
    }
    return parts;
}

}  // namespace

InstanceChannel::InstanceChannel(std::string_view name, Receiver receiver)
    : server_(std::make_unique<QLocalServer>()), receiver_(std::move(receiver)) {
    const QString path = socketPath(name);
    // A socket file left by a killed process would make listen() fail, so it is removed first.
    QLocalServer::removeServer(path);
    // The option takes effect only when set before listen().
    server_->setSocketOptions(QLocalServer::UserAccessOption);
    if (!server_->listen(path)) {
        throw std::runtime_error("二重起動の受け口を作成できません: " + path.toStdString() + " (" +
                                 server_->errorString().toStdString() + ")");
    }
    connect(server_.get(), &QLocalServer::newConnection, this, &InstanceChannel::accept);
}

InstanceChannel::~InstanceChannel() = default;

void InstanceChannel::accept() {
    // One signal may stand for several waiting connections, so all of them are taken.
    while (QLocalSocket* socket = server_->nextPendingConnection()) {
        struct Message {
            QByteArray bytes;
            bool done = false;
        };
        // Shared by the two handlers below, since it must outlive this call.
        auto message = std::make_shared<Message>();
        const auto read = [socket, message] {
            message->bytes.append(socket->readAll());
            if (message->bytes.size() > kMaxMessage) {
                // With the bytes cleared, finish finds no parts and the receiver is not called for
                // an oversized message.
                message->bytes.clear();
                socket->abort();
            }
        };
        // Can be reached both by the disconnected signal and by the queued call below; `done` lets
        // the message through once. The last read() fetches what was still buffered when the peer
        // closed.
        const auto finish = [this, socket, message, read] {
            if (message->done) {
                return;
            }
            message->done = true;
            read();
            // Deleted later, because this may be running inside one of the socket's own signals.
            socket->deleteLater();
            std::vector<std::string> parts = decode(message->bytes);
            if (parts.empty() || !receiver_) {
                return;
            }
            Handed handed{std::move(parts.front()), {}};
            handed.arguments.assign(std::make_move_iterator(parts.begin() + 1),
                                    std::make_move_iterator(parts.end()));
            receiver_(handed);
        };
        connect(socket, &QLocalSocket::readyRead, this, read);
        connect(socket, &QLocalSocket::disconnected, this, finish);
        // A peer that sent everything and closed before this turn of the loop.
        if (socket->state() != QLocalSocket::ConnectedState) {
            QMetaObject::invokeMethod(this, finish, Qt::QueuedConnection);
        }
    }
}

bool InstanceChannel::send(std::string_view name, const std::vector<std::string>& arguments, int waitMs) {
    const QString path = socketPath(name);
    std::error_code ec;
    std::vector<std::string> parts{std::filesystem::current_path(ec).string()};
    parts.insert(parts.end(), arguments.begin(), arguments.end());
    const QByteArray message = encode(parts);
    const QDeadlineTimer deadline(waitMs);
    // The test stands at the end, so even a wait of 0 makes one attempt.
    do {
        QLocalSocket socket;
        socket.connectToServer(path);
        if (socket.waitForConnected(static_cast<int>(std::max<qint64>(deadline.remainingTime(), 0)))) {
            socket.write(message);
            while (socket.bytesToWrite() > 0 &&
                   socket.waitForBytesWritten(static_cast<int>(deadline.remainingTime()))) {
            }
            // True means that the bytes have left this process, not that the receiver has handled
            // them. After a connection there is no second try, so a message is not sent twice.
            const bool written = socket.bytesToWrite() == 0;
            socket.disconnectFromServer();
            if (socket.state() != QLocalSocket::UnconnectedState) {
                socket.waitForDisconnected(1000);
            }
            return written;
        }
        QThread::msleep(50);
    } while (!deadline.hasExpired());
    return false;
}

}  // namespace os
