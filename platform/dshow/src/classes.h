// The objects the media layer makes for the COM runtime's built-in table; each new with one
// reference.
#pragma once

#include <strmif.h>

namespace velm::dshow {

IUnknown* make_filter_graph();
ICreateDevEnum* make_device_enumerator();
IFilterMapper2* make_filter_mapper();
ICaptureGraphBuilder2* make_capture_graph_builder();
IUnknown* make_avi_mux();
IUnknown* make_file_writer();
IUnknown* make_stream_config_page();
IUnknown* make_compressor_settings_page();

} // namespace velm::dshow
