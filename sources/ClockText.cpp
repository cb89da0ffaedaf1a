/*
 * Converts between clock texts and seconds, and formats byte counts for the list's columns.
 */
#include "ClockText.h"

#include <QStringList>
#include <cmath>

namespace sources {

std::optional<qint64> ClockSeconds(const QString& text)
{
    const QStringList pieces = text.split(QLatin1Char(':'));
    // Exactly three pieces are needed, so "5:30" or "1:2:3:4" is refused.
    if (pieces.size() != 3) return std::nullopt;
    qint64 parts[3] = {};
    for (int i = 0; i < 3; ++i) {
        const QString piece = pieces[i].trimmed();
        bool ok = false;
        parts[i] = piece.toLongLong(&ok);
        // An hour field the mask left blank reads as none.
        if (!ok && !(i == 0 && piece.isEmpty())) return std::nullopt;
        // toLongLong accepts a sign, so "-5" parses and is refused here; a blank hour leaves
        // parts[0] at 0.
        if (parts[i] < 0) return std::nullopt;
    }
    if (parts[1] >= 60 || parts[2] >= 60) return std::nullopt;
    // Example: " 1:05:30" gives 3600 + 300 + 30 = 3930; hours have no upper bound.
    return parts[0] * 3600 + parts[1] * 60 + parts[2];
}

QString ClockText(double seconds)
{
    // NaN fails the comparison, so it also gives "".
    if (!(seconds >= 0) || !std::isfinite(seconds)) return {};
    const auto whole = static_cast<qint64>(std::floor(seconds));
    return QStringLiteral("%1:%2:%3")
        .arg(whole / 3600, 2, 10, QLatin1Char('0'))
        .arg(whole / 60 % 60, 2, 10, QLatin1Char('0'))
        .arg(whole % 60, 2, 10, QLatin1Char('0'));
}

QString SizeText(qint64 bytes)
{
    if (bytes < 0) return {};
    if (bytes < 1000) return QStringLiteral("%1 B").arg(bytes);
    static const char* const kUnits[] = {"KB", "MB", "GB", "TB"};
    double value = static_cast<double>(bytes) / 1000.0;
    int unit = 0;
    // The 999.5 limit moves a value that would round to "1000" up a unit: 999,600 bytes gives
    // 999.6 KB, then 0.9996 and "1.00 MB"; TB is the last unit.
    while (value >= 999.5 && unit < 3) {
        value /= 1000.0;
        ++unit;
    }
    // Three significant figures at most, as a glance at a column needs.
    const int decimals = value >= 99.95 ? 0 : value >= 9.995 ? 1 : 2;
    return QStringLiteral("%1 %2").arg(value, 0, 'f', decimals).arg(QLatin1String(kUnits[unit]));
}

} // namespace sources
