#pragma once
// Numbers the texts of the records of a read (sort keys and filter
// categories) and notes the letters of their searched fields while the file
// is still being parsed: the three are independent, and a machine has more
// than one core. The keys take a thread, the categories and the letters
// another, so that the system spreads the three threads' work over the
// cores whichever one is the longest.
#include <condition_variable>
#include <cstddef>
#include <mutex>
#include <thread>

#include "finder/category_texts.h"
#include "finder/hotspot_record.h"
#include "finder/record_order.h"
#include "finder/searched_texts.h"

class CBackgroundNumbering {
public:
    // records must not move while this lives; order, texts and the letters
    // of searched are the threads' alone until Finish.
    CBackgroundNumbering(const CHotspotRecord* records, size_t first, CRecordOrder& order, CCategoryTexts& texts,
                         CSearchedTexts& searched);
    ~CBackgroundNumbering();
    CBackgroundNumbering(const CBackgroundNumbering&) = delete;
    CBackgroundNumbering& operator=(const CBackgroundNumbering&) = delete;

    // The records before count are whole and will not change.
    void Publish(size_t count);
    // Numbers the records before count and waits until that is done.
    void Finish(size_t count);

private:
    // Calls number(r, count) for each record r as it is published, count
    // being the records published so far, until Finish.
    template <typename Number>
    void Run(size_t first, Number number);

    const CHotspotRecord* const records_;
    CRecordOrder& order_;
    CCategoryTexts& texts_;
    CSearchedTexts& searched_;
    std::mutex mutex_;
    std::condition_variable published_;
    size_t count_;
    bool finished_ = false;
    std::thread keys_;
    std::thread categories_;
};
