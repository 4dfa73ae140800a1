#include "finder/background_numbering.h"

CBackgroundNumbering::CBackgroundNumbering(const CHotspotRecord* records, size_t first, CRecordOrder& order,
                                           CCategoryTexts& texts)
    : records_(records), numbered_(first), order_(order), texts_(texts), count_(first), thread_([this] { Run(); })
{
}

CBackgroundNumbering::~CBackgroundNumbering()
{
    // A read that ended early still waits here: the thread uses the list.
    Finish(count_);
}

void CBackgroundNumbering::Publish(size_t count)
{
    {
        const std::lock_guard<std::mutex> lock(mutex_);
        count_ = count;
    }
    published_.notify_one();
}

void CBackgroundNumbering::Finish(size_t count)
{
    {
        const std::lock_guard<std::mutex> lock(mutex_);
        count_ = count;
        finished_ = true;
    }
    published_.notify_one();
    if (thread_.joinable())
        thread_.join();
}

void CBackgroundNumbering::Run()
{
    for (;;) {
        size_t count;
        bool finished;
        {
            std::unique_lock<std::mutex> lock(mutex_);
            published_.wait(lock, [this] { return count_ > numbered_ || finished_; });
            count = count_;
            finished = finished_;
        }
        // The keys' tables are looked up far apart: fetch a few records ahead.
        constexpr size_t kAhead = 8;
        for (; numbered_ < count; ++numbered_) {
            if (numbered_ + kAhead < count)
                order_.Prefetch(records_[numbered_ + kAhead]);
            order_.Add(records_[numbered_]);
            texts_.Add(records_[numbered_]);
        }
        if (finished)
            return;
    }
}
