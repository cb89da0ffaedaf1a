#pragma once
// What the user gets when no web browser, mail program or file manager opened an address the
// program handed on (a Help item, the welcome dialog's Yes, the output folder, the decoders'
// page): the address or folder, selectable, with Copy and Close, so it can still be opened by
// hand. Made once, modeless; a later address takes the place of the one shown.
#include <QDialog>
#include <QString>
#include <memory>

namespace Ui {
class TfrmOpenAddress;
}

class TfrmOpenAddress : public QDialog
{
    Q_OBJECT
    // The line above the address, by what nothing opened; set by the language file.
    Q_PROPERTY(QString msgNoBrowser MEMBER m_msgNoBrowser)
    Q_PROPERTY(QString msgNoMailProgram MEMBER m_msgNoMailProgram)
    Q_PROPERTY(QString msgNoFileManager MEMBER m_msgNoFileManager)
public:
    explicit TfrmOpenAddress(QWidget* parent = nullptr);
    ~TfrmOpenAddress() override;

    Ui::TfrmOpenAddress* ui() const { return m_ui.get(); }

    // Shows `address` (a web or mailto: address, or a folder's path) with the line that fits it.
    void ShowAddress(const QString& address);
    // Puts the address on the clipboard.
    void buttonCopyClick();
    void buttonCloseClick();

private:
    std::unique_ptr<Ui::TfrmOpenAddress> m_ui;
    QString m_msgNoBrowser = QStringLiteral("No web browser opened this address. Copy it and open it in your browser:");
    QString m_msgNoMailProgram =
        QStringLiteral("No mail program opened this address. Copy it and write to it from your mail program:");
    QString m_msgNoFileManager =
        QStringLiteral("No file manager opened this folder. Copy its path and open it in your file manager:");
};
