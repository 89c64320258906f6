/*
 * Decides from the device's country and two saved flags whether consent must be asked, and saves
 * the answer. On first use the country comes from the host, is saved and is matched against a
 * fixed list; checkGdprOn then combines that match with the saved check flag. The three answers go
 * through store_flags, which writes both flags and keeps m_bGdprOn in step. The need for consent
 * is not itself saved, so leaving without an answer means being asked again at the next start.
 */
#include "consent/gdpr_manager.h"

#include <algorithm>
#include <array>
#include <memory>
#include <string_view>

#include "bridge/host_calls.h"
#include "bridge/remote_document.h"
#include "bridge/remote_hosts.h"
#include "engine/services/settings.h"

namespace {

constexpr std::array<std::string_view, 31> GDPR_COUNTRIES{
    "AT", "BE", "BG", "CY", "CZ", "DE", "DK", "EE", "ES", "FI", "FR", "GB", "GR", "HR", "HU", "IE",
    "IT", "LT", "LU", "LV", "MT", "NL", "PL", "PT", "RO", "SE", "SI", "SK", "IS", "LI", "NO",
};
constexpr std::size_t COUNTRY_CODE_LENGTH = 2;
constexpr std::string_view NO_COUNTRY_WORD = "null";

std::unique_ptr<GdprManager>& instance()
{
    static std::unique_ptr<GdprManager> manager;
    return manager;
}

}  // namespace

GdprManager* GdprManager::getInstance()
{
    std::unique_ptr<GdprManager>& manager = instance();
    if (!manager) {
        // The constructor is private, out of reach of std::make_unique, hence the plain new.
        manager.reset(new GdprManager());
        manager->init();
    }
    return manager.get();
}

void GdprManager::purgeGdprManager()
{
    instance().reset();
}

void GdprManager::init()
{
    const std::string country = gdpr_getCountry();
    // Must come before isEuCountry, which reads the country back from the settings.
    setCountry(country);
    m_bGdprOn = getGdprAgree();
    m_bEuCountry = isEuCountry();
    m_bNoCountry = country.empty() || equalsIgnoringCase(country, NO_COUNTRY_WORD);
    m_bNeedConsent = false;
}

bool GdprManager::checkGdprOn()
{
    // Unset, the flag reads as true, so a first run gets past this; after setAgree or setNoEu it
    // is false and the country no longer matters.
    if (!getGdprCheckOn())
        return false;
    if (!m_bNoCountry && m_bEuCountry) {
        m_bGdprOn = true;
        m_bNeedConsent = true;
        return true;
    }
    setNoEu();
    return false;
}

void GdprManager::setAgree()
{
    store_flags(true, false);
}

void GdprManager::setDisAgree()
{
    // Leaving the check on makes the next start ask again in a listed country.
    store_flags(false, true);
}

void GdprManager::setNoEu()
{
    store_flags(false, false);
}

void GdprManager::store_flags(bool bAgree, bool bCheckOn)
{
    engine::Settings& settings = engine::settings();
    settings.set_bool(AGREE_KEY, bAgree);
    settings.set_bool(CHECK_ON_KEY, bCheckOn);
    settings.flush();
    m_bGdprOn = bAgree;
}

bool GdprManager::isEuCountry() const
{
    const std::string country = getCountry();
    if (country.size() < COUNTRY_CODE_LENGTH)
        return false;
    // Only the first two characters count: "DEU" is cut to "DE" and matches.
    const std::string_view code(country.data(), COUNTRY_CODE_LENGTH);
    return std::any_of(std::begin(GDPR_COUNTRIES), std::end(GDPR_COUNTRIES), [code](std::string_view listed) { return equalsIgnoringCase(code, listed); });
}

std::string GdprManager::getCountry() const
{
    return engine::settings().get_string(COUNTRY_KEY, "");
}

void GdprManager::setCountry(const std::string& code)
{
    engine::settings().set_string(COUNTRY_KEY, code);
    engine::settings().flush();
}

bool GdprManager::getGdprAgree() const
{
    return engine::settings().get_bool(AGREE_KEY, false);
}

void GdprManager::setGdprAgree(bool bAgree)
{
    // Unlike store_flags, this leaves m_bGdprOn as it was.
    engine::settings().set_bool(AGREE_KEY, bAgree);
    engine::settings().flush();
}

bool GdprManager::getGdprCheckOn() const
{
    return engine::settings().get_bool(CHECK_ON_KEY, true);
}

void GdprManager::setGdprCheckOn(bool bCheckOn)
{
    engine::settings().set_bool(CHECK_ON_KEY, bCheckOn);
    engine::settings().flush();
}

void GdprManager::goDetailView() const
{
    // Handed over even with no host set, as every link is: the host says
    // what it cannot open.
    const std::string& host = remoteHosts().strGdprHost;
    gdpr_openUrl("http://" + host + ":" + std::to_string(DETAIL_PORT) + DETAIL_PATH);
}
