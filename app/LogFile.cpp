// orvane's log file: escaped messages, whole lines, a failed write told once on standard error.
#include "app/LogFile.h"

#include "foundation/StringUtils.h"

#include <log4cpp/Layout.hh>
#include <log4cpp/LoggingEvent.hh>
#include <log4cpp/Priority.hh>

#include <unistd.h>

#include <cerrno>
#include <ctime>
#include <cstdio>
#include <cstring>

namespace program {

std::string LogLineText(const std::string& message)
{
    std::string_view text(message);
    text = text.substr(0, kMaxLogMessageBytes);
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.remove_suffix(1);
    return EscapedText(text);
}

std::string LogLineLayout::format(const log4cpp::LoggingEvent& event)
{
    const time_t seconds = event.timeStamp.getSeconds();
    tm local{};
    localtime_r(&seconds, &local);
    // "[HH:MM:SS.mmm] ", each field written with its leading zeros.
    const int milliseconds = event.timeStamp.getMilliSeconds();
    const auto two = [](char* at, int value) {
        at[0] = static_cast<char>('0' + value / 10);
        at[1] = static_cast<char>('0' + value % 10);
    };
    char stamp[] = "[00:00:00.";
    two(stamp + 1, local.tm_hour);
    two(stamp + 4, local.tm_min);
    two(stamp + 7, local.tm_sec);
    // A stamp made by hand may hold a second or more of microseconds: all their milliseconds are written.
    char millis[16] = "000";
    if (milliseconds >= 0 && milliseconds <= 999) {
        millis[0] = static_cast<char>('0' + milliseconds / 100);
        two(millis + 1, milliseconds % 100);
    } else {
        std::snprintf(millis, sizeof millis, "%03d", milliseconds);
    }
    const std::string& priority = log4cpp::Priority::getPriorityName(event.priority);
    std::string line;
    line.reserve(sizeof stamp + sizeof millis + priority.size() + event.categoryName.size() +
                 event.message.size() + 6);
    line.append(stamp).append(millis).append("] ").append(priority).append(1, ' ');
    line.append(event.categoryName).append(" : ");
    line.append(event.message).append(1, '\n');
    return line;
}

LogFileAppender::LogFileAppender(const std::string& name, int fd, std::string path)
    : LayoutAppender(name), fd_(fd), path_(std::move(path))
{
}

LogFileAppender::~LogFileAppender()
{
    close();
}

void LogFileAppender::close()
{
    if (fd_ < 0) return;
    ::close(fd_);
    fd_ = -1;
}

void LogFileAppender::_append(const log4cpp::LoggingEvent& event)
{
    if (fd_ < 0) return;
    log4cpp::LoggingEvent escaped(event.categoryName, LogLineText(event.message), event.ndc, event.priority);
    escaped.timeStamp = event.timeStamp;
    const std::string line = _getLayout().format(escaped);
    size_t written = 0;
    while (written < line.size()) {
        const ssize_t n = ::write(fd_, line.data() + written, line.size() - written);
        if (n > 0) {
            written += static_cast<size_t>(n);
            continue;
        }
        if (n < 0 && errno == EINTR) continue;
        // A full disk or a lost device: the program runs on; the user hears of it once.
        const int error = n < 0 ? errno : ENOSPC;
        if (!failureTold_.exchange(true))
            std::fprintf(stderr, "orvane: cannot write the log file %s (%s); lines from here on may be missing\n",
                         path_.c_str(), std::strerror(error));
        return;
    }
}

}  // namespace program
