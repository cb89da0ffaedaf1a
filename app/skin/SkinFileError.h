#pragma once
// The error a skin file that can't be used raises. Its message names the file and the fault,
// so the error box tells the user which file to mend and what is wrong with it.
#include <stdexcept>
#include <string>

namespace skin {

class SkinFileError : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

} // namespace skin
