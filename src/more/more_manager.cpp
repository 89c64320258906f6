/*
 * Fills the catalogue through a chain of HTTP answers: the directory document names this app's
 * category document, which names the decoration images and the entries, and each image comes from
 * the cache or a download. Two counters, one for decorations and one for icons, gate a last check
 * that decodes every file on the background worker and then sets m_bReady. The run's state lies in
 * the manager and in the global g_etcInfo, and connect_cdn clears it before its first request.
 * Late answers are dropped by comparing the run generation they were asked in with the current
 * one. Once ready, the screen asks isMoreViewOk whether to appear and getIconlist what to draw.
 */
#include "more/more_manager.h"

#include <algorithm>
#include <cstdlib>
#include <ctime>
#include <optional>

#include "bridge/remote_document.h"
#include "bridge/remote_hosts.h"
#include "engine/render/image.h"
#include "engine/services/background_work.h"
#include "engine/services/files.h"
#include "engine/services/http.h"

std::array<_EtcImgState, ETC_IMAGE_COUNT> g_etcInfo;

namespace {

constexpr int DEFAULT_RATE = 10;
constexpr int MAX_RATE = 100;
// Present and installed share the value 1 in an icon's m_nState. icons_load resets the state to 0
// between the two meanings, so that a downloaded icon is not taken for an installed app.
constexpr int STATE_PRESENT = 1;
constexpr int STATE_INSTALLED = 1;
constexpr int STATE_MISSING = 0;
constexpr std::string_view NONE_WORD = "none";
constexpr std::string_view EMPTY_WORD = "empty";
constexpr std::string_view ALL_WORD = "all";
constexpr char LIST_DELIMITER = '|';
constexpr std::size_t COUNTRY_CODE_LENGTH = 2;
constexpr char FIRST_PRINTABLE = ' ';
constexpr char DELETE_CHARACTER = '\x7f';

constexpr const char* ID_KIND_PACKAGE = "AOS_PACKAGE";
constexpr const char* ID_KIND_APPID = "iOS_APPID";
constexpr const char* IMAGE_TYPE_WEBP = "webp";
constexpr const char* IMAGE_TYPE_PNG = "png";

// The category document's decoration keys, by MoreEtcImage; the background
// has one per layout.
constexpr const char* BACKGROUND_KEYS[] = {"BG_IMG_URL_ROW", "BG_IMG_URL_COL"};
// The background's slot stays null because setMoreJson takes that key from BACKGROUND_KEYS by
// screen layout. Index 0 must not be read from this table.
constexpr const char* ETC_KEYS[ETC_IMAGE_COUNT] = {nullptr,          "GOTIT_IMG_URL", "ICONBACK_IMG_URL",
                                                   "MORE_IMG_URL",  "START_IMG_URL", "X_IMG_URL"};

// The entry keys, by m_cOs.
struct EntryKeys {
    const char* szAllow;
    const char* szDeny;
    const char* szId;
};
// Indexed by m_cOs, so the order must follow OS_PACKAGE = 0 and OS_APPID = 1.
constexpr EntryKeys ENTRY_KEYS[] = {
    {"AOS_ALLOW_CONTRY_CODE", "AOS_DENY_CONTRY_CODE", "AOS_PACKAGE"},
    {"IOS_ALLOW_CONTRY_CODE", "IOS_DENY_CONTRY_CODE", "iOS_APPID"},
};
constexpr const char* IMAGE_KEY = "IMG_URL";

// A text value that stands for nothing.
bool isBlank(const std::string& text)
{
    return text.empty() || equalsIgnoringCase(text, EMPTY_WORD);
}

// A missing key reads as "empty" and so counts like "all": an entry without either list is shown
// in every country.
bool isEveryCountry(const std::string& list)
{
    return isBlank(list) || equalsIgnoringCase(list, ALL_WORD);
}

// Compares whole parts, and parse trims nothing, so a space beside a delimiter belongs to the
// part.
bool listHas(const std::string& list, const std::string& value)
{
    std::vector<std::string> parts;
    MoreManager::parse(parts, list, LIST_DELIMITER);
    return std::any_of(parts.begin(), parts.end(), [&value](const std::string& part) { return equalsIgnoringCase(part, value); });
}

// Some code of `list` matches `country` on its first two letters.
bool listHasCountry(const std::string& list, const std::string& country)
{
    std::vector<std::string> parts;
    MoreManager::parse(parts, list, LIST_DELIMITER);
    // Only two letters count on both sides, so the country "usa" matches the list code "US". The
    // caller rules out an empty country, which would otherwise match an empty part of the list.
    const std::string_view code = std::string_view(country).substr(0, COUNTRY_CODE_LENGTH);
    return std::any_of(parts.begin(), parts.end(), [code](const std::string& part) {
        return equalsIgnoringCase(std::string_view(part).substr(0, COUNTRY_CODE_LENGTH), code);
    });
}

// Whether an entry for the device's country stays in the catalogue. An
// allow list that names the country wins over a deny list naming it too.
bool isShownIn(const std::string& allow, const std::string& deny, const std::string& country)
{
    const bool bAllowAll = isEveryCountry(allow);
    const bool bDenyAll = isEveryCountry(deny);
    if (bAllowAll && bDenyAll)
        return true;
    // With the country unknown, an entry that restricts countries in either list is left out.
    if (country.empty())
        return false;
    // With allow "KR|US", deny "KR" and country "KR" the entry is shown, since the deny list is
    // not read once an allow list names countries.
    if (!bAllowAll)
        return listHasCountry(allow, country);
    return !listHasCountry(deny, country);
}

// A cache file name that is a plain name inside the directory: not empty,
// "." or "..", no separator, NUL or control character, and short.
bool isSafeFileName(std::string_view name)
{
    if (name.empty() || name == "." || name == ".." || name.size() > MoreManager::MAX_FILE_NAME_BYTES)
        return false;
    return std::none_of(name.begin(), name.end(), [](char c) {
        // The cast matters where char is signed: the byte 0xC3 would be -61 there and count as a
        // control character, while as unsigned it is 195 and passes, so UTF-8 names are accepted.
        return c == '/' || c == '\\' || c == DELETE_CHARACTER || static_cast<unsigned char>(c) < FIRST_PRINTABLE;
    });
}

// The screen never draws a downloaded image larger than twice its design
// area (a background at double density), so nothing larger is decoded.
constexpr engine::ImageLimits DOWNLOADED_IMAGE_LIMITS{2560, std::int64_t{2560} * 1440};

// Decodes, so runs on the background worker only.
bool loadsAsImage(const std::string& path)
{
    return !path.empty() && engine::Image::load(path, DOWNLOADED_IMAGE_LIMITS).has_value();
}

bool decodesAsImage(const std::string& bytes)
{
    return engine::Image::decode(bytes, DOWNLOADED_IMAGE_LIMITS).has_value();
}

// Bumped by every new catalogue run and when the manager goes, so that an
// answer to an earlier run changes nothing.
std::uint64_t s_nRunGeneration = 0;

}  // namespace

