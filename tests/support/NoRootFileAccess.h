#pragma once
// Root reads a file of mode 0200 all the same: the capabilities CAP_DAC_OVERRIDE and
// CAP_DAC_READ_SEARCH pass over the permission bits. A test about an unreadable file drops
// them from the calling thread's effective set for its lifetime (they stay permitted, so they
// come back at the end), and so runs as root the way it runs for any user.
#include <linux/capability.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace testsupport {

class NoRootFileAccess
{
public:
    NoRootFileAccess()
    {
        if (::geteuid() != 0) return;
        __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
        if (::syscall(SYS_capget, &header, m_saved) != 0) return;
        __user_cap_data_struct reduced[2] = {m_saved[0], m_saved[1]};
        reduced[0].effective &= ~((1u << CAP_DAC_OVERRIDE) | (1u << CAP_DAC_READ_SEARCH));
        m_dropped = ::syscall(SYS_capset, &header, reduced) == 0;
    }
    ~NoRootFileAccess()
    {
        if (!m_dropped) return;
        __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
        ::syscall(SYS_capset, &header, m_saved);
    }
    NoRootFileAccess(const NoRootFileAccess&) = delete;
    NoRootFileAccess& operator=(const NoRootFileAccess&) = delete;

    // False when the test runs as root and the rights could not be dropped.
    bool Effective() const { return ::geteuid() != 0 || m_dropped; }

private:
    __user_cap_data_struct m_saved[2] = {};
    bool m_dropped = false;
};

} // namespace testsupport
