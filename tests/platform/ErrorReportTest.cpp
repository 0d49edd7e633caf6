/*
 * Checks how an error message is prepared for display and which box it ends up in. The text cases
 * call errorReportText directly, while the last test sends a message through reportError into
 * scripted dialogs, which record the call instead of showing a window.
 */
#include "platform/ErrorReport.h"
#include "support/ScriptedDialogs.h"

#include <gtest/gtest.h>

namespace {

// A message as it arrives and the text the user is to see.
struct ReportCase {
    const char* name;
    const char* message;
    const char* shown;
};

void PrintTo(const ReportCase& c, std::ostream* os)
{
    *os << c.name;
}

class ErrorReportText : public testing::TestWithParam<ReportCase> {};

TEST_P(ErrorReportText, AddsOneFullStop)
{
    EXPECT_EQ(platform::errorReportText(QString::fromUtf8(GetParam().message)).toStdString(), GetParam().shown);
}

// A line break at the end goes before the stop is added, while one between two lines stays. A
// message that has its stop gets no second one, and an empty message stays empty instead of
// becoming a lone stop.
INSTANTIATE_TEST_SUITE_P(Messages, ErrorReportText,
                         testing::Values(ReportCase{"Plain", "Name of remote database missing", "Name of remote database missing."},
                                         ReportCase{"EndsInStop", "Already ends.", "Already ends."},
                                         ReportCase{"TrailingLineBreak", "ERROR:  syntax error\n", "ERROR:  syntax error."},
                                         ReportCase{"SeveralLines", "line one\nline two", "line one\nline two."},
                                         ReportCase{"Empty", "", ""}),
                         [](const testing::TestParamInfo<ReportCase>& info) { return std::string(info.param.name); });

TEST(ErrorReport, IsAStopBoxTitledQuarvel)
{
    testsupport::ScriptedDialogs dialogs;
    platform::reportError(dialogs, nullptr, std::string("Unclosed string"));
    ASSERT_EQ(dialogs.calls().size(), 1u);
    EXPECT_EQ(dialogs.calls()[0].kind, "errorReport");
    EXPECT_EQ(dialogs.calls()[0].caption, "Quarvel");
    EXPECT_EQ(dialogs.calls()[0].text, "Unclosed string.");
}

} // namespace
