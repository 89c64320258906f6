#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "bridge/host_calls.h"

// Whether a Korean player must agree to the terms of service and the privacy
// policy on this run: on the first run, and after the maker has published a
// new version of them, which a small version document on the content host
// tells, checked at most every "CDN_CHKDAY" days. Settings keys:
// "AGREE_SAVETIME", "POLICY_VER", "CDN_CHKDAY"; writes are flushed. Main
// thread only.
class AgreeManager {
public:
    static constexpr const char* HOST_CLASS = HOST_AGREE_CLASS;
    static constexpr const char* SAVETIME_KEY = "AGREE_SAVETIME";
    static constexpr const char* POLICY_VER_KEY = "POLICY_VER";
    static constexpr const char* CHKDAY_KEY = "CDN_CHKDAY";
    static constexpr const char* VERSION_PATH = "/policy_ver_check/policy.json";
    // What OK stores when the document has not arrived.
    static constexpr int DEFAULT_POLICY_VER = 20220101;
    static constexpr int DEFAULT_CHKDAY = 7;
    static constexpr std::int64_t SECONDS_PER_DAY = 86400;

    // m_cJsonState
    static constexpr std::int8_t JSON_NONE = 0;
    static constexpr std::int8_t JSON_PROCESSED = 1;
    static constexpr std::int8_t JSON_DEFAULTS_STORED = 2;

    // Seconds since the epoch.
    using Clock = std::function<std::int64_t()>;

    static AgreeManager* getInstance();
    // Destroys the manager; an answer still on its way is then dropped.
    static void closeInstance();
    // Replaces the clock (the system's when empty), for checks on day boundaries.
    static void set_clock(Clock clock);

    // The start-up decision; may send the version document's request.
    bool is_AgreeSceneView();
    void cdn_connect();
    void json_proc(const std::string& body);
    // The player pressed OK.
    void cdn_data_save();
    void click_service_policy() const;
    void click_personal_policy() const;
    std::string get_nowTimeString() const;

    bool is_show_agree() const { return m_bShowAgree; }
    std::int8_t json_state() const { return m_cJsonState; }

private:
    AgreeManager() = default;
    void open_policy_page(const char* page) const;
    void store_save_time();

    static AgreeManager* m_Instance;

    std::string m_strPackage;
    std::string m_strOs;
    bool m_bShowAgree = false;
    int m_nSavedPolicyVer = 0;
    int m_nSavedChkDay = 0;
    int m_nPolicyVer = 0;
    int m_nChkDay = 0;
    std::int64_t m_nNowTime = 0;
    std::int8_t m_cJsonState = JSON_NONE;
};
