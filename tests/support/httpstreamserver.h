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
// MP3 again and again at its bit rate, kept by the clock, until dropConnections(). A client that
// asks with "Icy-MetaData: 1" gets the title in ICY metadata blocks within the audio. Can also
// answer 404, close right after its answer, or stall.
class HttpStreamServer : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY(HttpStreamServer)

public:
    // Audio bytes between two metadata blocks, as announced in icy-metaint.
    static constexpr int MetaInterval = 8000;

    explicit HttpStreamServer(QByteArray mp3, int bytesPerSecond = 16000);
    ~HttpStreamServer() override;

    bool listen();
    QUrl url(const QString& path = "/stream.mp3") const;
    void setNotFound(bool notFound) { _notFound = notFound; }
    // Answers 200 and closes at once, before any audio: a station that fails at its start.
    void setCloseAtOnce(bool close) { _closeAtOnce = close; }
    // Stalled, it sends nothing to the open streams and leaves new requests unanswered; back
    // again, it answers them and goes on at its bit rate.
    void setStalled(bool stalled);
    // The StreamTitle of the next metadata blocks.
    void setTitle(const QString& title) { _title = title; }
    // Closes every open stream, as a station going off the air.
    void dropConnections();
    int requestCount() const { return _requests; }
    int openStreams() const { return _clients.size(); }
    // Requests that asked for ICY metadata.
    int metadataRequests() const { return _metadataRequests; }

private:
    void onNewConnection();
    void onReadyRead(QTcpSocket* socket);
    void answer(QTcpSocket* socket);
    void onTick();
    void send(QTcpSocket* socket);

    struct Client
    {
        QTcpSocket* socket = nullptr;
        qint64 offset = 0;      // audio bytes sent so far
        qint64 dueAtStart = 0;  // audio bytes due when `since` started
        QElapsedTimer since;    // the answer, or the end of the last stall
        bool metadata = false;  // asked for ICY metadata
        int toNextBlock = 0;    // audio bytes until the next metadata block
        QString sentTitle;
    };

    QByteArray _mp3;
    int _bytesPerSecond;
    bool _notFound = false;
    bool _closeAtOnce = false;
    bool _stalled = false;
    int _requests = 0;
    int _metadataRequests = 0;
    QString _title;
    QTcpServer _server;
    QTimer _ticker;
    QList<Client> _clients;
    QList<QTcpSocket*> _waiting;  // requests left unanswered while stalled
};
