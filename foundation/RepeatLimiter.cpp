/*
 * Decides, line by line, which log lines are written now. Take opens a window on its first line,
 * keeps each new text up to room_ with its arrival order, and counts repeats and texts past the
 * room. CloseEnded runs from Take and from the tick, and ends the window once windowMs_ has
 * passed. Close turns the counts into closing lines, and Clear empties the state so the next Take
 * opens a fresh window.
 */
#include "foundation/RepeatLimiter.h"

#include "platform/clock.h"

#include <algorithm>
#include <utility>

RepeatLimiter::RepeatLimiter(size_t room, uint64_t windowMs) : room_(room), windowMs_(windowMs) {}

bool RepeatLimiter::Take(const std::string& text, int level, std::vector<Line>& ended)
{
    ++taken_;
    // Closing first puts an old window's lines before this one, and lets a text of that window
    // count as new again.
    CloseEnded(ended);
    if (!open_) {
        open_ = true;
        startMs_ = platform::CurrentClock().NowMs();
    }
    if (auto seen = texts_.find(text); seen != texts_.end()) {
        ++seen->second.repeats;
        return false;
    }
    if (texts_.size() < room_) {
        // The size before the insert gives orders 0, 1, 2, … by first arrival.
        texts_.emplace(text, Seen{level, texts_.size(), 0});
        return true;
    }
    // Keeps the lowest level, which is the most severe: levels 600 then 300 give 300.
    leftOutLevel_ = leftOut_ == 0 ? level : std::min(leftOutLevel_, level);
    ++leftOut_;
    return false;
}

void RepeatLimiter::CloseEnded(std::vector<Line>& ended)
{
    if (!open_) return;
    const uint64_t now = platform::CurrentClock().NowMs();
    // A clock before the window's start is another clock than the one it was opened on: it ends too.
    if (now - startMs_ >= windowMs_ || now < startMs_) Close(ended);
}

void RepeatLimiter::Close(std::vector<Line>& ended)
{
    std::vector<std::pair<const std::string*, const Seen*>> repeated;
    for (const auto& [text, seen] : texts_)
        if (seen.repeats > 0) repeated.emplace_back(&text, &seen);
    // Iteration over the unordered_map has no set order, so the closing lines are sorted back into
    // first-seen order.
    std::sort(repeated.begin(), repeated.end(),
              [](const auto& a, const auto& b) { return a.second->order < b.second->order; });
    for (const auto& [text, seen] : repeated)
        ended.push_back({seen->level, *text + " ... repeated " + std::to_string(seen->repeats) +
                                          (seen->repeats == 1 ? " more time" : " more times")});
    // The window is shown in whole seconds, so 10000 ms reads "10 s".
    if (leftOut_ > 0)
        ended.push_back({leftOutLevel_, "[LOG] " + std::to_string(leftOut_) + " lines left out: more than " +
                                            std::to_string(room_) + " different lines within " +
                                            std::to_string(windowMs_ / 1000) + " s"});
    Clear();
}

void RepeatLimiter::Reset()
{
    Clear();
    // Unlike Close, Reset also zeroes taken_.
    taken_ = 0;
}

void RepeatLimiter::Clear()
{
    open_ = false;
    startMs_ = 0;
    texts_ = {};  // its buckets go too: a flood's table does not outlive its window
    leftOut_ = 0;
    leftOutLevel_ = 0;
}
