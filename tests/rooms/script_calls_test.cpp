// Script replies are read as outside input: a reply of the wrong shape is
// no answer, never an exception on the Redis worker.
#include "rooms/redis/script_calls.h"

#include <gtest/gtest.h>
#include <hiredis/hiredis.h>

#include <string>

namespace rooms::redis_calls {
namespace {

// The reply borrows the bytes of `text` and owns nothing: the string must outlive it and stay
// unchanged, and the reply must not go to freeReplyObject(). Taking a non-const reference keeps
// temporaries out, which is why the tests copy their constants first.
redisReply text_reply(std::string& text)
{
    redisReply reply{};
    reply.type = REDIS_REPLY_STRING;
    reply.str = text.data();
    reply.len = text.size();
    return reply;
}

const std::string kSoundJoin =
    R"({"code":0,"visited":1,"dropped":{},"key":"w\u001froom-1","room":{"name":"room-1","max":2,)"
    R"("props":{"C0":4},"members":[{"n":7,"fe":"ab","name":"p"}]}})";

// Shows that the unedited text reads; without that, the damaged cases below could be refused for
// some other reason. The ASSERTs stop the test before an empty optional or an empty member list is
// accessed.
TEST(ScriptReplies, ASoundJoinReplyReads)
{
    std::string text = kSoundJoin;
    const redisReply reply = text_reply(text);
    const std::optional<JoinReply> join = read_join(&reply);
    ASSERT_TRUE(join);
    EXPECT_EQ(join->roomName, "room-1");
    ASSERT_EQ(join->members.size(), 1u);
    EXPECT_EQ(join->members[0].number, 7);
    EXPECT_EQ(join->properties, (Properties{{"C0", 4}}));
}

TEST(ScriptReplies, DamagedJoinRepliesReadAsNoAnswer)
{
    struct Case {
        const char* name;
        const char* from;  // replaced in the sound reply
        const char* to;
    };
    // Each case spoils one value and leaves the rest sound. 1e20 is beyond any 64-bit integer, and
    // 4294967296 is 2^32, which would become 0 if cut to 32 bits.
    const Case cases[] = {
        {"a member number out of range", R"("n":7)", R"("n":1e20)"},
        {"a member number as text", R"("n":7)", R"("n":"abc")"},
        {"a room name as an object", R"("name":"room-1")", R"("name":{})"},
        {"a player limit out of range", R"("max":2)", R"("max":4294967296)"},
        {"no members", R"([{"n":7,"fe":"ab","name":"p"}])", "[]"},
        {"a visit count as text", R"("visited":1)", R"("visited":"1")"},
        {"dropped keys not text", R"("dropped":{})", R"("dropped":[1])"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string text = kSoundJoin;
        // Only the first match is replaced. A fragment that is not in the text makes find() return
        // npos, and replace() then throws, so a stale case fails instead of testing the sound
        // reply.
        text.replace(text.find(c.from), std::string(c.from).size(), c.to);
        const redisReply reply = text_reply(text);
        EXPECT_FALSE(read_join(&reply));
    }
}

// The reap's empty lists come as cjson's empty tables.
TEST(ScriptReplies, AReapReplyReadsItsBurialsAndTheRecordsItDropped)
{
    struct Case {
        const char* name;
        const char* text;
        std::optional<std::size_t> burials;  // nullopt: no answer
        std::size_t dropped;
    };
    // A count of 0 is an answer with nothing in it, unlike nullopt, where the whole reply is
    // refused. One bad entry is enough for that: "dropped":[1] refuses the reply although its
    // burials are fine.
    const Case cases[] = {
        {"nothing to do", R"({"buried":{},"dropped":{}})", 0, 0},
        {"a burial and a dropped record",
         R"({"buried":[{"key":"w\u001froom-1","n":9,"members":[{"n":7,"fe":"ab","name":"p"}],"master":7}],)"
         R"("dropped":["w\u001fbad"]})",
         1, 1},
        {"only a dropped record", R"({"buried":{},"dropped":["w\u001fbad"]})", 0, 1},
        {"dropped keys not text", R"({"buried":{},"dropped":[1]})", std::nullopt, 0},
        {"burials as a number", R"({"buried":3,"dropped":{}})", std::nullopt, 0},
        {"a burial with no player", R"({"buried":[{"key":"w","members":{}}],"dropped":{}})", std::nullopt, 0},
        {"burials without their object", "[]", std::nullopt, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string text = c.text;
        const redisReply reply = text_reply(text);
        const std::optional<ReapReply> reap = read_reap(&reply);
        // Compares answer with no answer first, so that neither optional is read while empty.
        // Refused cases stop here and their `dropped` is not looked at.
        ASSERT_EQ(reap.has_value(), c.burials.has_value());
        if (!reap)
            continue;
        EXPECT_EQ(reap->burials.size(), *c.burials);
        EXPECT_EQ(reap->droppedRooms.size(), c.dropped);
    }
}

TEST(ScriptReplies, ShapelessRepliesReadAsNoAnswerForEveryScript)
{
    struct Case {
        const char* name;
        std::string text;
    };
    // The nested cases open 2000 levels and close none, which would cost a recursive parser stack
    // for each level. The empty case still has a valid pointer, with length 0.
    const Case cases[] = {
        {"a number", "1"},
        {"nested past any reply", std::string(2000, '[')},
        {"an object nested past any reply", std::string(2000, '{')},
        {"not JSON", "{"},
        {"empty", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string text = c.text;
        const redisReply reply = text_reply(text);
        // EXPECT and not ASSERT, so that one reader accepting the text does not hide the results
        // of the others.
        EXPECT_FALSE(read_join(&reply));
        EXPECT_FALSE(read_leave(&reply));
        EXPECT_FALSE(read_reap(&reply));
        EXPECT_FALSE(read_room_members(&reply));
    }
}

}  // namespace
}  // namespace rooms::redis_calls
