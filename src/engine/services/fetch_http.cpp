// HTTP in a browser: emscripten's fetch on the main thread, which the
// browser serves without blocking it.
#include "engine/services/fetch_http.h"

#include <emscripten/fetch.h>

#include <cstdint>
#include <cstring>

#include "engine/services/http_deliveries.h"

namespace engine {
namespace {

constexpr long kStatusOk = 200;

// What one request carries until its answer: the client's deliveries stay
// alive with it, so an answer after the client has gone is dropped.
struct Request {
    std::shared_ptr<HttpDeliveries> deliveries;
    HttpCallback done;
    std::string url;
    std::size_t nMaxBodyBytes = 0;
    // Cut short for its size: the fetch is being closed, which reports it
    // as failed on the spot.
    bool bAbandoned = false;
};

void finish(emscripten_fetch_t* fetch, bool bTransferred)
{
    auto* request = static_cast<Request*>(fetch->userData);
    const bool bFits = fetch->numBytes <= request->nMaxBodyBytes;
    HttpResponse response = unanswered(request->url);
    if (!request->bAbandoned) {
        response.status = fetch->status;
        if (bTransferred && bFits)
            response.body.assign(fetch->data, static_cast<std::size_t>(fetch->numBytes));
        response.succeeded = bTransferred && bFits && response.status == kStatusOk;
    }
    const bool bClosing = request->bAbandoned;
    HttpDeliveries::deliver(request->deliveries, std::move(request->done), std::move(response));
    delete request;
    if (!bClosing)
        emscripten_fetch_close(fetch);
}

void succeeded(emscripten_fetch_t* fetch) { finish(fetch, true); }
void failed(emscripten_fetch_t* fetch) { finish(fetch, false); }

// A body over the limit is given up as soon as it is announced or has grown
// past it, before the browser holds all of it.
void progressed(emscripten_fetch_t* fetch)
{
    auto* request = static_cast<Request*>(fetch->userData);
    const std::uint64_t limit = request->nMaxBodyBytes;
    if (fetch->totalBytes <= limit && fetch->dataOffset + fetch->numBytes <= limit)
        return;
    request->bAbandoned = true;
    emscripten_fetch_close(fetch);
}

class FetchHttp final : public Http {
public:
    explicit FetchHttp(HttpOptions options)
        : m_Options(std::move(options)), m_pDeliveries(std::make_shared<HttpDeliveries>())
    {
    }
    ~FetchHttp() override { m_pDeliveries->abandon(); }
    FetchHttp(const FetchHttp&) = delete;
    FetchHttp& operator=(const FetchHttp&) = delete;

    void get(const std::string& url, HttpCallback done) override
    {
        m_pDeliveries->begin();
        if (!is_fetchable_url(url)) {
            HttpDeliveries::deliver(m_pDeliveries, std::move(done), unanswered(url));
            return;
        }
        emscripten_fetch_attr_t attributes;
        emscripten_fetch_attr_init(&attributes);
        std::strcpy(attributes.requestMethod, "GET");
        attributes.attributes = EMSCRIPTEN_FETCH_LOAD_TO_MEMORY;
        const auto total = m_Options.timeouts.connect + m_Options.timeouts.read;
        attributes.timeoutMSecs = static_cast<unsigned long>(total.count());
        attributes.onsuccess = succeeded;
        attributes.onerror = failed;
        attributes.onprogress = progressed;
        attributes.userData = new Request{m_pDeliveries, std::move(done), url, m_Options.nMaxBodyBytes};
        emscripten_fetch(&attributes, url.c_str());
    }

    int pending_requests() const override { return m_pDeliveries->pending(); }

private:
    HttpOptions m_Options;
    std::shared_ptr<HttpDeliveries> m_pDeliveries;
};

}  // namespace

std::unique_ptr<Http> make_fetch_http(HttpOptions options)
{
    return std::make_unique<FetchHttp>(std::move(options));
}

}  // namespace engine
