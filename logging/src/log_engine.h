// One log: its outputs, their detail levels and thresholds, and the per-thread record ids.
#pragma once

#include "log_output.h"

#include <memory>
#include <mutex>
#include <shared_mutex>
#include <string>
#include <unordered_map>
#include <vector>

namespace tallog {

class EngineTable;

class LogEngine {
public:
    // The per-thread table is guarded by the engine table's lock.
    explicit LogEngine(std::mutex& tableLock);
    ~LogEngine();
    LogEngine(const LogEngine&) = delete;
    LogEngine& operator=(const LogEngine&) = delete;

    // Guards the outputs and their settings: held shared while records are written, exclusive
    // while outputs are opened, changed or closed. Every member below needs it.
    std::shared_mutex& OutputLock() { return m_outputLock; }

    // Opens the outputs whose detail is non-zero and writes the open banner; -1 when no output
    // is open afterwards.
    int Initialize(const WCHAR* name, const WCHAR* logDir, DWORD systemDetail, DWORD fileDetail,
                   DWORD ideDetail);
    // Writes the close banner and closes every output.
    void Close();
    int SetSeverityThreshold(DWORD threshold, DWORD outputType);

    bool HasOutputs() const { return !m_outputs.empty(); }
    bool HasActiveOutput() const;
    bool IsRecordNeeded(DWORD severity) const;
    // The record writer: hands the record to every output whose detail is set and whose
    // threshold the severity reaches. Returns 0.
    int WriteRecord(const TLOwnLogRecord& record);

private:
    friend class EngineTable;

    struct RecordPosition {
        ULONGLONG id;
        int nestingLevel;
    };

    template <class MakeOutput> void EnsureOutput(DWORD type, DWORD detail, MakeOutput make);
    std::u16string JoinedOutputNames() const;
    void WriteBanner(const char* function, DWORD line, const WCHAR* format);
    RecordPosition NextRecordPosition();

    std::mutex& m_tableLock;
    std::unordered_map<DWORD, std::vector<DWORD>> m_threads; // guarded by m_tableLock
    std::vector<std::unique_ptr<LogOutput>> m_outputs;
    DWORD m_minThreshold = 5;
    DWORD m_initCount = 0; // guarded by m_tableLock
    std::shared_mutex m_outputLock;
};

} // namespace tallog
