#pragma once

// The compiled-in resources live in a static library, where nothing would
// otherwise pull their registration into the program or a test.
void InitResources();
