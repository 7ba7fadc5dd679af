// ReadOnly: a field other classes read and only its owner writes, such as the design's playState of
// the video panel: it reads as the value it shows (by conversion or load()), and has no way to be
// assigned, so that a change can only come through the owner's operations.
#pragma once

#include <functional>
#include <utility>

template <typename T>
class ReadOnly {
public:
    explicit ReadOnly(std::function<T()> get) : get_(std::move(get)) { }
    ReadOnly(const ReadOnly&) = delete;
    ReadOnly& operator=(const ReadOnly&) = delete;

    T load() const { return get_(); }
    operator T() const { return get_(); }

private:
    std::function<T()> get_;
};
