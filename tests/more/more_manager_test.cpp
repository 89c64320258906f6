/*
 * Runs the catalogue manager against a local test server and checks what it lists, downloads,
 * caches and answers. A run goes from the host's report to the directory document, from there to
 * the category document and then to the images; the manager is ready only when at least twelve
 * entries are left and their images and the decorations are cached. The cache directory outlives
 * an instance, so restarting within a test shows what a later run does with the files it finds.
 * Request counts add up over a test, so tests that make several runs compare them with an earlier
 * count or a running total.
 */
#include <algorithm>
#include <filesystem>
#include <map>
#include <set>

#include "image_bombs.h"
#include "more_fixture.h"

namespace {

using more_test::Entry;
using more_test::MoreManagerTest;
using more_test::OWN_PACKAGE;

TEST_F(MoreManagerTest, BecomesReadyWithEveryImageCachedAndTheOwnAppLeftOut)
{
    // Thirteen games and the app itself make 14 entries, of which 13 must remain. The app's own
    // package is written in capitals to show that the comparison ignores case.
    std::vector<Entry> entries = games(13);
    entries.push_back({"COM.QUENLAB.TIDEMARK"});
    serve_category(entries);
    start();

    ASSERT_TRUE(manager().is_ready());
    EXPECT_EQ(ids().size(), 13u);
    EXPECT_EQ(std::ranges::count(ids(), std::string("COM.QUENLAB.TIDEMARK")), 0);
    EXPECT_EQ(manager().rate(), 100);
    for (const _IconInfo& icon : manager().icon_list()) {
        EXPECT_EQ(icon.m_strImage, cached(icon.m_strPackage + ".png"));
        EXPECT_EQ(icon.m_nState, 0) << "nothing is installed";
    }

    // There are more entries than places, so the manager has to choose. The set merges repeated
    // packages, so a size of 12 proves that none was drawn twice.
    std::array<_IconInfo, MoreManager::ICON_COUNT> icons;
    _MoreEtcImgInfo etc;
    ASSERT_TRUE(manager().getIconlist(icons, etc));
    std::set<std::string> drawn;
    for (const _IconInfo& icon : icons)
        drawn.insert(icon.m_strPackage);
    EXPECT_EQ(drawn.size(), 12u) << "twelve different entries";
    for (const std::string& path : etc.m_strPath)
        EXPECT_TRUE(engine::is_file(path)) << path;
}

TEST_F(MoreManagerTest, EachLayoutTakesItsOwnBackground)
{
    serve_category(games(12));
    for (const auto& [screen, background] : {std::pair{0, "bg_row.png"}, std::pair{1, "bg_col.png"}}) {
        SCOPED_TRACE(background);
        // Closing the instance makes the second layout start afresh instead of finding the state
        // of the first.
        MoreManager::closeInstance();
        start("KR", screen);
        ASSERT_TRUE(manager().is_ready());
        EXPECT_EQ(manager().screen(), screen);
        EXPECT_EQ(g_etcInfo[ETC_BACKGROUND].m_strImage, cached(background));
    }
}

TEST_F(MoreManagerTest, FewerThanTwelveEntriesNeverMakeItReady)
{
    serve_category(games(11));
    start();
    EXPECT_EQ(ids().size(), 11u);
    EXPECT_FALSE(manager().is_ready());
    EXPECT_FALSE(manager().isMoreViewOk());
    // Asked twice, because the first ask and the later ones are decided differently; neither may
    // show a catalogue that is one entry short.
    EXPECT_FALSE(manager().isMoreViewOk());
    std::array<_IconInfo, MoreManager::ICON_COUNT> icons;
    _MoreEtcImgInfo etc;
    EXPECT_FALSE(manager().getIconlist(icons, etc));
}

TEST_F(MoreManagerTest, CountryListsDecideWhichEntriesStay)
{
    // After the name come the allow list and then the deny list, with countries separated by a
    // bar. A blank list counts as open, just like one left out.
    const std::vector<Entry> entries = {
        {"everywhere"},
        {"blank lists", "", ""},
        {"korea and japan", "KR|JP"},
        {"japan only", "JP"},
        // An allow list naming the country wins over a deny list naming it too.
        {"allowed and denied", "KR", "KR"},
        {"denied in korea", "all", "US|KR"},
        {"denied elsewhere", "all", "US"},
        {"lower case", "kr"},
        // Two letters are compared: KOR is not KR.
        {"three letters", "KOR"},
    };
    serve_category(entries);
    struct Case {
        const char* country;
        std::vector<std::string> kept;
    };
    // For US, the two open entries stay; the entries allowing only other countries go, and so do
    // both whose deny list names US. The country kr_KR gives the same result as KR, so case and
    // what follows the first two letters do not matter. With no country even a deny list naming
    // only US removes an entry.
    const Case cases[] = {
        {"KR", {"everywhere", "blank lists", "korea and japan", "allowed and denied", "denied elsewhere", "lower case"}},
        {"kr_KR", {"everywhere", "blank lists", "korea and japan", "allowed and denied", "denied elsewhere",
                   "lower case"}},
        {"US", {"everywhere", "blank lists"}},
        // No country: only entries open to every country on both lists.
        {"", {"everywhere", "blank lists"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.country);
        MoreManager::closeInstance();
        start(c.country);
        // The list can be read although these few entries never make the manager ready.
        EXPECT_EQ(ids(), c.kept);
    }
}

TEST_F(MoreManagerTest, ACachedRunDownloadsOnlyTheDocuments)
{
    serve_category(games(12));
    start();
    ASSERT_TRUE(manager().is_ready());
    const int imagesFetched = image_requests();
    EXPECT_EQ(imagesFetched, 12 + ETC_IMAGE_COUNT);

    // The cache is kept over the restart, so an unchanged total means that no image was asked for
    // again.
    restart();
    EXPECT_TRUE(manager().is_ready());
    EXPECT_EQ(image_requests(), imagesFetched);
}

TEST_F(MoreManagerTest, ACorruptCachedImageIsDeletedAndFetchedAgainNextRun)
{
    serve_category(games(12));
    start();
    ASSERT_TRUE(manager().is_ready());
    const std::string damaged = cached("com.quenlab.game5.png");
    // The file keeps its name and place, so only a look at its content can tell that it is no
    // longer an image.
    ASSERT_TRUE(engine::write_file_atomically(damaged, "not a picture"));

    // This run finds the bad file, deletes it and stays unready; it does not fetch the image again
    // itself. The run after it finds the file missing and downloads it, which makes two requests
    // in all: one in the first run and one in the third.
    restart();
    EXPECT_FALSE(manager().is_ready());
    EXPECT_FALSE(engine::is_file(damaged));

    restart();
    EXPECT_TRUE(manager().is_ready());
    EXPECT_EQ(m_Server.requests("/img/com.quenlab.game5.png"), 2);
    EXPECT_TRUE(engine::is_file(damaged));
}

TEST_F(MoreManagerTest, ACorruptCachedDecorationIsDeletedToo)
{
    serve_category(games(12));
    start();
    // Decorations go through the same check as the icons, so one bad file among them is enough to
    // keep the manager from being ready.
    ASSERT_TRUE(engine::write_file_atomically(cached("start.png"), "GIF89a"));
    restart();
    EXPECT_FALSE(manager().is_ready());
    EXPECT_FALSE(engine::is_file(cached("start.png")));
}

TEST_F(MoreManagerTest, TheFirstAskIsADrawAtTheRateAndLaterAsksFollowReadiness)
{
    struct Case {
        const char* name;
        const char* fields;
        bool bNoAuto;
        bool bFirstAnswer;
    };
    // Rates of 0, 100 and above leave nothing to chance, so the answer of the draw is certain. The
    // last case has a rate of 100 and still says no, because the flag passed to start rules out
    // the first showing.
    const Case cases[] = {
        {"rate 100", R"("RATE": 100)", false, true},
        {"rate 0", R"("RATE": 0)", false, false},
        {"rate above 100 counts as 100", R"("RATE": 250)", false, true},
        {"never after the logo", R"("RATE": 100)", true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        serve_category(games(12), c.fields);
        MoreManager::closeInstance();
        start("KR", 1, c.bNoAuto);
        // Readiness is made sure of first, so a first answer of false can only come from the draw
        // or the flag.
        ASSERT_TRUE(manager().is_ready());
        EXPECT_EQ(manager().isMoreViewOk(), c.bFirstAnswer);
        EXPECT_TRUE(manager().isMoreViewOk()) << "a later ask shows a ready catalogue";
        EXPECT_TRUE(manager().isMoreViewOk());
    }
}

TEST_F(MoreManagerTest, AnAskBeforeReadinessUsesUpTheFirstAsk)
{
    serve_category(games(12));
    // Connects directly, without waiting for the requests, so that the ask below comes while
    // nothing has been downloaded yet.
    MoreManager::getInstance()->connect_cdn(MoreManager::OS_PACKAGE, MoreManager::IMAGE_PNG, 1, OWN_PACKAGE, "KR",
                                            "extra", false);
    EXPECT_FALSE(manager().isMoreViewOk());
    engine_test::settle_http();
    ASSERT_TRUE(manager().is_ready());
    EXPECT_TRUE(manager().isMoreViewOk());

    // A new report from the host makes the next ask a first ask again.
    serve_category(games(12), R"("RATE": 0)");
    // The instance is not closed here, so it has already been asked. At a rate of 0 only a draw
    // can refuse a ready catalogue, so false and then true shows that the first ask has come round
    // again.
    start();
    EXPECT_FALSE(manager().isMoreViewOk());
    EXPECT_TRUE(manager().isMoreViewOk());
}

TEST_F(MoreManagerTest, InstalledAppsAreMarked)
{
    serve_category(games(12));
    // Reports arrive before the catalogue is loaded and must be remembered until then. Capitals in
    // a report still match, and a package that is not in the catalogue marks nothing.
    manager().native_install_package("COM.QUENLAB.GAME3");
    manager().native_install_package("com.quenlab.game7");
    manager().native_install_package("com.quenlab.elsewhere");
    start();
    ASSERT_TRUE(manager().is_ready());
    for (const _IconInfo& icon : manager().icon_list()) {
        SCOPED_TRACE(icon.m_strPackage);
        const bool bInstalled = icon.m_strPackage == "com.quenlab.game3" || icon.m_strPackage == "com.quenlab.game7";
        EXPECT_EQ(icon.m_nState, bInstalled ? 1 : 0);
    }
}

TEST(MoreManagerCache, OnlyPlainNamesOfHttpUrlsGetACacheFile)
{
    test_support::ScratchDirectory directory;
    ASSERT_TRUE(engine::set_writable_directory(directory.path()));
    // The directory is read back from the engine, since the expected paths are this text with the
    // file name put straight after it.
    const std::string dir = engine::writable_directory();
    struct Case {
        std::string url;
        std::string path;
    };
    // A name may have up to 128 characters: 124 letters and ".png" fit, 125 do not. Names that are
    // empty, are only dots, or hold a backslash or a control character get no path, and neither
    // does an address that is not http or https. The address with a zero byte is given with its
    // length, because as a plain C string it would end there.
    const Case cases[] = {
        {"https://cdn.example/img/icon.png", dir + "icon.png"},
        {"http://cdn.example/icon.webp", dir + "icon.webp"},
        // Only the part after the last "/" names the file: it never leaves the directory.
        {"https://cdn.example/img/../x.png", dir + "x.png"},
        {"https://cdn.example/img/..", ""},
        {"https://cdn.example/img/.", ""},
        {"https://cdn.example/img/", ""},
        {"https://cdn.example/img/a\\b.png", ""},
        {"https://cdn.example/img/..\\..\\evil.png", ""},
        {std::string("https://cdn.example/img/a\0b.png", 32), ""},
        {"https://cdn.example/img/tab\there.png", ""},
        {"https://cdn.example/img/bell\x07.png", ""},
        {"https://cdn.example/img/" + std::string(124, 'n') + ".png", dir + std::string(124, 'n') + ".png"},
        {"https://cdn.example/img/" + std::string(125, 'n') + ".png", ""},
        {"file:///etc/passwd.png", ""},
        {"ftp://cdn.example/icon.png", ""},
        {"javascript:alert(1)/x.png", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.url);
        EXPECT_EQ(MoreManager::local_path_for(c.url), c.path);
    }
}

TEST_F(MoreManagerTest, UnsafeOrForeignImagesAreNeverFetchedNorWritten)
{
    // The directory above the cache is searched as well, since that is where a name climbing out
    // with ".." could end up.
    const std::filesystem::path outside = std::filesystem::path(m_Directory.path()).parent_path();
    // The server's port goes into the name to tell this test's files from others in the same
    // parent directory.
    const std::string stray = "tidemark-stray-" + std::to_string(m_Server.port());
    std::vector<Entry> entries = games(12);
    entries.push_back({"backslash", "all", "empty", m_Server.url("/img/..\\..\\" + stray)});
    entries.push_back({"too long", "all", "empty", m_Server.url("/img/" + std::string(200, 'n'))});
    entries.push_back({"local file", "all", "empty", "file://" + outside.string() + "/" + stray});
    entries.push_back({"ftp", "all", "empty", "ftp://127.0.0.1:" + std::to_string(m_Server.port()) + "/" + stray});
    serve_category(entries);
    start();

    // They stay as downloads that never complete: no screen on this run.
    EXPECT_EQ(ids().size(), 16u);
    EXPECT_FALSE(manager().is_ready());
    // The requests and the files in the cache both come to the twelve good icons and the
    // decorations, so the four odd entries caused neither.
    EXPECT_EQ(image_requests(), 12 + ETC_IMAGE_COUNT);
    EXPECT_EQ(m_Directory.entries().size(), 12u + ETC_IMAGE_COUNT);
    for (const auto& entry : std::filesystem::directory_iterator(outside))
        EXPECT_EQ(entry.path().filename().string().find(stray), std::string::npos) << entry.path();
}

TEST_F(MoreManagerTest, OversizedOrNonImageBodiesAreNotKept)
{
    std::vector<Entry> entries = games(12);
    serve_category(entries);
    // Two of the three bad answers have status 200, so the size and the content of a body must be
    // checked as well as its status.
    m_Server.answer("/img/com.quenlab.game2.png", 200, std::string(5 * 1024 * 1024, 'x'));
    m_Server.answer("/img/com.quenlab.game3.png", 200, "<html>not found</html>");
    m_Server.answer("/img/com.quenlab.game4.png", 404, "");
    start();
    EXPECT_FALSE(manager().is_ready());
    for (const char* name : {"com.quenlab.game2.png", "com.quenlab.game3.png", "com.quenlab.game4.png"})
        EXPECT_FALSE(engine::is_file(cached(name))) << name;
    // One refused image does not stop the others from being stored.
    EXPECT_TRUE(engine::is_file(cached("com.quenlab.game5.png")));
}

// A bomb never reaches the cache, and one already there is deleted by the
// readiness check as any non-image is, so no start decodes it again.
TEST_F(MoreManagerTest, DecompressionBombsAreRefusedAndNeverCached)
{
    struct Bomb {
        const char* name;
        std::string bytes;
    };
    // These files are small, but their headers claim huge pictures: 20000 x 20000 is 400 million
    // pixels, or about 1.6 GB at four bytes each. The size has to be judged before decoding. The
    // third is modest in area and is refused for its width alone.
    const Bomb bombs[] = {
        {"com.quenlab.game2.png", test_support::png_bomb(20000, 20000)},
        {"close.png", test_support::webp_bomb(16383, 16383)},
        {"com.quenlab.game3.png", test_support::png_bomb(2561, 100)},  // wider than the screen needs
    };
    serve_category(games(12));
    for (const Bomb& bomb : bombs)
        m_Server.answer(std::string("/img/") + bomb.name, 200, bomb.bytes);
    start();
    EXPECT_FALSE(manager().is_ready());
    for (const Bomb& bomb : bombs)
        EXPECT_FALSE(engine::is_file(cached(bomb.name))) << bomb.name;
    EXPECT_TRUE(engine::is_file(cached("com.quenlab.game4.png")));

    // Each replacement gets a seed of its own, 21 to 23.
    int seed = 20;
    for (const Bomb& bomb : bombs)
        m_Server.answer(std::string("/img/") + bomb.name, 200, more_test::png_bytes(++seed));
    // Nothing was cached for the three names, so this run asks for them again and gets good
    // images; an earlier refusal does not stick.
    restart();
    ASSERT_TRUE(manager().is_ready());
    // Written straight into the cache, past the checks made on a download, so that only the
    // readiness check can catch it.
    ASSERT_TRUE(engine::write_file_atomically(cached("com.quenlab.game7.png"), test_support::webp_bomb(9000, 9000)));
    restart();
    EXPECT_FALSE(manager().is_ready());
    EXPECT_FALSE(engine::is_file(cached("com.quenlab.game7.png")));
}

TEST_F(MoreManagerTest, ADeniedAppOrAMissingDecorationFetchesNoImage)
{
    struct Case {
        const char* name;
        const char* fields;
    };
    // The deny list holds packages separated by a bar and is compared without regard to case. In
    // the second case one decoration has the word "empty" for an address, so the set can never be
    // complete.
    const Case cases[] = {
        {"denied", R"("RATE": 100, "DENY_APPID": "com.other|Com.Quenlab.Tidemark")"},
        {"a missing decoration", R"("RATE": 100, "X_IMG_URL": "empty")"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        serve_category(games(12), c.fields);
        MoreManager::closeInstance();
        const int before = image_requests();
        start();
        EXPECT_FALSE(manager().is_ready());
        // The bound leaves room for the decorations that do have an address, but not for the
        // twelve icons.
        EXPECT_LE(image_requests() - before, ETC_IMAGE_COUNT - 1);
        EXPECT_TRUE(ids().empty());
    }
}

TEST_F(MoreManagerTest, BrokenDocumentsLeaveItUnavailable)
{
    struct Case {
        const char* name;
        std::string directory;
        int status;
    };
    // The directory document leads from the app to a category and from there to its address. The
    // cases break that path at different points: unreadable text, a failed status with valid JSON,
    // an app that is not listed, a category of "None", and an array and a number where objects
    // belong.
    const Case cases[] = {
        {"not JSON", "<html>", 200},
        {"not found", "{}", 404},
        {"no category for this app", R"({"APPS": {"com.other": "board"}, "CATEGORYS": {"board": "x"}})", 200},
        {"category none", R"({"APPS": {"com.quenlab.tidemark": "None"}})", 200},
        {"wrong types", R"({"APPS": ["com.quenlab.tidemark"], "CATEGORYS": 7})", 200},
    };
    serve_category(games(12));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        m_Server.answer(MoreManager::DIRECTORY_PATH, c.status, c.directory);
        MoreManager::closeInstance();
        start();
        EXPECT_FALSE(manager().is_ready());
        // The category document is served throughout, so a count of 0 means that the manager
        // stopped at the directory and never asked for it.
        EXPECT_EQ(m_Server.requests(more_test::CATEGORY_PATH), 0);
    }
}

TEST_F(MoreManagerTest, AnswersToAnEarlierRunChangeNothing)
{
    serve_category(games(12));
    MoreManager::getInstance()->connect_cdn(MoreManager::OS_PACKAGE, MoreManager::IMAGE_PNG, 1, OWN_PACKAGE, "KR",
                                            "extra", false);
    // The instance is closed while its first request is still under way. The answer then arrives
    // for a run that is over: the directory was requested once, but no category request follows
    // and no file is written.
    MoreManager::closeInstance();
    engine_test::settle_http();
    EXPECT_EQ(m_Server.requests(MoreManager::DIRECTORY_PATH), 1);
    EXPECT_EQ(m_Server.requests(more_test::CATEGORY_PATH), 0);
    EXPECT_TRUE(m_Directory.entries().empty());
}

TEST_F(MoreManagerTest, TheHostsReportStartsTheCatalogueOnlyWhenComplete)
{
    serve_category(games(12));
    // Stands for a field the host left out, which is not the same as an empty text.
    const std::optional<std::string> none;
    struct Case {
        const char* name;
        MoreSetReport report;
        bool bStarted;
    };
    // The id kind must match exactly, so lower case is refused, and the image type must be png or
    // webp. A missing country is accepted, while a missing package or extra stops the start.
    const Case cases[] = {
        {"by package, webp", {"AOS_PACKAGE", "webp", "KR", OWN_PACKAGE, "x", 0, 0}, true},
        {"by store id, png", {"iOS_APPID", "png", "KR", OWN_PACKAGE, "x", 1, 1}, true},
        {"no country", {"AOS_PACKAGE", "png", none, OWN_PACKAGE, "x", 0, 0}, true},
        {"unknown id kind", {"aos_package", "png", "KR", OWN_PACKAGE, "x", 0, 0}, false},
        {"unknown image type", {"AOS_PACKAGE", "jpg", "KR", OWN_PACKAGE, "x", 0, 0}, false},
        {"no package", {"AOS_PACKAGE", "png", "KR", none, "x", 0, 0}, false},
        {"no extra", {"AOS_PACKAGE", "png", "KR", OWN_PACKAGE, none, 0, 0}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MoreManager::closeInstance();
        // The count runs on over the cases, so each one looks only at what it adds.
        const int before = m_Server.requests(MoreManager::DIRECTORY_PATH);
        manager().native_more_set(c.report);
        engine_test::settle_http();
        EXPECT_EQ(m_Server.requests(MoreManager::DIRECTORY_PATH) - before, c.bStarted ? 1 : 0);
    }
}

}  // namespace

namespace {

TEST_F(MoreManagerTest, EntriesWhoseImagesShareAFileNameKeepTheirOwnImages)
{
    std::vector<Entry> entries = games(12);
    // Two games whose icons are both ".../icon" in folders of their own.
    for (int i = 0; i < 2; ++i) {
        const std::string folder = "/shop" + std::to_string(i) + "/icon";
        m_Server.answer(folder + ".png", 200, more_test::png_bytes(40 + i));
        // The entry's address has no extension while the server answers under ".png", so the
        // manager has to add the extension for the image type itself.
        entries.push_back({"com.quenlab.same" + std::to_string(i), "all", "empty", m_Server.url(folder)});
    }
    serve_category(entries);
    start();
    ASSERT_TRUE(manager().is_ready());
    // Looked up by package, so the test does not depend on the order of the list.
    std::map<std::string, std::string> images;
    for (const _IconInfo& icon : manager().icon_list())
        images[icon.m_strPackage] = icon.m_strImage;
    const std::string first = images.at("com.quenlab.same0");
    const std::string second = images.at("com.quenlab.same1");
    EXPECT_EQ(first, cached("icon.png"));
    EXPECT_EQ(second, cached("icon-2.png"));
    // Different paths alone would not show a mix-up, so the contents are compared too: seed 40
    // belongs to the first game and 41 to the second.
    EXPECT_EQ(engine::read_file(first), more_test::png_bytes(40));
    EXPECT_EQ(engine::read_file(second), more_test::png_bytes(41));
}

TEST_F(MoreManagerTest, RepeatedAndEndlessInstallReportsKeepTheListBounded)
{
    // The reports use ten more names than the list may hold and then start again from the first,
    // so 40 of them are repeats. This tries the limit and the handling of duplicates together.
    for (std::size_t i = 0; i < MoreManager::MAX_INSTALLED_PACKAGES + 50; ++i)
        manager().native_install_package("com.quenlab.game" + std::to_string(i % (MoreManager::MAX_INSTALLED_PACKAGES + 10)));
    manager().native_install_package("com.quenlab.game1");
    EXPECT_EQ(manager().installed_packages().size(), MoreManager::MAX_INSTALLED_PACKAGES);
    // This package was reported in the loop and again after it, yet it may be listed only once.
    EXPECT_EQ(std::ranges::count(manager().installed_packages(), std::string("com.quenlab.game1")), 1);
}

}  // namespace
