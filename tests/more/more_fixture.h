/*
 * Sets up a whole download run for the tests in namespace more_test, against a local HTTPS server
 * and a scratch directory. SetUp() serves the directory document and the decorations. A test then
 * serves a category document, calls start(), and reads the manager's list or the server's request
 * counts. The manager is a single shared instance, so a test closes it to begin a run from
 * nothing, while the files in the scratch directory survive and act as the image cache.
 */
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "bridge/remote_hosts.h"
#include "engine/render/image.h"
#include "engine/services/files.h"
#include "local_https_server.h"
#include "more/more_manager.h"
#include "service_test_support.h"

namespace more_test {

// Must equal the key under "APPS" that SetUp() spells out by hand, or the directory document gives
// this app no category.
constexpr const char* OWN_PACKAGE = "com.quenlab.tidemark";
constexpr const char* CATEGORY_PATH = "/moregame/board.json";
// The order is shared with `keys` in serve_category(), which pairs the two arrays by index:
// "bg_row" goes with BG_IMG_URL_ROW and "close" with X_IMG_URL.
constexpr const char* DECORATIONS[] = {"bg_row", "bg_col", "gotit", "iconback", "more", "start", "close"};

// One catalogue entry of the category document.
struct Entry {
    std::string id;
    std::string allow = "all";
    std::string deny = "empty";
    std::string image = {};  // without its extension; empty: "/img/<id>"
};

// A small valid PNG, different for each `seed`.
inline std::string png_bytes(int seed)
{
    // The image goes through a file because it is saved with save_png() and read back as bytes.
    // Seed 7 gives a picture 6 wide (4 + 7 % 5) with red 140; a failed read gives an empty string.
    test_support::ScratchDirectory scratch;
    const engine::Image image(4 + seed % 5, 4, {static_cast<std::uint8_t>(seed * 20), 90, 200, 255});
    const std::string path = scratch.file("image.png");
    image.save_png(path);
    return engine::read_file(path).value_or("");
}

// The maker's content host as a real HTTPS server serving the directory, a
// category document and every image, and the manager's writable directory.
class MoreManagerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The writable directory is set before any test can start the manager, because cached
        // files are looked up and written there.
        ASSERT_TRUE(engine::set_writable_directory(m_Directory.path()));
        setRemoteHosts({m_Server.host(), "", ""});
        // Two steps lead to the catalogue: the package names a category, "board", and the category
        // names the URL of its document. The value "none" stands for an app without one.
        m_Server.answer(MoreManager::DIRECTORY_PATH,
                        200, R"({"APPS": {"com.quenlab.tidemark": "board", "com.quenlab.other": "none"},
                                 "CATEGORYS": {"board": ")" + m_Server.url(CATEGORY_PATH) + R"("}})");
        for (int i = 0; i < static_cast<int>(std::size(DECORATIONS)); ++i)
            m_Server.answer(std::string("/img/") + DECORATIONS[i] + ".png", 200, png_bytes(i));
    }
    void TearDown() override
    {
        // Outstanding requests are finished first, while the manager, the hosts and the server
        // they use still exist.
        engine_test::settle_http();
        MoreManager::closeInstance();
        setRemoteHosts({});
    }

    // Entries "com.quenlab.game1" ... with their images served.
    std::vector<Entry> games(int count, int first = 1)
    {
        // Only the names are made here; the images become available when the list is passed to
        // serve_category().
        std::vector<Entry> entries;
        for (int i = first; i < first + count; ++i)
            entries.push_back({"com.quenlab.game" + std::to_string(i)});
        return entries;
    }

    // Serves the category document listing `entries` (and their images)
    // with extra top-level `fields`, which may replace decorations.
    void serve_category(const std::vector<Entry>& entries, const std::string& fields = R"("RATE": 100)")
    {
        // `fields` must hold at least one member and no trailing comma, since a comma is put after
        // it. Calling this again replaces the document for later runs.
        std::string packages;
        int seed = 0;
        for (const Entry& entry : entries) {
            // The URL is written without ".png" while the server answers with it, so the manager
            // has to add the extension itself. An entry with its own image URL gets no picture
            // served.
            const std::string image = entry.image.empty() ? m_Server.url("/img/" + entry.id) : entry.image;
            if (entry.image.empty())
                m_Server.answer("/img/" + entry.id + ".png", 200, png_bytes(++seed));
            packages += std::string(packages.empty() ? "" : ",") + R"({"AOS_PACKAGE": ")" + entry.id +
                        R"(", "AOS_ALLOW_CONTRY_CODE": ")" + entry.allow + R"(", "AOS_DENY_CONTRY_CODE": ")" +
                        entry.deny + R"(", "IMG_URL": ")" + escaped(image) + R"("})";
        }
        std::string document = "{" + fields + ",\n";
        const char* keys[] = {"BG_IMG_URL_ROW", "BG_IMG_URL_COL", "GOTIT_IMG_URL", "ICONBACK_IMG_URL",
                              "MORE_IMG_URL",   "START_IMG_URL",  "X_IMG_URL"};
        // A default decoration is added only if its key appears nowhere in `fields`. Passing
        // "X_IMG_URL": "empty" therefore replaces the close button's URL instead of listing the
        // key twice.
        for (std::size_t i = 0; i < std::size(keys); ++i)
            if (fields.find(keys[i]) == std::string::npos)
                document += std::string("\"") + keys[i] + "\": \"" + m_Server.url(std::string("/img/") + DECORATIONS[i]) + "\",\n";
        // The comment line inside the document is deliberate input: the reader has to accept it
        // for any test to become ready.
        document += "// the catalogue\n\"PACKAGE\": [" + packages + "]}";
        m_Server.answer(CATEGORY_PATH, 200, document);
    }

    static std::string escaped(const std::string& text)
    {
        // Only backslashes and quotes are handled, so control characters must not be passed in.
        std::string out;
        for (const char c : text) {
            if (c == '\\' || c == '"')
                out += '\\';
            out += c;
        }
        return out;
    }

    // The host's NativeMoreSet for this app, then every download.
    void start(const std::string& country = "KR", int screen = 1, bool bNoAuto = false)
    {
        // connect_cdn() only sets the requests going. Settling them here means a test sees the
        // final state of the run when start() returns.
        MoreManager::getInstance()->connect_cdn(MoreManager::OS_PACKAGE, MoreManager::IMAGE_PNG,
                                                static_cast<std::int8_t>(screen), OWN_PACKAGE, country, "extra",
                                                bNoAuto);
        engine_test::settle_http();
    }
    // The next start of the application with the same cache.
    void restart(const std::string& country = "KR")
    {
        // Closing the instance drops what it holds in memory but not the files, so the next run
        // meets the cache the last one left.
        MoreManager::closeInstance();
        start(country);
    }

    MoreManager& manager() { return *MoreManager::getInstance(); }
    std::vector<std::string> ids() const
    {
        std::vector<std::string> list;
        for (const _IconInfo& icon : MoreManager::getInstance()->icon_list())
            list.push_back(icon.m_strPackage);
        return list;
    }
    std::string cached(const std::string& name) const { return m_Directory.file(name); }
    int image_requests() const
    {
        // Everything that is not one of the two documents counts as an image. The figure is a
        // running total over the whole test, so compare differences when there are several runs.
        return m_Server.allRequests() - m_Server.requests(MoreManager::DIRECTORY_PATH) -
               m_Server.requests(CATEGORY_PATH);
    }

    test_support::ScratchDirectory m_Directory;
    engine_test::LocalHttpsServer m_Server;
    // Declared last and so destroyed first, before the server and the directory.
    engine_test::TrustingCurlHttp m_Http;
};

}  // namespace more_test
