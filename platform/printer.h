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
// Ends the document; false when the printer did not take it whole.
bool finishPrinting();
