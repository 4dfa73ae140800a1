/*
 * Two threads number records while the caller is still parsing. Publish raises the count of
 * completed records under the mutex and wakes both; each works through the new ones at its own
 * pace. Finish sets the last count, lets the threads work up to it and joins them.
 */
#include "finder/background_numbering.h"

CBackgroundNumbering::CBackgroundNumbering(const CHotspotRecord* records, size_t first, CRecordOrder& order,
                                           CCategoryTexts& texts, CSearchedTexts& searched)
    : records_(records), order_(order), texts_(texts), searched_(searched), count_(first)
{
    keys_ = std::thread([this, first] {
        // The keys' tables are looked up far apart: fetch a few records ahead.
        constexpr size_t kAhead = 8;
        Run(first, [this](size_t r, size_t count) {
            // Records from count on may still be changing, so none is fetched there: with r = 10
            // and count = 15, record 18 is left alone.
            if (r + kAhead < count)
                order_.Prefetch(records_[r + kAhead]);
            order_.Add(records_[r]);
        });
    });
    try {
        categories_ = std::thread([this, first] {
            Run(first, [this](size_t r, size_t) {
                texts_.Add(records_[r]);
                searched_.NoteLetters(records_[r]);
            });
        });
    } catch (...) {
        // No destructor runs for this: the keys' thread ends here.
        Finish(count_);
        throw;
    }
}

CBackgroundNumbering::~CBackgroundNumbering()
{
    // A read that ended early still waits here: the threads use the list.
    Finish(count_);
}

void CBackgroundNumbering::Publish(size_t count)
{
    {
        const std::lock_guard<std::mutex> lock(mutex_);
        count_ = count;
    }
    published_.notify_all();
}

void CBackgroundNumbering::Finish(size_t count)
{
    {
        const std::lock_guard<std::mutex> lock(mutex_);
        count_ = count;
        finished_ = true;
    }
    published_.notify_all();
    // A thread that never started, or that an earlier Finish joined, is not joinable, so the
    // destructor may follow an explicit Finish.
    for (std::thread* thread : {&keys_, &categories_})
        if (thread->joinable())
            thread->join();
}

template <typename Number>
void CBackgroundNumbering::Run(size_t first, Number number)
{
    for (size_t numbered = first;;) {
        size_t count;
        bool finished;
        {
            std::unique_lock<std::mutex> lock(mutex_);
            published_.wait(lock, [this, numbered] { return count_ > numbered || finished_; });
            // Both are copied under one lock, so finished comes with the final count. The
            // numbering runs unlocked and does not hold up Publish.
            count = count_;
            finished = finished_;
        }
        for (; numbered < count; ++numbered)
            number(numbered, count);
        if (finished)
            return;
    }
}
