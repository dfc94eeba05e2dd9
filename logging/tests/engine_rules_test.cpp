// Creating, initialising, sharing and closing logs, and the threshold rules, as scripts of calls.
#include "log_test_support.h"

#include <ostream>

namespace tallog::test {
namespace {

// Each value selects one library call in EngineRules::Run, except Engines, which reads the size of
// the engine table.
enum class Call { Create, Init, Threshold, Needed, Output, Close, Engines };

struct Step {
    Call call;
    DWORD handle;
    // Init: system, file and debugger detail. Threshold: threshold, output type. Needed: severity.
    DWORD a = 0, b = 0, c = 0;
    // The call's return code, or 1 or 0 for Needed, or the number of engines for Engines.
    int expected = 0;
};

struct Script {
    const char* name;
    std::vector<Step> steps;
};

Step Create(DWORD handle, int expected) {
    return {Call::Create, handle, 0, 0, 0, expected};
}
Step Init(DWORD handle, DWORD system, DWORD file, DWORD ide, int expected) {
    return {Call::Init, handle, system, file, ide, expected};
}
Step Threshold(DWORD handle, DWORD threshold, DWORD type, int expected) {
    return {Call::Threshold, handle, threshold, type, 0, expected};
}
Step Needed(DWORD handle, DWORD severity, bool expected) {
    return {Call::Needed, handle, severity, 0, 0, expected ? 1 : 0};
}
Step Output(DWORD handle, int expected) {
    return {Call::Output, handle, 0, 0, 0, expected};
}
// Closing is expected to return 0 even when the log is already gone, as in the third close of
// SecondInitSharesTheLog.
Step Close(DWORD handle) {
    return {Call::Close, handle, 0, 0, 0, 0};
}
Step Engines(int count) {
    return {Call::Engines, 0, 0, 0, 0, count};
}

// Steps of a script run in order on the same logs, so each expected value depends on the steps
// before it. Two successful inits need two closes before the engine goes. In
// ThresholdsAreCappedAtFour a threshold of 7 acts as 4: severity 3 is refused and 4 accepted.
// Setting type 2 there changes nothing, because just the debugger output, type 3, is open, and
// 0xFFFFFFFF brings back the starting state in which 4 is refused and 5 accepted.
const Script kScripts[] = {
    {"CreateRefusesZeroAndHighHandles",
     {Create(0, -1), Create(0x80808080, -1), Create(0xFFFFFFFF, -1), Engines(0),
      Create(0x8080807F, 0), Engines(1)}},
    {"CreateTwiceKeepsOneEngine", {Create(kSdkLog, 0), Create(kSdkLog, 0), Engines(1)}},
    {"InitWithoutDetailLeavesNoEngine",
     {Create(kSdkLog, 0), Init(kSdkLog, 0, 0, 0, -1), Engines(0), Output(kSdkLog, -1)}},
    {"InitNeedsCreateExceptForHandleZero",
     {Init(kSdkLog, 0, 0, 1, -1), Engines(0), Init(0, 0, 0, 1, 0), Engines(1), Output(0, 0),
      Close(0), Engines(0), Output(0, -1)}},
    {"SecondInitSharesTheLog",
     {Create(kSdkLog, 0), Init(kSdkLog, 1, 0, 0, 0), Init(kSdkLog, 0, 0, 1, 0), Close(kSdkLog),
      Engines(1), Needed(kSdkLog, 5, true), Close(kSdkLog), Engines(0), Needed(kSdkLog, 5, false),
      Close(kSdkLog)}},
    {"NoEngineOrNoOutputRefusesEverything",
     {Threshold(kSdkLog, 2, 3, -1), Needed(kSdkLog, 6, false), Output(kSdkLog, -1),
      Create(kSdkLog, 0), Threshold(kSdkLog, 2, 3, -1), Needed(kSdkLog, 6, false),
      Output(kSdkLog, -1)}},
    {"ThresholdsAreCappedAtFour",
     {Create(kSdkLog, 0), Init(kSdkLog, 0, 0, 2, 0), Needed(kSdkLog, 4, false),
      Needed(kSdkLog, 5, true), Threshold(kSdkLog, 7, 3, 0), Needed(kSdkLog, 3, false),
      Needed(kSdkLog, 4, true), Threshold(kSdkLog, 2, 3, 0), Needed(kSdkLog, 1, false),
      Needed(kSdkLog, 2, true), Threshold(kSdkLog, 5, 3, 0), Needed(kSdkLog, 3, false),
      Needed(kSdkLog, 4, true), Threshold(kSdkLog, 1, 2, 0), Needed(kSdkLog, 3, false),
      Threshold(kSdkLog, 0xFFFFFFFF, 3, 0), Needed(kSdkLog, 4, false), Needed(kSdkLog, 5, true)}},
    {"DefaultThresholdsJoinTheMinimum",
     {Create(kSdkLog, 0), Init(kSdkLog, 1, 0, 2, 0), Needed(kSdkLog, 0, false),
      Threshold(kSdkLog, 4, 3, 0), Needed(kSdkLog, 0, true)}},
    {"FileOutputAtThresholdFour",
     {Create(kSdkLog, 0), Init(kSdkLog, 0, 1, 0, 0), Threshold(kSdkLog, 4, 2, 0),
      Needed(kSdkLog, 0, false), Needed(kSdkLog, 3, false), Needed(kSdkLog, 4, true),
      Needed(kSdkLog, 6, true), Needed(kSdkLog, 0xFFFFFFFF, true), Output(kSdkLog, 0)}},
};

// GoogleTest finds this overload by argument-dependent lookup and prints the script's name in
// place of its raw bytes.
void PrintTo(const Script& script, std::ostream* out) {
    *out << script.name;
}

// LogTest clears the engine table before each script, so the engine counts start from 0.
class EngineRules : public LogTest, public ::testing::WithParamInterface<Script> {
protected:
    int Run(const Step& step) {
        TLOwnLogRecord record{};
        // Severity 5 is accepted even before a threshold is set, so the result of an Output step
        // depends on whether the log has an open output.
        record.dwSeverity = 5;
        record.dwCode = 0xFFFFFFFF;
        // No calendar date has day -1, yet the script with a file output still expects the write
        // to return 0.
        record.nDay = -1;
        switch (step.call) {
        case Call::Create:
            return TLCreateOwnLog(step.handle);
        case Call::Init:
            // The temporary home is the log directory, so files made by a script vanish with it in
            // TearDown.
            return TLInitOwnLogW(step.handle, u"Rules", HomeW().c_str(), 0, 0, step.a, step.b,
                                 step.c);
        case Call::Threshold:
            return TLSetOwnLogSeverityThreshold(step.handle, step.a, step.b);
        case Call::Needed:
            return TLIsOwnLogRecordNeeded(step.handle, step.a, nullptr) ? 1 : 0;
        case Call::Output:
            return TLOwnLogOutput(step.handle, &record);
        case Call::Close:
            return TLCloseOwnLog(step.handle);
        case Call::Engines:
            return static_cast<int>(EngineTable::Instance().Size());
        }
        // Reached if a new Call value has no case above; no script expects -100, so the step
        // fails.
        return -100;
    }
};

TEST_P(EngineRules, Script) {
    DebugCapture debugger;
    const auto& steps = GetParam().steps;
    // EXPECT_EQ lets the script go on after a mismatch, so one wrong step can make later ones fail
    // too; start with the lowest step number.
    for (size_t i = 0; i < steps.size(); ++i)
        EXPECT_EQ(Run(steps[i]), steps[i].expected) << "step " << i;
}

// The script name becomes part of the test name, so it must be unique and hold just letters,
// digits and underscores.
INSTANTIATE_TEST_SUITE_P(Logs, EngineRules, ::testing::ValuesIn(kScripts),
                         [](const auto& info) { return std::string(info.param.name); });

// A second owner's init opens nothing new: its debugger output never appears.
TEST_F(LogTest, SharedInitAddsNoOutput) {
    // Installed before the first init so that an open banner sent to the debugger would be caught
    // as well.
    DebugCapture debugger;
    ASSERT_EQ(TLCreateOwnLog(kSdkLog), 0);
    ASSERT_EQ(TLInitOwnLogW(kSdkLog, u"Shared", nullptr, 0, 0, 1, 0, 0), 0);
    // Asks for debugger detail while the log is already open with the system output alone; the
    // call succeeds but must not add the output.
    ASSERT_EQ(TLInitOwnLogW(kSdkLog, u"Shared", nullptr, 0, 0, 0, 0, 1), 0);
    TLOwnLogRecord record{};
    record.dwSeverity = 5;
    EXPECT_EQ(TLOwnLogOutput(kSdkLog, &record), 0);
    TLCloseOwnLog(kSdkLog);
    TLCloseOwnLog(kSdkLog);
    // Checked after both closes, so the open banner, the record and the close banner would each
    // show up here.
    EXPECT_EQ(debugger.Text(), u"");
}

} // namespace
} // namespace tallog::test
