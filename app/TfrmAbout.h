#pragma once
// Help -> About: the program's version and the libraries it is built on, each with its version
// and licence. The FFmpeg libraries are asked of the encoder (roza9d.exe -version), which runs
// on them: the versions are those of the libraries installed now, and the licence the one
// their build was configured under. Made once, modeless; the encoder is asked at the first
// showing, on a thread of its own, so the window never waits for it.
#include "engine/EncoderLibraries.h"

#include <QDialog>
#include <QString>
#include <memory>
#include <string>
#include <vector>

namespace Ui {
class TfrmAbout;
}

class TfrmAbout : public QDialog
{
    Q_OBJECT
    // Texts the language file sets.
    Q_PROPERTY(QString columnLibrary MEMBER m_columnLibrary NOTIFY TextsChanged)
    Q_PROPERTY(QString columnVersion MEMBER m_columnVersion NOTIFY TextsChanged)
    Q_PROPERTY(QString columnLicence MEMBER m_columnLicence NOTIFY TextsChanged)
    Q_PROPERTY(QString msgVersion MEMBER m_msgVersion NOTIFY TextsChanged)     // "%s": the version
    Q_PROPERTY(QString msgAsking MEMBER m_msgAsking NOTIFY TextsChanged)       // while the encoder is asked
    Q_PROPERTY(QString msgEncoderSilent MEMBER m_msgEncoderSilent NOTIFY TextsChanged) // "%s": the encoder
public:
    // `programDir`: where the encoder is.
    explicit TfrmAbout(std::string programDir, QWidget* parent = nullptr);
    ~TfrmAbout() override;

    Ui::TfrmAbout* ui() const { return m_ui.get(); }

    // Shows the dialog; the first time, asks the encoder for its libraries.
    void ShowAbout();
    void buttonCloseClick();
    // True once the encoder's answer (or its silence) is in.
    bool EncoderAnswered() const { return m_answered; }

    // The libraries of the program itself: Qt and Nettle, with their versions and licences.
    static std::vector<engine::LibraryLicence> ProgramLibraries();

signals:
    void TextsChanged();
    // The encoder has answered, or it was found silent; the table shows what it said.
    void EncoderAnswerIn();

private:
    void TakeEncoderAnswer(std::vector<engine::LibraryLicence> libraries);
    void Fill();

    std::unique_ptr<Ui::TfrmAbout> m_ui;
    std::string m_programDir;
    std::vector<engine::LibraryLicence> m_encoderLibraries;
    bool m_asked = false;
    bool m_answered = false;

    QString m_columnLibrary = QStringLiteral("Library");
    QString m_columnVersion = QStringLiteral("Version");
    QString m_columnLicence = QStringLiteral("Licence");
    QString m_msgVersion = QStringLiteral("Version %s");
    QString m_msgAsking = QStringLiteral("Asking the encoder which FFmpeg libraries it runs on...");
    QString m_msgEncoderSilent =
        QStringLiteral("The encoder %s did not answer, so the versions and licences of the FFmpeg libraries it "
                       "runs on are not known. Reinstall Corvane to put a working encoder back.");
};
