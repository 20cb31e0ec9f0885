#include "target/layer_record.h"

namespace morvex {

List<LayerRecord> gLayerList;

}  // namespace morvex
