#pragma once

#include <chrono>
#include <cstddef>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

// HTTP GET with the answer delivered later on the main thread (through
// post_to_main_thread), exactly once per request, and logged as
// "http GET URL STATUS", with " via FINAL-URL" after a redirect and
// " failed: REASON" when the transfer did not complete.
namespace engine {

class HttpDeliveries;

struct HttpResponse {
    std::string url;           // as requested
    bool succeeded = false;    // the transfer completed with status 200
    long status = 0;           // the server's status code; 0 when none came
    std::string body;          // raw bytes of the body, also for non-200 answers; empty when the transfer failed
    std::string finalUrl;      // where the last answer came from, after redirects; empty when none came
    std::string failure;       // why the transfer did not complete (time-out, body too large, ...); empty when it did
};

using HttpCallback = std::function<void(const HttpResponse&)>;

class Http {
public:
    virtual ~Http() = default;

    // Sends a GET for `url`; `done` runs later on the main thread. Only
    // http:// and https:// URLs are fetched: any other fails without a
    // request, delivered the same way.
    virtual void get(const std::string& url, HttpCallback done) = 0;
    // Requests whose callback has not run yet.
    virtual int pending_requests() const = 0;
};

// True when `url` has the http:// or https:// scheme (any letter case) and a
// host after it.
bool is_fetchable_url(const std::string& url);

struct HttpTimeouts {
    std::chrono::milliseconds connect{10'000};
    // The longest wait for the next bytes once connected.
    std::chrono::seconds read{30};
    // The longest a whole request may take, however its bytes trickle in.
    std::chrono::seconds total{60};
};

struct HttpOptions {
    HttpTimeouts timeouts;
    // A PEM file of the certificate authorities trusted for https instead of
    // the system's (a test or private CA); empty: the system's. Verification
    // itself is never switched off.
    std::string strCaFile;
    // A body larger than this is abandoned: the request fails with no body.
    std::size_t nMaxBodyBytes = kDefaultMaxBodyBytes;

    static constexpr std::size_t kDefaultMaxBodyBytes = 4 * 1024 * 1024;
};

// libcurl on one worker thread, several requests at once, so answers come in
// any order. Certificates and host names are verified for https, and a
// redirect never leads from https to plain http. Destroying it abandons the
// requests in flight: their callbacks never run.
std::unique_ptr<Http> make_curl_http(HttpOptions options);
std::unique_ptr<Http> make_curl_http(HttpTimeouts timeouts = {});

// Serves canned answers, for tests. An URL with no answer fails as an
// unreachable host does. Like the real one, it answers on the main thread
// and drops the answers still queued when it is destroyed.
class FakeHttp final : public Http {
public:
    FakeHttp();
    ~FakeHttp() override;

    // Answers GETs of `url` with `status` and `body` (succeeded only for 200).
    void serve(const std::string& url, long status, std::string body);

    void get(const std::string& url, HttpCallback done) override;
    int pending_requests() const override;

    // Every URL asked for, in order.
    const std::vector<std::string>& requests() const { return m_vRequests; }

private:
    std::map<std::string, HttpResponse> m_Answers;
    std::vector<std::string> m_vRequests;
    std::shared_ptr<HttpDeliveries> m_pDeliveries;
};

// The process-wide HTTP. Until one is installed it is a FakeHttp serving
// nothing, so every request fails.
Http& http();
// Installs `client` as the process-wide HTTP and returns the previous one.
std::unique_ptr<Http> set_http(std::unique_ptr<Http> client);

}  // namespace engine
