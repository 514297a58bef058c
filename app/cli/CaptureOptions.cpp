/*
 * Turns the argument list into one CaptureOptions, or into a one-line error at the first argument
 * that does not fit. Two tables drive the parsing: one maps an option to a function that checks
 * its value and stores it, the other maps a flag to the bool it sets. The parser walks the
 * arguments once, noting which value options were given. Rules that join several options are
 * checked after the walk, since options may come in any order and some defaults depend on others.
 */
#include "app/cli/CaptureOptions.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <functional>
#include <map>
#include <utility>
#include <vector>

#include "serial/LineRate.h"

namespace {

// A whole number of 0 or more, in decimal digits alone.
std::optional<std::int64_t> ParseCount(const std::string& strText) {
    std::int64_t nValue = 0;
    const char* pEnd = strText.data() + strText.size();
    // from_chars skips no leading space, takes no plus sign and ignores the locale. It stops at
    // the first character that does not fit, so "12x" leaves the end pointer at the x and is
    // refused below, as is a number too large for 64 bits, which comes back as an error code.
    const auto result = std::from_chars(strText.data(), pEnd, nValue);
    if (strText.empty() || result.ec != std::errc() || result.ptr != pEnd || nValue < 0) {
        return std::nullopt;
    }
    return nValue;
}

// Seconds: 0 or more, such as 2 or 0.5; at most a year, which no capture waits longer than.
std::optional<double> ParseSeconds(const std::string& strText) {
    // Counted as a leap year: 31622400 seconds pass and 31622401 do not.
    constexpr double YEAR = 366.0 * 24 * 3600;
    double dValue = 0;
    const char* pEnd = strText.data() + strText.size();
    const auto result = std::from_chars(strText.data(), pEnd, dValue);
    // from_chars also reads "inf" and "nan" as numbers, so a parse without an error is not enough
    // and isfinite turns them away. The test of the first character refuses "-0" too, which the
    // comparison with 0 would let through.
    if (strText.empty() || strText[0] == '-' || result.ec != std::errc() || result.ptr != pEnd ||
        !std::isfinite(dValue) || dValue < 0 || dValue > YEAR) {
        return std::nullopt;
    }
    return dValue;
}

// Builds the line for a refused value: --count with "x" gives: --count: "x" is not a number of
// images (0 for no end).
std::string Invalid(const std::string& strOption, const std::string& strValue,
                    const std::string& strKind) {
    return strOption + ": \"" + strValue + "\" is not " + strKind;
}

using ValueTaker = std::function<Outcome(const std::string&, CaptureOptions&)>;

// The options that take a value, each with what it accepts.
const std::map<std::string, ValueTaker>& ValueOptions() {
    // Built once, on the first call. Each function either stores a checked value and returns Ok,
    // or returns the line the user will see, which names the option itself because the parser adds
    // nothing to it. A new option that takes a value needs an entry here and a line in
    // CaptureHelp; the parsing loop stays as it is.
    static const std::map<std::string, ValueTaker> options = {
        {"--port",
         [](const std::string& v, CaptureOptions& o) {
             o.strPort = v;
             return Outcome::Ok();
         }},
        {"--rate",
         [](const std::string& v, CaptureOptions& o) {
             o.nRate = LineRate::Parse(v);
             if (!o.nRate) {
                 return Outcome::Failed(Invalid("--rate", v,
                                                "a rate in baud (a whole number from 1 to " +
                                                    std::to_string(LineRate::MAXIMUM) +
                                                    ", such as 921600)"));
             }
             return Outcome::Ok();
         }},
        {"--count",
         [](const std::string& v, CaptureOptions& o) {
             const auto n = ParseCount(v);
             // Tests whether there is a number, not whether it is above 0: "0" is accepted and
             // means no end.
             if (!n) {
                 return Outcome::Failed(Invalid("--count", v, "a number of images (0 for no end)"));
             }
             o.nCount = *n;
             return Outcome::Ok();
         }},
        {"--interval",
         [](const std::string& v, CaptureOptions& o) {
             const auto d = ParseSeconds(v);
             if (!d) {
                 return Outcome::Failed(
                     Invalid("--interval", v, "a number of seconds, such as 60 or 0.5"));
             }
             o.dInterval = *d;
             return Outcome::Ok();
         }},
        {"--duration",
         [](const std::string& v, CaptureOptions& o) {
             o.dDuration = ParseSeconds(v);
             // The optional is tested, not the number in it, so a duration of 0 is accepted and
             // stays distinct from no duration at all, which is an empty optional.
             if (!o.dDuration) {
                 return Outcome::Failed(
                     Invalid("--duration", v, "a number of seconds, such as 3600"));
             }
             return Outcome::Ok();
         }},
        {"--timeout",
         [](const std::string& v, CaptureOptions& o) {
             const auto d = ParseSeconds(v);
             // 0 is refused here because a dTimeout of 0 in CaptureOptions stands for
             // DEFAULT_TIMEOUT; a user's 0 would otherwise turn into 15 seconds.
             if (!d || *d == 0) {
                 return Outcome::Failed(
                     Invalid("--timeout", v, "a number of seconds above 0, such as 30"));
             }
             o.dTimeout = *d;
             return Outcome::Ok();
         }},
        {"--folder",
         [](const std::string& v, CaptureOptions& o) {
             // An empty strFolder means the current folder, so an empty value, as from an unset
             // variable in a script, would save somewhere the user did not name.
             if (v.empty()) {
                 return Outcome::Failed("--folder needs a folder");
             }
             o.strFolder = v;
             return Outcome::Ok();
         }},
        {"--record",
         [](const std::string& v, CaptureOptions& o) {
             // An empty strRecord means no film, so an empty value has to be an error here: past
             // this point it could not be told from a missing --record.
             if (v.empty()) {
                 return Outcome::Failed("--record needs a file, such as film.avi");
             }
             o.strRecord = v;
             return Outcome::Ok();
         }},
        {"--record-rate",
         [](const std::string& v, CaptureOptions& o) {
             // ParseSeconds serves as a parser for any finite number of 0 or more; its limit of a
             // year lies far above MAX_RECORD_RATE. The lower bound is 1/60, about 0.01667, so
             // 0.0167 passes and 0.0166 does not. As 0 is refused, a dRecordRate of 0 can go on
             // meaning the real times.
             const std::optional<double> d = ParseSeconds(v);
             if (!d || *d < CaptureOptions::MIN_RECORD_RATE ||
                 *d > CaptureOptions::MAX_RECORD_RATE) {
                 return Outcome::Failed(
                     Invalid("--record-rate", v,
                             "a number of frames a second from 0.0167 to 1000, such as 25"));
             }
             o.dRecordRate = *d;
             return Outcome::Ok();
         }},
        {"--serve",
         [](const std::string& v, CaptureOptions& o) {
             OutcomeOf<ListenAddress> address = ParseListenAddress(v);
             if (!address) {
                 return Outcome::Failed("--serve: " + address.Line());
             }
             o.serve = *address;
             return Outcome::Ok();
         }},
        {"--allow-origin",
         [](const std::string& v, CaptureOptions& o) {
             // The value is meant for an HTTP answer's header, where a line break would end the
             // header and begin another, so a value with CR or LF is refused. An empty one is
             // refused because empty stands for no such option.
             if (v.empty() || v.find_first_of("\r\n") != std::string::npos) {
                 return Outcome::Failed(
                     "--allow-origin needs an origin, such as "
                     "https://example.org, or *");
             }
             o.strAllowOrigin = v;
             return Outcome::Ok();
         }},
        {"--max-viewers",
         [](const std::string& v, CaptureOptions& o) {
             const std::optional<std::int64_t> n = ParseCount(v);
             if (!n || *n < 1 || *n > 10000) {
                 return Outcome::Failed(
                     Invalid("--max-viewers", v, "a number of viewers from 1 to 10000"));
             }
             // The range check above has to come first: it keeps the 64-bit count within what an
             // int holds.
             o.nMaxViewers = static_cast<int>(*n);
             return Outcome::Ok();
         }},
        {"--name",
         [](const std::string& v, CaptureOptions& o) {
             OutcomeOf<CFileNameTemplate> nameTemplate = CFileNameTemplate::Parse(v);
             if (!nameTemplate) {
                 // Not the value itself: it may hold the control character that is wrong.
                 return Outcome::Failed("--name: " + nameTemplate.Line());
             }
             o.nameTemplate = std::move(*nameTemplate);
             return Outcome::Ok();
         }},
    };
    return options;
}

// Flags can only be switched on through this table, as the parser stores true through the member
// pointer. A flag that switches something off, such as --no-reconnect, needs its own branch in the
// parser. Two names may share one member, as --help and -h do.
const std::map<std::string, bool CaptureOptions::*>& FlagOptions() {
    static const std::map<std::string, bool CaptureOptions::*> flags = {
        {"--help", &CaptureOptions::bHelp},
        {"-h", &CaptureOptions::bHelp},
        {"--list-ports", &CaptureOptions::bListPorts},
        {"--json", &CaptureOptions::bJson},
        {"--quiet", &CaptureOptions::bQuiet},
        {"--new-token", &CaptureOptions::bNewToken},
    };
    return flags;
}

}  // namespace

