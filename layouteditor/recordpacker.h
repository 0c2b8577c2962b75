#pragma once

#include <cstddef>
#include <functional>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "layoutfile/layoutrecords.h"

namespace layouteditor {

// Collects object slots of one kind and packs them into zero-filled records of `recordSize` bytes,
// `perRecord` slots each; the last record of a kind may hold fewer (flush).
template <class Slot>
class RecordPacker {
public:
    using Encode = std::function<void(std::span<const Slot>, RecordOut)>;
    RecordPacker(std::vector<std::string>& out, std::size_t recordSize, std::size_t perRecord, Encode encode)
        : out_(out), size_(recordSize), perRecord_(perRecord), encode_(std::move(encode)) {}
    void add(Slot s) {
        pending_.push_back(std::move(s));
        if (pending_.size() == perRecord_) {
            flush();
        }
    }
    void flush() {
        if (pending_.empty()) {
            return;
        }
        std::string r(size_, '\0');
        encode_(pending_, RecordOut(r.data(), r.size()));
        out_.push_back(std::move(r));
        pending_.clear();
    }

private:
    std::vector<std::string>& out_;
    std::size_t size_;
    std::size_t perRecord_;
    Encode encode_;
    std::vector<Slot> pending_;
};

}  // namespace layouteditor