MoreManager* MoreManager::m_Instance = nullptr;

// Creates the manager on first use, and again after closeInstance, then with an empty list of
// installed packages.
MoreManager* MoreManager::getInstance()
{
    if (!m_Instance)
        m_Instance = new MoreManager();
    return m_Instance;
}

// Callbacks on their way still hold the deleted manager's pointer. They compare generations before
// using it, so the bump is what keeps them off freed memory. g_etcInfo is global and outlives the
// manager, so it is cleared by hand.
void MoreManager::closeInstance()
{
    delete m_Instance;
    m_Instance = nullptr;
    g_etcInfo = {};
    ++s_nRunGeneration;
}

void MoreManager::connect_host_entry_points()
{
    // The handlers look the manager up at each call instead of capturing it, so they stay valid
    // after closeInstance.
    setPromotionHandlers([](const MoreSetReport& report) { getInstance()->native_more_set(report); },
                         [](const std::string& package) { getInstance()->native_install_package(package); });
}

void MoreManager::native_more_set(const MoreSetReport& report)
{
    if (!report.idKind || !report.imgType || !report.package || !report.extra)
        return;
    const bool bPackage = *report.idKind == ID_KIND_PACKAGE;
    const bool bWebp = *report.imgType == IMAGE_TYPE_WEBP;
    // An unknown identifier kind or image type ends here, before connect_cdn, so a malformed
    // report leaves a running or finished catalogue untouched.
    if ((!bPackage && *report.idKind != ID_KIND_APPID) || (!bWebp && *report.imgType != IMAGE_TYPE_PNG))
        return;
    connect_cdn(bPackage ? OS_PACKAGE : OS_APPID, bWebp ? IMAGE_WEBP : IMAGE_PNG,
                report.screen != 0 ? SCREEN_COLUMN : SCREEN_ROW, *report.package, report.country.value_or(""),
                *report.extra, report.noAuto == 1);
}

