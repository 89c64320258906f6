/*
 * Builds the Lua text of five scripts that keep rooms, lobby indexes and front end registrations
 * in step. C++ constants are put in front of a shared Lua library, and the join, leave and reap
 * scripts are appended to that; enrol and refresh touch no rooms and stand alone. Within the
 * library, load_room checks each record it reads and store_room writes a room together with its
 * lobby entry and indexes, so changes to a room should go through them. The strings are built once
 * at start-up in the order they are defined, so each has to stand below those it uses.
 */
#include "rooms/redis/scripts.h"

#include "rooms/room_rules.h"

namespace rooms::redis_scripts {
namespace {

// Gives one line of Lua: lua_number("OK", 0) yields "local OK = 0" and a newline. The newline
// matters, as the pieces are joined without anything between them. Each name becomes a local of
// the script that the code after it can use, so the constants have to precede the library.
std::string lua_number(const char* name, int value)
{
    return "local " + std::string(name) + " = " + std::to_string(value) + "\n";
}

// The rules' constants, spelled once in C++ and written into the scripts.
const std::string kConstants =
    "local SEPARATOR = '\\" + std::to_string(static_cast<int>(kKeySeparator)) + "'\n" +
    lua_number("OK", error::kOk) + lua_number("NO_MATCH", error::kNoMatchFound) +
    lua_number("ROOM_EXISTS", error::kRoomExists) + lua_number("BAD_OPTIONS", error::kInvalidRequest) +
    lua_number("NOT_REGISTERED", error::kConnectFailed) +
    lua_number("KIND_RANDOM", static_cast<int>(JoinKind::Random)) +
    lua_number("KIND_CREATE", static_cast<int>(JoinKind::Create)) +
    lua_number("MAX_VISITED", static_cast<int>(kMaxRoomsVisited));

// Shared by the scripts that take players out of rooms.
const std::string kCommon = kConstants + R"lua(
-- Records are outside input: another program may have written them.
local function is_int(value)
  return type(value) == 'number' and value == math.floor(value) and value >= -2147483648 and value <= 2147483647
end

local function are_properties(object)
  if type(object) ~= 'table' then return false end
  for name, value in pairs(object) do
    if type(name) ~= 'string' or not is_int(value) then return false end
  end
  return true
end

local function is_member(member)
  return type(member) == 'table' and is_int(member.n) and type(member.fe) == 'string' and
    (member.name == nil or member.name == cjson.null or type(member.name) == 'string')
end

local function is_room(room)
  if type(room) ~= 'table' or type(room.name) ~= 'string' or type(room.lobby) ~= 'string' or
    not is_int(room.max) or not is_int(room.limit) or type(room.open) ~= 'boolean' or
    type(room.visible) ~= 'boolean' or not are_properties(room.props) or not are_properties(room.listed) or
    type(room.members) ~= 'table' then
    return false
  end
  for _, member in ipairs(room.members) do
    if not is_member(member) then return false end
  end
  return true
end

-- The lobby keeps, for each room that may take a joiner, only what a
-- search tests, in a form read without decoding: the player limit asked
-- for, then each listed property as LISTED name VALUE and each property as
-- ANY name VALUE. Names hold no control characters, so the marks are safe.
local LISTED, ANY, VALUE = '\30', '\28', '\29'

local function summary(room)
  local parts = {tostring(room.max)}
  for name, value in pairs(room.listed) do table.insert(parts, LISTED .. name .. VALUE .. value) end
  for name, value in pairs(room.props) do table.insert(parts, ANY .. name .. VALUE .. value) end
  return table.concat(parts)
end

-- Beside each lobby, indexes of the same rooms for searches: all of them
-- (every score 0) and, for each listed property, by its value. Members of
-- equal score sort by key.
local function index_key(lobby, property)
  if property then return 'tm:lobby:' .. lobby .. SEPARATOR .. 'by' .. SEPARATOR .. property end
  return 'tm:lobby:' .. lobby .. SEPARATOR .. 'open'
end

local function unlist(key, lobby, listed)
  redis.call('HDEL', 'tm:lobby:' .. lobby, key)
  redis.call('ZREM', index_key(lobby), key)
  for name in pairs(listed) do redis.call('ZREM', index_key(lobby, name), key) end
end

local function store_room(key, room)
  redis.call('SET', 'tm:room:' .. key, cjson.encode(room))
  if not (room.open and room.visible and #room.members < room.limit) then
    unlist(key, room.lobby, room.listed)
    return
  end
  redis.call('HSET', 'tm:lobby:' .. room.lobby, key, summary(room))
  redis.call('ZADD', index_key(room.lobby), 0, key)
  for name, value in pairs(room.listed) do redis.call('ZADD', index_key(room.lobby, name), value, key) end
end

-- Takes the room of `key` out of `lobby` and its indexes, as its lobby
-- entry lists it: its record may be past reading.
local function unlist_entry(key, lobby)
  local entry = redis.call('HGET', 'tm:lobby:' .. lobby, key)
  local listed = {}
  if entry then
    for name in string.gmatch(entry, LISTED .. '([^' .. LISTED .. ANY .. VALUE .. ']+)' .. VALUE) do listed[name] = 0 end
  end
  unlist(key, lobby, listed)
end

-- Keys of the damaged records this call threw away, for the caller's log.
local dropped = {}

-- The room of `key`, or nil when there is none or its record is damaged;
-- a damaged record goes, and with it its entry in `lobby` (the lobby the
-- caller found it in, when it knows one).
local function load_room(key, lobby)
  local text = redis.call('GET', 'tm:room:' .. key)
  if not text then return nil end
  local decoded, room = pcall(cjson.decode, text)
  if decoded and is_room(room) then return room end
  redis.call('DEL', 'tm:room:' .. key)
  if lobby then unlist_entry(key, lobby) end
  if decoded and type(room) == 'table' and type(room.lobby) == 'string' then unlist_entry(key, room.lobby) end
  table.insert(dropped, key)
  return nil
end

-- Takes player n out of the room; the earliest joiner left is the master.
local function leave(key, n)
  local room = load_room(key)
  if not room then return {} end
  local remaining = {}
  for _, member in ipairs(room.members) do
    if member.n == n then
      redis.call('HDEL', 'tm:fe:' .. member.fe .. ':in', n)
    else
      table.insert(remaining, member)
    end
  end
  room.members = remaining
  if #remaining == 0 then
    redis.call('DEL', 'tm:room:' .. key)
    unlist(key, room.lobby, room.listed)
    return {}
  end
  store_room(key, room)
  return {members = remaining, master = remaining[1].n}
end
)lua";

// Registration is checked first, so a buried front end cannot place a player. Unless the kind is
// create, find_room looks for a match; with none, a random join is refused and the other kinds go
// on to create, using a counter for the name when none was given. When more than MAX_VISITED rooms
// are on offer, one draw picks both the window and the room: with a limit of 4, 10 rooms and draw
// 28, the window starts at 28 % 10 = 8, wraps round to ranks 8, 9, 0 and 1, and pick 2 takes the
// third match by key.
const std::string kJoin = kCommon + R"lua(
local request = cjson.decode(ARGV[1])
local visited = 0
if redis.call('SISMEMBER', 'tm:fes', request.fe) == 0 then
  return cjson.encode({code = NOT_REGISTERED})
end

local function property(entry, mark, name)
  local label = mark .. name .. VALUE
  local at = string.find(entry, label, 1, true)
  if not at then return nil end
  return tonumber(string.match(entry, '^-?%d+', at + #label))
end

local function operand(term, entry)
  if term.p then return property(entry, LISTED, term.p) end
  return term.v
end

local comparisons = {
  ['='] = function(a, b) return a == b end, ['!='] = function(a, b) return a ~= b end,
  ['<'] = function(a, b) return a < b end, ['<='] = function(a, b) return a <= b end,
  ['>'] = function(a, b) return a > b end, ['>='] = function(a, b) return a >= b end,
}

-- A comparison with a property the room does not list is false, as NULL is in SQL.
local function evaluate(nodes, index, entry)
  local node = nodes[index]
  if node.k == 'and' then return evaluate(nodes, node.l, entry) and evaluate(nodes, node.r, entry) end
  if node.k == 'or' then return evaluate(nodes, node.l, entry) or evaluate(nodes, node.r, entry) end
  local left, right = operand(node.a, entry), operand(node.b, entry)
  if left == nil or right == nil then return false end
  return comparisons[node.c](left, right)
end

local function matches(entry)
  if request.sql then
    return #request.filter == 0 or evaluate(request.filter, #request.filter, entry)
  end
  for name, value in pairs(request.expected) do
    if property(entry, ANY, name) ~= value then return false end
  end
  return true
end

-- The rooms a search looks through: the open rooms of the lobby or, when
-- the filter bounds listed properties, those in the narrowest of its
-- ranges, as an index and the ranks [first, first + count) in it.
local function narrowest_offer()
  local offer = {index = index_key(request.lobby), first = 0}
  offer.count = redis.call('ZCARD', offer.index)
  for _, range in ipairs(request.ranges) do
    local index = index_key(request.lobby, range.p)
    local count = 0
    if range.lo <= range.hi then count = redis.call('ZCOUNT', index, range.lo, range.hi) end
    if count < offer.count then offer = {index = index, low = range.lo, first = 0, count = count} end
  end
  if offer.low and offer.count > 0 then
    local lowest = redis.call('ZRANGE', offer.index, offer.low, '+inf', 'BYSCORE', 'LIMIT', 0, 1)
    offer.first = redis.call('ZRANK', offer.index, lowest[1])
  end
  return offer
end

-- The ranks of the offered rooms the search looks at, as search_window
-- in C++ picks them, and the draw that picks among those matching.
local function window(count)
  if count <= MAX_VISITED then return 0, count, request.random end
  return request.random % count, MAX_VISITED, math.floor(request.random / count)
end

local function rooms_in(index, from, to)
  if to < from then return {} end
  return redis.call('ZRANGE', index, from, to)
end

-- The keys looked at, at most MAX_VISITED of them, and the draw that picks among the matches.
local function offered_keys(offer)
  local start, length, pick = window(offer.count)
  local first, last = offer.first + start, offer.first + start + length - 1
  local keys = rooms_in(offer.index, first, math.min(last, offer.first + offer.count - 1))
  for _, key in ipairs(rooms_in(offer.index, offer.first, last - offer.count)) do table.insert(keys, key) end
  return keys, pick
end

-- A matching room and its record; a damaged one is dropped and the
-- choice made again among the rest. An index entry with no room in the
-- lobby behind it is stale and goes.
local function find_room()
  local offer = narrowest_offer()
  local keys, pick = offered_keys(offer)
  visited = #keys
  local candidates = {}
  if #keys > 0 then
    local entries = redis.call('HMGET', 'tm:lobby:' .. request.lobby, unpack(keys))
    for i, key in ipairs(keys) do
      local entry = entries[i]
      if not entry then
        redis.call('ZREM', offer.index, key)
      elseif (request.maxPlayers == 0 or tonumber(string.match(entry, '^%d+')) == request.maxPlayers) and matches(entry) then
        table.insert(candidates, key)
      end
    end
  end
  table.sort(candidates)
  while #candidates > 0 do
    local index = pick % #candidates + 1
    local room = load_room(candidates[index], request.lobby)
    if room then return candidates[index], room end
    table.remove(candidates, index)
  end
  return nil
end

local function room_name_taken(name)
  return redis.call('EXISTS', 'tm:room:' .. request.world .. SEPARATOR .. name) == 1
end

local key, room
if request.kind ~= KIND_CREATE then key, room = find_room() end
if not key then
  if request.kind == KIND_RANDOM then return cjson.encode({code = NO_MATCH, visited = visited, dropped = dropped}) end
  if not request.createValid then return cjson.encode({code = BAD_OPTIONS, visited = visited, dropped = dropped}) end
  local name = request.roomName
  if name ~= '' and room_name_taken(name) then
    return cjson.encode({code = ROOM_EXISTS, visited = visited, dropped = dropped})
  end
  while name == '' or room_name_taken(name) do
    name = 'room-' .. redis.call('INCR', 'tm:rooms')
  end
  key = request.world .. SEPARATOR .. name
  room = request.room
  room.name = name
  room.members = {}
end
table.insert(room.members, {n = request.n, fe = request.fe, name = request.name})
store_room(key, room)
redis.call('HSET', 'tm:fe:' .. request.fe .. ':in', request.n, key)
return cjson.encode({code = OK, visited = visited, key = key, room = room, dropped = dropped})
)lua";

// Script arguments arrive as strings while member numbers in a record are Lua numbers, and "7" ==
// 7 is false in Lua, so without tonumber nobody would be found to leave. A number that is not in
// the room changes nothing: the room is stored again and its members are returned as they were.
// The dropped keys are added even to the empty result, so a damaged record found here still
// reaches the caller's log.
const std::string kLeave = kCommon + R"lua(
local result = leave(ARGV[1], tonumber(ARGV[2]))
result.dropped = dropped
return cjson.encode(result)
)lua";

// Registration and liveness are set in one script, so no reap can run between them and find a
// registered front end without its liveness key. GET gives false for a missing counter, hence the
// '0'. The counter is only ever raised: with ARGV[3] = 500 a counter of 200 becomes 500, so the
// next block starts at 501, while one of 900 stays. Numbers the front end reports as already used
// are therefore not handed out again. Running it again for the same front end renews the time-out
// and adds no second registration.
const std::string kEnrol = R"lua(
redis.call('SADD', 'tm:fes', ARGV[1])
redis.call('SET', 'tm:fe:' .. ARGV[1] .. ':alive', 1, 'PX', ARGV[2])
local players = tonumber(redis.call('GET', 'tm:players') or '0')
if players < tonumber(ARGV[3]) then redis.call('SET', 'tm:players', ARGV[3]) end
return 1
)lua";

// Membership of tm:fes decides, not the liveness key. A front end whose key has expired but which
// no other has buried yet gets the key back and goes on as before. Once reap has removed it from
// the set, the script returns 0 and writes nothing, because its players have already been taken
// out of their rooms; it has to enrol to be registered again. SET with PX restarts the full
// time-out at each call, so calls have to come more often than the liveness time.
const std::string kRefresh = R"lua(
if redis.call('SISMEMBER', 'tm:fes', ARGV[1]) == 0 then return 0 end
redis.call('SET', 'tm:fe:' .. ARGV[1] .. ':alive', 1, 'PX', ARGV[2])
return 1
)lua";

