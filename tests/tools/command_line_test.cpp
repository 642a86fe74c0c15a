// tarvelune-map's command line: what each form asks for, and the one line each mistake gets.
#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "command_line.hpp"

namespace map_tool {
namespace {

// Lets the tables keep their words in vectors: the parser takes a span, which a vector converts to
// without copying. The words are views of string literals, so they outlast each test.
Command parse(const std::vector<std::string_view>& words) { return parse_command_line(words); }

// A command line and the whole command it must give. Fields left out of the expected command keep
// their defaults, so the first case also checks scale 1, rotation 0 and time 0.
struct Accepted {
    std::vector<std::string_view> words;
    Command expected;
};

class AcceptedLine : public testing::TestWithParam<Accepted> {};

// Commands are compared as variants, so the wrong kind of command fails just as a wrong field
// does.
TEST_P(AcceptedLine, SaysWhatItAsksFor) { EXPECT_EQ(parse(GetParam().words), GetParam().expected); }

// In the case with "--", the words after it are files, so "--scale" becomes the map and "-" the
// output. Scale 4 is the upper limit and is itself allowed.
INSTANTIATE_TEST_SUITE_P(
    CommandLine, AcceptedLine,
    testing::Values(
        Accepted{{"render", "m.tmx", "o.png"}, RenderCommand{"m.tmx", "o.png"}},
        Accepted{{"render", "m.tmx", "o.png", "--scale", "2", "--rotation", "3", "--time", "450"},
                 RenderCommand{"m.tmx", "o.png", 2.0, 3, 450}},
        // Options anywhere after the command, joined by "=" or not.
        Accepted{{"render", "--time=1200", "m.tmj", "--scale=0.25", "o.png", "--rotation=1"},
                 RenderCommand{"m.tmj", "o.png", 0.25, 1, 1200}},
        Accepted{{"render", "m.tmx", "o.png", "--scale", "4"}, RenderCommand{"m.tmx", "o.png", 4.0}},
        Accepted{{"render", "m.tmx", "o.png", "--scale", "1.5e0"}, RenderCommand{"m.tmx", "o.png", 1.5}},
        // "--" ends the options; "-" is a file name.
        Accepted{{"render", "--", "--scale", "-"}, RenderCommand{"--scale", "-"}},
        Accepted{{"view", "town.tmx"}, ViewCommand{"town.tmx"}},
        Accepted{{"--help"}, HelpCommand{}}, Accepted{{"-h"}, HelpCommand{}}));

struct Refused {
    std::vector<std::string_view> words;
    std::string why;
};

class RefusedLine : public testing::TestWithParam<Refused> {};

TEST_P(RefusedLine, IsOneLineSayingWhy) {
    try {
        parse(GetParam().words);
        // Reached only when nothing was thrown. An exception of another type is not caught below
        // and fails the test through the framework.
        FAIL() << "accepted";
    } catch (const UsageError& error) {
        // The expected side is a std::string, so the text is compared and not the pointer that
        // what() returns.
        EXPECT_EQ(error.what(), GetParam().why);
    }
}

// A scale out of range is repeated as typed, while text that is no number is quoted. "-1" after
// "--rotation" reaches the value check instead of being read as an option, and "1.0" fails because
// reading an integer stops at the point. The two spellings of "--time" count as the same option.
INSTANTIATE_TEST_SUITE_P(
    CommandLine, RefusedLine,
    testing::Values(
        Refused{{}, "no command given"}, Refused{{"draw", "m.tmx"}, "unknown command \"draw\""},
        Refused{{"render", "m.tmx"}, "render needs a map and a PNG file to write"},
        Refused{{"view"}, "view needs a map"},
        Refused{{"render", "m.tmx", "o.png", "p.png"}, "unexpected \"p.png\""},
        Refused{{"view", "m.tmx", "n.tmx"}, "unexpected \"n.tmx\""},
        Refused{{"render", "m.tmx", "o.png", "--zoom", "2"}, "unknown option \"--zoom\""},
        Refused{{"view", "m.tmx", "--scale", "2"}, "--scale is for render, not view"},
        Refused{{"render", "m.tmx", "o.png", "--scale"}, "--scale needs a value"},
        Refused{{"render", "m.tmx", "o.png", "--time", "1", "--time=2"}, "--time is given twice"},
        Refused{{"render", "m.tmx", "o.png", "--scale", "big"}, "--scale \"big\" is not a number"},
        Refused{{"render", "m.tmx", "o.png", "--scale", "2x"}, "--scale \"2x\" is not a number"},
        Refused{{"render", "m.tmx", "o.png", "--scale", "nan"}, "--scale \"nan\" is not a number"},
        Refused{{"render", "m.tmx", "o.png", "--scale=inf"}, "--scale \"inf\" is not a number"},
        Refused{{"render", "m.tmx", "o.png", "--scale", "0.2"}, "--scale 0.2 is not between 0.25 and 4"},
        Refused{{"render", "m.tmx", "o.png", "--scale", "4.01"}, "--scale 4.01 is not between 0.25 and 4"},
        Refused{{"render", "m.tmx", "o.png", "--rotation", "4"}, "--rotation \"4\" is not 0, 1, 2 or 3"},
        Refused{{"render", "m.tmx", "o.png", "--rotation", "-1"}, "--rotation \"-1\" is not 0, 1, 2 or 3"},
        Refused{{"render", "m.tmx", "o.png", "--rotation", "1.0"}, "--rotation \"1.0\" is not 0, 1, 2 or 3"},
        Refused{{"render", "m.tmx", "o.png", "--time", "-5"},
                "--time \"-5\" is not a whole number of milliseconds, 0 or more"},
        Refused{{"render", "m.tmx", "o.png", "--time="},
                "--time \"\" is not a whole number of milliseconds, 0 or more"},
        Refused{{"--help", "render"}, "--help takes nothing after it"}));

}  // namespace
}  // namespace map_tool