// The list survives connect_cdn, so packages may be reported before or after a run starts. One
// reported after finish_install_check has run does not mark its icon.
void MoreManager::native_install_package(const std::string& package)
{
    // A host that reports without end cannot grow the list without end.
    if (m_vInstalled.size() >= MAX_INSTALLED_PACKAGES || std::find(m_vInstalled.begin(), m_vInstalled.end(), package) != m_vInstalled.end())
        return;
    m_vInstalled.push_back(package);
}

void MoreManager::fetch(const std::string& url, AnswerHandler onAnswer)
{
    // Only a 200 answer to the current run counts; the manager of an earlier
    // run may be gone.
    getWhileCurrent(url, s_nRunGeneration, [this, onAnswer](const engine::HttpResponse& answer) { (this->*onAnswer)(answer); });
}

void MoreManager::connect_cdn(std::int8_t os, std::int8_t imgType, std::int8_t screen, const std::string& package,
                              const std::string& country, const std::string&, bool bNoAuto)
{
    // The bump comes before the first fetch, so this run's requests carry the new number and
    // answers to the former run no longer match.
    ++s_nRunGeneration;
    m_bNoAuto = bNoAuto;
    m_nRate = DEFAULT_RATE;
    m_bReady = false;
    m_bFirstAsk = true;
    m_nIconReady = 0;
    m_nEtcReady = 0;
    m_vIconList.clear();
    m_CachePathByUrl.clear();
    m_CacheUrlByPath.clear();
    g_etcInfo = {};
    // Any other value falls back to a valid one here and on the next line, because m_cOs and
    // m_cScreen index ENTRY_KEYS and BACKGROUND_KEYS without a further check.
    m_cOs = os == OS_APPID ? OS_APPID : OS_PACKAGE;
    m_cScreen = screen == SCREEN_ROW ? SCREEN_ROW : SCREEN_COLUMN;
    m_strImgExt = imgType == IMAGE_WEBP ? ".webp" : ".png";
    m_strPackage = package;
    m_strCountry = country;
    if (const std::optional<std::string> url = remoteUrl(remoteHosts().strCdnHost, DIRECTORY_PATH))
        fetch(*url, &MoreManager::on_directory_answer);
}

void MoreManager::on_directory_answer(const engine::HttpResponse& response)
{
    setMoreJson_main(response.body);
}

// Two lookups lead to the next document: APPS maps this package to a category name, and CATEGORYS
// maps that name to a URL. A missing key reads as "none" and ends the run, which then stays not
// ready.
void MoreManager::setMoreJson_main(const std::string& body)
{
    const std::optional<Json::Value> directory = parseJsonObject(body);
    if (!directory)
        return;
    const std::string category = jsonText(jsonObject(*directory, "APPS"), m_strPackage.c_str(), NONE_WORD);
    if (startsWithIgnoringCase(category, NONE_WORD))
        return;
    const std::string url = jsonText(jsonObject(*directory, "CATEGORYS"), category.c_str(), NONE_WORD);
    if (url != NONE_WORD)
        connect_cdn_new(url);
}

void MoreManager::connect_cdn_new(const std::string& url)
{
    fetch(url, &MoreManager::on_category_answer);
}

void MoreManager::on_category_answer(const engine::HttpResponse& response)
{
    setMoreJson(response.body);
}

