#pragma once

#include <string>

#include "bridge/host_calls.h"

// Whether this player falls under the GDPR regime (a device country of the
// European Economic Area, the United Kingdom, Iceland, Liechtenstein or
// Norway) and whether consent is still missing. The answer lives in the
// engine's settings under "GDPR_COUNTRY", "GDPR_AGREE" and "GDPR_CHECK_ON";
// every write is flushed. Main thread only.
class GdprManager {
public:
    static constexpr const char* HOST_CLASS = HOST_GDPR_CLASS;
    static constexpr const char* COUNTRY_KEY = "GDPR_COUNTRY";
    static constexpr const char* AGREE_KEY = "GDPR_AGREE";
    static constexpr const char* CHECK_ON_KEY = "GDPR_CHECK_ON";
    static constexpr int DETAIL_PORT = 33364;
    static constexpr const char* DETAIL_PATH = "/GdprServer/aosdesc.html";

    // Made on first use, which asks the host for the device's country.
    static GdprManager* getInstance();
    // Forgets the manager; the next getInstance asks the host again.
    static void purgeGdprManager();

    // The start-up decision: true when the consent screen must be shown.
    // Outside the regime (or with no country) it switches the regime off for
    // good.
    bool checkGdprOn();
    void setAgree();
    void setDisAgree();
    void setNoEu();

    // The stored country's first two letters are a listed code (any case).
    bool isEuCountry() const;
    std::string getCountry() const;
    void setCountry(const std::string& code);
    bool getGdprAgree() const;
    void setGdprAgree(bool bAgree);
    bool getGdprCheckOn() const;
    void setGdprCheckOn(bool bCheckOn);

    // Asks the host to open the GDPR information page (nothing without a host).
    void goDetailView() const;

    // The regime applies, consent pending on this run or given earlier: the
    // options offer the GDPR button.
    bool is_gdpr_on() const { return m_bGdprOn; }
    // The consent screen is due on this run.
    bool is_need_consent() const { return m_bNeedConsent; }

private:
    GdprManager() = default;
    void init();
    // Stores both flags and m_bGdprOn in one flushed write.
    void store_flags(bool bAgree, bool bCheckOn);

    bool m_bEuCountry = false;
    bool m_bNoCountry = false;
    bool m_bGdprOn = false;
    bool m_bNeedConsent = false;
};
