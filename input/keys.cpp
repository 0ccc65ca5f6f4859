/*
 * Filters raw key bytes through key sets and checks or pads text for fields. readKey and
 * readFieldKey share one loop, which asks keyInSet about a byte and drops what is not admitted.
 * The code page decides whether bytes above 127 count as text.
 */
#include "input/keys.h"

#include <cstring>

#include "platform/backend.h"
#include "platform/console.h"

// With the set "a..z", 'a' gives 1, 'c' gives 2 (the first dot's position) and 'z' gives 4. Key 0
// never matches.
int16_t keyInSet(uint8_t key, const char* set) {
    const auto value = static_cast<int8_t>(key);
    const auto n = static_cast<int16_t>(std::strlen(set));
    const auto at = [set](int i) { return static_cast<int8_t>(set[i]); };
    for (int16_t i = 0; i < n;) {
        // Dots form a range only with a character on both sides; otherwise they are plain members.
        if (set[i] == '.' && i < n - 2 && set[i + 1] == '.' && i > 0) {
            if (at(i - 1) < value && value < at(i + 2)) return static_cast<int16_t>(i + 1);
            i = static_cast<int16_t>(i + 2);  // the upper end is tested by equality next
        } else {
            if (at(i) == value) return static_cast<int16_t>(i + 1);
            ++i;
        }
    }
    return 0;
}

namespace {

// readKey; text: the page's characters above 127 are typed text where the page is not 437.
KeyCode readKeyOf(const char* ordinarySet, const char* extendedSet, int16_t upperCase, bool text) {
    // In a 437 viewer such bytes go through ordinarySet like any other key.
    const bool ownText = text && adapterCodePage != CodePage::cp437;
    for (;;) {
        uint8_t key = readKeyByte();
        if (key == 0) {
            // The scan code is read even if it is then refused, or it would pass for an ordinary
            // key next time round.
            const uint8_t scan = readKeyByte();
            if (keyInSet(scan, extendedSet) != 0) return static_cast<KeyCode>(100 + scan);
            continue;
        }
        // Comes before the set test, so these characters need no place in ordinarySet: byte 200
        // returns 456.
        if (ownText && typedAsText(adapterCodePage, key))
            return static_cast<KeyCode>(typedTextBase + key);
        // With upperCase set, ordinarySet must list capitals: 'q' (113) is looked up as 'Q' (81).
        if (upperCase != 0 && key >= 'a' && key <= 'z') key = static_cast<uint8_t>(key - 32);
        if (keyInSet(key, ordinarySet) != 0) return key;
    }
}

}  // namespace

KeyCode readKey(const char* ordinarySet, const char* extendedSet, int16_t upperCase) {
    return readKeyOf(ordinarySet, extendedSet, upperCase, false);
}

KeyCode readFieldKey(const char* ordinarySet, const char* extendedSet) {
    return readKeyOf(ordinarySet, extendedSet, 0, true);
}

int16_t hasUntypableChars(const char* text) {
    if (adapterCodePage == CodePage::cp437) return hasControlChars(text);
    for (const char* p = text; *p != '\0'; ++p) {
        const auto byte = static_cast<uint8_t>(*p);
        // Unsigned here, so that bytes above 127 reach typedAsText.
        if ((byte < 32 || byte > 126) && !typedAsText(adapterCodePage, byte)) return 1;
    }
    return 0;
}

int16_t hasControlChars(const char* text) {
    for (const char* p = text; *p != '\0'; ++p) {
        const auto value = static_cast<int8_t>(*p);
        // As a signed value, byte 200 is -56 and fails the lower bound.
        if (value < 32 || value > 126) return 1;
    }
    return 0;
}

// The buffer needs room for length + 1 bytes.
char* padRight(char* buffer, int16_t length) {
    const auto n = static_cast<int16_t>(std::strlen(buffer));
    if (n < length) {
        std::memset(buffer + n, ' ', static_cast<size_t>(length - n));
        buffer[length] = '\0';
    }
    return buffer;
}
