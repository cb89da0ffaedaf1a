#pragma once
// The error a profile load raises; its message is what the user sees in the error box.
#include <stdexcept>
#include <string>

namespace profiles {

class ProfileError : public std::runtime_error
{
public:
    explicit ProfileError(const std::string& message) : std::runtime_error(message) {}
};

} // namespace profiles
