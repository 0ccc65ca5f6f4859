// docpack-page TEMPLATE SCRIPT PROGRAM PAGE TARGET=BASE...: docpack.html, made of its
// template, the docpack program compiled for the web (emscripten's SCRIPT, and PROGRAM, its
// module compressed with gzip) and the base viewers (each BASE compressed with gzip), so that
// the page needs nothing else. Build time only; its input is the build's own.

#include <algorithm>
#include <cstdint>
#include <fstream>
#include <iostream>
#include <sstream>
#include <stdexcept>
#include <string>
#include <string_view>

namespace {

std::string readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) throw std::runtime_error(path + ": cannot be read");
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

std::string base64Of(std::string_view bytes) {
    static constexpr std::string_view digits =
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string text;
    for (size_t i = 0; i < bytes.size(); i += 3) {
        const size_t n = std::min<size_t>(3, bytes.size() - i);
        uint32_t bits = static_cast<uint32_t>(static_cast<uint8_t>(bytes[i])) << 16;
        if (n > 1) bits |= static_cast<uint32_t>(static_cast<uint8_t>(bytes[i + 1])) << 8;
        if (n > 2) bits |= static_cast<uint8_t>(bytes[i + 2]);
        for (size_t k = 0; k < 4; ++k) text += k <= n ? digits[bits >> (18 - 6 * k) & 0x3F] : '=';
    }
    return text;
}

void replaceOnce(std::string& page, std::string_view mark, const std::string& with) {
    const size_t at = page.find(mark);
    if (at == std::string::npos || page.find(mark, at + 1) != std::string::npos)
        throw std::runtime_error("the template does not hold " + std::string(mark) + " once");
    page.replace(at, mark.size(), with);
}

}  // namespace

int main(int argc, char** argv) try {
    if (argc < 6) {
        std::cerr << "usage: docpack-page TEMPLATE SCRIPT PROGRAM.gz PAGE TARGET=BASE.gz...\n";
        return 2;
    }
    std::string page = readFile(argv[1]);
    const std::string script = readFile(argv[2]);
    // Inside a script element, the script must not seem to end it.
    if (script.find("</script") != std::string::npos)
        throw std::runtime_error(std::string(argv[2]) + " holds \"</script\"");
    replaceOnce(page, "{{{ SCRIPT }}}", script);
    replaceOnce(page, "{{{ PROGRAM }}}", base64Of(readFile(argv[3])));
    std::string bases;
    for (int i = 5; i < argc; ++i) {
        const std::string_view argument = argv[i];
        const size_t equals = argument.find('=');
        if (equals == std::string_view::npos)
            throw std::runtime_error("not TARGET=BASE: " + std::string(argument));
        bases += "<script type=\"application/gzip;base64\" class=\"base\" data-target=\"" +
                 std::string(argument.substr(0, equals)) + "\">" +
                 base64Of(readFile(std::string(argument.substr(equals + 1)))) + "</script>\n";
    }
    replaceOnce(page, "{{{ BASES }}}", bases);
    std::ofstream out(argv[4], std::ios::binary);
    out << page;
    out.close();
    if (!out) throw std::runtime_error(std::string(argv[4]) + ": cannot be written");
    return 0;
} catch (const std::exception& error) {
    std::cerr << "docpack-page: " << error.what() << "\n";
    return 1;
}
