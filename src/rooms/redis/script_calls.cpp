/*
 * Turns typed requests into Redis commands and checks Redis's replies back into typed results. The
 * command builders write JSON or plain strings whose field names and argument order are the ones
 * the Lua scripts read, so the two sides have to change together. On the way back, replies with
 * JSON go through parse_json and then through small readers that return nullopt on a wrong shape,
 * so the read functions build a result only from checked parts. Nothing here talks to Redis or
 * keeps state: the caller sends a command and hands its reply to the matching reader.
 */
#include "rooms/redis/script_calls.h"

#include "rooms/redis/redis_connection.h"
#include "rooms/redis/scripts.h"
#include "rooms/room_rules.h"

#include <hiredis/hiredis.h>
#include <json/reader.h>
#include <json/writer.h>

#include <algorithm>
#include <charconv>
#include <climits>
#include <memory>
#include <string_view>

namespace rooms::redis_calls {
namespace {

// Far deeper than any reply the scripts write.
constexpr int kMaxReplyDepth = 16;

// The texts are keys of the join script's comparisons table; one that is not a key there would
// make the script call nil and fail.
const char* comparison_text(Comparison comparison)
{
    switch (comparison) {
    case Comparison::Equal: return "=";
    case Comparison::NotEqual: return "!=";
    case Comparison::Less: return "<";
    case Comparison::LessOrEqual: return "<=";
    case Comparison::Greater: return ">";
    case Comparison::GreaterOrEqual: return ">=";
    }
    // Reached only by a value outside the enumerators; it keeps the function returning a usable
    // text on every path.
    return "=";
}

// Sets exactly one key: "p" for a property to look up, "v" for a literal. The script tests p
// first, so C0 > 5 travels as {"p":"C0"} and {"v":5}.
Json::Value operand_json(const Filter::Operand& operand)
{
    Json::Value term(Json::objectValue);
    if (const auto* name = std::get_if<std::string>(&operand))
        term["p"] = *name;
    else
        term["v"] = Json::Int64(std::get<std::int64_t>(operand));
    return term;
}

// The filter as the join script evaluates it: nodes numbered from 1, the
// root last.
Json::Value filter_json(const Filter& filter)
{
    // No nodes gives an empty array, which the script takes as a filter that matches every room.
    Json::Value nodes(Json::arrayValue);
    for (const Filter::Node& node : filter.nodes()) {
        Json::Value entry(Json::objectValue);
        if (node.kind == Filter::Node::Kind::Compare) {
            entry["k"] = "cmp";
            entry["c"] = comparison_text(node.comparison);
            entry["a"] = operand_json(node.left);
            entry["b"] = operand_json(node.right);
        } else {
            entry["k"] = node.kind == Filter::Node::Kind::And ? "and" : "or";
            // Child indexes count from 0 here and from 1 in Lua. For C0 = 1 AND C1 < 5, with the
            // comparisons at 0 and 1, the "and" node carries l = 1 and r = 2, and evaluation
            // starts at node 3, the last.
            entry["l"] = Json::UInt64(node.leftNode + 1);
            entry["r"] = Json::UInt64(node.rightNode + 1);
        }
        nodes.append(entry);
    }
    return nodes;
}

// Both bounds are inclusive, as the script hands them to ZCOUNT. A range with low above high is
// passed on as it is; the script counts it as holding no rooms.
Json::Value ranges_json(const std::vector<PropertyRange>& ranges)
{
    Json::Value list(Json::arrayValue);
    for (const PropertyRange& range : ranges) {
        Json::Value entry(Json::objectValue);
        entry["p"] = range.name;
        entry["lo"] = Json::Int64(range.low);
        entry["hi"] = Json::Int64(range.high);
        list.append(entry);
    }
    return list;
}

Json::Value properties_json(const Properties& properties)
{
    Json::Value object(Json::objectValue);
    for (const auto& [name, value] : properties)
        object[name] = value;
    return object;
}

// Lenient, unlike the other readers: a value that is not an int is left out, and anything but an
// object gives no properties. isInt also rejects numbers outside int's range, on which asInt would
// throw.
Properties properties_of(const Json::Value& object)
{
    Properties properties;
    if (!object.isObject())
        return properties;
    for (const std::string& name : object.getMemberNames())
        if (object[name].isInt())
            properties[name] = object[name].asInt();
    return properties;
}

std::string to_json(const Json::Value& value)
{
    Json::StreamWriterBuilder builder;
    builder["indentation"] = "";
    builder["emitUTF8"] = true;
    return Json::writeString(builder, value);
}

std::optional<Json::Value> parse_json(const redisReply* reply)
{
    // A GET of a missing key answers with a nil reply, not a string, so an absent record ends here
    // as nullopt.
    if (is_error(reply) || reply->type != REDIS_REPLY_STRING)
        return std::nullopt;
    Json::Value value;
    Json::CharReaderBuilder builder;
    builder["stackLimit"] = kMaxReplyDepth;
    const std::unique_ptr<Json::CharReader> reader(builder.newCharReader());
    try {
        // The text is bounded by the reply's length, not by a terminating zero. Passing nullptr
        // drops the reader's error text, since callers learn only that there is no value.
        if (!reader->parse(reply->str, reply->str + reply->len, &value, nullptr))
            return std::nullopt;
    } catch (const Json::Exception&) {
        // The reader throws instead of failing on nesting deeper than it goes.
        return std::nullopt;
    }
    return value;
}

std::string milliseconds_text(std::chrono::milliseconds duration)
{
    return std::to_string(duration.count());
}

std::optional<int> int_of(const Json::Value& value)
{
    if (!value.isInt())
        return std::nullopt;
    return value.asInt();
}

// Members [{n, fe, name}]; nullopt when any entry is not one.
std::optional<std::vector<Member>> members_of(const Json::Value& list)
{
    if (!list.isArray())
        return std::nullopt;
    std::vector<Member> members;
    for (const Json::Value& entry : list) {
        // isObject has to come first, because indexing a non-object by name throws. A missing
        // field reads as null, so a member without a name passes and gets an empty one, while a
        // missing number or front end voids the whole list.
        if (!entry.isObject() || !entry["n"].isInt() || !entry["fe"].isString() ||
            !(entry["name"].isString() || entry["name"].isNull()))
            return std::nullopt;
        members.push_back({entry["n"].asInt(), entry["fe"].asString(), entry["name"].asString()});
    }
    return members;
}

// A list as a script returns it: an array, or cjson's empty table (or
// nothing) when it is empty.
std::optional<Json::Value> list_of(const Json::Value& value)
{
    if (value.isNull() || (value.isObject() && value.empty()))
        return Json::Value(Json::arrayValue);
    if (!value.isArray())
        return std::nullopt;
    return value;
}

// Keys of dropped records.
std::optional<std::vector<std::string>> keys_of(const Json::Value& value)
{
    const std::optional<Json::Value> list = list_of(value);
    if (!list)
        return std::nullopt;
    std::vector<std::string> keys;
    for (const Json::Value& key : *list) {
        if (!key.isString())
            return std::nullopt;
        keys.push_back(key.asString());
    }
    return keys;
}

// {members, master}, or {} (cjson's empty table) once the room is gone.
std::optional<LeaveReply> leave_of(const Json::Value& outcome)
{
    if (!outcome.isObject())
        return std::nullopt;
    // Only a missing members field means the room is gone; the object may still hold other fields,
    // such as the dropped keys that read_leave takes from it.
    if (outcome["members"].isNull())
        return LeaveReply{{}, 0, {}};
    std::optional<std::vector<Member>> members = members_of(outcome["members"]);
    const std::optional<int> master = int_of(outcome["master"]);
    // A list of members without a master is refused, so a room that still has players does not
    // come back with master 0.
    if (!members || !master)
        return std::nullopt;
    return LeaveReply{std::move(*members), *master, {}};
}

}  // namespace

std::string inbox_channel(const std::string& frontEnd)
{
    return "tm:fe:" + frontEnd + ":inbox";
}

Command join_command(const JoinPlan& plan, const std::string& frontEnd)
{
    const JoinRandomRequest& search = plan.join.request;
    const RoomOptions& options = plan.join.options;
    Json::Value request(Json::objectValue);
    // Sent as a number because the script compares it with KIND_RANDOM and KIND_CREATE, written
    // into its text from the same enum.
    request["kind"] = static_cast<int>(plan.join.kind);
    request["world"] = plan.world;
    request["n"] = plan.player;
    request["name"] = plan.playerName;
    request["fe"] = frontEnd;
    request["lobby"] = plan.searchLobbyKey;
    request["sql"] = search.lobbyType == kLobbySql;
    request["maxPlayers"] = search.maxPlayers;
    request["filter"] = filter_json(plan.filter);
    // Outside an SQL lobby the ranges stay empty, so the script searches the lobby's whole index
    // of open rooms; there it matches by the expected properties and ignores the filter.
    request["ranges"] = ranges_json(search.lobbyType == kLobbySql ? plan.filter.ranges() : std::vector<PropertyRange>{});
    request["expected"] = properties_json(search.expectedProperties);
    request["random"] = Json::UInt(plan.draw);
    request["roomName"] = plan.join.roomName;
    // Looked at only when the script has to create a room, so invalid options do not stop a join
    // that finds a match.
    request["createValid"] = plan.createValid;
    Json::Value room(Json::objectValue);
    room["lobby"] = lobby_key(plan.world, options.lobbyType, options.lobbyName);
    room["max"] = options.maxPlayers;
    // The script closes a room to joiners when its member count reaches limit; max is only what a
    // search for a given size compares and what the joiner is told.
    room["limit"] = player_limit(options);
    room["open"] = options.open;
    room["visible"] = options.visible;
    room["props"] = properties_json(options.customProperties);
    room["listed"] = properties_json(listed_properties(options));
    request["room"] = room;
    // The "0" tells EVAL that no key names follow, so the JSON arrives as ARGV[1]. The other EVAL
    // commands rely on this too: their arguments must keep the order in which the scripts number
    // them.
    return {"EVAL", redis_scripts::join(), "0", to_json(request)};
}

Command leave_command(const std::string& roomKey, int player)
{
    return {"EVAL", redis_scripts::leave(), "0", roomKey, std::to_string(player)};
}

Command enrol_command(const std::string& frontEnd, std::chrono::milliseconds liveness, long long highestPlayer)
{
    return {"EVAL", redis_scripts::enrol(), "0", frontEnd, milliseconds_text(liveness), std::to_string(highestPlayer)};
}

Command refresh_command(const std::string& frontEnd, std::chrono::milliseconds liveness)
{
    return {"EVAL", redis_scripts::refresh(), "0", frontEnd, milliseconds_text(liveness)};
}

Command reap_command(const std::string& frontEnd)
{
    return {"EVAL", redis_scripts::reap(), "0", frontEnd};
}

Command farewell_command(const std::string& frontEnd)
{
    // Deletes only the liveness key. The registration and the placements stay, so the next reap by
    // another front end finds this one dead at once and takes its players out of their rooms.
    return {"DEL", "tm:fe:" + frontEnd + ":alive"};
}

Command player_block_command(long long block)
{
    // INCRBY answers with the counter after the addition. From 200, a block of 100 answers 300,
    // and the caller owns 201 to 300.
    return {"INCRBY", "tm:players", std::to_string(block)};
}

Command placements_command(const std::string& frontEnd)
{
    return {"HGETALL", "tm:fe:" + frontEnd + ":in"};
}

Command room_record_command(const std::string& roomKey)
{
    return {"GET", "tm:room:" + roomKey};
}

Command memory_info_command()
{
    return {"INFO", "memory"};
}

std::optional<JoinReply> read_join(const redisReply* reply)
{
    const std::optional<Json::Value> result = parse_json(reply);
    if (!result || !result->isObject())
        return std::nullopt;
    const std::optional<int> code = int_of((*result)["code"]);
    std::optional<std::vector<std::string>> dropped = keys_of((*result)["dropped"]);
    const std::optional<int> visited = int_of((*result)["visited"]);
    if (!code || !dropped || !visited || *visited < 0)
        return std::nullopt;
    // A refusal returns before the room and key are looked for, as it carries neither. The dropped
    // keys still go along, because a search can throw away damaged records and then match nothing.
    if (*code != error::kOk)
        return JoinReply{*code, {}, {}, 0, {}, {}, std::move(*dropped), *visited};
    const Json::Value& room = (*result)["room"];
    const Json::Value& key = (*result)["key"];
    if (!key.isString() || !room.isObject() || !room["name"].isString())
        return std::nullopt;
    std::optional<std::vector<Member>> members = members_of(room["members"]);
    const std::optional<int> maxPlayers = int_of(room["max"]);
    // The script adds the joiner before it answers, so a successful join with no members cannot be
    // genuine.
    if (!members || members->empty() || !maxPlayers)
        return std::nullopt;
    return JoinReply{error::kOk,         key.asString(),      room["name"].asString(), *maxPlayers,
                     properties_of(room["props"]), std::move(*members), std::move(*dropped), *visited};
}

std::optional<LeaveReply> read_leave(const redisReply* reply)
{
    const std::optional<Json::Value> result = parse_json(reply);
    if (!result || !result->isObject())
        return std::nullopt;
    std::optional<LeaveReply> leave = leave_of(*result);
    const std::optional<std::vector<std::string>> dropped = keys_of((*result)["dropped"]);
    if (!leave || !dropped)
        return std::nullopt;
    // leave_of leaves the dropped keys empty, so they are filled in here from the same object.
    leave->droppedRooms = *dropped;
    return leave;
}

std::optional<ReapReply> read_reap(const redisReply* reply)
{
    const std::optional<Json::Value> result = parse_json(reply);
    if (!result || !result->isObject())
        return std::nullopt;
    const std::optional<Json::Value> buried = list_of((*result)["buried"]);
    std::optional<std::vector<std::string>> dropped = keys_of((*result)["dropped"]);
    if (!buried || !dropped)
        return std::nullopt;
    ReapReply reap{{}, std::move(*dropped)};
    for (const Json::Value& notice : *buried) {
        if (!notice.isObject() || !notice["key"].isString() || !notice["n"].isInt())
            return std::nullopt;
        // Each notice carries members and master beside its key and n, so leave_of reads it
        // directly. Its droppedRooms stays empty: the keys are reported once, for the whole reap.
        // One unreadable notice voids the entire reply.
        std::optional<LeaveReply> leave = leave_of(notice);
        if (!leave)
            return std::nullopt;
        reap.burials.push_back({notice["key"].asString(), notice["n"].asInt(), std::move(*leave)});
    }
    return reap;
}

bool read_refresh(const redisReply* reply)
{
    // False covers a failed command as well as the script's 0, so the caller cannot tell the two
    // apart from this result.
    return !is_error(reply) && reply->type == REDIS_REPLY_INTEGER && reply->integer == 1;
}

std::optional<long long> read_player_block(const redisReply* reply)
{
    // Player numbers are held as int here and checked against the same range in the scripts, so a
    // block that ends above INT_MAX is refused.
    if (is_error(reply) || reply->type != REDIS_REPLY_INTEGER || reply->integer > INT_MAX)
        return std::nullopt;
    return reply->integer;
}

std::optional<std::vector<std::pair<int, std::string>>> read_placements(const redisReply* reply)
{
    if (is_error(reply) || reply->type != REDIS_REPLY_ARRAY)
        return std::nullopt;
    std::vector<std::pair<int, std::string>> placements;
    // HGETALL answers with a flat array of field, value, field, value; the bound i + 1 keeps a
    // field without a value from being read.
    for (std::size_t i = 0; i + 1 < reply->elements; i += 2) {
        const std::string player = reply_text(*reply->element[i]);
        int number = 0;
        const auto [end, code] = std::from_chars(player.data(), player.data() + player.size(), number);
        // The whole field has to be a number that fits an int: "12" is kept, while "12x" and
        // "99999999999" are skipped. Unlike in the JSON readers, a bad entry costs only itself.
        if (code != std::errc() || end != player.data() + player.size())
            continue;
        placements.emplace_back(number, reply_text(*reply->element[i + 1]));
    }
    return placements;
}

std::optional<std::vector<Member>> read_room_members(const redisReply* reply)
{
    const std::optional<Json::Value> room = parse_json(reply);
    if (!room || !room->isObject())
        return std::nullopt;
    return members_of((*room)["members"]);
}

std::string eviction_refusal(const redisReply* reply)
{
    static constexpr std::string_view kField = "maxmemory_policy:";
    static constexpr std::string_view kRequired = "noeviction";
    static constexpr std::size_t kMaxPolicyText = 64;  // a hostile server's text goes into a log line
    static constexpr const char* kUnreadable = "redis refused: cannot read its maxmemory-policy";
    if (is_error(reply) || reply->type != REDIS_REPLY_STRING)
        return kUnreadable;
    const std::string_view info(reply->str, reply->len);
    const std::size_t at = info.find(kField);
    // The field has to start a line, so a longer field name that merely ends in the same text is
    // not taken for it.
    if (at == std::string_view::npos || (at > 0 && info[at - 1] != '\n'))
        return kUnreadable;
    std::string_view policy = info.substr(at + kField.size());
    // Cuts at the end of the line or at the length limit, whichever is first. With no line end,
    // find_first_of gives npos and the limit applies.
    policy = policy.substr(0, std::min(policy.find_first_of("\r\n"), kMaxPolicyText));
    if (policy == kRequired)
        return {};
    return "redis refused: maxmemory-policy is " + std::string(policy) + ", and rooms need " + std::string(kRequired);
}

}  // namespace rooms::redis_calls
