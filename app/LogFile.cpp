// orvane's log file: escaped messages, whole lines, lines lost to a failing file counted and told.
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
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.remove_suffix(1);
    if (text.size() <= kMaxLogMessageBytes) return EscapedText(text);
    // Never inside a UTF-8 sequence: a continuation byte (10xxxxxx) at the cut moves it back to its
    // sequence's first byte, at most three bytes (a text that is no UTF-8 is cut after that).
    size_t cut = kMaxLogMessageBytes;
    const auto continues = [&](size_t at) { return (static_cast<unsigned char>(text[at]) & 0xC0) == 0x80; };
    while (cut > kMaxLogMessageBytes - 3 && continues(cut)) --cut;
    return EscapedText(text.substr(0, cut)) + "\\[... " + std::to_string(text.size() - cut) + " bytes cut]";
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

ssize_t LogFileAppender::WriteSome(const char* data, size_t size)
{
    return ::write(fd_, data, size);
}

size_t LogFileAppender::WriteAll(const std::string& data, int& error)
{
    size_t written = 0;
    while (written < data.size()) {
        const ssize_t n = WriteSome(data.data() + written, data.size() - written);
        if (n > 0) {
            written += static_cast<size_t>(n);
            continue;
        }
        if (n < 0 && errno == EINTR) continue;
        error = n < 0 ? errno : ENOSPC;
        break;
    }
    return written;
}

void LogFileAppender::_append(const log4cpp::LoggingEvent& event)
{
    if (fd_ < 0) return;
    log4cpp::LoggingEvent escaped(event.categoryName, LogLineText(event.message), event.ndc, event.priority);
    escaped.timeStamp = event.timeStamp;
    const std::string line = _getLayout().format(escaped);

    std::lock_guard<std::mutex> lock(mutex_);
    // The line a failed write left open is ended first, so no two lines share one; then the lines lost.
    std::string out = owedEnd_;
    const size_t owed = out.size();
    size_t countEnd = 0;  // where the count's line end goes, 0 without a count
    if (lost_ > 0) {
        const std::string said = "[LOG] " + std::to_string(lost_) + (lost_ == 1 ? " line" : " lines") +
                                 " could not be written to the log file (" + std::strerror(lostError_) + ")";
        out += _getLayout().format(log4cpp::LoggingEvent("", LogLineText(said), "", log4cpp::Priority::WARN));
        countEnd = out.size() - 1;
    }
    out += line;
    int error = 0;
    const size_t written = WriteAll(out, error);
    // A line whose text went out whole is in the file: its line end, when missing, comes before the next.
    if (countEnd > 0 && written >= countEnd) lost_ = 0;
    if (written == out.size()) {
        owedEnd_.clear();
        outageTold_ = false;
        return;
    }
    if (written < owed) {
        owedEnd_.erase(0, written);  // the rest of the end still owed
    } else if (written == owed || out[written - 1] == '\n') {
        owedEnd_.clear();  // stopped between two lines
    } else if (written == out.size() - 1 || written == countEnd) {
        owedEnd_ = "\n";  // a whole text without its end
    } else {
        owedEnd_ = "\\[... line cut: " + EscapedText(std::strerror(error)) + "]\n";  // a fragment
    }
    // A full disk or a lost device: the program runs on; the line is counted, and the user hears of the
    // outage once.
    if (written < out.size() - 1) {
        ++lost_;
        lostError_ = error;
    }
    if (!outageTold_) {
        outageTold_ = true;
        std::fprintf(stderr,
                     "orvane: cannot write the log file %s (%s); the lines lost are counted in it once it can be "
                     "written again\n",
                     path_.c_str(), std::strerror(error));
    }
}

}  // namespace program
