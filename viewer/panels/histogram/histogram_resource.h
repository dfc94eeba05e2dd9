// Resource ids of the histogram window.
#pragma once

#define IDS_GRAPH_PIXELS 38002
#define IDS_GRAPH_SIGNAL 38003
