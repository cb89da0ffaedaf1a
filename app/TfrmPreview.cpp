/*
 * Showing a file resets the slider to a tenth of the file's length; slider moves and setting
 * changes restart a single-shot timer whose timeout sends a numbered request to the preview maker.
 * The maker's Made signal brings the pictures to Show, which records their serial, so Waiting
 * holds until the last serial sent has been shown.
 */
#include "TfrmPreview.h"
#include "ui_TfrmPreview.h"

#include "engine/TimeText.h"
#include "platform/Desktop.h"

#include <QPushButton>
#include <cmath>

TfrmPreview::TfrmPreview(QWidget* parent, std::function<engine::EncoderCommandInputs()> inputs)
    : QDialog(parent), m_ui(std::make_unique<Ui::TfrmPreview>()), m_inputs(std::move(inputs))
{
    m_ui->setupUi(this);
    // Single-shot, so each restart drops the pending request and only the last change within the
    // delay is sent.
    m_soon.setSingleShot(true);
    connect(&m_soon, &QTimer::timeout, this, [this] { platform::Guarded([this] { Request(); }); });
    connect(&m_maker, &PreviewMaker::Made, this, &TfrmPreview::Show);
    connect(m_ui->sliderMoment, &QSlider::valueChanged, this, [this](int value) {
        m_ui->labelMoment->setText(QString::fromStdString(engine::SecondsToTimeText(value)));
        // Dragging restarts the 150 ms wait at every step, so one picture is made where the slider
        // stops.
        RequestSoon(150);
    });
    connect(m_ui->buttonBox, &QDialogButtonBox::rejected, this, &QDialog::close);
    m_ui->sliderMoment->setRange(0, 0);
}

TfrmPreview::~TfrmPreview() = default;

void TfrmPreview::SetTexts(const PreviewTexts& texts)
{
    m_texts = texts;
    setWindowTitle(texts.Title);
    m_ui->labelSourceCaption->setText(texts.Source);
    m_ui->labelResultCaption->setText(texts.Result);
    m_ui->labelMomentCaption->setText(texts.Moment);
}

void TfrmPreview::SetLength(double length)
{
    m_length = length;
    const QSignalBlocker quiet(m_ui->sliderMoment);
    // The slider counts whole seconds: a length of 95.7 gives the range 0 to 95, and an unknown
    // length (-1) gives 0 to 0.
    m_ui->sliderMoment->setRange(0, length > 0 ? static_cast<int>(std::floor(length)) : 0);
}

void TfrmPreview::ShowFor(const QByteArray& pathBytes, const QString& shownPath, double length)
{
    m_path = pathBytes;
    m_ui->labelFile->setText(shownPath);
    SetLength(length);
    // A tenth of the length in whole seconds: a 95.7-second file starts at second 9.
    const int moment = length > 0 ? static_cast<int>(length / 10) : 0;
    {
        const QSignalBlocker quiet(m_ui->sliderMoment);
        m_ui->sliderMoment->setValue(moment);
    }
    m_ui->labelMoment->setText(QString::fromStdString(engine::SecondsToTimeText(moment)));
    RequestSoon(0);
    show();
    raise();
}

void TfrmPreview::SettingsChanged()
{
    if (isVisible() && !m_path.isEmpty()) RequestSoon(250);
}

double TfrmPreview::Moment() const { return m_ui->sliderMoment->value(); }

void TfrmPreview::RequestSoon(int milliseconds)
{
    if (m_path.isEmpty()) return;
    m_soon.start(milliseconds);
}

void TfrmPreview::Request()
{
    PreviewRequest request;
    request.Inputs = m_inputs();
    request.Source = m_path.toStdString();
    request.Second = Moment();
    // Each request gets a new serial, and Waiting stays true until m_shown catches up with it.
    request.Serial = ++m_sent;
    m_maker.Request(std::move(request));
}

void TfrmPreview::Show(const PreviewPictures& pictures)
{
    // A length learned from the pictures sets the slider's range only while no length was given.
    if (m_length < 0 && pictures.Length > 0) SetLength(pictures.Length);
    const QSize box(PreviewMaker::kBoxWidth, PreviewMaker::kBoxHeight);
    if (pictures.Source.isNull()) {
        m_ui->labelSourcePicture->setText(pictures.SoundOnly ? m_texts.SoundOnly : QString());
    } else {
        m_ui->labelSourcePicture->setPixmap(QPixmap::fromImage(pictures.Source));
    }
    if (pictures.Result.isNull()) {
        QString failed = m_texts.Failed;
        failed.replace(QLatin1String("%s"), m_ui->labelFile->text());
        m_ui->labelResultPicture->setText(pictures.SoundOnly ? m_texts.SoundOnly : failed);
    } else {
        // Stored pixels are not always square: shown at the output's display shape, in the box.
        QSize shown = pictures.Result.size();
        // The width follows the display aspect: a 720 x 576 picture at an aspect of 16/9 becomes
        // 1024 x 576, which is then fitted into the box keeping that shape.
        if (pictures.ResultAspect > 0) shown.setWidth(static_cast<int>(std::lround(shown.height() * pictures.ResultAspect)));
        shown.scale(box, Qt::KeepAspectRatio);
        m_ui->labelResultPicture->setPixmap(
            QPixmap::fromImage(pictures.Result.scaled(shown, Qt::IgnoreAspectRatio, Qt::SmoothTransformation)));
    }
    m_shown = pictures.Serial;
    m_pictures = pictures;
}
