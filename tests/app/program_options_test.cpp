/*
 * Checks how command-line arguments and environment variables become program options, how locale
 * names split into codes, and what the usage text lists. The option tests go through one fixture,
 * which hands the parser a fake environment and a fixed assets path, so the real machine's
 * settings have no influence. A parse yields either options or an error text, and the tests look
 * at one or the other. The last test also feeds sample lines to the script reader, which ties the
 * help text to the commands it accepts.
 */
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "program_options.h"
#include "script.h"

namespace {

using tidemark::ParsedOptions;
using tidemark::ProgramOptions;

constexpr const char* kAssets = "/opt/tidemark/assets";

// GoogleTest builds a new fixture object for each test, so a variable that one test sets or erases
// is back at its default in the next.
class ProgramOptionsTest : public testing::Test {
protected:
    // The arguments exclude the program's own name: a bare word such as "game.txt" is refused. The
    // environment is read anew on each call, so a test can change a variable and parse again.
    ParsedOptions parse(std::vector<std::string_view> args) const
    {
        // A name not in the map gives nullopt, while a variable set to "" gives an empty string.
        // That keeps "unset" and "set but empty" apart for the parser, which the LC_ALL case below
        // relies on.
        const auto lookup = [this](std::string_view name) -> std::optional<std::string> {
            const auto found = environment.find(std::string(name));
            return found == environment.end() ? std::nullopt : std::optional<std::string>(found->second);
        };
        return tidemark::parse_program_options(args, lookup, kAssets);
    }

