// TLS as the room links use it: what a client accepts, what a server
// refuses to start with. Certificates are made by openssl for each run.
#include "room_test_support.h"
#include "scratch_directory.h"

#include "rooms/memory_service.h"
#include "rooms/tcp_server.h"
#include "rooms/tls.h"

#include <gtest/gtest.h>

#include <asio.hpp>
#include <asio/ssl.hpp>

#include <filesystem>
#include <fstream>

#include <sys/stat.h>

namespace rooms::testing {
namespace {

using TlsStream = asio::ssl::stream<asio::ip::tcp::socket>;

// Makes one set of certificates for the whole suite, since running openssl for every test would be
// slow. The tests share the directory, so a test that needs to change a file works on a copy.
class TlsCertificates : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        s_pDirectory = std::make_unique<test_support::ScratchDirectory>();
        const std::string command = std::string(TIDEMARK_MAKE_CERTIFICATES) + " " + s_pDirectory->path();
        // An empty path means there is no directory to write to, and the command is then not run.
        // The outcome is kept in a flag for SetUp to report.
        s_bMade = !s_pDirectory->path().empty() && std::system(command.c_str()) == 0;
    }
    static void TearDownTestSuite() { s_pDirectory.reset(); }
    // A fatal failure here makes GoogleTest skip the test body, so no test runs on certificates
    // that were not made.
    void SetUp() override { ASSERT_TRUE(s_bMade) << "openssl could not make the test certificates"; }

    static std::string file(const std::string& name) { return s_pDirectory->file(name); }

    // The client's verdict on a server presenting `certificate`: empty
    // when the handshake succeeded, the failure's description otherwise.
    static std::string handshake(const std::string& certificate, const std::string& host, const std::string& caFile,
                                 long clientMaxVersion = 0)
    {
        // Both ends run on this one io_context in the calling thread, with no server thread to
        // start or join.
        asio::io_context io;
        asio::ssl::context serverTls(asio::ssl::context::tls_server);
        configure_server_tls(serverTls.native_handle(), file(certificate + ".pem"), file(certificate + ".key"));
        asio::ip::tcp::acceptor acceptor(io, {asio::ip::make_address("127.0.0.1"), 0});
        TlsStream server(io, serverTls);
        // The server's own handshake result is ignored; the verdict is what the client sees.
        acceptor.async_accept(server.lowest_layer(), [&](std::error_code failure) {
            if (!failure)
                server.async_handshake(asio::ssl::stream_base::server, [](std::error_code) {});
        });
        asio::ssl::context clientTls(asio::ssl::context::tls_client);
        configure_client_tls(clientTls.native_handle(), caFile);
        // 0 leaves the version range as configure_client_tls set it.
        if (clientMaxVersion != 0)
            SSL_CTX_set_max_proto_version(clientTls.native_handle(), clientMaxVersion);
        TlsStream client(io, clientTls);
        // The expected host has to be set before the handshake, because the certificate is checked
        // during it.
        EXPECT_TRUE(expect_host(client.native_handle(), host));
        // Returned as it stands when neither callback has run within kPatience, so a hang is told
        // apart from success, which is the empty string.
        std::string verdict = "no handshake";
        client.lowest_layer().async_connect(acceptor.local_endpoint(), [&](std::error_code failure) {
            if (failure) {
                verdict = failure.message();
                return;
            }
            client.async_handshake(asio::ssl::stream_base::client, [&](std::error_code failure) {
                verdict = failure ? tls_failure(client.native_handle(), failure) : std::string();
                // Ends run_for as soon as the verdict is in, without waiting for what the server's
                // end still has to do.
                io.stop();
            });
        });
        io.run_for(kPatience);
        return verdict;
    }

    static inline std::unique_ptr<test_support::ScratchDirectory> s_pDirectory;
    static inline bool s_bMade = false;
};

TEST_F(TlsCertificates, ClientAcceptsOnlyATrustedCertificateForTheHostItAskedFor)
{
    struct Case {
        const char* certificate;
        const char* host;
        bool systemAuthorities;
        const char* verdict;  // "" when the handshake succeeds
    } cases[] = {
        {"good", "localhost", false, ""},
        {"good", "127.0.0.1", false, ""},
        {"good", "elsewhere.invalid", false, "the server's certificate is for another host"},
        {"good", "127.0.0.2", false, "the server's certificate is for another host"},
        {"other-host", "localhost", false, "the server's certificate is for another host"},
        {"expired", "localhost", false, "the server's certificate has expired"},
        {"untrusted", "localhost", false, "the server's certificate is not from a trusted authority"},
        // The test authority is not among the system's.
        {"good", "localhost", true, "the server's certificate is not from a trusted authority"},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(std::string(test.certificate) + " as " + test.host);
        EXPECT_EQ(handshake(test.certificate, test.host, test.systemAuthorities ? "" : file("ca.pem")), test.verdict);
    }
}

