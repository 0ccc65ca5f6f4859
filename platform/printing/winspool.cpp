// The Windows printer: the default printer through winspool, which is loaded only when the
// reader first prints (a console program that imports it takes twice as long to start). The
// document goes to it as it is: RAW, the bytes the program writes.

#include <windows.h>
#include <winspool.h>

#include <string>

#include "platform/backend.h"
#include "platform/printing/spooler.h"
#include "platform/programname.h"

namespace {

// The pointer types come from winspool.h's own declarations, so each call is checked against the
// real signature without importing the library. The pointers may be used only while module is
// non-null, since a failed load can leave some of them set.
struct Spooler {
    HMODULE module = nullptr;
    decltype(&::GetDefaultPrinterW) getDefaultPrinter = nullptr;
    decltype(&::OpenPrinterW) openPrinter = nullptr;
    decltype(&::ClosePrinter) closePrinter = nullptr;
    decltype(&::StartDocPrinterW) startDoc = nullptr;
    decltype(&::StartPagePrinter) startPage = nullptr;
    decltype(&::WritePrinter) write = nullptr;
    decltype(&::EndPagePrinter) endPage = nullptr;
    decltype(&::EndDocPrinter) endDoc = nullptr;
    decltype(&::AbortPrinter) abort = nullptr;
};

template <typename Function>
bool load(HMODULE module, const char* name, Function& into) {
    into = reinterpret_cast<Function>(reinterpret_cast<void*>(GetProcAddress(module, name)));
    return into != nullptr;
}

// Loads on the first call and remembers the outcome, a failure included: later calls return the
// same table, or null again without another try.
const Spooler* spooler() {
    static Spooler loaded;
    static bool tried = false;
    if (!tried) {
        tried = true;
        loaded.module = LoadLibraryW(L"winspool.drv");
        const HMODULE m = loaded.module;
        // The chain stops at the first missing function and module goes back to null, so a caller
        // gets a full table or none.
        if (m == nullptr || !load(m, "GetDefaultPrinterW", loaded.getDefaultPrinter) ||
            !load(m, "OpenPrinterW", loaded.openPrinter) ||
            !load(m, "ClosePrinter", loaded.closePrinter) ||
            !load(m, "StartDocPrinterW", loaded.startDoc) ||
            !load(m, "StartPagePrinter", loaded.startPage) ||
            !load(m, "WritePrinter", loaded.write) || !load(m, "EndPagePrinter", loaded.endPage) ||
            !load(m, "EndDocPrinter", loaded.endDoc) || !load(m, "AbortPrinter", loaded.abort))
            loaded.module = nullptr;
    }
    return loaded.module != nullptr ? &loaded : nullptr;
}

// The handle is non-null only while a job is open, which also means spooler() returned a table
// then. The functions below rely on that and don't check it again.
struct PrintJob {
    HANDLE printer = nullptr;
};
PrintJob job;

void closePrinter() {
    if (job.printer != nullptr) spooler()->closePrinter(job.printer);
    job.printer = nullptr;
}

// The default printer's name, or empty when there is none.
std::wstring defaultPrinter(const Spooler& s) {
    DWORD size = 0;
    // With no buffer the call only reports the size needed, counted in characters with the
    // terminator; zero means there is no name to fetch.
    s.getDefaultPrinter(nullptr, &size);
    if (size == 0) return L"";
    std::wstring name(size, L'\0');
    if (s.getDefaultPrinter(name.data(), &size) == 0) return L"";
    // The size still counts the terminator: 8 for "Printer", so the string is cut to 7.
    name.resize(size > 0 ? size - 1 : 0);
    return name;
}

}  // namespace

// Ready means only that the default printer could be opened. The handle is local and closed at
// once, so asking doesn't disturb an open job.
uint8_t spoolerStatus(int64_t) {
    const Spooler* s = spooler();
    const std::wstring name = s != nullptr ? defaultPrinter(*s) : L"";
    if (name.empty()) return printerTimeOut;
    HANDLE printer = nullptr;
    if (s->openPrinter(const_cast<wchar_t*>(name.c_str()), &printer, nullptr) == 0)
        return printerIoError;
    s->closePrinter(printer);
    return printerReadyStatus;
}

bool spoolerOpen() {
    const Spooler* s = spooler();
    const std::wstring name = s != nullptr ? defaultPrinter(*s) : L"";
    job = PrintJob{};
    if (name.empty() ||
        s->openPrinter(const_cast<wchar_t*>(name.c_str()), &job.printer, nullptr) == 0)
        return false;
    // The job named as the viewer is.
    wchar_t jobName[MAX_PATH] = L"docviewer";
    MultiByteToWideChar(CP_UTF8, 0, programName(), -1, jobName, MAX_PATH);
    DOC_INFO_1W document{jobName, nullptr, const_cast<wchar_t*>(L"RAW")};
    if (s->startDoc(job.printer, 1, reinterpret_cast<BYTE*>(&document)) == 0 ||
        s->startPage(job.printer) == 0) {
        // Closing also clears the handle, so a later spoolerAbort does nothing.
        closePrinter();
        return false;
    }
    return true;
}

// The spooler takes what it is given at once.
SpoolerStep spoolerWrite(const char*& bytes, size_t& length) {
    DWORD written = 0;
    // A short write counts as failure too, and then bytes and length stay as they were.
    if (spooler()->write(job.printer, const_cast<char*>(bytes), static_cast<DWORD>(length),
                         &written) == 0 ||
        written != length)
        return spoolerFailed();
    bytes += length;
    length = 0;
    return spoolerDone();
}

SpoolerStep spoolerFinish() {
    const Spooler& s = *spooler();
    // If ending the page fails, the document isn't ended, but the handle is closed either way.
    const bool printed = s.endPage(job.printer) != 0 && s.endDoc(job.printer) != 0;
    closePrinter();
    return printed ? spoolerDone() : spoolerFailed();
}

void spoolerAbort() {
    // The abort needs the handle still open, so it comes before the close.
    if (job.printer != nullptr) spooler()->abort(job.printer);
    closePrinter();
}
