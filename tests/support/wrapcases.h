#pragma once

// The one table of dial wrap cases, shared by every test of a dial walk (key bar, list page,
// dial-focus page), so all of them are held to the same rule.

namespace TonvikTest {
// Adds the int columns "count", "from", "delta" and "expected" and one row per case; every row
// has 0 <= from < count and expected != from.
void addWrapCases();
}  // namespace TonvikTest