// The two calls differ only in the highest version the client offers. The success at TLS 1.2 shows
// that neither the certificate nor the host is what fails the first call, for which any failure
// text will do.
TEST_F(TlsCertificates, ServerRefusesClientsBelowTls12)
{
    EXPECT_NE(handshake("good", "localhost", file("ca.pem"), TLS1_1_VERSION), "");
    EXPECT_EQ(handshake("good", "localhost", file("ca.pem"), TLS1_2_VERSION), "");
}

TEST_F(TlsCertificates, ServerRefusesKeysOthersCanReadAndKeysOfAnotherCertificate)
{
    // The cases change the mode of this copy; changing good.key itself would affect the other
    // tests that use it.
    const std::string shared = file("shared.key");
    std::filesystem::copy_file(file("good.key"), shared, std::filesystem::copy_options::overwrite_existing);
    struct Case {
        const char* name;
        std::string certificate;
        std::string key;
        // Set on the shared copy in every case, even where the case names another key file.
        mode_t keyMode;
        const char* message;  // nullptr: accepted
    } cases[] = {
        {"owner only", file("good.pem"), shared, 0600, nullptr},
        {"owner and group", file("good.pem"), shared, 0640, nullptr},
        {"readable by others", file("good.pem"), shared, 0644, "is readable by other users"},
        {"another certificate's key", file("other-host.pem"), shared, 0600, "does not belong to the certificate"},
        {"no such key", file("good.pem"), file("absent.key"), 0600, "cannot read the TLS key"},
        {"no such certificate", file("absent.pem"), shared, 0600, "cannot use the TLS certificate"},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        // Set each time because the previous case leaves its own mode behind. After the 0644 case,
        // the mode has to return to 0600 so that the key's permissions do not hide the refusal
        // being tested.
        chmod(shared.c_str(), test.keyMode);
        asio::ssl::context context(asio::ssl::context::tls_server);
        try {
            configure_server_tls(context.native_handle(), test.certificate, test.key);
            // Reached only when nothing was thrown, which is right only for the cases without a
            // message.
            EXPECT_EQ(test.message, nullptr);
        } catch (const TlsSetupError& refusal) {
            // Has to be fatal: find() below must not be given a null pointer.
            ASSERT_NE(test.message, nullptr) << refusal.what();
            // Looks for a part of the text only, so the message may also carry details such as a
            // file name.
            EXPECT_NE(std::string(refusal.what()).find(test.message), std::string::npos) << refusal.what();
        }
    }
}

// A room server on 127.0.0.1 speaking TLS with one of the certificates,
// run by a thread of its own.
class TlsRoomServer {
public:
    TlsRoomServer(const std::string& certificateFile, const std::string& keyFile)
    {
        // The context is configured before the server is built from it, which is why m_Server is
        // an optional filled in the constructor body.
        auto tls = std::make_shared<asio::ssl::context>(asio::ssl::context::tls_server);
        configure_server_tls(tls->native_handle(), certificateFile, keyFile);
        m_Server.emplace(m_Io, m_Service, "127.0.0.1", 0, kTestHeartbeat, nullptr, tls);
        // Started last, when everything it uses exists. If configure_server_tls throws, no thread
        // is running yet that would have to be joined.
        m_Thread = std::thread([this] { m_Io.run(); });
    }
    ~TlsRoomServer()
    {
        // The stop is posted so that it runs on the thread serving the connections and not beside
        // it. The server stops first and the loop after it, which lets run() return and the join
        // below finish.
        asio::post(m_Io, [this] {
            m_Server->stop();
            m_Io.stop();
        });
        m_Thread.join();
    }
    std::uint16_t port() const { return m_Server->port(); }

private:
    // Declared first and so destroyed last, because the server is built on it.
    asio::io_context m_Io;
    MemoryService m_Service;
    std::optional<TcpServer> m_Server;
    std::thread m_Thread;
};

