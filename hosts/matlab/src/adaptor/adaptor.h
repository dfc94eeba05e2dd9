// The adaptor of one video input object: the board opened with it, port 0 grabbed while the
// toolbox acquires, each frame decoded on the grab thread into a kit frame; with its format data
// and the listener of its source's properties.
#pragma once

#include "ORVSDI.h"
#include "imaqkit.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>

// Adaptor data of the format "RS170"; only the number of bands is read.
class VelmoraFormat final : public imaqkit::IMAQInterface {
public:
    DWORD lines = 480;
    DWORD pixels = 640;
    DWORD bands = 3;
    DWORD pixel_format = 2;
};

// What the card delivers and the decoder writes (the pixel code), with the kit frame type that
// carries it. The two change together.
struct OutputFormat {
    DWORD pixel_code;
    int frame_type;
};
inline constexpr OutputFormat kRgb24{PIXEL_FORMAT_RGB_24BIT, imaqkit::frametypes::BGR24_PACKED};
inline constexpr OutputFormat kYCrCb16{PIXEL_FORMAT_YCRCB_16BIT,
                                       imaqkit::frametypes::YCBYCR16_PACKED};

inline constexpr char kFormatProperty[] = "Format";
// The output format of a value of the "Format" property, NULL for another value.
const OutputFormat* output_format_of(int value);

class VelmoraAdaptor final : public imaqkit::IAdaptor {
public:
    VelmoraAdaptor(imaqkit::IEngine* engine, const imaqkit::IDeviceInfo* deviceInfo,
                   const char* formatName);
    ~VelmoraAdaptor() override;

    int getMaxWidth() const override { return m_CameraStatus.Width; }
    int getMaxHeight() const override { return m_CameraStatus.Height; }
    int getFrameType() const override { return m_output.load().frame_type; }
    int getNumberOfBands() const override;
    const char* getDriverDescription() const override { return "MyDevice_Driver"; }
    const char* getDriverVersion() const override { return "1.0.0"; }
    bool openDevice() override { return m_hGrabber != nullptr; }
    bool closeDevice() override { return true; }
    bool startCapture() override;
    bool stopCapture() override;

    // Takes the output format of a "Format" value. The toolbox changes it only while nothing is
    // grabbed.
    void set_output_format(const OutputFormat& output) { m_output.store(output); }

private:
    static void frame_callback(void* pUserData, const ORVSDI_FrameInfo* pFrameInfo);
    void on_frame(const ORVSDI_FrameInfo& frame);
    bool deliver(const ORVSDI_FrameInfo& frame, const OutputFormat& output);

    const imaqkit::IDeviceInfo* m_pDeviceInfo;
    std::string m_formatName;
    ORVSDI_HGRABBER m_hGrabber = nullptr;
    std::atomic<OutputFormat> m_output{kRgb24};
    ORVSDI_CameraData m_CameraData{};
    BYTE m_nPort = 0;
    ORVSDI_CameraStatus m_CameraStatus{};
    // The grab thread's decode buffer, kept from frame to frame.
    std::unique_ptr<uint8_t[]> m_decoded;
    size_t m_decodedSize = 0;
};

// Follows the sets of the source's properties: "Format" changes the adaptor's output format,
// around a stop and a restart of a running acquisition; the others change nothing.
class VelmoraPropListener final : public imaqkit::IPropPostSetListener {
public:
    explicit VelmoraPropListener(VelmoraAdaptor* adaptor) : m_pAdaptor(adaptor) {}
    void notify(imaqkit::IPropInfo* propertyInfo, void* newValue) override;

private:
    void apply_format(const OutputFormat& output);

    VelmoraAdaptor* m_pAdaptor;
    imaqkit::IPropInfo* m_pLastProperty = nullptr;
    void* m_pValue = nullptr;
    double m_dValue = 0;
    int32_t m_nValue = 0;
};
