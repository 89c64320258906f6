// The policy version document from the CDN, on a first run and on the run
// after, with whatever the first one stored.
#include "bridge/remote_hosts.h"
#include "consent/agree_manager.h"
#include "fuzz_support.h"

namespace {

constexpr std::size_t kMaxDocumentBytes = 2048;
constexpr long kStatuses[] = {200, 200, 404};
constexpr int kRuns = 2;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    fuzzing::start_case();
    setRemoteHosts({"cdn.test", "policy.test", "gdpr.test"});
    fuzzing::ScriptedHttp& http = fuzzing::scripted_http();
    FuzzedDataProvider input(data, size);
    AgreeManager::set_clock([&input] { return input.ConsumeIntegral<std::int64_t>(); });
    for (int run = 0; run < kRuns; ++run) {
        AgreeManager* pAgree = AgreeManager::getInstance();
        pAgree->is_AgreeSceneView();
        while (http.pending_requests() > 0)
            http.answer_next(input.PickValueInArray(kStatuses), input.ConsumeRandomLengthString(kMaxDocumentBytes));
        if (input.ConsumeBool())
            pAgree->cdn_data_save();
        AgreeManager::closeInstance();
    }
    AgreeManager::set_clock(nullptr);
    engine::set_http(nullptr);
    return 0;
}
