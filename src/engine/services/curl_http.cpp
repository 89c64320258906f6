// libcurl's multi interface on one worker thread of its own: every request
// in flight advances together, each with its own total time-out, so a host
// that trickles its answer delays nobody else's. The worker's lock guards
// only the queue of requests not yet started.

#include <curl/curl.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <list>
#include <mutex>
#include <string_view>
#include <thread>
#include <utility>

#include "engine/services/http.h"
#include "engine/services/http_deliveries.h"

namespace engine {
namespace {

constexpr long kStatusOk = 200;
constexpr long kMaxRedirects = 5;
constexpr long kLowSpeedBytesPerSecond = 1;  // slower than this for the read time-out counts as stalled
// Requests beyond this many wait for one to end: a bound on sockets and
// buffers, never a wait longer than one request's total time-out.
constexpr std::size_t kMaxTransfersAtOnce = 8;
constexpr int kIdlePollMilliseconds = 1000;  // curl_multi_wakeup cuts it short
constexpr const char* kAllowedProtocols = "http,https";
// A request that started on https never follows a redirect to plain http.
constexpr const char* kSecureProtocols = "https";
constexpr std::string_view kSecureScheme = "https://";
constexpr const char* kUserAgent = "Tidemark/1.0";

bool is_secure_url(std::string_view url)
{
    return url.size() >= kSecureScheme.size() &&
           std::equal(kSecureScheme.begin(), kSecureScheme.end(), url.begin(),
                      [](char a, char b) { return a == std::tolower(static_cast<unsigned char>(b)); });
}

bool is_redirect_status(long status)
{
    return status >= 300 && status < 400;
}

// libcurl names the address it refused to go on to as the effective one.
bool is_refused_redirect(CURLcode result, const HttpResponse& response)
{
    return result == CURLE_UNSUPPORTED_PROTOCOL && is_redirect_status(response.status);
}

// One request from the queue to its answer.
struct Transfer {
    HttpCallback done;
    HttpResponse response;
    std::size_t nMaxBytes = 0;
    bool bBodyTooLarge = false;
    CURL* easy = nullptr;
};

// Appends received bytes to the body; refusing more than the limit makes
// libcurl fail the transfer rather than grow without bound.
std::size_t append_body(char* data, std::size_t size, std::size_t count, void* target)
{
    auto* transfer = static_cast<Transfer*>(target);
    const std::size_t bytes = size * count;
    if (transfer->response.body.size() + bytes > transfer->nMaxBytes) {
        transfer->bBodyTooLarge = true;
        return 0;
    }
    transfer->response.body.append(data, bytes);
    return bytes;
}

void initialise_curl_once()
{
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

// Why a transfer did not complete, in words for the log.
std::string failure_of(CURLcode result, const Transfer& transfer, const HttpTimeouts& timeouts)
{
    if (transfer.bBodyTooLarge || result == CURLE_FILESIZE_EXCEEDED)
        return "body over " + std::to_string(transfer.nMaxBytes) + " bytes";
    if (is_refused_redirect(result, transfer.response))
        return "redirect to " + transfer.response.finalUrl + " refused: it leaves https";
    if (result == CURLE_OPERATION_TIMEDOUT)
        return "timed out (" + std::to_string(timeouts.total.count()) + " s in all)";
    return curl_easy_strerror(result);
}

class CurlHttp final : public Http {
public:
    explicit CurlHttp(HttpOptions options)
        : m_Options(std::move(options)), m_pDeliveries(std::make_shared<HttpDeliveries>())
    {
        initialise_curl_once();
        m_pMulti = curl_multi_init();
        m_Worker = std::thread([this] { serve_requests(); });
    }

    ~CurlHttp() override
    {
        m_pDeliveries->abandon();
        {
            const std::lock_guard lock(m_Mutex);
            m_bStopping = true;
        }
        m_Wakeup.notify_all();
        curl_multi_wakeup(m_pMulti);
        m_Worker.join();
        curl_multi_cleanup(m_pMulti);
    }

    CurlHttp(const CurlHttp&) = delete;
    CurlHttp& operator=(const CurlHttp&) = delete;

    void get(const std::string& url, HttpCallback done) override
    {
        m_pDeliveries->begin();
        if (!is_fetchable_url(url)) {
            HttpDeliveries::deliver(m_pDeliveries, std::move(done), unanswered(url));
            return;
        }
        {
            const std::lock_guard lock(m_Mutex);
            m_Queue.push_back(Request{url, std::move(done)});
        }
        m_Wakeup.notify_one();
        curl_multi_wakeup(m_pMulti);
    }

    int pending_requests() const override { return m_pDeliveries->pending(); }

private:
    struct Request {
        std::string url;
        HttpCallback done;
    };

    void serve_requests()
    {
        while (start_waiting_requests()) {
            int running = 0;
            curl_multi_perform(m_pMulti, &running);
            finish_completed_transfers();
            if (!m_Active.empty())
                curl_multi_poll(m_pMulti, nullptr, 0, kIdlePollMilliseconds, nullptr);
        }
        for (Transfer& transfer : m_Active) {
            curl_multi_remove_handle(m_pMulti, transfer.easy);
            curl_easy_cleanup(transfer.easy);
        }
        m_Active.clear();
    }

    // Moves queued requests into the multi handle while there is room; with
    // nothing in flight, sleeps until a request comes. False when stopping.
    bool start_waiting_requests()
    {
        std::unique_lock lock(m_Mutex);
        if (m_Active.empty())
            m_Wakeup.wait(lock, [this] { return m_bStopping || !m_Queue.empty(); });
        if (m_bStopping)
            return false;
        while (!m_Queue.empty() && m_Active.size() < kMaxTransfersAtOnce) {
            Request request = std::move(m_Queue.front());
            m_Queue.pop_front();
            start(std::move(request));
        }
        return true;
    }

    void start(Request request)
    {
        Transfer& transfer = m_Active.emplace_back();
        transfer.done = std::move(request.done);
        transfer.response = unanswered(request.url);
        transfer.nMaxBytes = m_Options.nMaxBodyBytes;
        transfer.easy = curl_easy_init();
        if (!transfer.easy) {
            finish(std::prev(m_Active.end()), CURLE_FAILED_INIT);
            return;
        }
        configure(transfer);
        curl_multi_add_handle(m_pMulti, transfer.easy);
    }

    void finish_completed_transfers()
    {
        int left = 0;
        while (CURLMsg* message = curl_multi_info_read(m_pMulti, &left)) {
            if (message->msg != CURLMSG_DONE)
                continue;
            const auto found = std::ranges::find(m_Active, message->easy_handle, &Transfer::easy);
            const CURLcode result = message->data.result;
            curl_multi_remove_handle(m_pMulti, message->easy_handle);
            if (found != m_Active.end())
                finish(found, result);
        }
    }

    void finish(std::list<Transfer>::iterator transfer, CURLcode result)
    {
        HttpResponse& response = transfer->response;
        if (CURL* easy = transfer->easy) {
            curl_easy_getinfo(easy, CURLINFO_RESPONSE_CODE, &response.status);
            const char* finalUrl = nullptr;
            if (curl_easy_getinfo(easy, CURLINFO_EFFECTIVE_URL, &finalUrl) == CURLE_OK && finalUrl)
                response.finalUrl = finalUrl;
            curl_easy_cleanup(easy);
        }
        // A transfer cut short (too big, stalled, refused) keeps no part of its body.
        if (result != CURLE_OK) {
            response.body.clear();
            response.failure = failure_of(result, *transfer, m_Options.timeouts);
        }
        // Nothing came from an address that was refused.
        if (is_refused_redirect(result, response))
            response.finalUrl.clear();
        // libcurl reports a 404 as a finished transfer: only 200 is success.
        response.succeeded = result == CURLE_OK && response.status == kStatusOk;
        HttpDeliveries::deliver(m_pDeliveries, std::move(transfer->done), std::move(response));
        m_Active.erase(transfer);
    }

    void configure(Transfer& transfer)
    {
        CURL* easy = transfer.easy;
        const std::string& url = transfer.response.url;
        const HttpTimeouts& timeouts = m_Options.timeouts;
        curl_easy_setopt(easy, CURLOPT_URL, url.c_str());
        curl_easy_setopt(easy, CURLOPT_HTTPGET, 1L);
        curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
        curl_easy_setopt(easy, CURLOPT_PROTOCOLS_STR, kAllowedProtocols);
        curl_easy_setopt(easy, CURLOPT_REDIR_PROTOCOLS_STR, is_secure_url(url) ? kSecureProtocols : kAllowedProtocols);
        curl_easy_setopt(easy, CURLOPT_FOLLOWLOCATION, 1L);
        curl_easy_setopt(easy, CURLOPT_MAXREDIRS, kMaxRedirects);
        curl_easy_setopt(easy, CURLOPT_SSL_VERIFYPEER, 1L);
        curl_easy_setopt(easy, CURLOPT_SSL_VERIFYHOST, 2L);
        if (!m_Options.strCaFile.empty())
            curl_easy_setopt(easy, CURLOPT_CAINFO, m_Options.strCaFile.c_str());
        // A declared length over the limit is refused before any byte is read.
        curl_easy_setopt(easy, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(transfer.nMaxBytes));
        curl_easy_setopt(easy, CURLOPT_USERAGENT, kUserAgent);
        curl_easy_setopt(easy, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(timeouts.connect.count()));
        curl_easy_setopt(easy, CURLOPT_LOW_SPEED_LIMIT, kLowSpeedBytesPerSecond);
        curl_easy_setopt(easy, CURLOPT_LOW_SPEED_TIME, static_cast<long>(timeouts.read.count()));
        // Whatever the host does, the request ends by then.
        curl_easy_setopt(easy, CURLOPT_TIMEOUT_MS,
                         static_cast<long>(std::chrono::duration_cast<std::chrono::milliseconds>(timeouts.total).count()));
        curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, append_body);
        curl_easy_setopt(easy, CURLOPT_WRITEDATA, &transfer);
    }

    const HttpOptions m_Options;
    const std::shared_ptr<HttpDeliveries> m_pDeliveries;
    CURLM* m_pMulti = nullptr;
    std::mutex m_Mutex;
    std::condition_variable m_Wakeup;
    std::deque<Request> m_Queue;
    bool m_bStopping = false;
    // Worker thread only. A list, so a transfer's address stays put for libcurl.
    std::list<Transfer> m_Active;
    std::thread m_Worker;
};

}  // namespace

std::unique_ptr<Http> make_curl_http(HttpOptions options)
{
    return std::make_unique<CurlHttp>(std::move(options));
}

std::unique_ptr<Http> make_curl_http(HttpTimeouts timeouts)
{
    HttpOptions options;
    options.timeouts = timeouts;
    return make_curl_http(std::move(options));
}

}  // namespace engine
