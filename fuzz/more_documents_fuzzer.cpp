// The cross-promotion documents from the CDN: the directory, the category it
// names with its image names, and whatever bytes come back for each image,
// answered in the order asked, up to the menu asking for the icons.
#include "bridge/remote_hosts.h"
#include "fuzz_support.h"
#include "engine/services/files.h"
#include "more/more_manager.h"

namespace {

constexpr std::size_t kMaxDocumentBytes = 4096;
constexpr int kMaxAnswers = 40;
constexpr long kStatuses[] = {200, 200, 200, 404, 500};

// A small image that loads, for the answers that should be one.
const std::string& real_image()
{
    static const std::string image = [] {
        const std::optional<std::string> bytes =
            engine::read_file(std::string(TIDEMARK_SOURCE_ASSETS) + "/popup/close.webp");
        return bytes.value_or(std::string());
    }();
    return image;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    fuzzing::start_case();
    fuzzing::offscreen_director();
    setRemoteHosts({"cdn.test", "policy.test", "gdpr.test"});
    fuzzing::ScriptedHttp& http = fuzzing::scripted_http();
    FuzzedDataProvider input(data, size);

    MoreManager* pMore = MoreManager::getInstance();
    pMore->connect_cdn(input.ConsumeIntegral<std::int8_t>(), input.ConsumeIntegral<std::int8_t>(),
                       input.ConsumeIntegral<std::int8_t>(), "com.quenlab.tidemark", input.ConsumeBool() ? "KR" : "US",
                       "", input.ConsumeBool());
    for (int i = 0; i < kMaxAnswers && http.pending_requests() > 0 && input.remaining_bytes() > 0; ++i) {
        const long status = input.PickValueInArray(kStatuses);
        http.answer_next(status, input.ConsumeBool() ? real_image() : input.ConsumeRandomLengthString(kMaxDocumentBytes));
    }
    http.fail_all();
    pMore->isMoreViewOk();
    std::array<_IconInfo, MoreManager::ICON_COUNT> icons;
    _MoreEtcImgInfo decorations;
    pMore->getIconlist(icons, decorations);
    MoreManager::closeInstance();
    engine::set_http(nullptr);
    return 0;
}
