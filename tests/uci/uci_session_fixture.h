#pragma once

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "uci_session.h"

// A session talked to one line at a time, as a GUI would.
class UciSessionTest : public testing::Test {
protected:
    static constexpr std::string_view kFenPrefix = "Fen: ";
    static constexpr std::string_view kErrorPrefix = "info string error ";

    // The lines the session answers one command line with.
    std::vector<std::string> send(std::string_view line)
    {
        m_out.str("");
        m_bRunning = m_session.handle_line(line);
        m_session.wait_for_go();
        std::vector<std::string> lines;
        std::istringstream answer(m_out.str());
        for (std::string text; std::getline(answer, text);)
            lines.push_back(text);
        return lines;
    }

    // The position's FEN as the board display reports it.
    std::string fen()
    {
        for (const std::string& line : send("d"))
            if (line.starts_with(kFenPrefix))
                return line.substr(kFenPrefix.size());
        ADD_FAILURE() << "d printed no FEN line";
        return {};
    }

    // The board rows of the display, row 0 first, as their eight piece letters.
    std::vector<std::string> board_rows()
    {
        constexpr std::size_t kRowLabelWidth = 3;
        constexpr std::size_t kBoardSize = 8;
        const std::vector<std::string> lines = send("d");
        std::vector<std::string> rows;
        for (std::size_t row = 1; row <= kBoardSize && row < lines.size(); ++row) {
            std::string letters;
            for (std::size_t i = 0; i < kBoardSize; ++i)
                letters += lines[row].at(kRowLabelWidth + 2 * i);
            rows.push_back(letters);
        }
        return rows;
    }

    static bool is_error(const std::vector<std::string>& lines)
    {
        return lines.size() == 1 && lines.front().starts_with(kErrorPrefix);
    }

    std::ostringstream m_out;
    uci::UciSession m_session{m_out};
    bool m_bRunning = true;
};
