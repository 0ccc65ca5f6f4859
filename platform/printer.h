#pragma once
// The printer, as the PC's printer service gave it: a status byte and a byte stream.

#include <cstddef>
#include <cstdint>

// Status bits the program looks at.
inline constexpr uint8_t printerTimeOut = 0x01;
inline constexpr uint8_t printerIoError = 0x08;
inline constexpr uint8_t printerOutOfPaper = 0x20;
inline constexpr uint8_t printerReadyStatus = 0x90;  // not busy, selected

// The status of the first printer.
uint8_t printerStatus();
// Readies the first printer for a document and gives its status.
uint8_t initialisePrinter();
// Hands bytes to the printer, unchanged. False once the printer has stopped taking them.
bool writeToPrinter(const char* bytes, size_t length);

enum class PrintEnd : uint8_t { printed, failed, cancelled };
// Ends the document and waits, for a bounded time, until the printer has finished it. The
// keyboard stays live meanwhile: a Ctrl+X typed (key byte 24) cancels the job, so that
// nothing is printed, and is taken; other keys stay waiting.
PrintEnd finishPrinting();
