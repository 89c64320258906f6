#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include <fuzzer/FuzzedDataProvider.h>

#include "engine/core/director.h"
#include "engine/services/http.h"

// What the fuzz targets share: each case starts from the shared state as the
// library loaded it, with an empty save directory of its own process.
namespace fuzzing {

std::string_view as_text(const std::uint8_t* data, std::size_t size);
// The lines of `text`, without their '\n'.
std::vector<std::string_view> lines_of(std::string_view text);

// Puts the shared state back to load time and empties this process's save
// directory, which becomes the save and writable directory, with a settings
// store of its own there.
void start_case();
const std::filesystem::path& save_directory();
void write_save_file(const std::string& fileName, std::span<const std::uint8_t> bytes);

// The process-wide HTTP while a case runs: every GET waits until the case
// answers it, with any status and body.
class ScriptedHttp final : public engine::Http {
public:
    void get(const std::string& url, engine::HttpCallback done) override;
    int pending_requests() const override { return static_cast<int>(m_vWaiting.size()); }

    // Answers the oldest request; false when none waits.
    bool answer_next(long status, std::string body);
    // The oldest waiting URL, or empty.
    std::string next_url() const;
    // Fails every request still waiting.
    void fail_all();

private:
    struct Request {
        std::string url;
        engine::HttpCallback done;
    };
    std::vector<Request> m_vWaiting;
};
// Installs a fresh ScriptedHttp for this case and returns it.
ScriptedHttp& scripted_http();

// The offscreen engine with the game's assets, recording sound and host, no
// room service and a plain screen standing in for the main menu; made once
// per process.
engine::Director& offscreen_director();
// Opens the game screen of `playType` with player 1 on `player1` (0 or 6),
// after the first frame; every popup and queued message of the previous
// case is gone.
void open_game_screen(std::int8_t playType, std::int8_t player1);
// Taps at the centre of board square (row, col) of the open game screen.
void tap_square(int row, int col);
// Taps the button with `tag` on the top popup, or among the game screen's
// buttons when none is open; nothing when there is none.
void tap_button(int tag);
// Leaves whatever screen runs, so that it is destroyed before the next case.
void close_screen();

}  // namespace fuzzing
