#pragma once

#include <QByteArray>
#include <QElapsedTimer>
#include <QList>
#include <QObject>
#include <QTcpServer>
#include <QTimer>
#include <QUrl>

class QTcpSocket;

// A radio station on localhost: answers every GET with audio/mpeg and no length, then sends the
// MP3 again and again at its bit rate, kept by the clock, until dropConnections(). Can also
// answer 404.
class HttpStreamServer : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY(HttpStreamServer)

public:
    explicit HttpStreamServer(QByteArray mp3, int bytesPerSecond = 16000);
    ~HttpStreamServer() override;

    bool listen();
    QUrl url(const QString& path = "/stream.mp3") const;
    void setNotFound(bool notFound) { _notFound = notFound; }
    // Closes every open stream, as a station going off the air.
    void dropConnections();
    int requestCount() const { return _requests; }
    int openStreams() const { return _clients.size(); }

private:
    void onNewConnection();
    void onReadyRead(QTcpSocket* socket);
    void onTick();
    void send(QTcpSocket* socket);

    struct Client
    {
        QTcpSocket* socket = nullptr;
        qint64 offset = 0;    // bytes sent so far
        QElapsedTimer since;  // the answer
    };

    QByteArray _mp3;
    int _bytesPerSecond;
    bool _notFound = false;
    int _requests = 0;
    QTcpServer _server;
    QTimer _ticker;
    QList<Client> _clients;
};
