// The request wrapper of an instance on a simulated board: header, status word, refusal while
// the instance closes.
#include "core/orvsdi_gis.h"
#include "core/device_enumerator.h"
#include "sim_machine_fixture.h"
#include "identity/static_init.h"

#include <memory>
#include <optional>
#include <vector>

namespace {

using namespace orvsdi;

class RequestWrapper : public SimMachineTest {
protected:
    void open(bool one_window) {
        log_options_.emplace(); // the SDK's log, as the library opens it at load
        boot({{.one_window = one_window}});
        CDeviceEnumerator boards;
        const ORVSDI_EnumData* board = boards.Next();
        ASSERT_NE(board, nullptr);
        path_ = board->pDeviceInterfaceDetailData->DevicePath;
        gis_ = std::make_unique<ORVSDI_GIS>(path_.c_str());
        ASSERT_TRUE(gis_->is_open());
    }
    StatusWord set_mask(DWORD mask) {
        VELMCTL_MASK_REQUEST request{};
        request.Mask = mask;
        VELM_ANSWER answer{0xFFFFFFFF};
        return gis_->IOCtl(VELMCTL_SET_ACCESS_MASK, 0, &request, sizeof(request), &answer,
                           sizeof(answer));
    }
    std::optional<CStaticInit> log_options_;
    std::u16string path_;
    std::unique_ptr<ORVSDI_GIS> gis_;
};

// The driver keeps a flag for the key in the header: a second instance, with a key of its own,
// is refused the flag the first one holds.
TEST_F(RequestWrapper, HeaderCarriesTheInstanceKey) {
    open(false);
    EXPECT_NE(gis_->key(), ORVSDI_GIS::kNoKey);
    EXPECT_EQ(set_mask(VELM_ACCESS_TESTER), 0u);
    ORVSDI_GIS other(path_.c_str());
    ASSERT_TRUE(other.is_open());
    EXPECT_NE(other.key(), gis_->key());
    VELMCTL_MASK_REQUEST request{};
    request.Mask = VELM_ACCESS_TESTER;
    VELM_ANSWER answer{};
    EXPECT_EQ(
        other.IOCtl(VELMCTL_SET_ACCESS_MASK, 0, &request, sizeof(request), &answer, sizeof(answer)),
        make_status(ORVSDI_STATUS_ACCESS_DENIED, ERROR_ACCESS_DENIED));
}

TEST_F(RequestWrapper, NotSupportedFlagGives254) {
    open(true);
    const StatusWord status = set_mask(VELM_ACCESS_DMA1);
    EXPECT_EQ(status, make_status(ORVSDI_STATUS_NOT_SUPPORTED, ERROR_NOT_SUPPORTED));
    EXPECT_TRUE(debugger_.contains(u"DeviceIOCtl(0xCE322060) failed. ErrorCode=50(0x00000032)."));
}

// The driver answers the last errors in 20 or 28 bytes and the capabilities in 12: an answer
// shorter than the caller's record fails instead of leaving the rest as zeros.
TEST_F(RequestWrapper, AnswerShorterThanTheRecordFails) {
    open(false);
    struct Case {
        const char* what;
        DWORD code;
        DWORD in_size, out_size;
        StatusWord want;
    };
    const StatusWord short_answer = make_status(ORVSDI_STATUS_FAILED, ERROR_INVALID_DATA);
    const Case cases[] = {
        {"last errors, six words", VELMCTL_GET_LAST_ERROR, 0, 28, 0},
        {"last errors, four words", VELMCTL_GET_LAST_ERROR, 0, 20, 0},
        {"last errors, four words of five", VELMCTL_GET_LAST_ERROR, 0, 24, short_answer},
        {"capabilities", VELMCTL_GET_CAPS, sizeof(VELMCTL_HEADER), 12, 0},
        {"capabilities in a longer record", VELMCTL_GET_CAPS, sizeof(VELMCTL_HEADER), 16,
         short_answer},
    };
    for (const Case& c : cases) {
        VELMCTL_HEADER header{};
        std::vector<BYTE> out(c.out_size, 0xEE);
        EXPECT_EQ(gis_->IOCtl(c.code, 0, c.in_size ? &header : nullptr, c.in_size, out.data(),
                              c.out_size),
                  c.want)
            << c.what;
    }
    EXPECT_TRUE(debugger_.contains(u"DeviceIOCtl(0xCE322064) returned 20 bytes of 24."))
        << debugger_.text();
}

TEST_F(RequestWrapper, RefusedUnsentOnceItsBoardIsGone) {
    open(false);
    std::vector<unsigned char> block(sizeof(DEV_BROADCAST_DEVICEINTERFACE_W) +
                                     path_.size() * sizeof(WCHAR));
    auto* broadcast = reinterpret_cast<DEV_BROADCAST_DEVICEINTERFACE_W*>(block.data());
    broadcast->dbcc_size = static_cast<DWORD>(block.size());
    broadcast->dbcc_devicetype = DBT_DEVTYP_DEVICEINTERFACE;
    broadcast->dbcc_classguid = GUID_DEVINTERFACE_VELM;
    std::copy(path_.begin(), path_.end(), broadcast->dbcc_name);
    gis_->DeviceRemoved(broadcast);
    EXPECT_FALSE(gis_->is_open());
    // A request that reached the system would fail on the closed handle instead.
    EXPECT_EQ(set_mask(0), make_status(ORVSDI_STATUS_FAILED, ERROR_OPERATION_ABORTED));
    EXPECT_TRUE(debugger_.contains(u"ErrorCode=995(0x000003E3)."));
}

} // namespace