    std::map<std::string, std::string> environment = {{"HOME", "/home/player"}, {"LANG", "ko_KR.UTF-8"}};
};

TEST_F(ProgramOptionsTest, DefaultsComeFromTheEnvironment)
{
    const ParsedOptions parsed = parse({});
    // An assertion rather than an expectation, because the next line dereferences the optional,
    // which is undefined when parsing failed.
    ASSERT_TRUE(parsed.options) << parsed.error;
    const ProgramOptions& options = *parsed.options;
    EXPECT_EQ(options.dataDirectory, "/home/player/.local/share/tidemark");
    EXPECT_EQ(options.assetsDirectory, kAssets);
    EXPECT_EQ(options.language, "ko_KR");
    EXPECT_EQ(options.country, "KR");
    EXPECT_EQ(options.roomsAddress, "127.0.0.1:7457") << "tidemark-rooms started on this machine";
    EXPECT_EQ(options.cdnHost, "");
    EXPECT_FALSE(options.offscreen);
    EXPECT_FALSE(options.log);
    EXPECT_FALSE(options.help);

    // XDG_DATA_HOME wins over HOME, and only "/tidemark" is appended to it, without the
    // ".local/share" part.
    environment["XDG_DATA_HOME"] = "/data";
    EXPECT_EQ(parse({}).options->dataDirectory, "/data/tidemark");
}

TEST_F(ProgramOptionsTest, TheFirstLocaleVariableSetWins)
{
    // LANG is still ko_KR here, so ja_JP shows that LC_MESSAGES outranks it; LC_ALL then outranks
    // both.
    environment["LC_MESSAGES"] = "ja_JP.UTF-8";
    EXPECT_EQ(parse({}).options->language, "ja_JP");
    environment["LC_ALL"] = "de_DE@euro";
    EXPECT_EQ(parse({}).options->country, "DE");
    // An empty LC_ALL counts as not set, so the choice falls back to LC_MESSAGES, whose ja_JP
    // gives JP.
    environment["LC_ALL"] = "";
    EXPECT_EQ(parse({}).options->country, "JP");
}

TEST_F(ProgramOptionsTest, ReadsEveryFlagInBothForms)
{
    // Mixes "--flag value" with "--flag=value" in one line. Having --help and --version there as
    // well must not keep the other flags from being read.
    const ParsedOptions parsed =
        parse({"--data-dir", "/tmp/d", "--assets=/tmp/a", "--lang", "zh_TW", "--country=TW", "--rooms",
               "127.0.0.1:5055", "--cdn-host", "cdn.test", "--policy-host=policy.test", "--gdpr-host", "gdpr.test",
               "--ca-file=/tmp/ca.pem", "--offscreen", "--realtime", "--script", "run.txt", "--log", "--open-links",
               "--help", "--version"});
    ASSERT_TRUE(parsed.options) << parsed.error;
    const ProgramOptions& options = *parsed.options;
    EXPECT_EQ(options.dataDirectory, "/tmp/d");
    EXPECT_EQ(options.assetsDirectory, "/tmp/a");
    EXPECT_EQ(options.language, "zh_TW");
    EXPECT_EQ(options.country, "TW");
    EXPECT_EQ(options.roomsAddress, "127.0.0.1:5055");
    // A list of addresses is checked entry by entry but stored as the one string that was given.
    EXPECT_EQ(parse({"--rooms", "10.0.0.1:7457,10.0.0.2:7458"}).options->roomsAddress, "10.0.0.1:7457,10.0.0.2:7458")
        << "several front ends";
    EXPECT_EQ(options.cdnHost, "cdn.test");
    EXPECT_EQ(options.policyHost, "policy.test");
    EXPECT_EQ(options.gdprHost, "gdpr.test");
    EXPECT_EQ(options.caFile, "/tmp/ca.pem");
    EXPECT_EQ(options.scriptFile, "run.txt");
    EXPECT_TRUE(options.offscreen);
    EXPECT_TRUE(options.realtime);
    EXPECT_TRUE(options.log);
    EXPECT_TRUE(options.openLinks);
    EXPECT_TRUE(options.help);
    EXPECT_TRUE(options.version);
}

// As every other program of ours: -h is --help.
TEST_F(ProgramOptionsTest, DashHAsksForHelp)
{
    const ParsedOptions parsed = parse({"-h"});
    ASSERT_TRUE(parsed.options) << parsed.error;
    EXPECT_TRUE(parsed.options->help);
    EXPECT_FALSE(parse({}).options->help);
}

TEST_F(ProgramOptionsTest, AnEmptyValueKeepsTheDefault)
{
    // "--cdn-host=" leaves the host empty on purpose: its fetches then fail.
    const ParsedOptions parsed = parse({"--cdn-host=", "--lang="});
    ASSERT_TRUE(parsed.options) << parsed.error;
    EXPECT_EQ(parsed.options->cdnHost, "");
    // An empty language is treated as not given, so the value derived from LANG stays.
    EXPECT_EQ(parsed.options->language, "ko_KR");
}

TEST_F(ProgramOptionsTest, ARepeatedFlagKeepsItsLastValue)
{
    // The two forms override each other by position alone, and a repeated switch stays on instead
    // of toggling.
    const ParsedOptions parsed = parse({"--lang", "de_DE", "--lang=fr_FR", "--log", "--log"});
    ASSERT_TRUE(parsed.options) << parsed.error;
    EXPECT_EQ(parsed.options->language, "fr_FR");
    EXPECT_TRUE(parsed.options->log);
}

TEST_F(ProgramOptionsTest, RefusesCommandLinesItCannotUse)
{
    struct Case {
        std::vector<std::string_view> args;
        std::string_view errorMentions;
    };
    const Case cases[] = {
        {{"--frobnicate"}, "--frobnicate"},
        {{"game.txt"}, "game.txt"},
        {{"--script"}, "--script needs a value"},
        {{"--log=yes"}, "--log takes no value"},
        {{"--offscreen=1", "--log"}, "--offscreen takes no value"},
        {{"--log", "--game"}, "--game needs a value"},
        {{"--rooms", "localhost"}, "HOST:PORT"},
        {{"--rooms", ":5055"}, "HOST:PORT"},
        {{"--rooms", "localhost:0"}, "HOST:PORT"},
        {{"--rooms", "localhost:65536"}, "HOST:PORT"},
        {{"--rooms", "localhost:50x"}, "HOST:PORT"},
        {{"--rooms", "10.0.0.1:7457,10.0.0.2"}, "HOST:PORT"},
        {{"--rooms", "10.0.0.1:7457,"}, "HOST:PORT"},
        {{"--rooms", "tls://10.0.0.1:7457,10.0.0.2:7458"}, "all TLS or none"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.args));
        const ParsedOptions parsed = parse(c.args);
        EXPECT_FALSE(parsed.options);
        EXPECT_NE(parsed.error.find(c.errorMentions), std::string::npos) << parsed.error;
    }
}

