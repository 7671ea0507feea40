// orvane's log file: each line written whole, its message escaped so that no text from outside can end
// a line early or begin a forged one. Lines a failing file could not take are counted and the count is
// written when it works again; a line it took only part of is ended with a mark that it was cut; each
// such outage is told once on standard error. Any thread may log.
#pragma once

#include <log4cpp/Layout.hh>
#include <log4cpp/LayoutAppender.hh>

#include <sys/types.h>

#include <cstddef>
#include <cstdint>
#include <mutex>
#include <string>

namespace program {

// Longest message of one line, in bytes before escaping; the rest of a longer one is cut.
constexpr std::size_t kMaxLogMessageBytes = 4096;

// The message as a log line carries it: the line ends the program's own formats put at its end left
// out (the layout ends the line), escaped (EscapedText: control bytes and bytes above 126 as \xNN, the
// backslash as \\). A longer message than kMaxLogMessageBytes is cut at a character boundary (never
// inside a UTF-8 sequence) and ends with the mark "\[... N bytes cut]", N the bytes left out.
std::string LogLineText(const std::string& message);

// The log line's layout, "[HH:MM:SS.mmm] PRIORITY category : message" and a line end in local time: the
// very text of log4cpp's PatternLayout "[%d{%H:%M:%S.%l}] %p %c : %m%n", made without a stream per line.
class LogLineLayout : public log4cpp::Layout {
public:
    std::string format(const log4cpp::LoggingEvent& event) override;
};

class LogFileAppender : public log4cpp::LayoutAppender {
public:
    // Writes to fd, which it owns; path only names the file in the message on standard error.
    LogFileAppender(const std::string& name, int fd, std::string path);
    ~LogFileAppender() override;
    LogFileAppender(const LogFileAppender&) = delete;
    LogFileAppender& operator=(const LogFileAppender&) = delete;

    bool reopen() override { return true; }
    void close() override;

protected:
    void _append(const log4cpp::LoggingEvent& event) override;
    // One write(2) of the file: the bytes written, or -1 with errno set. A test stands in a disk here.
    virtual ssize_t WriteSome(const char* data, size_t size);

private:
    // Writes data until all of it is written or a write fails (error then holds why); the bytes written.
    size_t WriteAll(const std::string& data, int& error);

    int fd_;
    const std::string path_;
    std::mutex mutex_;  // the state below and the order of the lines
    // What the file's last line still lacks after a failed write: its end ("\n") when its text went out
    // whole, else the mark that it was cut ("\[... line cut: <reason>]") and its end; empty when none.
    std::string owedEnd_;
    uint64_t lost_ = 0;      // lines not written whole since the file last worked
    int lostError_ = 0;
    bool outageTold_ = false;  // standard error heard of the present outage
};

}  // namespace program