// The caller is skipped, so it does not bury itself even if its own liveness key has expired. A
// dead front end leaves tm:fes, which makes its later refresh return 0 and its joins fail. HGETALL
// returns a copy, so leave can delete fields of the hash while the loop walks it; the final DEL
// clears what leave did not, such as entries whose room is gone. Each player leaves separately: if
// 7 and 8 are dead and 9 is not, taking 7 first gives a notice with 8 and 9, then one with 9
// alone.
const std::string kReap = kCommon + R"lua(
local notices = {}
for _, fe in ipairs(redis.call('SMEMBERS', 'tm:fes')) do
  if fe ~= ARGV[1] and redis.call('EXISTS', 'tm:fe:' .. fe .. ':alive') == 0 then
    redis.call('SREM', 'tm:fes', fe)
    local entries = redis.call('HGETALL', 'tm:fe:' .. fe .. ':in')
    for i = 1, #entries, 2 do
      local n = tonumber(entries[i])
      local result = leave(entries[i + 1], n)
      if result.members then
        table.insert(notices, {key = entries[i + 1], n = n, members = result.members, master = result.master})
      end
    end
    redis.call('DEL', 'tm:fe:' .. fe .. ':in')
  end
end
return cjson.encode({buried = notices, dropped = dropped})
)lua";

}  // namespace

// Like the other four accessors, it hands out a reference to a string that lives until the program
// ends, so callers may keep it without copying.
const std::string& join()
{
    return kJoin;
}

const std::string& leave()
{
    return kLeave;
}

const std::string& enrol()
{
    return kEnrol;
}

const std::string& refresh()
{
    return kRefresh;
}

const std::string& reap()
{
    return kReap;
}

}  // namespace rooms::redis_scripts
