/*
 * Builds the format combo box from the profile files of folder_ and applies the selected entry:
 * its profile is loaded into the shared TVideoProfile and handed to the TSettingsPanel. Each
 * selection change made here runs under a QSignalBlocker. ActionChangeProfileExecute also uses
 * applying_ to guard against re-entry through processed events. An entry's data is its path,
 * turned into a QString with QFile::decodeName and back into bytes with QFile::encodeName before
 * use. The selected index is kept between runs in an ini setting.
 */
#include "TFormatList.h"

#include "ProfileError.h"
#include "ProfileFolder.h"
#include "TSettingsPanel.h"
#include "TVideoProfile.h"
#include "platform/AppPaths.h"
#include "platform/CodePage.h"
#include "platform/Desktop.h"
#include "platform/IniFile.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QFile>
#include <QSignalBlocker>

#include <algorithm>
#include <cctype>

namespace profiles {
namespace {

// Without a QCoreApplication there is no event queue to serve, so nothing is processed.
void ProcessPendingEvents()
{
    if (QCoreApplication::instance()) QCoreApplication::processEvents();
}

void ShowLoadError(const std::string& path, const std::exception& e)
{
    platform::ShowException(ProfileError("The profile \"" + path + "\" could not be loaded:\n" + e.what()));
}

} // namespace

TFormatList::TFormatList(QComboBox* comboBoxFormatSelect, TSettingsPanel& panel, TVideoProfile& profile)
    : combo_(comboBoxFormatSelect), panel_(panel), profile_(profile), folder_(DefaultProfileFolder())
{}

bool TFormatList::ActionLoadProfileExecute()
{
    // Each profile is loaded into profile_ only to read its name and extension for the label. The
    // last one loaded stays there until ActionChangeProfileExecute reloads the selected entry.
    for (const std::string& path : ProfilePaths(folder_)) {
        try {
            profile_.LoadFromFile(path);
        } catch (const std::exception& e) {
            const QSignalBlocker quiet(combo_);
            combo_->setCurrentIndex(-1);
            ShowLoadError(path, e);
            return false;
        }
        const QSignalBlocker quiet(combo_);
        combo_->addItem(platform::FromSystemBytes(profile_.ProfileName() + "(*." + profile_.Extension() + ")"),
                        QFile::decodeName(QByteArray::fromStdString(path)));
    }
    {
        const QSignalBlocker quiet(combo_);
        // With no entries the index is -1, which ActionChangeProfileExecute then reports as there
        // being no profile file.
        combo_->setCurrentIndex(combo_->count() > 0 ? 0 : -1);
    }
    return ActionChangeProfileExecute();
}

void TFormatList::ApplyDisplayNames(const std::function<QString(const std::string& profileStem)>& nameOf)
{
    const QSignalBlocker quiet(combo_);
    for (int i = 0; i < combo_->count(); ++i) {
        const std::string path = QFile::encodeName(combo_->itemData(i).toString()).toStdString();
        const QString name = nameOf(ProfileStem(path));
        if (name.isEmpty()) continue;
        const QString label = combo_->itemText(i);
        // The "(*." suffix is searched from the end. For the label "Old(*.mp4)" and the name
        // "New", the entry becomes "New(*.mp4)"; a label without the suffix gets the name alone.
        const int extension = label.lastIndexOf(QStringLiteral("(*."));
        combo_->setItemText(i, name + (extension < 0 ? QString() : label.mid(extension)));
    }
}

bool TFormatList::ActionChangeProfileExecute()
{
    // Events are processed around the load; a selection made meanwhile is applied by the
    // loop below rather than by a nested call, so the panel ends up matching the list.
    if (applying_) return false;
    applying_ = true;
    bool applied = false;
    for (;;) {
        const int index = combo_->currentIndex();
        if (index < 0) {
            const std::string message =
                combo_->count() == 0
                    ? "No output format is available: there is no profile file (*.pf) in \"" + folder_ + "\"."
                    : std::string("No output format is selected.");
            platform::ShowException(ProfileError(message));
            break;
        }
        const std::string path = QFile::encodeName(combo_->itemData(index).toString()).toStdString();
        ProcessPendingEvents();
        try {
            profile_.LoadFromFile(path);
        } catch (const std::exception& e) {
            ShowLoadError(path, e);
            break;
        }
        ProcessPendingEvents();
        // A different selection made during the events is loaded on the next pass. A call from its
        // signal meanwhile returns false at once because applying_ is set.
        if (combo_->currentIndex() != index) continue;
        panel_.Apply(profile_);
        applied = true;
        break;
    }
    applying_ = false;
    return applied;
}

void TFormatList::RestoreRememberedIndex(const std::string& configFile)
{
    int index = platform::ReadIniInt(configFile, kFormatIndexSection, kFormatIndexKey, 0);
    // With 3 entries, a stored 5 becomes 0, and a stored -2 clears the selection and applies
    // nothing. With no entries even 0 is out of range, and the selection is left as it is.
    if (index > combo_->count() - 1) index = 0;
    if (index < 0 || index >= combo_->count()) {
        if (index < 0) {
            const QSignalBlocker quiet(combo_);
            combo_->setCurrentIndex(-1);
        }
        return;
    }
    {
        const QSignalBlocker quiet(combo_);
        combo_->setCurrentIndex(index);
    }
    ActionChangeProfileExecute();
}

void TFormatList::SaveRememberedIndex(const std::string& configFile) const
{
    platform::WriteIniInt(configFile, kFormatIndexSection, kFormatIndexKey, combo_->currentIndex());
}

} // namespace profiles
