/*
 * Checks GdprManager against a scripted device country and a real settings file. The tests run
 * checkGdprOn, answer it with setAgree or setDisAgree, then call restart, which drops the manager
 * and reads the settings again, so a later check sees only what was saved. A manager pointer must
 * therefore be fetched again after each restart.
 */
#include "consent_fixture.h"

namespace {

using consent_test::ConsentTest;

using GdprManagerTest = ConsentTest;

TEST_F(GdprManagerTest, TheDeviceCountryDecidesOnAFreshInstall)
{
    struct Case {
        const char* country;
        bool bConsentScreen;
    };
    const Case cases[] = {
        {"DE", true}, {"de", true}, {"Fr", true}, {"GB", true}, {"NO", true}, {"LI", true},
        // Only the first two letters are compared.
        {"DEU", true}, {"de_AT", true},
        {"US", false}, {"KR", false}, {"CH", false}, {"D", false},
        // No country at all is outside the regime.
        {"", false}, {"null", false}, {"NULL", false}, {"Null", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.country);
        // Removed before restart, which builds the settings from this file; otherwise one
        // country's stored decision would carry over to the next case.
        engine::remove_file(settings_file());
        restart();
        set_device(c.country, "en_US");
        GdprManager* pManager = GdprManager::getInstance();
        EXPECT_EQ(pManager->checkGdprOn(), c.bConsentScreen);
        EXPECT_EQ(pManager->is_need_consent(), c.bConsentScreen);
        EXPECT_EQ(pManager->is_gdpr_on(), c.bConsentScreen);
        const engine::Settings stored = stored_settings();
        // The fallback "?" matches no case, so even the empty country has to be stored for this to
        // pass.
        EXPECT_EQ(stored.get_string(GdprManager::COUNTRY_KEY, "?"), c.country);
        // Outside the regime it is switched off for good; inside it stays to be decided.
        EXPECT_EQ(stored.get_bool(GdprManager::CHECK_ON_KEY, true), c.bConsentScreen);
        EXPECT_FALSE(stored.get_bool(GdprManager::AGREE_KEY, false));
    }
}

TEST_F(GdprManagerTest, AgreeingEndsTheQuestionAndKeepsTheOptionsButton)
{
    ASSERT_TRUE(GdprManager::getInstance()->checkGdprOn());
    GdprManager::getInstance()->setAgree();

    restart();
    GdprManager* pManager = GdprManager::getInstance();
    EXPECT_FALSE(pManager->checkGdprOn());
    EXPECT_FALSE(pManager->is_need_consent());
    EXPECT_TRUE(pManager->is_gdpr_on());
    // Each fallback is the opposite of the expected value, so both keys must be on disk for these
    // two checks to pass.
    EXPECT_TRUE(stored_settings().get_bool(GdprManager::AGREE_KEY, false));
    EXPECT_FALSE(stored_settings().get_bool(GdprManager::CHECK_ON_KEY, true));
}

TEST_F(GdprManagerTest, AWithdrawalBringsTheConsentScreenBackAtTheNextStart)
{
    GdprManager::getInstance()->checkGdprOn();
    GdprManager::getInstance()->setAgree();
    restart();
    GdprManager::getInstance()->checkGdprOn();
    GdprManager::getInstance()->setDisAgree();
    // The withdrawal counts at once in the running session, before any restart.
    EXPECT_FALSE(GdprManager::getInstance()->is_gdpr_on());

    restart();
    EXPECT_TRUE(GdprManager::getInstance()->checkGdprOn());
    EXPECT_TRUE(GdprManager::getInstance()->is_need_consent());
}

TEST_F(GdprManagerTest, OnceSwitchedOffALaterListedCountryChangesNothing)
{
    set_device("US", "en_US");
    EXPECT_FALSE(GdprManager::getInstance()->checkGdprOn());

    restart();
    // restart keeps the current host, so the new country is set here, before getInstance makes the
    // manager again.
    set_device("DE", "en_US");
    GdprManager* pManager = GdprManager::getInstance();
    EXPECT_FALSE(pManager->checkGdprOn());
    EXPECT_FALSE(pManager->is_gdpr_on());
    // The country is still read and recognised as listed; the switch-off stored under "US" is what
    // keeps the check false.
    EXPECT_EQ(pManager->getCountry(), "DE");
    EXPECT_TRUE(pManager->isEuCountry());
}

TEST_F(GdprManagerTest, AHostWithoutTheCountryMethodIsOutsideTheRegime)
{
    // This host provides no methods and takes the place of the fixture's own, so m_pHost must not
    // be used after this line.
    engine::set_host_bridge(std::make_unique<engine::RecordingHostBridge>());
    EXPECT_FALSE(GdprManager::getInstance()->checkGdprOn());
    EXPECT_FALSE(stored_settings().get_bool(GdprManager::CHECK_ON_KEY, true));
}

TEST_F(GdprManagerTest, TheDetailPageIsThePlainHttpPageOnItsPort)
{
    GdprManager::getInstance()->goDetailView();
    EXPECT_EQ(opened_urls("gdpr_openUrl"),
              (std::vector<std::string>{"http://gdpr.example:33364/GdprServer/aosdesc.html"}));

    // No host set: the link still goes to the host, which tells the player
    // it has nowhere to go.
    setRemoteHosts({});
    GdprManager::getInstance()->goDetailView();
    // Both openings land in the same recorder, so the last entry is the second one.
    EXPECT_EQ(opened_urls("gdpr_openUrl").back(), "http://:33364/GdprServer/aosdesc.html");
}

}  // namespace
