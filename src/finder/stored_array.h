#pragma once
// An array of the list that either the list made and owns, or that lies in
// a mapped cache file kept alive by its holder: readers see a span either way.
#include <span>
#include <utility>

#include "finder/large_pages.h"

template <typename T>
class CStoredArray {
public:
    CStoredArray() = default;
    CStoredArray(CStoredArray&& other) noexcept : owned_(std::move(other.owned_)), view_(std::exchange(other.view_, {}))
    {}
    CStoredArray& operator=(CStoredArray&& other) noexcept
    {
        // A moved vector keeps its buffer, so the view stays valid.
        owned_ = std::move(other.owned_);
        view_ = std::exchange(other.view_, {});
        return *this;
    }

    void Own(FilledArray<T>&& array)
    {
        owned_ = std::move(array);
        view_ = {owned_.data(), owned_.size()};
    }
    void View(std::span<const T> mapped)
    {
        owned_ = {};
        view_ = mapped;
    }

    std::span<const T> Span() const { return view_; }
    const T* data() const { return view_.data(); }
    size_t size() const { return view_.size(); }
    bool empty() const { return view_.empty(); }
    const T& operator[](size_t i) const { return view_[i]; }
    auto begin() const { return view_.begin(); }
    auto end() const { return view_.end(); }

private:
    FilledArray<T> owned_;
    std::span<const T> view_;
};
