#pragma once

#include <string>

// The maker's remote hosts, settings of the build that the desktop program
// may override. An empty host makes every fetch from it fail, as a network
// failure does.

struct RemoteHosts {
    std::string strCdnHost;     // policy version and cross-promotion documents (HTTPS)
    std::string strPolicyHost;  // terms and privacy pages (HTTPS)
    std::string strGdprHost;    // GDPR information page (HTTP, port 33364)
};

// The hosts in use: the build's until setRemoteHosts is called.
const RemoteHosts& remoteHosts();
void setRemoteHosts(RemoteHosts hosts);
