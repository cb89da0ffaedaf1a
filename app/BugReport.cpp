/*
 * Builds the error report's URL-encoded form body and sends it in one blocking POST. ReportFields
 * names the fields, and BuildFormBody joins them, escaping each value with EncodeFormValue.
 * PostForm sends the bytes and waits in a local event loop, under a busy cursor, until the reply
 * finishes, the timer fires or the loop is left some other way. Every outcome becomes a
 * PostResult: ok with the body, or an error message. AnswerText trims a body for display.
 */
#include "BugReport.h"

#include <QCursor>
#include <QEventLoop>
#include <QGuiApplication>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QTimer>
#include <QUrl>

#include <memory>

namespace bugreport {
namespace {

// Compares ASCII ranges directly, so the result does not depend on the locale the way isalnum's
// would.
bool IsAsciiAlnum(unsigned char c)
{
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9');
}

// The busy cursor for as long as the post waits, taken back however the wait ends.
class BusyCursor
{
public:
    // Only a GUI application has a cursor to change. Under a bare QCoreApplication, or with no
    // application at all, m_on stays false and the destructor restores nothing, so set and restore
    // stay paired.
    BusyCursor() : m_on(qobject_cast<QGuiApplication*>(QCoreApplication::instance()) != nullptr)
    {
        if (m_on) QGuiApplication::setOverrideCursor(QCursor(Qt::WaitCursor));
    }
    ~BusyCursor()
    {
        if (m_on) QGuiApplication::restoreOverrideCursor();
    }
    BusyCursor(const BusyCursor&) = delete;
    BusyCursor& operator=(const BusyCursor&) = delete;

private:
    bool m_on;
};

QString Failure(const QString& why) { return QStringLiteral("The error report could not be sent: %1").arg(why); }

} // namespace

std::string EncodeFormValue(const std::string& value)
{
    static const char kHex[] = "0123456789ABCDEF";
    std::string out;
    // Three output bytes per input byte is the most any byte can take, so out never grows past
    // this.
    out.reserve(value.size() * 3);
    for (const char ch : value) {
        const auto c = static_cast<unsigned char>(ch);
        // For "a b/é" in UTF-8: 'a' stays, the blank gives '+', '/' (0x2F) gives "%2F", and the
        // two bytes of é give "%C3%A9".
        if (IsAsciiAlnum(c)) {
            out += ch;
        } else if (c == ' ') {
            out += '+';
        } else {
            out += '%';
            out += kHex[c >> 4];
            out += kHex[c & 0x0F];
        }
    }
    return out;
}

std::string BuildFormBody(const std::vector<FormField>& fields)
{
    std::string body;
    for (const FormField& f : fields) {
        // The name is appended unencoded, so a name containing '&' or '=' would split its field.
        body += f.first;
        body += '=';
        body += EncodeFormValue(f.second);
        body += '&';
    }
    return body;
}

std::vector<FormField> ReportFields(const std::string& userName, const std::string& userEmail,
                                    const std::string& orderId, const std::string& debugInfo,
                                    const std::string& productName)
{
    return {{"user_name", userName},
            {"user_email", userEmail},
            {"order_id", orderId},
            {"debug_info", debugInfo},
            {"product_name", productName}};
}

std::string AnswerText(const QByteArray& body)
{
    if (body.isEmpty()) return "Error";
    // Bytes at or below 0x20 are cut from both ends. A body made only of such bytes yields an
    // empty string, not "Error".
    qsizetype begin = 0;
    qsizetype end = body.size();
    while (begin < end && static_cast<unsigned char>(body[begin]) <= ' ') ++begin;
    while (end > begin && static_cast<unsigned char>(body[end - 1]) <= ' ') --end;
    return body.mid(begin, end - begin).toStdString();
}

PostResult PostForm(const QString& url, const QByteArray& body, int timeoutMs)
{
    PostResult result;
    const QUrl target(url);
    const QString scheme = target.scheme().toLower();
    // QUrl parses almost any string, so validity alone is not enough. A relative string such as
    // "report" has no host and no scheme, and it is refused here.
    if (!target.isValid() || target.host().isEmpty() || (scheme != "http" && scheme != "https")) {
        result.error = Failure(QStringLiteral("the report address \"%1\" is not a web address. "
                                              "Check the site settings in the [web] section of config.ini.")
                                   .arg(url));
        return result;
    }

    // The reply is held by a unique_ptr declared after the manager, so the reply is destroyed
    // before the manager that made it.
    QNetworkAccessManager manager;
    QNetworkRequest request(target);
    request.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("application/x-www-form-urlencoded"));
    // With the manual policy, a 3xx answer arrives as a finished reply carrying its status, which
    // the check below refuses.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    // AlwaysNetwork keeps a cached answer from standing in for a real post.
    request.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);

    BusyCursor busy;
    std::unique_ptr<QNetworkReply> reply(manager.post(request, body));
    QEventLoop loop;
    QTimer timer;
    timer.setSingleShot(true);
    bool timedOut = false;
    // timedOut tells the two ways the loop can end apart after exec returns: the timer, or
    // anything else that quits the loop.
    QObject::connect(&timer, &QTimer::timeout, &loop, [&] {
        timedOut = true;
        loop.quit();
    });
    QObject::connect(reply.get(), &QNetworkReply::finished, &loop, &QEventLoop::quit);
    timer.start(timeoutMs);
    // When the reply has already finished, exec is skipped so the wait cannot hang until the
    // timer.
    if (!reply->isFinished()) loop.exec();
    timer.stop();

    if (!reply->isFinished()) {
        // Either the time-out or the application leaving its event loops ended the wait.
        reply->abort();
        // Rounded up to whole seconds: 1500 ms gives (1500 + 999) / 1000 = 2, and 30000 ms gives
        // 30.
        const int seconds = (timeoutMs + 999) / 1000;
        result.error =
            timedOut ? Failure(QStringLiteral("%1 gave no answer within %2 s. Check the connection and send again.")
                                   .arg(target.host())
                                   .arg(seconds))
                     : Failure(QStringLiteral("the program is closing."));
        return result;
    }

    const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    // A status exists only when an HTTP answer arrived. A connection failure has none and falls
    // through to the error check below.
    if (status.isValid()) {
        const int code = status.toInt();
        const QString reason = reply->attribute(QNetworkRequest::HttpReasonPhraseAttribute).toString();
        if (code >= 300 && code < 400) {
            // The Location header is shown to the user but never followed.
            const QString location = QString::fromLatin1(reply->rawHeader("Location"));
            result.error = Failure(QStringLiteral("%1 redirected it to \"%2\" (status %3); a report is only sent "
                                                  "to the address in the settings.")
                                       .arg(target.host(), location)
                                       .arg(code));
            return result;
        }
        // Anything else outside 2xx fails, with the reason phrase when the server sent one, e.g.
        // "404 Not Found"; a 404 without a phrase shows just "404".
        if (code < 200 || code > 299) {
            const QString statusText =
                reason.isEmpty() ? QString::number(code) : QStringLiteral("%1 %2").arg(code).arg(reason);
            result.error =
                Failure(QStringLiteral("%1 answered with status %2. Try again later.").arg(target.host(), statusText));
            return result;
        }
    }
    // Reached with a 2xx status or with no status at all. A network failure is reported with Qt's
    // own error text.
    if (reply->error() != QNetworkReply::NoError) {
        result.error = Failure(QStringLiteral("%1. Check the connection and send again.").arg(reply->errorString()));
        return result;
    }
    result.ok = true;
    // The whole body is read only now, after finished, so no part of it is still to come.
    result.body = reply->readAll();
    return result;
}

} // namespace bugreport
