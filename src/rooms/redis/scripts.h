#pragma once

#include <string>

// The Lua scripts that change rooms in Redis. Each runs atomically, so two
// front ends can never both take the last seat of a room.
//
// Keys, all under "tm:":
//   tm:fes                  set of registered front end ids
//   tm:fe:ID:alive          a front end's liveness, expiring unless refreshed
//   tm:fe:ID:in             hash: player number -> room key, of a front end's players in rooms
//   tm:players, tm:rooms    counters for player numbers and room names
//   tm:room:KEY             a room as JSON: name, lobby, max, limit, open,
//                           visible, props, listed, members [{n, fe, name}]
//   tm:lobby:KEY            hash: room key -> what a search tests (limit asked
//                           for, properties) of the lobby's rooms that may take
//                           a joiner (open, visible, not full)
namespace rooms::redis_scripts {

// ARGV[1]: the join request as JSON: who joins from which front end, the
// search (the filter already parsed), and the room to create if none matches.
// Returns JSON {code} for a refusal, or {code = kOk, key, room}. The error
// codes, join kinds and key separator are the C++ constants, written into
// the script text.
const std::string& join();
// ARGV[1] room key, ARGV[2] player number. Returns JSON {members, master}
// of those still in the room, or {} when it is gone.
const std::string& leave();
// ARGV[1] this front end, ARGV[2] its liveness time-out in milliseconds.
// Registers it; the player counter is raised to at least ARGV[3].
const std::string& enrol();
// ARGV[1] this front end, ARGV[2] liveness in milliseconds. 1 while it is
// registered (and refreshed), 0 once another front end has buried it.
const std::string& refresh();
// ARGV[1] this front end. Buries every other front end whose liveness has
// expired: its players leave their rooms. Returns JSON
// {buried = [{key, n, members, master}], one per leave that left someone in
// its room, dropped = keys of the damaged records thrown away}.
const std::string& reap();

}  // namespace rooms::redis_scripts