// A script's command line is a program: a mistyped option is an error, not passed over.
OutcomeOf<CaptureOptions> ParseCaptureOptions(const std::vector<std::string>& args) {
    CaptureOptions result;
    std::vector<std::string> given;
    for (std::size_t i = 0; i < args.size(); ++i) {
        std::string strArg = args[i];
        std::optional<std::string> strValue;
        const std::size_t nEquals = strArg.find('=');
        // Only the first equals sign splits, so --name=a=b gives the option --name and the value
        // a=b. An argument without the two dashes is left whole, which makes "-h=1" an unknown
        // option. "--folder=" yields an empty value, not a missing one, and the option's own
        // function judges it.
        if (strArg.rfind("--", 0) == 0 && nEquals != std::string::npos) {
            strValue = strArg.substr(nEquals + 1);
            strArg = strArg.substr(0, nEquals);
        }
        // A flag written with a value, such as --json=1 or --no-reconnect=0, matches neither this
        // branch nor the next. It is in no table of value options either, so it ends as an unknown
        // option instead of being silently taken as set.
        if (strArg == "--no-reconnect" && !strValue) {
            result.bReconnect = false;
            continue;
        }
        if (const auto flag = FlagOptions().find(strArg);
            flag != FlagOptions().end() && !strValue) {
            // The walk goes on after --help too, so a wrong argument behind it is still reported
            // as an error.
            result.*(flag->second) = true;
            continue;
        }
        const auto option = ValueOptions().find(strArg);
        if (option == ValueOptions().end()) {
            // Quotes args[i] and not strArg, so the user sees the argument as typed, with any
            // value that was split off.
            return Outcome::Failed("unknown option \"" + args[i] + "\" (--help lists them)");
        }
        if (!strValue) {
            if (i + 1 >= args.size()) {
                return Outcome::Failed(strArg + " needs a value");
            }
            // The next argument is taken whatever it looks like, which lets "--folder -" work. It
            // also means that "--port --json" makes --json the name of the port. Advancing i here
            // keeps the loop from reading the value again as an option.
            strValue = args[++i];
        }
        // An option given twice is no error: the later value overwrites the earlier, so --count 3
        // --count 5 asks for 5 images.
        if (Outcome taken = option->second(*strValue, result); !taken) {
            return taken;
        }
        // Reached only by options with an accepted value; flags continue before this. The name is
        // stored without its value, so both spellings, --count=5 and --count 5, are found by
        // isGiven.
        given.push_back(strArg);
    }
    // Tells a default from the same value typed by the user: nCount is 1 both without --count and
    // with --count 1, and the rules for --serve treat these two differently.
    const auto isGiven = [&given](const char* pszOption) {
        return std::find(given.begin(), given.end(), pszOption) != given.end();
    };
    // These defaults must be settled before the film check further down. --serve 8080 --record
    // film.avi sets nCount to 0 here and so passes that check, while --record film.avi alone keeps
    // the default of 1 and is refused.
    if (result.serve) {
        // A stream runs until stopped, and keeps pictures only when asked to.
        if (!isGiven("--count")) {
            result.nCount = 0;
        }
        // --count alone does not turn saving on: --serve 8080 --count 5 counts five images and
        // writes no file.
        result.bSave = isGiven("--folder") || isGiven("--name") || isGiven("--record");
    } else if (result.bNewToken || !result.strAllowOrigin.empty() || isGiven("--max-viewers")) {
        // --max-viewers is looked up among the given options because its default, 32, is a valid
        // value. The other two show in their fields: bNewToken starts as false, and an empty
        // origin was refused above.
        return Outcome::Failed(
            "--new-token, --allow-origin and --max-viewers set the stream: --serve is missing");
    }
    // A rate above 0 can only come from the command line, as the option's smallest accepted value
    // is 1/60.
    if (result.dRecordRate > 0 && result.strRecord.empty()) {
        return Outcome::Failed(
            "--record-rate sets how a film made by --record plays: --record is missing");
    }
    // A film of one picture lasts a single frame: nothing a player shows as a film.
    if (!result.strRecord.empty() && result.nCount == 1) {
        return Outcome::Failed(
            "--record makes a film of many pictures, and --count is 1 (the default): give "
            "--count 0 with --duration S (such as --count 0 --duration 60), or a --count above 1");
    }
    return result;
}

