#include "support/httpstreamserver.h"

#include <QHostAddress>
#include <QTcpSocket>

namespace {
constexpr int TickMilliseconds = 50;
// What a station sends at once on connecting (Icecast's default burst is 64 KiB), so that the
// player's buffer is full before its first pass and playback starts at once.
constexpr int BurstBytes = 65536;

// One ICY metadata block: a length byte in units of 16, then the text padded with zeros.
QByteArray metadataBlock(const QString& title)
{
    QByteArray text = "StreamTitle='" + title.toUtf8() + "';";
    const int units = int((text.size() + 15) / 16);
    text.append(QByteArray(units * 16 - text.size(), '\0'));
    return char(units) + text;
}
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

void HttpStreamServer::setStalled(bool stalled)
{
    if (stalled == _stalled)
        return;
    _stalled = stalled;
    if (stalled)
        return;
    // Back on the air: what was due during the stall is not sent in one burst.
    for (Client& client : _clients) {
        client.dueAtStart = client.offset;
        client.since.start();
    }
    const QList<QTcpSocket*> waiting = _waiting;
    _waiting.clear();
    for (QTcpSocket* socket : waiting)
        answer(socket);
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
    const QList<QTcpSocket*> waiting = _waiting;
    _waiting.clear();
    for (QTcpSocket* socket : waiting) {
        socket->disconnect(this);
        socket->abort();
        socket->deleteLater();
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
            _waiting.removeAll(socket);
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
    const bool metadata = request.toLower().contains("\r\nicy-metadata: 1");
    socket->setProperty("metadata", metadata);
    if (metadata)
        ++_metadataRequests;
    if (_stalled) {
        _waiting.append(socket);
        return;
    }
    answer(socket);
}

void HttpStreamServer::answer(QTcpSocket* socket)
{
    if (_notFound) {
        socket->write(
            "HTTP/1.0 404 Not Found\r\nContent-Type: text/plain\r\nContent-Length: 9\r\n\r\nNot Found");
        socket->disconnectFromHost();
        return;
    }
    const bool metadata = socket->property("metadata").toBool();
    QByteArray header = "HTTP/1.0 200 OK\r\nContent-Type: audio/mpeg\r\nicy-name: Tonvik Test Radio\r\n"
                        "Cache-Control: no-cache\r\n";
    if (metadata)
        header += "icy-metaint: " + QByteArray::number(MetaInterval) + "\r\n";
    socket->write(header + "\r\n");
    if (_closeAtOnce) {
        socket->disconnectFromHost();
        return;
    }
    Client client;
    client.socket = socket;
    client.dueAtStart = BurstBytes;
    client.since.start();
    client.metadata = metadata;
    client.toNextBlock = MetaInterval;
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
    if (_stalled)
        return;
    for (Client& client : _clients) {
        if (client.socket != socket || _mp3.isEmpty())
            continue;
        const qint64 due = client.dueAtStart + qint64(_bytesPerSecond) * client.since.elapsed() / 1000;
        qint64 bytes = due - client.offset;
        while (bytes > 0) {
            const qint64 at = client.offset % _mp3.size();
            qint64 chunk = std::min(bytes, qint64(_mp3.size()) - at);
            if (client.metadata)
                chunk = std::min(chunk, qint64(client.toNextBlock));
            socket->write(_mp3.constData() + at, chunk);
            client.offset += chunk;
            bytes -= chunk;
            if (!client.metadata)
                continue;
            client.toNextBlock -= int(chunk);
            if (client.toNextBlock == 0) {
                // A block only when the title changed; otherwise the one zero byte of "no news".
                if (client.sentTitle != _title) {
                    socket->write(metadataBlock(_title));
                    client.sentTitle = _title;
                } else {
                    socket->write(QByteArray(1, '\0'));
                }
                client.toNextBlock = MetaInterval;
            }
        }
    }
}