void MoreManager::setMoreJson(const std::string& body)
{
    const std::optional<Json::Value> category = parseJsonObject(body);
    if (!category)
        return;
    const std::string deny = jsonText(*category, "DENY_APPID", EMPTY_WORD);
    if (!isBlank(deny) && listHas(deny, m_strPackage))
        return;
    // Clamping comes before the narrowing cast, so the value always fits: 250 becomes 100, -5
    // becomes 0, and a missing key gives 10.
    m_nRate = static_cast<std::int16_t>(std::clamp(jsonInt(*category, "RATE", DEFAULT_RATE), 0, MAX_RATE));

    for (int i = 0; i < ETC_IMAGE_COUNT; ++i) {
        const char* key = i == ETC_BACKGROUND ? BACKGROUND_KEYS[m_cScreen] : ETC_KEYS[i];
        g_etcInfo[i].m_strImage = jsonText(*category, key, EMPTY_WORD);
        // One missing decoration ends the run before any entry is read, so the icon count stays at
        // 0 and the readiness check cannot pass.
        if (g_etcInfo[i].m_strImage == EMPTY_WORD)
            return;
        setEtcProc(i);
    }

    const Json::Value& packages = (*category)["PACKAGE"];
    if (packages.isArray()) {
        const EntryKeys& keys = ENTRY_KEYS[m_cOs];
        for (const Json::Value& entry : packages) {
            const std::string id = jsonText(entry, keys.szId, EMPTY_WORD);
            const std::string image = jsonText(entry, IMAGE_KEY, EMPTY_WORD);
            // Entries without an identifier or image are skipped, and so is this app itself, which
            // should not advertise its own page.
            if (isBlank(id) || isBlank(image) || equalsIgnoringCase(id, m_strPackage))
                continue;
            if (isShownIn(jsonText(entry, keys.szAllow, EMPTY_WORD), jsonText(entry, keys.szDeny, EMPTY_WORD),
                          m_strCountry))
                add_catalogue_entry(id, image + m_strImgExt);
        }
    }

    // Downloads start only after the list is full, because completeness compares the ready count
    // with the list's final size. An entry whose URL has no cache path is not fetched, stays
    // missing and so keeps the whole run from becoming ready.
    for (const _IconInfo& icon : m_vIconList) {
        if (icon.m_nState == STATE_PRESENT)
            ++m_nIconReady;
        else if (!cache_path_of(icon.m_strImage).empty())
            fetch(icon.m_strImage, &MoreManager::on_icon_answer);
    }
    // When every icon was already cached, no icon answer will come to trigger the check, so it is
    // tried here.
    if (is_icon_count_complete())
        package_install_check();
}

// A missing entry keeps its URL in m_strImage, since on_icon_stored finds it by that URL and only
// then replaces it with the path.
void MoreManager::add_catalogue_entry(const std::string& id, const std::string& url)
{
    const std::string path = cache_path_of(url);
    if (!path.empty() && is_exist_file(path))
        m_vIconList.push_back({STATE_PRESENT, path, id});
    else
        m_vIconList.push_back({STATE_MISSING, url, id});
}

void MoreManager::on_icon_answer(const engine::HttpResponse& response)
{
    store_image(response, &MoreManager::on_icon_stored);
}

void MoreManager::on_icon_stored(const std::string& url)
{
    const std::string path = cache_path_of(url);
    // Entries sharing one URL are all marked and counted by the first answer. The answer to the
    // second request finds none missing and adds nothing, so the count cannot exceed the list
    // size.
    for (_IconInfo& icon : m_vIconList) {
        if (icon.m_nState == STATE_MISSING && icon.m_strImage == url) {
            icon.m_strImage = path;
            icon.m_nState = STATE_PRESENT;
            ++m_nIconReady;
        }
    }
    if (is_icon_count_complete())
        package_install_check();
}

bool MoreManager::is_icon_count_complete() const
{
    // Both conditions matter: 11 of 11 is too few to fill the screen, and 14 of 15 still waits for
    // a download. getIconlist relies on the minimum of twelve.
    return m_nIconReady >= ICON_COUNT && m_nIconReady == static_cast<int>(m_vIconList.size());
}

// Appends the image extension to the document's URL, so it must run once per decoration and run.
void MoreManager::setEtcProc(int i)
{
    _EtcImgState& etc = g_etcInfo[i];
    etc.m_strImage += m_strImgExt;
    const std::string path = cache_path_of(etc.m_strImage);
    // A name that cannot be cached is a download that never completes.
    if (path.empty())
        return;
    if (is_exist_file(path)) {
        etc.m_strImage = path;
        etc.m_nState = STATE_PRESENT;
        ++m_nEtcReady;
        return;
    }
    fetch(etc.m_strImage, &MoreManager::on_etc_answer);
}

