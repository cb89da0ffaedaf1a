/*
 * Decides, for each existing output file, whether to overwrite it, skip it or give it a free name.
 * It asks only when no lasting answer is kept.
 */
#include "OverwritePolicy.h"

#include "platform/OutputPaths.h"

#include <utility>

namespace sources {

OverwritePolicy::OverwritePolicy(Ask ask) : m_ask(std::move(ask)) {}

std::string OverwritePolicy::ResolveOutputPath(const std::string& candidate)
{
    if (!platform::IsExistingFile(candidate)) return candidate;
    // This asks only when nothing is remembered; without an Ask callback the value stays 0 and the
    // default case skips the file.
    if (m_rememberedChoice == IgnoreOnce) m_rememberedChoice = m_ask ? m_ask() : IgnoreOnce;
    switch (m_rememberedChoice) {
    // Each one-time answer resets to 0, so the next existing file asks again.
    case OverwriteOnce: m_rememberedChoice = IgnoreOnce; return candidate;
    case OverwriteAlways: return candidate;
    case AutoNameOnce: m_rememberedChoice = IgnoreOnce; return platform::MakeUniqueFileName(candidate);
    case AutoNameAlways: return platform::MakeUniqueFileName(candidate);
    case IgnoreAlways: return {};
    default:
        // 0, and anything no button gives, skips: nothing is written without a clear answer.
        m_rememberedChoice = IgnoreOnce;
        return {};
    }
}

} // namespace sources
