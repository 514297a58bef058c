/*
 * Turns the command-line words into a CamsimSettings, or into an error text and no settings. Parse
 * walks the words once from left to right, asks TakesValue whether a word needs a value, and
 * passes it to ApplyValue or ApplyFlag, which write into one shared settings object. Drops are the
 * one kind of option whose order matters, since ApplyDrop judges each against the last one stored.
 * Conflicts between options are checked after the walk. Usage describes the same options and
 * limits as plain text, so a change to either has to be made in both.
 */
#include "tools/camsim/CamsimOptions.h"

#include <charconv>
#include <string_view>

namespace {

// Decimal digits only: a sign, a space or a trailing letter is a mistake, not a zero.
std::optional<std::int64_t> ParseCount(std::string_view str, std::int64_t nMin, std::int64_t nMax) {
    std::int64_t nValue = 0;
    const char* pEnd = str.data() + str.size();
    // std::from_chars accepts a leading minus, so without the digit test "-0" would pass as 0.
    if (str.empty() || str.front() < '0' || str.front() > '9') {
        return std::nullopt;
    }
    const auto [pStop, ec] = std::from_chars(str.data(), pEnd, nValue);
    // Comparing pStop with pEnd refuses "12x", where parsing stops early at the x. The error code
    // covers numbers too large for 64 bits. Both nMin and nMax are themselves allowed.
    if (ec != std::errc() || pStop != pEnd || nValue < nMin || nValue > nMax) {
        return std::nullopt;
    }
    return nValue;
}

// A probability from 0 to below 1 written as a plain decimal ("0.001", ".5"); no sign, exponent,
// "nan" or "inf".
std::optional<double> ParseRate(std::string_view str) {
    double dValue = 0.0;
    const char* pEnd = str.data() + str.size();
    // The character filter is what keeps out a minus sign, "nan" and "inf", which std::from_chars
    // would otherwise read. It lets "." and "1.2.3" through; the first then fails for having no
    // digits, the second because parsing stops at the second point.
    if (str.empty() || str.find_first_not_of("0123456789.") != std::string_view::npos) {
        return std::nullopt;
    }
    const auto [pStop, ec] = std::from_chars(str.data(), pEnd, dValue, std::chars_format::fixed);
    if (ec != std::errc() || pStop != pEnd || dValue < 0.0 || dValue >= 1.0) {
        return std::nullopt;
    }
    return dValue;
}

// Seconds above 0 written as a plain decimal ("5", "2.5"), to the millisecond.
std::optional<std::chrono::milliseconds> ParseSeconds(std::string_view str) {
    double dValue = 0.0;
    const char* pEnd = str.data() + str.size();
    if (str.empty() || str.find_first_not_of("0123456789.") != std::string_view::npos) {
        return std::nullopt;
    }
    const auto [pStop, ec] = std::from_chars(str.data(), pEnd, dValue, std::chars_format::fixed);
    if (ec != std::errc() || pStop != pEnd || dValue <= 0.0 ||
        dValue > CCamsimOptions::MAX_SECONDS) {
        return std::nullopt;
    }
    // The cast truncates, so adding 0.5 first rounds to the nearest millisecond: 2.5 becomes
    // 2500.5 and then 2500, and 0.0016 becomes 2.1 and then 2.
    return std::chrono::milliseconds(static_cast<std::int64_t>(dValue * 1000.0 + 0.5));
}

// --hang-up-after opens a drop; --return-after closes the one before it. A drop without a
// return is the camera gone for good, so nothing may follow it.
bool ApplyDrop(std::string_view strName, const std::string& strValue, CamsimSettings& settings,
               std::string* pError) {
    // The number is checked before the order, so a bad value is reported as such even when the
    // option is also out of place.
    const std::optional<std::chrono::milliseconds> seconds = ParseSeconds(strValue);
    if (!seconds) {
        *pError = "bad value '" + strValue + "' for " + std::string(strName) +
                  " (seconds above 0, such as 5 or 2.5)";
        return false;
    }
    // Only the last drop can lack a return, because a new hang-up is refused while one is open.
    // For "--hang-up-after 10 --return-after 3 --hang-up-after 5", the first drop is stored as
    // 10000 ms with a return of 3000 ms, and the second stays open.
    const bool bOpenDrop = !settings.drops.empty() && !settings.drops.back().returnAfter;
    if (strName == "--hang-up-after") {
        if (bOpenDrop) {
            *pError = "--hang-up-after " + strValue +
                      " follows a hang-up without --return-after, after which the camera is "
                      "gone for good";
            return false;
        }
        settings.drops.push_back({*seconds, std::nullopt});
        return true;
    }
    if (!bOpenDrop) {
        *pError = "--return-after " + strValue + " must follow a --hang-up-after";
        return false;
    }
    // Setting the return closes the drop, so a second --return-after in a row finds none open and
    // is refused.
    settings.drops.back().returnAfter = *seconds;
    return true;
}

// Splits at the first 'x', which must be lower case. "320x240" gives 320 and 240; "320x" leaves an
// empty height and "320x240x2" leaves "240x2", both refused by ParseCount. The settings change
// only when both sides are good.
bool ParseSize(std::string_view str, CamsimSettings& settings) {
    const std::size_t nCross = str.find('x');
    if (nCross == std::string_view::npos) {
        return false;
    }
    const auto nWidth =
        ParseCount(str.substr(0, nCross), CCamsimOptions::MIN_SIDE, CCamsimOptions::MAX_SIDE);
    const auto nHeight =
        ParseCount(str.substr(nCross + 1), CCamsimOptions::MIN_SIDE, CCamsimOptions::MAX_SIDE);
    if (!nWidth || !nHeight) {
        return false;
    }
    settings.nWidth = static_cast<std::int32_t>(*nWidth);
    settings.nHeight = static_cast<std::int32_t>(*nHeight);
    return true;
}

// Applies one option that takes a value. Returns false with *pError set when the value is bad.
bool ApplyValue(std::string_view strName, const std::string& strValue, CamsimSettings& settings,
                std::string* pError) {
    // These two go first because ApplyDrop writes its own, more exact messages, which the general
    // one at the end would overwrite.
    if (strName == "--hang-up-after" || strName == "--return-after") {
        return ApplyDrop(strName, strValue, settings, pError);
    }
    // A name with no branch below would count as good and be silently ignored, so a name added to
    // TakesValue needs a branch here too.
    bool bGood = true;
    if (strName == "--images") {
        settings.strImages = strValue;
        bGood = !strValue.empty();
    } else if (strName == "--link") {
        settings.strLink = strValue;
        bGood = !strValue.empty();
    } else if (strName == "--size") {
        bGood = ParseSize(strValue, settings);
    } else if (strName == "--rate") {
        const auto nRate = ParseCount(strValue, 0, CCamsimOptions::MAX_RATE);
        bGood = nRate.has_value();
        // On a bad value this stores 0, which does no harm because Parse then returns no settings
        // at all. The numeric options below work the same way.
        settings.nRate = nRate.value_or(0);
    } else if (strName == "--chunk") {
        // The lower bound is 1 here, while --rate accepts 0, which means sending without pacing.
        const auto nChunk = ParseCount(strValue, 1, CCamsimOptions::MAX_CHUNK);
        bGood = nChunk.has_value();
        settings.nChunk = nChunk.value_or(0);
    } else if (strName == "--noise") {
        const auto nNoise = ParseCount(strValue, 0, CCamsimOptions::MAX_NOISE);
        bGood = nNoise.has_value();
        settings.nNoise = static_cast<std::int32_t>(nNoise.value_or(0));
    } else if (strName == "--count") {
        const auto nCount = ParseCount(strValue, 1, INT64_MAX);
        bGood = nCount.has_value();
        settings.nCount = nCount.value_or(0);
    } else if (strName == "--lose-eoi") {
        const auto nEvery = ParseCount(strValue, 0, INT64_MAX);
        bGood = nEvery.has_value();
        settings.nLoseEoi = nEvery.value_or(0);
    } else if (strName == "--lose-request") {
        const auto nEvery = ParseCount(strValue, 0, INT64_MAX);
        bGood = nEvery.has_value();
        settings.nLoseRequest = nEvery.value_or(0);
    } else if (strName == "--drop-rate") {
        const auto dRate = ParseRate(strValue);
        bGood = dRate.has_value();
        settings.dDropRate = dRate.value_or(0.0);
    } else if (strName == "--latency") {
        // MS or MS:JITTER, each in milliseconds up to a minute.
        const std::size_t nColon = strValue.find(':');
        // Without a colon, nColon is npos and substr returns the whole text, so "200" means 200 ms
        // and no jitter. "200:50" gives 200 and 50. "200:" fails on its empty jitter, and
        // "200:50:1" fails because "50:1" is not a plain number.
        const auto nLatency = ParseCount(strValue.substr(0, nColon), 0, 60000);
        const auto nJitter = nColon == std::string::npos
                                 ? std::optional<std::int64_t>(0)
                                 : ParseCount(strValue.substr(nColon + 1), 0, 60000);
        bGood = nLatency.has_value() && nJitter.has_value();
        settings.latency = std::chrono::milliseconds(nLatency.value_or(0));
        settings.jitter = std::chrono::milliseconds(nJitter.value_or(0));
    } else if (strName == "--seed") {
        // The upper bound makes the cast to 32 bits below lossless.
        const auto nSeed = ParseCount(strValue, 0, UINT32_MAX);
        bGood = nSeed.has_value();
        settings.nSeed = static_cast<std::uint32_t>(nSeed.value_or(0));
    }
    if (!bGood) {
        *pError = "bad value '" + strValue + "' for " + std::string(strName);
    }
    return bGood;
}

// Decides whether Parse uses up the following word. A value option missing here would go to
// ApplyFlag and be reported as unknown.
bool TakesValue(std::string_view strName) {
    return strName == "--images" || strName == "--link" || strName == "--size" ||
           strName == "--rate" || strName == "--chunk" || strName == "--noise" ||
           strName == "--count" || strName == "--lose-eoi" || strName == "--lose-request" ||
           strName == "--drop-rate" || strName == "--seed" || strName == "--hang-up-after" ||
           strName == "--return-after" || strName == "--latency";
}

// Returns false and leaves the settings alone for a name it does not know, which is how Parse
// detects unknown options. Repeating a flag changes nothing.
bool ApplyFlag(std::string_view strName, CamsimSettings& settings) {
    if (strName == "--quiet") {
        settings.bQuiet = true;
    } else if (strName == "--no-link") {
        settings.bLink = false;
    } else if (strName == "--thumbnail") {
        settings.bThumbnail = true;
    } else if (strName == "--flood") {
        settings.bFlood = true;
    } else if (strName == "--no-answer") {
        settings.bNoAnswer = true;
    } else if (strName == "--list-ports") {
        settings.bListPorts = true;
    } else if (strName == "--help" || strName == "-h") {
        settings.bHelp = true;
    } else {
        return false;
    }
    return true;
}

}  // namespace

