#pragma once
// The key bytes a back-end has taken in and the program has not read yet.

#include <algorithm>
#include <cstdint>
#include <deque>

using KeyQueue = std::deque<uint8_t>;

// Takes the first waiting byte equal to key out of the queue, leaving the others in their
// order: whether there was one. Printing takes a Ctrl+X typed meanwhile this way.
inline bool takeWaitingKey(KeyQueue& keys, uint8_t key) {
    const auto found = std::find(keys.begin(), keys.end(), key);
    if (found == keys.end()) return false;
    keys.erase(found);
    return true;
}

// Takes the oldest waiting byte out of the queue; the queue must not be empty.
inline uint8_t takeFirstKey(KeyQueue& keys) {
    const uint8_t key = keys.front();
    keys.pop_front();
    return key;
}
