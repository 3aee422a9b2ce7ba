#include "support/httpstreamserver.h"

#include <QHostAddress>
#include <QTcpSocket>

namespace {
constexpr int TickMilliseconds = 50;
// What a station sends at once on connecting (Icecast's default burst is 64 KiB), so that the
// player's buffer is full before its first pass and playback starts at once.
constexpr int BurstBytes = 65536;
}  // namespace

HttpStreamServer::HttpStreamServer(QByteArray mp3, int bytesPerSecond)
    : _mp3(std::move(mp3)), _bytesPerSecond(bytesPerSecond)
{
    connect(&_server, &QTcpServer::newConnection, this, &HttpStreamServer::onNewConnection);
    _ticker.setInterval(TickMilliseconds);
    connect(&_ticker, &QTimer::timeout, this, &HttpStreamServer::onTick);
}

HttpStreamServer::~HttpStreamServer()
{
    dropConnections();
}

bool HttpStreamServer::listen()
{
    return _server.listen(QHostAddress::LocalHost, 0);
}

QUrl HttpStreamServer::url(const QString& path) const
{
    return QUrl(QString("http://127.0.0.1:%1%2").arg(_server.serverPort()).arg(path));
}

void HttpStreamServer::dropConnections()
{
    const QList<Client> clients = _clients;
    _clients.clear();
    for (const Client& client : clients) {
        client.socket->disconnect(this);
        client.socket->abort();
        client.socket->deleteLater();
    }
    _ticker.stop();
}

void HttpStreamServer::onNewConnection()
{
    while (QTcpSocket* socket = _server.nextPendingConnection()) {
        connect(socket, &QTcpSocket::readyRead, this, [this, socket] { onReadyRead(socket); });
        connect(socket, &QTcpSocket::disconnected, this, [this, socket] {
            for (int i = 0; i < _clients.size(); ++i)
                if (_clients.at(i).socket == socket)
                    _clients.removeAt(i);
            socket->deleteLater();
        });
    }
}

void HttpStreamServer::onReadyRead(QTcpSocket* socket)
{
    if (socket->property("answered").toBool()) {
        socket->readAll();
        return;
    }
    QByteArray request = socket->property("request").toByteArray() + socket->readAll();
    socket->setProperty("request", request);
    if (!request.contains("\r\n\r\n"))
        return;
    socket->setProperty("answered", true);
    ++_requests;
    if (_notFound) {
        socket->write(
            "HTTP/1.0 404 Not Found\r\nContent-Type: text/plain\r\nContent-Length: 9\r\n\r\nNot Found");
        socket->disconnectFromHost();
        return;
    }
    socket->write("HTTP/1.0 200 OK\r\nContent-Type: audio/mpeg\r\nicy-name: Tonvik Test Radio\r\n"
                  "Cache-Control: no-cache\r\n\r\n");
    Client client{socket, 0, {}};
    client.since.start();
    _clients.append(client);
    send(socket);
    _ticker.start();
}

void HttpStreamServer::onTick()
{
    for (const Client& client : _clients)
        send(client.socket);
}

// Tops the stream up to what is due by now. Counting ticks instead would lose every tick a busy
// machine delays or merges: the station would fall behind its bit rate, and the player would run
// dry and buffer again and again.
void HttpStreamServer::send(QTcpSocket* socket)
{
    for (Client& client : _clients) {
        if (client.socket != socket || _mp3.isEmpty())
            continue;
        const qint64 due = BurstBytes + qint64(_bytesPerSecond) * client.since.elapsed() / 1000;
        qint64 bytes = due - client.offset;
        while (bytes > 0) {
            const qint64 at = client.offset % _mp3.size();
            const qint64 chunk = std::min(bytes, qint64(_mp3.size()) - at);
            socket->write(_mp3.constData() + at, chunk);
            client.offset += chunk;
            bytes -= chunk;
        }
    }
}
