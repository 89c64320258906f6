/*
 * Runs the AgreeManager singleton against a local HTTPS server and a clock held at NOW, then
 * checks what ends up in the settings. A test sets the server's answer and perhaps a stored
 * agreement, asks the manager whether the screen is due, lets the request finish, and may then
 * press OK through cdn_data_save. The order matters: OK stores the document's values if the answer
 * has already arrived and the defaults otherwise. restart() stands between two starts, so what the
 * second one knows comes from the settings.
 */
#include "consent_fixture.h"

namespace {

using consent_test::ConsentTest;
using consent_test::NOW;

constexpr const char* VERSION_PATH = AgreeManager::VERSION_PATH;
constexpr std::int64_t DAY = AgreeManager::SECONDS_PER_DAY;

class AgreeManagerTest : public ConsentTest {
protected:
    // A player who agreed to `version` with a check every `days`, last
    // checked at `checkedAt`.
    void store_agreement(int version, int days, std::int64_t checkedAt)
    {
        // The check time is stored as decimal text, the version and interval as integers. A failed
        // ASSERT_TRUE here returns from this helper alone; the calling test carries on.
        engine::Settings& settings = engine::settings();
        settings.set_string(AgreeManager::SAVETIME_KEY, std::to_string(checkedAt));
        settings.set_int(AgreeManager::POLICY_VER_KEY, version);
        settings.set_int(AgreeManager::CHKDAY_KEY, days);
        ASSERT_TRUE(settings.flush());
    }
    bool start_and_settle()
    {
        // The result is taken before the HTTP work is settled, so it shows what the manager
        // decided from stored data and device, not from the server's answer.
        const bool bShown = AgreeManager::getInstance()->is_AgreeSceneView();
        engine_test::settle_http();
        return bShown;
    }
    int document_requests() const { return m_Server.requests(VERSION_PATH); }
    // The fallback of -1 keeps a missing version apart from a stored 0, which is what a check that
    // finds a new version leaves behind.
    int stored_version() const { return stored_settings().get_int(AgreeManager::POLICY_VER_KEY, -1); }
    int stored_days() const { return stored_settings().get_int(AgreeManager::CHKDAY_KEY, -1); }
    std::string stored_time() const { return stored_settings().get_string(AgreeManager::SAVETIME_KEY, "none"); }
};

TEST_F(AgreeManagerTest, OnlyKoreanDevicesAreAskedAndOthersTouchNothing)
{
    m_Server.answer(VERSION_PATH, 200, R"({"version": 20230301, "chkday": 3})");
    struct Case {
        const char* language;
        bool bShown;
    };
    // The country is KR in every case, so the language alone decides. Its first two letters count,
    // in either case: "Ko-kr" passes, while "k" and the empty string are too short to match.
    const Case cases[] = {{"en_US", false}, {"ja_JP", false}, {"", false}, {"k", false},
                          {"ko_KR", true},  {"KO", true},     {"Ko-kr", true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.language);
        // Without the removal, a check time stored by one case would still be there for
        // settings_written() in the next.
        engine::remove_file(settings_file());
        restart();
        // The server's count runs on across cases, so each case compares the difference.
        const int requestsBefore = document_requests();
        set_device("KR", c.language);
        EXPECT_EQ(start_and_settle(), c.bShown);
        EXPECT_EQ(document_requests() - requestsBefore, c.bShown ? 1 : 0);
        EXPECT_EQ(settings_written(), c.bShown);
    }
}

TEST_F(AgreeManagerTest, FirstRunShowsTheScreenAndOkStoresTheDocumentsVersion)
{
    m_Server.answer(VERSION_PATH, 200, R"({"version": 20230301, "chkday": 3})");
    EXPECT_TRUE(start_and_settle());
    EXPECT_EQ(document_requests(), 1);
    EXPECT_EQ(AgreeManager::getInstance()->json_state(), AgreeManager::JSON_PROCESSED);
    // Only the check's time is stored before the player agrees.
    EXPECT_EQ(stored_time(), std::to_string(NOW));
    EXPECT_EQ(stored_version(), -1);

    AgreeManager::getInstance()->cdn_data_save();
    EXPECT_EQ(stored_version(), 20230301);
    EXPECT_EQ(stored_days(), 3);

    // The clock has not moved, so zero of the 3 days have passed: the stored version keeps the
    // screen away and the request count stays at 1.
    restart();
    EXPECT_FALSE(start_and_settle());
    EXPECT_EQ(document_requests(), 1) << "checked again before the interval";
}

TEST_F(AgreeManagerTest, ThePeriodicCheckIsDueAfterExactlyTheIntervalInWholeDays)
{
    m_Server.answer(VERSION_PATH, 200, R"({"version": 20230301, "chkday": 3})");
    struct Case {
        const char* name;
        std::int64_t elapsed;
        bool bChecked;
    };
    // The stored check time is NOW - elapsed. One second short of 3 days is 2 whole days, so no
    // check is made; the clock set back gives a check time one day in the future, which is left as
    // it is.
    const Case cases[] = {
        {"one second short of 3 days", 3 * DAY - 1, false},
        {"exactly 3 days", 3 * DAY, true},
        {"3 days and a bit", 3 * DAY + 3600, true},
        {"a clock set back", -DAY, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        store_agreement(20230301, 3, NOW - c.elapsed);
        restart();
        const int requestsBefore = document_requests();
        EXPECT_FALSE(start_and_settle()) << "a periodic check never shows the screen at once";
        EXPECT_EQ(document_requests() - requestsBefore, c.bChecked ? 1 : 0);
        EXPECT_EQ(stored_time(), std::to_string(c.bChecked ? NOW : NOW - c.elapsed));
        EXPECT_EQ(stored_version(), 20230301);
    }
}

TEST_F(AgreeManagerTest, ANewVersionMakesTheScreenDueAtTheNextStart)
{
    // Exactly 7 days have passed with an interval of 7, so the check is due. It finds 20240101
    // instead of 20220101 and stores version 0, which makes the next start show the screen.
    store_agreement(20220101, 7, NOW - 7 * DAY);
    m_Server.answer(VERSION_PATH, 200, R"({"version": 20240101, "chkday": 7})");
    EXPECT_FALSE(start_and_settle());
    EXPECT_EQ(stored_version(), 0);

    restart();
    EXPECT_TRUE(start_and_settle());
    // The document has been fetched again by this start, so OK replaces the 0 with 20240101.
    AgreeManager::getInstance()->cdn_data_save();
    EXPECT_EQ(stored_version(), 20240101);
}

TEST_F(AgreeManagerTest, TheSameVersionWithANewIntervalStoresOnlyTheInterval)
{
    store_agreement(20220101, 7, NOW - 8 * DAY);
    // The body holds both kinds of comment, so the test also requires the parser to accept them.
    m_Server.answer(VERSION_PATH, 200, "// published weekly\n{\"version\": 20220101, /* new */ \"chkday\": 2}");
    EXPECT_FALSE(start_and_settle());
    EXPECT_EQ(stored_version(), 20220101);
    EXPECT_EQ(stored_days(), 2);
    EXPECT_EQ(stored_time(), std::to_string(NOW));
}

// Stored as they are, such documents would read as nothing agreed at every
// start: they count as no document, and OK stores the defaults.
TEST_F(AgreeManagerTest, ADocumentWithoutAVersionOrWithNoDaysBetweenChecksCountsAsNone)
{
    struct Case {
        const char* name;
        const char* body;
    };
    const Case cases[] = {
        {"no version", R"({"other": "ignored", "chkday": "3"})"},
        {"a version that is no integer", R"({"version": "20240101", "chkday": 3})"},
        {"no days between checks", R"({"version": 20240101, "chkday": 0})"},
        {"negative days", R"({"version": 20240101, "chkday": -2})"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        engine::remove_file(settings_file());
        restart();
        m_Server.answer(VERSION_PATH, 200, c.body);
        EXPECT_TRUE(start_and_settle());
        AgreeManager::getInstance()->cdn_data_save();
        // Written as numbers rather than through the manager's constants, so a change to the
        // defaults fails here.
        EXPECT_EQ(stored_version(), 20220101);
        EXPECT_EQ(stored_days(), 7);
        restart();
        EXPECT_FALSE(start_and_settle()) << "agreed once, the screen stays away";
    }
}

TEST_F(AgreeManagerTest, AFailedCheckChangesNothingAndOkStoresTheDefaults)
{
    engine_test::LocalHttpsServer rogue(engine_test::LocalHttpsServer::Certificate::Rogue);
    // The body is a valid document on purpose: if the certificate were accepted, OK would store
    // 20990101 and 1 instead of the defaults.
    rogue.answer(VERSION_PATH, 200, R"({"version": 20990101, "chkday": 1})");
    struct Case {
        const char* name;
        int status;
        const char* body;
        bool bRogueHost;
    };
    const Case cases[] = {
        {"not found", 404, R"({"version": 20990101})", false},
        {"server error", 500, "", false},
        {"not JSON", 200, "<html>maintenance</html>", false},
        {"a JSON array", 200, "[20990101, 1]", false},
        {"an untrusted certificate", 200, "", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        engine::remove_file(settings_file());
        restart();
        // The first host serves the version document. It is set anew in every case, since the last
        // one points it at the other server.
        setRemoteHosts({c.bRogueHost ? rogue.host() : m_Server.host(), consent_test::POLICY_HOST,
                        consent_test::GDPR_HOST});
        m_Server.answer(VERSION_PATH, c.status, c.body);
        EXPECT_TRUE(start_and_settle());
        // Unlike a successful check, a failed one does not even store its time; that is written by
        // OK below.
        EXPECT_FALSE(settings_written());
        EXPECT_EQ(AgreeManager::getInstance()->json_state(), AgreeManager::JSON_NONE);

        AgreeManager::getInstance()->cdn_data_save();
        EXPECT_EQ(stored_version(), AgreeManager::DEFAULT_POLICY_VER);
        EXPECT_EQ(stored_days(), AgreeManager::DEFAULT_CHKDAY);
        EXPECT_EQ(stored_time(), std::to_string(NOW));
    }
}

TEST_F(AgreeManagerTest, ADocumentArrivingAfterOkOnlyRefreshesTheCheckTime)
{
    m_Server.answer(VERSION_PATH, 200, R"({"version": 20990101, "chkday": 1})");
    // Called directly instead of through start_and_settle(), so the answer is still pending when
    // OK is pressed and the defaults are stored.
    ASSERT_TRUE(AgreeManager::getInstance()->is_AgreeSceneView());
    AgreeManager::getInstance()->cdn_data_save();
    m_nNow = NOW + 5;
    engine_test::settle_http();

    EXPECT_EQ(AgreeManager::getInstance()->json_state(), AgreeManager::JSON_DEFAULTS_STORED);
    EXPECT_EQ(stored_version(), AgreeManager::DEFAULT_POLICY_VER);
    EXPECT_EQ(stored_days(), AgreeManager::DEFAULT_CHKDAY);
    EXPECT_EQ(stored_time(), std::to_string(NOW));
}

TEST_F(AgreeManagerTest, AnAnswerToAClosedManagerIsDropped)
{
    m_Server.answer(VERSION_PATH, 200, R"({"version": 20990101, "chkday": 1})");
    ASSERT_TRUE(AgreeManager::getInstance()->is_AgreeSceneView());
    AgreeManager::closeInstance();
    engine_test::settle_http();
    // The request did reach the server, so the untouched settings come from dropping the answer,
    // not from never asking.
    EXPECT_EQ(document_requests(), 1);
    EXPECT_FALSE(settings_written());
}

TEST_F(AgreeManagerTest, PolicyLinksNameTheGameLanguageAndSystem)
{
    m_Server.answer(VERSION_PATH, 200, "{}");
    start_and_settle();
    AgreeManager::getInstance()->click_service_policy();
    AgreeManager::getInstance()->click_personal_policy();
    EXPECT_EQ(opened_urls("agm_openUrl"),
              (std::vector<std::string>{
                  "https://policy.example/terms?game=com.quenlab.tidemark&lang=ko&os=aos",
                  "https://policy.example/personal?game=com.quenlab.tidemark&lang=ko&os=aos"}));

    // No host set: the link still goes to the host, which tells the player
    // it has nowhere to go.
    setRemoteHosts({});
    AgreeManager::getInstance()->click_service_policy();
    EXPECT_EQ(opened_urls("agm_openUrl").back(), "https:///terms?game=com.quenlab.tidemark&lang=ko&os=aos");
}

}  // namespace
