/*
 * Splits short command lines at blanks, parses them, and checks the fields read, the words left
 * over and the values refused.
 */
#include "app/command_line.hpp"
#include "support/expect.hpp"

namespace brackwood {
namespace {

CommandLine parse(std::string_view text)
{
    return parse_command_line(split(text, ' '));
}

TEST(CommandLine, ReadsShortLongAndShortenedOptions)
{
    for (const char* text : {"-d -wd a -gd b=c -m full", "--debug --work-dir a --game-dir b=c --mode choice",
                             "--deb --w=a --game=b=c --mo=lightweight"}) {
        const auto line = parse(text);
        EXPECT_TRUE(line.debug) << text;
        EXPECT_EQ(line.work_dir, "a") << text;
        EXPECT_EQ(line.game_dir, "b=c") << text;
        EXPECT_THAT(line.unknown, IsEmpty()) << text;
    }
}

TEST(CommandLine, KeepsWhatItDoesNotKnowInOrder)
{
    // `-d` is read although two unknown words stand before it, so an unknown word does not end the
    // parsing.
    const auto line = parse("--colour red -d -- --debugger");
    EXPECT_THAT(line.unknown, ElementsAre("--colour", "red", "--", "--debugger"));
    EXPECT_TRUE(line.debug);
}

TEST(CommandLine, RefusesABadOrMissingValue)
{
    // `--debug` is refused as the value of `--work-dir`, and is itself a flag that takes none.
    for (const char* text : {"--mode tiny", "--mode", "--work-dir --debug", "--debug=yes"})
        EXPECT_THROW(parse(text), UsageError) << text;
}

} // namespace
} // namespace brackwood
