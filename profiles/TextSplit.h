#pragma once
// How profile fields are cut into pieces. Choice lists drop their empty pieces instead
// (platform::SplitNonEmpty), so stray separators never make blank entries.
#include <string>
#include <vector>

namespace profiles {

// Keeps empty pieces: "a||b|" at "|" gives a, "", b, "". The empty text gives one empty piece;
// a text without the separator gives itself. This is how profile fields and sub-fields are cut,
// so an empty field still holds its place.
std::vector<std::string> SplitFields(const std::string& text, const std::string& separator);

} // namespace profiles
