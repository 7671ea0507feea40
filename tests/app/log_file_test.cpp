// orvane's log file: what reaches it from outside is escaped, so every line is one line with its time
// stamp; a long message is cut between characters and says so; lines a failing file lost are counted and
// said when it works again, each outage once on standard error, and the program goes on.
#include "app/LogFile.h"

#include <gtest/gtest.h>
#include <log4cpp/Category.hh>
#include <log4cpp/LoggingEvent.hh>
#include <log4cpp/PatternLayout.hh>
#include <log4cpp/Priority.hh>
#include <log4cpp/TimeStamp.hh>

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

namespace {

// A category of its own with the program's appender and layout on fd; removed again at the end.
class LogTo {
public:
    LogTo(const char* name, int fd) : category_(log4cpp::Category::getInstance(name))
    {
        auto* appender = new program::LogFileAppender(name, fd, "VELK.log");
        appender->setLayout(new program::LogLineLayout());
        category_.setAdditivity(false);
        category_.setPriority(log4cpp::Priority::DEBUG);
        category_.addAppender(appender);
    }
    ~LogTo() { category_.removeAllAppenders(); }
    log4cpp::Category& operator*() { return category_; }

private:
    log4cpp::Category& category_;
};

std::vector<std::string> FileLines(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

TEST(LogFile, TextsFromOutsideCanNeitherBreakNorForgeALine)
{
    const std::string cut = std::to_string(program::kMaxLogMessageBytes);
    const std::string xs(program::kMaxLogMessageBytes, 'x');
    struct Case {
        const char* why;
        std::string message;
        std::string written;  // the message as the line carries it
    };
    const Case cases[] = {
        {"a forged line", "[API::INFORM] No model folder for jetway title 'GATE\n[12:00:00.000] INFO VELK.FSLOOP : Jetway docked\r\n'!",
         "[API::INFORM] No model folder for jetway title "
         "'GATE\\x0A[12:00:00.000] INFO VELK.FSLOOP : Jetway docked\\x0D\\x0A'!"},
        {"control, DEL and high bytes", std::string("bytes \x01\x7F\x80\xFF end", 14), "bytes \\x01\\x7F\\x80\\xFF end"},
        {"the program's own line end", "Process Watchdog CreateTimerQueue failed (5)\n",
         "Process Watchdog CreateTimerQueue failed (5)"},
        {"a line end of two bytes", "[API::MASSQUERY] ICAO Code 'EDDFX' has 5 letters!\r\n",
         "[API::MASSQUERY] ICAO Code 'EDDFX' has 5 letters!"},
        {"a backslash, and the text of an escape", "C:\\ProgramData\\log \\x0A", "C:\\\\ProgramData\\\\log \\\\x0A"},
        {"exactly the longest message", xs, xs},
        {"cut between characters", xs + std::string(100, 'y'), xs + "\\[... 100 bytes cut]"},
        // 5,000 bytes, a character of two, three or four bytes across the cut: cut before it.
        {"a two-byte character across the cut", std::string(program::kMaxLogMessageBytes - 1, 'x') + "\xC3\xA9" +
                                                    std::string(5000 - program::kMaxLogMessageBytes - 1, 'y'),
         std::string(program::kMaxLogMessageBytes - 1, 'x') + "\\[... " +
             std::to_string(5000 - program::kMaxLogMessageBytes + 1) + " bytes cut]"},
        {"a three-byte character across the cut", std::string(program::kMaxLogMessageBytes - 1, 'x') + "\xE2\x82\xAC" +
                                                      std::string(5000 - program::kMaxLogMessageBytes - 2, 'y'),
         std::string(program::kMaxLogMessageBytes - 1, 'x') + "\\[... " +
             std::to_string(5000 - program::kMaxLogMessageBytes + 1) + " bytes cut]"},
        {"a four-byte character across the cut", std::string(program::kMaxLogMessageBytes - 2, 'x') + "\xF0\x9F\x9B\xAB" +
                                                     std::string(5000 - program::kMaxLogMessageBytes - 2, 'y'),
         std::string(program::kMaxLogMessageBytes - 2, 'x') + "\\[... " +
             std::to_string(5000 - program::kMaxLogMessageBytes + 2) + " bytes cut]"},
        {"a character ending at the cut stays whole", std::string(program::kMaxLogMessageBytes - 3, 'x') + "\xE2\x82\xAC" +
                                                         std::string(904, 'y'),
         std::string(program::kMaxLogMessageBytes - 3, 'x') + "\\xE2\\x82\\xAC\\[... 904 bytes cut]"},
        {"no UTF-8 at the cut: three bytes back at most", std::string(program::kMaxLogMessageBytes - 4, 'x') +
                                                              std::string(8, '\x80'),
         std::string(program::kMaxLogMessageBytes - 4, 'x') + "\\x80\\[... 7 bytes cut]"},
    };
    char path[] = "/tmp/velk-log-test-XXXXXX";
    const int fd = mkstemp(path);
    ASSERT_GE(fd, 0);
    {
        LogTo log("VELK.TEST.ESCAPE", fd);
        for (const Case& c : cases) (*log).error("%s", c.message.c_str());
    }
    const std::vector<std::string> lines = FileLines(path);
    std::remove(path);
    ASSERT_EQ(lines.size(), std::size(cases)) << ::testing::PrintToString(lines);
    const std::regex stamped(R"(\[\d\d:\d\d:\d\d\.\d\d\d\] ERROR VELK\.TEST\.ESCAPE : .*)");
    for (size_t i = 0; i < lines.size(); ++i) {
        SCOPED_TRACE(cases[i].why);
        EXPECT_TRUE(std::regex_match(lines[i], stamped)) << lines[i];
        for (const char c : lines[i]) EXPECT_TRUE(c >= 0x20 && c <= 0x7E) << lines[i];
        EXPECT_EQ(lines[i].substr(lines[i].find(" : ") + 3), cases[i].written);
    }
}

// orvane's layout writes what log4cpp's PatternLayout writes with the program's pattern, byte for byte:
// every priority (and a value between them), the root's empty category name, messages with the pattern's
// own characters, and stamps across the day and the millisecond's range (and beyond it).
TEST(LogFile, TheLayoutWritesWhatThePatternLayoutWrites)
{
    log4cpp::PatternLayout pattern;
    pattern.setConversionPattern("[%d{%H:%M:%S.%l}] %p %c : %m%n");
    program::LogLineLayout layout;
    struct Case {
        const char* category;
        const char* message;
        int priority;
        unsigned int seconds;
        unsigned int microseconds;
    };
    const Case cases[] = {
        {"VELK.FSLOOP", " - SimObject 'A:B' [Cone]. ID: 7", log4cpp::Priority::INFO, 1765500000, 123456},
        {"", "Terminate VELK.", log4cpp::Priority::INFO, 1765500000, 0},
        {"VELK.XML", "100% %s %d {x} [y]", log4cpp::Priority::DEBUG, 1765497600, 7000},
        {"VELK.API", "", log4cpp::Priority::WARN, 1765540799, 999999},
        {"VELK", "a", log4cpp::Priority::ERROR, 0, 45000},
        {"VELK", "b", log4cpp::Priority::FATAL, 86399, 1000},
        {"VELK", "c", log4cpp::Priority::NOTICE, 3600, 999},
        {"VELK", "d", log4cpp::Priority::CRIT, 43200, 500000},
        {"VELK", "e", log4cpp::Priority::ALERT, 1, 1},
        {"VELK", "f", log4cpp::Priority::EMERG, 2, 2},
        {"VELK", "g", log4cpp::Priority::NOTSET, 3, 3},
        {"VELK", "h", 650, 4, 4},
        {"VELK", "a stamp made with a second and a half of microseconds", log4cpp::Priority::INFO, 5, 1500000},
    };
    for (const Case& c : cases) {
        log4cpp::LoggingEvent event(c.category, c.message, "", c.priority);
        event.timeStamp = log4cpp::TimeStamp(c.seconds, c.microseconds);
        EXPECT_EQ(layout.format(event), pattern.format(event)) << c.message;
    }
}

// A full disk: every write fails; standard error hears of it once, and logging goes on without harm.
TEST(LogFile, AFileThatCannotBeWrittenIsSaidOnceOnStandardError)
{
    const int fd = open("/dev/full", O_WRONLY);
    ASSERT_GE(fd, 0);
    ::testing::internal::CaptureStderr();
    {
        LogTo log("VELK.TEST.FULL", fd);
        for (int i = 0; i < 100; ++i) (*log).info("line %d", i);
    }
    const std::string errors = ::testing::internal::GetCapturedStderr();
    const std::string said = "orvane: cannot write the log file VELK.log (No space left on device)";
    const size_t first = errors.find(said);
    ASSERT_NE(first, std::string::npos) << errors;
    EXPECT_EQ(errors.find(said, first + 1), std::string::npos) << errors;
    EXPECT_EQ(std::count(errors.begin(), errors.end(), '\n'), 1) << errors;
}

// A disk that takes a given number of bytes more, then refuses with ENOSPC; what it took is the file.
class FillingDisk : public program::LogFileAppender {
public:
    explicit FillingDisk(const std::string& name) : LogFileAppender(name, open("/dev/null", O_WRONLY), "VELK.log") {}
    std::string file;
    size_t room = SIZE_MAX;

protected:
    ssize_t WriteSome(const char* data, size_t size) override
    {
        if (room == 0) {
            errno = ENOSPC;
            return -1;
        }
        const size_t taken = std::min(size, room);
        file.append(data, taken);
        if (room != SIZE_MAX) room -= taken;
        return static_cast<ssize_t>(taken);
    }
};

// A write that fails in the middle of a line, more lines while the disk is full, then space again: the
// half line is ended, marked as cut, before anything else, so no two lines share one, and the first line
// written says how many were lost and why. A line written but for its end is no line lost. Each outage is said on standard
// error once.
TEST(LogFile, LinesLostToAFullDiskAreCountedAndNoTwoShareALine)
{
    log4cpp::Category& category = log4cpp::Category::getInstance("VELK.TEST.FILLING");
    auto* disk = new FillingDisk("filling");
    disk->setLayout(new program::LogLineLayout());
    category.setAdditivity(false);
    category.setPriority(log4cpp::Priority::DEBUG);
    category.addAppender(disk);
    ::testing::internal::CaptureStderr();

    category.info("[API::STANDINFORM] first");
    disk->room = 20;  // the next line stops after its time stamp and a little
    category.warn("[API::STANDINFORM] No stand 'XVLK:GATE_Q' #77: nothing selected");
    category.warn("lost while full");
    disk->room = SIZE_MAX;
    category.info("space again");
    // A second outage, after the file worked: said again, and counted anew.
    disk->room = 0;
    category.info("lost in the second outage");
    disk->room = SIZE_MAX;
    category.info("space once more");
    // All of a line but its end: the line is in the file, lost is nothing; its end comes before the next.
    disk->room = std::string("[00:00:00.000] INFO VELK.TEST.FILLING : all but its end").size();
    category.info("all but its end");
    disk->room = SIZE_MAX;
    category.info("after it");
    // The same for the count: written but for its end, it is told, and only the line after it is lost.
    disk->room = 0;
    category.info("lost before the count");
    disk->room = std::string("[00:00:00.000] WARN  : [LOG] 1 line could not be written to the log file "
                             "(No space left on device)")
                     .size();
    category.info("lost after the count");
    disk->room = SIZE_MAX;
    category.info("and then");
    const std::string errors = ::testing::internal::GetCapturedStderr();
    const std::string file = disk->file;
    category.removeAllAppenders();

    std::vector<std::string> lines;
    std::istringstream in(file);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    ASSERT_EQ(lines.size(), 11u) << file;
    const auto message = [](const std::string& line) { return line.substr(line.find(" : ") + 3); };
    EXPECT_EQ(message(lines[0]), "[API::STANDINFORM] first");
    EXPECT_EQ(lines[1].substr(20), "\\[... line cut: No space left on device]") << "the half line, ended";
    EXPECT_EQ(lines[2].substr(lines[2].find("] ")), "] WARN  : [LOG] 2 lines could not be written to the log file "
                                                    "(No space left on device)");
    EXPECT_EQ(message(lines[3]), "space again");
    EXPECT_EQ(message(lines[4]), "[LOG] 1 line could not be written to the log file (No space left on device)");
    EXPECT_EQ(message(lines[5]), "space once more");
    EXPECT_EQ(message(lines[6]), "all but its end");
    EXPECT_EQ(message(lines[7]), "after it");
    EXPECT_EQ(message(lines[8]), "[LOG] 1 line could not be written to the log file (No space left on device)");
    EXPECT_EQ(message(lines[9]), "[LOG] 1 line could not be written to the log file (No space left on device)");
    EXPECT_EQ(message(lines[10]), "and then");
    const std::regex stamp(R"(\[\d\d:\d\d:\d\d\.\d\d\d\])");
    for (const std::string& line : lines)
        EXPECT_EQ(std::distance(std::sregex_iterator(line.begin(), line.end(), stamp), std::sregex_iterator()), 1)
            << line;

    const std::string said = "orvane: cannot write the log file VELK.log (No space left on device)";
    const size_t first = errors.find(said);
    ASSERT_NE(first, std::string::npos) << errors;
    const size_t second = errors.find(said, first + 1);
    ASSERT_NE(second, std::string::npos) << errors;
    const size_t third = errors.find(said, second + 1);
    ASSERT_NE(third, std::string::npos) << errors;
    const size_t fourth = errors.find(said, third + 1);
    ASSERT_NE(fourth, std::string::npos) << errors;
    EXPECT_EQ(errors.find(said, fourth + 1), std::string::npos) << errors;
}

// What a failed write left of a line is ended with a mark that it was cut, the mark whole even when a
// write cut the mark itself, and a cut count line is marked as any other; a line whose text went out
// whole gets its end alone (above).
TEST(LogFile, AFragmentAFailedWriteLeftIsMarkedAsCut)
{
    log4cpp::Category& category = log4cpp::Category::getInstance("VELK.TEST.CUT");
    auto* disk = new FillingDisk("cut");
    disk->setLayout(new program::LogLineLayout());
    category.setAdditivity(false);
    category.setPriority(log4cpp::Priority::DEBUG);
    category.addAppender(disk);
    ::testing::internal::CaptureStderr();

    disk->room = 12;  // "[HH:MM:SS.mm"
    category.info("cut in its stamp");
    disk->room = SIZE_MAX;
    category.info("first whole");
    disk->room = 30;
    category.info("cut in its text");
    disk->room = 3;  // the mark's first bytes only
    category.info("lost while the mark was cut");
    disk->room = SIZE_MAX;
    category.info("second whole");
    disk->room = 0;
    category.info("lost before the count");
    disk->room = 40;  // the count stops within its text; the line after it is lost
    category.info("lost after the cut count");
    disk->room = SIZE_MAX;
    category.info("third whole");
    ::testing::internal::GetCapturedStderr();
    const std::string file = disk->file;
    category.removeAllAppenders();

    std::vector<std::string> lines;
    std::istringstream in(file);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    const std::string mark = "\\[... line cut: No space left on device]";
    const std::regex stamp(R"(\[\d\d:\d\d:\d\d\.\d\d\d\] )");
    const std::regex cutStamp(R"(\[\d\d:\d\d:\d\d\.\d\d)");
    const std::string count = "WARN  : [LOG] 1 line could not be written to the log file (No space left on device)";
    const std::string count2 = "WARN  : [LOG] 2 lines could not be written to the log file (No space left on device)";
    ASSERT_EQ(lines.size(), 9u) << file;
    const auto rest = [](const std::string& line) { return line.substr(line.find("] ") + 2); };
    EXPECT_TRUE(std::regex_match(lines[0].substr(0, 12), cutStamp)) << lines[0];
    EXPECT_EQ(lines[0].substr(12), mark);
    EXPECT_EQ(rest(lines[1]), count);
    EXPECT_EQ(rest(lines[2]), "INFO VELK.TEST.CUT : first whole");
    EXPECT_TRUE(std::regex_search(lines[3].substr(0, 15), stamp)) << lines[3];
    EXPECT_EQ(lines[3].substr(15), "INFO VELK.TEST." + mark);
    EXPECT_EQ(rest(lines[4]), count2);
    EXPECT_EQ(rest(lines[5]), "INFO VELK.TEST.CUT : second whole");
    EXPECT_EQ(lines[6].substr(15), "WARN  : [LOG] 1 line coul" + mark);
    EXPECT_EQ(rest(lines[7]), count2);
    EXPECT_EQ(rest(lines[8]), "INFO VELK.TEST.CUT : third whole");
}

}  // namespace