// A player who keeps the reason its connection was refused.
class TlsPlayer : public TestPlayer {
public:
    using TestPlayer::TestPlayer;
    // Stores the reason before the base class handles the result. A test that sees the "connect"
    // line in the log can therefore rely on reason() being set.
    void connectReturn(int errorCode, const std::string& errorString) override
    {
        {
            // Held for the assignment only; the base class is called after the lock is released.
            const std::lock_guard lock(m_Mutex);
            m_strReason = errorString;
        }
        TestPlayer::connectReturn(errorCode, errorString);
    }
    std::string reason() const
    {
        const std::lock_guard lock(m_Mutex);
        return m_strReason;
    }

private:
    mutable std::mutex m_Mutex;
    std::string m_strReason;
};

// First has two players meet and exchange an event over TLS, then tries a server for each bad
// certificate, and last a client without TLS. The good server runs throughout, so the final
// attempt meets a listener known to work.
TEST_F(TlsCertificates, PlayersMeetOverTlsAndNeverPastABadCertificate)
{
    TlsRoomServer server(file("good.pem"), file("good.key"));
    const auto connector =
        make_tcp_connector({Endpoint{"localhost", server.port(), true}}, kTestHeartbeat, file("ca.pem"));
    TlsPlayer host(connector);
    TlsPlayer guest(connector);
    ASSERT_TRUE(connect(host, "host"));
    ASSERT_TRUE(connect(guest, "guest"));
    ASSERT_TRUE(host.m_Client.opCreateRoom("", class_room(5)));
    ASSERT_TRUE(pump_until({&host}, [&] { return host.saw("create 0"); }));
    ASSERT_TRUE(guest.m_Client.opJoinRandomRoom(class_search("C0 = 5")));
    ASSERT_TRUE(pump_until({&host, &guest}, [&] { return guest.saw("join random 0"); }));
    const std::vector<std::uint8_t> move{1, 2, 3};
    ASSERT_TRUE(guest.m_Client.opRaiseEvent(move, 7));
    ASSERT_TRUE(pump_until({&host, &guest}, [&] { return !host.events().empty(); }));
    // The event arrives with the same bytes the guest raised.
    EXPECT_EQ(host.events().front().second, (std::vector<std::uint8_t>{1, 2, 3}));

    struct Case {
        const char* certificate;
        const char* reason;
    } cases[] = {
        {"other-host", "the server's certificate is for another host"},
        {"expired", "the server's certificate has expired"},
        {"untrusted", "the server's certificate is not from a trusted authority"},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.certificate);
        TlsRoomServer refused(file(std::string(test.certificate) + ".pem"), file(std::string(test.certificate) + ".key"));
        TlsPlayer player(
            make_tcp_connector({Endpoint{"localhost", refused.port(), true}}, kTestHeartbeat, file("ca.pem")));
        EXPECT_FALSE(connect(player));
        // A bad certificate has no error code of its own: it counts as a failed connect, and only
        // the text passed with it tells the cases apart.
        EXPECT_TRUE(player.saw("connect " + std::to_string(error::kConnectFailed)));
        EXPECT_EQ(player.reason(), test.reason);
    }
    // Plain TCP to a TLS listener gets nowhere either.
    TestPlayer plain(make_tcp_connector({Endpoint{"localhost", server.port()}}, kTestHeartbeat));
    EXPECT_FALSE(connect(plain));
}

TEST(TlsEndpoints, ParseWithTheSchemeAndNeverMixed)
{
    const auto parsed = parse_endpoints("tls://rooms.example.org:443,tls://10.0.0.2:7457");
    ASSERT_TRUE(parsed);
    ASSERT_EQ(parsed->size(), 2u);
    EXPECT_TRUE(parsed->front().tls);
    EXPECT_EQ(parsed->front().host, "rooms.example.org");
    EXPECT_EQ(parsed->front().port, 443);
    // Without the scheme an endpoint is plain TCP.
    EXPECT_FALSE(parse_endpoints("rooms.example.org:7457")->front().tls);
    // Mixing is refused whichever kind comes first. The scheme does not excuse a missing host or
    // port.
    for (const char* text : {"tls://rooms.example.org:7457,rooms.example.org:7458",
                             "rooms.example.org:7457,tls://rooms.example.org:7458", "tls://:7457", "tls://rooms"}) {
        SCOPED_TRACE(text);
        EXPECT_FALSE(parse_endpoints(text));
    }
}

}  // namespace
}  // namespace rooms::testing