// Accepts both "--name value" and "--name=value". A repeated value option replaces the earlier
// value, except that drops add up. pError must point to a string: it is written on every failure
// and left untouched on success. --help only sets a flag, so a mistake elsewhere on the line still
// makes the parse fail.
std::optional<CamsimSettings> CCamsimOptions::Parse(const std::vector<std::string>& args,
                                                    std::string* pError) {
    CamsimSettings settings;
    bool bLinkGiven = false;
    for (std::size_t i = 0; i < args.size(); ++i) {
        // This view points into args[i], so it stays valid, and still names the option, after i
        // moves on to the value.
        std::string_view strName = args[i];
        std::optional<std::string> strInline;
        const std::size_t nEquals = strName.find('=');
        // Only the first '=' splits, so "--images=a=b" gives the value "a=b". "--images=" gives an
        // empty value, which ApplyValue refuses, rather than taking the next word. "-h=1" is not
        // split and ends up unknown.
        if (strName.starts_with("--") && nEquals != std::string_view::npos) {
            strInline = std::string(strName.substr(nEquals + 1));
            strName = strName.substr(0, nEquals);
        }
        if (TakesValue(strName)) {
            // This check keeps args[++i] below within the list.
            if (!strInline && i + 1 == args.size()) {
                *pError = std::string(strName) + " needs a value";
                return std::nullopt;
            }
            // Advancing i uses up the value, so the loop does not read it as an option. The word
            // is taken even if it starts with a dash: "--noise -5" is reported as a bad value, not
            // as an unknown option.
            const std::string strValue = strInline ? *strInline : args[++i];
            if (!ApplyValue(strName, strValue, settings, pError)) {
                return std::nullopt;
            }
            // Remembered separately because settings.bLink cannot tell whether --link was actually
            // given.
            bLinkGiven = bLinkGiven || strName == "--link";
        } else if (strInline || !ApplyFlag(strName, settings)) {
            *pError = "unknown option '" + args[i] + "'";
            return std::nullopt;
        }
    }
    // Checked after the loop so that the two options conflict in either order.
    if (bLinkGiven && !settings.bLink) {
        *pError = "--link and --no-link contradict each other";
        return std::nullopt;
    }
    // Looking at the first drop is enough: if it has no return, ApplyDrop has let nothing follow
    // it, so no drop returns.
    const bool bReturns = !settings.drops.empty() && settings.drops.front().returnAfter;
    if (bReturns && !settings.bLink) {
        *pError = "--return-after needs a link for the new terminal to come back under";
        return std::nullopt;
    }
    return settings;
}

