/*
 * Checks how the engine calls host methods named by class, method and signature string. Signatures
 * are parsed first, then arguments are matched against them. One bridge dispatches to registered
 * handlers, another records calls and gives prepared answers. Throughout, std::nullopt means the
 * call could not be made, while HostValue{} is the successful result of a void method, so the two
 * must not be confused. The last test swaps the process-wide bridge and has to put the old one
 * back.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/host/host_bridge.h"
#include "engine/host/host_signature.h"
#include "engine/host/recording_host_bridge.h"
#include "engine/host/table_host_bridge.h"
#include "service_test_support.h"

namespace {

using engine::HostType;
using engine::HostValue;
using engine_test::EventLogCapture;

// Class names use slashes between packages, as JNI writes them.
constexpr const char* kActivity = "com/quenlab/tidemark/TidemarkActivity";
constexpr const char* kGdpr = "com/quenlab/util/GdprManager";

std::vector<std::uint8_t> progress_block()
{
    // The zeros between the two set ends matter: code that handled the block as zero-terminated
    // text would lose the tail and no longer compare equal.
    std::vector<std::uint8_t> block(20, 0);
    block[0] = 18;
    block[19] = 0xff;
    return block;
}

TEST(HostSignature, ParsesTheSignaturesHostCallsUse)
{
    constexpr HostType kInt = HostType::Int;
    struct Case {
        const char* signature;
        std::vector<HostType> arguments;
        HostType result;
    };
    // "Ljava/lang/String;" and "[B" each have to be read as one argument:
    // "(Ljava/lang/String;I[B)I" is String, Int, Bytes with an Int result, and "(IIIIII[B)V" is
    // seven arguments.
    const Case cases[] = {
        {"()V", {}, HostType::Void},
        {"(I)V", {HostType::Int}, HostType::Void},
        {"(Ljava/lang/String;)V", {HostType::String}, HostType::Void},
        {"()Ljava/lang/String;", {}, HostType::String},
        {"(IIIIII[B)V", {kInt, kInt, kInt, kInt, kInt, kInt, HostType::Bytes}, HostType::Void},
        {"(IIIII[B)V", {kInt, kInt, kInt, kInt, kInt, HostType::Bytes}, HostType::Void},
        {"(Ljava/lang/String;I[B)I", {HostType::String, HostType::Int, HostType::Bytes}, HostType::Int},
        {"()[B", {}, HostType::Bytes},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.signature);
        const std::optional<engine::HostSignature> parsed = engine::parse_host_signature(c.signature);
        ASSERT_TRUE(parsed);
        EXPECT_EQ(parsed->arguments, c.arguments);
        EXPECT_EQ(parsed->result, c.result);
    }
}

TEST(HostSignature, RefusesWhatHostCallsNeverUse)
{
    // Each entry breaks the grammar in some way: a missing parenthesis or result, V as an
    // argument, a type outside the supported set (Z, J, X, Object, "[I"), a class name without its
    // semicolon, or text after the result.
    const char* invalid[] = {"", "V", "()", "(V)V", "(I", "(Z)V", "(J)V", "(Ljava/lang/String)V",
                             "(Ljava/lang/Object;)V", "()VV", "(I)X", "I)V", "([I)V"};
    for (const char* signature : invalid) {
        SCOPED_TRACE(signature);
        EXPECT_FALSE(engine::parse_host_signature(signature));
    }
}

TEST(HostSignature, ArgumentsMustMatchInNumberAndType)
{
    // Dereferenced without a check, so this string must remain one the parser accepts.
    const engine::HostSignature signature = *engine::parse_host_signature("(ILjava/lang/String;)V");
    struct Case {
        const char* name;
        std::vector<HostValue> args;
        bool fits;
    };
    // Position counts as well as type: the swapped case holds the right two values and still does
    // not fit.
    const Case cases[] = {
        {"exact", {std::int32_t{3}, std::string("ko")}, true},
        {"swapped", {std::string("ko"), std::int32_t{3}}, false},
        {"too few", {std::int32_t{3}}, false},
        {"too many", {std::int32_t{3}, std::string("ko"), std::int32_t{4}}, false},
        {"bytes for text", {std::int32_t{3}, progress_block()}, false},
        {"none", {}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(engine::arguments_fit(signature, c.args), c.fits);
    }
}

TEST(HostSignature, DescribesACallForTheEventLog)
{
    const std::vector<HostValue> args = {std::int32_t{-3}, std::string("Win 1"), std::vector<std::uint8_t>{0x0a, 0x00, 0xff}};
    // Integers appear in decimal, text as it is, and each byte as two lower-case hex digits, so
    // 0x0a, 0x00, 0xff becomes 0a00ff with its leading zeros kept.
    EXPECT_EQ(engine::describe_host_call("doAiSavedData", args), "doAiSavedData -3 Win 1 0a00ff");
    // Without arguments there is no trailing space after the name.
    EXPECT_EQ(engine::describe_host_call("doExit", {}), "doExit");
}

class TableHostBridgeTest : public testing::Test {
protected:
    void SetUp() override
    {
        // A fatal failure in SetUp makes googletest skip the test body, so the tests can rely on
        // both handlers being registered.
        ASSERT_TRUE(bridge.add(kActivity, "doWikipedia", "(I)V", [this](std::span<const HostValue> args) {
            // A span only views the caller's arguments, so they are copied to outlive the call.
            received.assign(args.begin(), args.end());
            return HostValue{};
        }));
        ASSERT_TRUE(bridge.add(kGdpr, "gdpr_getCountry", "()Ljava/lang/String;",
                               [](std::span<const HostValue>) { return HostValue{std::string("DE")}; }));
    }

    engine::TableHostBridge bridge;
    std::vector<HostValue> received;
};

TEST_F(TableHostBridgeTest, CallsTheRegisteredHandler)
{
    const std::vector<HostValue> args = {std::int32_t{7}};
    EXPECT_EQ(bridge.call_static(kActivity, "doWikipedia", "(I)V", args), HostValue{});
    EXPECT_EQ(received, args);
    EXPECT_EQ(bridge.call_static(kGdpr, "gdpr_getCountry", "()Ljava/lang/String;", {}), HostValue{std::string("DE")});
}

TEST_F(TableHostBridgeTest, FailsLookupsThatMatchNoHandler)
{
    struct Case {
        const char* className;
        const char* method;
        const char* signature;
        std::vector<HostValue> args;
    };
    // Starting from the registered calls, these vary the class, method, signature, argument type
    // and argument count in turn, so all of them must agree before a handler runs.
    const Case cases[] = {
        {kGdpr, "doWikipedia", "(I)V", {std::int32_t{7}}},
        {kActivity, "doHelp", "()V", {}},
        {kActivity, "doWikipedia", "(Ljava/lang/String;)V", {std::string("7")}},
        {kActivity, "doWikipedia", "(I)V", {std::string("7")}},
        {kActivity, "doWikipedia", "(I)V", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.className) + " " + c.method + " " + c.signature);
        EXPECT_EQ(bridge.call_static(c.className, c.method, c.signature, c.args), std::nullopt);
    }
    // The last two cases name a registered method exactly; this shows that its handler was not run
    // with arguments that don't fit.
    EXPECT_TRUE(received.empty());
}

TEST_F(TableHostBridgeTest, ReplacesHandlersAndRefusesBadRegistrations)
{
    // SetUp already registered this class, method and signature with "DE"; adding it again
    // replaces that handler instead of failing.
    ASSERT_TRUE(bridge.add(kGdpr, "gdpr_getCountry", "()Ljava/lang/String;",
                           [](std::span<const HostValue>) { return HostValue{std::string("KR")}; }));
    EXPECT_EQ(bridge.call_static(kGdpr, "gdpr_getCountry", "()Ljava/lang/String;", {}), HostValue{std::string("KR")});

    EXPECT_FALSE(bridge.add(kActivity, "doBad", "(Z)V", [](std::span<const HostValue>) { return HostValue{}; }));
    EXPECT_FALSE(bridge.add(kActivity, "doHelp", "()V", nullptr));
    // The refused null handler must leave no entry behind, so the lookup fails as if add had not
    // been called.
    EXPECT_EQ(bridge.call_static(kActivity, "doHelp", "()V", {}), std::nullopt);
}

TEST_F(TableHostBridgeTest, AResultOfTheWrongTypeReadsAsTheDeclaredDefault)
{
    ASSERT_TRUE(bridge.add(kGdpr, "gdpr_getCountry", "()Ljava/lang/String;",
                           [](std::span<const HostValue>) { return HostValue{std::int32_t{1}}; }));
    // The handler returned an integer for a String method. The caller gets an empty string,
    // neither the integer nor std::nullopt, and can therefore read the result as the declared
    // type.
    EXPECT_EQ(bridge.call_static(kGdpr, "gdpr_getCountry", "()Ljava/lang/String;", {}), HostValue{std::string()});
}

TEST_F(TableHostBridgeTest, LogsEveryCallFoundOrNot)
{
    const EventLogCapture log;
    const std::vector<HostValue> wikipedia = {std::int32_t{2}};
    const std::vector<HostValue> toast = {std::string("Network error")};
    bridge.call_static(kActivity, "doWikipedia", "(I)V", wikipedia);
    // No handler exists for this method, yet it is logged just like the call before it; the log
    // line does not tell the two apart.
    bridge.call_static(kActivity, "doToastMessage", "(Ljava/lang/String;)V", toast);

    EXPECT_EQ(log.lines(), (std::vector<std::string>{"host doWikipedia 2", "host doToastMessage Network error"}));
}

TEST(RecordingHostBridge, RecordsEveryCallAndAnswersOnlyDeclaredMethods)
{
    engine::RecordingHostBridge bridge;
    bridge.provide(kActivity, "doAllAdOff", "()V");
    bridge.provide(kGdpr, "gdpr_getCountry", "()Ljava/lang/String;", std::string("FR"));
    // Five integers and a byte block fit "(IIIII[B)V", so the doWinSavedData call below fails only
    // because the method was not provided.
    const std::vector<HostValue> saved = {std::int32_t{1}, std::int32_t{2}, std::int32_t{3},
                                          std::int32_t{4}, std::int32_t{5}, progress_block()};

    EXPECT_EQ(bridge.call_static(kActivity, "doAllAdOff", "()V", {}), HostValue{});
    EXPECT_EQ(bridge.call_static(kGdpr, "gdpr_getCountry", "()Ljava/lang/String;", {}), HostValue{std::string("FR")});
    EXPECT_EQ(bridge.call_static(kActivity, "doWinSavedData", "(IIIII[B)V", saved), std::nullopt);
    // Declared, but called with arguments its signature does not take.
    EXPECT_EQ(bridge.call_static(kActivity, "doAllAdOff", "()V", saved), std::nullopt);

    using Call = engine::RecordingHostBridge::Call;
    // The last field says whether the call was answered. Order is kept, and a refused call still
    // stores its arguments.
    const std::vector<Call> expected = {
        {kActivity, "doAllAdOff", "()V", {}, true},
        {kGdpr, "gdpr_getCountry", "()Ljava/lang/String;", {}, true},
        {kActivity, "doWinSavedData", "(IIIII[B)V", saved, false},
        {kActivity, "doAllAdOff", "()V", saved, false},
    };
    EXPECT_EQ(bridge.calls(), expected);
    // Selection is by method name alone and includes refused calls: one answered plus one refused
    // makes 2.
    EXPECT_EQ(bridge.calls_of("doAllAdOff").size(), 2u);
    bridge.clear_calls();
    EXPECT_TRUE(bridge.calls().empty());
}

TEST(RecordingHostBridge, CanOfferEveryMethodWithDefaultAnswers)
{
    engine::RecordingHostBridge bridge;
    bridge.provide_every_method();
    // A specific answer takes precedence over the blanket default for that method.
    bridge.provide(kGdpr, "gdpr_getCountry", "()Ljava/lang/String;", std::string("NO"));

    // Default answers follow the declared result type: an empty value for V, an empty string for
    // String and 0 for I.
    EXPECT_EQ(bridge.call_static(kActivity, "doExit", "()V", {}), HostValue{});
    EXPECT_EQ(bridge.call_static(kActivity, "getLanguage", "()Ljava/lang/String;", {}), HostValue{std::string()});
    EXPECT_EQ(bridge.call_static(kActivity, "getCount", "()I", {}), HostValue{std::int32_t{0}});
    EXPECT_EQ(bridge.call_static(kGdpr, "gdpr_getCountry", "()Ljava/lang/String;", {}), HostValue{std::string("NO")});
    // Offering every method does not relax the signature check, so an unparsable signature still
    // fails.
    EXPECT_EQ(bridge.call_static(kActivity, "doBad", "(Z)V", {}), std::nullopt);
}

TEST(ProcessWideHostBridge, FailsEveryLookupUntilOneIsInstalled)
{
    // Holds only while no earlier test in the process has left a bridge installed.
    EXPECT_EQ(engine::host_bridge().call_static(kActivity, "doExit", "()V", {}), std::nullopt);

    auto recording = std::make_unique<engine::RecordingHostBridge>();
    recording->provide(kActivity, "doExit", "()V");
    // Taken before the move, because ownership then passes to set_host_bridge and this pointer is
    // the only way left to inspect the recording.
    engine::RecordingHostBridge* installed = recording.get();
    std::unique_ptr<engine::HostBridge> previous = engine::set_host_bridge(std::move(recording));
    EXPECT_EQ(engine::host_bridge().call_static(kActivity, "doExit", "()V", {}), HostValue{});
    // One call, not two: the lookup made before installation went to the earlier bridge.
    EXPECT_EQ(installed->calls().size(), 1u);

    // Puts the earlier bridge back for later tests in this process. The recording bridge is no
    // longer installed, so `installed` must not be used from here on.
    engine::set_host_bridge(std::move(previous));
    EXPECT_EQ(engine::host_bridge().call_static(kActivity, "doExit", "()V", {}), std::nullopt);
}

}  // namespace
