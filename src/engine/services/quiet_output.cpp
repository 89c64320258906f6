/*
 * Points the standard error descriptor at /dev/null and keeps a duplicate of the old one to put
 * back on destruction.
 */
#include "engine/services/quiet_output.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>

namespace engine {

QuietStandardError::QuietStandardError()
{
    std::fflush(stderr);
    const int nowhere = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
    if (nowhere < 0)
        return;
    m_nSaved = ::dup(STDERR_FILENO);
    if (m_nSaved >= 0)
        ::dup2(nowhere, STDERR_FILENO);
    ::close(nowhere);
}

QuietStandardError::~QuietStandardError()
{
    // Still -1 if the open or dup failed, so nothing was redirected.
    if (m_nSaved < 0)
        return;
    std::fflush(stderr);
    ::dup2(m_nSaved, STDERR_FILENO);
    ::close(m_nSaved);
}

}  // namespace engine
