#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "bridge/remote_hosts.h"
#include "consent/agree_manager.h"
#include "consent/gdpr_manager.h"
#include "engine/host/recording_host_bridge.h"
#include "engine/services/files.h"
#include "engine/services/settings.h"
#include "local_https_server.h"
#include "service_test_support.h"

namespace consent_test {

constexpr const char* TEXT_RESULT = "()Ljava/lang/String;";
constexpr const char* TEXT_ARG = "(Ljava/lang/String;)V";
constexpr const char* POLICY_HOST = "policy.example";
constexpr const char* GDPR_HOST = "gdpr.example";
constexpr const char* PACKAGE = "com.quenlab.tidemark";
// A fixed "now" for the agreement's day arithmetic.
constexpr std::int64_t NOW = 1'700'000'000;

// A device (its country, language and package as the host reports them), a
// settings file of its own, and the content host as a real HTTPS server
// trusted through the CA-file setting.
class ConsentTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(engine::set_writable_directory(m_Directory.path()));
        m_pPreviousSettings = engine::set_settings(std::make_unique<engine::Settings>(settings_file()));
        set_device("DE", "ko_KR");
        setRemoteHosts({m_Server.host(), POLICY_HOST, GDPR_HOST});
        AgreeManager::set_clock([this] { return m_nNow; });
    }
    void TearDown() override
    {
        engine_test::settle_http();
        GdprManager::purgeGdprManager();
        AgreeManager::closeInstance();
        AgreeManager::set_clock({});
        setRemoteHosts({});
        engine::set_host_bridge(std::move(m_pPreviousHost));
        engine::set_settings(std::move(m_pPreviousSettings));
    }

    // A new host reporting `country` and `language`.
    void set_device(const std::string& country, const std::string& language)
    {
        auto host = std::make_unique<engine::RecordingHostBridge>();
        m_pHost = host.get();
        m_pHost->provide(GdprManager::HOST_CLASS, "gdpr_getCountry", TEXT_RESULT, country);
        m_pHost->provide(GdprManager::HOST_CLASS, "gdpr_openUrl", TEXT_ARG);
        m_pHost->provide(AgreeManager::HOST_CLASS, "agm_getLanguage", TEXT_RESULT, language);
        m_pHost->provide(AgreeManager::HOST_CLASS, "agm_getPackage", TEXT_RESULT, std::string(PACKAGE));
        m_pHost->provide(AgreeManager::HOST_CLASS, "agm_openUrl", TEXT_ARG);
        std::unique_ptr<engine::HostBridge> previous = engine::set_host_bridge(std::move(host));
        if (!m_pPreviousHost)
            m_pPreviousHost = std::move(previous);
    }

    // The next start of the application: the managers and the settings are
    // made again from what is on disk.
    void restart()
    {
        engine_test::settle_http();
        GdprManager::purgeGdprManager();
        AgreeManager::closeInstance();
        engine::set_settings(std::make_unique<engine::Settings>(settings_file()));
    }

    std::string settings_file() const { return m_Directory.file(engine::kSettingsFileName); }
    // What is stored on disk (not only in memory).
    engine::Settings stored_settings() const { return engine::Settings(settings_file()); }
    bool settings_written() const { return engine::is_file(settings_file()); }

    // The texts of the host's calls of `method`.
    std::vector<std::string> opened_urls(std::string_view method) const
    {
        std::vector<std::string> urls;
        for (const auto& call : m_pHost->calls_of(method))
            urls.push_back(std::get<std::string>(call.args.front()));
        return urls;
    }

    test_support::ScratchDirectory m_Directory;
    engine_test::LocalHttpsServer m_Server;
    engine_test::TrustingCurlHttp m_Http;
    engine::RecordingHostBridge* m_pHost = nullptr;
    std::int64_t m_nNow = NOW;

private:
    std::unique_ptr<engine::HostBridge> m_pPreviousHost;
    std::unique_ptr<engine::Settings> m_pPreviousSettings;
};

}  // namespace consent_test
