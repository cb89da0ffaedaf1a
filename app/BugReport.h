#pragma once
// The error report: its form body, built byte for byte the way the report endpoint has always
// received it, and the one POST that carries it.
#include <QByteArray>
#include <QString>
#include <string>
#include <utility>
#include <vector>

class QWidget;

namespace bugreport {

// One form field: its name (sent unchanged) and its value as bytes in the locale's charset.
using FormField = std::pair<std::string, std::string>;

// A value in the endpoint's form encoding: letters and digits stay, a blank becomes "+",
// every other byte becomes "%" and two upper-case hexadecimal digits.
std::string EncodeFormValue(const std::string& value);

// "name=value&" for every field in order: the endpoint expects the "&" after the last field.
std::string BuildFormBody(const std::vector<FormField>& fields);

// The fields of a report in the order the endpoint reads them.
std::vector<FormField> ReportFields(const std::string& userName, const std::string& userEmail,
                                    const std::string& orderId, const std::string& debugInfo,
                                    const std::string& productName);

// The answer to show: the body without leading and trailing blanks and control characters;
// "Error" when the body is empty.
std::string AnswerText(const QByteArray& body);

struct PostResult
{
    bool ok = false;
    QByteArray body; // the answer's body when ok
    QString error;   // a message the user can act on otherwise
};

// Posts `body` as an HTML form to `url` and waits for the answer in a nested event loop, so
// windows keep repainting; a busy cursor shows meanwhile. A redirect is not followed (the
// report must not travel somewhere the user never chose) and counts as a failure, as does a
// status outside 200-299, a connection that can't be made and no complete answer within
// `timeoutMs`.
PostResult PostForm(const QString& url, const QByteArray& body, int timeoutMs);

} // namespace bugreport
