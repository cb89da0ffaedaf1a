#pragma once
// The splash window shown while the program starts: borderless, 420 x 300, centred, and
// see-through wherever its bitmap has the key colour, fading in over a second.
#include <QBitmap>
#include <QColor>
#include <QWidget>

class QLabel;
class QPropertyAnimation;

class TfrmSplash : public QWidget
{
    Q_OBJECT
public:
    explicit TfrmSplash(const QString& splashFile, QWidget* parent = nullptr);

    // The colour that lets the desktop show through.
    static constexpr QColor kKeyColour{128, 128, 128};
    // The window mask of a bitmap: set bits are the visible pixels.
    static QBitmap MaskFor(const QPixmap& picture);

    QLabel* imageSplash = nullptr;

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    QString m_file;
    QPropertyAnimation* m_fade = nullptr;
    bool m_closing = false;
};

// The splash window of the process, released by the main window's close handling.
extern TfrmSplash* frmSplash;
