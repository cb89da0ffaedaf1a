#include "TfrmSplash.h"

#include "platform/RegularFile.h"

#include <QCloseEvent>
#include <QFile>
#include <QGuiApplication>
#include <QLabel>
#include <QPixmap>
#include <QPropertyAnimation>
#include <QScreen>

TfrmSplash* frmSplash = nullptr;

namespace {
constexpr int kWidth = 420;
constexpr int kHeight = 300;
constexpr int kFadeMs = 1000;
// A 420 x 300 bitmap is about 370 KiB.
constexpr std::size_t kMaxSplashFileBytes = 8 * 1024 * 1024;

// Wayland leaves a window's opacity to the compositor: Qt's wayland platform refuses it with a
// warning at every step of a fade. There the splash comes and goes at once.
bool CanFade() { return !QGuiApplication::platformName().startsWith(QLatin1String("wayland")); }
} // namespace

TfrmSplash::TfrmSplash(const QString& splashFile, QWidget* parent)
    : QWidget(parent, Qt::SplashScreen | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint), m_file(splashFile)
{
    setObjectName("frmSplash");
    setAttribute(Qt::WA_TranslucentBackground);
    setFixedSize(kWidth, kHeight);
    imageSplash = new QLabel(this);
    imageSplash->setObjectName("imageSplash");
    imageSplash->setGeometry(0, 0, kWidth, kHeight);
    if (const QScreen* screen = QGuiApplication::primaryScreen()) move(screen->geometry().center() - rect().center());
}

QBitmap TfrmSplash::MaskFor(const QPixmap& picture)
{
    // The mask's set bits are the visible pixels; createMaskFromColor's MaskInColor sets the
    // bits of every pixel that is not the key colour (its naming speaks of transparency).
    return QBitmap::fromImage(
        picture.toImage().convertToFormat(QImage::Format_RGB32).createMaskFromColor(kKeyColour.rgb(), Qt::MaskInColor));
}

void TfrmSplash::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    if (CanFade()) {
        setWindowOpacity(0.0);
        m_fade = new QPropertyAnimation(this, "windowOpacity", this);
        m_fade->setDuration(kFadeMs);
        m_fade->setStartValue(0.0);
        m_fade->setEndValue(1.0);
        m_fade->start(QAbstractAnimation::DeleteWhenStopped);
    }
    update();
    activateWindow();
    // A missing or unreadable bitmap leaves an empty window: start-up does not depend on it.
    // Read as a bounded regular file, so a pipe or device in its place can't hold start-up.
    QPixmap picture;
    const platform::RegularFileRead read =
        platform::ReadRegularFile(QFile::encodeName(m_file).toStdString(), kMaxSplashFileBytes);
    if (read.ok())
        picture.loadFromData(reinterpret_cast<const uchar*>(read.data.data()), static_cast<uint>(read.data.size()));
    if (!picture.isNull()) {
        imageSplash->setPixmap(picture);
        setMask(MaskFor(picture));
    }
}

void TfrmSplash::closeEvent(QCloseEvent* event)
{
    if (m_closing || !CanFade()) {
        event->accept();
        return;
    }
    // A close request fades the window out first, then closes it for real.
    event->ignore();
    m_closing = true;
    auto* fade = new QPropertyAnimation(this, "windowOpacity", this);
    fade->setDuration(kFadeMs);
    fade->setStartValue(windowOpacity());
    fade->setEndValue(0.0);
    connect(fade, &QPropertyAnimation::finished, this, &QWidget::close);
    fade->start(QAbstractAnimation::DeleteWhenStopped);
}
