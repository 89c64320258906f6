/*
 * Turns a replayed record into PGN text, and into the short words the listing shows beside it.
 * pgn_game takes the date from the slot name through saved_at, writes the tag pairs, then hands
 * the output of movetext_tokens to wrapped for line breaking. The functions share no state and
 * report no errors: a value that is absent or out of range becomes question marks, a shorter name
 * or a left-out tag.
 */
#include "pgn.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <vector>

#include "chess/mchess.h"

namespace records {
namespace {

// saved_at checks this length first, because two_digits reads up to index 9 without a check of its
// own.
constexpr std::size_t kNameDigits = 10;
// The name drops the century; every record is from this one.
constexpr int kCentury = 2000;
constexpr int kMaxClass = 18;
constexpr std::size_t kMaxLine = 79;
// A record keeps the minute it was saved in, not when the game began and no
// seconds: unknown digits are '?', as PGN writes an unknown date.
constexpr const char* kUnknownSeconds = ":??";
constexpr const char* kTimeNote = "local time the record was saved, to the minute";

// The caller must make sure that both positions hold digits: "2403051407" at 2 gives 0 * 10 + 3 =
// 3.
int two_digits(const std::string& text, std::size_t at)
{
    return (text[at] - '0') * 10 + (text[at + 1] - '0');
}

std::string padded(int value, int width)
{
    // Any int fits with its sign and the closing null, and the widths used here are only 2 and 4.
    char text[16];
    std::snprintf(text, sizeof text, "%0*d", width, value);
    return text;
}

std::string tag(const std::string& name, const std::string& value)
{
    std::string escaped;
    for (const char c : value) {
        // An unescaped quote would end the value early, so a"b is written as a\"b, and a backslash
        // is doubled for the same reason.
        if (c == '"' || c == '\\')
            escaped += '\\';
        escaped += c;
    }
    return "[" + name + " \"" + escaped + "\"]\n";
}

std::string class_text(int value)
{
    return value >= 1 && value <= kMaxClass ? std::to_string(value) : "?";
}

std::string pgn_date(const SavedAt& time)
{
    if (!time.m_bValid)
        return "????.??.??";
    return padded(time.m_nYear, 4) + "." + padded(time.m_nMonth, 2) + "." + padded(time.m_nDay, 2);
}

// The movetext's tokens: move numbers, moves, comments and the result.
std::vector<std::string> movetext_tokens(const ReplayedRecord& record)
{
    std::vector<std::string> tokens;
    for (std::size_t ply = 0; ply < record.m_moves.size(); ++ply) {
        // White's plies have even indexes, so three plies come out as "1." e4 e5 "2." Nf3: ply 2
        // gives 2 / 2 + 1 = 2.
        if (ply % 2 == 0)
            tokens.push_back(std::to_string(ply / 2 + 1) + ".");
        tokens.push_back(record.m_moves[ply]);
    }
    for (const std::string& note : record.m_notes)
        tokens.push_back("{" + note + "}");
    tokens.push_back(record.m_strResult);
    return tokens;
}

// Joins the tokens into lines of at most kMaxLine characters, breaking
// inside a comment only at a space.
std::string wrapped(const std::vector<std::string>& tokens)
{
    std::vector<std::string> words;
    for (const std::string& token : tokens) {
        std::size_t start = 0;
        // The test is <= so that an empty token still gives one word. "{time forfeit}" has 14
        // characters: start goes from 0 to 6, then to 15, which ends the loop.
        while (start <= token.size()) {
            const std::size_t space = std::min(token.find(' ', start), token.size());
            words.push_back(token.substr(start, space - start));
            start = space + 1;
        }
    }
    std::string text;
    std::size_t lineLength = 0;
    for (const std::string& word : words) {
        // The 1 is the joining space: after 75 characters a word of 3 makes 79 and fits, while one
        // of 4 starts a new line. A word longer than the limit is not split and gets a line to
        // itself.
        if (lineLength > 0 && lineLength + 1 + word.size() > kMaxLine) {
            text += '\n';
            lineLength = 0;
        } else if (lineLength > 0) {
            text += ' ';
            ++lineLength;
        }
        text += word;
        lineLength += word.size();
    }
    return text + "\n";
}

}  // namespace

SavedAt saved_at(const std::string& name)
{
    // The lambda takes unsigned char because isdigit is undefined for a negative char.
    if (name.size() != kNameDigits || !std::ranges::all_of(name, [](unsigned char c) { return std::isdigit(c); }))
        return {};
    SavedAt time{true,
                 kCentury + two_digits(name, 0),
                 two_digits(name, 2),
                 two_digits(name, 4),
                 two_digits(name, 6),
                 two_digits(name, 8)};
    // Hour and minute need no lower bound, as two digits are never negative. Month 13 gives an
    // invalid time whose fields stay filled in, so callers must test m_bValid before using them.
    time.m_bValid = time.m_nMonth >= 1 && time.m_nMonth <= 12 && time.m_nDay >= 1 && time.m_nDay <= 31
        && time.m_nHour <= 23 && time.m_nMinute <= 59;
    return time;
}

std::string saved_at_text(const SavedAt& time)
{
    if (!time.m_bValid)
        return "?";
    return padded(time.m_nYear, 4) + "-" + padded(time.m_nMonth, 2) + "-" + padded(time.m_nDay, 2) + " "
        + padded(time.m_nHour, 2) + ":" + padded(time.m_nMinute, 2);
}

std::string color_word(int color)
{
    return color == chess::kBlack ? "black" : "white";
}

std::string class_name(int value)
{
    return "Class " + class_text(value);
}

std::string player_outcome(const ReplayedRecord& record)
{
    if (record.m_strResult == "1/2-1/2")
        return "drawn";
    // Any colour but black counts as white, the same choice color_word makes.
    const bool bPlayerIsWhite = record.m_nPlayerColor != chess::kBlack;
    if (record.m_strResult == "1-0")
        return bPlayerIsWhite ? "won" : "lost";
    if (record.m_strResult == "0-1")
        return bPlayerIsWhite ? "lost" : "won";
    return "unfinished";
}

std::string player_name(const ReplayedRecord& record, int color)
{
    if (color == record.m_nPlayerColor)
        return "Player";
    return record.m_strOpponentCountry.empty() ? "Opponent" : "Opponent (" + record.m_strOpponentCountry + ")";
}

std::string pgn_game(const ReplayedRecord& record, const std::string& slotName)
{
    const SavedAt time = saved_at(slotName);
    std::string text = tag("Event", "Tidemark online game") + tag("Site", "Tidemark") + tag("Date", pgn_date(time))
        + tag("Round", "-") + tag("White", player_name(record, chess::kWhite))
        + tag("Black", player_name(record, chess::kBlack)) + tag("Result", record.m_strResult);
    if (time.m_bValid) {
        text += tag("Time", padded(time.m_nHour, 2) + ":" + padded(time.m_nMinute, 2) + kUnknownSeconds);
        text += tag("TimeNote", kTimeNote);
    }
    text += tag("PlayerColor", color_word(record.m_nPlayerColor));
    text += tag("PlayerClass", class_text(record.m_nPlayerClass));
    text += tag("OpponentClass", class_text(record.m_nOpponentClass));
    if (!record.m_strOpponentCountry.empty())
        text += tag("OpponentCountry", record.m_strOpponentCountry);
    if (!record.m_strTermination.empty())
        text += tag("Termination", record.m_strTermination);
    text += tag("PlyCount", std::to_string(record.m_moves.size()));
    // wrapped ends its last line itself, so the extra line break makes the blank line that lets
    // export_records write games one after another.
    return text + "\n" + wrapped(movetext_tokens(record)) + "\n";
}

}  // namespace records
