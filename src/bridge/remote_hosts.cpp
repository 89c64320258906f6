/*
 * Holds one set of host names, starting with the build's and replaced as a whole by
 * setRemoteHosts.
 */
#include "bridge/remote_hosts.h"

#include <utility>

namespace {

RemoteHosts& hosts_in_use()
{
    static RemoteHosts hosts{TIDEMARK_CDN_HOST, TIDEMARK_POLICY_HOST, TIDEMARK_GDPR_HOST};
    return hosts;
}

}  // namespace

const RemoteHosts& remoteHosts()
{
    return hosts_in_use();
}

void setRemoteHosts(RemoteHosts hosts)
{
    hosts_in_use() = std::move(hosts);
}
