/*
 * Turns the argument list into a SampleOptions: defaults go in first, then the arguments are read
 * from left to right, and the first mistake ends the run with a reason. All numbers pass through
 * one strict parser with a lower bound, which the size parser applies to both sides of the "x".
 * Fields read before a mistake keep their new values, so the options are meaningful only after a
 * true result.
 */
#include "sample_options.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "board_resolution.h"

namespace {

// Whole decimal numbers from `least` on: "12x" or "-3" are mistakes, not 12 or -3.
bool parseWhole(const char* text, const char* end, long least, int& value) {
    // strtol would skip leading blanks and take a sign, so the first character must be a digit.
    // The empty case covers "x480", where the width has no characters.
    if (text == end || *text < '0' || *text > '9') {
        return false;
    }
    // strtol sets errno on overflow but does not clear it on success.
    errno = 0;
    char* stop = nullptr;
    const long parsed = std::strtol(text, &stop, 10);
    // Parsing must stop exactly at the end: "12x" stops one character early and is refused.
    if (stop != end || errno != 0 || parsed < least || parsed > 1000000) {
        return false;
    }
    value = static_cast<int>(parsed);
    return true;
}

bool parsePositive(const char* text, const char* end, int& value) { return parseWhole(text, end, 1, value); }

// The first "x" separates, so "640x480x2" leaves "480x2" as the height, which is refused.
bool parseSize(const char* text, int& width, int& height) {
    const char* separator = std::strchr(text, 'x');
    return separator != nullptr && parsePositive(text, separator, width) &&
           parsePositive(separator + 1, separator + std::strlen(separator), height);
}

// A bare ".bmp" is refused because it has no name before the suffix. Case is folded for ASCII
// letters only, whatever the locale.
bool endsWithBmp(const std::string& path) {
    if (path.size() <= 4) {
        return false;
    }
    std::string suffix = path.substr(path.size() - 4);
    for (char& c : suffix) {
        if (c >= 'A' && c <= 'Z') {
            c = static_cast<char>(c - 'A' + 'a');
        }
    }
    return suffix == ".bmp";
}

}  // namespace

bool parseSampleOptions(int argc, const char* const* argv, SampleOptions& options, std::string& error) {
    options = SampleOptions{0, 640, 480, false, std::string(), std::string(), 1};
    for (int i = 1; i < argc; ++i) {
        const std::string option = argv[i];
        const bool takesValue = option == "--frames" || option == "--size" || option == "--save" ||
                                option == "--save-board" || option == "--swap-interval";
        // This one check keeps every argv[++i] below inside the array.
        if (takesValue && i + 1 >= argc) {
            error = option + " needs a value";
            return false;
        }
        if (option == "--frames") {
            const char* value = argv[++i];
            if (!parsePositive(value, value + std::strlen(value), options.frames)) {
                error = std::string("--frames wants a positive whole number, not \"") + value + "\"";
                return false;
            }
        } else if (option == "--size") {
            const char* value = argv[++i];
            if (!parseSize(value, options.clientWidth, options.clientHeight)) {
                error = std::string("--size wants WIDTHxHEIGHT, not \"") + value + "\"";
                return false;
            }
            // Only the yes or no counts here; main asks again for the resolution itself.
            BoardResolution unused;
            if (!chooseBoardResolution(options.clientWidth, options.clientHeight, unused)) {
                error = std::string("no board resolution is as large as ") + value;
                return false;
            }
        } else if (option == "--save") {
            options.savePath = argv[++i];
            if (!endsWithBmp(options.savePath)) {
                error = "--save writes .bmp files only";
                return false;
            }
        } else if (option == "--save-board") {
            options.saveBoardPath = argv[++i];
            if (!endsWithBmp(options.saveBoardPath)) {
                error = "--save-board writes .bmp files only";
                return false;
            }
        } else if (option == "--swap-interval") {
            const char* value = argv[++i];
            if (!parseWhole(value, value + std::strlen(value), 0, options.swapInterval)) {
                error = std::string("--swap-interval wants a whole number, not \"") + value + "\"";
                return false;
            }
        } else if (option == "--fullscreen") {
            options.fullscreen = true;
        } else {
            error = "unknown option \"" + option + "\"";
            return false;
        }
    }
    return true;
}
