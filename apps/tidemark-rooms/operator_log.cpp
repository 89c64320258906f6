/*
 * Sends log lines to one stdio stream chosen in the constructor: standard output for an empty
 * path, otherwise a file opened for appending. Writers and the swap in reopen() share one mutex,
 * so a line is never split between two files.
 */
#include "operator_log.h"

#include <cerrno>
#include <cstring>
#include <stdexcept>

namespace {

std::FILE* open_for_append(const std::string& path)
{
    return std::fopen(path.c_str(), "ae");
}

}  // namespace

OperatorLog::OperatorLog(std::string path) : m_sPath(std::move(path))
{
    if (m_sPath.empty()) {
        m_pFile = stdout;
        return;
    }
    m_pFile = open_for_append(m_sPath);
    if (!m_pFile)
        throw std::runtime_error("cannot open the log file " + m_sPath + ": " + std::strerror(errno));
}

OperatorLog::~OperatorLog()
{
    if (m_pFile != stdout)
        std::fclose(m_pFile);
}

void OperatorLog::write(std::string_view line)
{
    std::lock_guard lock(m_Mutex);
    std::fwrite(line.data(), 1, line.size(), m_pFile);
    std::fputc('\n', m_pFile);
    std::fflush(m_pFile);
}

void OperatorLog::write(rooms::LogLevel level, std::string_view event, std::initializer_list<rooms::LogField> fields)
{
    write(rooms::format_log_line(std::chrono::system_clock::now(), level, event, fields));
}

bool OperatorLog::reopen()
{
    if (m_sPath.empty())
        return true;
    std::FILE* file = open_for_append(m_sPath);
    if (!file)
        return false;
    // The new file is already open here: a failed open has left the old stream in use, and writers
    // wait only for the swap.
    std::lock_guard lock(m_Mutex);
    std::fclose(m_pFile);
    m_pFile = file;
    return true;
}
