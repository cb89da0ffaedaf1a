#pragma once
// The preview: for the list's selected row, the source's picture and the picture as the
// conversion will make it with the current profile and settings (turned, cropped, scaled, with
// any bars), side by side, at a moment the user picks with the slider. It follows changes of
// the settings and of the selected row on its own, a quarter of a second after the last one.
#include "PreviewMaker.h"

#include <QDialog>
#include <QTimer>

#include <functional>
#include <memory>

namespace Ui {
class TfrmPreview;
}

// The window's texts, in English until the language file's are set.
struct PreviewTexts
{
    // msgPreviewSound: the file or the format has no picture
    QString SoundOnly = QStringLiteral("This file or this format has no picture.");
    // msgPreviewFailed: "%s" the file
    QString Failed = QStringLiteral("No picture could be made of %s with this format and these settings.");
    QString Title = QStringLiteral("Preview"), Source = QStringLiteral("Source"),
            Result = QStringLiteral("As converted"), Moment = QStringLiteral("Moment:");
};

class TfrmPreview : public QDialog
{
    Q_OBJECT
public:
    // `inputs` gives the profile and settings as they stand when a picture is made.
    TfrmPreview(QWidget* parent, std::function<engine::EncoderCommandInputs()> inputs);
    ~TfrmPreview() override;

    Ui::TfrmPreview* ui() const { return m_ui.get(); }
    void SetTexts(const PreviewTexts& texts);

    // Shows the preview of the file `pathBytes` (shown as `shownPath`), `length` seconds long
    // (-1: not known yet), at a tenth of it.
    void ShowFor(const QByteArray& pathBytes, const QString& shownPath, double length);
    // The profile or a setting changed: a new picture is made shortly.
    void SettingsChanged();
    // The moment shown, in seconds.
    double Moment() const;
    // The pictures shown now, as the encoder made them.
    const PreviewPictures& Shown() const { return m_pictures; }
    // True while the pictures of the last change are still to come; tests wait for false.
    bool Waiting() const { return m_soon.isActive() || m_shown != m_sent; }

private:
    void RequestSoon(int milliseconds);
    void Request();
    void Show(const PreviewPictures& pictures);
    void SetLength(double length);

    std::unique_ptr<Ui::TfrmPreview> m_ui;
    std::function<engine::EncoderCommandInputs()> m_inputs;
    PreviewMaker m_maker;
    QTimer m_soon;
    QByteArray m_path;
    double m_length = -1;
    int m_sent = 0, m_shown = 0; // serials of the last request and of the last pictures shown
    PreviewTexts m_texts;
    PreviewPictures m_pictures;
};
