/*
 * Fills an editable combo box with a no-limit entry and seven preset sizes, and reads its text as
 * a byte limit through engine::ParseSizeLimit, which is handed the no-limit text so the first
 * entry parses as none. Whether the box can be used follows two flags, the format's video and a
 * run under way, joined in UpdateEnabled. Restore and Save carry the choice through [setting]
 * sizeLimit.
 */
#include "SizeLimitBox.h"

#include "engine/SizeLimitText.h"
#include "platform/IniFile.h"

#include <QComboBox>

namespace {

const char* const kSection = "setting";
const char* const kKey = "sizeLimit";
// A mail attachment and the common messenger limits, then larger ones.
constexpr int kChoices[] = {8, 10, 16, 25, 50, 100, 500};

} // namespace

SizeLimitBox::SizeLimitBox(QComboBox* box, QObject* parent) : QObject(parent), m_box(box)
{
    m_box->setEditable(true);
    // NoInsert: a typed size stays as edit text and never becomes a new entry.
    m_box->setInsertPolicy(QComboBox::NoInsert);
    m_box->addItem(m_noLimit);
    // Megabytes of 1,000,000 bytes, widened before the product: 25 gives 25,000,000 bytes for
    // SizeLimitText.
    for (int megabytes : kChoices)
        m_box->addItem(QString::fromStdString(engine::SizeLimitText(static_cast<int64_t>(megabytes) * 1000000)));
}

void SizeLimitBox::SetNoLimitText(const QString& text)
{
    if (text.isEmpty()) return;
    // Taken before m_noLimit changes: only an untouched no-limit entry gets the new text, and a
    // typed size stays.
    const bool shown = m_box->currentIndex() == 0 && m_box->currentText() == m_noLimit;
    m_noLimit = text;
    m_box->setItemText(0, text);
    if (shown) m_box->setEditText(text);
}

void SizeLimitBox::SetVideoEnabled(bool enabled)
{
    m_video = enabled;
    UpdateEnabled();
}

void SizeLimitBox::SetRunActive(bool active)
{
    m_running = active;
    UpdateEnabled();
}

void SizeLimitBox::UpdateEnabled() { m_box->setEnabled(m_video && !m_running); }

std::optional<int64_t> SizeLimitBox::Bytes() const
{
    // Without video the limit is 0, none, whatever text the box holds.
    if (!m_video) return 0;
    return engine::ParseSizeLimit(m_box->currentText().toStdString(), m_noLimit.toStdString());
}

QString SizeLimitBox::Text() const { return m_box->currentText(); }

void SizeLimitBox::Restore(const std::string& configFile)
{
    const std::optional<int64_t> kept = engine::ParseSizeLimit(platform::ReadIniString(configFile, kSection, kKey, ""));
    // An empty, unreadable or zero key selects the no-limit entry.
    if (!kept || *kept == 0) {
        m_box->setCurrentIndex(0);
        return;
    }
    const QString text = QString::fromStdString(engine::SizeLimitText(*kept));
    const int index = m_box->findText(text);
    if (index >= 0)
        m_box->setCurrentIndex(index);
    else
        m_box->setEditText(text);
}

void SizeLimitBox::Save(const std::string& configFile) const
{
    // A text that is no size is not kept: the next start offers no limit rather than a fault.
    const std::optional<int64_t> bytes =
        engine::ParseSizeLimit(m_box->currentText().toStdString(), m_noLimit.toStdString());
    platform::WriteIniString(configFile, kSection, kKey, bytes && *bytes > 0 ? engine::MegabytesText(*bytes) : "");
}
