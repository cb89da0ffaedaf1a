/*
 * Sorts each noted path by its verdict into one of four lists, kept in arrival order, and counts
 * the taken ones. Note fills the lists through Slot. Refused and HasRefusals read them. Message
 * builds one text from them: it walks the reasons in its own fixed order and cuts each list to
 * kNamesShown names.
 */
#include "IntakeReport.h"

#include "platform/CodePage.h"

#include <QStringList>

namespace sources {

using Intake::Verdict;

// Gives each refusing verdict its own index, 0 to 3, in m_refused. This order only places the
// paths in storage; Message sets the order they are shown in.
std::size_t IntakeReport::Slot(Verdict why)
{
    switch (why) {
    case Verdict::NotSupported: return 0;
    case Verdict::Folder: return 1;
    case Verdict::Unreadable: return 2;
    case Verdict::Listed: return 3;
    case Verdict::Taken: break; // counted, never kept: the callers see to it
    }
    // Reached only for Taken, which Note and Refused both keep away from Slot.
    return 3;
}

void IntakeReport::Note(const std::string& path, Verdict verdict)
{
    if (verdict == Verdict::Taken)
        ++m_taken;
    else
        m_refused[Slot(verdict)].push_back(path);
}

bool IntakeReport::HasRefusals() const
{
    for (const auto& paths : m_refused)
        if (!paths.empty()) return true;
    return false;
}

const std::vector<std::string>& IntakeReport::Refused(Verdict why) const
{
    static const std::vector<std::string> none;
    return why == Verdict::Taken ? none : m_refused[Slot(why)];
}

QString IntakeReport::Message(const IntakeTexts& texts) const
{
    if (!HasRefusals()) return {};
    // The order of this array is the order of the blocks in the message.
    const std::pair<Verdict, const QString*> reasons[] = {{Verdict::NotSupported, &texts.Type},
                                                          {Verdict::Folder, &texts.Folder},
                                                          {Verdict::Unreadable, &texts.Unreadable},
                                                          {Verdict::Listed, &texts.Listed}};
    QStringList blocks{texts.Heading};
    for (const auto& [why, text] : reasons) {
        const std::vector<std::string>& paths = Refused(why);
        if (paths.empty()) continue;
        QStringList lines{*text};
        // With 23 paths under one reason, the first 20 are listed. The More line then has its
        // first %s replaced by 3.
        for (std::size_t i = 0; i < paths.size() && i < kNamesShown; ++i)
            lines << QStringLiteral("    ") + platform::FromSystemBytes(paths[i]);
        if (paths.size() > kNamesShown) {
            QString more = texts.More;
            // Only the first %s is filled in; a More text without one is shown as it stands, with
            // no count.
            const int at = more.indexOf(QLatin1String("%s"));
            if (at >= 0) more.replace(at, 2, QString::number(paths.size() - kNamesShown));
            lines << QStringLiteral("    ") + more;
        }
        blocks << lines.join(u'\n');
    }
    // The heading and the reason blocks are separated by one empty line.
    return blocks.join(QStringLiteral("\n\n"));
}

} // namespace sources
