#include "rooms/redis/scripts.h"

#include "rooms/room_rules.h"

namespace rooms::redis_scripts {
namespace {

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
    lua_number("KIND_CREATE", static_cast<int>(JoinKind::Create));

// Shared by the scripts that take players out of rooms.
const std::string kCommon = kConstants + R"lua(
local function load_room(key)
  local text = redis.call('GET', 'tm:room:' .. key)
  if not text then return nil end
  return cjson.decode(text)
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

local function store_room(key, room)
  redis.call('SET', 'tm:room:' .. key, cjson.encode(room))
  if room.open and room.visible and #room.members < room.limit then
    redis.call('HSET', 'tm:lobby:' .. room.lobby, key, summary(room))
  else
    redis.call('HDEL', 'tm:lobby:' .. room.lobby, key)
  end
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
    redis.call('HDEL', 'tm:lobby:' .. room.lobby, key)
    return {}
  end
  store_room(key, room)
  return {members = remaining, master = remaining[1].n}
end
)lua";

const std::string kJoin = kCommon + R"lua(
local request = cjson.decode(ARGV[1])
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

local function find_room()
  local candidates = {}
  local entries = redis.call('HGETALL', 'tm:lobby:' .. request.lobby)
  for i = 1, #entries, 2 do
    local entry = entries[i + 1]
    if (request.maxPlayers == 0 or tonumber(string.match(entry, '^%d+')) == request.maxPlayers) and matches(entry) then
      table.insert(candidates, entries[i])
    end
  end
  if #candidates == 0 then return nil end
  table.sort(candidates)
  return candidates[request.random % #candidates + 1]
end

local function room_name_taken(name)
  return redis.call('EXISTS', 'tm:room:' .. request.world .. SEPARATOR .. name) == 1
end

local key
if request.kind ~= KIND_CREATE then key = find_room() end
local room
if key then
  room = load_room(key)
elseif request.kind == KIND_RANDOM then
  return cjson.encode({code = NO_MATCH})
elseif not request.createValid then
  return cjson.encode({code = BAD_OPTIONS})
else
  local name = request.roomName
  if name ~= '' and room_name_taken(name) then
    return cjson.encode({code = ROOM_EXISTS})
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
return cjson.encode({code = OK, key = key, room = room})
)lua";

const std::string kLeave = kCommon + R"lua(
return cjson.encode(leave(ARGV[1], tonumber(ARGV[2])))
)lua";

const std::string kEnrol = R"lua(
redis.call('SADD', 'tm:fes', ARGV[1])
redis.call('SET', 'tm:fe:' .. ARGV[1] .. ':alive', 1, 'PX', ARGV[2])
local players = tonumber(redis.call('GET', 'tm:players') or '0')
if players < tonumber(ARGV[3]) then redis.call('SET', 'tm:players', ARGV[3]) end
return 1
)lua";

const std::string kRefresh = R"lua(
if redis.call('SISMEMBER', 'tm:fes', ARGV[1]) == 0 then return 0 end
redis.call('SET', 'tm:fe:' .. ARGV[1] .. ':alive', 1, 'PX', ARGV[2])
return 1
)lua";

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
if #notices == 0 then return '[]' end
return cjson.encode(notices)
)lua";

}  // namespace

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
