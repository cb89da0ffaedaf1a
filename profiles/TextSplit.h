#pragma once
// The two ways profile texts are cut into pieces.
#include "platform/TextSplit.h"

#include <string>
#include <vector>

namespace profiles {

// Keeps empty pieces: "a||b|" at "|" gives a, "", b, "". The empty text gives one empty piece;
// a text without the separator gives itself. This is how profile fields and sub-fields are cut,
// so an empty field still holds its place.
std::vector<std::string> SplitFields(const std::string& text, const std::string& separator);

// Drops empty pieces: "a;;b;" at ";" gives a, b; the empty text and ";" give no piece.
// Choice lists are cut this way, so stray separators never make blank entries.
using platform::SplitNonEmpty;

} // namespace profiles
