#include "consent/agree_manager.h"

#include <charconv>
#include <ctime>
#include <limits>
#include <optional>
#include <string_view>

#include "bridge/host_calls.h"
#include "bridge/remote_document.h"
#include "bridge/remote_hosts.h"
#include "engine/services/http.h"
#include "engine/services/settings.h"

namespace {

constexpr std::string_view KOREAN = "ko";
constexpr const char* OS_WORD = "aos";
constexpr int MISSING_VERSION = 0;

// Bumped when the manager is closed, so an answer to a closed one is dropped
// even if a new manager took its address.
std::uint64_t s_nInstanceGeneration = 0;

// Held in a function so that it exists on first use, whatever the order of static initialisation.
// An empty function means the system clock.
AgreeManager::Clock& clockSource()
{
    static AgreeManager::Clock source;
    return source;
}

std::int64_t now()
{
    return clockSource() ? clockSource()() : static_cast<std::int64_t>(std::time(nullptr));
}

bool isKorean(const std::string& language)
{
    // A prefix test, so that a language with a region, such as "ko-KR", passes too.
    return startsWithIgnoringCase(language, KOREAN);
}

// The leading decimal digits of `text` (after an optional sign); 0 without any.
std::int64_t leadingNumber(const std::string& text)
{
    std::int64_t value = 0;
    // Without digits, or with a number too large for 64 bits, value stays 0, which
    // is_AgreeSceneView treats as no usable time. "123abc" gives 123.
    std::from_chars(text.data(), text.data() + text.size(), value);
    return value;
}

// Whole days from `earlier` to `later`, truncated toward zero; a difference
// too large for 64 bits (a damaged saved time) counts as very many days.
std::int64_t wholeDaysBetween(std::int64_t earlier, std::int64_t later)
{
    std::int64_t seconds = 0;
    if (__builtin_sub_overflow(later, earlier, &seconds))
        return std::numeric_limits<std::int64_t>::max();
    // With a 7-day interval, 604799 seconds give 6 and no check, 604800 give 7 and a check. A
    // clock set back gives zero or less, so no check is made.
    return seconds / AgreeManager::SECONDS_PER_DAY;
}

}  // namespace

AgreeManager* AgreeManager::m_Instance = nullptr;

AgreeManager* AgreeManager::getInstance()
{
    if (!m_Instance)
        m_Instance = new AgreeManager();
    return m_Instance;
}

void AgreeManager::closeInstance()
{
    delete m_Instance;
    m_Instance = nullptr;
    ++s_nInstanceGeneration;
}

void AgreeManager::set_clock(Clock source)
{
    clockSource() = std::move(source);
}

bool AgreeManager::is_AgreeSceneView()
{
    if (!isKorean(agm_getLanguage()))
        return false;
    m_strPackage = agm_getPackage();
    m_strOs = OS_WORD;
    m_bShowAgree = false;
    m_nSavedPolicyVer = 0;
    m_nSavedChkDay = 0;
    m_cJsonState = JSON_NONE;
    m_nNowTime = now();

    const engine::Settings& settings = engine::settings();
    const std::string savedTime = settings.get_string(SAVETIME_KEY, "");
    m_nSavedPolicyVer = settings.get_int(POLICY_VER_KEY, 0);
    m_nSavedChkDay = settings.get_int(CHKDAY_KEY, 0);
    if (savedTime.empty() || m_nSavedPolicyVer == 0 || m_nSavedChkDay == 0) {
        // First run, or a newer version was seen last time.
        m_bShowAgree = true;
        cdn_connect();
        return m_bShowAgree;
    }
    const std::int64_t savedSeconds = leadingNumber(savedTime);
    if (savedSeconds == 0) {
        m_bShowAgree = true;
        cdn_connect();
    } else if (wholeDaysBetween(savedSeconds, m_nNowTime) >= m_nSavedChkDay) {
        // A periodic check: the document may make the screen due next time.
        cdn_connect();
    }
    return m_bShowAgree;
}

void AgreeManager::cdn_connect()
{
    const std::optional<std::string> url = remoteUrl(remoteHosts().strCdnHost, VERSION_PATH);
    if (!url)
        return;
    // The manager that asked may have been closed meanwhile.
    getWhileCurrent(*url, s_nInstanceGeneration, [this](const engine::HttpResponse& answer) { json_proc(answer.body); });
}

void AgreeManager::json_proc(const std::string& body)
{
    const std::optional<Json::Value> document = parseJsonObject(body);
    if (!document)
        return;
    const int version = jsonInt(*document, "version", MISSING_VERSION);
    const int checkDays = jsonInt(*document, "chkday", DEFAULT_CHKDAY);
    // Stored, a document without a version or with no days between checks
    // would read as nothing agreed at every start: it counts as no document.
    if (version == MISSING_VERSION || checkDays <= 0)
        return;
    m_nPolicyVer = version;
    m_nChkDay = checkDays;
    engine::Settings& settings = engine::settings();
    if (m_cJsonState == JSON_NONE) {
        m_cJsonState = JSON_PROCESSED;
        if (!m_bShowAgree) {
            if (m_nPolicyVer != m_nSavedPolicyVer)
                settings.set_int(POLICY_VER_KEY, 0);
            else if (m_nChkDay != m_nSavedChkDay)
                settings.set_int(CHKDAY_KEY, m_nChkDay);
        }
    }
    store_save_time();
}

void AgreeManager::cdn_data_save()
{
    engine::Settings& settings = engine::settings();
    // The save time needs no writing here, as json_proc stored it when the answer came.
    if (m_cJsonState == JSON_PROCESSED) {
        settings.set_int(POLICY_VER_KEY, m_nPolicyVer);
        settings.set_int(CHKDAY_KEY, m_nChkDay);
        settings.flush();
        return;
    }
    settings.set_int(POLICY_VER_KEY, DEFAULT_POLICY_VER);
    settings.set_int(CHKDAY_KEY, DEFAULT_CHKDAY);
    // Keeps json_proc from treating an answer that is still on its way as the first one.
    m_cJsonState = JSON_DEFAULTS_STORED;
    store_save_time();
}

void AgreeManager::store_save_time()
{
    engine::settings().set_string(SAVETIME_KEY, get_nowTimeString());
    engine::settings().flush();
}

std::string AgreeManager::get_nowTimeString() const
{
    return std::to_string(m_nNowTime);
}

void AgreeManager::click_service_policy() const
{
    open_policy_page("terms");
}

void AgreeManager::click_personal_policy() const
{
    open_policy_page("personal");
}

void AgreeManager::open_policy_page(const char* page) const
{
    // Handed over even with no host set, as every link is: the host says
    // what it cannot open.
    const std::string& host = remoteHosts().strPolicyHost;
    agm_openUrl("https://" + host + "/" + page + "?game=" + m_strPackage + "&lang=ko&os=" + m_strOs);
}
