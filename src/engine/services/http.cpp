/*
 * Checks URLs, returns answers on the main thread and holds the process-wide client, a FakeHttp by
 * default. FakeHttp::get counts a request, picks its answer and passes both to
 * HttpDeliveries::deliver, which posts a task that uncounts, logs and calls back. That task shares
 * ownership of the HttpDeliveries, so it can run after the client is destroyed.
 */
#include "engine/services/http.h"

#include <algorithm>
#include <cctype>
#include <string_view>
#include <utility>

#include "engine/core/main_thread.h"
#include "engine/services/event_log.h"
#include "engine/services/http_deliveries.h"

namespace engine {
namespace {

constexpr long kStatusOk = 200;
constexpr std::string_view kFetchableSchemes[] = {"http://", "https://"};

bool starts_with_ignoring_case(std::string_view text, std::string_view prefix)
{
    return text.size() >= prefix.size() &&
           std::equal(prefix.begin(), prefix.end(), text.begin(), [](char a, char b) {
               // tolower is undefined for negative values, which a plain char may hold, hence the
               // casts.
               return std::tolower(static_cast<unsigned char>(a)) == std::tolower(static_cast<unsigned char>(b));
           });
}

std::unique_ptr<Http>& installed_http()
{
    static std::unique_ptr<Http> client = std::make_unique<FakeHttp>();
    return client;
}

// What the log says of an answer: where it came from in the end, and
// whether the body arrived, not only the status the server sent.
std::string log_line(const HttpResponse& response)
{
    std::string line = "http GET " + response.url + " " + std::to_string(response.status);
    if (!response.finalUrl.empty() && response.finalUrl != response.url)
        line += " via " + response.finalUrl;
    if (!response.failure.empty())
        line += " failed: " + response.failure;
    return line;
}

}  // namespace

bool is_fetchable_url(const std::string& url)
{
    return std::any_of(std::begin(kFetchableSchemes), std::end(kFetchableSchemes), [&url](std::string_view scheme) {
        return starts_with_ignoring_case(url, scheme) && url.size() > scheme.size() && url[scheme.size()] != '/';
    });
}

void HttpDeliveries::deliver(const std::shared_ptr<HttpDeliveries>& self, HttpCallback done, HttpResponse response)
{
    post_to_main_thread([self, done = std::move(done), response = std::move(response)] {
        // Lowered before the abandoned check, so dropped answers are uncounted too, and a callback
        // reading the count no longer sees its own request.
        --self->m_nPending;
        if (self->m_bAbandoned)
            return;
        log_event(log_line(response));
        if (done)
            done(response);
    });
}

FakeHttp::FakeHttp() : m_pDeliveries(std::make_shared<HttpDeliveries>()) {}

FakeHttp::~FakeHttp()
{
    m_pDeliveries->abandon();
}

void FakeHttp::serve(const std::string& url, long status, std::string body)
{
    HttpResponse answer = unanswered(url);
    answer.succeeded = status == kStatusOk;
    answer.status = status;
    answer.body = std::move(body);
    // Serving a URL again replaces its answer; requests already queued keep their own copy.
    m_Answers.insert_or_assign(url, std::move(answer));
}

void FakeHttp::get(const std::string& url, HttpCallback done)
{
    m_vRequests.push_back(url);
    m_pDeliveries->begin();
    const auto answer = m_Answers.find(url);
    const bool served = is_fetchable_url(url) && answer != m_Answers.end();
    HttpDeliveries::deliver(m_pDeliveries, std::move(done), served ? answer->second : unanswered(url));
}

int FakeHttp::pending_requests() const
{
    return m_pDeliveries->pending();
}

Http& http()
{
    return *installed_http();
}

std::unique_ptr<Http> set_http(std::unique_ptr<Http> client)
{
    if (!client)
        client = std::make_unique<FakeHttp>();
    // Discarding the result destroys the previous client, leaving references obtained from http()
    // dangling.
    return std::exchange(installed_http(), std::move(client));
}

}  // namespace engine
