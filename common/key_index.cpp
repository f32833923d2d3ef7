#include "common/key_index.h"

#include <cstring>
#include <functional>

namespace tallivo {

namespace {

constexpr std::size_t kBlockSize = 64 * 1024;
// Longer keys (rare: a barcode is a few dozen bytes) get a block of their own, so that the
// usual block is not left part empty.
constexpr std::size_t kLongestInBlock = kBlockSize / 8;
// A length below this takes one byte; past it, this byte and four more.
constexpr unsigned char kLongLength = 0xFF;

std::uint64_t HashOf(std::string_view key) {
    return std::hash<std::string_view>{}(key);
}

}  // namespace

KeyIndex::Found KeyIndex::insert(std::string_view key) {
    const auto fresh = static_cast<std::uint32_t>(keys_.size());
    const std::uint32_t number = table_.findOrAdd(
        HashOf(key), fresh, [this, key](std::uint32_t known) { return this->key(known) == key; },
        [this](std::uint32_t known) { return HashOf(this->key(known)); });
    if (number != fresh) return {number, false};
    keys_.push_back(store(key));
    return {number, true};
}

std::string_view KeyIndex::key(std::uint32_t number) const {
    const char* at = keys_[number];
    std::uint32_t length = static_cast<unsigned char>(*at++);
    if (length == kLongLength) {
        std::memcpy(&length, at, sizeof length);
        at += sizeof length;
    }
    return {at, length};
}

const char* KeyIndex::store(std::string_view key) {
    const bool longKey = key.size() >= kLongLength;
    const std::size_t size = 1 + (longKey ? sizeof(std::uint32_t) : 0) + key.size();
    char* at = nullptr;
    if (size > kLongestInBlock) {
        blocks_.push_back(std::unique_ptr<char[]>(new char[size]));
        at = blocks_.back().get();
    } else {
        if (size > room_) {
            blocks_.push_back(std::unique_ptr<char[]>(new char[kBlockSize]));
            free_ = blocks_.back().get();
            room_ = kBlockSize;
        }
        at = free_;
        free_ += size;
        room_ -= size;
    }
    char* write = at;
    if (longKey) {
        *write++ = static_cast<char>(kLongLength);
        const auto length = static_cast<std::uint32_t>(key.size());
        std::memcpy(write, &length, sizeof length);
        write += sizeof length;
    } else {
        *write++ = static_cast<char>(key.size());
    }
    std::memcpy(write, key.data(), key.size());
    return at;
}

}  // namespace tallivo
