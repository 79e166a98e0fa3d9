/*
 * Pins down how Masking builds its replacements and the order in which it applies them, using
 * short made-up paths and patterns. A helper builds the object from redactions and a root, and the
 * tests compare the text that apply returns or the problem that create reports.
 */
#include "tests/masking.hpp"

#include <gtest/gtest.h>

namespace golden {
namespace {

Masking masking_of(std::vector<RedactionLine> redactions, std::string root = "/src/vask") {
    auto made = Masking::create("/tmp/home.x1", std::move(root), redactions);
    if (const auto* problem = std::get_if<FileProblem>(&made)) {
        ADD_FAILURE() << problem->line << ": " << problem->problem;
        return std::get<Masking>(Masking::create("/tmp/home.x1", "/src/vask", {}));
    }
    return std::move(std::get<Masking>(made));
}

TEST(Masking, ReplacesTheHomeThenTheRootThenEachRedactionInOrder) {
    // The first pattern takes 1234 before the second one sees it, so just 56 is left to become
    // "[N]"; swapped, both numbers would.
    const Masking masking = masking_of({{"[ID]", "[0-9]{4}"}, {"[N]", "[0-9]+"}});
    EXPECT_EQ(masking.apply("/tmp/home.x1/.zpa and /src/vask/target, id 1234, 56\n"),
              "[HOME]/.zpa and [ROOT]/target, id [ID], [N]\n");
    EXPECT_EQ(masking.apply("nothing here"), "nothing here");
}

TEST(Masking, TheHomeGoesFirstWhenItLiesBelowTheRoot) {
    auto made = Masking::create("/src/vask/tmp/h", "/src/vask", {});
    // Replacing the root first would leave "[ROOT]/tmp/h/a", in which the home no longer occurs.
    EXPECT_EQ(std::get<Masking>(made).apply("/src/vask/tmp/h/a /src/vask/b"), "[HOME]/a [ROOT]/b");
}

TEST(Masking, ATokenMeansItselfAndEmptyMatchesDoNotLoop) {
    EXPECT_EQ(masking_of({{"[\\1]", "x"}}).apply("axb"), "a[\\1]b");
    // `y*` matches empty text before a, before b and at the end.
    EXPECT_EQ(masking_of({{"[E]", "y*"}}).apply("ab"), "[E]a[E]b[E]");
}

TEST(Masking, TheRootSlashAloneIsNotMasked) {
    EXPECT_EQ(masking_of({}, "/").apply("/usr/bin"), "/usr/bin");
}

TEST(Masking, APatternThatDoesNotCompileIsAProblemOfItsLine) {
    const std::vector<RedactionLine> redactions{{"[A]", "a"}, {"[B]", "(unclosed"}};
    const auto made = Masking::create("/h", "/r", redactions);
    ASSERT_TRUE(std::holds_alternative<FileProblem>(made));
    EXPECT_EQ(std::get<FileProblem>(made).line, 2u);
    EXPECT_NE(std::get<FileProblem>(made).problem.find("does not compile"), std::string::npos);
}

}  // namespace
}  // namespace golden
