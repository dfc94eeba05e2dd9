/*
 * Holds the outputs of one log and gives each record to those whose detail level is non-zero and
 * whose threshold its severity reaches. Initialize and Close send their banners down the same
 * WriteRecord path. The methods expect the caller to hold the output lock, exclusively when
 * outputs or thresholds change. The table lock is taken inside it for the per-thread data, so code
 * holding the table lock must not wait for an output lock.
 */
#include "log_engine.h"

#include "event_output.h"
#include "file_output.h"
#include "ide_output.h"
#include "log_text.h"
#include "record_text.h"

#include <windows.h>

#include <algorithm>

namespace tallog {
namespace {

// Above all named severities, so a banner passes any threshold from 0 to 5.
constexpr DWORD kBannerSeverity = 6;
constexpr size_t kMaxJoinedNames = 255;

} // namespace

LogEngine::LogEngine(std::mutex& tableLock) : m_tableLock(tableLock) {
    m_outputs.reserve(16);
}

LogEngine::~LogEngine() = default;

// Calls make only when no output of this type exists; an existing one just gets the new detail
// level. An output that fails to open is destroyed and stays out of the list, without an error to
// the caller.
template <class MakeOutput>
void LogEngine::EnsureOutput(DWORD type, DWORD detail, MakeOutput make) {
    if (detail == 0)
        return;
    for (auto& output : m_outputs) {
        if (output->Type() == type) {
            output->SetDetail(detail);
            return;
        }
    }
    std::unique_ptr<LogOutput> output = make();
    if (output->Open() != 0)
        return;
    output->SetDetail(detail);
    m_outputs.push_back(std::move(output));
}

int LogEngine::Initialize(const WCHAR* name, const WCHAR* logDir, DWORD systemDetail,
                          DWORD fileDetail, DWORD ideDetail) {
    EnsureOutput(EventOutput::kType, systemDetail, [] { return std::make_unique<EventOutput>(); });
    EnsureOutput(FileOutput::kType, fileDetail,
                 [&] { return std::make_unique<FileOutput>(name, logDir); });
    EnsureOutput(IDEOutput::kType, ideDetail, [] { return std::make_unique<IDEOutput>(); });
    // One open output is enough: if the file fails but the debugger output opens, the result is 0.
    if (m_outputs.empty())
        return -1;
    if (m_minThreshold <= 6)
        WriteBanner("LogEngine::Initialize", 107,
                    u"   >>>>>>>>>>>>>>>>> Open the log channels: %s for: %s");
    return 0;
}

void LogEngine::Close() {
    // The banner has to come first, while the outputs can still write.
    if (m_minThreshold < 7)
        WriteBanner("LogEngine::Close", 47,
                    u"   <<<<<<<<<<<<<<<<< Close the log channels: %s for: %s");
    for (auto& output : m_outputs)
        output->Close();
    m_outputs.clear();
    // Locked only now because the banner's NextRecordPosition takes the same non-recursive mutex.
    std::lock_guard lock(m_tableLock);
    m_threads.clear();
}

int LogEngine::SetSeverityThreshold(DWORD threshold, DWORD outputType) {
    if (m_outputs.empty())
        return -1;
    const DWORD stored = static_cast<LONG>(threshold) < 5 ? threshold : 4;
    for (auto& output : m_outputs) {
        if (output->Type() == outputType)
            output->SetThreshold(stored);
    }
    // Recomputed from all outputs, as raising one threshold may leave another as the lowest: with
    // 3 for the file and 1 for the debugger the result is 1, and IsRecordNeeded turns down only
    // severity 0.
    m_minThreshold = 5;
    for (auto& output : m_outputs) {
        if (output->Detail() != 0)
            m_minThreshold = std::min(m_minThreshold, output->Threshold());
    }
    return 0;
}

bool LogEngine::HasActiveOutput() const {
    return std::any_of(m_outputs.begin(), m_outputs.end(),
                       [](const auto& output) { return output->Detail() != 0; });
}

bool LogEngine::IsRecordNeeded(DWORD severity) const {
    return !m_outputs.empty() && severity >= m_minThreshold;
}

int LogEngine::WriteRecord(const TLOwnLogRecord& record) {
    const RecordPosition position = NextRecordPosition();
    RecordText text(record, position.id, position.nestingLevel);
    for (auto& output : m_outputs) {
        if (output->Detail() == 0 || record.dwSeverity < output->Threshold())
            continue;
        const std::u16string_view formatted = text.Format(output->Detail());
        output->Write(formatted.data(), static_cast<int>(formatted.size()), record);
    }
    // The results of the outputs are not passed on, so a failed file write also ends in 0.
    return 0;
}

LogEngine::RecordPosition LogEngine::NextRecordPosition() {
    const DWORD threadId = GetCurrentThreadId();
    std::lock_guard lock(m_tableLock);
    int nestingLevel = 0;
    auto it = m_threads.find(threadId);
    // A thread's first record gets level 0 and stores the time; while that is the vector's single
    // entry, later records get 1 - 2 = -1.
    if (it != m_threads.end())
        nestingLevel = static_cast<int>(it->second.size()) - 2;
    else
        it = m_threads.emplace(threadId, std::vector<DWORD>{CurrentTime32()}).first;
    // The low 18 bits of the stored time go below the thread id: thread 5 with time 0x12375678
    // gives 0x500000035678. The time is stored once, so the thread's records share this id until
    // Close clears the table.
    const DWORD low = it->second.empty() ? 0x3FFFF : (it->second.front() & 0x3FFFF);
    return {(ULONGLONG(threadId) << 44) + low, nestingLevel};
}

std::u16string LogEngine::JoinedOutputNames() const {
    std::u16string names;
    for (const auto& output : m_outputs) {
        if (!names.empty())
            names += u", ";
        names += output->Name();
    }
    if (names.size() > kMaxJoinedNames)
        names.resize(kMaxJoinedNames);
    return names;
}

void LogEngine::WriteBanner(const char* function, DWORD line, const WCHAR* format) {
    const std::u16string names = JoinedOutputNames();
    TLOwnLogRecord record{};
    record.lpszComponent = "LogEngine";
    record.lpszModule = "( )";
    record.lpszFile = u".\\LogEngine.cpp";
    record.lpszFunction = function;
    record.dwLine = line;
    record.dwSeverity = kBannerSeverity;
    record.dwCode = 0;
    // This also fills in the record's date. Left at zero, it would look like a new day to the file
    // output and make it reopen the file.
    char* time = TLGetTimeStr(&record);
    WCHAR* message = TLGetErrorStrW(format, names.c_str(), GetCommandLineW());
    record.lpszTime = time;
    record.lpszMessage = message;
    // Called directly, not through TLOwnLogOutput, because the caller already holds the output
    // lock. The texts must live until it returns.
    WriteRecord(record);
    TLDestroyInternalStr(&time, &message);
}

} // namespace tallog
