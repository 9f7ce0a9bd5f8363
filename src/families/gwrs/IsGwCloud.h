#pragma once

namespace TGwrs {

// A gateway that publishes to the maker's cloud service: its slaves are
// named by model, its broker group shows the cloud form, and it has no
// specifications page.
bool IsGwCloud(const char* deviceDescriptor);

} // namespace TGwrs
