#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "bridge/promotion_entry_points.h"
#include "engine/services/http.h"

// The catalogue of the maker's other games behind the cross-promotion
// screen. The host starts it (NativeMoreSet); the manager then fetches the
// directory document, this app's category document and every image the
// screen needs, caching the images in the writable directory, and is ready
// only when all of them are present and load. Main thread only; the images
// themselves are decoded on the engine's background worker.

// One catalogue entry.
struct _IconInfo {
    // While loading: 1 when the image file is present. Once ready: 1 when
    // the app is installed on the device.
    int m_nState = 0;
    std::string m_strImage;    // the image's URL, then its local file
    std::string m_strPackage;  // the app's identifier
};

// The decoration images, in the order of the category document's keys.
enum MoreEtcImage {
    ETC_BACKGROUND,
    ETC_INSTALLED_MARK,
    ETC_ICON_BACK,
    ETC_MORE_BUTTON,
    ETC_START_BUTTON,
    ETC_CLOSE_BUTTON,
    ETC_IMAGE_COUNT,
};

// The local paths of the six decoration images, by MoreEtcImage.
struct _MoreEtcImgInfo {
    std::array<std::string, ETC_IMAGE_COUNT> m_strPath;
};

// One decoration image while it loads.
struct _EtcImgState {
    int m_nState = 0;          // 1 when the file is present
    std::string m_strImage;    // its URL, then its local file
};
extern std::array<_EtcImgState, ETC_IMAGE_COUNT> g_etcInfo;

class MoreManager {
public:
    static constexpr int ICON_COUNT = 12;
    static constexpr std::int8_t OS_PACKAGE = 0;  // apps named by package ("AOS_PACKAGE")
    static constexpr std::int8_t OS_APPID = 1;    // apps named by store id ("iOS_APPID")
    static constexpr std::int8_t IMAGE_WEBP = 0;
    static constexpr std::int8_t IMAGE_PNG = 1;
    static constexpr std::int8_t SCREEN_ROW = 0;
    static constexpr std::int8_t SCREEN_COLUMN = 1;
    static constexpr const char* DIRECTORY_PATH = "/moregame/main.json";
    // Cached file names longer than this are never written.
    static constexpr std::size_t MAX_FILE_NAME_BYTES = 128;

    static MoreManager* getInstance();
    // Destroys the manager; answers still on their way are then dropped.
    static void closeInstance();
    // Hands the host's two cross-promotion entry points to the manager.
    static void connect_host_entry_points();

    // The host's entry points
    // Starts the catalogue when the report is complete and well formed.
    void native_more_set(const MoreSetReport& report);
    void native_install_package(const std::string& package);

    // Loading
    void connect_cdn(std::int8_t os, std::int8_t imgType, std::int8_t screen, const std::string& package,
                     const std::string& country, const std::string& extra, bool bNoAuto);
    void connect_cdn_new(const std::string& url);
    void setMoreJson_main(const std::string& body);
    void setMoreJson(const std::string& body);
    void setEtcProc(int i);
    void package_install_check();

    // The screen
    // Whether to show the screen now (the first ask after NativeMoreSet is a
    // draw at m_nRate percent, unless m_bNoAuto).
    bool isMoreViewOk();
    // Twelve entries in a random order and the decoration paths; false, with
    // nothing filled, until ready.
    bool getIconlist(std::array<_IconInfo, ICON_COUNT>& icons, _MoreEtcImgInfo& etc) const;

    std::int8_t screen() const { return m_cScreen; }
    bool is_ready() const { return m_bReady; }
    int rate() const { return m_nRate; }
    const std::vector<_IconInfo>& icon_list() const { return m_vIconList; }
    // The maker's apps the host reported as installed.
    const std::vector<std::string>& installed_packages() const { return m_vInstalled; }
    // Installed packages kept at most; a repeated report is kept once.
    static constexpr std::size_t MAX_INSTALLED_PACKAGES = 512;

    // Helpers
    // The parts of `text` between the `delimiter` characters.
    static void parse(std::vector<std::string>& list, const std::string& text, char delimiter);
    static bool is_exist_file(const std::string& path);
    // The cache file of an image URL: the writable directory plus the part
    // after the last "/". Empty when that part could name anything but a
    // plain file of the directory (see the rule in more_manager.cpp).
    static std::string local_path_for(const std::string& url);

private:
    MoreManager() = default;

    static MoreManager* m_Instance;
    using AnswerHandler = void (MoreManager::*)(const engine::HttpResponse&);

    // A GET whose 200 answer goes to `onAnswer` while this catalogue run is
    // still the current one.
    void fetch(const std::string& url, AnswerHandler onAnswer);
    void on_directory_answer(const engine::HttpResponse& response);
    void on_category_answer(const engine::HttpResponse& response);
    void on_icon_answer(const engine::HttpResponse& response);
    void on_etc_answer(const engine::HttpResponse& response);
    using StoredHandler = void (MoreManager::*)(const std::string& url);
    void on_icon_stored(const std::string& url);
    void on_etc_stored(const std::string& url);
    // Checks a downloaded image off the main thread and writes it to its
    // cache file; `onStored` follows on the main thread only when it is an
    // image within the size the screen needs and was written.
    void store_image(const engine::HttpResponse& response, StoredHandler onStored);
    // The cache file of `url` in this catalogue run: local_path_for's, or,
    // when another URL of the run ends in the same name, that name with
    // "-2", "-3"... before its extension, so no entry shows another's image.
    std::string cache_path_of(const std::string& url);
    void add_catalogue_entry(const std::string& id, const std::string& url);
    bool is_icon_count_complete() const;
    // The readiness check with whether each cached image decodes: the six
    // decorations, then the entries in order.
    void finish_install_check(const std::vector<bool>& loads);
    bool decorations_load(const std::vector<bool>& loads);
    bool icons_load(const std::vector<bool>& loads);

    std::int8_t m_cOs = OS_PACKAGE;
    std::int8_t m_cScreen = SCREEN_COLUMN;
    std::int16_t m_nRate = 10;
    bool m_bReady = false;
    bool m_bFirstAsk = true;
    bool m_bNoAuto = false;
    std::int16_t m_nIconReady = 0;
    std::int16_t m_nEtcReady = 0;
    // Bumped by every readiness check; only the latest one's answer counts.
    std::uint64_t m_nInstallCheck = 0;
    std::string m_strImgExt;
    std::string m_strPackage;
    std::string m_strCountry;
    std::vector<_IconInfo> m_vIconList;
    std::vector<std::string> m_vInstalled;
    // Cache files by URL, and the URLs by cache file, of this catalogue run.
    std::map<std::string, std::string> m_CachePathByUrl;
    std::map<std::string, std::string> m_CacheUrlByPath;
};
