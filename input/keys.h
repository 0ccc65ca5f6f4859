#pragma once
// Key values: an ordinary key is its character code (1 to 255), an extended key is
// 100 + its scan code.

#include <cstdint>

using KeyCode = int16_t;

inline constexpr KeyCode keyBackspace = 8;
inline constexpr KeyCode keyEnter = 13;
inline constexpr KeyCode keyCtrlX = 24;
inline constexpr KeyCode keyEscape = 27;
inline constexpr KeyCode keyF1 = 159;
inline constexpr KeyCode keyF2 = 160;
inline constexpr KeyCode keyHome = 171;
inline constexpr KeyCode keyUp = 172;
inline constexpr KeyCode keyPageUp = 173;
inline constexpr KeyCode keyLeft = 175;
inline constexpr KeyCode keyRight = 177;
inline constexpr KeyCode keyEnd = 179;
inline constexpr KeyCode keyDown = 180;
inline constexpr KeyCode keyPageDown = 181;
inline constexpr KeyCode keyDelete = 183;

// In a viewer whose code page is not 437, a character above 127 typed as text is 256 + its
// byte: no extended key reaches that value, so a letter is never taken for a command. In a 437
// viewer such a byte is the key of its own value, as the PC's viewers read it.
inline constexpr KeyCode typedTextBase = 256;

// Position (1-based) of the member of the key set that key matches, or 0. A set lists its
// members; ".." between two characters adds every value strictly between them; values
// compare as signed 8-bit numbers, so bytes above 127 lie below every ASCII character.
int16_t keyInSet(uint8_t key, const char* set);
// Waits for a key that the sets admit: an ordinary key through ordinarySet (upper-cased
// first when upperCase is set), an extended key by its scan code through extendedSet.
// Every other key is dropped.
KeyCode readKey(const char* ordinarySet, const char* extendedSet, int16_t upperCase);
// readKey for a text field: in a viewer whose code page is not 437 it also takes the page's
// characters above 127 (typedTextBase + byte).
KeyCode readFieldKey(const char* ordinarySet, const char* extendedSet);
// 1 when a byte of the text is none a field takes: outside 32 to 126 and, where the viewer's
// code page is not 437, none of its characters above 127.
int16_t hasUntypableChars(const char* text);
// 1 when a byte of the text lies outside 32 to 126.
int16_t hasControlChars(const char* text);
// Pads the text with spaces to length characters; a longer text stays as it is.
char* padRight(char* buffer, int16_t length);
