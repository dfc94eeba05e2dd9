// The info queries, the parameter list's allocation, and the traces each build writes.
#include "halcon_fixture.h"

namespace halcon_test {
namespace {

using Info = HalconTest;

// No board is booted, as the queries are answered without one. An unknown query still returns
// HACQ_OK and is told apart by its text alone; 7 and -1 lie just outside the known range of 0 to
// 6.
TEST_F(Info, QueriesAnswerTheirTextsAndValues) {
    const struct {
        int32_t query;
        const char* text;
        size_t values;
    } queries[] = {{0, "", 0},
                   {1, "", 0},
                   {2, "Bramel Velmora", 0},
                   {3, "Default values (as used for open_framegrabber).", 15},
                   {4, "Additional parameters for this frame grabber.", 15},
                   {5, "", 0},
                   {6, "", 0},
                   {7, "Unsupported query!", 0},
                   {-1, "Unsupported query!", 0}};
    for (const Build& build : kBuilds) {
        for (const auto& q : queries) {
            SCOPED_TRACE(std::string(build.name) + " query " + std::to_string(q.query));
            std::string text;
            std::vector<Value> values;
            ASSERT_EQ(host(build).info(build.path, q.query, text, values), HACQ_OK)
                << host(build).load_error();
            EXPECT_EQ(text, q.text);
            EXPECT_EQ(values.size(), q.values);
        }
        // The loop above checked the counts, this part checks the contents. The size is asserted
        // first because the lines after it index into the list.
        std::string text;
        std::vector<Value> defaults, parameters;
        host(build).info(build.path, 3, text, defaults);
        ASSERT_EQ(defaults.size(), 15u);
        EXPECT_EQ(defaults[7], Value(int64_t(8)));
        // This gray is why an open with untouched defaults is refused.
        EXPECT_EQ(defaults[8], Value(std::string("gray")));
        EXPECT_EQ(defaults[9], Value(1.0));
        EXPECT_EQ(defaults[12], Value(std::string("0")));
        host(build).info(build.path, 4, text, parameters);
        ASSERT_EQ(parameters.size(), 15u);
        EXPECT_EQ(parameters[0], Value(std::string("volatile")));
        EXPECT_EQ(parameters[1], Value(std::string("revision")));
        EXPECT_EQ(parameters[2], Value(std::string("grab_timeout")));
        // Three names are in use; the other twelve entries, 3 to 14, must be there as empty
        // strings.
        for (size_t i = 3; i < 15; ++i)
            EXPECT_EQ(parameters[i], Value(std::string())) << i;
    }
}

// HXAllocMemCheck with the source, line 304 and tag -112 while HTraceMemory is set, else HXAlloc;
// either way fifteen 16-byte entries.
TEST_F(Info, TheParameterListIsCheckedMemoryWhileTheHostTracesMemory) {
    // The flag is on first and then off for the same host, so a module that kept the value of its
    // first query would fail the second pass.
    for (const Build& build : kBuilds)
        for (int32_t trace : {1, 0}) {
            SCOPED_TRACE(std::string(build.name) + " HTraceMemory " + std::to_string(trace));
            HTraceMemory = trace;
            // Empties the record, so that the one allocation expected below can only come from
            // this query.
            velm::halcon::take_calls();
            std::string text;
            std::vector<Value> values;
            ASSERT_EQ(host(build).info(build.path, 4, text, values), HACQ_OK);
            const auto allocations = velm::halcon::take_calls().allocations;
            ASSERT_EQ(allocations.size(), 1u);
            EXPECT_EQ(allocations[0].checked, trace != 0);
            // With entries of 16 bytes this is 15 * 16 = 240 bytes.
            EXPECT_EQ(allocations[0].size, 15 * sizeof(Hcpar));
            // The plain allocation takes no source position, so file, line and tag are expected
            // empty or zero.
            EXPECT_EQ(allocations[0].file, trace ? "..\\HVelmora" : "");
            EXPECT_EQ(allocations[0].line, trace ? 304 : 0);
            EXPECT_EQ(allocations[0].tag, trace ? -112 : 0);
        }
}

// The texts and lines each build traces: before the defaults, the parameter list, and the
// global's read, clear and restore around the images. Only with both spy flags.
TEST_F(Info, EachBuildTracesItsTextsOnlyWithBothSpyFlags) {
    // The queries could do without a board, but three of the five traces come from a grab.
    boot();
    const std::vector<std::pair<int32_t, std::string>> version4 = {
        {291, "HFgGetDefaults(proc_id,fgClass,values,numValues)"},
        {304, "(HTraceMemory ? HXAllocMemCheck(proc_id,(size_t)(FG_PARAM_NUM*sizeof(Hcpar)),"
              "\"..\\\\HVelmora\",304,-112,(void**)&val) : "
              "HXAlloc(proc_id,(size_t)(FG_PARAM_NUM*sizeof(Hcpar)),(void**)&val))"},
        {531, "HAccessGlVar(proc_id,64,1,&save,(double)0,(char *)0,(Hkey)0,0)"},
        {532, "HAccessGlVar(proc_id,64,0,0,(double)0,(char *)0,(Hkey)0,0)"},
        {553, "HAccessGlVar(proc_id,64,0,0,(double)save,(char *)0,(Hkey)0,0)"}};
    // The same lines in the same order, with other wording: HAlloc in place of the choice by
    // HTraceMemory, and GV_READ_INFO and GV_WRITE_INFO in place of 1 and 0. This is text only; the
    // allocation test above expects the same calls from all builds.
    const std::vector<std::pair<int32_t, std::string>> version3 = {
        {291, "HFgGetDefaults(proc_id,fgClass,values,numValues)"},
        {304, "HAlloc (proc_id,(size_t)(FG_PARAM_NUM*sizeof(Hcpar)),&val)"},
        {531, "HAccessGlVar(proc_id,64,GV_READ_INFO,&save,(double)0,(char *)NULL,(Hkey)NULL,0)"},
        {532, "HAccessGlVar(proc_id,64,GV_WRITE_INFO,NULL,(double)0,(char *)NULL,(Hkey)NULL,0)"},
        {553, "HAccessGlVar(proc_id,64,GV_WRITE_INFO,NULL,(double)save,(char *)NULL,(Hkey)NULL,"
              "0)"}};
    for (const Build& build : kBuilds) {
        // Opened before the record is emptied, so that nothing from the open gets into the
        // comparison. One handle serves all three passes.
        auto handle = open_rgb(build);
        ASSERT_TRUE(handle);
        // Both flags first, then each one alone. A module that remembered the flags of the first
        // pass would go on tracing in the next two.
        for (auto [spy, framegrabber] : {std::pair{1, 1}, {1, 0}, {0, 1}}) {
            SCOPED_TRACE(std::string(build.name) + " spy " + std::to_string(spy) + "/" +
                         std::to_string(framegrabber));
            HROInfo.spy = spy;
            HROInfo.spy_framegrabber = framegrabber;
            velm::halcon::take_calls();
            std::string text;
            std::vector<Value> values;
            ASSERT_EQ(host(build).info(build.path, 3, text, values), HACQ_OK);
            ASSERT_EQ(host(build).info(build.path, 4, text, values), HACQ_OK);
            Images images;
            // The grab waits for a frame, so it has to run through stepped(); called directly it
            // would block the thread that steps the board.
            ASSERT_EQ(stepped([&] { return host(build).grab(*handle, images); }), HACQ_OK);
            std::vector<std::pair<int32_t, std::string>> traced;
            for (const auto& call : velm::halcon::take_calls().spy) {
                EXPECT_EQ(call.file, "..\\HVelmora");
                traced.emplace_back(call.line, call.text);
            }
            if (spy && framegrabber)
                EXPECT_EQ(traced, build.version == 4 ? version4 : version3);
            else
                EXPECT_TRUE(traced.empty());
        }
        // The next build is a different module and could not open port 0 while this handle holds
        // it.
        EXPECT_EQ(host(build).close(*handle), HACQ_OK);
    }
}

} // namespace
} // namespace halcon_test
