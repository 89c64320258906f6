#pragma once

#include "rooms/log_line.h"

#include <cstdio>
#include <initializer_list>
#include <mutex>
#include <string>
#include <string_view>

// Where the server's log lines go: standard output, or a file that can be
// reopened after logrotate has moved it. Safe from any thread.
class OperatorLog {
public:
    // An empty `path` writes to standard output. Throws std::runtime_error
    // when the file cannot be opened.
    explicit OperatorLog(std::string path);
    ~OperatorLog();
    OperatorLog(const OperatorLog&) = delete;
    OperatorLog& operator=(const OperatorLog&) = delete;

    void write(std::string_view line);
    void write(rooms::LogLevel level, std::string_view event, std::initializer_list<rooms::LogField> fields);
    // Opens the file anew; false (keeping the old one) when it cannot.
    bool reopen();

private:
    std::string m_sPath;
    std::mutex m_Mutex;
    std::FILE* m_pFile = nullptr;
};
