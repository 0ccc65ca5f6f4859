#include "app/export.h"

#include <cstdio>
#include <cstring>

#include "app/document.h"
#include "app/pictures.h"
#include "data/viewerwords.h"
#include "platform/backend.h"
#include "platform/console.h"
#include "platform/files.h"
#include "window/fatalerror.h"
#include "window/textwindow.h"

const char* exportedLine(int16_t line, char (&room)[exportedLineRoom]) {
    const char* text = lineText(line);
    if (!exportsUtf8) return text;
    size_t length = 0;
    for (const char* p = text; *p != '\0'; ++p) {
        const std::string_view glyph = glyphUtf8(adapterCodePage, static_cast<uint8_t>(*p));
        std::memcpy(room + length, glyph.data(), glyph.size());
        length += glyph.size();
    }
    room[length] = '\0';
    return room;
}

void exportAscii() {
    TextWindow box(0, 10, 46, 6, 0, 7);
    fillChar = 0xB0;
    ReplacingFile file;
    if (!beginReplacing(file, exportName)) fatalError(wordText(Word::cannotCreate));
    box.open(1);
    box.putString(wordText(Word::exportTitle), 4, 1);
    box.putString(wordText(Word::exportWait), 0, 6);
    box.putChar('%', 43, 2);
    for (int16_t k = 0; k < 40; ++k)
        box.putCharColored(fillChar, static_cast<int16_t>(4 + k), 3, 14, 1);
    int16_t barEnd = 4;
    for (int16_t i = 0; i < lineCount; ++i) {
        // A one-line document has no ratio to show: its only line is all of it.
        const double percentage = lineCount == 1 ? 100.0 : i * 100.0 / (lineCount - 1);
        char figure[16];
        std::snprintf(figure, sizeof figure, "%3.0f", percentage);
        box.putString(figure, 39, 2);
        const auto end = static_cast<int16_t>(4 + static_cast<int>(percentage * 40.0 / 100.0));
        if (end > barEnd) {
            for (int16_t col = barEnd; col < end; ++col) box.putCharColored(' ', col, 3, 1, 1);
            barEnd = end;
        }
        char room[exportedLineRoom];
        const char* line = exportedLine(i, room);
        writeToFile(file, line, std::strlen(line));
        writeToFile(file, "\r\n", 2);
        box.moveTo(4, 1);  // the hidden cursor on the box's first line
        showProgress();
    }
    // Every write and the close are checked: a full disk must not pass for a finished file.
    const Word said = finishReplacing(file) ? Word::exportDone : Word::exportFailed;
    if (said == Word::exportDone) handOverFile(exportName);
    box.putCodedString(wordText(said), 3, 5);
    announce(shownText(wordText(said)).c_str(), true);
    box.putString(wordText(Word::exportContinue), 0, 6);
    box.moveTo(3, 5);  // the hidden cursor on what the export says, for a screen reader
    readKeyByte();
    box.close();
}
