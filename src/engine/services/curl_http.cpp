/*
 * Runs GET requests one at a time on a worker thread and passes their answers to HttpDeliveries,
 * which takes them to the main thread. get() counts a request and queues it under a mutex;
 * serve_requests() takes it off, and fetch() performs it on a fresh libcurl handle set up by
 * configure(). New work and the stop flag wake the worker through one condition variable. On
 * destruction the flag also makes a running transfer give up, and answers not yet delivered are
 * dropped.
 */
#include <curl/curl.h>

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <mutex>
#include <thread>
#include <utility>

#include "engine/services/http.h"
#include "engine/services/http_deliveries.h"

namespace engine {
namespace {

constexpr long kStatusOk = 200;
constexpr long kMaxRedirects = 5;
constexpr long kLowSpeedBytesPerSecond = 1;  // slower than this for the read time-out counts as stalled
constexpr const char* kAllowedProtocols = "http,https";
constexpr const char* kUserAgent = "Tidemark/1.0";
constexpr int kContinueTransfer = 0;
constexpr int kAbortTransfer = 1;

// Where a transfer's bytes go, with the most it may take.
struct BodySink {
    // A reference into the response that fetch() is building, so the sink must not outlive that
    // response.
    std::string& body;
    std::size_t nMaxBytes;
};

// Appends received bytes to the body; refusing more than the limit makes
// libcurl fail the transfer rather than grow without bound.
std::size_t append_body(char* data, std::size_t size, std::size_t count, void* target)
{
    auto* sink = static_cast<BodySink*>(target);
    const std::size_t bytes = size * count;
    // A body of exactly nMaxBytes still fits. With a limit of 100 and 90 bytes held, a piece of 10
    // is taken and one of 11 refused. This also catches bodies that declare no length.
    if (sink->body.size() + bytes > sink->nMaxBytes)
        return 0;
    sink->body.append(data, bytes);
    return bytes;
}

// libcurl calls this on the worker thread during a transfer; a non-zero result ends
// curl_easy_perform() with an error.
int abort_when_stopping(void* stopping, curl_off_t, curl_off_t, curl_off_t, curl_off_t)
{
    return static_cast<const std::atomic<bool>*>(stopping)->load() ? kAbortTransfer : kContinueTransfer;
}

void initialise_curl_once()
{
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

class CurlHttp final : public Http {
public:
    explicit CurlHttp(HttpOptions options)
        : m_Options(std::move(options)), m_pDeliveries(std::make_shared<HttpDeliveries>())
    {
        // libcurl's global state must be ready before the worker creates its first handle. The
        // thread starts in the body, once the members it uses are built.
        initialise_curl_once();
        m_Worker = std::thread([this] { serve_requests(); });
    }

    ~CurlHttp() override
    {
        {
            const std::lock_guard lock(m_Mutex);
            // Set under the mutex so that the worker cannot test the flag, miss the notification
            // and then sleep for good, which would hang the join.
            m_bStopping = true;
        }
        m_Wakeup.notify_all();
        // Comes before the join because the worker may still deliver the transfer it is cutting
        // short; that answer must find the deliveries abandoned.
        m_pDeliveries->abandon();
        m_Worker.join();
    }

    CurlHttp(const CurlHttp&) = delete;
    CurlHttp& operator=(const CurlHttp&) = delete;

    void get(const std::string& url, HttpCallback done) override
    {
        // Counted before queuing, so the worker cannot deliver an answer that was never counted.
        m_pDeliveries->begin();
        if (!is_fetchable_url(url)) {
            // A refused URL skips the worker but still arrives through the main thread, so done
            // does not run inside get().
            HttpDeliveries::deliver(m_pDeliveries, std::move(done), unanswered(url));
            return;
        }
        {
            const std::lock_guard lock(m_Mutex);
            m_Queue.push_back(Request{url, std::move(done)});
        }
        m_Wakeup.notify_one();
    }

    int pending_requests() const override { return m_pDeliveries->pending(); }

private:
    struct Request {
        std::string url;
        HttpCallback done;
    };

    void serve_requests()
    {
        for (;;) {
            std::unique_lock lock(m_Mutex);
            m_Wakeup.wait(lock, [this] { return m_bStopping || !m_Queue.empty(); });
            // Stopping wins over queued requests: what is left in the queue is not fetched.
            if (m_bStopping)
                return;
            Request request = std::move(m_Queue.front());
            m_Queue.pop_front();
            // The transfer runs unlocked, so get() does not wait for the network.
            lock.unlock();
            HttpDeliveries::deliver(m_pDeliveries, std::move(request.done), fetch(request.url));
        }
    }

    HttpResponse fetch(const std::string& url)
    {
        HttpResponse response = unanswered(url);
        CURL* easy = curl_easy_init();
        if (!easy)
            return response;
        BodySink sink{response.body, m_Options.nMaxBodyBytes};
        configure(easy, url, sink);
        const CURLcode result = curl_easy_perform(easy);
        // The status is kept even when the transfer fails: a 200 whose body is too big gives
        // status 200, no body and succeeded false.
        curl_easy_getinfo(easy, CURLINFO_RESPONSE_CODE, &response.status);
        curl_easy_cleanup(easy);
        // A transfer cut short (too big, stalled, refused) keeps no part of its body.
        if (result != CURLE_OK)
            response.body.clear();
        // libcurl reports a 404 as a finished transfer: only 200 is success.
        response.succeeded = result == CURLE_OK && response.status == kStatusOk;
        return response;
    }

    void configure(CURL* easy, const std::string& url, BodySink& sink)
    {
        const HttpTimeouts& timeouts = m_Options.timeouts;
        curl_easy_setopt(easy, CURLOPT_URL, url.c_str());
        curl_easy_setopt(easy, CURLOPT_HTTPGET, 1L);
        // Keeps libcurl from using signals for time-outs, which is unfit for a program with
        // several threads.
        curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
        curl_easy_setopt(easy, CURLOPT_PROTOCOLS_STR, kAllowedProtocols);
        // Redirects have their own protocol list, so a server cannot send the request on to
        // another scheme.
        curl_easy_setopt(easy, CURLOPT_REDIR_PROTOCOLS_STR, kAllowedProtocols);
        curl_easy_setopt(easy, CURLOPT_FOLLOWLOCATION, 1L);
        curl_easy_setopt(easy, CURLOPT_MAXREDIRS, kMaxRedirects);
        curl_easy_setopt(easy, CURLOPT_SSL_VERIFYPEER, 1L);
        // The value 2 demands that the certificate match the host name.
        curl_easy_setopt(easy, CURLOPT_SSL_VERIFYHOST, 2L);
        if (!m_Options.strCaFile.empty())
            curl_easy_setopt(easy, CURLOPT_CAINFO, m_Options.strCaFile.c_str());
        // A declared length over the limit is refused before any byte is read.
        curl_easy_setopt(easy, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(sink.nMaxBytes));
        curl_easy_setopt(easy, CURLOPT_USERAGENT, kUserAgent);
        // The units differ: this option takes milliseconds, while the low-speed time below takes
        // seconds. The casts matter because curl_easy_setopt is variadic and reads a long.
        curl_easy_setopt(easy, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(timeouts.connect.count()));
        curl_easy_setopt(easy, CURLOPT_LOW_SPEED_LIMIT, kLowSpeedBytesPerSecond);
        curl_easy_setopt(easy, CURLOPT_LOW_SPEED_TIME, static_cast<long>(timeouts.read.count()));
        curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, append_body);
        curl_easy_setopt(easy, CURLOPT_WRITEDATA, &sink);
        // Progress reporting must be on, or libcurl would not call abort_when_stopping.
        curl_easy_setopt(easy, CURLOPT_NOPROGRESS, 0L);
        curl_easy_setopt(easy, CURLOPT_XFERINFOFUNCTION, abort_when_stopping);
        curl_easy_setopt(easy, CURLOPT_XFERINFODATA, &m_bStopping);
    }

    const HttpOptions m_Options;
    const std::shared_ptr<HttpDeliveries> m_pDeliveries;
    std::mutex m_Mutex;
    std::condition_variable m_Wakeup;
    std::deque<Request> m_Queue;
    // Atomic because the progress callback reads it without the mutex.
    std::atomic<bool> m_bStopping = false;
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