void MoreManager::on_etc_answer(const engine::HttpResponse& response)
{
    store_image(response, &MoreManager::on_etc_stored);
}

void MoreManager::on_etc_stored(const std::string& url)
{
    const std::string path = cache_path_of(url);
    for (_EtcImgState& etc : g_etcInfo) {
        if (etc.m_nState == STATE_MISSING && etc.m_strImage == url) {
            etc.m_strImage = path;
            etc.m_nState = STATE_PRESENT;
        }
    }
    // Counted once per answer, outside the loop. Two decorations with the same URL are both marked
    // by the first answer but requested twice, so the count still reaches six.
    ++m_nEtcReady;
    package_install_check();
}

// Remembers its result, because the path is asked for again when the answer arrives and after
// storing, and must be the same each time. Three different URLs ending in "icon.png" get icon.png,
// icon-2.png and icon-3.png in the order they are first asked for.
std::string MoreManager::cache_path_of(const std::string& url)
{
    if (const auto known = m_CachePathByUrl.find(url); known != m_CachePathByUrl.end())
        return known->second;
    const std::string plain = local_path_for(url);
    if (plain.empty())
        return {};
    const std::size_t dot = plain.rfind('.');
    // A dot before the last "/" belongs to a directory name, not to an extension.
    const bool bExtension = dot != std::string::npos && dot > plain.rfind('/');
    const std::string stem = bExtension ? plain.substr(0, dot) : plain;
    const std::string extension = bExtension ? plain.substr(dot) : std::string();
    std::string path = plain;
    for (int copy = 2; m_CacheUrlByPath.contains(path); ++copy)
        path = stem + "-" + std::to_string(copy) + extension;
    m_CachePathByUrl[url] = path;
    m_CacheUrlByPath[path] = url;
    return path;
}

void MoreManager::store_image(const engine::HttpResponse& response, StoredHandler onStored)
{
    // The path is settled on the main thread, since cache_path_of changes the two maps. The worker
    // gets copies of the path, URL and body and touches no member.
    const std::string path = cache_path_of(response.url);
    if (path.empty())
        return;
    // Decoding a download could take long and much memory; the worker does
    // it, and only an image within the limits reaches the cache.
    engine::run_in_background([this, onStored, path, url = response.url, body = response.body,
                               nAskedIn = s_nRunGeneration]() -> engine::MainThreadTask {
        const bool bStored = decodesAsImage(body) && engine::write_file_atomically(path, body);
        return [this, onStored, url, bStored, nAskedIn] {
            // The generation is compared before the manager is used, as it may have been destroyed
            // meanwhile. An image that fails to decode or be written gets no callback, so its
            // counter stays short and the run does not become ready.
            if (bStored && nAskedIn == s_nRunGeneration)
                (this->*onStored)(url);
        };
    });
}

void MoreManager::package_install_check()
{
    // Icons and decorations finish in any order and both call this, so the call that completes the
    // second group is the one that passes.
    if (m_nEtcReady != ETC_IMAGE_COUNT || !is_icon_count_complete())
        return;
    // Decorations first, then icons: decorations_load and icons_load read the answers by this
    // order.
    std::vector<std::string> paths;
    for (const _EtcImgState& etc : g_etcInfo)
        paths.push_back(etc.m_strImage);
    for (const _IconInfo& icon : m_vIconList)
        paths.push_back(icon.m_strImage);
    // Every cached image is decoded on the worker; the check goes on with the
    // answers, unless a newer check or catalogue run has started meanwhile.
    engine::run_in_background([this, paths = std::move(paths), nAskedIn = s_nRunGeneration,
                               nCheck = ++m_nInstallCheck]() -> engine::MainThreadTask {
        std::vector<bool> loads;
        for (const std::string& path : paths)
            loads.push_back(loadsAsImage(path));
        return [this, loads = std::move(loads), nAskedIn, nCheck] {
            if (nAskedIn == s_nRunGeneration && nCheck == m_nInstallCheck)
                finish_install_check(loads);
        };
    });
}

