// orvane's log file written from several threads at once (the main thread, the timer thread and the
// worker pool all log) on a disk that refuses a write now and then and takes only part of another: every
// line stays whole or is counted, no two lines share one, and the counts add up.
#include "app/LogFile.h"

#include <gtest/gtest.h>
#include <log4cpp/Category.hh>

#include <fcntl.h>

#include <cerrno>
#include <regex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace {

// Refuses every seventh write with ENOSPC and takes only half of every eleventh. The appender calls it
// under its lock, so its own state needs none.
class FlakyDisk : public program::LogFileAppender {
public:
    FlakyDisk() : LogFileAppender("flaky", open("/dev/null", O_WRONLY), "VELK.log") {}
    std::string file;

protected:
    ssize_t WriteSome(const char* data, size_t size) override
    {
        ++calls_;
        if (calls_ % 7 == 3) {
            errno = ENOSPC;
            return -1;
        }
        const size_t taken = calls_ % 11 == 5 ? (size + 1) / 2 : size;
        file.append(data, taken);
        return static_cast<ssize_t>(taken);
    }

private:
    unsigned calls_ = 0;
};

TEST(LogFileThreads, LinesFromSeveralThreadsAreWholeOrCounted)
{
    constexpr int kThreads = 3;
    constexpr int kLines = 2000;
    // One appender under two categories, as a file under several: log4cpp's lock of one category's
    // appenders does not keep the other's threads out.
    FlakyDisk disk;
    disk.setLayout(new program::LogLineLayout());
    log4cpp::Category& category = log4cpp::Category::getInstance("VELK.TEST.THREADS");
    log4cpp::Category& other = log4cpp::Category::getInstance("VELK.TEST.THREADS.OTHER");
    for (log4cpp::Category* c : {&category, &other}) {
        c->setAdditivity(false);
        c->setPriority(log4cpp::Priority::DEBUG);
        c->addAppender(disk);  // not owned
    }

    ::testing::internal::CaptureStderr();
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        log4cpp::Category& to = t % 2 == 0 ? category : other;
        threads.emplace_back([&to, t] {
            for (int i = 0; i < kLines; ++i) to.info("thread %d line %d.", t, i);
        });
    }
    for (std::thread& thread : threads) thread.join();
    // Written until one goes through whole, with the count of the lines lost before it.
    size_t lastTries = 0;
    std::string last;
    do {
        last = "last line, try " + std::to_string(++lastTries);
        category.info("%s", last.c_str());
    } while (disk.file.find(last + "\n") == std::string::npos);
    ::testing::internal::GetCapturedStderr();
    const std::string file = disk.file;
    category.removeAllAppenders();
    other.removeAllAppenders();

    const std::regex stamp(R"(\[\d\d:\d\d:\d\d\.\d\d\d\])");
    const std::regex whole(R"(\[\d\d:\d\d:\d\d\.\d\d\d\] INFO VELK\.TEST\.THREADS(\.OTHER)? : (thread \d line \d+\.|last line, try \d+))");
    const std::regex notice(R"(\[\d\d:\d\d:\d\d\.\d\d\d\] WARN  : \[LOG\] (\d+) lines? could not be written to the log file \(No space left on device\))");
    size_t wholeLines = 0, counted = 0, cut = 0;
    std::istringstream in(file);
    for (std::string line; std::getline(in, line);) {
        EXPECT_EQ(std::distance(std::sregex_iterator(line.begin(), line.end(), stamp), std::sregex_iterator()), 1)
            << line;
        std::smatch match;
        if (std::regex_match(line, whole)) ++wholeLines;
        else if (std::regex_match(line, match, notice)) counted += std::stoul(match[1]);
        else {
            ++cut;  // a line a failed write left half-written, marked as cut
            const std::string mark = "\\[... line cut: No space left on device]";
            EXPECT_TRUE(line.size() > mark.size() && line.compare(line.size() - mark.size(), mark.size(), mark) == 0)
                << line;
        }
    }
    EXPECT_GT(cut, 0u) << "the disk took part of a line";
    EXPECT_GT(counted, 0u);
    EXPECT_EQ(wholeLines + counted, static_cast<size_t>(kThreads * kLines) + lastTries);
}

}  // namespace