TEST_F(ProgramOptionsTest, NeedsSomewhereToKeepTheSaves)
{
    // With neither HOME nor XDG_DATA_HOME there is no default to derive, so parsing fails unless
    // --data-dir names the place.
    environment.erase("HOME");
    EXPECT_FALSE(parse({}).options);
    EXPECT_TRUE(parse({"--data-dir", "/tmp/d"}).options);
}

TEST(LocaleCodes, SplitLanguageAndCountry)
{
    struct Case {
        std::string_view locale;
        std::string_view language;
        std::string_view country;
    };
    // Encoding and modifier are cut off, and "C", "POSIX" and an empty name become en_US. Only the
    // language part is swapped for the old code: id_ID gives in_ID but keeps country ID. "ida_KE"
    // guards against matching "id" as a mere prefix.
    const Case cases[] = {
        {"ko_KR.UTF-8", "ko_KR", "KR"}, {"pt_BR", "pt_BR", "BR"}, {"sr_RS@latin", "sr_RS", "RS"},
        {"de", "de", ""},               {"C", "en_US", "US"},     {"POSIX", "en_US", "US"},
        {"C.UTF-8", "en_US", "US"},     {"", "en_US", "US"},
        // The phone's host reports Indonesian by Java's old code.
        {"id_ID.UTF-8", "in_ID", "ID"}, {"id", "in", ""}, {"ida_KE", "ida_KE", "KE"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.locale);
        const tidemark::LocaleCodes codes = tidemark::locale_codes(c.locale);
        EXPECT_EQ(codes.language, c.language);
        EXPECT_EQ(codes.country, c.country);
    }
}

TEST(Usage, ListsEveryFlag)
{
    const std::string usage = tidemark::usage_text();
    // The spaces around each name make it match as a whole entry at the start of its column, not
    // as a mention within another flag's description.
    for (const char* flag : {"  --data-dir ", "  --assets ", "  --lang ", "  --country ", "  --rooms ", "  --cdn-host ",
                             "  --policy-host ", "  --gdpr-host ", "  --ca-file ", "  --offscreen ", "  --realtime ",
                             "  --script ", "  --game ", "  --log ", "  --open-links ", "  -h,--help ", "  --version "}) {
        SCOPED_TRACE(flag);
        EXPECT_NE(usage.find(flag), std::string::npos);
    }
    EXPECT_NE(usage.find("--rooms [tls://]HOST:PORT"), std::string::npos) << usage;
    EXPECT_TRUE(usage.ends_with("comments.\n")) << usage;
}

// Every command a script may hold is named in --help with its arguments, and
// each so named is one the script reader takes.
TEST(Usage, NamesEveryScriptCommand)
{
    const std::string usage = tidemark::usage_text();
    // Searching only from this heading keeps words elsewhere in the help from counting. Were the
    // heading gone, substr would throw and the test would fail.
    const std::string scriptPart = usage.substr(usage.find("Script lines:"));
    struct Case {
        const char* synopsis;
        const char* line;
    };
    const Case cases[] = {
        {"tap X Y", "tap 360 700"},
        {"back", "back"},
        {"wait SECONDS", "wait 1.5"},
        {"wait-idle", "wait-idle"},
        {"wait-screen NAME SECONDS", "wait-screen MenuScene 5"},
        {"wait-turn SECONDS", "wait-turn 20"},
        {"background", "background"},
        {"foreground", "foreground"},
        {"host NAME ARGS...", "host setRewardAdUndo 3"},
        {"screenshot FILE.png", "screenshot menu.png"},
        {"quit", "quit"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.synopsis);
        bool bNamed = false;
        // The delimiters demand the whole synopsis: "back" is not found in " background,", since a
        // comma or full stop must follow it. A synopsis may begin a line but must not be wrapped
        // across two.
        for (const char* before : {" ", "\n"}) {
            for (const char* after : {",", "."})
                bNamed = bNamed || scriptPart.find(before + std::string(c.synopsis) + after) != std::string::npos;
        }
        EXPECT_TRUE(bNamed) << usage;
        EXPECT_EQ(tidemark::parse_script(c.line).error, "");
    }
    // Fails when a command is added to the script reader's list without a row in this table.
    EXPECT_EQ(tidemark::script_synopses().size(), std::size(cases));
}

}  // namespace
