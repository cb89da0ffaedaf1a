#pragma once
// What one action of the user (a drop, one pick in the Add dialog, one folder scan, the whole
// command line) turned away, and the one message that tells it: a message per file would bury
// the user under boxes, and no message at all left files missing without a word.
#include "Intake.h"

#include <QString>
#include <array>
#include <string>
#include <vector>

namespace sources {

// The message's texts in the interface language (the msgNotAdded* keys of the language file).
struct IntakeTexts
{
    QString Heading;    // msgNotAdded: what the message is about
    QString Type;       // msgNotAddedType: over files of a type Corvane does not read
    QString Folder;     // msgNotAddedFolder: over folders offered as files
    QString Unreadable; // msgNotAddedUnreadable: over files that are gone or may not be read
    QString Listed;     // msgNotAddedListed: over files the list holds already
    QString More;       // msgNotAddedMore: "and %s more", after the names shown of one reason
};

class IntakeReport
{
public:
    // Names shown under one reason; the others are counted. A folder scan can refuse thousands,
    // and a message box taller than the screen hides its own OK button.
    static constexpr std::size_t kNamesShown = 20;

    // Keeps `path` (exact bytes) under its verdict; a taken path is only counted.
    void Note(const std::string& path, Intake::Verdict verdict);

    bool HasRefusals() const;
    int TakenCount() const { return m_taken; }
    // The paths turned away for `why`, in the order they came.
    const std::vector<std::string>& Refused(Intake::Verdict why) const;

    // The heading, then each reason that turned something away, in the order type, folder,
    // unreadable, listed: its text and up to kNamesShown paths, then `More` with the count of
    // the rest. Empty when nothing was turned away.
    QString Message(const IntakeTexts& texts) const;

private:
    static constexpr std::size_t kReasons = 4;
    static std::size_t Slot(Intake::Verdict why);

    std::array<std::vector<std::string>, kReasons> m_refused;
    int m_taken = 0;
};

} // namespace sources
