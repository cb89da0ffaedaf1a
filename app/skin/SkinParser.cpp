/*
 * Turns the bytes of a .ssk file into a SkinDefinition in one pass. The text is checked first,
 * then the key = value lines are read up to an optional [rules] header, then every key is
 * confirmed present, and finally the rules get a brace and quote check and their @key names are
 * replaced by hex colours. Every refusal goes through Fail, so a file that breaks any rule yields
 * no definition.
 */
#include "SkinParser.h"

#include "platform/RegularFile.h"

#include "SkinFileError.h"

#include <QFile>
#include <QRegularExpression>
#include <QStringDecoder>

#include <set>

namespace skin {

const QStringList& ColourKeys()
{
    // Built once, on first use. ParseSkin lists missing keys in this order, and only these names
    // can appear as @key in rules.
    static const QStringList keys = {
        "window",
        "text",
        "title",
        "border",
        "base",
        "base_text",
        "alternate_base",
        "readonly_base",
        "button",
        "button_text",
        "button_hover",
        "button_pressed",
        "button_border",
        "disabled_base",
        "disabled_text",
        "highlight",
        "highlight_text",
        "header",
        "header_text",
        "menubar",
        "menubar_text",
        "menu",
        "menu_text",
        "progress_groove",
        "progress_text",
        "progress_chunk",
        "progress_chunk_text",
        "scrollbar",
        "scrollbar_handle",
    };
    return keys;
}

namespace {

[[noreturn]] void Fail(const QString& fileName, int line, const QString& fault)
{
    QString where = QStringLiteral("Skin file \"%1\" can't be used: ").arg(fileName);
    if (line > 0) where += QStringLiteral("line %1: ").arg(line);
    throw SkinFileError((where + fault).toStdString());
}

bool IsColourKey(const QString& key) { return ColourKeys().contains(key); }

// The [rules] part must at least be well-formed blocks: Qt drops a whole application style
// sheet it can't parse, with nothing but a console warning, and the skin would vanish.
void CheckRuleSyntax(const QString& rules, const QString& fileName, int firstLine)
{
    int depth = 0;
    int line = firstLine;
    int openedAt = 0;
    QChar quote;
    bool sawSelector = false;
    for (qsizetype i = 0; i < rules.size(); ++i) {
        const QChar c = rules[i];
        if (c == '\n') ++line;
        if (!quote.isNull()) {
            // `line` has already been stepped for this newline, so the open quote is on the line
            // before.
            if (c == '\n') Fail(fileName, line - 1, QStringLiteral("a quoted text is not closed"));
            if (c == quote) quote = QChar();
            continue;
        }
        if (c == '/' && i + 1 < rules.size() && rules[i + 1] == '*') {
            const qsizetype end = rules.indexOf(QStringLiteral("*/"), i + 2);
            if (end < 0) Fail(fileName, line, QStringLiteral("a /* comment */ is not closed"));
            line += rules.mid(i, end - i).count('\n');
            i = end + 1;
            continue;
        }
        if (c == '"' || c == '\'') {
            quote = c;
        } else if (c == '{') {
            // Blocks nest only one deep: each '{' must follow selector text outside any block and
            // is closed by the next '}'.
            if (depth > 0) Fail(fileName, line, QStringLiteral("a rule opens inside another rule"));
            if (!sawSelector) Fail(fileName, line, QStringLiteral("a rule has no selector before \"{\""));
            depth = 1;
            openedAt = line;
            sawSelector = false;
        } else if (c == '}') {
            if (depth == 0) Fail(fileName, line, QStringLiteral("\"}\" closes no rule"));
            depth = 0;
        } else if (!c.isSpace() && depth == 0) {
            // Only text outside a block counts as a selector. Property text inside a block never
            // does.
            sawSelector = true;
        }
    }
    if (!quote.isNull()) Fail(fileName, line, QStringLiteral("a quoted text is not closed"));
    if (depth > 0) Fail(fileName, openedAt, QStringLiteral("a rule is not closed with \"}\""));
    // Selector text still pending at the end, such as a trailing "QLabel", is a rule without a
    // body.
    if (sawSelector) Fail(fileName, line, QStringLiteral("text after the last rule has no \"{ }\""));
}

} // namespace

QString SubstituteColours(const QString& text, const std::map<QString, QColor>& colours, const QString& fileName,
                          int line)
{
    static const QRegularExpression ref(QStringLiteral("@([A-Za-z_][A-Za-z0-9_]*)"));
    QString out;
    qsizetype last = 0;
    auto it = ref.globalMatch(text);
    while (it.hasNext()) {
        const auto m = it.next();
        const auto found = colours.find(m.captured(1));
        if (found == colours.end()) {
            const int at = line + int(text.left(m.capturedStart()).count('\n'));
            Fail(fileName, at, QStringLiteral("\"@%1\" names no colour key").arg(m.captured(1)));
        }
        out += text.mid(last, m.capturedStart() - last);
        // The map holds the lower-case keys ParseSkin stored, so "@Window" is refused while
        // "@window" becomes that colour's #rrggbb text.
        out += found->second.name(QColor::HexRgb);
        last = m.capturedEnd();
    }
    out += text.mid(last);
    return out;
}

SkinDefinition ParseSkin(const QByteArray& text, const QString& fileName)
{
    // A stateless decoder reports invalid bytes through hasError once the whole buffer is decoded.
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString decoded = utf8.decode(text);
    if (utf8.hasError()) Fail(fileName, 0, QStringLiteral("the file is not UTF-8 text"));
    // A leading byte order mark is dropped so the first line can still be a key or a comment.
    if (decoded.startsWith(QChar(0xFEFF))) decoded.remove(0, 1);
    if (decoded.contains(QChar(0))) Fail(fileName, 0, QStringLiteral("the file is not text"));

    static const QRegularExpression colourRe(QStringLiteral("^#[0-9A-Fa-f]{6}$"));
    static const QRegularExpression keyRe(QStringLiteral("^[A-Za-z_][A-Za-z0-9_]*$"));

    SkinDefinition skin;
    std::set<QString> seen;
    const QStringList lines = decoded.split('\n');
    int rulesLine = 0;
    for (int i = 0; i < lines.size(); ++i) {
        const int lineNo = i + 1;
        const QString line = lines[i].trimmed();
        if (line.isEmpty() || line.startsWith('#') || line.startsWith(';')) continue;
        if (line.startsWith('[')) {
            if (line.compare(QStringLiteral("[rules]"), Qt::CaseInsensitive) != 0)
                Fail(fileName, lineNo, QStringLiteral("\"%1\" is not a known section; only [rules] is").arg(line));
            // Everything after the header becomes the rules, untrimmed and with its own line
            // breaks. rulesLine is the file line of the first rules line, so rule faults point
            // into the file.
            rulesLine = lineNo + 1;
            skin.rules = lines.mid(i + 1).join('\n');
            break;
        }
        const qsizetype eq = line.indexOf('=');
        if (eq < 0) Fail(fileName, lineNo, QStringLiteral("expected \"key = value\", found \"%1\"").arg(line));
        // Keys are compared in lower case, so "Window" and "window" name the same key and giving
        // both counts as giving it twice. The value keeps its case.
        const QString key = line.left(eq).trimmed().toLower();
        const QString value = line.mid(eq + 1).trimmed();
        if (!keyRe.match(key).hasMatch() || (key != QLatin1String("name") && !IsColourKey(key)))
            Fail(fileName, lineNo, QStringLiteral("\"%1\" is not a known key").arg(line.left(eq).trimmed()));
        if (!seen.insert(key).second) Fail(fileName, lineNo, QStringLiteral("\"%1\" is given twice").arg(key));
        if (key == QLatin1String("name")) {
            if (value.isEmpty()) Fail(fileName, lineNo, QStringLiteral("\"name\" is empty"));
            skin.name = value;
            continue;
        }
        // Only exactly #rrggbb is accepted; names such as "red", #rgb and #aarrggbb are refused.
        if (!colourRe.match(value).hasMatch())
            Fail(fileName, lineNo, QStringLiteral("\"%1\" of \"%2\" is not a colour written #rrggbb").arg(value, key));
        skin.colours[key] = QColor(value);
    }

    QStringList missing;
    if (!seen.count(QStringLiteral("name"))) missing << QStringLiteral("name");
    for (const QString& key : ColourKeys())
        if (!seen.count(key)) missing << key;
    // The list gives `name` first, then the colour keys in ColourKeys order.
    if (!missing.isEmpty()) Fail(fileName, 0, QStringLiteral("required keys are missing: %1").arg(missing.join(", ")));

    // This runs only after the missing-key check, so every colour key named in the rules has a
    // colour to substitute. A file without a [rules] header keeps empty rules.
    if (rulesLine > 0) {
        CheckRuleSyntax(skin.rules, fileName, rulesLine);
        skin.rules = SubstituteColours(skin.rules, skin.colours, fileName, rulesLine);
    }
    return skin;
}

SkinDefinition LoadSkin(const QString& path)
{
    const platform::RegularFileRead read =
        platform::ReadRegularFile(QFile::encodeName(path).toStdString(), kMaxSkinFileBytes);
    // The path is converted with the local file name encoding for the read. A failed read,
    // including one refused for size, becomes a SkinFileError with no line.
    if (!read.ok()) Fail(path, 0, QString::fromLocal8Bit(read.reason.c_str()));
    return ParseSkin(QByteArray::fromStdString(read.data), path);
}

} // namespace skin
