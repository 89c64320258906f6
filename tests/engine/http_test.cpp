/*
 * Checks the HTTP clients against servers on the loopback, and the fake client against canned
 * answers. A request takes a callback, and the answer waits in the main thread's queue until
 * drain_main_thread_tasks runs it; a test that never drains the queue never sees its answer. Most
 * tests leave that to fetch, while those about ordering, pending requests or destruction call get
 * and drain the queue themselves. Failures reach the callback like successes do, with `succeeded`
 * false and status 0 when no HTTP response was received.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <thread>

#include "engine/core/main_thread.h"
#include "engine/services/http.h"
#include "local_http_server.h"
#include "local_https_server.h"
#include "service_test_support.h"

namespace {

using engine_test::EventLogCapture;
using engine_test::LocalHttpServer;
using engine_test::LocalHttpsServer;
using engine_test::TestCertificates;
using namespace std::chrono_literals;

// Long enough for any answer on the loopback; only a fault waits this long.
constexpr auto kGiveUpAfter = 20s;
constexpr auto kPollInterval = 2ms;
// The last value is the limit on the whole request, which the log reports as "3 s in all". All
// three lie far below kGiveUpAfter, so a working client reports its own time-out before fetch
// gives up.
constexpr engine::HttpTimeouts kShortTimeouts{2000ms, 1s, 3s};

// Runs the main thread's queue, as the frame loop does, until the answer to
// `url` has arrived; nullopt if it never does.
std::optional<engine::HttpResponse> fetch(engine::Http& client, const std::string& url)
{
    std::optional<engine::HttpResponse> answer;
    client.get(url, [&answer](const engine::HttpResponse& response) { answer = response; });
    const auto deadline = std::chrono::steady_clock::now() + kGiveUpAfter;
    while (!answer && std::chrono::steady_clock::now() < deadline) {
        // The callback runs inside this call, on the test's own thread, so `answer` needs no lock.
        engine::drain_main_thread_tasks();
        std::this_thread::sleep_for(kPollInterval);
    }
    return answer;
}

TEST(FetchableUrl, OnlyHttpAndHttpsWithAHost)
{
    struct Case {
        const char* url;
        bool fetchable;
    };
    const Case cases[] = {
        {"http://127.0.0.1/policy.json", true},
        {"https://cdn.example.com/moregame/main.json", true},
        {"HTTPS://CDN.EXAMPLE.COM/", true},
        {"http://", false},
        {"http:///no-host", false},
        {"ftp://cdn.example.com/file", false},
        {"file:///etc/passwd", false},
        {"cdn.example.com/policy.json", false},
        {"httpx://cdn.example.com/", false},
        {"", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.url);
        EXPECT_EQ(engine::is_fetchable_url(c.url), c.fetchable);
    }
}

class CurlHttpTest : public testing::Test {
protected:
    // Declared before the client and so destroyed after it: the server is still there while the
    // client shuts down. Each test gets a fresh pair, so connection counts start at zero.
    LocalHttpServer server;
    std::unique_ptr<engine::Http> client = engine::make_curl_http(kShortTimeouts);
};

TEST_F(CurlHttpTest, ReportsStatusAndBodyAndSucceedsOnlyFor200)
{
    // The length counts the eight signature bytes and three zero bytes. Without it the string
    // would stop at the first zero and could not show that binary bodies arrive whole.
    const std::string image("\x89PNG\r\n\x1a\n\x00\x00\x00", 11);
    server.answer("/policy_ver_check/policy.json", 200, "{\"version\": 20220101}");
    server.answer("/icon.png", 200, image);
    server.answer("/gone", 404, "missing");
    server.answer("/broken", 500, "");
    server.answer("/moved", 204, "");
    struct Case {
        std::string path;
        bool succeeded;
        long status;
        std::string body;
    };
    // Success means status 200 exactly, so 204 fails although HTTP counts it as a success. A
    // failed answer still carries its status and body, as "/gone" shows.
    const Case cases[] = {
        {"/policy_ver_check/policy.json", true, 200, "{\"version\": 20220101}"},
        {"/icon.png", true, 200, image},
        {"/gone", false, 404, "missing"},
        {"/broken", false, 500, ""},
        {"/moved", false, 204, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        const std::optional<engine::HttpResponse> answer = fetch(*client, server.url(c.path));
        ASSERT_TRUE(answer);
        EXPECT_EQ(answer->url, server.url(c.path));
        EXPECT_EQ(answer->succeeded, c.succeeded);
        EXPECT_EQ(answer->status, c.status);
        EXPECT_EQ(answer->body, c.body);
    }
}

TEST_F(CurlHttpTest, AnswersOnlyOnTheMainThreadQueue)
{
    server.answer("/main.json", 200, "{}");
    bool answered = false;
    client->get(server.url("/main.json"), [&answered](const engine::HttpResponse&) { answered = true; });
    // A request counts as pending from get until its callback has run, not merely until the worker
    // has the answer.
    EXPECT_EQ(client->pending_requests(), 1);

    // The worker finishes on its own; the callback waits for the queue.
    const auto deadline = std::chrono::steady_clock::now() + kGiveUpAfter;
    while (server.connections() == 0 && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(kPollInterval);
    // A connection shows that the worker has started; the pause gives it time to finish and queue
    // the answer. If it needed longer, the check below would still pass but prove less.
    std::this_thread::sleep_for(50ms);
    EXPECT_FALSE(answered);

    while (!answered && std::chrono::steady_clock::now() < deadline) {
        engine::drain_main_thread_tasks();
        std::this_thread::sleep_for(kPollInterval);
    }
    EXPECT_TRUE(answered);
    EXPECT_EQ(client->pending_requests(), 0);
}

TEST_F(CurlHttpTest, LogsEachAnswerWithItsStatus)
{
    const EventLogCapture log;
    server.answer("/a", 200, "a");
    ASSERT_TRUE(fetch(*client, server.url("/a")));
    // The server was given no answer for "/b" and replies 404. The failed request is logged in the
    // same form as the successful one.
    ASSERT_TRUE(fetch(*client, server.url("/b")));

    EXPECT_EQ(log.lines(), (std::vector<std::string>{"http GET " + server.url("/a") + " 200",
                                                     "http GET " + server.url("/b") + " 404"}));
}

TEST_F(CurlHttpTest, ARefusedConnectionFailsWithoutStatus)
{
    const std::string url = "http://127.0.0.1:" + std::to_string(LocalHttpServer::closed_port()) + "/policy.json";
    const std::optional<engine::HttpResponse> answer = fetch(*client, url);
    ASSERT_TRUE(answer);
    EXPECT_FALSE(answer->succeeded);
    // Status 0 tells a caller that no HTTP response came at all, unlike a 404 or 500 from a server
    // that was reached.
    EXPECT_EQ(answer->status, 0);
    EXPECT_EQ(answer->body, "");
}

TEST_F(CurlHttpTest, AServerThatNeverAnswersTimesOut)
{
    const std::optional<engine::HttpResponse> answer = fetch(*client, server.url(LocalHttpServer::kSilentPath));
    ASSERT_TRUE(answer);
    EXPECT_FALSE(answer->succeeded);
    EXPECT_EQ(answer->status, 0);
    // One connection means that the client did not try again after the time-out.
    EXPECT_EQ(server.connections(), 1);
}

TEST_F(CurlHttpTest, OtherSchemesFailWithoutARequest)
{
    const std::string port = std::to_string(server.port());
    // The network addresses use the running server's port, so a request sent by mistake would show
    // up in its connection count.
    const std::string urls[] = {"ftp://127.0.0.1:" + port + "/file", "file:///etc/hostname",
                                "127.0.0.1:" + port + "/policy.json", "gopher://127.0.0.1:" + port + "/", ""};
    for (const std::string& url : urls) {
        SCOPED_TRACE(url);
        const std::optional<engine::HttpResponse> answer = fetch(*client, url);
        // A refused URL still gets its callback. A caller waiting for an answer would otherwise
        // wait for ever, and the pending count would not return to 0.
        ASSERT_TRUE(answer);
        EXPECT_FALSE(answer->succeeded);
        EXPECT_EQ(answer->status, 0);
        EXPECT_EQ(answer->url, url);
    }
    EXPECT_EQ(server.connections(), 0);
    EXPECT_EQ(client->pending_requests(), 0);
}

TEST_F(CurlHttpTest, ADestroyedClientNeverCallsBack)
{
    bool answered = false;
    client->get(server.url(LocalHttpServer::kSilentPath), [&answered](const engine::HttpResponse&) { answered = true; });
    client->get(server.url("/queued-behind"), [&answered](const engine::HttpResponse&) { answered = true; });

    // Both requests are unanswered when the client goes. Draining afterwards would run a callback
    // that was still queued, so `answered` staying false shows that none survives its client.
    // Callers whose callbacks refer to their own objects depend on this.
    client.reset();
    engine::drain_main_thread_tasks();
    EXPECT_FALSE(answered);
}

TEST(CurlHttps, TrustsTheConfiguredCaAndRefusesOtherCertificates)
{
    LocalHttpsServer trusted;
    LocalHttpsServer rogue(LocalHttpsServer::Certificate::Rogue);
    // Both servers give the same answer at the same path, so the certificate is the only thing
    // that can make the results differ.
    trusted.answer("/policy_ver_check/policy.json", 200, "{\"version\": 7}");
    rogue.answer("/policy_ver_check/policy.json", 200, "{\"version\": 7}");
    engine::HttpOptions options;
    options.timeouts = kShortTimeouts;
    options.strCaFile = TestCertificates::get().caFile();
    const std::unique_ptr<engine::Http> client = engine::make_curl_http(options);
    // The system's authorities alone know neither certificate.
    const std::unique_ptr<engine::Http> systemTrust = engine::make_curl_http(kShortTimeouts);

    struct Case {
        const char* name;
        engine::Http& client;
        const LocalHttpsServer& server;
        bool succeeded;
    };
    const Case cases[] = {
        {"our CA, its certificate", *client, trusted, true},
        {"our CA, a self-signed certificate", *client, rogue, false},
        {"system CAs, our certificate", *systemTrust, trusted, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::optional<engine::HttpResponse> answer = fetch(c.client, c.server.url("/policy_ver_check/policy.json"));
        ASSERT_TRUE(answer);
        EXPECT_EQ(answer->succeeded, c.succeeded);
        // The body must be empty on a refusal: nothing from a server that failed the certificate
        // check may reach the caller.
        EXPECT_EQ(answer->body, c.succeeded ? "{\"version\": 7}" : "");
    }
}

TEST(CurlHttp, AbandonsABodyOverTheLimit)
{
    LocalHttpServer server;
    // The limit is inclusive: 1000 bytes pass and 1001 fail. The oversized body is dropped whole,
    // not cut to its first 1000 bytes.
    constexpr std::size_t kLimit = 1000;
    server.answer("/fits.png", 200, std::string(kLimit, 'x'));
    server.answer("/huge.png", 200, std::string(kLimit + 1, 'x'));
    engine::HttpOptions options;
    options.timeouts = kShortTimeouts;
    options.nMaxBodyBytes = kLimit;
    const std::unique_ptr<engine::Http> client = engine::make_curl_http(options);

    const std::optional<engine::HttpResponse> fits = fetch(*client, server.url("/fits.png"));
    const std::optional<engine::HttpResponse> huge = fetch(*client, server.url("/huge.png"));
    ASSERT_TRUE(fits && huge);
    EXPECT_TRUE(fits->succeeded);
    EXPECT_EQ(fits->body.size(), kLimit);
    EXPECT_FALSE(huge->succeeded);
    EXPECT_EQ(huge->body, "");
    EXPECT_EQ(huge->failure, "body over 1000 bytes") << "the 200 the server sent is not the whole story";
    // Pins the default limit at 4 x 1024 x 1024 = 4194304 bytes.
    EXPECT_EQ(engine::HttpOptions{}.nMaxBodyBytes, 4u * 1024 * 1024);
}

// A host that sends two bytes a second never trips the stall guard, so only
// a total time-out ends it; meanwhile other requests go on as if it were not
// there.
TEST_F(CurlHttpTest, ATricklingHostHoldsNobodyElseAndIsCutOff)
{
    const EventLogCapture log;
    server.answer("/policy.json", 200, "{}");
    std::optional<engine::HttpResponse> trickled;
    std::optional<engine::HttpResponse> quick;
    // The slow request goes first, so a client that handled one request at a time would hold the
    // quick one back. The check inside the second callback catches that at the moment the quick
    // answer arrives.
    client->get(server.url(LocalHttpServer::kTricklePath),
                [&trickled](const engine::HttpResponse& response) { trickled = response; });
    client->get(server.url("/policy.json"), [&](const engine::HttpResponse& response) {
        quick = response;
        EXPECT_FALSE(trickled) << "the quick answer waited for the slow one";
    });
    const auto deadline = std::chrono::steady_clock::now() + kGiveUpAfter;
    while (!(trickled && quick) && std::chrono::steady_clock::now() < deadline) {
        engine::drain_main_thread_tasks();
        std::this_thread::sleep_for(kPollInterval);
    }
    ASSERT_TRUE(quick);
    EXPECT_TRUE(quick->succeeded);
    ASSERT_TRUE(trickled) << "the trickle was never cut off";
    EXPECT_FALSE(trickled->succeeded);
    // The bytes that did trickle in are dropped: a body is delivered complete or not at all.
    EXPECT_EQ(trickled->body, "");
    // The slow request is the last to finish, so its line is the last one. It shows 200 because
    // the status had arrived before the total time ran out.
    EXPECT_EQ(log.lines().back(), "http GET " + server.url(LocalHttpServer::kTricklePath) +
                                      " 200 failed: timed out (3 s in all)");
}

// A redirect from https to plain http would hand the answer to anyone on the
// path: it is refused, and the log says so. A redirect that stays on https is
// followed, and the log names where the answer came from.
TEST(CurlHttps, NeverFollowsARedirectDownToPlainHttp)
{
    const EventLogCapture log;
    LocalHttpServer plain;
    LocalHttpsServer secure;
    plain.answer("/policy.json", 200, "{\"version\": 1}");
    secure.answer("/policy.json", 200, "{\"version\": 2}");
    // One redirect leaves https and the other stays on it. The two final answers have different
    // versions, so the body tells which server it came from.
    secure.redirect("/down", plain.url("/policy.json"));
    secure.redirect("/across", secure.url("/policy.json"));
    engine::HttpOptions options;
    options.timeouts = kShortTimeouts;
    options.strCaFile = TestCertificates::get().caFile();
    const std::unique_ptr<engine::Http> client = engine::make_curl_http(options);

    const std::optional<engine::HttpResponse> down = fetch(*client, secure.url("/down"));
    ASSERT_TRUE(down);
    EXPECT_FALSE(down->succeeded);
    // The status is that of the redirect itself, since nothing was fetched after it. Zero
    // connections on the plain server show that the client stopped before connecting, rather than
    // discarding an answer it had fetched.
    EXPECT_EQ(down->status, 302);
    EXPECT_EQ(down->body, "");
    EXPECT_EQ(plain.connections(), 0);
    const std::optional<engine::HttpResponse> across = fetch(*client, secure.url("/across"));
    ASSERT_TRUE(across);
    EXPECT_TRUE(across->succeeded);
    EXPECT_EQ(across->body, "{\"version\": 2}");
    EXPECT_EQ(across->url, secure.url("/across")) << "callers match answers by the URL they asked for";

    // The "via" part gives the final address, while the answer's own `url` keeps the one
    // requested.
    EXPECT_EQ(log.lines(),
              (std::vector<std::string>{
                  "http GET " + secure.url("/down") + " 302 failed: redirect to " + plain.url("/policy.json") +
                      " refused: it leaves https",
                  "http GET " + secure.url("/across") + " 200 via " + secure.url("/policy.json")}));
}

TEST(FakeHttp, ServesCannedAnswersOnTheMainThread)
{
    engine::FakeHttp fake;
    fake.serve("https://cdn.test/policy.json", 200, "{\"chkday\": 3}");
    fake.serve("https://cdn.test/gone.png", 404, "");
    // Serving this has no effect: the fake refuses the scheme as the curl client does, even with
    // an answer registered for it.
    fake.serve("ftp://cdn.test/file", 200, "never served");

    bool answered = false;
    fake.get("https://cdn.test/policy.json", [&answered](const engine::HttpResponse&) { answered = true; });
    // The fake also holds its answer for the queue, although it knows it at once. Code tested with
    // it therefore meets the same order of events as with the curl client.
    EXPECT_FALSE(answered);
    EXPECT_EQ(fake.pending_requests(), 1);
    engine::drain_main_thread_tasks();
    EXPECT_TRUE(answered);
    EXPECT_EQ(fake.pending_requests(), 0);

    struct Case {
        std::string url;
        bool succeeded;
        long status;
        std::string body;
    };
    // An address with no canned answer fails with status 0, like a host that can't be reached, and
    // not with a 404.
    const Case cases[] = {
        {"https://cdn.test/policy.json", true, 200, "{\"chkday\": 3}"},
        {"https://cdn.test/gone.png", false, 404, ""},
        {"https://cdn.test/unknown", false, 0, ""},
        {"ftp://cdn.test/file", false, 0, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.url);
        const std::optional<engine::HttpResponse> answer = fetch(fake, c.url);
        ASSERT_TRUE(answer);
        EXPECT_EQ(answer->succeeded, c.succeeded);
        EXPECT_EQ(answer->status, c.status);
        EXPECT_EQ(answer->body, c.body);
    }
    // One request above and four in the loop make 5. The refused ftp address is recorded too.
    EXPECT_EQ(fake.requests().size(), 5u);
    EXPECT_EQ(fake.requests().back(), "ftp://cdn.test/file");
}

TEST(FakeHttp, DropsQueuedAnswersWhenDestroyed)
{
    bool answered = false;
    {
        // The inner scope destroys the fake while its answer is still queued. The drain that
        // follows must not run the callback.
        engine::FakeHttp fake;
        fake.serve("https://cdn.test/a", 200, "a");
        fake.get("https://cdn.test/a", [&answered](const engine::HttpResponse&) { answered = true; });
    }
    engine::drain_main_thread_tasks();
    EXPECT_FALSE(answered);
}

TEST(ProcessWideHttp, FailsEveryRequestUntilOneIsInstalled)
{
    // This holds only while no client has been installed in the process, so a test that installs
    // one has to put the former one back. The failure comes through the queue, as other answers
    // do.
    const std::optional<engine::HttpResponse> answer = fetch(engine::http(), "https://cdn.test/policy.json");
    ASSERT_TRUE(answer);
    EXPECT_FALSE(answer->succeeded);

    auto fake = std::make_unique<engine::FakeHttp>();
    fake->serve("https://cdn.test/policy.json", 200, "{}");
    // set_http takes over the new client and hands back the one it replaces. Keeping that one lets
    // the last line restore it, so later tests do not get the fake.
    std::unique_ptr<engine::Http> previous = engine::set_http(std::move(fake));
    EXPECT_TRUE(fetch(engine::http(), "https://cdn.test/policy.json")->succeeded);
    engine::set_http(std::move(previous));
}

}  // namespace
