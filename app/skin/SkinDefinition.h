#pragma once
// A skin as read from a .ssk file: its name, its colours and the style-sheet rules of its own.
// See README.md beside this file for the format.
#include <QColor>
#include <QString>
#include <QStringList>

#include <map>

namespace skin {

// The colour keys every .ssk file must give, in the order the format documents them.
const QStringList& ColourKeys();

struct SkinDefinition
{
    QString name;
    std::map<QString, QColor> colours; // one entry for every key of ColourKeys()
    QString rules;                     // the [rules] part with its @colour names replaced

    // The colour of `key`; throws std::out_of_range for a key that isn't a colour key.
    QColor colour(const QString& key) const { return colours.at(key); }
};

} // namespace skin