void MoreManager::finish_install_check(const std::vector<bool>& loads)
{
    // icons_load runs only when all decorations load. A failure in either returns before m_bReady
    // is set.
    if (!decorations_load(loads) || !icons_load(loads))
        return;
    if (!std::all_of(std::begin(g_etcInfo), std::end(g_etcInfo), [](const _EtcImgState& etc) { return etc.m_nState == STATE_PRESENT; }))
        return;
    for (_IconInfo& icon : m_vIconList) {
        if (std::any_of(m_vInstalled.begin(), m_vInstalled.end(), [&icon](const std::string& installed) {
                return equalsIgnoringCase(installed, icon.m_strPackage);
            }))
            icon.m_nState = STATE_INSTALLED;
    }
    m_bReady = true;
}

// The first decoration that does not load is deleted, so the next run fetches it again.
bool MoreManager::decorations_load(const std::vector<bool>& loads)
{
    for (std::size_t i = 0; i < g_etcInfo.size(); ++i) {
        _EtcImgState& etc = g_etcInfo[i];
        if (loads[i])
            continue;
        if (!etc.m_strImage.empty())
            engine::remove_file(etc.m_strImage);
        etc.m_strImage.clear();
        etc.m_nState = STATE_MISSING;
        return false;
    }
    return true;
}

// From here on an entry's state means "installed", so each starts at 0.
bool MoreManager::icons_load(const std::vector<bool>& loads)
{
    for (std::size_t i = 0; i < m_vIconList.size(); ++i) {
        _IconInfo& icon = m_vIconList[i];
        icon.m_nState = STATE_MISSING;
        // The answers begin with the six decorations, so icon 0 is at index 6.
        if (loads[ETC_IMAGE_COUNT + i])
            continue;
        if (!icon.m_strImage.empty())
            engine::remove_file(icon.m_strImage);
        icon.m_strImage.clear();
        return false;
    }
    return true;
}

// The first ask uses up the draw even when the catalogue is not ready yet. Later asks skip both
// the draw and m_bNoAuto and report only readiness.
bool MoreManager::isMoreViewOk()
{
    if (!m_bFirstAsk)
        return m_bReady;
    m_bFirstAsk = false;
    if (m_bNoAuto || !m_bReady)
        return false;
    std::srand(static_cast<unsigned>(std::time(nullptr)));
    // The remainder runs from 0 to 99, so a rate of 10 passes for 0 to 9, a rate of 0 fails for
    // all and 100 passes for all.
    return std::rand() % MAX_RATE < m_nRate;
}

bool MoreManager::getIconlist(std::array<_IconInfo, ICON_COUNT>& icons, _MoreEtcImgInfo& etc) const
{
    if (!m_bReady)
        return false;
    for (int i = 0; i < ETC_IMAGE_COUNT; ++i)
        etc.m_strPath[i] = g_etcInfo[i].m_strImage;
    std::srand(static_cast<unsigned>(std::time(nullptr)));
    // Holds the indexes not yet drawn. Each pick is erased, so no entry appears twice. Readiness
    // guarantees at least twelve entries, so with exactly twelve one is left at the last pick and
    // the modulo never divides by zero.
    std::vector<std::size_t> left(m_vIconList.size());
    for (std::size_t i = 0; i < left.size(); ++i)
        left[i] = i;
    for (_IconInfo& icon : icons) {
        const std::size_t pick = static_cast<std::size_t>(std::rand()) % left.size();
        icon = m_vIconList[left[pick]];
        left.erase(left.begin() + static_cast<std::ptrdiff_t>(pick));
    }
    return true;
}

// Appends to `list` without clearing it and keeps empty parts: "a||b" gives "a", "" and "b", and
// an empty text gives one empty part.
void MoreManager::parse(std::vector<std::string>& list, const std::string& text, char delimiter)
{
    std::size_t start = 0;
    for (;;) {
        const std::size_t end = text.find(delimiter, start);
        // For the last part `end` is npos, and substr cuts the oversized length at the end of the
        // text.
        list.push_back(text.substr(start, end - start));
        if (end == std::string::npos)
            return;
        start = end + 1;
    }
}

bool MoreManager::is_exist_file(const std::string& path)
{
    return engine::is_file(path);
}

std::string MoreManager::local_path_for(const std::string& url)
{
    if (!engine::is_fetchable_url(url))
        return {};
    const std::string name = url.substr(url.rfind('/') + 1);
    const std::string directory = engine::writable_directory();
    if (!isSafeFileName(name) || directory.empty())
        return {};
    // No separator is added, so the directory must already end in one.
    return directory + name;
}
