#pragma once
// The skin engine: owns the skin in force for the whole application. Setting SkinFile to a
// readable .ssk file repaints every window in that skin at once and keeps it for windows
// created or shown later (it becomes the application's style sheet and palette).
#include <QObject>
#include <QPalette>
#include <QString>

namespace skin {

class TsuiSkinEngine : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QString SkinFile READ SkinFile WRITE SetSkinFile NOTIFY SkinFileChanged)

public:
    explicit TsuiSkinEngine(QObject* parent = nullptr);
    ~TsuiSkinEngine() override;

    QString SkinFile() const { return m_skinFile; }

    // - An empty path clears the skin: the application gets back its own look.
    // - A path where no file exists changes nothing and reports nothing, so a skin that was
    //   removed from the skins folder leaves the one in force.
    // - A file that exists but can't be used as a skin clears the skin and throws
    //   SkinFileError naming the file and the fault.
    void SetSkinFile(const QString& path);

signals:
    void SkinFileChanged(const QString& path);

private:
    void Clear();

    QString m_skinFile;
    bool m_applied = false;  // the application wears a skin of ours
    QString m_originalStyle; // what to restore when the skin is cleared
    QPalette m_originalPalette;
};

} // namespace skin
