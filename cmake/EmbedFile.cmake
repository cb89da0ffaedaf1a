# cmake -DINPUT=<file> -DOUTPUT=<file.cpp> -DNAME=<identifier> -P EmbedFile.cmake
# Writes a C++ source that holds the bytes of INPUT as `extern const std::string_view NAME`,
# so a file that ships beside the program can also be compiled in from the same source.
get_filename_component(inputName "${INPUT}" NAME)
file(READ "${INPUT}" hex HEX)
string(LENGTH "${hex}" hexLength)
string(REGEX REPLACE "([0-9a-f][0-9a-f])" "'\\\\x\\1'," bytes "${hex}")
math(EXPR length "${hexLength} / 2")
file(WRITE "${OUTPUT}.tmp"
"// Generated from ${inputName} at build time; edit that file instead.
#include <string_view>

namespace {
const char kBytes[] = {
    ${bytes}'\\0'};
} // namespace

extern const std::string_view ${NAME}(kBytes, ${length});
")
file(COPY_FILE "${OUTPUT}.tmp" "${OUTPUT}" ONLY_IF_DIFFERENT)
file(REMOVE "${OUTPUT}.tmp")
