/*
 * A local HTTP server for tests: a QTcpServer listens on localhost, and each accepted socket is
 * parented to this object and fed to OnReadyRead. Incoming bytes pile up per socket until the
 * header block and the Content-Length body have fully arrived. They are then parsed into a
 * RecordedRequest and appended to requests, and the current answer is written back and the
 * connection closed, unless the answer is silent. Tests set answer before the client sends and
 * read requests afterwards, all on one event loop.
 */
#include "LocalHttpServer.h"

#include <QTcpSocket>

// Lines are split on '\n' only, so the '\r' of each "Name: value\r" line is dropped by trimmed().
// Names compare case-insensitively, and a missing header gives an empty array, which
// Content-Length parsing reads as 0.
QByteArray RecordedRequest::Header(const QByteArray& name) const
{
    for (const QByteArray& line : headers.split('\n')) {
        const qsizetype colon = line.indexOf(':');
        // colon > 0 skips lines with no colon or with an empty name.
        if (colon > 0 && line.left(colon).trimmed().toLower() == name.toLower()) return line.mid(colon + 1).trimmed();
    }
    return {};
}

LocalHttpServer::LocalHttpServer()
{
    // Port 0 lets the system choose a free port; Port() reports the one it chose.
    m_server.listen(QHostAddress::LocalHost, 0);
    connect(&m_server, &QTcpServer::newConnection, this, [this] {
        // One newConnection signal can stand for several sockets, so the loop drains them all.
        while (QTcpSocket* socket = m_server.nextPendingConnection()) {
            socket->setParent(this);
            connect(socket, &QTcpSocket::readyRead, this, [this, socket] { OnReadyRead(socket); });
            connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
        }
    });
}

QByteArray LocalHttpServer::BaseUrl() const { return "http://127.0.0.1:" + QByteArray::number(Port()); }

// Binds a port, reads its number and closes it at once, so a later connect to that port finds no
// listener and is refused.
quint16 LocalHttpServer::ClosedPort()
{
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost, 0);
    const quint16 port = probe.serverPort();
    probe.close();
    return port;
}

void LocalHttpServer::OnReadyRead(QTcpSocket* socket)
{
    // The whole request so far lives in a property of the socket until it is complete.
    QByteArray data = socket->property("pending").toByteArray() + socket->readAll();
    // The pending bytes are kept on the socket, so a request that arrives in several reads is
    // parsed only once it is whole.
    socket->setProperty("pending", data);
    const qsizetype headerEnd = data.indexOf("\r\n\r\n");
    if (headerEnd < 0) return;

    RecordedRequest r;
    const QByteArray head = data.left(headerEnd);
    const qsizetype lineEnd = head.indexOf("\r\n");
    // Without a CRLF the whole head is the request line; "POST /x HTTP/1.1" splits on blanks into
    // method "POST" and target "/x", and value() gives empty for missing parts.
    const QList<QByteArray> requestLine = head.left(lineEnd < 0 ? head.size() : lineEnd).split(' ');
    r.method = requestLine.value(0);
    r.target = requestLine.value(1);
    r.headers = lineEnd < 0 ? QByteArray() : head.mid(lineEnd + 2);
    const qsizetype length = r.Header("Content-Length").toLongLong();
    // The 4 skips the blank-line separator; with headerEnd 100 and Content-Length 10, parsing
    // waits until data holds 114 bytes.
    if (data.size() - headerEnd - 4 < length) return;
    r.body = data.mid(headerEnd + 4, length);
    // Clearing the buffer lets a further request on the same socket start fresh.
    socket->setProperty("pending", QByteArray());
    requests.append(r);

    // A silent answer records the request but leaves the socket open with no reply, so the client
    // runs into its own timeout.
    if (answer.silent) return;
    QByteArray out = "HTTP/1.1 " + QByteArray::number(answer.status) + " " + answer.reason + "\r\n";
    out += "Content-Length: " + QByteArray::number(answer.body.size()) + "\r\n";
    out += "Content-Type: text/plain\r\nConnection: close\r\n";
    for (const auto& h : answer.headers) out += h.first + ": " + h.second + "\r\n";
    out += "\r\n" + answer.body;
    socket->write(out);
    // Combined with the Connection: close header, closing after the write marks the end of the
    // reply for the client.
    socket->disconnectFromHost();
}