// The text repeats values kept elsewhere: the defaults of CaptureOptions (1 image, 15 seconds, 32
// viewers), the option tables above and the exit statuses. A change to one of those needs the same
// change here. It ends with its own newline, since the caller prints it with fputs, which adds
// none.
std::string CaptureHelp() {
    return "Usage: moravik-capture [options]\n"
           "Asks a camera module on a serial port for JPEG images and saves each one, byte for\n"
           "byte, as the next numbered file Moravik_<n>.jpg, or by the name --name gives.\n"
           "\n"
           "  --list-ports       list the serial ports as the viewer lists them, with what\n"
           "                     each is where the system says, and end\n"
           "  --port PORT        the port: a list entry's name (COM5) or a device (/dev/ttyUSB0,\n"
           "                     /dev/rfcomm0; \\\\.\\COM12 on Windows); without it, the only "
           "port\n"
           "  --rate N           line rate in baud; without it, the rate the viewer remembers for\n"
           "                     the port, else 115200\n"
           "  --count N          images to save (default 1; 0: until stopped)\n"
           "  --interval S       time-lapse: one request every S seconds, counted from the start,\n"
           "                     so the pace does not drift (default 0: as fast as the camera\n"
           "                     answers, as the viewer's Video)\n"
           "  --duration S       stop after S seconds\n"
           "  --folder DIR       save in DIR (default: the current folder); numbering goes on\n"
           "                     after the highest number there, no file is ever replaced;\n"
           "                     - writes every picture to standard output instead, back to\n"
           "                     back, as ffmpeg -f mjpeg -i - reads them\n"
           "  --name TEMPLATE    the files' names, with fields in braces (default\n"
           "                     Moravik_{n}.jpg): {n} the number, {n:W} the number\n"
           "                     zero-padded to W digits (1 to 10), {date} YYYY-MM-DD and\n"
           "                     {time} HH-MM-SS in local time; such as\n"
           "                     plant-{date}-{time}-{n}.jpg. Numbering goes on after the\n"
           "                     highest number in names of this template in the folder.\n"
           "                     A taken name is never replaced: the next number is taken,\n"
           "                     or, without {n}, -1, -2, ... goes before the extension.\n"
           "                     A name holds no / \\ : * ? \" < > | nor \"..\", and braces\n"
           "                     only around fields\n"
           "  --record FILE.avi  record every saved picture into one film as well (MJPEG AVI,\n"
           "                     each picture byte for byte, shown at the time it came, so a\n"
           "                     time-lapse makes a time-lapse film); a table of the pictures\n"
           "                     goes beside it (FILE.csv). Neither may exist yet. A film cut\n"
           "                     off by a kill or a crash plays up to its last second or so.\n"
           "                     Needs --count 0 (with --duration) or a --count above 1,\n"
           "                     such as --count 0 --duration 60 --record film.avi\n"
           "  --record-rate FPS  the film plays at FPS frames a second, one picture each,\n"
           "                     instead of at the real times\n"
           "  --timeout S        give up when the camera has sent nothing for S seconds after a\n"
           "                     request or inside an image, reconnecting included (default 15)\n"
           "  --no-reconnect     a lost link ends the run instead of being opened again\n"
           "  --serve [ADDR:]PORT\n"
           "                     share the camera while the run lasts: an MJPEG stream at\n"
           "                     http://127.0.0.1:PORT/stream.mjpg, the newest picture at\n"
           "                     /snapshot.jpg, the link at /status.json and a page at /;\n"
           "                     loopback unless ADDR says otherwise (such as 0.0.0.0:8080), "
           "where\n"
           "                     every request needs the token the URLs carry. Runs until stopped\n"
           "                     (unless --count or --duration), and saves files only with\n"
           "                     --folder, --name or --record\n"
           "  --new-token        make the stream's token anew (the old one stops working)\n"
           "  --allow-origin O   answer web pages of origin O (or *) that read the stream\n"
           "  --max-viewers N    at most N stream viewers at once (default 32)\n"
           "  --json             one JSON object a line on standard output for each event\n"
           "  --quiet            no progress line on standard error\n"
           "  --help             show this text\n"
           "\n"
           "Exit status: 0 every image asked for was saved; 2 the command line is wrong; 3 the\n"
           "port did not open; 4 the camera did not answer in time; 5 fewer images than asked\n"
           "(the link was lost with --no-reconnect, or the duration ran out first); 6 an image\n"
           "or the film could not be written; 130 stopped by Ctrl+C, SIGINT or SIGTERM, or on\n"
           "Windows by logoff or shutdown (what was saved is whole).\n";
}