// The raw string needs its USAGE delimiter because the text itself contains a closing parenthesis
// followed by a quote, as in "COM2 (ttyUSB0)", which would end an undelimited one.
std::string CCamsimOptions::Usage() {
    return R"USAGE(Usage: camsim [options]

Plays a serial camera on a pseudo-terminal so that the viewer can be tried without hardware.
Every capture request byte (0x10) read from the terminal is answered with one JPEG image;
other bytes are ignored. Requests that arrive while an image is being sent are queued, one
image each. When the viewer closes the port, camsim waits for the next open.

Options:
  --images DIR   send the *.jpg and *.jpeg files of DIR in name order, starting over after
                 the last one. Without it camsim sends a generated test picture: colour
                 bars with the frame number drawn on them.
  --size WxH     size of the generated picture (default 320x240, each side 16 to 4096)
  --rate BAUD    line rate the bytes are paced to (default 115200); 0 sends as fast as the
                 terminal takes them
  --chunk N      write the paced bytes in pieces of N bytes (1 to 65536), each as soon as the
                 line rate allows all of it (default: about 2 ms of line time, 23 bytes at
                 115200 baud); has no effect at --rate 0
  --noise N      send N random bytes before each image; they never contain 0xFF, so they
                 cannot be taken for the start or end of an image (default 0)
  --count N      stop after sending N images (default: run until interrupted)
  --thumbnail    give every picture an EXIF thumbnail, as cameras do: an APP1 segment
                 right after FF D8 holding a small JPEG of the picture (at most 40x30), whose
                 own FF D8 ... FF D9 come before the picture's data
  --flood        send images back to back without waiting for requests (requests are read
                 and ignored), still paced to --rate
  --link PATH    make PATH a symbolic link to the terminal (removed again at exit); a link
                 there that a killed camsim left dangling is replaced; for PREFIX/dosdevices/
                 com5 of a Wine prefix, camsim prints the COM port the Windows program lists
  --no-link      make no link; use the printed terminal path directly
  --quiet        print no line per image
  --list-ports   print the entries the viewer's port list shows now, one a line, and stop
  -h, --help     print this text

Line faults, to see the viewer cope with a poor line:
  --lose-eoi N   cut the end marker (FF D9) off every Nth image: images N, 2N, ... end
                 without it (default 0: never)
  --lose-request N
                 ignore every Nth request byte, counted as they arrive (default 0: never)
  --drop-rate P  lose each byte sent, noise and image alike, with probability P, from 0 to
                 below 1, as a decimal such as 0.001 (default 0)
  --seed S       seed (0 to 4294967295) for the lost bytes and the noise, so that a run can
                 be repeated (default: lost bytes seeded with 1, noise new on every run)
  The line printed per image tells when its end marker was cut or bytes were lost; each
  ignored request gets a line of its own.

A camera that goes away, as over a Bluetooth link:
  --hang-up-after S
                 hang up the terminal S seconds (such as 5 or 2.5) after the first request it
                 was sent, as a camera switched off or out of range does; the viewer's end
                 sees a hang-up. Without --return-after the camera stays gone until camsim
                 is stopped.
  --return-after S
                 S seconds after that hang-up, bring a new terminal under the same link, as
                 the camera coming back. Each --hang-up-after S --return-after S pair drops
                 the link once more, in order.
  --no-answer    read requests and never answer them, as a camera that is off behind a port
                 that opens

A camera that takes time to capture:
  --latency MS[:JITTER]
                 start each answer MS milliseconds after its request (or after the image
                 before it, when requests wait), plus a random part of up to JITTER
                 milliseconds, each up to 60000 (default 0)

Linking: when camsim may write to /dev (as root), it links the terminal as the first free
/dev/ttyUSB<k>, so that the viewer's port list shows it as "COM<n> (ttyUSB<k>)". The first
lines camsim prints name the terminal ("slave: /dev/pts/N"), the link and the port-list entry.

Line rate: a serial line sends 10 bits per byte (8 data bits, a start bit and a stop bit,
8N1), so BAUD / 10 bytes a second: 115200 baud gives 11,520 bytes a second, and a 20 KB image
takes about 1.8 s. Bytes go out in small chunks (--chunk) on a schedule counted from the start
of each image (noise included), so the rate holds over the whole image without drifting.

Examples:
  sudo camsim --images ~/pictures --rate 921600
  sudo camsim --lose-eoi 5 --lose-request 7 --drop-rate 0.0001
  sudo camsim --hang-up-after 10 --return-after 3 --hang-up-after 10 --return-after 3
  then start the viewer, pick the printed entry (for example "COM2 (ttyUSB0)") and open it.

Exit status: 0 when done or interrupted, 1 on a system error, 2 on a bad command line.
)USAGE";
}
