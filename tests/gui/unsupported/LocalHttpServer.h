#pragma once
// A small HTTP/1.x server on 127.0.0.1 and an ephemeral port, run by the test's own event
// loop: it records every request byte for byte and answers as the test tells it, or never.
#include <QByteArray>
#include <QList>
#include <QObject>
#include <QTcpServer>

class QTcpSocket;

struct RecordedRequest
{
    QByteArray method;
    QByteArray target;  // path and query
    QByteArray headers; // the raw header block, request line excluded
    QByteArray body;

    QByteArray Header(const QByteArray& name) const;
};

struct CannedAnswer
{
    int status = 200;
    QByteArray reason = "OK";
    QByteArray body;
    QList<QPair<QByteArray, QByteArray>> headers;
    bool silent = false; // read the request, then never answer
};

class LocalHttpServer : public QObject
{
    Q_OBJECT
public:
    LocalHttpServer();
    quint16 Port() const { return m_server.serverPort(); }
    QByteArray BaseUrl() const;

    CannedAnswer answer;
    QList<RecordedRequest> requests;

    // A port that nothing listens on (a refused connection).
    static quint16 ClosedPort();

private:
    void OnReadyRead(QTcpSocket* socket);

    QTcpServer m_server;
};
