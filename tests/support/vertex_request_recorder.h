// A recorder for the draw batch's recording hook: every vertex request in
// order, so that geometry tests read what the engine drew without a device.
#pragma once

#include <vector>

#include "graphics/vertex_builder.h"

namespace brennik::test {

class RequestRecorder : public IVertexRecorder {
public:
    void OnRequest(const VertexRequest& request) override { requests.push_back(request); }
    void OnSubmit(const VertexSubmission&) override {}
    std::vector<VertexRequest> requests;
};

}  // namespace brennik::test
