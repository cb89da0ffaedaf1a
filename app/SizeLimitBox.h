#pragma once
// The "Fit under" box beside the format: a size no output of the run may pass (a mail
// attachment, a messenger's limit), chosen from a few common ones or typed in megabytes. Only
// a format with video takes one, and the box can't change while a run goes on. The choice is
// kept in config.ini ([setting] sizeLimit, in megabytes; empty for none).
#include <QObject>
#include <QString>

#include <cstdint>
#include <optional>
#include <string>

class QComboBox;

class SizeLimitBox : public QObject
{
    Q_OBJECT
public:
    explicit SizeLimitBox(QComboBox* box, QObject* parent = nullptr);

    // The first entry's text, in the window's language.
    void SetNoLimitText(const QString& text);
    void SetVideoEnabled(bool enabled);
    void SetRunActive(bool active);

    // The limit in bytes, 0 for none; nothing for a text that is no size (see ParseSizeLimit).
    std::optional<int64_t> Bytes() const;
    QString Text() const;

    void Restore(const std::string& configFile);
    void Save(const std::string& configFile) const;

private:
    void UpdateEnabled();

    QComboBox* m_box;
    QString m_noLimit = QStringLiteral("No limit");
    bool m_video = true;
    bool m_running = false;
};
